// The stand-in's base services: strings, events, modules, the free-threaded
// marshaler, activation, the platform's own thread and the scenario in play.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <set>

#include "winrt/FakeRuntime.h"

// These functions play the part of Windows' strings, events, modules, marshaler and activation for
// the updater, steered by a scripted scenario. Play installs a scenario and clears the statistics;
// the entry points then consult it through InWorld, and Stats reads back what happened together
// with the counts of what is still alive. A typical activation passes from RoGetActivationFactory
// through the apartment check and the rendezvous to MakeFactory. Work meant for another thread
// goes through RunOnPlatformThread, and both Play and Stats wait for that queue to drain, so
// neither may be called from work running on it.
struct StandInHString {
    UINT32 length;
    WCHAR text[1];  // length characters and a NUL
};

// One entry per module name. The refs field counts loads not yet matched by FreeLibrary, and the
// entry's address is the HMODULE.
struct StandInModule {
    std::u16string name;
    bool serves;  // its DllGetActivationFactory answers
    int refs;
};

namespace fakert {

// Kept apart from the World, so Play's reset of the statistics leaves these counts alone: an
// object leaked in one scenario still shows in the next.
Counters& Live() {
    static Counters counters;
    return counters;
}

World& TheWorld() {
    static World world;
    return world;
}

// A step without an entry in the script succeeds: the lookup yields S_OK.
HRESULT Scripted(const std::string& pStep) {
    return InWorld([&](Scenario& scenario, Statistics&) {
        auto found = scenario.failures.find(pStep);
        return found == scenario.failures.end() ? S_OK : found->second;
    });
}

bool Cancelled(const std::string& pStep) {
    return InWorld([&](Scenario& scenario, Statistics&) { return scenario.cancelled.count(pStep) > 0; });
}

namespace {

// The platform's own thread: started on first use, stopped at process exit.
class PlatformThread {
public:
    // Stopping does not drop queued work. Loop returns only once the queue is empty, so join waits
    // for everything already handed to Run.
    ~PlatformThread() {
        {
            std::lock_guard guard(mLock);
            mStopping = true;
        }
        mWake.notify_all();
        if (mThread.joinable()) mThread.join();
    }

    void Run(std::function<void()> pWork) {
        std::lock_guard guard(mLock);
        // The new thread first blocks on mLock, which is held here, so it sees the queue with the
        // work already in it.
        if (!mThread.joinable()) mThread = std::thread([this] { Loop(); });
        mQueue.push_back(std::move(pWork));
        mWake.notify_all();
    }

    void WaitIdle() {
        std::unique_lock guard(mLock);
        // An empty queue alone is not idle: with one item queued, Loop pops it and the queue is
        // empty while the work still runs. mBusy covers that gap.
        mWake.wait(guard, [this] { return mQueue.empty() && !mBusy; });
    }

private:
    void Loop() {
        std::unique_lock guard(mLock);
        for (;;) {
            mWake.wait(guard, [this] { return mStopping || !mQueue.empty(); });
            if (mQueue.empty()) return;
            auto work = std::move(mQueue.front());
            mQueue.pop_front();
            mBusy = true;
            // Work runs without the lock, so it may itself call Run to queue more.
            guard.unlock();
            work();
            guard.lock();
            mBusy = false;
            // Loop and the WaitIdle callers share one condition variable, hence notify_all. The
            // lock stays held until the next wait, so the work and whatever it captured are
            // destroyed before a WaitIdle caller can go on to read the live counts.
            mWake.notify_all();
        }
    }

    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mQueue;
    bool mBusy = false;
    bool mStopping = false;
    std::thread mThread;
};

PlatformThread& ThePlatformThread() {
    static PlatformThread thread;
    return thread;
}

// Kernel events: a flag under a lock.
struct Event {
    std::mutex lock;
    std::condition_variable signalled;
    bool set = false;
    bool manualReset = true;
};

// Guards gEvents and gModules. The state inside an event has its own lock, so a long wait on one
// event does not block creating or finding others.
std::mutex gHandleLock;
std::set<Event*> gEvents;
std::map<std::u16string, std::unique_ptr<StandInModule>> gModules;
// Per thread, as on Windows. It is written when CreateEventW, LoadLibraryExW or GetProcAddress
// fails in a scripted way or by lookup; success does not clear it, so read it only after a
// failure.
thread_local DWORD tLastError = 0;

// The handle is compared as a pointer and not dereferenced before it is found, so an unknown or
// already closed handle gives null.
Event* FindEvent(HANDLE pHandle) {
    std::lock_guard guard(gHandleLock);
    auto found = gEvents.find(static_cast<Event*>(pHandle));
    return found == gEvents.end() ? nullptr : *found;
}

// Activations that wait until the scripted number of them has arrived, so a
// test can have two threads race to publish a factory.
struct Rendezvous {
    std::mutex lock;
    std::condition_variable arrived;
    unsigned count = 0;
};
Rendezvous gRendezvous;

void MeetOthers() {
    unsigned wanted = InWorld([](Scenario& scenario, Statistics&) { return scenario.activationRendezvous; });
    // Zero switches the rendezvous off, and such activations are not counted.
    if (wanted == 0) return;
    std::unique_lock guard(gRendezvous.lock);
    // The count only grows until Play resets it. With two wanted, the first caller waits at 1, the
    // second makes it 2 and frees both, and a third passes straight through at 3. After a timeout
    // the caller carries on too, as the result of the wait is not used.
    ++gRendezvous.count;
    gRendezvous.arrived.notify_all();
    // Bounded, so a test that scripts too many callers fails instead of hanging.
    gRendezvous.arrived.wait_for(guard, std::chrono::seconds(10), [&] { return gRendezvous.count >= wanted; });
}

// Read and written inside InWorld callbacks; its address also serves as the cookie. Play sets it
// back to false, so each scenario has to join again.
bool gMtaJoined = false;

// Reached through GetProcAddress. From here until the next Play, RoGetActivationFactory no longer
// answers CO_E_NOTINITIALIZED. The cookie is just a non-null token with nothing behind it to read.
extern "C" HRESULT WINAPI StandInCoIncrementMTAUsage(CO_MTA_USAGE_COOKIE* pCookie) {
    *pCookie = reinterpret_cast<CO_MTA_USAGE_COOKIE>(&gMtaJoined);
    InWorld([](Scenario&, Statistics& seen) {
        gMtaJoined = true;
        ++seen.mtaUsages;
    });
    return S_OK;
}

// This route goes straight to MakeFactory: the apartment check, the rendezvous and the list of
// unregistered classes apply only to RoGetActivationFactory.
extern "C" HRESULT WINAPI StandInDllGetActivationFactory(HSTRING pClassName, IActivationFactory** pFactory) {
    *pFactory = MakeFactory(TextOf(pClassName));
    return *pFactory ? S_OK : REGDB_E_CLASSNOTREG;
}

// The free-threaded marshaler, aggregated into its outer object: the inner
// unknown answers IMarshal for the outer object.
class FreeThreadedMarshaler final : public IMarshal, private Counted<Kind::Object> {
public:
    // The outer object is kept as a plain pointer without AddRef. It holds the inner unknown, so a
    // counted reference back would form a cycle and neither would ever be freed.
    explicit FreeThreadedMarshaler(IUnknown* pOuter) : mOuter(pOuter) {}

    // The inner, non-delegating unknown.
    class Inner final : public IUnknown {
    public:
        explicit Inner(FreeThreadedMarshaler* pOwner) : mOwner(pOwner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID pIid, void** pOut) override {
            *pOut = nullptr;
            if (pIid == rt::IidOf<IUnknown>())
                *pOut = static_cast<IUnknown*>(this);
            else if (pIid == rt::IidOf<IMarshal>())
                *pOut = static_cast<IMarshal*>(mOwner);
            else
                return E_NOINTERFACE;
            // The call is virtual, so it lands on the right count: Inner's own for IUnknown, the
            // outer object's for IMarshal. A later Release through the same pointer then balances
            // it.
            static_cast<IUnknown*>(*pOut)->AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
        ULONG STDMETHODCALLTYPE Release() override {
            ULONG left = --mRefs;
            // Inner is a member of mOwner, so this destroys Inner as well. Only the local count
            // may be used afterwards.
            if (left == 0) delete mOwner;
            return left;
        }

    private:
        FreeThreadedMarshaler* mOwner;
        // Starts at one: that reference belongs to whoever called CoCreateFreeThreadedMarshaler.
        std::atomic<ULONG> mRefs{1};
    };

    IUnknown* InnerUnknown() { return &mInner; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID pIid, void** pOut) override {
        // The IMarshal side delegates identity and counting to the outer object, so callers see
        // one COM object whichever interface they hold.
        return mOuter->QueryInterface(pIid, pOut);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mOuter->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mOuter->Release(); }
    HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, GUID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE MarshalInterface(IUnknown*, REFIID, void*, DWORD, void*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnmarshalInterface(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return E_NOTIMPL; }

private:
    IUnknown* mOuter;
    Inner mInner{this};
};

}  // namespace

void RunOnPlatformThread(std::function<void()> pWork) { ThePlatformThread().Run(std::move(pWork)); }

// The caller owns the result and frees it with WindowsDeleteString. It is null for empty text and
// also when the allocation fails.
HSTRING MakeString(const std::u16string& pText) {
    HSTRING made = nullptr;
    WindowsCreateString(pText.data(), static_cast<UINT32>(pText.size()), &made);
    return made;
}

std::u16string TextOf(HSTRING pString) {
    UINT32 length = 0;
    PCWSTR text = WindowsGetStringRawBuffer(pString, &length);
    // The length is passed on, so NULs inside the text survive. A null string arrives as an empty
    // text of length 0.
    return std::u16string(text, length);
}

void Play(Scenario pScenario) {
    // Work left from the previous scenario must finish first, or it would read the new script and
    // count in the new statistics.
    ThePlatformThread().WaitIdle();
    {
        std::lock_guard guard(gRendezvous.lock);
        gRendezvous.count = 0;
    }
    InWorld([&](Scenario& scenario, Statistics& seen) {
        scenario = std::move(pScenario);
        seen = Statistics{};
        gMtaJoined = false;
    });
}

Statistics Stats() {
    ThePlatformThread().WaitIdle();
    Statistics stats = InWorld([](Scenario&, Statistics& seen) { return seen; });
    // Live counts come from Live() after the queue is idle, so objects held only by pending work
    // are no longer in them.
    stats.liveObjects = Live().liveObjects;
    stats.liveFactories = Live().liveFactories;
    stats.liveStrings = Live().liveStrings;
    stats.openEvents = Live().openEvents;
    stats.loadedModules = Live().loadedModules;
    return stats;
}

}  // namespace fakert

using namespace fakert;

extern "C" {

HRESULT WINAPI WindowsCreateString(PCNZWCH pSource, UINT32 pLength, HSTRING* pString) {
    if (!pString) return E_INVALIDARG;
    *pString = nullptr;
    // Tested before the source, so a null source with length 0 succeeds and gives the null string.
    // WindowsDuplicateString relies on this when copying a null string.
    if (pLength == 0) return S_OK;
    if (!pSource) return E_POINTER;
    // The struct already has room for one character, which pays for the NUL. For length 3, the
    // three extra characters and that one hold the text and its end.
    void* block = std::malloc(sizeof(StandInHString) + pLength * sizeof(WCHAR));
    if (!block) return E_OUTOFMEMORY;
    auto* made = static_cast<StandInHString*>(block);
    made->length = pLength;
    std::memcpy(made->text, pSource, pLength * sizeof(WCHAR));
    made->text[pLength] = 0;
    ++Live().liveStrings;
    *pString = made;
    return S_OK;
}

// Makes a full copy, not another reference: the duplicate has its own address, counts in
// liveStrings and needs its own WindowsDeleteString.
HRESULT WINAPI WindowsDuplicateString(HSTRING pString, HSTRING* pNew) {
    return WindowsCreateString(pString ? pString->text : nullptr, pString ? pString->length : 0, pNew);
}

HRESULT WINAPI WindowsDeleteString(HSTRING pString) {
    if (pString) {
        --Live().liveStrings;
        std::free(pString);
    }
    return S_OK;
}

// Does not return null: a null string reads as an empty text. The pointer belongs to the string
// and is good until that is deleted.
PCWSTR WINAPI WindowsGetStringRawBuffer(HSTRING pString, UINT32* pLength) {
    if (pLength) *pLength = pString ? pString->length : 0;
    return pString ? pString->text : u"";
}

UINT32 WINAPI WindowsGetStringLen(HSTRING pString) { return pString ? pString->length : 0; }

BSTR WINAPI SysAllocStringLen(const OLECHAR* pText, UINT32 pLength) {
    // For a length of 3 the block is 4 + 4 * 2 = 12 bytes: a prefix holding 6, then the text at
    // offset 4, then the NUL. The caller gets the address of the text, not of the block.
    auto* block = static_cast<char*>(std::malloc(sizeof(UINT32) + (pLength + 1) * sizeof(OLECHAR)));
    if (!block) return nullptr;
    UINT32 bytes = pLength * sizeof(OLECHAR);
    std::memcpy(block, &bytes, sizeof bytes);
    auto* text = reinterpret_cast<BSTR>(block + sizeof(UINT32));
    if (pText)
        std::memcpy(text, pText, bytes);
    else
        std::memset(text, 0, bytes);
    text[pLength] = 0;
    return text;
}

BSTR WINAPI SysAllocString(const OLECHAR* pText) {
    // Null stays null, while an empty text gives a real BSTR of length 0 that has to be freed.
    if (!pText) return nullptr;
    UINT32 length = 0;
    while (pText[length]) ++length;
    return SysAllocStringLen(pText, length);
}

void WINAPI SysFreeString(BSTR pText) {
    // Steps back over the prefix to the address malloc returned; freeing the text pointer itself
    // would corrupt the heap.
    if (pText) std::free(reinterpret_cast<char*>(pText) - sizeof(UINT32));
}

UINT32 WINAPI SysStringLen(BSTR pText) {
    if (!pText) return 0;
    UINT32 bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(pText) - sizeof(UINT32), sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

// Attributes and name are ignored, so two calls with the same name give two separate events.
HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL pManualReset, BOOL pInitialState, LPCWSTR) {
    if (InWorld([](Scenario& scenario, Statistics&) { return scenario.eventsFail; })) {
        tLastError = 1450;  // insufficient system resources
        return nullptr;
    }
    auto* event = new Event;
    event->set = pInitialState;
    event->manualReset = pManualReset;
    std::lock_guard guard(gHandleLock);
    // The event is filled in before it enters the set, so no other thread can find it half made.
    gEvents.insert(event);
    ++Live().openEvents;
    return event;
}

BOOL WINAPI SetEvent(HANDLE pHandle) {
    Event* event = FindEvent(pHandle);
    if (!event) return FALSE;
    std::lock_guard guard(event->lock);
    event->set = true;
    // Wakes all waiters, but for an auto-reset event the first to retake the lock clears the flag,
    // and the rest find it unset and wait on.
    event->signalled.notify_all();
    return TRUE;
}

// The flag is tested before sleeping, so an event set earlier returns at once and a timeout of 0
// merely polls.
DWORD WINAPI WaitForSingleObject(HANDLE pHandle, DWORD pMilliseconds) {
    Event* event = FindEvent(pHandle);
    if (!event) return WAIT_FAILED;
    std::unique_lock guard(event->lock);
    auto isSet = [&] { return event->set; };
    if (pMilliseconds == INFINITE)
        event->signalled.wait(guard, isSet);
    else if (!event->signalled.wait_for(guard, std::chrono::milliseconds(pMilliseconds), isSet))
        return 0x102;  // timed out
    // A successful wait uses up an auto-reset event; a manual-reset one stays set for later
    // waiters.
    if (!event->manualReset) event->set = false;
    return WAIT_OBJECT_0;
}

// Deletes the event right away, so callers must be done with every wait and set on the handle.
BOOL WINAPI CloseHandle(HANDLE pHandle) {
    std::lock_guard guard(gHandleLock);
    auto found = gEvents.find(static_cast<Event*>(pHandle));
    if (found == gEvents.end()) return FALSE;
    delete *found;
    gEvents.erase(found);
    --Live().openEvents;
    return TRUE;
}

DWORD WINAPI GetLastError() { return tLastError; }

HMODULE WINAPI LoadLibraryExW(LPCWSTR pFileName, HANDLE, DWORD) {
    std::u16string name = pFileName ? pFileName : u"";
    bool known = name == u"combase.dll";
    bool serves = false;
    // Names are matched exactly, including case. Only loads that succeed count in moduleLoads.
    InWorld([&](Scenario& scenario, Statistics& seen) {
        serves = scenario.servingModules.count(name) > 0;
        known = known || serves || scenario.silentModules.count(name) > 0;
        if (known) ++seen.moduleLoads;
    });
    if (!known) {
        tLastError = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    // Like the loader, one module per name, counted; it lives until freed
    // as often as loaded, or until the process ends.
    std::lock_guard guard(gHandleLock);
    auto& module = gModules[name];
    if (!module) module = std::make_unique<StandInModule>(StandInModule{name, serves, 0});
    // Refreshed on every load, because a module kept loaded from an earlier scenario must answer
    // as the current one says.
    module->serves = serves;
    ++module->refs;
    // Counts loads, not modules: loading one name twice makes this 2, and it takes two FreeLibrary
    // calls to bring it back to 0.
    ++Live().loadedModules;
    return module.get();
}

// A module listed only as silent loads but exports nothing here, so it ends in
// ERROR_PROC_NOT_FOUND.
FARPROC WINAPI GetProcAddress(HMODULE pModule, LPCSTR pName) {
    if (!pModule || !pName) return nullptr;
    std::string name = pName;
    if (pModule->name == u"combase.dll" && name == "CoIncrementMTAUsage" &&
        InWorld([](Scenario& scenario, Statistics&) { return scenario.combaseOffersMtaUsage; }))
        return reinterpret_cast<FARPROC>(&StandInCoIncrementMTAUsage);
    if (pModule->serves && name == "DllGetActivationFactory")
        return reinterpret_cast<FARPROC>(&StandInDllGetActivationFactory);
    tLastError = ERROR_PROC_NOT_FOUND;
    return nullptr;
}

// The handle must still be loaded, since its name is read to find the entry. The last release
// destroys the module, and the handle with it.
BOOL WINAPI FreeLibrary(HMODULE pModule) {
    std::lock_guard guard(gHandleLock);
    auto found = pModule ? gModules.find(pModule->name) : gModules.end();
    if (found == gModules.end() || found->second.get() != pModule) return FALSE;
    --Live().loadedModules;
    if (--pModule->refs == 0) gModules.erase(found);
    return TRUE;
}

// On success the caller holds the inner unknown's single reference. The outer object's count is
// untouched.
HRESULT WINAPI CoCreateFreeThreadedMarshaler(IUnknown* pOuter, IUnknown** pMarshaler) {
    if (!pMarshaler) return E_POINTER;
    if (!pOuter) return E_INVALIDARG;  // we only serve the aggregated form
    auto* marshaler = new (std::nothrow) FreeThreadedMarshaler(pOuter);
    if (!marshaler) return E_OUTOFMEMORY;
    *pMarshaler = marshaler->InnerUnknown();
    return S_OK;
}

HRESULT WINAPI RoGetActivationFactory(HSTRING pClassName, REFIID pIid, void** pFactory) {
    if (!pFactory) return E_POINTER;
    *pFactory = nullptr;
    std::u16string className = TextOf(pClassName);
    // Each UTF-16 unit is cut to one char, which leaves ASCII class names unchanged for the lookup
    // in the script.
    std::string narrow(className.begin(), className.end());
    bool joined = InWorld([](Scenario& scenario, Statistics&) { return scenario.apartmentJoined || gMtaJoined; });
    if (!joined) return CO_E_NOTINITIALIZED;
    // Comes after the apartment check, so callers refused there do not count as arrivals, but
    // before the class lookup, so callers refused there do.
    MeetOthers();
    if (InWorld([&](Scenario& scenario, Statistics&) { return scenario.unregisteredClasses.count(narrow) > 0; }))
        return REGDB_E_CLASSNOTREG;
    IActivationFactory* factory = MakeFactory(className);
    if (!factory) return REGDB_E_CLASSNOTREG;
    HRESULT result = factory->QueryInterface(pIid, pFactory);
    // Drops the reference MakeFactory gave. On success QueryInterface has added one for the
    // caller; on failure nothing is handed out.
    factory->Release();
    return result;
}

}  // extern "C"

// Inside the stand-in: reference-counted runtime objects, the scenario in
// play, the platform's own thread, and asynchronous operations.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "winrt/FakePackageSystem.h"

namespace fakert {

struct Counters {
    std::atomic<long> liveObjects{0};
    std::atomic<long> liveFactories{0};
    std::atomic<long> liveStrings{0};
    std::atomic<long> openEvents{0};
    std::atomic<long> loadedModules{0};
};
Counters& Live();

// The scenario in play and what the platform saw; every access holds the lock.
struct World {
    std::mutex lock;
    Scenario scenario;
    Statistics seen;
};
World& TheWorld();

template <class F>
auto InWorld(F&& pFunction) {
    World& world = TheWorld();
    std::lock_guard guard(world.lock);
    return pFunction(world.scenario, world.seen);
}

// The failure the scenario scripts for a platform call, or S_OK.
HRESULT Scripted(const std::string& pStep);
bool Cancelled(const std::string& pStep);

// Runs work on the platform's own thread, in order.
void RunOnPlatformThread(std::function<void()> pWork);

HSTRING MakeString(const std::u16string& pText);
std::u16string TextOf(HSTRING pString);

enum class Kind { Object, Factory };

template <Kind K>
struct Counted {
    static std::atomic<long>& Count() { return K == Kind::Object ? Live().liveObjects : Live().liveFactories; }
    Counted() { ++Count(); }
    Counted(const Counted&) = delete;
    ~Counted() { --Count(); }
};

// A runtime object answering the given interfaces (the first one stands for
// IUnknown and IInspectable).
template <Kind K, class First, class... Rest>
class Object : public First, public Rest..., private Counted<K> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID pIid, void** pOut) override {
        if (!pOut) return E_POINTER;
        *pOut = nullptr;
        if (pIid == rt::IidOf<IUnknown>() || pIid == rt::IidOf<IInspectable>() || pIid == rt::IidOf<First>())
            *pOut = static_cast<First*>(this);
        else
            (void)((pIid == rt::IidOf<Rest>() && (*pOut = static_cast<Rest*>(this))) || ...);
        if (!*pOut || !Answers(pIid)) {
            *pOut = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --mRefs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* pCount, IID** pIids) override {
        *pCount = 0;
        *pIids = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* pName) override {
        *pName = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* pLevel) override {
        *pLevel = BaseTrust;
        return S_OK;
    }
    virtual ~Object() = default;

protected:
    virtual bool Answers(REFIID) const { return true; }

private:
    std::atomic<ULONG> mRefs{1};
};

#define FAKE_UNUSED(Name) \
    HRESULT STDMETHODCALLTYPE Name() override { return E_NOTIMPL; }

// Hands out an object as an out-parameter: ours goes to the caller.
template <class Interface, class Made>
HRESULT Give(Made* pObject, Interface** pOut) {
    *pOut = pObject;
    return S_OK;
}

// An asynchronous operation: its outcome is made when it ends, which is at
// once or, in the Later scenario, on the platform's thread after a handler
// has been set. A step in the scenario's cancelled list ends Canceled.
template <class Operation>
class AsyncOperation final : public Object<Kind::Object, Operation, IAsyncInfo> {
    using Shape = rt::AsyncShape<Operation>;
    using Handler = typename Shape::Handler;
    using Result = typename Shape::Result;

public:
    using Producer = std::function<HRESULT(Result*)>;

    AsyncOperation(std::string pStep, Producer pProducer, Completion pCompletion)
        : mStep(std::move(pStep)), mProducer(std::move(pProducer)), mCompletion(pCompletion) {
        if (mCompletion == Completion::AtOnce) End();
    }
    ~AsyncOperation() override {
        if (mResult) mResult->Release();
    }

    // Completion handlers.
    HRESULT STDMETHODCALLTYPE put_Completed(Handler* pHandler) override {
        if (!pHandler) return E_POINTER;
        NoteAgility(pHandler);
        bool ended;
        {
            std::lock_guard guard(mLock);
            if (mHandler) return E_ILLEGAL_METHOD_CALL;
            pHandler->AddRef();
            mHandler = pHandler;
            ended = mStatus != Started;
        }
        if (ended) {
            Notify();
        } else {
            this->AddRef();
            RunOnPlatformThread([this] {
                End();
                Notify(true);
                this->Release();
            });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Completed(Handler** pHandler) override {
        std::lock_guard guard(mLock);
        *pHandler = mHandler;
        if (mHandler) mHandler->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResults(Result* pResult) override {
        std::lock_guard guard(mLock);
        *pResult = nullptr;
        if (mStatus == Error) return mError;
        if (mStatus != Completed) return E_ILLEGAL_METHOD_CALL;
        *pResult = mResult;
        if (mResult) mResult->AddRef();
        return S_OK;
    }
    // Only operations with progress have these; here they are plain members
    // (which override only in those, so they cannot be marked).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    HRESULT STDMETHODCALLTYPE put_Progress() { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Progress() { return E_NOTIMPL; }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

    // IAsyncInfo
    HRESULT STDMETHODCALLTYPE get_Id(UINT32* pId) override {
        *pId = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* pStatus) override {
        std::lock_guard guard(mLock);
        *pStatus = mStatus;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* pCode) override {
        std::lock_guard guard(mLock);
        *pCode = mStatus == Error ? mError : S_OK;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

private:
    void End() {
        Result result = nullptr;
        AsyncStatus status = Completed;
        HRESULT error = S_OK;
        if (Cancelled(mStep)) {
            status = Canceled;
        } else if (HRESULT scripted = Scripted(mStep + ".Result"); FAILED(scripted)) {
            status = Error;
            error = scripted;
        } else if (HRESULT made = mProducer(&result); FAILED(made)) {
            status = Error;
            error = made;
        }
        std::lock_guard guard(mLock);
        mStatus = status;
        mError = error;
        mResult = result;
    }

    void Notify(bool pOffThread = false) {
        Handler* handler;
        AsyncStatus status;
        {
            std::lock_guard guard(mLock);
            handler = mHandler;
            mHandler = nullptr;
            status = mStatus;
        }
        if (!handler) return;
        if (pOffThread) InWorld([](Scenario&, Statistics& seen) { ++seen.completionsOffThread; });
        handler->Invoke(this, status);
        handler->Release();
    }

    static void NoteAgility(Handler* pHandler) {
        auto answers = [&](REFIID pIid) {
            IUnknown* other = nullptr;
            if (FAILED(pHandler->QueryInterface(pIid, reinterpret_cast<void**>(&other))) || !other) return false;
            other->Release();
            return true;
        };
        bool agile = answers(rt::IidOf<IAgileObject>());
        bool marshals = answers(rt::IidOf<IMarshal>());
        InWorld([&](Scenario&, Statistics& seen) {
            seen.agileHandlers += agile;
            seen.marshalingHandlers += marshals;
        });
    }

    std::string mStep;
    Producer mProducer;
    Completion mCompletion;
    std::mutex mLock;
    AsyncStatus mStatus = Started;
    HRESULT mError = S_OK;
    Result mResult = nullptr;
    Handler* mHandler = nullptr;
};

// The factory of a runtime class, as RoGetActivationFactory and a module's
// DllGetActivationFactory hand it out; null for a class we do not know.
IActivationFactory* MakeFactory(const std::u16string& pClassName);

}  // namespace fakert

/*
 * Finds a runtime class's activation factory and keeps shareable ones for reuse across threads.
 * LookupFactory gets a factory from the platform or from a DLL named after the class, IsAgile
 * tells whether it may be cached, and PublishFactory puts it in the class's entry and links that
 * entry into a global list. ClearFactoryCacheForTesting walks this list to empty the entries
 * again.
 */
#include "updater/FactoryCache.h"

#include <string>

#include "updater/Text.h"

namespace harlune {
namespace {

std::atomic<FactoryCacheEntry*> gPublished{nullptr};

using GetFactoryFromModule = HRESULT(WINAPI*)(HSTRING, IActivationFactory**);
using IncrementMtaUsage = HRESULT(WINAPI*)(CO_MTA_USAGE_COOKIE*);

template <class Function>
Function Export(HMODULE pModule, const char* pName) {
    // Through void*: the platform hands every export out as one generic type.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(pModule, pName)));
}

HMODULE LoadFromDefaultDirectories(const std::string& pFileName) {
    return LoadLibraryExW(Widen(pFileName).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

// The calling thread belongs to no apartment: keep a multithreaded apartment
// alive for the whole process. The module and the usage stay for good.
HRESULT JoinMultithreadedApartment() {
    HMODULE combase = LoadFromDefaultDirectories("combase.dll");
    if (!combase) return CO_E_NOTINITIALIZED;
    // Resolved at run time, so a system without this export yields an error code instead of
    // failing to load this library.
    auto increment = Export<IncrementMtaUsage>(combase, "CoIncrementMTAUsage");
    if (!increment) return CO_E_NOTINITIALIZED;
    CO_MTA_USAGE_COOKIE cookie = nullptr;
    return increment(&cookie);
}

HRESULT FactoryFromModule(HMODULE pModule, HSTRING pClassName, REFIID pIid, void** pFactory) {
    auto getFactory = Export<GetFactoryFromModule>(pModule, "DllGetActivationFactory");
    if (!getFactory) return REGDB_E_CLASSNOTREG;
    ComPtr<IActivationFactory> activation;
    HRESULT result = getFactory(pClassName, activation.Put());
    if (FAILED(result)) return result;
    if (!activation) return REGDB_E_CLASSNOTREG;
    return activation->QueryInterface(pIid, pFactory);
}

// Tries "A.B.C.dll", then "A.B.dll", then "A.dll" for class "A.B.C.D"; the
// module that answers stays loaded.
HRESULT LookupInOwnModule(const char* pClassName, HSTRING pName, REFIID pIid, void** pFactory) {
    std::string prefix = pClassName;
    // Each pass cuts at the last remaining dot, so longer names go first; a class name without a
    // dot tries no module.
    for (size_t dot = prefix.rfind('.'); dot != std::string::npos; dot = prefix.rfind('.')) {
        prefix.resize(dot);
        HMODULE module = LoadFromDefaultDirectories(prefix + ".dll");
        if (!module) continue;
        if (SUCCEEDED(FactoryFromModule(module, pName, pIid, pFactory))) return S_OK;
        // Only a module that gave no factory is unloaded; the code of a returned factory lives in
        // its module.
        FreeLibrary(module);
    }
    return REGDB_E_CLASSNOTREG;
}

}  // namespace

HRESULT LookupFactory(const char* pClassName, REFIID pIid, void** pFactory) {
    *pFactory = nullptr;
    RtString name(Widen(pClassName));
    HRESULT result = RoGetActivationFactory(name.Get(), pIid, pFactory);
    // Only a missing apartment earns a second try; a failed join becomes the result, and the
    // module search still follows.
    if (result == CO_E_NOTINITIALIZED) {
        result = JoinMultithreadedApartment();
        if (SUCCEEDED(result)) result = RoGetActivationFactory(name.Get(), pIid, pFactory);
    }
    if (SUCCEEDED(result)) return result;
    if (SUCCEEDED(LookupInOwnModule(pClassName, name.Get(), pIid, pFactory))) return S_OK;
    return result;
}

bool IsAgile(IUnknown* pObject) {
    ComPtr<IAgileObject> agile;
    return SUCCEEDED(pObject->QueryInterface(rt::IidOf<IAgileObject>(), agile.PutVoid())) && agile;
}

IUnknown* PublishFactory(FactoryCacheEntry& pEntry, IUnknown* pFactory) {
    IUnknown* expected = nullptr;
    // Only the caller that swaps out null goes on to link the entry, so it enters the list once; a
    // loser gets the winner's pointer and keeps its own reference.
    if (!pEntry.factory.compare_exchange_strong(expected, pFactory, std::memory_order_acq_rel)) return expected;
    FactoryCacheEntry* head = gPublished.load(std::memory_order_relaxed);
    // A failed exchange reloads head, so next must be set again on each try.
    do {
        pEntry.next = head;
    } while (!gPublished.compare_exchange_weak(head, &pEntry, std::memory_order_release, std::memory_order_relaxed));
    return pFactory;
}

void ClearFactoryCacheForTesting() {
    for (FactoryCacheEntry* entry = gPublished.exchange(nullptr); entry;) {
        FactoryCacheEntry* next = entry->next;
        entry->next = nullptr;
        if (IUnknown* factory = entry->factory.exchange(nullptr)) factory->Release();
        entry = next;
    }
}

}  // namespace harlune

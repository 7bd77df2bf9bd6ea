// Reaching runtime classes: one process-wide cache entry per class holds its
// activation factory once it is known to be agile, published by a single
// compare-exchange, so every later use skips the platform's lookup.
#pragma once

#include <atomic>
#include <cstdint>

#include "updater/ComPtr.h"
#include "winrt/WinRt.h"

namespace harlune {

struct FactoryCacheEntry {
    std::atomic<IUnknown*> factory{nullptr};  // the kept factory interface, or null
    std::atomic<int64_t> inUse{0};            // callers using the cached pointer right now
    FactoryCacheEntry* next = nullptr;        // in the list of published entries
};

// A runtime class reached through the factory interface Factory.
template <class Factory>
struct RuntimeClass {
    explicit constexpr RuntimeClass(const char* pName) : name(pName) {}
    const char* name;
    FactoryCacheEntry cache;
};

// Finds a class's factory: the platform's lookup, joining the process to a
// multithreaded apartment when the calling thread has none, and else the
// class's own module found by its name. Returns the first failure when all fail.
HRESULT LookupFactory(const char* pClassName, REFIID pIid, void** pFactory);

bool IsAgile(IUnknown* pObject);

// Publishes pFactory in the entry unless another caller was first; returns
// the factory the entry holds. The caller gives up its reference on success.
IUnknown* PublishFactory(FactoryCacheEntry& pEntry, IUnknown* pFactory);

// Releases every cached factory, for tests that need a fresh process's view.
// Nobody may be using the cache meanwhile.
void ClearFactoryCacheForTesting();

// Runs pUse with the class's factory.
template <class Factory, class Use>
auto UseFactory(RuntimeClass<Factory>& pClass, Use&& pUse) {
    FactoryCacheEntry& entry = pClass.cache;
    struct InUse {
        FactoryCacheEntry& entry;
        explicit InUse(FactoryCacheEntry& pEntry) : entry(pEntry) { ++entry.inUse; }
        ~InUse() { --entry.inUse; }
    } inUse(entry);

    if (IUnknown* cached = entry.factory.load(std::memory_order_acquire)) return pUse(static_cast<Factory*>(cached));

    ComPtr<Factory> factory;
    Check(LookupFactory(pClass.name, rt::IidOf<Factory>(), factory.PutVoid()));
    if (!factory) throw HResultError(E_POINTER);
    if (!IsAgile(factory.Get())) return pUse(factory.Get());

    IUnknown* kept = PublishFactory(entry, factory.Get());
    if (kept == factory.Get())
        factory.Detach();
    else
        factory.Reset();
    return pUse(static_cast<Factory*>(kept));
}

}  // namespace harlune

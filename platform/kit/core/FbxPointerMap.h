// A map from addresses to small values for passes over many objects (a
// writer's ids, a walk's visited nodes): one open table of slots, so that an
// entry costs no allocation of its own. Entries are never erased one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class V>
class FbxPointerMap {
public:
    // The value of a key, or null.
    V* Find(const void* pKey) {
        if (mSlots.empty() || !pKey) return nullptr;
        Slot& slot = mSlots[Probe(pKey)];
        return slot.mKey ? &slot.mValue : nullptr;
    }
    const V* Find(const void* pKey) const { return const_cast<FbxPointerMap*>(this)->Find(pKey); }
    bool Contains(const void* pKey) const { return Find(pKey) != nullptr; }

    // The entry of a key, made with pValue when missing; true when made.
    // A null key is never kept.
    std::pair<V*, bool> Insert(const void* pKey, const V& pValue) {
        if (!pKey) return {nullptr, false};
        if ((mUsed + 1) * 2 > mSlots.size()) Grow(mSlots.empty() ? 64 : mSlots.size() * 2);
        Slot& slot = mSlots[Probe(pKey)];
        if (slot.mKey) return {&slot.mValue, false};
        slot.mKey = pKey;
        slot.mValue = pValue;
        ++mUsed;
        return {&slot.mValue, true};
    }
    V& operator[](const void* pKey) { return *Insert(pKey, V()).first; }

    // Room for pCount entries without growing.
    void Reserve(size_t pCount) {
        size_t capacity = 64;
        while (capacity < pCount * 2 + 2) capacity *= 2;
        if (capacity > mSlots.size()) Grow(capacity);
    }
    void Clear() {
        mSlots.clear();
        mUsed = 0;
    }
    size_t Size() const { return mUsed; }

private:
    struct Slot {
        const void* mKey = nullptr;
        V mValue{};
    };
    static size_t Hash(const void* pKey) {
        uint64_t h = reinterpret_cast<uintptr_t>(pKey);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
    size_t Probe(const void* pKey) const {
        const size_t mask = mSlots.size() - 1;
        size_t at = Hash(pKey) & mask;
        while (mSlots[at].mKey && mSlots[at].mKey != pKey) at = (at + 1) & mask;
        return at;
    }
    void Grow(size_t pCapacity) {
        std::vector<Slot> old(pCapacity);
        old.swap(mSlots);
        for (Slot& slot : old)
            if (slot.mKey) mSlots[Probe(slot.mKey)] = std::move(slot);
    }

    std::vector<Slot> mSlots;
    size_t mUsed = 0;
};

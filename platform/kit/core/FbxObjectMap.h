// A map from live objects to small values for passes over many objects (a
// writer's ids, a walk's visited nodes): entries kept by the object's slot
// among the live objects, so that objects made one after another sit side
// by side and a look-up is one index, not a search. An entry keeps the
// object's whole number: a later object that took the slot of one gone
// finds nothing. Keys must be live objects; entries are never erased one
// by one. A map spans every live object's slot: it serves passes over a
// scene, not short walks in a large process (those keep a FbxPointerMap).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kit/core/FbxObject.h"
#include "kit/core/FbxPropertyStore.h"

// One past the highest slot a live object holds now.
uint32_t FbxLiveObjectSlotCount();

template <class V>
class FbxObjectMap {
public:
    // The value of an object, or null.
    V* Find(const FbxObject* pObject) {
        if (!pObject) return nullptr;
        const uint32_t number = pObject->GetLiveNumber();
        const size_t slot = FbxPropertyStore::SlotOf(number);
        if (slot >= mEntries.size() || mEntries[slot].mNumber != number) return nullptr;
        return &mEntries[slot].mValue;
    }
    const V* Find(const FbxObject* pObject) const { return const_cast<FbxObjectMap*>(this)->Find(pObject); }
    bool Contains(const FbxObject* pObject) const { return Find(pObject) != nullptr; }

    // The entry of an object, made with pValue when missing; true when made.
    // A null object is never kept.
    std::pair<V*, bool> Insert(const FbxObject* pObject, const V& pValue) {
        if (!pObject) return {nullptr, false};
        const uint32_t number = pObject->GetLiveNumber();
        const size_t slot = FbxPropertyStore::SlotOf(number);
        // Slots are bounded by the live objects: growing to one is bounded
        // too. The first entry makes room for every object alive, so that a
        // pass over them all grows the table once.
        if (slot >= mEntries.size())
            mEntries.resize(std::max({slot + 1, size_t(FbxLiveObjectSlotCount()), mEntries.size() * 2}));
        Entry& entry = mEntries[slot];
        if (entry.mNumber == number) return {&entry.mValue, false};
        if (entry.mNumber == 0) ++mUsed;
        entry.mNumber = number;
        entry.mValue = pValue;
        return {&entry.mValue, true};
    }
    V& operator[](const FbxObject* pObject) { return *Insert(pObject, V()).first; }

    void Clear() {
        mEntries.clear();
        mUsed = 0;
    }
    size_t Size() const { return mUsed; }

private:
    struct Entry {
        uint32_t mNumber = 0;  // 0: no entry (no live object has that number)
        V mValue{};
    };
    std::vector<Entry> mEntries;
    size_t mUsed = 0;
};

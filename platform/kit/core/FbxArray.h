// The kit's growable array; storage from the kit allocator.
#pragma once

#include <algorithm>
#include <vector>

#include "kit/core/FbxAlloc.h"

template <class T>
class FbxArray {
public:
    using Storage = std::vector<T, FbxAllocator<T>>;

    int GetCount() const { return static_cast<int>(mItems.size()); }
    int Size() const { return GetCount(); }
    bool IsEmpty() const { return mItems.empty(); }
    T& operator[](int pIndex) { return mItems[static_cast<size_t>(pIndex)]; }
    const T& operator[](int pIndex) const { return mItems[static_cast<size_t>(pIndex)]; }
    T GetAt(int pIndex) const { return mItems[static_cast<size_t>(pIndex)]; }
    void SetAt(int pIndex, const T& pItem) { mItems[static_cast<size_t>(pIndex)] = pItem; }
    bool IsValidIndex(int pIndex) const { return pIndex >= 0 && pIndex < GetCount(); }
    T* GetArray() { return mItems.data(); }
    const T* GetArray() const { return mItems.data(); }
    T& GetLast() { return mItems.back(); }
    const T& GetLast() const { return mItems.back(); }

    int Add(const T& pItem) { mItems.push_back(pItem); return GetCount() - 1; }
    int AddUnique(const T& pItem) {
        int at = Find(pItem);
        return at >= 0 ? at : Add(pItem);
    }
    void InsertAt(int pIndex, const T& pItem) {
        pIndex = std::clamp(pIndex, 0, GetCount());
        mItems.insert(mItems.begin() + pIndex, pItem);
    }
    // Index of the first equal item at or after pStart, or -1.
    int Find(const T& pItem, int pStart = 0) const {
        for (int i = std::max(pStart, 0); i < GetCount(); ++i)
            if (mItems[static_cast<size_t>(i)] == pItem) return i;
        return -1;
    }
    void RemoveAt(int pIndex) {
        if (IsValidIndex(pIndex)) mItems.erase(mItems.begin() + pIndex);
    }
    bool RemoveIt(const T& pItem) {
        int at = Find(pItem);
        if (at < 0) return false;
        RemoveAt(at);
        return true;
    }
    T RemoveLast() {
        T last = mItems.back();
        mItems.pop_back();
        return last;
    }
    void Clear() { mItems.clear(); }
    void Resize(int pCount) { mItems.resize(static_cast<size_t>(std::max(pCount, 0))); }
    void Reserve(int pCount) { mItems.reserve(static_cast<size_t>(std::max(pCount, 0))); }

    auto begin() { return mItems.begin(); }
    auto end() { return mItems.end(); }
    auto begin() const { return mItems.begin(); }
    auto end() const { return mItems.end(); }

private:
    Storage mItems;
};

// The kit's growable array; storage from the kit allocator.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/core/FbxAlloc.h"

// Stands for an item that FbxArray::ResizeUninitialized adds and leaves as
// it comes: the allocator below builds nothing for it.
struct FbxArrayNoFill {};

// The kit allocator; items are built as usual, but for FbxArrayNoFill.
template <class T>
struct FbxArrayAllocator : FbxAllocator<T> {
    FbxArrayAllocator() noexcept = default;
    template <class U>
    FbxArrayAllocator(const FbxArrayAllocator<U>&) noexcept {}
    template <class U>
    void construct(U*, FbxArrayNoFill) noexcept {}
    template <class U, class... Args>
    void construct(U* pWhere, Args&&... pArgs) {
        ::new (static_cast<void*>(pWhere)) U(std::forward<Args>(pArgs)...);
    }
};

// A run of pCount FbxArrayNoFill values, for inserting that many unbuilt
// items in one step.
class FbxArrayNoFillRun {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = FbxArrayNoFill;
    using difference_type = std::ptrdiff_t;
    using pointer = const FbxArrayNoFill*;
    using reference = FbxArrayNoFill;

    FbxArrayNoFillRun() = default;
    explicit FbxArrayNoFillRun(difference_type pAt) : mAt(pAt) {}
    FbxArrayNoFill operator*() const { return {}; }
    FbxArrayNoFill operator[](difference_type) const { return {}; }
    FbxArrayNoFillRun& operator++() { ++mAt; return *this; }
    FbxArrayNoFillRun operator++(int) { return FbxArrayNoFillRun(mAt++); }
    FbxArrayNoFillRun& operator--() { --mAt; return *this; }
    FbxArrayNoFillRun operator--(int) { return FbxArrayNoFillRun(mAt--); }
    FbxArrayNoFillRun& operator+=(difference_type pStep) { mAt += pStep; return *this; }
    FbxArrayNoFillRun& operator-=(difference_type pStep) { mAt -= pStep; return *this; }
    friend FbxArrayNoFillRun operator+(FbxArrayNoFillRun pRun, difference_type pStep) { return pRun += pStep; }
    friend FbxArrayNoFillRun operator+(difference_type pStep, FbxArrayNoFillRun pRun) { return pRun += pStep; }
    friend FbxArrayNoFillRun operator-(FbxArrayNoFillRun pRun, difference_type pStep) { return pRun -= pStep; }
    friend difference_type operator-(FbxArrayNoFillRun pA, FbxArrayNoFillRun pB) { return pA.mAt - pB.mAt; }
    friend bool operator==(FbxArrayNoFillRun pA, FbxArrayNoFillRun pB) { return pA.mAt == pB.mAt; }
    friend auto operator<=>(FbxArrayNoFillRun pA, FbxArrayNoFillRun pB) { return pA.mAt <=> pB.mAt; }

private:
    difference_type mAt = 0;
};

template <class T>
class FbxArray {
public:
    using Storage = std::vector<T, FbxArrayAllocator<T>>;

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
    // Grows without filling: the items added are undefined until written,
    // for a caller about to write every one of them (plain items only).
    // Shrinks as Resize does.
    void ResizeUninitialized(int pCount) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "only plain items may be left unwritten");
        const size_t count = static_cast<size_t>(std::max(pCount, 0));
        if (count <= mItems.size()) {
            mItems.resize(count);
            return;
        }
        // Room for all of them, unbuilt, and the items there copied over.
        Storage grown(FbxArrayNoFillRun(0), FbxArrayNoFillRun(static_cast<std::ptrdiff_t>(count)));
        if (!mItems.empty()) std::memcpy(static_cast<void*>(grown.data()), mItems.data(), mItems.size() * sizeof(T));
        mItems.swap(grown);
    }
    void Reserve(int pCount) { mItems.reserve(static_cast<size_t>(std::max(pCount, 0))); }

    auto begin() { return mItems.begin(); }
    auto end() { return mItems.end(); }
    auto begin() const { return mItems.begin(); }
    auto end() const { return mItems.end(); }

private:
    Storage mItems;
};

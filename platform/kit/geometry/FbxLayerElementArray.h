// Typed arrays of layer elements: a run of fixed-size items of one value
// type, fixed when the array is made. Writes under another value type are
// refused, except that four-double vectors and colours share one layout.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxTypes.h"
#include "kit/math/FbxVector4.h"

class FbxSurfaceMaterial;
class FbxTexture;

// The kit allocator, leaving bytes a resize adds as they come, so that room
// about to be overwritten is not filled first.
template <class T>
struct FbxUninitializedAllocator : FbxAllocator<T> {
    template <class U>
    struct rebind {
        using other = FbxUninitializedAllocator<U>;
    };
    FbxUninitializedAllocator() noexcept = default;
    template <class U>
    FbxUninitializedAllocator(const FbxUninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* pWhere) noexcept {
        ::new (static_cast<void*>(pWhere)) U;
    }
    template <class U, class... Args>
    void construct(U* pWhere, Args&&... pArgs) {
        ::new (static_cast<void*>(pWhere)) U(std::forward<Args>(pArgs)...);
    }
};

class FbxLayerElementArray {
public:
    explicit FbxLayerElementArray(EFbxType pDataType);
    virtual ~FbxLayerElementArray() = default;

    EFbxType GetDataType() const { return mDataType; }
    int GetCount() const { return mStride ? static_cast<int>(mBytes.size() / mStride) : 0; }
    // Grows with zeroed items or shrinks; a negative count empties it.
    void SetCount(int pCount);
    // Grows without filling: the items added are undefined until written
    // (through GetData); for a caller about to write every one of them.
    void SetCountUninitialized(int pCount);
    void Resize(int pCount) { SetCount(pCount); }
    void SetLength(int pCount) { SetCount(pCount); }
    void Clear() { mBytes.clear(); }

    // Index of the appended item, or -1 when pValueType is not the array's.
    int Add(const void* pItem, EFbxType pValueType);
    // Writes only an index inside the array and only under the array's type.
    bool SetAt(int pIndex, const void* pItem, EFbxType pValueType);
    // Copies the item at pIndex into pItem (as many bytes as both layouts
    // hold); an index outside the array gives zero bytes.
    void CopyElementAt(int pIndex, void* pItem, EFbxType pValueType) const;
    bool RemoveAt(int pIndex);
    // The items in place (GetCount of them, of the array's type), for filling
    // or reading a whole array in one pass; valid until the count changes.
    void* GetData() { return mBytes.data(); }
    const void* GetData() const { return mBytes.data(); }

    // Bytes of one item of a value type; 0 for types that arrays cannot hold.
    static size_t ItemSize(EFbxType pValueType);

private:
    bool Accepts(EFbxType pValueType) const;

    EFbxType mDataType;
    size_t mStride;
    std::vector<unsigned char, FbxUninitializedAllocator<unsigned char>> mBytes;
};

// The value-type code under which layer-element arrays hold a C++ type.
template <class T>
struct FbxLayerElementItem;
template <> struct FbxLayerElementItem<bool> { static constexpr EFbxType kCode = eFbxBool; };
template <> struct FbxLayerElementItem<int> { static constexpr EFbxType kCode = eFbxInt; };
template <> struct FbxLayerElementItem<float> { static constexpr EFbxType kCode = eFbxFloat; };
template <> struct FbxLayerElementItem<double> { static constexpr EFbxType kCode = eFbxDouble; };
template <> struct FbxLayerElementItem<FbxVector2> { static constexpr EFbxType kCode = eFbxDouble2; };
template <> struct FbxLayerElementItem<FbxVector4> { static constexpr EFbxType kCode = eFbxDouble4; };
template <> struct FbxLayerElementItem<FbxColor> { static constexpr EFbxType kCode = eFbxDouble4; };
template <> struct FbxLayerElementItem<FbxSurfaceMaterial*> { static constexpr EFbxType kCode = eFbxReference; };
template <> struct FbxLayerElementItem<FbxTexture*> { static constexpr EFbxType kCode = eFbxReference; };
template <> struct FbxLayerElementItem<void*> { static constexpr EFbxType kCode = eFbxReference; };

template <class T>
class FbxLayerElementArrayTemplate : public FbxLayerElementArray {
public:
    static constexpr EFbxType kCode = FbxLayerElementItem<T>::kCode;
    FbxLayerElementArrayTemplate() : FbxLayerElementArray(kCode) {}

    int Add(const T& pItem) { return FbxLayerElementArray::Add(&pItem, kCode); }
    bool SetAt(int pIndex, const T& pItem) { return FbxLayerElementArray::SetAt(pIndex, &pItem, kCode); }
    // The item at pIndex; all zero bytes outside the array.
    T GetAt(int pIndex) const {
        T item{};
        FbxLayerElementArray::CopyElementAt(pIndex, &item, kCode);
        return item;
    }
    T operator[](int pIndex) const { return GetAt(pIndex); }
    bool IsValidIndex(int pIndex) const { return pIndex >= 0 && pIndex < GetCount(); }
    T* GetArray() { return static_cast<T*>(GetData()); }
    const T* GetArray() const { return static_cast<const T*>(GetData()); }
};

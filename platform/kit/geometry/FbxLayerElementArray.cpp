/*
 * Stores items as raw bytes in one vector, with the item size fixed from the value type at
 * construction, so item i starts at byte i * mStride. Writes go through Accepts and fail under
 * another type, while reads copy as many bytes as fit. A type of item size 0 leaves the array
 * empty whatever count is asked for.
 */
#include "kit/geometry/FbxLayerElementArray.h"

#include <algorithm>
#include <cstring>

size_t FbxLayerElementArray::ItemSize(EFbxType pValueType) {
    switch (pValueType) {
        case eFbxChar: case eFbxUChar: case eFbxBool: return 1;
        case eFbxShort: case eFbxUShort: case eFbxHalfFloat: return 2;
        case eFbxUInt: case eFbxInt: case eFbxFloat: case eFbxEnum: case eFbxEnumM: return 4;
        case eFbxLongLong: case eFbxULongLong: case eFbxDouble: case eFbxTime: return 8;
        case eFbxReference: return sizeof(void*);
        case eFbxDouble2: return 2 * sizeof(double);
        case eFbxDouble3: return 3 * sizeof(double);
        case eFbxDouble4: return 4 * sizeof(double);
        case eFbxDouble4x4: return 16 * sizeof(double);
        default: return 0;  // strings, blobs and the like are not plain bytes
    }
}

FbxLayerElementArray::FbxLayerElementArray(EFbxType pDataType) : mDataType(pDataType), mStride(ItemSize(pDataType)) {}

bool FbxLayerElementArray::Accepts(EFbxType pValueType) const { return mStride != 0 && pValueType == mDataType; }

void FbxLayerElementArray::SetCount(int pCount) {
    if (pCount < 0) pCount = 0;
    mBytes.resize(static_cast<size_t>(pCount) * mStride, 0);
}

void FbxLayerElementArray::SetCountUninitialized(int pCount) {
    if (pCount < 0) pCount = 0;
    // Without a fill value, resize uses the allocator's argument-free construct, which leaves the
    // added bytes unwritten; the 0 passed in SetCount is what fills them there.
    mBytes.resize(static_cast<size_t>(pCount) * mStride);
}

int FbxLayerElementArray::Add(const void* pItem, EFbxType pValueType) {
    if (!pItem || !Accepts(pValueType)) return -1;
    const auto* bytes = static_cast<const unsigned char*>(pItem);
    mBytes.insert(mBytes.end(), bytes, bytes + mStride);
    return GetCount() - 1;
}

bool FbxLayerElementArray::SetAt(int pIndex, const void* pItem, EFbxType pValueType) {
    if (!pItem || !Accepts(pValueType) || pIndex < 0 || pIndex >= GetCount()) return false;
    std::memcpy(mBytes.data() + static_cast<size_t>(pIndex) * mStride, pItem, mStride);
    return true;
}

void FbxLayerElementArray::CopyElementAt(int pIndex, void* pItem, EFbxType pValueType) const {
    size_t wanted = ItemSize(pValueType);
    if (!pItem || wanted == 0) return;
    // Zeroing first covers both a missed index and a shorter item: reading eFbxDouble4 from an
    // eFbxDouble2 array copies 16 bytes and leaves the other 16 zero. Bytes are copied as they
    // are, with no conversion between types.
    std::memset(pItem, 0, wanted);
    if (pIndex < 0 || pIndex >= GetCount()) return;
    std::memcpy(pItem, mBytes.data() + static_cast<size_t>(pIndex) * mStride, std::min(wanted, mStride));
}

bool FbxLayerElementArray::RemoveAt(int pIndex) {
    if (pIndex < 0 || pIndex >= GetCount()) return false;
    auto at = mBytes.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(pIndex) * mStride);
    // Later items move down one index, so indices held elsewhere may need adjusting.
    mBytes.erase(at, at + static_cast<std::ptrdiff_t>(mStride));
    return true;
}

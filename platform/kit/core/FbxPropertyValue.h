// Typed values addressed by value-type code, and the conversions between
// codes that property reads and writes apply.
#pragma once

#include "kit/core/FbxDataType.h"
#include "kit/core/FbxPropertyTypes.h"

// Copies a value laid out as pSrcType into a buffer laid out as pDstType,
// converting on the way. Returns false, leaving the buffer as it was, when no
// conversion exists:
// - numbers (codes 1-12, 17, -17, 19) convert among themselves, to and from
//   texts and to distances; a number fills every component of a vector;
// - vectors (13-15) copy their common components and leave the others of the
//   buffer as they were; a vector gives its first component as a number;
// - a text goes to a number only when it spells one, to a date-time when it
//   parses; dates and distances give texts and numbers as they can;
// - matrices and blobs convert only to themselves, and codes 0 and 20 hold
//   no value at all.
bool FbxTypeCopy(void* pDst, EFbxType pDstType, const void* pSrc, EFbxType pSrcType);
// Equality of two values of one code.
bool FbxTypeCompare(const void* pA, const void* pB, EFbxType pType);
// Size of a code's layout; 0 for the codes without a value.
size_t FbxTypeSizeOf(EFbxType pType);

// One value of a fixed code, in a block of the kit allocator.
class FbxPropertyValue {
public:
    explicit FbxPropertyValue(EFbxType pType = eFbxUndefined);
    FbxPropertyValue(const FbxPropertyValue& pOther);
    FbxPropertyValue(FbxPropertyValue&& pOther) noexcept : mType(pOther.mType), mInRoom(pOther.mInRoom), mData(pOther.mData) {
        pOther.mData = nullptr;
        pOther.mInRoom = false;
    }
    FbxPropertyValue& operator=(const FbxPropertyValue& pOther);
    FbxPropertyValue& operator=(FbxPropertyValue&& pOther) noexcept;
    ~FbxPropertyValue();
    // A value of the code holding nothing yet (no block taken).
    static FbxPropertyValue Empty(EFbxType pType) {
        FbxPropertyValue value;
        value.mType = pType;
        return value;
    }
    // Frees the value; the code stays, reads and writes refuse until it is assigned again.
    void Release();

    // Codes whose values are plain bytes (numbers, vectors, matrices, times):
    // they convert and compare without taking a block.
    static bool IsPlain(EFbxType pType);
    static constexpr size_t kPlainSize = 16 * sizeof(double);
    // Overwrites a plain value that holds a block with pBytes of its layout.
    void AssignPlain(const void* pBytes);
    // A plain code's value made fresh (zeroed) in room its holder keeps
    // (at least the code's size, as long as the holder lives): the value
    // then takes no block of its own and frees none.
    void PlaceIn(void* pRoom);

    EFbxType Type() const { return mType; }
    bool HasValue() const { return mData != nullptr; }
    const void* Data() const { return mData; }

    bool Get(void* pDst, EFbxType pDstType) const;
    bool Set(const void* pSrc, EFbxType pSrcType);
    // Whether a value would leave this one unchanged (false when it cannot convert).
    bool Equals(const void* pSrc, EFbxType pSrcType) const;
    bool operator==(const FbxPropertyValue& pOther) const;

private:
    EFbxType mType;
    bool mInRoom = false;  // mData lies in the holder's room
    void* mData = nullptr;
};

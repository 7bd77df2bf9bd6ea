// Value types that properties hold besides numbers, vectors and strings, the
// property flag bits, and the value-type code of each C++ value type.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "kit/core/FbxDataType.h"
#include "kit/core/FbxString.h"
#include "kit/core/FbxTypes.h"

// A 16-bit IEEE-754 half-precision number.
class FbxHalfFloat {
public:
    FbxHalfFloat() = default;
    FbxHalfFloat(float pValue) : mBits(FromFloat(pValue)) {}
    float Value() const { return ToFloat(mBits); }
    operator float() const { return Value(); }
    uint16_t Bits() const { return mBits; }
    bool operator==(const FbxHalfFloat& pOther) const { return mBits == pOther.mBits; }

    static uint16_t FromFloat(float pValue);
    static float ToFloat(uint16_t pBits);

private:
    uint16_t mBits = 0;
};

// A block of bytes.
class FbxBlob {
public:
    FbxBlob() = default;
    FbxBlob(const void* pData, int pSize) { Assign(pData, pSize); }
    void Assign(const void* pData, int pSize);
    int Size() const { return static_cast<int>(mBytes.size()); }
    const void* Access() const { return mBytes.data(); }
    void Clear() { mBytes.clear(); }
    bool operator==(const FbxBlob& pOther) const { return mBytes == pOther.mBytes; }

private:
    std::vector<uint8_t, FbxAllocator<uint8_t>> mBytes;
};

// A length with its unit's short name ("cm", "m", ...).
class FbxDistance {
public:
    FbxDistance() = default;
    FbxDistance(float pValue, const char* pUnitName) : mValue(pValue), mUnit(pUnitName) {}
    float Value() const { return mValue; }
    const char* UnitName() const { return mUnit.Buffer(); }
    bool operator==(const FbxDistance& pOther) const { return mValue == pOther.mValue && mUnit == pOther.mUnit; }

private:
    float mValue = 0.0f;
    FbxString mUnit{"cm"};
};

// A calendar date and time of day; files write it as
// "dd/mm/yyyy hh:mm:ss.mmm".
struct FbxDateTime {
    int mYear = 0, mMonth = 0, mDay = 0, mHour = 0, mMinute = 0, mSecond = 0, mMillisecond = 0;

    bool IsValid() const;
    // The empty text when a field is out of range.
    FbxString ToText() const;
    bool ParseText(const char* pText);
    bool operator==(const FbxDateTime&) const = default;
};

struct FbxPropertyFlags {
    enum EFlags : uint32_t {
        eNone = 0,
        eStatic = 1u << 0,       // declared by the object's class
        eAnimatable = 1u << 1,
        eAnimated = 1u << 2,
        eImported = 1u << 3,
        eUserDefined = 1u << 4,
        eHidden = 1u << 5,
        eNotSavable = 1u << 6,
        eLockedMember0 = 1u << 7,
        eLockedMember1 = 1u << 8,
        eLockedMember2 = 1u << 9,
        eLockedMember3 = 1u << 10,
        eLockedAll = 0xFu << 7,
        eMutedMember0 = 1u << 11,
        eMutedMember1 = 1u << 12,
        eMutedMember2 = 1u << 13,
        eMutedMember3 = 1u << 14,
        eMutedAll = 0xFu << 11,
        eUIDisabled = 1u << 15,
        eUIGroup = 1u << 16,
        eUIBoolGroup = 1u << 17,
        eUIExpanded = 1u << 18,
        eUINoCaption = 1u << 19,
        eUIPanel = 1u << 20,
        eUILeftLabel = 1u << 21,
        eUIHidden = 1u << 22,
        eAllFlags = (1u << 23) - 1,
    };
    // Where a flag's value comes from: the class's template, the property
    // itself, or nowhere (the flag is removed).
    enum EInheritType : int { eInherit = 0, eOverride = 1, eDeleted = 2 };
};

// An object reference property's C++ type; its value is its connections.
class FbxObject;
using FbxReference = FbxObject*;

// The value-type code of a C++ value type.
template <class T, class = void>
struct FbxTypeOf;
template <EFbxType Code>
struct FbxTypeCode {
    static constexpr EFbxType value = Code;
};
template <> struct FbxTypeOf<char> : FbxTypeCode<eFbxChar> {};
template <> struct FbxTypeOf<signed char> : FbxTypeCode<eFbxChar> {};
template <> struct FbxTypeOf<unsigned char> : FbxTypeCode<eFbxUChar> {};
template <> struct FbxTypeOf<int16_t> : FbxTypeCode<eFbxShort> {};
template <> struct FbxTypeOf<uint16_t> : FbxTypeCode<eFbxUShort> {};
template <> struct FbxTypeOf<uint32_t> : FbxTypeCode<eFbxUInt> {};
template <> struct FbxTypeOf<int64_t> : FbxTypeCode<eFbxLongLong> {};
template <> struct FbxTypeOf<uint64_t> : FbxTypeCode<eFbxULongLong> {};
template <> struct FbxTypeOf<FbxHalfFloat> : FbxTypeCode<eFbxHalfFloat> {};
template <> struct FbxTypeOf<bool> : FbxTypeCode<eFbxBool> {};
template <> struct FbxTypeOf<int32_t> : FbxTypeCode<eFbxInt> {};
template <> struct FbxTypeOf<float> : FbxTypeCode<eFbxFloat> {};
template <> struct FbxTypeOf<double> : FbxTypeCode<eFbxDouble> {};
template <> struct FbxTypeOf<FbxDouble2> : FbxTypeCode<eFbxDouble2> {};
template <> struct FbxTypeOf<FbxDouble3> : FbxTypeCode<eFbxDouble3> {};
template <> struct FbxTypeOf<FbxDouble4> : FbxTypeCode<eFbxDouble4> {};
template <> struct FbxTypeOf<FbxColor> : FbxTypeCode<eFbxDouble4> {};
template <> struct FbxTypeOf<FbxDouble4x4> : FbxTypeCode<eFbxDouble4x4> {};
template <> struct FbxTypeOf<FbxString> : FbxTypeCode<eFbxString> {};
template <> struct FbxTypeOf<FbxReference> : FbxTypeCode<eFbxReference> {};
template <> struct FbxTypeOf<FbxBlob> : FbxTypeCode<eFbxBlob> {};
template <> struct FbxTypeOf<FbxDistance> : FbxTypeCode<eFbxDistance> {};
template <> struct FbxTypeOf<FbxDateTime> : FbxTypeCode<eFbxDateTime> {};
class FbxTime;  // one int64 tick count
template <> struct FbxTypeOf<FbxTime> : FbxTypeCode<eFbxTime> {};
// Enumerations are their int32 item index.
template <class T>
struct FbxTypeOf<T, std::enable_if_t<std::is_enum_v<T>>> : FbxTypeCode<eFbxEnum> {
    static_assert(sizeof(T) == sizeof(int32_t), "kit enumerations cross as int32");
};

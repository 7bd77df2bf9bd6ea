/*
 * Stores one typed property value behind a type code and converts values between layouts. A
 * value's memory is either a heap block it owns or room lent by a caller, and a flag kept beside
 * the pointer tells which. Get, Set and Equals go through one conversion routine, which sorts both
 * type codes into kinds and carries numbers in a form wide enough for 64-bit integers and doubles.
 * Text, blob and distance values are live C++ objects, so they must be constructed before they are
 * assigned and destroyed before their block is freed. The second half packs half floats, copies
 * blobs and reads and writes dates.
 */
#include "kit/core/FbxPropertyValue.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "kit/math/FbxTime.h"

// ReadNumber and WriteNumber handle a time as a bare int64_t, and FbxTypeSizeOf reports 8 bytes
// for it, so a further field in FbxTime would break all three.
static_assert(sizeof(FbxTime) == sizeof(int64_t) && std::is_trivially_copyable_v<FbxTime>,
              "time values cross the typed access as one tick count");

namespace {

// Conversion rules are chosen by kind rather than by type code, so a new numeric code needs a
// place in KindOf, FbxTypeSizeOf, ReadNumber, WriteNumber and IsPlain, but no new conversion case.
enum class Kind { None, Number, Vector, Matrix, Text, Blob, Distance, Date };

Kind KindOf(EFbxType pType) {
    switch (pType) {
        case eFbxChar: case eFbxUChar: case eFbxShort: case eFbxUShort: case eFbxUInt: case eFbxLongLong:
        case eFbxULongLong: case eFbxHalfFloat: case eFbxBool: case eFbxInt: case eFbxFloat: case eFbxDouble:
        case eFbxEnum: case eFbxEnumM: case eFbxTime:
            return Kind::Number;
        case eFbxDouble2: case eFbxDouble3: case eFbxDouble4: return Kind::Vector;
        case eFbxDouble4x4: return Kind::Matrix;
        case eFbxString: return Kind::Text;
        case eFbxBlob: return Kind::Blob;
        case eFbxDistance: return Kind::Distance;
        case eFbxDateTime: return Kind::Date;
        default: return Kind::None;
    }
}

// A number on its way between two layouts, kept exact for 64-bit integers.
struct Number {
    // Only the member that mForm names carries the value; the other two stay zero. Signed comes
    // first, so a default Number is a signed 0.
    enum { Signed, Unsigned, Real } mForm = Signed;
    int64_t mSigned = 0;
    uint64_t mUnsigned = 0;
    double mReal = 0.0;

    static Number OfSigned(int64_t v) { return {Signed, v, 0, 0.0}; }
    static Number OfUnsigned(uint64_t v) { return {Unsigned, 0, v, 0.0}; }
    static Number OfReal(double v) { return {Real, 0, 0, v}; }

    double AsReal() const {
        return mForm == Real ? mReal : mForm == Unsigned ? static_cast<double>(mUnsigned) : static_cast<double>(mSigned);
    }
    bool IsZero() const { return mForm == Real ? mReal == 0.0 : mForm == Unsigned ? mUnsigned == 0 : mSigned == 0; }

    // Saturates to T's range; NaN gives 0.
    template <class T>
    T As() const {
        using L = std::numeric_limits<T>;
        switch (mForm) {
            case Real: {
                // NaN fails both range checks below and would reach the cast, which is undefined
                // for it.
                if (std::isnan(mReal)) return T{};
                if (mReal <= static_cast<double>(L::lowest())) return L::lowest();
                // The limit is compared with >= because the largest int64_t rounds up to 2^63 as a
                // double. A value of exactly 2^63 must be caught here, since casting it would
                // overflow. Values within range lose their fraction: 2.9 becomes 2, while 300.7
                // read as uint8_t becomes 255.
                if (mReal >= static_cast<double>(L::max())) return L::max();
                return static_cast<T>(mReal);
            }
            case Unsigned:
                return mUnsigned > static_cast<uint64_t>(L::max()) ? L::max() : static_cast<T>(mUnsigned);
            case Signed:
            default:
                if constexpr (L::is_signed) {
                    if (mSigned < static_cast<int64_t>(L::lowest())) return L::lowest();
                    if (mSigned > static_cast<int64_t>(L::max())) return L::max();
                    return static_cast<T>(mSigned);
                } else {
                    // Negatives are handled before the cast to uint64_t below; otherwise -1 would
                    // turn into a huge number and saturate to the maximum instead of 0.
                    if (mSigned < 0) return T{};
                    return static_cast<uint64_t>(mSigned) > static_cast<uint64_t>(L::max()) ? L::max() : static_cast<T>(mSigned);
                }
        }
    }
};

// Copying bytes avoids the alignment and aliasing rules that a pointer cast would have to meet.
// The caller must provide sizeof(T) readable bytes.
template <class T>
T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <class T>
void Store(void* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

// Widens the stored bytes to one of three forms without losing precision. The width loaded for
// each code must match FbxTypeSizeOf. A code that isn't numeric gives a signed 0.
Number ReadNumber(const void* p, EFbxType t) {
    switch (t) {
        case eFbxChar: return Number::OfSigned(Load<int8_t>(p));
        case eFbxUChar: return Number::OfUnsigned(Load<uint8_t>(p));
        case eFbxShort: return Number::OfSigned(Load<int16_t>(p));
        case eFbxUShort: return Number::OfUnsigned(Load<uint16_t>(p));
        case eFbxUInt: return Number::OfUnsigned(Load<uint32_t>(p));
        case eFbxLongLong: case eFbxTime: return Number::OfSigned(Load<int64_t>(p));
        case eFbxULongLong: return Number::OfUnsigned(Load<uint64_t>(p));
        case eFbxHalfFloat: return Number::OfReal(FbxHalfFloat::ToFloat(Load<uint16_t>(p)));
        // A bool is read as a byte, and any nonzero byte counts as 1, so the result doesn't depend
        // on how true was stored.
        case eFbxBool: return Number::OfSigned(Load<uint8_t>(p) != 0 ? 1 : 0);
        case eFbxInt: case eFbxEnum: case eFbxEnumM: return Number::OfSigned(Load<int32_t>(p));
        case eFbxFloat: return Number::OfReal(Load<float>(p));
        case eFbxDouble: return Number::OfReal(Load<double>(p));
        default: return {};
    }
}

// Narrows with saturation for integer targets, so 70000 written to a short is stored as 32767. A
// code that isn't numeric leaves the target untouched.
void WriteNumber(void* p, EFbxType t, const Number& n) {
    switch (t) {
        case eFbxChar: Store(p, n.As<int8_t>()); break;
        case eFbxUChar: Store(p, n.As<uint8_t>()); break;
        case eFbxShort: Store(p, n.As<int16_t>()); break;
        case eFbxUShort: Store(p, n.As<uint16_t>()); break;
        case eFbxUInt: Store(p, n.As<uint32_t>()); break;
        case eFbxLongLong: case eFbxTime: Store(p, n.As<int64_t>()); break;
        case eFbxULongLong: Store(p, n.As<uint64_t>()); break;
        case eFbxHalfFloat: Store(p, FbxHalfFloat::FromFloat(static_cast<float>(n.AsReal()))); break;
        // Tests for zero instead of converting to an integer, so 0.5 becomes true rather than
        // being cut to 0.
        case eFbxBool: Store<uint8_t>(p, n.IsZero() ? 0 : 1); break;
        case eFbxInt: case eFbxEnum: case eFbxEnumM: Store(p, n.As<int32_t>()); break;
        case eFbxFloat: Store(p, static_cast<float>(n.AsReal())); break;
        case eFbxDouble: Store(p, n.AsReal()); break;
        default: break;
    }
}

// The shortest text that reads back as the same value at the source's
// precision (a float's 0.1 is "0.1", not its double expansion).
FbxString RealText(double pValue, bool pSinglePrecision) {
    FbxString text;
    // Tries growing precision until the text reads back equal. A double of 1/3 fails at 15 digits
    // and passes at 16; 17 digits are enough for any finite double. NaN never compares equal, so
    // it runs through to the last pass and keeps that text.
    for (int digits = pSinglePrecision ? 6 : 15; digits <= 17; ++digits) {
        text = FbxString::Format("%.*g", digits, pValue);
        const double back = std::strtod(text.Buffer(), nullptr);
        if (pSinglePrecision ? static_cast<float>(back) == static_cast<float>(pValue) : back == pValue) break;
    }
    return text;
}

FbxString NumberText(const Number& n, EFbxType t) {
    // Must come before the switch: a bool is carried as signed 0 or 1 and would otherwise be
    // printed as a digit.
    if (t == eFbxBool) return n.IsZero() ? "false" : "true";
    switch (n.mForm) {
        case Number::Real: return RealText(n.mReal, t == eFbxFloat || t == eFbxHalfFloat);
        case Number::Unsigned: return FbxString::Format("%llu", static_cast<unsigned long long>(n.mUnsigned));
        default: return FbxString::Format("%lld", static_cast<long long>(n.mSigned));
    }
}

// A text that spells a number (surrounding blanks allowed), or "true"/"false".
bool ParseNumber(const char* pText, Number& pOut) {
    FbxString text = FbxString(pText).Trim();
    if (text.IsEmpty()) return false;
    if (text.CompareNoCase("true") == 0) return pOut = Number::OfSigned(1), true;
    if (text.CompareNoCase("false") == 0) return pOut = Number::OfSigned(0), true;
    const char* begin = text.Buffer();
    char* end = nullptr;
    errno = 0;
    long long whole = std::strtoll(begin, &end, 10);
    // Accepted only if the whole text was used and the value fits. "1e3" stops at the "e" and a
    // number past the int64_t range sets errno, so both go on to strtod. Clearing errno beforehand
    // matters because strtoll doesn't reset it on success.
    if (*end == '\0' && errno == 0) return pOut = Number::OfSigned(whole), true;
    errno = 0;
    double real = std::strtod(begin, &end);
    if (*end != '\0' || end == begin) return false;
    pOut = Number::OfReal(real);
    return true;
}

void FillVector(double* pDst, int pCount, double pValue) {
    for (int i = 0; i < pCount; ++i) pDst[i] = pValue;
}

// Gives a value ready to be assigned to: class types are constructed in place and the rest start
// as zero bytes. A type of size 0 has no storage and gives null. The block must go back through
// DeleteValue with the same type code.
void* NewValue(EFbxType t) {
    size_t size = FbxTypeSizeOf(t);
    if (!size) return nullptr;
    void* block = FbxMalloc(size);
    switch (t) {
        case eFbxString: return new (block) FbxString();
        case eFbxBlob: return new (block) FbxBlob();
        case eFbxDistance: return new (block) FbxDistance();
        case eFbxDateTime: return new (block) FbxDateTime();
        default: std::memset(block, 0, size); return block;
    }
}

// Runs the destructor that matches NewValue's constructor, then frees the block. A date has no
// case because it holds only integers and needs no destructor.
void DeleteValue(void* p, EFbxType t) {
    if (!p) return;
    switch (t) {
        case eFbxString: static_cast<FbxString*>(p)->~FbxString(); break;
        case eFbxBlob: static_cast<FbxBlob*>(p)->~FbxBlob(); break;
        case eFbxDistance: static_cast<FbxDistance*>(p)->~FbxDistance(); break;
        default: break;
    }
    FbxFree(p);
}

}  // namespace

// A size of 0 means that the type has no stored value; NewValue relies on this to return null.
size_t FbxTypeSizeOf(EFbxType pType) {
    switch (pType) {
        case eFbxChar: case eFbxUChar: case eFbxBool: return 1;
        case eFbxShort: case eFbxUShort: case eFbxHalfFloat: return 2;
        case eFbxUInt: case eFbxInt: case eFbxFloat: case eFbxEnum: case eFbxEnumM: return 4;
        case eFbxLongLong: case eFbxULongLong: case eFbxDouble: case eFbxTime: return 8;
        case eFbxDouble2: return sizeof(FbxDouble2);
        case eFbxDouble3: return sizeof(FbxDouble3);
        case eFbxDouble4: return sizeof(FbxDouble4);
        case eFbxDouble4x4: return sizeof(FbxDouble4x4);
        case eFbxString: return sizeof(FbxString);
        case eFbxBlob: return sizeof(FbxBlob);
        case eFbxDistance: return sizeof(FbxDistance);
        case eFbxDateTime: return sizeof(FbxDateTime);
        default: return 0;
    }
}

// Converts one value into another already live one; pDst must hold a constructed object when its
// type is text, blob, distance or date. Each failing path returns before writing, so the target
// keeps its old value when the result is false.
bool FbxTypeCopy(void* pDst, EFbxType pDstType, const void* pSrc, EFbxType pSrcType) {
    if (!pDst || !pSrc) return false;
    const Kind from = KindOf(pSrcType), to = KindOf(pDstType);
    switch (from) {
        case Kind::Number: {
            Number n = ReadNumber(pSrc, pSrcType);
            switch (to) {
                case Kind::Number: WriteNumber(pDst, pDstType, n); return true;
                // A single number fills every component: 2.5 into a three-component vector gives
                // 2.5, 2.5, 2.5.
                case Kind::Vector: FillVector(static_cast<double*>(pDst), FbxDoubleCountOf(pDstType), n.AsReal()); return true;
                case Kind::Text: *static_cast<FbxString*>(pDst) = NumberText(n, pSrcType); return true;
                // A number has no unit, so the target keeps its own: writing 5 to a distance in
                // "m" gives 5 m, without any scaling. The new distance is fully built from the old
                // unit name before it replaces the old one.
                case Kind::Distance: {
                    auto* d = static_cast<FbxDistance*>(pDst);
                    *d = FbxDistance(static_cast<float>(n.AsReal()), d->UnitName());
                    return true;
                }
                default: return false;
            }
        }
        case Kind::Vector: {
            const int count = FbxDoubleCountOf(pSrcType);
            double components[4];
            std::memcpy(components, pSrc, sizeof(double) * static_cast<size_t>(count));
            if (to == Kind::Vector) {
                // Only the components both sides have are copied. Writing a two-component vector
                // into a four-component one leaves the last two as they were.
                const int common = std::min(count, FbxDoubleCountOf(pDstType));
                std::memcpy(pDst, components, sizeof(double) * static_cast<size_t>(common));
                return true;
            }
            // A vector read as a number gives its first component.
            if (to == Kind::Number) return WriteNumber(pDst, pDstType, Number::OfReal(components[0])), true;
            return false;
        }
        case Kind::Matrix:
            if (to != Kind::Matrix) return false;
            std::memcpy(pDst, pSrc, sizeof(FbxDouble4x4));
            return true;
        case Kind::Text: {
            const auto& text = *static_cast<const FbxString*>(pSrc);
            if (to == Kind::Text) return *static_cast<FbxString*>(pDst) = text, true;
            if (to == Kind::Number) {
                Number n;
                if (!ParseNumber(text.Buffer(), n)) return false;
                return WriteNumber(pDst, pDstType, n), true;
            }
            // Parsed into a local first, so text that isn't a date leaves the target date alone.
            if (to == Kind::Date) {
                FbxDateTime parsed;
                if (!parsed.ParseText(text.Buffer())) return false;
                return *static_cast<FbxDateTime*>(pDst) = parsed, true;
            }
            return false;
        }
        case Kind::Blob:
            if (to != Kind::Blob) return false;
            *static_cast<FbxBlob*>(pDst) = *static_cast<const FbxBlob*>(pSrc);
            return true;
        case Kind::Distance: {
            const auto& distance = *static_cast<const FbxDistance*>(pSrc);
            if (to == Kind::Distance) return *static_cast<FbxDistance*>(pDst) = distance, true;
            // The unit is dropped and the length isn't rescaled: 3 m reads as 3.
            if (to == Kind::Number) return WriteNumber(pDst, pDstType, Number::OfReal(distance.Value())), true;
            return false;
        }
        case Kind::Date: {
            const auto& date = *static_cast<const FbxDateTime*>(pSrc);
            if (to == Kind::Date) return *static_cast<FbxDateTime*>(pDst) = date, true;
            // A date with a field out of range still converts, giving the empty text.
            if (to == Kind::Text) return *static_cast<FbxString*>(pDst) = date.ToText(), true;
            return false;
        }
        default:
            return false;
    }
}

// Both pointers must refer to values of pType. Null equals only null.
bool FbxTypeCompare(const void* pA, const void* pB, EFbxType pType) {
    if (!pA || !pB) return pA == pB;
    switch (KindOf(pType)) {
        case Kind::Text: return *static_cast<const FbxString*>(pA) == *static_cast<const FbxString*>(pB);
        case Kind::Blob: return *static_cast<const FbxBlob*>(pA) == *static_cast<const FbxBlob*>(pB);
        case Kind::Distance: return *static_cast<const FbxDistance*>(pA) == *static_cast<const FbxDistance*>(pB);
        case Kind::Date: return *static_cast<const FbxDateTime*>(pA) == *static_cast<const FbxDateTime*>(pB);
        case Kind::Number:
            // Reals are compared by value rather than by bytes, so 0.0 equals -0.0 and NaN differs
            // from itself. Integers, bools, enumerations and times go on to the byte comparison.
            if (pType == eFbxFloat || pType == eFbxDouble || pType == eFbxHalfFloat)
                return ReadNumber(pA, pType).AsReal() == ReadNumber(pB, pType).AsReal();
            [[fallthrough]];
        default:
            return std::memcmp(pA, pB, FbxTypeSizeOf(pType)) == 0;
    }
}

FbxPropertyValue::FbxPropertyValue(EFbxType pType) : mType(pType), mData(NewValue(pType)) {}

// Builds an object of the same type before copying, because FbxTypeCopy assigns to text, blobs and
// distances and needs them constructed. A source without data gives a copy without data; the copy
// call then returns false, which is harmless here.
FbxPropertyValue::FbxPropertyValue(const FbxPropertyValue& pOther)
    : mType(pOther.mType), mData(pOther.mData ? NewValue(pOther.mType) : nullptr) {
    FbxTypeCopy(mData, mType, pOther.mData, mType);
}

FbxPropertyValue& FbxPropertyValue::operator=(const FbxPropertyValue& pOther) {
    // Copies into a temporary and swaps with it, so the old value is released when the temporary
    // dies. The type changes along with the data; no conversion takes place, unlike in Set.
    if (this != &pOther) *this = FbxPropertyValue(pOther);
    return *this;
}

// Swaps rather than frees, so the other object takes the old value and releases it in its own
// time. mInRoom must travel with mData, or a lent block would be freed, or an owned one leaked.
FbxPropertyValue& FbxPropertyValue::operator=(FbxPropertyValue&& pOther) noexcept {
    std::swap(mType, pOther.mType);
    std::swap(mInRoom, pOther.mInRoom);
    std::swap(mData, pOther.mData);
    return *this;
}

FbxPropertyValue::~FbxPropertyValue() {
    if (!mInRoom) DeleteValue(mData, mType);
}

// Leaves the object without data but keeps its type. Memory in a lent room isn't freed, since it
// belongs to whoever lent it.
void FbxPropertyValue::Release() {
    if (!mInRoom) DeleteValue(mData, mType);
    mData = nullptr;
    mInRoom = false;
}

// Moves the storage into the caller's memory; the old value is dropped, not carried over. pRoom
// needs FbxTypeSizeOf(mType) bytes, suitably aligned, and must outlive its use here. The type must
// be one that IsPlain accepts, because zero bytes serve as the starting value and no constructor
// or destructor runs.
void FbxPropertyValue::PlaceIn(void* pRoom) {
    Release();
    std::memset(pRoom, 0, FbxTypeSizeOf(mType));
    mData = pRoom;
    mInRoom = true;
}

bool FbxPropertyValue::Get(void* pDst, EFbxType pDstType) const { return FbxTypeCopy(pDst, pDstType, mData, mType); }

// Converts to the type this value already has, so setting the text "12" on an int stores 12 and
// mType stays the same. Without data it returns false.
bool FbxPropertyValue::Set(const void* pSrc, EFbxType pSrcType) { return FbxTypeCopy(mData, mType, pSrc, pSrcType); }

// Tells whether a type can be zeroed, copied and dropped as raw bytes. Types that own memory must
// stay out, or AssignPlain would overwrite their pointers.
bool FbxPropertyValue::IsPlain(EFbxType pType) {
    switch (pType) {
        case eFbxChar: case eFbxUChar: case eFbxShort: case eFbxUShort: case eFbxUInt: case eFbxLongLong:
        case eFbxULongLong: case eFbxHalfFloat: case eFbxBool: case eFbxInt: case eFbxFloat: case eFbxDouble:
        case eFbxDouble2: case eFbxDouble3: case eFbxDouble4: case eFbxDouble4x4: case eFbxEnum: case eFbxEnumM:
        case eFbxTime:
            return true;
        default:
            return false;
    }
}

// Copies without conversion, so pBytes must already be in the layout of mType. Nothing happens for
// other types or without data.
void FbxPropertyValue::AssignPlain(const void* pBytes) {
    if (mData && IsPlain(mType)) std::memcpy(mData, pBytes, FbxTypeSizeOf(mType));
}

// Asks whether setting pSrc on a fresh value would give this one. A source that can't be converted
// is unequal.
bool FbxPropertyValue::Equals(const void* pSrc, EFbxType pSrcType) const {
    if (!mData) return false;
    if (IsPlain(mType)) {
        // Converted as into a fresh (zeroed) value, on the stack.
        static_assert(sizeof(FbxDouble4x4) <= kPlainSize);
        // The zeros matter because a shorter vector fills only part of the buffer: 1, 2 compared
        // with a four-component value is taken as 1, 2, 0, 0.
        alignas(16) unsigned char converted[kPlainSize] = {};
        if (!FbxTypeCopy(converted, mType, pSrc, pSrcType)) return false;
        return FbxTypeCompare(mData, converted, mType);
    }
    // Types with constructors need a real object. A fresh distance is in "cm", so the number 5
    // equals 5 cm but not 5 m.
    FbxPropertyValue converted(mType);
    if (!converted.Set(pSrc, pSrcType)) return false;
    return FbxTypeCompare(mData, converted.mData, mType);
}

bool FbxPropertyValue::operator==(const FbxPropertyValue& pOther) const {
    return mType == pOther.mType && FbxTypeCompare(mData, pOther.mData, mType);
}

// ------------------------------------------------------------ value types

uint16_t FbxHalfFloat::FromFloat(float pValue) {
    uint32_t bits;
    std::memcpy(&bits, &pValue, sizeof bits);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // All exponent bits set means infinity or NaN. A NaN keeps only its sign and gets one fixed
    // mantissa bit, so it can't turn into infinity when the low bits are lost.
    if (exponent == 0xFF) return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    // Changes the exponent bias from 127 to 15: 1.0f has exponent 127, which gives 15 and the bits
    // 0x3C00. 65536 gives 31, past the largest finite exponent, and becomes infinity.
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 0x1F) return static_cast<uint16_t>(sign | 0x7C00u);
    if (e <= 0) {
        // Below 2^-25 even rounding up can't reach the smallest half, 2^-24, so only the sign is
        // left.
        if (e < -10) return sign;
        // Subnormal halves have no implied leading 1, so it is made explicit before shifting. For
        // 2^-15, e is 0 and the shift 14, giving 0x200, or 512 steps of 2^-24.
        mantissa |= 0x800000u;
        const int shift = 14 - e;
        uint32_t half = mantissa >> shift;
        // Round half to even.
        const uint32_t rest = mantissa & ((1u << shift) - 1u), halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    // For 65520 the bits before rounding are 0x7BFF with exactly half a step left over; the odd
    // value rounds up to 0x7C00, which is infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent, as it should
    return static_cast<uint16_t>(sign | half);
}

float FbxHalfFloat::ToFloat(uint16_t pBits) {
    const uint32_t sign = static_cast<uint32_t>(pBits & 0x8000u) << 16;
    const uint32_t exponent = (pBits >> 10) & 0x1Fu;
    uint32_t mantissa = pBits & 0x3FFu;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Shifts a subnormal until its leading 1 reaches the implied position, lowering the
            // exponent for each further shift. A mantissa of 1 takes ten shifts, leaving e at 9
            // and the exponent at 103, which is 2^-24.
            int e = -1;
            do {
                ++e;
                mantissa <<= 1;
            } while (!(mantissa & 0x400u));
            bits = sign | (static_cast<uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    } else if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Copies the bytes, so the caller keeps its buffer. Null data or a size of zero or less empties
// the blob. pData must not point into this blob's own bytes.
void FbxBlob::Assign(const void* pData, int pSize) {
    if (!pData || pSize <= 0) {
        mBytes.clear();
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(pData);
    mBytes.assign(bytes, bytes + pSize);
}

// Checks each field on its own, without looking at the month's length, so day 31 passes in every
// month. A default date fails because its month and day are 0.
bool FbxDateTime::IsValid() const {
    return mYear >= 0 && mYear <= 9999 && mMonth >= 1 && mMonth <= 12 && mDay >= 1 && mDay <= 31 && mHour >= 0 &&
           mHour <= 23 && mMinute >= 0 && mMinute <= 59 && mSecond >= 0 && mSecond <= 59 && mMillisecond >= 0 &&
           mMillisecond <= 999;
}

FbxString FbxDateTime::ToText() const {
    if (!IsValid()) return {};
    return FbxString::Format("%02d/%02d/%04d %02d:%02d:%02d.%03d", mDay, mMonth, mYear, mHour, mMinute, mSecond,
                             mMillisecond);
}

bool FbxDateTime::ParseText(const char* pText) {
    if (!pText) return false;
    FbxDateTime parsed;
    char tail = 0;
    // The extra %c catches anything after the milliseconds: a clean match fills exactly seven
    // fields, while trailing text, even a blank, makes eight and is refused. The fields go to a
    // local, so a failed parse leaves this date unchanged.
    int fields = std::sscanf(pText, "%d/%d/%d %d:%d:%d.%d%c", &parsed.mDay, &parsed.mMonth, &parsed.mYear, &parsed.mHour,
                             &parsed.mMinute, &parsed.mSecond, &parsed.mMillisecond, &tail);
    if (fields != 7 || !parsed.IsValid()) return false;
    *this = parsed;
    return true;
}

/*
 * Puts properties into the container as records: name, type text, optional label, flag letters,
 * value, and then limits or enumeration items. The order of the Put calls is the order in the
 * file, and the readers depend on it. Fields and blocks are opened by scope objects, so they nest
 * and close as the C++ scopes do. The record form passed in settles where the FBX 6 and FBX 7
 * layouts differ, while the value part switches on the property's data type alone. Templates wrap
 * a run of such records, with the caller supplying the function that puts each one.
 */
#include "fbxformat/common/FbxPropertyValueWriting.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxProperty.h"

namespace {

// An unbounded limit would otherwise make no number at all.
template <class T>
T LimitAs(double pValue) {
    // NaN has no integer counterpart, and converting it to an integer type is undefined in C++, so
    // it becomes 0.
    if (std::isnan(pValue)) return T(0);
    if constexpr (std::numeric_limits<T>::is_integer) {
        // The range is checked before the cast because casting a double outside the integer's
        // range is undefined. For int8_t, 300.7 gives 127 and -3.9 gives -3. The comparison has to
        // include equality: the largest int64_t turns into 2^63 as a double, one more than the
        // type can hold.
        if (pValue <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
        if (pValue >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    }
    return static_cast<T>(pValue);
}

// T must be the storage type that pType stands for, because Get receives only an address and the
// type code.
template <class T>
T ValueOf(const FbxProperty& pProperty, EFbxType pType) {
    T value{};
    pProperty.Get(&value, pType);
    return value;
}


using Flags = FbxPropertyFlags;

// The member digit of a lock or mute set: "1".."9", "a".."e"; all four
// members are the letter alone.
void AppendMemberSet(std::string& pText, char pLetter, uint32_t pSet) {
    if (pSet == 0) return;
    pText += pLetter;
    if (pSet == 15) return;
    // Sets 10 to 14 become 'a' to 'e'. Set 12, the third and fourth members, gives 'c', so a lock
    // on those two reads "Lc".
    pText += pSet < 10 ? char('0' + pSet) : char('a' + pSet - 10);
}

// The casts to unsigned char are needed because tolower is undefined for negative values, which a
// plain char above 127 can be.
bool SameIgnoringCase(const char* pA, const char* pB) {
    for (; *pA && *pB; ++pA, ++pB)
        if (std::tolower(static_cast<unsigned char>(*pA)) != std::tolower(static_cast<unsigned char>(*pB)))
            return false;
    // True only if both texts ended together: "Color" against "ColorRGB" stops at the terminator
    // and 'R', which differ.
    return *pA == *pB;
}

// Letters come in a fixed order. An animated, animatable, hidden user property gives "A+UH". The
// '+' belongs to the 'A', so an animated flag without the animatable one leaves no trace.
std::string FlagText(uint32_t pFlags, const FbxPropertyRecordForm& pForm, bool pNodeAttribute) {
    std::string text;
    if (pFlags & Flags::eAnimatable) {
        text += 'A';
        if (pFlags & Flags::eAnimated) text += '+';
    }
    if (pFlags & Flags::eUserDefined) text += 'U';
    if (pFlags & Flags::eHidden) text += 'H';
    if (pForm.mMemberSets) {
        // The shifts bring each mask's four bits down to 0..15, the range AppendMemberSet works
        // in. They have to follow the bit positions in FbxPropertyFlags.
        AppendMemberSet(text, 'L', (pFlags & Flags::eLockedAll) >> 7);
        AppendMemberSet(text, 'M', (pFlags & Flags::eMutedAll) >> 11);
    }
    if (pNodeAttribute) text += 'N';
    return text;
}

// The kinds whose records carry limits in the form's rule.
bool CarriesLimits(EFbxType pType, const FbxPropertyRecordForm& pForm) {
    switch (pType) {
        case eFbxChar:
        case eFbxUChar:
        case eFbxShort:
        case eFbxUShort:
        case eFbxUInt:
        case eFbxULongLong:
        case eFbxHalfFloat:
        case eFbxInt:
        case eFbxDouble:
            return true;
        // Has to agree with mLongLongLimits on the reading side, where the FBX 6 dialect has it on
        // and the FBX 7 one has it off.
        case eFbxLongLong:
            return pForm.mLimitsWithAnimatable;
        case eFbxBool:
        case eFbxFloat:
            return !pForm.mLimitsWithAnimatable;
        default:
            return false;
    }
}

// Puts both limits or none, because the reader takes limits only when at least two values remain
// after the property's value.
void PutLimits(FbxFieldContainer& c, const FbxProperty& pProperty, EFbxType pCode, uint32_t pFlags,
               const FbxPropertyRecordForm& pForm) {
    if (!(pFlags & Flags::eUserDefined) || !CarriesLimits(pCode, pForm)) return;
    // A side without a limit is left as open as the value's type allows.
    constexpr double kOpen = std::numeric_limits<double>::max();
    bool hasLower = pProperty.HasLowerLimit();
    bool hasUpper = pProperty.HasUpperLimit();
    // Used for whichever side has no limit of its own. An int property with only a lower limit of
    // 0 goes out with 0 and 2147483647, since the limit writer holds the upper side to the int
    // range.
    double lower = -kOpen, upper = kOpen;
    if (pForm.mLimitsWithAnimatable) {
        // The record has room for limits only as a pair: a property
        // without any goes out with its value as both, and keeps having
        // none.
        if (!(pFlags & Flags::eAnimatable)) return;
        // In this form an infinite limit counts as no limit, so a lone infinite side falls back to
        // the open value.
        hasLower = hasLower && !std::isinf(pProperty.GetLowerLimit());
        hasUpper = hasUpper && !std::isinf(pProperty.GetUpperLimit());
        if (!hasLower && !hasUpper) {
            double value = 0;
            pProperty.Get(&value, eFbxDouble);
            // An int property at 7 without limits is written as 7, 7, 7: value, lower, upper.
            lower = upper = value;
        }
    } else if (!hasLower && !hasUpper) {
        // The reader takes limits from any user property's record that has
        // them, so one written for a property without limits would give it
        // limits it never had.
        return;
    }
    if (hasLower) lower = pProperty.GetLowerLimit();
    if (hasUpper) upper = pProperty.GetUpperLimit();
    FbxPutPropertyLimit(c, pCode, lower);
    FbxPutPropertyLimit(c, pCode, upper);
}

}  // namespace

void FbxPutPropertyValue(FbxFieldContainer& c, const FbxProperty& pProperty) {
    const EFbxType code = pProperty.GetPropertyDataType().ToEnum();
    switch (code) {
        case eFbxChar: c.PutByte(ValueOf<int8_t>(pProperty, code)); break;
        case eFbxUChar: c.PutUByte(ValueOf<uint8_t>(pProperty, code)); break;
        case eFbxShort: c.PutShort(ValueOf<int16_t>(pProperty, code)); break;
        case eFbxUShort: c.PutUShort(ValueOf<uint16_t>(pProperty, code)); break;
        case eFbxUInt: c.PutUInt(ValueOf<unsigned>(pProperty, code)); break;
        case eFbxLongLong: c.PutLong(ValueOf<int64_t>(pProperty, code)); break;
        case eFbxULongLong: c.PutULong(ValueOf<uint64_t>(pProperty, code)); break;
        case eFbxHalfFloat:
        // Half floats are fetched and written as full floats, matching the reader, which takes a
        // float and narrows it.
        case eFbxFloat: c.PutFloat(ValueOf<float>(pProperty, eFbxFloat)); break;
        case eFbxBool: c.PutBool(ValueOf<bool>(pProperty, code)); break;
        case eFbxInt: c.PutInt(ValueOf<int>(pProperty, code)); break;
        case eFbxDouble: c.PutDouble(ValueOf<double>(pProperty, code)); break;
        case eFbxDouble2:
        case eFbxDouble3:
        case eFbxDouble4:
        case eFbxDouble4x4: {
            double values[16] = {};
            pProperty.Get(static_cast<void*>(values), code);
            c.PutDoubles(values, FbxDoubleCountOf(code));
            break;
        }
        case eFbxEnum:
        // Only the index is the value. The item texts are put separately, after it, and only for
        // user properties.
        case eFbxEnumM: c.PutInt(ValueOf<int>(pProperty, eFbxInt)); break;
        case eFbxString: c.PutString(ValueOf<FbxString>(pProperty, code).Buffer()); break;
        case eFbxTime: c.PutTime(ValueOf<FbxTime>(pProperty, code)); break;
        case eFbxBlob: {
            const FbxBlob value = ValueOf<FbxBlob>(pProperty, code);
            // In FBX 7 mode each piece gets its own field; otherwise one field carries them all.
            FbxPutBinaryData(c, value.Access(), value.Size(), !c.IsFbx7Mode());
            break;
        }
        case eFbxDistance: {
            const FbxDistance value = ValueOf<FbxDistance>(pProperty, code);
            c.PutFloat(value.Value());
            c.PutString(value.UnitName());
            break;
        }
        case eFbxDateTime: {
            const FbxDateTime value = ValueOf<FbxDateTime>(pProperty, code);
            // An invalid date-time goes out as empty text, which the reader skips without touching
            // the property.
            c.PutString(value.IsValid() ? value.ToText().Buffer() : "");
            break;
        }
        default:
            // No value of its own: a reference's value is what links to it.
            break;
    }
}

// Integer kinds pass through LimitAs, so the wide open value that PutLimits uses for a missing
// side becomes the type's own extreme. The floating kinds and bool take the double unchanged.
void FbxPutPropertyLimit(FbxFieldContainer& c, EFbxType pType, double pLimit) {
    switch (pType) {
        case eFbxChar: c.PutByte(LimitAs<int8_t>(pLimit)); break;
        case eFbxUChar: c.PutUByte(LimitAs<uint8_t>(pLimit)); break;
        case eFbxShort: c.PutShort(LimitAs<int16_t>(pLimit)); break;
        case eFbxUShort: c.PutUShort(LimitAs<uint16_t>(pLimit)); break;
        case eFbxUInt: c.PutUInt(LimitAs<unsigned>(pLimit)); break;
        case eFbxInt: c.PutInt(LimitAs<int>(pLimit)); break;
        case eFbxLongLong: c.PutLong(LimitAs<int64_t>(pLimit)); break;
        case eFbxULongLong: c.PutULong(LimitAs<uint64_t>(pLimit)); break;
        case eFbxBool:
        case eFbxHalfFloat:
        case eFbxFloat:
        case eFbxDouble: c.PutDouble(pLimit); break;
        default: break;
    }
}

void FbxPutEnumItems(FbxFieldContainer& c, const FbxProperty& pProperty) {
    std::string items;
    for (int i = 0; i < pProperty.GetEnumCount(); ++i) {
        // The separator goes before every item but the first. An enumeration without items still
        // puts one empty string.
        if (i) items += '~';
        items += pProperty.GetEnumValue(i);
    }
    c.PutString(items.c_str());
}

void FbxPutBinaryData(FbxFieldContainer& c, const void* pData, int pSize, bool pOneField) {
    const auto* bytes = static_cast<const uint8_t*>(pData);
    c.PutInt(pSize);
    // Declared before the field scope below, so the last "BinaryData" field closes before the
    // block does, locals being destroyed in reverse order.
    const FbxBlockWriteScope block(c);
    // At most 16777216 bytes a piece, and at least 1, so that the loop moves on even if the
    // container reports no room. With that maximum, 40000000 bytes make two full pieces and one of
    // 6445568.
    const int piece = std::max(1, std::min(c.MaxRawBytes(), 1 << 24));
    // One field for all pieces, or a field each: the open one is replaced.
    std::optional<FbxFieldWriteScope> field;
    // Null data ends the loop at once, leaving the size and an empty block.
    for (int at = 0; at < pSize && bytes; at += piece) {
        if (!field || !pOneField) {
            // The old field must be closed before the next one opens, or the new field would begin
            // inside it.
            field.reset();
            field.emplace(c, "BinaryData");
        }
        c.PutRawBytes(bytes + at, std::min(piece, pSize - at));
    }
}

void FbxPutPropertyRecord(FbxFieldContainer& c, const FbxProperty& pProperty, const FbxPropertyRecordForm& pForm,
                          bool pNodeAttribute) {
    // Checked before the record's field is opened, so a skipped property leaves no empty record
    // behind.
    if (!pProperty.IsValid() || pProperty.GetFlag(Flags::eNotSavable)) return;
    const FbxDataType type = pProperty.GetPropertyDataType();
    const EFbxType code = type.ToEnum();
    const uint32_t flags = static_cast<uint32_t>(pProperty.GetFlags());
    const char* typeText = (flags & Flags::eAnimatable) ? type.GetName() : type.GetNameForIO();
    const FbxFieldWriteScope record(c, pForm.mRecordName);
    c.PutString(pProperty.GetHierarchicalName().Buffer());
    c.PutString(typeText);
    // A label that would repeat the type text is put as an empty string rather than dropped, which
    // keeps the flags at the same position in every labelled record.
    if (pForm.mLabel) c.PutString(SameIgnoringCase(type.GetName(), typeText) ? "" : type.GetName());
    c.PutString(FlagText(flags, pForm, pNodeAttribute).c_str());
    FbxPutPropertyValue(c, pProperty);
    PutLimits(c, pProperty, code, flags, pForm);
    // CarriesLimits refuses enumerations, so a record ends with limits or with items, never with
    // both.
    if ((flags & Flags::eUserDefined) && (code == eFbxEnum || code == eFbxEnumM)) FbxPutEnumItems(c, pProperty);
}

bool FbxPutPropertyTemplate(FbxFieldContainer& c, const FbxProperty& pClassRoot, const char* pClassName,
                            const char* pBlockName, const std::function<void(const FbxProperty&)>& pRecord) {
    if (!pClassRoot.IsValid()) return false;
    const FbxProperty first = pClassRoot.FirstInTree();
    // Both refusals come before the first field is opened, which is why false means that nothing
    // was written.
    if (!first.IsValid() || first.GetFlag(Flags::eNotSavable)) return false;
    const FbxFieldWriteScope field(c, "PropertyTemplate");
    c.PutString(pClassName);
    const FbxBlockWriteScope block(c);
    const FbxFieldWriteScope properties(c, pBlockName);
    const FbxBlockWriteScope records(c);
    // Only the first property was checked for being savable; leaving out later ones is up to
    // pRecord, as FbxPutPropertyRecord does by itself.
    for (FbxProperty property = first; property.IsValid(); property = property.NextInTree()) pRecord(property);
    return true;
}

/*
 * Takes the values of a property record from the container into a property, and finds or makes the
 * property that a record's path names. The container call is picked by value type: numbers and
 * vectors are handled in Read, enumerations in a step of their own, everything else in Special.
 * Values can only be taken in file order, the value first and then its limits or enumeration
 * items, so each step relies on the one before having consumed exactly its share. The dialect
 * decides how the part after the value is understood.
 */
#include "fbxformat/common/FbxPropertyValueReading.h"

#include <cstring>
#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxProperty.h"
#include "kit/math/FbxTime.h"

namespace {

// Made for a single record. It keeps references to the container, the property and the dialect, so
// all three have to outlive it.
class ValueReading {
public:
    ValueReading(FbxFieldContainer& pContainer, FbxProperty& pProperty, bool pUserDefined,
                 const FbxPropertyValueDialect& pDialect)
        : c(pContainer), mProperty(pProperty), mUser(pUserDefined), mDialect(pDialect) {}

    void Read(EFbxType pCode);

private:
    // Limits stand only in records that carry them: a user property whose
    // record ends with its value keeps the limits it has.
    bool LimitsPresent() const { return mUser && c.GetRemainingValueCount() >= 2; }

    void SetLimits(double pLower, double pUpper) {
        mProperty.SetLowerLimit(pLower);
        mProperty.SetUpperLimit(pUpper);
    }

    // One value of the type, stored, and for a user property its limits
    // in the same kind.
    template <class Next>
    void Scalar(EFbxType pCode, Next pNext, bool pLimits = true) {
        // Each call of pNext takes one more value from the record, so the same callable gives the
        // value and then both limits. An int record ending in 5, 0, 10 stores 5 with the limits 0
        // and 10.
        const auto value = pNext();
        mProperty.Set(&value, pCode);
        // Asked only after the value is taken, because LimitsPresent counts what is left in the
        // record.
        if (!pLimits || !LimitsPresent()) return;
        // The lower limit gets a statement of its own: C++ leaves the evaluation order of call
        // arguments open, so two reads inside one call could swap the limits.
        const double lower = static_cast<double>(pNext());
        SetLimits(lower, static_cast<double>(pNext()));
    }

    // A value whose limits are doubles unless the dialect keeps them in the
    // value's own kind.
    template <class T, class Next>
    void WithKindLimits(EFbxType pCode, const T& pValue, Next pNextOfKind) {
        // The caller's argument expression has already taken the value from the container, so the
        // count checked next covers only what follows it.
        mProperty.Set(&pValue, pCode);
        if (!LimitsPresent()) return;
        // Both branches end in doubles, which is how SetLimits takes them. Bool limits of the
        // value's own kind arrive as 1.0 for true and 0.0 for false.
        if (mDialect.mLimitsOfValueKind) {
            const double lower = pNextOfKind();
            SetLimits(lower, pNextOfKind());
        } else {
            const double lower = c.NextDouble();
            SetLimits(lower, c.NextDouble());
        }
    }

    void Enumeration();
    void AppendEnumItems(const std::string& pItems);
    void Special(EFbxType pCode);

    FbxFieldContainer& c;
    FbxProperty& mProperty;
    bool mUser;
    const FbxPropertyValueDialect& mDialect;
};

void ValueReading::Read(EFbxType pCode) {
    switch (pCode) {
        case eFbxChar: Scalar(pCode, [&] { return c.NextByte(); }); break;
        case eFbxUChar: Scalar(pCode, [&] { return c.NextUByte(); }); break;
        case eFbxShort: Scalar(pCode, [&] { return c.NextShort(); }); break;
        case eFbxUShort: Scalar(pCode, [&] { return c.NextUShort(); }); break;
        case eFbxUInt: Scalar(pCode, [&] { return c.NextUInt(); }); break;
        case eFbxLongLong: Scalar(pCode, [&] { return c.NextLong(); }, mDialect.mLongLongLimits); break;
        case eFbxULongLong: Scalar(pCode, [&] { return c.NextULong(); }); break;
        case eFbxInt: Scalar(pCode, [&] { return c.NextInt(); }); break;
        case eFbxDouble: Scalar(pCode, [&] { return c.NextDouble(); }); break;
        case eFbxFloat: WithKindLimits(pCode, c.NextFloat(), [&] { return double(c.NextFloat()); }); break;
        case eFbxHalfFloat:
            // A half float stands in the file as a full float and is narrowed here.
            WithKindLimits(pCode, FbxHalfFloat(c.NextFloat()), [&] { return double(c.NextFloat()); });
            break;
        case eFbxBool: WithKindLimits(pCode, c.NextBool(), [&] { return c.NextBool() ? 1.0 : 0.0; }); break;
        case eFbxDouble2:
        case eFbxDouble3:
        case eFbxDouble4:
        case eFbxDouble4x4: {
            // Sized for the largest of these kinds, the sixteen doubles of a 4x4 matrix.
            double values[16] = {};
            c.NextDoubles(values, FbxDoubleCountOf(pCode));
            mProperty.Set(static_cast<const void*>(values), pCode);
            break;
        }
        case eFbxEnum:
        case eFbxEnumM: Enumeration(); break;
        default: Special(pCode); break;
    }
}

void ValueReading::Enumeration() {
    const int index = c.NextInt();
    // Stored before any items are looked for, since a property that is not user defined, or a
    // record that ends here, returns on the next line.
    mProperty.Set(&index, eFbxInt);
    if (!mUser || c.GetRemainingValueCount() < 1) return;
    AppendEnumItems(c.NextString());
    // Appending items may move the index: it is set again.
    mProperty.Set(&index, eFbxInt);
}

// Splits the text at each "~". "A~~B" adds A and B, and an empty item between them when
// mKeepEmptyEnumItems is set. An empty text adds nothing.
void ValueReading::AppendEnumItems(const std::string& pItems) {
    size_t start = 0;
    while (start < pItems.size()) {
        size_t end = pItems.find('~', start);
        // The last item has no "~" after it, so the end of the text closes it; start then passes
        // the size and the loop ends.
        if (end == std::string::npos) end = pItems.size();
        if (end > start || mDialect.mKeepEmptyEnumItems)
            mProperty.AppendEnumItem(pItems.substr(start, end - start).c_str());
        start = end + 1;
    }
}

// Texts, times, distances and date-times: no limits.
void ValueReading::Special(EFbxType pCode) {
    switch (pCode) {
        case eFbxString: {
            const FbxString value(c.NextString());
            mProperty.Set(&value, pCode);
            break;
        }
        case eFbxTime: {
            const FbxTime value = c.NextTime();
            mProperty.Set(&value, pCode);
            break;
        }
        case eFbxDistance: {
            // Taken in its own statement so that the number is read before the unit text that
            // follows it.
            const float value = c.NextFloat();
            const FbxDistance distance(value, c.NextString());
            mProperty.Set(&distance, pCode);
            break;
        }
        case eFbxDateTime: {
            FbxDateTime value;
            const char* text = c.NextString();
            // A missing, empty or unparsable text leaves the property with the date-time it
            // already had.
            if (text && *text && value.ParseText(text)) mProperty.Set(&value, pCode);
            break;
        }
        default:
            // No value of its own (references), or one in a block (blobs).
            break;
    }
}

}  // namespace

// Works as the gate for dialects with mPlainKindsOnly, such as the FBX 5 one: a kind added here
// starts to be read from those records.
bool FbxIsPlainValueKind(EFbxType pType) {
    switch (pType) {
        case eFbxBool:
        case eFbxInt:
        case eFbxEnum:
        case eFbxFloat:
        case eFbxDouble:
        case eFbxDouble3:
        case eFbxDouble4:
        case eFbxDouble4x4:
        case eFbxString:
        case eFbxTime:
        case eFbxDistance:
            return true;
        default:
            return false;
    }
}

void FbxReadPropertyValue(FbxFieldContainer& pContainer, FbxProperty& pProperty, bool pUserDefined,
                          const FbxPropertyValueDialect& pDialect) {
    FbxReadPropertyValue(pContainer, pProperty, pProperty.GetPropertyDataType().ToEnum(), pUserDefined, pDialect);
}

void FbxReadPropertyValue(FbxFieldContainer& pContainer, FbxProperty& pProperty, EFbxType pType, bool pUserDefined,
                          const FbxPropertyValueDialect& pDialect) {
    // Returns before anything is taken, so both the property and the container's place in the
    // record stay as they were.
    if (pDialect.mPlainKindsOnly && !FbxIsPlainValueKind(pType)) return;
    ValueReading(pContainer, pProperty, pUserDefined, pDialect).Read(pType);
}

FbxProperty FbxFindPropertyByPath(const FbxObject& pObject, const char* pPath) {
    if (!pPath) return FbxProperty();
    if (!std::strchr(pPath, '|')) return pObject.RootProperty.FindChild(pPath, true);
    const FbxProperty property = pObject.RootProperty.FindDescendantByPath(pPath, true, "|");
    // A descendant reached through real parents wins over a root child that merely carries the
    // whole path as its name.
    return property.IsValid() ? property : pObject.RootProperty.FindChild(pPath, true);
}

FbxProperty FbxCreatePropertyByPath(FbxObject& pObject, const char* pPath, const FbxDataType& pType) {
    FbxProperty property;
    if (!pPath) return property;
    // Splits at the last bar: "A|B|C" looks for the parent "A|B" and names the new property "C".
    // The parent may itself be a root child named "A|B".
    if (const char* bar = std::strrchr(pPath, '|')) {
        const std::string parentPath(pPath, static_cast<size_t>(bar - pPath));
        const FbxProperty parent = FbxFindPropertyByPath(pObject, parentPath.c_str());
        if (parent.IsValid()) property = FbxProperty::Create(parent, pType, bar + 1, "", false);
    }
    // Reached when the path has no bar, when the parent is not found, and when creation under the
    // parent failed.
    if (!property.IsValid()) property = FbxProperty::Create(&pObject, pType, pPath, "", false);
    if (property.IsValid()) property.ModifyFlag(FbxPropertyFlags::eImported, true);
    return property;
}

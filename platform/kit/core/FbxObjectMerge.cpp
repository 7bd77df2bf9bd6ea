// Equality of objects for the merging of duplicates that readers of older
// files do: those files repeat a shared material or texture once per user.

#include <cstring>

#include "kit/core/FbxObject.h"
#include "kit/core/FbxProperty.h"
#include "kit/core/FbxPropertyValue.h"

namespace {

// Sources are compared by position as well as by identity: the same two objects connected in the
// other order, [A, B] against [B, A], count as different.
bool SameSources(const FbxProperty& pA, const FbxProperty& pB) {
    const int count = pA.GetSrcObjectCount();
    if (count != pB.GetSrcObjectCount()) return false;
    for (int i = 0; i < count; ++i)
        if (pA.GetSrcObject(i) != pB.GetSrcObject(i)) return false;
    return true;
}

// pA's type is used to read both sides, so the caller must have found the data types equal first.
bool SameValue(const FbxProperty& pA, const FbxProperty& pB) {
    const EFbxType type = pA.GetPropertyDataType().GetType();
    if (type == eFbxString) return pA.Get<FbxString>() == pB.Get<FbxString>();
    if (!FbxPropertyValue::IsPlain(type)) return true;  // references compare by their sources
    alignas(double) unsigned char a[FbxPropertyValue::kPlainSize] = {};
    alignas(double) unsigned char b[FbxPropertyValue::kPlainSize] = {};
    // Two properties that both give no value count as equal; one that gives a value and one that
    // does not are different.
    const bool hasA = pA.Get(a, type), hasB = pB.Get(b, type);
    if (hasA != hasB) return false;
    return !hasA || FbxTypeCompare(a, b, type);
}

int PropertyCount(const FbxObject& pObject) {
    int count = 0;
    for (FbxProperty p = pObject.RootProperty.FirstInTree(); p.IsValid(); p = p.NextInTree()) ++count;
    return count;
}

}  // namespace

bool FbxObject::IsEqualForMerge(const FbxObject& pOther) const {
    if (&pOther == this) return true;
    if (GetClassId() != pOther.GetClassId()) return false;
    if (std::strcmp(GetName(), pOther.GetName()) != 0) return false;
    // The walk below looks for this object's properties in pOther, so without equal counts a
    // property that pOther alone has would go unnoticed.
    if (PropertyCount(*this) != PropertyCount(pOther)) return false;
    for (FbxProperty mine = RootProperty.FirstInTree(); mine.IsValid(); mine = mine.NextInTree()) {
        // The look-up goes by full path, as children of different parents may share a name.
        const FbxProperty theirs = pOther.FindPropertyHierarchical(mine.GetHierarchicalName().Buffer());
        if (!theirs.IsValid() || theirs.GetPropertyDataType() != mine.GetPropertyDataType()) return false;
        if (!SameValue(mine, theirs) || !SameSources(mine, theirs)) return false;
    }
    return true;
}

// The value part of a property record, read into the property that the
// record names: one reader for the FBX 7 "P", the FBX 6 "Property" and the
// FBX 5 "Properties" records. The generations differ only in what follows
// a user property's value; FbxPropertyValueDialect says how.
#pragma once

#include "kit/core/FbxPropertyTypes.h"

class FbxDataType;
class FbxFieldContainer;
class FbxObject;
class FbxProperty;

struct FbxPropertyValueDialect {
    // A signed 64-bit user value is followed by its limits.
    bool mLongLongLimits;
    // The limits of bool, float and half-float values are of the value's
    // own kind; otherwise they are doubles.
    bool mLimitsOfValueKind;
    // An empty item between two "~" of an enumeration's items is an item.
    bool mKeepEmptyEnumItems;
    // Only the kinds a plain property block holds have a value: others are
    // left as they are (their records carry nothing).
    bool mPlainKindsOnly;
};

inline constexpr FbxPropertyValueDialect kFbx7PropertyValues{false, false, false, false};
inline constexpr FbxPropertyValueDialect kFbx6PropertyValues{true, true, true, false};
inline constexpr FbxPropertyValueDialect kFbx5PropertyValues{false, false, false, true};

// The kinds a plain property block holds a value of: bool, int, enumeration,
// float, double, three and four doubles, matrix, text, time and distance.
bool FbxIsPlainValueKind(EFbxType pType);

// Reads the value of the current field's next values into the property, by
// the property's own data type, and after it, for a user property whose
// record holds them, its limits or enumeration items. Blobs are not read
// here: their bytes stand in a block of their own.
void FbxReadPropertyValue(FbxFieldContainer& pContainer, FbxProperty& pProperty, bool pUserDefined,
                          const FbxPropertyValueDialect& pDialect);
// The same for a caller that holds the property's value type already.
void FbxReadPropertyValue(FbxFieldContainer& pContainer, FbxProperty& pProperty, EFbxType pType, bool pUserDefined,
                          const FbxPropertyValueDialect& pDialect);

// The property a record or a link names by its path ("|" between the
// names): the descendant the path leads to, else, for a path of more than
// one name, a child of the root that holds the whole path as its name.
// Files name properties under parents they never declare ("Maya|baseColor"
// with no "Maya"): such a property is kept under its whole name, and links
// to it find it there.
FbxProperty FbxFindPropertyByPath(const FbxObject& pObject, const char* pPath);

// Makes the property a record names, marked imported: under the parent its
// path names when the object has that parent (found as above), else as a
// child of the root that holds the whole path as its name. Invalid when the
// object refuses the property.
FbxProperty FbxCreatePropertyByPath(FbxObject& pObject, const char* pPath, const FbxDataType& pType);

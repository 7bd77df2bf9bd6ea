// Property records as the writers put them: the value part, which the same
// types take alike in every generation, and the whole record of the FBX 7
// "P" and FBX 6 "Property" forms, whose differences FbxPropertyRecordForm
// names.
#pragma once

#include <functional>

#include "kit/core/FbxPropertyTypes.h"

class FbxFieldContainer;
class FbxProperty;

struct FbxPropertyRecordForm {
    const char* mRecordName;  // "P" or "Property"
    // A sub-type label between the type text and the flags.
    bool mLabel;
    // Locked and muted members as "L" and "M" with their member digit.
    bool mMemberSets;
    // Limits go with every animatable user property of a kind that has
    // them (64-bit signed values included, bool and float not), its value
    // standing for limits it lacks. Otherwise only with a user property
    // that has limits (bool and float included, 64-bit signed values not).
    bool mLimitsWithAnimatable;
};

inline constexpr FbxPropertyRecordForm kFbx7PropertyRecord{"P", true, true, false};
// The label stands in "Properties70" blocks only.
inline constexpr FbxPropertyRecordForm Fbx6PropertyRecord(bool pLabelled) {
    return {"Property", pLabelled, false, true};
}

// One record of the property: name, type text, label, flags ("N" when
// pNodeAttribute: it belongs to the node attribute of the model whose block
// holds it), value and, for user properties, limits or enumeration items.
// Nothing for an invalid or not savable property.
void FbxPutPropertyRecord(FbxFieldContainer& pContainer, const FbxProperty& pProperty,
                          const FbxPropertyRecordForm& pForm, bool pNodeAttribute = false);

// A "PropertyTemplate" block of the class whose root property is given: its
// name, then a pBlockName block of one record per property in tree order,
// put by pRecord. False, and nothing written, without a root property or
// when its first property is not savable.
bool FbxPutPropertyTemplate(FbxFieldContainer& pContainer, const FbxProperty& pClassRoot, const char* pClassName,
                            const char* pBlockName, const std::function<void(const FbxProperty&)>& pRecord);

// The property's value by its own data type: scalars as themselves, vectors
// and matrices as their doubles, enumerations as their index, distances as
// value and unit, date-times as text, blobs through FbxPutBinaryData.
// Types without a value of their own (compounds, references) put nothing.
void FbxPutPropertyValue(FbxFieldContainer& pContainer, const FbxProperty& pProperty);

// A limit in the kind of value the type stores (toward zero and held to the
// type's range for the integer kinds; doubles for the floating kinds and
// bool). Types without limits put nothing.
void FbxPutPropertyLimit(FbxFieldContainer& pContainer, EFbxType pType, double pLimit);

// The enumeration's items joined by "~".
void FbxPutEnumItems(FbxFieldContainer& pContainer, const FbxProperty& pProperty);

// A binary value: its size, then a block of "BinaryData" raw values of at
// most MaxRawBytes each (text files hold the bytes in lines of bounded
// length). pOneField: all pieces as values of one field; else a field each.
void FbxPutBinaryData(FbxFieldContainer& pContainer, const void* pData, int pSize, bool pOneField);

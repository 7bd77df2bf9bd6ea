// The value part of a property entry, as the FBX 6 and FBX 7 writers put it
// into the entry started by their caller: the same types take the same
// container values in both generations.
#pragma once

#include "kit/core/FbxPropertyTypes.h"

class FbxFieldContainer;
class FbxProperty;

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

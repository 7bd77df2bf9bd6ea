// What the writers of every generation write alike around layer elements:
// the fields every element block opens with, index lists, user-data
// columns and the "Layer" blocks. The generations differ in the form of a
// list of values (one array, or one value each) and in whether an empty
// list is written at all: a value form says which.
#pragma once

#include <vector>

#include "kit/geometry/FbxLayerElement.h"

class FbxFieldContainer;

namespace FbxLayerElementWriting {

struct ValueForm {
    // Lists as one array value (else one value each, booleans as 0 or 1).
    bool mArrays;
    // Lists without values left out (else written as a field without values).
    bool mEmptyOmitted;
    // User-data columns of a type no reader can take left out (else written
    // with their type and name only).
    bool mNumericColumnsOnly;
};

// The kinds in the order a "Layer" block lists them; texture channels follow.
inline constexpr int kLayerEntryOrder[] = {
    FbxLayerElement::eNormal,     FbxLayerElement::eBinormal,     FbxLayerElement::eTangent,
    FbxLayerElement::eMaterial,   FbxLayerElement::ePolygonGroup, FbxLayerElement::eVertexColor,
    FbxLayerElement::eSmoothing,  FbxLayerElement::eVertexCrease, FbxLayerElement::eEdgeCrease,
    FbxLayerElement::eHole,       FbxLayerElement::eUserData,     FbxLayerElement::eVisibility,
};

// "Version", "Name" and the mapping and reference names, which open every
// element block.
void WriteCommonFields(FbxFieldContainer& c, int pVersion, const char* pName, int pMapping, int pReference);

// An index (or other integer) list under pField.
void WriteInts(FbxFieldContainer& c, const char* pField, const FbxLayerElementArrayTemplate<int>& pValues,
               const ValueForm& pForm);

// "UserDataId", a "UserDataArray" block per column, and "UserDataIndex"
// when indexed to the values.
void WriteUserData(FbxFieldContainer& c, FbxLayerElementUserData& pElement, const ValueForm& pForm);

// One "LayerElement" entry of a "Layer" block.
struct LayerEntry {
    const char* mType;
    int mTypedIndex;
};

// A "Layer" block numbered pNumber, "Version" 100, its entries in order.
void WriteLayer(FbxFieldContainer& c, int pNumber, const std::vector<LayerEntry>& pEntries);

}  // namespace FbxLayerElementWriting

// The layer element blocks and "Layer" blocks of a geometry, written alike
// for every generation. The generations differ in a few things only, which
// a dialect says: the form of a list of values (one array, or one value
// each) and whether an empty list is written at all, the "W" of vectors,
// the form of smoothing, what becomes of an element in a form the file
// cannot hold, which elements a "Layer" block lists, and whether texture
// elements have blocks of their own.
#pragma once

#include <vector>

#include "kit/core/FbxArray.h"
#include "kit/geometry/FbxLayerElement.h"

class FbxFieldContainer;
class FbxLayerContainer;
class FbxNode;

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

// A texture element's fields after the common ones; pNode holds the
// textures its indices count.
using TextureDataWriter = void (*)(FbxFieldContainer& c, FbxLayerElementTexture& pElement, FbxNode& pNode);

struct Dialect {
    ValueForm mForm;
    // Vectors with their "W" values beside them, at "Version" 102.
    bool mVectorW;
    // Smoothing as hard or smooth per edge at "Version" 101 (by-polygon
    // values turned into edges of the written list), else as groups at 102.
    bool mBooleanSmoothing;
    // An element in a form the file cannot hold is left out (else written
    // in the nearest form it can hold).
    bool mUnwritableLeftOut;
    // A "Layer" block lists every element its layer holds, one not written
    // under one past the last written element of its kind (else only the
    // written ones, and texture elements, which need no block).
    bool mEntriesForUnwritten;
    // Texture elements have blocks of their own, whose data this writes;
    // null: they have none.
    TextureDataWriter mTextureData;
};

// Which element kinds a geometry's blocks hold.
enum class Kinds {
    eAll,
    // UV sets, materials and textures.
    eUVSetsAndMaterials,
    eMaterials,
};

struct Source {
    FbxLayerContainer& mGeometry;
    Kinds mKinds;
    // Whose textures texture indices count. Where unwritable elements are
    // left out, materials and textures are left out without one.
    FbxNode* mNode;
    // The edge list written with a mesh, against which boolean smoothing is
    // written by edge; null: none.
    const FbxArray<int>* mEdges;
};

// The element blocks of the source's layers, each element once however
// many layers hold it and numbered among the written elements of its kind
// (UV sets and textures: of their channel) in writing order, then its
// "Layer" blocks, the layers listing nothing left out and the others
// numbered without gaps. Whether any element block went out. The scene is
// not changed: conversions are made on the written values.
bool WriteLayerBlocks(FbxFieldContainer& c, const Dialect& pDialect, const Source& pSource);

}  // namespace FbxLayerElementWriting

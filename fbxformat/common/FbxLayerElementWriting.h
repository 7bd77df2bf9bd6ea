// The layer element blocks and "Layer" blocks of a geometry, written alike
// for every generation. The generations differ in a few things only, which
// a dialect says: the form of a list of values (one array, or one value
// each) and whether an empty list is written at all, the "W" of vectors,
// the form of smoothing, what becomes of an element in a form the file
// cannot hold, which elements a "Layer" block lists, and whether texture
// elements have blocks of their own.
#pragma once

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
    // Whose textures texture indices count: texture elements are left out
    // without one, and so are materials where unwritable elements are.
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

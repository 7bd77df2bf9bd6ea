// Layer elements of a geometry (or shape) block and the "Layer" blocks that
// put them on the geometry's layers, as FBX 7 and FBX 6 files and FBX 5
// files of the 5.8 layout hold them. One reading serves all three; what
// they differ in (the kinds they carry, some names, the "...W" fields, how
// layer numbers are taken) is a dialect.
//
// Elements of one kind are numbered in file order (texture elements and UV
// sets per channel); a "Layer" entry names an element by its kind and that
// number. A field's values go straight into the element's arrays, decoded
// as one array where the file holds an array (FBX 7) and read as one run
// where it holds plain values (FBX 6 and 5).
#pragma once

#include "kit/geometry/FbxLayerElementArray.h"

class FbxFieldContainer;
class FbxLayerContainer;
class FbxManager;
class FbxStatus;

namespace FbxLayerElementFields {

struct Dialect {
    // Whether elements of a kind code (texture channels by their code) are
    // read and installed.
    bool (*mReadsKind)(int pType);
    int (*mMappingModeFromName)(const char* pName);
    int (*mBlendModeFromName)(const char* pName);
    // Whether normal elements read "NormalsIndex".
    bool mNormalIndices;
    // Whether texture elements have blocks of their own; without, a "Layer"
    // entry naming texture 0 stands for one texture for all.
    bool mTextureBlocks;
    // Whether vector elements from version 102 give each vector's w in a
    // "...W" field.
    bool mVectorW;
    // Whether an element whose indices point outside its own values is
    // dropped (kept out of every layer, its number kept so later elements
    // keep theirs), with a message naming the geometry.
    bool mDropsStrayIndices;
    // Whether "Layer" numbers are ranked (each distinct number, ascending,
    // the next layer) rather than taken as layer indices.
    bool mRanksLayerNumbers;
};

// The current field's values as vectors (w = 0), colours or UVs, 3, 4 or
// 2 doubles per entry; trailing values that fill no entry are left.
void NextVectors(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector4>& pArray);
// Spreads pCount packed x, y, z triples, taken into the front of pTarget,
// out to four-double vectors with pW as their fourth value, in place.
void SpreadPackedTriples(FbxVector4* pTarget, int pCount, double pW);
void NextColors(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxColor>& pArray);
void NextUVs(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector2>& pArray);

// Every element kind the dialect reads, then the "Layer" blocks.
void ReadLayers(FbxFieldContainer& c, FbxLayerContainer& pGeometry, FbxStatus& pStatus, FbxManager& pManager,
                const Dialect& pDialect);

}  // namespace FbxLayerElementFields

// Layer elements of a geometry block and the "Layer" blocks that put them
// on the geometry's layers, as FBX 6 files and FBX 5 files of the 5.8
// layout hold them; the two differ in the kinds they carry and in some
// names (a dialect).
//
// Elements of one kind are numbered in file order (texture elements and UV
// sets per channel); a "Layer" entry names an element by its kind and that
// number. Values are taken one by one from the file straight into the
// element's arrays.
//
// An element whose indices point outside its own values is dropped (kept
// out of every layer, its number kept so later elements keep theirs), with
// a message naming the geometry: code that walks the geometry later trusts
// those indices.
#pragma once

#include "kit/geometry/FbxLayerElementArray.h"

class FbxFieldContainer;
class FbxGeometry;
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
void ReadLayers(FbxFieldContainer& c, FbxGeometry& pGeometry, FbxStatus& pStatus, FbxManager& pManager,
                const Dialect& pDialect);

}  // namespace FbxLayerElementFields

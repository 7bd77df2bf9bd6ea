// Layer elements of FBX 6 geometry blocks: every kind, every texture
// channel, under the FBX 6 names.

#include "fbxformat/fbx6/FbxBlendModeNames.h"
#include "fbxformat/common/FbxLayerElementFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/common/FbxLayerFileNames.h"
#include "kit/geometry/FbxGeometry.h"

namespace {

bool EveryKind(int) { return true; }

int BlendMode(const char* pName) { return BlendModeFromName(pName); }

// Texture elements have blocks of their own; no "...W" fields; layer
// numbers are layer indices.
constexpr FbxLayerElementFields::Dialect kFbx6{&EveryKind, &FbxLayerFileNames::MappingModeFromName, &BlendMode,
                                               true,       true,
                                               false,      true,
                                               false};

}  // namespace

bool FbxReaderV6::ParseLayers(FbxGeometry& pGeometry) {
    FbxLayerElementFields::ReadLayers(*Active(), pGeometry, GetStatus(), GetManager(), kFbx6);
    return true;
}

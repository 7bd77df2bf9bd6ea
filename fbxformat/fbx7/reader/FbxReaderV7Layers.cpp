// Layer element blocks of a geometry (or shape) body and the "Layer" blocks
// that put them on the geometry's layers, read as every generation reads
// them, with what FBX 7 files differ in: texture elements have no blocks,
// vectors may carry a "...W" field, layer numbers are ranked.

#include "fbxformat/common/FbxLayerElementFields.h"
#include "fbxformat/common/FbxLayerFileNames.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"

namespace {

bool EveryKind(int) { return true; }

// Texture elements of FBX 7 files have no blocks: the blend mode is never read.
int NoBlendMode(const char*) { return 0; }

constexpr FbxLayerElementFields::Dialect kFbx7{&EveryKind, &FbxLayerFileNames::MappingModeFromName, &NoBlendMode,
                                               true,       false,
                                               true,       false,
                                               true};

}  // namespace

int FbxReaderV7Engine::MappingModeFromName(const char* pName) { return FbxLayerFileNames::MappingModeFromName(pName); }

int FbxReaderV7Engine::ReferenceModeFromName(const char* pName) {
    return FbxLayerFileNames::ReferenceModeFromName(pName);
}

bool FbxReaderV7Engine::ParseLayers(FbxLayerContainer& pGeometry) {
    FbxLayerElementFields::ReadLayers(Active(), pGeometry, mStatus, mManager, kFbx7);
    return true;
}

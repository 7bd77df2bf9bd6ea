// Layer element blocks and "Layer" blocks of a geometry or shape, in the
// form these files take: lists as one array each, empty ones left out, the
// "W" of vectors from 7.4 on, and an element in a form the file cannot
// hold written in the nearest form it can. Texture elements have no blocks
// (textures are connected to materials); the "Layer" blocks list them all
// the same.

#include "fbxformat/common/FbxLayerElementWriting.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/geometry/FbxLayerContainer.h"

bool FbxWriterV7Engine::EmitLayerBlocks(FbxLayerContainer& pGeometry, bool pAllKinds) {
    const FbxLayerElementWriting::Dialect dialect{{true, true, true}, FileVersion() >= 7400, false, false, false,
                                                  nullptr};
    const auto kinds = pAllKinds ? FbxLayerElementWriting::Kinds::eAll : FbxLayerElementWriting::Kinds::eMaterials;
    return FbxLayerElementWriting::WriteLayerBlocks(mContainer, dialect, {pGeometry, kinds, nullptr, nullptr});
}

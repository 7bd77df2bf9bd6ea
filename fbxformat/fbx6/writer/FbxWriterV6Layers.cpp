// The common tail of every FBX 6 geometry block: "GeometryVersion", the
// layer elements and the "Layer" blocks, in the form these files take:
// lists one value each, an element the file cannot hold in its form left
// out (its "Layer" entry then names one past the last written element of
// its kind), and texture elements in blocks of their own.

#include <unordered_map>

#include "fbxformat/common/FbxLayerElementWriting.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx6/FbxBlendModeNames.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxTexture.h"

namespace {

// Texture indices point into the element's textures in the scene and into
// the node's textures in the file.
void WriteTextureData(FbxFieldContainer& c, FbxLayerElementTexture& pTextures, FbxNode& pNode) {
    c.WriteStringField("BlendMode", BlendModeName(pTextures.GetBlendMode()));
    c.WriteDoubleField("TextureAlpha", pTextures.GetAlpha());
    const bool remap = pTextures.GetReferenceMode() == FbxLayerElement::eIndexToDirect;
    const auto& direct = pTextures.GetDirectArray();
    std::unordered_map<const FbxTexture*, int> positions;
    if (remap) {
        const int count = pNode.RootProperty.GetSrcObjectCount<FbxTexture>();
        for (int i = 0; i < count; ++i) positions.emplace(pNode.RootProperty.GetSrcObject<FbxTexture>(i), i);
    }
    const auto& indices = pTextures.GetIndexArray();
    FbxFieldWriteScope field(c, "TextureId");
    for (int i = 0; i < indices.GetCount(); ++i) {
        int value = indices.GetAt(i);
        if (remap && value != -1) {
            const auto found = direct.IsValidIndex(value) ? positions.find(direct.GetAt(value)) : positions.end();
            value = found == positions.end() ? -1 : found->second;
        }
        c.PutInt(value);
    }
}

}  // namespace

bool FbxWriterV6Engine::EmitGeometryLayers(FbxGeometry& pGeometry, const FbxArray<int>* pEdges,
                                           const FbxGeometry* pHeldBy) {
    FbxNode* node = CurrentNode() ? CurrentNode() : (pHeldBy ? pHeldBy : &pGeometry)->GetNode(0);
    // Indexed elements state their index list, empty or not: readers that
    // miss it drop the element, or the whole mesh.
    const FbxLayerElementWriting::Dialect dialect{{false, false, false}, false, BooleanSmoothing(), true, true,
                                                  &WriteTextureData};
    // Surfaces carry texture coordinates too; left out, the "Layer" block
    // would point at a UV set the file does not hold.
    const auto kinds = pGeometry.Is<FbxMesh>() ? FbxLayerElementWriting::Kinds::eAll
                                               : FbxLayerElementWriting::Kinds::eUVSetsAndMaterials;
    Container().WriteIntField("GeometryVersion", 124);
    FbxLayerElementWriting::WriteLayerBlocks(Container(), dialect, {pGeometry, kinds, node, pEdges});
    return true;
}

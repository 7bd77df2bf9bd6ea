// Textures that layers assign to polygons become connections to the
// material properties of their channels, and back; layer elements naming
// materials and textures by their place among the node's come to hold them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxMaterialConnectionConverter.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// These tests turn textures assigned by layer elements into connections on material properties and
// back again, and resolve indices into a node's lists to the objects themselves. OlderScene builds
// the starting state: one mesh whose elements hold bare numbers, with the materials and textures
// attached to its node. The scene's index conversion has to run first, since it fills the direct
// arrays with the textures; the converter then moves them to the materials. SourcesOf and Indexes
// reduce the results to names and numbers that can be compared as plain vectors.
std::vector<std::string> SourcesOf(FbxSurfaceMaterial* pMaterial, const char* pProperty) {
    std::vector<std::string> names;
    const FbxProperty property = pMaterial->FindProperty(pProperty);
    for (int i = 0; i < property.GetSrcObjectCount(); ++i) names.push_back(property.GetSrcObject(i)->GetName());
    return names;
}

// A null element gives an empty list, because the pointer is tested before the array is touched on
// each pass.
template <class Element>
std::vector<int> Indexes(const Element* pElement) {
    std::vector<int> indexes;
    for (int i = 0; pElement && i < pElement->GetIndexArray().GetCount(); ++i) indexes.push_back(pElement->GetIndexArray().GetAt(i));
    return indexes;
}

// A node with a three-polygon mesh, two materials by polygon (0, 1, 0) and
// two textures, as a file of the older form states them: elements hold
// indices into the node's materials and textures.
struct OlderScene {
    // The manager comes first because the members below are created from it or from its scene, in
    // the order of declaration.
    FbxManager* mManager = FbxManager::Create();
    FbxScene* mScene = FbxScene::Create(mManager, "");
    FbxNode* mNode = FbxNode::Create(mScene, "node");
    FbxMesh* mMesh = FbxMesh::Create(mScene, "mesh");
    FbxSurfacePhong* mRed = FbxSurfacePhong::Create(mScene, "red");
    FbxSurfaceLambert* mBlue = FbxSurfaceLambert::Create(mScene, "blue");
    FbxFileTexture* mA = FbxFileTexture::Create(mScene, "a");
    FbxFileTexture* mB = FbxFileTexture::Create(mScene, "b");

    OlderScene() {
        mMesh->InitControlPoints(3);
        // All three triangles use the same three control points; only the number of polygons
        // matters to these tests.
        for (int p = 0; p < 3; ++p) {
            mMesh->BeginPolygon();
            for (int v = 0; v < 3; ++v) mMesh->AddPolygon(v);
            mMesh->EndPolygon();
        }
        mNode->SetNodeAttribute(mMesh);
        mScene->GetRootNode()->AddChild(mNode);
        // The order of these calls fixes the numbers used below: among materials red is 0 and blue
        // is 1, among textures a is 0 and b is 1.
        mNode->AddMaterial(mRed);
        mNode->AddMaterial(mBlue);
        mNode->RootProperty.ConnectSrcObject(mA);
        mNode->RootProperty.ConnectSrcObject(mB);
        mMesh->CreateLayer();
        FbxLayer* layer = mMesh->GetLayer(0);
        auto* materials = FbxLayerElementMaterial::Create(mMesh, "");
        materials->SetMappingMode(FbxLayerElement::eByPolygon);
        materials->SetReferenceMode(FbxLayerElement::eIndexToDirect);
        // Polygons 0 and 2 are red, polygon 1 is blue.
        for (int index : {0, 1, 0}) materials->GetIndexArray().Add(index);
        layer->SetMaterials(materials);
        auto* diffuse = FbxLayerElementTexture::Create(mMesh, "");
        diffuse->SetMappingMode(FbxLayerElement::eByPolygon);
        diffuse->SetReferenceMode(FbxLayerElement::eIndexToDirect);
        // Polygon 0 takes b and polygon 1 takes a, while 7 names no texture because the node has
        // only two.
        for (int index : {1, 0, 7}) diffuse->GetIndexArray().Add(index);
        layer->SetTextures(FbxLayerElement::eTextureDiffuse, diffuse);
        auto* bump = FbxLayerElementTexture::Create(mMesh, "");
        bump->SetMappingMode(FbxLayerElement::eAllSame);
        bump->SetReferenceMode(FbxLayerElement::eIndexToDirect);
        // With one value for the whole mesh, this single index gives texture a to every polygon.
        bump->GetIndexArray().Add(0);
        layer->SetTextures(FbxLayerElement::eTextureBump, bump);
    }
    ~OlderScene() { mManager->Destroy(); }
};

TEST(MaterialConnectionConverter, LayersBecomeConnectionsAndBack) {
    OlderScene s;
    s.mScene->ConvertTextureLayerIndexes();
    const FbxLayerElementTexture* diffuse = s.mMesh->GetLayer(0)->GetTextures(FbxLayerElement::eTextureDiffuse);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->GetDirectArray().GetCount(), 2);
    // Textures enter the direct array in the order polygons first use them, so b comes before a
    // although the node lists a first.
    EXPECT_EQ(diffuse->GetDirectArray().GetAt(0), s.mB);
    // The old indices 1, 0, 7 become 0, 1, -1: b is now entry 0, a is entry 1, and the index
    // without a texture turns into -1.
    EXPECT_EQ(Indexes(diffuse), (std::vector<int>{0, 1, -1}));

    FbxMaterialConnectionConverter converter(*s.mManager);
    ASSERT_TRUE(converter.LayersToConnections(s.mScene));
    // Red covers polygons 0 and 2. The first brings b and the second has no texture, so b is the
    // only source; blue gets a from polygon 1.
    EXPECT_EQ(SourcesOf(s.mRed, FbxSurfaceMaterial::sDiffuse), std::vector<std::string>{"b"});
    EXPECT_EQ(SourcesOf(s.mBlue, FbxSurfaceMaterial::sDiffuse), std::vector<std::string>{"a"});
    // The bump texture applies to the whole mesh, so both materials receive it.
    EXPECT_EQ(SourcesOf(s.mRed, FbxSurfaceMaterial::sBump), std::vector<std::string>{"a"});
    EXPECT_EQ(SourcesOf(s.mBlue, FbxSurfaceMaterial::sBump), std::vector<std::string>{"a"});
    // The elements leave the layer once their textures hang on the materials, and the node gives
    // up its own texture connections too.
    EXPECT_EQ(s.mMesh->GetLayer(0)->GetTextures(FbxLayerElement::eTextureDiffuse), nullptr);
    EXPECT_EQ(s.mMesh->GetLayer(0)->GetTextures(FbxLayerElement::eTextureBump), nullptr);
    EXPECT_EQ(s.mNode->GetSrcObjectCount<FbxTexture>(), 0);

    ASSERT_TRUE(converter.ConnectionsToLayers(s.mScene));
    const FbxLayerElementTexture* back = s.mMesh->GetLayer(0)->GetTextures(FbxLayerElement::eTextureDiffuse);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetMappingMode(), FbxLayerElement::eByPolygon);
    std::vector<std::string> perPolygon;
    for (int p = 0; p < 3; ++p) {
        FbxTexture* texture = nullptr;
        // A polygon without a value or with a null texture is recorded with a placeholder, so the
        // list keeps one entry per polygon.
        perPolygon.push_back(back->GetMappedValue(p, texture) && texture ? texture->GetName() : "");
    }
    // Polygon 2 had no texture at the start but comes back with b, because the way back goes by
    // material and it shares red with polygon 0.
    EXPECT_EQ(perPolygon, (std::vector<std::string>{"b", "a", "b"}));
    const FbxLayerElementTexture* bump = s.mMesh->GetLayer(0)->GetTextures(FbxLayerElement::eTextureBump);
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump->GetDirectArray().GetCount(), 1);
    // The single value for the whole mesh returns as one index per polygon, all naming the one
    // texture.
    EXPECT_EQ(Indexes(bump), (std::vector<int>{0, 0, 0}));
    // Both textures are connected to the node again, as they were before the first conversion.
    EXPECT_EQ(s.mNode->GetSrcObjectCount<FbxTexture>(), 2);
    // Going back leaves the connections where they are.
    EXPECT_EQ(SourcesOf(s.mRed, FbxSurfaceMaterial::sDiffuse), std::vector<std::string>{"b"});
}

TEST(MaterialConnectionConverter, MaterialIndexesTurnIntoTheNodesMaterials) {
    OlderScene s;
    FbxLayerElementMaterial* materials = s.mMesh->GetLayer(0)->GetMaterials();
    // This conversion acts on elements in pure index mode, so the scene's default mode is changed
    // first.
    materials->SetReferenceMode(FbxLayerElement::eIndex);
    // Index 5 is beyond the node's two materials and is expected to become -1, while the valid 0
    // and 1 stay.
    materials->GetIndexArray().SetAt(2, 5);
    s.mScene->ConvertMaterialLayerIndexes();
    EXPECT_EQ(materials->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
    EXPECT_EQ(Indexes(materials), (std::vector<int>{0, 1, -1}));
    ASSERT_EQ(materials->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(materials->GetDirectArray().GetAt(1), s.mBlue);

    // Elements already index to direct are left as they are.
    OlderScene t;
    t.mScene->ConvertMaterialLayerIndexes();
    // The direct array stays empty, unlike after ConvertMaterialLayersToNodeMaterials, which also
    // fills elements that are already index to direct.
    EXPECT_EQ(t.mMesh->GetLayer(0)->GetMaterials()->GetDirectArray().GetCount(), 0);
    EXPECT_EQ(Indexes(t.mMesh->GetLayer(0)->GetMaterials()), (std::vector<int>{0, 1, 0}));
}

// The older layout's fix-up takes every mode: index and index-to-direct
// elements come to hold the node's materials, direct ones gain those they lack.
TEST(MaterialConnectionConverter, MaterialLayersComeToHoldTheNodesMaterials) {
    OlderScene s;
    FbxLayerElementMaterial* materials = s.mMesh->GetLayer(0)->GetMaterials();
    // The indices now read 1, 0, 9, so blue is used before red and the last index has no material.
    materials->GetIndexArray().SetAt(0, 1);
    materials->GetIndexArray().SetAt(1, 0);
    materials->GetIndexArray().SetAt(2, 9);
    s.mScene->ConvertMaterialLayersToNodeMaterials();
    EXPECT_EQ(materials->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
    // Numbering follows first use: blue becomes entry 0 and red entry 1, which turns 1, 0, 9 into
    // 0, 1, -1.
    EXPECT_EQ(Indexes(materials), (std::vector<int>{0, 1, -1}));
    ASSERT_EQ(materials->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(materials->GetDirectArray().GetAt(0), s.mBlue);
    EXPECT_EQ(materials->GetDirectArray().GetAt(1), s.mRed);

    OlderScene t;
    FbxLayerElementMaterial* direct = t.mMesh->GetLayer(0)->GetMaterials();
    direct->SetReferenceMode(FbxLayerElement::eDirect);
    // Only red is present at the start. It must keep its place while the missing blue is appended,
    // or direct values already in use would shift.
    direct->GetDirectArray().Add(t.mRed);
    t.mScene->ConvertMaterialLayersToNodeMaterials();
    ASSERT_EQ(direct->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(direct->GetDirectArray().GetAt(0), t.mRed);
    EXPECT_EQ(direct->GetDirectArray().GetAt(1), t.mBlue);
}

}  // namespace

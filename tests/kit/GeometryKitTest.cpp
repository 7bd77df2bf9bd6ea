// Kit geometry beyond what the exports reach: full-deform percentages of
// target shapes, user-data columns, elements kept by their container, the
// layer data of older files and per-take shape channel lists.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/core/FbxAlloc.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxNode.h"
#include "kit/deformers/FbxPose.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// Fixture with a manager only: the tests create their objects directly in it, without a scene.
// Some destroy objects themselves, and TearDown then releases the rest.
class GeometryKit : public ::testing::Test {
protected:
    void TearDown() override { manager->Destroy(); }
    FbxManager* manager = FbxManager::Create();
};

TEST_F(GeometryKit, TargetShapesKeepTheirFullDeformPercentages) {
    auto* channel = FbxBlendShapeChannel::Create(manager, "channel");
    auto* a = FbxShape::Create(manager, "a");
    auto* b = FbxShape::Create(manager, "b");
    auto* c = FbxShape::Create(manager, "c");
    ASSERT_TRUE(channel->AddTargetShape(a, 30.0));
    ASSERT_TRUE(channel->AddTargetShape(b, 60.0));
    // Without a percentage the shape gets 100.
    ASSERT_TRUE(channel->AddTargetShape(c));
    EXPECT_EQ(channel->GetTargetShapeFullWeight(1), 60.0);
    EXPECT_EQ(channel->GetTargetShapeFullWeight(2), 100.0);
    // Reading past the last target gives 0, while setting past it is refused with false, as
    // checked further down.
    EXPECT_EQ(channel->GetTargetShapeFullWeight(3), 0.0);

    // Removing or releasing a target keeps the others' percentages aligned.
    EXPECT_EQ(channel->RemoveTargetShape(a), a);
    // This target leaves through its own destruction, not through a call on the channel, and its
    // percentage must still go. If the list were not moved up, index 0 would now read 30 from a
    // instead of 100 from c.
    b->Destroy();
    ASSERT_EQ(channel->GetTargetShapeCount(), 1);
    EXPECT_EQ(channel->GetTargetShape(0), c);
    EXPECT_EQ(channel->GetTargetShapeFullWeight(0), 100.0);
    EXPECT_TRUE(channel->SetTargetShapeFullWeight(0, 80.0));
    EXPECT_EQ(channel->GetTargetShapeFullWeight(0), 80.0);
    EXPECT_FALSE(channel->SetTargetShapeFullWeight(1, 10.0));

    // A shape connected directly, as a file reader may, applies fully at 100.
    auto* direct = FbxShape::Create(manager, "direct");
    // The plain connection bypasses AddTargetShape, so no percentage was recorded for index 1. It
    // reads 100, unlike an index without a shape, which reads 0.
    channel->ConnectSrcObject(direct);
    EXPECT_EQ(channel->GetTargetShapeFullWeight(1), 100.0);
}

TEST_F(GeometryKit, UserDataColumnsTakeTheirTypes) {
    auto* mesh = FbxMesh::Create(manager, "mesh");
    // The two arrays run in parallel: column i takes type i and name i, so they must have the same
    // length.
    FbxArray<FbxDataType> types;
    types.Add(FbxIntDT);
    types.Add(FbxDoubleDT);
    FbxArray<const char*> names;
    names.Add("ids");
    names.Add("heat");
    auto* element = FbxLayerElementUserData::Create(mesh, "data", 7, types, names);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetId(), 7);
    ASSERT_EQ(element->GetDirectArrayCount(), 2);
    EXPECT_STREQ(element->GetDataName(1), "heat");
    EXPECT_EQ(element->GetDirectArrayVoid(0)->GetDataType(), eFbxInt);
    // One call sizes all columns together, which keeps an entry's index the same in each of them.
    element->ResizeAllDirectArrays(4);
    EXPECT_EQ(element->GetDirectArrayVoid(1)->GetCount(), 4);
    double heat = 2.5;
    // SetAt takes an untyped pointer and relies on the type passed with it. A double is accepted
    // by the double column and refused by the int column, not converted.
    EXPECT_TRUE(element->GetDirectArrayVoid(1)->SetAt(3, &heat, eFbxDouble));
    EXPECT_FALSE(element->GetDirectArrayVoid(0)->SetAt(3, &heat, eFbxDouble));
    EXPECT_EQ(element->GetDirectArrayVoid(2), nullptr);

    // Creation fails with null when there is no container to own the element, and below when three
    // names meet two types.
    EXPECT_EQ(FbxLayerElementUserData::Create(nullptr, "orphan", 0, types, names), nullptr);
    names.Add("extra");
    EXPECT_EQ(FbxLayerElementUserData::Create(mesh, "bad", 0, types, names), nullptr);
}

TEST_F(GeometryKit, ElementsOfEveryKindSitInTheirSlots) {
    auto* mesh = FbxMesh::Create(manager, "mesh");
    mesh->CreateLayer();
    FbxLayer* layer = mesh->GetLayer(0);
    auto* crease = FbxLayerElementCrease::Create(mesh, "");
    auto* hole = FbxLayerElementHole::Create(mesh, "");
    auto* texture = FbxLayerElementTexture::Create(mesh, "");
    // Creating an element gives it to the mesh, but it sits in no slot until the layer is told.
    layer->SetEdgeCreaseElement(crease);
    layer->SetHoleElement(hole);
    layer->SetTexturesOfChannel(FbxLayerElement::eTextureBump, texture);
    EXPECT_EQ(layer->GetLayerElementOfType(FbxLayerElement::eEdgeCrease), crease);
    // The vertex crease slot stays empty although the edge crease slot is filled: the two kinds
    // are kept apart.
    EXPECT_EQ(layer->GetLayerElementOfType(FbxLayerElement::eVertexCrease), nullptr);
    EXPECT_EQ(layer->GetLayerElementOfType(FbxLayerElement::eTextureBump), texture);
    // The second argument asks for the UV element of the channel, which is separate from its
    // texture element.
    EXPECT_EQ(layer->GetLayerElementOfType(FbxLayerElement::eTextureBump, true), nullptr);
    EXPECT_EQ(mesh->GetLayerCount(FbxLayerElement::eHole), 1);
    EXPECT_EQ(mesh->GetLayerElementCount(), 3);
    // Forgetting empties the slot that holds this element.
    layer->Forget(hole);
    EXPECT_EQ(layer->GetHole(), nullptr);
}

TEST_F(GeometryKit, AllocationsGoThroughTheKitAllocator) {
    // The counter is static so that the lambda can use it without a capture; only a lambda without
    // captures converts to a plain function pointer.
    static int blocks = 0;
    FbxInstallAllocateHandler([](size_t pSize) {
        ++blocks;
        return std::malloc(pSize);
    });
    auto* mesh = FbxMesh::Create(manager, "mesh");
    // The mesh's own allocations are dropped from the count, leaving those made for the layer, the
    // element and its array.
    blocks = 0;
    mesh->CreateElementNormal();
    mesh->GetElementNormal()->GetDirectArray().Add(FbxVector4(0, 0, 1, 0));
    FbxInstallAllocateHandler(nullptr);
    // This is a lower bound, since each of the three may take more than one block.
    EXPECT_GE(blocks, 3);  // layer, element, array storage
}

TEST_F(GeometryKit, AttributesSayWhatTheyAre) {
    EXPECT_EQ(FbxMesh::Create(manager, "")->GetAttributeType(), FbxNodeAttribute::eMesh);
    EXPECT_EQ(FbxNurbsCurve::Create(manager, "")->GetAttributeType(), FbxNodeAttribute::eNurbsCurve);
    EXPECT_EQ(FbxShape::Create(manager, "")->GetAttributeType(), FbxNodeAttribute::eShape);
    // The general geometry class has no attribute type of its own and reports eUnknown.
    EXPECT_EQ(FbxGeometry::Create(manager, "")->GetAttributeType(), FbxNodeAttribute::eUnknown);
    // The type test accepts base classes too: a mesh is also a layer container.
    EXPECT_TRUE(FbxMesh::Create(manager, "")->Is<FbxLayerContainer>());
}

TEST_F(GeometryKit, PosesAndClustersForgetReleasedNodes) {
    auto* pose = FbxPose::Create(manager, "pose");
    auto* cluster = FbxCluster::Create(manager, "cluster");
    auto* kept = FbxNode::Create(manager, "kept");
    auto* gone = FbxNode::Create(manager, "gone");
    FbxMatrix matrix;
    // Add answers the index of the new entry. The third argument of the next call marks its matrix
    // as local.
    EXPECT_EQ(pose->Add(kept, matrix), 0);
    EXPECT_EQ(pose->Add(gone, matrix, true), 1);
    EXPECT_TRUE(pose->IsLocalMatrix(1));
    // The same node is used by the pose and the cluster, so destroying it once checks that both
    // let go of it.
    cluster->SetLink(gone);
    EXPECT_EQ(cluster->GetLink(), gone);
    gone->Destroy();
    EXPECT_EQ(pose->GetNode(1), nullptr);
    // The surviving node has to stay at index 0 when another one is released.
    EXPECT_EQ(pose->GetNode(0), kept);
    EXPECT_EQ(cluster->GetLink(), nullptr);
    // A pose released before its nodes leaves them no listener to call.
    pose->Destroy();
    kept->Destroy();
}

}  // namespace

namespace {

FbxMesh* ThreeTriangles(FbxManager* pManager) {
    auto* mesh = FbxMesh::Create(pManager, "mesh");
    mesh->InitControlPoints(4);
    // The triangles are 0-1-2, 1-2-3 and 0-1-2 again. With 4 points, 3 polygons and 9 polygon
    // vertices the counts all differ, so a set-up that sizes by the wrong mapping is noticed.
    for (const int start : {0, 1, 0}) {
        mesh->BeginPolygon();
        for (int k = 0; k < 3; ++k) mesh->AddPolygon((start + k) % 4);
        mesh->EndPolygon();
    }
    return mesh;
}

// Older files give every layer's data on layer 0, with the objects held by
// the elements: the set-ups size the indices by what their mapping reaches.
TEST_F(GeometryKit, LegacyLayerSetUpsSizeByTheirMapping) {
    FbxMesh* mesh = ThreeTriangles(manager);
    struct Case {
        FbxLayerElement::EMappingMode mMapping;
        int mEntries;
    };
    // All rounds reuse one mesh, so the index arrays go from 4 to 3, 9 and 1 entries: a set-up has
    // to shrink an array left by an earlier call as well as grow it.
    for (const Case& c : {Case{FbxLayerElement::eByControlPoint, 4}, Case{FbxLayerElement::eByPolygon, 3},
                          Case{FbxLayerElement::eByPolygonVertex, 9}, Case{FbxLayerElement::eAllSame, 1}}) {
        SCOPED_TRACE(c.mMapping);
        FbxLayerElementMaterial* materials = mesh->InitMaterialIndices(c.mMapping);
        // The returned element must be the one sitting in layer 0, not a loose one.
        ASSERT_EQ(materials, mesh->GetLayer(0)->GetMaterials());
        EXPECT_EQ(materials->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
        EXPECT_EQ(materials->GetIndexArray().GetCount(), c.mEntries);
        FbxLayerElementTexture* textures = mesh->InitTextureIndices(c.mMapping);
        ASSERT_EQ(textures, mesh->GetLayer(0)->GetTextures(FbxLayerElement::eTextureDiffuse));
        EXPECT_EQ(textures->GetIndexArray().GetCount(), c.mEntries);
        // The last index is checked to show that new entries are filled with 0 up to the end.
        EXPECT_EQ(textures->GetIndexArray().GetAt(c.mEntries - 1), 0);
    }
    // Eight set-up calls have all used the same layer.
    EXPECT_EQ(mesh->GetLayerCount(), 1);
    // A UV type is not a texture channel, so no element is made for it.
    EXPECT_EQ(mesh->InitTextureIndices(FbxLayerElement::eByPolygon, FbxLayerElement::eUV), nullptr);

    // UVs: direct by control point, through indices by polygon vertex.
    EXPECT_EQ(mesh->InitTextureUVMapping(FbxLayerElement::eByControlPoint)->GetReferenceMode(), FbxLayerElement::eDirect);
    EXPECT_EQ(mesh->InitTextureUVMapping(FbxLayerElement::eByPolygonVertex)->GetReferenceMode(),
              FbxLayerElement::eIndexToDirect);
    mesh->InitTextureUV(5);
    EXPECT_EQ(mesh->TextureUVCount(), 5);
    // The returned pointer leads into the element's own storage: what is written at index 4, the
    // last of five, is read back through the element.
    mesh->TextureUVArray()[4] = FbxVector2(0.5, 0.25);
    EXPECT_EQ(mesh->GetElementUV(0)->GetDirectArray().GetAt(4)[1], 0.25);

    // Here the caller gives the size, 9 for three triangles; it is passed in along with the
    // mapping.
    FbxLayerElementNormal* normals = mesh->SizeNormalElement(9, FbxLayerElement::eByPolygonVertex);
    EXPECT_EQ(normals->GetMappingMode(), FbxLayerElement::eByPolygonVertex);
    EXPECT_EQ(mesh->NormalArray()->GetCount(), 9);
    // Comparing addresses shows that the accessor gives the element's own array and not a copy.
    EXPECT_EQ(mesh->MaterialIndexArray(), &mesh->GetLayer(0)->GetMaterials()->GetIndexArray());
}

TEST_F(GeometryKit, LayersHoldEachMaterialAndTextureOnce) {
    FbxMesh* mesh = ThreeTriangles(manager);
    auto* red = FbxSurfacePhong::Create(manager, "red");
    auto* wood = FbxFileTexture::Create(manager, "wood");
    auto* stone = FbxFileTexture::Create(manager, "stone");
    EXPECT_TRUE(mesh->AddMaterialToLayer(red));
    // True means that the layer holds the material, not that it was added just now: the second
    // call succeeds and the count stays at 1.
    EXPECT_TRUE(mesh->AddMaterialToLayer(red));
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetDirectArray().GetCount(), 1);
    EXPECT_FALSE(mesh->AddMaterialToLayer(nullptr));
    // The mesh has no layer 3, and adding does not create it.
    EXPECT_FALSE(mesh->AddMaterialToLayer(red, 3));
    EXPECT_TRUE(mesh->AddTextureToLayer(wood));
    EXPECT_TRUE(mesh->AddTextureToLayer(stone));
    // Adding wood again changes nothing: wood stays at index 0 and stone at 1.
    EXPECT_TRUE(mesh->AddTextureToLayer(wood));
    // The type has to name a texture channel, and eMaterial does not.
    EXPECT_FALSE(mesh->AddTextureToLayer(wood, FbxLayerElement::eMaterial));
    EXPECT_EQ(mesh->TextureCountInLayer(), 2);
    EXPECT_EQ(mesh->TextureInLayer(1), stone);
    EXPECT_EQ(mesh->TextureInLayer(2), nullptr);
    // The textures went to the default channel, diffuse, so the bump channel has none.
    EXPECT_EQ(mesh->TextureInLayer(0, FbxLayerElement::eTextureBump), nullptr);

    // A released element leaves its layer.
    FbxLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures(FbxLayerElement::eTextureDiffuse);
    // The material element counts as well, so the check compares with the count before the release
    // instead of a fixed number.
    const int kept = mesh->GetLayerElementCount();
    EXPECT_TRUE(mesh->ReleaseLayerElement(textures));
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(FbxLayerElement::eTextureDiffuse), nullptr);
    EXPECT_EQ(mesh->GetLayerElementCount(), kept - 1);
    EXPECT_FALSE(mesh->ReleaseLayerElement(textures));

    // The node's materials are the geometry's node materials.
    EXPECT_EQ(mesh->NodeMaterialCount(), 0);
    // The layer already holds red, yet the mesh counted no node materials. They are looked up on
    // the node that carries the mesh, so adding red to the node is enough to make it appear.
    auto* node = FbxNode::Create(manager, "node");
    node->SetNodeAttribute(mesh);
    node->AddMaterial(red);
    EXPECT_EQ(mesh->NodeMaterialCount(), 1);
    EXPECT_EQ(mesh->NodeMaterial(0), red);
    EXPECT_EQ(mesh->NodeMaterial(1), nullptr);
}

TEST_F(GeometryKit, ShapeTakeListsHoldOneEntryPerChannelAndTake) {
    FbxMesh* mesh = ThreeTriangles(manager);
    auto* blendShape = FbxBlendShape::Create(manager, "");
    // The mesh finds its channels through its deformers, so the blend shape and both channels have
    // to be attached before takes are added.
    mesh->AddDeformer(blendShape);
    auto* smile = FbxBlendShapeChannel::Create(manager, "smile");
    auto* blink = FbxBlendShapeChannel::Create(manager, "blink");
    blendShape->AddBlendShapeChannel(smile);
    blendShape->AddBlendShapeChannel(blink);
    // Each call adds one entry per channel under the take's name: two channels and two takes make
    // four entries. A null name adds none.
    mesh->AddShapeChannelTakes("Take 001");
    mesh->AddShapeChannelTakes("Take 002");
    mesh->AddShapeChannelTakes(nullptr);
    EXPECT_EQ(mesh->GetShapeTakeCount(), 4);
    FbxArray<FbxBlendShapeChannel*> channels;
    mesh->GetShapeTakeChannels("Take 002", channels);
    ASSERT_EQ(channels.GetCount(), 2);
    // The channels come back in the order in which they were added to the blend shape.
    EXPECT_EQ(channels[0], smile);
    EXPECT_EQ(channels[1], blink);
    // Removing a take drops its entries for both channels, 4 - 2 = 2, and leaves the other take
    // alone.
    mesh->RemoveShapeChannelTakes("Take 001");
    EXPECT_EQ(mesh->GetShapeTakeCount(), 2);
    // The array still holds two channels from the earlier call, so a count of 0 shows that it is
    // emptied before being filled.
    mesh->GetShapeTakeChannels("Take 001", channels);
    EXPECT_EQ(channels.GetCount(), 0);
    mesh->ResetShapeTakeLists();
    EXPECT_EQ(mesh->GetShapeTakeCount(), 0);
}

}  // namespace

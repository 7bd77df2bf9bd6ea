// Shapes on meshes whose normals are by control point and by polygon
// vertex, written by our FBX 6 writer in the three forms and read back:
// the shape's points and normals come back as they were, on one blend
// shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Fbx6Written.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// A unit square in the z = 0 plane, counterclockwise seen from +z, so the untilted normal (0, 0,
// 1) is its true face normal. The fourth number is the homogeneous weight.
const FbxVector4 kCorners[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};

// Serves the mesh and its shape alike, since both are geometry bases. With pTilt 0 all four
// normals are (0, 0, 1); with 0.125 entry 2 becomes (0.25, 0, 1) and entry 3 (0.375, 0, 1). They
// are not unit length, so a step that normalized them on the way would show up as a difference.
FbxLayerElementNormal* AddNormals(FbxGeometryBase& pGeometry, FbxLayerElement::EMappingMode pMapping, double pTilt) {
    if (pGeometry.GetLayerCount() == 0) pGeometry.CreateLayer();
    auto* normals = FbxLayerElementNormal::Create(&pGeometry, "");
    normals->SetMappingMode(pMapping);
    normals->SetReferenceMode(FbxLayerElement::eDirect);
    // Four entries either way: one quad whose corners are its points in
    // order. Only the points the shape moves (2 and 3) tilt: a shape's
    // normals go out with its moved points alone.
    for (int i = 0; i < 4; ++i) normals->GetDirectArray().Add(FbxVector4(i >= 2 ? pTilt * i : 0.0, 0, 1, 0));
    // Creating the element on the geometry does not put it on a layer; this call does, and the
    // test reads the normals back from layer 0.
    pGeometry.GetLayer(0)->SetNormals(normals);
    return normals;
}

FbxMesh* AddMesh(FbxScene* pScene, const char* pName, FbxLayerElement::EMappingMode pMapping) {
    FbxMesh* mesh = FbxMesh::Create(pScene, pName);
    mesh->InitControlPoints(4);
    for (int i = 0; i < 4; ++i) mesh->GetControlPoints()[i] = kCorners[i];
    mesh->BeginPolygon();
    // Corner i refers to control point i, which is what lets one list of four normals fit both
    // mapping modes.
    for (int i = 0; i < 4; ++i) mesh->AddPolygon(i);
    mesh->EndPolygon();
    AddNormals(*mesh, pMapping, 0.0);
    FbxNode* node = FbxNode::Create(pScene, (std::string(pName) + "Node").c_str());
    pScene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(mesh);

    FbxBlendShape* blendShape = FbxBlendShape::Create(pScene, "");
    // The chain is mesh, blend shape, channel, target shape. TargetOf walks the same links, so a
    // link left out here makes it return null.
    mesh->AddDeformer(blendShape);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(pScene, "Bend");
    blendShape->AddBlendShapeChannel(channel);
    FbxShape* shape = FbxShape::Create(pScene, (std::string(pName) + ".Bend").c_str());
    shape->InitControlPoints(4);
    // A shape holds whole positions, not offsets. Starting from the base's points leaves 0 and 1
    // with no offset, while point 2 ends at z = 0.5 and point 3 at z = -0.25.
    for (int i = 0; i < 4; ++i) shape->GetControlPoints()[i] = kCorners[i];
    shape->GetControlPoints()[2][2] += 0.5;
    shape->GetControlPoints()[3][2] -= 0.25;
    AddNormals(*shape, pMapping, 0.125);
    channel->AddTargetShape(shape, 100);
    return mesh;
}

// Takes the first target of the first channel of the first blend shape, which is enough because
// AddMesh builds one of each. Null means that a blend shape or a channel is absent, and the test
// reports that as a failure of its own.
const FbxShape* TargetOf(const FbxGeometry& pBase) {
    if (pBase.GetDeformerCount(FbxDeformer::eBlendShape) == 0) return nullptr;
    const auto* blendShape = static_cast<const FbxBlendShape*>(pBase.GetDeformer(0, FbxDeformer::eBlendShape));
    if (blendShape->GetBlendShapeChannelCount() == 0) return nullptr;
    return blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
}

// Finds a mesh by exact name, so the test does not depend on the order in which the reader creates
// objects. Returns null when there is no such mesh.
FbxMesh* MeshNamed(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->RootProperty.GetSrcObjectCount<FbxMesh>(); ++i) {
        FbxMesh* mesh = pScene->RootProperty.GetSrcObject<FbxMesh>(i);
        if (std::string(mesh->GetName()) == pName) return mesh;
    }
    return nullptr;
}

class MeshShapesRoundTrip : public ::testing::TestWithParam<written6::Form> {};

TEST_P(MeshShapesRoundTrip, OffsetsAndNormalOffsetsComeBack) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    const struct {
        const char* mName;
        FbxLayerElement::EMappingMode mMapping;
    } rows[] = {{"ByPoint", FbxLayerElement::eByControlPoint}, {"ByCorner", FbxLayerElement::eByPolygonVertex}};
    // Both meshes go into one file, so the reader must also hand each shape to the right mesh.
    for (const auto& row : rows) AddMesh(scene, row.mName, row.mMapping);
    const fs::path path = readertest::TempDir() / (std::string("mesh_shapes_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mName);
        const FbxMesh* mesh = MeshNamed(back, row.mName);
        ASSERT_NE(mesh, nullptr);
        // Exactly one: a second blend shape would mean that the same shape was read twice.
        EXPECT_EQ(mesh->GetDeformerCount(FbxDeformer::eBlendShape), 1);
        // The expected values come from the scene that was written, not from constants, so
        // changing AddMesh needs no change here.
        const FbxShape* original = TargetOf(*MeshNamed(scene, row.mName));
        const FbxShape* shape = TargetOf(*mesh);
        ASSERT_NE(shape, nullptr);
        // Four points are expected although only two moved: the unmoved ones must be filled in
        // from the base mesh.
        ASSERT_EQ(shape->GetControlPointsCount(), 4);
        for (int i = 0; i < 4; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_DOUBLE_EQ(shape->GetControlPointAt(i)[axis], original->GetControlPointAt(i)[axis]) << "point " << i;
        ASSERT_GE(shape->GetLayerCount(), 1);
        const FbxLayerElementNormal* normals = shape->GetLayer(0)->GetNormals();
        ASSERT_NE(normals, nullptr);
        // The values are the same in both rows, so only this check tells a by-point element from a
        // by-corner one.
        EXPECT_EQ(normals->GetMappingMode(), row.mMapping);
        const auto& want = original->GetLayer(0)->GetNormals()->GetDirectArray();
        ASSERT_EQ(normals->GetDirectArray().GetCount(), want.GetCount());
        for (int i = 0; i < want.GetCount(); ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_DOUBLE_EQ(normals->GetDirectArray().GetAt(i)[axis], want.GetAt(i)[axis]) << "normal " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, MeshShapesRoundTrip, ::testing::ValuesIn(written6::kForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

// A geometry's pivot matrix is baked into the points every writer stores:
// the FBX 7 and FBX 6 writers give the same points, and the scene keeps its
// own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

const FbxVector4 kPoints[] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 3}};

// The rotation turns (x, y, z) into (-y, x, z) before the translation is added, so point 2, (1, 2,
// 0), goes to (8, 0, 0.5). A pivot left out or applied in the wrong order gives visibly different
// points.
FbxAMatrix Pivot() {
    FbxAMatrix pivot;
    pivot.SetT(FbxVector4(10, -1, 0.5));
    pivot.SetR(FbxVector4(0, 0, 90));
    return pivot;
}

// A negative pPivotError asks for the full pivot; zero or more asks for an identity matrix with
// that value in one off-diagonal element.
void BuildScene(FbxScene* pScene, double pPivotError) {
    FbxNode* node = FbxNode::Create(pScene, "Plate");
    pScene->GetRootNode()->AddChild(node);
    FbxMesh* mesh = FbxMesh::Create(pScene, "Plate");
    mesh->InitControlPoints(4);
    for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(kPoints[i], i);
    mesh->BeginPolygon();
    for (int i = 0; i < 4; ++i) mesh->AddPolygon(i);
    mesh->EndPolygon();
    if (pPivotError < 0) {
        mesh->SetPivot(Pivot());
    } else {
        // Near enough to the identity to count as none, or not.
        FbxAMatrix nearly;
        // Row 0, column 1 feeds a point's x into its y.
        nearly[0][1] = pPivotError;
        mesh->SetPivot(nearly);
    }
    node->SetNodeAttribute(mesh);
}

// Imports into a fresh scene and returns the mesh's points. A missing node or mesh gives an empty
// list, which callers catch by checking the size before they index. EXPECT is used because ASSERT
// needs a function that returns void.
std::vector<FbxVector4> ReadPoints(readertest::KitSession& pSession, const fs::path& pPath) {
    FbxScene* back = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(pPath, back);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxNode* node = back->GetRootNode()->FindChild("Plate", true);
    const FbxMesh* mesh = node ? node->GetMesh() : nullptr;
    std::vector<FbxVector4> points;
    for (int i = 0; mesh && i < mesh->GetControlPointsCount(); ++i) points.push_back(mesh->GetControlPointAt(i));
    return points;
}

// Failures are recorded but the path is returned all the same, so a failed write also shows up in
// the read that follows. An existing file of the same name is written over.
fs::path Write(readertest::KitSession& pSession, FbxScene* pScene, int pFormat, const char* pVersion,
               const std::string& pName) {
    const fs::path path = readertest::TempDir() / pName;
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    EXPECT_TRUE(exporter->Initialize(path.string().c_str(), pFormat, pSession.Settings()));
    EXPECT_TRUE(exporter->SetFileExportVersion(pVersion));
    EXPECT_TRUE(exporter->Export(pScene)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    return path;
}

TEST(GeometryPivot, BothWritersStoreThePointsThroughThePivot) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    BuildScene(scene, -1);
    const std::vector<FbxVector4> fbx7 = ReadPoints(session, Write(session, scene, 0, "FBX202000", "pivot7.fbx"));
    const std::vector<FbxVector4> fbx7ascii = ReadPoints(session, Write(session, scene, 1, "FBX201400", "pivot7.txt.fbx"));
    // Format 3 with version FBX201000 takes the scene to the FBX 6 writer.
    const std::vector<FbxVector4> fbx6 = ReadPoints(session, Write(session, scene, 3, "FBX201000", "pivot6.fbx"));
    ASSERT_EQ(fbx7.size(), 4u);
    ASSERT_EQ(fbx7ascii.size(), 4u);
    ASSERT_EQ(fbx6.size(), 4u);
    const FbxAMatrix pivot = Pivot();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FbxVector4 expected = pivot.MultT(kPoints[i]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(fbx7[i][k], expected[k], 1e-9);
            EXPECT_NEAR(fbx7ascii[i][k], expected[k], 1e-9);
            // The two binary-side results must agree to the last bit, a stricter demand than the
            // 1e-9 allowed against the value computed here.
            EXPECT_EQ(fbx7[i][k], fbx6[i][k]);
        }
    }
    // The scene's own points stay where they were.
    const FbxMesh* mesh = scene->GetRootNode()->FindChild("Plate", true)->GetMesh();
    // Exact comparison: baking must work on a copy, or a second export of the same scene would
    // apply the pivot twice.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh->GetControlPointAt(i), kPoints[i]);
}

TEST(GeometryPivot, APivotWithinAMillionthOfTheIdentityLeavesThePointsAlone) {
    for (const double error : {1e-7, 1e-5}) {
        SCOPED_TRACE(error);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        BuildScene(scene, error);
        const std::vector<FbxVector4> points = ReadPoints(session, Write(session, scene, 0, "FBX202000", "near.fbx"));
        ASSERT_EQ(points.size(), 4u);
        // Point 2 (1, 2, 0): the off-diagonal element moves y by x * error.
        EXPECT_EQ(points[2][1] != 2.0, error > 1e-6);
        EXPECT_EQ(points[2][0], 1.0);
    }
}

// A target shape of a pivoted mesh comes back where it lies in the world:
// its offsets are taken between the points through the pivot, with normals
// on both sides, in the older body (with "Normals") and the newest (with
// layer elements), relative and absolute.
struct ShapeCase {
    // Chooses the writer's version, and with the two flags the form in which the shape is stored.
    const char* mVersion;
    bool mLegacy;
    bool mAbsolute;
};

TEST(GeometryPivot, ShapesOfAPivotedMeshComeBackInPlace) {
    // Points 1 and 3 differ from kPoints, and points 0 and 2 are the same, so both changed and
    // unchanged points go through the pivot.
    const FbxVector4 moved[] = {{0, 0, 0}, {1, 0, 4}, {1, 2, 0}, {-2, 2, 3}};
    // Four cases in two forms each make eight round trips, each with its own session and scene.
    for (const ShapeCase& shapeCase : {ShapeCase{"FBX201400", true, false}, ShapeCase{"FBX202000", true, false},
                                       ShapeCase{"FBX202000", false, false}, ShapeCase{"FBX202000", false, true}}) {
        for (const int format : {0, 1}) {
            SCOPED_TRACE(std::string(shapeCase.mVersion) + (shapeCase.mLegacy ? " legacy" : "") +
                         (shapeCase.mAbsolute ? " absolute" : "") + (format ? " ASCII" : " binary"));
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            BuildScene(scene, -1);
            FbxMesh* mesh = scene->GetRootNode()->FindChild("Plate", true)->GetMesh();
            auto* normals = mesh->CreateElementNormal();
            normals->SetMappingMode(FbxLayerElement::eByControlPoint);
            for (int i = 0; i < 4; ++i) normals->GetDirectArray().Add(FbxVector4(0, 0, 1, 0));
            FbxBlendShape* blendShape = FbxBlendShape::Create(scene, "Bends");
            blendShape->SetGeometry(mesh);
            FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, "Bend");
            blendShape->AddBlendShapeChannel(channel);
            FbxShape* shape = FbxShape::Create(scene, "Bent");
            shape->LegacyStyle.Set(shapeCase.mLegacy);
            shape->AbsoluteMode.Set(shapeCase.mAbsolute);
            shape->InitControlPoints(4);
            for (int i = 0; i < 4; ++i) shape->SetControlPointAt(moved[i], i);
            auto* shapeNormals = shape->CreateElementNormal();
            shapeNormals->SetMappingMode(FbxLayerElement::eByControlPoint);
            // Odd points get the normal (0, 1, 0) and even ones keep the mesh's (0, 0, 1), so the
            // normals change at exactly the points that moved.
            for (int i = 0; i < 4; ++i) shapeNormals->GetDirectArray().Add(FbxVector4(0, i % 2, 1 - i % 2, 0));
            channel->AddTargetShape(shape, 100);

            const fs::path path = Write(session, scene, format, shapeCase.mVersion, "pivot_shape.fbx");
            FbxScene* back = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(path, back);
            ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
            // One shape is expected in the whole scene, which makes index 0 below the right one.
            ASSERT_EQ(back->GetSrcObjectCount<FbxShape>(), 1);
            const FbxShape* read = back->GetSrcObject<FbxShape>(0);
            ASSERT_EQ(read->GetControlPointsCount(), 4);
            const FbxAMatrix pivot = Pivot();
            for (int i = 0; i < 4; ++i) {
                // Point 1 moved to (1, 0, 4) and through the pivot lies at (10, 0, 4.5). Offsets
                // taken before the pivot but added to pivoted base points would miss the rotation
                // and land elsewhere.
                const FbxVector4 expected = pivot.MultT(moved[i]);
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(read->GetControlPointAt(i)[axis], expected[axis], 1e-9) << "point " << i << " axis " << axis;
            }
            // The scene's shape is left as it was.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(shape->GetControlPointAt(i), moved[i]);
        }
    }
}

}  // namespace

// Skins, clusters, blend shapes, their channels and target shapes, vertex
// caches and caches built through the kit, written by the FBX 7 writer in
// each version and form and read back by our reader: weights, matrices,
// modes, full weights and shape positions come back as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "PeerTool.h"
#include "ReaderTestSupport.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

namespace fs = std::filesystem;

// One way of writing a file. The name becomes part of the test name and of the output file name,
// so it has to be unique and made of letters, digits or underscores.
struct Target {
    const char* mName;
    // Passed to SetFileExportVersion, and also compared as text by the tests to choose what a
    // target is expected to keep.
    const char* mVersionName;
    int mFormat;  // 0 binary, 1 ASCII
};

// The order matters: two tests below pick entries by index, so a target inserted in the middle
// changes which ones they run.
const Target kTargets[] = {
    {"ascii7100", "FBX201100", 1},  {"binary7200", "FBX201200", 0}, {"ascii7300", "FBX201300", 1},
    {"binary7400", "FBX201400", 0}, {"ascii7500", "FBX201800", 1},  {"binary7700", "FBX202000", 0},
    {"ascii7700", "FBX202000", 1},
};

// GoogleTest finds this overload by the parameter's type and prints the short name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const Target& pTarget, std::ostream* pOut) { *pOut << pTarget.mName; }

// A unit cube's eight corners.
const double kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};

// A bone together with the cluster that follows it. The node, its skeleton and the cluster share
// one name, which the tests use to find the cluster again.
struct ClusterRow {
    const char* mBone;
    FbxCluster::ELinkMode mMode;
    // Runs parallel to mWeights: entry i of both describes one control point, so the two lists
    // need equal lengths.
    std::vector<int> mIndexes;
    std::vector<double> mWeights;
    FbxVector4 mLinkT, mLinkR;
    // Whether the cluster also gets an associate model and the associate and parent matrices; the
    // read side expects the parent matrix to be set in just these rows.
    bool mAssociate;
};

// Row order is the bone chain, Hip over Knee over Toe. Corners 2 and 3 are shared: corner 2 takes
// 0.5 from Hip and 0.5 from Knee, corner 3 takes 0.25 and 0.75. Toe has no points, so an empty
// cluster is covered as well. The weights are exact binary fractions, which allows exact
// comparison after an ASCII round trip.
const ClusterRow kClusters[] = {
    {"Hip", FbxCluster::eNormalize, {0, 1, 2, 3}, {1, 0.75, 0.5, 0.25}, {0, -1, 0, 1}, {0, 0, 90, 0}, false},
    {"Knee", FbxCluster::eAdditive, {2, 3, 4, 5, 6, 7}, {0.5, 0.75, 1, 1, 1, 0.125}, {1, 2, 3, 1}, {30, 0, 0, 0}, true},
    {"Toe", FbxCluster::eTotalOne, {}, {}, {0, 0, 5, 1}, {0, 45, 0, 0}, false},
};

// Target shapes per channel: moved corners (index, x, y, z of the shape's
// point) and the full weight of the target.
struct ShapeRow {
    const char* mChannel;
    const char* mShape;
    double mFullWeight;
    // Corners not listed stay where the base mesh has them; an empty list gives a shape equal to
    // its base.
    std::vector<std::pair<int, FbxVector4>> mMoved;
    bool mLegacy = true;
    bool mAbsolute = false;
};

// Rows naming the same channel become successive targets of it, so these five rows make four
// channels. Squash gets SquashHalf as target 0 with full weight 50 and SquashFull as target 1 with
// full weight 100. Stretch and Pinch are the two that are not legacy-style, one relative and one
// absolute.
const ShapeRow kShapes[] = {
    {"Squash", "SquashHalf", 50, {{6, {-1, 0.5, 1, 0}}, {7, {1, 0.5, 1, 0}}}},
    {"Squash", "SquashFull", 100, {{6, {-1, 0, 1, 0}}, {7, {1, 0, 1, 0}}}},
    {"Stretch", "Stretch", 100, {{0, {-2, -1, -1, 0}}}, false, false},
    {"Pinch", "Pinch", 100, {{4, {-0.5, -0.5, 1, 0}}}, false, true},
    {"Rest", "Rest", 100, {}},
};

// The scaling is fixed at one, so the matrices under test hold just a translation and a rotation.
FbxAMatrix Transform(const FbxVector4& pT, const FbxVector4& pR) { return FbxAMatrix(pT, pR, FbxVector4(1, 1, 1, 1)); }

// Builds the same scene on each call from the tables above, so a test can compare what it reads
// with either the table rows or the source scene.
void BuildScene(FbxScene* pScene) {
    FbxNode* body = FbxNode::Create(pScene, "Body");
    pScene->GetRootNode()->AddChild(body);
    FbxMesh* mesh = FbxMesh::Create(pScene, "BodyMesh");
    body->SetNodeAttribute(mesh);
    mesh->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
        mesh->SetControlPointAt(FbxVector4(kCorners[i][0], kCorners[i][1], kCorners[i][2], 1), i);
    // Four faces of the box, leaving the sides at x = -1 and x = 1 open. Each corner thus belongs
    // to two polygons, a number the peer test relies on.
    for (const auto& face : {std::vector<int>{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}}) {
        mesh->BeginPolygon();
        for (int v : face) mesh->AddPolygon(v);
        mesh->EndPolygon();
    }

    // Normals and colours by control point: the corners' directions, and
    // a colour per corner.
    auto* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(FbxLayerElement::eByControlPoint);
    auto* colors = mesh->CreateElementVertexColor();
    colors->SetMappingMode(FbxLayerElement::eByControlPoint);
    // Entry i of both arrays belongs to control point i, as the mapping mode demands. The red
    // values are eighths, such as 0.625 for corner 5, which floating point holds exactly.
    for (int i = 0; i < 8; ++i) {
        normals->GetDirectArray().Add(FbxVector4(kCorners[i][0], kCorners[i][1], kCorners[i][2], 0));
        colors->GetDirectArray().Add(FbxColor(i / 8.0, 1, 0, 1));
    }

    FbxSkin* skin = FbxSkin::Create(pScene, "BodySkin");
    skin->SetSkinningType(FbxSkin::eBlend);
    skin->SetDeformAccuracy(25);
    // These are the skin's own blend weights, separate from the cluster weights. The order of the
    // two calls is what the test checks later: index entry 1 is corner 5, weight entry 0 is 0.25.
    skin->AddControlPointIndex(3, 0.25);
    skin->AddControlPointIndex(5, 1);
    mesh->AddDeformer(skin);
    // Moves down to each new bone in the loop, so the bones form a chain below the root instead of
    // becoming siblings.
    FbxNode* parent = pScene->GetRootNode();
    for (const ClusterRow& row : kClusters) {
        FbxNode* bone = FbxNode::Create(pScene, row.mBone);
        bone->SetNodeAttribute(FbxSkeleton::Create(pScene, row.mBone));
        parent->AddChild(bone);
        parent = bone;
        FbxCluster* cluster = FbxCluster::Create(pScene, row.mBone);
        cluster->SetLink(bone);
        cluster->SetLinkMode(row.mMode);
        for (size_t i = 0; i < row.mIndexes.size(); ++i)
            cluster->AddControlPointIndex(row.mIndexes[i], row.mWeights[i]);
        cluster->SetTransformLinkMatrix(Transform(row.mLinkT, row.mLinkR));
        cluster->SetTransformMatrix(Transform({0.5, 0, 0, 1}, {0, 10, 0, 0}));
        // The user data's identifier is the bone's name, so a value that ended up on another
        // cluster would show.
        cluster->SetUserData(row.mBone, "data");
        if (row.mAssociate) {
            cluster->SetAssociateModel(body);
            cluster->SetTransformAssociateModelMatrix(Transform({0, 3, 0, 1}, {5, 0, 0, 0}));
            cluster->SetTransformParentMatrix(Transform({7, 0, 0, 1}, {0, 0, 0, 0}));
        }
        skin->AddCluster(cluster);
    }

    FbxBlendShape* blendShape = FbxBlendShape::Create(pScene, "Faces");
    blendShape->SetGeometry(mesh);
    for (const ShapeRow& row : kShapes) {
        FbxBlendShapeChannel* channel = nullptr;
        // Looks for a channel made by an earlier row, so that the second Squash row adds a target
        // to the existing channel instead of making a second one with the same name.
        for (int i = 0; i < blendShape->GetBlendShapeChannelCount(); ++i)
            if (std::string(blendShape->GetBlendShapeChannel(i)->GetName()) == row.mChannel)
                channel = blendShape->GetBlendShapeChannel(i);
        if (!channel) {
            channel = FbxBlendShapeChannel::Create(pScene, row.mChannel);
            channel->DeformPercent.Set(12.5);
            blendShape->AddBlendShapeChannel(channel);
        }
        FbxShape* shape = FbxShape::Create(pScene, row.mShape);
        shape->LegacyStyle.Set(row.mLegacy);
        shape->AbsoluteMode.Set(row.mAbsolute);
        shape->InitControlPoints(8);
        // The shape starts as a full copy of the base corners and the moved ones are overwritten
        // afterwards; the reverse order would undo the moves.
        for (int i = 0; i < 8; ++i)
            shape->SetControlPointAt(FbxVector4(kCorners[i][0], kCorners[i][1], kCorners[i][2], 1), i);
        for (const auto& [at, point] : row.mMoved) shape->SetControlPointAt(point, at);
        // The shape's normals point up where it moved a corner; its colours
        // turn transparent black there.
        auto* shapeNormals = shape->CreateElementNormal();
        shapeNormals->SetMappingMode(FbxLayerElement::eByControlPoint);
        auto* shapeColors = shape->CreateElementVertexColor();
        shapeColors->SetMappingMode(FbxLayerElement::eByControlPoint);
        for (int i = 0; i < 8; ++i) {
            bool moved = false;
            // Marks corner i as moved if some row entry names it. For SquashHalf that is corners 6
            // and 7; for Rest it is none, so its normals and colours equal the mesh's.
            for (const auto& [at, point] : row.mMoved) moved = moved || at == i;
            shapeNormals->GetDirectArray().Add(moved ? FbxVector4(0, 1, 0, 0)
                                                     : FbxVector4(kCorners[i][0], kCorners[i][1], kCorners[i][2], 0));
            shapeColors->GetDirectArray().Add(moved ? FbxColor(0, 0, 0, 0) : FbxColor(i / 8.0, 1, 0, 1));
        }
        // Target order within a channel follows the order of these calls, and the test treats
        // target 0 as the one the oldest form can hold.
        channel->AddTargetShape(shape, row.mFullWeight);
    }

    FbxVertexCacheDeformer* cacheDeformer = FbxVertexCacheDeformer::Create(pScene, "Wobble");
    cacheDeformer->Channel.Set("BodyShape");
    FbxCache* cache = FbxCache::Create(pScene, "WobbleCache");
    // The relative name comes first, then the absolute one. The test creates no cache file at
    // either place; it checks that the two names come back unmixed.
    cache->SetCacheFileName("caches/wobble.xml", "/nowhere/caches/wobble.xml");
    cache->SetCacheFileFormat(FbxCache::eMayaCache);
    cacheDeformer->SetCache(cache);
    mesh->AddDeformer(cacheDeformer);
}

// Each step runs only if the one before it succeeded, so the status tells of the first failure. It
// also matters after success, because an export can return true and still leave a warning there.
bool Export(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, const Target& pTarget,
            FbxStatus& pStatus) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), pTarget.mFormat, pSession.Settings());
    if (ok) ok = exporter->SetFileExportVersion(pTarget.mVersionName);
    if (ok) ok = exporter->Export(pScene);
    // Copied out before Destroy, after which the exporter may no longer be asked.
    pStatus = exporter->GetStatus();
    exporter->Destroy();
    return ok;
}

// On a failure the message joins the name, the row and the column, so "link31" means row 3, column
// 1 of the link matrix.
void ExpectSameMatrix(const FbxAMatrix& a, const FbxAMatrix& b, const char* pWhat) {
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) EXPECT_NEAR(a.Get(r, col), b.Get(r, col), 1e-9) << pWhat << r << col;
}

// Returns the first object of type T with this name, or null when there is none. The type keeps
// apart objects that share a name, such as the node and the cluster both called Hip; within one
// type the names have to be unique.
template <class T>
T* Named(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->GetSrcObjectCount<T>(); ++i) {
        T* object = pScene->GetSrcObject<T>(i);
        if (std::string(object->GetName()) == pName) return object;
    }
    return nullptr;
}

class WrittenDeformers : public ::testing::TestWithParam<Target> {};

// Writes the built scene for one target, reads it into a second scene of the same session and
// compares the two, with expectations lowered where the target's version cannot hold something.
TEST_P(WrittenDeformers, ReadBackEqual) {
    const Target& target = GetParam();
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    BuildScene(source);
    const fs::path path = readertest::TempDir() / (std::string("deformers_") + target.mName + ".fbx");
    FbxStatus status;
    ASSERT_TRUE(Export(session, source, path, target, status)) << status.GetErrorString();

    FbxScene* read = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, read);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    // A successful import may still carry an error status, so both are checked.
    EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();

    FbxSkin* skin = Named<FbxSkin>(read, "BodySkin");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetDeformAccuracy(), 25);
    // The oldest target has no skinning types: its skins are rigid.
    if (std::string(target.mVersionName) == "FBX201100") {
        EXPECT_EQ(skin->GetSkinningType(), FbxSkin::eRigid);
        EXPECT_EQ(skin->GetControlPointIndicesCount(), 0);
    } else {
        EXPECT_EQ(skin->GetSkinningType(), FbxSkin::eBlend);
        // Stops here on a wrong count, because the next lines index into the arrays.
        ASSERT_EQ(skin->GetControlPointIndicesCount(), 2);
        EXPECT_EQ(skin->GetControlPointIndexArray()[1], 5);
        EXPECT_EQ(skin->GetControlPointBlendWeightArray()[0], 0.25);
    }
    ASSERT_EQ(skin->GetClusterCount(), 3);
    for (const ClusterRow& row : kClusters) {
        SCOPED_TRACE(row.mBone);
        // The matrices are compared with those of the source cluster, while indexes, weights and
        // modes are compared with the table row.
        FbxCluster* written = Named<FbxCluster>(source, row.mBone);
        FbxCluster* cluster = Named<FbxCluster>(read, row.mBone);
        ASSERT_NE(cluster, nullptr);
        // The cluster has to hang on this very skin, not merely exist in the scene.
        EXPECT_EQ(cluster->GetDstObject<FbxSkin>(0), skin);
        ASSERT_NE(cluster->GetLink(), nullptr);
        EXPECT_STREQ(cluster->GetLink()->GetName(), row.mBone);
        EXPECT_EQ(cluster->GetLinkMode(), row.mMode);
        EXPECT_STREQ(cluster->GetUserDataID().Buffer(), row.mBone);
        EXPECT_STREQ(cluster->GetUserData().Buffer(), "data");
        ASSERT_EQ(cluster->GetControlPointIndicesCount(), static_cast<int>(row.mIndexes.size()));
        for (int i = 0; i < cluster->GetControlPointIndicesCount(); ++i) {
            EXPECT_EQ(cluster->GetControlPointIndexArray()[i], row.mIndexes[static_cast<size_t>(i)]);
            EXPECT_EQ(cluster->GetControlPointWeightArray()[i], row.mWeights[static_cast<size_t>(i)]);
        }
        // Scratch matrices that each getter call below fills anew.
        FbxAMatrix a, b;
        ExpectSameMatrix(cluster->GetTransformMatrix(a), written->GetTransformMatrix(b), "transform");
        ExpectSameMatrix(cluster->GetTransformLinkMatrix(a), written->GetTransformLinkMatrix(b), "link");
        EXPECT_EQ(cluster->IsTransformParentSet(), row.mAssociate);
        if (row.mAssociate) {
            ExpectSameMatrix(cluster->GetTransformAssociateModelMatrix(a), written->GetTransformAssociateModelMatrix(b),
                             "associate");
            ExpectSameMatrix(cluster->GetTransformParentMatrix(a), written->GetTransformParentMatrix(b), "parent");
        }
    }

    // The oldest form holds each channel's first target inside its mesh,
    // named after the target, and neither the blend shape's name nor the
    // channels' percentages.
    const bool oldest = std::string(target.mVersionName) == "FBX201100";
    FbxMesh* mesh = Named<FbxMesh>(read, "BodyMesh");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 8);
    // The cast leaves a null pointer null, so a mesh without a blend shape is caught by the next
    // line.
    auto* blendShape = static_cast<FbxBlendShape*>(mesh->GetDeformer(0, FbxDeformer::eBlendShape));
    ASSERT_NE(blendShape, nullptr);
    EXPECT_STREQ(blendShape->GetName(), oldest ? "" : "Faces");
    // Four in the oldest form too, because each channel has a first target: SquashHalf, Stretch,
    // Pinch and Rest.
    EXPECT_EQ(blendShape->GetBlendShapeChannelCount(), 4);
    for (const ShapeRow& row : kShapes) {
        SCOPED_TRACE(row.mShape);
        FbxShape* shape = Named<FbxShape>(read, row.mShape);
        // Asked of the source scene, since the scene read back may lack the shape. It is false for
        // SquashFull alone.
        const bool firstOfChannel = Named<FbxShape>(source, row.mShape)->GetBlendShapeChannel()->GetTargetShape(0) ==
                                    Named<FbxShape>(source, row.mShape);
        if (oldest && !firstOfChannel) {
            EXPECT_EQ(shape, nullptr);
            continue;
        }
        ASSERT_NE(shape, nullptr);
        FbxBlendShapeChannel* channel = shape->GetBlendShapeChannel();
        ASSERT_NE(channel, nullptr);
        // In the oldest form the channel of SquashHalf comes back as "SquashHalf", elsewhere as
        // "Squash".
        EXPECT_STREQ(channel->GetName(), oldest ? row.mShape : row.mChannel);
        EXPECT_EQ(channel->GetBlendShapeDeformer(), blendShape);
        EXPECT_EQ(channel->DeformPercent.Get(), oldest ? 0.0 : 12.5);
        // Older targets hold shapes legacy-style only, and say so.
        const bool latest = std::string(target.mVersionName) == "FBX202000";
        // Stretch and Pinch come back as built from the two FBX202000 targets and as legacy-style
        // from the others.
        EXPECT_EQ(shape->IsLegacyStyle(), latest ? row.mLegacy : true);
        // An absolute shape is expected in one case, Pinch from an FBX202000 target, since legacy
        // style excludes it.
        EXPECT_EQ(shape->IsAbsoluteMode(), latest && row.mAbsolute && !row.mLegacy);
        // Turning a shape into legacy style for an older target must not change the scene that was
        // exported.
        EXPECT_EQ(Named<FbxShape>(source, row.mShape)->IsLegacyStyle(), row.mLegacy);
        // SquashHalf has full weight 50, but from the oldest form it comes back with 100.
        EXPECT_EQ(channel->GetTargetShapeFullWeight(channel->GetTargetShapeIndex(shape)),
                  oldest ? 100.0 : row.mFullWeight);
        // Completed against the base read back: the shape as built.
        ASSERT_EQ(shape->GetControlPointsCount(), 8);
        for (int i = 0; i < 8; ++i) {
            // Corner 6 of SquashHalf is expected at (-1, 0.5, 1) and corner 5 at its base place
            // (1, -1, 1). The fourth component is not compared, as it differs between the base
            // corners and the moved points.
            FbxVector4 expected(kCorners[i][0], kCorners[i][1], kCorners[i][2], 0);
            for (const auto& [at, point] : row.mMoved)
                if (at == i) expected = point;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(shape->GetControlPointAt(i)[axis], expected[axis]) << "point " << i;
        }
        // Shapes of their own layers keep their normals and colours.
        if (!shape->IsLegacyStyle()) {
            const FbxShape* written = Named<FbxShape>(source, row.mShape);
            const FbxLayerElementNormal* normals = shape->GetElementNormal(0);
            ASSERT_NE(normals, nullptr);
            const auto& expectedNormals = written->GetElementNormal(0)->GetDirectArray();
            ASSERT_EQ(normals->GetDirectArray().GetCount(), expectedNormals.GetCount());
            for (int i = 0; i < expectedNormals.GetCount(); ++i)
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(normals->GetDirectArray().GetAt(i)[axis], expectedNormals.GetAt(i)[axis], 1e-12);
            const auto* colors = shape->GetLayer(0)->GetVertexColors();
            ASSERT_NE(colors, nullptr);
            const auto& expectedColors = written->GetLayer(0)->GetVertexColors()->GetDirectArray();
            ASSERT_EQ(colors->GetDirectArray().GetCount(), expectedColors.GetCount());
            for (int i = 0; i < expectedColors.GetCount(); ++i)
                EXPECT_EQ(colors->GetDirectArray().GetAt(i), expectedColors.GetAt(i)) << "colour " << i;
        }
    }

    FbxVertexCacheDeformer* cacheDeformer = Named<FbxVertexCacheDeformer>(read, "Wobble");
    ASSERT_NE(cacheDeformer, nullptr);
    EXPECT_STREQ(cacheDeformer->Channel.Get().Buffer(), "BodyShape");
    ASSERT_NE(cacheDeformer->GetCache(), nullptr);
    FbxString relative, absolute;
    cacheDeformer->GetCache()->GetCacheFileName(relative, absolute);
    EXPECT_STREQ(relative.Buffer(), "caches/wobble.xml");
    EXPECT_STREQ(absolute.Buffer(), "/nowhere/caches/wobble.xml");
    EXPECT_EQ(cacheDeformer->GetCache()->GetCacheFileFormat(), FbxCache::eMayaCache);
}

// The generator names each test after its target, as in
// "Targets/WrittenDeformers.ReadBackEqual/ascii7100", instead of by number.
INSTANTIATE_TEST_SUITE_P(Targets, WrittenDeformers, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.mName); });

class PeerReadsWrittenSkin : public ::testing::TestWithParam<Target> {};

// Checks the written skin with a reader that shares no code with the kit, so a mistake made alike
// by our writer and our reader would still show.
TEST_P(PeerReadsWrittenSkin, WithItsBonesAndWeights) {
    // A missing tool fails the test rather than skipping it.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    const Target& target = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    BuildScene(scene);
    const fs::path path = readertest::TempDir() / (std::string("peer_skin_") + target.mName + ".fbx");
    const fs::path dump = readertest::TempDir() / (std::string("peer_skin_") + target.mName + ".xml");
    FbxStatus status;
    ASSERT_TRUE(Export(session, scene, path, target, status)) << status.GetErrorString();
    // The single quotes keep a path with spaces together as one argument. The dump is written as
    // XML for PeerBoneWeights to read.
    ASSERT_EQ(std::system(("assimp dump '" + path.string() + "' '" + dump.string() + "' >/dev/null 2>&1").c_str()), 0);
    const auto bones = peertool::PeerBoneWeights(dump);
    // Each corner of the box lies on two of its four faces.
    std::map<std::string, std::vector<double>> expected;
    for (const ClusterRow& row : kClusters) {
        // Taking the reference creates the map entry even for Toe, which has no weights, so the
        // peer is expected to report all three bones.
        auto& weights = expected[row.mBone];
        // Each weight counts twice, once for each face its corner lies on: Hip's 1, 0.75, 0.5 and
        // 0.25 become eight values.
        for (const double weight : row.mWeights) weights.insert(weights.end(), 2, weight);
    }
    ASSERT_EQ(bones.size(), expected.size());
    // Taken by copy, so that the weights can be sorted in place.
    for (auto [name, weights] : bones) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(expected.count(name));
        std::vector<double> wanted = expected[name];
        // Both lists are sorted because the peer's vertex order is its own; the comparison is of
        // the weights as a set with repeats, not of which vertex holds which.
        std::sort(weights.begin(), weights.end());
        std::sort(wanted.begin(), wanted.end());
        ASSERT_EQ(weights.size(), wanted.size());
        for (size_t i = 0; i < wanted.size(); ++i) EXPECT_NEAR(weights[i], wanted[i], 1e-6);
    }
}

// A selection by index: ascii7100, binary7400, binary7700 and ascii7700.
INSTANTIATE_TEST_SUITE_P(Targets, PeerReadsWrittenSkin,
                         ::testing::Values(kTargets[0], kTargets[3], kTargets[5], kTargets[6]),
                         [](const auto& info) { return std::string(info.param.mName); });

// A 3-point target on a 4-point base has no difference to be written: it
// goes out equal to its base, the export succeeds with a warning in the
// status, and the rest of the file (another target among it) is whole.
TEST(WrittenDeformers, AShapeOfAnotherPointCountIsWrittenAsItsBaseWithAWarning) {
    // By index these are ascii7100, binary7400, ascii7500 and ascii7700.
    for (const Target& target : {kTargets[0], kTargets[3], kTargets[4], kTargets[6]}) {
        SCOPED_TRACE(target.mName);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxNode* node = FbxNode::Create(scene, "Square");
        scene->GetRootNode()->AddChild(node);
        FbxMesh* mesh = FbxMesh::Create(scene, "SquareMesh");
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(4);
        // Integer division and remainder lay out a unit square: points 0 to 3 are (0,0), (1,0),
        // (0,1) and (1,1). That is why the polygon below visits them as 0, 1, 3, 2 to go round the
        // edge.
        for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(FbxVector4(i % 2, i / 2, 0, 1), i);
        mesh->BeginPolygon();
        for (const int v : {0, 1, 3, 2}) mesh->AddPolygon(v);
        mesh->EndPolygon();
        FbxBlendShape* blendShape = FbxBlendShape::Create(scene, "Faces");
        blendShape->SetGeometry(mesh);
        // The short shape is added first, so the whole one shows that writing goes on properly
        // after the mismatch.
        for (const int points : {3, 4}) {
            const std::string name = points == 3 ? "Short" : "Whole";
            FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, name.c_str());
            blendShape->AddBlendShapeChannel(channel);
            FbxShape* shape = FbxShape::Create(scene, name.c_str());
            shape->InitControlPoints(points);
            // Shape points lie at z = 1 and the base at z = 0, so the two outcomes can be told
            // apart: Short must come back at 0 and Whole at 1.
            for (int i = 0; i < points; ++i) shape->SetControlPointAt(FbxVector4(i % 2, i / 2, 1, 1), i);
            channel->AddTargetShape(shape, 100);
        }
        const fs::path path = readertest::TempDir() / (std::string("deformers_short_") + target.mName + ".fbx");
        FbxStatus status;
        ASSERT_TRUE(Export(session, scene, path, target, status)) << status.GetErrorString();
        // Export returned true, yet the status holds this code and a message quoting the shape's
        // name, which is how a caller learns which shape was replaced.
        EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidParameter);
        EXPECT_NE(std::string(status.GetErrorString()).find("\"Short\""), std::string::npos) << status.GetErrorString();

        FbxScene* read = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, read);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        const FbxShape* shortShape = Named<FbxShape>(read, "Short");
        const FbxShape* whole = Named<FbxShape>(read, "Whole");
        ASSERT_NE(shortShape, nullptr);
        ASSERT_NE(whole, nullptr);
        // Four points, not the three it was built with, because the shape takes the base's points.
        ASSERT_EQ(shortShape->GetControlPointsCount(), 4);
        ASSERT_EQ(whole->GetControlPointsCount(), 4);
        for (int i = 0; i < 4; ++i) {
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(shortShape->GetControlPointAt(i)[axis], mesh->GetControlPointAt(i)[axis]) << i;
            EXPECT_EQ(whole->GetControlPointAt(i)[2], 1.0) << i;
        }
    }
}

}  // namespace

// Clusters a file gives no "Transform" or "TransformLink": read, they keep
// having none; written, they get what readers take in their place, the
// matrices of the scene's bind pose (or the nodes' global transforms at
// rest), so that a round trip deforms the mesh as the file did. The
// deformation is computed from each file's own records, read through the
// field container.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxPose.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/math/FbxAMatrix.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoLinkFile = "s_sausage_wiggle_no_link_6100_ascii.fbx";
// The file it was made from, whose clusters state their matrices.
constexpr const char* kLinkedFile = "a_game_sausage_6100_ascii_wiggle.fbx";

// One record as the file holds it: its texts, its numbers (arrays spread
// out) and the records of its block.
struct Record {
    std::string mName;
    std::vector<std::string> mTexts;
    std::vector<double> mNumbers;
    std::vector<int64_t> mIds;  // integer scalars, as they stand
    std::vector<Record> mChildren;

    const Record* Child(const std::string& pName) const {
        for (const Record& child : mChildren)
            if (child.mName == pName) return &child;
        return nullptr;
    }
    // Texts and integers alike, as keys: an object's name (FBX 6) or id.
    std::string Key(size_t pIndex) const {
        if (!mIds.empty()) return pIndex < mIds.size() ? std::to_string(mIds[pIndex]) : std::string();
        return pIndex < mTexts.size() ? mTexts[pIndex] : std::string();
    }
};

void NextValues(FbxFieldContainer& c, Record& pRecord) {
    for (int left = c.GetRemainingValueCount(), last = left + 1; left > 0 && left < last;
         last = left, left = c.GetRemainingValueCount()) {
        const char type = c.PeekValueType();
        int n = 0;
        if (type == 'S') {
            // Text files give every scalar as text: numbers are told apart.
            const std::string text = c.NextString();
            char* end = nullptr;
            const double number = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0') {
                pRecord.mTexts.push_back(text);
                continue;
            }
            pRecord.mNumbers.push_back(number);
            if (text.find_first_of(".eE") == std::string::npos) pRecord.mIds.push_back(std::stoll(text));
        } else if (type == 'i') {
            const int* values = c.NextIntArray(&n);
            for (int i = 0; values && i < n; ++i) pRecord.mNumbers.push_back(values[i]);
        } else if (type >= 'a' && type <= 'z') {
            const double* values = c.NextDoubleArray(&n);
            for (int i = 0; values && i < n; ++i) pRecord.mNumbers.push_back(values[i]);
        } else if (type == 'D' || type == 'F') {
            pRecord.mNumbers.push_back(c.NextDouble());
        } else {
            const int64_t value = c.NextLong();
            pRecord.mIds.push_back(value);
            pRecord.mNumbers.push_back(static_cast<double>(value));
        }
    }
}

void ReadBlock(FbxFieldContainer& c, Record& pParent, int pDepth) {
    for (int i = 0, fields = c.GetFieldCount(); i < fields; ++i) {
        const std::string name = c.GetFieldName(i);
        for (int o = 0, count = c.CountFieldOccurrences(name.c_str()); o < count; ++o) {
            if (!c.SelectFieldAt(i, o)) continue;
            Record record;
            record.mName = name;
            NextValues(c, record);
            if (pDepth < 16 && c.FieldHasBlock() && c.EnterBlock()) {
                ReadBlock(c, record, pDepth + 1);
                c.ExitBlock();
            }
            pParent.mChildren.push_back(std::move(record));
        }
    }
}

// The "Objects" and connection records of an FBX 6 or FBX 7 file.
Record ReadSections(const fs::path& pPath) {
    Record top;
    for (const bool fbx7 : {false, true})
        for (const bool wide : {true, false}) {
            if (!top.mChildren.empty()) return top;
            FbxStatus status;
            FbxFieldContainer c(&status, wide);
            c.SetFbx7Mode(fbx7);
            FbxIOFileHeaderInfo info;
            if (!c.OpenFile(pPath.string().c_str(), nullptr, false, true, &info)) continue;
            for (const char* section : {"Objects", "Connections"}) {
                c.RewindBlock();
                if (!c.FindField(section)) continue;
                Record record;
                record.mName = section;
                if (c.EnterBlock()) {
                    ReadBlock(c, record, 0);
                    c.ExitBlock();
                }
                c.CloseField();
                top.mChildren.push_back(std::move(record));
            }
            c.CloseFile();
        }
    return top;
}

FbxAMatrix MatrixOf(const std::vector<double>& pValues) {
    FbxAMatrix matrix;
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) matrix[r][col] = pValues.at(static_cast<size_t>(r * 4 + col));
    return matrix;
}

fs::path CorpusFile(const char* pName) {
    const fs::path path = fs::path(VANTREL_CORPUS_DIR) / pName;
    EXPECT_TRUE(fs::exists(path)) << "corpus file missing: " << path;
    return path;
}

TEST(ClusterBindMatrices, AClusterWithoutMatricesReadsAsHavingNone) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(CorpusFile(kNoLinkFile), scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    ASSERT_EQ(scene->GetSrcObjectCount<FbxCluster>(), 3);
    for (int i = 0; i < 3; ++i) {
        const FbxCluster* cluster = scene->GetSrcObject<FbxCluster>(i);
        EXPECT_FALSE(cluster->IsTransformSet()) << cluster->GetName();
        EXPECT_FALSE(cluster->IsTransformLinkSet()) << cluster->GetName();
        // In use, the matrices stay the identity.
        FbxAMatrix matrix;
        EXPECT_TRUE(cluster->GetTransformMatrix(matrix).IsIdentity());
    }
    // A cluster given its matrices has them, copies too.
    FbxCluster* given = FbxCluster::Create(scene, "Given");
    given->SetTransformLinkMatrix(FbxAMatrix());
    FbxCluster* copy = FbxCluster::Create(scene, "Copy");
    copy->CopyFrom(*given);
    EXPECT_TRUE(copy->IsTransformLinkSet());
    EXPECT_FALSE(copy->IsTransformSet());
}

// Without a bind pose holding the nodes, their global transforms at rest
// stand in: the written matrices are those.
TEST(ClusterBindMatrices, WithoutABindPoseTheGlobalTransformsAtRestAreWritten) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* body = FbxNode::Create(scene, "Body");
    body->LclTranslation.Set(FbxDouble3(0, 2, 0));
    scene->GetRootNode()->AddChild(body);
    FbxMesh* mesh = FbxMesh::Create(scene, "BodyMesh");
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i) mesh->SetControlPointAt(FbxVector4(i, 0, 0, 1), i);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i) mesh->AddPolygon(i);
    mesh->EndPolygon();
    body->SetNodeAttribute(mesh);
    FbxNode* bone = FbxNode::Create(scene, "Bone");
    bone->LclTranslation.Set(FbxDouble3(5, 0, 0));
    bone->LclRotation.Set(FbxDouble3(0, 0, 90));
    scene->GetRootNode()->AddChild(bone);
    FbxSkin* skin = FbxSkin::Create(scene, "Skin");
    mesh->AddDeformer(skin);
    FbxCluster* cluster = FbxCluster::Create(scene, "Cluster");
    cluster->SetLink(bone);
    cluster->AddControlPointIndex(0, 1.0);
    skin->AddCluster(cluster);

    const fs::path path = readertest::TempDir() / "no_link_at_rest.fbx";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    ASSERT_TRUE(exporter->Initialize(path.string().c_str(), 1, session.Settings()));
    EXPECT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();

    const Record file = ReadSections(path);
    const Record* objects = file.Child("Objects");
    ASSERT_NE(objects, nullptr);
    const Record* written = nullptr;
    for (const Record& object : objects->mChildren)
        if (object.mName == "Deformer" && !object.mTexts.empty() && object.mTexts.back() == "Cluster") written = &object;
    ASSERT_NE(written, nullptr);
    ASSERT_TRUE(written->Child("Transform") && written->Child("TransformLink"));
    const FbxAMatrix transform = MatrixOf(written->Child("Transform")->mNumbers);
    const FbxAMatrix link = MatrixOf(written->Child("TransformLink")->mNumbers);
    const FbxAMatrix boneAtRest = bone->EvaluateGlobalTransform();
    // Files keep the mesh node's matrix relative to the link's.
    const FbxAMatrix bodyFromBone = boneAtRest.Inverse() * body->EvaluateGlobalTransform();
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            EXPECT_NEAR(transform.Get(r, col), bodyFromBone.Get(r, col), 1e-9) << r << col;
            EXPECT_NEAR(link.Get(r, col), boneAtRest.Get(r, col), 1e-9) << r << col;
        }
    // The scene's cluster is left as it was.
    EXPECT_FALSE(cluster->IsTransformSet());
    EXPECT_FALSE(cluster->IsTransformLinkSet());
}

// The links of a file's connection records, source to destination, by key.
std::multimap<std::string, std::string> LinksOf(const Record& pFile) {
    std::multimap<std::string, std::string> links;
    const Record* section = pFile.Child("Connections");
    if (!section) return links;
    for (const Record& link : section->mChildren) {
        if (link.mTexts.empty() || link.mTexts[0] != "OO") continue;
        if (link.mIds.size() >= 2)
            links.emplace(std::to_string(link.mIds[0]), std::to_string(link.mIds[1]));
        else if (link.mTexts.size() >= 3)
            links.emplace(link.mTexts[1], link.mTexts[2]);
    }
    return links;
}

// Where each skinned point of the file lands at the bind pose, computed from
// the records alone: the sum over clusters of weight x link-at-bind x
// Transform x point (files keep "Transform", the mesh node's matrix, relative
// to "TransformLink", the link's). A cluster that states no matrix takes what
// readers take in its place, the bind pose's matrices of its link and of its
// mesh node.
std::map<int, FbxVector4> BindPoseDeformation(const fs::path& pPath, bool pStatesMatrices) {
    const Record file = ReadSections(pPath);
    std::map<int, FbxVector4> deformed;
    const Record* objects = file.Child("Objects");
    EXPECT_NE(objects, nullptr) << pPath;
    if (!objects) return deformed;
    const std::multimap<std::string, std::string> links = LinksOf(file);
    auto destinationOf = [&](const std::string& pKey) {
        const auto link = links.find(pKey);
        return link == links.end() ? std::string() : link->second;
    };
    std::map<std::string, FbxAMatrix> bind;
    std::map<std::string, const Record*> byKey;
    for (const Record& object : objects->mChildren) {
        byKey[object.Key(0)] = &object;
        if (object.mName != "Pose" || object.mTexts.empty() || object.mTexts.back() != "BindPose") continue;
        for (const Record& node : object.mChildren)
            if (node.mName == "PoseNode" && node.Child("Node") && node.Child("Matrix"))
                bind[node.Child("Node")->Key(0)] = MatrixOf(node.Child("Matrix")->mNumbers);
    }
    for (const Record& cluster : objects->mChildren) {
        if (cluster.mName != "Deformer" || cluster.mTexts.empty() || cluster.mTexts.back() != "Cluster") continue;
        std::string link;
        for (const auto& [source, destination] : links)
            if (destination == cluster.Key(0) && bind.count(source)) link = source;
        // Up from the cluster through its skin to the mesh node, passing
        // the geometry that holds the points.
        std::string meshNode;
        const Record* points = nullptr;
        for (std::string up = destinationOf(cluster.Key(0)); !up.empty() && meshNode.empty(); up = destinationOf(up)) {
            const auto object = byKey.find(up);
            if (object != byKey.end() && object->second->Child("Vertices")) points = object->second->Child("Vertices");
            if (bind.count(up)) meshNode = up;
        }
        EXPECT_FALSE(link.empty() || meshNode.empty() || !points) << pPath << ": " << cluster.Key(0);
        if (link.empty() || meshNode.empty() || !points) continue;
        EXPECT_EQ(cluster.Child("TransformLink") && cluster.Child("Transform"), pStatesMatrices) << pPath;
        const FbxAMatrix transform = cluster.Child("Transform") ? MatrixOf(cluster.Child("Transform")->mNumbers)
                                                               : bind[link].Inverse() * bind[meshNode];
        const FbxAMatrix move = bind[link] * transform;
        const Record* indexes = cluster.Child("Indexes");
        const Record* weights = cluster.Child("Weights");
        if (!indexes || !weights) continue;
        for (size_t i = 0; i < indexes->mNumbers.size() && i < weights->mNumbers.size(); ++i) {
            const size_t point = static_cast<size_t>(indexes->mNumbers[i]);
            const std::vector<double>& xyz = points->mNumbers;
            if (point * 3 + 2 >= xyz.size()) continue;
            const FbxVector4 moved = move.MultT(FbxVector4(xyz[point * 3], xyz[point * 3 + 1], xyz[point * 3 + 2], 1));
            FbxVector4& sum = deformed[static_cast<int>(point)];
            for (int axis = 0; axis < 3; ++axis) sum[axis] += weights->mNumbers[i] * moved[axis];
        }
    }
    return deformed;
}

// The file states no cluster matrix: a round trip writes the bind pose's, so
// every reader deforms the written mesh at its bind pose as it did the file.
TEST(ClusterBindMatrices, ARoundTripDeformsAtTheBindPoseAsTheFileDid) {
    const fs::path source = CorpusFile(kNoLinkFile);
    const std::map<int, FbxVector4> before = BindPoseDeformation(source, false);
    ASSERT_EQ(before.size(), 24u);
    // The same mesh, skin and bind pose with the matrices stated, as the
    // authoring tool wrote it, deforms alike: the reading of the records
    // above is the one files mean.
    const std::map<int, FbxVector4> stated = BindPoseDeformation(CorpusFile(kLinkedFile), true);
    ASSERT_EQ(stated.size(), before.size());
    for (const auto& [point, position] : before)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(stated.at(point)[axis], position[axis], 1e-6) << "point " << point << " axis " << axis;

    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(source, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    const fs::path written = readertest::TempDir() / "no_link_round_trip.fbx";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    ASSERT_TRUE(exporter->Initialize(written.string().c_str(), 1, session.Settings()));
    ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();

    const std::map<int, FbxVector4> after = BindPoseDeformation(written, true);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [point, position] : before)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(after.at(point)[axis], position[axis], 1e-6) << "point " << point << " axis " << axis;
}

}  // namespace

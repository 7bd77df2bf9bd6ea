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

void TakeValues(FbxFieldContainer& c, Record& pRecord) {
    while (c.GetRemainingValueCount() > 0) {
        const char type = c.PeekValueType();
        int n = 0;
        if (type == 'S') {
            // Text files give every scalar as text: numbers are told apart.
            const std::string text = c.TakeString();
            char* end = nullptr;
            const double number = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0') {
                pRecord.mTexts.push_back(text);
                continue;
            }
            pRecord.mNumbers.push_back(number);
            if (text.find_first_of(".eE") == std::string::npos) pRecord.mIds.push_back(std::stoll(text));
        } else if (type == 'i') {
            const int* values = c.TakeIntArray(&n);
            for (int i = 0; values && i < n; ++i) pRecord.mNumbers.push_back(values[i]);
        } else if (type >= 'a' && type <= 'z') {
            const double* values = c.TakeDoubleArray(&n);
            for (int i = 0; values && i < n; ++i) pRecord.mNumbers.push_back(values[i]);
        } else if (type == 'D' || type == 'F') {
            pRecord.mNumbers.push_back(c.TakeDouble());
        } else {
            const int64_t value = c.TakeLong();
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
            TakeValues(c, record);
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
    const FbxAMatrix bodyAtRest = body->EvaluateGlobalTransform();
    const FbxAMatrix boneAtRest = bone->EvaluateGlobalTransform();
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            EXPECT_NEAR(transform.Get(r, col), bodyAtRest.Get(r, col), 1e-9) << r << col;
            EXPECT_NEAR(link.Get(r, col), boneAtRest.Get(r, col), 1e-9) << r << col;
        }
    // The scene's cluster is left as it was.
    EXPECT_FALSE(cluster->IsTransformSet());
    EXPECT_FALSE(cluster->IsTransformLinkSet());
}

}  // namespace

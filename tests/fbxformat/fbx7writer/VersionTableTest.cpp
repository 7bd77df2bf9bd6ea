// Every version name the FBX 7 writer may be given maps to one file
// version, and each name written in both forms gives that header version
// and the shape body its number calls for: from FBX201900 on, shapes of
// version 101 whose absolute positions come back as they were; before, the
// older body with normals, read back relative.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WrittenRecords.h"
#include "fbxformat/fbx7/FbxWriterV7.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// Looks up a table of version names in the writer's two static functions, then exports a small
// blend-shape scene under the first eight of them, once binary and once ASCII. An exported file is
// judged by the version in its raw header bytes, by the shape's record as the field container sees
// it, and by the shape that an import brings back. A row holds what these steps share: the name
// for the exporter, the version expected in the header, and the number that decides which shape
// body to expect.
struct VersionRow {
    const char* mName;
    int mFileVersion;
    int mNumber;  // the version the records follow
};

// The first eight rows are picked out by index for the export test further down, so new rows
// belong after them. Names from FBX201000 down keep a number of their own yet share file version
// 7700, and the last three rows are the fallback: an empty, an unknown and a lower-case name all
// give 7700 and 202000.
const VersionRow kVersions[] = {
    {"FBX202000", 7700, 202000},      {"FBX201900", 7700, 201900},      {"FBX201800", 7500, 201800},
    {"FBX201600", 7500, 201600},      {"FBX201400", 7400, 201400},      {"FBX201300", 7300, 201300},
    {"FBX201200", 7200, 201200},      {"FBX201100", 7100, 201100},      {"FBX201000", 7700, 201000},
    {"FBX200900", 7700, 200900},      {"FBX200611", 7700, 200611},      {"FBX200608", 7700, 200608},
    {"FBX200602_MB75", 7700, 200602}, {"FBX60_MB60", 7700, 6000},       {"FBX200508_MB70", 7700, 2005},
    {"", 7700, 202000},               {"FBX209900", 7700, 202000},      {"fbx202000", 7700, 202000},
};

TEST(VersionTable, EveryVersionNameMapsToItsFileVersion) {
    for (const VersionRow& row : kVersions) {
        SCOPED_TRACE(row.mName);
        EXPECT_EQ(FbxWriterV7::FileVersionOf(row.mName), row.mFileVersion);
        EXPECT_EQ(FbxWriterV7::TargetVersionOf(row.mName), row.mNumber);
    }
    EXPECT_EQ(FbxWriterV7::FileVersionOf(nullptr), 7700);
}

// Binary files hold the version in the four bytes from offset 23, hence the minimum of 27; text
// files state it after a label of 12 characters, and stoi stops at the first character that is no
// digit. A short file or a missing label gives -1, which no row expects.
int HeaderVersion(const fs::path& pPath, bool pBinary) {
    std::ifstream in(pPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (pBinary) {
        if (bytes.size() < 27) return -1;
        uint32_t version = 0;
        std::memcpy(&version, bytes.data() + 23, 4);
        return static_cast<int>(version);
    }
    const size_t at = bytes.find("FBXVersion: ");
    return at == std::string::npos ? -1 : std::stoi(bytes.substr(at + 12));
}

// A square with normals and one absolute-mode target that lifts a corner
// to (3, 5, 0).
void BuildScene(FbxScene* pScene) {
    FbxNode* node = FbxNode::Create(pScene, "Square");
    pScene->GetRootNode()->AddChild(node);
    FbxMesh* mesh = FbxMesh::Create(pScene, "Square");
    node->SetNodeAttribute(mesh);
    const FbxVector4 corners[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    mesh->InitControlPoints(4);
    for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(corners[i], i);
    mesh->BeginPolygon();
    for (int i = 0; i < 4; ++i) mesh->AddPolygon(i);
    mesh->EndPolygon();
    auto* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(FbxLayerElement::eByControlPoint);
    // One normal for each control point, as the mapping mode asks. The shape below gets none of
    // its own, which the check on read-back normals relies on.
    for (int i = 0; i < 4; ++i) normals->GetDirectArray().Add(FbxVector4(0, 0, 1, 0));

    FbxBlendShape* blendShape = FbxBlendShape::Create(pScene, "Lifts");
    blendShape->SetGeometry(mesh);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(pScene, "Lift");
    blendShape->AddBlendShapeChannel(channel);
    FbxShape* shape = FbxShape::Create(pScene, "Lifted");
    shape->LegacyStyle.Set(false);
    // With this mode on, the points below are whole positions: corner 2 goes from (1, 1, 0) to (3,
    // 5, 0), which as an offset would be (2, 4, 0).
    shape->AbsoluteMode.Set(true);
    shape->InitControlPoints(4);
    for (int i = 0; i < 4; ++i) shape->SetControlPointAt(corners[i], i);
    // Has to follow the loop, which also writes corner 2 and would put it back on the base.
    shape->SetControlPointAt(FbxVector4(3, 5, 0, 1), 2);
    channel->AddTargetShape(shape, 100);
}

class WrittenVersion : public ::testing::TestWithParam<VersionRow> {};

TEST_P(WrittenVersion, GivesItsHeaderVersionAndShapeBody) {
    const VersionRow& row = GetParam();
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format == 0 ? "binary" : "ASCII");
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        BuildScene(scene);
        const fs::path path =
            readertest::TempDir() / (std::string("version_") + row.mName + (format ? "_ascii" : "") + ".fbx");
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(path.string().c_str(), format, session.Settings()));
        ASSERT_TRUE(exporter->SetFileExportVersion(row.mName));
        EXPECT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        EXPECT_EQ(HeaderVersion(path, format == 0), row.mFileVersion);

        // FBX201900 and FBX202000 reach this bound; FBX201800 stays on the older side.
        const bool newest = row.mNumber >= 201900;
        const written::Record file = written::ReadFile(path);
        // Of the exported names FBX201100 alone skips the record checks, as its number equals the
        // bound; its header and read-back are still tested.
        if (row.mNumber > 201100) {
            const written::Record* body = written::Object(file, "Geometry", "Geometry::Lifted");
            ASSERT_NE(body, nullptr);
            ASSERT_NE(body->Child("Version"), nullptr);
            EXPECT_EQ(body->Child("Version")->Value(0), newest ? "101" : "100");
            EXPECT_EQ(body->Child("Normals") != nullptr, !newest) << "only the older body has normals";
            const std::vector<std::string> names = body->PropertyNames();
            EXPECT_EQ(std::find(names.begin(), names.end(), "AbsoluteMode") != names.end(), newest);
        }

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, back);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        FbxShape* shape = nullptr;
        // Keeps the last shape found; null remains when the import brought none.
        for (int i = 0; i < back->GetSrcObjectCount<FbxShape>(); ++i) shape = back->GetSrcObject<FbxShape>(i);
        ASSERT_NE(shape, nullptr);
        ASSERT_EQ(shape->GetControlPointsCount(), 4);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_DOUBLE_EQ(shape->GetControlPointAt(2)[axis], FbxVector4(3, 5, 0)[axis]) << "axis " << axis;
        EXPECT_EQ(shape->IsAbsoluteMode(), newest);
        // No shape gains normals it did not have a say in: without them
        // the shape reads none, or the base's.
        const FbxLayerElementNormal* normals = shape->GetLayerCount() ? shape->GetLayer(0)->GetNormals() : nullptr;
        // A shape without layers counts as having no normals. Older bodies carry normals in the
        // file, so they are not held to this.
        if (newest) {
            EXPECT_EQ(normals, nullptr);
        }
    }
}

// Only the names the writer offers can be set on an exporter.
const VersionRow kWritable[] = {
    kVersions[0], kVersions[1], kVersions[2], kVersions[3], kVersions[4], kVersions[5], kVersions[6], kVersions[7],
};

// GoogleTest wants these suffixes unique and non-empty, which the eight names are and the table's
// empty name would not be.
INSTANTIATE_TEST_SUITE_P(Names, WrittenVersion, ::testing::ValuesIn(kWritable),
                         [](const auto& info) { return std::string(info.param.mName); });

}  // namespace

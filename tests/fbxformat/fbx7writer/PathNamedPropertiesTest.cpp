// FBX 6 files name properties by a whole path under parents they never
// declare ("Maya|baseColor", "3dsMax|Parameters|base_color_map"). Written
// as FBX 7, such a property keeps its whole name in its "P" record and in
// the "OP" links to it; read back and written again, the second file holds
// every such record and every "OP" link of the first, and the scene read
// from it has the properties and their links. The files are compared by
// their own records, read through the field container.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "WrittenRecords.h"
#include "kit/io/FbxExporter.h"

namespace {

namespace fs = std::filesystem;

// What a written file states about path-named properties: each "P" record
// of an object whose name holds a "|" (object, name and all its values) and
// each "OP" link (source, destination, property), objects by type and name.
struct PathNamed {
    std::multiset<std::string> mRecords;
    std::multiset<std::string> mLinks;
};

// An object record's name as the kit keeps it: without its type prefix.
std::string BareName(const std::string& pWritten) {
    const size_t at = pWritten.find("::");
    return at == std::string::npos ? pWritten : pWritten.substr(at + 2);
}

PathNamed ReadPathNamed(const fs::path& pPath) {
    PathNamed stated;
    const written::Record file = written::ReadFile(pPath);
    std::map<std::string, std::string> objectOf{{"0", "the root"}};
    if (const written::Record* objects = file.Child("Objects")) {
        for (const written::Record& object : objects->mChildren) {
            const std::string key = object.mName + " " + BareName(object.Value(1));
            objectOf[object.Value(0)] = key;
            const written::Record* block = object.Child("Properties70");
            if (!block) continue;
            for (const written::Record* record : block->Children("P")) {
                if (record->Value(0).find('|') == std::string::npos) continue;
                std::string text = key + ":";
                for (const std::string& value : record->mValues) text += " [" + value + "]";
                stated.mRecords.insert(text);
            }
        }
    }
    if (const written::Record* connections = file.Child("Connections"))
        for (const written::Record* link : connections->Children("C"))
            if (link->Value(0) == "OP")
                stated.mLinks.insert(objectOf[link->Value(1)] + " -> " + objectOf[link->Value(2)] + " . " +
                                     link->Value(3));
    return stated;
}

// The property links of a read scene, as "source -> destination . property"
// by bare names, and its path-named properties as "object . property".
struct SceneLinks {
    std::multiset<std::string> mLinks;
    std::set<std::string> mPathNamed;
};

SceneLinks LinksOf(FbxScene& pScene) {
    SceneLinks found;
    for (int i = 0; i < pScene.GetSrcObjectCount(); ++i) {
        const FbxObject* object = pScene.GetSrcObject(i);
        const std::string name = object->GetName();
        for (FbxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
            const std::string path = p.GetHierarchicalName().Buffer();
            if (path.find('|') != std::string::npos) found.mPathNamed.insert(name + " . " + path);
            for (int s = 0; s < p.GetSrcObjectCount(); ++s)
                found.mLinks.insert(std::string(p.GetSrcObject(s)->GetName()) + " -> " + name + " . " + path);
        }
    }
    return found;
}

fs::path Export(readertest::KitSession& pSession, FbxScene* pScene, int pFormat, const fs::path& pPath) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    EXPECT_TRUE(exporter->Initialize(pPath.string().c_str(), pFormat, pSession.Settings()));
    EXPECT_TRUE(exporter->SetFileExportVersion("FBX202000"));
    EXPECT_TRUE(exporter->Export(pScene)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    return pPath;
}

// The name and type of a written record's object, from "Type Name" text.
std::string NameOfKey(const std::string& pKey) { return pKey.substr(pKey.find(' ') + 1); }

struct Case {
    const char* mFile;
    int mFormat;           // written as: 0 binary, 1 ASCII
    size_t mRecords;       // path-named "P" records the first file holds at least
    size_t mLinksToPaths;  // "OP" links to path-named properties at least
};

// Every FBX 6 file of the corpus whose properties lie under parents it
// never declares, material properties with textures linked to them and
// animated ones among them.
const Case kCases[] = {
    {"a_arnold_textures_6100_ascii.fbx", 1, 71, 5},
    {"b_physical_material_textures_6100_binary.fbx", 0, 118, 46},
    {"b_physical_material_properties_6100_binary.fbx", 0, 118, 0},
    {"b_physical_material_inverted_6100_binary.fbx", 1, 118, 0},
    {"b_texture_mapping_6100_binary.fbx", 0, 327, 13},
    {"a_different_shaders_6100_ascii.fbx", 1, 71, 0},
    {"b_instanced_material_6100_ascii.fbx", 1, 141, 0},
    {"b_instanced_material_6100_binary.fbx", 0, 141, 0},
    {"b_blob_6100_ascii.fbx", 1, 71, 3},
    {"a_user_props_6100_binary.fbx", 0, 58, 13},
    {"a_split_pivot_6100_ascii.fbx", 1, 55, 10},
    {"a_zero_scale_pivot_6100_ascii.fbx", 1, 85, 40},
    {"a_pivot_offset_6100_binary.fbx", 0, 85, 40},
};

TEST(PathNamedProperties, TwoFbx7RoundTripsKeepEveryRecordAndLink) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.mFile);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto first = session.Import(fs::path(VANTREL_CORPUS_DIR) / test.mFile, scene);
        ASSERT_TRUE(first.mImported) << first.mStatus.GetErrorString();
        const fs::path once = Export(session, scene, test.mFormat, readertest::TempDir() / "path_named_once.fbx");
        const PathNamed stated = ReadPathNamed(once);
        size_t linksToPaths = 0;
        for (const std::string& link : stated.mLinks)
            if (link.substr(link.rfind(" . ")).find('|') != std::string::npos) ++linksToPaths;
        EXPECT_GE(stated.mRecords.size(), test.mRecords);
        EXPECT_GE(linksToPaths, test.mLinksToPaths);

        FbxScene* again = FbxScene::Create(session.Manager(), "");
        const auto second = session.Import(once, again);
        ASSERT_TRUE(second.mImported) << second.mStatus.GetErrorString();
        const fs::path twice = Export(session, again, test.mFormat, readertest::TempDir() / "path_named_twice.fbx");
        const PathNamed restated = ReadPathNamed(twice);
        EXPECT_EQ(restated.mRecords, stated.mRecords);
        EXPECT_EQ(restated.mLinks, stated.mLinks);

        // Read once more: each record is a property of its object under its
        // whole name, and each link reaches it.
        FbxScene* last = FbxScene::Create(session.Manager(), "");
        const auto third = session.Import(twice, last);
        ASSERT_TRUE(third.mImported) << third.mStatus.GetErrorString();
        const SceneLinks read = LinksOf(*last);
        for (const std::string& record : stated.mRecords) {
            const std::string key = record.substr(0, record.find(": ["));
            const size_t open = record.find('[');
            const std::string name = record.substr(open + 1, record.find(']', open) - open - 1);
            EXPECT_EQ(read.mPathNamed.count(NameOfKey(key) + " . " + name), 1u) << record;
        }
        for (const std::string& link : stated.mLinks) {
            const size_t arrow = link.find(" -> "), dot = link.find(" . ", arrow);
            const std::string expected = NameOfKey(link.substr(0, arrow)) + " -> " +
                                         NameOfKey(link.substr(arrow + 4, dot - arrow - 4)) + link.substr(dot);
            EXPECT_GE(read.mLinks.count(expected), 1u) << link;
        }
    }
}

}  // namespace

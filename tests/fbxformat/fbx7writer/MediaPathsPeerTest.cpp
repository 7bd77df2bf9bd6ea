// A real file with textures, imported and exported to another folder: the
// peer tool, reading the export, is led to every picture of the source that
// it names and our import found (extracted or beside the file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "PeerTool.h"
#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxPath.h"
#include "kit/io/FbxPathName.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

// The texture names of the peer's "info" listing, as it states them.
std::set<std::string> PeerTextureRefs(const std::string& pInfo) {
    std::set<std::string> refs;
    const size_t start = pInfo.find("Texture Refs:");
    if (start == std::string::npos) return refs;
    std::istringstream lines(pInfo.substr(start));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const size_t open = line.find('\'');
        const size_t close = line.rfind('\'');
        if (open == std::string::npos || close <= open) break;
        refs.insert(line.substr(open + 1, close - open - 1));
    }
    return refs;
}

class PeerFindsExportedTextures : public ::testing::TestWithParam<const char*> {};

TEST_P(PeerFindsExportedTextures, EveryTextureTheSourceFinds) {
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    const fs::path corpus = sharedinputs::CorpusFile(GetParam());
    ASSERT_TRUE(sharedinputs::Present(corpus));
    // A copy of the file alone: no media folder left beside it.
    const fs::path root = fs::absolute(readertest::TempDir() / "peer_paths" / fs::path(GetParam()).stem());
    fs::remove_all(root);
    fs::create_directories(root / "source");
    fs::create_directories(root / "out");
    const fs::path source = root / "source" / corpus.filename();
    fs::copy_file(corpus, source);

    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(source, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    std::set<std::string> found;
    for (int i = 0; i < scene->GetSrcObjectCount<FbxFileTexture>(); ++i) {
        const char* name = scene->GetSrcObject<FbxFileTexture>(i)->GetFileName();
        if (FbxPathUtils::Exist(name)) found.insert(FbxPathClean(name).Buffer());
    }
    ASSERT_FALSE(found.empty()) << "the source's textures are found by our import";

    const fs::path written = root / "out" / "out.fbx";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    ASSERT_TRUE(exporter->Initialize(written.string().c_str(), 0, session.Settings()));
    ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();

    const std::set<std::string> refs = PeerTextureRefs(peertool::RunCommand("assimp info '" + written.string() + "'"));
    std::set<std::string> reached;
    for (const std::string& ref : refs) {
        const FbxString path = FbxPathResolve(written.parent_path().generic_string().c_str(), ref.c_str());
        if (FbxPathUtils::Exist(path)) reached.insert(path.Buffer());
    }
    // The peer lists the textures of the material slots it knows: each one
    // it lists for the source, and that our import found, it reaches from
    // the export.
    // A source it lists none for (its pictures are only embedded) counts
    // with every picture our import found.
    int checked = 0;
    const std::set<std::string> sourceRefs =
        PeerTextureRefs(peertool::RunCommand("assimp info '" + source.string() + "'"));
    if (sourceRefs.empty()) {
        for (const std::string& file : found) {
            EXPECT_TRUE(reached.count(file)) << file;
            ++checked;
        }
    }
    for (const std::string& ref : sourceRefs) {
        const FbxString name = FbxPathUtils::GetFileName(FbxPathClean(ref.c_str()));
        for (const std::string& file : found) {
            if (!(FbxPathUtils::GetFileName(file.c_str()) == name)) continue;
            EXPECT_TRUE(reached.count(file)) << ref << " -> " << file;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, PeerFindsExportedTextures,
                         ::testing::Values("b_physical_material_textures_7500_binary.fbx",
                                           "a_textured_cube_6100_binary.fbx", "f_quad_7700_ascii.fbx"),
                         [](const ::testing::TestParamInfo<const char*>& pInfo) {
                             std::string name = fs::path(pInfo.param).stem().string();
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace

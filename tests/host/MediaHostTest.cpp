// Media as the host meets them: a scene with materials, textures and
// embedded images is imported and exported with embedding on through the
// exports, and the host sees the same scene before and after the export.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "SharedInputs.h"

using host::Handle;
using host::Text;

namespace {

class MediaHost : public host::ManagerTest {
protected:
    // Every material the host can reach, its properties with their values
    // as text, and the textures on them with their file names.
    std::vector<std::string> Snapshot(Handle* pScene) {
        std::vector<std::string> lines;
        const int materials = Call<int32_t>("FbxScene_GetMaterialCount", pScene);
        for (int i = 0; i < materials; ++i) {
            Handle* material = Call<Handle*>("FbxScene_GetMaterial__SWIG_0", pScene, i);
            lines.push_back("material " + Text(Call<void*>("FbxObject_GetName", material)));
            for (void* property = Call<void*>("FbxObject_GetFirstProperty", material);
                 Call<int32_t>("FbxProperty_IsValid", property);
                 property = Call<void*>("FbxObject_GetNextProperty", material, property)) {
                lines.push_back("  " + Text(Call<void*>("FbxProperty_GetName", property)) + " = " +
                                Text(Call<void*>("FbxProperty_GetString", property)));
                const int sources = Call<int32_t>("FbxProperty_GetSrcObjectCount", property);
                for (int s = 0; s < sources; ++s) {
                    Handle* texture = Call<Handle*>("FbxProperty_GetSrcObject__SWIG_0", property, s);
                    lines.push_back("    texture " + Text(Call<void*>("FbxObject_GetName", texture)) + " " +
                                    Text(Call<void*>("FbxFileTexture_GetFileName", texture)) + " | " +
                                    Text(Call<void*>("FbxFileTexture_GetRelativeFileName", texture)));
                }
            }
        }
        return lines;
    }
};

TEST_F(MediaHost, AnExportWithEmbeddingLeavesTheHostsSceneAsItWas) {
    const std::filesystem::path source = std::filesystem::path(VANTREL_CORPUS) / "a_textured_cube_7500_binary.fbx";
    ASSERT_TRUE(sharedinputs::Present(source));
    Handle* settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", manager, "IOSRoot");
    Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "");
    Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "");
    ASSERT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, source.string().c_str(), -1, settings));
    ASSERT_TRUE(Call<int32_t>("FbxImporter_Import", importer, scene));
    const std::vector<std::string> before = Snapshot(scene);
    ASSERT_GT(before.size(), 1u);

    Call("FbxIOSettings_SetBoolProp", settings, "Export|AdvOptGrp|Fbx|EMBEDDED", true);
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "media-host";
    std::filesystem::create_directories(folder / "elsewhere");
    const std::string target = (folder / "elsewhere" / "cube.fbx").string();
    Handle* exporter = Call<Handle*>("FbxExporter_Create__SWIG_0", manager, "");
    void* registry = Call<void*>("FbxManager_GetIOPluginRegistry", manager);
    const int writer = Call<int32_t>("FbxIOPluginRegistry_FindWriterIDByDescription", registry, "FBX binary (*.fbx)");
    ASSERT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", exporter, target.c_str(), writer, settings));
    ASSERT_TRUE(Call<int32_t>("FbxExporter_Export", exporter, scene))
        << Text(Call<void*>("FbxStatus_GetErrorString", Call<void*>("FbxIOBase_GetStatus", exporter)));
    EXPECT_EQ(Snapshot(scene), before);
    std::filesystem::remove_all(folder);
}

// A file whose pictures are embedded only, copied alone into a folder: two
// imports in a row name the same files, and those files are there; after
// an export to another folder, the written file leads to the same files.
TEST_F(MediaHost, EmbeddedPicturesAreNamedAlikeOnEveryImportAndAfterAnExport) {
    const std::filesystem::path corpus = std::filesystem::path(VANTREL_CORPUS) / "a_textured_cube_7500_binary.fbx";
    ASSERT_TRUE(sharedinputs::Present(corpus));
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "media-host-names";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder / "source");
    std::filesystem::create_directories(folder / "elsewhere");
    const std::filesystem::path source = folder / "source" / corpus.filename();
    std::filesystem::copy_file(corpus, source);
    // The shared inputs are read-only; the copy is ours to remove.
    std::filesystem::permissions(source, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    Handle* settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", manager, "IOSRoot");
    const auto import = [&](const std::filesystem::path& pPath) {
        Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "");
        Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "");
        EXPECT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, pPath.string().c_str(), -1, settings));
        EXPECT_TRUE(Call<int32_t>("FbxImporter_Import", importer, scene));
        // Its file is closed: Windows removes no open file.
        Call<void>("FbxObject_Destroy__SWIG_1", importer);
        return scene;
    };
    const auto textureFiles = [&](Handle* pScene) {
        std::vector<std::string> files;
        for (const std::string& line : Snapshot(pScene))
            if (line.rfind("    texture ", 0) == 0) files.push_back(line.substr(line.find(' ', 12) + 1));
        return files;
    };
    Handle* first = import(source);
    const std::vector<std::string> names = textureFiles(first);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(textureFiles(import(source)), names) << "a second import finds the media folder of the first";
    for (const std::string& name : names) {
        const std::string file = name.substr(0, name.find(" | "));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(std::u8string(file.begin(), file.end())))) << name;
    }

    const std::string target = (folder / "elsewhere" / "cube.fbx").string();
    Handle* exporter = Call<Handle*>("FbxExporter_Create__SWIG_0", manager, "");
    ASSERT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", exporter, target.c_str(), -1, settings));
    ASSERT_TRUE(Call<int32_t>("FbxExporter_Export", exporter, first))
        << Text(Call<void*>("FbxStatus_GetErrorString", Call<void*>("FbxIOBase_GetStatus", exporter)));
    Call<void>("FbxObject_Destroy__SWIG_1", exporter);
    const std::vector<std::string> exported = textureFiles(import(target));
    ASSERT_EQ(exported.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // The same file, named relative to the written file's folder.
        EXPECT_EQ(exported[i].substr(0, exported[i].find(" | ")), names[i].substr(0, names[i].find(" | ")));
        EXPECT_EQ(exported[i].substr(exported[i].find(" | ") + 3).rfind("../source/", 0), 0u) << exported[i];
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

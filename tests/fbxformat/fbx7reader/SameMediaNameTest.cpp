// Several embedded images stored under one name, each with its own
// content and its own texture: every content is extracted to a file of its
// own and every texture points at the file holding its clip's content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "ReaderTestSupport.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using readertest::StartP;
using readertest::WriteObjectRecord;

// The bytes are read in binary mode so that no line-end translation can blur the comparison. A
// file that cannot be opened gives an empty string, which matches none of the contents written
// below.
std::string Text(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The whole round is done once for a binary scene and once for a text one. Clips take ids 100 to
// 104 and textures 200 to 204.
TEST(SameMediaName, EachContentIsExtractedAndEachTextureKeepsItsOwn) {
    constexpr int kImages = 5;
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const fs::path folder = readertest::TempDir() / "same-media-name";
        // The folder is emptied before each round because the last check counts the files on disk,
        // and extracted images left by the round before would be counted too.
        fs::remove_all(folder);
        fs::create_directories(folder);
        auto content = [](int pImage) { return "image number " + std::to_string(pImage); };
        readertest::FileForm form;
        form.mBinary = binary;
        readertest::WriteFbx(folder / "scene.fbx", form, [&](FbxFieldContainer& c) {
            readertest::WriteObjectTypes(c, {"Texture", "Video"});
            StartBlockField(c, "Objects");
            for (int i = 0; i < kImages; ++i) {
                const std::string name = "image" + std::to_string(i);
                // The five clips state the same path and relative name. Only the id, the object
                // name and the content bytes differ, so the stored file name cannot tell them
                // apart.
                WriteObjectRecord(c, "Video", 100 + i, name.c_str(), "Clip", [&](FbxFieldContainer& b) {
                    StartBlockField(b, "Properties70");
                    StartP(b, "Path", "KString", "XRefUrl", "");
                    b.PutString("C:/art/albedo.png");
                    b.FinishField();
                    EndBlockField(b);
                    b.WriteStringField("RelativeFilename", "art/albedo.png");
                    b.StartField("Content");
                    const std::string bytes = content(i);
                    b.PutRawBytes(bytes.data(), int(bytes.size()));
                    b.FinishField();
                });
                WriteObjectRecord(c, "Texture", 200 + i, name.c_str(), "", [&](FbxFieldContainer& b) {
                    b.WriteStringField("FileName", "C:/art/albedo.png");
                    b.WriteStringField("RelativeFilename", "art/albedo.png");
                });
            }
            EndBlockField(c);
            StartBlockField(c, "Connections");
            // Clip 100 + i is the source and texture 200 + i the destination, so texture 203 must
            // end up with the content of clip 103.
            for (int i = 0; i < kImages; ++i) {
                c.StartField("C");
                c.PutString("OO");
                c.PutLong(100 + i);
                c.PutLong(200 + i);
                c.FinishField();
            }
            EndBlockField(c);
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(folder / "scene.fbx", scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_EQ(scene->GetSrcObjectCount<FbxFileTexture>(), kImages);
        std::set<fs::path> files;
        for (int i = 0; i < kImages; ++i) {
            FbxFileTexture* texture = scene->GetSrcObject<FbxFileTexture>(i);
            const std::string name = texture->GetName();
            // The check does not rely on the order in which textures come back: the image number
            // is read from the name. "image3" gives "3", and so the expected content "image number
            // 3".
            ASSERT_EQ(name.rfind("image", 0), 0u) << name;
            const fs::path file = texture->GetFileName();
            EXPECT_EQ(file.parent_path(), folder / "scene.fbm") << name;
            EXPECT_EQ(Text(file), content(std::stoi(name.substr(5)))) << name;
            // The set folds equal paths together, so a size of five proves that no two textures
            // share a file.
            files.insert(file);
        }
        EXPECT_EQ(files.size(), size_t(kImages));
        // Each regular file adds one. This catches surplus extracted files that no texture points
        // at, which the set of paths would not show.
        size_t onDisk = 0;
        for (const auto& entry : fs::directory_iterator(folder / "scene.fbm")) onDisk += entry.is_regular_file();
        EXPECT_EQ(onDisk, size_t(kImages));
    }
}

}  // namespace

// Extracted media and what others left in the folders they go to: a link
// under a media name is never written through, a file the read did not
// make is never replaced in the shared temporary folder, and contents that
// share a stored name each get a file of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"

namespace fs = std::filesystem;

namespace {

fs::path Workspace(const std::string& pName) {
    const fs::path dir = testsupport::TempDir() / "shared-media" / (pName + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string Text(const fs::path& pPath) {
    const std::vector<uint8_t> bytes = testsupport::ReadWholeFile(pPath);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path& pPath, const std::string& pText) {
    testsupport::WriteWholeFile(pPath, pText.data(), pText.size());
}

// A binary file whose fields "M0", "M1", ... each hold one content as a raw value.
void WriteContents(const fs::path& pPath, const std::vector<std::string>& pContents) {
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    c.SetFbx7Mode(true);
    FbxIOFileHeaderInfo info;
    info.mFileVersion = 7400;
    ASSERT_TRUE(c.CreateFile(pPath.string().c_str(), nullptr, true, false, &info));
    for (size_t i = 0; i < pContents.size(); ++i) {
        c.StartField(("M" + std::to_string(i)).c_str());
        c.PutRawBytes(pContents[i].data(), int(pContents[i].size()));
        c.FinishField();
    }
    c.CloseFile();
    ASSERT_FALSE(status.Error()) << status.GetErrorString();
}

struct Extraction {
    bool ok = false;
    bool writtenNow = false;
    fs::path path;
};

Extraction Extract(FbxFieldContainer& c, int pField, const std::string& pStoredName) {
    Extraction result;
    c.RewindBlock();
    if (!c.FindField(("M" + std::to_string(pField)).c_str())) return result;
    FbxString media(pStoredName.c_str()), relative;
    result.ok = c.ExtractEmbeddedFile(media, relative, "", &result.writtenNow);
    result.path = media.Buffer();
    c.CloseField();
    return result;
}

bool Inside(const fs::path& pPath, const fs::path& pFolder) {
    const std::string path = fs::weakly_canonical(pPath).string();
    const std::string folder = fs::weakly_canonical(pFolder).string() + "/";
    return path.compare(0, folder.size(), folder) == 0;
}

// Every entry of the temporary folder whose name starts so, removed.
void RemoveFromTemporaryFolder(const std::string& pStart) {
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().rfind(pStart, 0) == 0) fs::remove_all(entry.path());
}

// Five contents under one stored name give five files, each holding its
// own content; a content met again goes to the file it went to before.
TEST(SharedFolderMedia, EachContentUnderOneStoredNameGetsAFileOfItsOwn) {
    const fs::path dir = Workspace("five");
    const std::vector<std::string> contents = {"one", "two", "three", "four", "five", "three"};
    WriteContents(dir / "scene.fbx", contents);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first read" : "second read of the same file");
        FbxStatus status;
        FbxFieldContainer c(&status, false);
        c.SetFbx7Mode(true);
        ASSERT_TRUE(c.OpenFile((dir / "scene.fbx").string().c_str()));
        std::vector<Extraction> made;
        for (int i = 0; i < int(contents.size()); ++i) made.push_back(Extract(c, i, "C:/art/tex.png"));
        const char* const names[] = {"tex.png", "tex-2.png", "tex-3.png", "tex-4.png", "tex-5.png"};
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(made[i].ok) << i;
            EXPECT_TRUE(made[i].writtenNow) << i;
            EXPECT_EQ(made[i].path, dir / "scene.fbm" / names[i]);
            EXPECT_EQ(Text(made[i].path), contents[i]);
        }
        EXPECT_TRUE(made[5].ok);
        EXPECT_FALSE(made[5].writtenNow) << "the third content again";
        EXPECT_EQ(made[5].path, made[2].path);
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir / "scene.fbm")) files += entry.is_regular_file();
        EXPECT_EQ(files, 5u);
    }
}

#ifndef _WIN32
// The folder beside the file keeps its ways (what the read wrote before is
// written over), but a link planted there under a media name is passed by.
TEST(SharedFolderMedia, ALinkBesideTheFileIsPassedBy) {
    const fs::path dir = Workspace("beside");
    WriteContents(dir / "scene.fbx", {"new art", "plain"});
    WriteText(dir / "victim.txt", "victim");
    fs::create_directories(dir / "scene.fbm");
    fs::create_symlink(dir / "victim.txt", dir / "scene.fbm" / "tex.png");
    WriteText(dir / "scene.fbm" / "plain.png", "old");
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    c.SetFbx7Mode(true);
    ASSERT_TRUE(c.OpenFile((dir / "scene.fbx").string().c_str()));
    const Extraction linked = Extract(c, 0, "tex.png");
    const Extraction plain = Extract(c, 1, "plain.png");
    ASSERT_TRUE(linked.ok && plain.ok);
    EXPECT_EQ(Text(dir / "victim.txt"), "victim");
    EXPECT_TRUE(fs::is_symlink(dir / "scene.fbm" / "tex.png"));
    EXPECT_EQ(linked.path, dir / "scene.fbm" / "tex-2.png");
    EXPECT_EQ(Text(linked.path), "new art");
    EXPECT_EQ(plain.path, dir / "scene.fbm" / "plain.png");
    EXPECT_EQ(Text(plain.path), "plain");
}

// The media folder beside the file cannot be made, so the media go to the
// temporary folder: there nothing that was already there is touched.
TEST(SharedFolderMedia, InTheTemporaryFolderNothingFoundThereIsTouched) {
    enum Planted { eLinkAndFileInside, eFolderIsALink, eFolderIsAFile };
    const struct {
        const char* mName;
        Planted mPlanted;
    } cases[] = {
        {"a link and a file under media names", eLinkAndFileInside},
        {"the media folder a link to another folder", eFolderIsALink},
        {"a file where the media folder goes", eFolderIsAFile},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mName);
        const fs::path dir = Workspace("fallback");
        const std::string unique = "shared-media-" + std::to_string(getpid()) + "-" + std::to_string(int(test.mPlanted));
        RemoveFromTemporaryFolder(unique + ".");
        WriteContents(dir / (unique + ".fbx"), {"art", "more art"});
        // Beside the file a file stands where the media folder would go.
        WriteText(dir / (unique + ".fbm"), "x");
        const fs::path shared = fs::temp_directory_path() / (unique + ".fbm");
        const fs::path victims = dir / "victims";
        fs::create_directories(victims);
        WriteText(victims / "victim.txt", "victim");
        switch (test.mPlanted) {
        case eLinkAndFileInside:
            fs::create_directories(shared);
            fs::create_symlink(victims / "victim.txt", shared / "tex.png");
            WriteText(shared / "other.png", "theirs");
            break;
        case eFolderIsALink: fs::create_directory_symlink(victims, shared); break;
        case eFolderIsAFile: WriteText(shared, "theirs"); break;
        }
        FbxStatus status;
        FbxFieldContainer c(&status, false);
        c.SetFbx7Mode(true);
        ASSERT_TRUE(c.OpenFile((dir / (unique + ".fbx")).string().c_str()));
        const Extraction first = Extract(c, 0, "tex.png");
        const Extraction second = Extract(c, 1, "other.png");
        ASSERT_TRUE(first.ok && second.ok);
        EXPECT_EQ(Text(first.path), "art");
        EXPECT_EQ(Text(second.path), "more art");
        EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess);
        // What was there is as it was.
        EXPECT_EQ(Text(victims / "victim.txt"), "victim");
        size_t inVictims = 0;
        for (const auto& entry : fs::directory_iterator(victims)) inVictims += (void(entry), 1);
        EXPECT_EQ(inVictims, 1u);
        for (const Extraction& e : {first, second}) {
            EXPECT_TRUE(Inside(e.path, fs::temp_directory_path())) << e.path;
            EXPECT_FALSE(Inside(e.path, victims)) << e.path;
        }
        if (test.mPlanted == eLinkAndFileInside) {
            EXPECT_TRUE(fs::is_symlink(shared / "tex.png"));
            EXPECT_EQ(Text(shared / "other.png"), "theirs");
            EXPECT_EQ(first.path, shared / "tex-2.png");
            EXPECT_EQ(second.path, shared / "other-2.png");
        } else {
            // A folder made for this read, for this user alone.
            const fs::path own = first.path.parent_path();
            EXPECT_EQ(second.path.parent_path(), own);
            EXPECT_EQ(own.filename().string().rfind(unique + ".fbm-", 0), 0u) << own;
            EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
            if (test.mPlanted == eFolderIsAFile) {
                EXPECT_EQ(Text(shared), "theirs");
            } else {
                EXPECT_TRUE(fs::is_symlink(shared));
            }
        }
        c.CloseFile();
        RemoveFromTemporaryFolder(unique + ".");
    }
}
#endif

}  // namespace

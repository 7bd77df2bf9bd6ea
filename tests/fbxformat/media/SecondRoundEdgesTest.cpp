// Smaller edges of writing over files and of extracting media, one case
// each in a table: a replaced file keeps its permissions, a file that
// cannot be moved over its target says why, stored media names are cut
// between characters, and media that decode to nothing leave no folder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "WrittenScratch.h"
#include "fbxformat/container/FbxEmbeddedMedia.h"

namespace fs = std::filesystem;

namespace {

using scratch::Text;
using scratch::WriteText;

fs::path Workspace(const std::string& pName) { return scratch::Workspace("edges", pName); }

enum class Writer { eFbx7, eFbx6 };
const Writer kWriters[] = {Writer::eFbx7, Writer::eFbx6};
const char* NameOf(Writer pWriter) { return pWriter == Writer::eFbx7 ? "FBX 7" : "FBX 6"; }

bool Export(const fs::path& pPath, Writer pWriter, FbxStatus& pStatus) {
    return scratch::ExportSmallScene(pPath, pWriter == Writer::eFbx6, pStatus);
}

// Nothing but pKept in the folder: no temporary left beside the target.
void ExpectOnly(const fs::path& pFolder, const std::vector<std::string>& pKept) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(pFolder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> kept = pKept;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names, kept);
}

// A file replaced by each writer keeps the permissions it had.
void KeepsItsPermissions(fs::perms pMode) {
    for (const Writer writer : kWriters) {
        SCOPED_TRACE(NameOf(writer));
        const fs::path dir = Workspace("mode");
        const fs::path path = dir / "d.fbx";
        WriteText(path, "the old file");
        fs::permissions(path, pMode, fs::perm_options::replace);
        FbxStatus status;
        ASSERT_TRUE(Export(path, writer, status)) << status.GetErrorString();
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, pMode);
        EXPECT_TRUE(scratch::ReadsBackSmallScene(path));
        ExpectOnly(dir, {"d.fbx"});
    }
}

// The finished file cannot be moved over the target: the write fails with
// the system's reason, and the target is as it was.
void SaysWhyTheRenameFailed(bool pImmutable) {
    for (const Writer writer : kWriters) {
        SCOPED_TRACE(NameOf(writer));
        const fs::path dir = Workspace("rename");
        const fs::path path = dir / "d.fbx";
        std::string reason = "Is a directory";
        bool immutable = false;
        if (pImmutable) {
            WriteText(path, "the old file");
            // Where the file system keeps no such flag, a folder under the
            // name stands in.
            immutable = std::system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) == 0;
            if (immutable) reason = "Operation not permitted";
        }
        if (!immutable) {
            fs::remove_all(path);
            WriteText(path / "inside.txt", "kept");
        }
        FbxStatus status;
        EXPECT_FALSE(Export(path, writer, status));
        if (immutable) std::system(("chattr -i '" + path.string() + "'").c_str());
        EXPECT_EQ(status.GetCode(), FbxStatus::eFailure);
        EXPECT_EQ(std::string(status.GetErrorString()), "Unable to create file " + path.string() + ": " + reason);
        if (immutable) {
            EXPECT_EQ(Text(path), "the old file");
        } else {
            EXPECT_EQ(Text(path / "inside.txt"), "kept");
        }
        ExpectOnly(dir, {"d.fbx"});
    }
}

// Names of 2-, 3- and 4-byte characters, longer than a stored name may be.
void CutsBetweenCharacters() {
    for (const std::string character : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
        for (const std::string extension : {".png", ""}) {
            std::string stored;
            while (stored.size() < 300) stored += character;
            const std::string safe = FbxSafeMediaFileName("C:/art/" + stored + extension);
            SCOPED_TRACE(safe);
            EXPECT_LE(safe.size(), 200u);
            EXPECT_GE(safe.size(), 200u - character.size() + 1);
            ASSERT_GE(safe.size(), extension.size());
            EXPECT_EQ(safe.substr(safe.size() - extension.size()), extension);
            const std::string stem = safe.substr(0, safe.size() - extension.size());
            EXPECT_EQ(stem.size() % character.size(), 0u);
            for (size_t i = 0; i < stem.size(); i += character.size())
                EXPECT_EQ(stem.substr(i, character.size()), character) << i;
        }
    }
}

// A text file whose clips' contents are Base64 of one and of three
// characters: nothing to write, so no folder is made, and a warning says so.
void UndecodableMediaMakeNoFolder() {
    const fs::path dir = Workspace("undecodable");
    const std::string unique = "undecodable" + std::to_string(getpid());
    const fs::path path = dir / (unique + ".fbx");
    readertest::FileForm form;
    form.mBinary = false;
    readertest::WriteFbx(path, form, [&](FbxFieldContainer& c) {
        readertest::WriteObjectTypes(c, {"Video"});
        readertest::StartBlockField(c, "Objects");
        int64_t id = 100;
        for (const auto& clip : {std::pair{"one.png", "A"}, std::pair{"three.png", "QUJ"}})
            readertest::WriteObjectRecord(c, "Video", id++, clip.first, "Clip", [&](FbxFieldContainer& b) {
                const char* name = clip.first;
                const char* content = clip.second;
                readertest::StartBlockField(b, "Properties70");
                readertest::StartP(b, "Path", "KString", "XRefUrl", "");
                b.PutString(name);
                b.FinishField();
                readertest::EndBlockField(b);
                b.StartField("Content");
                b.PutString(content);
                b.FinishField();
            });
        readertest::EndBlockField(c);
    });
    auto privateFolders = [&] {
        int found = 0;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            found += entry.path().filename().string().rfind(unique + ".fbm", 0) == 0;
        return found;
    };
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_EQ(privateFolders(), 0);
    ExpectOnly(dir, {unique + ".fbx"});
    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidParameter);
    EXPECT_STREQ(result.mStatus.GetErrorString(),
                 "2 embedded media skipped, the first \"one.png\": the stored content decodes to no bytes");
}

TEST(SecondRoundEdges, EachEdgeHoldsItsGround) {
    const struct {
        const char* mName;
        std::function<void()> mCheck;
    } cases[] = {
        {"a private file replaced stays private",
         [] { KeepsItsPermissions(fs::perms::owner_read | fs::perms::owner_write); }},
        {"a read-only file replaced stays read-only",
         [] { KeepsItsPermissions(fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read); }},
        {"a folder under the target's name: the rename's own cause", [] { SaysWhyTheRenameFailed(false); }},
        {"an immutable target: the rename's own cause", [] { SaysWhyTheRenameFailed(true); }},
        {"a stored name cut at 200 bytes keeps whole characters", CutsBetweenCharacters},
        {"media that decode to nothing: no folder, and a warning", UndecodableMediaMakeNoFolder},
    };
    for (const auto& at : cases) {
        SCOPED_TRACE(at.mName);
        at.mCheck();
    }
}

}  // namespace
#endif

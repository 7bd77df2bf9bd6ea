// Smaller edges of writing over files and of extracting media, one case
// each in a table: a replaced file keeps its permissions, a file that
// cannot be moved over its target says why, stored media names are cut
// between characters, and media that decode to nothing or only in part
// leave no folder and are named in a warning.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "WrittenScratch.h"
#include "fbxformat/container/FbxEmbeddedMedia.h"
#include "kit/io/FbxEmbeddedFileCallback.h"
#include "kit/io/FbxImporter.h"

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

// An embedded-media handler that takes every content it is offered.
struct TakingHandler : FbxEmbeddedFileCallback {
    std::map<std::string, std::string> received;
    EState ProvideEmbeddedFile(void*, const char*, const void*&, size_t&) override { return eFailureOrCancel; }
    EState ReceiveEmbeddedFile(void*, const char* pPath, const void* pContent, size_t pSize) override {
        received[pPath] = std::string(static_cast<const char*>(pContent), pSize);
        return eSuccess;
    }
};

// A video whose content of three pieces is spoiled at its first, a middle
// or its last piece by one letter outside the alphabet (text files of both
// versions), or whose last piece is empty (binary files): that video keeps
// its stored path and gets no file, a warning names it and the piece, the
// others are extracted, and no folder is made for it: none when it is the
// only one, and no private folder in the temporary folder either way. An
// embedded-media handler is never handed the spoiled content (an empty last
// piece it gets, as it gets every piece). An empty middle piece adds
// nothing: that content is extracted whole.
void PartlyDecodableMediaAreSkippedAndNamed() {
    const std::vector<std::string> pieces = {"the first piece of the picture", "the middle piece of it",
                                             "and the last piece"};
    const readertest::FileForm text7{false, false, 7500}, text6{false, false, 6100};
    const readertest::FileForm binary7{true, false, 7500}, binary6{true, false, 6100};
    const struct {
        const char* mName;
        readertest::FileForm mForm;
        int mPiece;
        bool mEmpty;  // the piece is empty, else one of its letters is spoiled
    } cases[] = {
        {"FBX 7 text, a bad letter in the first piece", text7, 0, false},
        {"FBX 7 text, a bad letter in the middle piece", text7, 1, false},
        {"FBX 7 text, a bad letter in the last piece", text7, 2, false},
        {"FBX 6 text, a bad letter in the first piece", text6, 0, false},
        {"FBX 6 text, a bad letter in the middle piece", text6, 1, false},
        {"FBX 6 text, a bad letter in the last piece", text6, 2, false},
        {"FBX 7 binary, an empty last piece", binary7, 2, true},
        {"FBX 6 binary, an empty last piece", binary6, 2, true},
        {"FBX 7 binary, an empty middle piece", binary7, 1, true},
        {"FBX 6 text, an empty middle piece", text6, 1, true},
    };
    int round = 0;
    for (const auto& at : cases) {
        for (const bool alone : {false, true}) {
            for (const bool handled : {false, true}) {
                SCOPED_TRACE(std::string(at.mName) + (alone ? ", the only video" : ", beside a good one") +
                             (handled ? ", a handler installed" : ""));
                const fs::path dir = Workspace("partly");
                const std::string unique = "partly" + std::to_string(getpid()) + "-" + std::to_string(round++);
                const fs::path path = dir / (unique + ".fbx");
                scratch::StoredClip spoiled{"spoiled", "art/spoiled.png", pieces, -1};
                if (at.mEmpty) {
                    spoiled.mPieces[at.mPiece].clear();
                } else {
                    spoiled.mSpoiled = at.mPiece;
                }
                std::string whole;
                for (const std::string& piece : spoiled.mPieces) whole += piece;
                std::vector<scratch::StoredClip> clips = {spoiled};
                if (!alone) clips.push_back({"good", "art/good.png", {"good ", "bytes"}, -1});
                scratch::WriteClips(path, at.mForm, clips);
                auto privateFolders = [&] {
                    int found = 0;
                    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
                        found += entry.path().filename().string().rfind(unique + ".fbm", 0) == 0;
                    return found;
                };

                TakingHandler handler;
                readertest::KitSession session;
                FbxScene* scene = FbxScene::Create(session.Manager(), "");
                const auto result = session.Import(path, scene, [&](FbxImporter& pImporter) {
                    if (handled) pImporter.SetEmbeddedFileCallback(&handler);
                });
                ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
                EXPECT_EQ(privateFolders(), 0);
                auto videos = scratch::VideosByName(scene);
                ASSERT_TRUE(videos.count("spoiled"));
                ASSERT_TRUE(alone || videos.count("good"));
                const fs::path media = dir / (unique + ".fbm");
                const bool skipped = !at.mEmpty || (at.mPiece == 2 && !handled);
                if (handled) {
                    ExpectOnly(dir, {unique + ".fbx"});
                    if (!alone) {
                        EXPECT_EQ(handler.received["art/good.png"], "good bytes");
                    }
                } else if (!alone) {
                    EXPECT_EQ(videos["good"]->GetFileName().Buffer(), (media / "good.png").string());
                    EXPECT_EQ(Text(media / "good.png"), "good bytes");
                }
                if (!skipped) {
                    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eSuccess) << result.mStatus.GetErrorString();
                    if (handled) {
                        EXPECT_EQ(handler.received["art/spoiled.png"], whole);
                    } else {
                        EXPECT_EQ(videos["spoiled"]->GetFileName().Buffer(), (media / "spoiled.png").string());
                        EXPECT_EQ(Text(media / "spoiled.png"), whole);
                    }
                    continue;
                }
                const fs::path stored = videos["spoiled"]->GetFileName().Buffer();
                EXPECT_EQ(stored.filename(), "spoiled.png");
                EXPECT_FALSE(fs::exists(stored)) << stored;
                EXPECT_EQ(handler.received.count("art/spoiled.png"), 0u);
                EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidParameter);
                EXPECT_EQ(std::string(result.mStatus.GetErrorString()),
                          "1 embedded media skipped, the first \"art/spoiled.png\": piece " +
                              std::to_string(at.mPiece + 1) + " of 3 of the stored content " +
                              (at.mEmpty ? "is empty" : "does not decode"));
                if (alone) {
                    ExpectOnly(dir, {unique + ".fbx"});
                } else if (!handled) {
                    ExpectOnly(media, {"good.png"});
                }
            }
        }
    }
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
        {"media that decode in part: skipped and named, no folder", PartlyDecodableMediaAreSkippedAndNamed},
    };
    for (const auto& at : cases) {
        SCOPED_TRACE(at.mName);
        at.mCheck();
    }
}

}  // namespace
#endif

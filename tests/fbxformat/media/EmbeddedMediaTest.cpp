// Media embedded into files and extracted into the media folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "fbxformat/container/FbxEmbeddedMedia.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/io/FbxEmbeddedFileCallback.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test.
fs::path Workspace(const std::string& pName) {
    const fs::path dir = testsupport::TempDir() / "media" / pName;
    // Clears what an earlier run left, since the tests check which files exist and which names are
    // taken. Two cases that share a name would wipe each other's files.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<uint8_t> Pattern(size_t pSize, unsigned pSeed) {
    std::vector<uint8_t> bytes(pSize);
    // The first term repeats every 256 bytes; the shift changes the pattern every 512, so
    // neighbouring stretches differ. With seed 7, byte 0 is 7, byte 1 is 138 and byte 512 is 7 ^ 1
    // = 6.
    for (size_t i = 0; i < pSize; ++i) bytes[i] = uint8_t((i * 131 + pSeed) ^ (i >> 9));
    return bytes;
}

// pBody runs between creating and closing the file, so it only has to write fields. A failed
// ASSERT returns from this helper alone; the calling test goes on.
void WriteFbx(const fs::path& pPath, bool pBinary, const std::function<void(FbxFieldContainer&)>& pBody) {
    FbxStatus status;
    FbxFieldContainer container(&status, false);
    container.SetFbx7Mode(true);
    FbxIOFileHeaderInfo info;
    info.mFileVersion = 7400;
    ASSERT_TRUE(container.CreateFile(pPath.string().c_str(), nullptr, pBinary, false, &info));
    pBody(container);
    container.CloseFile();
    ASSERT_EQ(status.GetCode(), FbxStatus::eSuccess) << status.GetErrorString();
}

// pExpected is the answer WriteEmbeddedFile should give. The field is finished either way, so a
// refused medium leaves an empty field and the fields after it can still be written.
void Embed(FbxFieldContainer& pContainer, const char* pField, const fs::path& pMedia, bool pExpected = true) {
    pContainer.StartField(pField);
    EXPECT_EQ(pContainer.WriteEmbeddedFile(pMedia.string().c_str(), nullptr), pExpected);
    pContainer.FinishField();
}

// Extracts the raw values of pField, stored as pStoredName.
struct Extraction {
    // Stays false when the field is not found, as well as when the extraction fails.
    bool ok = false;
    // Tells whether this very call wrote the file; a repeated extraction can succeed with false
    // here.
    bool writtenNow = false;
    std::string path, relative;
};

Extraction Extract(FbxFieldContainer& pContainer, const char* pField, const fs::path& pStoredName) {
    Extraction result;
    // Going back to the start lets a test extract fields in any order, and the same field more
    // than once.
    pContainer.RewindBlock();
    if (!pContainer.FindField(pField)) return result;
    FbxString media(pStoredName.string().c_str());
    FbxString relative;
    // media goes both ways: it enters as the stored name and comes back as the path of the
    // extracted file. relative is only filled in.
    result.ok = pContainer.ExtractEmbeddedFile(media, relative, "", &result.writtenNow);
    result.path = media.Buffer();
    result.relative = relative.Buffer();
    pContainer.CloseField();
    return result;
}

// Resolves links and ".." before comparing, and accepts paths that do not exist yet. The slash at
// the end keeps "scene.fbm2" from counting as inside "scene.fbm"; the folder itself does not count
// either.
bool Inside(const fs::path& pPath, const fs::path& pFolder) {
    const auto path = fs::weakly_canonical(pPath).string();
    const auto folder = fs::weakly_canonical(pFolder).string() + "/";
    return path.compare(0, folder.size(), folder) == 0;
}

TEST(EmbeddedMedia, LargeFileRoundTripsInBothForms) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const fs::path dir = Workspace(binary ? "large-binary" : "large-text");
        // Larger than one copy chunk of 524,288 bytes (in text: many lines).
        const auto content = Pattern(binary ? 1048577 : 20000, 7);
        fs::create_directories(dir / "src");
        testsupport::WriteWholeFile(dir / "src" / "tex.png", content.data(), content.size());
        WriteFbx(dir / "scene.fbx", binary, [&](FbxFieldContainer& c) { Embed(c, "Content", dir / "src" / "tex.png"); });

        FbxStatus status;
        FbxFieldContainer container(&status, false);
        container.SetFbx7Mode(true);
        ASSERT_TRUE(container.OpenFile((dir / "scene.fbx").string().c_str())) << status.GetErrorString();
        const Extraction first = Extract(container, "Content", dir / "src" / "tex.png");
        ASSERT_TRUE(first.ok);
        EXPECT_TRUE(first.writtenNow);
        // The folder takes the scene file's name with ".fbm", and of the stored source path only
        // the file name is kept.
        EXPECT_EQ(fs::path(first.path), dir / "scene.fbm" / "tex.png");
        EXPECT_EQ(first.relative, "scene.fbm/tex.png");
        EXPECT_EQ(testsupport::ReadWholeFile(first.path), content);
        EXPECT_TRUE(container.HasExtractedMedia());
        // The same stored media again: nothing written, the same place.
        const Extraction again = Extract(container, "Content", dir / "src" / "tex.png");
        EXPECT_TRUE(again.ok);
        EXPECT_FALSE(again.writtenNow);
        EXPECT_EQ(again.path, first.path);
    }
}

TEST(EmbeddedMedia, SameFileIsStoredOnceAndSameNamesGetTheirOwnFolders) {
    const fs::path dir = Workspace("names");
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    const auto a1 = Pattern(3000, 1), a2 = Pattern(4000, 2);
    testsupport::WriteWholeFile(dir / "one" / "a.png", a1.data(), a1.size());
    testsupport::WriteWholeFile(dir / "two" / "a.png", a2.data(), a2.size());
    WriteFbx(dir / "scene.fbx", true, [&](FbxFieldContainer& c) {
        Embed(c, "First", dir / "one" / "a.png");
        // The path was embedded just before, so this call succeeds but adds no bytes: below, the
        // field is there with no values.
        Embed(c, "Again", dir / "one" / "a.png");
        Embed(c, "Second", dir / "two" / "a.png");
        // A missing file embeds nothing.
        Embed(c, "Missing", dir / "none.png", false);
    });

    FbxStatus status;
    FbxFieldContainer container(&status, false);
    container.SetFbx7Mode(true);
    ASSERT_TRUE(container.OpenFile((dir / "scene.fbx").string().c_str()));
    ASSERT_TRUE(container.FindField("Again"));
    EXPECT_EQ(container.GetValueCount(), 0);
    container.CloseField();
    // The order matters: the first extraction takes the plain name "a.png", which pushes the
    // second into the sub-folder "1". Declarators in one declaration are initialised from left to
    // right.
    const Extraction first = Extract(container, "First", dir / "one" / "a.png"),
                     second = Extract(container, "Second", dir / "two" / "a.png");
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(fs::path(first.path), dir / "scene.fbm" / "a.png");
    EXPECT_EQ(fs::path(second.path), dir / "scene.fbm" / "1" / "a.png");
    // Both files are compared only after both extractions, so the second overwriting the first
    // would show.
    EXPECT_EQ(testsupport::ReadWholeFile(first.path), a1);
    EXPECT_EQ(testsupport::ReadWholeFile(second.path), a2);
}

TEST(EmbeddedMedia, HostileStoredNamesStayInsideTheMediaFolder) {
    const fs::path dir = Workspace("hostile");
    const auto content = Pattern(100, 3);
    fs::create_directories(dir / "deep" / "src");
    // The scene sits one level down in "deep", so a name that climbs out of that folder would
    // leave something in the workspace, where the listing at the end looks.
    testsupport::WriteWholeFile(dir / "deep" / "src" / "m.bin", content.data(), content.size());
    // Steps to the parent, absolute paths, drive letters, names that are empty or only dots,
    // Windows device names, control characters, and trailing dots and spaces. One stored content
    // is extracted again under each of them.
    const char* const names[] = {"../x",       "a/../../b",   "/abs/olute/y", "C:\\windows\\z.png", "C:w.png",
                                 "",           "..",          ".",            "CON",                "lpt1.txt",
                                 "a\nb\x01.png", "..\\..\\up", "dir/",        "trailing. . "};
    WriteFbx(dir / "deep" / "scene.fbx", true, [&](FbxFieldContainer& c) {
        c.StartField("Content");
        EXPECT_TRUE(c.WriteEmbeddedFile((dir / "deep" / "src" / "m.bin").string().c_str(), nullptr));
        c.FinishField();
    });
    FbxStatus status;
    FbxFieldContainer container(&status, false);
    container.SetFbx7Mode(true);
    ASSERT_TRUE(container.OpenFile((dir / "deep" / "scene.fbx").string().c_str()));
    const fs::path mediaFolder = dir / "deep" / "scene.fbm";
    for (const char* name : names) {
        SCOPED_TRACE(std::string("stored name '") + name + "'");
        const Extraction e = Extract(container, "Content", name);
        ASSERT_TRUE(e.ok);
        EXPECT_TRUE(Inside(e.path, mediaFolder)) << e.path;
        EXPECT_EQ(testsupport::ReadWholeFile(e.path), content);
        const std::string file = fs::path(e.path).filename().string();
        EXPECT_NE(file, "..");
        EXPECT_EQ(file.find_first_of(":\\\n\x01"), std::string::npos);
    }
    // Nothing appeared beside the media folder or above it.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "deep");
    for (const auto& entry : fs::directory_iterator(dir / "deep"))
        EXPECT_TRUE(entry.path().filename() == "src" || entry.path().filename() == "scene.fbx" ||
                    entry.path().filename() == "scene.fbm")
            << entry.path();
}

// Only the part after the last slash or backslash counts, so "x/" is as empty as "" and both
// become "media". "C:z.png" has no separator, so its colon turns into an underscore. Device names
// get an underscore in front, even with an extension, and dots and spaces at the end are dropped.
TEST(EmbeddedMedia, SafeNames) {
    const struct {
        const char *stored, *safe;
    } cases[] = {{"../x", "x"},           {"a/../../b", "b"},        {"C:\\d\\z.png", "z.png"}, {"C:z.png", "C_z.png"},
                 {"", "media"},           {"..", "media"},           {"CON", "_CON"},           {"com3.tx", "_com3.tx"},
                 {"a<b>?.png", "a_b__.png"}, {"name. ", "name"},     {"ok.png", "ok.png"},      {"x/", "media"}};
    for (const auto& c : cases) EXPECT_EQ(FbxSafeMediaFileName(c.stored), c.safe) << c.stored;
}

TEST(EmbeddedMedia, UnwritableMediaFolderFallsBackToTheTemporaryFolder) {
    const fs::path dir = Workspace("fallback");
    const auto content = Pattern(500, 4);
    testsupport::WriteWholeFile(dir / "m.bin", content.data(), content.size());
    // The fallback folder is made in the temporary folder that all processes share; the process id
    // keeps two runs of this test apart.
    const std::string unique = "fallback" + std::to_string(::getpid());
    WriteFbx(dir / (unique + ".fbx"), true, [&](FbxFieldContainer& c) { Embed(c, "Content", dir / "m.bin"); });
    // A file where the media folder would go: the folder cannot be made.
    testsupport::WriteWholeFile(dir / (unique + ".fbm"), "x", 1);
    FbxStatus status;
    FbxFieldContainer container(&status, false);
    container.SetFbx7Mode(true);
    ASSERT_TRUE(container.OpenFile((dir / (unique + ".fbx")).string().c_str()));
    const Extraction e = Extract(container, "Content", dir / "m.bin");
    ASSERT_TRUE(e.ok);
    EXPECT_TRUE(Inside(e.path, fs::temp_directory_path())) << e.path;
    EXPECT_EQ(testsupport::ReadWholeFile(e.path), content);
    // Falling back is no error: the caller learns the new place from the returned path alone.
    EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess);
    // This folder lies outside the workspace, so no later Workspace call would clear it.
    fs::remove_all(fs::temp_directory_path() / (unique + ".fbm"));
}

// Plays the application's side in both directions and gives the same answer in each. The content
// it provides is a pointer into its own vector, so the object must outlive the write that uses it.
// Received bytes are copied, to be compared after the call, and are recorded whatever the answer
// is.
struct RecordingCallback : FbxEmbeddedFileCallback {
    EState answer = eSuccess;
    std::vector<uint8_t> provided = {1, 2, 3, 4, 5};
    std::vector<uint8_t> received;
    EState ProvideEmbeddedFile(void*, const char*, const void*& pContent, size_t& pSize) override {
        pContent = provided.data();
        pSize = provided.size();
        return answer;
    }
    EState ReceiveEmbeddedFile(void*, const char*, const void* pContent, size_t pSize) override {
        received.assign(static_cast<const uint8_t*>(pContent), static_cast<const uint8_t*>(pContent) + pSize);
        return answer;
    }
};

TEST(EmbeddedMedia, CallbackAnswersDecideWhoMovesTheBytes) {
    using E = FbxEmbeddedFileCallback;
    // With eSuccess the callback's five bytes are embedded and handed back, and no file is
    // written. With eFileNotHandled the container reads m.bin itself and writes the extracted file
    // itself. With eFailureOrCancel embedding already fails.
    const struct {
        E::EState answer;
        bool embedded, extracted, onDisk;
    } cases[] = {{E::eSuccess, true, true, false}, {E::eFileNotHandled, true, true, true},
                 {E::eFailureOrCancel, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Each answer gets its own folder, because the last check asks whether scene.fbm/m.bin
        // exists and must not see another case's file.
        const fs::path dir = Workspace("callback" + std::to_string(int(c.answer)));
        const auto onDisk = Pattern(64, 5);
        testsupport::WriteWholeFile(dir / "m.bin", onDisk.data(), onDisk.size());
        RecordingCallback callback;
        callback.answer = c.answer;
        WriteFbx(dir / "scene.fbx", true, [&](FbxFieldContainer& container) {
            container.SetEmbeddedFileCallback(&callback);
            Embed(container, "Content", dir / "m.bin", c.embedded);
        });
        // Nothing was embedded, so there is nothing to extract.
        if (!c.embedded) continue;
        FbxStatus status;
        FbxFieldContainer container(&status, false);
        container.SetFbx7Mode(true);
        container.SetEmbeddedFileCallback(&callback);
        ASSERT_TRUE(container.OpenFile((dir / "scene.fbx").string().c_str()));
        const Extraction e = Extract(container, "Content", dir / "m.bin");
        EXPECT_EQ(e.ok, c.extracted);
        // The callback is offered the content even when it answers eFileNotHandled, so it then
        // holds the 64 bytes of m.bin.
        const auto expected = c.answer == E::eSuccess ? callback.provided : onDisk;
        EXPECT_EQ(callback.received, expected);
        EXPECT_EQ(fs::exists(dir / "scene.fbm" / "m.bin"), c.onDisk);
    }
}

TEST(MediaPaths, NamesAndHashes) {
    EXPECT_STREQ(FbxFieldContainer::MediaFolderHashText("abc").Buffer(), "24D0127");
    // The same hash as for "abc": the case of the letters makes no difference.
    EXPECT_STREQ(FbxFieldContainer::MediaFolderHashText("ABC").Buffer(), "24D0127");
    FbxStatus status;
    FbxFieldContainer container(&status, false);
    // An "fbx" extension, in capitals too, is replaced by "tmp". Any other extension stays and
    // ".tmp" is added, so "scene.obj" becomes "scene.obj.tmp".
    const struct {
        const char *path, *temporary;
    } cases[] = {{"scene", "scene.tmp"}, {"scene.obj", "scene.obj.tmp"}, {"a/scene.FBX", "a/scene.tmp"}};
    for (const auto& c : cases) EXPECT_STREQ(container.MakeTemporaryFileName(c.path), c.temporary);
}

TEST(MediaPaths, ReplaceWithTemporaryFileKeepsTheOldFileUntilTheNewOneIsThere) {
    const fs::path dir = Workspace("replace");
    FbxStatus status;
    FbxFieldContainer container(&status, false);
    const std::string target = (dir / "scene.fbx").string();
    testsupport::WriteWholeFile(target, "old", 3);
    // Starts as all zeros, so it is an empty text until a call writes into it. The size goes along
    // with each call.
    char message[260] = {};
    // No new file: the old one stays and the caller hears why.
    fs::remove(dir / "scene.tmp");
    EXPECT_TRUE(container.ReplaceWithTemporaryFile(target.c_str(), message, sizeof message));
    EXPECT_EQ(testsupport::ReadWholeFile(target).size(), 3u);
    testsupport::WriteWholeFile(dir / "scene.tmp", "new!", 4);
    // The new file was written as scene.tmp, the temporary name that belongs to scene.fbx. The
    // sizes tell the files apart: 3 bytes is the old one, 4 the new one.
    EXPECT_TRUE(container.ReplaceWithTemporaryFile(target.c_str(), message, sizeof message));
    EXPECT_EQ(testsupport::ReadWholeFile(target).size(), 4u);
    EXPECT_FALSE(fs::exists(dir / "scene.tmp"));
    const std::string missing = (dir / "other.fbx").string();
    // Neither other.fbx nor other.tmp exists. In the three calls here the result is true when a
    // file stands under the target name afterwards, even if it is the old one, and false when none
    // does.
    EXPECT_FALSE(container.ReplaceWithTemporaryFile(missing.c_str(), message, sizeof message));
    EXPECT_NE(std::string(message).find("Failed at renaming the new saved"), std::string::npos);
}

}  // namespace

// What our FBX 6 writer puts where: the layout of its text form as an
// independent Python reader finds it, the summary section of binary files,
// the forms of the FBX 6 entries, password locks, the write's announcements,
// and what a failed write leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

#include "Fbx6Written.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxLibrary.h"
#include "kit/core/FbxObjectMetaData.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"

namespace {

namespace fs = std::filesystem;

// Builds the scene that most of these tests write: a small node tree, a document info with a title
// and a picture, and two objects that are no nodes. The scene is made through the session's
// manager, so the session has to stay alive for as long as a caller uses the returned pointer.
FbxScene* SmallScene(readertest::KitSession& pSession, int pNodes = 3) {
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "Layout");
    FbxNode* parent = scene->GetRootNode();
    for (int i = 0; i < pNodes; ++i) {
        FbxNode* node = FbxNode::Create(scene, ("Node " + std::to_string(i)).c_str());
        parent->AddChild(node);
        // Odd nodes become the parent of what follows, which gives siblings as well as depth. With
        // the default of three, Node 0 and Node 1 hang under the root and Node 2 under Node 1;
        // with forty the chain is twenty parents deep.
        if (i % 2) parent = node;
    }
    FbxDocumentInfo* info = FbxDocumentInfo::Create(pSession.Manager(), "Info");
    info->mTitle = "A title";
    FbxThumbnail* thumbnail = FbxThumbnail::Create(pSession.Manager(), "Picture");
    thumbnail->SetSize(FbxThumbnail::e64x64);
    // Three bytes for each of the 64 by 64 pixels, 12288 in all, to agree with the size code set
    // above.
    std::vector<uint8_t> pixels(64 * 64 * 3);
    // The cast wraps at 256, so index 37 gives 259 - 256 = 3. As 7 is odd, the pattern repeats
    // only after 256 bytes, and a picture read back shifted by a few bytes would not compare
    // equal.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    thumbnail->SetThumbnailImage(pixels.data(), static_cast<int>(pixels.size()));
    info->AttachThumbnail(thumbnail);
    scene->SetDocumentInfo(info);
    FbxGenericNode::Create(scene, "Generic");
    // A kind without an object writer of its own: a plain object.
    FbxObjectMetaData::Create(scene, "Notes");
    return scene;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, so a comparison with known content fails on it instead of throwing.
std::string ReadAll(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The section count the file's own table states.
int SectionCount(const fs::path& pPath) {
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    // The answer for a file that does not open is -1, which matches no count a test expects, so
    // the caller's comparison fails without a check of its own.
    if (!c.OpenFile(pPath.string().c_str())) return -1;
    const int count = c.GetSectionCount();
    c.CloseFile();
    return count;
}

TEST(WrittenLayout, AnIndependentReaderFindsSectionsAndKindsInOrder) {
    const std::string python = VANTREL_PYTHON;
    // A missing interpreter fails the test rather than skipping it, so a run without the
    // independent check cannot pass unnoticed.
    ASSERT_FALSE(python.empty()) << "python3 is needed: run scripts/install-deps";
    readertest::KitSession session;
    FbxScene* scene = SmallScene(session);
    // The same scene goes out once per target version, each time to a file named after the target.
    for (const char* target : {"FBX201000", "FBX200900v7"}) {
        SCOPED_TRACE(target);
        const fs::path path = readertest::TempDir() / (std::string("layout_") + target + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, FbxWriterV6::eASCII, target);
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        const std::string output = (readertest::TempDir() / "layout.txt").string();
        // The paths are quoted because they may hold spaces. The names after the file are
        // arguments for the script, and its error stream goes to the same output file, so a script
        // that breaks off also leaves its message for the check below.
        const std::string command = "\"" + python + "\" \"" + FBX6_LAYOUT_SCRIPT + "\" \"" + path.string() +
                                    "\" Model SceneInfo GenericNode GlobalSettings ObjectMetaData > \"" + output + "\" 2>&1";
        const int code = std::system(command.c_str());
        EXPECT_EQ(code, 0) << ReadAll(output);
    }
}

TEST(WrittenLayout, OnlyPlainBinaryFilesHaveASummary) {
    readertest::KitSession session;
    FbxScene* scene = SmallScene(session);
    // The binary form is expected to have two sections, the second being the summary; the text and
    // encrypted forms have one.
    const struct {
        int mMode;
        int mSections;
    } cases[] = {{FbxWriterV6::eBinary, 2}, {FbxWriterV6::eASCII, 1}, {FbxWriterV6::eEncrypted, 1}};
    for (const auto& form : cases) {
        SCOPED_TRACE(form.mMode);
        const fs::path path = readertest::TempDir() / ("summary_" + std::to_string(form.mMode) + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, form.mMode, "");
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        EXPECT_EQ(SectionCount(path), form.mSections);
    }
}

TEST(WrittenFailure, AFolderThatIsMissingCannotHoldTheFile) {
    readertest::KitSession session;
    const fs::path path = readertest::TempDir() / "no such folder" / "scene.fbx";
    // The folder is absent on purpose. The write has to stop when it creates the file, and the
    // last check makes sure that it did not create the folder to help itself.
    const written6::Result written = written6::Write(session, SmallScene(session), path, FbxWriterV6::eBinary, "");
    EXPECT_FALSE(written.mOk);
    EXPECT_NE(std::string(written.mStatus.GetErrorString()).find("Unable to create file"), std::string::npos)
        << written.mStatus.GetErrorString();
    EXPECT_FALSE(fs::exists(path.parent_path()));
}

#ifndef _WIN32
TEST(WrittenFailure, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    using written6::FileSizeLimit;
    readertest::KitSession session;
    // Forty nodes instead of three, so that both forms grow past the 4096 bytes allowed below and
    // the write breaks off partway.
    FbxScene* scene = SmallScene(session, 40);
    // A document inside the scene with a node of its own. The checks in the loop need an object
    // that belongs to the library and not to the scene, to show that a write that stops midway
    // leaves its name and owner unchanged.
    FbxLibrary* library = FbxLibrary::Create(scene, "Parts");
    FbxNode* crate = FbxNode::Create(library, "Crate");
    const fs::path folder = readertest::TempDir() / "failed write";
    // Leftovers of an earlier run would be counted as stray files at the end, so the folder starts
    // empty.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path kept = folder / "kept.fbx";
    const fs::path fresh = folder / "fresh.fbx";
    {
        // The inner block closes the stream, so the text is on disk before the first write tries
        // to replace it.
        std::ofstream out(kept, std::ios::binary);
        out << "the user's file";
    }
    for (const int mode : {FbxWriterV6::eBinary, FbxWriterV6::eASCII}) {
        // One target that exists and one that does not, in both modes: four failing writes in a
        // row on the same scene. The kept file's content is compared after the last of them, so
        // damage by any one would show.
        for (const fs::path& path : {kept, fresh}) {
            SCOPED_TRACE(path.filename().string() + " " + std::to_string(mode));
            written6::Result written;
            {
                // The limit holds for this block alone. The result is declared outside it, so the
                // checks and their messages run after the limit has ended.
                FileSizeLimit limit(4096);
                written = written6::Write(session, scene, path, mode, "");
            }
            EXPECT_FALSE(written.mOk);
            // The whole message is compared, so it has to name the target the caller asked for and
            // not some file used on the way.
            EXPECT_EQ(std::string(written.mStatus.GetErrorString()), "Out of disk space while writing " + path.string());
            // The root and the library's objects are as after a good write.
            EXPECT_STREQ(scene->GetRootNode()->GetName(), "RootNode");
            EXPECT_STREQ(crate->GetName(), "Crate");
            EXPECT_EQ(crate->OwningDocument(), library);
            EXPECT_FALSE(scene->IsMember(crate));
        }
    }
    EXPECT_EQ(ReadAll(kept), "the user's file");
    EXPECT_FALSE(fs::exists(fresh));
    int entries = 0;
    // The comparison adds 1 for an entry other than kept.fbx and 0 for that file itself, so the
    // sum is the number of strays.
    for (const auto& entry : fs::directory_iterator(folder)) entries += entry.path() != kept;
    EXPECT_EQ(entries, 0) << "nothing written beside the target stays";

    // Without the limit the same write replaces the file.
    const written6::Result written = written6::Write(session, scene, kept, FbxWriterV6::eBinary, "");
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    EXPECT_NE(ReadAll(kept), "the user's file");
}
#endif

}  // namespace

namespace {

// The FBX 6 entries of the exporter, by their description index: binary,
// text and enciphered files of version 6100.
TEST(WrittenEntries, EachFbx6EntryWritesItsForm) {
    readertest::KitSession session;
    FbxScene* scene = SmallScene(session);
    // Enciphered files are a kind of binary file, so entry 5 expects both flags, while entry 4,
    // the text form, expects neither.
    const struct {
        int mEntry;
        bool mBinary, mEnciphered;
    } entries[] = {{3, true, false}, {4, false, false}, {5, true, true}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.mEntry);
        const fs::path path = readertest::TempDir() / ("entry_" + std::to_string(entry.mEntry) + ".fbx");
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(path.string().c_str(), entry.mEntry, session.Settings()));
        const bool exported = exporter->Export(scene);
        EXPECT_TRUE(exported) << exporter->GetStatus().GetErrorString();
        // The exporter goes before the file is opened again, so the checks read a finished file.
        exporter->Destroy();
        FbxStatus status;
        FbxFieldContainer c(&status, false);
        ASSERT_TRUE(c.OpenFile(path.string().c_str())) << status.GetErrorString();
        // The container is asked first, which tests the form on disk apart from what the importer
        // makes of it.
        EXPECT_EQ(c.GetFileVersion(), 6100);
        EXPECT_EQ(c.IsBinary(), entry.mBinary);
        EXPECT_EQ(c.IsEncrypted(), entry.mEnciphered);
        c.CloseFile();
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        // Both counts are taken the same way from a whole scene, so whatever one includes, such as
        // the root, the other includes too.
        EXPECT_EQ(back->GetNodeCount(), scene->GetNodeCount());
        ASSERT_NE(back->GetDocumentInfo(), nullptr);
        EXPECT_STREQ(back->GetDocumentInfo()->mTitle.Buffer(), "A title");
        const FbxThumbnail* picture = scene->GetDocumentInfo()->GetSceneThumbnail();
        const FbxThumbnail* pictureBack = back->GetDocumentInfo()->GetSceneThumbnail();
        ASSERT_NE(pictureBack, nullptr);
        EXPECT_EQ(pictureBack->SizeCode(), picture->SizeCode());
        // This has to stop the test on a mismatch: the comparison below walks both buffers by the
        // length of the picture read back and would run past the end of a shorter original.
        ASSERT_EQ(pictureBack->PixelByteCount(), picture->PixelByteCount());
        EXPECT_TRUE(std::equal(pictureBack->PixelData(), pictureBack->PixelData() + pictureBack->PixelByteCount(),
                               picture->PixelData()));
        EXPECT_NE(back->FindSrcObject("Notes"), nullptr);
    }
}

}  // namespace

namespace {

// A document that is no scene has no version 5 settings and no summary;
// its nodes are models all the same.
TEST(WrittenLayout, ADocumentThatIsNoSceneHasNoSceneSections) {
    readertest::KitSession session;
    // The node is created straight in the document; there is no root node and no document info
    // here.
    FbxDocument* document = FbxDocument::Create(session.Manager(), "Shelf");
    FbxNode::Create(document, "Item");
    const fs::path path = readertest::TempDir() / "document.fbx";
    const written6::Result written = written6::Write(session, document, path, FbxWriterV6::eBinary, "");
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    // The mode is binary, for which a scene gets two sections, so the single one shows that the
    // summary depends on the kind of document too.
    EXPECT_EQ(SectionCount(path), 1);
    const written::Record file = written6::ReadFile(path);
    EXPECT_EQ(file.Child("Version5"), nullptr);
    EXPECT_NE(written6::Object(file, "Model", "Model::Item"), nullptr);
    EXPECT_EQ(file.Child("Objects")->Child("GlobalSettings"), nullptr);
}

// A password locks binary files; the reader opens them with it alone.
TEST(WrittenLayout, APasswordLocksBinaryFiles) {
    readertest::KitSession session;
    FbxScene* scene = SmallScene(session);
    // The lock takes both settings, the switch and the text. They stay in the session, so the last
    // part of the test has only to blank the text.
    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Password_Enable", true);
    session.Settings()->SetStringProp("Export|AdvOptGrp|Fbx|Password", "open sesame");
    // The text form gets the same settings, to show that they do not lock it.
    for (const int mode : {FbxWriterV6::eBinary, FbxWriterV6::eASCII}) {
        SCOPED_TRACE(mode);
        const fs::path path = readertest::TempDir() / ("locked_" + std::to_string(mode) + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, mode, "");
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        FbxStatus status;
        FbxFieldContainer c(&status, false);
        ASSERT_TRUE(c.OpenFile(path.string().c_str()));
        EXPECT_EQ(c.IsPasswordLocked(), mode == FbxWriterV6::eBinary);
        c.CloseFile();
        for (const char* password : {"wrong", "open sesame"}) {
            session.Settings()->SetStringProp("Import|AdvOptGrp|FileFormat|Fbx|Password", password);
            FbxScene* back = FbxScene::Create(session.Manager(), "");
            const auto read = session.Import(path, back);
            // A text file opens with either password. A binary file opens only with the right one,
            // so of the four imports one is expected to fail.
            const bool opens = mode != FbxWriterV6::eBinary || std::string(password) == "open sesame";
            EXPECT_EQ(read.mImported, opens) << password;
        }
    }
    // Enabled with a blank password: no lock.
    session.Settings()->SetStringProp("Export|AdvOptGrp|Fbx|Password", "");
    const fs::path path = readertest::TempDir() / "unlocked.fbx";
    ASSERT_TRUE(written6::Write(session, scene, path, FbxWriterV6::eBinary, "").mOk);
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    ASSERT_TRUE(c.OpenFile(path.string().c_str()));
    EXPECT_FALSE(c.IsPasswordLocked());
    c.CloseFile();
}

// Answering false asks the exporter to stop, so the export ends at the first progress report.
bool CancelAtOnce(void*, float, const char*) { return false; }

TEST(WrittenFailure, ACancelledExportAnswersFalseAndLeavesNoFile) {
    readertest::KitSession session;
    FbxScene* scene = SmallScene(session);
    const fs::path path = readertest::TempDir() / "cancelled.fbx";
    // A file left by an earlier run would make the final check fail although this export wrote
    // nothing.
    fs::remove(path);
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    ASSERT_TRUE(exporter->Initialize(path.string().c_str(), 3, session.Settings()));
    // The callback has to be in place before the export starts; the null pointer is the caller's
    // data, which the callback ignores.
    exporter->SetProgressCallback(&CancelAtOnce, nullptr);
    EXPECT_FALSE(exporter->Export(scene));
    EXPECT_NE(std::string(exporter->GetStatus().GetErrorString()).find("cancel"), std::string::npos)
        << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace

namespace {

// A work array that would count beyond what the file's 32-bit counts hold
// fails the write with its own message.
TEST(WrittenFailure, AWorkArrayBeyondThe32BitRangeFailsTheWrite) {
    // The container and the engine get separate statuses, so the message checked at the end can
    // come only from the engine. The container opens no file.
    FbxStatus fileStatus, status;
    FbxFieldContainer c(&fileStatus, false);
    FbxWriterV6Engine engine(c, status, {});
    std::vector<int> work(10);
    // The second argument is how much to add, not the new size: 10 and 5 make 15.
    EXPECT_TRUE(engine.GrowIntArray(work, 5));
    EXPECT_EQ(work.size(), 15u);
    EXPECT_TRUE(engine.Check());
    // Adding 2147483648 would pass the largest signed 32-bit count, 2147483647. The shift is done
    // in 64 bits because in a plain int it would overflow. The array keeps its 15 elements, so a
    // refusal leaves it untouched.
    EXPECT_FALSE(engine.GrowIntArray(work, int64_t(1) << 31));
    EXPECT_EQ(work.size(), 15u);
    // The failure stays with the engine: a later check answers false although the array itself is
    // still usable.
    EXPECT_FALSE(engine.Check());
    EXPECT_NE(std::string(status.GetErrorString()).find("32-bit"), std::string::npos) << status.GetErrorString();
}

}  // namespace

namespace {

// Filled by the two listeners below through their untyped pointer. Both add to the list, so its
// order is the order of the announcements; the locale is noted by the first one alone.
struct ExportSeen {
    std::vector<std::string> mEvents;
    std::string mLocale;
};

// The event arrives untyped, so the cast is right only if the function is registered for the
// matching event id.
void NotePre(void* pSeen, int, const void* pEvent) {
    auto* seen = static_cast<ExportSeen*>(pSeen);
    seen->mEvents.push_back(std::string("pre ") + static_cast<const FbxEventPreExport*>(pEvent)->mDocument->GetName());
    // A null name asks for the current locale without changing it. The answer is copied because a
    // later call may overwrite the library's buffer.
    seen->mLocale = std::setlocale(LC_NUMERIC, nullptr);
}

void NotePost(void* pSeen, int, const void* pEvent) {
    static_cast<ExportSeen*>(pSeen)->mEvents.push_back(
        std::string("post ") + static_cast<const FbxEventPostExport*>(pEvent)->mDocument->GetName());
}

// The manager hears of the write before and after it, numbers go out in
// the C locale, and a writer without a target writes the newest FBX 6 one.
TEST(WrittenLayout, TheWriteIsAnnouncedAndRunsInTheCLocale) {
    // The test needs a locale in force beforehand. The first choice has a name different from C,
    // so the name noted during the write tells whether the writer switched.
    const char* other = std::setlocale(LC_NUMERIC, "C.utf8");
    if (!other) other = std::setlocale(LC_NUMERIC, "POSIX");
    ASSERT_NE(other, nullptr);
    const std::string outside = std::setlocale(LC_NUMERIC, nullptr);
    readertest::KitSession session;
    ExportSeen seen;
    session.Manager()->GetEventEmitter().AddListener(FbxEventPreExport::Id, &NotePre, &seen);
    session.Manager()->GetEventEmitter().AddListener(FbxEventPostExport::Id, &NotePost, &seen);
    FbxScene* scene = SmallScene(session);
    const fs::path path = readertest::TempDir() / "announced.fbx";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    FbxStatus status;
    {
        // The writer is used directly, not through an export call, and gets no target version, so
        // the one it reports is its own choice. The block ends the writer before the exporter it
        // refers to is destroyed.
        FbxWriterV6 writer(*session.Manager(), *exporter, 3, status);
        ASSERT_TRUE(writer.CreateByName(path.string().c_str()));
        EXPECT_TRUE(writer.WriteDocument(scene)) << status.GetErrorString();
        EXPECT_STREQ(writer.GetTargetVersion().Buffer(), "FBX201000");
        EXPECT_EQ(exporter->GetFileHeaderInfo()->mFileVersion, 6100);
    }
    exporter->Destroy();
    // Comparing the whole list checks the order and also that each announcement came once.
    EXPECT_EQ(seen.mEvents, (std::vector<std::string>{"pre Layout", "post Layout"}));
    EXPECT_EQ(seen.mLocale, "C");
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), outside);
    // The locale belongs to the process, so it is set back for the tests that run after this one.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

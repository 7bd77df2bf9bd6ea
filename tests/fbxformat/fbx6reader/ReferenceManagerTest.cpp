// While an FBX 6 read runs, the container places media through the
// manager's reference manager; afterwards it has its own back.
#include <gtest/gtest.h>

#include "Fbx6Fixture.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxReferenceManager.h"

namespace {

constexpr readertest::FileForm kAscii{false, false, 6100};

// Carries the container under test into the listener, which receives only an untyped pointer, and
// collects what the listener saw. The pointers are compared by address and not owned.
struct Watch {
    const FbxFieldContainer* mContainer = nullptr;
    std::vector<const FbxReferenceManager*> mSeen;
};

// A referenced document is announced in the middle of the read.
void NoteReferenceManager(void* pWatch, int, const void*) {
    auto* watch = static_cast<Watch*>(pWatch);
    // Sampled during the callback because the installed manager is replaced again by the time the
    // read returns.
    watch->mSeen.push_back(watch->mContainer->GetReferenceManager());
}

TEST(Fbx6ReferenceManager, TheManagersIsInstalledForTheReadAndTheContainersRestoredAfter) {
    const auto path = readertest::TempDir() / "reference-manager6.fbx";
    readertest::WriteFbx(path, kAscii, [&](FbxFieldContainer& c) {
        // The reference entry is what makes the read announce a document; the listener depends on
        // that event to look at the container mid-read.
        readertest::StartBlockField(c, "References");
        c.StartField("FilePathUrl");
        c.PutString("parts/wheel.fbx");
        c.StartBlock();
        c.WriteStringField("ObjectType", "Scene");
        c.FinishBlock();
        c.FinishField();
        readertest::EndBlockField(c);
    });
    // Both starting states matter: a container without a reference manager must end with null
    // again, and one with its own must get that same object back.
    for (const bool withOwn : {false, true}) {
        SCOPED_TRACE(withOwn);
        readertest::KitSession session;
        // Declared before the container so that it outlives it, since the container is handed its
        // address.
        FbxReferenceManager own;
        FbxStatus containerStatus;
        FbxFieldContainer c(&containerStatus, false);
        ASSERT_TRUE(c.OpenFile(path.string().c_str()));
        if (withOwn) c.SetReferenceManager(&own);
        Watch watch;
        watch.mContainer = &c;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        scene->AddListener(FbxEventReferencedDocument::Id, &NoteReferenceManager, &watch);
        FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
        FbxStatus status;
        {
            // The inner scope destroys the reader before the container is checked, so the
            // expectations below hold for the state left after its destructor too.
            FbxReaderV6 reader(*session.Manager(), *importer, 0, status);
            reader.SetOptionSettings(session.Settings());
            EXPECT_TRUE(reader.ReadDocumentFrom(scene, &c)) << status.GetErrorString();
        }
        // Stops the test before the element is indexed, and also fails if the event fired more
        // than once.
        ASSERT_EQ(watch.mSeen.size(), 1u);
        EXPECT_EQ(watch.mSeen[0], &session.Manager()->GetReferenceManager());
        EXPECT_EQ(c.GetReferenceManager(), withOwn ? &own : nullptr);
        importer->Destroy();
        c.CloseFile();
    }
}

// Follows one name through unset, set and set again, with a second name to show that entries are
// independent: setting EmbeddedFileProject leaves TemporaryFileProject answering as before. The
// last line covers a null name, which must still give a string that can be compared.
TEST(Fbx6ReferenceManager, ProjectFoldersAnswerByName) {
    FbxReferenceManager references;
    EXPECT_STREQ(references.GetProjectPath("EmbeddedFileProject").Buffer(), "");
    references.SetProjectPath("EmbeddedFileProject", "/tmp/media");
    EXPECT_STREQ(references.GetProjectPath("EmbeddedFileProject").Buffer(), "/tmp/media");
    EXPECT_STREQ(references.GetProjectPath("TemporaryFileProject").Buffer(), "");
    references.SetProjectPath("EmbeddedFileProject", "");
    EXPECT_STREQ(references.GetProjectPath("EmbeddedFileProject").Buffer(), "");
    EXPECT_STREQ(references.GetProjectPath(nullptr).Buffer(), "");
}

}  // namespace

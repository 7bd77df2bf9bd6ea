// The frame around a document read, per generation: the container lent and
// given back, the manager's reference manager in it only while the read
// lasts, the main section opened once, the import events and the numeric
// locale where the generation has them.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "fbxformat/common/FbxReadAhead.h"
#include "fbxformat/common/FbxReadFrame.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/StringStream.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/io/FbxReferenceManager.h"
#include "kit/scene/FbxScene.h"

namespace {

// Puts an FbxReadFrame around small in-memory text files, once per row of generations, and checks
// what it changes and puts back. Constructing the frame makes a container the active one and,
// where the row says so, sends the pre-import event and lends the manager's reference manager.
// Open then readies the main section or keeps the caller's place, Finish passes on the read's
// result and sends the post-import event, and once the frame is gone the earlier state is back.
// The fixture owns what the reader refers to, so it must outlive the frame.
struct Generation {
    const char* mName;
    const FbxReadFrameDialect* mDialect;
    bool mEvents;         // pre- and post-import events sent
    bool mReferences;     // the manager's reference manager lent
    bool mOwnLocale;      // the read itself runs in the "C" numeric locale
};

// The flags are the expected results. The names matter too: they become the test names, and
// MajorOf takes the file version from their fourth character.
const Generation kGenerations[] = {
    {"Fbx7", &kFbx7ReadFrame, true, true, false},
    {"Fbx6", &kFbx6ReadFrame, true, true, true},
    {"Fbx5", &kFbx5ReadFrame, false, false, false},
};

struct Heard {
    int mPre = 0;
    int mPost = 0;
    std::string mLocaleAtPre;
};

void HearPre(void* pHeard, int, const void*) {
    auto* heard = static_cast<Heard*>(pHeard);
    ++heard->mPre;
    // With a null locale this only queries. The name is copied, because a later setlocale call may
    // overwrite the returned text.
    heard->mLocaleAtPre = std::setlocale(LC_NUMERIC, nullptr);
}

void HearPost(void* pHeard, int, const void*) { ++static_cast<Heard*>(pHeard)->mPost; }

// A small text file of the given generation's version, opened without its
// main section, as the readers open files.
struct OpenFile {
    explicit OpenFile(int pMajor) {
        // For 6 the first line reads "; FBX 6.1.0 project file". The nested Model is what later
        // shows whether a read stands inside the Objects block or at the top.
        mStream.mBytes = "; FBX " + std::to_string(pMajor) + ".1.0 project file\nObjects: {\n\tModel: \"A\" {\n\t}\n}\n";
        mContainer.SetFbx7Mode(pMajor == 7);
        mOpened = mContainer.OpenStream(&mStream, nullptr, nullptr, false, false);
    }
    // The order of these members counts: the container is given the address of the status and
    // reads from the stream, so both are declared first and destroyed after it.
    FbxStatus mStatus;
    testsupport::StringStream mStream;
    FbxFieldContainer mContainer{&mStatus, false};
    bool mOpened = false;
};

class ReadFrame : public ::testing::TestWithParam<Generation> {
protected:
    ReadFrame() {
        // The address of mHeard is what the listeners get back as their first argument.
        mManager->GetEventEmitter().AddListener(FbxEventPreImport::Id, &HearPre, &mHeard);
        mManager->GetEventEmitter().AddListener(FbxEventPostImport::Id, &HearPost, &mHeard);
    }
    ~ReadFrame() override { mManager->Destroy(); }

    FbxReadFrameReader Reader(FbxFieldContainer* pOwn) {
        // The reader refers to the fixture's mActive, so the tests can watch the frame switch the
        // active container. A null pOwn stands for a reader without an open file.
        return {mActive, pOwn, *mManager, mStatus, nullptr, nullptr};
    }

    FbxManager* mManager = FbxManager::Create();
    FbxScene* mScene = FbxScene::Create(mManager, "");
    FbxFieldContainer* mActive = nullptr;
    FbxStatus mStatus;
    Heard mHeard;
};

// "Fbx7" gives '7' - '0' = 7, so a version of two digits wouldn't fit.
int MajorOf(const Generation& pGeneration) { return pGeneration.mName[3] - '0'; }

TEST_P(ReadFrame, LendsTheContainerAndSendsWhatItsGenerationSends) {
    const Generation& row = GetParam();
    OpenFile file(MajorOf(row));
    ASSERT_TRUE(file.mOpened) << file.mStatus.GetErrorString();
    // Chosen so that a switch to "C" shows up by name. A failed setlocale returns null and leaves
    // the locale as it was, so the second name can be tried.
    const char* outside = std::setlocale(LC_NUMERIC, "C.utf8");
    if (!outside) outside = std::setlocale(LC_NUMERIC, "POSIX");
    ASSERT_NE(outside, nullptr);
    // Read back after setting, since the library may report a locale under another name than the
    // one asked for.
    const std::string outsideLocale = std::setlocale(LC_NUMERIC, nullptr);
    FbxReferenceManager* const ownReferences = file.mContainer.GetReferenceManager();
    {
        FbxReadFrame frame(*row.mDialect, Reader(&file.mContainer), *mScene, nullptr);
        EXPECT_EQ(mActive, &file.mContainer);
        EXPECT_EQ(mHeard.mPre, row.mEvents ? 1 : 0);
        if (row.mEvents) {
            // Shows that the generation with its own locale has switched before its listeners are
            // called, while the other one still sends the event in the outside locale.
            EXPECT_EQ(mHeard.mLocaleAtPre, row.mOwnLocale ? "C" : outsideLocale);
        }
        EXPECT_EQ(file.mContainer.GetReferenceManager(),
                  row.mReferences ? &mManager->GetReferenceManager() : ownReferences);
        ASSERT_TRUE(frame.Open());
        EXPECT_EQ(file.mContainer.GetSectionIndex(), 0);
        EXPECT_TRUE(file.mContainer.FindField("Objects"));
        EXPECT_TRUE(frame.Finish(true));
        // Checked while the frame still exists, so it is Finish that sends the event, not the
        // destructor.
        EXPECT_EQ(mHeard.mPost, row.mEvents ? 1 : 0);
    }
    EXPECT_EQ(file.mContainer.GetReferenceManager(), ownReferences);
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), outsideLocale);
    // The locale belongs to the process; later tests start from "C" again.
    std::setlocale(LC_NUMERIC, "C");
}

TEST_P(ReadFrame, ASectionLeftOpenIsRewoundNotOpenedAgain) {
    const Generation& row = GetParam();
    OpenFile file(MajorOf(row));
    ASSERT_TRUE(file.mOpened);
    // A read ahead left the section open, its cursor past the objects.
    ASSERT_TRUE(FbxOpenMainSectionOnce(file.mContainer));
    ASSERT_TRUE(file.mContainer.FindField("Objects"));
    file.mContainer.CloseField();
    // Fails because the search goes on from the cursor, which is already past the single Objects
    // field.
    ASSERT_FALSE(file.mContainer.FindField("Objects"));
    ASSERT_TRUE(FbxOpenMainSectionOnce(file.mContainer));
    ASSERT_TRUE(file.mContainer.FindField("Objects"));
    file.mContainer.CloseField();

    // The cursor is past Objects once more, so finding it after Open shows that the frame rewound
    // the section.
    FbxReadFrame frame(*row.mDialect, Reader(&file.mContainer), *mScene, nullptr);
    ASSERT_TRUE(frame.Open());
    EXPECT_TRUE(file.mContainer.FindField("Objects"));
    EXPECT_TRUE(frame.Finish(true));
}

TEST_P(ReadFrame, ANestedReadGoesOnFromItsCallersBlockAndGivesTheOwnContainerBack) {
    const Generation& row = GetParam();
    OpenFile own(MajorOf(row));
    OpenFile given(MajorOf(row));
    ASSERT_TRUE(own.mOpened && given.mOpened);
    mActive = &own.mContainer;
    // Puts the given container where a caller would be in the middle of its read, inside the
    // Objects block.
    ASSERT_TRUE(given.mContainer.OpenMainSection());
    ASSERT_TRUE(given.mContainer.FindField("Objects"));
    ASSERT_TRUE(given.mContainer.EnterBlock());
    bool callersLayout = false;
    {
        FbxReadFrame frame(*row.mDialect, Reader(&own.mContainer), *mScene, &given.mContainer);
        EXPECT_EQ(mActive, &given.mContainer);
        // The callback is told whether the container is the caller's. It captures nothing and gets
        // its target through the pointer passed as the second argument.
        ASSERT_TRUE(frame.Open([](void* pSeen, bool pCallers) { *static_cast<bool*>(pSeen) = pCallers; },
                               &callersLayout));
        // Still inside the caller's block.
        EXPECT_TRUE(given.mContainer.FindField("Model"));
        EXPECT_TRUE(frame.Finish(true));
    }
    EXPECT_TRUE(callersLayout);
    // The own container, active before the nested read, is active again.
    EXPECT_EQ(mActive, &own.mContainer);
}

TEST_P(ReadFrame, WithoutAFileTheReadSaysSoAndNothingIsLent) {
    const Generation& row = GetParam();
    // Neither an own nor a given container, so there is nothing to lend.
    FbxReadFrame frame(*row.mDialect, Reader(nullptr), *mScene, nullptr);
    EXPECT_FALSE(frame.Open());
    EXPECT_EQ(mStatus.GetCode(), FbxStatus::eFailure);
    EXPECT_STREQ(mStatus.GetErrorString(), "File not opened");
    EXPECT_FALSE(frame.Finish(false));
    // Holds for the generations with events as well: a read that never opened sends no post-import
    // event.
    EXPECT_EQ(mHeard.mPost, 0);
}

INSTANTIATE_TEST_SUITE_P(Generations, ReadFrame, ::testing::ValuesIn(kGenerations),
                         [](const ::testing::TestParamInfo<Generation>& pInfo) { return pInfo.param.mName; });

}  // namespace

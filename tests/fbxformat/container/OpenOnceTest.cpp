// What lets one import read a file's header once and open its main section
// once: a container that takes the record width the header states, an extra
// section opened beside the open main one, and the counts of both.
#include <gtest/gtest.h>

#include <vector>

#include "ContainerTestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a complete file holding a single top-level integer field, so a reader that gets 42 back
// has read the file's records and not just its header.
Bytes SmallFile(int pVersion, bool pBinary) {
    return testsupport::WriteToMemory({pVersion, pBinary}, [](FbxFieldContainer& w) { w.WriteIntField("Answer", 42); });
}

TEST(RecordWidthFromHeader, EitherContainerReadsEitherWidthWithOneHeaderRead) {
    // Binary records have 64-bit header words from version 7500 on and 32-bit ones before it, so
    // the list holds two versions of each width.
    for (const int version : {7100, 7400, 7500, 7700}) {
        for (const bool binary : {true, false}) {
            // The width given to the constructor is right for one pass and wrong for the other: a
            // 7400 binary file read with true has to be brought back to narrow records by its
            // header.
            for (const bool wideAtFirst : {false, true}) {
                const Bytes file = SmallFile(version, binary);
                FbxStatus status;
                FbxFieldContainer r(&status, wideAtFirst);
                r.SetFbx7Mode(true);
                // Has to come before the open, since the open is what reads the header.
                r.SetRecordWidthFromHeader(true);
                // The counts belong to the class, not to one container, and keep growing, so only
                // differences from a snapshot mean anything. The file is written before the
                // snapshot, which keeps the writer's own activity out of them.
                const FbxContainerReadCounts before = FbxFieldContainer::ReadCounts();
                ASSERT_TRUE(testsupport::OpenFromMemory(r, file))
                    << version << (binary ? " binary" : " ASCII") << ": " << status.GetErrorString();
                EXPECT_EQ(FbxFieldContainer::ReadCounts().mHeaderReads - before.mHeaderReads, 1) << version;
                EXPECT_EQ(FbxFieldContainer::ReadCounts().mMainSectionOpens - before.mMainSectionOpens, 1) << version;
                EXPECT_EQ(r.GetFileVersion(), version);
                EXPECT_EQ(r.ReadIntField("Answer"), 42) << version << (binary ? " binary" : " ASCII");
            }
        }
    }
    // Without the option a container of the other width still refuses.
    FbxStatus status;
    FbxFieldContainer narrow(&status, false);
    narrow.SetFbx7Mode(true);
    EXPECT_FALSE(testsupport::OpenFromMemory(narrow, SmallFile(7500, true)));
}

// A main section with a password and a nested block, and an extra section
// of its own.
Bytes FileWithExtraSection() {
    Bytes file = testsupport::WriteToMemory({7400, true}, [](FbxFieldContainer& w) {
        // A failed ASSERT here leaves only the lambda; the function around it goes on with
        // whatever was written.
        ASSERT_TRUE(w.WritePasswordField("secret"));
        w.StartField("Outer");
        w.StartBlock();
        w.WriteIntField("First", 1);
        w.WriteIntField("Second", 2);
        w.FinishBlock();
        w.FinishField();
    });
    FbxStatus status;
    FbxFieldContainer w(&status, false);
    w.SetFbx7Mode(true);
    w.SetCreationTime(testsupport::FixedTime());
    EXPECT_TRUE(testsupport::OpenFromMemory(w, file));
    EXPECT_TRUE(w.CanAppendSection()) << "a binary file held in memory takes a section";
    // The open leaves the main section open; it is closed before the new one is appended.
    w.CloseSection();
    EXPECT_TRUE(w.AppendSection(false));
    w.WriteStringField("Extra", "beside");
    const Bytes out = testsupport::CloseToBytes(w);
    // Checked after the file is closed, so that an error raised while closing shows as well.
    EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess) << status.GetErrorString();
    return out;
}

TEST(ExtraSectionBesideMain, TheMainSectionComesBackAsItWas) {
    const Bytes file = FileWithExtraSection();
    FbxStatus status;
    FbxFieldContainer r(&status, false);
    r.SetFbx7Mode(true);
    // Taken after the file is built, because FileWithExtraSection opens a container on it too and
    // would add to the counts.
    const FbxContainerReadCounts before = FbxFieldContainer::ReadCounts();
    ASSERT_TRUE(testsupport::OpenFromMemory(r, file)) << status.GetErrorString();
    ASSERT_EQ(r.GetExtraSectionCount(), 1);
    ASSERT_TRUE(r.IsPasswordLocked());
    ASSERT_TRUE(r.FindField("Outer"));
    ASSERT_TRUE(r.EnterBlock());
    // Only the first of the two fields is read, which leaves the main section partway through a
    // block when the extra one opens.
    EXPECT_EQ(r.ReadIntField("First"), 1);

    ASSERT_TRUE(r.OpenExtraSection(0)) << status.GetErrorString();
    // Index 0 is the main section and -1 means none is open, so extra section 0 reports 1.
    EXPECT_EQ(r.GetSectionIndex(), 1);
    EXPECT_FALSE(r.IsPasswordLocked()) << "the extra section has no password of its own";
    EXPECT_STREQ(r.ReadStringField("Extra"), "beside");
    EXPECT_FALSE(r.OpenMainSection()) << "one extra section at a time, and the main one waits";
    EXPECT_FALSE(r.OpenExtraSection(0));
    // Closes the extra section alone; the main one becomes current again without being reopened,
    // as the open count below confirms.
    r.CloseSection();

    EXPECT_EQ(r.GetSectionIndex(), 0);
    EXPECT_TRUE(r.IsPasswordLocked());
    // "Second" exists only inside "Outer", so reading 2 without another FindField or EnterBlock
    // shows that the position was kept.
    EXPECT_EQ(r.ReadIntField("Second"), 2) << "still in the block entered before";
    r.ExitBlock();
    r.CloseField();
    // The lock state came back with the section, and the password still opens it after the detour.
    EXPECT_TRUE(r.UnlockWithPassword("secret"));
    EXPECT_EQ(FbxFieldContainer::ReadCounts().mMainSectionOpens - before.mMainSectionOpens, 1);
    EXPECT_EQ(FbxFieldContainer::ReadCounts().mHeaderReads - before.mHeaderReads, 1);

    // Closed for good, the sections open one at a time as before.
    r.CloseSection();
    EXPECT_EQ(r.GetSectionIndex(), -1);
    // With no main section waiting behind it, closing this one leads to -1, where the earlier
    // close led back to 0.
    ASSERT_TRUE(r.OpenExtraSection(0));
    EXPECT_STREQ(r.ReadStringField("Extra"), "beside");
    r.CloseSection();
    EXPECT_EQ(r.GetSectionIndex(), -1);
}

TEST(ExtraSectionBesideMain, OnlyFilesThatTakeASectionCanAppendOne) {
    struct Case {
        const char* what;
        bool binary;
        bool takes;
    } cases[] = {{"binary in memory", true, true}, {"ASCII in memory", false, false}};
    // Both files are version 7400 and open successfully, so the differing answers come from the
    // format alone.
    for (const Case& c : cases) {
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(r, SmallFile(7400, c.binary))) << c.what;
        EXPECT_EQ(r.CanAppendSection(), c.takes) << c.what;
    }
    FbxStatus status;
    FbxFieldContainer closed(&status, false);
    EXPECT_FALSE(closed.CanAppendSection()) << "no file open";
}

}  // namespace

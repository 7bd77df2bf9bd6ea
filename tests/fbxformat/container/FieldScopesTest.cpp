// The scoped field and block helpers: they make the same calls a writer or
// reader would balance by hand, and end what they began on every way out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"

namespace {

using testsupport::WriteOptions;

// Two occurrences of "A", the second with a block holding "Inner", and a
// field after them: every nesting a writer meets.
void WriteByHand(FbxFieldContainer& c) {
    c.WriteIntField("A", 1);
    c.StartField("A");
    c.PutInt(2);
    c.StartBlock();
    c.StartField("Inner");
    c.PutString("deep");
    c.StartBlock();
    c.WriteIntField("Leaf", 3);
    c.FinishBlock();
    c.FinishField();
    c.WriteIntField("Count", 4);
    c.FinishBlock();
    c.FinishField();
    c.StartField("Empty");
    c.StartBlock();
    c.FinishBlock();
    c.FinishField();
    c.WriteIntField("After", 5);
}

// The second "A"'s block, through scopes.
void WriteSecondABlock(FbxFieldContainer& c) {
    FbxBlockWriteScope aBlock(c);
    {
        FbxFieldWriteScope inner(c, "Inner");
        c.PutString("deep");
        FbxBlockWriteScope innerBlock(c);
        c.WriteIntField("Leaf", 3);
    }
    c.WriteIntField("Count", 4);
}

// The records after the second "A", through scopes.
void WriteTailThroughScopes(FbxFieldContainer& c) {
    {
        FbxFieldWriteScope empty(c, "Empty");
        FbxBlockWriteScope emptyBlock(c);
    }
    c.WriteIntField("After", 5);
}

void WriteThroughScopes(FbxFieldContainer& c) {
    c.WriteIntField("A", 1);
    {
        FbxFieldWriteScope a(c, "A");
        c.PutInt(2);
        WriteSecondABlock(c);
    }
    WriteTailThroughScopes(c);
}

// Starts the second "A" and its value for the caller, as an object header
// does; pDecline answers an empty scope instead, having written nothing.
FbxFieldWriteScope StartSecondA(FbxFieldContainer& c, bool pDecline) {
    if (pDecline) return {};
    FbxFieldWriteScope a(c, "A");
    c.PutInt(2);
    return a;
}

// WriteByHand's records again, the second "A" through a scope handed back
// from a routine, with a declined record between that leaves no trace.
void WriteThroughHandedScopes(FbxFieldContainer& c) {
    c.WriteIntField("A", 1);
    EXPECT_FALSE(StartSecondA(c, true));
    if (const FbxFieldWriteScope a = StartSecondA(c, false))
        WriteSecondABlock(c);
    else
        ADD_FAILURE() << "a started field answered an empty scope";
    WriteTailThroughScopes(c);
}

struct FormCase {
    const char* name;
    WriteOptions options;
};

class FieldWriteScopes : public ::testing::TestWithParam<FormCase> {};

// The scoped writer's bytes are the balanced calls' bytes.
void ExpectBytesOfBalancedCalls(const WriteOptions& pOptions, void (*pScopedWriter)(FbxFieldContainer&)) {
    FbxStatus byHandStatus, scopedStatus;
    const std::vector<uint8_t> byHand = testsupport::WriteToMemory(pOptions, WriteByHand, &byHandStatus);
    const std::vector<uint8_t> scoped = testsupport::WriteToMemory(pOptions, pScopedWriter, &scopedStatus);
    ASSERT_FALSE(byHandStatus.Error()) << byHandStatus.GetErrorString();
    ASSERT_FALSE(scopedStatus.Error()) << scopedStatus.GetErrorString();
    ASSERT_FALSE(byHand.empty());
    EXPECT_EQ(scoped, byHand);
}

TEST_P(FieldWriteScopes, WriteTheSameBytesAsBalancedCalls) {
    ExpectBytesOfBalancedCalls(GetParam().options, WriteThroughScopes);
}

TEST_P(FieldWriteScopes, AScopeHandedOnFinishesOnceAndAnEmptyOneNothing) {
    ExpectBytesOfBalancedCalls(GetParam().options, WriteThroughHandedScopes);
}

INSTANTIATE_TEST_SUITE_P(Forms, FieldWriteScopes,
                         ::testing::Values(FormCase{"Binary7400", {7400, true, false, true}},
                                           FormCase{"Binary7500", {7500, true, false, true}},
                                           FormCase{"Ascii7400", {7400, false, false, true}},
                                           FormCase{"Binary6100", {6100, true, false, false}},
                                           FormCase{"Ascii6100", {6100, false, false, false}}),
                         [](const ::testing::TestParamInfo<FormCase>& pInfo) { return pInfo.param.name; });

class FieldReadScopes : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint8_t> bytes = testsupport::WriteToMemory({}, WriteByHand);
        ASSERT_FALSE(bytes.empty());
        reader.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(reader, bytes)) << status.GetErrorString();
    }

    // Reads the second "A" down to its leaf and leaves early, as a reader
    // does on a value it cannot use; answers the leaf's value.
    int LeaveFromTheLeaf() {
        FbxFieldContainer& c = reader;
        FbxFieldReadScope first(c, "A");
        if (!first) return -1;
        c.CloseField();  // on to the occurrence that has the block
        FbxFieldReadScope second(c, "A");
        if (!second) return -2;
        FbxBlockReadScope block(c);
        if (!block) return -3;
        FbxFieldReadScope inner(c, "Inner");
        if (!inner) return -4;
        FbxBlockReadScope innerBlock(c);
        if (!innerBlock) return -5;
        return c.ReadIntField("Leaf", -6);
    }

    FbxStatus status;
    FbxFieldContainer reader{&status, false};
};

TEST_F(FieldReadScopes, AnEarlyReturnLeavesTheReaderInTheParentBlock) {
    EXPECT_EQ(LeaveFromTheLeaf(), 3);
    // Back at the top: its fields are found, the nested ones are not.
    EXPECT_EQ(reader.ReadIntField("After", 0), 5);
    EXPECT_FALSE(reader.FindField("Leaf"));
    EXPECT_FALSE(reader.FindField("Count"));
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
}

TEST_F(FieldReadScopes, ClosingMovesToTheNextOccurrence) {
    {
        FbxFieldReadScope a(reader, "A");
        ASSERT_TRUE(a);
        EXPECT_EQ(reader.NextInt(), 1);
    }
    FbxFieldReadScope a(reader, "A");
    ASSERT_TRUE(a);
    EXPECT_EQ(reader.NextInt(), 2);
}

TEST_F(FieldReadScopes, CloseAndFindChooseWhenTheFieldIsClosed) {
    FbxFieldContainer& c = reader;
    {
        FbxFieldReadScope first(c, "A");
        ASSERT_TRUE(first);
        EXPECT_EQ(c.NextInt(), 1);
        first.Close();
        EXPECT_FALSE(first);
        // Closed once, early: the next lookup meets the second occurrence,
        // and neither scope's end closes it again.
        FbxFieldReadScope later(c);
        EXPECT_FALSE(later);
        ASSERT_TRUE(later.Find("A"));
        EXPECT_EQ(c.NextInt(), 2);
        // A lookup that fails leaves nothing to close.
        EXPECT_FALSE(later.Find("Missing"));
        EXPECT_FALSE(later);
    }
    // The second "A" was closed by the failed lookup: a lookup of "A" is at
    // its third occurrence, which is none.
    EXPECT_FALSE(c.FindField("A"));
    {
        // An occurrence named: the first again.
        FbxFieldReadScope again(c);
        ASSERT_TRUE(again.Find("A", 0));
        EXPECT_EQ(c.NextInt(), 1);
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
}

TEST_F(FieldReadScopes, WhatWasNotFoundOrEnteredIsNotClosedOrLeft) {
    FbxFieldContainer& c = reader;
    ASSERT_TRUE(c.FindField("A"));
    {
        FbxFieldReadScope missing(c, "Missing");
        EXPECT_FALSE(missing);
    }
    // "A" is still the current field, at its first occurrence.
    EXPECT_EQ(c.NextInt(), 1);
    {
        // The first "A" has no block: nothing is entered, so nothing is left.
        FbxBlockReadScope none(c);
        EXPECT_FALSE(none);
    }
    c.CloseField();
    ASSERT_TRUE(c.FindField("A"));
    FbxBlockReadScope block(c);
    ASSERT_TRUE(block);
    {
        FbxFieldReadScope count(c, "Count");
        ASSERT_TRUE(count);
        FbxBlockReadScope none(c);
        EXPECT_FALSE(none);
    }
    // Still inside the second "A": its own fields are found, the top's not.
    EXPECT_TRUE(c.FindField("Inner"));
    EXPECT_FALSE(c.FindField("After"));
}

}  // namespace

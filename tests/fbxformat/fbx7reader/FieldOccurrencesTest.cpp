// The walk over every record of one name that the reader's sections use:
// the name is found whatever the case of its letters, the records come in
// file order, a walk stops when told, and a full walk leaves the field past
// its last record as a walk that finds it by name each time does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "fbxformat/fbx7/reader/FbxFieldOccurrences.h"

namespace {

// "Alpha" 1, "beta" 10, "Alpha" 2, "beta" 20, "Alpha" 3 at the top level.
void WriteRecords(const std::filesystem::path& pPath, const readertest::FileForm& pForm) {
    readertest::WriteFbx(pPath, pForm, [](FbxFieldContainer& c) {
        for (int i = 1; i <= 3; ++i) {
            c.WriteIntField("Alpha", i);
            if (i < 3) c.WriteIntField("beta", i * 10);
        }
    });
}

struct Walk {
    const char* mName;  // as the reader asks for it
    int mStopAfter;     // records read before the walk is told to stop; 0: never
    std::vector<int> mExpected;
};

TEST(FieldOccurrences, NamesAnyCaseRecordsInOrderAndStops) {
    const Walk walks[] = {
        {"Alpha", 0, {1, 2, 3}}, {"ALPHA", 0, {1, 2, 3}}, {"alpha", 2, {1, 2}},
        {"Beta", 0, {10, 20}},   {"gamma", 0, {}},        {"Alph", 0, {}},
    };
    for (const bool binary : {true, false}) {
        const auto path = readertest::TempDir() / "occurrences.fbx";
        WriteRecords(path, {binary, false, 7500});
        for (const Walk& walk : walks) {
            SCOPED_TRACE(std::string(binary ? "binary " : "ascii ") + walk.mName);
            FbxStatus status;
            FbxFieldContainer c(&status, true);
            c.SetFbx7Mode(true);
            ASSERT_TRUE(c.OpenFile(path.string().c_str())) << status.GetErrorString();
            const int index = c.GetFieldIndex(walk.mName);
            if (walk.mExpected.empty()) {
                EXPECT_EQ(index, -1);
                EXPECT_FALSE(c.FindField(walk.mName)) << "the index and a search by name disagree";
            } else {
                ASSERT_GE(index, 0);
                EXPECT_TRUE(std::string(c.GetFieldName(index)) == "Alpha" || std::string(c.GetFieldName(index)) == "beta");
            }
            std::vector<int> read;
            FbxReadEachOccurrence(c, index, [&] {
                read.push_back(c.NextInt());
                return walk.mStopAfter == 0 || int(read.size()) < walk.mStopAfter;
            });
            EXPECT_EQ(read, walk.mExpected);
            // Past a full walk a search by name finds nothing more; a stopped
            // walk leaves the next record.
            if (walk.mStopAfter > 0) {
                ASSERT_TRUE(c.FindField(walk.mName));
                EXPECT_EQ(c.NextInt(), walk.mExpected.back() + 1);
                c.CloseField();
            } else if (!walk.mExpected.empty()) {
                EXPECT_FALSE(c.FindField(walk.mName));
            }
        }
    }
}

}  // namespace

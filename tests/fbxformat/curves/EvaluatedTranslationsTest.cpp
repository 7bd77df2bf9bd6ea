// Animated local translations of the corpus files against tables made by an
// independent reader: for each animated node, its local translation at times
// across the first animation stack and past its end, as the authoring tools
// evaluate the curves (tangent kinds, automatic slopes and their biases,
// weights, velocities, extrapolation and its repetitions).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "ReaderTestSupport.h"
#include "ReferenceSamples.h"
#include "SharedInputs.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/scene/FbxNode.h"

namespace {

using referencesamples::Row;

struct Table {
    const char* mName;
    const char* mFolder;  // of its files, in the corpus
    int mRows;
    size_t mFiles;
};

// The first covers every animated file of the corpus, the second the files
// of curves/, which show the forms of automatic tangents and repetition;
// a shorter table would check less without saying so.
const Table kTables[] = {
    {"evaluated-translations.tsv", "", 968, 52},
    {"evaluated-curves.tsv", "curves/", 306, 6},
};

TEST(EvaluatedTranslations, EveryAnimatedNodeMovesAsTheToolsShowIt) {
    for (const Table& table : kTables) {
        SCOPED_TRACE(table.mName);
        const std::string path = std::string(VANTREL_REFERENCE_DIR "/") + table.mName;
        ASSERT_TRUE(sharedinputs::Present(path));
        int rowCount = 0;
        const auto rows = referencesamples::ReadTable(path, rowCount);
        EXPECT_EQ(rowCount, table.mRows);
        EXPECT_EQ(rows.size(), table.mFiles);

        std::set<std::string> disagreeing;
        int agreeing = 0, steps = 0;
        double largest = 0;
        int largestLine = 0;
        for (const auto& [file, fileRows] : rows) {
            SCOPED_TRACE(file);
            const auto filePath = sharedinputs::CorpusFile(std::string(table.mFolder) + file);
            ASSERT_TRUE(sharedinputs::Present(filePath));
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(filePath, scene);
            ASSERT_TRUE(result.mInitialized && result.mImported) << result.mStatus.GetErrorString();
            ASSERT_GT(scene->GetSrcObjectCount<FbxAnimStack>(), 0);
            FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(0);
            scene->SetCurrentAnimationStack(stack);
            const std::vector<FbxTime> times = referencesamples::SampleTimes(*stack, fileRows, &steps);
            for (size_t r = 0; r < fileRows.size(); ++r) {
                const Row& row = fileRows[r];
                FbxNode* node = scene->GetRootNode()->FindChild(row.mNode.c_str());
                ASSERT_NE(node, nullptr) << "line " << row.mLine << ": no node " << row.mNode;
                const FbxVector4 translation = node->EvaluateLocalTransform(times[r]).GetT();
                bool agrees = true;
                for (int axis = 0; axis < 3; ++axis) {
                    const double error = referencesamples::RelativeError(translation[axis], row.mTranslation[axis]);
                    if (error > largest) largest = error, largestLine = row.mLine;
                    if (error <= 1e-4) continue;
                    agrees = false;
                    disagreeing.insert(file);
                    ADD_FAILURE() << "line " << row.mLine << ": " << row.mNode << " at " << row.mSeconds << " s, axis "
                                  << "xyz"[axis] << ": " << translation[axis] << " where the tools give "
                                  << row.mTranslation[axis];
                }
                agreeing += agrees;
            }
        }
        EXPECT_TRUE(disagreeing.empty()) << disagreeing.size() << " files disagree, the first "
                                         << (disagreeing.empty() ? "" : *disagreeing.begin());
        std::printf("%s: %d of %d rows agree, largest relative error %.3g (line %d); %d rows sampled at a step of the span\n",
                    table.mName, agreeing, rowCount, largest, largestLine, steps);
    }
}

}  // namespace

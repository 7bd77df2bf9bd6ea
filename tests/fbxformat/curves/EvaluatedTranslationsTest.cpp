// Animated local translations of the corpus files against a table made by an
// independent reader: for each animated node, its local translation at times
// across the first animation stack and past its end, as the authoring tools
// evaluate the curves (tangent kinds, weights, velocities, extrapolation).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/scene/FbxNode.h"

namespace {

struct Row {
    int mLine = 0;
    std::string mNode;
    double mSeconds = 0;
    double mTranslation[3] = {};
};

// The table's rows by file: file, node, time in seconds, then x, y and z,
// separated by tabs; lines starting with '#' are comments.
std::map<std::string, std::vector<Row>> ReadTable(const std::string& pPath, int& pRows) {
    std::map<std::string, std::vector<Row>> rows;
    std::ifstream in(pPath);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file;
        Row row;
        row.mLine = number;
        const bool read = std::getline(fields, file, '\t') && std::getline(fields, row.mNode, '\t') &&
                          fields >> row.mSeconds >> row.mTranslation[0] >> row.mTranslation[1] >> row.mTranslation[2];
        EXPECT_TRUE(read) << pPath << ":" << number << ": not a row of six fields";
        if (!read) continue;
        rows[file].push_back(row);
        ++pRows;
    }
    return rows;
}

bool Agrees(double pActual, double pExpected) {
    return std::fabs(pActual - pExpected) <= 1e-4 * std::max(1.0, std::fabs(pExpected));
}

TEST(EvaluatedTranslations, EveryAnimatedNodeMovesAsTheToolsShowIt) {
    const std::string table = VANTREL_REFERENCE_DIR "/evaluated-translations.tsv";
    ASSERT_TRUE(sharedinputs::Present(table));
    int rowCount = 0;
    const auto rows = ReadTable(table, rowCount);
    // The table covers every animated file of the corpus; a shorter table
    // would check less without saying so.
    EXPECT_EQ(rowCount, 968);
    EXPECT_EQ(rows.size(), 52u);

    std::set<std::string> disagreeing;
    for (const auto& [file, fileRows] : rows) {
        SCOPED_TRACE(file);
        const auto path = sharedinputs::CorpusFile(file);
        ASSERT_TRUE(sharedinputs::Present(path));
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mInitialized && result.mImported) << result.mStatus.GetErrorString();
        ASSERT_GT(scene->GetSrcObjectCount<FbxAnimStack>(), 0);
        scene->SetCurrentAnimationStack(scene->GetSrcObject<FbxAnimStack>(0));
        for (const Row& row : fileRows) {
            FbxNode* node = scene->GetRootNode()->FindChild(row.mNode.c_str());
            ASSERT_NE(node, nullptr) << "line " << row.mLine << ": no node " << row.mNode;
            FbxTime time;
            time.SetSecondDouble(row.mSeconds);
            const FbxVector4 translation = node->EvaluateLocalTransform(time).GetT();
            for (int axis = 0; axis < 3; ++axis) {
                if (Agrees(translation[axis], row.mTranslation[axis])) continue;
                disagreeing.insert(file);
                ADD_FAILURE() << "line " << row.mLine << ": " << row.mNode << " at " << row.mSeconds << " s, axis "
                              << "xyz"[axis] << ": " << translation[axis] << " where the tools give "
                              << row.mTranslation[axis];
            }
        }
    }
    EXPECT_TRUE(disagreeing.empty()) << disagreeing.size() << " files disagree, the first "
                                     << (disagreeing.empty() ? "" : *disagreeing.begin());
}

}  // namespace

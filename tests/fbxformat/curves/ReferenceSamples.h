// The reference tables of evaluated animation: for each file, the local
// translation of animated nodes at times across the file's first animation
// stack, as an independent reader evaluates them. A table's rows give times
// in seconds to nine digits, which is not a tick's precision; the times are
// whole steps of the stack's span, so each row's time is taken back to the
// tick it stands for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/animation/FbxAnimStack.h"
#include "kit/math/FbxTime.h"

namespace referencesamples {

struct Row {
    int mLine = 0;
    std::string mNode;
    double mSeconds = 0;
    double mTranslation[3] = {};
};

// The table's rows by file: file, node, time in seconds, then x, y and z,
// separated by tabs; lines starting with '#' are comments.
inline std::map<std::string, std::vector<Row>> ReadTable(const std::string& pPath, int& pRows) {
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

// Rounded quotient of a non-negative count by a positive one.
inline FbxLongLong Nearest(__int128 pNumerator, __int128 pDenominator) {
    return static_cast<FbxLongLong>((2 * pNumerator + pDenominator) / (2 * pDenominator));
}

// The times of a file's rows in ticks. The rows of a node are the stack's
// begin, evenly spaced times up to its end, then the times 1.5 and 2.5
// spans past the begin; a row whose time is not such a step (to the nine
// digits written) keeps its time as written. pSteps, when given, counts the
// rows taken back to a step.
inline std::vector<FbxTime> SampleTimes(const FbxAnimStack& pStack, const std::vector<Row>& pRows, int* pSteps = nullptr) {
    const FbxTimeSpan span = pStack.GetLocalTimeSpan();
    const FbxLongLong begin = span.GetStart().Get(), length = span.GetStop().Get() - begin;
    // The rows of each node in order.
    std::map<std::string, std::vector<size_t>> byNode;
    for (size_t i = 0; i < pRows.size(); ++i) byNode[pRows[i].mNode].push_back(i);
    std::vector<FbxTime> times(pRows.size());
    for (const auto& [node, indices] : byNode) {
        const int across = static_cast<int>(indices.size()) - 2;
        for (size_t k = 0; k < indices.size(); ++k) {
            const Row& row = pRows[indices[k]];
            FbxTime written;
            written.SetSecondDouble(row.mSeconds);
            FbxLongLong step = written.Get();
            if (across >= 2 && length > 0) {
                const int i = static_cast<int>(k);
                if (i < across)
                    step = begin + Nearest(static_cast<__int128>(length) * i, across - 1);
                else
                    step = begin + Nearest(static_cast<__int128>(length) * (i == across ? 3 : 5), 2);
            }
            const double stepSeconds = static_cast<double>(step) / static_cast<double>(FBXKIT_TC_SECOND);
            const bool isStep = std::fabs(stepSeconds - row.mSeconds) <= 1e-8 * std::max(1.0, std::fabs(row.mSeconds));
            times[indices[k]] = FbxTime(isStep ? step : written.Get());
            if (pSteps) *pSteps += isStep;
        }
    }
    return times;
}

inline double RelativeError(double pActual, double pExpected) {
    return std::fabs(pActual - pExpected) / std::max(1.0, std::fabs(pExpected));
}

}  // namespace referencesamples

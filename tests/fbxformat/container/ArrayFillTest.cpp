// Large fills cut into parts: with or without shared helper threads, every
// part runs once over the same bounds, and the call answers only when all
// are done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "fbxformat/container/FbxArrayFill.h"

namespace {

using Part = std::tuple<size_t, size_t, size_t>;

std::set<Part> PartsOf(size_t pItems, size_t pParts) {
    std::mutex mutex;
    std::set<Part> seen;
    std::atomic<int> calls{0};
    fbxarrayfill::RunParts(pItems, pParts, [&](size_t pPart, size_t pFirst, size_t pEnd) {
        ++calls;
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace(pPart, pFirst, pEnd);
    });
    EXPECT_EQ(size_t(calls.load()), pParts < 1 ? 1 : pParts);
    return seen;
}

TEST(ArrayFill, SharedHelpersRunTheSamePartsAsThreadsOfTheirOwn) {
    const std::pair<size_t, size_t> cases[] = {{1000, 1}, {1000, 2}, {1000, 7}, {1003, 8}, {5, 8}, {0, 3}};
    for (const auto& [items, parts] : cases) {
        const std::set<Part> alone = PartsOf(items, parts);
        size_t covered = 0;
        for (const Part& part : alone) covered += std::get<2>(part) - std::get<1>(part);
        EXPECT_EQ(covered, items) << items << " in " << parts;
        fbxarrayfill::PartHelpers helpers;
        // Several fills one after the other on the same helpers.
        for (int round = 0; round < 3; ++round) EXPECT_EQ(PartsOf(items, parts), alone) << items << " in " << parts;
    }
}

TEST(ArrayFill, FillsThroughSharedHelpersMatchTheCallingThreadsOwn) {
    const size_t count = (size_t(12) << 20) / (4 * sizeof(double)) + 5;
    std::vector<double> triples(count * 3);
    for (size_t i = 0; i < triples.size(); ++i) triples[i] = double(i) * 0.5;
    std::vector<double> expected(count * 4);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&expected[i * 4], &triples[i * 3], 3 * sizeof(double));
        expected[i * 4 + 3] = 1.0;
    }
    fbxarrayfill::PartHelpers helpers;
    std::vector<double> spread(count * 4, -1.0);
    fbxarrayfill::SpreadTriples(spread.data(), triples.data(), count, 1.0);
    EXPECT_EQ(spread, expected);
    std::vector<double> copied(count * 4, -1.0);
    fbxarrayfill::Copy(copied.data(), expected.data(), copied.size() * sizeof(double));
    EXPECT_EQ(copied, expected);
}

TEST(ArrayFill, PartsThatCutTheirOwnWorkIntoPartsStillRunThemAll) {
    fbxarrayfill::PartHelpers helpers;
    std::atomic<int> inner{0};
    fbxarrayfill::RunParts(4, 4, [&](size_t, size_t, size_t) {
        fbxarrayfill::RunParts(6, 3, [&](size_t, size_t pFirst, size_t pEnd) { inner += int(pEnd - pFirst); });
    });
    EXPECT_EQ(inner.load(), 4 * 6);
}

TEST(ArrayFill, AThrowingPartStillWaitsForTheOthers) {
    fbxarrayfill::PartHelpers helpers;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> done{0};
    bool thrown = false;
    try {
        fbxarrayfill::RunParts(8, 8, [&](size_t, size_t, size_t) {
            if (std::this_thread::get_id() == caller) throw std::runtime_error("part");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++done;
        });
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    // Every part a helper took is finished when the call answers; the fill
    // is then over, and the helpers serve the next one.
    const int finished = done.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(done.load(), finished);
    EXPECT_EQ(PartsOf(100, 4).size(), 4u);
}

}  // namespace

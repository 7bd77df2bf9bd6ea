// Large fills: copies and the spread of stored triples into vectors of four
// give the same elements whatever the size, alignment and fourth value.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fbxformat/container/FbxArrayFill.h"

namespace {

std::vector<double> Triples(size_t pVectors) {
    std::vector<double> triples(pVectors * 3);
    for (size_t i = 0; i < triples.size(); ++i) triples[i] = double(i) * 0.5 - 7.0;
    return triples;
}

std::vector<double> Vectors(const std::vector<double>& pTriples, double pW) {
    std::vector<double> vectors;
    for (size_t i = 0; i < pTriples.size(); i += 3)
        vectors.insert(vectors.end(), {pTriples[i], pTriples[i + 1], pTriples[i + 2], pW});
    return vectors;
}

struct FillCase {
    size_t vectors;
    size_t misalignment;  // bytes the stored triples lie off a double's alignment
    double w;
};

// Small and large fills (past several megabytes, where fills were once cut
// into parts), stored triples on and off their alignment.
constexpr FillCase kFills[] = {{0, 0, 1.0}, {1, 0, 0.0}, {7, 3, -2.5}, {(size_t(12) << 20) / 32 + 5, 0, 1.0},
                               {(size_t(12) << 20) / 32 + 5, 1, 0.0}};

TEST(ArrayFill, SpreadTriplesGiveEachVectorItsTripleAndTheFourthValue) {
    for (const FillCase& c : kFills) {
        const std::vector<double> triples = Triples(c.vectors);
        std::vector<unsigned char> stored(triples.size() * sizeof(double) + c.misalignment + 1);
        if (!triples.empty())
            std::memcpy(stored.data() + c.misalignment, triples.data(), triples.size() * sizeof(double));
        std::vector<double> spread(c.vectors * 4, -1.0);
        fbxarrayfill::SpreadTriples(spread.data(), stored.data() + c.misalignment, c.vectors, c.w);
        EXPECT_EQ(spread, Vectors(triples, c.w)) << c.vectors << " vectors, off by " << c.misalignment;
    }
}

TEST(ArrayFill, TriplesSpreadInPlaceMatchTheSpreadFromElsewhere) {
    for (const FillCase& c : kFills) {
        const std::vector<double> triples = Triples(c.vectors);
        std::vector<double> room(c.vectors * 4, -1.0);
        if (!triples.empty()) std::memcpy(room.data(), triples.data(), triples.size() * sizeof(double));
        fbxarrayfill::SpreadTriplesInPlace(room.data(), c.vectors, c.w);
        EXPECT_EQ(room, Vectors(triples, c.w)) << c.vectors << " vectors";
    }
}

TEST(ArrayFill, CopiesGiveEveryByte) {
    for (const FillCase& c : kFills) {
        const std::vector<double> source = Triples(c.vectors);
        std::vector<double> copied(source.size(), -1.0);
        fbxarrayfill::Copy(copied.data(), source.data(), source.size() * sizeof(double));
        EXPECT_EQ(copied, source) << c.vectors << " vectors";
    }
}

}  // namespace

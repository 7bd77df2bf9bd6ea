// Filling large decoded arrays: copies and the spread of stored triples into
// vectors of four. A large fill is cut into parts that run on threads of
// their own, each writing only its own part, so the result is the same
// whichever part ends first; fresh pages are then taken by several threads
// at once.
#pragma once

#include <cstddef>
#include <functional>

namespace fbxarrayfill {

// How many parts a fill writing pBytes is cut into (1: not cut).
size_t PartCount(size_t pBytes);

// While one lives on a thread, the fills that thread cuts into parts share
// its helper threads, started when first needed and kept until it ends,
// instead of starting threads of their own for each fill. It waits for its
// helpers before it ends: none outlives it. Not moved between threads.
class PartHelpers {
public:
    PartHelpers();
    ~PartHelpers();
    PartHelpers(const PartHelpers&) = delete;
    PartHelpers& operator=(const PartHelpers&) = delete;

    struct State;

private:
    friend void RunParts(size_t, size_t, const std::function<void(size_t, size_t, size_t)>&);
    State* mState;
    PartHelpers* mOuter;
};

// pWork(part, first, end) for each of pParts parts of [0, pItems), the parts
// shared between the calling thread and helper threads (the calling thread's
// PartHelpers, or threads started for this call; when none can be started,
// the calling thread does them all); answers when all are done. The parts
// are the same for the same arguments.
void RunParts(size_t pItems, size_t pParts, const std::function<void(size_t, size_t, size_t)>& pWork);

// pBytes bytes from pFrom to pTo (which do not overlap).
void Copy(void* pTo, const void* pFrom, size_t pBytes);

// pVectors triples of doubles at pFrom (on any alignment) into four-double
// vectors at pTo (which do not overlap), the fourth of each pW.
void SpreadTriples(double* pTo, const void* pFrom, size_t pVectors, double pW);

// The same where the triples lie packed at the start of the vectors' room.
void SpreadTriplesInPlace(double* pData, size_t pVectors, double pW);

}  // namespace fbxarrayfill

// Filling large decoded arrays: copies and the spread of stored triples into
// vectors of four. Every fill runs on the calling thread.
#pragma once

#include <cstddef>

namespace fbxarrayfill {

// pBytes bytes from pFrom to pTo (which do not overlap).
void Copy(void* pTo, const void* pFrom, size_t pBytes);

// pVectors triples of doubles at pFrom (on any alignment) into four-double
// vectors at pTo (which do not overlap), the fourth of each pW.
void SpreadTriples(double* pTo, const void* pFrom, size_t pVectors, double pW);

// The same where the triples lie packed at the start of the vectors' room.
void SpreadTriplesInPlace(double* pData, size_t pVectors, double pW);

}  // namespace fbxarrayfill

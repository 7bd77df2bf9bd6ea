#include "fbxformat/container/FbxArrayFill.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define FBX_ARRAYFILL_SSE2 1
#endif

namespace fbxarrayfill {

namespace {
constexpr size_t kTriple = 3 * sizeof(double);

// One vector from the triple at pFrom (on any alignment) and pW. The triple
// is read whole before the vector is written, so the two may overlap.
inline void SpreadOne(double* pTo, const unsigned char* pFrom, double pW) {
#if defined(FBX_ARRAYFILL_SSE2)
    double z;
    std::memcpy(&z, pFrom + 2 * sizeof(double), sizeof z);
    const __m128d xy = _mm_loadu_pd(reinterpret_cast<const double*>(pFrom));
    const __m128d zw = _mm_set_pd(pW, z);
    _mm_storeu_pd(pTo, xy);
    _mm_storeu_pd(pTo + 2, zw);
#else
    double xyz[3];
    std::memcpy(xyz, pFrom, sizeof xyz);
    pTo[0] = xyz[0];
    pTo[1] = xyz[1];
    pTo[2] = xyz[2];
    pTo[3] = pW;
#endif
}
}  // namespace

void Copy(void* pTo, const void* pFrom, size_t pBytes) {
    if (pBytes == 0) return;
    std::memcpy(pTo, pFrom, pBytes);
}

void SpreadTriples(double* pTo, const void* pFrom, size_t pVectors, double pW) {
    // Stored triples need not lie on a double's alignment: each is read as
    // bytes, straight to its vector.
    const auto* from = static_cast<const unsigned char*>(pFrom);
    for (size_t i = 0; i < pVectors; ++i) SpreadOne(pTo + i * 4, from + i * kTriple, pW);
}

void SpreadTriplesInPlace(double* pData, size_t pVectors, double pW) {
    // From the last vector down: each vector's triple lies at or before its
    // own place, and after every vector already spread.
    const auto* bytes = reinterpret_cast<const unsigned char*>(pData);
    for (size_t i = pVectors; i-- > 0;) SpreadOne(pData + i * 4, bytes + i * kTriple, pW);
}

}  // namespace fbxarrayfill

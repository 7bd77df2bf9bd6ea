#include "fbxformat/container/FbxArrayFill.h"

#include <cstring>

namespace fbxarrayfill {

namespace {
// Stored triples need not lie on a double's alignment: each is copied as
// bytes, straight to its vector.
void Spread(double* pTo, const unsigned char* pFrom, size_t pVectors, double pW) {
    constexpr size_t kTriple = 3 * sizeof(double);
    for (size_t i = 0; i < pVectors; ++i) {
        double* to = pTo + i * 4;
        std::memcpy(to, pFrom + i * kTriple, kTriple);
        to[3] = pW;
    }
}
}  // namespace

void Copy(void* pTo, const void* pFrom, size_t pBytes) {
    if (pBytes == 0) return;
    std::memcpy(pTo, pFrom, pBytes);
}

void SpreadTriples(double* pTo, const void* pFrom, size_t pVectors, double pW) {
    Spread(pTo, static_cast<const unsigned char*>(pFrom), pVectors, pW);
}

void SpreadTriplesInPlace(double* pData, size_t pVectors, double pW) {
    // From the last vector down: each vector's triple lies at or before its
    // own place, and after every vector already spread.
    for (size_t i = pVectors; i-- > 0;) {
        double xyz[3];
        std::memcpy(xyz, pData + i * 3, sizeof xyz);
        double* to = pData + i * 4;
        to[0] = xyz[0];
        to[1] = xyz[1];
        to[2] = xyz[2];
        to[3] = pW;
    }
}

}  // namespace fbxarrayfill

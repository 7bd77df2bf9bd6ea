#include "fbxformat/container/FbxArrayFill.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace fbxarrayfill {
namespace {

// Fills smaller than two parts' worth run on the calling thread alone.
constexpr size_t kPartBytes = size_t(4) << 20;
constexpr size_t kMostParts = 8;

// pWork(first, end) over [0, pItems), in parts of at least kPartBytes of
// output each.
template <class Work>
void InParts(size_t pItems, size_t pItemBytes, const Work& pWork) {
    const size_t parts = PartCount(pItems * pItemBytes);
    if (parts <= 1) {
        pWork(size_t(0), pItems);
        return;
    }
    RunParts(pItems, parts, [&](size_t, size_t pFirst, size_t pEnd) { pWork(pFirst, pEnd); });
}

// Stored triples need not lie on a double's alignment: each is copied out.
void Spread(double* pTo, const unsigned char* pFrom, size_t pFirst, size_t pEnd, double pW) {
    for (size_t i = pFirst; i < pEnd; ++i) {
        double xyz[3];
        std::memcpy(xyz, pFrom + i * sizeof xyz, sizeof xyz);
        double* to = pTo + i * 4;
        to[0] = xyz[0];
        to[1] = xyz[1];
        to[2] = xyz[2];
        to[3] = pW;
    }
}

}  // namespace

size_t PartCount(size_t pBytes) {
    size_t parts = std::min(kMostParts, pBytes / kPartBytes);
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores > 0) parts = std::min<size_t>(parts, cores);
    return std::max<size_t>(parts, 1);
}

void RunParts(size_t pItems, size_t pParts, const std::function<void(size_t, size_t, size_t)>& pWork) {
    if (pParts <= 1) {
        pWork(0, 0, pItems);
        return;
    }
    auto bound = [&](size_t pPart) { return pItems / pParts * pPart + (pPart == pParts ? pItems % pParts : 0); };
    std::vector<std::thread> helpers;
    helpers.reserve(pParts - 1);
    size_t part = 1;
    for (; part < pParts; ++part) {
        try {
            helpers.emplace_back(
                [&pWork, part, first = bound(part), end = bound(part + 1)] { pWork(part, first, end); });
        } catch (const std::system_error&) {
            break;
        }
    }
    pWork(0, bound(0), bound(1));
    for (; part < pParts; ++part) pWork(part, bound(part), bound(part + 1));
    for (std::thread& helper : helpers) helper.join();
}

void Copy(void* pTo, const void* pFrom, size_t pBytes) {
    if (pBytes == 0) return;
    auto* to = static_cast<unsigned char*>(pTo);
    const auto* from = static_cast<const unsigned char*>(pFrom);
    InParts(pBytes, 1, [&](size_t pFirst, size_t pEnd) { std::memcpy(to + pFirst, from + pFirst, pEnd - pFirst); });
}

void SpreadTriples(double* pTo, const void* pFrom, size_t pVectors, double pW) {
    const auto* from = static_cast<const unsigned char*>(pFrom);
    InParts(pVectors, 4 * sizeof(double), [&](size_t pFirst, size_t pEnd) { Spread(pTo, from, pFirst, pEnd, pW); });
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

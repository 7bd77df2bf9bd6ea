#include "fbxformat/container/FbxDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#if defined(VANTREL_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

namespace fbxdeflate {
namespace {
// zlib's counters are 32-bit: larger buffers go through it in slices.
constexpr size_t kLargestSlice = size_t(1) << 30;

#if defined(VANTREL_HAVE_LIBDEFLATE)
struct DecompressorFree {
    void operator()(libdeflate_decompressor* p) const { libdeflate_free_decompressor(p); }
};
struct CompressorFree {
    void operator()(libdeflate_compressor* p) const { libdeflate_free_compressor(p); }
};

// One of each per thread, made on first use: they hold no state between calls.
libdeflate_decompressor* Decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

libdeflate_compressor* Compressor(int pLevel) {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressors[10];
    auto& compressor = compressors[pLevel];
    if (!compressor) compressor.reset(libdeflate_alloc_compressor(pLevel));
    return compressor.get();
}
#endif

// Stored bytes asked for at a time when inflating in steps, and the window
// a stream only counted goes through.
constexpr size_t kPieceBytes = size_t(1) << 20;
constexpr size_t kCountWindow = size_t(1) << 16;

const uint8_t* PieceInPlace(const void* pContext, size_t pOffset, size_t) {
    return static_cast<const uint8_t*>(pContext) + pOffset;
}

StoredPieces InPlace(const void* pStored, size_t pStoredBytes) {
    return StoredPieces{pStoredBytes, pStored, &PieceInPlace};
}

// Inflates the stream through zlib a piece at a time: into pOut, which holds
// pRoom bytes, or (pOut null) counted through a window and kept nowhere.
// Answers the bytes the whole stream gives, when it ends and checks out at
// its last stored byte; pLimit + 1 once the output passes pLimit; else -1.
int64_t InflateInSteps(const StoredPieces& pStored, uint8_t* pOut, size_t pRoom, uint64_t pLimit) {
    if (!pStored.piece || pStored.bytes == 0 || (!pOut && pRoom)) return -1;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return -1;
    std::unique_ptr<Bytef[]> window(pOut ? nullptr : new (std::nothrow) Bytef[kCountWindow]);
    size_t taken = 0;
    uint64_t produced = 0;
    int code = pOut || window ? Z_OK : Z_MEM_ERROR;
    while (code == Z_OK && produced <= pLimit) {
        if (z.avail_in == 0 && taken < pStored.bytes) {
            const size_t count = std::min(kPieceBytes, pStored.bytes - taken);
            const uint8_t* piece = pStored.piece(pStored.context, taken, count);
            if (!piece) break;
            z.next_in = const_cast<Bytef*>(piece);
            z.avail_in = static_cast<uInt>(count);
            taken += count;
        }
        if (z.avail_out == 0 && !pOut) {
            z.next_out = window.get();
            z.avail_out = static_cast<uInt>(kCountWindow);
        } else if (z.avail_out == 0 && produced < pRoom) {
            z.next_out = pOut + produced;
            z.avail_out = static_cast<uInt>(std::min(pRoom - size_t(produced), kLargestSlice));
        }
        const uInt roomBefore = z.avail_out;
        code = inflate(&z, Z_NO_FLUSH);
        produced += roomBefore - z.avail_out;
        // No progress: more stored bytes or room were needed. Go on only
        // when there are more to give.
        if (code == Z_BUF_ERROR && z.avail_in == 0 && taken < pStored.bytes) code = Z_OK;
        if (code == Z_BUF_ERROR && z.avail_out == 0 && !pOut) code = Z_OK;
        if (code == Z_BUF_ERROR && z.avail_out == 0 && produced < pRoom) code = Z_OK;
    }
    inflateEnd(&z);
    if (produced > pLimit) return int64_t(std::min<uint64_t>(pLimit, uint64_t(INT64_MAX) - 1) + 1);
    return code == Z_STREAM_END && z.avail_in == 0 && taken == pStored.bytes ? int64_t(produced) : -1;
}
}  // namespace

bool InflateExactly(const void* pStored, size_t pStoredBytes, void* pOut, size_t pRoom) {
    if (!pStored || pStoredBytes == 0 || (!pOut && pRoom)) return false;
#if defined(VANTREL_HAVE_LIBDEFLATE)
    libdeflate_decompressor* decompressor = Decompressor();
    if (!decompressor) return false;
    size_t consumed = 0;
    // Without an out-count the whole room must be filled, no more, no less.
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(decompressor, pStored, pStoredBytes, pOut, pRoom, &consumed, nullptr);
    return result == LIBDEFLATE_SUCCESS && consumed == pStoredBytes;
#else
    return InflateExactly(InPlace(pStored, pStoredBytes), pOut, pRoom);
#endif
}

bool InflateExactly(const StoredPieces& pStored, void* pOut, size_t pRoom) {
    if (!pOut && pRoom) return false;
    return InflateInSteps(pStored, static_cast<uint8_t*>(pOut), pRoom, pRoom) == int64_t(pRoom);
}

int64_t MeasureInflated(const void* pStored, size_t pStoredBytes, uint64_t pLimit) {
    if (!pStored) return -1;
    return MeasureInflated(InPlace(pStored, pStoredBytes), pLimit);
}

int64_t MeasureInflated(const StoredPieces& pStored, uint64_t pLimit) {
    return InflateInSteps(pStored, nullptr, 0, pLimit);
}

size_t CompressBound(size_t pBytes) {
#if defined(VANTREL_HAVE_LIBDEFLATE)
    return libdeflate_zlib_compress_bound(nullptr, pBytes);
#else
    // zlib's own bound, plus the framing of each slice's stored blocks.
    return pBytes + pBytes / 1000 + (pBytes >> 12) + (pBytes >> 14) + (pBytes >> 25) + 64;
#endif
}

size_t Compress(int pLevel, const void* pBytes, size_t pCount, void* pOut, size_t pRoom) {
    if (!pOut || (!pBytes && pCount)) return 0;
    pLevel = std::clamp(pLevel, 0, 9);
#if defined(VANTREL_HAVE_LIBDEFLATE)
    libdeflate_compressor* compressor = Compressor(pLevel);
    return compressor ? libdeflate_zlib_compress(compressor, pBytes, pCount, pOut, pRoom) : 0;
#else
    z_stream z{};
    if (deflateInit(&z, pLevel) != Z_OK) return 0;
    const auto* in = static_cast<const Bytef*>(pBytes);
    auto* out = static_cast<Bytef*>(pOut);
    size_t inLeft = pCount, outLeft = pRoom;
    int code = Z_OK;
    for (;;) {
        const size_t inSlice = std::min(inLeft, kLargestSlice), outSlice = std::min(outLeft, kLargestSlice);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(inSlice);
        z.next_out = out;
        z.avail_out = static_cast<uInt>(outSlice);
        code = deflate(&z, inSlice == inLeft ? Z_FINISH : Z_NO_FLUSH);
        in += inSlice - z.avail_in;
        inLeft -= inSlice - z.avail_in;
        out += outSlice - z.avail_out;
        outLeft -= outSlice - z.avail_out;
        if (code == Z_STREAM_END || code == Z_STREAM_ERROR) break;
        if (outLeft == 0 && z.avail_out == 0) break;  // no room left
    }
    deflateEnd(&z);
    return code == Z_STREAM_END ? pRoom - outLeft : 0;
#endif
}

}  // namespace fbxdeflate

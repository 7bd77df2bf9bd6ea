#include "fbxformat/container/FbxDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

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
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    const auto* in = static_cast<const Bytef*>(pStored);
    auto* out = static_cast<Bytef*>(pOut);
    size_t inLeft = pStoredBytes, outLeft = pRoom;
    int code = Z_OK;
    for (;;) {
        if (z.avail_in == 0 && inLeft) {
            z.next_in = const_cast<Bytef*>(in);
            z.avail_in = static_cast<uInt>(std::min(inLeft, kLargestSlice));
            in += z.avail_in;
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0 && outLeft) {
            z.next_out = out;
            z.avail_out = static_cast<uInt>(std::min(outLeft, kLargestSlice));
            out += z.avail_out;
            outLeft -= z.avail_out;
        }
        code = inflate(&z, Z_NO_FLUSH);
        if (code == Z_STREAM_END) break;
        // No progress possible: the room is full, or the stored bytes ended.
        if (code == Z_BUF_ERROR && ((z.avail_out == 0 && !outLeft) || (z.avail_in == 0 && !inLeft))) break;
        if (code != Z_OK && code != Z_BUF_ERROR) break;
    }
    const bool whole = code == Z_STREAM_END && z.avail_in == 0 && !inLeft && z.avail_out == 0 && !outLeft;
    inflateEnd(&z);
    return whole;
#endif
}

int64_t MeasureInflated(const void* pStored, size_t pStoredBytes, uint64_t pLimit) {
    if (!pStored || pStoredBytes == 0) return -1;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return -1;
    constexpr size_t kWindow = 1 << 16;
    std::unique_ptr<Bytef[]> window(new Bytef[kWindow]);
    const auto* in = static_cast<const Bytef*>(pStored);
    size_t inLeft = pStoredBytes;
    uint64_t produced = 0;
    int code = Z_OK;
    while (code == Z_OK && produced <= pLimit) {
        const size_t inSlice = std::min(inLeft, kLargestSlice);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(inSlice);
        z.next_out = window.get();
        z.avail_out = static_cast<uInt>(kWindow);
        code = inflate(&z, Z_NO_FLUSH);
        in += inSlice - z.avail_in;
        inLeft -= inSlice - z.avail_in;
        produced += kWindow - z.avail_out;
        if (code == Z_BUF_ERROR && inLeft == 0) break;  // the stored bytes end inside the stream
        if (code == Z_BUF_ERROR) code = Z_OK;
    }
    inflateEnd(&z);
    if (produced > pLimit) return int64_t(std::min<uint64_t>(pLimit, uint64_t(INT64_MAX) - 1) + 1);
    return code == Z_STREAM_END && inLeft == 0 ? int64_t(produced) : -1;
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

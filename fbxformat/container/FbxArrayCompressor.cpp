/*
 * Deflates arrays into a byte sink and inflates them back out through a fixed window. Deflating
 * works on one contiguous buffer: packed arrays are compressed where they lie, while strided or
 * piecewise data is first gathered by BeginDeflate and FeedDeflate and then compressed by
 * FinishDeflate. Inflating runs to the end within one call. The staging and stream members double
 * as busy flags, so a second operation of the same kind is refused while one is open.
 */
#include "fbxformat/container/FbxArrayCompressor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "fbxformat/container/FbxDeflate.h"
#include "fbxformat/container/FbxFieldFile.h"
#include "kit/core/FbxAlloc.h"

namespace {
// zlib is C: its allocation callbacks must answer null, never throw.
voidpf ZlibAlloc(voidpf, uInt pItems, uInt pSize) {
    // The division tests for overflow without causing it, which matters where size_t is 32 bits
    // wide.
    if (pSize && pItems > std::numeric_limits<size_t>::max() / pSize) return Z_NULL;
    return FbxGetAllocateHandler()(static_cast<size_t>(pItems) * pSize);
}
void ZlibFree(voidpf, voidpf pBlock) {
    if (pBlock) FbxGetReleaseHandler()(pBlock);
}

// Largest slice handed to zlib at once: its counters are 32-bit.
constexpr size_t kLargestSlice = 1u << 30;
}  // namespace

int FbxFileByteSink::Write(const void* pBytes, int pCount) {
    if (!mFile || pCount <= 0) return 0;
    return static_cast<int>(mFile->Write(pBytes, static_cast<size_t>(pCount)));
}

// Takes what fits and reports that count, so a short answer tells the caller the buffer is full:
// with 10 bytes of room and 8 filled, writing 5 stores 2 and returns 2.
int FbxMemoryByteSink::Write(const void* pBytes, int pCount) {
    if (pCount <= 0) return 0;
    const size_t count = std::min(static_cast<size_t>(pCount), mRoom - mFilled);
    if (count) std::memcpy(mBuffer + mFilled, pBytes, count);
    mFilled += count;
    return static_cast<int>(count);
}

struct FbxArrayCompressor::Stream {
    z_stream z{};
    std::vector<uint8_t> window = std::vector<uint8_t>(kWindowBytes);
    // Ending a stream whose state is null does nothing but return an error code, so this also
    // holds for one that never started.
    ~Stream() { inflateEnd(&z); }
};

struct FbxArrayCompressor::Staging {
    std::vector<uint8_t> bytes;
};

FbxArrayCompressor::FbxArrayCompressor() = default;
FbxArrayCompressor::~FbxArrayCompressor() { Release(); }

// Levels above 9 are ignored and the previous level stays.
void FbxArrayCompressor::SetLevel(unsigned pLevel) {
    if (pLevel <= 9) mLevel = static_cast<int>(pLevel);
}

bool FbxArrayCompressor::IsWorthCompressing(int64_t pItemCount, int pElementsPerItem, int pElementSize) {
    if (pItemCount <= 0 || pElementsPerItem <= 0 || pElementSize <= 0) return false;
    // Widened before multiplying, so that large arrays do not wrap in int: 200 million items of 3
    // doubles make 4.8 billion bytes.
    const uint64_t bytes = uint64_t(pItemCount) * uint64_t(pElementsPerItem) * uint64_t(pElementSize);
    return bytes >= kWorthwhileBytes;
}

bool FbxArrayCompressor::InflatedSizeIsPlausible(uint64_t pInflatedBytes, uint64_t pStoredBytes) {
    // The constant term gives very short streams some slack: even 0 stored bytes allow a claim of
    // 1024.
    return pInflatedBytes <= pStoredBytes * kLargestInflateRatio + 1024;
}

void FbxArrayCompressor::Release() {
    mDeflate.reset();
    mInflate.reset();
}

bool FbxArrayCompressor::BeginDeflate() {
    if (mDeflate) return false;
    mDeflate = std::make_unique<Staging>();
    return true;
}

void FbxArrayCompressor::EndDeflate() { mDeflate.reset(); }
void FbxArrayCompressor::EndInflate() { mInflate.reset(); }

// Returns the compressed length when the sink took everything, and 0 when compression failed
// before anything was written. A sink that stops early gives minus the bytes it accepted: 40 taken
// out of 100 returns -40, and none taken returns 0.
int FbxArrayCompressor::DeflateWhole(FbxByteSink& pSink, const void* pBytes, size_t pCount) {
    const size_t room = fbxdeflate::CompressBound(pCount);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[room]);
    if (!out) return 0;
    const size_t length = fbxdeflate::Compress(mLevel, pBytes, pCount, out.get(), room);
    if (length == 0 || length > size_t(std::numeric_limits<int>::max())) return 0;
    // The sink counts in int: hand the stream over in slices.
    size_t written = 0;
    while (written < length) {
        const int slice = static_cast<int>(std::min(length - written, kLargestSlice));
        const int accepted = pSink.Write(out.get() + written, slice);
        written += size_t(accepted > 0 ? accepted : 0);
        if (accepted != slice) return static_cast<int>(-int64_t(written));
    }
    return static_cast<int>(written);
}

// Only gathers bytes; the sink is untouched until FinishDeflate, hence the 0 returned even on
// success. A stride of 0 means packed items. Otherwise the gaps are dropped: 3 doubles per item at
// a stride of 32 copies 24 bytes from offsets 0, 32, 64 and so on.
int FbxArrayCompressor::FeedDeflate(FbxByteSink&, const void* pData, int64_t pItemCount, int pElementsPerItem,
                                    size_t pStride, int pElementSize) {
    if (!mDeflate || !pData || pItemCount <= 0 || pElementsPerItem <= 0 || pElementSize <= 0) return 0;
    const size_t itemBytes = size_t(pElementsPerItem) * size_t(pElementSize);
    if (pStride == 0) pStride = itemBytes;
    const auto* items = static_cast<const uint8_t*>(pData);
    std::vector<uint8_t>& staged = mDeflate->bytes;
    const size_t first = staged.size();
    staged.resize(first + size_t(pItemCount) * itemBytes);
    if (pStride == itemBytes) {
        std::memcpy(staged.data() + first, items, size_t(pItemCount) * itemBytes);
    } else {
        uint8_t* to = staged.data() + first;
        for (int64_t i = 0; i < pItemCount; ++i, to += itemBytes) std::memcpy(to, items + size_t(i) * pStride, itemBytes);
    }
    return 0;
}

int FbxArrayCompressor::FinishDeflate(FbxByteSink& pSink) {
    if (!mDeflate) return 0;
    // The staged bytes are taken out and the session closed before compressing, so a new
    // BeginDeflate is possible whatever the sink answers.
    const std::vector<uint8_t> staged = std::move(mDeflate->bytes);
    EndDeflate();
    return DeflateWhole(pSink, staged.data(), staged.size());
}

int FbxArrayCompressor::CompressArray(FbxByteSink& pSink, const void* pData, int64_t pItemCount, int pElementsPerItem,
                                      size_t pStride, int pElementSize) {
    if (!pData || pItemCount <= 0 || pElementsPerItem <= 0 || pElementSize <= 0) return 0;
    // An open staging session is left alone, as its bytes would otherwise be mixed with this
    // array's.
    if (mDeflate) return 0;
    const size_t itemBytes = size_t(pElementsPerItem) * size_t(pElementSize);
    // Packed items go out from where they lie; others are gathered first.
    if (pStride == 0 || pStride == itemBytes) return DeflateWhole(pSink, pData, size_t(pItemCount) * itemBytes);
    if (!BeginDeflate()) return 0;
    FeedDeflate(pSink, pData, pItemCount, pElementsPerItem, pStride, pElementSize);
    return FinishDeflate(pSink);
}

// Returns the number of compressed bytes used, which excludes anything after the stream's end, or
// -1 when the stream is damaged, cut short or not fully accepted by the sink. Refused arguments
// and a failed start return 0. After -1 the sink may already hold part of the output.
int FbxArrayCompressor::InflateAll(FbxByteSink& pSink, const void* pCompressed, int pLength) {
    if (!pCompressed || pLength <= 0 || mInflate) return 0;
    auto stream = std::make_unique<Stream>();
    stream->z.zalloc = ZlibAlloc;
    stream->z.zfree = ZlibFree;
    if (inflateInit(&stream->z) != Z_OK) {
        // Keeps the destructor's inflateEnd from acting on a stream that failed to start.
        stream->z.state = nullptr;
        return 0;
    }
    mInflate = std::move(stream);
    z_stream& z = mInflate->z;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(pCompressed));
    z.avail_in = static_cast<uInt>(pLength);
    int code;
    for (;;) {
        z.next_out = mInflate->window.data();
        z.avail_out = static_cast<uInt>(kWindowBytes);
        code = inflate(&z, Z_NO_FLUSH);
        if (code == Z_MEM_ERROR || code == Z_DATA_ERROR || code == Z_NEED_DICT || code == Z_STREAM_ERROR) break;
        const int produced = static_cast<int>(kWindowBytes - z.avail_out);
        if (produced > 0 && pSink.Write(mInflate->window.data(), produced) != produced) {
            // The last inflate may have reported the stream's end; overwriting the code keeps a
            // short write from passing as success.
            code = Z_BUF_ERROR;
            break;
        }
        // A full window may mean more output is waiting, so another pass follows. Space left over
        // means the stream ended or the input ran out, and the final code tells which. If the
        // output ends exactly at the window's edge, the extra pass produces nothing and reports
        // the end again.
        if (z.avail_out != 0) break;
    }
    const int consumed = pLength - static_cast<int>(z.avail_in);
    EndInflate();
    return code == Z_STREAM_END ? consumed : -1;
}

#include "fbxformat/container/FbxArrayCompressor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "fbxformat/container/FbxFieldFile.h"
#include "kit/core/FbxAlloc.h"

namespace {
// zlib is C: its allocation callbacks must answer null, never throw.
voidpf ZlibAlloc(voidpf, uInt pItems, uInt pSize) {
    if (pSize && pItems > std::numeric_limits<size_t>::max() / pSize) return Z_NULL;
    return FbxGetAllocateHandler()(static_cast<size_t>(pItems) * pSize);
}
void ZlibFree(voidpf, voidpf pBlock) {
    if (pBlock) FbxGetReleaseHandler()(pBlock);
}

// Largest slice handed to zlib at once: its counters are 32-bit.
constexpr size_t kLargestSlice = 1u << 30;
// Strided items of this size or more are fed one by one instead of staged.
constexpr size_t kLargeItemBytes = 1024;
}  // namespace

int FbxFileByteSink::Write(const void* pBytes, int pCount) {
    if (!mFile || pCount <= 0) return 0;
    return static_cast<int>(mFile->Write(pBytes, static_cast<size_t>(pCount)));
}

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
    bool deflating = false;
    ~Stream() {
        if (deflating)
            deflateEnd(&z);
        else
            inflateEnd(&z);
    }
};

FbxArrayCompressor::FbxArrayCompressor() = default;
FbxArrayCompressor::~FbxArrayCompressor() { Release(); }

void FbxArrayCompressor::SetLevel(unsigned pLevel) {
    if (pLevel <= 9) mLevel = static_cast<int>(pLevel);
}

bool FbxArrayCompressor::IsWorthCompressing(int64_t pItemCount, int pElementsPerItem, int pElementSize) {
    if (pItemCount <= 0 || pElementsPerItem <= 0 || pElementSize <= 0) return false;
    const uint64_t bytes = uint64_t(pItemCount) * uint64_t(pElementsPerItem) * uint64_t(pElementSize);
    return bytes >= kWorthwhileBytes;
}

bool FbxArrayCompressor::InflatedSizeIsPlausible(uint64_t pInflatedBytes, uint64_t pStoredBytes) {
    return pInflatedBytes <= pStoredBytes * kLargestInflateRatio + 1024;
}

void FbxArrayCompressor::Release() {
    mDeflate.reset();
    mInflate.reset();
}

bool FbxArrayCompressor::BeginDeflate() {
    if (mDeflate) return false;
    auto stream = std::make_unique<Stream>();
    stream->z.zalloc = ZlibAlloc;
    stream->z.zfree = ZlibFree;
    if (deflateInit(&stream->z, mLevel) != Z_OK) {
        stream->z.state = nullptr;  // nothing to end
        stream->deflating = false;
        return false;
    }
    stream->deflating = true;
    mDeflate = std::move(stream);
    return true;
}

void FbxArrayCompressor::EndDeflate() { mDeflate.reset(); }
void FbxArrayCompressor::EndInflate() { mInflate.reset(); }

int FbxArrayCompressor::DeflateBytes(FbxByteSink& pSink, const void* pBytes, size_t pCount, bool pFinish) {
    if (!mDeflate) return 0;
    z_stream& z = mDeflate->z;
    const auto* next = static_cast<const uint8_t*>(pBytes);
    size_t left = pCount;
    int64_t written = 0;
    for (;;) {
        const size_t slice = std::min(left, kLargestSlice);
        z.next_in = const_cast<Bytef*>(next);
        z.avail_in = static_cast<uInt>(slice);
        const bool lastSlice = slice == left;
        const int flush = pFinish && lastSlice ? Z_FINISH : Z_NO_FLUSH;
        int code;
        do {
            z.next_out = mDeflate->window.data();
            z.avail_out = static_cast<uInt>(kWindowBytes);
            code = deflate(&z, flush);
            if (code == Z_STREAM_ERROR) return static_cast<int>(-written);
            const int produced = static_cast<int>(kWindowBytes - z.avail_out);
            if (produced > 0) {
                const int accepted = pSink.Write(mDeflate->window.data(), produced);
                written += accepted > 0 ? accepted : 0;
                if (accepted != produced || written > std::numeric_limits<int>::max())
                    return static_cast<int>(-std::min<int64_t>(written, std::numeric_limits<int>::max()));
            }
        } while (z.avail_out == 0 || (flush == Z_FINISH && code != Z_STREAM_END));
        next += slice;
        left -= slice;
        if (lastSlice) break;
    }
    return static_cast<int>(written);
}

int FbxArrayCompressor::FeedDeflate(FbxByteSink& pSink, const void* pData, int64_t pItemCount, int pElementsPerItem,
                                    size_t pStride, int pElementSize) {
    if (!mDeflate || !pData || pItemCount <= 0 || pElementsPerItem <= 0 || pElementSize <= 0) return 0;
    const size_t itemBytes = size_t(pElementsPerItem) * size_t(pElementSize);
    const auto* items = static_cast<const uint8_t*>(pData);
    if (pStride == 0 || pStride == itemBytes) return DeflateBytes(pSink, items, size_t(pItemCount) * itemBytes, false);

    int64_t total = 0;
    auto feed = [&](const void* pBytes, size_t pCount) {
        const int result = DeflateBytes(pSink, pBytes, pCount, false);
        if (result < 0) return false;
        total += result;
        return true;
    };
    bool good = true;
    if (itemBytes >= kLargeItemBytes) {
        for (int64_t i = 0; i < pItemCount && good; ++i) good = feed(items + size_t(i) * pStride, itemBytes);
    } else {
        // Small strided items travel through a staging area, whole items at a time.
        uint8_t staging[kStagingBytes];
        const int64_t perLoad = static_cast<int64_t>(kStagingBytes / itemBytes);
        for (int64_t first = 0; first < pItemCount && good; first += perLoad) {
            const int64_t count = std::min(perLoad, pItemCount - first);
            for (int64_t i = 0; i < count; ++i)
                std::memcpy(staging + size_t(i) * itemBytes, items + size_t(first + i) * pStride, itemBytes);
            good = feed(staging, size_t(count) * itemBytes);
        }
    }
    if (total > std::numeric_limits<int>::max()) return -std::numeric_limits<int>::max();
    return good ? static_cast<int>(total) : static_cast<int>(-total);
}

int FbxArrayCompressor::FinishDeflate(FbxByteSink& pSink) {
    if (!mDeflate) return 0;
    const int result = DeflateBytes(pSink, nullptr, 0, true);
    EndDeflate();
    return result;
}

int FbxArrayCompressor::CompressArray(FbxByteSink& pSink, const void* pData, int64_t pItemCount, int pElementsPerItem,
                                      size_t pStride, int pElementSize) {
    if (!pData || pItemCount <= 0) return 0;
    if (!BeginDeflate()) return 0;
    const int fed = FeedDeflate(pSink, pData, pItemCount, pElementsPerItem, pStride, pElementSize);
    if (fed <= 0) {
        EndDeflate();
        return fed;
    }
    const int finished = FinishDeflate(pSink);
    if (finished <= 0) return finished - fed;
    if (int64_t(fed) + finished > std::numeric_limits<int>::max()) return -std::numeric_limits<int>::max();
    return fed + finished;
}

int FbxArrayCompressor::InflateAll(FbxByteSink& pSink, const void* pCompressed, int pLength) {
    if (!pCompressed || pLength <= 0 || mInflate) return 0;
    auto stream = std::make_unique<Stream>();
    stream->z.zalloc = ZlibAlloc;
    stream->z.zfree = ZlibFree;
    if (inflateInit(&stream->z) != Z_OK) {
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
            code = Z_BUF_ERROR;
            break;
        }
        if (z.avail_out != 0) break;
    }
    const int consumed = pLength - static_cast<int>(z.avail_in);
    EndInflate();
    return code == Z_STREAM_END ? consumed : -1;
}

// Deflates array payloads from the caller's items into a byte sink, one
// whole stream per array (see FbxDeflate.h), and inflates stored payloads
// into a bounded buffer.
//
// Results follow one convention: a positive number counts the bytes the sink
// accepted (deflate) or the compressed bytes consumed (inflate); 0 means
// nothing was done; a negative number is a failure whose magnitude counts the
// bytes written before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class FbxFieldFile;
struct z_stream_s;

class FbxByteSink {
public:
    virtual ~FbxByteSink() = default;
    virtual int Write(const void* pBytes, int pCount) = 0;
};

class FbxFileByteSink : public FbxByteSink {
public:
    explicit FbxFileByteSink(FbxFieldFile* pFile) : mFile(pFile) {}
    int Write(const void* pBytes, int pCount) override;

private:
    FbxFieldFile* mFile;
};

// Accepts at most its room in all and refuses the rest.
class FbxMemoryByteSink : public FbxByteSink {
public:
    FbxMemoryByteSink(void* pBuffer, size_t pRoom) : mBuffer(static_cast<uint8_t*>(pBuffer)), mRoom(pRoom) {}
    int Write(const void* pBytes, int pCount) override;
    size_t Filled() const { return mFilled; }

private:
    uint8_t* mBuffer;
    size_t mRoom;
    size_t mFilled = 0;
};

class FbxArrayCompressor {
public:
    static constexpr int kDefaultLevel = 3;
    static constexpr int kWorthwhileBytes = 1024;
    static constexpr size_t kWindowBytes = 65536;
    static constexpr size_t kStagingBytes = 4096;
    // Deflate cannot shrink data by more than about 1032 to 1; a payload that
    // claims to inflate beyond this from its stored bytes is refused unread.
    static constexpr uint64_t kLargestInflateRatio = 1032;

    FbxArrayCompressor();
    ~FbxArrayCompressor();
    FbxArrayCompressor(const FbxArrayCompressor&) = delete;
    FbxArrayCompressor& operator=(const FbxArrayCompressor&) = delete;

    // Levels outside 0 to 9 are ignored.
    void SetLevel(unsigned pLevel);
    int GetLevel() const { return mLevel; }

    static bool IsWorthCompressing(int64_t pItemCount, int pElementsPerItem, int pElementSize);
    static bool InflatedSizeIsPlausible(uint64_t pInflatedBytes, uint64_t pStoredBytes);

    // One complete zlib stream of all items; a stride of 0 means packed.
    int CompressArray(FbxByteSink& pSink, const void* pData, int64_t pItemCount, int pElementsPerItem,
                      size_t pStride, int pElementSize);

    // Piecewise deflate: begin, feed any number of times, finish. The items
    // fed are gathered and go out as one stream when it finishes, so feeding
    // answers 0 and finishing answers every byte the sink accepted.
    bool BeginDeflate();
    int FeedDeflate(FbxByteSink& pSink, const void* pData, int64_t pItemCount, int pElementsPerItem,
                    size_t pStride, int pElementSize);
    int FinishDeflate(FbxByteSink& pSink);

    // Inflates one whole stream; success requires its end and every stored
    // byte consumed. Returns the bytes consumed or -1.
    int InflateAll(FbxByteSink& pSink, const void* pCompressed, int pLength);

    // Ends and frees both streams; safe to call at any time.
    void Release();

private:
    struct Stream;
    struct Staging;
    int DeflateWhole(FbxByteSink& pSink, const void* pBytes, size_t pCount);
    void EndDeflate();
    void EndInflate();

    std::unique_ptr<Staging> mDeflate;
    std::unique_ptr<Stream> mInflate;
    int mLevel = kDefaultLevel;
};

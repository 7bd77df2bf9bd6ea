/*
 * Sample arrays are packed with FbxArrayCompressor or fbxdeflate, and the streams are checked from
 * two sides. Python's zlib acts as an independent judge of what was written, and the library's own
 * inflater is run into buffers of the exact, a short or an over-long size. Damaged, truncated and
 * over-long streams must be refused with -1 or false. The last large test repeats the whole-stream
 * checks with the stored bytes fetched through a callback, piece by piece.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TestSupport.h"
#include "fbxformat/container/FbxArrayCompressor.h"
#include "fbxformat/container/FbxDeflate.h"

namespace {

// Appends each block to mBytes and answers the full count, so it acts as a sink that never runs
// short. CompressArray's result can therefore be compared with mBytes.size().
class VectorSink : public FbxByteSink {
public:
    int Write(const void* pBytes, int pCount) override {
        auto* bytes = static_cast<const uint8_t*>(pBytes);
        mBytes.insert(mBytes.end(), bytes, bytes + pCount);
        return pCount;
    }
    std::vector<uint8_t> mBytes;
};

// Steps of 0.25 are exact in binary, so results can be compared byte for byte. The values climb
// from -7.0 and never repeat (index 28 gives 0.0), so a skipped or swapped element changes the
// bytes.
std::vector<double> Ramp(size_t pCount) {
    std::vector<double> values(pCount);
    for (size_t i = 0; i < pCount; ++i) values[i] = 0.25 * double(i) - 7.0;
    return values;
}

// Python's zlib inflates our stream back into exactly the expected bytes.
void ExpectPythonInflatesTo(const std::vector<uint8_t>& pStream, const void* pExpected, size_t pSize) {
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(testsupport::HavePython()) << "python3 was not found when the build was configured: run scripts/install-deps";
    const auto stream = testsupport::UniquePath("stream.z");
    const auto expected = testsupport::UniquePath("expected.bin");
    testsupport::WriteWholeFile(stream, pStream.data(), pStream.size());
    testsupport::WriteWholeFile(expected, pExpected, pSize);
    // The exit code carries the verdict: 0 for equal bytes, 1 for different ones. A stream zlib
    // rejects raises an exception, which also ends Python with a non-zero code.
    const std::string program =
        "import sys, zlib\n"
        "got = zlib.decompress(open(sys.argv[1], 'rb').read())\n"
        "sys.exit(0 if got == open(sys.argv[2], 'rb').read() else 1)\n";
    EXPECT_EQ(testsupport::RunPython(program, stream.string() + " " + expected.string()), 0);
}

TEST(ArrayCompressor, PackedArrayInflatesBackExactly) {
    const auto values = Ramp(1000);
    VectorSink sink;
    FbxArrayCompressor compressor;
    // One element per item and a stride of 0 describe a packed array: 1000 items of 8 bytes, 8000
    // bytes in all.
    const int written = compressor.CompressArray(sink, values.data(), 1000, 1, 0, sizeof(double));
    ASSERT_GT(written, 0);
    EXPECT_EQ(size_t(written), sink.mBytes.size());
    ExpectPythonInflatesTo(sink.mBytes, values.data(), values.size() * sizeof(double));
}

TEST(ArrayCompressor, StridedItemsKeepOnlyTheirFirstElements) {
    // 1000 vectors of 4 doubles, of which x, y and z are stored.
    const auto vectors = Ramp(4000);
    std::vector<double> expected;
    // The end pointer is exclusive: for i = 1 this takes elements 4, 5 and 6 and leaves out 7.
    for (size_t i = 0; i < 1000; ++i) expected.insert(expected.end(), &vectors[i * 4], &vectors[i * 4 + 3]);
    VectorSink sink;
    FbxArrayCompressor compressor;
    // The stride of 32 is in bytes (4 doubles), while 3 counts elements: 24 bytes of each item are
    // stored and 8 are stepped over.
    ASSERT_GT(compressor.CompressArray(sink, vectors.data(), 1000, 3, 32, sizeof(double)), 0);
    ExpectPythonInflatesTo(sink.mBytes, expected.data(), expected.size() * sizeof(double));
}

TEST(ArrayCompressor, LargeStridedItemsAreFedOneByOne) {
    // Items of 1024 bytes and more skip the staging area.
    const auto values = Ramp(3 * 200);
    std::vector<double> expected;
    // 130 doubles make 1040 bytes, just past the 1024 limit. Items start 200 doubles apart, so the
    // last one covers elements 400 to 529 of 600.
    for (size_t i = 0; i < 3; ++i) expected.insert(expected.end(), &values[i * 200], &values[i * 200 + 130]);
    VectorSink sink;
    FbxArrayCompressor compressor;
    ASSERT_GT(compressor.CompressArray(sink, values.data(), 3, 130, 200 * sizeof(double), sizeof(double)), 0);
    ExpectPythonInflatesTo(sink.mBytes, expected.data(), expected.size() * sizeof(double));
}

TEST(ArrayCompressor, WorthCompressingFromOneKilobyte) {
    // The limit is on the product: 127 * 8 = 1016 bytes falls short, 128 * 8 = 1024 just reaches
    // it.
    EXPECT_FALSE(FbxArrayCompressor::IsWorthCompressing(127, 1, 8));
    EXPECT_TRUE(FbxArrayCompressor::IsWorthCompressing(128, 1, 8));
    // A negative count must not turn into a huge unsigned size and pass.
    EXPECT_FALSE(FbxArrayCompressor::IsWorthCompressing(-5, 1, 8));
}

TEST(ArrayCompressor, LevelsOutsideTheRangeAreIgnored) {
    FbxArrayCompressor compressor;
    // Ignored means not clamped: after 10 the level is still the initial 3, not 9.
    compressor.SetLevel(10);
    EXPECT_EQ(compressor.GetLevel(), 3);
    compressor.SetLevel(9);
    EXPECT_EQ(compressor.GetLevel(), 9);
}

TEST(ArrayCompressor, SecondDeflateStreamIsRefusedWhileOneIsAttached) {
    FbxArrayCompressor compressor;
    EXPECT_TRUE(compressor.BeginDeflate());
    EXPECT_FALSE(compressor.BeginDeflate());
    // Release detaches the first stream, which is what lets the next BeginDeflate succeed.
    compressor.Release();
    EXPECT_TRUE(compressor.BeginDeflate());
}

// Makes the valid streams that the inflate tests below read back or damage.
std::vector<uint8_t> Deflated(const std::vector<double>& pValues) {
    VectorSink sink;
    FbxArrayCompressor compressor;
    compressor.CompressArray(sink, pValues.data(), int64_t(pValues.size()), 1, 0, sizeof(double));
    return sink.mBytes;
}

TEST(ArrayCompressor, InflateNeedsRoomForEveryByte) {
    const auto values = Ramp(500);
    const auto stream = Deflated(values);
    const size_t bytes = values.size() * sizeof(double);
    std::vector<uint8_t> room(bytes);
    {
        FbxMemoryByteSink sink(room.data(), bytes);
        FbxArrayCompressor compressor;
        // On success InflateAll answers how many stored bytes it consumed, not how many it
        // produced: here the stream's size rather than 4000.
        EXPECT_EQ(compressor.InflateAll(sink, stream.data(), int(stream.size())), int(stream.size()));
        EXPECT_EQ(std::memcmp(room.data(), values.data(), bytes), 0);
    }
    {
        // With room for 3999 of the 4000 bytes the answer is -1, not a partial count.
        FbxMemoryByteSink sink(room.data(), bytes - 1);
        FbxArrayCompressor compressor;
        EXPECT_EQ(compressor.InflateAll(sink, stream.data(), int(stream.size())), -1);
    }
}

TEST(ArrayCompressor, CorruptStreamsAreRefused) {
    const auto good = Deflated(Ramp(500));
    // The room fits the undamaged data in full, so a refusal can't be put down to lack of space.
    std::vector<uint8_t> room(500 * sizeof(double));
    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each entry damages another part of the zlib stream. Zeroing the first byte breaks the
    // header, and flipping a bit in the last byte spoils only the Adler-32 checksum, after all
    // data has inflated. The "bad distance" loop alters every third byte but leaves the first four
    // and the last four alone, so the fault lies in the compressed data itself.
    std::vector<Damage> cases = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"bad header", [&] { auto b = good; b[0] = 0x00; return b; }()},
        {"bad distance", [&] { auto b = good; for (size_t i = 4; i < b.size() - 4; i += 3) b[i] ^= 0x5a; return b; }()},
        {"bad checksum", [&] { auto b = good; b.back() ^= 1; return b; }()},
        {"garbage", std::vector<uint8_t>(64, 0xff)},
    };
    for (auto& c : cases) {
        FbxMemoryByteSink sink(room.data(), room.size());
        FbxArrayCompressor compressor;
        EXPECT_EQ(compressor.InflateAll(sink, c.bytes.data(), int(c.bytes.size())), -1) << c.what;
    }
    FbxMemoryByteSink sink(room.data(), room.size());
    FbxArrayCompressor compressor;
    // No input, whether a null pointer or a zero count, answers 0: nothing was consumed, and it is
    // not an error like the -1 above.
    EXPECT_EQ(compressor.InflateAll(sink, nullptr, 10), 0);
    EXPECT_EQ(compressor.InflateAll(sink, good.data(), 0), 0);
}

TEST(ArrayCodec, WholeStreamsInflateExactlyAndAreCountedWithoutKeepingThem) {
    const auto values = Ramp(5000);
    const size_t bytes = values.size() * sizeof(double);
    // The buffer is sized for the worst case first, then cut to the size Compress reports. A
    // result of 0 would leave it empty and stop the test at the assertion below.
    std::vector<uint8_t> stream(fbxdeflate::CompressBound(bytes));
    stream.resize(fbxdeflate::Compress(3, values.data(), bytes, stream.data(), stream.size()));
    ASSERT_GT(stream.size(), 0u);
    ExpectPythonInflatesTo(stream, values.data(), bytes);
    // The 8 spare bytes keep the "one byte over" row, which claims bytes + 1, inside the
    // allocation.
    std::vector<uint8_t> room(bytes + 8);
    EXPECT_TRUE(fbxdeflate::InflateExactly(stream.data(), stream.size(), room.data(), bytes));
    EXPECT_EQ(std::memcmp(room.data(), values.data(), bytes), 0);
    struct Case {
        const char* what;
        size_t storedBytes;
        size_t room;
        bool inflates;
        uint64_t limit;
        int64_t counted;
    };
    // MeasureInflated answers -1 for a broken stream and limit + 1 once the data outgrows the
    // limit. With 40000 bytes of data, a limit of 39999 therefore gives 40000, and a limit of 1000
    // gives 1001. InflateExactly wants the room to match exactly, so 40001 is refused as well as
    // 39999.
    const Case cases[] = {
        {"whole", stream.size(), bytes, true, bytes, int64_t(bytes)},
        {"room one byte short", stream.size(), bytes - 1, false, bytes - 1, int64_t(bytes)},
        {"room one byte over", stream.size(), bytes + 1, false, bytes + 1, int64_t(bytes)},
        {"counting stops past the limit", stream.size(), bytes, true, 1000, 1001},
        {"stored bytes cut short", stream.size() / 2, bytes, false, bytes, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fbxdeflate::InflateExactly(stream.data(), c.storedBytes, room.data(), c.room), c.inflates) << c.what;
        EXPECT_EQ(fbxdeflate::MeasureInflated(stream.data(), c.storedBytes, c.limit), c.counted) << c.what;
    }
    std::vector<uint8_t> trailing = stream;
    trailing.push_back(0);
    EXPECT_FALSE(fbxdeflate::InflateExactly(trailing.data(), trailing.size(), room.data(), bytes))
        << "a byte after the stream's end";
    // The limit is large enough here, so -1 comes from the extra byte alone: the stored bytes must
    // end where the stream does.
    EXPECT_EQ(fbxdeflate::MeasureInflated(trailing.data(), trailing.size(), bytes), -1);
}

// A stream handed out a piece at a time, each copied into a scratch block
// of its own (so that no piece lies beside the next), failing from
// failAt on.
struct PieceSource {
    // The stream is borrowed and must outlive the source. The default failAt of SIZE_MAX means no
    // piece is withheld on purpose.
    PieceSource(const std::vector<uint8_t>* pStream, size_t pFailAt = SIZE_MAX) : stream(pStream), failAt(pFailAt) {}
    const std::vector<uint8_t>* stream;
    size_t failAt;
    size_t largestPiece = 0;
    std::vector<uint8_t> scratch;

    static const uint8_t* Piece(const void* pContext, size_t pOffset, size_t pCount) {
        // Pieces is const and passes this as a const context, yet the call records state. The cast
        // is valid only while the source itself is not declared const.
        auto* self = const_cast<PieceSource*>(static_cast<const PieceSource*>(pContext));
        // Recorded before the refusal below, so requests that fail count towards the largest size
        // too.
        self->largestPiece = std::max(self->largestPiece, pCount);
        // A piece ending exactly at failAt is still handed out. With failAt one less than the
        // size, only a request that includes the last byte fails.
        if (pOffset + pCount > self->failAt || pOffset + pCount > self->stream->size()) return nullptr;
        // Overwrites the piece before it, so a returned pointer holds only until the next call.
        self->scratch.assign(self->stream->begin() + long(pOffset), self->stream->begin() + long(pOffset + pCount));
        return self->scratch.data();
    }
    // The result keeps a pointer to this source, which must stay alive and in place while it is
    // used. pBytes is the length claimed and may be less than the stream's.
    fbxdeflate::StoredPieces Pieces(size_t pBytes) const { return {pBytes, this, &Piece}; }
};

TEST(ArrayCodec, StreamsHandedOutInPiecesInflateExactlyAndAreCounted) {
    // Barely compressible: the stream is several pieces long.
    std::vector<uint64_t> values(size_t(1) << 19);
    // A fixed start value makes the data the same on every run. It must not be zero, because
    // shifts and XORs would then yield nothing but zeros.
    uint64_t x = 88172645463325252u;
    for (auto& v : values) v = x ^= (x << 13), x ^= (x >> 7), x ^= (x << 17);
    const size_t bytes = values.size() * sizeof(uint64_t);
    std::vector<uint8_t> stream(fbxdeflate::CompressBound(bytes));
    stream.resize(fbxdeflate::Compress(3, values.data(), bytes, stream.data(), stream.size()));
    // With pieces of at most 1 MiB, a stream above 3 MiB needs at least four of them.
    ASSERT_GT(stream.size(), size_t(3) << 20);
    std::vector<uint8_t> room(bytes + 8);
    struct Case {
        const char* what;
        size_t storedBytes;
        size_t failAt;
        size_t room;
        bool inflates;
        uint64_t limit;
        int64_t counted;
    };
    const size_t whole = stream.size();
    // Two kinds of shortage are told apart: "cut short" claims only half the length, while the
    // last two rows claim all of it and have the callback return null on the way. Both must end in
    // false and -1.
    const Case cases[] = {
        {"whole", whole, SIZE_MAX, bytes, true, bytes, int64_t(bytes)},
        {"room one byte short", whole, SIZE_MAX, bytes - 1, false, bytes - 1, int64_t(bytes)},
        {"room one byte over", whole, SIZE_MAX, bytes + 1, false, bytes + 1, int64_t(bytes)},
        {"counting stops past the limit", whole, SIZE_MAX, bytes, true, 1000, 1001},
        {"stored bytes cut short", whole / 2, SIZE_MAX, bytes, false, bytes, -1},
        {"a piece that cannot be had", whole, whole / 2, bytes, false, bytes, -1},
        {"the last piece cannot be had", whole, whole - 1, bytes, false, bytes, -1},
    };
    for (const Case& c : cases) {
        PieceSource source{&stream, c.failAt};
        // Cleared so that correct bytes left by an earlier row can't satisfy the comparison below.
        std::fill(room.begin(), room.end(), uint8_t(0));
        EXPECT_EQ(fbxdeflate::InflateExactly(source.Pieces(c.storedBytes), room.data(), c.room), c.inflates) << c.what;
        if (c.inflates) {
            EXPECT_EQ(std::memcmp(room.data(), values.data(), bytes), 0) << c.what;
        }
        // Pieces are fetched by offset and the source keeps no read position, so the same one can
        // be run through again from the start.
        EXPECT_EQ(fbxdeflate::MeasureInflated(source.Pieces(c.storedBytes), c.limit), c.counted) << c.what;
        EXPECT_LE(source.largestPiece, size_t(1) << 20) << c.what << ": pieces are bounded";
    }
    std::vector<uint8_t> trailing = stream;
    trailing.push_back(0);
    PieceSource source{&trailing};
    EXPECT_FALSE(fbxdeflate::InflateExactly(source.Pieces(trailing.size()), room.data(), bytes))
        << "a byte after the stream's end";
    EXPECT_EQ(fbxdeflate::MeasureInflated(source.Pieces(trailing.size()), bytes), -1);
    EXPECT_FALSE(fbxdeflate::InflateExactly(source.Pieces(0), room.data(), bytes)) << "no stored bytes";
}

TEST(ArrayCompressor, ImplausibleInflatedSizesAreRecognised) {
    // 8000 bytes from 100 is a ratio of 80, but 2^31 from 20 is over 100 million, far beyond the
    // roughly 1032 to 1 that deflate can reach.
    EXPECT_TRUE(FbxArrayCompressor::InflatedSizeIsPlausible(8000, 100));
    EXPECT_FALSE(FbxArrayCompressor::InflatedSizeIsPlausible(uint64_t(1) << 31, 20));
}

}  // namespace

/*
 * Round-trips values through the field container: a test puts them into records in memory or in a
 * temporary file, sometimes damages the bytes, and takes them back with another container. A
 * lambda passed to testsupport::WriteToMemory does the writing, a fresh reader in FBX 7 mode opens
 * the bytes, FindField places it on a record, and the Next calls then take that record's values
 * from left to right. Because takes move a cursor, their order has to follow the order of the Put
 * calls. Helpers build repeatable value lists and find a stored array header in the raw bytes, so
 * tests can check both what is stored and what is read. The large array tests use real files where
 * they watch mapped memory or shorten a file under an open reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "SharedInputs.h"
#include "StringStream.h"
#include "TestSupport.h"
#include "fbxformat/container/FbxFieldBlock.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The record example: A at position 100 holding B with one 32-bit value.
Bytes NestedRecordExample(bool pWide) {
    FbxStatus status;
    // Declared before the container so that it is destroyed after it; the container writes into
    // this stream until it is closed.
    testsupport::StringStream stream;
    FbxFieldContainer container(&status, pWide);
    EXPECT_TRUE(container.CreateStream(&stream, nullptr, nullptr, pWide ? 7500 : 7400, true, false));
    // End offsets in record headers count from the start of the stream, not from the record. With
    // 100 bytes in front, a writer that counted from A would produce different numbers and fail
    // the comparison.
    const std::vector<uint8_t> lead(100, 0xEE);
    container.TopFile()->Write(lead.data(), lead.size());
    container.StartField("A");
    container.StartBlock();
    container.StartField("B");
    container.PutInt(7);
    container.FinishField();
    container.FinishBlock();
    container.FinishField();
    container.StartField("C");  // completes A's header
    container.FinishField();
    EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess);
    container.CloseFile();
    // Drops the lead bytes. Record C and whatever CloseFile adds are still at the end of the
    // result, so a caller can compare only its beginning with the expected bytes.
    return Bytes(stream.mBytes.begin() + 100, stream.mBytes.end());
}

// Appends value as width bytes, lowest byte first. A width above 8 pads with zeros, which lets one
// call write a whole run of zero bytes.
void Put(Bytes& out, uint64_t value, int width) {
    // The test on i is needed for widths above 8: shifting a 64-bit value by 64 or more bits is
    // undefined in C++.
    for (int i = 0; i < width; ++i) out.push_back(i < 8 ? uint8_t(value >> (8 * i)) : 0);
}

// Builds by hand the bytes NestedRecordExample should start with; w is the width of a header
// number, 4 or 8. A header is three such numbers, a length byte and the one-letter name, 3w + 2
// bytes. For w = 4, B starts at 100 + 14 = 114 and ends at 114 + 14 + 5 = 133, and A ends at 133 +
// 13 = 146.
Bytes ExpectedExample(int w) {
    const uint64_t a = 100, b = a + 3 * w + 2, bEnd = b + 3 * w + 2 + 5, aEnd = bEnd + 3 * w + 1;
    Bytes out;
    // The header numbers are end offset, value count and byte length of the values. A holds only a
    // block, so its last two are 0 although its end offset covers B.
    Put(out, aEnd, w), Put(out, 0, w), Put(out, 0, w), out.push_back(1), out.push_back('A');
    Put(out, bEnd, w), Put(out, 1, w), Put(out, 5, w), out.push_back(1), out.push_back('B');
    out.push_back('I'), Put(out, 7, 4);
    // A block ends with an empty record: a header of zeros with a name length of 0, so 13 bytes
    // for w = 4 and 25 for w = 8. A's end offset includes it.
    Put(out, 0, 3 * w + 1);
    return out;
}

TEST(BinaryRecords, NestedRecordGoldenBytesInBothWidths) {
    for (bool wide : {false, true}) {
        const Bytes expected = ExpectedExample(wide ? 8 : 4);
        const Bytes got = NestedRecordExample(wide);
        ASSERT_GE(got.size(), expected.size());
        EXPECT_EQ(Bytes(got.begin(), got.begin() + long(expected.size())), expected) << (wide ? "64-bit" : "32-bit");
    }
    EXPECT_EQ(ExpectedExample(4).size(), 46u) << "A ends at 146";
}

TEST(BinaryRecords, NamesKeepTheirBytesAndLoseOnlyAPairOfQuotes) {
    struct Case {
        std::string given;
        std::string stored;
        bool refused;
    };
    // Quotes are removed only when they enclose the name; a lone quote or one at the end alone is
    // part of the name. The name length is stored in one byte, so 255 characters still fit and 300
    // have to be refused.
    const std::vector<Case> cases = {
        {"\"Model\"", "Model", false},      {"\"", "\"", false},
        {"Model\"", "Model\"", false},      {std::string(255, 'n'), std::string(255, 'n'), false},
        {std::string(300, 'n'), "", true},
    };
    for (const Case& c : cases) {
        FbxStatus status;
        const Bytes file = testsupport::WriteToMemory({}, [&](FbxFieldContainer& w) { w.WriteIntField(c.given.c_str(), 1); },
                                                      &status);
        // A refused name is reported through the writer's status. There is no record to look up,
        // so the reading half is skipped.
        if (c.refused) {
            EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidParameter) << c.given.size();
            continue;
        }
        FbxStatus readStatus;
        FbxFieldContainer reader(&readStatus, false);
        reader.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(reader, file));
        EXPECT_EQ(reader.CountFieldOccurrences(c.stored.c_str()), 1) << c.given;
    }
}

// Every scalar kind written and read back; pAppend writes into an extra
// section of a big-endian file instead, so values go through byte reversal.
struct ScalarExpectations {
    // Several values lie outside the range of the next smaller or the signed type: 4000000000 is
    // above the largest int, 60000 above the largest short, and the ULong value above the largest
    // signed 64-bit integer. A value that passes through the wrong type on its way therefore comes
    // back changed.
    static void Write(FbxFieldContainer& w) {
        w.WriteCharField("Char", 'x');
        w.WriteBoolField("Bool", true);
        w.WriteIntField("Int", -123456);
        w.WriteUIntField("UInt", 4000000000u);
        w.WriteLongField("Long", -(int64_t(1) << 40));
        w.WriteULongField("ULong", std::numeric_limits<uint64_t>::max() - 5);
        w.WriteByteField("Byte", -5);
        w.WriteUByteField("UByte", 250);
        w.WriteShortField("Short", -30000);
        w.WriteUShortField("UShort", 60000);
        w.WriteFloatField("Float", 1.25f);
        w.WriteDoubleField("Double", 0.1);
        w.WriteStringField("Text", "Geometry::Cube");
        w.WriteStringField("Plain", "no class");
        w.WriteStringField("Empty", "");
        // Contains a zero byte and bytes above 127, so the data survives only if it is handled by
        // its size and not as text.
        const uint8_t raw[5] = {0, 1, 2, 0xfe, 0xff};
        w.WriteRawBytesField("Raw", raw, 5);
        const double three[3] = {1, -2, 3.5};
        w.WriteDouble3Field("Three", three);
    }
    // Looks the fields up by name, so it works on whichever section the reader has open. The
    // append test relies on this when it runs the same checks inside an extra section.
    static void Check(FbxFieldContainer& r) {
        EXPECT_EQ(r.ReadCharField("Char"), 'x');
        EXPECT_TRUE(r.ReadBoolField("Bool"));
        EXPECT_EQ(r.ReadIntField("Int"), -123456);
        EXPECT_EQ(r.ReadUIntField("UInt"), 4000000000u);
        EXPECT_EQ(r.ReadLongField("Long"), -(int64_t(1) << 40));
        EXPECT_EQ(r.ReadULongField("ULong"), std::numeric_limits<uint64_t>::max() - 5);
        EXPECT_EQ(r.ReadByteField("Byte"), -5);
        EXPECT_EQ(r.ReadUByteField("UByte"), 250);
        EXPECT_EQ(r.ReadShortField("Short"), -30000);
        EXPECT_EQ(r.ReadUShortField("UShort"), 60000);
        EXPECT_EQ(r.ReadFloatField("Float"), 1.25f);
        EXPECT_EQ(r.ReadDoubleField("Double"), 0.1);
        EXPECT_STREQ(r.ReadStringField("Text"), "Geometry::Cube");
        EXPECT_STREQ(r.ReadStringField("Plain"), "no class");
        // The default stands in for a missing field only. A stored empty string is a value and has
        // to win over it.
        EXPECT_STREQ(r.ReadStringField("Empty", "default"), "");
        int size = 0;
        const auto* raw = static_cast<const uint8_t*>(r.ReadRawBytesField("Raw", &size));
        // Stops this function before raw is indexed if the size is wrong. ASSERT macros return
        // from the enclosing function, which is why Check returns void.
        ASSERT_EQ(size, 5);
        EXPECT_EQ(raw[3], 0xfe);
        double three[3] = {};
        r.ReadDouble3Field("Three", three);
        EXPECT_EQ(three[2], 3.5);
    }
};

TEST(BinaryRecords, EveryScalarKindRoundTrips) {
    for (int version : {7400, 7500}) {
        const Bytes file = testsupport::WriteToMemory({version}, ScalarExpectations::Write);
        FbxStatus status;
        // The second argument has to match the file: version 7500 uses the wide header numbers and
        // 7400 the narrow ones.
        FbxFieldContainer reader(&status, version >= 7500);
        reader.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(reader, file)) << status.GetErrorString();
        ScalarExpectations::Check(reader);
    }
}

TEST(AsciiRecords, EveryScalarKindRoundTrips) {
    // The second option is false here, which gives the text form of the file; the same Write and
    // Check pair then covers its number formatting and parsing. 0.1 has no exact binary form, so
    // it compares equal only if enough digits are written.
    const Bytes file = testsupport::WriteToMemory({7400, false}, ScalarExpectations::Write);
    FbxStatus status;
    FbxFieldContainer reader(&status, false);
    reader.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(reader, file)) << status.GetErrorString();
    ScalarExpectations::Check(reader);
}

TEST(BinaryRecords, ClassNameTextIsStoredClassFirst) {
    const Bytes file = testsupport::WriteToMemory({}, [](FbxFieldContainer& w) { w.WriteStringField("T", "Geometry::Cube"); });
    // The length is given because the text holds a zero byte; without it the string would end
    // after Cube. It is 4 bytes of Cube, 2 separator bytes and 8 bytes of Geometry.
    const std::string stored("Cube\0\1Geometry", 14);
    EXPECT_NE(std::search(file.begin(), file.end(), stored.begin(), stored.end()), file.end());
}

// Takes convert by the stored letter and never read past the value list.
TEST(BinaryRecords, IntegerTakesConvertByTheStoredLetter) {
    const Bytes file = testsupport::WriteToMemory({}, [](FbxFieldContainer& w) {
        w.StartField("Mixed");
        w.PutChar(1);
        // Sets bit 33 and the value 5. Taken as an int, the high bit is lost and 5 remains; a
        // conversion that clamped to the int range would give 2147483647 instead.
        w.PutLong(int64_t(1) << 33 | 5);
        w.PutShort(-2);
        w.PutDouble(7.9);
        w.PutString("text");
        w.FinishField();
    });
    FbxStatus status;
    FbxFieldContainer r(&status, false);
    r.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
    ASSERT_TRUE(r.FindField("Mixed"));
    EXPECT_TRUE(r.NextBool()) << "a 1-byte boolean";
    EXPECT_EQ(r.NextInt(), 5) << "low 32 bits of an L";
    EXPECT_EQ(r.NextLong(), -2) << "a Y widened with its sign";
    EXPECT_EQ(r.NextInt(), 7) << "a D truncated";
    // Starts at 1 so that the 0 checked below must have been written by the take past the end.
    int size = 1;
    EXPECT_EQ(r.NextInt(), 0) << "text is not a number";
    EXPECT_EQ(r.NextRawBytes(&size), nullptr) << "past the last value";
    EXPECT_EQ(size, 0);
    // The field has 5 values and 6 were taken. The take past the end still counts, so the
    // remainder goes below zero instead of stopping at 0.
    EXPECT_EQ(r.GetRemainingValueCount(), -1);
}

TEST(BinaryRecords, TinyFloatingValuesReadAsZero) {
    const Bytes file = testsupport::WriteToMemory({}, [](FbxFieldContainer& w) {
        w.StartField("F");
        // The smallest normal float is about 1.18e-38. The first value is below it, but 1.2e-38 is
        // just above and still has to read as zero, so the cutoff is higher than the subnormal
        // range; 2.4e-38 has to come back unchanged.
        for (float f : {1.0e-38f, 1.2e-38f, 2.4e-38f}) w.PutFloat(f);
        // The same rule for doubles: the smallest normal double is about 2.23e-308, so this one is
        // normal and yet reads as zero.
        w.PutDouble(2.3e-308);
        w.FinishField();
    });
    FbxStatus status;
    FbxFieldContainer r(&status, false);
    r.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
    ASSERT_TRUE(r.FindField("F"));
    EXPECT_EQ(r.NextFloat(), 0.0f);
    EXPECT_EQ(r.NextFloat(), 0.0f);
    EXPECT_EQ(r.NextFloat(), 2.4e-38f);
    EXPECT_EQ(r.NextDouble(), 0.0);
}

// Runs of values taken together give what taking them one by one gives:
// lists of one stored letter (read in one pass) and mixed lists alike, from
// any place in the list, with 0 past its end.
TEST(BinaryRecords, RunsOfValuesTakeAsValuesOneByOne) {
    const Bytes file = testsupport::WriteToMemory({}, [](FbxFieldContainer& w) {
        w.StartField("Doubles");
        // 2.3e-308 reads as zero when taken alone, so the one-pass path has to apply the same
        // cutoff. 1e300 is far outside the int range, and both integer paths have to turn it into
        // the same int.
        for (double d : {1.5, -2.0, 2.3e-308, 1e300, 0.0, 7.25}) w.PutDouble(d);
        w.FinishField();
        w.StartField("Ints");
        // The smallest int is written as a subtraction because 2147483648 does not fit an int as a
        // literal.
        for (int i : {3, -4, 2147483647, -2147483647 - 1, 0}) w.PutInt(i);
        w.FinishField();
        w.StartField("Mixed");
        w.PutInt(9);
        w.PutDouble(2.5);
        w.PutFloat(-1.5f);
        w.PutLong(int64_t(1) << 33 | 6);
        w.FinishField();
    });
    struct Case {
        const char* mField;
        int mFirst, mCount;
    };
    // The second number is how many values are skipped first. {"Doubles", 4, 5} takes 0.0 and 7.25
    // and then asks for three values that do not exist; {"Ints", 3, 4} and {"Mixed", 1, 6} run
    // past the end in the same way.
    const Case cases[] = {{"Doubles", 0, 6}, {"Doubles", 2, 3}, {"Doubles", 4, 5}, {"Ints", 0, 5}, {"Ints", 1, 2},
                          {"Ints", 3, 4},    {"Mixed", 0, 4},   {"Mixed", 1, 6}};
    for (const Case& c : cases) {
        // The same field opened in four readers: value by value as doubles
        // and as integers, and in one run as each.
        FbxStatus status;
        FbxFieldContainer readers[4] = {{&status, false}, {&status, false}, {&status, false}, {&status, false}};
        for (FbxFieldContainer& r : readers) {
            r.SetFbx7Mode(true);
            ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
            ASSERT_TRUE(r.FindField(c.mField));
            // Skips with NextDouble in the integer readers too. A take moves the cursor by one
            // value whatever it is converted to, so all four stand at the same place.
            for (int i = 0; i < c.mFirst; ++i) r.NextDouble();
        }
        // Filled with -99, which no field here holds, so an element the run leaves unwritten does
        // not match. This matters past the end, where a 0 has to be written.
        std::vector<double> doubles(size_t(c.mCount), -99.0);
        std::vector<int> ints(size_t(c.mCount), -99);
        readers[2].NextDoubles(doubles.data(), c.mCount);
        readers[3].NextInts(ints.data(), c.mCount);
        for (int i = 0; i < c.mCount; ++i) {
            EXPECT_EQ(doubles[size_t(i)], readers[0].NextDouble()) << c.mField << " from " << c.mFirst << ", value " << i;
            EXPECT_EQ(ints[size_t(i)], readers[1].NextInt()) << c.mField << " from " << c.mFirst << ", value " << i;
        }
        // The cursor has to move equally far by both routes, including the steps past the end of
        // the list.
        for (int r = 1; r < 4; ++r) EXPECT_EQ(readers[r].GetRemainingValueCount(), readers[0].GetRemainingValueCount());
    }
}

// ---- arrays

// The stored array header of the first array value of the named record.
struct StoredArray {
    uint32_t count = 0, encoding = 0, stored = 0;
};
// Searches the raw bytes for the length byte followed by the name, as a record header stores them,
// so the name alone inside other text does not match. It bypasses the reader on purpose: tests can
// see how an array is stored, not only what it decodes to.
StoredArray FindArrayHeader(const Bytes& pFile, const std::string& pName) {
    std::string needle(1, char(pName.size()));
    needle += pName;
    auto at = std::search(pFile.begin(), pFile.end(), needle.begin(), needle.end());
    StoredArray a;
    // A name that is not found leaves the three numbers at 0.
    if (at == pFile.end()) return a;
    // Skips the name and the one-byte type letter. The numbers may start at an address that is not
    // a multiple of 4, so they are copied out and not read through a uint32_t pointer.
    const uint8_t* p = &*at + needle.size() + 1;
    std::memcpy(&a.count, p, 4);
    std::memcpy(&a.encoding, p + 4, 4);
    std::memcpy(&a.stored, p + 8, 4);
    return a;
}

// Gives the same n values on each call, so a test can rebuild the expected list instead of keeping
// it.
std::vector<double> Ramp(size_t n) {
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = std::sin(double(i)) * 100;
    return v;
}

TEST(BinaryRecords, ArraysCompressOnlyFromTheFloor) {
    const auto values = Ramp(1000);
    struct Case {
        const char* name;
        size_t count;
        int minSize;
        uint32_t encoding;
    };
    // 1000 doubles are 8000 bytes, above the minimum of 1024, and are compressed. 100 doubles are
    // 800 bytes and stay raw even with a minimum of 0, so setting the minimum to 0 does not by
    // itself force compression.
    for (const Case& c : {Case{"Thousand", 1000, 1024, 1}, Case{"Hundred", 100, 0, 0}}) {
        const Bytes file = testsupport::WriteToMemory({7400, true, true}, [&](FbxFieldContainer& w) {
            w.SetCompressMinSize(c.minSize);
            w.StartField(c.name);
            w.PutDoubleArray(int64_t(c.count), values.data());
            w.FinishField();
        });
        const StoredArray header = FindArrayHeader(file, c.name);
        EXPECT_EQ(header.count, c.count);
        EXPECT_EQ(header.encoding, c.encoding) << c.name;
        // The stored length can be predicted only for a raw array, where it is 8 bytes for each
        // double.
        if (!c.encoding) {
            EXPECT_EQ(header.stored, c.count * 8);
        }
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
        ASSERT_TRUE(r.FindField(c.name));
        int n = 0;
        const double* got = r.NextDoubleArray(&n);
        ASSERT_EQ(n, int(c.count));
        // Callers may load the elements with 16-byte vector instructions, so the returned pointer
        // has to be aligned to 16 whether the array was raw or compressed.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(got) % 16, 0u);
        EXPECT_EQ(std::memcmp(got, values.data(), c.count * 8), 0);
    }
}

TEST(BinaryRecords, StridedItemsStoreTheirFirstElements) {
    const auto vectors = Ramp(40);
    for (bool compress : {false, true}) {
        const Bytes file = testsupport::WriteToMemory({7500, true, compress}, [&](FbxFieldContainer& w) {
            w.SetCompressMinSize(0);
            w.StartField("Strided");
            // Ten items of three elements, each item starting 32 bytes, or four doubles, after the
            // one before. The fourth double of an item is left out, so 30 elements or 240 bytes
            // are stored.
            w.PutDoubleArray(10, vectors.data(), 3, 32);
            w.FinishField();
        });
        const StoredArray header = FindArrayHeader(file, "Strided");
        EXPECT_EQ(header.count, 30u);
        if (!compress) {
            EXPECT_EQ(header.stored, 240u);
        }
        FbxStatus status;
        FbxFieldContainer r(&status, true);
        r.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
        ASSERT_TRUE(r.FindField("Strided"));
        int n = 0;
        const double* got = r.NextDoubleArray(&n);
        ASSERT_EQ(n, 30);
        // Stored items are packed by three while the source steps by four: item 2 starts at got[6]
        // and comes from vectors[8].
        for (int i = 0; i < 10; ++i)
            for (int e = 0; e < 3; ++e) EXPECT_EQ(got[i * 3 + e], vectors[size_t(i * 4 + e)]);
    }
}

TEST(BinaryRecords, EveryArrayKindRoundTrips) {
    const std::vector<int> ints = {1, -2, 3};
    const std::vector<int64_t> longs = {int64_t(1) << 50, -7};
    const bool bools[3] = {true, false, true};
    const uint8_t bytes[2] = {200, 3};
    const int16_t shorts[2] = {-300, 300};
    const float floats[2] = {0.5f, -1.5f};
    const Bytes file = testsupport::WriteToMemory({}, [&](FbxFieldContainer& w) {
        w.StartField("Arrays");
        w.PutIntArray(3, ints.data());
        w.PutLongArray(2, longs.data());
        w.PutBoolArray(3, bools);
        w.PutByteArray(2, bytes);
        w.PutShortArray(2, shorts);
        w.PutFloatArray(2, floats);
        // A null pointer is accepted when the count is 0, and the empty array still takes a place
        // in the value list, which is why 7 values are counted below.
        w.PutIntArray(0, nullptr);
        w.FinishField();
    });
    FbxStatus status;
    FbxFieldContainer r(&status, false);
    r.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
    ASSERT_TRUE(r.FindField("Arrays"));
    int n = 0;
    // Asking for doubles where an int array is stored gives a pointer that is not null and a count
    // of 0, so a caller has to look at the count before it reads an element. The cursor stays, and
    // the right call can follow.
    EXPECT_NE(r.NextDoubleArray(&n), nullptr);
    EXPECT_EQ(n, 0) << "a wrong kind is an empty array";
    EXPECT_EQ(r.GetRemainingValueCount(), 7) << "and leaves the cursor";
    const int* i = r.NextIntArray(&n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(i[1], -2);
    const int64_t* l = r.NextLongArray(&n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(l[0], int64_t(1) << 50);
    const bool* b = r.NextBoolArray(&n);
    ASSERT_EQ(n, 3);
    EXPECT_TRUE(b[2]);
    const uint8_t* c = r.NextByteArray(&n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(c[0], 200);
    const int16_t* h = r.NextShortArray(&n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(h[0], -300);
    const float* f = r.NextFloatArray(&n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(f[1], -1.5f);
    const int* empty = r.NextIntArray(&n);
    // A stored empty array also answers with a pointer that is not null, so null stays apart from
    // it as a sign of failure.
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(n, 0);
}

TEST(BinaryRecords, ArrayWritesAreCheckedInOrder) {
    struct Case {
        const char* what;
        int64_t count;
        bool nullData;
        bool fbx7;
        int perItem;
        const char* message;
    };
    const int data[4] = {};
    // Each case has one argument out of range, so the message shows which check stopped it.
    // 1073741825 ints need 4294967300 bytes, just over what a 32-bit length can hold; data has
    // only 4 elements, so that count must be refused before an element is read.
    for (const Case& c : {Case{"negative", -1, false, true, 1, "Write Array Count : negative count"},
                          Case{"null", 3, true, true, 1, "Write Field Error : NULL pointer received"},
                          Case{"fbx6", 3, false, false, 1,
                               "Write field error : Arrays are not supported in FBX files versions prior to 7.0"},
                          Case{"per item", 3, false, true, 0, "Write Array Error : Size must be at least one"},
                          Case{"too many", 1073741825, false, true, 1,
                               "Write Array Error : Attempt to write too many entries in the array"}}) {
        FbxStatus status;
        testsupport::WriteToMemory({7400, true, false, c.fbx7}, [&](FbxFieldContainer& w) {
            w.StartField("A");
            w.PutIntArray(c.count, c.nullData ? nullptr : data, c.perItem);
            w.FinishField();
        }, &status);
        EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidParameter) << c.what;
        EXPECT_STREQ(status.GetErrorString(), c.message) << c.what;
    }
}

// A file with one "i" array whose stored bytes the test then damages.
Bytes FileWithIntArray(bool pCompress, size_t pCount) {
    std::vector<int> values(pCount);
    for (size_t i = 0; i < pCount; ++i) values[i] = int(i * 7);
    return testsupport::WriteToMemory({7400, true, pCompress}, [&](FbxFieldContainer& w) {
        w.StartField("Damaged");
        w.PutIntArray(int64_t(pCount), values.data());
        w.FinishField();
    });
}

// Returns a marker pointer that is not null when the file does not open or the record is missing,
// and leaves the count alone. The caller's count is then still -1 and its check for 0 fails. The
// marker must not be read through.
const int* NextDamaged(FbxFieldContainer& r, const Bytes& pFile, int* pCount) {
    if (!testsupport::OpenFromMemory(r, pFile) || !r.FindField("Damaged")) return reinterpret_cast<const int*>(1);
    return r.NextIntArray(pCount);
}

TEST(BinaryRecords, DamagedArraysAreRefused) {
    // The literal is split because D and a are hexadecimal digits and would otherwise be read as
    // part of the \x07 escape.
    const std::string needle = "\x07" "Damaged";
    struct Case {
        const char* what;
        bool compress;
        size_t offset;  // from the array header's first byte
        uint32_t value;
        bool nullResult;
    };
    // Offset 0 is the type letter, followed by the count at 1, the encoding at 5, the stored
    // length at 9 and the payload at 13. The intact array has 1000 ints, or 4000 bytes. Bad header
    // numbers on a raw array give an empty array that is not null; a compressed stream that is
    // corrupt or does not match its count gives null.
    for (const Case& c : {Case{"encoding 2", false, 5, 2, false},
                          Case{"stored length", false, 9, 16, false},
                          Case{"count beyond the stream", true, 1, 5000, true},
                          Case{"count beyond plausibility", true, 1, 0x1fffffff, true},
                          Case{"count short of the stream", true, 1, 500, true},
                          Case{"corrupt stream", true, 20, 0x5a5a5a5a, true}}) {
        Bytes file = FileWithIntArray(c.compress, 1000);
        auto at = std::search(file.begin(), file.end(), needle.begin(), needle.end());
        ASSERT_NE(at, file.end());
        uint8_t* header = &*at + needle.size();
        // The raw encoding is 0, so changing its lowest byte alone makes it 2.
        if (c.offset == 5)
            header[5] = uint8_t(c.value);
        else
            std::memcpy(header + c.offset, &c.value, 4);
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        int n = -1;
        const int* got = NextDamaged(r, file, &n);
        EXPECT_EQ(n, 0) << c.what;
        EXPECT_EQ(got == nullptr, c.nullResult) << c.what;
    }
}

// ---- arrays taken into the caller's room

// A file holding one double array "Triples" (binary raw or compressed, or
// text) with the given values.
Bytes FileWithDoubles(const std::vector<double>& pValues, bool pBinary, bool pCompress) {
    return testsupport::WriteToMemory({7400, pBinary, pCompress}, [&](FbxFieldContainer& w) {
        w.SetCompressMinSize(0);
        w.StartField("Triples");
        w.PutDoubleArray(int64_t(pValues.size()), pValues.data());
        w.FinishField();
    });
}

// Thirds have no exact binary form, so a lost or rounded bit shows up. The values restart after
// 1000 elements, one lower each time: element 2500 is 500 / 3 - 2, about 164.67.
std::vector<double> Thirds(size_t n) {
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = double(i % 1000) / 3 - double(i / 1000);
    return v;
}

TEST(BinaryRecords, TriplesTakenAsVectorsAreSpreadAsTheyAreDecoded) {
    // Large ones as small ones: every element is in place when the take answers.
    struct Case {
        const char* what;
        size_t count;
        bool binary, compress, spread;
    };
    // Of 30 elements, a spread take fills 40 places and a packed one 30. 31 cannot be split into
    // triples, so the wish to spread is not met there. The 900000 cases repeat the same checks at
    // a size where work may be split up.
    for (const Case& c : {Case{"raw", 30, true, false, true}, Case{"compressed", 30, true, true, true},
                          Case{"text", 30, false, false, true}, Case{"packed", 30, true, false, false},
                          Case{"not triples", 31, true, false, true}, Case{"large raw", 900000, true, false, true},
                          Case{"large raw packed", 900000, true, false, false},
                          Case{"large compressed", 900000, true, true, true},
                          Case{"large compressed packed", 900000, true, true, false}}) {
        const std::vector<double> values = Thirds(c.count);
        const Bytes file = FileWithDoubles(values, c.binary, c.compress);
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(r, file)) << c.what;
        ASSERT_TRUE(r.FindField("Triples")) << c.what;
        std::vector<double> room;
        bool offered = false, spread = false;
        const int taken = r.NextTriplesInto(-2.5, [&](int pCount, FbxArrayRoom& pRoom) {
            offered = pRoom.mSpreadOffered;
            // Spreading is the callback's choice, but only where the reader offers it. The room
            // has to be sized by that same choice, with four places for each triple or one for
            // each element.
            spread = pRoom.mSpread = c.spread && pRoom.mSpreadOffered;
            room.assign(spread ? size_t(pCount) / 3 * 4 : size_t(pCount), 0.0);
            return room.data();
        });
        ASSERT_EQ(taken, int(c.count)) << c.what;
        // The offer depends on the count alone, not on whether the array is raw, compressed or
        // text.
        EXPECT_EQ(offered, c.count % 3 == 0) << c.what;
        std::vector<double> expected = values;
        if (spread) {
            expected.clear();
            // Builds the spread layout by hand: three values, then the filler passed as the first
            // argument of the take.
            for (size_t i = 0; i < values.size(); i += 3) expected.insert(expected.end(), {values[i], values[i + 1], values[i + 2], -2.5});
        }
        EXPECT_TRUE(room == expected) << c.what;
    }
}

TEST(BinaryRecords, LargeCompressedArraysReportWhetherTheyDecodedAtTheirTake) {
    const std::vector<double> values = Thirds(900000);
    for (const bool damaged : {false, true}) {
        Bytes file = FileWithDoubles(values, true, true);
        const StoredArray header = FindArrayHeader(file, "Triples");
        ASSERT_EQ(header.encoding, 1u);
        if (damaged) {
            // The stream's check word, its last four bytes, no longer fits.
            const std::string needle = "\x07" "Triples";
            auto at = std::search(file.begin(), file.end(), needle.begin(), needle.end());
            ASSERT_NE(at, file.end());
            const size_t end = size_t(at - file.begin()) + needle.size() + 12 + header.stored;
            // Changes one byte inside the check word and leaves the compressed data before it
            // alone. The elements still inflate to their full number, so only the comparison with
            // the check word can reveal the damage.
            file[end - 1] ^= 0xff;
        }
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
        ASSERT_TRUE(r.FindField("Triples"));
        std::vector<double> room(values.size());
        const int taken = r.NextArrayInto<double>([&](int) { return room.data(); });
        // A failed decode is answered by the take itself as -1. The room may already hold elements
        // by then, so its contents count only when the answer is not negative.
        EXPECT_EQ(taken, damaged ? -1 : int(values.size()));
        if (!damaged) {
            EXPECT_TRUE(room == values);
        }
        // The field is closed after a failed take as well as after a good one.
        r.CloseField();
    }
}

// The resident bytes of the files this process maps, KiB (-1 when the
// system does not say).
long MappedFileKilobytes() {
    // Linux lists these numbers in this file; on a system without it the stream does not open, the
    // loop does not run and -1 is returned.
    std::ifstream status("/proc/self/status");
    long total = -1;
    // Adds up the lines for mapped files and for shared memory. The first match lifts the total
    // from -1 to 0 before adding, and stol skips the blanks and stops at the unit, so "RssFile:
    // 5120 kB" adds 5120.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssFile:", 0) == 0 || line.rfind("RssShmem:", 0) == 0)
            total = std::max(total, 0L) + std::stol(line.substr(line.find(':') + 1));
    return total;
}

TEST(BinaryRecords, ARawArraysFileBytesLeaveMemoryAsItIsDecoded) {
    // 48 MB of stored doubles, taken packed and spread, each take after the
    // first reading bytes the one before gave back.
    const std::vector<double> values = Thirds(size_t(6) << 20);
    const Bytes file = FileWithDoubles(values, true, false);
    const std::filesystem::path path = testsupport::UniquePath("large-raw.fbx");
    testsupport::WriteWholeFile(path, file.data(), file.size());
    // Measured before the file is opened, so that what the process already maps, such as its own
    // program and libraries, is subtracted later.
    const long before = MappedFileKilobytes();
    ASSERT_GE(before, 0) << "the system does not say how much of its files the process holds";
    {
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        ASSERT_TRUE(r.OpenFile(path.string().c_str())) << status.GetErrorString();
        for (const bool spread : {false, true, false}) {
            // Goes back to the same record for each take, so the second and third have to read the
            // file's bytes again after they were released.
            ASSERT_TRUE(r.FindFieldOccurrence("Triples", 0));
            std::vector<double> room;
            const int taken = r.NextTriplesInto(1.0, [&](int pCount, FbxArrayRoom& pRoom) {
                pRoom.mSpread = spread;
                room.resize(spread ? size_t(pCount) / 3 * 4 : size_t(pCount));
                return room.data();
            });
            ASSERT_EQ(taken, int(values.size()));
            const long held = MappedFileKilobytes() - before;
            // The limit is 8192 KiB against a payload of 48 MiB. It leaves room for pages around
            // the read position but fails if the payload stays resident.
            EXPECT_LT(held, 8 << 10) << "KiB of the file still held after the take (spread " << spread << ")";
            bool same = true;
            // Compares three doubles at a time and steps over the filler when spread. It stops at
            // the first difference, so a failure gives one message and not millions.
            for (size_t i = 0, step = spread ? 4 : 3; i < values.size() / 3 && same; ++i)
                same = std::memcmp(&room[i * step], &values[i * 3], 3 * sizeof(double)) == 0;
            EXPECT_TRUE(same) << "spread " << spread;
            r.CloseField();
        }
        r.CloseFile();
    }
    std::filesystem::remove(path);
}

std::string Corpus(const char* pName) { return sharedinputs::CorpusFile(pName).string(); }

// The forms a large "Triples" array is stored in: raw or compressed, in a
// little-endian file or in a section appended to a big-endian one; or
// compressed so far that the reader counts its stream out before it takes
// any room for it.
struct StoredForm {
    const char* what;
    bool compress;
    bool bigEndian;
    bool countedFirst = false;
};

std::vector<double> ValuesInForm(const StoredForm& pForm) {
    // Past 64 MiB, from each stored byte over 256.
    return pForm.countedFirst ? std::vector<double>(size_t(9) << 20, 1.5) : Thirds(size_t(3) << 18);
}

Bytes FileInForm(const std::vector<double>& pValues, const StoredForm& pForm) {
    auto putTriples = [&](FbxFieldContainer& w) {
        // The compression settings are made inside the callback because the helper that appends to
        // a big-endian file takes no options of its own.
        w.SetCompressArrays(pForm.compress);
        w.SetCompressMinSize(0);
        w.SetCompressLevel(pForm.countedFirst ? 9 : 3);
        w.StartField("Triples");
        w.PutDoubleArray(int64_t(pValues.size()), pValues.data());
        w.FinishField();
    };
    if (!pForm.bigEndian) return testsupport::WriteToMemory({7400, true, pForm.compress}, putTriples);
    const std::string path = Corpus("a_cube_big_endian_7400_binary.fbx");
    // An empty result tells the caller that the source file is not there; callers check for it
    // before they go on.
    if (!sharedinputs::Present(path)) return {};
    return testsupport::AppendSectionToBigEndian(testsupport::ReadWholeFile(path), putTriples);
}

// Opens the file and finds its "Triples" array (in the appended section of
// a big-endian file).
::testing::AssertionResult OpenAtTriples(FbxFieldContainer& r, const std::filesystem::path& pPath,
                                         const StoredForm& pForm) {
    r.SetFbx7Mode(true);
    if (!r.OpenFile(pPath.string().c_str())) return ::testing::AssertionFailure() << "the file does not open";
    // The helper answers null when the right section is open and otherwise a text saying what went
    // wrong, which becomes the failure message.
    if (const char* wrong = testsupport::OpenWrittenSection(r, pForm.bigEndian)) return ::testing::AssertionFailure() << wrong;
    if (!r.FindField("Triples")) return ::testing::AssertionFailure() << "no Triples";
    return ::testing::AssertionSuccess();
}

TEST(BinaryRecords, AnArrayCutShortInItsFileAfterTheOpenIsNotDecoded) {
    // The file loses the back half of its payload between the open and the
    // take: the take answers that the array did not decode, taken into the
    // caller's room packed or spread or taken whole, and the process goes on.
    // Whole, the same file decodes to its values.
    enum Take { ePacked, eSpread, eWhole };
    const std::filesystem::path path = testsupport::UniquePath("cut-array.fbx");
    for (const StoredForm& form : {StoredForm{"raw", false, false}, StoredForm{"compressed", true, false},
                                   StoredForm{"raw big-endian", false, true},
                                   StoredForm{"compressed big-endian", true, true},
                                   StoredForm{"compressed, counted first", true, false, true}}) {
        SCOPED_TRACE(form.what);
        const std::vector<double> values = ValuesInForm(form);
        const Bytes file = FileInForm(values, form);
        ASSERT_FALSE(file.empty()) << "the file could not be made";
        const StoredArray header = FindArrayHeader(file, "Triples");
        ASSERT_EQ(header.encoding, form.compress ? 1u : 0u);
        // Checks that the data really has the form it is named for: more than 64 MiB decoded and
        // more than 256 decoded bytes for each stored one. For 75497472 bytes the stream may be at
        // most 293764 bytes long.
        if (form.countedFirst) {
            ASSERT_GT(values.size() * sizeof(double), size_t(64) << 20);
            ASSERT_GT(values.size() * sizeof(double) / header.stored, 256u);
        }
        for (const bool cut : {false, true}) {
            for (const Take take : {ePacked, eSpread, eWhole}) {
                SCOPED_TRACE(testing::Message() << "take " << take << (cut ? ", cut" : ", whole file"));
                // Written anew for each take, because the round before may have cut the file. The
                // reader of that round is gone by now, since it lives inside the loop body.
                testsupport::WriteWholeFile(path, file.data(), file.size());
                FbxStatus status;
                FbxFieldContainer r(&status, false);
                ASSERT_TRUE(OpenAtTriples(r, path, form)) << status.GetErrorString();
                // The cut comes after the record was found, so opening and searching succeed and
                // only the read of the payload meets the missing bytes.
                if (cut) std::filesystem::resize_file(path, file.size() / 2);
                if (take == eWhole) {
                    int count = -1;
                    const double* got = r.NextDoubleArray(&count);
                    // Taken whole, a failed array answers null with a count of 0 and adds one to
                    // the dropped array count. Taken into the caller's room, the same failure is
                    // answered by -1.
                    EXPECT_EQ(got == nullptr, cut);
                    EXPECT_EQ(count, cut ? 0 : int(values.size()));
                    if (got && count == int(values.size())) {
                        EXPECT_TRUE(std::equal(values.begin(), values.end(), got));
                    }
                    EXPECT_EQ(r.GetDroppedArrayCount(), cut ? 1 : 0);
                    continue;
                }
                std::vector<double> room;
                const int taken = r.NextTriplesInto(1.0, [&](int pCount, FbxArrayRoom& pRoom) {
                    pRoom.mSpread = take == eSpread;
                    room.resize(pRoom.mSpread ? size_t(pCount) / 3 * 4 : size_t(pCount));
                    return room.data();
                });
                EXPECT_EQ(taken, cut ? -1 : int(values.size()));
                // Starts as false for a cut file, so the room is not compared there: after a
                // failed take nothing is promised about its contents.
                bool same = !cut;
                for (size_t v = 0, step = take == eSpread ? 4 : 3; v < values.size() / 3 && same; ++v)
                    same = std::memcmp(&room[v * step], &values[v * 3], 3 * sizeof(double)) == 0;
                EXPECT_EQ(same, !cut);
            }
        }
    }
    std::filesystem::remove(path);
}

TEST(BinaryRecords, DecodedElementsAreHandedOverOnceInOrder) {
    // Whoever answers the room may look at the elements as they come in:
    // each run lies decoded in the room when it is handed over, the runs
    // follow each other from the room's start, and together they hold every
    // element once. A raw payload read from its file comes in several runs.
    struct Form {
        StoredForm stored;
        bool inFile;
        bool text = false;
    };
    const std::filesystem::path path = testsupport::UniquePath("handed-over.fbx");
    for (const Form& form : {Form{{"raw", false, false}, true}, Form{{"raw in memory", false, false}, false},
                             Form{{"compressed", true, false}, true}, Form{{"raw big-endian", false, true}, true},
                             Form{{"text", false, false}, false, true}}) {
        SCOPED_TRACE(form.stored.what);
        const std::vector<double> values = ValuesInForm(form.stored);
        const Bytes file = form.text ? FileWithDoubles(values, false, false) : FileInForm(values, form.stored);
        ASSERT_FALSE(file.empty()) << "the file could not be made";
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        if (form.inFile) {
            testsupport::WriteWholeFile(path, file.data(), file.size());
            ASSERT_TRUE(OpenAtTriples(r, path, form.stored)) << status.GetErrorString();
        } else {
            r.SetFbx7Mode(true);
            ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
            ASSERT_TRUE(r.FindField("Triples"));
        }
        // What the hand-over callback records: where the next run has to start, how many runs
        // came, and whether each one followed the last and already held its final values.
        struct Seen {
            const double* room = nullptr;
            size_t next = 0, runs = 0;
            bool inOrder = true, asDecoded = true;
            const std::vector<double>* values = nullptr;
        } seen;
        seen.values = &values;
        std::vector<double> room;
        const int taken = r.NextArrayInto<double>([&](int pCount, FbxArrayRoom& pRoom) {
            // The room gets its full size before its address is noted, because a later resize
            // could move it. It starts with zeros, so a run handed over too early does not match
            // the expected values.
            room.assign(size_t(pCount), 0.0);
            seen.room = room.data();
            pRoom.mFilledContext = &seen;
            // This lambda captures nothing; the state it needs comes back to it through
            // mFilledContext, so seen has to live until the take has returned.
            pRoom.mFilled = [](void* pContext, void* pElements, size_t pCount) {
                auto& s = *static_cast<Seen*>(pContext);
                const auto* elements = static_cast<const double*>(pElements);
                // A run has to start exactly where the last one ended and stay within the array.
                // The values are compared only while this holds, so a misplaced run cannot lead
                // the comparison outside the list.
                s.inOrder = s.inOrder && elements == s.room + s.next && s.next + pCount <= s.values->size();
                if (s.inOrder)
                    s.asDecoded = s.asDecoded && std::equal(elements, elements + pCount, s.values->begin() + long(s.next));
                // Advances for a misplaced run too, so the total checked after the take shows
                // elements handed over twice or not at all.
                s.next += pCount;
                ++s.runs;
            };
            return room.data();
        });
        ASSERT_EQ(taken, int(values.size()));
        EXPECT_TRUE(seen.inOrder);
        EXPECT_TRUE(seen.asDecoded);
        EXPECT_EQ(seen.next, values.size());
        // Only a raw little-endian payload read from a file has to arrive in several runs. The
        // other forms may come in one piece, so at least one is enough.
        if (form.inFile && !form.stored.compress && !form.stored.bigEndian) {
            EXPECT_GT(seen.runs, 1u);
        } else {
            EXPECT_GE(seen.runs, 1u);
        }
        EXPECT_TRUE(room == values);
    }
    std::filesystem::remove(path);
}

// ---- big-endian files

std::vector<double> VerticesOf(const std::string& pPath, bool pWide) {
    // Returns an empty list if the file does not open, a level of Objects, Geometry and Vertices
    // is missing, or the array fails to decode. The blocks are not left again because the reader
    // ends with the function.
    FbxStatus status;
    FbxFieldContainer r(&status, pWide);
    r.SetFbx7Mode(true);
    if (!r.OpenFile(pPath.c_str())) return {};
    std::vector<double> vertices;
    if (r.FindField("Objects") && r.EnterBlock() && r.FindField("Geometry") && r.EnterBlock() &&
        r.FindField("Vertices")) {
        int n = 0;
        const double* v = r.NextDoubleArray(&n);
        if (v) vertices.assign(v, v + n);
    }
    return vertices;
}

TEST(BinaryRecords, BigEndianFilesReadLikeLittleEndianOnes) {
    ASSERT_TRUE(sharedinputs::Present(Corpus("a_cube_7400_binary.fbx")));
    const auto little = VerticesOf(Corpus("a_cube_7400_binary.fbx"), false);
    // Without this check the comparisons below could pass with two empty lists. 24 is three
    // coordinates for each of the cube's 8 corners.
    ASSERT_EQ(little.size(), 24u);
    EXPECT_EQ(VerticesOf(Corpus("a_cube_big_endian_7400_binary.fbx"), false), little);
    EXPECT_EQ(VerticesOf(Corpus("a_cube_big_endian_7500_binary.fbx"), true), little);
}

TEST(BinaryRecords, SectionsAppendedToABigEndianFileAreWrittenBigEndian) {
    const auto path = Corpus("a_cube_big_endian_7400_binary.fbx");
    ASSERT_TRUE(sharedinputs::Present(path));
    Bytes original = testsupport::ReadWholeFile(path);
    Bytes appended;
    {
        FbxStatus status;
        FbxFieldContainer w(&status, false);
        w.SetFbx7Mode(true);
        w.SetCreationTime(testsupport::FixedTime());
        ASSERT_TRUE(testsupport::OpenFromMemory(w, original)) << status.GetErrorString();
        // Makes sure the source really is in the other byte order; otherwise the section written
        // below would not exercise the byte reversal.
        EXPECT_TRUE(w.IsByteSwapped());
        // The section opened with the file is closed first, and only then is a new one appended
        // and filled.
        w.CloseSection();
        ASSERT_TRUE(w.AppendSection(false));
        ScalarExpectations::Write(w);
        const auto values = Ramp(300);
        w.StartField("Big");
        w.PutDoubleArray(300, values.data());
        w.FinishField();
        EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess) << status.GetErrorString();
        void* data = nullptr;
        size_t size = 0;
        // Closing hands the finished bytes to the caller, who owns them: they are copied out and
        // then released with FbxFree.
        w.CloseFile(&data, &size);
        appended.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        FbxFree(data);
    }
    ASSERT_GT(appended.size(), original.size());
    // Appending must not touch what was there before. The last 160 bytes are left out of the
    // comparison, as the end of the file may be rewritten when a section follows.
    EXPECT_TRUE(std::equal(original.begin(), original.end() - 160, appended.begin()));
    FbxStatus status;
    FbxFieldContainer r(&status, false);
    r.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(r, appended)) << status.GetErrorString();
    EXPECT_EQ(r.GetExtraSectionCount(), 1);
    // The main section is open after the file is opened, so it is closed before the appended one,
    // number 0 among the extra sections, can be read.
    r.CloseSection();
    ASSERT_TRUE(r.OpenExtraSection(0)) << status.GetErrorString();
    ScalarExpectations::Check(r);
    ASSERT_TRUE(r.FindField("Big"));
    int n = 0;
    const double* got = r.NextDoubleArray(&n);
    ASSERT_EQ(n, 300);
    // The last element is the one to look at: it is right only if the byte reversal covered the
    // array to its end.
    EXPECT_EQ(got[299], Ramp(300)[299]);
}

}  // namespace

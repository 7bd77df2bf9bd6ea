/*
 * Checks the text form of the field container from both sides: a body of write calls is turned
 * into bytes in memory and compared with exact text, and handwritten or freshly written text is
 * read back through the container's cursor. One document is also walked in binary and in text form
 * and the two value lists compared. Further tests cover time tick conversion, cursors and defaults
 * of the read calls, and the status that misused write calls leave. The tests share no state. On
 * the reading side, a field must be found before its values are taken, and a block left before its
 * siblings are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "FieldWalker.h"
#include "StringStream.h"
#include "TestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/io/FbxBase64.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the whole file text, header included. The second option, false, asks for text instead of
// binary. A caller that expects a failure passes pStatus and checks it after the write has
// returned.
std::string AsciiOf(const std::function<void(FbxFieldContainer&)>& pBody, bool pFbx7 = true,
                    FbxStatus* pStatus = nullptr) {
    const Bytes bytes = testsupport::WriteToMemory({7400, false, false, pFbx7}, pBody, pStatus);
    return std::string(bytes.begin(), bytes.end());
}

// The text written for the body alone, after the header extension.
std::string BodyOf(const std::function<void(FbxFieldContainer&)>& pBody, bool pFbx7 = true) {
    const std::string text = AsciiOf(pBody, pFbx7);
    const std::string after = "Vantrel FBX engine version 2020.0.1\"\n}\n";
    // The marker runs through the brace that closes the header block, so the cut lands on the
    // first field of the body. If the marker is absent the whole text is returned, because npos
    // plus the marker's length would wrap to a small offset and cut at a meaningless place.
    const size_t at = text.find(after);
    return at == std::string::npos ? text : text.substr(at + after.size());
}

// A block belongs to an open field, so the field starts first and finishes last. Calls can be
// nested to reach a greater depth, with pInside capturing the writer itself.
void InBlock(FbxFieldContainer& w, const std::function<void()>& pInside) {
    w.StartField("Block");
    w.StartBlock();
    pInside();
    w.FinishBlock();
    w.FinishField();
}

// One row of the table: body makes the write calls, expected is the exact text after the header,
// blanks and line feeds included, and what names the row when it fails.
struct FormatCase {
    const char* what;
    std::function<void(FbxFieldContainer&)> body;
    std::string expected;
};

TEST(AsciiWriter, FormatsFieldsAndValues) {
    const std::vector<FormatCase> cases = {
        {"integer", [](FbxFieldContainer& w) { w.WriteIntField("Version", 100); }, "Version: 100\n"},
        {"doubles at depth 1",
         [](FbxFieldContainer& w) { InBlock(w, [&] { const double d[2] = {0.1, 2}; w.WriteDoublesField("D", d, 2); }); },
         "Block:  {\n\tD: 0.1,2\n}\n"},
        {"floats",
         [](FbxFieldContainer& w) {
             // The float nearest 1e-7 is not exactly that number. The expected 1e-07 holds only
             // the digits a float needs; widened to double with full digits it would begin
             // 1.00000001.
             const float f[4] = {1.5f, 100.0f, -0.25f, 1e-7f};
             w.WriteFloatsField("F", f, 4);
         },
         "F: 1.5,100,-0.25,1e-07\n"},
        {"names that need quotes",
         [](FbxFieldContainer& w) {
             // A name with a blank in it is put in quotes. A name that already has a quote at one
             // end gains only the other one, so both odd names come out with a single pair.
             w.WriteIntField("My Field", 1);
             w.WriteIntField("Name\"", 2);
             w.WriteIntField("\"Open", 3);
         },
         "\"My Field\": 1\n\"Name\": 2\n\"Open\": 3\n"},
        {"text escapes",
         [](FbxFieldContainer& w) {
             // Quotes and line feeds inside a text become &quot; and &lf;, since either one
             // written as it is would end the value or the line early. Colons need no escape.
             // Strings are parted by a comma and a blank, numbers by a comma alone.
             w.StartField("T");
             w.PutString("say \"hi\"\nnow");
             w.PutString("Model::Cube");
             w.FinishField();
         },
         "T: \"say &quot;hi&quot;&lf;now\", \"Model::Cube\"\n"},
        {"characters",
         [](FbxFieldContainer& w) {
             // Characters are written without quotes around them, yet a quote character is still
             // escaped, as a bare one would open a quoted text on reading.
             w.StartField("C");
             w.PutChar('x');
             w.PutChar('"');
             w.FinishField();
         },
         "C: x,&quot;\n"},
        {"array",
         [](FbxFieldContainer& w) {
             // The array is written inside a block so that its indents show: the field sits at one
             // tab, its elements follow the count on a line of their own at two tabs, and the
             // closing brace has a blank after it.
             InBlock(w, [&] {
                 const double d[3] = {1, 2.5, 3};
                 w.StartField("A");
                 w.PutDoubleArray(3, d);
                 w.FinishField();
             });
         },
         "Block:  {\n\tA: *3 {\n\t\ta: 1,2.5,3\n\t} \n}\n"},
        {"raw values",
         [](FbxFieldContainer& w) {
             // Each raw value is encoded on its own: "abc" fills a group of three and gives YWJj,
             // while "de" is one byte short and gives ZGU= with padding. Values after the first go
             // on a new line after a blank.
             w.StartField("R");
             w.PutRawBytes("abc", 3);
             w.PutRawBytes("de", 2);
             w.FinishField();
         },
         "R: \"YWJj\",\n \"ZGU=\"\n"},
        {"comment", [](FbxFieldContainer& w) { w.WriteComment("50% done"); }, ";50% done\n"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(BodyOf(c.body), c.expected) << c.what;
}

TEST(AsciiWriter, BannerAndLineEnds) {
    const std::string text = AsciiOf([](FbxFieldContainer&) {});
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(text.rfind("; FBX 7.4.0 project file\n; " + std::string(52, '-') + "\n\n", 0), 0u);
    EXPECT_EQ(text.find('\r'), std::string::npos) << "line feeds only";
}

TEST(AsciiWriter, LongFieldsWrapAtTheLineWidth) {
    const std::string body = BodyOf(
        [](FbxFieldContainer& w) {
            InBlock(w, [&] {
                InBlock(w, [&] {
                    // Sixty values of six digits with their commas come to about 420 characters,
                    // enough to force a wrap. The two nested blocks put the field at depth 2,
                    // which gives the indent 2 x 2 + 4 = 8.
                    std::vector<int> values(60, 123456);
                    w.StartField("Wide");
                    for (int v : values) w.PutInt(v);
                    w.FinishField();
                });
            });
        },
        false);
    // A continued line begins with the separator, not the value, so the comma right after exactly
    // eight blanks pins both the indent and the place of the break.
    const size_t wrap = body.find("\n        ,");
    EXPECT_NE(wrap, std::string::npos) << "continues after depth x depth + 4 = 8 spaces:\n" << body;
}

TEST(AsciiWriter, RawValuesAreLimitedInText) {
    FbxStatus status;
    const std::string body = AsciiOf(
        [](FbxFieldContainer& w) {
            EXPECT_EQ(w.MaxRawBytes(), 762);
            // One byte more than the limit just checked, so the refusal is tested right at its
            // edge. 762 bytes make 1016 base64 characters.
            std::vector<char> raw(763, 'x');
            w.WriteRawBytesField("Raw", raw.data(), int(raw.size()));
        },
        false, &status);
    EXPECT_EQ(status.GetCode(), FbxStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "Raw data size too large for current file mode");
}

// ---- reading

Bytes Text(const std::string& pBody, const char* pLineEnd = "\n") {
    std::string text = std::string("; FBX 7.4.0 project file") + pLineEnd + pBody;
    // Bodies are written with plain line feeds; for another line end each of them is replaced
    // here, so one body serves both layouts.
    if (std::strcmp(pLineEnd, "\n") != 0) {
        std::string converted;
        for (char c : text) {
            if (c == '\n') converted += pLineEnd;
            else converted += c;
        }
        text = converted;
    }
    return Bytes(text.begin(), text.end());
}

// The container keeps a pointer to status, so status is declared first and outlives it, and a
// Reader should not be copied. The default of opened is applied before the constructor's body
// runs, so the result stored there stays. The mode is set before the text is opened.
struct Reader {
    FbxStatus status;
    FbxFieldContainer container{&status, false};
    explicit Reader(const Bytes& pText) {
        container.SetFbx7Mode(true);
        opened = testsupport::OpenFromMemory(container, pText);
    }
    bool opened = false;
};

TEST(AsciiReader, ConvertsTokensByTheTypeAsked) {
    // Each Next call takes one token and moves on, so the order of the calls below must follow the
    // order of the tokens. The type asked for, not the look of the token, decides the conversion.
    Reader r(Text("N: -1,-1,-1,4294967296,99999999999999999999,\"  12abc\",x,\n"));
    ASSERT_TRUE(r.opened);
    FbxFieldContainer& c = r.container;
    ASSERT_TRUE(c.FindField("N"));
    EXPECT_EQ(c.NextInt(), -1);
    // The same token -1 wraps to the 16-bit pattern of all ones here, while values too large for
    // 32 or 64 bits are held at the maximum below: 4294967296 is one past the largest unsigned
    // 32-bit number and does not become 0.
    EXPECT_EQ(c.NextUShort(), 65535);
    EXPECT_EQ(c.NextByte(), -1);
    EXPECT_EQ(c.NextUInt(), 4294967295u) << "beyond 32 bits: the largest";
    EXPECT_EQ(c.NextLong(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(c.NextInt(), 12) << "leading blanks, stops at the first non-digit";
    EXPECT_EQ(c.NextDouble(), 0.0) << "no number";
}

TEST(AsciiReader, NumbersReadBackExactly) {
    // Values such as 0.1 and a third have no exact binary form, and the others spread over very
    // small and very large exponents. The comparisons below are exact, so a single digit too few
    // in the text would fail.
    const std::vector<double> doubles = {0.1, 1.0 / 3.0, 1e-300, -123456789.123456789, 2.5e17, 6.02214076e23};
    const std::vector<float> floats = {0.1f, 1.0f / 3.0f, 1e-7f, 3.4e38f};
    const Bytes file = testsupport::WriteToMemory({7400, false}, [&](FbxFieldContainer& w) {
        w.WriteDoublesField("D", doubles.data(), int(doubles.size()));
        w.WriteFloatsField("F", floats.data(), int(floats.size()));
        w.StartField("DA");
        w.PutDoubleArray(int64_t(doubles.size()), doubles.data());
        w.FinishField();
    });
    Reader r(file);
    ASSERT_TRUE(r.opened);
    std::vector<double> d(doubles.size());
    r.container.ReadDoublesField("D", d.data(), nullptr, int(d.size()));
    EXPECT_EQ(d, doubles);
    std::vector<float> f(floats.size());
    r.container.ReadFloatsField("F", f.data(), nullptr, int(f.size()));
    EXPECT_EQ(f, floats);
    ASSERT_TRUE(r.container.FindField("DA"));
    int n = 0;
    const double* a = r.container.NextDoubleArray(&n);
    // The count is asserted before the elements are used, since the next line reads n of them
    // through a bare pointer.
    ASSERT_EQ(n, int(doubles.size()));
    EXPECT_EQ(std::vector<double>(a, a + n), doubles);
}

TEST(AsciiReader, CountedArraysMustMatchTheirCount) {
    // Good declares three elements and has three; Short declares four but lists three.
    Reader r(Text("Good: *3 {\n\ta: 1,2.5,3\n} \nShort: *4 {\n\ta: 1,2,3\n} \n"));
    ASSERT_TRUE(r.opened);
    FbxFieldContainer& c = r.container;
    int n = 0;
    ASSERT_TRUE(c.FindField("Good"));
    EXPECT_EQ(c.PeekValueType(), 'a');
    const int* ints = c.NextIntArray(&n);
    ASSERT_EQ(n, 3);
    // The text does not fix the element type, so an array written with 2.5 can be read as
    // integers, and the fraction is cut off.
    EXPECT_EQ(ints[1], 2);
    ASSERT_TRUE(c.FindField("Short"));
    // A wrong count gives an empty array, not a partial one. The pointer is still not null, so a
    // caller may loop up to n without testing it.
    const double* none = c.NextDoubleArray(&n);
    EXPECT_EQ(n, 0);
    EXPECT_NE(none, nullptr);
}

TEST(AsciiReader, LayoutOfLines) {
    // Builds one line of 3001 values, nearly 14,000 characters, to go past what a fixed line
    // buffer of modest size could hold.
    const std::string longLine = [] {
        std::string s = "Long: ";
        for (int i = 0; i < 3000; ++i) s += std::to_string(i) + ",";
        return s + "3000\n";
    }();
    for (const char* lineEnd : {"\n", "\r\n"}) {
        Reader r(Text("7, 8\n; a comment\n\nMy Name: \"x\"\n" + longLine + "Block: {\n\t; inside\n\n\tInner: 5\n}\nLast: 42", lineEnd));
        ASSERT_TRUE(r.opened);
        FbxFieldContainer& c = r.container;
        ASSERT_TRUE(c.FindField("")) << "values before any name";
        EXPECT_EQ(c.GetValueCount(), 2);
        EXPECT_STREQ(c.ReadStringField("My Name"), "x");
        ASSERT_TRUE(c.FindField("Long"));
        EXPECT_EQ(c.GetValueCount(), 3001) << "long lines are read whole";
        ASSERT_TRUE(c.FindField("Block"));
        ASSERT_TRUE(c.EnterBlock());
        EXPECT_EQ(c.ReadIntField("Inner"), 5);
        // Leaving goes in the reverse order of entering: first the block, then the field that owns
        // it, and only then is the next field at the top level looked up.
        c.ExitBlock();
        c.CloseField();
        EXPECT_EQ(c.ReadIntField("Last"), 42) << "a value on a last line without a line feed";
    }
}

TEST(AsciiReader, OnlyRealBracesOpenBlocks) {
    Reader r(Text("Forged: 5@\nReal: 1 {\n\tInner: 2\n}\n"));
    ASSERT_TRUE(r.opened);
    FbxFieldContainer& c = r.container;
    ASSERT_TRUE(c.FindField("Forged"));
    EXPECT_FALSE(c.FieldHasBlock()) << "text that looks like a block marker is not one";
    ASSERT_TRUE(c.FindField("Real"));
    ASSERT_TRUE(c.FieldHasBlock());
    ASSERT_TRUE(c.EnterBlock());
    EXPECT_EQ(c.ReadIntField("Inner"), 2);
}

TEST(AsciiReader, TextsUnescape) {
    const Bytes file = testsupport::WriteToMemory({7400, false}, [](FbxFieldContainer& w) {
        w.WriteStringField("T", "say \"hi\"\r\nnow");
        w.WriteStringField("E", "");
    });
    Reader r(file);
    ASSERT_TRUE(r.opened);
    EXPECT_STREQ(r.container.ReadStringField("T"), "say \"hi\"\r\nnow");
    // The default tells the two cases apart: a stored empty text is returned as empty, and
    // "missing" would appear only if the field were not found.
    EXPECT_STREQ(r.container.ReadStringField("E", "missing"), "");
}

TEST(Base64, MatchesPythonAndRefusesBadText) {
    std::vector<uint8_t> bytes(256);
    // Because 7 is odd, i * 7 + 3 modulo 256 gives each byte value exactly once, so the longest
    // case runs through all 256 of them.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
    // The lengths leave remainders 0, 1 and 2 when divided by 3, which covers no padding, two '='
    // and one '='; length 0 covers the empty text.
    for (size_t length : {0u, 1u, 2u, 3u, 4u, 100u, 256u}) {
        const FbxString encoded = FbxBase64Encode(bytes.data(), length);
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(FbxBase64Decode(encoded.Buffer(), encoded.GetLen(), decoded));
        EXPECT_EQ(decoded, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
        // A round trip alone cannot show a mistake that encoder and decoder share, so the longest
        // case is also compared with Python where an interpreter is available. The script exits
        // with 0 when the bytes agree.
        if (testsupport::HavePython() && length == 256) {
            const auto binary = testsupport::UniquePath("b64.bin"), text = testsupport::UniquePath("b64.txt");
            testsupport::WriteWholeFile(binary, bytes.data(), length);
            testsupport::WriteWholeFile(text, encoded.Buffer(), encoded.GetLen());
            EXPECT_EQ(testsupport::RunPython("import sys, base64\n"
                                             "sys.exit(0 if base64.b64encode(open(sys.argv[1],'rb').read()) == "
                                             "open(sys.argv[2],'rb').read() else 1)\n",
                                             binary.string() + " " + text.string()),
                      0);
        }
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(FbxBase64Decode("QUJ", 3, out)) << "length not a multiple of 4";
    EXPECT_FALSE(FbxBase64Decode("Q UJ", 4, out)) << "a character outside the alphabet";
    EXPECT_TRUE(FbxBase64Decode("QQ==QUJD", 8, out)) << "decoding stops at the first '='";
    // QQ== decodes to the single byte A and the QUJD after it is ignored. The vector is reused
    // from the two refused calls, so this also shows that nothing from them remains.
    EXPECT_EQ(out, std::vector<uint8_t>({'A'}));
}

// ---- both forms

void WalkValues(FbxFieldContainer& c, std::vector<std::string>& out) {
    // Flattens the current block into strings, depth first. The field count is a count of distinct
    // names, so a second loop goes through the occurrences of each name; SelectFieldAt takes both
    // indexes.
    for (int i = 0; i < c.GetFieldCount(); ++i) {
        const std::string name = c.GetFieldName(i);
        for (int o = 0; o < c.CountFieldOccurrences(name.c_str()); ++o) {
            c.SelectFieldAt(i, o);
            out.push_back("field " + name);
            bool array = false;
            while (c.GetRemainingValueCount() > 0) {
                const char type = c.PeekValueType();
                // Remembered for the whole field, because once the elements have been read the
                // type can no longer be peeked, and the elements' block must not be walked as if
                // it held child fields.
                array = array || type == 'a';
                int n = 0;
                if (type == 'a' || type == 'd') {
                    const double* d = c.NextDoubleArray(&n);
                    for (int k = 0; k < n; ++k) out.push_back(std::to_string(d[k]));
                } else if (type == 'i') {
                    const int* d = c.NextIntArray(&n);
                    // Integers go through double so that both forms print alike: text arrays are
                    // read as doubles above, and -3 must give "-3.000000" in either list.
                    for (int k = 0; k < n; ++k) out.push_back(std::to_string(double(d[k])));
                } else if (type == 'R') {
                    const char* raw = static_cast<const char*>(c.NextRawBytes(&n));
                    // Built from pointer and length, so zero bytes inside the data are kept; a
                    // null pointer is replaced by an empty text.
                    out.push_back(std::string(raw ? raw : "", size_t(n)));
                } else if (type == 'S' && c.IsBinary()) {
                    out.push_back(c.NextString());
                } else if (type == 'S') {
                    // Text tokens do not say their type: strings stay strings.
                    out.push_back(c.NextString());
                } else if (type == 'F' || type == 'D') {
                    out.push_back(std::to_string(c.NextDouble()));
                } else {
                    out.push_back(std::to_string(c.NextLong()));
                }
            }
            // In text, an array's elements are a block of their own.
            if (!array && c.FieldHasBlock() && c.EnterBlock()) {
                WalkValues(c, out);
                c.ExitBlock();
            }
        }
    }
}

TEST(BothForms, TheSameDocumentReadsTheSameInBinaryAndText) {
    const auto body = [](FbxFieldContainer& w) {
        w.StartField("Objects");
        w.StartBlock();
        w.StartField("Geometry");
        w.PutString("Geometry::Cube");
        w.StartBlock();
        const double vertices[6] = {0.5, -1, 2.25, 1e-3, 7, 8};
        w.StartField("Vertices");
        w.PutDoubleArray(6, vertices);
        w.FinishField();
        const int indices[3] = {0, 1, -3};
        w.StartField("PolygonVertexIndex");
        w.PutIntArray(3, indices);
        w.FinishField();
        w.FinishBlock();
        w.FinishField();
        w.FinishBlock();
        w.FinishField();
        w.WriteRawBytesField("Raw", "bytes", 5);
    };
    std::vector<std::string> binaryValues, textValues;
    for (bool binary : {true, false}) {
        const Bytes file = testsupport::WriteToMemory({7400, binary}, body);
        Reader r(file);
        ASSERT_TRUE(r.opened) << r.status.GetErrorString();
        if (binary) {
            // The identity fields are binary only.
            ASSERT_TRUE(r.container.FindField("Objects"));
            ASSERT_TRUE(r.container.EnterBlock());
            WalkValues(r.container, binaryValues);
            r.container.ExitBlock();
        } else {
            ASSERT_TRUE(r.container.FindField("Objects"));
            ASSERT_TRUE(r.container.EnterBlock());
            WalkValues(r.container, textValues);
            r.container.ExitBlock();
        }
        int n = 0;
        const char* raw = static_cast<const char*>(r.container.ReadRawBytesField("Raw", &n));
        // Raw was written after Objects at the top level, so it can be found only once the walk
        // has left the Objects block again.
        EXPECT_EQ(std::string(raw, size_t(n)), "bytes");
    }
    EXPECT_EQ(binaryValues, textValues);
    // Two empty lists would also be equal, so this makes sure the walk found something.
    EXPECT_FALSE(binaryValues.empty());
}

// ---- times

TEST(Times, ConversionsBetweenFileAndKitTicks) {
    constexpr int64_t kInfinity = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t kit, file;
    };
    // One second is 141120000 kit ticks or 46186158000 file ticks, a ratio of about 327.28. One
    // kit tick thus becomes 327 file ticks, and 327 / 327.28 rounds back to 1. The infinities map
    // to themselves and are not scaled.
    for (const Case& c : {Case{141120000, 46186158000}, Case{1, 327}, Case{-141120000, -46186158000}, Case{0, 0},
                          Case{kInfinity, kInfinity}, Case{-kInfinity, -kInfinity}}) {
        EXPECT_EQ(FbxFromLegacyTime(c.kit), c.file) << c.kit;
        EXPECT_EQ(FbxToLegacyTime(c.file), c.kit) << c.file;
    }
    // Ten years of kit ticks do not fit file ticks: they saturate.
    const int64_t tenYears = int64_t(10) * 365 * 24 * 3600 * 141120000;
    EXPECT_EQ(FbxFromLegacyTime(tenYears), kInfinity);
    EXPECT_EQ(FbxFromLegacyTime(-tenYears), -kInfinity);
    // The smallest 64-bit value lies one below minus infinity and is brought up to it.
    EXPECT_EQ(FbxFromLegacyTime(std::numeric_limits<int64_t>::min()), -kInfinity);
    // File ticks are the finer unit, so rounding to one of them loses far less than half a kit
    // tick and the way back is exact. One year still fits.
    for (int64_t kit : {int64_t(12345), int64_t(-987654321), int64_t(141120000) * 3600 * 24 * 365})
        EXPECT_EQ(FbxToLegacyTime(FbxFromLegacyTime(kit)), kit) << "round trip of " << kit;
}

TEST(Times, StoredTimesReadByLetterAndVersion) {
    struct Case {
        const char* what;
        int version;
        int tcDefinition;
        int64_t storedTicks;  // -1: stored as 2.5 seconds
        int64_t expected;
    };
    // Conversion on reading needs both the definition 127 and a version below 7600 in these cases;
    // otherwise the stored number is taken as kit ticks. A value stored as a double is seconds:
    // 2.5 x 141120000 = 352800000.
    for (const Case& c : {Case{"file ticks", 7500, 127, 46186158000, 141120000},
                          Case{"7600 stores kit ticks", 7600, 127, 46186158000, 46186158000},
                          Case{"no conversion", 7500, 0, 141120000, 141120000},
                          Case{"seconds", 7500, 127, -1, 352800000}}) {
        const Bytes file = testsupport::WriteToMemory({c.version}, [&](FbxFieldContainer& w) {
            w.StartField("T");
            if (c.storedTicks < 0)
                w.PutDouble(2.5);
            else
                w.PutLong(c.storedTicks);
            w.FinishField();
        });
        FbxStatus status;
        FbxFieldContainer r(&status, c.version >= 7500);
        r.SetFbx7Mode(true);
        // Set on the reader alone. The writer stored the number with PutLong, which bypasses time
        // conversion, so the result depends only on how it is read.
        r.SetTCDefinition(c.tcDefinition);
        ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
        EXPECT_EQ(r.ReadTimeField("T").Get(), c.expected) << c.what;
    }
}

TEST(Times, WrittenTimesFollowTheSectionVersion) {
    struct Case {
        const char* what;
        int version;
        int tcDefinition;
        char letter;
        int64_t stored;
    };
    // The reverse direction: in these cases a time becomes file ticks only with version 7700 and
    // definition 127 together. The reader uses NextLong, not a time call, so it sees the stored
    // number itself.
    for (const Case& c : {Case{"file ticks", 7700, 127, 'L', 46186158000}, Case{"kit ticks", 7700, 0, 'L', 141120000},
                          Case{"7600 keeps kit ticks", 7600, 127, 'L', 141120000}}) {
        const Bytes file = testsupport::WriteToMemory({c.version}, [&](FbxFieldContainer& w) {
            w.SetTCDefinition(c.tcDefinition);
            w.WriteTimeField("T", FbxTime(141120000));
        });
        FbxStatus status;
        FbxFieldContainer r(&status, true);
        r.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
        ASSERT_TRUE(r.FindField("T"));
        EXPECT_EQ(r.PeekValueType(), c.letter) << c.what;
        EXPECT_EQ(r.NextLong(), c.stored) << c.what;
    }
    // Before any section a time is seconds.
    FbxStatus status;
    testsupport::StringStream stream;
    FbxFieldContainer w(&status, false);
    ASSERT_TRUE(w.CreateStream(&stream, nullptr, nullptr, 7700, true, false));
    w.WriteTimeField("T", FbxTime(141120000));
    w.CloseFile();
    const double one = 1.0;
    // The field's name T is followed directly by the type letter D and the eight bytes of the
    // double 1.0, since 141120000 kit ticks are one second.
    std::string expected = "TD";
    expected.append(reinterpret_cast<const char*>(&one), 8);
    EXPECT_NE(stream.mBytes.find(expected), std::string::npos);
}

TEST(ReadApi, CursorsAndDefaults) {
    const Bytes file = testsupport::WriteToMemory({}, [](FbxFieldContainer& w) {
        w.StartField("Two");
        w.PutInt(1);
        w.PutInt(2);
        w.FinishField();
        w.WriteIntField("Repeated", 10);
        w.WriteIntField("Repeated", 20);
    });
    Reader r(file);
    ASSERT_TRUE(r.opened);
    FbxFieldContainer& c = r.container;
    // The file has no such field in this block, so the caller's default comes back.
    EXPECT_EQ(c.ReadIntField("Version", 100), 100);
    ASSERT_TRUE(c.FindField("Two"));
    EXPECT_EQ(c.NextInt(), 1);
    EXPECT_EQ(c.NextInt(), 2);
    EXPECT_EQ(c.NextInt(), 0);
    // Reading past the last value returned 0 without an error; the remaining count then is -1, not
    // 0, so loops should test for greater than zero.
    EXPECT_EQ(c.GetRemainingValueCount(), -1);
    ASSERT_TRUE(c.FindField("Repeated"));
    EXPECT_EQ(c.NextInt(), 10);
    ASSERT_TRUE(c.FindField("Repeated"));
    EXPECT_EQ(c.NextInt(), 10) << "without CloseField, the same occurrence again";
    // Closing is what moves the search on to the next occurrence. After the last one is closed the
    // name is no longer found, until RewindBlock starts the block again.
    c.CloseField();
    ASSERT_TRUE(c.FindField("Repeated"));
    EXPECT_EQ(c.NextInt(), 20);
    c.CloseField();
    EXPECT_FALSE(c.FindField("Repeated"));
    c.RewindBlock();
    EXPECT_EQ(c.ReadIntField("Repeated"), 10);
    float values[3] = {9, 9, 9};
    c.ReadFloat3Field("Missing", values, nullptr);
    EXPECT_EQ(values[0], 9) << "no defaults, nothing copied";
    const float defaults[3] = {1, 2, 3};
    c.ReadFloat3Field("Missing", values, defaults);
    EXPECT_EQ(values[2], 3);
    c.ExitBlock();
    // ExitBlock at the top level has no effect. Repeated occurs twice but counts as one name.
    EXPECT_EQ(c.GetFieldCount(), 5) << "the top block stays: three identity fields and two others";
}

TEST(WriteApi, NestingBeyondTheRecordTableIsRefused) {
    for (bool binary : {true, false}) {
        FbxStatus status;
        testsupport::WriteToMemory({7400, binary}, [](FbxFieldContainer& w) {
            // The blocks are left open on purpose. The loop keeps calling after the refusal, so
            // the later calls must cope with a writer that has already failed, and the first
            // message must survive them.
            for (int depth = 0; depth < 250; ++depth) {
                w.StartField("N");
                w.StartBlock();
            }
        }, &status);
        EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidParameter);
        EXPECT_STREQ(status.GetErrorString(), "Write field error : Blocks nested too deep");
    }
}

TEST(WriteApi, MisuseIsReportedAndStopsTheFile) {
    FbxStatus status;
    testsupport::WriteToMemory({}, [](FbxFieldContainer& w) {
        w.WriteIntField("A", 1);
        // WriteIntField has already closed its own field, so no field is open to own this block.
        // The write after it must not replace the reported error.
        w.StartBlock();
        w.WriteIntField("B", 2);
    }, &status);
    EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidParameter);
    EXPECT_STREQ(status.GetErrorString(), "Write field error : Field not opened");
}

}  // namespace

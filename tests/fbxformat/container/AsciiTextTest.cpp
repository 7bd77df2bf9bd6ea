// The text form read byte for byte and in linear time: zero bytes and other
// odd bytes keep every position, block ends agree with a plain reference
// scan, deep nesting is refused with a status, and every input the fuzzer
// ever failed on is read again as the fuzzer reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ContainerTestSupport.h"
#include "FieldWalker.h"
#include "StringStream.h"
#include "fbxformat/container/FbxAsciiText.h"
#include "fbxformat/container/FbxFieldBlock.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fuzz/ContainerFuzzBody.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& pBody) {
    const std::string text = "; FBX 7.4.0 project file\n" + pBody;
    return Bytes(text.begin(), text.end());
}

struct Reader {
    FbxStatus status;
    FbxFieldContainer container{&status, false};
    explicit Reader(const Bytes& pText) {
        container.SetFbx7Mode(true);
        opened = testsupport::OpenFromMemory(container, pText);
    }
    bool opened = false;
};

// Whether the semicolon at p comments out the rest of its line: first on a
// line (or first after a "{"), or after a blank, comma or colon, unless a
// comma follows it at once.
bool CommentAt(const std::string& t, size_t p, bool pLineStart) {
    if (!pLineStart && p > 0 && std::string_view(" \t\r\v\f\n,:").find(t[p - 1]) == std::string_view::npos)
        return false;
    return pLineStart || p + 1 >= t.size() || t[p + 1] != ',';
}

// The structure rules, written out plainly: a quote runs to the next quote
// or the line's end, a semicolon that starts a comment comments out the
// rest of the line. Answers the closing brace of the block whose text
// begins at pOpen, or the text's size.
size_t ReferenceBlockEnd(const std::string& t, size_t pOpen) {
    int depth = 1;
    bool lineStart = true;
    for (size_t p = pOpen; p < t.size(); ++p) {
        const char c = t[p];
        if (c == '\n') {
            lineStart = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
        } else if (c == ';' && CommentAt(t, p, lineStart)) {
            while (p + 1 < t.size() && t[p + 1] != '\n') ++p;
        } else if (c == '"') {
            lineStart = false;
            ++p;
            while (p < t.size() && t[p] != '"' && t[p] != '\n') ++p;
            if (p < t.size() && t[p] == '\n') lineStart = true;
        } else if (c == '{') {
            ++depth;
            lineStart = true;
        } else if (c == '}') {
            lineStart = false;
            if (--depth == 0) return p;
        } else {
            lineStart = false;
        }
    }
    return t.size();
}

// The positions just after the braces that open blocks, by the same rules
// read from the start of the text.
std::vector<size_t> RealOpenings(const std::string& t) {
    std::vector<size_t> openings;
    bool lineStart = true;
    for (size_t p = 0; p < t.size(); ++p) {
        const char c = t[p];
        if (c == '\n') {
            lineStart = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
        } else if (c == ';' && CommentAt(t, p, lineStart)) {
            while (p + 1 < t.size() && t[p + 1] != '\n') ++p;
        } else if (c == '"') {
            lineStart = false;
            ++p;
            while (p < t.size() && t[p] != '"' && t[p] != '\n') ++p;
            if (p < t.size() && t[p] == '\n') lineStart = true;
        } else if (c == '{') {
            openings.push_back(p + 1);
            lineStart = true;
        } else {
            lineStart = false;
        }
    }
    return openings;
}

TEST(AsciiText, ZeroBytesNeitherShortenLinesNorMoveBlocks) {
    using namespace std::string_literals;
    const std::string body = "A: 1\0 2 {\n\tB: 3,\0\n\t; a comment\0 {\n}\n"s + "C: \"x\0y\", 4\n"s +
                             "D: \0 {\n\tE: 5 {\n\t\tF: 6\0\n\t}\n}\nG: 7\n"s;
    Reader r(Text(body));
    ASSERT_TRUE(r.opened) << r.status.GetErrorString();
    FbxFieldContainer& c = r.container;
    ASSERT_TRUE(c.FindField("A"));
    EXPECT_EQ(c.GetValueCount(), 1) << "a token cut by a zero byte is dropped, the next one kept";
    EXPECT_EQ(c.NextInt(), 2);
    ASSERT_TRUE(c.EnterBlock());
    EXPECT_EQ(c.GetFieldCount(), 1) << "the comment line and its brace are not a block";
    EXPECT_EQ(c.ReadIntField("B"), 3);
    c.ExitBlock();
    c.CloseField();
    ASSERT_TRUE(c.FindField("C"));
    ASSERT_EQ(c.GetValueCount(), 2);
    EXPECT_STREQ(c.NextString(), "x");
    EXPECT_EQ(c.NextInt(), 4);
    c.CloseField();
    ASSERT_TRUE(c.FindField("D"));
    ASSERT_TRUE(c.EnterBlock());
    ASSERT_TRUE(c.FindField("E"));
    EXPECT_EQ(c.NextInt(), 5);
    ASSERT_TRUE(c.EnterBlock());
    ASSERT_TRUE(c.FindField("F"));
    EXPECT_EQ(c.GetValueCount(), 0) << "the value cut by a zero byte is dropped";
    EXPECT_EQ(c.GetFieldCount(), 1);
    c.ExitBlock();
    c.ExitBlock();
    c.CloseField();
    EXPECT_EQ(c.ReadIntField("G"), 7);
    EXPECT_EQ(c.GetFieldCount(), 4);
}

TEST(AsciiText, BracesInQuotesAndCommentsOpenNothing) {
    struct Case {
        const char* what;
        std::string body;
        int fields;        // fields at the top level
        int blockFields;   // fields inside X's block
    } cases[] = {
        {"brace in quoted text", "X: \"{\" {\n\tY: 1\n}\nZ: 2\n", 2, 1},
        {"quote left open runs to the line end", "X: \"a { b\nY: 1 {\n\tW: 1\n}\nZ: 2\n", 3, 0},
        {"comment after the opening brace", "X: {  ; }\n\tY: 1\n}\nZ: 2\n", 2, 1},
        {"semicolon inside a line is text", "X: a;{ \n\tY: 1\n}\nZ: 2\n", 2, 1},
        {"quote inside a token", "X: ab\"}\" {\n\tY: 1\n}\nZ: 2\n", 2, 1},
        {"closing brace on the value line", "X: 1 {\n\tY: 1 }\nZ: 2\n", 2, 1},
    };
    for (const Case& k : cases) {
        Reader r(Text(k.body));
        ASSERT_TRUE(r.opened) << k.what;
        FbxFieldContainer& c = r.container;
        EXPECT_EQ(c.GetFieldCount(), k.fields) << k.what;
        EXPECT_EQ(c.ReadIntField("Z", -1), 2) << k.what;
        ASSERT_TRUE(c.FindField("X")) << k.what;
        if (k.blockFields == 0) {
            EXPECT_FALSE(c.FieldHasBlock()) << k.what;
            continue;
        }
        ASSERT_TRUE(c.EnterBlock()) << k.what;
        EXPECT_EQ(c.GetFieldCount(), k.blockFields) << k.what;
        EXPECT_EQ(c.ReadIntField("Y"), 1) << k.what;
    }
}

TEST(AsciiText, BlockEndsAgreeWithAPlainScan) {
    // Random texts of the bytes that matter, deep and shallow, short blocks
    // and long ones, with zero bytes and bytes from 0x80 up.
    const char alphabet[] = {'{', '}', '"', ';', '\n', ' ', '\t', '\r', 'a', ',', ':', '\0', char(0xC3), 'x'};
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        std::string t;
        const size_t length = 50 + random() % (round < 150 ? 200 : 6000);
        const int openWeight = round % 3 == 0 ? 12 : 3;
        for (size_t i = 0; i < length; ++i) {
            const unsigned pick = random() % (sizeof alphabet + openWeight);
            t += pick < sizeof alphabet ? alphabet[pick] : (pick % 2 ? '{' : 'b');
        }
        FbxAsciiText text(t.data(), t.size());
        text.NoteLevelStart(0);
        // Look-ups in text order, as walks make them, then again backwards.
        std::vector<size_t> opens;
        for (size_t p = 0; p < t.size(); ++p)
            if (t[p] == '{') opens.push_back(p + 1);
        const std::vector<size_t> real = RealOpenings(t);
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t open : opens) {
                const int64_t got = text.BlockEnd(int64_t(open));
                // Only braces the rules take as braces have ends to agree on.
                if (std::binary_search(real.begin(), real.end(), open)) {
                    ASSERT_EQ(size_t(got), ReferenceBlockEnd(t, open)) << "round " << round << " brace at " << open - 1;
                }
            }
            std::reverse(opens.begin(), opens.end());
        }
    }
}

std::string Nested(int pDepth, const std::string& pFiller) {
    std::string body;
    for (int d = 0; d < pDepth; ++d) body += "L" + std::to_string(d) + ": " + pFiller + " {\n";
    body += "Bottom: 1\n";
    for (int d = 0; d < pDepth; ++d) body += "}\n";
    return body + "After: 2\n";
}

TEST(AsciiText, NestingUpToTheLimitReadsAndBeyondIsRefused) {
    for (const int depth : {FbxFieldBlock::kMaxDepth - 1, FbxFieldBlock::kMaxDepth + 40}) {
        using namespace std::string_literals;
        Reader r(Text(Nested(depth, "\"q\0\", 7"s)));
        ASSERT_TRUE(r.opened);
        FbxFieldContainer& c = r.container;
        EXPECT_EQ(c.ReadIntField("After"), 2);
        int entered = 0;
        while (c.FindField(("L" + std::to_string(entered)).c_str()) && c.EnterBlock()) ++entered;
        if (depth < FbxFieldBlock::kMaxDepth) {
            EXPECT_EQ(entered, depth);
            EXPECT_EQ(c.ReadIntField("Bottom"), 1);
            EXPECT_FALSE(r.status.Error());
        } else {
            EXPECT_EQ(entered, FbxFieldBlock::kMaxDepth - 1);
            EXPECT_EQ(r.status.GetCode(), FbxStatus::eInvalidFile) << "too deep is a corrupt file";
        }
    }
}

// A name look-ahead over a line of many blank-separated values, and a
// deeply nested walk, take one pass each: the test only has to finish.
TEST(AsciiText, WideLinesAndDeepWalksFinish) {
    std::string wide = "W: ";
    for (int i = 0; i < 200000; ++i) wide += "1 ";
    wide += "\n";
    std::string deep;
    for (int copy = 0; copy < 50; ++copy) deep += Nested(FbxFieldBlock::kMaxDepth - 1, "x");
    Reader r(Text(wide + deep));
    ASSERT_TRUE(r.opened);
    ASSERT_TRUE(r.container.FindField("W"));
    EXPECT_EQ(r.container.GetValueCount(), 200000);
    r.container.RewindBlock();
    testsupport::WalkCounts counts;
    testsupport::WalkBlock(r.container, counts);
    EXPECT_EQ(counts.deepest, FbxFieldBlock::kMaxDepth - 1);
    EXPECT_EQ(counts.failedBlocks, 0);
}

// A stream that counts the bytes it hands out.
class CountingStream : public testsupport::StringStream {
public:
    size_t Read(void* pData, size_t pSize) const override {
        const size_t got = StringStream::Read(pData, pSize);
        mBytesRead += got;
        return got;
    }
    mutable size_t mBytesRead = 0;
};

TEST(AsciiText, AnOpenForTheHeaderAloneReadsOnlyAsFarAsTheHeader) {
    const std::string body = [] {
        std::string b;
        for (int i = 0; i < 40000; ++i) b += "Item: " + std::to_string(i) + "\n";
        return b + "Last: 42\n";
    }();
    struct Case {
        const char* what;
        std::string header;
        bool readsAll;  // when only the whole text holds the header
    } cases[] = {
        {"short header", "FBXHeaderExtension: {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n", false},
        {"header longer than the first part read",
         "FBXHeaderExtension: {\n\tPadding: \"" + std::string(100000, 'p') + "\"\n\tFBXVersion: 7400\n}\n", true},
        {"no header first", "Other: 1\nFBXHeaderExtension: {\n\tFBXVersion: 7400\n}\n", false},
    };
    for (const Case& c : cases) {
        // The banner says 7.3: only the header says 7.4.
        const std::string text = "; FBX 7.3.0 project file\n" + c.header + body;
        CountingStream stream;
        stream.mBytes = text;
        FbxStatus status;
        FbxFieldContainer container(&status, false);
        container.SetFbx7Mode(true);
        ASSERT_TRUE(container.OpenStream(&stream, nullptr, nullptr, false, false)) << c.what;
        const bool hasHeader = c.header.rfind("FBXHeaderExtension", 0) == 0;
        EXPECT_EQ(container.GetFileVersion(), hasHeader ? 7400 : 7300) << c.what;
        if (c.readsAll) {
            EXPECT_GE(stream.mBytesRead, text.size()) << c.what;
        } else if (hasHeader) {
            EXPECT_LT(stream.mBytesRead, text.size() / 2) << c.what;
        }
        ASSERT_TRUE(container.OpenMainSection()) << c.what;
        EXPECT_EQ(container.ReadIntField("Last"), 42) << c.what << ": the main section reads the whole text";
        ASSERT_TRUE(container.FindField("Item")) << c.what;
        EXPECT_EQ(container.GetValueCount(), 1);
        EXPECT_EQ(container.CountFieldOccurrences("Item"), 40000) << c.what;
    }
}

TEST(FuzzRegressions, EveryKeptInputReadsAgain) {
    namespace fs = std::filesystem;
    const fs::path folder = VANTREL_FUZZ_REGRESSIONS;
    ASSERT_TRUE(fs::is_directory(folder)) << "missing " << folder;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    for (const char* name : {"ascii-nested-blocks-slow.fbx", "ascii-nul-nested-blocks.fbx"})
        EXPECT_NE(std::find(inputs.begin(), inputs.end(), folder / name), inputs.end()) << name;
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << input;
        containerfuzz::ReadInput(bytes.data(), bytes.size());
    }
}

}  // namespace

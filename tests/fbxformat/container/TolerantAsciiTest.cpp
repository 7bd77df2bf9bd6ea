// Text files as writers other than ours produce them: comments that end value
// lines, the spellings of infinity and not-a-number, files without the
// leading version comment, and names that look like escapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& pText) { return Bytes(pText.begin(), pText.end()); }

// The status is declared ahead of the container, which receives its address during construction.
// Opening happens in the constructor, so a test has to check the flag before it reads anything.
struct Reader {
    FbxStatus status;
    FbxFieldContainer container;
    bool opened = false;
    Reader(const std::string& pText, bool pWide = false) : container(&status, pWide) {
        container.SetFbx7Mode(true);
        opened = testsupport::OpenFromMemory(container, BytesOf(pText));
    }
};

// Reads a counted array, the "*5 { a: ... }" form, in one call. A missing field gives an empty
// vector, so the comparison in the test fails.
std::vector<double> DoubleArray(FbxFieldContainer& c, const char* pField) {
    if (!c.FindField(pField)) return {};
    int n = 0;
    const double* a = c.NextDoubleArray(&n);
    return std::vector<double>(a, a + n);
}

// Reads a plain value list one number at a time, which takes a different call from the counted
// form. The number of values is asked for once, before the first is read.
std::vector<double> DoubleList(FbxFieldContainer& c, const char* pField) {
    std::vector<double> values;
    if (!c.FindField(pField)) return values;
    for (int i = c.GetValueCount(); i > 0; --i) values.push_back(c.NextDouble());
    return values;
}

// The comments carry a brace, a comma and a colon, characters that would mean something outside a
// comment. Some follow a trailing comma, where the list has to go on with the next line.
TEST(TolerantAscii, CommentsEndingValueLinesAreSkipped) {
    Reader r("; FBX 7.4.0 project file\n"
             "Counted: *5 {\n"
             "\ta: 1,2, ; the first two\n"
             "3, ;{ a brace in a comment\n"
             "\t4,5 ; the last two, and: a colon\n"
             "}\n"
             "Listed: 1,2, ; comment\n"
             "   3,4\n"
             "Spaced: 7 ; after a blank\n"
             "Glued: 8;x\n"
             "Chars: ;,x\n"
             "After: 9\n");
    ASSERT_TRUE(r.opened) << r.status.GetErrorString();
    FbxFieldContainer& c = r.container;
    EXPECT_EQ(DoubleArray(c, "Counted"), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(DoubleList(c, "Listed"), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(DoubleList(c, "Spaced"), (std::vector<double>{7}));
    EXPECT_EQ(DoubleList(c, "Glued"), (std::vector<double>{8}));
    // The semicolon in Glued ends the value 8 and starts a comment. Here a comma follows it, so it
    // is a value itself and the line holds two, ';' and 'x'.
    ASSERT_TRUE(c.FindField("Chars"));
    EXPECT_EQ(c.GetValueCount(), 2) << "a lone semicolon before a comma is a character";
    EXPECT_EQ(c.NextChar(), ';');
    EXPECT_EQ(c.ReadIntField("After"), 9) << "the brace in the comment opened no block";
}

// Each spelling goes through both the counted array and the plain list, and the two must agree on
// value and sign.
TEST(TolerantAscii, InfinityAndNotANumberInTheirWrittenSpellings) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double value;  // NaN: any not-a-number
        bool negative;
    } kCases[] = {
        {"inf", inf, false},         {"infinity", inf, false},   {"+INFINITY", inf, false},
        {"-inf", -inf, true},        {"Inf", inf, false},        {"1.#INF", inf, false},
        {"-1.#INF", -inf, true},     {"1.#inf00", inf, false},   {"nan", NAN, false},
        {"NaN", NAN, false},         {"-nan(ind)", NAN, true},   {"1.#IND", NAN, false},
        {"-1.#IND", NAN, true},      {"1.#QNAN", NAN, false},    {"-1.#qnan", NAN, true},
    };
    std::string counted, listed;
    for (const auto& k : kCases) {
        // The counted form joins the spellings with bare commas and the list adds a blank, so each
        // spelling is read with both kinds of separator.
        counted += std::string(counted.empty() ? "" : ",") + k.text;
        listed += std::string(listed.empty() ? "" : ", ") + k.text;
    }
    const int count = int(std::size(kCases));
    Reader r("; FBX 7.4.0 project file\nCounted: *" + std::to_string(count) + " {\n\ta: " + counted +
             "\n}\nListed: " + listed + "\nFloats: *2 {\n\ta: 1.#INF,-nan\n}\n");
    ASSERT_TRUE(r.opened) << r.status.GetErrorString();
    const std::vector<double> a = DoubleArray(r.container, "Counted");
    const std::vector<double> l = DoubleList(r.container, "Listed");
    ASSERT_EQ(int(a.size()), count);
    ASSERT_EQ(int(l.size()), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(kCases[i].text);
        for (const double v : {a[size_t(i)], l[size_t(i)]}) {
            // Not-a-number is unequal even to itself, so it needs a test of its own.
            if (std::isnan(kCases[i].value))
                EXPECT_TRUE(std::isnan(v)) << v;
            else
                EXPECT_EQ(v, kCases[i].value);
            // The sign bit is defined for not-a-number too, which tells "-nan(ind)" from "nan".
            EXPECT_EQ(std::signbit(v), kCases[i].negative);
        }
    }
    // Single precision has its own array call, so both kinds of value are tried through it as
    // well.
    ASSERT_TRUE(r.container.FindField("Floats"));
    int n = 0;
    const float* f = r.container.NextFloatArray(&n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(f[0], std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(f[1]));
}

TEST(TolerantAscii, TheVersionComesFromTheHeaderWithoutTheLeadingComment) {
    for (const int version : {6100, 7400, 7500}) {
        SCOPED_TRACE(version);
        // FBXHeaderVersion stands first with 1003, so a reader that took the first number in the
        // block would report the wrong version. Kept follows the block to show that top-level
        // fields can still be read after the version lookup.
        const std::string text = "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: " +
                                 std::to_string(version) + "\n}\nKept: 42\n";
        Reader r(text, version >= 7500);
        ASSERT_TRUE(r.opened) << r.status.GetErrorString();
        EXPECT_EQ(r.container.GetFileVersion(), version);
        EXPECT_EQ(r.container.ReadIntField("Kept"), 42);
    }
}

// The texts mix bare characters with the spellings of their escapes. Escaping on write and
// unescaping on read must each happen exactly once: a second unescape would turn the text "&quot;"
// into a bare quote.
TEST(TolerantAscii, ANameThatLooksLikeAnEscapeStaysItself) {
    const std::vector<std::string> texts = {"&quot;", "\"", "&amp;", "&", "a&quot;b\"c", "&lf;\n&cr;\r", "R&D",
                                            "&amp;quot;"};
    // The false selects the text form, where quotes around a string make escapes necessary.
    const Bytes file = testsupport::WriteToMemory({7400, false}, [&](FbxFieldContainer& w) {
        for (size_t i = 0; i < texts.size(); ++i) w.WriteStringField(("T" + std::to_string(i)).c_str(), texts[i].c_str());
    });
    const std::string written(file.begin(), file.end());
    EXPECT_NE(written.find("\"R&D\""), std::string::npos) << "an ampersand that starts no escape is written as it is";
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    c.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(c, file));
    // The default "missing" is not one of the texts, so a field that was lost cannot pass for one
    // that was read.
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(std::string(c.ReadStringField(("T" + std::to_string(i)).c_str(), "missing")), texts[i]) << i;
}

}  // namespace

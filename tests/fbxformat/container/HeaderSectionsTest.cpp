/*
 * Checks how a container decides whether to open a file and what it takes from the header, the
 * sections and the footer. Most tests write a small file to memory, change some of its bytes or
 * append to it, and open the result with a fresh container. They then look at the status code, the
 * header info and a known field, which shows that the body was reached as well. To move between
 * sections, the open one is closed before the next is opened or appended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "StringStream.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The single field Answer = 42 is what later tests read to prove that the body was parsed and not
// just the header accepted.
Bytes SmallFile(int pVersion, bool pBinary = true) {
    return testsupport::WriteToMemory({pVersion, pBinary}, [](FbxFieldContainer& w) { w.WriteIntField("Answer", 42); });
}

// code is the status after the attempt, whether or not it opened. A null message means the text is
// not checked.
struct GateCase {
    const char* what;
    int version;
    bool wide;
    bool fbx7;
    bool opens;
    int code;
    const char* message;
};

class VersionGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(VersionGate, DecidesByWidthAndMode) {
    const GateCase& c = GetParam();
    // Binary and text files of one version must get the same verdict.
    for (bool binary : {true, false}) {
        FbxStatus status;
        FbxFieldContainer r(&status, c.wide);
        r.SetFbx7Mode(c.fbx7);
        EXPECT_EQ(testsupport::OpenFromMemory(r, SmallFile(c.version, binary)), c.opens) << c.what;
        // A refusal because of the width leaves the code at 0, so a caller has to look at the
        // result of the open and not only at the status.
        EXPECT_EQ(status.GetCode(), c.code) << c.what;
        if (c.message) {
            EXPECT_STREQ(status.GetErrorString(), c.message);
        }
        if (c.opens) {
            EXPECT_EQ(r.ReadIntField("Answer"), 42);
        }
    }
}

// The two widths meet between 7400, which only the narrow container takes, and 7500, which only
// the wide one takes. Version 7 files also need FBX 7 mode and fail with a message without it;
// 6100 and 5800 open without it.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionGate,
    ::testing::Values(GateCase{"wide refuses 7400 silently", 7400, true, true, false, 0, nullptr},
                      GateCase{"narrow refuses 7500 silently", 7500, false, true, false, 0, nullptr},
                      GateCase{"wide reads 7700", 7700, true, true, true, 0, nullptr},
                      GateCase{"narrow reads 7100", 7100, false, true, true, 0, nullptr},
                      GateCase{"7 needs FBX 7 mode", 7500, true, false, false, 6,
                               "FBX file version 7.5.0 is not supported in this product"},
                      GateCase{"6100 without FBX 7 mode", 6100, false, false, true, 0, nullptr},
                      GateCase{"5800 without FBX 7 mode", 5800, false, false, true, 0, nullptr}));

TEST(FileHeader, OldVersionsWrite3000InTheMagicAndTheirOwnInTheExtension) {
    const Bytes file = SmallFile(5800);
    // The version follows the 21 bytes of magic and two more bytes, at offset 23. That is no
    // aligned address for a 32-bit value, so it is copied out.
    uint32_t magicVersion;
    std::memcpy(&magicVersion, file.data() + 23, 4);
    EXPECT_EQ(magicVersion, 3000u);
    EXPECT_EQ(file[21], 0x1A);
    FbxStatus status;
    FbxFieldContainer r(&status, false);
    FbxIOFileHeaderInfo info;
    ASSERT_TRUE(testsupport::OpenFromMemory(r, file, &info));
    // The reader must prefer the version in the header extension to the 3000 in front of it.
    EXPECT_EQ(r.GetFileVersion(), 5800);
    EXPECT_EQ(info.mFileVersion, 5800);
}

TEST(FileHeader, TheSecondMagicOpensAlike) {
    Bytes file = SmallFile(7400);
    // The other writer-family magic, as the header reader accepts it.
    const unsigned char other[21] = {0x41, 0x75, 0x74, 0x6f, 0x64, 0x65, 0x73, 0x6b, 0x20, 0x46, 0x42, 0x58, 0x20, 0x42, 0x69, 0x6e, 0x61, 0x72, 0x79, 0x20, 0x00};
    // Only the magic with its NUL is replaced. The byte at 21 and the version at 23 stay as
    // written, so the magic alone decides the outcome.
    std::memcpy(file.data(), other, 21);
    FbxStatus status;
    FbxFieldContainer r(&status, false);
    r.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
    EXPECT_TRUE(r.IsBinary());
    file[20] = 'x';  // no NUL after the magic: not binary, and no banner either
    FbxFieldContainer again(&status, false);
    again.SetFbx7Mode(true);
    EXPECT_FALSE(testsupport::OpenFromMemory(again, file));
}

TEST(FileHeader, ExtensionCarriesTheHeaderInfo) {
    FbxStatus status;
    Bytes file;
    {
        FbxFieldContainer w(&status, true);
        w.SetFbx7Mode(true);
        w.SetCreationTime(testsupport::FixedTime());
        FbxIOFileHeaderInfo info;
        info.mFileVersion = 7700;
        info.mCurrentCameraResolution.mIsSet = true;
        info.mCurrentCameraResolution.mCameraName = "Producer Perspective";
        info.mCurrentCameraResolution.mCameraResolutionMode = "Window Size";
        info.mCurrentCameraResolution.mCameraResolutionW = 640;
        info.mCurrentCameraResolution.mCameraResolutionH = 480;
        // The one-byte block is only a start: the container takes it over and grows it as it
        // writes. The writer argument is the address of an unrelated object, so it can be tested
        // for null but must not be read through.
        ASSERT_TRUE(w.CreateOnMemory(FbxMalloc(1), 1, reinterpret_cast<FbxFormatWriter*>(&info), true, false, &info));
        void* data;
        size_t size;
        // CloseFile hands the finished block to the caller, who copies it and frees it with
        // FbxFree.
        w.CloseFile(&data, &size);
        file.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        FbxFree(data);
    }
    FbxFieldContainer r(&status, true);
    r.SetFbx7Mode(true);
    // Set to something other than 127, so that the value found after opening must have come from
    // the file.
    r.SetTCDefinition(5);
    FbxIOFileHeaderInfo info;
    ASSERT_TRUE(testsupport::OpenFromMemory(r, file, &info)) << status.GetErrorString();
    EXPECT_TRUE(info.mCurrentCameraResolution.mIsSet);
    EXPECT_EQ(info.mCurrentCameraResolution.mCameraName, "Producer Perspective");
    EXPECT_EQ(info.mCurrentCameraResolution.mCameraResolutionH, 480);
    EXPECT_TRUE(info.mCreationTimeStampPresent);
    EXPECT_EQ(info.mCreationTimeStamp.mMillisecond, 345);
    EXPECT_EQ(info.mCreator, "Vantrel FBX engine version 2020.0.1");
    EXPECT_EQ(r.GetTCDefinition(), 127) << "7700 files carry the time-code definition";
    EXPECT_FALSE(info.mFlagIOPlugin);
}

// How many times the bytes of pNeedle occur in pHaystack.
int CountOccurrences(const Bytes& pHaystack, const std::string& pNeedle) {
    int count = 0;
    // The search resumes one byte after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (auto at = pHaystack.begin();; ++at) {
        at = std::search(at, pHaystack.end(), pNeedle.begin(), pNeedle.end());
        if (at == pHaystack.end()) return count;
        ++count;
    }
}

// A binary string record's value as it lies in the file: 'S', the length as
// four little-endian bytes, the text.
std::string BinaryStringValue(const std::string& pText) {
    std::string value = "S";
    // The lowest byte comes first. The 35-byte header creator thus starts with 'S', 0x23, 0, 0, 0.
    for (int i = 0; i < 4; ++i) value += static_cast<char>((pText.size() >> (8 * i)) & 0xFF);
    return value + pText;
}

TEST(FileHeader, OurEngineIsTheCreatorOfWhatItWrites) {
    const std::string header = "Vantrel FBX engine version 2020.0.1";
    // The header's text is the beginning of this one, so a search for the bare text would find
    // both records.
    const std::string section = header + " build=a950256aa";
    struct Case {
        int version;
        bool binary;
        std::string headerBytes, sectionBytes;
        int sectionCount;  // text files carry no section identity
    };
    // The length in front of a binary string, or the closing quote in a text file, keeps the
    // header's creator from matching inside the section's longer one. That makes a count of
    // exactly 1 possible.
    const Case cases[] = {
        {7400, true, BinaryStringValue(header), BinaryStringValue(section), 1},
        {7700, true, BinaryStringValue(header), BinaryStringValue(section), 1},
        {7400, false, "Creator: \"" + header + "\"\n", "Creator: \"" + section + "\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + (c.binary ? " binary" : " ascii"));
        const Bytes file = SmallFile(c.version, c.binary);
        EXPECT_EQ(CountOccurrences(file, c.headerBytes), 1);
        EXPECT_EQ(CountOccurrences(file, c.sectionBytes), c.sectionCount);
        if (c.binary) {
            // Both records follow their 7-byte name "Creator".
            EXPECT_EQ(CountOccurrences(file, "\x07" "Creator" + c.headerBytes), 1);
            // The literal is split because C is a hexadecimal digit: written in one piece, the
            // escape would swallow it.
            EXPECT_EQ(CountOccurrences(file, "\x07" "Creator" + c.sectionBytes), 1);
        }

        FbxStatus status;
        // The wide container is needed from 7500 on; a narrow one would refuse the file.
        FbxFieldContainer r(&status, c.version >= 7500);
        r.SetFbx7Mode(true);
        FbxIOFileHeaderInfo info;
        ASSERT_TRUE(testsupport::OpenFromMemory(r, file, &info)) << status.GetErrorString();
        EXPECT_EQ(info.mCreator, header.c_str());
        // A text file has no such field at its top level, so the default passed in comes back.
        EXPECT_STREQ(r.ReadStringField("Creator", "<none>"), c.sectionCount ? section.c_str() : "<none>");
        EXPECT_EQ(r.ReadIntField("Answer"), 42);
    }
}

TEST(FileHeader, OtherFlagsStayOutOfOlderFilesOfFbxWriters) {
    int writer = 0;
    // Both versions are written by the same wide container with the same settings, so the version
    // alone decides whether the record appears.
    for (int version : {7500, 7700}) {
        FbxStatus status;
        FbxFieldContainer w(&status, true);
        w.SetFbx7Mode(true);
        FbxIOFileHeaderInfo info;
        info.mFileVersion = version;
        ASSERT_TRUE(w.CreateOnMemory(FbxMalloc(1), 1, reinterpret_cast<FbxFormatWriter*>(&writer), true, false, &info));
        void* data;
        size_t size;
        w.CloseFile(&data, &size);
        // Built with an explicit size, as binary data contains NULs that would otherwise end the
        // string early.
        const std::string bytes(static_cast<char*>(data), size);
        FbxFree(data);
        EXPECT_EQ(bytes.find("OtherFlags") != std::string::npos, version >= 7700) << version;
    }
}

TEST(FileHeader, AsciiBannersGiveTheirVersions) {
    struct Case {
        const char* banner;
        int version;
        bool accepted;
    };
    // 4.5 becomes 4050 while 4.6 becomes 4600, so the number is not simply the digits times a
    // hundred. The case of "Project File" does not matter, but a missing "file" or a line not
    // starting with ';' is refused.
    for (const Case& c : {Case{"; FBX 6.1.0 project file", 6100, true}, Case{"; Filmbox 4.5 project file", 4050, true},
                          Case{"; Filmbox 4.6 project file", 4600, true}, Case{"; FBX 7.4.0 Project File", 7400, true},
                          Case{"; FBX 7.4.0 project", 0, false}, Case{"# FBX 7.4.0 project file", 0, false}}) {
        std::string text = std::string(c.banner) + "\nVersion: 5\n";
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        const bool opened = testsupport::OpenFromMemory(r, Bytes(text.begin(), text.end()));
        EXPECT_EQ(opened, c.accepted) << c.banner;
        if (opened) {
            EXPECT_EQ(r.GetFileVersion(), c.version) << c.banner;
            EXPECT_EQ(r.ReadIntField("Version"), 5);
        }
    }
}

// ---- sections and footer

TEST(Footer, CheckValueOfTheAuthenticityConstants) {
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    // The footer code is computed from the creation time, so this has to be set before
    // ComputeFooterCode and CheckFooterCode.
    c.ParseCreationTime("1970-01-01 10:00:00:000");
    const uint8_t expectedCode[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                      0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
    const uint8_t expectedId[16] = {0x28, 0xb3, 0x2a, 0xeb, 0xb6, 0x24, 0xcc, 0xc2,
                                    0xbf, 0xc8, 0xb0, 0x2a, 0xa9, 0x2b, 0xfc, 0xf1};
    uint8_t code[16];
    c.ComputeFooterCode(code);
    EXPECT_EQ(std::memcmp(code, expectedCode, 16), 0);
    EXPECT_TRUE(c.CheckFooterCode(expectedCode, expectedId));
    uint8_t wrongId[16];
    std::memcpy(wrongId, expectedId, 16);
    // One changed bit in the id is enough for the pair to be refused, although the code itself is
    // right.
    wrongId[7] ^= 1;
    EXPECT_FALSE(c.CheckFooterCode(expectedCode, wrongId));
}

// Padding is 1 to 16 bytes and never 0: a lead of 32 gets 16, 33 gets 15 and 47 gets 1. With the
// 144 bytes after it each of them ends at 192.
TEST(Footer, AlignedPositionGetsSixteenPaddingBytes) {
    for (int lead : {32, 33, 47}) {
        FbxStatus status;
        testsupport::StringStream stream;
        FbxFieldContainer c(&status, false);
        ASSERT_TRUE(c.CreateStream(&stream, nullptr, nullptr, 7400, true, false));
        const std::vector<uint8_t> bytes(size_t(lead), 1);
        // Written straight to the file and not as fields, only to bring the position to lead
        // before the footer.
        c.TopFile()->Write(bytes.data(), bytes.size());
        ASSERT_TRUE(c.WriteFooterBlock(0, 7400));
        c.CloseFile();
        const size_t padding = 16 - size_t(lead) % 16;
        EXPECT_EQ(stream.mBytes.size(), size_t(lead) + padding + 144) << lead;
        EXPECT_EQ(stream.mBytes.size() % 16, 0u);
    }
}

TEST(Footer, MainSectionTableToleratesTrailingBytes) {
    Bytes file = SmallFile(7400);
    // Up to 15 foreign bytes may follow the footer, and none of them may be taken for a further
    // section.
    for (int extra : {0, 4, 15}) {
        Bytes padded = file;
        padded.insert(padded.end(), size_t(extra), 0xAB);
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(r, padded)) << extra;
        EXPECT_EQ(r.GetExtraSectionCount(), 0);
        EXPECT_EQ(r.GetSectionVersion(), 7400);
    }
}

// Opens pFile, adds one section or rewrites the last one, and gives the new file's bytes. It uses
// EXPECT because ASSERT returns without a value and is therefore allowed only in void functions.
Bytes WithExtraSection(const Bytes& pFile, bool pReplace = false) {
    FbxStatus status;
    FbxFieldContainer w(&status, false);
    w.SetFbx7Mode(true);
    w.SetCreationTime(testsupport::FixedTime());
    EXPECT_TRUE(testsupport::OpenFromMemory(w, pFile));
    // The main section is open after opening the file and must be closed before another can be
    // started.
    w.CloseSection();
    EXPECT_TRUE(w.AppendSection(pReplace));
    w.WriteStringField("Extra", pReplace ? "replaced" : "appended");
    const Bytes out = testsupport::CloseToBytes(w);
    EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess) << status.GetErrorString();
    return out;
}

TEST(Footer, ExtraSectionsAreFoundFromTheEnd) {
    const Bytes twice = WithExtraSection(WithExtraSection(SmallFile(7400)));
    // Replacing leaves the count at two and changes only the last section's text.
    const Bytes replaced = WithExtraSection(twice, true);
    for (const auto& [file, sections, last] :
         {std::tuple{twice, 2, "appended"}, std::tuple{replaced, 2, "replaced"}}) {
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(r, file)) << status.GetErrorString();
        EXPECT_EQ(r.ReadIntField("Answer"), 42);
        ASSERT_EQ(r.GetExtraSectionCount(), sections);
        r.CloseSection();
        // Extra sections are counted from 0 here, so sections - 1 is the last one.
        ASSERT_TRUE(r.OpenExtraSection(sections - 1)) << status.GetErrorString();
        EXPECT_STREQ(r.ReadStringField("Extra"), last);
        EXPECT_EQ(r.GetSectionVersion(), 7400);
        r.CloseSection();
        EXPECT_FALSE(r.OpenSection(-1));
        // With two extra sections the number 3 is refused, as -1 is. These failed attempts must
        // not keep the main section from opening next.
        EXPECT_FALSE(r.OpenSection(sections + 1));
        ASSERT_TRUE(r.OpenMainSection()) << "the cached main tree";
        EXPECT_EQ(r.ReadIntField("Answer"), 42);
    }
    // "appended" and "replaced" both have 8 letters, so the rewritten section is about as long as
    // the old one. A third section would add at least its 144-byte footer block and break the
    // limit.
    EXPECT_LT(replaced.size(), twice.size() + 16) << "replacing rewrites the last section in place";
}

TEST(Footer, ExtraSectionOfVersionZeroReadsAs4000) {
    Bytes file = WithExtraSection(SmallFile(7400));
    // The last footer block's version number.
    std::memset(file.data() + file.size() - 144 + 4, 0, 4);
    FbxStatus status;
    FbxFieldContainer r(&status, false);
    r.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(r, file));
    // Index 1 is the extra section. The zero stored in its footer block must come back as 4000,
    // not as 0 or the main section's 7400.
    EXPECT_EQ(r.GetSectionVersionAt(1), 4000);
}

TEST(Footer, ChangedIdentityOrCodeIsRefusedAsCorrupt) {
    const Bytes file = SmallFile(7400);
    // In a binary file a name follows its length byte, 6 here and 12 for CreationTime. Searching
    // with that byte finds the record's name and not the same letters in other text.
    const std::string fileId = "\x06" "FileId";
    const std::string creation = "\x0c" "CreationTime";
    auto at = [&](const std::string& pNeedle) {
        return size_t(std::search(file.begin(), file.end(), pNeedle.begin(), pNeedle.end()) - file.begin());
    };
    // The main section's code sits before its padding and footer block.
    size_t codeAt = file.size() - 144;
    while (file[codeAt - 1] == 0) --codeAt;
    // The scan stops at the end of the code, which is 16 bytes long, so this steps back to its
    // first byte.
    codeAt -= 16;
    struct Case {
        const char* what;
        size_t offset;
    };
    // After the name come a type letter and four length bytes; 5 skips them and 3 more lands on
    // the fourth byte of the value. The change thus hits content and leaves the record's structure
    // readable.
    for (const Case& c : {Case{"file id", at(fileId) + fileId.size() + 5 + 3},
                          Case{"creation time", at(creation) + creation.size() + 5 + 3},
                          Case{"code", codeAt + 5}}) {
        Bytes damaged = file;
        damaged[c.offset] ^= 0x01;
        FbxStatus status;
        FbxFieldContainer r(&status, false);
        r.SetFbx7Mode(true);
        EXPECT_FALSE(testsupport::OpenFromMemory(r, damaged)) << c.what;
        // Unlike a refusal for the width, this one must set an error, so that a caller can tell a
        // damaged file from one meant for the other container.
        EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidFile) << c.what;
    }
}

}  // namespace

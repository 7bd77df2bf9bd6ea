// The enciphered file layer: the block cipher, the block bookkeeping and
// whole enciphered files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ContainerTestSupport.h"
#include "TestSupport.h"
#include "fbxformat/container/FbxCipherFile.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxTwofish.h"

namespace {

// Parses the digits in pairs, so "9F58" gives 0x9F, 0x58. The loop wants both digits of a pair: an
// odd last digit is dropped and an empty text gives no bytes.
std::vector<uint8_t> Hex(const char* pText) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; pText[i] && pText[i + 1]; i += 2) bytes.push_back(uint8_t(std::stoi(std::string(pText + i, 2), nullptr, 16)));
    return bytes;
}

TEST(Twofish, KnownAnswers) {
    // The first entries of the published 128-bit table: each key and plain
    // text are the two previous cipher texts.
    const struct {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
        {"00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419"},
        {"9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419", "019F9809DE1711858FAAC3A3BA20FBC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cipher);
        const auto key = Hex(c.key), plain = Hex(c.plain), expected = Hex(c.cipher);
        // The cipher gets a bare pointer without a length, so the key text must give all 16 bytes,
        // which takes 32 digits.
        FbxTwofish cipher(key.data());
        ASSERT_TRUE(cipher.IsReady());
        uint8_t out[16], back[16];
        // A failure has to end the test here, since the lines below read out, which holds nothing
        // until this call fills it.
        ASSERT_TRUE(cipher.Encipher(plain.data(), out));
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), expected);
        ASSERT_TRUE(cipher.Decipher(out, back));
        EXPECT_EQ(std::vector<uint8_t>(back, back + 16), plain);
    }
}

// Shared by the cipher layer and by PlainBlock, which can only undo what the layer stored while
// both use the same key.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// A cipher layer over a growable memory file whose body starts after a
// plain prefix of pBodyStart bytes.
struct CipherOverMemory {
    // The prefix goes straight into the inner file before the cipher layer is put on top, which is
    // what keeps it plain. The memory file starts with size 0, so the sizes the tests measure come
    // from the prefix and the layer alone.
    explicit CipherOverMemory(int64_t pBodyStart) {
        auto* inner = new FbxFieldFile(0, nullptr, FbxFieldFile::eWriting, true);
        inner->OpenMemory(FbxMalloc(1), 0);
        std::vector<uint8_t> prefix(size_t(pBodyStart), 0xAA);
        if (pBodyStart) inner->Write(prefix.data(), prefix.size());
        file = std::make_unique<FbxCipherFile>(kKey, pBodyStart, inner, FbxFieldFile::eWriting, true);
    }
    // Returns the raw bytes beneath the layer, prefix included. The flush comes first so that a
    // block still held by the layer is counted. The read moves the inner file's position behind
    // the layer's back, so a test that goes on afterwards seeks through the layer first.
    std::vector<uint8_t> Stored() {
        file->Flush();
        FbxFieldFile* inner = file->GetInner();
        const int64_t size = inner->GetSize();
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        inner->Seek(0, FbxFile::eBegin);
        inner->Read(bytes.data(), bytes.size());
        return bytes;
    }
    // Deciphers one stored block with a cipher of its own, so the check does not lean on the
    // layer's reading code. pAt counts from the start of the file and must be a block start with
    // 16 bytes behind it: with a body at 27 the second block is at 43.
    std::vector<uint8_t> PlainBlock(const std::vector<uint8_t>& pStored, size_t pAt) {
        FbxTwofish cipher(kKey);
        uint8_t plain[16];
        cipher.Decipher(pStored.data() + pAt, plain);
        return {plain, plain + 16};
    }
    std::unique_ptr<FbxCipherFile> file;
};

TEST(CipherFile, ShortWriteStoresOneWholeZeroFilledBlock) {
    // The body starts at the front, at an offset that is no multiple of 16, and at one that is.
    // Blocks are counted from the body start, so with 27 the only block covers bytes 27 to 42.
    for (int64_t bodyStart : {0, 27, 48}) {
        SCOPED_TRACE(bodyStart);
        CipherOverMemory m(bodyStart);
        ASSERT_EQ(m.file->Write("hello", 5), 5u);
        const auto stored = m.Stored();
        // Five bytes written take up a full block of 16. The size must hold before PlainBlock
        // reads that block from the vector.
        ASSERT_EQ(stored.size(), size_t(bodyStart + 16));
        auto expected = std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'};
        expected.resize(16, 0);
        EXPECT_EQ(m.PlainBlock(stored, size_t(bodyStart)), expected);
        EXPECT_NE(std::vector<uint8_t>(stored.begin() + bodyStart, stored.end()), expected);
    }
}

TEST(CipherFile, PatchReEnciphersOnlyItsBlock) {
    CipherOverMemory m(27);
    std::vector<uint8_t> data(64);
    // Each byte equals its own index, so the four blocks all differ and a block stored in the
    // wrong place would show.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
    ASSERT_EQ(m.file->Write(data.data(), data.size()), data.size());
    const auto before = m.Stored();
    // Four bytes inside the second block, as a record-header patch does.
    m.file->Seek(27 + 20, FbxFile::eBegin);
    // Body offset 20 is byte 4 of block 1, so the patch covers bytes 4 to 7 of that block and
    // leaves its other twelve to be kept.
    ASSERT_EQ(m.file->Write("\xde\xad\xbe\xef", 4), 4u);
    // Moves to the end of the body, 91, before the bytes are taken again. The size check below
    // shows that neither the patch nor this seek made the file longer.
    m.file->Seek(27 + 64, FbxFile::eBegin);
    const auto after = m.Stored();
    ASSERT_EQ(after.size(), before.size());
    for (size_t block = 0; block < 4; ++block) {
        const size_t at = 27 + 16 * block;
        const bool same = std::memcmp(before.data() + at, after.data() + at, 16) == 0;
        // Only block 1 may differ. If blocks were chained to each other, the patch would change
        // blocks 2 and 3 as well.
        EXPECT_EQ(same, block != 1) << "block " << block;
    }
    auto expected = std::vector<uint8_t>(data.begin() + 16, data.begin() + 32);
    std::memcpy(expected.data() + 4, "\xde\xad\xbe\xef", 4);
    EXPECT_EQ(m.PlainBlock(after, 27 + 16), expected);
    // And it reads back through the layer.
    uint8_t back[64];
    m.file->Seek(27, FbxFile::eBegin);
    ASSERT_EQ(m.file->Read(back, 64), 64u);
    EXPECT_EQ(std::memcmp(back + 20, "\xde\xad\xbe\xef", 4), 0);
    EXPECT_EQ(back[63], 63);
}

TEST(CipherFile, ReadingStopsAtTheLastStoredBlock) {
    CipherOverMemory m(10);
    m.file->Write("0123456789abcdefXY", 18);
    m.file->Flush();
    // Offset 14 lies in the first block, so the read crosses into the second. Of the 32 stored
    // body bytes 18 remain: "ef", then "XY" from buffer[2] on, then 14 zeros from buffer[4] on.
    m.file->Seek(10 + 14, FbxFile::eBegin);
    uint8_t buffer[64];
    // Two blocks are stored; the second one's tail is the zero fill.
    EXPECT_EQ(m.file->Read(buffer, sizeof buffer), 18u);
    EXPECT_EQ(buffer[2], 'X');
    EXPECT_EQ(buffer[4], 0);
}

// CheckSample reads back exactly these names, values and nesting, so the two must change together.
// The Values field sits in a block inside Numbers, and each level is finished from the inside out
// before Last is written.
void WriteSample(FbxFieldContainer& pContainer) {
    pContainer.WriteStringField("HiddenText", "only in the enciphered body");
    pContainer.StartField("Numbers");
    pContainer.PutInt(42);
    pContainer.PutDouble(2.5);
    pContainer.StartBlock();
    // 500 doubles are 4,000 bytes, which span 250 cipher blocks when the array is not compressed.
    std::vector<double> values(500);
    for (size_t i = 0; i < values.size(); ++i) values[i] = double(i) * 0.5;
    pContainer.StartField("Values");
    pContainer.PutDoubleArray(int64_t(values.size()), values.data());
    pContainer.FinishField();
    pContainer.FinishBlock();
    pContainer.FinishField();
    pContainer.WriteIntField("Last", 7);
}

void CheckSample(FbxFieldContainer& pContainer) {
    EXPECT_STREQ(pContainer.ReadStringField("HiddenText"), "only in the enciphered body");
    ASSERT_TRUE(pContainer.FindField("Numbers"));
    EXPECT_EQ(pContainer.NextInt(), 42);
    EXPECT_EQ(pContainer.NextDouble(), 2.5);
    ASSERT_TRUE(pContainer.EnterBlock());
    ASSERT_TRUE(pContainer.FindField("Values"));
    int count = 0;
    const double* values = pContainer.NextDoubleArray(&count);
    // The count has to be right before values[499] is touched. A failed ASSERT leaves only this
    // helper, and the calling test runs on.
    ASSERT_EQ(count, 500);
    // 499 * 0.5 is exact in binary, so the values can be compared without a tolerance.
    EXPECT_EQ(values[499], 249.5);
    pContainer.CloseField();
    pContainer.ExitBlock();
    pContainer.CloseField();
    EXPECT_EQ(pContainer.ReadIntField("Last"), 7);
}

TEST(EncipheredFile, RoundTripsWithAPlainHeaderExtension) {
    for (int version : {7400, 7700}) {
        for (bool compress : {false, true}) {
            // The trace number packs both settings: 74001 is version 7400 with compressed arrays,
            // 77000 is version 7700 without.
            SCOPED_TRACE(version * 10 + compress);
            const auto path = testsupport::TempDir() / ("enciphered" + std::to_string(version) + ".fbx");
            {
                FbxStatus status;
                // The second argument depends on the version, false for 7400 and true for 7700,
                // and the reader below is built with the same value.
                FbxFieldContainer container(&status, version >= 7500);
                container.SetFbx7Mode(true);
                container.SetCompressArrays(compress);
                FbxIOFileHeaderInfo info;
                info.mFileVersion = version;
                ASSERT_TRUE(container.CreateFile(path.string().c_str(), nullptr, true, true, &info));
                WriteSample(container);
                container.CloseFile();
                // Checked after CloseFile, so that an error raised while the file is being
                // finished counts too.
                ASSERT_EQ(status.GetCode(), FbxStatus::eSuccess) << status.GetErrorString();
            }
            const auto bytes = testsupport::ReadWholeFile(path);
            const std::string text(bytes.begin(), bytes.end());
            // The header extension and the key block's name must be readable in the raw bytes,
            // while neither the name nor the text of a body field may be.
            EXPECT_NE(text.find("FBXHeaderExtension"), std::string::npos);
            EXPECT_NE(text.find("EncryptionType"), std::string::npos);
            EXPECT_EQ(text.find("HiddenText"), std::string::npos);
            EXPECT_EQ(text.find("only in the enciphered body"), std::string::npos);

            FbxStatus status;
            // The reader is not told whether the arrays were compressed; it has to learn that from
            // the file.
            FbxFieldContainer container(&status, version >= 7500);
            container.SetFbx7Mode(true);
            FbxIOFileHeaderInfo info;
            ASSERT_TRUE(container.OpenFile(path.string().c_str(), nullptr, false, true, &info))
                << status.GetErrorString();
            EXPECT_TRUE(container.IsEncrypted());
            EXPECT_EQ(info.mFileVersion, version);
            EXPECT_STREQ(info.mCreator.Buffer(), "Vantrel FBX engine version 2020.0.1");
            CheckSample(container);
        }
    }
}

TEST(EncipheredFile, EachFileGetsItsOwnKeyAndLeavesRandAlone) {
    // Notes the first number that follows this seed, then seeds again. If writing the files drew
    // from rand() or reseeded it, the last check would get another number.
    std::srand(1234);
    const int expectedFirst = std::rand();
    std::srand(1234);
    auto keyOf = [](int n) {
        const auto path = testsupport::TempDir() / ("key" + std::to_string(n) + ".fbx");
        FbxStatus status;
        FbxFieldContainer container(&status, false);
        container.SetFbx7Mode(true);
        FbxIOFileHeaderInfo info;
        info.mFileVersion = 7400;
        // Both files get the same creation time, so the time cannot be what makes them differ.
        container.SetCreationTime(testsupport::FixedTime());
        // EXPECT and not ASSERT, because the lambda returns a value and a failed ASSERT does a
        // plain return.
        EXPECT_TRUE(container.CreateFile(path.string().c_str(), nullptr, true, true, &info));
        WriteSample(container);
        container.CloseFile();
        const auto bytes = testsupport::ReadWholeFile(path);
        const std::string text(bytes.begin(), bytes.end());
        // The key block follows the null record after the header extension.
        const size_t body = text.find("EncryptionType");
        return std::vector<uint8_t>(bytes.begin() + long(body), bytes.end());
    };
    EXPECT_NE(keyOf(1), keyOf(2));
    EXPECT_EQ(std::rand(), expectedFirst);
}

TEST(EncipheredFile, TruncatedKeyBlockIsCorrupt) {
    const auto path = testsupport::TempDir() / "cut.fbx";
    {
        FbxStatus status;
        FbxFieldContainer container(&status, false);
        container.SetFbx7Mode(true);
        FbxIOFileHeaderInfo info;
        info.mFileVersion = 7400;
        ASSERT_TRUE(container.CreateFile(path.string().c_str(), nullptr, true, true, &info));
        container.CloseFile();
    }
    auto bytes = testsupport::ReadWholeFile(path);
    const std::string text(bytes.begin(), bytes.end());
    // Counted from the first letter of the name: its 14 letters and 46 bytes after them stay, and
    // the rest of the file is cut off.
    const size_t cut = text.find("EncryptionType") + 60;
    testsupport::WriteWholeFile(path, bytes.data(), cut);
    FbxStatus status;
    FbxFieldContainer container(&status, false);
    container.SetFbx7Mode(true);
    // Opening must both return false and leave an error in the status; any error code will do
    // here.
    EXPECT_FALSE(container.OpenFile(path.string().c_str()));
    EXPECT_NE(status.GetCode(), FbxStatus::eSuccess);
}

}  // namespace

// The FBX entries of the plug-in registry: which reader a file gets, the
// writers' sub-formats and file modes, and the info tables the registry reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "SharedInputs.h"
#include "StringStream.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/fbx6/writer/FbxWriterV6.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "fbxformat/fbx7/FbxWriterV7.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxFile.h"
#include "kit/io/FbxImporter.h"
#include "kit/core/FbxManager.h"

namespace {

namespace fs = std::filesystem;

// Which family's reader an importer holds: 5, 6 or 7; 0 for none.
int ReaderFamily(const FbxFormatReader* pReader) {
    // The casts look at the object's real class, so this shows which reader was created and not
    // what it says of itself. A null reader fails all three casts and gives 0.
    if (dynamic_cast<const FbxReaderV5*>(pReader)) return 5;
    if (dynamic_cast<const FbxReaderV6*>(pReader)) return 6;
    if (dynamic_cast<const FbxReaderV7*>(pReader)) return 7;
    return 0;
}

// The version a corpus file's name states, 0 when it states none.
int NamedVersion(const std::string& pName) {
    // Needs exactly four digits between two underscores: "a_cube_7400_binary.fbx" gives 7400. The
    // expression is static so that it is compiled once and not for each file of the corpus.
    static const std::regex named(R"(_(\d{4})_)");
    std::smatch match;
    return std::regex_search(pName, match, named) ? std::stoi(match[1]) : 0;
}

std::string ReadAll(const fs::path& pPath) {
    // Binary mode keeps the bytes as they are on disk, without line-end translation. A file that
    // cannot be opened gives an empty string and no error.
    std::ifstream in(pPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WriteTemporary(const std::string& pName, const std::string& pBytes) {
    fs::create_directories(VANTREL_TEST_TMP);
    const std::string path = std::string(VANTREL_TEST_TMP) + "/" + pName;
    // The stream is a temporary that ends with this statement, so the bytes are flushed and the
    // file is closed before the caller gets the path. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary) << pBytes;
    return path;
}

// A binary header of the given version and nothing after it.
std::string BinaryHeader(uint32_t pVersion) {
    std::string bytes = "Kaydara FBX Binary  ";
    // The length is given because the text starts with a zero byte; without it the string would
    // end there and come out empty.
    bytes += std::string("\0\x1A\0", 3);
    // The version follows as four bytes, lowest first: 9000 is 0x2328 and becomes 28 23 00 00. The
    // whole header is 27 bytes long.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((pVersion >> (8 * i)) & 0xFF);
    return bytes;
}

// Gives each test a manager with one importer and one exporter. Several tests initialize the same
// importer again and again, so they also cover the change from one source to the next. TearDown
// destroys the manager only.
class PluginEntries : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallFbxPluginEntries(); }
    void SetUp() override {
        mManager = FbxManager::Create();
        mImporter = FbxImporter::Create(mManager, "");
        mExporter = FbxExporter::Create(mManager, "");
    }
    void TearDown() override { mManager->Destroy(); }

    FbxIOPluginRegistry& Registry() { return *mManager->GetIOPluginRegistry(); }

    FbxManager* mManager = nullptr;
    FbxImporter* mImporter = nullptr;
    FbxExporter* mExporter = nullptr;
};

TEST_F(PluginEntries, EachCorpusFileGetsTheReaderOfItsMajorVersion) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    int files = 0, broken = 0;
    for (const auto& entry : fs::directory_iterator(VANTREL_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        const int version = NamedVersion(name);
        // Files of other types and names without a version are left out of the count as well as
        // the checks, so the totals at the end cover just the versioned .fbx files.
        if (entry.path().extension() != ".fbx" || version == 0) continue;
        ++files;
        const corpusfiles::FailFile* fail = corpusfiles::FindFailFile(name);
        // Fails for a name that marks a broken file while the table has no row for it, since such
        // a file would otherwise be held to the outcome of a good one.
        EXPECT_TRUE(fail || !corpusfiles::IsFailFile(name)) << name << ": a broken file without its row in tests/CorpusFiles.h";
        broken += fail != nullptr;
        // A file with a row may still be expected to initialize: its row says what this step
        // gives, and files without a row must read cleanly.
        const corpusfiles::Outcome expected = fail ? fail->initialize : corpusfiles::kRead;
        EXPECT_EQ(mImporter->Initialize(entry.path().c_str()), expected.Read()) << name;
        // Code and message are compared after a success too. The importer is reused and the
        // directory order is unspecified, so an error left over from a broken file would show up
        // at the next good one.
        EXPECT_EQ(mImporter->GetStatus().GetCode(), expected.code) << name;
        EXPECT_EQ(mImporter->GetStatus().GetErrorString(), expected.Message(entry.path())) << name;
        // A file that is refused here has no reader to look at.
        if (!expected.Read()) continue;
        // All versions below 6000 are expected with the FBX 5 reader, so 5000 and 5800 both give
        // 5. From there on the thousands decide: 6100 gives 6 and 7500 gives 7.
        EXPECT_EQ(ReaderFamily(mImporter->GetReader()), version < 6000 ? 5 : version / 1000) << name;
        EXPECT_TRUE(mImporter->IsFBX()) << name;
    }
    // The totals catch files that are missing from the folder or no longer match the name pattern,
    // which the loop alone would pass over in silence.
    EXPECT_EQ(files, corpusfiles::kBinaryFiles + corpusfiles::kAsciiFiles);
    // A table row whose file is gone leaves this count short.
    EXPECT_EQ(broken, int(std::size(corpusfiles::kFailFiles)));
}

TEST_F(PluginEntries, AUserStreamIsSniffedLikeANamedFile) {
    struct Case {
        const char* file;
        int family;
        int major, minor;
    };
    // The rows cover both forms and both families, with one big-endian file, whose version must
    // come out the same way as that of the others.
    const Case cases[] = {
        {"a_cube_6100_binary.fbx", 6, 6, 1},
        {"a_cube_7400_binary.fbx", 7, 7, 4},
        {"a_cube_7500_ascii.fbx", 7, 7, 5},
        {"a_cube_big_endian_7500_binary.fbx", 7, 7, 5},
    };
    for (const Case& c : cases) {
        testsupport::StringStream stream;
        stream.mBytes = ReadAll(fs::path(VANTREL_CORPUS_DIR) / c.file);
        ASSERT_TRUE(mImporter->Initialize(&stream, nullptr)) << c.file << ": " << mImporter->GetStatus().GetErrorString();
        EXPECT_EQ(ReaderFamily(mImporter->GetReader()), c.family) << c.file;
        // The version is asked for right after Initialize, with no import in between, so opening
        // the source must already have supplied it.
        int major = 0, minor = 0, revision = 0;
        mImporter->GetFileVersion(major, minor, revision);
        EXPECT_EQ(major, c.major) << c.file;
        EXPECT_EQ(minor, c.minor) << c.file;
        mImporter->Initialize("");  // lets go of the stream's reader
    }
}

TEST_F(PluginEntries, AKitFileObjectIsSniffedAndStaysOpenForTheReader) {
    struct Case {
        const char* file;
        int family;
        int version;
    };
    const Case cases[] = {{"a_cube_6100_ascii.fbx", 6, 6100}, {"a_cube_7400_binary.fbx", 7, 7400}};
    for (const Case& c : cases) {
        // The file lives for one pass of the loop, and the importer is given its address only.
        FbxDiskFile file;
        ASSERT_TRUE(file.Open((fs::path(VANTREL_CORPUS_DIR) / c.file).c_str(), FbxFile::eReadOnly, true));
        ASSERT_TRUE(mImporter->Initialize(&file)) << c.file << ": " << mImporter->GetStatus().GetErrorString();
        EXPECT_EQ(ReaderFamily(mImporter->GetReader()), c.family) << c.file;
        int major = 0, minor = 0, revision = 0;
        mImporter->GetFileVersion(major, minor, revision);
        // Puts the three parts back into the number used in the file names: 6, 1 and 0 give 6100.
        EXPECT_EQ(major * 1000 + minor * 100 + revision, c.version) << c.file;
        // Makes the importer drop the reader working on this file before the file object goes out
        // of scope at the end of the pass.
        mImporter->Initialize("");
    }
}

TEST_F(PluginEntries, TheImporterLearnsTheStoredRenderResolution) {
    const std::string path = (fs::path(VANTREL_CORPUS_DIR) / "a_absolute_texture_6100_ascii.fbx").string();
    ASSERT_TRUE(mImporter->Initialize(path.c_str())) << mImporter->GetStatus().GetErrorString();
    FbxString camera, mode;
    double width = 0, height = 0;
    // No Import call comes before this, so the values must be there once Initialize has returned.
    ASSERT_TRUE(mImporter->GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_STREQ(camera.Buffer(), "Producer Perspective");
    EXPECT_STREQ(mode.Buffer(), "Fixed Resolution");
    EXPECT_EQ(width, 960.0);
    EXPECT_EQ(height, 540.0);

    const std::string without = (fs::path(VANTREL_CORPUS_DIR) / "a_cube_7500_ascii.fbx").string();
    ASSERT_TRUE(mImporter->Initialize(without.c_str()));
    // The importer held a resolution from the file before. False here shows that a new Initialize
    // does not keep the old one.
    EXPECT_FALSE(mImporter->GetDefaultRenderResolution(camera, mode, width, height));
}

TEST_F(PluginEntries, AnImporterWithoutSourceGetsAnFbx7ReaderUnopened) {
    // The importer from SetUp has not been initialized, so there is no file to judge by and the
    // entry falls back to the newest family. The caller owns the reader it gets.
    std::unique_ptr<FbxFormatReader> reader(CreateFbxReader(*mManager, *mImporter, 0, 0));
    ASSERT_EQ(ReaderFamily(reader.get()), 7);
    EXPECT_FALSE(reader->HasOpenFile());
}

TEST_F(PluginEntries, FilesNoFamilyOpensGiveNoReader) {
    // The bytes of each file and the two answers to it: the importer gives the same general
    // message for both, while the refusal stored here is what the FBX 7 reader says when asked
    // directly.
    struct Case {
        const char* name;
        std::string bytes;
        const char* fbx7Refusal;  // what the FBX 7 reader says of it
    };
    // One file of each form: the binary one is a bare header, the text one states its version both
    // in the opening line and in a field.
    const Case cases[] = {
        {"major9.fbx", BinaryHeader(9000), "FBX file version 9.0.0 is not supported in this product"},
        {"major8.fbx", "; FBX 8.0.0 project file\n\nFBXHeaderExtension:  {\n\tFBXVersion: 8000\n}\n",
         "FBX file version 8.0.0 is not supported in this product"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTemporary(c.name, c.bytes);
        EXPECT_FALSE(mImporter->Initialize(path.c_str())) << c.name;
        // Has to be checked before the reader below is used, because that reader reports into the
        // same status and replaces this message.
        EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Unexpected file type") << c.name;

        // The reader is given the importer's own status, which is why its refusal is read from the
        // importer afterwards.
        FbxReaderV7 reader(*mManager, *mImporter, 0, mImporter->GetStatus());
        EXPECT_FALSE(reader.OpenByName(path.c_str())) << c.name;
        EXPECT_EQ(mImporter->GetStatus().GetCode(), FbxStatus::eInvalidFileVersion) << c.name;
        EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), c.fbx7Refusal) << c.name;
    }
}

TEST_F(PluginEntries, OlderReadersRefuseVersion7Files) {
    // 7.4 passes the record-width gate of their 32-bit containers and is
    // refused for its major version.
    const std::string path = (fs::path(VANTREL_CORPUS_DIR) / "a_cube_7400_binary.fbx").string();
    // One status serves all three readers, so the code checked below is the one left by the FBX 6
    // reader; for the FBX 5 reader only the failed open is checked.
    FbxStatus status;
    FbxReaderV5 reader5(*mManager, *mImporter, 0, status);
    EXPECT_FALSE(reader5.OpenByName(path.c_str()));
    FbxReaderV6 reader6(*mManager, *mImporter, 0, status);
    EXPECT_FALSE(reader6.OpenByName(path.c_str()));
    EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidFileVersion);

    FbxReaderV7 reader7(*mManager, *mImporter, 0, status);
    // The same file opens here, which shows that the two refusals come from the older readers and
    // not from a damaged file.
    ASSERT_TRUE(reader7.OpenByName(path.c_str()));
    int major = 0, minor = 0, revision = 0;
    reader7.QueryFileVersion(major, minor, revision);
    EXPECT_EQ(major * 1000 + minor * 100 + revision, 7400);
    EXPECT_TRUE(reader7.CloseFile());
    EXPECT_FALSE(reader7.HasOpenFile());
}

TEST_F(PluginEntries, ClosingWithoutAnOpenFileFails) {
    FbxStatus status;
    std::unique_ptr<FbxFormatReader> readers[] = {
        std::make_unique<FbxReaderV5>(*mManager, *mImporter, 0, status),
        std::make_unique<FbxReaderV6>(*mManager, *mImporter, 0, status),
        std::make_unique<FbxReaderV7>(*mManager, *mImporter, 0, status),
    };
    for (auto& reader : readers) {
        // Cleared for each reader, so the message checked next must come from this one and not
        // from the failed open of the reader before it.
        status.Clear();
        EXPECT_FALSE(reader->CloseFile());
        EXPECT_STREQ(status.GetErrorString(), "File not opened");
        // Starting at -1 shows that the query writes its result even with no file open: a 0 cannot
        // be left over from the initial value.
        int major = -1, minor = -1, revision = -1;
        reader->QueryFileVersion(major, minor, revision);
        EXPECT_EQ(major, 0);
        // The refused close must leave the reader able to take another call, and an open that
        // fails must report an error, not just return false.
        EXPECT_FALSE(reader->OpenByName("/no/such/folder/file.fbx"));
        EXPECT_TRUE(status.Error());
    }
}

TEST_F(PluginEntries, WriterSubFormatsGiveTheirFileModes) {
    struct Case {
        int subID;
        int mode;  // -1: no writer
        bool binary, enciphered;
    };
    // Sub-format and file mode are numbered differently: sub-format 0 is binary with mode 1, and 1
    // is text with mode 0. Only 0 to 2 exist, so the rows for 3 and -1 test both ends of the
    // range.
    const Case cases[] = {{0, 1, true, false}, {1, 0, false, false}, {2, 2, true, true}, {3, -1, false, false}, {-1, -1, false, false}};
    for (const Case& c : cases) {
        // The last argument, 7, is an arbitrary plug-in ID that is expected back from GetPluginID
        // below; it has nothing to do with the FBX version.
        std::unique_ptr<FbxFormatWriter> writer(CreateFbxWriter(*mManager, *mExporter, c.subID, 7));
        std::unique_ptr<FbxFormatWriter> writer6(CreateFbx6Writer(*mManager, *mExporter, c.subID, 7));
        if (c.mode < 0) {
            EXPECT_EQ(writer, nullptr) << c.subID;
            EXPECT_EQ(writer6, nullptr) << c.subID;
            continue;
        }
        // The casts check that each entry makes the writer of its own family. They have to succeed
        // before the calls below can go through the pointers.
        auto* v7 = dynamic_cast<FbxWriterV7*>(writer.get());
        auto* v6 = dynamic_cast<FbxWriterV6*>(writer6.get());
        ASSERT_TRUE(v7 && v6) << c.subID;
        EXPECT_EQ(v7->GetFileMode(), c.mode);
        EXPECT_EQ(v6->GetFileMode(), c.mode);
        EXPECT_EQ(v7->WritesBinary(), c.binary);
        EXPECT_EQ(v6->WritesBinary(), c.binary);
        EXPECT_EQ(v7->WritesEnciphered(), c.enciphered);
        EXPECT_EQ(v6->WritesEnciphered(), c.enciphered);
        // Compares addresses: the writer must report into the exporter's own status object, since
        // errors kept in a copy would not reach the exporter.
        EXPECT_EQ(&v7->GetStatus(), &mExporter->GetStatus());
        EXPECT_EQ(v7->GetPluginID(), 7);
    }
    FbxStatus status;
    // Made directly, without a sub-format from an entry, the FBX 6 writer starts in binary mode.
    EXPECT_EQ(FbxWriterV6(*mManager, *mExporter, 0, status).GetFileMode(), FbxWriterV6::eBinary);
}

// Reads a table of text pointers up to its closing null. A null table gives an empty list, so the
// requests that have no answer can be written as {} below. The pointer must really lead to such a
// table, as nothing here can check it.
std::vector<std::string> Texts(const void* pTable) {
    std::vector<std::string> texts;
    for (auto* at = static_cast<const char* const*>(pTable); at && *at; ++at) texts.push_back(*at);
    return texts;
}

// A plain TEST, because the info functions are called directly and need neither a manager nor
// installed entries.
TEST(PluginEntryInfo, TablesAnswerTheirRequests) {
    using Texts_ = std::vector<std::string>;
    const Texts_ versions = {"FBX202000", "FBX201900", "FBX201800", "FBX201600",
                             "FBX201400", "FBX201300", "FBX201200", "FBX201100"};
    // Together with the eight names above these make up the 11 items of the ExportFileVersion
    // option, in the same order.
    const Texts_ versions6 = {"FBX201000", "FBX200900", "FBX200611"};
    struct Case {
        FbxIOInfoProc info;
        int request, subID;
        Texts_ expected;
    };
    // Requests 0 and 1 list one text per sub-format, three for a writer. The version requests 2 to
    // 4 return a whole list and are tried with different sub-formats: 0 to 2 are answered, 3 and
    // -1 give nothing. The reader has no version list, and request 5 is unknown to the writer.
    const Case cases[] = {
        {&GetFbxReaderInfo, 0, 0, {"fbx"}},
        {&GetFbxReaderInfo, 1, 0, {"FBX (*.fbx)"}},
        {&GetFbxReaderInfo, 2, 0, {}},
        {&GetFbxWriterInfo, 0, 0, {"fbx", "fbx", "fbx"}},
        {&GetFbxWriterInfo, 1, 0, {"FBX binary (*.fbx)", "FBX ascii (*.fbx)", "FBX encrypted (*.fbx)"}},
        {&GetFbxWriterInfo, 2, 2, versions},
        {&GetFbxWriterInfo, 2, 3, {}},
        {&GetFbxWriterInfo, 2, -1, {}},
        {&GetFbxWriterInfo, 3, 1,
         {"Compatible with 2020 applications/FBX plug-ins", "Compatible with 2019 applications/FBX plug-ins",
          "Compatible with 2018 applications/FBX plug-ins", "Compatible with 2016/2017 applications/FBX plug-ins",
          "Compatible with 2014/2015 applications/FBX plug-ins", "Compatible with 2013 applications/FBX plug-ins",
          "Compatible with 2012 applications/FBX plug-ins", "Compatible with 2011 applications/FBX plug-ins"}},
        {&GetFbxWriterInfo, 4, 0,
         {"FBX 2020", "FBX 2019", "FBX 2018", "FBX 2016/2017", "FBX 2014/2015", "FBX 2013", "FBX 2012", "FBX 2011"}},
        {&GetFbxWriterInfo, 5, 0, {}},
        {&GetFbx6WriterInfo, 0, 0, {"fbx", "fbx", "fbx"}},
        {&GetFbx6WriterInfo, 1, 0, {"FBX 6.0 binary (*.fbx)", "FBX 6.0 ascii (*.fbx)", "FBX 6.0 encrypted (*.fbx)"}},
        {&GetFbx6WriterInfo, 2, 0, versions6},
        {&GetFbx6WriterInfo, 2, 3, {}},
        {&GetFbx6WriterInfo, 3, 2,
         {"Compatible with 2010 applications/FBX plug-ins", "Compatible with 2009 applications/FBX plug-ins",
          "Compatible with 2006 FBX plug-ins"}},
        {&GetFbx6WriterInfo, 4, 0, {"FBX 2010", "FBX 2009", "FBX 2006"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Texts(c.info(c.request, c.subID)), c.expected) << c.request << "/" << c.subID;
    for (FbxIOInfoProc info : {&GetFbxReaderInfo, &GetFbxWriterInfo, &GetFbx6WriterInfo}) {
        // This request is answered with a pointer to a 64-bit number and not with a table of
        // texts, so it must not be passed through Texts.
        const auto* flag = static_cast<const uint64_t*>(info(eFbxInfoIsFbx, 0));
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(*flag, 1u);
    }
}

TEST_F(PluginEntries, TheFbxEntriesComeFirstInTheRegistry) {
    FbxIOPluginRegistry& registry = Registry();
    EXPECT_STREQ(registry.GetReaderFormatDescription(0), "FBX (*.fbx)");
    EXPECT_TRUE(registry.ReaderEntryIsFbx(0));
    // The registered extension is "fbx", so the lookup by file name has to ignore case.
    EXPECT_EQ(registry.FindReaderIDForFile("scene.FBX"), 0);
    // The position in this array is the writer ID: 0 to 2 are the FBX 7 sub-formats and 3 to 5
    // those of FBX 6, in the order binary, ascii, encrypted.
    const char* descriptions[] = {"FBX binary (*.fbx)",     "FBX ascii (*.fbx)",     "FBX encrypted (*.fbx)",
                                  "FBX 6.0 binary (*.fbx)", "FBX 6.0 ascii (*.fbx)", "FBX 6.0 encrypted (*.fbx)"};
    for (int id = 0; id < 6; ++id) {
        EXPECT_STREQ(registry.GetWriterFormatDescription(id), descriptions[id]);
        EXPECT_TRUE(registry.WriterEntryIsFbx(id));
    }
    // The registry hands each entry its sub-format: the third FBX 6 entry
    // makes an enciphered FBX 6 writer.
    std::unique_ptr<FbxFormatWriter> writer(registry.MakeWriter(*mManager, *mExporter, 5));
    auto* v6 = dynamic_cast<FbxWriterV6*>(writer.get());
    ASSERT_NE(v6, nullptr);
    EXPECT_EQ(v6->GetFileMode(), FbxWriterV6::eEncrypted);
    // The writer keeps the registry-wide ID 5, not the sub-format 2 that chose its mode.
    EXPECT_EQ(v6->GetPluginID(), 5);
}

}  // namespace

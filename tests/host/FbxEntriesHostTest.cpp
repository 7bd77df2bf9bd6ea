// The FBX formats as the host meets them: an importer on any FBX file learns
// its version through the registry's FBX reader entry, and the six FBX
// writers are found by their descriptions with their version lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "HostLibrary.h"
#include "SharedInputs.h"

using host::Handle;
using host::Text;

namespace {

// One library object serves the whole file. As a function-local static it is constructed at the
// first call, not before main, and it stays alive until the process ends.
host::Vantrel& Lib() {
    static host::Vantrel lib;
    return lib;
}

// A manager with settings and an importer or exporter, as the host sets them up.
class FbxEntriesHost : public ::testing::Test {
protected:
    // The manager comes first because the settings are created in it.
    void SetUp() override {
        mManager = Lib().Call<Handle*>("FbxManager_Create");
        mSettings = Lib().Call<Handle*>("FbxIOSettings_Create__SWIG_0", mManager, "IOSRoot");
    }
    // The manager is destroyed first, which leaves the handles pointing at nothing but still
    // allocated. Each handle is then released on its own, the manager's last.
    void TearDown() override {
        Lib().Call<void>("FbxManager_Destroy", mManager);
        for (Handle* handle : mHandles) Lib().Release(handle);
        Lib().Release(mSettings);
        Lib().Release(mManager);
    }

    // Records the handle for TearDown to release and hands it back, so a call can be wrapped in
    // place. A handle passed through here must not also be released by the test, or it would be
    // released twice.
    Handle* Made(Handle* pHandle) {
        mHandles.push_back(pHandle);
        return pHandle;
    }

    // A copy of all the importer answered, so a test can compare plain values without further
    // calls into the library.
    struct Opened {
        bool mInitialized;
        int mMajor, mMinor, mRevision;
        int mStatusCode;
        std::string mStatusText;
    };

    // Opens the file with a new importer for each call, so neither status nor version carries over
    // from a file tried before. It asserts nothing itself and leaves the judgement to the caller.
    Opened OpenForImport(const std::string& pFile) {
        Handle* importer = Made(Lib().Call<Handle*>("FbxImporter_Create__SWIG_0", mManager, ""));
        Opened result{};
        // Format -1 names no reader and leaves the library to find one. The export answers with an
        // int32_t, hence the comparison with 0.
        result.mInitialized = Lib().Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, pFile.c_str(), -1, mSettings) != 0;
        // Preset to -1 so that outputs the export leaves unwritten cannot pass for a real version
        // 0.
        int32_t major = -1, minor = -1, revision = -1;
        Lib().Call<void>("FbxImporter_GetFileVersion", importer, &major, &minor, &revision);
        result.mMajor = major;
        result.mMinor = minor;
        result.mRevision = revision;
        // The status is read after the version call, so an error from either step would show in
        // it.
        void* status = Lib().Call<void*>("FbxIOBase_GetStatus", importer);
        result.mStatusCode = Lib().Call<int32_t>("FbxStatus_GetCode", status);
        result.mStatusText = Text(Lib().Call<void*>("FbxStatus_GetErrorString", status));
        return result;
    }

    // Gives -1 when no writer has the description. Otherwise the result is the ID that an
    // exporter's Initialize takes as its format.
    int WriterID(const char* pDescription) {
        void* registry = Lib().Call<void*>("FbxManager_GetIOPluginRegistry", mManager);
        return Lib().Call<int32_t>("FbxIOPluginRegistry_FindWriterIDByDescription", registry, pDescription);
    }

    Handle* mManager = nullptr;
    Handle* mSettings = nullptr;
    std::vector<Handle*> mHandles;
};

TEST_F(FbxEntriesHost, EveryCorpusFileReportsTheVersionItsNameStates) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS));
    // Three groups between underscores: one digit of major, one of minor, two of revision.
    // "_7400_" gives 7, 4 and "00". The underscores keep a longer run of digits from matching.
    const std::regex named(R"(_(\d)(\d)(\d\d)_)");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VANTREL_CORPUS)) {
        const std::string name = entry.path().filename().string();
        std::smatch version;
        // Other files in the directory are passed over and not counted, so the count after the
        // loop notices a corpus file whose name stops matching.
        if (entry.path().extension() != ".fbx" || !std::regex_search(name, version, named)) continue;
        ++files;
        // Null means the file is not among the known failures, and it is then expected to open.
        const corpusfiles::FailFile* fail = corpusfiles::FindFailFile(name);
        const corpusfiles::Outcome expected = fail ? fail->initialize : corpusfiles::kRead;
        const Opened opened = OpenForImport(entry.path().string());
        EXPECT_EQ(opened.mInitialized, expected.Read()) << name;
        // The readers that did not fit leave no trace on a file that opens.
        EXPECT_EQ(opened.mStatusCode, expected.code) << name;
        // The expected message is built from the file's path, so both sides are slashed alike
        // before they are compared.
        EXPECT_EQ(corpusfiles::Slashed(opened.mStatusText), corpusfiles::Slashed(expected.Message(entry.path()))) << name;
        // The version is compared for files that opened; a refused file has been checked by its
        // status alone.
        if (!expected.Read()) continue;
        EXPECT_EQ(opened.mMajor, std::stoi(version[1])) << name;
        EXPECT_EQ(opened.mMinor, std::stoi(version[2])) << name;
        // stoi reads "00" as 0, so a name with "_7400_" expects revision 0.
        EXPECT_EQ(opened.mRevision, std::stoi(version[3])) << name;
    }
    // Without this an empty directory would pass, as the loop would have checked nothing.
    EXPECT_EQ(files, corpusfiles::kBinaryFiles + corpusfiles::kAsciiFiles);
}

TEST_F(FbxEntriesHost, AFileOfAnUnsupportedMajorVersionIsRefused) {
    // A binary header of version 9000 with nothing after it, and an ASCII
    // file of version 8.0.0.
    const std::string binary = ::testing::TempDir() + "vantrel-fbx-9000.fbx";
    {
        // The inner block closes the stream, and so flushes it, before the importer opens the
        // file. Binary mode keeps the bytes as written on Windows.
        std::ofstream out(binary, std::ios::binary);
        // 23 bytes of signature, then the version as four little-endian bytes: 0x28, 0x23, 0, 0 is
        // 0x2328, which is 9000. The array has no terminating zero, so it is written by its size.
        const char header[27] = {'K', 'a', 'y', 'd', 'a', 'r', 'a', ' ', 'F', 'B', 'X', ' ', 'B', 'i', 'n', 'a', 'r', 'y',
                                 ' ', ' ', 0,   0x1A, 0, 0x28, 0x23, 0, 0};
        out.write(header, sizeof header);
    }
    const std::string ascii = ::testing::TempDir() + "vantrel-fbx-8000.fbx";
    {
        std::ofstream out(ascii);
        // The version stands both in the leading comment and in the FBXVersion field, and the two
        // agree.
        out << "; FBX 8.0.0 project file\n\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 8000\n}\n";
    }
    for (const std::string& file : {binary, ascii}) {
        const Opened opened = OpenForImport(file);
        EXPECT_FALSE(opened.mInitialized) << file;
        // Both forms must end in the same code and text, whichever reader looked at them.
        EXPECT_EQ(opened.mStatusCode, 1) << file;
        EXPECT_EQ(opened.mStatusText, "Unexpected file type") << file;
        std::remove(file.c_str());
    }
}

// A device under the imported name is refused before a byte of it is read
// (on Windows, anything but a disk file), and the status names it.
TEST_F(FbxEntriesHost, ADeviceAsTheImportedFileIsRefusedAndNamed) {
#ifdef _WIN32
    // After the escapes the path reads \\.\NUL.
    const std::string device = "\\\\.\\NUL";
#else
    const std::string device = "/dev/null";
#endif
    const Opened opened = OpenForImport(device);
    EXPECT_FALSE(opened.mInitialized);
    EXPECT_EQ(opened.mStatusCode, 1);
    // The code is 1 here as it is for an unsupported version, so the text is what tells the two
    // refusals apart. It repeats the path exactly as it was given.
    EXPECT_EQ(opened.mStatusText, "Unable to open file " + device + ": not a regular file");
}

TEST_F(FbxEntriesHost, TheSixWritersAreTheRegistrysFirstAndOfferTheirVersions) {
    // Newest version first. The vectors are compared element by element, so the order is part of
    // what is checked.
    const std::vector<std::string> current = {"FBX202000", "FBX201900", "FBX201800", "FBX201600",
                                              "FBX201400", "FBX201300", "FBX201200", "FBX201100"};
    const std::vector<std::string> six = {"FBX201000", "FBX200900", "FBX200611"};
    // The rows point at the two lists above instead of copying them, so the lists must outlive the
    // table.
    struct Case {
        const char* description;
        int id;
        const std::vector<std::string>* versions;
    };
    const Case cases[] = {
        {"FBX binary (*.fbx)", 0, &current},     {"FBX ascii (*.fbx)", 1, &current},
        {"FBX encrypted (*.fbx)", 2, &current},  {"FBX 6.0 binary (*.fbx)", 3, &six},
        {"FBX 6.0 ascii (*.fbx)", 4, &six},      {"FBX 6.0 encrypted (*.fbx)", 5, &six},
    };
    const std::string file = ::testing::TempDir() + "vantrel-fbx-writer.fbx";
    for (const Case& c : cases) {
        const int id = WriterID(c.description);
        EXPECT_EQ(id, c.id) << c.description;
        Handle* exporter = Made(Lib().Call<Handle*>("FbxExporter_Create__SWIG_0", mManager, ""));
        // The ID just looked up is used, not the expected one. The versions are asked of an
        // initialized exporter, so a failure here ends the test.
        ASSERT_TRUE(Lib().Call<int32_t>("FbxIOBase_Initialize__SWIG_0", exporter, file.c_str(), id, mSettings)) << c.description;
        std::vector<std::string> versions;
        const int count = Lib().Call<int32_t>("FbxExporter__getCurrentWritableVersionsLength", exporter);
        for (int i = 0; i < count; ++i)
            versions.push_back(Text(Lib().Call<void*>("FbxExporter__getCurrentWritableVersionByIndex", exporter, i)));
        EXPECT_EQ(versions, *c.versions) << c.description;
    }
    EXPECT_EQ(WriterID("fbx 6.0 ASCII (*.FBX)"), 4) << "descriptions compare without regard to case";
    EXPECT_EQ(WriterID("FBX 5.0 binary (*.fbx)"), -1) << "no entry offers an FBX 5 writer";
}

// The host builds a scene, writes it with an FBX 7 writer in a chosen version
// and form, and reads it back with a new importer: the same tree comes back.
TEST_F(FbxEntriesHost, AHostBuiltSceneWrittenAndReadBackKeepsItsTree) {
    // One row covers the binary form and the other the ASCII form, each with a different version,
    // so two writer paths are run.
    struct Target {
        const char* description;
        const char* version;
        const char* file;
    };
    const Target targets[] = {{"FBX binary (*.fbx)", "FBX201400", "host-7400-binary.fbx"},
                              {"FBX ascii (*.fbx)", "FBX202000", "host-7700-ascii.fbx"}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.file);
        // Each target builds its own scene, so nothing left from the first pass can reach the
        // second file.
        Handle* scene = Made(Lib().Call<Handle*>("FbxScene_Create__SWIG_0", mManager, "built"));
        Handle* root = Made(Lib().Call<Handle*>("FbxScene_GetRootNode", scene));
        Handle* arm = Made(Lib().Call<Handle*>("FbxNode_Create__SWIG_1", scene, "arm"));
        Handle* hand = Made(Lib().Call<Handle*>("FbxNode_Create__SWIG_1", scene, "hand"));
        // These two calls make the chain root, arm, hand. Two levels are needed to show that
        // nesting survives, not just a list of children.
        ASSERT_TRUE(Lib().Call<int32_t>("FbxNode_AddChild", root, arm));
        ASSERT_TRUE(Lib().Call<int32_t>("FbxNode_AddChild", arm, hand));

        const std::string file = ::testing::TempDir() + t.file;
        Handle* exporter = Made(Lib().Call<Handle*>("FbxExporter_Create__SWIG_0", mManager, ""));
        ASSERT_TRUE(Lib().Call<int32_t>("FbxIOBase_Initialize__SWIG_0", exporter, file.c_str(),
                                        WriterID(t.description), mSettings));
        // The version is chosen after Initialize has picked the writer and before Export uses it.
        ASSERT_TRUE(Lib().Call<int32_t>("FbxExporter_SetFileExportVersion", exporter, t.version));
        ASSERT_TRUE(Lib().Call<int32_t>("FbxExporter_Export", exporter, scene))
            << Text(Lib().Call<void*>("FbxStatus_GetErrorString", Lib().Call<void*>("FbxIOBase_GetStatus", exporter)));

        // The file is read into a second, empty scene, so the tree checked below can only have
        // come from the file.
        Handle* back = Made(Lib().Call<Handle*>("FbxScene_Create__SWIG_0", mManager, "back"));
        Handle* importer = Made(Lib().Call<Handle*>("FbxImporter_Create__SWIG_0", mManager, ""));
        ASSERT_TRUE(Lib().Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, file.c_str(), -1, mSettings));
        ASSERT_TRUE(Lib().Call<int32_t>("FbxImporter_Import", importer, back));
        Handle* backRoot = Made(Lib().Call<Handle*>("FbxScene_GetRootNode", back));
        // An assertion, not an expectation, because the next line fetches child 0. Exactly one
        // child also shows that the hand was not attached to the root.
        ASSERT_EQ(Lib().Call<int32_t>("FbxNode_GetChildCount__SWIG_1", backRoot), 1);
        Handle* backArm = Made(Lib().Call<Handle*>("FbxNode_GetChild", backRoot, 0));
        EXPECT_EQ(Text(Lib().Call<void*>("FbxObject_GetName", backArm)), "arm");
        ASSERT_EQ(Lib().Call<int32_t>("FbxNode_GetChildCount__SWIG_1", backArm), 1);
        Handle* backHand = Made(Lib().Call<Handle*>("FbxNode_GetChild", backArm, 0));
        EXPECT_EQ(Text(Lib().Call<void*>("FbxObject_GetName", backHand)), "hand");
    }
}

}  // namespace

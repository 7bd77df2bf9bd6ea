// One import reads its file's header once and opens its main section once,
// whatever the file's generation and form: the reader entry hands the file it
// opened to the reader it picks, and the readers read what the summary
// sections hold while the main section stays open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SharedInputs.h"
#include "StringStream.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxFile.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kImportPassword = "Import|AdvOptGrp|FileFormat|Fbx|Password";
constexpr const char* kExportPassword = "Export|AdvOptGrp|Fbx|Password";
constexpr const char* kExportPasswordEnable = "Export|AdvOptGrp|Fbx|Password_Enable";

// Each test gets its own manager and option settings. Helper and test share mSettings, so an
// option set for one case stays set until it is written again. TearDown destroys the manager alone
// and leaves nothing else to be released by hand.
class ImportReadCount : public ::testing::Test {
protected:
    // Runs once, before the first SetUp, so the FBX entries are installed by the time a manager is
    // created and its registry is asked for readers and writers.
    static void SetUpTestSuite() { InstallFbxPluginEntries(); }
    void SetUp() override {
        mManager = FbxManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        mManager->SetIOSettings(mSettings);
    }
    void TearDown() override { mManager->Destroy(); }

    // The scene of a corpus file, written again through the writer of the
    // given description, locked with pPassword when it is not empty.
    fs::path Rewritten(const char* pCorpusName, const char* pWriter, const char* pPassword, int pIndex) {
        FbxScene* scene = FbxScene::Create(mManager, "");
        FbxImporter* importer = FbxImporter::Create(mManager, "");
        // The checks in this helper are EXPECT, not ASSERT, because gtest's fatal assertions
        // return without a value and so need a void function. After a failure here the helper
        // still runs on and returns a path.
        EXPECT_TRUE(importer->Initialize(sharedinputs::CorpusFile(pCorpusName).string().c_str(), -1, mSettings));
        EXPECT_TRUE(importer->Import(scene)) << importer->GetStatus().GetErrorString();
        importer->Destroy();
        // The case index keeps the names apart: the four rewritten cases all start from the same
        // corpus file and become count-9.fbx to count-12.fbx.
        const fs::path path = fs::path(VANTREL_TEST_TMP) / ("count-" + std::to_string(pIndex) + ".fbx");
        fs::create_directories(path.parent_path());
        // Both export options are written on each call, also for an empty password, because the
        // settings are shared and an earlier case's lock would otherwise carry over. The first
        // character decides, so pPassword may be empty but must not be null.
        mSettings->SetBoolProp(kExportPasswordEnable, *pPassword != 0);
        mSettings->SetStringProp(kExportPassword, pPassword);
        FbxExporter* exporter = FbxExporter::Create(mManager, "");
        // The entry is looked up by its description text, so the writer names in the case table
        // must match the registered descriptions. A negative result means that none was found.
        const int writer = mManager->GetIOPluginRegistry()->FindWriterIDByDescription(pWriter);
        EXPECT_GE(writer, 0) << pWriter;
        EXPECT_TRUE(exporter->Initialize(path.string().c_str(), writer, mSettings));
        EXPECT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        scene->Destroy();
        return path;
    }

    FbxManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
};

TEST_F(ImportReadCount, OneHeaderReadAndOneMainSectionOpenPerImport) {
    // Trailing members left out of a row take their defaults: no rewriting, an empty password and
    // opening by name. A row that names a source must therefore also spell out the writer and the
    // password before it.
    struct Case {
        const char* what;
        const char* corpusName;
        // When set, the corpus scene is written again by this writer first.
        const char* writer = nullptr;
        const char* password = "";
        // Where the importer takes the file from.
        enum Source { eName, eStream, eKitFile } source = eName;
    } cases[] = {
        {"FBX 7.5 binary", "a_cube_hidden_7500_binary.fbx"},
        {"FBX 7.4 binary (narrow records)", "d_cube_7400_binary.fbx"},
        {"FBX 7.5 ASCII", "a_cube_7500_ascii.fbx"},
        {"FBX 6.1 binary", "a_cube_6100_binary.fbx"},
        {"FBX 6.1 ASCII", "a_cube_6100_ascii.fbx"},
        {"FBX 5.8 binary", "b_blob_5800_binary.fbx"},
        {"FBX 5.8 ASCII", "b_cube_anim_5800_ascii.fbx"},
        {"FBX 5.0 binary", "b_cube_5000_binary.fbx"},
        {"FBX 7 enciphered", "a_cube_6100_binary.fbx", "FBX encrypted (*.fbx)"},
        {"FBX 6 enciphered", "a_cube_6100_binary.fbx", "FBX 6.0 encrypted (*.fbx)"},
        {"FBX 7 password-locked", "a_cube_6100_binary.fbx", "FBX binary (*.fbx)", "secret"},
        {"FBX 6 password-locked", "a_cube_6100_binary.fbx", "FBX 6.0 binary (*.fbx)", "secret"},
        {"FBX 7.4 binary from a stream", "d_cube_7400_binary.fbx", nullptr, "", Case::eStream},
        {"FBX 6.1 ASCII from a stream", "a_cube_6100_ascii.fbx", nullptr, "", Case::eStream},
        {"FBX 7.5 binary from a kit file", "a_cube_hidden_7500_binary.fbx", nullptr, "", Case::eKitFile},
        {"FBX 5.0 binary from a kit file", "b_cube_5000_binary.fbx", nullptr, "", Case::eKitFile},
    };
    int index = 0;
    for (const Case& c : cases) {
        ++index;
        const fs::path corpusFile = sharedinputs::CorpusFile(c.corpusName);
        ASSERT_TRUE(sharedinputs::Present(corpusFile)) << c.what;
        // Rewriting performs a complete import of its own, so it has to be finished before the
        // counts are sampled below.
        const fs::path path = c.writer ? Rewritten(c.corpusName, c.writer, c.password, index) : corpusFile;
        // Set on each pass, even to an empty text, so that the cases after the two locked ones do
        // not run with "secret" still in the settings.
        mSettings->SetStringProp(kImportPassword, c.password);

        FbxScene* scene = FbxScene::Create(mManager, "");
        FbxImporter* importer = FbxImporter::Create(mManager, "");
        // Both sources are declared outside the branches because the importer is given only their
        // address in Initialize and still has to read from them in Import.
        testsupport::StringStream stream;
        FbxDiskFile file;
        // The counters belong to the class, not to one importer, and keep running across cases.
        // Only the difference between two samples tells what this import did.
        const FbxContainerReadCounts before = FbxFieldContainer::ReadCounts();
        bool initialized = false;
        if (c.source == Case::eStream) {
            // The stream is filled through std::ifstream, which does not go through
            // FbxFieldContainer and so adds nothing to the counts.
            std::ifstream in(path, std::ios::binary);
            stream.mBytes.assign(std::istreambuf_iterator<char>(in), {});
            initialized = importer->Initialize(&stream, nullptr, -1, mSettings);
        } else if (c.source == Case::eKitFile) {
            // The case opens the file itself, so the importer is handed a file that is already
            // open.
            ASSERT_TRUE(file.Open(path.string().c_str(), FbxFile::eReadOnly, true)) << c.what;
            initialized = importer->Initialize(&file, -1, mSettings);
        } else {
            initialized = importer->Initialize(path.string().c_str(), -1, mSettings);
        }
        ASSERT_TRUE(initialized) << c.what << ": " << importer->GetStatus().GetErrorString();
        ASSERT_TRUE(importer->Import(scene)) << c.what << ": " << importer->GetStatus().GetErrorString();
        const FbxContainerReadCounts after = FbxFieldContainer::ReadCounts();
        // An exact difference of 1 fails both ways: 0 would mean the counter was bypassed, 2 that
        // the file was read again after the reader was picked.
        EXPECT_EQ(after.mHeaderReads - before.mHeaderReads, 1) << c.what;
        EXPECT_EQ(after.mMainSectionOpens - before.mMainSectionOpens, 1) << c.what;
        // Guards against an import that reports success and gives the right counts but brings in
        // no nodes.
        EXPECT_GT(scene->GetRootNode()->GetChildCount(), 0) << c.what << ": the scene was read";
        // The importer goes first, while the stream and the file it may have been given are still
        // in scope.
        importer->Destroy();
        scene->Destroy();
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "FieldWalker.h"
#include "TestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"

namespace {

namespace fs = std::filesystem;

struct CorpusFile {
    fs::path path;
    int version = 0;
    bool binary = false;
    bool mayFail = false;
};

std::vector<CorpusFile> CorpusFiles() {
    std::vector<CorpusFile> files;
    const fs::path dir = VANTREL_CORPUS_DIR;
    if (!fs::is_directory(dir)) return files;
    static const std::regex kName(R"(.*_(\d{4})_(ascii|binary)[^.]*\.fbx)");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_match(name, match, kName)) continue;
        CorpusFile file;
        file.path = entry.path();
        file.version = std::stoi(match[1]);
        file.binary = match[2] == "binary";
        file.mayFail = name.find("fail") != std::string::npos;
        files.push_back(file);
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

// Opens with the record width the version asks for, as the FBX 7 reader does
// by trying both.
bool OpenEither(FbxFieldContainer& pWide, FbxFieldContainer& pNarrow, const std::string& pPath,
                FbxFieldContainer*& pOpened) {
    for (FbxFieldContainer* c : {&pWide, &pNarrow}) {
        c->SetFbx7Mode(true);
        if (c->OpenFile(pPath.c_str())) {
            pOpened = c;
            return true;
        }
    }
    return false;
}

void WalkCorpus(bool pBinary) {
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << VANTREL_CORPUS_DIR;
    int walked = 0;
    for (const CorpusFile& file : files) {
        if (file.binary != pBinary) continue;
        SCOPED_TRACE(file.path.filename().string());
        FbxStatus wideStatus, narrowStatus;
        FbxFieldContainer wide(&wideStatus, true), narrow(&narrowStatus, false);
        FbxFieldContainer* opened = nullptr;
        const bool open = OpenEither(wide, narrow, file.path.string(), opened);
        if (file.mayFail && !open) continue;
        EXPECT_TRUE(open) << wideStatus.GetErrorString() << " / " << narrowStatus.GetErrorString();
        if (!open) continue;
        EXPECT_EQ(opened->IsBinary(), file.binary);
        EXPECT_EQ(opened->GetFileVersion(), file.version);
        EXPECT_GE(opened->GetSectionCount(), 1);
        testsupport::WalkCounts counts;
        testsupport::WalkBlock(*opened, counts);
        if (file.mayFail) continue;
        EXPECT_GT(counts.records, 3);
        EXPECT_EQ(counts.failedBlocks, 0);
        EXPECT_EQ(counts.failedArrays, 0);
        EXPECT_EQ(opened->GetStatus().GetCode(), FbxStatus::eSuccess) << opened->GetStatus().GetErrorString();
        ++walked;
    }
    EXPECT_GT(walked, 10);
}

TEST(Corpus, EveryBinaryFileWalksCleanly) { WalkCorpus(true); }

}  // namespace

namespace {
TEST(Corpus, EveryAsciiFileWalksCleanly) { WalkCorpus(false); }

// The scene the sample host shows by default ships with the sources.
TEST(Corpus, BundledSampleSceneWalksCleanly) {
    FbxStatus wideStatus, narrowStatus;
    FbxFieldContainer wide(&wideStatus, true), narrow(&narrowStatus, false);
    FbxFieldContainer* opened = nullptr;
    ASSERT_TRUE(OpenEither(wide, narrow, VANTREL_SAMPLE_SCENE, opened));
    EXPECT_FALSE(opened->IsBinary());
    EXPECT_EQ(opened->GetFileVersion(), 7400);
    testsupport::WalkCounts counts;
    testsupport::WalkBlock(*opened, counts);
    EXPECT_EQ(counts.failedBlocks, 0);
    EXPECT_EQ(counts.failedArrays, 0);
    EXPECT_EQ(counts.arrayElements, 24 + 24 + 1);  // vertices, polygon indices, material index
    EXPECT_EQ(opened->GetStatus().GetCode(), FbxStatus::eSuccess) << opened->GetStatus().GetErrorString();
}
}  // namespace

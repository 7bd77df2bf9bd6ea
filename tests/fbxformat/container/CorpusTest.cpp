/*
 * Every corpus file whose name carries a version and a format is opened and walked from end to
 * end, and the outcome is compared with what its name or the table of broken files promises. Each
 * file gets two containers, one per record width, each with its own status, so the right refusal
 * can still be found when neither opens. Sound files must walk without a failed block or array;
 * broken ones must report the exact code and message of their table row. Totals at the end guard
 * against files that are missing or skipped. The bundled sample scene goes through the same walk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "FieldWalker.h"
#include "SharedInputs.h"
#include "TestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"

namespace {

namespace fs = std::filesystem;

// The version and format come from the file's name, not its contents, and so serve as the expected
// values. At most one of fail and unlisted is set; a sound file has neither.
struct CorpusFile {
    fs::path path;
    int version = 0;
    bool binary = false;
    const corpusfiles::FailFile* fail = nullptr;  // a broken file of the table
    bool unlisted = false;                        // a broken file the table lacks
};

std::vector<CorpusFile> CorpusFiles() {
    std::vector<CorpusFile> files;
    // A name such as cube_7400_ascii.fbx gives version 7400 and text format. More characters may
    // follow the format as long as none is a dot.
    static const std::regex kName(R"(.*_(\d{4})_(ascii|binary)[^.]*\.fbx)");
    for (const auto& entry : fs::directory_iterator(VANTREL_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        // Other names are passed over silently; a misnamed corpus file shows up only in the total
        // WalkCorpus checks.
        if (!std::regex_match(name, match, kName)) continue;
        CorpusFile file;
        file.path = entry.path();
        // The pattern admits exactly four digits, so stoi can neither throw nor overflow.
        file.version = std::stoi(match[1]);
        file.binary = match[2] == "binary";
        file.fail = corpusfiles::FindFailFile(name);
        file.unlisted = !file.fail && corpusfiles::IsFailFile(name);
        files.push_back(file);
    }
    // Directory order is unspecified; sorting keeps the order of files, and so of failures, the
    // same between runs.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

// Opens with the record width the version asks for, as the FBX 7 reader does
// by trying both.
bool OpenEither(FbxFieldContainer& pWide, FbxFieldContainer& pNarrow, const std::string& pPath,
                FbxFieldContainer*& pOpened) {
    // The wide container goes first. If it refuses, its error stays in its own status even when
    // the narrow one then opens the file. pOpened is set only on success.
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
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    int found = 0, walked = 0, broken = 0;
    for (const CorpusFile& file : CorpusFiles()) {
        if (file.binary != pBinary) continue;
        ++found;
        const std::string name = file.path.filename().string();
        SCOPED_TRACE(name);
        EXPECT_FALSE(file.unlisted) << "a broken file without its row in tests/CorpusFiles.h";
        FbxStatus wideStatus, narrowStatus;
        FbxFieldContainer wide(&wideStatus, true), narrow(&narrowStatus, false);
        FbxFieldContainer* opened = nullptr;
        const bool open = OpenEither(wide, narrow, file.path.string(), opened);
        // Stays all zero when the file could not be opened, since the walk is then skipped.
        testsupport::WalkCounts counts;
        if (open) {
            EXPECT_EQ(opened->IsBinary(), file.binary);
            EXPECT_EQ(opened->GetFileVersion(), file.version);
            EXPECT_GE(opened->GetSectionCount(), 1);
            testsupport::WalkBlock(*opened, counts);
        }
        if (file.fail) {
            // The refusal is reported by the container of the width the
            // version asks for.
            ++broken;
            // An opened file is judged by its container's own status. Otherwise the version picks
            // one: 7500 and up the wide container's, a 7400 file the narrow one's, as the other's
            // error only reflects the wrong width.
            const FbxStatus& status = open ? opened->GetStatus() : file.version >= 7500 ? wideStatus : narrowStatus;
            EXPECT_EQ(status.GetCode(), file.fail->container.code);
            EXPECT_EQ(status.GetErrorString(), file.fail->container.Message(file.path));
            // Some rows describe files that report an error and yet can be read; these must open
            // and walk without a failure.
            if (file.fail->container.Read()) {
                EXPECT_TRUE(open);
                EXPECT_EQ(counts.failedBlocks + counts.failedArrays, 0);
            }
            // Broken files skip the checks for sound ones and are counted in broken, not in
            // walked.
            continue;
        }
        EXPECT_TRUE(open) << wideStatus.GetErrorString() << " / " << narrowStatus.GetErrorString();
        // A failed EXPECT doesn't stop the loop, and opened is null here, so the checks below must
        // not be reached.
        if (!open) continue;
        EXPECT_GT(counts.records, 3);
        EXPECT_EQ(counts.failedBlocks, 0);
        EXPECT_EQ(counts.failedArrays, 0);
        EXPECT_EQ(opened->GetStatus().GetCode(), FbxStatus::eSuccess) << opened->GetStatus().GetErrorString();
        ++walked;
    }
    EXPECT_EQ(found, pBinary ? corpusfiles::kBinaryFiles : corpusfiles::kAsciiFiles);
    // A sound file that failed to open is in neither count, which makes the sum fall short of
    // found.
    EXPECT_EQ(walked + broken, found);
}

TEST(Corpus, EveryBinaryFileWalksCleanly) { WalkCorpus(true); }

TEST(Corpus, EveryAsciiFileWalksCleanly) { WalkCorpus(false); }

TEST(Corpus, EveryBrokenFileOfTheTableIsThere) {
    // The reverse of the unlisted check in WalkCorpus: there each broken file needs a row, here
    // each row needs its file.
    for (const corpusfiles::FailFile& file : corpusfiles::kFailFiles)
        EXPECT_TRUE(sharedinputs::Present(sharedinputs::CorpusFile(file.name)));
}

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
    // An exact total of 49 also catches an array that is skipped without being reported as failed.
    EXPECT_EQ(counts.arrayElements, 24 + 24 + 1);  // vertices, polygon indices, material index
    EXPECT_EQ(opened->GetStatus().GetCode(), FbxStatus::eSuccess) << opened->GetStatus().GetErrorString();
}

}  // namespace

// A file that another program cuts short while it is imported: the import
// ends with the status of a corrupted file, as for a file that was short
// from the start, whatever was being read when the file lost its tail, and
// never with a signal. The file is a grid mesh of reasonable size on disk
// (raw or compressed arrays), opened and read as the importer reads any
// file; it is cut between the open and the import, from the import's
// progress callback, or from within a read of the file itself: this program
// is linked with its reads of a file at an offset going through the wrapper
// below first. Each import runs in a child process, so that a signal shows
// as the failure of its case alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "ReaderTestSupport.h"
#include "bench/GridMeshFile.h"

namespace {

namespace fs = std::filesystem;

// A cut made from within a read: the first read whose bytes reach past
// mReaching cuts the file to mKept bytes before it is carried out.
struct ReadCut {
    bool mArmed = false;
    bool mMade = false;
    std::string mPath;
    off_t mReaching = 0;
    off_t mKept = 0;
};
ReadCut gReadCut;

}  // namespace

extern "C" ssize_t __real_pread(int pFile, void* pBuffer, size_t pCount, off_t pOffset);
extern "C" ssize_t __wrap_pread(int pFile, void* pBuffer, size_t pCount, off_t pOffset) {
    if (gReadCut.mArmed && pOffset + off_t(pCount) > gReadCut.mReaching) {
        gReadCut.mArmed = false;
        gReadCut.mMade = truncate(gReadCut.mPath.c_str(), gReadCut.mKept) == 0;
    }
    return __real_pread(pFile, pBuffer, pCount, pOffset);
}

namespace {

enum class CutPoint {
    eBeforeImport,       // after the file is opened, before the import reads the scene
    eFirstProgressStep,  // from the import's first progress report
    eSecondProgressStep,
    eWithinLargestArray  // from the read that reaches the middle of the normals' stored bytes
};

struct Case {
    const char* mName;
    bool mCompressed;
    CutPoint mPoint;
    int mKeptPercent;  // of the file's size
};

// The grid files, raw and compressed, written once for every case and
// removed when the program ends.
struct GridFiles {
    fs::path paths[2] = {readertest::TempDir() / "cut-grid-raw.fbx", readertest::TempDir() / "cut-grid-compressed.fbx"};
    bool written[2] = {false, false};
    ~GridFiles() {
        std::error_code ignored;
        for (const fs::path& path : paths) fs::remove(path, ignored);
    }
};

const fs::path& GridFile(bool pCompressed) {
    static GridFiles files;
    const int form = pCompressed ? 1 : 0;
    if (!files.written[form]) {
        // 400 x 400 quads: every array of the raw file, and the normals of
        // the compressed one, are larger than a level's walk takes at once.
        files.written[form] = benchgrid::WriteGridFile(files.paths[form], benchgrid::MakeGrid(400), pCompressed);
        EXPECT_TRUE(files.written[form]) << files.paths[form];
    }
    return files.paths[form];
}

// Where the normals' stored bytes lie, read from the file's own records:
// the record named "Normals" holds one array value (letter, element count,
// encoding, stored length, then the stored bytes).
std::pair<off_t, off_t> NormalsStoredBytes(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    static const char kName[] = "\x07Normals";
    const auto at = std::search(bytes.begin(), bytes.end(), kName, kName + 8);
    if (at == bytes.end()) return {0, 0};
    const size_t value = size_t(at - bytes.begin()) + 8;
    uint32_t stored = 0;
    std::memcpy(&stored, &bytes[value + 9], 4);
    return {off_t(value + 13), off_t(stored)};
}

// What the child reports of its import.
struct Outcome {
    bool mInitialized = false;
    bool mImported = true;
    bool mCut = false;
    int mCode = 0;
    char mText[256] = {};
};

struct ProgressCut {
    int mStep = 0;
    int mCutAt = 0;  // the progress report that cuts, from 1; 0 none
    std::string mPath;
    off_t mKept = 0;
    bool mMade = false;

    static bool Report(void* pCut, float, const char*) {
        auto& cut = *static_cast<ProgressCut*>(pCut);
        if (++cut.mStep == cut.mCutAt) cut.mMade = truncate(cut.mPath.c_str(), cut.mKept) == 0;
        return true;
    }
};

// Imports pPath, cut as the case says; in the child process.
Outcome ImportCut(const Case& pCase, const fs::path& pPath) {
    Outcome outcome;
    const off_t size = off_t(fs::file_size(pPath));
    const off_t kept = size * pCase.mKeptPercent / 100;
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    ProgressCut progress;
    progress.mPath = pPath.string();
    progress.mKept = kept;
    progress.mCutAt = pCase.mPoint == CutPoint::eFirstProgressStep    ? 1
                      : pCase.mPoint == CutPoint::eSecondProgressStep ? 2
                                                                      : 0;
    importer->SetProgressCallback(&ProgressCut::Report, &progress);
    outcome.mInitialized = importer->Initialize(pPath.string().c_str(), -1, session.Settings());
    if (pCase.mPoint == CutPoint::eBeforeImport) outcome.mCut = truncate(pPath.c_str(), kept) == 0;
    if (pCase.mPoint == CutPoint::eWithinLargestArray) {
        const auto [first, count] = NormalsStoredBytes(pPath);
        gReadCut = ReadCut{count > 0, false, pPath.string(), first + count / 2, kept};
    }
    outcome.mImported = outcome.mInitialized && importer->Import(scene);
    gReadCut.mArmed = false;
    outcome.mCut = outcome.mCut || progress.mMade || gReadCut.mMade;
    outcome.mCode = int(importer->GetStatus().GetCode());
    std::snprintf(outcome.mText, sizeof outcome.mText, "%s", importer->GetStatus().GetErrorString());
    importer->Destroy();
    return outcome;
}

void PrintTo(const Case& pCase, std::ostream* pOut) { *pOut << pCase.mName; }

class CutShortWhileRead : public ::testing::TestWithParam<Case> {};

TEST_P(CutShortWhileRead, TheImportFailsAsForACorruptedFile) {
    const Case& c = GetParam();
    const fs::path path = readertest::TempDir() / (std::string("cut-") + c.mName + ".fbx");
    fs::copy_file(GridFile(c.mCompressed), path, fs::copy_options::overwrite_existing);
    if (c.mPoint == CutPoint::eWithinLargestArray) {
        const auto [first, count] = NormalsStoredBytes(path);
        ASSERT_GT(count, 64 << 10) << "the normals must be read from the file as a large array";
    }

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        const Outcome outcome = ImportCut(c, path);
        const bool sent = write(channel[1], &outcome, sizeof outcome) == ssize_t(sizeof outcome);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    Outcome outcome;
    const bool received = read(channel[0], &outcome, sizeof outcome) == ssize_t(sizeof outcome);
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the import was stopped by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && received);

    ASSERT_TRUE(outcome.mInitialized) << outcome.mText;
    EXPECT_TRUE(outcome.mCut) << "the file was not cut while it was imported";
    EXPECT_FALSE(outcome.mImported);
    EXPECT_EQ(outcome.mCode, int(FbxStatus::eInvalidFile)) << outcome.mText;
    EXPECT_EQ(std::string(outcome.mText).rfind("File is corrupted", 0), 0u) << outcome.mText;
    fs::remove(path);
}

std::vector<Case> Cases() {
    static const char* const kPointNames[] = {"BeforeImport", "FirstProgressStep", "SecondProgressStep",
                                              "WithinLargestArray"};
    static std::vector<std::string> names;
    std::vector<Case> cases;
    for (const bool compressed : {false, true})
        for (const CutPoint point : {CutPoint::eBeforeImport, CutPoint::eFirstProgressStep,
                                     CutPoint::eSecondProgressStep, CutPoint::eWithinLargestArray})
            for (const int kept : {50, 99}) {
                names.push_back(std::string(compressed ? "Compressed" : "Raw") + kPointNames[int(point)] + "To" +
                                std::to_string(kept) + "Percent");
                cases.push_back({nullptr, compressed, point, kept});
            }
    for (size_t i = 0; i < cases.size(); ++i) cases[i].mName = names[i].c_str();
    return cases;
}

INSTANTIATE_TEST_SUITE_P(GridFiles, CutShortWhileRead, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

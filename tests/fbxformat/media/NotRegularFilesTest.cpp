// Names an import opens that hold no regular file, planted the way an
// unpacked archive plants them (a pipe, a link to a device, a folder): the
// imported file itself, a take file beside an FBX 6 or FBX 5 file, the
// project of a data folder beside the file. Each is refused before a byte of it is read:
// the import ends at once, its memory does not grow, and the status says
// which file was refused. A take file is read as a missing one.
//
// Each import runs in a child process that the test stops when it does
// not end: a regression shows as a failed case, never as a hung test.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../fbx5/EveryWriter.h"
#include "WrittenScratch.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/scene/FbxGlobalSettings.h"

namespace {

namespace fs = std::filesystem;

// What a child process saw of one import.
struct Outcome {
    bool mInitialized = false;
    bool mImported = false;
    int mCode = -1;
    char mText[1024] = {};
    // The moving node's keys in the take "Walk": how many, and the value of
    // the last (-1 when the node or its curve is missing).
    int mKeys = -1;
    float mLastValue = 0.0f;
    // How far the resident memory rose above where it stood before the
    // import, in KiB.
    long mPeakGrowthKiB = -1;
};

// The resident memory of this process (VmRSS) or its peak (VmHWM), in KiB.
long StatusKiB(const char* pField) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(pField);
    while (std::getline(in, line))
        if (line.compare(0, length, pField) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

Outcome ImportHere(const fs::path& pPath) {
    Outcome outcome;
    // The peak starts again from what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS");
    {
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const readertest::KitSession::Result result = session.Import(pPath, scene);
        outcome.mInitialized = result.mInitialized;
        outcome.mImported = result.mImported;
        outcome.mCode = int(result.mStatus.GetCode());
        std::snprintf(outcome.mText, sizeof outcome.mText, "%s", result.mStatus.GetErrorString());
        FbxNode* mover = nullptr;
        for (int i = 0; i < scene->GetSrcObjectCount<FbxNode>(); ++i)
            if (std::string(scene->GetSrcObject<FbxNode>(i)->GetName()) == "Mover") mover = scene->GetSrcObject<FbxNode>(i);
        FbxAnimStack* walk = nullptr;
        for (int i = 0; i < scene->GetSrcObjectCount<FbxAnimStack>(); ++i)
            if (std::string(scene->GetSrcObject<FbxAnimStack>(i)->GetName()) == "Walk")
                walk = scene->GetSrcObject<FbxAnimStack>(i);
        FbxAnimLayer* layer = walk ? walk->GetLayer(0) : nullptr;
        FbxAnimCurveNode* curves = mover && layer ? mover->LclTranslation.GetCurveNode(layer) : nullptr;
        FbxAnimCurve* x = curves ? curves->GetCurve(0) : nullptr;
        if (x) {
            outcome.mKeys = x->KeyGetCount();
            if (outcome.mKeys > 0) outcome.mLastValue = x->KeyGetValue(outcome.mKeys - 1);
        }
    }
    const long peak = StatusKiB("VmHWM");
    if (before >= 0 && peak >= 0) outcome.mPeakGrowthKiB = peak - before;
    return outcome;
}

// How long an import of these small files may take before the test takes
// it for one that never ends; far above what any takes, even sanitized.
constexpr int kHungAfterMilliseconds = 20000;

// The import of pPath in a child process; false (with a failure added)
// when the child did not end by itself or did not report.
bool ImportInChild(const fs::path& pPath, Outcome& pOutcome) {
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "no child process";
        return false;
    }
    if (child == 0) {
        close(channel[0]);
        const Outcome outcome = ImportHere(pPath);
        const bool sent = write(channel[1], &outcome, sizeof outcome) == ssize_t(sizeof outcome);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    pollfd waiting{channel[0], POLLIN, 0};
    const bool answered = poll(&waiting, 1, kHungAfterMilliseconds) == 1;
    const bool received = answered && read(channel[0], &pOutcome, sizeof pOutcome) == ssize_t(sizeof pOutcome);
    close(channel[0]);
    if (!answered) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!answered) {
        ADD_FAILURE() << "the import of " << pPath << " did not end";
        return false;
    }
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the import of " << pPath << " stopped without a report"
                      << (WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : "");
        return false;
    }
    return true;
}

// A node "Mover" whose x moves from 0 to 8 in the take "Walk", written by
// the FBX 6 or the FBX 5 writer: its take names the take file "Walk.tak",
// and holds the keys itself.
void WriteWalkingScene(const fs::path& pPath, everywriter::Writer pWriter) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* mover = FbxNode::Create(scene, "Mover");
    scene->GetRootNode()->AddChild(mover);
    FbxAnimStack* walk = FbxAnimStack::Create(scene, "Walk");
    FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Layer0");
    walk->AddMember(layer);
    FbxAnimCurveNode* curves = mover->LclTranslation.GetCurveNode(layer, true);
    FbxAnimCurve* x = curves->GetCurve(0);
    if (!x) x = curves->CreateCurve(nullptr, 0);
    for (const auto& [seconds, value] : {std::pair{0.0, 0.0f}, std::pair{1.0, 8.0f}}) {
        const int key = x->KeyAdd(FbxTime::FromSecondDouble(seconds));
        x->KeySet(key, FbxTime::FromSecondDouble(seconds), value, FbxAnimCurveDef::eInterpolationLinear);
    }
    scene->GetGlobalSettings().ActiveAnimStackName.Set("Walk");
    const everywriter::Form form{"binary", pWriter, true, nullptr};
    FbxStatus status;
    ASSERT_TRUE(everywriter::Write(session, scene, pPath, form, status)) << status.GetErrorString();
}

enum class Where { eImportedFile, eTakeBesideFbx6, eTakeBesideFbx5, eProjectText, eProjectBinary };
enum class What { ePipe, eLinkToDevice, eFolder };

// Puts a pipe, a link to a device that never runs dry, or a folder at pPath.
void Plant(const fs::path& pPath, What pWhat) {
    fs::create_directories(pPath.parent_path());
    switch (pWhat) {
    case What::ePipe: ASSERT_EQ(mkfifo(pPath.c_str(), 0600), 0) << pPath; break;
    case What::eLinkToDevice: fs::create_symlink("/dev/zero", pPath); break;
    case What::eFolder: fs::create_directory(pPath); break;
    }
}

TEST(NotRegularFiles, EachIsRefusedAtOnceAndSaysWhich) {
    const std::pair<const char*, Where> places[] = {
        {"the imported file", Where::eImportedFile},
        {"a take file beside an FBX 6 file", Where::eTakeBesideFbx6},
        {"a take file beside an FBX 5 file", Where::eTakeBesideFbx5},
        {"the data folder's project text", Where::eProjectText},
        {"the data folder's binary project", Where::eProjectBinary},
    };
    const std::pair<const char*, What> kinds[] = {
        {"a pipe", What::ePipe},
        {"a link to a device", What::eLinkToDevice},
        {"a folder", What::eFolder},
    };
    struct Case {
        std::string mName;
        Where mWhere;
        What mWhat;
    };
    std::vector<Case> cases;
    for (const auto& [place, where] : places)
        for (const auto& [kind, what] : kinds) cases.push_back({std::string(place) + " " + kind, where, what});
    // Far below what reading a device whole would take.
    constexpr long kMostGrowthKiB = 64 << 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const fs::path dir = scratch::Workspace("notregular", "case");
        const fs::path scene = dir / "scene.fbx";
        fs::path planted;
        Outcome missing;  // the same import with nothing planted
        switch (c.mWhere) {
        case Where::eImportedFile: planted = scene; break;
        case Where::eTakeBesideFbx6:
        case Where::eTakeBesideFbx5:
            WriteWalkingScene(scene, c.mWhere == Where::eTakeBesideFbx6 ? everywriter::Writer::eFbx6
                                                                        : everywriter::Writer::eFbx5);
            planted = dir / "Walk.tak";
            ASSERT_TRUE(ImportInChild(scene, missing));
            ASSERT_TRUE(missing.mImported) << missing.mText;
            ASSERT_EQ(missing.mCode, int(FbxStatus::eSuccess)) << missing.mText;
            ASSERT_EQ(missing.mKeys, 2) << "the take's keys stand in the file itself";
            break;
        case Where::eProjectText:
        case Where::eProjectBinary: {
            FbxStatus status;
            ASSERT_TRUE(scratch::ExportSmallScene(scene, false, status)) << status.GetErrorString();
            planted = dir / "scene.fbd" / (c.mWhere == Where::eProjectText ? "Project.txt" : "Project.bin");
            break;
        }
        }
        Plant(planted, c.mWhat);

        Outcome outcome;
        if (!ImportInChild(scene, outcome)) continue;
        EXPECT_GE(outcome.mPeakGrowthKiB, 0);
        EXPECT_LT(outcome.mPeakGrowthKiB, kMostGrowthKiB);
        switch (c.mWhere) {
        case Where::eTakeBesideFbx6:
        case Where::eTakeBesideFbx5:
            // As if no take file were there, and said.
            EXPECT_TRUE(outcome.mImported) << outcome.mText;
            EXPECT_EQ(outcome.mCode, int(FbxStatus::eInvalidParameter));
            EXPECT_EQ(std::string(outcome.mText),
                      "Take file " + planted.string() + " is not a regular file: read as missing");
            EXPECT_EQ(outcome.mKeys, missing.mKeys);
            EXPECT_EQ(outcome.mLastValue, missing.mLastValue);
            break;
        default:
            EXPECT_FALSE(outcome.mInitialized);
            EXPECT_FALSE(outcome.mImported);
            EXPECT_EQ(outcome.mCode, int(FbxStatus::eFailure));
            EXPECT_EQ(std::string(outcome.mText), "Unable to open file " + planted.string() + ": not a regular file");
            break;
        }
        fs::remove_all(dir);
    }
}

}  // namespace
#endif

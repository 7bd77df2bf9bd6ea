// Animated FBX 6 corpus scenes converted to FBX 7 by our writer: our FBX 7
// reader reads the same curves back, and the peer tool reads the channels
// and keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "../fbx7reader/ReaderTestSupport.h"
#include "SharedInputs.h"
#include "TakesAndSettingsChecks.h"
#include "kit/io/FbxExporter.h"

namespace {

namespace fs = std::filesystem;
using takecheck::ExpectSameAnimation;

// Export runs only after Initialize has succeeded, and the status is copied out on both paths, so
// a caller whose assertion fails can print the reason although the exporter is already destroyed.
bool ExportFbx7(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, FbxStatus& pStatus) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), 0, pSession.Settings());
    if (ok) ok = exporter->Export(pScene);
    pStatus = exporter->GetStatus();
    exporter->Destroy();
    return ok;
}

TEST(Fbx6ToFbx7, AnimatedCorpusScenesKeepTheirCurves) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    int compared = 0;
    for (const char* file : {"a_transform_animation_6100_binary.fbx", "a_anim_light_6100_binary.fbx",
                             "a_interpolation_modes_6100_ascii.fbx", "a_long_keyframes_6100_binary.fbx",
                             "a_game_sausage_6100_ascii_spin.fbx", "b_cube_anim_6100_binary.fbx"}) {
        SCOPED_TRACE(file);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        // The source scene stays loaded while its FBX 7 copy is read into a second scene of the
        // same session, because the comparison needs both at once.
        ASSERT_TRUE(session.Import(fs::path(VANTREL_CORPUS_DIR) / file, scene).mImported);
        const fs::path path = readertest::TempDir() / (std::string("to7_") + file);
        FbxStatus status;
        ASSERT_TRUE(ExportFbx7(session, scene, path, status)) << status.GetErrorString();
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        compared += ExpectSameAnimation(*scene, *back, file);
    }
    // A comparison that found no curves would report no mismatch either. The sum over the six
    // files must therefore pass 50 before the test counts as having checked something.
    EXPECT_GT(compared, 50);
}

// Standard error is joined to standard output so that the returned log holds the tool's messages.
// The exit code is not passed on: the caller judges the run by the dump file.
std::string RunPeer(const std::string& pCommand) {
    std::string output;
    // unique_ptr does not call its deleter on null, so a failed popen simply returns the empty
    // text.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((pCommand + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return output;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
    return output;
}

// Counts matches that do not overlap, by walking from the first match to the default-constructed
// iterator that marks the end.
int CountMatches(const std::string& pText, const std::regex& pPattern) {
    return static_cast<int>(std::distance(std::sregex_iterator(pText.begin(), pText.end(), pPattern), std::sregex_iterator()));
}

TEST(Fbx6ToFbx7, ThePeerReadsTheChannelsAndKeys) {
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(fs::path(VANTREL_CORPUS_DIR) / "a_transform_animation_6100_binary.fbx", scene).mImported);
    const fs::path path = readertest::TempDir() / "to7_peer.fbx";
    const fs::path dump = readertest::TempDir() / "to7_peer.assxml";
    FbxStatus status;
    ASSERT_TRUE(ExportFbx7(session, scene, path, status)) << status.GetErrorString();
    const std::string log = RunPeer("assimp export '" + path.string() + "' '" + dump.string() + "'");
    std::ifstream in(dump);
    // The empty braces stand for the end-of-stream iterator. A dump that was not written gives an
    // empty text, which the next assertion reports together with the tool's log.
    const std::string xml((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(xml.empty()) << log;
    // The take animates one node's translation, rotation and scaling with
    // three keys each, as its "Take 001" block states.
    EXPECT_EQ(CountMatches(xml, std::regex("<Animation name=\"Take 001\"")), 1) << xml;
    // A count of exactly one fails both when the node's channels are lost and when they are spread
    // over several entries for the same node.
    EXPECT_EQ(CountMatches(xml, std::regex("<NodeAnim node=\"pCube1\">")), 1) << xml;
    for (const char* list : {"PositionKeyList", "RotationKeyList", "ScalingKeyList"})
        EXPECT_EQ(CountMatches(xml, std::regex(std::string("<") + list + " num=\"3\">")), 1) << list;
}

}  // namespace

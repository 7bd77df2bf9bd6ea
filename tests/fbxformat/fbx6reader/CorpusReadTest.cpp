// Every FBX 6 file of the corpus imports through the kit, and its node tree,
// global settings, definitions and takes are what the file states (read
// here through the container alone); files with an FBX 7 twin read alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "CorpusFiles.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"
#include "TakesAndSettingsChecks.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"

namespace {

// Walks the nodes depth first with an explicit stack and leaves the root itself out. A root
// holding A (with children B and C) and D gives A, B, C, D. ExpectSameTree compares position by
// position, so this order is part of what is tested.
std::vector<stated6::Node> SceneTree(FbxScene* pScene) {
    std::vector<stated6::Node> tree;
    std::vector<FbxNode*> work;
    FbxNode* root = pScene->GetRootNode();
    // Children go onto the stack last to first, here and in the loop below, so that the first
    // child is popped first and siblings keep their scene order.
    for (int i = root->GetChildCount() - 1; i >= 0; --i) work.push_back(root->GetChild(i));
    while (!work.empty()) {
        FbxNode* node = work.back();
        work.pop_back();
        stated6::Node entry;
        entry.mName = node->GetName();
        // A node directly under the root gets an empty parent name, so the name of the scene's
        // root never enters a comparison.
        entry.mParent = node->GetParent() == root ? "" : node->GetParent()->GetName();
        const FbxDouble3 values[] = {node->LclTranslation.Get(), node->LclRotation.Get(), node->LclScaling.Get()};
        // The nine values lie as translation 0 to 2, rotation 3 to 5 and scaling 6 to 8: the y
        // scaling has p = 2 and i = 1 and lands at 7.
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < 3; ++i) entry.mTRS[size_t(p * 3 + i)] = values[p][i];
        tree.push_back(entry);
        for (int i = node->GetChildCount() - 1; i >= 0; --i) work.push_back(node->GetChild(i));
    }
    return tree;
}

// Compares in order, node by node. Only the expected side has its clash suffix removed, so a
// suffix that the reader leaves on a name shows up as a difference. The size is asserted first
// because the loop indexes both lists; that assertion ends this helper only, and the calling test
// goes on.
void ExpectSameTree(const std::vector<stated6::Node>& pRead, const std::vector<stated6::Node>& pExpected,
                    const std::string& pWhat) {
    ASSERT_EQ(pRead.size(), pExpected.size()) << pWhat;
    // The file's names carry clash suffixes that the reading takes off.
    static const std::regex clash(R"(_ncl1_\d+$)");
    for (size_t i = 0; i < pRead.size(); ++i) {
        EXPECT_EQ(pRead[i].mName, std::regex_replace(pExpected[i].mName, clash, "")) << pWhat << " node " << i;
        EXPECT_EQ(pRead[i].mParent, std::regex_replace(pExpected[i].mParent, clash, "")) << pWhat << " " << pExpected[i].mName;
        // The tolerance is relative above 1 and absolute below it: an expected 250 may be off by
        // 2.5e-4, an expected 0 by 1e-6.
        for (size_t v = 0; v < 9; ++v)
            EXPECT_NEAR(pRead[i].mTRS[v], pExpected[i].mTRS[v], 1e-6 * std::max(1.0, std::fabs(pExpected[i].mTRS[v])))
                << pWhat << " " << pExpected[i].mName << " component " << v;
    }
}

// Twins that store different scenes: the comparison would test the files,
// not the readers.
constexpr const char* kTwinsThatDiffer[] = {
    // The FBX 7 twin stores the plane's scaling as 100, the FBX 6 file as 1.
    "d_edge_vertex_6100_ascii.fbx",
};

// A twin's tree by node name: writers of the two versions may order
// siblings differently. FBX 6 names carry the clash suffix "_ncl1_<n>"
// that the name decoding removes; the decoding comes with its own reader,
// so the suffix is dropped here.
std::map<std::string, stated6::Node> ByName(const std::vector<stated6::Node>& pTree) {
    // The pattern is anchored at the end of the name: "Bone_ncl1_2" becomes "Bone", while the same
    // text in the middle of a name stays.
    static const std::regex clash(R"(_ncl1_\d+$)");
    std::map<std::string, stated6::Node> nodes;
    for (stated6::Node node : pTree) {
        node.mName = std::regex_replace(node.mName, clash, "");
        node.mParent = std::regex_replace(node.mParent, clash, "");
        // Nodes whose names are equal once the suffix is gone share one entry, and the last one in
        // tree order is kept.
        nodes[node.mName] = node;
    }
    return nodes;
}

// Compares regardless of order. Equal map sizes together with every twin name being found mean
// that both sides hold the same set of names. The tolerance of 1e-4 is wider than the 1e-6 of
// ExpectSameTree, since here two separate files are compared and not a file with its own reading.
void ExpectSameNodes(const std::vector<stated6::Node>& pRead, const std::vector<stated6::Node>& pTwin,
                     const std::string& pWhat) {
    const auto read = ByName(pRead), twin = ByName(pTwin);
    ASSERT_EQ(read.size(), twin.size()) << pWhat;
    for (const auto& [name, node] : twin) {
        const auto found = read.find(name);
        ASSERT_NE(found, read.end()) << pWhat << " " << name;
        EXPECT_EQ(found->second.mParent, node.mParent) << pWhat << " " << name;
        for (size_t v = 0; v < 9; ++v)
            EXPECT_NEAR(found->second.mTRS[v], node.mTRS[v], 1e-4 * std::max(1.0, std::fabs(node.mTRS[v])))
                << pWhat << " " << name << " component " << v;
    }
}

// The file of another version with the same scene: same name before the
// version, same form word and suffix after it.
std::filesystem::path Fbx7Twin(const std::filesystem::path& pFile) {
    // For "a_game_sausage_6100_ascii_spin.fbx" the first group is "a_game_sausage" and the second
    // "ascii_spin". A name without a 6xxx version part gives an empty path, which the caller takes
    // as having no twin.
    static const std::regex parts(R"((.*)_6\d\d\d_(.*)\.fbx)");
    std::smatch match;
    const std::string name = pFile.filename().string();
    if (!std::regex_match(name, match, parts)) return {};
    // Same base and suffix after the form word; any form.
    const std::string base = match[1].str();
    const std::string rest = match[2].str();
    // The suffix keeps its leading underscore, "_spin" in the example, so it can be compared
    // directly with the third group of the FBX 7 pattern. With no underscore after the form word
    // it is empty, and only twins without a suffix match.
    const size_t underscore = rest.find('_');
    const std::string suffix = underscore == std::string::npos ? "" : rest.substr(underscore);
    std::filesystem::path best;
    for (const auto& entry : std::filesystem::directory_iterator(pFile.parent_path())) {
        const std::string other = entry.path().filename().string();
        std::smatch m;
        static const std::regex seven(R"((.*)_7\d\d\d_(ascii|binary)(.*)\.fbx)");
        if (!std::regex_match(other, m, seven) || m[1].str() != base || m[3].str() != suffix) continue;
        // A directory is listed in no fixed order, so the alphabetically first candidate is taken
        // to get the same twin on each run: a 7400 file wins over a 7500 one, and "ascii" over
        // "binary" within a version.
        if (best.empty() || other < best.filename().string()) best = entry.path();
    }
    return best;
}

TEST(Fbx6CorpusRead, EveryFbx6FileImportsWithWhatItStates) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    const auto files = stated6::Fbx6CorpusFiles(VANTREL_CORPUS_DIR);
    // Catches a corpus scan that finds too few or too many files; the files that were found are
    // still compared.
    EXPECT_EQ(int(files.size()), corpusfiles::kFbx6Files);
    // These totals count what was really compared. Many checks below are skipped when a file does
    // not state a value, and the minimums at the end keep the test from passing on skipped checks
    // alone.
    int comparedNodes = 0, comparedSettings = 0, comparedTakes = 0, comparedTwins = 0;
    int comparedCurves = 0, comparedVersion5 = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        // A new session for each file keeps one import from influencing the next; a twin is later
        // read into this same session.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxIOFileHeaderInfo header;
        int timeMode = 0;
        std::map<std::string, int> statistics;
        // The importer is only at hand inside this callback, so the header, time mode and
        // statistics are copied out here for the checks that follow the import.
        const auto result = session.Import(path, scene, [&](FbxImporter& pImporter) {
            header = *pImporter.GetFileHeaderInfo();
            timeMode = pImporter.GetFileTimeMode();
            const FbxObjectStatistics& counts = pImporter.GetStatistics();
            for (int i = 0; i < counts.GetItemCount(); ++i) {
                FbxString item;
                int count = 0;
                counts.GetItem(i, item, count);
                statistics[item.Buffer()] = count;
            }
        });
        ASSERT_TRUE(result.mInitialized) << name << ": " << result.mStatus.GetErrorString();
        EXPECT_TRUE(result.mImported) << name << ": " << result.mStatus.GetErrorString();
        EXPECT_FALSE(result.mStatus.Error()) << name << ": " << result.mStatus.GetErrorString();

        stated6::Stated stated;
        ASSERT_TRUE(stated6::ReadStated(path, stated)) << name;
        EXPECT_EQ(std::string(header.mCreator.Buffer()), stated.mCreator) << name;
        EXPECT_EQ(header.mFileVersion, stated.mVersion) << name;

        const std::vector<stated6::Node> expected = stated6::StatedTree(stated);
        ExpectSameTree(SceneTree(scene), expected, name);
        comparedNodes += int(expected.size());

        // Looking up a type the importer did not report inserts a count of 0, so a missing type
        // fails against any other stated count.
        for (const auto& [type, count] : stated.mDefinitions) EXPECT_EQ(statistics[type], count) << name << " " << type;

        const FbxGlobalSettings& settings = scene->GetGlobalSettings();
        // "TimeMode" is compared with the importer's file time mode and not with the settings
        // object's.
        const std::pair<const char*, double> read[] = {
            {"UpAxis", settings.UpAxis.Get()},
            {"UpAxisSign", settings.UpAxisSign.Get()},
            {"FrontAxis", settings.FrontAxis.Get()},
            {"CoordAxis", settings.CoordAxis.Get()},
            {"UnitScaleFactor", settings.UnitScaleFactor.Get()},
            {"TimeMode", static_cast<double>(timeMode)},
        };
        // The timeline's frame rate in "Version5" has the last word over
        // the settings object's time mode.
        const auto frameRate = stated.mVersion5.mTexts.find("FrameRate");
        // The settings object's own mode must equal the stated one only when no "FrameRate" text
        // is there to override it.
        if (frameRate == stated.mVersion5.mTexts.end()) {
            const auto found = stated.mSettings.find("TimeMode");
            if (found != stated.mSettings.end() && !found->second.empty()) {
                EXPECT_EQ(static_cast<double>(settings.TimeMode.Get()), found->second[0]) << name;
            }
        }
        // A setting the file leaves out, or states without a value, is passed over and not
        // counted; the kit's defaults are not tested here.
        for (const auto& [setting, value] : read) {
            const auto found = stated.mSettings.find(setting);
            if (found == stated.mSettings.end() || found->second.empty()) continue;
            ++comparedSettings;
            EXPECT_NEAR(value, found->second[0], 1e-9 * std::max(1.0, std::fabs(found->second[0]))) << name << " " << setting;
        }

        // Equal counts, with each stated name found below, tie the descriptors to the stated
        // takes. The spans are then compared exactly, without a tolerance.
        ASSERT_EQ(scene->GetTakeDescriptorCount(), int(stated.mTakes.size())) << name;
        // Every take keeps its spans in the file, whether or not the file
        // names its creator or opens with its version comment.
        for (const stated6::Take& take : stated.mTakes) {
            const FbxTakeDescriptor* descriptor = scene->GetTakeDescriptor(take.mName.c_str());
            ASSERT_NE(descriptor, nullptr) << name << " " << take.mName;
            ++comparedTakes;
            EXPECT_EQ(descriptor->mLocalTimeSpan.GetStart().Get(), take.mStart) << name << " " << take.mName;
            EXPECT_EQ(descriptor->mLocalTimeSpan.GetStop().Get(), take.mStop) << name << " " << take.mName;
        }

        // Both helpers do their own expectations and return how many values they compared.
        comparedCurves += takecheck::ExpectTakesAsStated(path, *scene, name);
        comparedVersion5 += takecheck::ExpectVersion5AsStated(stated.mVersion5, *scene, name);

        const std::filesystem::path twin = Fbx7Twin(path);
        // Only the twin comparison is skipped here; the checks against the file's own statements
        // have already run.
        if (twin.empty() || std::find_if(std::begin(kTwinsThatDiffer), std::end(kTwinsThatDiffer), [&](const char* p) {
                                return name == p;
                            }) != std::end(kTwinsThatDiffer))
            continue;
        // The twin gets a scene of its own under the same manager, so both trees can be read side
        // by side.
        FbxScene* twinScene = FbxScene::Create(session.Manager(), "");
        const auto twinResult = session.Import(twin, twinScene);
        ASSERT_TRUE(twinResult.mImported) << twin << ": " << twinResult.mStatus.GetErrorString();
        ExpectSameNodes(SceneTree(scene), SceneTree(twinScene), name + " against " + twin.filename().string());
        ++comparedTwins;
    }
    // The bounds are strict: 41 compared twins are enough, 40 are not.
    EXPECT_GT(comparedNodes, 250);
    EXPECT_GT(comparedSettings, 300);
    EXPECT_GT(comparedTakes, 50);
    EXPECT_GT(comparedTwins, 40);
    EXPECT_GT(comparedCurves, 200);
    EXPECT_GT(comparedVersion5, 1000);
    std::printf("compared %d take curves, %d settings of Version5\n", comparedCurves, comparedVersion5);
    std::printf("compared %d nodes, %d settings, %d takes, %d twins\n", comparedNodes, comparedSettings, comparedTakes,
                comparedTwins);
}

}  // namespace

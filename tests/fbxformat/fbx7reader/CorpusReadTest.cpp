// Every FBX 7 file of the corpus imports, and what the import answers about
// the header, the global settings and the takes is what the file states:
// the expected values come from the file's own records, read here through
// the container without the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "StatedFbx.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/scene/FbxGlobalSettings.h"

namespace {

using stated::Fbx7CorpusFiles;
using stated::ReadStated;
using stated::Stated;
using stated::StatedTake;

// Each file is imported, and its results are compared with a second reading by ReadStated. Files
// listed as failing must end with the status code and message of their row and go no further. For
// the others the test checks the status, the header, the scene information, the global settings
// and the takes, in that order. Values a file does not state are skipped, so counters record how
// much was really compared, and the floors at the end make a nearly empty comparison fail.
TEST(CorpusRead, EveryFbx7FileImportsWithWhatItStates) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    const auto files = Fbx7CorpusFiles(VANTREL_CORPUS_DIR);
    EXPECT_EQ(int(files.size()), corpusfiles::kFbx7Files);
    // The comparison is only as good as what it finds in the files.
    int comparedSettings = 0, comparedTakes = 0, comparedInfos = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        const corpusfiles::FailFile* fail = corpusfiles::FindFailFile(name);
        // A file that counts as broken by its name must have a row that says how it fails.
        // Otherwise it would be held to the expectations of a sound file.
        EXPECT_TRUE(fail || !corpusfiles::IsFailFile(name)) << name << ": a broken file without its row in tests/CorpusFiles.h";
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxIOFileHeaderInfo header;
        std::vector<StatedTake> offered;
        // The header is copied by value while the importer is at hand, so it can still be compared
        // after the import is over.
        const auto result = session.Import(path, scene, [&](FbxImporter& pImporter) {
            header = *pImporter.GetFileHeaderInfo();
        });
        // Either step may be the one that fails, so only the two together must not succeed. Having
        // a row is not enough to come here: a row whose import is expected to read goes on to the
        // full comparison.
        if (fail && !fail->import.Read()) {
            EXPECT_FALSE(result.mInitialized && result.mImported) << name;
            EXPECT_EQ(result.mStatus.GetCode(), fail->import.code) << name;
            EXPECT_EQ(result.mStatus.GetErrorString(), fail->import.Message(path)) << name;
            continue;
        }
        ASSERT_TRUE(result.mInitialized) << name << ": " << result.mStatus.GetErrorString();
        EXPECT_TRUE(result.mImported) << name << ": " << result.mStatus.GetErrorString();
        const auto warning = corpusfiles::ImportWarning(name);
        EXPECT_EQ(result.mStatus.GetCode(), warning.first) << name << ": " << result.mStatus.GetErrorString();
        // A code of zero means that no warning is expected. The text is compared only where there
        // is one.
        if (warning.first) { EXPECT_EQ(std::string(result.mStatus.GetErrorString()), warning.second) << name; }

        Stated stated;
        ASSERT_TRUE(ReadStated(path, stated)) << name;
        EXPECT_EQ(std::string(header.mCreator.Buffer()), stated.mCreator) << name;
        EXPECT_EQ(header.mFileVersion, stated.mVersion) << name;

        if (stated.mHasSceneInfo) {
            const FbxDocumentInfo* info = scene->GetDocumentInfo();
            ASSERT_NE(info, nullptr) << name << ": the header's scene information goes to the scene";
            EXPECT_EQ(std::string(info->Original_ApplicationName.Get().Buffer()), stated.mApplicationName) << name;
            ++comparedInfos;
        }

        const FbxGlobalSettings& settings = scene->GetGlobalSettings();
        // The names are those under which the file states the settings. All values are held as
        // doubles so that one loop can compare them, hence the cast of the time mode.
        const std::pair<const char*, double> read[] = {
            {"UpAxis", settings.UpAxis.Get()},
            {"UpAxisSign", settings.UpAxisSign.Get()},
            {"FrontAxis", settings.FrontAxis.Get()},
            {"FrontAxisSign", settings.FrontAxisSign.Get()},
            {"CoordAxis", settings.CoordAxis.Get()},
            {"CoordAxisSign", settings.CoordAxisSign.Get()},
            {"UnitScaleFactor", settings.UnitScaleFactor.Get()},
            {"TimeMode", static_cast<double>(settings.TimeMode.Get())},
            {"CustomFrameRate", settings.CustomFrameRate.Get()},
        };
        for (const auto& [setting, value] : read) {
            const auto found = stated.mSettings.find(setting);
            if (found == stated.mSettings.end()) continue;
            ++comparedSettings;
            // The tolerance is relative for values above 1 and absolute below: a stated 100 allows
            // a difference of 0.0001, a stated 0 one of 0.000001.
            EXPECT_NEAR(value, found->second, 1e-6 * std::max(1.0, std::fabs(found->second))) << name << " " << setting;
        }

        // With equal counts, finding each stated take by its name also shows that the import added
        // none of its own, provided the names differ.
        ASSERT_EQ(scene->GetTakeDescriptorCount(), static_cast<int>(stated.mTakes.size())) << name;
        for (const StatedTake& take : stated.mTakes) {
            const FbxTakeDescriptor* read = scene->GetTakeDescriptor(take.mName.c_str());
            ASSERT_NE(read, nullptr) << name << " " << take.mName;
            ++comparedTakes;
            // Take times are compared as whole time values, without a tolerance.
            EXPECT_EQ(read->mLocalTimeSpan.GetStart().Get(), take.mStart) << name << " " << take.mName;
            EXPECT_EQ(read->mLocalTimeSpan.GetStop().Get(), take.mStop) << name << " " << take.mName;
        }
    }
    // Nine settings are compared at most per file, so more than 800 of them need at least 89 files
    // that state settings.
    EXPECT_GT(comparedSettings, 8 * 100);
    EXPECT_GT(comparedTakes, 50);
    EXPECT_GT(comparedInfos, 50);
    std::printf("compared %d settings, %d takes, %d scene informations\n", comparedSettings, comparedTakes, comparedInfos);
}

}  // namespace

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

#include "ReaderTestSupport.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/scene/FbxGlobalSettings.h"

namespace {

struct StatedTake {
    std::string mName;
    int64_t mStart = 0, mStop = 0;
};

struct Stated {
    std::string mCreator;
    int mVersion = 0;
    // "P" records of the global settings, by name, as numbers.
    std::map<std::string, double> mSettings;
    std::vector<StatedTake> mTakes;
};

void ReadSettingsRecords(FbxFieldContainer& c, Stated& pStated) {
    if (!c.FindField("Properties70")) return;
    if (c.EnterBlock()) {
        while (c.FindField("P")) {
            const std::string name = c.TakeString();
            const std::string type = c.TakeString();
            c.TakeString();
            c.TakeString();
            if (type == "double" || type == "Number" || type == "float" || type == "Float")
                pStated.mSettings[name] = c.TakeDouble();
            else if (type == "int" || type == "Integer" || type == "enum" || type == "Enum" || type == "bool")
                pStated.mSettings[name] = static_cast<double>(c.TakeLong());
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
}

bool ReadStated(const std::filesystem::path& pPath, Stated& pStated) {
    for (const bool wide : {true, false}) {
        FbxStatus status;
        FbxFieldContainer c(&status, wide);
        c.SetFbx7Mode(true);
        FbxIOFileHeaderInfo info;
        if (!c.OpenFile(pPath.string().c_str(), nullptr, false, true, &info)) continue;
        pStated.mCreator = info.mCreator.Buffer();
        pStated.mVersion = info.mFileVersion;
        bool inObjects = false;
        if (!c.FindField("GlobalSettings") && c.FindField("Objects")) inObjects = c.EnterBlock();
        if (c.FindField("GlobalSettings")) {
            if (c.EnterBlock()) {
                ReadSettingsRecords(c, pStated);
                c.ExitBlock();
            }
            c.CloseField();
        }
        if (inObjects) {
            c.ExitBlock();
            c.CloseField();
        }
        c.RewindBlock();
        if (c.FindField("Takes")) {
            if (c.EnterBlock()) {
                while (c.FindField("Take")) {
                    StatedTake take;
                    take.mName = c.TakeString();
                    if (c.EnterBlock()) {
                        if (c.FindField("LocalTime")) {
                            take.mStart = c.TakeTime().Get();
                            take.mStop = c.TakeTime().Get();
                            c.CloseField();
                        }
                        c.ExitBlock();
                    }
                    pStated.mTakes.push_back(take);
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.CloseFile();
        return true;
    }
    return false;
}

std::vector<std::filesystem::path> Fbx7CorpusFiles() {
    std::vector<std::filesystem::path> files;
    const std::regex seven(R"(_7\d\d\d_)");
    for (const auto& entry : std::filesystem::directory_iterator(VANTREL_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".fbx" && std::regex_search(name, seven)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CorpusRead, EveryFbx7FileImportsWithWhatItStates) {
    const auto files = Fbx7CorpusFiles();
    ASSERT_GT(files.size(), 100u) << "the corpus is missing at " << VANTREL_CORPUS_DIR;
    // The comparison is only as good as what it finds in the files.
    int comparedSettings = 0, comparedTakes = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        const bool mayFail = name.find("fail") != std::string::npos;
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxIOFileHeaderInfo header;
        std::vector<StatedTake> offered;
        const auto result = session.Import(path, scene, [&](FbxImporter& pImporter) {
            header = *pImporter.GetFileHeaderInfo();
        });
        if (mayFail && !(result.mInitialized && result.mImported)) {
            EXPECT_TRUE(result.mStatus.Error()) << name << ": a refusal says why";
            continue;
        }
        ASSERT_TRUE(result.mInitialized) << name << ": " << result.mStatus.GetErrorString();
        EXPECT_TRUE(result.mImported) << name << ": " << result.mStatus.GetErrorString();

        Stated stated;
        ASSERT_TRUE(ReadStated(path, stated)) << name;
        EXPECT_EQ(std::string(header.mCreator.Buffer()), stated.mCreator) << name;
        EXPECT_EQ(header.mFileVersion, stated.mVersion) << name;

        const FbxGlobalSettings& settings = scene->GetGlobalSettings();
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
            EXPECT_NEAR(value, found->second, 1e-6 * std::max(1.0, std::fabs(found->second))) << name << " " << setting;
        }

        ASSERT_EQ(scene->GetTakeDescriptorCount(), static_cast<int>(stated.mTakes.size())) << name;
        for (const StatedTake& take : stated.mTakes) {
            const FbxTakeDescriptor* read = scene->GetTakeDescriptor(take.mName.c_str());
            ASSERT_NE(read, nullptr) << name << " " << take.mName;
            ++comparedTakes;
            EXPECT_EQ(read->mLocalTimeSpan.GetStart().Get(), take.mStart) << name << " " << take.mName;
            EXPECT_EQ(read->mLocalTimeSpan.GetStop().Get(), take.mStop) << name << " " << take.mName;
        }
    }
    EXPECT_GT(comparedSettings, 8 * 100);
    EXPECT_GT(comparedTakes, 50);
    std::printf("compared %d settings and %d takes\n", comparedSettings, comparedTakes);
}

}  // namespace

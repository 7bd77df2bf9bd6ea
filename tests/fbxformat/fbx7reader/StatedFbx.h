// What an FBX 7 file states about its header, its global settings and its
// takes, read through the field container alone: the expected values of the
// import tests, independent of the reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"

namespace stated {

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
    // "Original|ApplicationName" of the header's scene information; empty
    // when the header carries none.
    std::string mApplicationName;
    bool mHasSceneInfo = false;
};

// The scene information of the header extension, when the container shows
// the extension among the top-level fields.
inline void ReadHeaderSceneInfo(FbxFieldContainer& c, Stated& pStated) {
    c.RewindBlock();
    if (!c.FindField("FBXHeaderExtension")) return;
    if (c.EnterBlock()) {
        if (c.FindField("SceneInfo")) {
            if (c.EnterBlock()) {
                pStated.mHasSceneInfo = true;
                if (c.FindField("Properties70")) {
                    if (c.EnterBlock()) {
                        while (c.FindField("P")) {
                            if (std::string(c.NextString()) == "Original|ApplicationName") {
                                c.NextString(), c.NextString(), c.NextString();
                                pStated.mApplicationName = c.NextString();
                            }
                            c.CloseField();
                        }
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
    c.RewindBlock();
}

inline void ReadSettingsRecords(FbxFieldContainer& c, Stated& pStated) {
    if (!c.FindField("Properties70")) return;
    if (c.EnterBlock()) {
        while (c.FindField("P")) {
            const std::string name = c.NextString();
            const std::string type = c.NextString();
            c.NextString();
            c.NextString();
            if (type == "double" || type == "Number" || type == "float" || type == "Float")
                pStated.mSettings[name] = c.NextDouble();
            else if (type == "int" || type == "Integer" || type == "enum" || type == "Enum" || type == "bool")
                pStated.mSettings[name] = static_cast<double>(c.NextLong());
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
}

// Opens an FBX 7 file in the record width it has (64-bit, then 32-bit) and
// hands the open container and its header to pRead; false when neither opens.
template <class Read>
bool WithOpenFbx7(const std::filesystem::path& pPath, Read&& pRead) {
    for (const bool wide : {true, false}) {
        FbxStatus status;
        FbxFieldContainer c(&status, wide);
        c.SetFbx7Mode(true);
        FbxIOFileHeaderInfo info;
        if (!c.OpenFile(pPath.string().c_str(), nullptr, false, true, &info)) continue;
        pRead(c, info);
        c.CloseFile();
        return true;
    }
    return false;
}

inline bool ReadStated(const std::filesystem::path& pPath, Stated& pStated) {
    return WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo& info) {
        pStated.mCreator = info.mCreator.Buffer();
        pStated.mVersion = info.mFileVersion;
        ReadHeaderSceneInfo(c, pStated);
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
                    take.mName = c.NextString();
                    if (c.EnterBlock()) {
                        if (c.FindField("LocalTime")) {
                            take.mStart = c.NextTime().Get();
                            take.mStop = c.NextTime().Get();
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
    });
}

inline std::vector<std::filesystem::path> Fbx7CorpusFiles(const char* pFolder) {
    std::vector<std::filesystem::path> files;
    const std::regex seven(R"(_7\d\d\d_)");
    for (const auto& entry : std::filesystem::directory_iterator(pFolder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".fbx" && std::regex_search(name, seven)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace stated

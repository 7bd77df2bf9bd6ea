// Helpers of the FBX 7 reader tests: a manager with import settings, files
// written field by field through the container, and imports of them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/entries/FbxOptionTrees.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"

namespace readertest {

inline std::filesystem::path TempDir() {
    std::filesystem::path dir = std::filesystem::path(VANTREL_TEST_TMP) / std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

// A file written through the container: the header, then whatever the body
// puts into the main section.
struct FileForm {
    bool mBinary = true;
    bool mEncrypted = false;
    int mVersion = 7500;
};

inline void WriteFbx(const std::filesystem::path& pPath, const FileForm& pForm,
                     const std::function<void(FbxFieldContainer&)>& pBody) {
    FbxStatus status;
    FbxFieldContainer c(&status, pForm.mVersion >= 7500);
    c.SetFbx7Mode(pForm.mVersion >= 7000);
    FbxIOFileHeaderInfo info;
    info.mFileVersion = pForm.mVersion;
    info.mCreator = "reader tests";
    ASSERT_TRUE(c.CreateFile(pPath.string().c_str(), nullptr, pForm.mBinary,
                             pForm.mEncrypted, &info))
        << status.GetErrorString();
    pBody(c);
    c.CloseFile();
    ASSERT_FALSE(status.Error()) << status.GetErrorString();
}

// A "P" record of texts and then the values the caller puts.
inline void StartP(FbxFieldContainer& c, const char* pName, const char* pType, const char* pLabel, const char* pFlags) {
    c.StartField("P");
    c.PutString(pName);
    c.PutString(pType);
    c.PutString(pLabel);
    c.PutString(pFlags);
}

// An array field of doubles or of ints, written whole.
inline void Doubles(FbxFieldContainer& c, const char* pName, const std::vector<double>& pValues) {
    c.StartField(pName);
    c.PutDoubleArray(static_cast<int64_t>(pValues.size()), pValues.data());
    c.FinishField();
}

inline void Ints(FbxFieldContainer& c, const char* pName, const std::vector<int>& pValues) {
    c.StartField(pName);
    c.PutIntArray(static_cast<int64_t>(pValues.size()), pValues.data());
    c.FinishField();
}

inline void StartBlockField(FbxFieldContainer& c, const char* pName) {
    c.StartField(pName);
    c.StartBlock();
}

inline void EndBlockField(FbxFieldContainer& c) {
    c.FinishBlock();
    c.FinishField();
}

// "Definitions" naming the object types the "Objects" section holds.
inline void WriteObjectTypes(FbxFieldContainer& c, std::initializer_list<const char*> pTypes) {
    StartBlockField(c, "Definitions");
    for (const char* type : pTypes) {
        c.StartField("ObjectType");
        c.PutString(type);
        c.StartBlock();
        c.WriteIntField("Count", 1);
        EndBlockField(c);
    }
    EndBlockField(c);
}

// An object record "Type::Name" whose block the body fills.
inline void WriteObjectRecord(FbxFieldContainer& c, const char* pType, int64_t pId, const char* pName,
                              const char* pSubClass, const std::function<void(FbxFieldContainer&)>& pBody) {
    c.StartField(pType);
    c.PutLong(pId);
    c.PutString((std::string(pType) + "::" + pName).c_str());
    c.PutString(pSubClass);
    c.StartBlock();
    if (pBody) pBody(c);
    EndBlockField(c);
}

// A manager whose settings carry the FBX import options.
class KitSession {
public:
    KitSession() {
        static const bool installed = (InstallFbxPluginEntries(), true);
        (void)installed;
        mManager = FbxManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        mManager->SetIOSettings(mSettings);
    }
    ~KitSession() { mManager->Destroy(); }
    KitSession(const KitSession&) = delete;

    FbxManager* Manager() const { return mManager; }
    FbxIOSettings* Settings() const { return mSettings; }

    struct Result {
        bool mInitialized = false;
        bool mImported = false;
        FbxStatus mStatus;
    };
    // Opens and imports the file into the scene; pBeforeImport sees the
    // importer between the two.
    Result Import(const std::filesystem::path& pPath, FbxScene* pScene,
                  const std::function<void(FbxImporter&)>& pBeforeImport = {}) {
        Result result;
        FbxImporter* importer = FbxImporter::Create(mManager, "");
        result.mInitialized = importer->Initialize(pPath.string().c_str(), -1, mSettings);
        if (result.mInitialized) {
            if (pBeforeImport) pBeforeImport(*importer);
            result.mImported = importer->Import(pScene);
        }
        result.mStatus = importer->GetStatus();
        importer->Destroy();
        return result;
    }

private:
    FbxManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
};

// A copy of the file's bytes in a memory file open for writing, handed to
// pLoad (a reader's read-settings load, which may write a summary into a
// file read without one); answers the bytes the memory file holds after,
// or none when it could not be opened or pLoad failed.
inline std::pair<void*, size_t> LoadIntoWritableCopy(const std::filesystem::path& pPath,
                                                     const std::function<bool(FbxFieldContainer&)>& pLoad) {
    std::ifstream in(pPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    void* buffer = FbxMalloc(bytes.size());
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(buffer));
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    if (!c.OpenMemoryBuffer(buffer, bytes.size(), nullptr, false, false)) {
        ADD_FAILURE() << status.GetErrorString();
        return {nullptr, 0};
    }
    EXPECT_EQ(c.GetExtraSectionCount(), 0);
    const bool loaded = pLoad(c);
    void* written = nullptr;
    size_t size = 0;
    c.CloseFile(&written, &size);
    if (loaded) return {written, size};
    ADD_FAILURE() << "the load failed";
    FbxFree(written);
    return {nullptr, 0};
}

}  // namespace readertest

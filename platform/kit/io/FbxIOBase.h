// What importers and exporters share: the file name, the status of their
// last operation and the option settings their readers and writers use.
#pragma once

#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"
#include "kit/core/FbxString.h"

class FbxIOSettings;

class FbxIOBase : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxIOBase, FbxObject)
public:
    // Keeps the file name and, when given, the settings. pFileFormat is the
    // registry's reader or writer id, -1 to have it chosen for the file.
    virtual bool Initialize(const char* pFileName, int pFileFormat = -1, FbxIOSettings* pIOSettings = nullptr);

    const FbxString& GetFileName() const { return mFileName; }
    FbxStatus& GetStatus() { return mStatus; }
    const FbxStatus& GetStatus() const { return mStatus; }

    // The settings given or set; else the manager's; else settings of the
    // object's own, made on first use, so that readers and writers always
    // have a tree to read.
    FbxIOSettings* GetIOSettings();
    void SetIOSettings(FbxIOSettings* pIOSettings);

protected:
    ~FbxIOBase() override;

    FbxString mFileName;
    FbxStatus mStatus;

private:
    static void OnIOSettingsDestroying(void* pSelf, int pEventId, const void* pSettings);
    void Follow(FbxIOSettings* pIOSettings);
    void Unfollow(FbxIOSettings* pIOSettings);

    FbxIOSettings* mIOSettings = nullptr;
    FbxIOSettings* mOwnIOSettings = nullptr;
};

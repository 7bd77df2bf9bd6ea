// Writer of FBX 7.x files in one of three file modes.
#pragma once

#include "fbxformat/fbx7/writer/FbxWriterV7Prepare.h"
#include "kit/core/FbxString.h"
#include "kit/io/FbxFormatWriter.h"

class FbxExporter;

class FbxWriterV7 : public FbxFormatWriter {
public:
    // File modes: the file is binary for eBinary and eEncrypted, and
    // enciphered for eEncrypted.
    enum EFileMode { eASCII = 0, eBinary = 1, eEncrypted = 2 };

    FbxWriterV7(FbxManager& pManager, FbxExporter& pExporter, int pFileMode, int pPluginID, FbxStatus& pStatus);
    ~FbxWriterV7() override;

    bool CreateByName(const char* pFileName) override;
    bool CloseFile() override;
    bool HasOpenFile() const override { return !mFileName.IsEmpty(); }
    bool WriteDocument(FbxDocument* pDocument) override;
    // The scene adapted to the target version around the write, and put back.
    bool PrepareSceneForWrite(FbxScene* pScene) override;
    bool RestoreSceneAfterWrite(FbxScene* pScene) override;
    // The host's handler gives the content of media files to embed.
    void SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) override { mEmbeddedMediaHandler = pHandler; }

    int GetFileMode() const { return mFileMode; }
    bool WritesBinary() const { return mFileMode == eBinary || mFileMode == eEncrypted; }
    bool WritesEnciphered() const { return mFileMode == eEncrypted; }

    // The file version a version name stands for ("FBX201400" -> 7400);
    // names this writer does not know give the newest.
    static int FileVersionOf(const char* pVersionName);

private:
    FbxExporter& mExporter;
    int mFileMode;
    FbxString mFileName;
    FbxWriterV7ScenePreparation mPreparation;
    FbxEmbeddedFileCallback* mEmbeddedMediaHandler = nullptr;
};

// Writer of FBX 6.1 files (header version 6100) for the FBX 6 targets;
// binary unless told otherwise.
#pragma once

#include <memory>

#include "kit/core/FbxStatus.h"
#include "kit/core/FbxString.h"
#include "kit/io/FbxFormatWriter.h"

class FbxExporter;
class FbxWriterV6Engine;
class FbxWriterV6ScenePreparation;

class FbxWriterV6 : public FbxFormatWriter {
public:
    // File modes: the file is binary for eBinary and eEncrypted, and
    // enciphered for eEncrypted.
    enum EFileMode { eASCII = 0, eBinary = 1, eEncrypted = 2 };

    FbxWriterV6(FbxManager& pManager, FbxExporter& pExporter, int pPluginID, FbxStatus& pStatus);
    ~FbxWriterV6() override;

    bool CreateByName(const char* pFileName) override;
    bool CloseFile() override;
    bool HasOpenFile() const override { return !mFileName.IsEmpty(); }
    // The target "FBX201000" when none is set; "FBX200900v7" writes
    // "Properties70" blocks and templates.
    bool WriteDocument(FbxDocument* pDocument) override;
    // Into a given open container; null writes the writer's own file.
    bool WriteDocumentTo(FbxDocument* pDocument, FbxFieldContainer* pContainer) override;
    // The scene adapted to the older target around the write, and put back.
    bool PrepareSceneForWrite(FbxScene* pScene) override;
    bool RestoreSceneAfterWrite(FbxScene* pScene) override;
    void SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) override { mEmbeddedMediaHandler = pHandler; }
    // A plug-in's parameters: their properties, written by the engine of
    // the write under way.
    bool WritePluginParameterObject(FbxObject* pObject) override;

    // Takes effect when the file is created.
    void SetFileMode(int pFileMode) { mFileMode = pFileMode; }
    int GetFileMode() const { return mFileMode; }
    bool WritesBinary() const { return mFileMode == eBinary || mFileMode == eEncrypted; }
    bool WritesEnciphered() const { return mFileMode == eEncrypted; }

private:
    bool WriteInto(FbxFieldContainer& pContainer, FbxDocument& pDocument, FbxStatus& pStatus, bool pSummary);
    // A written file with a note: the status tells it, the result is success.
    void PassOnWarnings();

    FbxExporter& mExporter;
    int mFileMode = eBinary;
    FbxString mFileName;
    FbxEmbeddedFileCallback* mEmbeddedMediaHandler = nullptr;
    FbxWriterV6Engine* mEngine = nullptr;  // during a write
    FbxStatus mWarnings;                    // of the last write

    // ---- scene preparation
    // What the preparation changed in the scene of the write under way.
    std::unique_ptr<FbxWriterV6ScenePreparation> mPreparation;
};

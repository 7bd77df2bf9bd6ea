// Writer of FBX 7.x files in one of three file modes.
#pragma once

#include "fbxformat/fbx7/writer/FbxWriterV7Prepare.h"
#include "kit/core/FbxStatus.h"
#include "kit/core/FbxString.h"
#include "kit/io/FbxFormatWriter.h"

class FbxExporter;
class FbxWriterV7Engine;

class FbxWriterV7 : public FbxFormatWriter {
public:
    // File modes: the file is binary for eBinary and eEncrypted, and
    // enciphered for eEncrypted.
    enum EFileMode { eASCII = 0, eBinary = 1, eEncrypted = 2 };

    FbxWriterV7(FbxManager& pManager, FbxExporter& pExporter, int pFileMode, int pPluginID, FbxStatus& pStatus);
    ~FbxWriterV7() override;

    bool CreateByName(const char* pFileName) override;
    // The host's stream takes the bytes a file would hold.
    bool CreateOnUserStream(FbxStream* pStream, void* pStreamData) override;
    bool AcceptsStreams() const override { return true; }
    bool CloseFile() override;
    bool HasOpenFile() const override { return !mFileName.IsEmpty() || mStream; }
    bool WriteDocument(FbxDocument* pDocument) override;
    // Into a container another writer has open: the sections, without a
    // header of their own; a null container writes the writer's own file.
    bool WriteDocumentTo(FbxDocument* pDocument, FbxFieldContainer* pContainer) override;
    // Embedding on, external documents collapsed, arrays compressed, and the
    // properties an embedding write leaves out listed.
    bool LoadWriteSettings() override;
    // The scene adapted to the target version around the write, and put back.
    bool PrepareSceneForWrite(FbxScene* pScene) override;
    bool RestoreSceneAfterWrite(FbxScene* pScene) override;
    // The host's handler gives the content of media files to embed.
    void SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) override { mEmbeddedMediaHandler = pHandler; }
    // A plug-in's parameters: their properties, written by the engine of
    // the write under way.
    bool WritePluginParameterObject(FbxObject* pObject) override;

    int GetFileMode() const { return mFileMode; }
    bool WritesBinary() const { return mFileMode == eBinary || mFileMode == eEncrypted; }
    bool WritesEnciphered() const { return mFileMode == eEncrypted; }

    // The file version a version name stands for ("FBX201400" -> 7400,
    // "FBX201600" and "FBX201800" -> 7500); every other name, known or not,
    // gives the newest (7700).
    static int FileVersionOf(const char* pVersionName);
    // The number of the version name the write follows ("FBX201900" ->
    // 201900); a name not known counts as the newest (202000).
    static int TargetVersionOf(const char* pVersionName);

private:
    FbxExporter& mExporter;
    int mFileMode;
    FbxString mFileName;
    FbxStream* mStream = nullptr;
    void* mStreamData = nullptr;
    FbxWriterV7ScenePreparation mPreparation;
    FbxEmbeddedFileCallback* mEmbeddedMediaHandler = nullptr;
    FbxWriterV7Engine* mEngine = nullptr;  // during a write
    FbxStatus mWarnings;                    // of the last write

    void PassOnWarnings();

    // The sections of the document into an open container.
    bool WriteInto(FbxFieldContainer& pContainer, FbxDocument& pDocument, FbxStatus& pStatus, bool pWithHeader);
};

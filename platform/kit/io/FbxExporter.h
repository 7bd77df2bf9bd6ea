// Writes a document to a file: Initialize keeps the file name and the
// registry's writer; Export has that writer create the file, write the
// document and close the file.
#pragma once

#include "kit/io/FbxIOBase.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/io/FbxProgress.h"

class FbxDocument;
class FbxFieldContainer;
class FbxScene;
class FbxEmbeddedFileCallback;
class FbxStream;

class FbxExporter : public FbxIOBase {
    FBXKIT_OBJECT_DECLARE(FbxExporter, FbxIOBase)
public:
    // pFileFormat is a writer id of the registry; -1 takes the writer of the
    // file's extension, else the native writer.
    bool Initialize(const char* pFileName, int pFileFormat = -1, FbxIOSettings* pIOSettings = nullptr) override;
    bool Initialize(FbxStream* pStream, void* pStreamData, int pFileFormat = -1, FbxIOSettings* pIOSettings = nullptr);

    // Writes the document (null lets the writer decide) with a new writer,
    // which is destroyed, and the file closed, before this returns.
    bool Export(FbxDocument* pDocument, bool pNonBlocking = false);

    // Runs an FBX 5 writer on a container already open, for the pose scenes
    // nested inside another file's block: the scene's fields go into the
    // block the container stands in, which stays open. False with status
    // code 1 when there is no container or the write fails.
    bool ExportNestedSceneV5(FbxScene* pScene, FbxFieldContainer* pContainer);
    // The writing itself belongs to the FBX entries, which install it; the
    // kit links no file format. Null uninstalls.
    using NestedSceneWriteProc = bool (*)(FbxExporter& pExporter, FbxScene& pScene, FbxFieldContainer& pContainer);
    static void SetNestedSceneV5Writer(NestedSceneWriteProc pProc);

    // The version names the chosen writer can write, null-terminated; null
    // before a writer is chosen.
    const char* const* GetCurrentWritableVersions() const;
    // Chooses one of those names (compared exactly); false, keeping the
    // previous choice, for any other text.
    bool SetFileExportVersion(const FbxString& pVersion, int pRenamingMode = 0);
    const FbxString& GetFileExportVersion() const { return mFileExportVersion; }

    FbxIOFileHeaderInfo* GetFileHeaderInfo() { return &mHeaderInfo; }
    int GetFileFormat() const { return mWriterID; }
    FbxStream* GetStream() const { return mStream; }
    void* GetStreamData() const { return mStreamData; }

    void SetProgressCallback(FbxProgressCallback pCallback, void* pArgs = nullptr);
    // Media to embed are asked of this handler first (not owned; null for none).
    void SetEmbeddedFileCallback(FbxEmbeddedFileCallback* pCallback) { mEmbeddedFileCallback = pCallback; }
    FbxEmbeddedFileCallback* GetEmbeddedFileCallback() const { return mEmbeddedFileCallback; }

protected:
    ~FbxExporter() override = default;

private:
    bool ChooseWriter(int pFileFormat);

    int mWriterID = -1;
    FbxStream* mStream = nullptr;
    void* mStreamData = nullptr;
    FbxString mFileExportVersion;
    FbxIOFileHeaderInfo mHeaderInfo;
    FbxProgressTracker mProgress;
    FbxProgressCallback mProgressCallback = nullptr;
    void* mProgressArgs = nullptr;
    FbxEmbeddedFileCallback* mEmbeddedFileCallback = nullptr;
};

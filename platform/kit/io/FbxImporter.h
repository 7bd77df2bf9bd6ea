// Reads a file into a document: Initialize chooses the file's reader through
// the manager's plug-in registry, opens the file with it and learns what the
// file holds; Import has the reader read the document and then drops it.
#pragma once

#include "kit/io/FbxIOBase.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/core/FbxObjectStatistics.h"
#include "kit/io/FbxProgress.h"

class FbxDocument;
class FbxFieldContainer;
class FbxScene;
class FbxFormatReader;
class FbxEmbeddedFileCallback;
class FbxAxisSystem;
class FbxSystemUnit;
class FbxDiskFile;
class FbxStream;

class FbxImporter : public FbxIOBase {
    FBXKIT_OBJECT_DECLARE(FbxImporter, FbxIOBase)
public:
    bool Initialize(const char* pFileName, int pFileFormat = -1, FbxIOSettings* pIOSettings = nullptr) override;
    // A kit file object or a user stream in place of a named file; the
    // format -1 takes the registry's native reader.
    bool Initialize(FbxDiskFile* pFile, int pFileFormat = -1, FbxIOSettings* pIOSettings = nullptr);
    bool Initialize(FbxStream* pStream, void* pStreamData, int pFileFormat = -1, FbxIOSettings* pIOSettings = nullptr);

    // Reads the opened file into the document (null lets the reader decide);
    // the reader is dropped afterwards, whatever the result.
    bool Import(FbxDocument* pDocument, bool pNonBlocking = false);

    // Runs an FBX 5 reader on a container already open, for the pose scenes
    // nested inside another file's block: the scene is read from the fields
    // of the block the container stands in. False with status code 1 when
    // there is no container, no scene, or the read fails.
    bool ImportNestedSceneV5(FbxScene* pScene, FbxFieldContainer* pContainer);
    // The reading itself belongs to the FBX entries, which install it; the
    // kit links no file format. Null uninstalls.
    using NestedSceneReadProc = bool (*)(FbxImporter& pImporter, FbxScene& pScene, FbxFieldContainer& pContainer);
    static void SetNestedSceneV5Reader(NestedSceneReadProc pProc);

    // What Initialize learnt of the file.
    void GetFileVersion(int& pMajor, int& pMinor, int& pRevision) const;
    FbxIOFileHeaderInfo* GetFileHeaderInfo() { return &mHeaderInfo; }
    const FbxObjectStatistics& GetStatistics() const { return mStatistics; }
    // The file's time mode, 0 when it gives none.
    int GetFileTimeMode() const { return mFileTimeMode; }
    bool GetDefaultRenderResolution(FbxString& pCameraName, FbxString& pResolutionMode, double& pWidth, double& pHeight) const;
    // Asks the open file's reader; false once the reader is gone.
    bool GetAxisInfo(FbxAxisSystem* pAxisSystem, FbxSystemUnit* pSystemUnit);
    int GetAnimStackCount() const { return mAnimStackCount; }
    FbxString GetActiveAnimStackName();
    // Whether the file's reader is an FBX reader.
    bool IsFBX() const { return mIsFbx; }
    int GetFileFormat() const { return mReaderID; }

    // The sources the reader may open.
    FbxDiskFile* GetFile() const { return mFile; }
    FbxStream* GetStream() const { return mStream; }
    void* GetStreamData() const { return mStreamData; }
    // The reader of the open file, null outside Initialize ... Import.
    FbxFormatReader* GetReader() const { return mReader; }

    // Progress reports of the next imports go to this function.
    void SetProgressCallback(FbxProgressCallback pCallback, void* pArgs = nullptr);
    // Embedded media go to this handler first (not owned; null for none).
    void SetEmbeddedFileCallback(FbxEmbeddedFileCallback* pCallback) { mEmbeddedFileCallback = pCallback; }
    FbxEmbeddedFileCallback* GetEmbeddedFileCallback() const { return mEmbeddedFileCallback; }
    // Where embedded media are extracted; empty for a ".fbm" folder beside the file.
    void SetEmbeddingExtractionFolder(const char* pFolder) { mExtractionFolder = pFolder; }
    const char* GetEmbeddingExtractionFolder() const { return mExtractionFolder.Buffer(); }

protected:
    ~FbxImporter() override;

private:
    void Reset();
    void DropReader();
    bool OpenWithReader(int pFileFormat);
    bool OpenSource();

    FbxFormatReader* mReader = nullptr;
    int mReaderID = -1;
    bool mIsFbx = false;
    FbxDiskFile* mFile = nullptr;
    FbxStream* mStream = nullptr;
    void* mStreamData = nullptr;

    FbxIOFileHeaderInfo mHeaderInfo;
    int mMajor = 0;
    int mMinor = 0;
    int mRevision = 0;
    int mFileTimeMode = 0;
    FbxObjectStatistics mStatistics;
    FbxHeaderCameraResolution mDefaultRenderResolution;
    int mAnimStackCount = 0;

    FbxProgressTracker mProgress;
    FbxProgressCallback mProgressCallback = nullptr;
    void* mProgressArgs = nullptr;
    FbxEmbeddedFileCallback* mEmbeddedFileCallback = nullptr;
    FbxString mExtractionFolder;
};

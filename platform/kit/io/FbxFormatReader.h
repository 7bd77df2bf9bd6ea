// The reader interface: what the importer asks of every file format's
// reader, slot by slot. The importer opens the file, asks about it, hands
// over the progress tracker, the media folder and the embedded-media
// handler, has the reader load its read settings and read the document, and
// destroys the reader, which closes the file.
#pragma once

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/core/FbxStatus.h"
#include "kit/core/FbxString.h"

class FbxManager;
class FbxIOSettings;
class FbxProgressTracker;
class FbxEmbeddedFileCallback;
class FbxObjectStatistics;
class FbxObject;
class FbxDocument;
class FbxDocumentInfo;
class FbxAxisSystem;
class FbxSystemUnit;
class FbxTakeDescriptor;
class FbxDiskFile;
class FbxStream;
class FbxFieldContainer;

class FbxFormatReader {
    FBXKIT_ALLOCATED_CLASS
public:
    // Open flags of OpenByNameWithFlags.
    enum EOpenFlag { eReadGlobalSettingsAtOpen = 1, eGatherStatisticsAtOpen = 2 };

    FbxFormatReader(FbxManager& pManager, int pPluginID, FbxStatus& pStatus);
    FbxFormatReader(const FbxFormatReader&) = delete;
    FbxFormatReader& operator=(const FbxFormatReader&) = delete;

    // 0
    virtual ~FbxFormatReader() = default;
    // 1: the version of the open file.
    virtual void QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) = 0;
    // 2
    virtual bool OpenFromKitFile(FbxDiskFile* pFile) { return false; }
    // 3: flags of EOpenFlag, then as OpenByName.
    virtual bool OpenByNameWithFlags(const char* pFileName, int pFlags) { return OpenByName(pFileName); }
    // 4
    virtual bool OpenUserStream(FbxStream* pStream, void* pStreamData) { return false; }
    // 5
    virtual bool OpenByName(const char* pFileName) = 0;
    // 6
    virtual bool CloseFile() = 0;
    // 7
    virtual bool HasOpenFile() const = 0;
    // 8: the file's summary into the settings (take list, counts); with
    // pParseFileAsNeeded the reader may read the file's body for it.
    virtual bool LoadReadSettings(bool pParseFileAsNeeded) { return true; }
    // 9
    virtual bool ReadDocument(FbxDocument* pDocument) = 0;
    // 10
    virtual bool ReadPluginParameterObject(FbxObject* pObject) { return false; }
    // 11
    virtual bool QueryAxisAndUnit(FbxAxisSystem* pAxisSystem, FbxSystemUnit* pSystemUnit) { return false; }
    // 12
    virtual bool QueryStatistics(FbxObjectStatistics* pStatistics);
    // 13: the file's time mode; false when it gives none.
    virtual bool QueryTimeMode(int& pTimeMode) { return false; }
    // 14: the scene information the file carries; the reader keeps it.
    virtual FbxDocumentInfo* PeekSceneInfo() { return nullptr; }
    // 15: the takes the file offers; the reader keeps them.
    virtual FbxArray<FbxTakeDescriptor*>* PeekTakeList() { return nullptr; }
    // 16: the stored default render resolution; false when none is stored.
    virtual bool QueryDefaultRenderResolution(FbxString& pCameraName, FbxString& pResolutionMode, double& pWidth,
                                              double& pHeight);
    // 17, 18
    virtual FbxIOSettings* GetOptionSettings() const { return mOptionSettings; }
    virtual void SetOptionSettings(FbxIOSettings* pIOSettings) { mOptionSettings = pIOSettings; }
    // 19: the tracker to advance while reading (may be null; not owned).
    virtual void AttachProgress(FbxProgressTracker* pTracker) { mProgress = pTracker; }
    // 20: where embedded media go; empty for the folder beside the file.
    virtual void SetMediaExtractionFolder(const char* pFolder) {}
    // 21
    virtual void SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) {}
    // 22
    virtual bool AcceptsStreams() const { return false; }
    // 23: names of the objects the reader marked while reading.
    virtual bool ListFlaggedObjectNames(FbxArray<FbxString>& pNames) { return false; }
    // 24, 25: settings and document read from a given open container (an
    // embedded file); null reads the reader's own.
    virtual bool LoadReadSettingsFrom(FbxFieldContainer* pContainer, bool pParseFileAsNeeded) { return false; }
    virtual bool ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer) { return false; }

    FbxManager& GetManager() const { return mManager; }
    int GetPluginID() const { return mPluginID; }
    FbxStatus& GetStatus() const { return mStatus; }
    FbxProgressTracker* GetProgress() const { return mProgress; }

protected:
    // Kept for QueryDefaultRenderResolution.
    void StoreDefaultRenderResolution(const char* pCameraName, const char* pResolutionMode, double pWidth, double pHeight);
    void ClearDefaultRenderResolution() { mDefaultRenderResolution.Clear(); }
    // Tell the manager's extension plug-ins that a scene read begins and ends.
    void NotifyPluginsReadBegin(FbxDocument* pDocument) {}
    void NotifyPluginsReadEnd(FbxDocument* pDocument) {}

private:
    FbxManager& mManager;
    int mPluginID;
    FbxStatus& mStatus;
    FbxIOSettings* mOptionSettings = nullptr;
    FbxProgressTracker* mProgress = nullptr;
    FbxHeaderCameraResolution mDefaultRenderResolution;
};

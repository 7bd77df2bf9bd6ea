// The writer interface: what the exporter asks of every file format's
// writer, slot by slot. The exporter sets the target version, creates the
// file, hands over the progress tracker and the embedded-media handler, has
// the writer write the document and destroys the writer, which closes the
// file.
#pragma once

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxStatus.h"
#include "kit/core/FbxString.h"

class FbxManager;
class FbxIOSettings;
class FbxProgressTracker;
class FbxEmbeddedFileCallback;
class FbxObject;
class FbxDocument;
class FbxScene;
class FbxNode;
class FbxStream;
class FbxFieldContainer;

class FbxFormatWriter {
    FBXKIT_ALLOCATED_CLASS
public:
    FbxFormatWriter(FbxManager& pManager, int pPluginID, FbxStatus& pStatus);
    FbxFormatWriter(const FbxFormatWriter&) = delete;
    FbxFormatWriter& operator=(const FbxFormatWriter&) = delete;

    // 0
    virtual ~FbxFormatWriter() = default;
    // 1
    virtual bool CreateOnUserStream(FbxStream* pStream, void* pStreamData) { return false; }
    // 2
    virtual bool CreateByName(const char* pFileName) = 0;
    // 3
    virtual bool CloseFile() = 0;
    // 4
    virtual bool HasOpenFile() const = 0;
    // 5: the writer's own choices into the settings.
    virtual bool LoadWriteSettings() { return true; }
    // 6
    virtual bool WriteDocument(FbxDocument* pDocument) = 0;
    // 7, 8: adapt the scene to the target version and give it back after.
    virtual bool PrepareSceneForWrite(FbxScene* pScene) { return true; }
    virtual bool RestoreSceneAfterWrite(FbxScene* pScene) { return true; }
    // 9
    virtual bool WritePluginParameterObject(FbxObject* pObject) { return false; }
    // 10: the one node under the scene's root, when there is exactly one.
    virtual FbxNode* FindSoleTopNode(FbxScene* pScene) { return nullptr; }
    // 11: names of the nodes below pNode whose names hold blanks.
    virtual bool ListNodeNamesWithBlanks(FbxNode* pNode, FbxArray<FbxString>& pNames) { return false; }
    // 12, 13
    virtual FbxIOSettings* GetOptionSettings() const { return mOptionSettings; }
    virtual void SetOptionSettings(FbxIOSettings* pIOSettings) { mOptionSettings = pIOSettings; }
    // 14: the tracker to advance while writing (may be null; not owned).
    virtual void AttachProgress(FbxProgressTracker* pTracker) { mProgress = pTracker; }
    // 15
    virtual void SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) {}
    // 16
    virtual bool AcceptsStreams() const { return false; }
    // 17: the document into a given open container (an embedded file); null
    // writes into the writer's own.
    virtual bool WriteDocumentTo(FbxDocument* pDocument, FbxFieldContainer* pContainer) { return false; }

    // The version name to write ("FBX202000"); the exporter sets it before
    // the file is created, and the writer may replace it.
    const FbxString& GetTargetVersion() const { return mTargetVersion; }
    void SetTargetVersion(const char* pVersion) { mTargetVersion = pVersion; }

    FbxManager& GetManager() const { return mManager; }
    int GetPluginID() const { return mPluginID; }
    FbxStatus& GetStatus() const { return mStatus; }
    FbxProgressTracker* GetProgress() const { return mProgress; }

protected:
    // Tell the manager's extension plug-ins that a scene write begins and ends.
    void NotifyPluginsWriteBegin(FbxScene* pScene) {}
    void NotifyPluginsWriteEnd(FbxScene* pScene) {}

private:
    FbxManager& mManager;
    int mPluginID;
    FbxStatus& mStatus;
    FbxString mTargetVersion;
    FbxIOSettings* mOptionSettings = nullptr;
    FbxProgressTracker* mProgress = nullptr;
};

// Reader of FBX 7.x files: binary (32-bit records up to 7.4, 64-bit from
// 7.5), ASCII and enciphered. The importer drives it slot by slot; all the
// reading state lives in its engine.
#pragma once

#include <memory>

#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxIOFileHeaderInfo.h"

class FbxImporter;
class FbxFieldContainer;

// The header of a file being opened; it also picks up the header's scene
// information, which the engine takes over when the open succeeds.
class FbxReaderV7HeaderInfo : public FbxIOFileHeaderInfo {
public:
    explicit FbxReaderV7HeaderInfo(FbxReaderV7Engine& pEngine) : mEngine(pEngine) {}
    ~FbxReaderV7HeaderInfo() override;
    void Clear() override;
    bool AcceptExtraHeaderFields(FbxFieldContainer* pContainer) override;
    // Hands the scene information over, keeping pReplaced to destroy.
    FbxDocumentInfo* ExchangeSceneInfo(FbxDocumentInfo* pReplaced);

private:
    FbxReaderV7Engine& mEngine;
    FbxDocumentInfo* mSceneInfo = nullptr;
};

class FbxReaderV7 : public FbxFormatReader {
public:
    FbxReaderV7(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus);
    ~FbxReaderV7() override;

    void QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) override;
    bool OpenFromKitFile(FbxDiskFile* pFile) override;
    bool OpenByNameWithFlags(const char* pFileName, int pFlags) override;
    bool OpenUserStream(FbxStream* pStream, void* pStreamData) override;
    bool OpenByName(const char* pFileName) override;
    bool CloseFile() override;
    bool HasOpenFile() const override { return mEngine->HasOpenFile(); }
    bool LoadReadSettings(bool pParseFileAsNeeded) override { return LoadReadSettingsFrom(nullptr, pParseFileAsNeeded); }
    bool ReadDocument(FbxDocument* pDocument) override;
    bool ReadPluginParameterObject(FbxObject* pObject) override;
    bool QueryAxisAndUnit(FbxAxisSystem* pAxisSystem, FbxSystemUnit* pSystemUnit) override;
    bool QueryStatistics(FbxObjectStatistics* pStatistics) override;
    bool QueryTimeMode(int& pTimeMode) override;
    FbxDocumentInfo* PeekSceneInfo() override { return mEngine->GetSceneInfoCopy(); }
    FbxArray<FbxTakeDescriptor*>* PeekTakeList() override { return &mEngine->GetTakeList(); }
    void AttachProgress(FbxProgressTracker* pTracker) override;
    void SetMediaExtractionFolder(const char* pFolder) override;
    void SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) override;
    bool AcceptsStreams() const override { return true; }
    bool LoadReadSettingsFrom(FbxFieldContainer* pContainer, bool pParseFileAsNeeded) override;
    bool ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer) override;

    FbxReaderV7Engine& GetEngine() { return *mEngine; }

    // For the code that picks this reader while it opens the file: the
    // header extension's scene information, read from the container whose
    // open is reading the header, and then the opened file itself, which
    // the next open reads on from.
    void AcceptHeaderExtension(FbxFieldContainer& pContainer);
    void AdoptOpenedFile(FbxOpenedFile&& pFile);

private:
    [[maybe_unused]] FbxImporter& mImporter;
    std::unique_ptr<FbxReaderV7Engine> mEngine;
};

/*
 * Passes the importer's calls on to the engine, which holds the container and the reading state,
 * and adds argument checks, plug-in notices and the numeric locale around them. The ways to open a
 * file differ only in a small function and an untyped source pointer given to the engine's Open,
 * so each function must cast back to exactly the type its caller passed. While a header is read,
 * the header object gathers the scene information and owns it until it is exchanged.
 */
#include "fbxformat/fbx7/reader/FbxReaderV7.h"

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxNumericLocaleScope.h"
#include "fbxformat/common/FbxReaderStatistics.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/io/FbxFile.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxProgress.h"
#include "kit/scene/FbxAxisSystem.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSystemUnit.h"
#include "kit/io/FbxPathName.h"

// ---- header information

FbxReaderV7HeaderInfo::~FbxReaderV7HeaderInfo() {
    if (mSceneInfo) mSceneInfo->Destroy();
}

// The pointer is set to null after Destroy, so that a second Clear or the destructor does not
// destroy the same object again.
void FbxReaderV7HeaderInfo::Clear() {
    FbxIOFileHeaderInfo::Clear();
    if (mSceneInfo) mSceneInfo->Destroy();
    mSceneInfo = nullptr;
}

// The new information is parsed before the old object is destroyed, and replaces it even when the
// result is null. The answer is true either way, so a header without scene information does not
// count as a failure here.
bool FbxReaderV7HeaderInfo::AcceptExtraHeaderFields(FbxFieldContainer* pContainer) {
    // The engine reads through its own container, which is the one reading
    // this header.
    FbxDocumentInfo* info = pContainer ? mEngine.ParseSceneInfo() : nullptr;
    if (mSceneInfo) mSceneInfo->Destroy();
    mSceneInfo = info;
    return true;
}

FbxDocumentInfo* FbxReaderV7HeaderInfo::ExchangeSceneInfo(FbxDocumentInfo* pReplaced) {
    FbxDocumentInfo* info = mSceneInfo;
    mSceneInfo = pReplaced;
    return info;
}

// ---- the reader

FbxReaderV7::FbxReaderV7(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus)
    : FbxFormatReader(pManager, pPluginID, pStatus), mImporter(pImporter),
      mEngine(std::make_unique<FbxReaderV7Engine>(*this, pManager, pImporter, pStatus)) {
    FbxIOSettings* settings = pImporter.GetIOSettings();
    mEngine->SetIOSettings(settings);
    SetOptionSettings(settings);
}

FbxReaderV7::~FbxReaderV7() {
    if (mEngine->HasOpenFile()) mEngine->CloseFile();
}

namespace {

bool OpenNamed(FbxFieldContainer& pContainer, void* pSource, FbxIOFileHeaderInfo* pHeader) {
    return pContainer.OpenFileOrProjectFolder(static_cast<const char*>(pSource), nullptr, false, false, pHeader);
}

bool OpenKitFile(FbxFieldContainer& pContainer, void* pSource, FbxIOFileHeaderInfo* pHeader) {
    return pContainer.OpenFileObject(static_cast<FbxDiskFile*>(pSource), nullptr, false, false, pHeader);
}

// Open takes a single source pointer while a stream needs two, so this pairs them. It lives on the
// stack of OpenUserStream and is valid only until Open returns.
struct StreamSource {
    FbxStream* mStream;
    void* mData;
};

bool OpenStream(FbxFieldContainer& pContainer, void* pSource, FbxIOFileHeaderInfo* pHeader) {
    auto* source = static_cast<StreamSource*>(pSource);
    return pContainer.OpenStream(source->mStream, source->mData, nullptr, false, false, pHeader);
}

}  // namespace

// The flags are bits and may be combined. They must reach the engine before the open starts;
// OpenByName called directly leaves them as they are.
bool FbxReaderV7::OpenByNameWithFlags(const char* pFileName, int pFlags) {
    mEngine->SetOpenFlags((pFlags & eReadGlobalSettingsAtOpen) != 0, (pFlags & eGatherStatisticsAtOpen) != 0);
    return OpenByName(pFileName);
}

bool FbxReaderV7::OpenByName(const char* pFileName) {
    if (!pFileName || !*pFileName) {
        GetStatus().SetCode(FbxStatus::eFailure, "Unable to open file %s", "");
        return false;
    }
    // Resolved now: a later change of the current folder must not move the
    // file's folder, against which media names are looked up.
    FbxString path = FbxPathFromCurrentFolder(pFileName);
    // The cast only fits the untyped parameter: OpenNamed turns the pointer back into const char*.
    // The local path keeps the text alive for the whole call.
    return mEngine->Open(&OpenNamed, const_cast<char*>(path.Buffer()));
}

bool FbxReaderV7::OpenFromKitFile(FbxDiskFile* pFile) {
    return mEngine->Open(&OpenKitFile, pFile);
}

bool FbxReaderV7::OpenUserStream(FbxStream* pStream, void* pStreamData) {
    StreamSource source{pStream, pStreamData};
    return mEngine->Open(&OpenStream, &source);
}

void FbxReaderV7::QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) {
    const FbxFieldContainer* container = mEngine->GetContainer();
    // Without a container, version 0 is split, so the three outputs are still passed on to be
    // filled.
    FbxFieldContainer::SplitFileVersion(container ? container->GetSectionVersionAt(0) : 0, &pMajor, &pMinor, &pRevision);
}

bool FbxReaderV7::CloseFile() { return mEngine->CloseFile(); }

void FbxReaderV7::AcceptHeaderExtension(FbxFieldContainer& pContainer) { mEngine->AcceptHeaderExtension(pContainer); }
void FbxReaderV7::AdoptOpenedFile(FbxOpenedFile&& pFile) { mEngine->AdoptOpenedFile(std::move(pFile)); }

bool FbxReaderV7::ReadDocument(FbxDocument* pDocument) {
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    // Plug-ins are told about scenes only. The end notice follows a failed read too, so each begin
    // has its end.
    const bool scene = pDocument->Is<FbxScene>();
    if (scene) NotifyPluginsReadBegin(pDocument);
    bool read;
    {
        // The inner block ends this scope before the plug-ins get the end notice.
        FbxNumericLocaleScope locale;
        read = ReadDocumentFrom(pDocument, nullptr);
    }
    if (scene) NotifyPluginsReadEnd(pDocument);
    return read;
}

bool FbxReaderV7::ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer) {
    return mEngine->ReadDocumentFrom(pDocument, pContainer);
}

bool FbxReaderV7::LoadReadSettingsFrom(FbxFieldContainer* pContainer, bool pParseFileAsNeeded) {
    return mEngine->LoadReadSettingsFrom(pContainer, pParseFileAsNeeded);
}

bool FbxReaderV7::ReadPluginParameterObject(FbxObject* pObject) {
    // Progress does not move for an object outside the objects; its properties are parsed all the
    // same.
    if (!mEngine->IsOutsideObjects()) mEngine->AdvanceProgress(pObject);
    return mEngine->ParsePropertiesBlock(pObject);
}

bool FbxReaderV7::QueryAxisAndUnit(FbxAxisSystem* pAxisSystem, FbxSystemUnit* pSystemUnit) {
    // Both outputs are required: if either is null, neither is written.
    if (!pAxisSystem || !pSystemUnit) return false;
    FbxGlobalSettings& settings = mEngine->GetTemporaryGlobalSettings();
    *pAxisSystem = settings.GetAxisSystem();
    *pSystemUnit = settings.GetSystemUnit();
    return true;
}

bool FbxReaderV7::QueryStatistics(FbxObjectStatistics* pStatistics) {
    if (!pStatistics) return false;
    if (const FbxReaderStatistics* statistics = mEngine->GetStatistics()) {
        pStatistics->CopyFrom(*statistics);
        return true;
    }
    // Old numbers are cleared, so a caller who ignores the answer does not take them for this
    // file's.
    pStatistics->Reset();
    return false;
}

// The output is written in both cases; a mode of 0 gives false.
bool FbxReaderV7::QueryTimeMode(int& pTimeMode) {
    pTimeMode = static_cast<int>(mEngine->GetTemporaryGlobalSettings().GetTimeMode());
    return pTimeMode != 0;
}

void FbxReaderV7::AttachProgress(FbxProgressTracker* pTracker) {
    FbxFormatReader::AttachProgress(pTracker);
    mEngine->SetProgress(pTracker);
}

// The folder is handed to the current container and not kept here, so a call made while there is
// no container has no effect.
void FbxReaderV7::SetMediaExtractionFolder(const char* pFolder) {
    if (FbxFieldContainer* container = mEngine->GetContainer()) container->SetMediaFolder(pFolder);
}

void FbxReaderV7::SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) {
    if (FbxFieldContainer* container = mEngine->GetContainer()) container->SetEmbeddedFileCallback(pHandler);
}

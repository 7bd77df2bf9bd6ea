// The FBX 5 reader's slots of the reader interface: opening, closing and
// the queries answered without reading the document.

#include "fbxformat/fbx5/reader/FbxReaderV5.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxNumericLocaleScope.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxClassId.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"

// Connects the FBX 5 reader to its importer: construction passes the importer's settings on,
// destruction releases the scene information and the take descriptors, and the queries answer from
// the container. A document is checked first and then read through ReadDocumentFrom with a null
// container, which stands for the reader's own open file.
FbxReaderV5::FbxReaderV5(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus)
    : FbxReaderBeforeV7(pManager, pImporter, pPluginID, pStatus) {
    SetOptionSettings(pImporter.GetIOSettings());
}

FbxReaderV5::~FbxReaderV5() {
    mSceneInfo.Reset(nullptr);
    ClearTakeList();
}

void FbxReaderV5::ClearTakeList() {
    // The list owns its descriptors, so each is deleted before Clear drops the pointers.
    for (int i = 0; i < mTakeList.GetCount(); ++i) delete mTakeList[i];
    mTakeList.Clear();
}

void FbxReaderV5::QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) {
    // With no active container the version split below is 0.
    const int version = mActive ? mActive->GetSectionVersionAt(0) : 0;
    FbxFieldContainer::SplitFileVersion(version, &pMajor, &pMinor, &pRevision);
}

bool FbxReaderV5::ReadDocument(FbxDocument* pDocument) {
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    if (!FbxCast<FbxScene>(pDocument)) {
        GetStatus().SetCode(FbxStatus::eFailure, "Document not supported");
        return false;
    }
    // Stays in force until the read below returns.
    FbxNumericLocaleScope locale;
    return ReadDocumentFrom(pDocument, nullptr);
}

bool FbxReaderV5::QueryTimeMode(int& pTimeMode) {
    pTimeMode = 0;
    return false;
}

void FbxReaderV5::SetMediaExtractionFolder(const char* pFolder) {
    if (FbxFieldContainer* c = GetContainer()) c->SetMediaFolder(pFolder);
}

void FbxReaderV5::SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) {
    if (FbxFieldContainer* c = GetContainer()) c->SetEmbeddedFileCallback(pHandler);
}

int FbxReaderV5::GetFileForm() {
    FbxFieldContainer* c = GetContainer();
    if (!c) return 0;
    // Encryption is tested first, so an enciphered file answers 2 whether or not it is binary.
    if (c->IsEncrypted()) return 2;
    return c->IsBinary() ? 1 : 0;
}

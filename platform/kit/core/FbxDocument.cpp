#include "kit/core/FbxDocument.h"

#include "kit/core/FbxDocumentInfo.h"

FBXKIT_OBJECT_IMPLEMENT(FbxDocument, "Document", nullptr, "Document::")

FbxDocument::FbxDocument(FbxManager& pManager, const char* pName) : FbxCollection(pManager, pName) {}

FbxDocument::~FbxDocument() { SetDocumentInfo(nullptr); }

void FbxDocument::SetDocumentInfo(FbxDocumentInfo* pDocumentInfo) {
    if (pDocumentInfo == mDocumentInfo) return;
    FbxDocumentInfo* previous = mDocumentInfo;
    if (previous) Watch(previous, false);
    mDocumentInfo = pDocumentInfo;
    if (mDocumentInfo) Watch(mDocumentInfo, true);
    if (previous) previous->Destroy();
}

// The document forgets an information object destroyed behind its back.
void FbxDocument::Watch(FbxDocumentInfo* pInfo, bool pWatch) {
    if (pWatch)
        pInfo->AddListener(FbxObject::eDestroyingEvent, &FbxDocument::OnInfoDestroying, this);
    else
        pInfo->RemoveListener(FbxObject::eDestroyingEvent, &FbxDocument::OnInfoDestroying, this);
}

void FbxDocument::OnInfoDestroying(void* pDocument, int, const void* pInfo) {
    auto* document = static_cast<FbxDocument*>(pDocument);
    if (document->mDocumentInfo == pInfo) document->mDocumentInfo = nullptr;
}

/*
 * Holds a document's information object and its list of takes. The information is owned through a
 * plain pointer, so the document listens for its destruction and clears the pointer when someone
 * else destroys it. Takes are copies kept in the order they were first stored and found by index
 * or exact name.
 */
#include "kit/core/FbxDocument.h"

#include <cstring>

#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"

FBXKIT_OBJECT_IMPLEMENT(FbxDocument, "Document", nullptr, "Document::")

FbxDocument::FbxDocument(FbxManager& pManager, const char* pName) : FbxCollection(pManager, pName) {}

// Also removes the listener, which would otherwise keep a pointer to a dead document.
FbxDocument::~FbxDocument() { SetDocumentInfo(nullptr); }

void FbxDocument::SetDocumentInfo(FbxDocumentInfo* pDocumentInfo) {
    // Without this, setting the same object again would destroy the one being kept.
    if (pDocumentInfo == mDocumentInfo) return;
    FbxDocumentInfo* previous = mDocumentInfo;
    // Listening ends before Destroy below, so the document's own replacement doesn't call back
    // into it.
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

// Defined here because deleting needs the full class, which the header only declares.
void FbxDocument::TakeDeleter::operator()(FbxTakeDescriptor* pTake) const { delete pTake; }

void FbxDocument::StoreTakeDescriptor(const FbxTakeDescriptor& pTake) {
    for (auto& take : mTakes)
        if (take->mName == pTake.mName) {
            *take = pTake;
            return;
        }
    mTakes.emplace_back(new FbxTakeDescriptor(pTake));
}

const FbxTakeDescriptor* FbxDocument::GetTakeDescriptor(int pIndex) const {
    return pIndex >= 0 && pIndex < GetTakeDescriptorCount() ? mTakes[static_cast<size_t>(pIndex)].get() : nullptr;
}

const FbxTakeDescriptor* FbxDocument::GetTakeDescriptor(const char* pName) const {
    if (!pName) return nullptr;
    for (const auto& take : mTakes)
        if (std::strcmp(take->mName.Buffer(), pName) == 0) return take.get();
    return nullptr;
}

// Ends the life of every descriptor the getters have handed out.
void FbxDocument::ClearTakeDescriptors() { mTakes.clear(); }

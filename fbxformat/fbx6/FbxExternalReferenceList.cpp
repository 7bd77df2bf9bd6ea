/*
 * Keeps reference records in the order they were added and finds them by name.
 */
#include "fbxformat/fbx6/FbxExternalReferenceList.h"

#include <cstring>

// Null texts are stored as empty ones. The result is the new record's index, so the first call on
// an empty list returns 0.
int FbxExternalReferenceList::Add(bool pExternal, const char* pReferenceName, const char* pObjectName,
                                  const char* pRootDocumentName, const char* pDocumentPath, int64_t pObjectId) {
    auto reference = std::make_unique<FbxExternalReference>();
    reference->mExternal = pExternal;
    reference->mReferenceName = pReferenceName ? pReferenceName : "";
    reference->mObjectName = pObjectName ? pObjectName : "";
    reference->mRootDocumentName = pRootDocumentName ? pRootDocumentName : "";
    reference->mDocumentPath = pDocumentPath ? pDocumentPath : "";
    reference->mObjectId = pObjectId;
    mReferences.push_back(std::move(reference));
    return GetCount() - 1;
}

const FbxExternalReference* FbxExternalReferenceList::Find(const char* pReferenceName) const {
    if (!pReferenceName) return nullptr;
    // The comparison is exact, and of several records with one name the earliest wins.
    for (const auto& reference : mReferences)
        if (std::strcmp(reference->mReferenceName.Buffer(), pReferenceName) == 0) return reference.get();
    return nullptr;
}

// Only external references need an object; an empty list counts as resolved.
bool FbxExternalReferenceList::AllResolved() const {
    for (const auto& reference : mReferences)
        if (reference->mExternal && !reference->mObject) return false;
    return true;
}

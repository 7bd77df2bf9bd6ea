/*
 * Keeps a file's external references as records and finds the scene objects they name. Add stores
 * the names a file gives, leaving the object empty. ResolveInDocument then walks the objects
 * connected under a given one and fills in the object of each record whose document path and
 * object name both match. Find and AllResolved read the same records, so AllResolved tells
 * something only after the resolving calls.
 */
#include "fbxformat/common/FbxExternalReferenceList.h"

#include <cstring>
#include <set>
#include <vector>

#include "kit/core/FbxDocument.h"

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

// Reference names need not be unique: with duplicates the record added first is returned.
const FbxExternalReference* FbxExternalReferenceList::Find(const char* pReferenceName) const {
    if (!pReferenceName) return nullptr;
    for (const auto& reference : mReferences)
        if (std::strcmp(reference->mReferenceName.Buffer(), pReferenceName) == 0) return reference.get();
    return nullptr;
}

// Records not marked external are passed over even without an object, so an empty list counts as
// resolved.
bool FbxExternalReferenceList::AllResolved() const {
    for (const auto& reference : mReferences)
        if (reference->mExternal && !reference->mObject) return false;
    return true;
}

const FbxObject* FbxExternalReferenceList::RootOf(const FbxObject* pObject) {
    if (!pObject) return nullptr;
    // A document that no other holds is its own root.
    const FbxDocument* root = pObject->RootDocument();
    return root ? static_cast<const FbxObject*>(root) : pObject;
}

void FbxExternalReferenceList::ResolveInDocument(FbxDocument* pDocument, FbxObject* pObject, bool pLibrary) {
    if (!pDocument || !pObject) return;
    const bool external = pLibrary || RootOf(pDocument) != RootOf(pObject);
    // Depth first without recursion: each object's sources are matched
    // after those of the documents among them.
    struct Visit {
        FbxObject* mObject;
        int mNext;
    };
    // The starting object is marked at once, so a cycle leading back to it matches it as a source
    // but does not walk it again.
    std::set<const FbxObject*> visited{pObject};
    std::vector<Visit> stack{{pObject, 0}};
    while (!stack.empty()) {
        Visit& top = stack.back();
        FbxObject* owner = top.mObject;
        if (top.mNext >= owner->GetSrcObjectCount()) {
            stack.pop_back();
            continue;
        }
        FbxObject* source = owner->GetSrcObject(top.mNext++);
        if (!source) continue;
        if (FbxCast<FbxDocument>(source) && visited.insert(source).second) {
            // The document's own sources are matched before it, as the
            // document itself is matched against its owner's path next.
            --top.mNext;
            // Pushing can move the stack's storage and leave top dangling, so the step back comes
            // before it. Once the document is walked, the same source is fetched again, is found
            // in visited and goes on to the matching below.
            stack.push_back({source, 0});
            continue;
        }
        const FbxString path = owner->GetDocumentPath();
        const FbxString name = source->GetTypePrefixedName();
        for (auto& reference : mReferences) {
            // The search goes on after a match: several records may name one object, and a later
            // match replaces an earlier one.
            if (reference->mDocumentPath == path && reference->mObjectName == name) {
                reference->mObject = source;
                reference->mExternal = external;
            }
        }
    }
}

#include <algorithm>

#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"

#include "kit/core/FbxDocument.h"
#include "kit/core/FbxObject.h"

namespace {

bool InChain(const FbxObject& pObject, const FbxDocument* pDocument) {
    const FbxArray<FbxDocument*> chain = pObject.GetDocumentChain();
    return chain.Find(const_cast<FbxDocument*>(pDocument)) >= 0;
}

// Documents inside documents are followed no deeper than this: a file
// nests a few, and a loop of documents must end.
constexpr int kDeepestDocument = 64;

}  // namespace

bool FbxWriterV7Engine::BeginCollapse(FbxDocument& pDocument) {
    // One left from an earlier collapse would mix that write's objects in.
    if (mExternals) return false;
    mExternals = FbxDocument::Create(&pDocument, "Externals");
    if (!mExternals) return false;
    mCollapsedInto = &pDocument;
    const bool collapsed = CollapseExternals(pDocument, 0);
    if (mMoved.empty()) {
        mExternals->Destroy(true);
        mExternals = nullptr;
        mMirrors.clear();
    }
    return collapsed;
}

bool FbxWriterV7Engine::CollapseExternals(FbxDocument& pDocument, int pDepth) {
    if (pDepth > kDeepestDocument) return true;
    // Moves change the document's sources: the count is read every time.
    for (int i = 0; i < pDocument.GetSrcObjectCount(); ++i) {
        FbxObject* source = pDocument.GetSrcObject(i);
        if (FbxObject* referenced = source->GetReferencedObject()) {
            FbxDocument* owner = referenced->OwningDocument();
            if (!owner || !InChain(*owner, mCollapsedInto)) {
                FbxDocument* mirror = MirrorDocument(owner);
                if (!mirror) return false;
                MoveIntoDocument(referenced, mirror);
            }
        }
        if (source != mExternals && source->Is(FbxDocument::ClassId) &&
            !CollapseExternals(*reinterpret_cast<FbxDocument*>(source), pDepth + 1))
            return false;
    }
    return true;
}

FbxDocument* FbxWriterV7Engine::MirrorDocument(FbxDocument* pOutside, int pDepth) {
    if (!mExternals || !mExternals->OwningDocument() || !pOutside || pDepth > kDeepestDocument) return nullptr;
    for (const auto& [outside, mirror] : mMirrors)
        if (outside == pOutside) return mirror;
    FbxDocument* above = pOutside->OwningDocument();
    FbxDocument* parent = above ? MirrorDocument(above, pDepth + 1) : mExternals;
    if (!parent) return nullptr;
    FbxDocument* mirror = FbxDocument::Create(parent, pOutside->GetName());
    if (!mirror) return nullptr;
    mMirrors.emplace_back(pOutside, mirror);
    return mirror;
}

// What the object depends on goes with it: the object it is an instance of
// and the sources of the object and of its properties. Each object is
// visited once, so loops of connections end.
void FbxWriterV7Engine::MoveIntoDocument(FbxObject* pObject, FbxDocument* pMirror) {
    std::unordered_set<const FbxObject*> visited;
    std::vector<FbxObject*> pending{pObject};
    while (!pending.empty()) {
        FbxObject* object = pending.back();
        pending.pop_back();
        if (!object || !visited.insert(object).second) continue;
        // A document above the mirror cannot go inside it.
        if (object->Is(FbxDocument::ClassId) && InChain(*pMirror, reinterpret_cast<FbxDocument*>(object))) continue;
        if (object->OwningDocument() != pMirror) {
            if (mMovedSet.insert(object).second) mMoved.emplace_back(object, object->OwningDocument());
            object->AttachToDocument(nullptr);
            object->AttachToDocument(pMirror);
        }
        std::vector<FbxObject*> next;
        next.push_back(object->GetReferencedObject());
        for (int i = 0; i < object->GetSrcObjectCount(); ++i) next.push_back(object->GetSrcObject(i));
        for (FbxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p))
            for (int i = 0; i < p.GetSrcObjectCount(); ++i) next.push_back(p.GetSrcObject(i));
        // Walked in the order found.
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
}

void FbxWriterV7Engine::EndCollapse() {
    for (const auto& [object, document] : mMoved) {
        object->AttachToDocument(nullptr);
        if (document) object->AttachToDocument(document);
    }
    mMoved.clear();
    mMovedSet.clear();
    mMirrors.clear();
    if (mExternals) mExternals->Destroy(true);
    mExternals = nullptr;
    mCollapsedInto = nullptr;
}

/*
 * Moves objects that a document refers to but does not contain into a temporary document inside
 * it, so that they can be written along, and afterwards puts them back. BeginCollapse walks the
 * sources for references leading outside, copies the outside documents' nesting as empty mirrors,
 * and attaches the objects and what they depend on to those mirrors. Implementations of the moved
 * objects follow in a second pass. The list of moved objects with their former documents is the
 * shared state that EndCollapse undoes. EndCollapse has to run after a failed BeginCollapse as
 * well, since objects may have moved before the failure.
 */
#include <algorithm>

#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"

#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxObject.h"
#include "kit/shading/FbxImplementation.h"

namespace {

// The cast serves the search alone; the document is compared by address and not changed.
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
    // With nothing moved the temporary document would be an empty extra in the file, so it goes at
    // once. The mirrors were created inside it and go with it, which is why their list is cleared
    // too.
    if (mMoved.empty()) {
        mExternals->Destroy(true);
        mExternals = nullptr;
        mMirrors.clear();
    }
    return collapsed;
}

// Walks the sources depth first, entering each document found among them. Reaching the depth limit
// counts as done, not as a failure: the walk simply goes no further there.
bool FbxWriterV7Engine::CollapseExternals(FbxDocument& pDocument, int pDepth) {
    if (pDepth > kDeepestDocument) return true;
    // Moves change the document's sources: the count is read every time.
    for (int i = 0; i < pDocument.GetSrcObjectCount(); ++i) {
        FbxObject* source = pDocument.GetSrcObject(i);
        if (FbxObject* referenced = source->GetReferencedObject()) {
            FbxDocument* owner = referenced->OwningDocument();
            // A referenced object that lies in no document has nothing to mirror, so
            // MirrorDocument returns null and the collapse fails.
            if (!owner || !InChain(*owner, mCollapsedInto)) {
                FbxDocument* mirror = MirrorDocument(owner);
                if (!mirror) return false;
                MoveIntoDocument(referenced, mirror);
            }
        }
        // The temporary document is itself inside the collapsed one; entering it would walk the
        // objects just moved.
        if (source != mExternals && source->Is(FbxDocument::ClassId) &&
            !CollapseExternals(*reinterpret_cast<FbxDocument*>(source), pDepth + 1))
            return false;
    }
    // Implementations are gathered once, by the outermost call, when the list of moved objects
    // from the whole walk is complete.
    return pDepth > 0 || CollapseImplementations(pDocument);
}

// Only collects at first and moves afterwards, so the moved objects' connections are read before
// any implementation changes its document.
bool FbxWriterV7Engine::CollapseImplementations(FbxDocument& pDocument) {
    // Grouped by the document each lies in, groups in the order first met.
    std::vector<std::pair<FbxDocument*, std::vector<FbxObject*>>> groups;
    auto add = [&](FbxObject* pImplementation) {
        if (!pImplementation || InChain(*pImplementation, &pDocument)) return;
        FbxDocument* owner = pImplementation->OwningDocument();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& pGroup) { return pGroup.first == owner; });
        if (group == groups.end()) group = groups.insert(groups.end(), {owner, {}});
        if (std::find(group->second.begin(), group->second.end(), pImplementation) == group->second.end())
            group->second.push_back(pImplementation);
    };
    const size_t moved = mMoved.size();  // moves below add to the list
    for (size_t i = 0; i < moved; ++i) {
        FbxObject* object = mMoved[i].first;
        add(object->GetDefaultImplementation());
        for (int k = 0; k < object->GetSrcObjectCount(FbxImplementation::ClassId); ++k)
            add(object->GetSrcObject(FbxImplementation::ClassId, k));
    }
    for (auto& [owner, members] : groups) {
        // Implementations without a document have no nesting to copy and go straight into the
        // temporary document.
        if (!owner) {
            for (FbxObject* implementation : members) MoveIntoDocument(implementation, mExternals);
            continue;
        }
        FbxDocument* mirror = MirrorDocument(owner);
        if (!mirror) return false;
        // In the order the document holds them.
        std::vector<FbxObject*> ordered;
        // The order is settled before the first move, because moving an implementation takes it
        // out of its owner's sources and would shift the indexes this loop counts by.
        for (int k = 0; k < owner->GetSrcObjectCount(FbxImplementation::ClassId); ++k) {
            FbxObject* implementation = owner->GetSrcObject(FbxImplementation::ClassId, k);
            if (std::find(members.begin(), members.end(), implementation) != members.end())
                ordered.push_back(implementation);
        }
        for (FbxObject* implementation : ordered) MoveIntoDocument(implementation, mirror);
    }
    return true;
}

// Makes the mirror's information point to the file being written while keeping where the content
// came from. Does nothing when the collapsed document has no information of its own.
void FbxWriterV7Engine::RecordOriginalUrls(FbxDocument& pOutside, FbxDocument& pMirror) {
    const FbxDocumentInfo* written = mCollapsedInto ? mCollapsedInto->GetDocumentInfo() : nullptr;
    if (!written) return;
    FbxDocumentInfo* info = pMirror.GetDocumentInfo();
    if (!info) {
        // The outside document's own information, where it has one.
        info = FbxDocumentInfo::Create(pMirror.GetFbxManager(), "");
        if (!info) return;
        if (const FbxDocumentInfo* outside = pOutside.GetDocumentInfo()) info->CopyFrom(*outside);
        pMirror.SetDocumentInfo(info);
    }
    // The old values have to be saved before the two Set calls below replace them. A property
    // named "Url" is kept as "Original_Url".
    for (FbxPropertyString* url : {&info->LastSavedUrl, &info->Url}) {
        const FbxString name = FbxString("Original_") + url->GetName();
        FbxProperty original = FbxProperty::Create(info, url->GetPropertyDataType(), name.Buffer(), "");
        if (original.IsValid()) original.Set(url->Get());
    }
    info->LastSavedUrl.Set(written->LastSavedUrl.Get());
    info->Url.Set(written->Url.Get());
}

// Returns the one mirror of an outside document, creating it on first request. The documents above
// it are mirrored first: for B inside A this makes A's mirror in the temporary document and B's
// mirror inside that. The depth limit ends a loop of owners with null, which fails the whole
// chain.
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
    RecordOriginalUrls(*pOutside, *mirror);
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
            // An object can be moved again later, into another mirror. Only its first move is
            // recorded, so EndCollapse returns it to its original document and not to a mirror.
            if (mMovedSet.insert(object).second) mMoved.emplace_back(object, object->OwningDocument());
            object->AttachToDocument(nullptr);
            object->AttachToDocument(pMirror);
        }
        std::vector<FbxObject*> next;
        // This is null for an object that is no instance; the check at the top of the loop drops
        // it.
        next.push_back(object->GetReferencedObject());
        for (int i = 0; i < object->GetSrcObjectCount(); ++i) next.push_back(object->GetSrcObject(i));
        for (FbxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p))
            for (int i = 0; i < p.GetSrcObjectCount(); ++i) next.push_back(p.GetSrcObject(i));
        // Walked in the order found.
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
}

// Also correct when nothing was moved: the lists are then empty and the temporary document is
// already gone.
void FbxWriterV7Engine::EndCollapse() {
    for (const auto& [object, document] : mMoved) {
        object->AttachToDocument(nullptr);
        // An object that had no document before the collapse stays without one.
        if (document) object->AttachToDocument(document);
    }
    mMoved.clear();
    mMovedSet.clear();
    mMirrors.clear();
    // Comes after the objects have left, because destroying the document recursively would take
    // along what is still inside.
    if (mExternals) mExternals->Destroy(true);
    mExternals = nullptr;
    mCollapsedInto = nullptr;
}

/*
 * Tracks the objects created in a manager on an intrusive doubly linked list, holds one property
 * template per class, and keeps a registry of classes added at run time. Objects put themselves on
 * the list when constructed and leave it when destroyed, so lookups by index walk it from the
 * oldest. Class lookups try this manager's runtime maps first and then the compiled classes.
 * Teardown follows dependency: objects go first, then the templates they inherit from, then the
 * class records.
 */
#include "kit/core/FbxManager.h"

#include "kit/animation/FbxAnimEvaluator.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/io/FbxReferenceManager.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxPropertyStore.h"
#include "kit/core/FbxString.h"

#include <cstring>

// A runtime class with the texts its info points at.
struct FbxManager::RuntimeClass {
    FBXKIT_ALLOCATED_CLASS
public:
    FbxClassIdInfo mInfo{};
    FbxString mName, mType, mSubType, mPrefix;
};

FbxManager* FbxManager::Create() { return new FbxManager(); }

// Frees the manager itself, so it must have come from Create and no pointer to it may be used
// afterwards.
void FbxManager::Destroy() { delete this; }

FbxManager::FbxManager() : mIOPluginRegistry(new FbxIOPluginRegistry()) {}

// Each Destroy takes the object off the list in its destructor, which moves mLastObject back and
// ends the loop. Stores are deleted only after that, because living objects can inherit values
// from them.
FbxManager::~FbxManager() {
    while (mLastObject) mLastObject->Destroy();
    delete mDefaultEvaluator;
    delete mReferenceManager;
    for (auto& [info, root] : mClassRoots) {
        delete root.mStore;
        delete root.mLayout;
    }
    mClassRoots.clear();
    // The map keys are views into the strings of the runtime classes, so the maps are emptied
    // before those strings are freed.
    mRuntimeByName.clear();
    mRuntimeByType.clear();
    for (RuntimeClass* runtime : mRuntimeClasses) delete runtime;
    delete mIOPluginRegistry;
}

bool FbxManager::AddSceneReference(FbxSceneReference* pReference) {
    if (!pReference || mSceneReferences.Find(pReference) >= 0) return false;
    mSceneReferences.Add(pReference);
    return true;
}

void FbxManager::RemoveSceneReference(FbxSceneReference* pReference) {
    const int at = mSceneReferences.Find(pReference);
    if (at >= 0) mSceneReferences.RemoveAt(at);
}

FbxSceneReference* FbxManager::GetSceneReference(int pIndex) const {
    return mSceneReferences.IsValidIndex(pIndex) ? mSceneReferences[pIndex] : nullptr;
}

FbxReferenceManager& FbxManager::GetReferenceManager() {
    if (!mReferenceManager) mReferenceManager = new FbxReferenceManager();
    return *mReferenceManager;
}

FbxAnimEvaluator* FbxManager::GetDefaultAnimationEvaluator() {
    if (!mDefaultEvaluator) mDefaultEvaluator = new FbxAnimEvaluator();
    return mDefaultEvaluator;
}

FbxPropertyStore* FbxManager::GetClassRootStore(const FbxClassId& pClassId) const {
    const auto found = mClassRoots.find(pClassId.GetInfo());
    return found == mClassRoots.end() ? nullptr : found->second.mStore;
}

const FbxClassLayout* FbxManager::GetClassLayout(const FbxClassId& pClassId) const {
    const auto found = mClassRoots.find(pClassId.GetInfo());
    return found == mClassRoots.end() ? nullptr : found->second.mLayout;
}

FbxPropertyStore* FbxManager::AddClassRootStore(const FbxClassId& pClassId, FbxPropertyStore* pStore,
                                                FbxClassLayout* pLayout) {
    // An entry already there is kept, so callers must go on with the returned store: the one they
    // passed may have been deleted. Either way both pointers belong to the manager after the call.
    auto [entry, added] = mClassRoots.try_emplace(pClassId.GetInfo(), ClassRoot{pStore, pLayout});
    if (!added) {
        // A class has one template: a second one offered is not kept.
        delete pStore;
        delete pLayout;
    }
    return entry->second.mStore;
}

const char* FbxManager::GetVersion(bool pFull) {
    return pFull ? "2020.0.1 Release (a950256aa)" : "2020.0.1";
}

void FbxManager::GetFileFormatVersion(int& pMajor, int& pMinor, int& pRevision) {
    pMajor = 7;
    pMinor = 7;
    pRevision = 0;
}

FbxObject* FbxManager::GetObject(int pIndex) const {
    if (pIndex < 0 || pIndex >= mObjectCount) return nullptr;
    FbxObject* at = mFirstObject;
    while (pIndex-- > 0) at = at->mNextInManager;
    return at;
}

FbxArray<FbxDocument*> FbxManager::GetDocuments() const {
    FbxArray<FbxDocument*> documents;
    for (FbxObject* at = mFirstObject; at; at = at->mNextInManager)
        if (auto* document = FbxCast<FbxDocument>(at)) documents.Add(document);
    return documents;
}

int FbxManager::GetDocumentCount() const { return GetDocuments().GetCount(); }

FbxDocument* FbxManager::GetDocument(int pIndex) const {
    if (pIndex < 0) return nullptr;
    // The index counts down on documents only: with a node, a scene and a library listed, index 1
    // passes the scene and returns the library.
    for (FbxObject* at = mFirstObject; at; at = at->mNextInManager)
        if (auto* document = FbxCast<FbxDocument>(at))
            if (pIndex-- == 0) return document;
    return nullptr;
}

void FbxManager::RegisterObject(FbxObject* pObject) {
    pObject->mPrevInManager = mLastObject;
    pObject->mNextInManager = nullptr;
    (mLastObject ? mLastObject->mNextInManager : mFirstObject) = pObject;
    mLastObject = pObject;
    ++mObjectCount;
}

void FbxManager::UnregisterObject(FbxObject* pObject) {
    if (!pObject || (!pObject->mPrevInManager && mFirstObject != pObject)) return;  // not listed
    (pObject->mPrevInManager ? pObject->mPrevInManager->mNextInManager : mFirstObject) = pObject->mNextInManager;
    (pObject->mNextInManager ? pObject->mNextInManager->mPrevInManager : mLastObject) = pObject->mPrevInManager;
    // Cleared links make a later call for this object, such as its destructor's, fail the listed
    // test above, so the count drops once.
    pObject->mPrevInManager = pObject->mNextInManager = nullptr;
    --mObjectCount;
}

// ---------------------------------------------------------------- class registry

FbxClassId FbxManager::FindClassTag(const char* pClassName) const {
    if (!pClassName) return {};
    if (const auto found = mRuntimeByName.find(std::string_view(pClassName)); found != mRuntimeByName.end())
        return found->second;
    return FbxClassId::FindByName(pClassName);
}

FbxClassId FbxManager::FindClassTagByFbxType(const char* pFbxType, const char* pFbxSubType) const {
    // An empty sub-type is a valid key, a null one is not: a runtime class registered with a null
    // sub-type is stored under an empty one and is found that way.
    if (!pFbxType || !pFbxSubType) return {};
    if (const auto found = mRuntimeByType.find(TypeKey(pFbxType, pFbxSubType)); found != mRuntimeByType.end())
        return found->second;
    return FbxClassId::FindByFbxType(pFbxType, pFbxSubType);
}

FbxClassId FbxManager::RegisterRuntimeClass(const char* pClassName, const FbxClassId& pParent,
                                            FbxObjectConstructor pConstruct, const char* pFbxType,
                                            const char* pFbxSubType) {
    if (!pClassName || !*pClassName || !pParent.IsValid()) return {};
    // Another manager's runtime class would die with that manager.
    if (pParent.GetInfo()->mOwner && pParent.GetInfo()->mOwner != this) return {};
    // The name check covers compiled classes too, and a hit ignores the other arguments, so the
    // class returned may have a different parent or file type.
    if (FbxClassId known = FindClassTag(pClassName); known.IsValid()) return known;
    RuntimeClass* runtime = new RuntimeClass();
    // The texts are copied first because the info and the keys of both maps point into these
    // strings, which must not change while the class is registered.
    runtime->mName = pClassName;
    runtime->mType = pFbxType ? pFbxType : "";
    runtime->mSubType = pFbxSubType ? pFbxSubType : "";
    // A type "Video" gives the prefix "Video::"; without a type, both the prefix and the file type
    // name in the info are null.
    runtime->mPrefix = runtime->mType.IsEmpty() ? FbxString() : runtime->mType + "::";
    FbxClassIdInfo& info = runtime->mInfo;
    info.mName = runtime->mName.Buffer();
    info.mParent = pParent.GetInfo();
    info.mConstruct = pConstruct ? pConstruct : pParent.GetInfo()->mConstruct;
    info.mFbxFileTypeName = runtime->mType.IsEmpty() ? nullptr : runtime->mType.Buffer();
    info.mFbxFileSubTypeName = runtime->mSubType.Buffer();
    info.mObjectTypePrefix = runtime->mPrefix.IsEmpty() ? nullptr : runtime->mPrefix.Buffer();
    info.mOwner = this;
    mRuntimeClasses.Add(runtime);
    mRuntimeByName.try_emplace(runtime->mName.View(), FbxClassId(&info));
    // The first registered for a pair answers it.
    mRuntimeByType.try_emplace(TypeKey(runtime->mType.View(), runtime->mSubType.View()), FbxClassId(&info));
    return FbxClassId(&info);
}

// The container becomes the object's destination, not its owner: the object stays on the manager's
// list and dies with the manager if nothing destroys it sooner.
FbxObject* FbxManager::CreateObjectByClassTag(const FbxClassId& pClassId, const char* pName, FbxObject* pContainer) {
    FbxObject* made = pClassId.Create(*this, pName);
    if (made && pContainer) pContainer->ConnectSrcObject(made);
    return made;
}

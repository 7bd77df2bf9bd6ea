#include "kit/core/FbxManager.h"

#include "kit/animation/FbxAnimEvaluator.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxPropertyStore.h"

FbxManager* FbxManager::Create() { return new FbxManager(); }

void FbxManager::Destroy() { delete this; }

FbxManager::FbxManager() : mIOPluginRegistry(new FbxIOPluginRegistry()) {}

FbxManager::~FbxManager() {
    while (mLastObject) mLastObject->Destroy();
    delete mDefaultEvaluator;
    for (ClassRoot& root : mClassRoots) delete root.mStore;
    delete mIOPluginRegistry;
}

FbxAnimEvaluator* FbxManager::GetDefaultAnimationEvaluator() {
    if (!mDefaultEvaluator) mDefaultEvaluator = new FbxAnimEvaluator();
    return mDefaultEvaluator;
}

FbxPropertyStore* FbxManager::GetClassRootStore(const FbxClassId& pClassId) const {
    for (const ClassRoot& root : mClassRoots)
        if (root.mClass == pClassId.GetInfo()) return root.mStore;
    return nullptr;
}

FbxPropertyStore* FbxManager::AddClassRootStore(const FbxClassId& pClassId, FbxPropertyStore* pStore) {
    mClassRoots.Add({pClassId.GetInfo(), pStore});
    return pStore;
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

void FbxManager::RegisterObject(FbxObject* pObject) {
    pObject->mPrevInManager = mLastObject;
    pObject->mNextInManager = nullptr;
    (mLastObject ? mLastObject->mNextInManager : mFirstObject) = pObject;
    mLastObject = pObject;
    ++mObjectCount;
}

void FbxManager::UnregisterObject(FbxObject* pObject) {
    (pObject->mPrevInManager ? pObject->mPrevInManager->mNextInManager : mFirstObject) = pObject->mNextInManager;
    (pObject->mNextInManager ? pObject->mNextInManager->mPrevInManager : mLastObject) = pObject->mPrevInManager;
    pObject->mPrevInManager = pObject->mNextInManager = nullptr;
    pObject->mManager = nullptr;
    --mObjectCount;
}

#include "kit/core/FbxClassId.h"

#include <cstring>

#include "kit/core/FbxObject.h"

namespace {
// Head of the registration list; constant-initialised, so classes may
// register from any static initialiser.
const FbxClassIdInfo* gRegistered = nullptr;
}  // namespace

bool FbxClassId::Is(const FbxClassId& pClassId) const {
    for (const FbxClassIdInfo* at = mInfo; at; at = at->mParent)
        if (at == pClassId.mInfo) return true;
    return false;
}

FbxClassId FbxClassId::GetCompiledClass() const {
    const FbxClassIdInfo* at = mInfo;
    while (at && at->mOwner) at = at->mParent;
    return FbxClassId(at);
}

FbxObject* FbxClassId::Create(FbxManager& pManager, const char* pName) const {
    if (!mInfo || !mInfo->mConstruct) return nullptr;
    if (mInfo->mOwner && mInfo->mOwner != &pManager) return nullptr;
    FbxObject* made = mInfo->mConstruct(pManager, pName);
    if (!made) return nullptr;
    // A runtime class's constructor is given by its registrar; an object
    // that is not of the class's compiled ancestor would answer casts it
    // cannot honour.
    if (mInfo->mOwner && !made->GetClassId().Is(GetCompiledClass())) {
        made->Destroy();
        return nullptr;
    }
    made->mClassInfo = mInfo;
    made->JoinClass();
    return made;
}

FbxObject* FbxClassId::CreateObject(FbxManager* pManager, const char* pName, const FbxObject*) const {
    return pManager ? Create(*pManager, pName) : nullptr;
}

const char* FbxClassId::GetFbxFileTypeName(bool pAskParent) const {
    for (const FbxClassIdInfo* at = mInfo; at; at = pAskParent ? at->mParent : nullptr)
        if (at->mFbxFileTypeName) return at->mFbxFileTypeName;
    return "";
}

const char* FbxClassId::GetFbxFileSubTypeName() const {
    return mInfo && mInfo->mFbxFileSubTypeName ? mInfo->mFbxFileSubTypeName : "";
}

const char* FbxClassId::GetObjectTypePrefix() const {
    for (const FbxClassIdInfo* at = mInfo; at; at = at->mParent)
        if (at->mObjectTypePrefix) return at->mObjectTypePrefix;
    return "";
}

FbxClassId FbxClassId::FindByName(const char* pName) {
    if (!pName) return {};
    for (const FbxClassIdInfo* at = gRegistered; at; at = at->mNextRegistered)
        if (std::strcmp(at->mName, pName) == 0) return FbxClassId(at);
    if (std::strcmp(pName, FbxObject::ClassInfo.mName) == 0) return FbxObject::ClassId;
    return {};
}

FbxClassId FbxClassId::FindByFbxType(const char* pType, const char* pSubType) {
    if (!pType || !pSubType) return {};
    for (const FbxClassIdInfo* at = gRegistered; at; at = at->mNextRegistered) {
        if (!at->mConstruct || !at->mFbxFileSubTypeName) continue;
        if (std::strcmp(at->mFbxFileSubTypeName, pSubType) != 0) continue;
        if (std::strcmp(FbxClassId(at).GetFbxFileTypeName(), pType) == 0) return FbxClassId(at);
    }
    return {};
}

void FbxClassId::Register(const FbxClassIdInfo& pInfo) {
    for (const FbxClassIdInfo* at = gRegistered; at; at = at->mNextRegistered)
        if (at == &pInfo) return;
    pInfo.mNextRegistered = gRegistered;
    gRegistered = &pInfo;
}

#include "kit/core/FbxClassId.h"

#include <cstring>

#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxPropertyStore.h"

#include <string_view>
#include <unordered_map>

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
    // The object's store follows the class's layout in this manager, or
    // (for the class's first object) records its declarations.
    FbxPropertyStore::PrepareConstruction(pManager.GetClassLayout(*this));
    FbxObject* made = nullptr;
    try {
        made = mInfo->mConstruct(pManager, pName);
    } catch (...) {
        FbxPropertyStore::PrepareConstruction(nullptr, false);
        throw;
    }
    FbxPropertyStore::PrepareConstruction(nullptr, false);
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

namespace {
// Look-ups of the compiled classes, made on first use and again after a
// class registers (classes register while libraries load). The ordinary
// heap: an index of the process, not a block of any manager.
struct CompiledIndex {
    using TypeKey = std::pair<std::string_view, std::string_view>;
    struct TypeKeyHash {
        size_t operator()(const TypeKey& pKey) const noexcept {
            return std::hash<std::string_view>()(pKey.first) * 31u ^ std::hash<std::string_view>()(pKey.second);
        }
    };
    std::unordered_map<std::string_view, const FbxClassIdInfo*> mByName;
    std::unordered_map<TypeKey, const FbxClassIdInfo*, TypeKeyHash> mByType;
};
// Constant-initialised, so that classes registering before the index is made may clear it.
bool gCompiledValid = false;
CompiledIndex& Compiled() {
    static CompiledIndex* index = new CompiledIndex();
    if (!gCompiledValid) {
        index->mByName.clear();
        index->mByType.clear();
        // The list holds the latest registered first, which answers for its name or types.
        for (const FbxClassIdInfo* at = gRegistered; at; at = at->mNextRegistered) {
            index->mByName.try_emplace(at->mName, at);
            if (!at->mConstruct || !at->mFbxFileSubTypeName) continue;
            index->mByType.try_emplace(CompiledIndex::TypeKey(FbxClassId(at).GetFbxFileTypeName(), at->mFbxFileSubTypeName), at);
        }
        gCompiledValid = true;
    }
    return *index;
}
}  // namespace

FbxClassId FbxClassId::FindByName(const char* pName) {
    if (!pName) return {};
    const auto& byName = Compiled().mByName;
    if (const auto found = byName.find(std::string_view(pName)); found != byName.end()) return FbxClassId(found->second);
    if (std::strcmp(pName, FbxObject::ClassInfo.mName) == 0) return FbxObject::ClassId;
    return {};
}

FbxClassId FbxClassId::FindByFbxType(const char* pType, const char* pSubType) {
    if (!pType || !pSubType) return {};
    const auto& byType = Compiled().mByType;
    const auto found = byType.find(CompiledIndex::TypeKey(pType, pSubType));
    return found == byType.end() ? FbxClassId() : FbxClassId(found->second);
}

FbxClassId FbxClassId::FirstRegistered() { return FbxClassId(gRegistered); }

void FbxClassId::Register(const FbxClassIdInfo& pInfo) {
    for (const FbxClassIdInfo* at = gRegistered; at; at = at->mNextRegistered)
        if (at == &pInfo) return;
    pInfo.mNextRegistered = gRegistered;
    gRegistered = &pInfo;
    gCompiledValid = false;
}

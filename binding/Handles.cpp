#include "binding/Handles.h"

#include <cstdlib>
#include <unordered_map>

#include "binding/Frame.h"
#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxManager.h"

namespace vx {
namespace {

// 64-bit FNV-1a over the eight address bytes, lowest first.
struct AddressHash {
    size_t operator()(void* pAddress) const noexcept {
        uint64_t address = reinterpret_cast<uintptr_t>(pAddress);
        uint64_t hash = 14695981039346656037ull;
        for (int i = 0; i < 8; ++i) {
            hash ^= (address >> (8 * i)) & 0xffu;
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};

using HandleTable = std::unordered_map<void*, WeakPointerHandle*, AddressHash>;

// Never destroyed: the kit may release blocks while the process exits, after
// static destructors would have run.
HandleTable& Table() {
    static HandleTable* table = [] {
        auto* made = new HandleTable();
        made->max_load_factor(1.0f);
        made->rehash(8);
        return made;
    }();
    return *table;
}

// Made at load, before any export runs.
[[maybe_unused]] const bool gTableMade = (Table(), true);

}  // namespace

WeakPointerHandle* GetWeakPointerHandle(void* pObject) {
    if (!pObject) return nullptr;
    auto [entry, inserted] = Table().try_emplace(pObject, nullptr);
    if (!inserted) {
        ++entry->second->mRefCount;
        return entry->second;
    }
    try {
        entry->second = new WeakPointerHandle{pObject, 1};
    } catch (...) {
        Table().erase(entry);
        throw;
    }
    return entry->second;
}

void InvalidateWeakPointerHandle(void* pBlock) {
    if (!pBlock) return;
    auto entry = Table().find(pBlock);
    if (entry == Table().end()) return;
    entry->second->mObject = nullptr;
    Table().erase(entry);
}

void ReleaseWeakPointerHandle(WeakPointerHandle* pHandle) {
    if (!pHandle) return;
    if (pHandle->mRefCount != 1) {
        --pHandle->mRefCount;
        return;
    }
    if (pHandle->mObject) Table().erase(pHandle->mObject);
    pHandle->mRefCount = -1;
    delete pHandle;
}

WeakPointerHandle* FindWeakPointerHandle(void* pObject) {
    auto entry = Table().find(pObject);
    return entry == Table().end() ? nullptr : entry->second;
}

size_t WeakPointerHandleCount() { return Table().size(); }

void* MallocHook(size_t pSize) { return std::malloc(pSize); }

void* CallocHook(size_t pCount, size_t pSize) { return std::calloc(pCount, pSize); }

// After a release the hooks use the block's address only as a table key.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

void* ReallocHook(void* pBlock, size_t pSize) {
    void* moved = std::realloc(pBlock, pSize);
    // A failed reallocation leaves the old block, and its object, in place.
    if (moved && moved != pBlock) InvalidateWeakPointerHandle(pBlock);
    return moved;
}

void FreeHook(void* pBlock) {
    std::free(pBlock);
    InvalidateWeakPointerHandle(pBlock);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace vx

extern "C" {

VX_API int32_t CSharp_Globals_InitFbxAllocators() {
    FbxInstallAllocateHandler(&vx::MallocHook);
    FbxInstallReleaseHandler(&vx::FreeHook);
    FbxInstallZeroedAllocateHandler(&vx::CallocHook);
    FbxInstallReallocateHandler(&vx::ReallocHook);
    // Lives until the process ends; nothing refers to it.
    FbxManager::Create();
    return 1;
}

VX_API void CSharp_Globals_Release_WeakPointerHandle(vx::WeakPointerHandle* pHandle) {
    vx::ReleaseWeakPointerHandle(pHandle);
}

}  // extern "C"

#include "binding/Handles.h"

#include <cstdlib>
#include <new>

#include "binding/Frame.h"
#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxManager.h"

namespace vx {
namespace {

// Multiplicative hashing of the address: its top bits pick the slot. Blocks
// are at least 16-byte aligned, and the multiplication spreads the rest.
size_t SlotOf(const void* pAddress, int pShift) {
    return static_cast<size_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pAddress)) * 0x9E3779B97F4A7C15ull) >> pShift);
}

// Address -> handle, open addressing with linear probing in one flat array:
// a look-up reads one or two neighbouring slots, however many objects live.
// Its memory comes from the C runtime, never from the kit hooks, which call
// into it. Unguarded, as the host calls the exports from one thread.
class HandleTable {
public:
    // The slot of an address: its entry, or the empty slot where it goes.
    size_t Probe(const void* pAddress) const {
        size_t at = SlotOf(pAddress, mShift);
        while (mSlots[at].mAddress && mSlots[at].mAddress != pAddress) at = (at + 1) & mMask;
        return at;
    }
    WeakPointerHandle* Find(const void* pAddress) const {
        if (!pAddress) return nullptr;
        return mSlots[Probe(pAddress)].mHandle;
    }
    // Enters a new address; false (nothing entered) when no room could be had.
    bool Insert(void* pAddress, WeakPointerHandle* pHandle) {
        if ((mUsed + 1) * 4 > (mMask + 1) * 3 && !Grow()) return false;
        Slot& slot = mSlots[Probe(pAddress)];
        slot = {pAddress, pHandle};
        ++mUsed;
        return true;
    }
    // Removes an address; answers its handle, or null when it had none.
    WeakPointerHandle* Erase(const void* pAddress) {
        if (!pAddress) return nullptr;
        size_t hole = Probe(pAddress);
        WeakPointerHandle* const handle = mSlots[hole].mHandle;
        if (!mSlots[hole].mAddress) return nullptr;
        // Backward shift: later entries of the run move up, so that every
        // probe sequence stays unbroken without tombstones.
        for (size_t next = (hole + 1) & mMask; mSlots[next].mAddress; next = (next + 1) & mMask) {
            const size_t home = SlotOf(mSlots[next].mAddress, mShift);
            const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (stays) continue;
            mSlots[hole] = mSlots[next];
            hole = next;
        }
        mSlots[hole] = {};
        --mUsed;
        return handle;
    }
    size_t Size() const { return mUsed; }

private:
    struct Slot {
        void* mAddress = nullptr;  // null: free
        WeakPointerHandle* mHandle = nullptr;
    };
    bool Grow() {
        const size_t capacity = (mMask + 1) * 2;
        auto* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
        if (!slots) return false;
        Slot* old = mSlots;
        const size_t oldCapacity = mMask + 1;
        mSlots = slots;
        mMask = capacity - 1;
        --mShift;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].mAddress) mSlots[Probe(old[i].mAddress)] = old[i];
        if (old != mFirst) std::free(old);
        return true;
    }
    static constexpr size_t kFirstCapacity = 64;
    Slot mFirst[kFirstCapacity];
    Slot* mSlots = mFirst;
    size_t mMask = kFirstCapacity - 1;
    int mShift = 64 - 6;  // 64 - log2 of the capacity
    size_t mUsed = 0;
};

// Never destroyed: the kit may release blocks while the process exits, after
// static destructors would have run.
HandleTable& Table() {
    static HandleTable* table = new HandleTable();
    return *table;
}

// Made at load, before any export runs.
[[maybe_unused]] const bool gTableMade = (Table(), true);

}  // namespace

WeakPointerHandle* GetWeakPointerHandle(void* pObject) {
    if (!pObject) return nullptr;
    HandleTable& table = Table();
    if (WeakPointerHandle* found = table.Find(pObject)) {
        ++found->mRefCount;
        return found;
    }
    auto* made = new WeakPointerHandle{pObject, 1};
    if (!table.Insert(pObject, made)) {
        delete made;
        throw std::bad_alloc();
    }
    return made;
}

void InvalidateWeakPointerHandle(void* pBlock) {
    if (WeakPointerHandle* found = Table().Erase(pBlock)) found->mObject = nullptr;
}

void ReleaseWeakPointerHandle(WeakPointerHandle* pHandle) {
    if (!pHandle) return;
    if (pHandle->mRefCount != 1) {
        --pHandle->mRefCount;
        return;
    }
    if (pHandle->mObject) Table().Erase(pHandle->mObject);
    pHandle->mRefCount = -1;
    delete pHandle;
}

WeakPointerHandle* FindWeakPointerHandle(void* pObject) { return Table().Find(pObject); }

size_t WeakPointerHandleCount() { return Table().Size(); }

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

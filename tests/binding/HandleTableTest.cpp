// The weak-pointer handle table and the allocation hooks, called directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "binding/Callbacks.h"
#include "binding/Handles.h"
#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"

// Follows handles through a process-wide table that maps an object's address to one counted
// handle. GetWeakPointerHandle finds or creates the entry and adds one to its count, the exported
// release takes one off and frees the handle at zero, and FindWeakPointerHandle looks without
// counting. When a block is freed or moved, the hooks clear the handle's mObject and drop the
// entry, but the handle lives on until the host has released it as often as it received it.
extern "C" int32_t CSharp_Globals_InitFbxAllocators();
extern "C" void CSharp_Globals_Release_WeakPointerHandle(vx::WeakPointerHandle*);

namespace {

using vx::FindWeakPointerHandle;
using vx::GetWeakPointerHandle;

struct HandleTable : ::testing::Test {
    // Installs the binding's hooks before the test allocates, so that the blocks it gets from the
    // kit's allocator are followed.
    void SetUp() override { CSharp_Globals_InitFbxAllocators(); }
};

TEST_F(HandleTable, NullIsNeverEntered) {
    // Compared with the count at the start, not with zero, because the table is shared by the
    // whole process.
    const size_t before = vx::WeakPointerHandleCount();
    EXPECT_EQ(GetWeakPointerHandle(nullptr), nullptr);
    EXPECT_EQ(vx::WeakPointerHandleCount(), before);
    // No check follows: releasing null simply has to return.
    CSharp_Globals_Release_WeakPointerHandle(nullptr);
}

TEST_F(HandleTable, OneHandlePerObjectCountedPerReturn) {
    void* block = FbxMalloc(32);
    vx::WeakPointerHandle* first = GetWeakPointerHandle(block);
    vx::WeakPointerHandle* second = GetWeakPointerHandle(block);
    vx::WeakPointerHandle* third = GetWeakPointerHandle(block);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    EXPECT_EQ(first->mObject, block);
    // One handle, three returns, so three releases are owed.
    EXPECT_EQ(first->mRefCount, 3);

    CSharp_Globals_Release_WeakPointerHandle(first);
    EXPECT_EQ(first->mRefCount, 2);
    EXPECT_EQ(FindWeakPointerHandle(block), first);
    CSharp_Globals_Release_WeakPointerHandle(first);
    EXPECT_EQ(FindWeakPointerHandle(block), first);
    CSharp_Globals_Release_WeakPointerHandle(first);  // the last one frees it
    // The handle is gone by now, so the table is asked by address and first is not read again.
    EXPECT_EQ(FindWeakPointerHandle(block), nullptr);
    FbxFree(block);
}

TEST_F(HandleTable, ReleaseOfTheBlockMarksDestroyedAndReuseGetsAFreshHandle) {
    void* block = FbxMalloc(48);
    vx::WeakPointerHandle* old = GetWeakPointerHandle(block);
    GetWeakPointerHandle(block);
    // From here on the address serves as a lookup key only: the block is neither read nor freed
    // again.
    vx::FreeHook(block);  // as the kit releases an object
    EXPECT_EQ(old->mObject, nullptr);
    // Losing the object doesn't settle what the host owes: two returns still need two releases.
    EXPECT_EQ(old->mRefCount, 2);
    EXPECT_EQ(FindWeakPointerHandle(block), nullptr);

    // A new object placed at the same address is a new object for the host.
    vx::WeakPointerHandle* fresh = GetWeakPointerHandle(block);
    // This holds because old is still allocated with a count of 2. Released earlier, its memory
    // could be handed out again for the new handle.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->mRefCount, 1);
    EXPECT_EQ(old->mObject, nullptr);

    // Releasing the old handle leaves the new entry alone.
    CSharp_Globals_Release_WeakPointerHandle(old);
    // The second release frees old. Its object's address now belongs to fresh, so removing an
    // entry by address alone would take out the wrong one.
    CSharp_Globals_Release_WeakPointerHandle(old);
    EXPECT_EQ(FindWeakPointerHandle(block), fresh);
    CSharp_Globals_Release_WeakPointerHandle(fresh);
    EXPECT_EQ(FindWeakPointerHandle(block), nullptr);
}

TEST_F(HandleTable, ReallocationInvalidatesOnlyWhenTheBlockMoves) {
    struct Case {
        size_t from, to;
    };
    // Shrinking usually stays in place and a large growth moves the block;
    // either way the handle must follow what actually happened.
    const Case cases[] = {{256, 64}, {64, 64}, {64, 1 << 22}, {1 << 20, 1 << 24}};
    // Guards against a run in which no block moves, which would leave the invalidation untested.
    // Growing 64 bytes to 1 << 22 (4 MiB) is one of the cases meant to force a move.
    bool sawMove = false;
    for (const auto& c : cases) {
        void* block = FbxMalloc(c.from);
        vx::WeakPointerHandle* handle = GetWeakPointerHandle(block);
        void* after = FbxRealloc(block, c.to);
        const bool moved = after != block;
        sawMove |= moved;
        EXPECT_EQ(handle->mObject, moved ? nullptr : block) << c.from << " -> " << c.to;
        EXPECT_EQ(FindWeakPointerHandle(block), moved ? nullptr : handle);
        if (!moved) { EXPECT_EQ(handle->mRefCount, 1); }
        // Needed on both paths: after a move the table no longer knows the handle, and this
        // pointer is the last way to it.
        CSharp_Globals_Release_WeakPointerHandle(handle);
        // The block now lives at after, whether or not it moved.
        FbxFree(after);
    }
    EXPECT_TRUE(sawMove);
}

TEST_F(HandleTable, KitObjectsReleaseThroughTheHook) {
    FbxManager* manager = FbxManager::Create();
    FbxObject* object = FbxObject::Create(manager, "o");
    vx::WeakPointerHandle* handle = GetWeakPointerHandle(object);
    vx::WeakPointerHandle* managerHandle = GetWeakPointerHandle(manager);
    // Destroying the manager also releases the object it owns, so one call has to clear both
    // handles.
    manager->Destroy();
    EXPECT_EQ(handle->mObject, nullptr);
    EXPECT_EQ(managerHandle->mObject, nullptr);
    CSharp_Globals_Release_WeakPointerHandle(handle);
    CSharp_Globals_Release_WeakPointerHandle(managerHandle);
}

TEST_F(HandleTable, InstalledHooksAreTheBindingsInOrder) {
    EXPECT_EQ(FbxGetAllocateHandler(), &vx::MallocHook);
    EXPECT_EQ(FbxGetReleaseHandler(), &vx::FreeHook);
    EXPECT_EQ(FbxGetZeroedAllocateHandler(), &vx::CallocHook);
    EXPECT_EQ(FbxGetReallocateHandler(), &vx::ReallocHook);
    // Four elements of 8 bytes, hence the 32 bytes checked below.
    void* zeroed = FbxCalloc(4, 8);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<unsigned char*>(zeroed)[i], 0);
    FbxFree(zeroed);
}

}  // namespace

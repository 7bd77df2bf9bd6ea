// Weak-pointer handles: the form in which kit objects cross to the host. One
// handle per live object, counted by the host's references, cleared when the
// kit releases the object's block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx {

struct WeakPointerHandle {
    void* mObject;  // 0 once the kit has released the object
    int32_t mRefCount;
};

// The handle of a kit object's address (a new one with count 1, or the
// existing one with one more reference); null for null.
WeakPointerHandle* GetWeakPointerHandle(void* pObject);
// Marks the handle of a released block destroyed and drops its entry.
void InvalidateWeakPointerHandle(void* pBlock);
// One host reference less; the last one frees the handle.
void ReleaseWeakPointerHandle(WeakPointerHandle* pHandle);

// The table itself, for tests: entry of an address or null, and entry count.
WeakPointerHandle* FindWeakPointerHandle(void* pObject);
size_t WeakPointerHandleCount();

// The allocation hooks installed into the kit.
void* MallocHook(size_t pSize);
void* CallocHook(size_t pCount, size_t pSize);
void* ReallocHook(void* pBlock, size_t pSize);
void FreeHook(void* pBlock);

}  // namespace vx

// The kit's installable allocator. Every block the kit takes for itself
// (objects, strings, arrays) comes from these four routines; a host may swap
// them before it creates the first kit object.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

using FbxMallocProc = void* (*)(size_t pSize);
using FbxCallocProc = void* (*)(size_t pCount, size_t pSize);
using FbxReallocProc = void* (*)(void* pData, size_t pSize);
using FbxFreeProc = void (*)(void* pData);

// Installing null restores the C runtime's routine.
void FbxInstallAllocateHandler(FbxMallocProc pHandler);
void FbxInstallZeroedAllocateHandler(FbxCallocProc pHandler);
void FbxInstallReallocateHandler(FbxReallocProc pHandler);
void FbxInstallReleaseHandler(FbxFreeProc pHandler);

FbxMallocProc FbxGetAllocateHandler();
FbxCallocProc FbxGetZeroedAllocateHandler();
FbxReallocProc FbxGetReallocateHandler();
FbxFreeProc FbxGetReleaseHandler();

// These raise std::bad_alloc when the installed routine returns null for a
// request of nonzero size.
void* FbxMalloc(size_t pSize);
void* FbxCalloc(size_t pCount, size_t pSize);
void* FbxRealloc(void* pData, size_t pSize);
void FbxFree(void* pData);

// Standard-library allocator over the kit routines, so kit containers pass
// through the installed hooks as well.
template <class T>
struct FbxAllocator {
    using value_type = T;
    FbxAllocator() noexcept = default;
    template <class U>
    FbxAllocator(const FbxAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(FbxMalloc(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { FbxFree(p); }
    template <class U>
    bool operator==(const FbxAllocator<U>&) const noexcept { return true; }
};

// Class-level operators for every kit class whose objects are blocks of the
// kit allocator (the manager and every FbxObject).
#define FBXKIT_ALLOCATED_CLASS                                                  \
  public:                                                                       \
    static void* operator new(size_t pSize) { return FbxMalloc(pSize); }        \
    static void operator delete(void* pData) noexcept { FbxFree(pData); }       \
    static void* operator new(size_t, void* pWhere) noexcept { return pWhere; } \
    static void operator delete(void*, void*) noexcept {}

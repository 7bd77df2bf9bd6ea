#include "kit/core/FbxAlloc.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
FbxMallocProc gMalloc = &std::malloc;
FbxCallocProc gCalloc = &std::calloc;
FbxReallocProc gRealloc = &std::realloc;
FbxFreeProc gFree = &std::free;

// A large block (a mesh's points, polygon vertices, layer element arrays) is
// mostly filled front to back right after it is taken; taking its pages one
// small page at a time then costs about as much as filling them. Blocks this
// large from the C runtime's routine are asked to be backed by large pages
// where the system offers them (a hint; it changes no contents).
constexpr size_t kLargePageBlock = size_t(8) << 20;

void AdviseLargePages([[maybe_unused]] void* pBlock, [[maybe_unused]] size_t pSize) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    const uintptr_t start = reinterpret_cast<uintptr_t>(pBlock);
    const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + pSize) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}
}  // namespace

void FbxInstallAllocateHandler(FbxMallocProc pHandler) { gMalloc = pHandler ? pHandler : &std::malloc; }
void FbxInstallZeroedAllocateHandler(FbxCallocProc pHandler) { gCalloc = pHandler ? pHandler : &std::calloc; }
void FbxInstallReallocateHandler(FbxReallocProc pHandler) { gRealloc = pHandler ? pHandler : &std::realloc; }
void FbxInstallReleaseHandler(FbxFreeProc pHandler) { gFree = pHandler ? pHandler : &std::free; }

FbxMallocProc FbxGetAllocateHandler() { return gMalloc; }
FbxCallocProc FbxGetZeroedAllocateHandler() { return gCalloc; }
FbxReallocProc FbxGetReallocateHandler() { return gRealloc; }
FbxFreeProc FbxGetReleaseHandler() { return gFree; }

void* FbxMalloc(size_t pSize) {
    void* block = gMalloc(pSize ? pSize : 1);
    if (!block) throw std::bad_alloc();
    if (pSize >= kLargePageBlock && gMalloc == &std::malloc) AdviseLargePages(block, pSize);
    return block;
}

void* FbxCalloc(size_t pCount, size_t pSize) {
    void* block = gCalloc(pCount ? pCount : 1, pSize ? pSize : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void* FbxRealloc(void* pData, size_t pSize) {
    void* block = gRealloc(pData, pSize ? pSize : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void FbxFree(void* pData) {
    if (pData) gFree(pData);
}

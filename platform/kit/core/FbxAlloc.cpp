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
// large from the C runtime's routine start and end on a large-page boundary
// and are asked to be backed by large pages where the system offers them (a
// hint; it changes no contents). Where the block lands then does not decide
// how many of its pages can be large, and its last large page is its own.
constexpr size_t kLargePageBlock = size_t(8) << 20;
constexpr size_t kLargePage = size_t(2) << 20;

void* TakeLargePages([[maybe_unused]] size_t pSize) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (pSize > std::numeric_limits<size_t>::max() - kLargePage) return nullptr;
    const size_t rounded = (pSize + kLargePage - 1) & ~(kLargePage - 1);
    void* block = nullptr;
    if (posix_memalign(&block, kLargePage, rounded) != 0) return nullptr;
    madvise(block, rounded, MADV_HUGEPAGE);
    return block;  // released by the C runtime's free like any other block
#else
    return std::malloc(pSize);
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
    void* block = pSize >= kLargePageBlock && gMalloc == &std::malloc ? TakeLargePages(pSize)
                                                                      : gMalloc(pSize ? pSize : 1);
    if (!block) throw std::bad_alloc();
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

#include "kit/core/FbxAlloc.h"

#include <cstdlib>

namespace {
FbxMallocProc gMalloc = &std::malloc;
FbxCallocProc gCalloc = &std::calloc;
FbxReallocProc gRealloc = &std::realloc;
FbxFreeProc gFree = &std::free;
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

#include "fbxformat/common/FbxReadAhead.h"

#include "fbxformat/container/FbxFieldContainer.h"

bool FbxOpenMainSectionOnce(FbxFieldContainer& pContainer) {
    if (pContainer.GetSectionIndex() == -1) return pContainer.OpenMainSection();
    if (pContainer.GetSectionIndex() != 0) return false;
    pContainer.RewindBlock();
    return true;
}

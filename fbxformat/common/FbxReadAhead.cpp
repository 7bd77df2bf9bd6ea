#include "fbxformat/common/FbxReadAhead.h"

#include "fbxformat/common/FbxReaderStatistics.h"
#include "fbxformat/container/FbxFieldScopes.h"

bool FbxOpenMainSectionOnce(FbxFieldContainer& pContainer) {
    if (pContainer.GetSectionIndex() == -1) return pContainer.OpenMainSection();
    if (pContainer.GetSectionIndex() != 0) return false;
    pContainer.RewindBlock();
    return true;
}

void FbxReadDefinitionCounts(FbxFieldContainer& pContainer, FbxReaderStatistics& pStatistics) {
    FbxFieldReadScope definitions(pContainer, "Definitions");
    if (!definitions) return;
    FbxBlockReadScope block(pContainer);
    if (!block) return;
    pContainer.ReadIntField("Version", 0);
    while (FbxFieldReadScope type{pContainer, "ObjectType"}) {
        const FbxString typeName = pContainer.NextString();
        if (FbxBlockReadScope counts(pContainer); counts)
            pStatistics.AddItem(typeName, pContainer.ReadIntField("Count", 0));
    }
}

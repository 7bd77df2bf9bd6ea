// Walking every record of one name in the current block: the name is
// looked up once (FbxFieldContainer::GetFieldIndex), then each record is
// selected by its place, not found again by its name.
#pragma once

#include "fbxformat/container/FbxFieldContainer.h"

// Runs pRead with each record of the field at pIndex current, from its
// first record on, and closes each after it; pRead answers whether to go on.
// Nothing runs for an index of -1.
template <class Read>
void FbxReadEachOccurrence(FbxFieldContainer& pContainer, int pIndex, Read&& pRead) {
    if (pIndex < 0) return;
    for (int occurrence = 0; pContainer.SelectFieldAt(pIndex, occurrence); ++occurrence) {
        const bool more = pRead();
        pContainer.CloseField();
        if (!more) break;
    }
}

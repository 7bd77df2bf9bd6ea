// What the container fuzz target does with one input: the file header,
// section table, block parser and every typed read, in both record widths,
// as a reader that takes everything. Shared with the regression replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxAlloc.h"

namespace containerfuzz {

// Walks each occurrence of every field at the current level, reads its values, then recurses into
// its block if it has one. The values are dropped: the point is to run the reads.
inline void ReadEverything(FbxFieldContainer& c) {
    const int fields = c.GetFieldCount();
    for (int i = 0; i < fields; ++i) {
        const char* name = c.GetFieldName(i);
        const int occurrences = c.CountFieldOccurrences(name);
        for (int o = 0; o < occurrences; ++o) {
            if (!c.SelectFieldAt(i, o)) continue;
            // The cap of 4096 reads per occurrence ends the loop even if a read leaves the
            // remaining count as it was.
            for (int guard = 0; c.GetRemainingValueCount() > 0 && guard < 4096; ++guard) {
                int n = 0;
                switch (c.PeekValueType()) {
                case 'd': case 'a': c.NextDoubleArray(&n); break;
                case 'f': c.NextFloatArray(&n); break;
                case 'i': c.NextIntArray(&n); break;
                case 'l': c.NextLongArray(&n); break;
                case 'b': c.NextBoolArray(&n); break;
                case 'c': c.NextByteArray(&n); break;
                case 'h': c.NextShortArray(&n); break;
                case 'R': c.NextRawBytes(&n); break;
                case 'S': c.NextString(); break;
                case 'L': c.NextTimeTicks(); break;
                default: c.NextDouble(); break;
                }
            }
            // ExitBlock pairs with a successful EnterBlock, so the loop goes on at the level where
            // its field count was taken.
            if (c.FieldHasBlock() && c.EnterBlock()) {
                ReadEverything(c);
                c.ExitBlock();
            }
        }
    }
}

inline void ReadWith(bool pWide, const uint8_t* pData, size_t pSize) {
    FbxStatus status;
    FbxFieldContainer container(&status, pWide);
    container.SetFbx7Mode(true);
    // An empty input still gets a block of one byte, and memcpy is skipped because its source may
    // be null.
    void* copy = FbxMalloc(pSize ? pSize : 1);
    if (pSize) std::memcpy(copy, pData, pSize);
    FbxIOFileHeaderInfo info;
    if (!container.OpenMemoryBuffer(copy, pSize, nullptr, false, true, &info)) return;
    ReadEverything(container);
    const int extra = container.GetExtraSectionCount();
    // At most four extra sections are read, and the current one is closed before the next opens.
    for (int i = 0; i < extra && i < 4; ++i) {
        container.CloseSection();
        if (container.OpenExtraSection(i)) ReadEverything(container);
    }
}

// Each pass makes its own copy and container, so the first cannot affect the second.
inline void ReadInput(const uint8_t* pData, size_t pSize) {
    ReadWith(false, pData, pSize);
    ReadWith(true, pData, pSize);
}

}  // namespace containerfuzz

// Walks every field, occurrence, value and nested block of the current block
// through the read API, as a reader that wants everything would.
#pragma once

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"

namespace testsupport {

// A value counts under values even when its read failed, so failedArrays is a subset of it.
// deepest stays 0 when no block below the starting one is entered.
struct WalkCounts {
    long records = 0;
    long values = 0;
    long arrayElements = 0;
    long failedBlocks = 0;
    long failedArrays = 0;
    int deepest = 0;
};

// Takes exactly one value, by its type letter. A null pointer from an array read is the failure
// sign; scalar and string reads have no such answer, so they point elements at counts, a non-null
// marker that is never read through.
inline void NextValue(FbxFieldContainer& c, WalkCounts& counts) {
    int n = 0;
    const void* elements = nullptr;
    switch (c.PeekValueType()) {
    case 'd': elements = c.NextDoubleArray(&n); break;
    case 'f': elements = c.NextFloatArray(&n); break;
    case 'i': elements = c.NextIntArray(&n); break;
    case 'l': elements = c.NextLongArray(&n); break;
    case 'b': elements = c.NextBoolArray(&n); break;
    case 'c': elements = c.NextByteArray(&n); break;
    case 'h': elements = c.NextShortArray(&n); break;
    case 'a': elements = c.NextDoubleArray(&n); break;
    // The raw length is dropped, so these bytes do not count as array elements.
    case 'R': c.NextRawBytes(&n); elements = &counts; n = 0; break;
    case 'S': c.NextString(); elements = &counts; break;
    case 'F': case 'D': c.NextDouble(); elements = &counts; break;
    default: c.NextLong(); elements = &counts; break;
    }
    if (!elements) ++counts.failedArrays;
    counts.arrayElements += n;
    ++counts.values;
}

inline void WalkBlock(FbxFieldContainer& c, WalkCounts& counts, int depth = 0) {
    counts.deepest = std::max(counts.deepest, depth);
    const int fields = c.GetFieldCount();
    for (int i = 0; i < fields; ++i) {
        const std::string name = c.GetFieldName(i);
        const int occurrences = c.CountFieldOccurrences(name.c_str());
        for (int o = 0; o < occurrences; ++o) {
            if (!c.SelectFieldAt(i, o)) continue;
            ++counts.records;
            while (c.GetRemainingValueCount() > 0) NextValue(c, counts);
            if (c.FieldHasBlock()) {
                if (c.EnterBlock()) {
                    // The block is left only if it was entered, and before the next SelectFieldAt,
                    // because i and o number the fields of this block.
                    WalkBlock(c, counts, depth + 1);
                    c.ExitBlock();
                } else {
                    ++counts.failedBlocks;
                }
            }
        }
    }
}

}  // namespace testsupport

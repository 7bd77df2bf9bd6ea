// Object counts per type name that FBX readers gather from a file's
// "Definitions" before reading it, for the importer's statistics question.
#pragma once

#include "kit/core/FbxObjectStatistics.h"

class FbxReaderStatistics : public FbxObjectStatistics {
public:
    // Appends the pair at the end; equal names are not merged.
    bool AddItem(const FbxString& pItemName, int pItemCount) override {
        return FbxObjectStatistics::AddItem(pItemName, pItemCount);
    }
};

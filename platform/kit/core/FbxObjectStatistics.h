// Object counts per type name, as a reader finds them in a file before
// reading it.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/core/FbxString.h"

class FbxObjectStatistics {
    FBXKIT_ALLOCATED_CLASS
public:
    FbxObjectStatistics() = default;
    FbxObjectStatistics(const FbxObjectStatistics&) = default;
    FbxObjectStatistics& operator=(const FbxObjectStatistics&) = default;
    virtual ~FbxObjectStatistics() = default;

    // Appends the pair; equal names are not merged.
    virtual bool AddItem(const FbxString& pItemName, int pItemCount);

    int GetItemCount() const { return mItemNames.GetCount(); }
    // False for an index outside the list.
    bool GetItem(int pIndex, FbxString& pItemName, int& pItemCount) const;
    // The first count under that name, or -1.
    int FindCount(const char* pItemName) const;
    void Reset();
    void CopyFrom(const FbxObjectStatistics& pOther);

private:
    FbxArray<FbxString> mItemNames;
    FbxArray<int> mItemCounts;
};

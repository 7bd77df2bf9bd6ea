/*
 * Keeps names and counts in two parallel lists that are filled, cleared and copied together, so
 * that one index reads a pair from both.
 */
#include "kit/core/FbxObjectStatistics.h"

bool FbxObjectStatistics::AddItem(const FbxString& pItemName, int pItemCount) {
    mItemNames.Add(pItemName);
    mItemCounts.Add(pItemCount);
    return true;
}

// The outputs stay untouched when the index is refused.
bool FbxObjectStatistics::GetItem(int pIndex, FbxString& pItemName, int& pItemCount) const {
    if (!mItemNames.IsValidIndex(pIndex)) return false;
    pItemName = mItemNames[pIndex];
    pItemCount = mItemCounts[pIndex];
    return true;
}

// Searches from the front, so the earliest of several equal names answers.
int FbxObjectStatistics::FindCount(const char* pItemName) const {
    for (int i = 0; i < mItemNames.GetCount(); ++i)
        if (mItemNames[i] == pItemName) return mItemCounts[i];
    return -1;
}

void FbxObjectStatistics::Reset() {
    mItemNames.Clear();
    mItemCounts.Clear();
}

void FbxObjectStatistics::CopyFrom(const FbxObjectStatistics& pOther) {
    mItemNames = pOther.mItemNames;
    mItemCounts = pOther.mItemCounts;
}

/*
 * Keeps names in the order they were added, with a hash index from object to position for lookup
 * by object.
 */
#include "fbxformat/common/FbxWriterV7ReferenceNames.h"

bool FbxWriterV7ReferenceNames::Add(const FbxObject* pObject, const char* pName) {
    if (!pObject || !pName) return false;
    // The size before the append is the position the new entry will take.
    const auto [at, added] = mIndex.emplace(pObject, mEntries.size());
    if (!added) return false;
    mEntries.emplace_back(pObject, pName);
    return true;
}

// The pointer is good until the next Add or Clear, since growing the vector may move the strings.
const char* FbxWriterV7ReferenceNames::Find(const FbxObject* pObject) const {
    const auto found = mIndex.find(pObject);
    return found == mIndex.end() ? nullptr : mEntries[found->second].second.c_str();
}

void FbxWriterV7ReferenceNames::Clear() {
    mEntries.clear();
    mIndex.clear();
}

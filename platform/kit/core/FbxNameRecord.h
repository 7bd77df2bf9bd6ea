// One object name on its way through a scene name codec: the name it
// started with, the name it has now, the name of what holds it, and the
// name space it belongs to.
#pragma once

#include "kit/core/FbxString.h"

class FbxNameRecord {
public:
    FbxNameRecord() = default;
    // Initial and current name both pName; no name space.
    explicit FbxNameRecord(const char* pName) : mInitialName(pName), mCurrentName(pName) {}

    const FbxString& InitialName() const { return mInitialName; }
    const FbxString& CurrentName() const { return mCurrentName; }
    void SetCurrentName(const FbxString& pName) { mCurrentName = pName; }
    const FbxString& ParentName() const { return mParentName; }
    void SetParentName(const FbxString& pName) { mParentName = pName; }
    const FbxString& NameSpace() const { return mNameSpace; }
    void SetNameSpace(const FbxString& pNameSpace) { mNameSpace = pNameSpace; }

private:
    FbxString mInitialName;
    FbxString mCurrentName;
    FbxString mParentName;
    FbxString mNameSpace;
};

// One take a file offers: its name, the name it gets in the scene, its
// comment and its time spans, and whether the import takes it.
#pragma once

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxString.h"
#include "kit/math/FbxTime.h"

class FbxTakeDescriptor {
    FBXKIT_ALLOCATED_CLASS
public:
    FbxTakeDescriptor() = default;
    explicit FbxTakeDescriptor(const char* pName) : mName(pName), mImportName(pName) {}

    FbxString mName;
    FbxString mImportName;
    FbxString mDescription;
    FbxTimeSpan mLocalTimeSpan;
    FbxTimeSpan mReferenceTimeSpan;
    // The host may clear it to leave the take out.
    bool mSelect = true;
};

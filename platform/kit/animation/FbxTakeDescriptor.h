// One take a file offers: its name, the name it gets in the scene, its
// comment and its time spans, and whether the import takes it.
#pragma once

#include <vector>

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
    // Where the import moves the take's keys: with kind 1 by the offset
    // itself, with any other kind so that the earliest key lands on it.
    FbxTime mImportOffset;
    int mImportOffsetType = 1;

    // The animation layers the file names for the take, and the current one.
    struct LayerEntry {
        FbxString mName;
        int mId = 0;
    };
    std::vector<LayerEntry> mLayerInfoList;
    int mCurrentLayer = -1;
};

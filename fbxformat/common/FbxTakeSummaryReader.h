#pragma once

// The take list a file's summary names ("Takes" with "Current" and one
// "Take" per take), read the same way by the FBX 6 and FBX 7 readers; the
// two differ only in which take files they agree to open and in what a
// missing "ReferenceTime" means.

#include "kit/core/FbxArray.h"
#include "kit/core/FbxString.h"

class FbxFieldContainer;
class FbxTakeDescriptor;

struct FbxTakeSummaryRules {
    // Whether a take's "FileName" may be opened beside the FBX file.
    bool (*mTakeFileAllowed)(const char* pName);
    // A missing "ReferenceTime" is an empty span (true) or the local one.
    bool mReferenceTimeDefaultsToZero;
};

// Reads the "Takes" field at the current level, when there is one, and
// appends a descriptor per take to pList (the caller owns them). Returns the
// name of the current take: "Current" when a take has that name, else the
// first take's, else empty.
// True for a bare file name, which alone the FBX 6 reader opens beside the
// FBX file as a take file.
bool IsBareTakeFileName(const char* pName);

FbxString ReadTakeSummaries(FbxFieldContainer& pContainer, FbxArray<FbxTakeDescriptor*>& pList,
                            const FbxTakeSummaryRules& pRules);

// "Properties" and "UserProperty" blocks of FBX 5 model blocks, and two
// small list helpers of the media and shape writers.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/FbxWriterV5.h"
#include "kit/scene/FbxNode.h"

bool FbxWriterV5::EmitProperties(FbxObject& pObject) { return true; }

void FbxWriterV5::EmitUserProperties(FbxNode& pNode) {}

int FbxWriterV5::FindNameIndex(const FbxArray<FbxString>& pNames, const char* pName) {
    for (int i = 0; i < pNames.GetCount(); ++i)
        if (pNames[i].Compare(pName ? pName : "") == 0) return i;
    return -1;
}

void FbxWriterV5::CollectChangedPoints(const FbxArray<FbxVector4>& pPointsA, const FbxArray<FbxVector4>& pPointsB,
                                       FbxArray<int>& pIndices) {
    const int count = pPointsA.GetCount() < pPointsB.GetCount() ? pPointsA.GetCount() : pPointsB.GetCount();
    for (int i = 0; i < count; ++i) {
        const FbxVector4& a = pPointsA[i];
        const FbxVector4& b = pPointsB[i];
        // A comparison with a NaN counts as a change.
        if (!(a[0] == b[0]) || !(a[1] == b[1]) || !(a[2] == b[2])) pIndices.Add(i);
    }
}

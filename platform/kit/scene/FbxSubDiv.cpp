/*
 * Records each level's mesh both as a pointer in the level list and as a source connection, and
 * hands a pointer out only while its connection exists. The list starts empty, so InitLevels has
 * to run before a mesh can be set.
 */
#include "kit/scene/FbxSubDiv.h"

FBXKIT_OBJECT_IMPLEMENT(FbxSubDiv, "Geometry", "Subdiv", "Geometry::")

FbxSubDiv::FbxSubDiv(FbxManager& pManager, const char* pName) : FbxGeometry(pManager, pName) {}

bool FbxSubDiv::InitLevels(int pLevelCount, EScheme pScheme, ETessPattern pPattern) {
    if (pLevelCount < 1) return false;
    for (FbxMesh* mesh : mLevels)
        if (mesh && IsConnectedSrcObject(mesh)) DisconnectSrcObject(mesh);
    mLevels.Clear();
    for (int i = 0; i < pLevelCount; ++i) mLevels.Add(nullptr);
    mScheme = pScheme;
    mPattern = pPattern;
    return true;
}

FbxMesh* FbxSubDiv::GetMesh(int pLevel) const {
    if (pLevel < 0 || pLevel >= mLevels.GetCount()) return nullptr;
    FbxMesh* mesh = mLevels[pLevel];
    // The link goes when the mesh is destroyed; the pointer alone would dangle.
    return mesh && IsConnectedSrcObject(mesh) ? mesh : nullptr;
}

bool FbxSubDiv::SetLevelMesh(int pLevel, FbxMesh* pMesh) {
    if (pLevel < 0 || pLevel >= mLevels.GetCount()) return false;
    FbxMesh* former = GetMesh(pLevel);
    // Stored before the scan, so a mesh at levels 0 and 2 keeps its connection when level 0
    // changes, and setting the same mesh again disconnects nothing.
    mLevels[pLevel] = pMesh;
    bool stillUsed = false;
    for (FbxMesh* mesh : mLevels) stillUsed = stillUsed || (former && mesh == former);
    if (former && !stillUsed) DisconnectSrcObject(former);
    if (pMesh && !IsConnectedSrcObject(pMesh)) ConnectSrcObject(pMesh);
    return true;
}

bool FbxSubDiv::SetBaseMesh(FbxMesh* pMesh) { return SetLevelMesh(0, pMesh); }

// Without levels the index is -1, which SetLevelMesh refuses.
bool FbxSubDiv::SetFinestMesh(FbxMesh* pMesh) { return SetLevelMesh(LevelCount() - 1, pMesh); }

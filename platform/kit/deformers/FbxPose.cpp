/*
 * Keeps a list of node and matrix pairs that refer to nodes without owning them. Each entry with a
 * node is matched by a destroying-event listener on that node, set through Watch by Add and
 * CopyFrom and removed by CopyFrom and the destructor. When a node is destroyed the callback only
 * nulls its entry, so the indices of the other entries do not shift.
 */
#include "kit/deformers/FbxPose.h"

#include "kit/scene/FbxNode.h"

FBXKIT_OBJECT_IMPLEMENT(FbxPose, "Pose", nullptr, "Pose::")

FbxPose::FbxPose(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

// The listeners carry this pose's address, so they must go before it does; entries already nulled
// have no node left to ask.
FbxPose::~FbxPose() {
    for (const Entry& entry : mEntries)
        if (entry.mNode) Watch(entry.mNode, false);
}

void FbxPose::Watch(FbxNode* pNode, bool pWatch) {
    if (pWatch)
        pNode->AddListener(FbxObject::eDestroyingEvent, &FbxPose::OnNodeDestroying, this);
    else
        pNode->RemoveListener(FbxObject::eDestroyingEvent, &FbxPose::OnNodeDestroying, this);
}

void FbxPose::OnNodeDestroying(void* pPose, int, const void* pNode) {
    for (Entry& entry : static_cast<FbxPose*>(pPose)->mEntries)
        if (entry.mNode == pNode) entry.mNode = nullptr;
}

int FbxPose::Find(const FbxNode* pNode) const {
    for (int i = 0; pNode && i < mEntries.GetCount(); ++i)
        if (mEntries[i].mNode == pNode) return i;
    return -1;
}

int FbxPose::Add(FbxNode* pNode, const FbxMatrix& pMatrix, bool pLocalMatrix, bool pMultipleBindPose) {
    if (!pNode) return -1;
    if (int existing = Find(pNode); existing >= 0) {
        Entry& entry = mEntries[existing];
        // An equal matrix gets past this test and still refreshes the local flag below.
        if (IsBindPose() && !pMultipleBindPose && !(entry.mMatrix == pMatrix)) return -1;
        entry.mMatrix = pMatrix;
        entry.mLocal = pLocalMatrix;
        return existing;
    }
    Watch(pNode, true);
    return mEntries.Add(Entry{pNode, pMatrix, pLocalMatrix});
}

FbxNode* FbxPose::GetNode(int pIndex) const { return mEntries.IsValidIndex(pIndex) ? mEntries[pIndex].mNode : nullptr; }

FbxMatrix& FbxPose::GetMatrix(int pIndex) {
    if (mEntries.IsValidIndex(pIndex)) return mEntries[pIndex].mMatrix;
    static FbxMatrix sFallback;
    // Callers share this one object, so it is reset here to drop whatever an earlier caller wrote
    // through the reference.
    return sFallback = FbxMatrix();
}

bool FbxPose::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxObject::CopyFrom(pSource)) return false;
    const FbxPose* source = FbxCast<FbxPose>(&pSource);
    if (!source) return true;
    while (!mEntries.IsEmpty()) {
        if (FbxNode* node = mEntries.GetLast().mNode) Watch(node, false);
        mEntries.RemoveLast();
    }
    mType[0] = source->mType[0];
    for (const Entry& entry : source->mEntries) {
        // Entries with a null node are copied too, which keeps indices equal to the source's.
        mEntries.Add(entry);
        if (entry.mNode) Watch(entry.mNode, true);
    }
    return true;
}

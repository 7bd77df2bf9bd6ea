// Poses: a bind pose ("b") or rest pose ("r") that pairs nodes with
// matrices. A node's entry forgets the node when the node is released.
#pragma once

#include "kit/math/FbxMatrix.h"
#include "kit/core/FbxObject.h"

class FbxNode;

class FbxPose : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxPose, FbxObject)
public:
    // "BindPose" or "RestPose".
    FbxString TypeNameText() const override { return IsBindPose() ? "BindPose" : "RestPose"; }
    // The kind and the entries (the same nodes, their matrices).
    bool CopyFrom(const FbxObject& pSource) override;
    // The type letter: "b" bind pose, "r" rest pose.
    void SetIsBindPose(bool pIsBindPose) { mType[0] = pIsBindPose ? 'b' : 'r'; }
    bool IsBindPose() const { return mType[0] == 'b'; }
    bool IsRestPose() const { return mType[0] == 'r'; }
    const char* GetTypeLetter() const { return mType; }

    // Adds an entry, or updates the node's entry when it has one and the
    // matrix is the same or several bind poses are allowed; answers the
    // entry's index, or -1 for a node with a different matrix in a bind
    // pose that allows only one.
    int Add(FbxNode* pNode, const FbxMatrix& pMatrix, bool pLocalMatrix = false, bool pMultipleBindPose = true);
    int GetCount() const { return mEntries.GetCount(); }
    // Null outside the entries, or when the entry's node is gone.
    FbxNode* GetNode(int pIndex) const;
    // The entry's matrix; outside the entries, a shared fallback that each
    // such call sets back to the identity.
    FbxMatrix& GetMatrix(int pIndex);
    bool IsLocalMatrix(int pIndex) const { return mEntries.IsValidIndex(pIndex) && mEntries[pIndex].mLocal; }
    // Index of the node's entry, or -1.
    int Find(const FbxNode* pNode) const;

protected:
    ~FbxPose() override;

private:
    struct Entry {
        FbxNode* mNode;
        FbxMatrix mMatrix;
        bool mLocal;
    };
    static void OnNodeDestroying(void* pPose, int pEventId, const void* pNode);
    void Watch(FbxNode* pNode, bool pWatch);

    char mType[2] = {'b', 0};
    FbxArray<Entry> mEntries;
};

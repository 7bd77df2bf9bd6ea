/*
 * Keeps the selected object as a source connection and the picked parts as index lists, which a
 * copy has to carry over itself.
 */
#include "kit/scene/FbxSelectionNode.h"

FBXKIT_OBJECT_IMPLEMENT(FbxSelectionNode, "SelectionNode", nullptr, "SelectionNode::")

FbxSelectionNode::FbxSelectionNode(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

bool FbxSelectionNode::SetSelectionObject(FbxObject* pObject) {
    // Dropping every source first puts the new object at source 0, where GetSelectionObject looks;
    // null only clears.
    DisconnectAllSrcObject();
    return !pObject || ConnectSrcObject(pObject);
}

FbxArray<int>* FbxSelectionNode::GetIndexArray(ESelectType pLevel) {
    switch (pLevel) {
    case eVertexLevel: return &mVertexIndexArray;
    case eEdgeLevel: return &mEdgeIndexArray;
    case eFaceLevel: return &mPolygonIndexArray;
    default: return nullptr;
    }
}

bool FbxSelectionNode::CopyFrom(const FbxObject& pSource) {
    if (!FbxObject::CopyFrom(pSource)) return false;
    // A source of another type still succeeds, with just the base part copied.
    if (const auto* other = FbxCast<FbxSelectionNode>(&pSource)) {
        mVertexIndexArray = other->mVertexIndexArray;
        mEdgeIndexArray = other->mEdgeIndexArray;
        mPolygonIndexArray = other->mPolygonIndexArray;
        mIsTheNodeInSet = other->mIsTheNodeInSet;
    }
    return true;
}

/*
 * Moves a selection node's picked vertices, edges and polygons between the object and the block
 * the caller has entered, and writes out the member list of a selection set. The three index lists
 * go through one helper for reading and one for writing, which open and close a field of their own
 * per list.
 */
#include "fbxformat/common/FbxSelectionNodeFields.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/scene/FbxSelectionNode.h"
#include "kit/scene/FbxSelectionSet.h"

namespace {

void AppendIndices(FbxFieldContainer& pContainer, const char* pField, FbxArray<int>& pTarget) {
    FbxFieldReadScope field(pContainer, pField);
    // An absent field leaves the list as it was, which matches PutIndices leaving out an empty
    // one.
    if (!field) return;
    // One integer value per index, or an array of them.
    if (pContainer.PeekValueType() == 'i') {
        int count = 0;
        const int* values = pContainer.NextIntArray(&count);
        // A null array adds nothing, whatever the count says.
        for (int i = 0; values && i < count; ++i) pTarget.Add(values[i]);
    } else {
        // The count is taken once, before the first value is consumed, so the loop does not depend
        // on how it shrinks.
        for (int left = pContainer.GetRemainingValueCount(); left > 0; --left) pTarget.Add(pContainer.NextInt());
    }
}

}  // namespace

void ReadSelectionNodeFields(FbxFieldContainer& c, FbxSelectionNode& pNode) {
    c.ReadStringField("Node", "");
    pNode.mIsTheNodeInSet = c.ReadBoolField("IsTheNodeInSet", false);
    AppendIndices(c, "VertexIndexArray", pNode.mVertexIndexArray);
    AppendIndices(c, "EdgeIndexArray", pNode.mEdgeIndexArray);
    AppendIndices(c, "PolygonIndexArray", pNode.mPolygonIndexArray);
}

namespace {

void PutIndices(FbxFieldContainer& pContainer, const char* pName, const FbxArray<int>& pIndices) {
    if (pIndices.GetCount() == 0) return;
    FbxFieldWriteScope field(pContainer, pName);
    for (int i = 0; i < pIndices.GetCount(); ++i) pContainer.PutInt(pIndices[i]);
}

}  // namespace

void WriteSelectionNodeFields(FbxFieldContainer& c, const FbxSelectionNode& pNode) {
    const FbxObject* picked = pNode.GetSrcObject(0);
    c.WriteStringField("Node", FbxString("Model::") + (picked ? picked->GetName() : pNode.GetName()));
    c.WriteBoolField("IsTheNodeInSet", pNode.mIsTheNodeInSet);
    PutIndices(c, "VertexIndexArray", pNode.mVertexIndexArray);
    PutIndices(c, "EdgeIndexArray", pNode.mEdgeIndexArray);
    PutIndices(c, "PolygonIndexArray", pNode.mPolygonIndexArray);
}

// Two passes give the order: sources mesh A, selection node S, mesh B are written as "NbMembers"
// 3, then "SelectionNode::S", "Model::A", "Model::B".
void WriteSelectionSetFields(FbxFieldContainer& c, const FbxSelectionSet& pSet) {
    const int count = pSet.GetSrcObjectCount();
    c.WriteIntField("NbMembers", count);
    for (int i = 0; i < count; ++i)
        if (const auto* node = FbxCast<FbxSelectionNode>(pSet.GetSrcObject(i)))
            c.WriteStringField("Member", FbxString("SelectionNode::") + node->GetName());
    for (int i = 0; i < count; ++i) {
        const FbxObject* member = pSet.GetSrcObject(i);
        if (member && !FbxCast<FbxSelectionNode>(member))
            c.WriteStringField("Member", FbxString("Model::") + member->GetName());
    }
}

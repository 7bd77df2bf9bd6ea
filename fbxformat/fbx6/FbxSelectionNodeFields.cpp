/*
 * Fills a selection node from its open record. The membership flag is overwritten, while the three
 * index lists go through one helper that accepts either storage form and only adds, so reading
 * twice into one node doubles its indexes. A missing index field leaves its list alone.
 */
#include "fbxformat/fbx6/FbxSelectionNodeFields.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/scene/FbxSelectionNode.h"

namespace {

void AppendIndices(FbxFieldContainer& pContainer, const char* pField, FbxArray<int>& pTarget) {
    if (!pContainer.FindField(pField)) return;
    // One integer value per index, or an array of them.
    if (pContainer.PeekValueType() == 'i') {
        int count = 0;
        const int* values = pContainer.TakeIntArray(&count);
        // A null array adds nothing, whatever the count says.
        for (int i = 0; values && i < count; ++i) pTarget.Add(values[i]);
    } else {
        for (int left = pContainer.GetRemainingValueCount(); left > 0; --left) pTarget.Add(pContainer.TakeInt());
    }
    pContainer.CloseField();
}

}  // namespace

void ReadSelectionNodeFields(FbxFieldContainer& c, FbxSelectionNode& pNode) {
    c.ReadStringField("Node", "");
    pNode.mIsTheNodeInSet = c.ReadBoolField("IsTheNodeInSet", false);
    AppendIndices(c, "VertexIndexArray", pNode.mVertexIndexArray);
    AppendIndices(c, "EdgeIndexArray", pNode.mEdgeIndexArray);
    AppendIndices(c, "PolygonIndexArray", pNode.mPolygonIndexArray);
}

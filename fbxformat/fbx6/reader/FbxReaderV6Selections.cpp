// Selection nodes of an FBX 6 file. The node they select and the members of
// selection sets come from "Connections", not from these blocks.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/common/FbxSelectionNodeFields.h"
#include "kit/core/FbxDocument.h"
#include "kit/scene/FbxSelectionNode.h"

bool FbxReaderV6::ReadSelectionNodeRow(const ObjectHeader& pHeader) {
    auto* node = FbxCast<FbxSelectionNode>(CreateObject(FbxSelectionNode::ClassId, pHeader));
    if (!node) return true;
    ParseSelectionNode(*node);
    Record(node, pHeader);
    return true;
}

bool FbxReaderV6::ParseSelectionNode(FbxSelectionNode& pNode) {
    Active()->ReadIntField("SelectionNode", 100);
    ParseObjectProperties(&pNode, true);
    ReadSelectionNodeFields(*Active(), pNode);
    return true;
}

#pragma once

// The fields of a selection node's record after its property block, in the
// same form in FBX 6 and FBX 7 files.

class FbxFieldContainer;
class FbxSelectionNode;

// "Node" (read and passed over: the selected object comes from the links),
// "IsTheNodeInSet", and the vertex, edge and polygon indexes, appended to
// what the lists hold already.
void ReadSelectionNodeFields(FbxFieldContainer& pContainer, FbxSelectionNode& pNode);

#pragma once

// The fields of a selection node's record after its property block, in the
// same form in FBX 6 and FBX 7 files.

class FbxFieldContainer;
class FbxSelectionNode;

// "Node" (read and passed over: the selected object comes from the links),
// "IsTheNodeInSet", and the vertex, edge and polygon indexes, appended to
// what the lists hold already.
void ReadSelectionNodeFields(FbxFieldContainer& pContainer, FbxSelectionNode& pNode);

class FbxSelectionSet;

// The same fields written: "Node" names the first source (or the selection
// node itself) with the "Model::" prefix; empty index lists are left out.
void WriteSelectionNodeFields(FbxFieldContainer& pContainer, const FbxSelectionNode& pNode);

// "NbMembers" and one "Member" per source: the selection nodes first, then
// every other source, always with the "Model::" prefix.
void WriteSelectionSetFields(FbxFieldContainer& pContainer, const FbxSelectionSet& pSet);

#pragma once

// The fields a "Model" record carries before its properties, in the same
// form in FBX 6 and FBX 7 files.

class FbxFieldContainer;
class FbxNode;

// Reads "Version" (older versions mark the node's inherit type as legacy),
// "Hidden", "Shading", "Culling" and the target rotations from the model's
// block onto pNode.
void ReadModelFields(FbxFieldContainer& pContainer, FbxNode& pNode);

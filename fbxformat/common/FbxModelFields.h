#pragma once

// The fields a "Model" record carries before its properties, in the same
// form in FBX 6 and FBX 7 files.

#include "kit/scene/FbxNode.h"

class FbxFieldContainer;

// Reads "Version" (older versions mark the node's inherit type as legacy),
// "Hidden", "Shading", "Culling" and the target rotations from the model's
// block onto pNode.
void ReadModelFields(FbxFieldContainer& pContainer, FbxNode& pNode);

// The "Shading" letter of a mode; 0 for a mode that has none (no field).
char ModelShadingLetter(FbxNode::EShadingMode pMode);
// The "Culling" text of a culling type; "CullingOff" for any unknown code.
const char* ModelCullingText(FbxNode::ECullingType pType);

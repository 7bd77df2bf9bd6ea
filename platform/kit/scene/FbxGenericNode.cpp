/*
 * Implements an object class that adds nothing to its base.
 */
#include "kit/scene/FbxGenericNode.h"

FBXKIT_OBJECT_IMPLEMENT(FbxGenericNode, "GenericNode", nullptr, "GenericNode::")

FbxGenericNode::FbxGenericNode(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

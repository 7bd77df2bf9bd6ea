/*
 * Gives each node attribute a Color property starting at 0.8 grey, and finds the nodes that use it
 * through its destination connections, since the attribute is their source object.
 */
#include "kit/scene/FbxNodeAttribute.h"

#include "kit/scene/FbxNode.h"

FBXKIT_OBJECT_IMPLEMENT(FbxNodeAttribute, "NodeAttribute", nullptr, "NodeAttribute::")

const char* FbxNodeAttribute::sColor = "Color";
const FbxDouble3 FbxNodeAttribute::sDefaultColor(0.8, 0.8, 0.8);

FbxNodeAttribute::FbxNodeAttribute(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    Color.StaticInit(this, sColor, FbxColor3DT, sDefaultColor);
}

int FbxNodeAttribute::GetNodeCount() const { return GetDstObjectCount<FbxNode>(); }

FbxNode* FbxNodeAttribute::GetNode(int pIndex) const { return GetDstObject<FbxNode>(pIndex); }

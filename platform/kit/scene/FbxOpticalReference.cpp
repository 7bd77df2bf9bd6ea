/*
 * Registers the optical reference class, whose constructor only hands manager and name on.
 */
#include "kit/scene/FbxOpticalReference.h"

FBXKIT_OBJECT_IMPLEMENT(FbxOpticalReference, "NodeAttribute", "Optical", "NodeAttribute::")

FbxOpticalReference::FbxOpticalReference(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {}

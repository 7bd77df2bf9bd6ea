/*
 * Registers the cached effect class; its constructor only forwards to the base attribute.
 */
#include "kit/scene/FbxCachedEffect.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCachedEffect, "NodeAttribute", "CachedEffect", "NodeAttribute::")

FbxCachedEffect::FbxCachedEffect(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {}

// A cached effect: a node attribute whose content (particles, fluids, ...)
// plays back from a cache connected to it.
#pragma once

#include "kit/scene/FbxNodeAttribute.h"

class FbxCachedEffect : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxCachedEffect, FbxNodeAttribute)
public:
    EType GetAttributeType() const override { return eCachedEffect; }
};

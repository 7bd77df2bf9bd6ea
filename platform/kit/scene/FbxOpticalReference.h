// An optical reference: the node that a set of optical markers is measured
// against. It carries nothing beyond what every node attribute has.
#pragma once

#include "kit/scene/FbxNodeAttribute.h"

class FbxOpticalReference : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxOpticalReference, FbxNodeAttribute)
public:
    EType GetAttributeType() const override { return eOpticalReference; }
};

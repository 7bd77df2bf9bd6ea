// A shading implementation: how a material is rendered by one rendering API
// and shading language. Objects hold theirs as source objects.
#pragma once

#include "kit/FbxObject.h"

class FbxImplementation : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxImplementation, FbxObject)
public:
    FbxPropertyString RenderAPI;
    FbxPropertyString RenderAPIVersion;
    FbxPropertyString Language;
    FbxPropertyString LanguageVersion;
};

// Metadata attached to other objects: free properties that describe the
// objects it is connected to.
#pragma once

#include "kit/core/FbxObject.h"

class FbxObjectMetaData : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxObjectMetaData, FbxObject)
};

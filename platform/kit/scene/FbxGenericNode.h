// A node of a generic graph that other programs keep in scenes: it holds
// nothing but its properties, and a file's object of this kind reads back
// as one.
#pragma once

#include "kit/core/FbxObject.h"

class FbxGenericNode : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxGenericNode, FbxObject)
};

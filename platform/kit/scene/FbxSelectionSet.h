// A named selection of objects and of parts of geometry: a collection whose
// members are the objects and the selection nodes that pick the parts.
#pragma once

#include "kit/core/FbxCollection.h"

class FbxSelectionSet : public FbxCollection {
    FBXKIT_OBJECT_DECLARE(FbxSelectionSet, FbxCollection)
public:
    FbxPropertyString SelectionSetAnnotation;
};

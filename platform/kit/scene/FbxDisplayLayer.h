// Exclusive collections, where an object belongs to at most one collection
// of a kind, and display layers, the kind that groups nodes for showing,
// freezing and colouring them together.
#pragma once

#include "kit/core/FbxCollection.h"

class FbxCollectionExclusive : public FbxCollection {
    FBXKIT_OBJECT_DECLARE(FbxCollectionExclusive, FbxCollection)
public:
    // Leaves the other collections of this kind the object was in.
    bool AddMember(FbxObject* pMember) override;
};

class FbxDisplayLayer : public FbxCollectionExclusive {
    FBXKIT_OBJECT_DECLARE(FbxDisplayLayer, FbxCollectionExclusive)
public:
    FbxPropertyDouble3 Color;
    FbxPropertyBool Show;
    FbxPropertyBool Freeze;
    FbxPropertyBool LODBox;
};

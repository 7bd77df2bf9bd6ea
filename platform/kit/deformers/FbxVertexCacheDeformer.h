// A deformer that plays geometry from a point cache: the cache is its one
// source object, the channel names the cached data it takes.
#pragma once

#include "kit/core/FbxProperty.h"
#include "kit/deformers/FbxDeformer.h"

class FbxCache;

class FbxVertexCacheDeformer : public FbxDeformer {
    FBXKIT_OBJECT_DECLARE(FbxVertexCacheDeformer, FbxDeformer)
public:
    EDeformerType GetDeformerType() const override { return eVertexCache; }

    enum ECacheChannelType : int {
        ePositions = 0,
        eNormals = 1,
        eUVs = 2,
        eTangents = 3,
        eBinormals = 4,
        eUserDefined = 5
    };

    FbxPropertyT<FbxBool> Active;
    FbxPropertyString Channel;
    FbxPropertyString CacheSet;
    FbxPropertyT<FbxInt> Type;

    void SetCache(FbxCache* pCache);
    FbxCache* GetCache() const;
};

/*
 * Registers the cache object and the vertex cache deformer, gives their properties names and
 * defaults, and links the two. The deformer keeps no pointer to its cache: SetCache and GetCache
 * work on its source connections.
 */
#include "kit/deformers/FbxCache.h"

#include "kit/deformers/FbxVertexCacheDeformer.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCache, "Cache", nullptr, "Cache::")
FBXKIT_OBJECT_IMPLEMENT(FbxVertexCacheDeformer, "Deformer", "VertexCacheDeformer", "Deformer::")

FbxCache::FbxCache(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    CacheFileName.StaticInit(this, "CacheFileName", FbxStringDT, FbxString());
    CacheAbsoluteFileName.StaticInit(this, "CacheAbsoluteFileName", FbxStringDT, FbxString());
    CacheFileType.StaticInit(this, "CacheFileType", FbxEnumDT, 0);
}

// Both names are overwritten on each call; a null one is stored as empty.
void FbxCache::SetCacheFileName(const char* pRelativeFileName, const char* pAbsoluteFileName) {
    CacheFileName.Set(FbxString(pRelativeFileName ? pRelativeFileName : ""));
    CacheAbsoluteFileName.Set(FbxString(pAbsoluteFileName ? pAbsoluteFileName : ""));
}

void FbxCache::GetCacheFileName(FbxString& pRelativeFileName, FbxString& pAbsoluteFileName) const {
    pRelativeFileName = CacheFileName.Get();
    pAbsoluteFileName = CacheAbsoluteFileName.Get();
}

FbxVertexCacheDeformer::FbxVertexCacheDeformer(FbxManager& pManager, const char* pName) : FbxDeformer(pManager, pName) {
    Active.StaticInit(this, "Active", FbxBoolDT, false);
    Channel.StaticInit(this, "ChannelName", FbxStringDT, FbxString());
    CacheSet.StaticInit(this, "CacheSet", FbxStringDT, FbxString());
    Type.StaticInit(this, "ChannelType", FbxEnumDT, 0);
}

void FbxVertexCacheDeformer::SetCache(FbxCache* pCache) {
    // Detaches all connected caches first, since GetCache reports only the first. If a disconnect
    // fails the loop must stop, or it would keep finding the same cache. A null pCache therefore
    // just detaches.
    while (FbxCache* old = GetCache())
        if (!DisconnectSrcObject(old)) break;
    if (pCache) ConnectSrcObject(pCache);
}

FbxCache* FbxVertexCacheDeformer::GetCache() const { return GetSrcObject<FbxCache>(0); }

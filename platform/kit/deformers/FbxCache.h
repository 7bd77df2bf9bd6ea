// A point cache on disk: the file named relative to the scene's file and
// absolutely, and the form its data take.
#pragma once

#include "kit/core/FbxObject.h"
#include "kit/core/FbxProperty.h"

class FbxCache : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxCache, FbxObject)
public:
    enum EFileFormat : int { eUnknownFileFormat = 0, eMaxPointCacheV2 = 1, eMayaCache = 2, eAlembic = 3 };

    FbxPropertyString CacheFileName;
    FbxPropertyString CacheAbsoluteFileName;
    FbxPropertyT<FbxInt> CacheFileType;

    void SetCacheFileName(const char* pRelativeFileName, const char* pAbsoluteFileName);
    void GetCacheFileName(FbxString& pRelativeFileName, FbxString& pAbsoluteFileName) const;
    void SetCacheFileFormat(EFileFormat pFormat) { CacheFileType.Set(pFormat); }
    EFileFormat GetCacheFileFormat() const { return static_cast<EFileFormat>(CacheFileType.Get()); }
};

/*
 * Implements the metadata class through the kit's macro, adding nothing to FbxObject's
 * construction.
 */
#include "kit/core/FbxObjectMetaData.h"

FBXKIT_OBJECT_IMPLEMENT(FbxObjectMetaData, "ObjectMetaData", nullptr, "ObjectMetaData::")

FbxObjectMetaData::FbxObjectMetaData(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

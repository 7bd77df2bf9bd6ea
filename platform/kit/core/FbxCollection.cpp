/*
 * Empties a collection by cutting all its source-object links; membership is nothing but those
 * links.
 */
#include "kit/core/FbxCollection.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCollection, "Collection", nullptr, "Collection::")

FbxCollection::FbxCollection(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

void FbxCollection::Clear() { DisconnectAllSrcObject(); }

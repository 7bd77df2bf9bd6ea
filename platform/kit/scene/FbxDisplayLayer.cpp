/*
 * Sets up display layers and the exclusive membership they inherit: joining one collection first
 * takes the object out of the others of the same class.
 */
#include "kit/scene/FbxDisplayLayer.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCollectionExclusive, "CollectionExclusive", nullptr, "CollectionExclusive::")
FBXKIT_OBJECT_IMPLEMENT(FbxDisplayLayer, "CollectionExclusive", "DisplayLayer", "DisplayLayer::")

FbxCollectionExclusive::FbxCollectionExclusive(FbxManager& pManager, const char* pName)
    : FbxCollection(pManager, pName) {}

bool FbxCollectionExclusive::AddMember(FbxObject* pMember) {
    if (!pMember) return false;
    // Class ids are compared for equality, so collections of another class, even a derived one,
    // keep the object.
    const FbxClassId kind = GetClassId();
    // Counting down keeps the indices still to be visited valid while disconnecting shortens the
    // list.
    for (int i = pMember->GetDstObjectCount() - 1; i >= 0; --i) {
        FbxObject* other = pMember->GetDstObject(i);
        if (other != this && other && other->GetClassId() == kind) other->DisconnectSrcObject(pMember);
    }
    return FbxCollection::AddMember(pMember);
}

FbxDisplayLayer::FbxDisplayLayer(FbxManager& pManager, const char* pName) : FbxCollectionExclusive(pManager, pName) {
    Color.StaticInit(this, "Color", FbxColor3DT, FbxDouble3(0.8, 0.8, 0.8));
    Show.StaticInit(this, "Show", FbxBoolDT, true);
    Freeze.StaticInit(this, "Freeze", FbxBoolDT, false);
    LODBox.StaticInit(this, "LODBox", FbxBoolDT, false);
}

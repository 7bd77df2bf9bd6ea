/*
 * Keeps the links between objects, each held twice: in the source list of one end and the
 * destination list of the other. Connecting and disconnecting change both lists, so the destructor
 * can unhook an object from either side before it leaves its manager.
 */
#include "kit/FbxObject.h"

#include "kit/FbxManager.h"

const FbxClassIdInfo FbxObject::ClassInfo{"FbxObject", nullptr, &FbxConstructObject<FbxObject>, nullptr, nullptr, nullptr, nullptr};
const FbxClassId FbxObject::ClassId{&FbxObject::ClassInfo};

FbxObject* FbxObject::Create(FbxManager* pManager, const char* pName) { return FbxCreateObject<FbxObject>(pManager, pName); }
FbxObject* FbxObject::Create(FbxObject* pContainer, const char* pName) { return FbxCreateObjectIn<FbxObject>(pContainer, pName); }

FbxObject::FbxObject(FbxManager& pManager, const char* pName) : mManager(&pManager), mName(pName), mInitialName(pName) {
    pManager.RegisterObject(this);
}

FbxObject::~FbxObject() {
    DisconnectAllSrcObject();
    DisconnectAllDstObject();
    if (mManager) mManager->UnregisterObject(this);
}

void FbxObject::Destroy(bool pRecursive) {
    if (pRecursive) {
        // The list shrinks on each pass, so index 0 is the next source. A source that also feeds
        // another object is destroyed all the same.
        while (FbxObject* source = GetSrcObject(0)) {
            DisconnectSrcObject(source);
            source->Destroy(true);
        }
    }
    delete this;
}

bool FbxObject::ConnectSrcObject(FbxObject* pObject) {
    if (!pObject || pObject == this) return false;
    if (mSrcObjects.Find(pObject) < 0) mSrcObjects.Add(pObject);
    if (pObject->mDstObjects.Find(this) < 0) pObject->mDstObjects.Add(this);
    return true;
}

bool FbxObject::DisconnectSrcObject(FbxObject* pObject) {
    if (!pObject || !mSrcObjects.RemoveIt(pObject)) return false;
    pObject->mDstObjects.RemoveIt(this);
    return true;
}

void FbxObject::DisconnectAllSrcObject() {
    while (!mSrcObjects.IsEmpty()) DisconnectSrcObject(mSrcObjects.GetLast());
}

void FbxObject::DisconnectAllDstObject() {
    while (!mDstObjects.IsEmpty()) mDstObjects.GetLast()->DisconnectSrcObject(this);
}

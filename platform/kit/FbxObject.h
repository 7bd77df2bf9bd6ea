// Root of the kit's object model. Every object is one block of the kit
// allocator, created through its class's Create and released through Destroy;
// single inheritance keeps a derived object and all its bases at one address.
#pragma once

#include "kit/FbxAlloc.h"
#include "kit/FbxArray.h"
#include "kit/FbxClassId.h"
#include "kit/FbxEmitter.h"
#include "kit/FbxString.h"

class FbxManager;

class FbxObject : public FbxEmitter {
    FBXKIT_ALLOCATED_CLASS
public:
    static const FbxClassIdInfo ClassInfo;
    static const FbxClassId ClassId;
    virtual FbxClassId GetClassId() const { return ClassId; }
    static FbxObject* Create(FbxManager* pManager, const char* pName);
    static FbxObject* Create(FbxObject* pContainer, const char* pName);

    // Releases the object; with pRecursive, its source objects go first.
    virtual void Destroy(bool pRecursive = false);

    bool Is(const FbxClassId& pClassId) const { return GetClassId().Is(pClassId); }
    template <class T>
    bool Is() const { return Is(T::ClassId); }

    FbxManager* GetFbxManager() const { return mManager; }

    const char* GetName() const { return mName.Buffer(); }
    void SetName(const char* pName) { mName = pName; }
    const char* GetInitialName() const { return mInitialName.Buffer(); }
    void SetInitialName(const char* pName) { mInitialName = pName; }

    // Object-to-object connections: a source object feeds a destination.
    bool ConnectSrcObject(FbxObject* pObject);
    bool DisconnectSrcObject(FbxObject* pObject);
    bool IsConnectedSrcObject(const FbxObject* pObject) const { return mSrcObjects.Find(const_cast<FbxObject*>(pObject)) >= 0; }
    int GetSrcObjectCount() const { return mSrcObjects.GetCount(); }
    FbxObject* GetSrcObject(int pIndex = 0) const { return mSrcObjects.IsValidIndex(pIndex) ? mSrcObjects[pIndex] : nullptr; }
    int GetDstObjectCount() const { return mDstObjects.GetCount(); }
    FbxObject* GetDstObject(int pIndex = 0) const { return mDstObjects.IsValidIndex(pIndex) ? mDstObjects[pIndex] : nullptr; }
    void DisconnectAllSrcObject();
    void DisconnectAllDstObject();

protected:
    template <class>
    friend FbxObject* FbxConstructObject(FbxManager&, const char*);
    FbxObject(FbxManager& pManager, const char* pName);
    virtual ~FbxObject();

private:
    friend class FbxManager;
    FbxManager* mManager;
    FbxObject* mPrevInManager = nullptr;
    FbxObject* mNextInManager = nullptr;
    FbxString mName;
    FbxString mInitialName;
    FbxArray<FbxObject*> mSrcObjects;
    FbxArray<FbxObject*> mDstObjects;
};

// Constructs a T in the manager; null when there is no manager.
template <class T>
T* FbxCreateObject(FbxManager* pManager, const char* pName);

// Constructs a T in the container's manager and connects it to the container.
template <class T>
T* FbxCreateObjectIn(FbxObject* pContainer, const char* pName) {
    if (!pContainer || !pContainer->GetFbxManager()) return nullptr;
    T* object = FbxCreateObject<T>(pContainer->GetFbxManager(), pName);
    pContainer->ConnectSrcObject(object);
    return object;
}

template <class T>
FbxObject* FbxConstructObject(FbxManager& pManager, const char* pName) {
    return new T(pManager, pName);
}

template <class T>
T* FbxCreateObject(FbxManager* pManager, const char* pName) {
    if (!pManager) return nullptr;
    return static_cast<T*>(T::ClassId.Create(*pManager, pName));
}

// Typed look-up up the class chain, as kit code writes it.
template <class T>
T* FbxCast(FbxObject* pObject) {
    return pObject && pObject->Is(T::ClassId) ? static_cast<T*>(pObject) : nullptr;
}
template <class T>
const T* FbxCast(const FbxObject* pObject) {
    return pObject && pObject->Is(T::ClassId) ? static_cast<const T*>(pObject) : nullptr;
}

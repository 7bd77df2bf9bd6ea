// A collection: an object whose members are its source objects.
#pragma once

#include "kit/core/FbxObject.h"

class FbxCollection : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxCollection, FbxObject)
public:
    // Lets every member go (the members themselves stay).
    virtual void Clear();
    virtual bool AddMember(FbxObject* pMember) { return ConnectSrcObject(pMember); }
    virtual bool RemoveMember(FbxObject* pMember) { return DisconnectSrcObject(pMember); }
    virtual bool IsMember(const FbxObject* pMember) const { return IsConnectedSrcObject(pMember); }

    int GetMemberCount() const { return GetSrcObjectCount(); }
    FbxObject* GetMember(int pIndex = 0) const { return GetSrcObject(pIndex); }
    // Members of a class or derived from it.
    int GetMemberCount(const FbxClassId& pClassId) const { return GetSrcObjectCount(pClassId); }
    FbxObject* GetMember(const FbxClassId& pClassId, int pIndex = 0) const { return GetSrcObject(pClassId, pIndex); }
    template <class T>
    int GetMemberCount() const { return GetSrcObjectCount(T::ClassId); }
    template <class T>
    T* GetMember(int pIndex = 0) const { return static_cast<T*>(GetSrcObject(T::ClassId, pIndex)); }
};

// The kit's manager: owns every object created in it and destroys them with
// itself. It is one block of the kit allocator, like every object.
#pragma once

#include "kit/FbxAlloc.h"
#include "kit/FbxArray.h"
#include "kit/FbxClassId.h"
#include "kit/FbxDataType.h"

class FbxObject;
class FbxPropertyStore;

class FbxManager {
    FBXKIT_ALLOCATED_CLASS
public:
    static FbxManager* Create();
    // Destroys every object of the manager, newest first, then the manager.
    virtual void Destroy();

    static const char* GetVersion(bool pFull = true);
    static void GetFileFormatVersion(int& pMajor, int& pMinor, int& pRevision);

    int GetObjectCount() const { return mObjectCount; }
    // Objects in creation order.
    FbxObject* GetObject(int pIndex) const;

    // Called by FbxObject's constructor and destructor.
    void RegisterObject(FbxObject* pObject);
    void UnregisterObject(FbxObject* pObject);

    // Class templates (see FbxObject): one property store per class, owned
    // by the manager and released after its objects.
    FbxPropertyStore* GetClassRootStore(const FbxClassId& pClassId) const;
    FbxPropertyStore* AddClassRootStore(const FbxClassId& pClassId, FbxPropertyStore* pStore);

    // The data type of a registered name or of a name files use for it.
    FbxDataType LookupDataType(const char* pName) const { return FbxLookupDataType(pName); }

protected:
    FbxManager() = default;
    virtual ~FbxManager();

private:
    FbxObject* mFirstObject = nullptr;
    FbxObject* mLastObject = nullptr;
    int mObjectCount = 0;
    struct ClassRoot {
        const FbxClassIdInfo* mClass;
        FbxPropertyStore* mStore;
    };
    FbxArray<ClassRoot> mClassRoots;
};

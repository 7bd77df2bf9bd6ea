// The kit's manager: owns every object created in it and destroys them with
// itself. It is one block of the kit allocator, like every object.
#pragma once

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxClassId.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxEmitter.h"

class FbxAnimEvaluator;
class FbxObject;
class FbxPropertyStore;
class FbxIOPluginRegistry;
class FbxIOSettings;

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

    // The file formats this manager can read and write; lives as long as the manager.
    FbxIOPluginRegistry* GetIOPluginRegistry() const { return mIOPluginRegistry; }
    // The settings importers and exporters use when given none.
    FbxIOSettings* GetIOSettings() const { return mIOSettings; }
    void SetIOSettings(FbxIOSettings* pIOSettings) { mIOSettings = pIOSettings; }

    // Manager-wide events (an import or export beginning or ending): each
    // event type carries its id as Event::Id.
    FbxEmitter& GetEventEmitter() { return mEvents; }
    template <class Event>
    void BroadcastEvent(const Event& pEvent) const { mEvents.Emit(Event::Id, &pEvent); }

    // Called by FbxObject's constructor and destructor.
    void RegisterObject(FbxObject* pObject);
    void UnregisterObject(FbxObject* pObject);

    // Class templates (see FbxObject): one property store per class, owned
    // by the manager and released after its objects.
    FbxPropertyStore* GetClassRootStore(const FbxClassId& pClassId) const;
    FbxPropertyStore* AddClassRootStore(const FbxClassId& pClassId, FbxPropertyStore* pStore);

    // Evaluates nodes and properties that belong to no scene; made on first use.
    FbxAnimEvaluator* GetDefaultAnimationEvaluator();

    // The data type of a registered name or of a name files use for it.
    FbxDataType LookupDataType(const char* pName) const { return FbxLookupDataType(pName); }

protected:
    FbxManager();
    virtual ~FbxManager();

private:
    FbxIOPluginRegistry* mIOPluginRegistry = nullptr;
    FbxIOSettings* mIOSettings = nullptr;
    FbxEmitter mEvents;
    FbxAnimEvaluator* mDefaultEvaluator = nullptr;
    FbxObject* mFirstObject = nullptr;
    FbxObject* mLastObject = nullptr;
    int mObjectCount = 0;
    struct ClassRoot {
        const FbxClassIdInfo* mClass;
        FbxPropertyStore* mStore;
    };
    FbxArray<ClassRoot> mClassRoots;
};

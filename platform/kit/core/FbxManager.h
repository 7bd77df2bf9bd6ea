// The kit's manager: owns every object created in it and destroys them with
// itself. It is one block of the kit allocator, like every object.
#pragma once

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxClassId.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxEmitter.h"
#include "kit/core/FbxProperty.h"
#include "kit/core/FbxString.h"

#include <string_view>
#include <unordered_map>

class FbxAnimEvaluator;
class FbxDocument;
class FbxObject;
class FbxPropertyStore;
struct FbxClassLayout;
class FbxIOPluginRegistry;
class FbxIOSettings;
class FbxReferenceManager;
class FbxSceneReference;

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

    // The documents (scenes and libraries included) among the objects, in
    // creation order. Each call walks the objects: callers that visit every
    // document take them all at once with GetDocuments.
    int GetDocumentCount() const;
    FbxDocument* GetDocument(int pIndex) const;
    FbxArray<FbxDocument*> GetDocuments() const;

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

    // Called by FbxObject's constructor and destructor. An object taken out
    // of the list (a template an importer keeps aside) keeps its manager, so
    // it can still make properties and clones; it must be destroyed before
    // the manager.
    void RegisterObject(FbxObject* pObject);
    void UnregisterObject(FbxObject* pObject);

    // Class registry: the compiled classes and this manager's runtime classes.
    // The class registered under a name, or the null tag.
    FbxClassId FindClassTag(const char* pClassName) const;
    // The class registered for a file type and sub-type (both matched exactly),
    // this manager's runtime classes first; the null tag when none.
    FbxClassId FindClassTagByFbxType(const char* pFbxType, const char* pFbxSubType) const;
    // Registers a class known only at run time: its objects are built by
    // pConstruct (the parent's constructor when null) and answer the new class
    // from GetClassTag, with their own class template. Files name its objects
    // pFbxType / pFbxSubType. A name already registered answers that class;
    // an empty name or an invalid parent, the null tag.
    FbxClassId RegisterRuntimeClass(const char* pClassName, const FbxClassId& pParent, FbxObjectConstructor pConstruct,
                                    const char* pFbxType, const char* pFbxSubType);
    FbxClassId RegisterRuntimeClass(const char* pClassName, const FbxClassId& pParent, const char* pFbxType,
                                    const char* pFbxSubType) {
        return RegisterRuntimeClass(pClassName, pParent, nullptr, pFbxType, pFbxSubType);
    }
    int GetRuntimeClassCount() const { return mRuntimeClasses.GetCount(); }
    // A new object of the class (null when it cannot be made), connected to
    // pContainer when one is given.
    FbxObject* CreateObjectByClassTag(const FbxClassId& pClassId, const char* pName, FbxObject* pContainer = nullptr);

    // Class templates (see FbxObject): one property store per class, owned
    // by the manager and released after its objects.
    FbxPropertyStore* GetClassRootStore(const FbxClassId& pClassId) const;
    // pLayout (may be null): the class's declared properties, laid out for
    // the objects made after the template; kept and released with it.
    FbxPropertyStore* AddClassRootStore(const FbxClassId& pClassId, FbxPropertyStore* pStore,
                                        FbxClassLayout* pLayout = nullptr);
    const FbxClassLayout* GetClassLayout(const FbxClassId& pClassId) const;
    // The root of a class's template values in this manager (the class's
    // own, not a parent's); invalid until an object of the class was made here.
    FbxProperty GetClassRootProperty(const FbxClassId& pClassId) const {
        FbxPropertyStore* root = GetClassRootStore(pClassId);
        return root ? FbxProperty(root, 0) : FbxProperty();
    }

    // The references to other scene files made in this manager, in the order
    // added; a reference leaves the list when it is destroyed. Adding one
    // twice (or null) is refused.
    bool AddSceneReference(FbxSceneReference* pReference);
    void RemoveSceneReference(FbxSceneReference* pReference);
    int GetSceneReferenceCount() const { return mSceneReferences.GetCount(); }
    FbxSceneReference* GetSceneReference(int pIndex) const;

    // The folders of named projects that readers lend the files they read.
    FbxReferenceManager& GetReferenceManager();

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
    FbxArray<FbxSceneReference*> mSceneReferences;
    FbxReferenceManager* mReferenceManager = nullptr;
    FbxObject* mFirstObject = nullptr;
    FbxObject* mLastObject = nullptr;
    int mObjectCount = 0;
    // Nodes of the manager carrying the older inherit-type mark: with none,
    // the correction that consumes the marks has nothing to walk for.
    friend class FbxNode;
    int mLegacyInheritTypeMarks = 0;
    struct ClassRoot {
        FbxPropertyStore* mStore;
        FbxClassLayout* mLayout;
    };
    using ClassRootMap = std::unordered_map<const FbxClassIdInfo*, ClassRoot, std::hash<const FbxClassIdInfo*>,
                                            std::equal_to<>, FbxAllocator<std::pair<const FbxClassIdInfo* const, ClassRoot>>>;
    ClassRootMap mClassRoots;
    // Runtime classes by name and by file type and sub-type.
    using NameMap = std::unordered_map<std::string_view, FbxClassId, std::hash<std::string_view>, std::equal_to<>,
                                       FbxAllocator<std::pair<const std::string_view, FbxClassId>>>;
    NameMap mRuntimeByName;
    using TypeKey = std::pair<std::string_view, std::string_view>;
    struct TypeKeyHash {
        size_t operator()(const TypeKey& pKey) const noexcept {
            return std::hash<std::string_view>()(pKey.first) * 31u ^ std::hash<std::string_view>()(pKey.second);
        }
    };
    using TypeMap = std::unordered_map<TypeKey, FbxClassId, TypeKeyHash, std::equal_to<>,
                                       FbxAllocator<std::pair<const TypeKey, FbxClassId>>>;
    TypeMap mRuntimeByType;
    struct RuntimeClass;
    FbxArray<RuntimeClass*> mRuntimeClasses;
};

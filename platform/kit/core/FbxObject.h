// Root of the kit's object model. Every object is one block of the kit
// allocator, created through its class's Create and released through Destroy;
// single inheritance keeps a derived object and all its bases at one address.
//
// An object holds a tree of properties under RootProperty. A class declares
// its properties as FbxPropertyT members set up in its constructor with
// StaticInit; the first object of a class made in a manager becomes the
// template of the class there (GetClassRootProperty), from which the
// declared properties of later objects inherit flags and values until they
// set their own. Later objects share the class's declared nodes as the first
// one laid them out, and keep a node of their own only once they change it. Objects connect to objects and properties through their
// root property, in connection order.
#pragma once

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxClassId.h"
#include "kit/core/FbxEmitter.h"
#include "kit/core/FbxProperty.h"
#include "kit/core/FbxPropertyStore.h"
#include "kit/core/FbxString.h"

class FbxManager;
class FbxScene;
class FbxDocument;
class FbxImplementation;

class FbxObject : public FbxEmitter {
    FBXKIT_ALLOCATED_CLASS
public:
    static const FbxClassIdInfo ClassInfo;
    static const FbxClassId ClassId;
    // The object's class: the one it was created as, which for an object of
    // a runtime class is that class although its parent's constructor built it.
    virtual FbxClassId GetClassId() const { return ClassTagOr(ClassId); }
    static FbxObject* Create(FbxManager* pManager, const char* pName);
    static FbxObject* Create(FbxObject* pContainer, const char* pName);

    // Emitted (payload: the object) when an object is about to be released.
    static constexpr int eDestroyingEvent = 0x4F424A44;

    // Releases the object; with pRecursive, its source objects go first.
    virtual void Destroy(bool pRecursive = false);

    bool Is(const FbxClassId& pClassId) const { return GetClassId().Is(pClassId); }
    template <class T>
    bool Is() const { return Is(T::ClassId); }

    FbxManager* GetFbxManager() const { return mManager; }
    FbxClassId GetClassTag() const { return GetClassId(); }
    // The compiled class the object is built as (differs from GetClassTag
    // only for objects of runtime classes).
    FbxClassId GetTypeClassTag() const { return GetClassId().GetCompiledClass(); }
    bool HasOwnClassTag() const { return !GetClassId().IsRuntime(); }
    // The object's number among the live objects: its slot (a small index,
    // dense over them) and the generation of that slot's use, so that a
    // later object in the same slot has another number.
    uint32_t GetLiveNumber() const { return mProperties.Id(); }

    // The sub-type text files store for the object ("Mesh", "LimbNode",
    // "BindPose"...): the class's own unless the object's state decides it.
    virtual FbxString TypeNameText() const;
    // The type flags files list for the object; the type name text alone
    // unless a class says otherwise.
    virtual FbxArray<FbxString> TypeNameList() const;

    // Object flags; objects start initialised and savable (written to files).
    enum EObjectFlag : uint32_t {
        eNone = 0,
        eInitialized = 1u << 0,
        eSystem = 1u << 1,
        eSavable = 1u << 2,
        eSelected = 1u << 3,
        eHidden = 1u << 4,
        eContentLoaded = 1u << 5,
    };
    void SetObjectFlags(uint32_t pFlags, bool pValue) { mObjectFlags = pValue ? mObjectFlags | pFlags : mObjectFlags & ~pFlags; }
    void ModifyObjectFlags(uint32_t pFlags, bool pValue) { SetObjectFlags(pFlags, pValue); }
    // True when every bit of pFlags is set.
    bool GetObjectFlags(uint32_t pFlags) const { return (mObjectFlags & pFlags) == pFlags; }
    bool HasObjectFlags(uint32_t pFlags) const { return GetObjectFlags(pFlags); }
    uint32_t GetObjectFlags() const { return mObjectFlags; }
    // The nearest scene among the objects this one is connected to; null
    // when it belongs to none.
    FbxScene* GetScene() const;
    // The nearest document (a scene is one) among those objects, and the
    // outermost one above it.
    FbxDocument* GetDocument() const;
    FbxDocument* OwningDocument() const { return GetDocument(); }
    FbxDocument* RootDocument() const;

    // Names. A name may carry name spaces before the last ':'.
    const char* GetName() const { return mName.Buffer(); }
    void SetName(const char* pName) { mName = pName; }
    const char* GetInitialName() const { return mInitialName.Buffer(); }
    void SetInitialName(const char* pName) { mInitialName = pName; }
    FbxString GetNameSpaceOnly() const;
    FbxString GetNameWithoutNameSpacePrefix() const;
    // Replaces the name space part; the empty text removes it.
    void SetNameSpace(const FbxString& pNameSpace);
    // The part of a file name after its type prefix ("Model::Cube" -> "Cube"):
    // after the first "::", the whole text without one. Texts whose prefix
    // may itself hold "::" (texture and media names) cut after the last one
    // with pAfterLast. StripPrefixCopy always cuts after the first.
    static FbxString StripPrefix(const char* pName, bool pAfterLast = false);
    static FbxString StripPrefixCopy(const char* pName) { return StripPrefix(pName, false); }
    // The class's name prefix in files followed by the name ("Model::Cube").
    FbxString GetTypePrefixedName() const;
    // The name without the class's type prefix, should it carry one.
    FbxString GetBareName() const;

    // Copies. CopyFrom takes over another object's property values (and the
    // properties it added) and what its class keeps beside them; name and
    // connections stay. A class accepts sources of its own class or derived
    // ones and answers false for others.
    virtual bool CopyFrom(const FbxObject& pSource);
    // Whether pOther can stand in for this object when a reader folds
    // duplicates into one: same class and name, the same properties (by
    // name and data type) with equal values and the same source objects.
    virtual bool IsEqualForMerge(const FbxObject& pOther) const;
    enum ECloneType {
        eDeepClone = 0,       // an independent copy
        eReferenceClone = 1,  // a copy that stands for this object as its instance
    };
    // A new object of this object's class and name holding a copy of it,
    // connected to pContainer when one is given; null when the class cannot
    // make one. A reference clone answers this object from GetReferencedObject.
    FbxObject* MakeClone(ECloneType pCloneType = eDeepClone, FbxObject* pContainer = nullptr) const;
    FbxObject* MakeClone(int pCloneType, FbxObject* pContainer = nullptr) const {
        return MakeClone(pCloneType == eReferenceClone ? eReferenceClone : eDeepClone, pContainer);
    }
    // The object this one is an instance of, or null; forgotten when that
    // object goes.
    FbxObject* GetReferencedObject() const { return mReferencedObject; }
    // Makes this object an instance of pObject (null: of none); refused when
    // pObject already refers back to this one, directly or not.
    bool SetReferencedObject(FbxObject* pObject);

    // Content loaded on demand. Every kit object holds its content in memory:
    // it is always loaded, loading answers 1 (available) and unloading keeps it.
    virtual bool HasContentLoaded() const { return true; }
    virtual int LoadContentOnDemand() { return 1; }
    virtual void UnloadContentOnDemand() {}

    // Moves the object from the document that owns it to pDocument (null:
    // out of any document). False for a null object of its own.
    bool AttachToDocument(FbxDocument* pDocument);
    // The documents above the object, outermost first, down to the one that
    // owns it (and the object itself when it is a document).
    FbxArray<FbxDocument*> GetDocumentChain() const;
    // The bare names of that chain joined by "::", followed by the object's
    // own bare name when it is no document.
    FbxString GetDocumentPath() const;

    virtual bool GetSelected() { return mSelected; }
    virtual void SetSelected(bool pSelected) { mSelected = pSelected; }

    // Object connections: a source object feeds a destination. Connecting
    // again changes nothing unless pRepeat adds a second link.
    bool ConnectSrcObject(FbxObject* pObject, int pConnectionType = 0, bool pRepeat = false);
    bool ConnectDstObject(FbxObject* pObject, int pConnectionType = 0, bool pRepeat = false);
    bool DisconnectSrcObject(FbxObject* pObject);
    bool DisconnectDstObject(FbxObject* pObject);
    // Room for pCount source objects in all, for a caller about to connect
    // many (a reader filling a document): the list then does not grow by
    // steps on the way. Fewer connected in the end cost only the room.
    void ReserveSrcObjects(int pCount);
    // (The object's own connections are read from its store directly.)
    bool IsConnectedSrcObject(const FbxObject* pObject) const { return OwnLinks().SrcObjects().ContainsObject(pObject); }
    bool IsConnectedDstObject(const FbxObject* pObject) const { return OwnLinks().DstObjects().ContainsObject(pObject); }
    int GetSrcObjectCount() const { return OwnLinks().SrcObjects().GetCount(); }
    int GetDstObjectCount() const { return OwnLinks().DstObjects().GetCount(); }
    FbxObject* GetSrcObject(int pIndex = 0) const { return LinkedObject(OwnLinks().SrcObjects(), pIndex); }
    FbxObject* GetDstObject(int pIndex = 0) const { return LinkedObject(OwnLinks().DstObjects(), pIndex); }
    FbxObject* FindSrcObject(const char* pName, int pStartIndex = 0) const { return RootProperty.FindSrcObject(pName, pStartIndex); }
    FbxObject* FindDstObject(const char* pName, int pStartIndex = 0) const { return RootProperty.FindDstObject(pName, pStartIndex); }
    int GetSrcObjectCount(const FbxClassId& pClassId) const { return OwnLinks().SrcObjects().CountOfClass(pClassId.GetInfo()); }
    int GetDstObjectCount(const FbxClassId& pClassId) const { return OwnLinks().DstObjects().CountOfClass(pClassId.GetInfo()); }
    FbxObject* GetSrcObject(const FbxClassId& pClassId, int pIndex) const {
        return OwnLinks().SrcObjects().NthOfClass(pClassId.GetInfo(), pIndex);
    }
    FbxObject* GetDstObject(const FbxClassId& pClassId, int pIndex) const {
        return OwnLinks().DstObjects().NthOfClass(pClassId.GetInfo(), pIndex);
    }
    template <class T>
    int GetSrcObjectCount() const { return GetSrcObjectCount(T::ClassId); }
    template <class T>
    int GetDstObjectCount() const { return GetDstObjectCount(T::ClassId); }
    template <class T>
    T* GetSrcObject(int pIndex = 0) const { return static_cast<T*>(GetSrcObject(T::ClassId, pIndex)); }
    template <class T>
    T* GetDstObject(int pIndex = 0) const { return static_cast<T*>(GetDstObject(T::ClassId, pIndex)); }
    void DisconnectAllSrcObject() { RootProperty.DisconnectAllSrcObject(); }
    void DisconnectAllDstObject() { RootProperty.DisconnectAllDstObject(); }

    // Connections between the object and properties (of other objects).
    bool ConnectSrcProperty(const FbxProperty& pProperty) { return RootProperty.ConnectSrcProperty(pProperty); }
    bool ConnectDstProperty(const FbxProperty& pProperty) { return RootProperty.ConnectDstProperty(pProperty); }
    bool DisconnectSrcProperty(const FbxProperty& pProperty) { return RootProperty.DisconnectSrcProperty(pProperty); }
    bool DisconnectDstProperty(const FbxProperty& pProperty) { return RootProperty.DisconnectDstProperty(pProperty); }
    bool IsConnectedSrcProperty(const FbxProperty& pProperty) const { return RootProperty.IsConnectedSrcProperty(pProperty); }
    bool IsConnectedDstProperty(const FbxProperty& pProperty) const { return RootProperty.IsConnectedDstProperty(pProperty); }
    int GetSrcPropertyCount() const { return RootProperty.GetSrcPropertyCount(); }
    int GetDstPropertyCount() const { return RootProperty.GetDstPropertyCount(); }
    FbxProperty GetSrcProperty(int pIndex = 0) const { return RootProperty.GetSrcProperty(pIndex); }
    FbxProperty GetDstProperty(int pIndex = 0) const { return RootProperty.GetDstProperty(pIndex); }
    FbxProperty FindSrcProperty(const char* pName, int pStartIndex = 0) const { return RootProperty.FindSrcProperty(pName, pStartIndex); }
    FbxProperty FindDstProperty(const char* pName, int pStartIndex = 0) const { return RootProperty.FindDstProperty(pName, pStartIndex); }

    // Properties. FindProperty looks among the root's children;
    // FindPropertyHierarchical descends by names joined by "|".
    FbxProperty FindProperty(const char* pName, bool pCaseSensitive = true) const;
    FbxProperty FindProperty(const char* pName, const FbxDataType& pDataType, bool pCaseSensitive = true) const;
    FbxProperty FindPropertyHierarchical(const char* pName, bool pCaseSensitive = true) const;
    FbxProperty FindPropertyHierarchical(const char* pName, const FbxDataType& pDataType, bool pCaseSensitive = true) const;
    // Whether the property's channel (any channel for a null or empty name)
    // has a curve with keys in the layer.
    bool IsChannelAnimated(const char* pPropertyName, const char* pChannelName, FbxAnimLayer* pLayer) const;
    // Pre-order walk of the whole tree.
    FbxProperty GetFirstProperty() const { return RootProperty.GetFirstDescendent(); }
    FbxProperty GetNextProperty(const FbxProperty& pProperty) const { return RootProperty.GetNextDescendent(pProperty); }
    // The root property of the class's template.
    FbxProperty GetClassRootProperty() const;

    // The owner's say in its properties' values: a class overrides this to
    // refuse a read or a change (answering false) or to follow one. Not
    // asked while the object is being built.
    enum EPropertyNotifyType {
        ePropertySetRequest,  // before a value changes
        ePropertySet,         // after it changed
        ePropertyGetRequest,  // before a value is read
    };
    virtual bool PropertyNotify(EPropertyNotifyType pType, const FbxProperty& pProperty) { return true; }

    // Shading implementations: source objects, one of which may be the default.
    bool AddImplementation(FbxImplementation* pImplementation);
    bool RemoveImplementation(FbxImplementation* pImplementation);
    bool SetDefaultImplementation(FbxImplementation* pImplementation);
    FbxImplementation* GetDefaultImplementation() const;
    bool HasDefaultImplementation() const { return GetDefaultImplementation() != nullptr; }

private:
    // Before RootProperty, which names it by its number.
    FbxPropertyStore mProperties{this};
    const FbxPropertyNodeLinks& OwnLinks() const { return mProperties.RootLinks(); }
    static FbxObject* LinkedObject(const FbxLinkList& pLinks, int pIndex) {
        return pLinks.IsValidIndex(pIndex) ? pLinks[pIndex].mStore->Owner() : nullptr;
    }

public:
    // The root of the object's property tree; connections of the object are its connections.
    FbxProperty RootProperty{&mProperties, 0};

protected:
    template <class>
    friend FbxObject* FbxConstructObject(FbxManager&, const char*);
    FbxObject(FbxManager& pManager, const char* pName);
    virtual ~FbxObject();

    // A constructor's declarations of its property members. A later object
    // of the class takes them all from the class's layout at once (the
    // constructor then returns: AdoptLaidOutMembers answers true); for the
    // first object, a LaidOutMembers kept while the constructor declares
    // records them. pKey names the constructor (the address of a constant of its own).
    bool AdoptLaidOutMembers(const void* pKey) { return mProperties.AdoptMembers(pKey, this); }
    class LaidOutMembers {
    public:
        LaidOutMembers(FbxObject& pObject, const void* pKey, size_t pSize) : mStore(pObject.mProperties) {
            mStore.BeginMembers(pKey, &pObject, pSize);
        }
        ~LaidOutMembers() { mStore.EndMembers(); }
        LaidOutMembers(const LaidOutMembers&) = delete;
        LaidOutMembers& operator=(const LaidOutMembers&) = delete;

    private:
        FbxPropertyStore& mStore;
    };

    // The class the object was created as, or pCompiled while it is being built.
    FbxClassId ClassTagOr(const FbxClassId& pCompiled) const { return mClassInfo ? FbxClassId(mClassInfo) : pCompiled; }

private:
    friend class FbxManager;
    friend class FbxClassId;
    friend class FbxProperty;  // declarations reach the store being built directly
    // After construction: joins the class's template (making it from this
    // object when the manager has none yet).
    void JoinClass();

    const FbxClassIdInfo* mClassInfo = nullptr;
    FbxManager* mManager;
    FbxObject* mPrevInManager = nullptr;
    FbxObject* mNextInManager = nullptr;
    FbxString mName;
    FbxString mInitialName;
    bool mSelected = false;
    uint32_t mObjectFlags = eInitialized | eSavable;
    bool mDestroying = false;
    FbxImplementation* mDefaultImplementation = nullptr;
    FbxObject* mReferencedObject = nullptr;
    static void OnReferencedObjectDestroying(void* pInstance, int pEventId, const void* pObject);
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

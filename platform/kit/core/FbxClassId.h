// Class tags of the kit's object model: name, parent chain, factory and the
// names under which files store objects of the class.
#pragma once

class FbxManager;
class FbxObject;

template <class T>
FbxObject* FbxConstructObject(FbxManager& pManager, const char* pName);

// Builds an object of a class (or, for a runtime class, of its parent).
using FbxObjectConstructor = FbxObject* (*)(FbxManager& pManager, const char* pName);

struct FbxClassIdInfo {
    const char* mName;
    const FbxClassIdInfo* mParent;
    FbxObjectConstructor mConstruct;  // null for abstract classes
    const char* mFbxFileTypeName;     // e.g. "Model", "Geometry"; null inherits the parent's
    const char* mFbxFileSubTypeName;  // e.g. "Mesh"; null when the class has none
    const char* mObjectTypePrefix;    // name prefix in files, e.g. "Model::"
    mutable const FbxClassIdInfo* mNextRegistered;
    // Runtime classes belong to the manager that registered them; compiled
    // classes to every manager.
    const FbxManager* mOwner = nullptr;
};

class FbxClassId {
public:
    constexpr FbxClassId() = default;
    constexpr FbxClassId(const FbxClassIdInfo* pInfo) : mInfo(pInfo) {}

    bool IsValid() const { return mInfo != nullptr; }
    const char* GetName() const { return mInfo ? mInfo->mName : ""; }
    const char* ClassName() const { return GetName(); }
    FbxClassId GetParent() const { return FbxClassId(mInfo ? mInfo->mParent : nullptr); }
    // True when this class is pClassId or derives from it.
    bool Is(const FbxClassId& pClassId) const;
    bool IsA(const FbxClassId& pClassId) const { return Is(pClassId); }
    bool IsAbstract() const { return !mInfo || !mInfo->mConstruct; }
    // Registered at run time by a manager (FbxManager::RegisterRuntimeClass).
    bool IsRuntime() const { return mInfo && mInfo->mOwner; }
    // The nearest compiled class: the class itself, or for a runtime class
    // the compiled class its objects are built as.
    FbxClassId GetCompiledClass() const;
    // A new object of the class, or null when the class is abstract, belongs
    // to another manager or its constructor built an object of an unrelated class.
    FbxObject* Create(FbxManager& pManager, const char* pName) const;
    // As Create; the source object is accepted for the callers that pass one
    // and not copied from.
    FbxObject* CreateObject(FbxManager* pManager, const char* pName, const FbxObject* pFrom = nullptr) const;

    // The type name files use for objects of the class (the first found up the chain).
    const char* GetFbxFileTypeName(bool pAskParent = true) const;
    const char* FileTypeName(bool pAskParent = true) const { return GetFbxFileTypeName(pAskParent); }
    const char* GetFbxFileSubTypeName() const;
    const char* GetObjectTypePrefix() const;

    bool operator==(const FbxClassId& pOther) const { return mInfo == pOther.mInfo; }
    bool operator!=(const FbxClassId& pOther) const { return mInfo != pOther.mInfo; }
    const FbxClassIdInfo* GetInfo() const { return mInfo; }

    // Every compiled class registers itself at load; look-up by class name
    // (managers add their runtime classes, FbxManager::FindClassTag).
    static FbxClassId FindByName(const char* pName);
    // The compiled class whose file type (own or inherited) and sub-type
    // equal the texts; classes without a sub-type of their own, abstract and
    // runtime classes are never found this way.
    static FbxClassId FindByFbxType(const char* pType, const char* pSubType);
    static void Register(const FbxClassIdInfo& pInfo);
    // The compiled classes in registry order, latest registered first.
    static FbxClassId FirstRegistered();
    FbxClassId NextRegistered() const { return FbxClassId(mInfo ? mInfo->mNextRegistered : nullptr); }

private:
    const FbxClassIdInfo* mInfo = nullptr;
};

// The name the object model's callers use for a class.
using FbxClassTag = FbxClassId;

// In the class body of every kit object class (single inheritance from Parent).
#define FBXKIT_OBJECT_DECLARE(Class, Parent)                                       \
    FBXKIT_ALLOCATED_CLASS                                                        \
public:                                                                           \
    using ParentClass = Parent;                                                   \
    static const FbxClassIdInfo ClassInfo;                                        \
    static const FbxClassId ClassId;                                              \
    FbxClassId GetClassId() const override { return ClassTagOr(ClassId); }        \
    static Class* Create(FbxManager* pManager, const char* pName);                \
    static Class* Create(FbxObject* pContainer, const char* pName);               \
                                                                                  \
protected:                                                                        \
    template <class>                                                              \
    friend FbxObject* FbxConstructObject(FbxManager&, const char*);               \
    Class(FbxManager& pManager, const char* pName);                               \
                                                                                  \
private:

// In one source file per class. TypeName, SubTypeName and Prefix may be null.
#define FBXKIT_OBJECT_IMPLEMENT(Class, TypeName, SubTypeName, Prefix)             \
    FBXKIT_OBJECT_IMPLEMENT_CLASSINFO(Class, &FbxConstructObject<Class>, TypeName, SubTypeName, Prefix)

#define FBXKIT_ABSTRACT_OBJECT_IMPLEMENT(Class, TypeName, SubTypeName, Prefix)    \
    FBXKIT_OBJECT_IMPLEMENT_CLASSINFO(Class, nullptr, TypeName, SubTypeName, Prefix)

#define FBXKIT_OBJECT_IMPLEMENT_CLASSINFO(Class, Construct, TypeName, SubTypeName, Prefix) \
    const FbxClassIdInfo Class::ClassInfo{#Class, &Class::ParentClass::ClassInfo, Construct, \
                                          TypeName, SubTypeName, Prefix, nullptr};         \
    const FbxClassId Class::ClassId{&Class::ClassInfo};                                   \
    static const bool Class##_registered = (FbxClassId::Register(Class::ClassInfo), true); \
    Class* Class::Create(FbxManager* pManager, const char* pName) {                       \
        return FbxCreateObject<Class>(pManager, pName);                                   \
    }                                                                                     \
    Class* Class::Create(FbxObject* pContainer, const char* pName) {                      \
        return FbxCreateObjectIn<Class>(pContainer, pName);                               \
    }

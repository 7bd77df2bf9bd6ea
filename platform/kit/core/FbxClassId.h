// Class tags of the kit's object model: name, parent chain, factory and the
// names under which files store objects of the class.
#pragma once

class FbxManager;
class FbxObject;

template <class T>
FbxObject* FbxConstructObject(FbxManager& pManager, const char* pName);

struct FbxClassIdInfo {
    const char* mName;
    const FbxClassIdInfo* mParent;
    FbxObject* (*mConstruct)(FbxManager& pManager, const char* pName);  // null for abstract classes
    const char* mFbxFileTypeName;     // e.g. "Model", "Geometry"; null inherits the parent's
    const char* mFbxFileSubTypeName;  // e.g. "Mesh"; null when the class has none
    const char* mObjectTypePrefix;    // name prefix in files, e.g. "Model::"
    mutable const FbxClassIdInfo* mNextRegistered;
};

class FbxClassId {
public:
    constexpr FbxClassId() = default;
    constexpr FbxClassId(const FbxClassIdInfo* pInfo) : mInfo(pInfo) {}

    bool IsValid() const { return mInfo != nullptr; }
    const char* GetName() const { return mInfo ? mInfo->mName : ""; }
    FbxClassId GetParent() const { return FbxClassId(mInfo ? mInfo->mParent : nullptr); }
    // True when this class is pClassId or derives from it.
    bool Is(const FbxClassId& pClassId) const;
    bool IsAbstract() const { return !mInfo || !mInfo->mConstruct; }
    FbxObject* Create(FbxManager& pManager, const char* pName) const;

    // The type name files use for objects of the class (the first found up the chain).
    const char* GetFbxFileTypeName(bool pAskParent = true) const;
    const char* GetFbxFileSubTypeName() const;
    const char* GetObjectTypePrefix() const;

    bool operator==(const FbxClassId& pOther) const { return mInfo == pOther.mInfo; }
    bool operator!=(const FbxClassId& pOther) const { return mInfo != pOther.mInfo; }
    const FbxClassIdInfo* GetInfo() const { return mInfo; }

    // Every class registers itself at load; look-up by class name.
    static FbxClassId FindByName(const char* pName);
    static void Register(const FbxClassIdInfo& pInfo);

private:
    const FbxClassIdInfo* mInfo = nullptr;
};

// In the class body of every kit object class (single inheritance from Parent).
#define FBXKIT_OBJECT_DECLARE(Class, Parent)                                       \
    FBXKIT_ALLOCATED_CLASS                                                        \
public:                                                                           \
    using ParentClass = Parent;                                                   \
    static const FbxClassIdInfo ClassInfo;                                        \
    static const FbxClassId ClassId;                                              \
    FbxClassId GetClassId() const override { return ClassId; }                    \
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

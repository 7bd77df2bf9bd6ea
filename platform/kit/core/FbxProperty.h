// Properties of kit objects. An FbxProperty names one node of an object's
// property tree (the object's store and the node's index): copying it copies
// the reference, never the data. FbxPropertyT<T> adds a fixed value type and
// nothing else, so a typed member of an object is an FbxProperty at the same
// address.
#pragma once

#include "kit/core/FbxClassId.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/core/FbxString.h"

#include <atomic>
#include <cstdint>

class FbxObject;
class FbxPropertyStore;

// Counts the changes that may alter what evaluation answers: property
// values, connections, curve keys and the transform state nodes keep beside
// their properties. Caches of evaluated results hold the count they were
// made at and are good while it stays.
inline std::atomic<uint64_t> gFbxKitChangeCount{1};
inline uint64_t FbxKitChangeCount() { return gFbxKitChangeCount.load(std::memory_order_relaxed); }
inline void FbxNoteKitChange() { gFbxKitChangeCount.fetch_add(1, std::memory_order_relaxed); }
class FbxTime;
class FbxAnimStack;
class FbxAnimLayer;
class FbxAnimCurveNode;
class FbxAnimCurve;

class FbxProperty {
public:
    using EFlags = FbxPropertyFlags::EFlags;
    using EInheritType = FbxPropertyFlags::EInheritType;

    FbxProperty() = default;
    FbxProperty(FbxPropertyStore* pStore, int pIndex) : mStoreId(IdOf(pStore)), mIndex(pIndex) {}

    // A child of a compound property, or a property directly on an object.
    // With pCheckForDup, an existing child of that name is returned as it is
    // and *pWasFound set. An invalid parent gives an invalid property.
    static FbxProperty Create(const FbxProperty& pCompound, const FbxDataType& pDataType, const char* pName,
                              const char* pLabel = "", bool pCheckForDup = true, bool* pWasFound = nullptr);
    static FbxProperty Create(FbxObject* pObject, const FbxDataType& pDataType, const char* pName,
                              const char* pLabel = "", bool pCheckForDup = true, bool* pWasFound = nullptr);
    // A child of pParent shaped like pFrom: its name, data type, label,
    // flags, limits and enumeration items, not its value or connections.
    // An existing child of that name is answered as it is.
    static FbxProperty CreateFrom(const FbxProperty& pParent, const FbxProperty& pFrom, bool* pWasFound = nullptr);

    // Properties declared by the object's class (and the root) stay; the
    // others go with their children and connections.
    bool Destroy();
    bool DestroyRecursively();
    bool DestroyChildren();

    // A declared property's default, as its class's constructor gives it
    // (the value of a property the object shares with its class is the
    // class's already, and is not stored again).
    bool SetDeclaredDefault(const void* pValue, EFbxType pValueType);
    template <class T>
        requires(!std::is_pointer_v<T>)
    bool SetDeclaredDefault(const T& pValue) {
        return SetDeclaredDefault(&pValue, FbxTypeOf<T>::value);
    }

    // Declares a property of the object's class: called once per member in
    // the class's constructor.
    FbxProperty& StaticInit(FbxObject* pObject, const char* pName, const FbxDataType& pDataType,
                            FbxPropertyFlags::EFlags pFlags = FbxPropertyFlags::eNone);
    FbxProperty& StaticInit(const FbxProperty& pCompound, const char* pName, const FbxDataType& pDataType,
                            FbxPropertyFlags::EFlags pFlags = FbxPropertyFlags::eNone);
    // Both at once: the declaration, then its default (one store look-up).
    void StaticInitWithDefault(FbxObject* pObject, const char* pName, const FbxDataType& pDataType,
                               const void* pDefault, EFbxType pDefaultType, FbxPropertyFlags::EFlags pFlags);

    bool IsValid() const;
    bool IsRoot() const { return IsValid() && mIndex == 0; }
    FbxObject* GetFbxObject() const;
    bool operator==(const FbxProperty& pOther) const;
    bool operator!=(const FbxProperty& pOther) const { return !(*this == pOther); }

    const char* GetName() const;
    // The names from the root down, joined by "|"; the root gives its
    // object's name.
    FbxString GetHierarchicalName() const;
    FbxString GetLabel(bool pReturnNameIfEmpty = true) const;
    void SetLabel(const FbxString& pLabel);
    FbxDataType GetPropertyDataType() const;

    // Flags. A flag of a declared property inherits from the class's
    // template until it is modified on the property.
    EFlags GetFlags() const;
    bool GetFlag(EFlags pFlags) const;
    bool ModifyFlag(EFlags pFlags, bool pValue);
    EInheritType GetFlagInheritType(EFlags pFlags) const;
    bool SetFlagInheritType(EFlags pFlags, EInheritType pType);
    bool ModifiedFlag(EFlags pFlags) const;

    // Typed value access by value-type code, with the conversions of
    // FbxTypeCopy. Get leaves the buffer untouched when it refuses (also when
    // the owner object refuses the read or the change). An object
    // reference property reads as its first source object (an FbxObject*
    // under code 20), and a write under code 20 makes the object its only
    // source.
    bool Get(void* pValue, EFbxType pValueType) const;
    bool Set(const void* pValue, EFbxType pValueType, bool pCheckValueEquality = true);
    template <class T>
    T Get() const {
        T value{};
        Get(&value, FbxTypeOf<T>::value);
        return value;
    }
    template <class T>
        requires(!std::is_pointer_v<T>)  // a pointer is a buffer for the form above
    bool Set(const T& pValue, bool pCheckValueEquality = true) {
        return Set(&pValue, FbxTypeOf<T>::value, pCheckValueEquality);
    }
    // The value at a time as the installed animation evaluator gives it;
    // the property's own value where none is installed.
    bool EvaluateValue(const FbxTime& pTime, void* pValue, EFbxType pValueType, bool pForceEval = false) const;
    using EvaluateProc = bool (*)(const FbxProperty& pProperty, const FbxTime& pTime, bool pForceEval, void* pValue,
                                  EFbxType pValueType);
    static void SetEvaluator(EvaluateProc pEvaluator);

    // The owner's hooks around value changes (true where there is no owner).
    bool AskOwnerBeforeSet() const;
    void NotifyOwnerAfterSet() const;

    // Animation of the property. The curve node in the first layer of a
    // stack (without one, of the current stack of the owner's scene) or in a
    // layer, made and connected when missing and pCreate is set; null for an
    // invalid property and, in the stack forms, for an owner in no scene.
    FbxAnimCurveNode* GetCurveNode(bool pCreate = false) const;
    FbxAnimCurveNode* GetCurveNode(FbxAnimStack* pAnimStack, bool pCreate = false) const;
    FbxAnimCurveNode* GetCurveNode(FbxAnimLayer* pAnimLayer, bool pCreate = false) const;
    // The first curve of a channel (null or empty: the first channel) of the
    // curve node named pName (by default the property's own) in the layer.
    FbxAnimCurve* GetCurve(FbxAnimLayer* pAnimLayer, bool pCreate = false) const;
    FbxAnimCurve* GetCurve(FbxAnimLayer* pAnimLayer, const char* pChannel, bool pCreate = false) const;
    FbxAnimCurve* GetCurve(FbxAnimLayer* pAnimLayer, const char* pName, const char* pChannel, bool pCreate) const;
    // Makes this property animated by the other's curve nodes too (one
    // curve node then drives both); false when either property is invalid.
    bool ShareAnimationFrom(const FbxProperty& pOther);

    // Whether the value still comes from the class's template.
    bool IsValueInherited() const;
    bool HasOwnValue() const { return IsValid() && !IsValueInherited(); }
    // eInherit drops the own value; eOverride keeps the current value as own.
    bool SetValueInheritType(EInheritType pType);
    EInheritType GetValueInheritType() const;
    // Takes the other property's value, converted to this property's type.
    bool CopyValue(const FbxProperty& pOther);
    // Whether the other property's value, converted to this one's type,
    // equals this one's.
    bool HasSameValueAs(const FbxProperty& pOther) const;
    bool AssignValueFrom(const FbxProperty& pOther) { return CopyValue(pOther); }

    // Limits of numeric properties.
    bool HasLowerLimit() const;
    bool HasUpperLimit() const;
    double GetLowerLimit() const;
    double GetUpperLimit() const;
    bool SetLowerLimit(double pLimit);
    bool SetUpperLimit(double pLimit);
    bool HasMinLimit() const { return HasLowerLimit(); }
    bool HasMaxLimit() const { return HasUpperLimit(); }
    double GetMinLimit() const { return GetLowerLimit(); }
    double GetMaxLimit() const { return GetUpperLimit(); }
    bool SetMinLimit(double pLimit) { return SetLowerLimit(pLimit); }
    bool SetMaxLimit(double pLimit) { return SetUpperLimit(pLimit); }

    // Items of enumeration properties; -1 where the property is none.
    int AddEnumValue(const char* pItem);
    int AppendEnumItem(const char* pItem) { return AddEnumValue(pItem); }
    bool InsertEnumValue(int pIndex, const char* pItem);
    int GetEnumCount() const;
    bool SetEnumValue(int pIndex, const char* pItem);
    bool RemoveEnumValue(int pIndex);
    const char* GetEnumValue(int pIndex) const;

    // The tree.
    FbxProperty GetParent() const;
    FbxProperty GetChild() const;    // first child
    FbxProperty GetSibling() const;  // next child of the same parent
    int GetChildCount() const;
    FbxProperty GetChildAt(int pIndex) const;
    FbxProperty FindChild(const char* pName, bool pCaseSensitive = true) const;
    // A descendant by names joined by pSeparator.
    FbxProperty FindDescendantByPath(const char* pPath, bool pCaseSensitive = true, const char* pSeparator = "|") const;
    // Pre-order walk below this property.
    FbxProperty GetFirstDescendent() const;
    FbxProperty GetNextDescendent(const FbxProperty& pAfter) const;
    // Pre-order walk of the whole tree: the first property below this one,
    // and the property after this one (invalid at the end).
    FbxProperty FirstInTree() const { return GetChild(); }
    FbxProperty NextInTree() const;
    // Between these, look-ups by name in this property's tree are indexed
    // (for readers that look up many properties of one object); they answer
    // the same. Batches nest.
    void BeginPropertyBatch() const;
    void EndPropertyBatch() const;

    // Connections with objects.
    // With pRepeat, a link already present is added once more (see
    // FbxPropertyStore::Connect); otherwise connecting again changes nothing.
    bool ConnectSrcObject(FbxObject* pObject, int pConnectionType = 0, bool pRepeat = false) const;
    bool ConnectDstObject(FbxObject* pObject, int pConnectionType = 0, bool pRepeat = false) const;
    bool IsConnectedSrcObject(const FbxObject* pObject) const;
    bool IsConnectedDstObject(const FbxObject* pObject) const;
    bool DisconnectSrcObject(FbxObject* pObject) const;
    bool DisconnectDstObject(FbxObject* pObject) const;
    bool DisconnectAllSrcObject() const;
    bool DisconnectAllDstObject() const;
    int GetSrcObjectCount() const;
    int GetDstObjectCount() const;
    FbxObject* GetSrcObject(int pIndex = 0) const;
    FbxObject* GetDstObject(int pIndex = 0) const;
    FbxObject* FindSrcObject(const char* pName, int pStartIndex = 0) const;
    FbxObject* FindDstObject(const char* pName, int pStartIndex = 0) const;
    // The same, counting only objects of a class (or derived from it).
    int GetSrcObjectCount(const FbxClassId& pClassId) const;
    int GetDstObjectCount(const FbxClassId& pClassId) const;
    FbxObject* GetSrcObject(const FbxClassId& pClassId, int pIndex) const;
    FbxObject* GetDstObject(const FbxClassId& pClassId, int pIndex) const;
    template <class T>
    int GetSrcObjectCount() const { return GetSrcObjectCount(T::ClassId); }
    template <class T>
    int GetDstObjectCount() const { return GetDstObjectCount(T::ClassId); }
    template <class T>
    T* GetSrcObject(int pIndex = 0) const { return static_cast<T*>(GetSrcObject(T::ClassId, pIndex)); }
    template <class T>
    T* GetDstObject(int pIndex = 0) const { return static_cast<T*>(GetDstObject(T::ClassId, pIndex)); }

    // Connections with other properties.
    bool ConnectSrcProperty(const FbxProperty& pProperty, int pConnectionType = 0) const;
    bool ConnectDstProperty(const FbxProperty& pProperty, int pConnectionType = 0) const;
    bool IsConnectedSrcProperty(const FbxProperty& pProperty) const;
    bool IsConnectedDstProperty(const FbxProperty& pProperty) const;
    bool DisconnectSrcProperty(const FbxProperty& pProperty) const;
    bool DisconnectDstProperty(const FbxProperty& pProperty) const;
    int GetSrcPropertyCount() const;
    int GetDstPropertyCount() const;
    FbxProperty GetSrcProperty(int pIndex = 0) const;
    FbxProperty GetDstProperty(int pIndex = 0) const;
    FbxProperty FindSrcProperty(const char* pName, int pStartIndex = 0) const;
    FbxProperty FindDstProperty(const char* pName, int pStartIndex = 0) const;

    // What a pass over every property of many objects asks of each, read at
    // once: the flags (as GetFlags), the modified ones (as ModifiedFlag),
    // whether the value is inherited and the counts of sources. False, with
    // pState untouched, for an invalid property.
    struct State {
        EFlags mFlags = FbxPropertyFlags::eNone;
        uint32_t mModifiedFlags = 0;
        bool mValueInherited = false;
        int mSrcObjectCount = 0;
        int mSrcPropertyCount = 0;
    };
    bool GetState(State& pState) const;

    // The store the property names, or null once it is gone.
    FbxPropertyStore* Store() const;
    int Index() const { return mIndex; }

protected:
    FbxProperty& DeclareIn(FbxPropertyStore* pStore, int pParent, const char* pName, const FbxDataType& pDataType,
                           FbxPropertyFlags::EFlags pFlags);

    // A store is named by its number among the live stores (see
    // FbxPropertyStore::Id), not by its address: a property member costs
    // eight bytes, and one naming a store that is gone reads invalid.
    static uint32_t IdOf(const FbxPropertyStore* pStore);
    // An object's own store, reached without a look-up by number.
    static FbxPropertyStore* StoreOf(const FbxObject* pObject);
    uint32_t mStoreId = 0;
    int mIndex = -1;
};

static_assert(sizeof(FbxProperty) == 8);

// A property whose value type is fixed by the class.
template <class T>
class FbxPropertyT : public FbxProperty {
public:
    FbxPropertyT() = default;
    FbxPropertyT(const FbxProperty& pProperty) : FbxProperty(pProperty) {}

    // Declares the member in its object's constructor: name as files write
    // it, data type, default value and flags, e.g.
    //   LclTranslation.StaticInit(this, "Lcl Translation", FbxLocalTranslationDT, FbxDouble3(), FbxPropertyFlags::eAnimatable);
    FbxPropertyT& StaticInit(FbxObject* pObject, const char* pName, const FbxDataType& pDataType, const T& pDefault,
                             FbxPropertyFlags::EFlags pFlags = FbxPropertyFlags::eNone) {
        StaticInitWithDefault(pObject, pName, pDataType, &pDefault, FbxTypeOf<T>::value, pFlags);
        return *this;
    }
    FbxPropertyT& StaticInit(const FbxProperty& pCompound, const char* pName, const FbxDataType& pDataType,
                             const T& pDefault, FbxPropertyFlags::EFlags pFlags = FbxPropertyFlags::eNone) {
        FbxProperty::StaticInit(pCompound, pName, pDataType, pFlags);
        SetDeclaredDefault(&pDefault, FbxTypeOf<T>::value);
        return *this;
    }

    T Get() const { return FbxProperty::Get<T>(); }
    bool Set(const T& pValue, bool pCheckValueEquality = true) {
        return FbxProperty::Set(&pValue, FbxTypeOf<T>::value, pCheckValueEquality);
    }
    FbxPropertyT& operator=(const T& pValue) {
        Set(pValue);
        return *this;
    }
    operator T() const { return Get(); }

    T EvaluateValue(const FbxTime& pTime, bool pForceEval = false) const {
        T value{};
        FbxProperty::EvaluateValue(pTime, &value, FbxTypeOf<T>::value, pForceEval);
        return value;
    }
};

static_assert(sizeof(FbxPropertyT<double>) == sizeof(FbxProperty));

using FbxPropertyBool = FbxPropertyT<FbxBool>;
using FbxPropertyInt = FbxPropertyT<FbxInt>;
using FbxPropertyFloat = FbxPropertyT<FbxFloat>;
using FbxPropertyDouble = FbxPropertyT<FbxDouble>;
using FbxPropertyDouble3 = FbxPropertyT<FbxDouble3>;
using FbxPropertyString = FbxPropertyT<FbxString>;

/*
 * Implements the property handle, a store number and a node index that are looked up again on use,
 * so that a handle whose node is gone reads as invalid. Reads go to the live node and, while a
 * declared property inherits, on to the matching node of the class's template. Changes go through
 * the store's Edit, which gives the object a node of its own first. Get and Set also ask the
 * owning object through PropertyNotify once it is built. Connections lie in the stores at both
 * ends and are made and cut through FbxPropertyStore, with index 0 standing for the object itself.
 */
#include "kit/core/FbxProperty.h"

#include <algorithm>
#include <cstring>

#include "kit/core/FbxObject.h"
#include "kit/core/FbxPropertyStore.h"

namespace {

// One evaluator serves the properties of all objects; while it is null, EvaluateValue answers the
// stored value.
FbxProperty::EvaluateProc gEvaluator = nullptr;

// The property's store and live node, looked up once for a call (both
// null for an invalid property).
struct Resolved {
    FbxPropertyStore* mStore = nullptr;
    const FbxPropertyNode* mNode = nullptr;
};

// The result has both pointers or neither, so callers need to test the node alone.
Resolved Resolve(const FbxProperty& pProperty) {
    FbxPropertyStore* store = pProperty.Store();
    const FbxPropertyNode* node = store ? store->Node(pProperty.Index()) : nullptr;
    return node ? Resolved{store, node} : Resolved{};
}

// For reading: the node may be one shared with the class, hence const. A change has to go through
// EditOf.
const FbxPropertyNode* NodeOf(const FbxProperty& pProperty) { return Resolve(pProperty).mNode; }

// The object's own node, for a change (a node shared with the class is copied first).
FbxPropertyNode* EditOf(const FbxProperty& pProperty) {
    FbxPropertyStore* store = pProperty.Store();
    return store ? store->Edit(pProperty.Index()) : nullptr;
}

// The template node a declared node of a store inherits from, or null.
const FbxPropertyNode* TemplateOf(const FbxPropertyStore* pStore, int pIndex, const FbxPropertyNode* pNode) {
    // There is no class root while the object is being built, nor for a template itself; the
    // node's own flags and value then stand.
    const FbxPropertyStore* root = pStore->ClassRoot();
    return root ? root->Node(pStore->ClassRootIndex(pIndex, pNode)) : nullptr;
}

// The node whose value a live node shows: its template's while it inherits.
const FbxPropertyNode* ValueNodeOf(const FbxPropertyStore* pStore, int pIndex, const FbxPropertyNode* pNode) {
    // Should the template have no matching node, the node's own value is shown even though it is
    // marked as inheriting.
    if (pNode->mDeclared && pNode->mValueInherited)
        if (const FbxPropertyNode* from = TemplateOf(pStore, pIndex, pNode)) return from;
    return pNode;
}

const FbxPropertyNode* ValueNodeOf(const FbxProperty& pProperty) {
    const Resolved at = Resolve(pProperty);
    return at.mNode ? ValueNodeOf(at.mStore, pProperty.Index(), at.mNode) : nullptr;
}

// The connections of a live node's property.
const FbxPropertyNodeLinks& LinksOf(const FbxProperty& pProperty) {
    // The property must be valid, as its store is used without a test. The shared empty lists let
    // callers read a property that has no connections yet without a null test.
    static const FbxPropertyNodeLinks none;
    const FbxPropertyNodeLinks* links = pProperty.Store()->LinksAt(pProperty.Index());
    return links ? *links : none;
}

// The connections of a property (none made yet: empty lists), or null for an invalid property.
const FbxPropertyNodeLinks* LiveLinksOf(const FbxProperty& pProperty) {
    static const FbxPropertyNodeLinks none;
    const FbxPropertyStore* store = pProperty.Store();
    if (!store) return nullptr;
    // The root (an object's own connections) lives as long as its store.
    if (pProperty.Index() == 0) return store->LinksAt(0);
    // The node is tested before the links, so that a removed property answers null and not empty
    // lists.
    if (!store->Node(pProperty.Index())) return nullptr;
    const FbxPropertyNodeLinks* links = store->LinksAt(pProperty.Index());
    return links ? links : &none;
}

FbxObject* ObjectAt(const FbxConnectionLink& pLink) { return pLink.mStore->Owner(); }

// Names compare with case, and a negative start counts as 0. With sources named A, B, A, a search
// for A from 0 gives the first object and from 1 the third.
FbxObject* FindObjectByName(const FbxLinkList& pLinks, const char* pName, int pStartIndex) {
    if (!pName) return nullptr;
    for (int i = pStartIndex < 0 ? 0 : pStartIndex; i < pLinks.GetCount(); ++i)
        if (std::strcmp(ObjectAt(pLinks[i])->GetName(), pName) == 0) return ObjectAt(pLinks[i]);
    return nullptr;
}

// Same search as FindObjectByName, but each link must keep its index too, since a store alone
// names only the object and not the property.
FbxProperty FindPropertyByName(const FbxLinkList& pLinks, const char* pName, int pStartIndex) {
    if (!pName) return {};
    for (int i = pStartIndex < 0 ? 0 : pStartIndex; i < pLinks.GetCount(); ++i) {
        FbxProperty property(pLinks[i].mStore, pLinks[i].mIndex);
        if (std::strcmp(property.GetName(), pName) == 0) return property;
    }
    return {};
}

bool IsEnumType(EFbxType pType) { return pType == eFbxEnum || pType == eFbxEnumM; }

}  // namespace

// ---------------------------------------------------------------- creation

FbxPropertyStore* FbxProperty::StoreOf(const FbxObject* pObject) {
    // Gives a changeable store even for a const object, because handles carry no constness; null
    // for a null object, which the connection methods test for.
    return pObject ? const_cast<FbxPropertyStore*>(&pObject->mProperties) : nullptr;
}

// Without pCheckForDup a second child of the same name is added. With it, an existing child is
// returned whatever its data type, and pWasFound tells the caller that nothing was made.
FbxProperty FbxProperty::Create(const FbxProperty& pCompound, const FbxDataType& pDataType, const char* pName,
                                const char* pLabel, bool pCheckForDup, bool* pWasFound) {
    // Set before the first return, so the caller's flag is defined even when creation fails.
    if (pWasFound) *pWasFound = false;
    if (!pCompound.IsValid()) return {};
    FbxPropertyStore* store = pCompound.Store();
    if (pCheckForDup) {
        // A null name is searched for as the empty name; the match is case-sensitive.
        const int found = store->FindChild(pCompound.Index(), pName ? pName : "", true);
        if (found >= 0) {
            if (pWasFound) *pWasFound = true;
            return FbxProperty(store, found);
        }
    }
    return FbxProperty(store, store->AddNode(pCompound.Index(), pName, pDataType, pLabel));
}

FbxProperty FbxProperty::Create(FbxObject* pObject, const FbxDataType& pDataType, const char* pName, const char* pLabel,
                                bool pCheckForDup, bool* pWasFound) {
    if (!pObject) return {};
    return Create(pObject->RootProperty, pDataType, pName, pLabel, pCheckForDup, pWasFound);
}

// Copies the definition of pFrom and not its content: type, name, label, flags, limits and enum
// items, but no value, children or connections. A root is refused, as it stands for its object.
FbxProperty FbxProperty::CreateFrom(const FbxProperty& pParent, const FbxProperty& pFrom, bool* pWasFound) {
    if (pWasFound) *pWasFound = false;
    if (!pFrom.IsValid() || pFrom.IsRoot()) return {};
    bool found = false;
    // The label is asked for without the fallback to the name; otherwise an unlabelled property
    // would give its copy the name as a label of its own.
    FbxProperty made = Create(pParent, pFrom.GetPropertyDataType(), pFrom.GetName(), pFrom.GetLabel(false).Buffer(), true, &found);
    if (pWasFound) *pWasFound = found;
    // A property that was there already is returned as it is; its flags, limits and items are not
    // overwritten.
    if (!made.IsValid() || found) return made;
    // The flags shown by pFrom, inherited ones included, are switched on; those it lacks are not
    // switched off.
    made.ModifyFlag(pFrom.GetFlags(), true);
    if (pFrom.HasLowerLimit()) made.SetLowerLimit(pFrom.GetLowerLimit());
    if (pFrom.HasUpperLimit()) made.SetUpperLimit(pFrom.GetUpperLimit());
    for (int i = 0, count = pFrom.GetEnumCount(); i < count; ++i) made.AddEnumValue(pFrom.GetEnumValue(i));
    return made;
}

// Declares directly under the root, which has index 0. The handle itself is the member being set
// up, so it is returned for chaining.
FbxProperty& FbxProperty::StaticInit(FbxObject* pObject, const char* pName, const FbxDataType& pDataType,
                                     FbxPropertyFlags::EFlags pFlags) {
    return DeclareIn(pObject ? &pObject->mProperties : nullptr, 0, pName, pDataType, pFlags);
}

// An invalid compound is passed on as a null store, which leaves this member invalid too.
FbxProperty& FbxProperty::StaticInit(const FbxProperty& pCompound, const char* pName, const FbxDataType& pDataType,
                                     FbxPropertyFlags::EFlags pFlags) {
    return DeclareIn(pCompound.IsValid() ? pCompound.Store() : nullptr, pCompound.Index(), pName, pDataType, pFlags);
}

FbxProperty& FbxProperty::DeclareIn(FbxPropertyStore* pStore, int pParent, const char* pName,
                                    const FbxDataType& pDataType, FbxPropertyFlags::EFlags pFlags) {
    // The handle is reset first, so that a declaration that fails leaves it invalid and not naming
    // whatever it named before.
    mStoreId = 0;
    mIndex = -1;
    if (!pStore) return *this;
    const int index = pStore->Declare(pParent, pName, pDataType, pFlags);
    if (index < 0) return *this;
    mStoreId = pStore->Id();
    mIndex = index;
    // The member is recorded after its index is known; LaidOutMembers relies on these notes to let
    // later objects take over the whole set at once.
    pStore->NoteMember(this, index);
    return *this;
}

void FbxProperty::StaticInitWithDefault(FbxObject* pObject, const char* pName, const FbxDataType& pDataType,
                                        const void* pDefault, EFbxType pDefaultType, FbxPropertyFlags::EFlags pFlags) {
    FbxPropertyStore* store = pObject ? &pObject->mProperties : nullptr;
    // Most objects are later ones of their class, declaring what its first
    // one laid out: the node and its default are the class's already.
    if (store && pDefaultType != eFbxReference && store->IgnoresAllWrites()) {
        // A negative answer means the class has no such node laid out, and the ordinary
        // declaration below takes over.
        const int laidOut = store->DeclareLaidOut(0, pName, pDataType, pFlags);
        if (laidOut >= 0) {
            mStoreId = store->Id();
            mIndex = laidOut;
            return;
        }
    }
    // A reference default is kept as a connection of this very object and not as a value in the
    // class's node, so none of the shortcuts for shared defaults may be taken for it.
    if (store && pDefaultType == eFbxReference) store->KeepDeclaringMembers();
    DeclareIn(store, 0, pName, pDataType, pFlags);
    // A node shared with the class while its object is made holds the
    // class's default already.
    if (mIndex >= 0 && pDefaultType != eFbxReference && store->IgnoresWrite(mIndex)) return;
    SetDeclaredDefault(pDefault, pDefaultType);
}

// Answers true when the write is skipped, because the class's node holds the default already.
// Reference defaults are never skipped, being connections that each object needs for itself.
bool FbxProperty::SetDeclaredDefault(const void* pValue, EFbxType pValueType) {
    // Called right after the declaration, on a store that lives.
    const FbxPropertyStore* store = Store();
    if (pValueType != eFbxReference && store && store->IgnoresWrite(mIndex)) return true;
    // Written without comparing first, so the default is stored even when it equals what the node
    // shows.
    return Set(pValue, pValueType, false);
}

// The root and declared properties are refused: the root stands for the object, and declared nodes
// belong to the layout that the class's members refer to by index.
bool FbxProperty::Destroy() {
    const FbxPropertyNode* node = NodeOf(*this);
    if (!node || Index() == 0 || node->mDeclared) return false;
    Store()->RemoveNode(Index());
    return true;
}

bool FbxProperty::DestroyRecursively() { return Destroy(); }

// Tries every child even after a refusal and answers whether all went. With a declared child and
// an added one, the added one is removed and the answer is false.
bool FbxProperty::DestroyChildren() {
    if (!NodeOf(*this)) return false;
    bool all = true;
    // The loop runs over its own copy of the list, since removing a child changes the store's list
    // underneath.
    FbxArray<int> children = Store()->Children(Index());
    // Destroy stands left of the && so that it is called even when all is false already.
    for (int child : children) all = FbxProperty(Store(), child).Destroy() && all;
    return all;
}

// ---------------------------------------------------------------- identity

bool FbxProperty::IsValid() const { return NodeOf(*this) != nullptr; }

FbxObject* FbxProperty::GetFbxObject() const {
    const Resolved at = Resolve(*this);
    return at.mNode ? at.mStore->Owner() : nullptr;
}

// Two invalid handles are equal whatever they once named, and an invalid one never equals a valid
// one. Validity is tested first because a stale handle still holds its old numbers.
bool FbxProperty::operator==(const FbxProperty& pOther) const {
    const bool valid = IsValid(), otherValid = pOther.IsValid();
    if (!valid || !otherValid) return valid == otherValid;
    return mStoreId == pOther.mStoreId && mIndex == pOther.mIndex;
}

// The text belongs to the node; a caller that goes on to rename or remove properties should take a
// copy.
const char* FbxProperty::GetName() const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node ? node->mName.Buffer() : "";
}

// Climbs from the node to the root, putting each parent's name in front. The root's own name is
// left out: Z under Offset gives "Offset|Z", the form that FindPropertyHierarchical takes. The
// root itself answers its object's name instead.
FbxString FbxProperty::GetHierarchicalName() const {
    const FbxPropertyNode* node = NodeOf(*this);
    if (!node) return {};
    if (Index() == 0) return Store()->Owner() ? FbxString(Store()->Owner()->GetName()) : FbxString();
    FbxString name = node->mName;
    for (const FbxPropertyNode* at = Store()->Node(node->mParent); at && at->mParent >= 0; at = Store()->Node(at->mParent))
        name = at->mName + "|" + name;
    return name;
}

// With pReturnNameIfEmpty false an empty answer tells that no label was set, which CreateFrom
// depends on.
FbxString FbxProperty::GetLabel(bool pReturnNameIfEmpty) const {
    const FbxPropertyNode* node = NodeOf(*this);
    if (!node) return {};
    return node->Extras().mLabel.IsEmpty() && pReturnNameIfEmpty ? node->mName : node->Extras().mLabel;
}

void FbxProperty::SetLabel(const FbxString& pLabel) {
    if (FbxPropertyNode* node = EditOf(*this)) node->Edit().mLabel = pLabel;
}

FbxDataType FbxProperty::GetPropertyDataType() const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node ? node->mType : FbxDataType();
}

// ---------------------------------------------------------------- flags

namespace {
// A live node's flags: those it modified, the template's for the others.
FbxProperty::EFlags FlagsOf(const FbxPropertyStore* pStore, int pIndex, const FbxPropertyNode* pNode) {
    // Example: own flags 5 with 1 overridden, and template flags 6. The node keeps 5 & 1 = 1, the
    // template adds 6 & ~1 = 6, which makes 7; with 4 marked deleted the result is 3.
    uint32_t flags = pNode->mFlags;
    if (const FbxPropertyNode* from = TemplateOf(pStore, pIndex, pNode))
        flags = (pNode->mFlags & pNode->mFlagsOverridden) | (from->mFlags & ~pNode->mFlagsOverridden);
    return static_cast<FbxProperty::EFlags>(flags & ~pNode->mFlagsDeleted);
}
}  // namespace

FbxProperty::EFlags FbxProperty::GetFlags() const {
    const Resolved at = Resolve(*this);
    return at.mNode ? FlagsOf(at.mStore, mIndex, at.mNode) : FbxPropertyFlags::eNone;
}

// Gathers in one look-up what would take several calls, each resolving the handle again. pState is
// left alone when the property is invalid.
bool FbxProperty::GetState(State& pState) const {
    const Resolved at = Resolve(*this);
    const FbxPropertyNode* node = at.mNode;
    if (!node) return false;
    pState.mFlags = FlagsOf(at.mStore, mIndex, node);
    pState.mModifiedFlags = node->mFlagsOverridden;
    // The same test as IsValueInherited: a store without an owner never reports inheritance.
    pState.mValueInherited = node->mDeclared && node->mValueInherited && at.mStore->Owner();
    const FbxPropertyNodeLinks& links = node->Links();
    pState.mSrcObjectCount = links.SrcObjects().GetCount();
    pState.mSrcPropertyCount = links.SrcProperties().GetCount();
    return true;
}

// True when at least one of the bits is set, whereas GetFlagInheritType wants them all.
bool FbxProperty::GetFlag(EFlags pFlags) const { return (GetFlags() & pFlags) != 0; }

bool FbxProperty::ModifyFlag(EFlags pFlags, bool pValue) {
    const Resolved at = Resolve(*this);
    // A store that ignores writes to this node has the class's flags there already, so skipping
    // the change counts as success.
    if (at.mNode && at.mStore->IgnoresWrite(mIndex)) return true;
    FbxPropertyNode* node = at.mNode ? at.mStore->Edit(mIndex) : nullptr;
    if (!node) return false;
    if (pValue)
        node->mFlags |= pFlags;
    else
        node->mFlags &= ~static_cast<uint32_t>(pFlags);
    // A flag marked as deleted would stay hidden whatever its value, so changing it lifts the
    // mark. Switching a flag off counts as a change too: it is marked as overridden below and then
    // stays off even if the template has it on.
    node->mFlagsDeleted &= ~static_cast<uint32_t>(pFlags);
    // While the object is being built, what it sets is its class's default.
    if (at.mStore->ClassRoot()) node->mFlagsOverridden |= pFlags;
    return true;
}

FbxProperty::EInheritType FbxProperty::GetFlagInheritType(EFlags pFlags) const {
    const FbxPropertyNode* node = NodeOf(*this);
    // No flags at all must be caught here, as the masks below would compare 0 with 0 and answer
    // eDeleted.
    if (!node || !pFlags) return FbxPropertyFlags::eInherit;
    // Deletion is tested before overriding because it hides the flag either way. Each test needs
    // all the bits: asking for 3 when only 1 is overridden answers eInherit.
    if ((node->mFlagsDeleted & pFlags) == pFlags) return FbxPropertyFlags::eDeleted;
    if ((node->mFlagsOverridden & pFlags) == pFlags) return FbxPropertyFlags::eOverride;
    return FbxPropertyFlags::eInherit;
}

bool FbxProperty::SetFlagInheritType(EFlags pFlags, EInheritType pType) {
    FbxPropertyNode* node = EditOf(*this);
    if (!node) return false;
    const uint32_t bits = pFlags;
    switch (pType) {
        case FbxPropertyFlags::eInherit:
            // The node's own bits stay in mFlags, but FlagsOf takes the template's once the
            // override mark is gone.
            node->mFlagsOverridden &= ~bits;
            node->mFlagsDeleted &= ~bits;
            return true;
        case FbxPropertyFlags::eOverride: {
            // The flags keep the values they show now.
            const uint32_t current = GetFlags();
            // The flags shown were read before any mark changes. A flag marked as deleted shows as
            // off, so it becomes an override that is off.
            node->mFlags = (node->mFlags & ~bits) | (current & bits);
            node->mFlagsOverridden |= bits;
            node->mFlagsDeleted &= ~bits;
            return true;
        }
        case FbxPropertyFlags::eDeleted:
            // Only the mark is set: value and override mark remain underneath, and choosing either
            // of the other two types lifts it.
            node->mFlagsDeleted |= bits;
            return true;
        default:
            return false;
    }
}

// True when any one of the bits is overridden.
bool FbxProperty::ModifiedFlag(EFlags pFlags) const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node && (node->mFlagsOverridden & pFlags) != 0;
}

// ---------------------------------------------------------------- values

namespace {
bool IsReference(const FbxPropertyNode* pNode) { return pNode && pNode->mType.ToEnum() == eFbxReference; }
}  // namespace

namespace {
// The owner to consult about a live node's value: none while it is being
// built (its class is setting the defaults then, and its overrides may not
// be ready), and none for a class's template.
FbxObject* ConsultedOwner(const FbxPropertyStore* pStore) { return pStore->ClassRoot() ? pStore->Owner() : nullptr; }

// An invalid property has nobody to consult, so it gives null like a store being built.
FbxObject* ConsultedOwner(const FbxProperty& pProperty) {
    const Resolved at = Resolve(pProperty);
    return at.mNode ? ConsultedOwner(at.mStore) : nullptr;
}

// The consulted owner (if any) allows a change, and hears of it after.
bool OwnerAllowsSet(FbxObject* pOwner, const FbxProperty& pProperty) {
    // Without an owner to consult the change is allowed, which lets constructors set defaults
    // freely.
    return !pOwner || pOwner->PropertyNotify(FbxObject::ePropertySetRequest, pProperty);
}

void TellOwnerOfSet(FbxObject* pOwner, const FbxProperty& pProperty) {
    if (pOwner) pOwner->PropertyNotify(FbxObject::ePropertySet, pProperty);
}
}  // namespace

bool FbxProperty::AskOwnerBeforeSet() const { return OwnerAllowsSet(ConsultedOwner(*this), *this); }

void FbxProperty::NotifyOwnerAfterSet() const { TellOwnerOfSet(ConsultedOwner(*this), *this); }

// Asks the owner first, then reads: a reference from its first source object, anything else from
// the node whose value is shown, converted to pValueType. The owner may refuse the read, and the
// caller then gets false.
bool FbxProperty::Get(void* pValue, EFbxType pValueType) const {
    Resolved at = Resolve(*this);
    if (!at.mNode) return false;
    if (FbxObject* owner = ConsultedOwner(at.mStore)) {
        if (!owner->PropertyNotify(FbxObject::ePropertyGetRequest, *this)) return false;
        // The owner may have changed the tree while it was asked.
        at = Resolve(*this);
        if (!at.mNode) return false;
    }
    // A reference has its target in the connections and not in the node's value. The pointer is
    // copied bytewise because pValue is untyped; without a source, null is stored and the read
    // still succeeds.
    if (pValueType == eFbxReference && IsReference(at.mNode) && pValue) {
        FbxObject* object = GetSrcObject(0);
        std::memcpy(pValue, &object, sizeof object);
        return true;
    }
    return ValueNodeOf(at.mStore, mIndex, at.mNode)->mValue.Get(pValue, pValueType);
}

// A reference is written by replacing its source objects; other values are prepared aside, offered
// to the owner and then stored. Preparing first means that a failed conversion or a refusal leaves
// the value, and its inheritance, as they were.
bool FbxProperty::Set(const void* pValue, EFbxType pValueType, bool pCheckValueEquality) {
    const Resolved at = Resolve(*this);
    const FbxPropertyNode* node = at.mNode;
    if (!node) return false;
    if (pValueType == eFbxReference && IsReference(node) && pValue) {
        FbxObject* object;
        std::memcpy(&object, pValue, sizeof object);
        // Exactly one source must match; a reference with the right object among several is still
        // rewritten down to that one.
        if (pCheckValueEquality && GetSrcObjectCount() == 1 && GetSrcObject(0) == object) return true;
        if (!AskOwnerBeforeSet()) return false;
        // The old sources go before the new one is connected, since Get answers source 0 and a
        // leftover would hide the new object.
        DisconnectAllSrcObject();
        // A null object just clears the reference, which counts as success.
        const bool connected = !object || ConnectSrcObject(object);
        NotifyOwnerAfterSet();
        return connected;
    }
    FbxPropertyStore* store = at.mStore;
    // While the object takes over its class's defaults, a skipped write is reported as done.
    if (store->IgnoresWrite(mIndex)) return true;
    const FbxPropertyNode* current = ValueNodeOf(store, mIndex, node);
    // Compared with the value shown, which may be the template's. Setting 1.0 over an inherited
    // 1.0 with the check leaves the property inheriting; without the check it gets its own 1.0 and
    // stops following the template.
    if (pCheckValueEquality && current->mValue.Equals(pValue, pValueType)) return true;
    const EFbxType type = current->mValue.Type();
    FbxObject* const owner = ConsultedOwner(store);
    if (current->mValue.HasValue() && FbxPropertyValue::IsPlain(type)) {
        // A partial write (fewer components) keeps the rest of the value
        // shown, and a refused one all of it.
        alignas(16) unsigned char scratch[FbxPropertyValue::kPlainSize];
        std::memcpy(scratch, current->mValue.Data(), FbxTypeSizeOf(type));
        // Decided before EditOf, which gives the object its own node and would make a shared one
        // look unshared.
        const bool inPlace = current == node && !store->IsShared(mIndex);
        // The conversion comes first, so the owner is not asked about a value that cannot be
        // stored.
        if (!FbxTypeCopy(scratch, type, pValue, pValueType) || !OwnerAllowsSet(owner, *this)) return false;
        // The edit waits until the owner has agreed, so a refused write does not cost the object a
        // node of its own.
        FbxPropertyNode* own = EditOf(*this);
        if (inPlace) {
            // The node's own value changes in place.
            own->mValue.AssignPlain(scratch);
        } else {
            // The node may hold no value of this type yet, as when the value shown came from the
            // template, so it is made before the bytes are assigned.
            own->MakeValue(type);
            own->mValue.AssignPlain(scratch);
            // From here the object's own value is shown. During construction there is no class
            // root and the mark is left alone, since what is set then is the class's default.
            if (own->mDeclared && store->ClassRoot()) own->mValueInherited = false;
        }
        FbxNoteKitChange();
        TellOwnerOfSet(owner, *this);
        return true;
    }
    // A partial write (fewer components) keeps the rest of the value shown.
    FbxPropertyValue value = current->mValue;
    // Text and other values that are not plain, and nodes without a value, are changed in a full
    // copy, so a failure here leaves the stored one whole.
    if (!value.Set(pValue, pValueType) || !OwnerAllowsSet(owner, *this)) return false;
    FbxPropertyNode* own = EditOf(*this);
    own->mValue = std::move(value);
    if (own->mDeclared && store->ClassRoot()) own->mValueInherited = false;
    FbxNoteKitChange();
    // Told last, so that the owner reads the new value when it follows the change.
    TellOwnerOfSet(owner, *this);
    return true;
}

// The evaluator has the first say; when there is none or it answers false, the stored value is
// given, and pTime then plays no part.
bool FbxProperty::EvaluateValue(const FbxTime& pTime, void* pValue, EFbxType pValueType, bool pForceEval) const {
    if (!IsValid()) return false;
    if (gEvaluator && gEvaluator(*this, pTime, pForceEval, pValue, pValueType)) return true;
    return Get(pValue, pValueType);
}

// Replaces the evaluator for all properties; null goes back to stored values.
void FbxProperty::SetEvaluator(EvaluateProc pEvaluator) { gEvaluator = pEvaluator; }

bool FbxProperty::IsValueInherited() const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node && node->mDeclared && node->mValueInherited && Store()->Owner();
}

bool FbxProperty::SetValueInheritType(EInheritType pType) {
    FbxPropertyNode* node = EditOf(*this);
    if (!node) return false;
    FbxNoteKitChange();
    if (pType == FbxPropertyFlags::eInherit) {
        // A property added to a single object has no template to follow, so it cannot inherit.
        if (!node->mDeclared) return false;
        // The node's own value is kept but no longer shown.
        node->mValueInherited = true;
        return true;
    }
    if (pType == FbxPropertyFlags::eOverride) {
        // The inherited value is copied while the mark still stands. With the mark cleared first,
        // ValueNodeOf would answer this node itself and the template's value would be lost.
        if (node->mValueInherited) node->mValue = ValueNodeOf(*this)->mValue;
        node->mValueInherited = false;
        return true;
    }
    return false;
}

// An invalid property answers eOverride, so test validity separately where that matters.
FbxProperty::EInheritType FbxProperty::GetValueInheritType() const {
    return IsValueInherited() ? FbxPropertyFlags::eInherit : FbxPropertyFlags::eOverride;
}

// Takes the value pOther shows, inherited or not, without asking pOther's owner. It is written
// through Set without the equality check, so this property's owner is asked, and a declared
// property of a finished object stops inheriting even if the values were equal.
bool FbxProperty::CopyValue(const FbxProperty& pOther) {
    const FbxPropertyNode* from = ValueNodeOf(pOther);
    if (!from || !from->mValue.HasValue()) return false;
    return Set(from->mValue.Data(), from->mValue.Type(), false);
}

// Compares the values shown, without asking either owner. When pOther has no value the answer is
// false, even if this property has none either.
bool FbxProperty::HasSameValueAs(const FbxProperty& pOther) const {
    const FbxPropertyNode* mine = ValueNodeOf(*this);
    const FbxPropertyNode* theirs = ValueNodeOf(pOther);
    if (!mine || !theirs || !theirs->mValue.HasValue()) return false;
    return mine->mValue.Equals(theirs->mValue.Data(), theirs->mValue.Type());
}

// ---------------------------------------------------------------- limits and items

bool FbxProperty::HasLowerLimit() const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node && node->Extras().mHasLowerLimit;
}
bool FbxProperty::HasUpperLimit() const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node && node->Extras().mHasUpperLimit;
}
// 0.0 can be a real limit as well as the answer for an invalid property; HasLowerLimit tells them
// apart.
double FbxProperty::GetLowerLimit() const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node ? node->Extras().mLowerLimit : 0.0;
}
double FbxProperty::GetUpperLimit() const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node ? node->Extras().mUpperLimit : 0.0;
}
// The limit is recorded beside the value and does not touch it; Set does not compare new values
// with it either.
bool FbxProperty::SetLowerLimit(double pLimit) {
    FbxPropertyNode* node = EditOf(*this);
    if (!node) return false;
    node->Edit().mHasLowerLimit = true;
    node->Edit().mLowerLimit = pLimit;
    return true;
}
bool FbxProperty::SetUpperLimit(double pLimit) {
    FbxPropertyNode* node = EditOf(*this);
    if (!node) return false;
    node->Edit().mHasUpperLimit = true;
    node->Edit().mUpperLimit = pLimit;
    return true;
}

// Answers -1 for an invalid property or one whose type is neither of the two enum types.
int FbxProperty::AddEnumValue(const char* pItem) {
    FbxPropertyNode* node = EditOf(*this);
    if (!node || !IsEnumType(node->mType.ToEnum())) return -1;
    return node->Edit().mEnumItems.Add(FbxString(pItem));
}

// An index equal to the count is allowed and appends: with 3 items, 0 to 3 are accepted.
bool FbxProperty::InsertEnumValue(int pIndex, const char* pItem) {
    FbxPropertyNode* node = EditOf(*this);
    if (!node || !IsEnumType(node->mType.ToEnum()) || pIndex < 0 || pIndex > node->Extras().mEnumItems.GetCount()) return false;
    node->Edit().mEnumItems.InsertAt(pIndex, FbxString(pItem));
    return true;
}

// Types other than enums answer 0, so loops over the items need no type test, as in CreateFrom.
int FbxProperty::GetEnumCount() const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node && IsEnumType(node->mType.ToEnum()) ? node->Extras().mEnumItems.GetCount() : 0;
}

bool FbxProperty::SetEnumValue(int pIndex, const char* pItem) {
    const FbxPropertyNode* shown = NodeOf(*this);
    // The index is tested on the node as shown, so a bad one is refused before the object gets a
    // node of its own.
    if (!shown || !shown->Extras().mEnumItems.IsValidIndex(pIndex)) return false;
    FbxPropertyNode* node = EditOf(*this);
    node->Edit().mEnumItems[pIndex] = pItem;
    return true;
}

// Later items move down by one place, while the property's stored value is left as it is.
bool FbxProperty::RemoveEnumValue(int pIndex) {
    const FbxPropertyNode* shown = NodeOf(*this);
    if (!shown || !shown->Extras().mEnumItems.IsValidIndex(pIndex)) return false;
    FbxPropertyNode* node = EditOf(*this);
    node->Edit().mEnumItems.RemoveAt(pIndex);
    return true;
}

// Out of range gives the empty text, never null.
const char* FbxProperty::GetEnumValue(int pIndex) const {
    const FbxPropertyNode* node = NodeOf(*this);
    return node && node->Extras().mEnumItems.IsValidIndex(pIndex) ? node->Extras().mEnumItems[pIndex].Buffer() : "";
}

// ---------------------------------------------------------------- tree

FbxProperty FbxProperty::GetParent() const {
    // The root's parent index is negative, so the root answers an invalid property.
    const FbxPropertyNode* node = NodeOf(*this);
    return node && node->mParent >= 0 ? FbxProperty(Store(), node->mParent) : FbxProperty();
}

FbxProperty FbxProperty::GetChild() const { return GetChildAt(0); }

FbxProperty FbxProperty::GetSibling() const {
    const FbxPropertyNode* node = NodeOf(*this);
    // The root has no parent node and therefore no siblings.
    const FbxPropertyNode* parent = node ? Store()->Node(node->mParent) : nullptr;
    if (!parent) return {};
    // Children are listed in creation order, which is the order of their indices.
    const FbxArray<int>& siblings = Store()->Children(node->mParent);
    // A binary search for the first index above this one: among children 2, 5 and 9, property 5 is
    // followed by 9, and after 9 comes an invalid property, which ends a sibling loop.
    const auto next = std::upper_bound(siblings.begin(), siblings.end(), Index());
    return next != siblings.end() ? FbxProperty(Store(), *next) : FbxProperty();
}

int FbxProperty::GetChildCount() const {
    return NodeOf(*this) ? Store()->Children(Index()).GetCount() : 0;
}

// An invalid property, or an index outside the children, gives an invalid property, so a loop may
// run until IsValid fails.
FbxProperty FbxProperty::GetChildAt(int pIndex) const {
    if (!NodeOf(*this)) return {};
    const FbxArray<int>& children = Store()->Children(Index());
    return children.IsValidIndex(pIndex) ? FbxProperty(Store(), children[pIndex]) : FbxProperty();
}

// Looks among the direct children; FindDescendantByPath repeats this step for deeper names.
FbxProperty FbxProperty::FindChild(const char* pName, bool pCaseSensitive) const {
    FbxPropertyStore* store = Resolve(*this).mStore;
    if (!store) return {};
    const int found = store->FindChild(mIndex, pName, pCaseSensitive);
    return found >= 0 ? FbxProperty(store, found) : FbxProperty();
}

FbxProperty FbxProperty::FindDescendantByPath(const char* pPath, bool pCaseSensitive, const char* pSeparator) const {
    // An empty separator would be found at every position without moving begin forward, so it is
    // refused.
    if (!IsValid() || !pPath || !pSeparator || !*pSeparator) return {};
    const std::string_view path(pPath), separator(pSeparator);
    int at = Index();
    size_t begin = 0;
    while (at >= 0) {
        // Cuts one name per round and searches for it below the last match. For "A|B" the first
        // round takes A and sets begin to 2; the second finds no separator, takes the rest, B, and
        // stops. A name that is missing makes the index negative and ends the search.
        const size_t end = path.find(separator, begin);
        const FbxString name(path.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        at = Store()->FindChild(at, name.Buffer(), pCaseSensitive);
        if (end == std::string_view::npos) break;
        begin = end + separator.size();
    }
    return at >= 0 ? FbxProperty(Store(), at) : FbxProperty();
}

// Walks on through the object's whole tree, past the end of this property's own subtree;
// GetNextDescendent stays inside it.
FbxProperty FbxProperty::NextInTree() const {
    if (!IsValid()) return {};
    const int next = Store()->NextInTree(Index());
    return next >= 0 ? FbxProperty(Store(), next) : FbxProperty();
}

// The batch belongs to the store, so any property of the object can open or close it. Use one that
// lives throughout, such as the root: a property removed in between no longer reaches the store,
// and the batch stays open.
void FbxProperty::BeginPropertyBatch() const {
    if (FbxPropertyStore* store = Resolve(*this).mStore) store->BeginBatch();
}

void FbxProperty::EndPropertyBatch() const {
    if (FbxPropertyStore* store = Resolve(*this).mStore) store->EndBatch();
}

FbxProperty FbxProperty::GetFirstDescendent() const { return GetChild(); }

FbxProperty FbxProperty::GetNextDescendent(const FbxProperty& pAfter) const {
    // A property of another object is refused, as its index would name an unrelated node here.
    if (!IsValid() || pAfter.Store() != Store() || !pAfter.IsValid()) return {};
    // Example: root 0 has children 1 and 4, and 1 has child 2. Walking below 1, the step after 2
    // is 4; climbing from 4 reaches 0 and then the end without meeting 1, so the walk is over.
    const int next = Store()->NextInTree(pAfter.Index());
    // Stay below this property: the walk ends where it would climb past it.
    for (int at = next; at >= 0; at = Store()->Node(at)->mParent)
        if (at == Index()) return next == Index() ? FbxProperty() : FbxProperty(Store(), next);
    return {};
}

// ---------------------------------------------------------------- object connections

bool FbxProperty::ConnectSrcObject(FbxObject* pObject, int pConnectionType, bool pRepeat) const {
    FbxPropertyStore* store = StoreOf(pObject);
    FbxPropertyStore* mine = Resolve(*this).mStore;
    // An object may not feed its own root, but it may feed one of its other properties.
    if (!mine || !store || (store == mine && mIndex == 0)) return false;
    // The source end comes first, then the destination. The object takes part through its root,
    // index 0.
    FbxPropertyStore::Connect(store, 0, mine, mIndex, pConnectionType, pRepeat);
    return true;
}

bool FbxProperty::ConnectDstObject(FbxObject* pObject, int pConnectionType, bool pRepeat) const {
    FbxPropertyStore* store = StoreOf(pObject);
    FbxPropertyStore* mine = Resolve(*this).mStore;
    if (!mine || !store || (store == mine && mIndex == 0)) return false;
    // The ends are swapped against ConnectSrcObject: this property is now the source.
    FbxPropertyStore::Connect(mine, mIndex, store, 0, pConnectionType, pRepeat);
    return true;
}

bool FbxProperty::IsConnectedSrcObject(const FbxObject* pObject) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links && links->SrcObjects().ContainsObject(pObject);
}

bool FbxProperty::IsConnectedDstObject(const FbxObject* pObject) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links && links->DstObjects().ContainsObject(pObject);
}

bool FbxProperty::DisconnectSrcObject(FbxObject* pObject) const {
    FbxPropertyStore* store = StoreOf(pObject);
    FbxPropertyStore* mine = Resolve(*this).mStore;
    // The ends must be given in the order used for connecting, source before destination.
    return mine && store && FbxPropertyStore::Disconnect(store, 0, mine, mIndex);
}

bool FbxProperty::DisconnectDstObject(FbxObject* pObject) const {
    FbxPropertyStore* store = StoreOf(pObject);
    FbxPropertyStore* mine = Resolve(*this).mStore;
    return mine && store && FbxPropertyStore::Disconnect(mine, mIndex, store, 0);
}

bool FbxProperty::DisconnectAllSrcObject() const {
    const FbxPropertyNode* shown = NodeOf(*this);
    if (!shown) return false;
    // Without connections there is nothing to cut, and asking for editable links is avoided.
    if (!Store()->LinksAt(Index())) return true;
    // Takes links from the end until the list is empty, so no index has to survive the removals.
    // The cut goes through Disconnect because the source's store keeps its side of the link as
    // well.
    for (auto& sources = Store()->EditLinksAt(Index())->Edit(FbxPropertyNodeLinks::eSrcObjects); !sources.IsEmpty();)
        FbxPropertyStore::DropLast(sources, [&](const FbxConnectionLink& src) { FbxPropertyStore::Disconnect(src.mStore, 0, Store(), Index()); });
    return true;
}

bool FbxProperty::DisconnectAllDstObject() const {
    const FbxPropertyNode* shown = NodeOf(*this);
    if (!shown) return false;
    if (!Store()->LinksAt(Index())) return true;
    // The mirror of DisconnectAllSrcObject: this property is the source end of each link that is
    // cut.
    for (auto& destinations = Store()->EditLinksAt(Index())->Edit(FbxPropertyNodeLinks::eDstObjects); !destinations.IsEmpty();)
        FbxPropertyStore::DropLast(destinations,
                                   [&](const FbxConnectionLink& dst) { FbxPropertyStore::Disconnect(Store(), Index(), dst.mStore, 0); });
    return true;
}

int FbxProperty::GetSrcObjectCount() const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? links->SrcObjects().GetCount() : 0;
}

int FbxProperty::GetDstObjectCount() const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? links->DstObjects().GetCount() : 0;
}

// Null for an invalid property or an index out of range; otherwise the object that owns the store
// at the other end.
FbxObject* FbxProperty::GetSrcObject(int pIndex) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links && links->SrcObjects().IsValidIndex(pIndex) ? ObjectAt(links->SrcObjects()[pIndex]) : nullptr;
}

FbxObject* FbxProperty::GetDstObject(int pIndex) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links && links->DstObjects().IsValidIndex(pIndex) ? ObjectAt(links->DstObjects()[pIndex]) : nullptr;
}

FbxObject* FbxProperty::FindSrcObject(const char* pName, int pStartIndex) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? FindObjectByName(links->SrcObjects(), pName, pStartIndex) : nullptr;
}

FbxObject* FbxProperty::FindDstObject(const char* pName, int pStartIndex) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? FindObjectByName(links->DstObjects(), pName, pStartIndex) : nullptr;
}

int FbxProperty::GetSrcObjectCount(const FbxClassId& pClassId) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? links->SrcObjects().CountOfClass(pClassId.GetInfo()) : 0;
}

int FbxProperty::GetDstObjectCount(const FbxClassId& pClassId) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? links->DstObjects().CountOfClass(pClassId.GetInfo()) : 0;
}

// pIndex counts among the objects of that class, to be used with the count for the same class and
// not with the full count.
FbxObject* FbxProperty::GetSrcObject(const FbxClassId& pClassId, int pIndex) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? links->SrcObjects().NthOfClass(pClassId.GetInfo(), pIndex) : nullptr;
}

FbxObject* FbxProperty::GetDstObject(const FbxClassId& pClassId, int pIndex) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? links->DstObjects().NthOfClass(pClassId.GetInfo(), pIndex) : nullptr;
}

// ---------------------------------------------------------------- property connections

bool FbxProperty::ConnectSrcProperty(const FbxProperty& pProperty, int pConnectionType) const {
    // A property cannot feed itself. Both handles must be live, since their stores are used
    // directly afterwards.
    if (!IsValid() || !pProperty.IsValid() || pProperty == *this) return false;
    FbxPropertyStore::Connect(pProperty.Store(), pProperty.Index(), Store(), Index(), pConnectionType);
    return true;
}

bool FbxProperty::ConnectDstProperty(const FbxProperty& pProperty, int pConnectionType) const {
    // Being a destination of this property is the same link seen from the other side, so one
    // method holds the checks for both directions.
    return pProperty.ConnectSrcProperty(*this, pConnectionType);
}

bool FbxProperty::IsConnectedSrcProperty(const FbxProperty& pProperty) const {
    const FbxPropertyNode* node = NodeOf(*this);
    if (!node || !pProperty.IsValid()) return false;
    const FbxConnectionLink link{pProperty.Store(), pProperty.Index(), 0};
    // A source with index 0 is an object's root and is listed among the source objects, so both
    // lists have to be searched.
    return LinksOf(*this).SrcProperties().Contains(link) || LinksOf(*this).SrcObjects().Contains(link);
}

bool FbxProperty::IsConnectedDstProperty(const FbxProperty& pProperty) const {
    return pProperty.IsConnectedSrcProperty(*this);
}

bool FbxProperty::DisconnectSrcProperty(const FbxProperty& pProperty) const {
    if (!IsValid() || !pProperty.IsValid()) return false;
    // Works for root properties as well, since index 0 names an object's end of a link.
    return FbxPropertyStore::Disconnect(pProperty.Store(), pProperty.Index(), Store(), Index());
}

bool FbxProperty::DisconnectDstProperty(const FbxProperty& pProperty) const { return pProperty.DisconnectSrcProperty(*this); }

int FbxProperty::GetSrcPropertyCount() const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? links->SrcProperties().GetCount() : 0;
}

int FbxProperty::GetDstPropertyCount() const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? links->DstProperties().GetCount() : 0;
}

FbxProperty FbxProperty::GetSrcProperty(int pIndex) const {
    const FbxPropertyNode* node = NodeOf(*this);
    // The node is tested first because LinksOf needs a live property.
    if (!node || !LinksOf(*this).SrcProperties().IsValidIndex(pIndex)) return {};
    // The handle is built from the link's store and index, so it stays usable after the list
    // changes.
    return FbxProperty(LinksOf(*this).SrcProperties()[pIndex].mStore, LinksOf(*this).SrcProperties()[pIndex].mIndex);
}

FbxProperty FbxProperty::GetDstProperty(int pIndex) const {
    const FbxPropertyNode* node = NodeOf(*this);
    if (!node || !LinksOf(*this).DstProperties().IsValidIndex(pIndex)) return {};
    return FbxProperty(LinksOf(*this).DstProperties()[pIndex].mStore, LinksOf(*this).DstProperties()[pIndex].mIndex);
}

// Gives the first match from pStartIndex on, or an invalid property when there is none.
FbxProperty FbxProperty::FindSrcProperty(const char* pName, int pStartIndex) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? FindPropertyByName(links->SrcProperties(), pName, pStartIndex) : FbxProperty();
}

FbxProperty FbxProperty::FindDstProperty(const char* pName, int pStartIndex) const {
    const FbxPropertyNodeLinks* links = LiveLinksOf(*this);
    return links ? FindPropertyByName(links->DstProperties(), pName, pStartIndex) : FbxProperty();
}

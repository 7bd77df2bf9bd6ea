/*
 * Implements the base object: an entry on its manager's list, a property store whose root node
 * carries both its properties and its links to other objects, a name, and an optional reference to
 * another object. Members are sources of their document, so scene and document lookups follow
 * destinations upwards. Clones are created by class, filled by CopyFrom, and only then linked to a
 * container. A reference is watched through the destroying event, so it is cleared when its target
 * goes.
 */
#include "kit/core/FbxObject.h"

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"

#include "kit/shading/FbxImplementation.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxManager.h"

#include <cstring>

const FbxClassIdInfo FbxObject::ClassInfo{"FbxObject", nullptr, &FbxConstructObject<FbxObject>, nullptr, nullptr, nullptr, nullptr};
const FbxClassId FbxObject::ClassId{&FbxObject::ClassInfo};

FbxObject* FbxObject::Create(FbxManager* pManager, const char* pName) { return FbxCreateObject<FbxObject>(pManager, pName); }
FbxObject* FbxObject::Create(FbxObject* pContainer, const char* pName) { return FbxCreateObjectIn<FbxObject>(pContainer, pName); }

FbxObject::FbxObject(FbxManager& pManager, const char* pName) : mManager(&pManager), mName(pName), mInitialName(pName) {
    pManager.RegisterObject(this);
}

FbxObject::~FbxObject() {
    // Listeners hear this while the properties and links still exist, but the derived parts are
    // already gone, so they must treat the object as a plain FbxObject.
    Emit(eDestroyingEvent, this);
    // Takes this object's listener off the referenced object, which would otherwise call back into
    // freed memory when it is destroyed later.
    SetReferencedObject(nullptr);
    mProperties.DisconnectEverything();
    if (mManager) mManager->UnregisterObject(this);
}

void FbxObject::JoinClass() {
    if (!mManager || mProperties.ClassRoot()) return;
    FbxPropertyStore* madeRoot = nullptr;
    FbxClassLayout* madeLayout = nullptr;
    // The store gets the class's template, or null when this manager has none yet. A template that
    // comes back in madeRoot is handed to the manager with its layout, where later objects of the
    // class find it.
    mProperties.JoinClass(mManager->GetClassRootStore(GetClassId()), &madeRoot, &madeLayout);
    if (madeRoot) mManager->AddClassRootStore(GetClassId(), madeRoot, madeLayout);
}

void FbxObject::Destroy(bool pRecursive) {
    if (mDestroying) return;
    // Set before anything is destroyed, so that a call coming back through a cycle returns at the
    // test above instead of deleting the object twice.
    mDestroying = true;
    if (pRecursive) {
        // A source destroyed on the way (through another source) is no longer
        // connected when its turn comes; one already going is a cycle back.
        FbxArray<FbxObject*> sources;
        // The list is copied because destroying a source also removes its link. With sources B and
        // C, where C is also a source of B, destroying B takes C along; C then fails the
        // connection test, which must come first because C's own flag can no longer be read.
        for (int i = 0; i < GetSrcObjectCount(); ++i) sources.Add(GetSrcObject(i));
        for (FbxObject* source : sources)
            if (IsConnectedSrcObject(source) && !source->mDestroying) source->Destroy(true);
    }
    delete this;
}

namespace {
// Breadth-first over destinations, nearest first; each object once.
FbxObject* NearestDestinationOfClass(const FbxObject* pFrom, const FbxClassId& pClassId) {
    if (!pClassId.IsValid()) return nullptr;
    // Most objects are direct members: no walk needed.
    for (int i = 0; i < pFrom->GetDstObjectCount(); ++i)
        if (FbxObject* destination = pFrom->GetDstObject(i); destination->Is(pClassId)) return destination;
    // The array is queue and visited set at once: entries stay in it, and the index marks the next
    // to expand. The starting object is not tested itself, so a document gets the one around it,
    // unless a cycle of links leads back.
    FbxArray<const FbxObject*> queue;
    queue.Add(pFrom);
    for (int at = 0; at < queue.GetCount(); ++at) {
        for (int i = 0; i < queue[at]->GetDstObjectCount(); ++i) {
            FbxObject* destination = queue[at]->GetDstObject(i);
            if (destination->Is(pClassId)) return destination;
            if (queue.Find(destination) < 0) queue.Add(destination);
        }
    }
    return nullptr;
}
}  // namespace

FbxScene* FbxObject::GetScene() const {
    static const FbxClassId sceneClass = FbxClassId::FindByName("FbxScene");
    // Single inheritance: a scene and its object part share one address.
    return reinterpret_cast<FbxScene*>(NearestDestinationOfClass(this, sceneClass));
}

FbxDocument* FbxObject::GetDocument() const {
    static const FbxClassId documentClass = FbxClassId::FindByName("FbxDocument");
    return reinterpret_cast<FbxDocument*>(NearestDestinationOfClass(this, documentClass));
}

FbxDocument* FbxObject::RootDocument() const {
    // Documents are objects at the same address (single inheritance).
    FbxArray<const FbxObject*> seen;
    FbxDocument* root = nullptr;
    // With X in A, and A and B inside each other, the walk goes to A, then B, then A again and
    // stops with B. An object in no document gives null.
    for (const FbxObject* at = this; FbxDocument* up = at->GetDocument();) {
        at = reinterpret_cast<const FbxObject*>(up);
        if (seen.Find(at) >= 0) break;  // documents inside each other
        seen.Add(at);
        root = up;
    }
    return root;
}

// ---------------------------------------------------------------- names

namespace {
constexpr char kNameSpaceSeparator = ':';
}

// Splits at the last separator: "a:b:Cube" gives "a:b" here and "Cube" from
// GetNameWithoutNameSpacePrefix.
FbxString FbxObject::GetNameSpaceOnly() const {
    const size_t at = mName.ReverseFind(kNameSpaceSeparator);
    return at == FbxString::npos ? FbxString() : mName.Left(at);
}

FbxString FbxObject::GetNameWithoutNameSpacePrefix() const {
    const size_t at = mName.ReverseFind(kNameSpaceSeparator);
    return at == FbxString::npos ? mName : mName.Mid(at + 1);
}

// Replaces the whole name space, nested levels included: "a:b:Cube" with "x" becomes "x:Cube", and
// with an empty text "Cube". The initial name stays as it was.
void FbxObject::SetNameSpace(const FbxString& pNameSpace) {
    FbxString base = GetNameWithoutNameSpacePrefix();
    mName = pNameSpace.IsEmpty() ? base : pNameSpace + FbxString(1, kNameSpaceSeparator) + base;
}

FbxString FbxObject::StripPrefix(const char* pName, bool pAfterLast) {
    FbxString name(pName);
    const size_t at = pAfterLast ? name.ReverseFind("::") : name.Find("::");
    return at == FbxString::npos ? name : name.Mid(at + 2);
}

FbxString FbxObject::TypeNameText() const { return FbxString(GetClassId().GetFbxFileSubTypeName()); }

FbxArray<FbxString> FbxObject::TypeNameList() const {
    FbxArray<FbxString> list;
    list.Add(TypeNameText());
    return list;
}

FbxString FbxObject::GetTypePrefixedName() const { return FbxString(GetClassId().GetObjectTypePrefix()) + mName; }

FbxString FbxObject::GetBareName() const {
    const char* prefix = GetClassId().GetObjectTypePrefix();
    const size_t length = std::strlen(prefix);
    // Removes at most one leading type prefix, so with the prefix "Library::" the name
    // "Library::Shared" gives "Shared". Without a prefix the name comes back whole.
    if (length && std::strncmp(mName.Buffer(), prefix, length) == 0) return FbxString(mName.Buffer() + length);
    return mName;
}

// ---------------------------------------------------------------- copies and instances

namespace {
// Copies the children of pFrom under pTo, making those pTo lacks. A value
// that pFrom inherits from its class's template is inherited by pTo as well
// when both objects share that template.
void CopyPropertyChildren(const FbxProperty& pFrom, const FbxProperty& pTo, bool pSameTemplate) {
    for (FbxProperty from = pFrom.GetChild(); from.IsValid(); from = from.GetSibling()) {
        FbxProperty to = pTo.FindChild(from.GetName());
        // A property of the same name but another type is passed over together with its whole
        // subtree.
        if (!to.IsValid() || to.GetPropertyDataType() != from.GetPropertyDataType()) {
            if (to.IsValid()) continue;  // the copy's own property of another type stays
            to = FbxProperty::CreateFrom(pTo, from);
            if (!to.IsValid()) continue;
        }
        // Inheriting is tried before copying, so the copy keeps following the class template; if
        // the switch to inheriting is refused, the value is copied instead.
        const bool inherited = pSameTemplate && from.IsValueInherited() && to.SetValueInheritType(FbxPropertyFlags::eInherit);
        if (!inherited) to.CopyValue(from);
        CopyPropertyChildren(from, to, pSameTemplate);
    }
}
}  // namespace

bool FbxObject::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    RootProperty.BeginPropertyBatch();
    // Two objects without a template both have a null root, which must not count as sharing one,
    // hence the test for null first.
    CopyPropertyChildren(pSource.RootProperty, RootProperty,
                         mProperties.ClassRoot() && mProperties.ClassRoot() == pSource.mProperties.ClassRoot());
    RootProperty.EndPropertyBatch();
    mSelected = pSource.mSelected;
    return true;
}

FbxObject* FbxObject::MakeClone(ECloneType pCloneType, FbxObject* pContainer) const {
    if (!mManager) return nullptr;
    FbxObject* clone = GetClassId().Create(*mManager, mName.Buffer());
    if (!clone) return nullptr;
    clone->SetInitialName(mInitialName.Buffer());
    if (!clone->CopyFrom(*this)) {
        clone->Destroy();
        return nullptr;
    }
    if (pCloneType == eReferenceClone) clone->SetReferencedObject(const_cast<FbxObject*>(this));
    if (pContainer) pContainer->ConnectSrcObject(clone);
    return clone;
}

bool FbxObject::SetReferencedObject(FbxObject* pObject) {
    // Refuses loops: if A references B, calling this on B with A walks A, then B, meets itself and
    // returns false with nothing changed. Null skips the walk and just clears the reference.
    for (const FbxObject* at = pObject; at; at = at->mReferencedObject)
        if (at == this) return false;
    if (mReferencedObject) mReferencedObject->RemoveListener(eDestroyingEvent, &OnReferencedObjectDestroying, this);
    mReferencedObject = pObject;
    if (mReferencedObject) mReferencedObject->AddListener(eDestroyingEvent, &OnReferencedObjectDestroying, this);
    return true;
}

void FbxObject::OnReferencedObjectDestroying(void* pInstance, int, const void* pObject) {
    auto* instance = static_cast<FbxObject*>(pInstance);
    // Clears only the pointer and leaves the listener entry in place, because Emit is still
    // walking that list and reads the entry's next link after this returns.
    if (instance->mReferencedObject == pObject) instance->mReferencedObject = nullptr;
}

// ---------------------------------------------------------------- documents

bool FbxObject::AttachToDocument(FbxDocument* pDocument) {
    auto* target = reinterpret_cast<FbxObject*>(pDocument);
    if (target == this) return false;
    // Only direct memberships move; a node stays below its parent node.
    for (int i = GetDstObjectCount() - 1; i >= 0; --i) {
        // Indices run downwards so that removing a link does not shift the ones still to be seen.
        FbxObject* destination = GetDstObject(i);
        if (destination != target && destination->Is(FbxDocument::ClassId)) destination->DisconnectSrcObject(this);
    }
    // A null document means leaving them all, which is done by now. A membership already in place
    // was kept by the loop and is not added twice.
    return !pDocument || pDocument->IsMember(this) || pDocument->AddMember(this);
}

FbxArray<FbxDocument*> FbxObject::GetDocumentChain() const {
    FbxArray<FbxDocument*> chain;
    // A document starts its own chain: for a library L in a scene S the result is S, L, and an
    // object in L gets the same.
    if (Is(FbxDocument::ClassId)) chain.Add(reinterpret_cast<FbxDocument*>(const_cast<FbxObject*>(this)));
    for (const FbxObject* at = this; FbxDocument* up = at->GetDocument();) {
        if (chain.Find(up) >= 0) break;  // documents inside each other
        chain.Add(up);
        at = reinterpret_cast<const FbxObject*>(up);
    }
    FbxArray<FbxDocument*> outermostFirst;
    for (int i = chain.GetCount() - 1; i >= 0; --i) outermostFirst.Add(chain[i]);
    return outermostFirst;
}

FbxString FbxObject::GetDocumentPath() const {
    FbxString path;
    for (FbxDocument* document : GetDocumentChain()) {
        if (!path.IsEmpty()) path += "::";
        path += reinterpret_cast<const FbxObject*>(document)->GetBareName();
    }
    // When the object is a document the chain already ends with it, so only other objects add
    // their name here: X in L in S gives "S::L::X".
    if (!Is(FbxDocument::ClassId)) {
        if (!path.IsEmpty()) path += "::";
        path += GetBareName();
    }
    return path;
}

// ---------------------------------------------------------------- connections

// Objects link through their own stores' roots; an object is never its own source.
bool FbxObject::ConnectSrcObject(FbxObject* pObject, int pConnectionType, bool pRepeat) {
    if (!pObject || pObject == this) return false;
    // The other object's store is the source end and this one the destination; ConnectDstObject
    // swaps them. Node 0 is the root of each store.
    FbxPropertyStore::Connect(&pObject->mProperties, 0, &mProperties, 0, pConnectionType, pRepeat);
    return true;
}

void FbxObject::ReserveSrcObjects(int pCount) {
    if (FbxPropertyNodeLinks* links = mProperties.EditLinksAt(0)) links->Edit(FbxPropertyNodeLinks::eSrcObjects).Reserve(pCount);
}

bool FbxObject::ConnectDstObject(FbxObject* pObject, int pConnectionType, bool pRepeat) {
    if (!pObject || pObject == this) return false;
    FbxPropertyStore::Connect(&mProperties, 0, &pObject->mProperties, 0, pConnectionType, pRepeat);
    return true;
}

bool FbxObject::DisconnectSrcObject(FbxObject* pObject) { return RootProperty.DisconnectSrcObject(pObject); }

bool FbxObject::DisconnectDstObject(FbxObject* pObject) { return RootProperty.DisconnectDstObject(pObject); }

// ---------------------------------------------------------------- properties

FbxProperty FbxObject::FindProperty(const char* pName, bool pCaseSensitive) const {
    return RootProperty.FindChild(pName, pCaseSensitive);
}

FbxProperty FbxObject::FindProperty(const char* pName, const FbxDataType& pDataType, bool pCaseSensitive) const {
    // Looks at direct children only, and a match in name with another type does not end the
    // search.
    for (FbxProperty child = RootProperty.GetChild(); child.IsValid(); child = child.GetSibling()) {
        const FbxString name(child.GetName());
        const bool sameName = pCaseSensitive ? name.Compare(pName) == 0 : name.CompareNoCase(pName) == 0;
        if (pName && sameName && child.GetPropertyDataType() == pDataType) return child;
    }
    return {};
}

FbxProperty FbxObject::FindPropertyHierarchical(const char* pName, bool pCaseSensitive) const {
    return RootProperty.FindDescendantByPath(pName, pCaseSensitive, "|");
}

FbxProperty FbxObject::FindPropertyHierarchical(const char* pName, const FbxDataType& pDataType, bool pCaseSensitive) const {
    FbxProperty found = FindPropertyHierarchical(pName, pCaseSensitive);
    return found.GetPropertyDataType() == pDataType ? found : FbxProperty();
}

FbxProperty FbxObject::GetClassRootProperty() const {
    FbxPropertyStore* root = mProperties.ClassRoot();
    return root ? FbxProperty(root, 0) : FbxProperty();
}

// ---------------------------------------------------------------- implementations

bool FbxObject::AddImplementation(FbxImplementation* pImplementation) {
    if (!pImplementation) return false;
    if (IsConnectedSrcObject(pImplementation)) return true;
    return ConnectSrcObject(pImplementation);
}

bool FbxObject::RemoveImplementation(FbxImplementation* pImplementation) {
    if (!pImplementation || !IsConnectedSrcObject(pImplementation)) return false;
    // The default has to be one of the sources, so it is dropped along with the link.
    if (mDefaultImplementation == pImplementation) mDefaultImplementation = nullptr;
    return DisconnectSrcObject(pImplementation);
}

bool FbxObject::SetDefaultImplementation(FbxImplementation* pImplementation) {
    if (!AddImplementation(pImplementation)) return false;
    mDefaultImplementation = pImplementation;
    return true;
}

FbxImplementation* FbxObject::GetDefaultImplementation() const {
    // Compared, never followed: a destroyed implementation is no longer a source.
    return mDefaultImplementation && IsConnectedSrcObject(mDefaultImplementation) ? mDefaultImplementation : nullptr;
}

bool FbxObject::IsChannelAnimated(const char* pPropertyName, const char* pChannelName, FbxAnimLayer* pLayer) const {
    const FbxProperty property = FindProperty(pPropertyName);
    const FbxAnimCurveNode* curveNode = property.IsValid() && pLayer ? property.GetCurveNode(pLayer) : nullptr;
    if (!curveNode) return false;
    for (int channel = 0; channel < static_cast<int>(curveNode->GetChannelsCount()); ++channel) {
        // A null or empty channel name accepts every channel; a curve without keys does not count
        // as animation.
        if (pChannelName && *pChannelName && curveNode->GetChannelName(channel) != pChannelName) continue;
        for (int i = 0; i < curveNode->GetCurveCount(channel); ++i)
            if (const FbxAnimCurve* curve = curveNode->GetCurve(channel, i); curve && curve->KeyGetCount() > 0)
                return true;
    }
    return false;
}

/*
 * Implements the scene graph node on top of object connections: children, attributes and materials
 * are sources of the node, and its parent is a destination. Most settings are properties, while
 * rarely needed state (the destination pivot set and the held limits) is allocated on first use.
 * Limits exist both as properties and as FbxLimits objects that callers may write to directly, so
 * a sync compares each side with the last agreed value and carries changes across. The kit's
 * change count lets that sync be skipped when nothing has moved. Evaluation is passed to the
 * scene's evaluator or the manager's default one.
 */
#include "kit/scene/FbxNode.h"

#include <unordered_set>

#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimEvaluator.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxPointerMap.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxSkeleton.h"
#include "kit/scene/FbxScene.h"

#include <vector>

FBXKIT_OBJECT_IMPLEMENT(FbxNode, "Model", nullptr, "Model::")

namespace {
// Classes other parts of the kit define; found by name, so that the graph
// works (and counts none of them) where they are not linked in.
const FbxClassId& MaterialClass() {
    // Looked up once and kept, so a class that is registered only after the first call is not
    // picked up.
    static const FbxClassId id = FbxClassId::FindByName("FbxSurfaceMaterial");
    return id;
}
const FbxClassId& GeometryClass() {
    static const FbxClassId id = FbxClassId::FindByName("FbxGeometry");
    return id;
}

// Single inheritance: every kit object and its FbxObject part share one
// address, so a class known only by name converts by address.
template <class T>
T* AsKitClass(FbxObject* pObject) {
    // No check happens here: callers must have tested the class or attribute type first.
    return reinterpret_cast<T*>(pObject);
}
}  // namespace

FbxNode::FbxNode(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    // Scenes hold nodes by the hundred thousand: later nodes take their
    // declared members from the class's layout at once.
    static const char kMembers = 0;
    // Once the layout is adopted, the rest of the body is skipped. State that every node needs
    // must therefore come from member initialisers, not from code placed below this line.
    if (AdoptLaidOutMembers(&kMembers)) return;
    // A named local, so it lives until the constructor ends and spans all the declarations below.
    // The address of kMembers is the key shared with the adopting call above.
    const LaidOutMembers members(*this, &kMembers, sizeof(FbxNode));
    using Flags = FbxPropertyFlags;
    LclTranslation.StaticInit(this, "Lcl Translation", FbxLocalTranslationDT, FbxDouble3(0, 0, 0), Flags::eAnimatable);
    LclRotation.StaticInit(this, "Lcl Rotation", FbxLocalRotationDT, FbxDouble3(0, 0, 0), Flags::eAnimatable);
    LclScaling.StaticInit(this, "Lcl Scaling", FbxLocalScalingDT, FbxDouble3(1, 1, 1), Flags::eAnimatable);
    Visibility.StaticInit(this, "Visibility", FbxVisibilityDT, 1.0, Flags::eAnimatable);
    VisibilityInheritance.StaticInit(this, "Visibility Inheritance", FbxVisibilityInheritanceDT, true);

    const FbxDouble3 zero(0, 0, 0), one(1, 1, 1);
    InheritType.StaticInit(this, "InheritType", FbxEnumDT, FbxTransform::eInheritRrSs);
    RotationOrder.StaticInit(this, "RotationOrder", FbxEnumDT, eEulerXYZ);
    RotationActive.StaticInit(this, "RotationActive", FbxBoolDT, false);
    RotationOffset.StaticInit(this, "RotationOffset", FbxDouble3DT, zero);
    RotationPivot.StaticInit(this, "RotationPivot", FbxDouble3DT, zero);
    ScalingOffset.StaticInit(this, "ScalingOffset", FbxDouble3DT, zero);
    ScalingPivot.StaticInit(this, "ScalingPivot", FbxDouble3DT, zero);
    PreRotation.StaticInit(this, "PreRotation", FbxDouble3DT, zero);
    PostRotation.StaticInit(this, "PostRotation", FbxDouble3DT, zero);
    GeometricTranslation.StaticInit(this, "GeometricTranslation", FbxDouble3DT, zero);
    GeometricRotation.StaticInit(this, "GeometricRotation", FbxDouble3DT, zero);
    GeometricScaling.StaticInit(this, "GeometricScaling", FbxDouble3DT, one);

    // Limits: an active flag, a minimum and a maximum vector, six axis flags.
    struct LimitDeclaration {
        // Active, Min, Max, then the axis flags MinX..MaxZ.
        const char* mNames[9];
        FbxPropertyT<FbxBool>* mActive;
        FbxPropertyT<FbxDouble3>*mMin, *mMax;
        FbxPropertyT<FbxBool>* mAxes[6];
        FbxDouble3 mMaxDefault;
    };
    // Each row pairs names with members by position: entry 3 + n of the names belongs to entry n
    // of the axis flags. The maximum defaults to zero for translation and rotation but to one for
    // scaling.
    const LimitDeclaration limits[] = {
        {{"TranslationActive", "TranslationMin", "TranslationMax", "TranslationMinX", "TranslationMinY", "TranslationMinZ",
          "TranslationMaxX", "TranslationMaxY", "TranslationMaxZ"},
         &TranslationActive, &TranslationMin, &TranslationMax,
         {&TranslationMinX, &TranslationMinY, &TranslationMinZ, &TranslationMaxX, &TranslationMaxY, &TranslationMaxZ}, zero},
        {{"RotationActive", "RotationMin", "RotationMax", "RotationMinX", "RotationMinY", "RotationMinZ", "RotationMaxX",
          "RotationMaxY", "RotationMaxZ"},
         &RotationActive, &RotationMin, &RotationMax,
         {&RotationMinX, &RotationMinY, &RotationMinZ, &RotationMaxX, &RotationMaxY, &RotationMaxZ}, zero},
        {{"ScalingActive", "ScalingMin", "ScalingMax", "ScalingMinX", "ScalingMinY", "ScalingMinZ", "ScalingMaxX", "ScalingMaxY",
          "ScalingMaxZ"},
         &ScalingActive, &ScalingMin, &ScalingMax,
         {&ScalingMinX, &ScalingMinY, &ScalingMinZ, &ScalingMaxX, &ScalingMaxY, &ScalingMaxZ}, one},
    };
    for (const LimitDeclaration& limit : limits) {
        // RotationActive was already declared above among the pivot properties, so it is passed
        // over here.
        if (limit.mActive != &RotationActive) limit.mActive->StaticInit(this, limit.mNames[0], FbxBoolDT, false);
        limit.mMin->StaticInit(this, limit.mNames[1], FbxDouble3DT, zero);
        limit.mMax->StaticInit(this, limit.mNames[2], FbxDouble3DT, limit.mMaxDefault);
        // Axis 4, for example, takes name 7, which is the MaxY flag of the row.
        for (int axis = 0; axis < 6; ++axis) limit.mAxes[axis]->StaticInit(this, limit.mNames[3 + axis], FbxBoolDT, false);
    }

    // The rest of what files carry for a node, in their order of appearance.
    struct Declaration {
        const char* mName;
        const FbxDataType* mType;
        double mDefault;
    };
    static const Declaration kOthers[] = {
        {"QuaternionInterpolate", &FbxEnumDT, 0},   {"RotationSpaceForLimitOnly", &FbxBoolDT, 0},
        {"RotationStiffnessX", &FbxDoubleDT, 0},    {"RotationStiffnessY", &FbxDoubleDT, 0},
        {"RotationStiffnessZ", &FbxDoubleDT, 0},    {"AxisLen", &FbxDoubleDT, 10},
        {"MinDampRangeX", &FbxDoubleDT, 0},         {"MinDampRangeY", &FbxDoubleDT, 0},
        {"MinDampRangeZ", &FbxDoubleDT, 0},         {"MaxDampRangeX", &FbxDoubleDT, 0},
        {"MaxDampRangeY", &FbxDoubleDT, 0},         {"MaxDampRangeZ", &FbxDoubleDT, 0},
        {"MinDampStrengthX", &FbxDoubleDT, 0},      {"MinDampStrengthY", &FbxDoubleDT, 0},
        {"MinDampStrengthZ", &FbxDoubleDT, 0},      {"MaxDampStrengthX", &FbxDoubleDT, 0},
        {"MaxDampStrengthY", &FbxDoubleDT, 0},      {"MaxDampStrengthZ", &FbxDoubleDT, 0},
        {"PreferedAngleX", &FbxDoubleDT, 0},        {"PreferedAngleY", &FbxDoubleDT, 0},
        {"PreferedAngleZ", &FbxDoubleDT, 0},        {"NegativePercentShapeSupport", &FbxBoolDT, 1},
        {"Freeze", &FbxBoolDT, 0},                  {"LODBox", &FbxBoolDT, 0},
    };
    for (const Declaration& declaration : kOthers) {
        FbxProperty property;
        // The default is handed over as a double whatever the property's own type, which lets one
        // table serve enums, booleans and doubles. The local handle is dropped after each round;
        // code that needs one of these properties finds it by name.
        property.StaticInitWithDefault(this, declaration.mName, *declaration.mType, &declaration.mDefault, eFbxDouble,
                                       FbxPropertyFlags::eNone);
    }
    // These two have no member either. The target functions below look them up by the same
    // spelling, so the names must stay in step.
    FbxProperty().StaticInit(this, "LookAtProperty", FbxReferenceObjectDT);
    FbxProperty().StaticInit(this, "UpVectorProperty", FbxReferenceObjectDT);
    Show.StaticInit(this, "Show", FbxBoolDT, true);
    DefaultAttributeIndex.StaticInit(this, "DefaultAttributeIndex", FbxIntDT, -1);

    // Limits and their properties start at the defaults; the first sync
    // (before evaluation or when the limits are asked for) takes whatever
    // properties differ by then.
}

// A scale of zero would flatten geometry, so the destination set's geometric scaling starts at
// one, as the source property does. The synced limits start equal to fresh limits, which makes any
// differing property count as a change at the first sync.
FbxNode::Rare::Rare() {
    mDestination.mVectors[eGeometricScaling] = FbxVector4(1, 1, 1);
    for (int kind = 0; kind < 3; ++kind) mSyncedLimits[kind] = FbxLimits();
}

// For reading: a node without rare state shares one constant default, so asking about the
// destination set allocates nothing.
const FbxNode::Rare& FbxNode::RareOrDefault() const {
    static const Rare defaults;
    return mRare ? *mRare : defaults;
}

// For writing: allocates the rare state on first use. The node owns it and the destructor deletes
// it. It is const because the limit sync, itself const, may need to create it.
FbxNode::Rare& FbxNode::EditRare() const {
    if (!mRare) mRare = new Rare();
    return *mRare;
}

// ---------------------------------------------------------------- hierarchy

FbxNode* FbxNode::GetParent() const { return GetDstObject<FbxNode>(0); }

// Walks up from this node, so it answers whether pNode is this node or lies above it.
bool FbxNode::IsAncestorOrSelf(const FbxNode* pNode) const {
    // A chain that comes round has been checked whole.
    ParentLoopGuard guard(this);
    for (const FbxNode* at = this; at; at = at->GetParent()) {
        if (at == pNode) return true;
        if (guard.CameRound(at->GetParent())) break;
    }
    return false;
}

bool FbxNode::AddChild(FbxNode* pNode) {
    // Only a node with children of its own can be above this one: a leaf
    // needs no walk up the (possibly very deep) chain.
    if (!pNode || pNode == this || (pNode->GetChildCount() > 0 && IsAncestorOrSelf(pNode))) return false;
    // A node has one parent at a time, so it leaves the former one before it joins this one. This
    // also covers a node that is already a child here.
    if (FbxNode* former = pNode->GetParent()) former->RemoveChild(pNode);
    if (!ConnectSrcObject(pNode)) return false;
    JoinScene(pNode);
    return true;
}

FbxNode* FbxNode::RemoveChild(FbxNode* pNode) {
    // The parent test comes before the disconnect, so a node that belongs elsewhere keeps its
    // links and the caller gets null.
    if (!pNode || pNode->GetParent() != this) return nullptr;
    DisconnectSrcObject(pNode);
    return pNode;
}

// Visits depth first, parents before children and siblings in order, without visiting this node
// itself. With children A and B, and A1 under A, the order is A, A1, B. It uses a list instead of
// recursion, so deep hierarchies do not use up the call stack. A visitor returning false ends the
// whole walk. It must not destroy nodes, since later ones are already held as pointers.
void FbxNode::ForEachDescendant(const std::function<bool(FbxNode&)>& pVisit) const {
    FbxPointerMap<bool> visited;
    visited.Insert(this, true);
    std::vector<const FbxNode*> pending{this};
    while (!pending.empty()) {
        const FbxNode* node = pending.back();
        pending.pop_back();
        // Children go on the list last first, so that the first comes off first.
        for (int i = node->GetChildCount() - 1; i >= 0; --i) {
            FbxNode* child = node->GetChild(i);
            // Marking a node when it is queued, not when it is visited, keeps it from being queued
            // twice if it is reached by two paths or through a cycle.
            if (visited.Insert(child, true).second) pending.push_back(child);
        }
        if (node == this) continue;
        if (!pVisit(*const_cast<FbxNode*>(node))) return;
    }
}

int FbxNode::GetChildCount(bool pRecursive) const {
    const int direct = GetSrcObjectCount<FbxNode>();
    if (!pRecursive) return direct;
    int count = 0;
    // The comma expression counts the node and then returns true, so that the walk goes on.
    ForEachDescendant([&](FbxNode&) { return ++count, true; });
    return count;
}

FbxNode* FbxNode::GetChild(int pIndex) const { return GetSrcObject<FbxNode>(pIndex); }

FbxNode* FbxNode::FindChild(const char* pName, bool pRecursive, bool pInitial) const {
    if (!pName) return nullptr;
    // Each node's children by name, before the children's own (a node
    // nearer the top wins).
    FbxNode* found = nullptr;
    // Also serves as the visitor of the recursive walk, where false means stop. On a match it
    // stores the child in found and returns false, so one result ends both the inner loop and the
    // walk.
    auto searchChildren = [&](const FbxNode& pNode) {
        for (int i = 0; i < pNode.GetChildCount(); ++i) {
            FbxNode* child = pNode.GetChild(i);
            if (FbxString(pInitial ? child->GetInitialName() : child->GetName()) == pName) return found = child, false;
        }
        return true;
    };
    // Direct children are searched first, and the walk starts only when none matched. The visitor
    // searches the children of each node it is given, because the node itself was already tested
    // by its parent.
    if (searchChildren(*this) && pRecursive) ForEachDescendant(searchChildren);
    return found;
}

void FbxNode::JoinScene(FbxObject* pObject) const {
    FbxScene* scene = GetScene();
    // Outside a scene nothing is joined. A subtree may therefore be built first and attached
    // later, which is why the walk below adds the descendants as well.
    if (!scene) return;
    scene->AddMember(pObject);
    if (FbxNode* node = FbxCast<FbxNode>(pObject)) node->ForEachDescendant([&](FbxNode& pNode) {
        scene->AddMember(&pNode);
        return true;
    });
}

// ---------------------------------------------------------------- attributes

int FbxNode::GetNodeAttributeCount() const { return GetSrcObjectCount<FbxNodeAttribute>(); }

FbxNodeAttribute* FbxNode::GetNodeAttributeByIndex(int pIndex) const { return GetSrcObject<FbxNodeAttribute>(pIndex); }

int FbxNode::GetNodeAttributeIndex(const FbxNodeAttribute* pNodeAttribute) const {
    for (int i = 0; i < GetNodeAttributeCount(); ++i)
        if (GetNodeAttributeByIndex(i) == pNodeAttribute) return i;
    return -1;
}

int FbxNode::GetDefaultNodeAttributeIndex() const {
    // An attribute destroyed elsewhere shrinks the list under the index.
    if (mDefaultAttributeIndex < 0) return -1;
    // A stale index reads as no default. The field itself is left alone, because this is a const
    // query.
    return mDefaultAttributeIndex < GetNodeAttributeCount() ? mDefaultAttributeIndex : -1;
}

bool FbxNode::SetDefaultNodeAttributeIndex(int pIndex) {
    if (pIndex < 0 || pIndex >= GetNodeAttributeCount()) return false;
    mDefaultAttributeIndex = pIndex;
    return true;
}

FbxNodeAttribute* FbxNode::GetNodeAttribute() const {
    const int index = GetDefaultNodeAttributeIndex();
    return index < 0 ? nullptr : GetNodeAttributeByIndex(index);
}

bool FbxNode::AddNodeAttribute(FbxNodeAttribute* pNodeAttribute) {
    if (!pNodeAttribute) return false;
    // Adding an attribute twice succeeds without a second connection, and the default stays as it
    // was.
    if (GetNodeAttributeIndex(pNodeAttribute) >= 0) return true;
    if (!ConnectSrcObject(pNodeAttribute)) return false;
    // The first attribute becomes the default. So does a new one added after the old index went
    // out of range, since that also reads as -1.
    if (GetDefaultNodeAttributeIndex() < 0) mDefaultAttributeIndex = GetNodeAttributeIndex(pNodeAttribute);
    JoinScene(pNodeAttribute);
    return true;
}

FbxNodeAttribute* FbxNode::RemoveNodeAttribute(FbxNodeAttribute* pNodeAttribute) {
    const int index = GetNodeAttributeIndex(pNodeAttribute);
    if (index < 0) return nullptr;
    // Read before the disconnect, because the range check in the getter depends on the current
    // number of attributes.
    const int defaultIndex = GetDefaultNodeAttributeIndex();
    DisconnectSrcObject(pNodeAttribute);
    // Keeps the default on the same attribute when an earlier one leaves: with default 2, removing
    // index 0 gives 1. If the default itself leaves, index 0 takes over, or -1 when the list is
    // empty.
    if (defaultIndex > index) mDefaultAttributeIndex = defaultIndex - 1;
    else if (defaultIndex == index) mDefaultAttributeIndex = GetNodeAttributeCount() > 0 ? 0 : -1;
    return pNodeAttribute;
}

// Makes the attribute the node's only one, unless the node already holds it: then only the default
// moves and the others stay. The former default is returned detached but not destroyed, so the
// caller decides what becomes of it. A null argument changes nothing, and null comes back.
FbxNodeAttribute* FbxNode::SetNodeAttribute(FbxNodeAttribute* pNodeAttribute) {
    if (!pNodeAttribute) return nullptr;
    const int held = GetNodeAttributeIndex(pNodeAttribute);
    if (held >= 0) {
        mDefaultAttributeIndex = held;
        return nullptr;
    }
    FbxNodeAttribute* formerDefault = GetNodeAttribute();
    FbxArray<FbxNodeAttribute*> others;
    // Takes index 0 each time, because every disconnect shortens the list. Destruction waits until
    // all are detached, so that the node counts below no longer include this node.
    while (GetNodeAttributeCount() > 0) {
        FbxNodeAttribute* attribute = GetNodeAttributeByIndex(0);
        DisconnectSrcObject(attribute);
        if (attribute != formerDefault) others.Add(attribute);
    }
    // An attribute another node still shows is that node's data too.
    for (FbxNodeAttribute* attribute : others)
        if (attribute->GetNodeCount() == 0) attribute->Destroy();
    // With no default set, AddNodeAttribute makes the new attribute the default.
    mDefaultAttributeIndex = -1;
    AddNodeAttribute(pNodeAttribute);
    return formerDefault;
}

namespace {
// Looks at the default attribute only: a node with a mesh at index 0 and a light as its default
// has no mesh here. The type test has to match T, since the conversion after it is by address
// alone.
template <class T>
T* DefaultOfType(const FbxNode& pNode, FbxNodeAttribute::EType pType) {
    FbxNodeAttribute* attribute = pNode.GetNodeAttribute();
    return attribute && attribute->GetAttributeType() == pType ? AsKitClass<T>(attribute) : nullptr;
}
}  // namespace

FbxCamera* FbxNode::GetCamera() const { return DefaultOfType<FbxCamera>(*this, FbxNodeAttribute::eCamera); }
FbxLight* FbxNode::GetLight() const { return DefaultOfType<FbxLight>(*this, FbxNodeAttribute::eLight); }
FbxMesh* FbxNode::GetMesh() const { return DefaultOfType<FbxMesh>(*this, FbxNodeAttribute::eMesh); }
FbxSkeleton* FbxNode::GetSkeleton() const { return DefaultOfType<FbxSkeleton>(*this, FbxNodeAttribute::eSkeleton); }
FbxNurbsCurve* FbxNode::GetNurbsCurve() const {
    return DefaultOfType<FbxNurbsCurve>(*this, FbxNodeAttribute::eNurbsCurve);
}

FbxNull* FbxNode::GetNull() const { return DefaultOfType<FbxNull>(*this, FbxNodeAttribute::eNull); }
FbxMarker* FbxNode::GetMarker() const { return DefaultOfType<FbxMarker>(*this, FbxNodeAttribute::eMarker); }
FbxCameraSwitcher* FbxNode::GetCameraSwitcher() const {
    return DefaultOfType<FbxCameraSwitcher>(*this, FbxNodeAttribute::eCameraSwitcher);
}
FbxSubDiv* FbxNode::GetSubdiv() const { return DefaultOfType<FbxSubDiv>(*this, FbxNodeAttribute::eSubDiv); }

FbxGeometry* FbxNode::GetGeometry() const {
    FbxNodeAttribute* attribute = GetNodeAttribute();
    // Tests the class and not a single attribute type, so every kind derived from the geometry
    // class passes.
    return attribute && attribute->Is(GeometryClass()) ? AsKitClass<FbxGeometry>(attribute) : nullptr;
}

// ---------------------------------------------------------------- materials

int FbxNode::AddMaterial(FbxSurfaceMaterial* pMaterial) {
    // The material class is known here by name only, so the pointer is converted by address and
    // its class is checked before use.
    FbxObject* material = reinterpret_cast<FbxObject*>(pMaterial);
    if (!material || !material->Is(MaterialClass())) return -1;
    ConnectSrcObject(material);
    JoinScene(material);
    return GetMaterialCount() - 1;
}

bool FbxNode::RemoveMaterial(FbxSurfaceMaterial* pMaterial) {
    FbxObject* material = reinterpret_cast<FbxObject*>(pMaterial);
    return material && material->Is(MaterialClass()) && DisconnectSrcObject(material);
}

int FbxNode::GetMaterialCount() const { return GetSrcObjectCount(MaterialClass()); }

FbxSurfaceMaterial* FbxNode::GetMaterial(int pIndex) const {
    return AsKitClass<FbxSurfaceMaterial>(GetSrcObject(MaterialClass(), pIndex));
}

int FbxNode::GetMaterialIndex(const char* pName) const {
    if (!pName) return -1;
    // The first match wins when several materials share a name.
    for (int i = 0; i < GetMaterialCount(); ++i)
        if (FbxString(GetSrcObject(MaterialClass(), i)->GetName()) == pName) return i;
    return -1;
}

// ---------------------------------------------------------------- display

bool FbxNode::GetVisibility() const { return Visibility.Get() >= 0.5; }

// Stored as a number, since the property is a double that can be animated. GetVisibility cuts at
// 0.5, so an in-between value of 0.5 reads as visible and 0.4 as hidden.
void FbxNode::SetVisibility(bool pIsVisible) { Visibility.Set(pIsVisible ? 1.0 : 0.0); }

// ---------------------------------------------------------------- targets

namespace {
void AssignTarget(FbxNode& pNode, const char* pPropertyName, FbxNode* pTarget) {
    const FbxProperty property = pNode.FindProperty(pPropertyName);
    if (!property.IsValid()) return;
    // Clearing first leaves at most one target, which FetchTarget then reads at index 0. A null
    // target, or the node itself, therefore just removes the old one.
    property.DisconnectAllSrcObject();
    if (pTarget && pTarget != &pNode) property.ConnectSrcObject(pTarget);
}

FbxNode* FetchTarget(const FbxNode& pNode, const char* pPropertyName) {
    const FbxProperty property = pNode.FindProperty(pPropertyName);
    return property.IsValid() ? property.GetSrcObject<FbxNode>(0) : nullptr;
}
}  // namespace

void FbxNode::AssignLookAtTarget(FbxNode* pTarget) { AssignTarget(*this, "LookAtProperty", pTarget); }
FbxNode* FbxNode::FetchLookAtTarget() const { return FetchTarget(*this, "LookAtProperty"); }
void FbxNode::AssignUpVectorTarget(FbxNode* pTarget) { AssignTarget(*this, "UpVectorProperty", pTarget); }
FbxNode* FbxNode::FetchUpVectorTarget() const { return FetchTarget(*this, "UpVectorProperty"); }

// ---------------------------------------------------------------- legacy inherit type

void FbxNode::SetLegacyInheritTypeMark(bool pMarked) {
    // The manager's count must change once per real change of the mark. Without this test, setting
    // a mark twice would count it twice, and the count would not come back to zero.
    if (pMarked == mLegacyInheritTypeMark) return;
    mLegacyInheritTypeMark = pMarked;
    if (FbxManager* manager = GetFbxManager()) manager->mLegacyInheritTypeMarks += pMarked ? 1 : -1;
}

void FbxNode::CorrectLegacyInheritType() {
    // Most scenes carry no mark at all: nothing to walk for.
    if (GetFbxManager() && GetFbxManager()->mLegacyInheritTypeMarks == 0) return;
    // Iterative: hierarchies from files can be deeper than the stack. A
    // damaged file may link nodes into a cycle: each node is visited once.
    FbxArray<FbxNode*> pending;
    FbxPointerMap<bool> visited;
    pending.Add(this);
    while (pending.GetCount() > 0) {
        FbxNode* node = pending[pending.GetCount() - 1];
        pending.RemoveAt(pending.GetCount() - 1);
        if (!visited.Insert(node, true).second) continue;
        if (node->mLegacyInheritTypeMark) {
            // Cleared whether or not the type is changed below, so a second call does not touch
            // this node again.
            node->SetLegacyInheritTypeMark(false);
            const FbxNode* parent = node->GetParent();
            // Only a skeleton node whose parent exists and is not a skeleton is changed, and only
            // if it still has eInheritRrs. A type set to something else since the mark was made is
            // kept.
            if (node->GetSkeleton() && node->InheritType.Get() == FbxTransform::eInheritRrs && parent &&
                !parent->GetSkeleton())
                node->InheritType.Set(FbxTransform::eInheritRSrs);
        }
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.Add(node->GetChild(i));
    }
}

// ---------------------------------------------------------------- animation interval

namespace {
// Extends the interval over every animated property of one object on one layer. The call stands
// before "|| found" because the other order would skip it once something was found, and later
// curves would not widen the interval.
bool WidenByCurves(const FbxObject& pObject, FbxAnimLayer* pLayer, FbxTimeSpan& pInterval) {
    bool found = false;
    for (FbxProperty property = pObject.GetFirstProperty(); property.IsValid();
         property = pObject.GetNextProperty(property)) {
        if (FbxAnimCurveNode* curveNode = property.GetCurveNode(pLayer))
            found = curveNode->GetAnimationInterval(pInterval) || found;
    }
    return found;
}
}  // namespace

bool FbxNode::GetAnimationInterval(FbxTimeSpan& pInterval, FbxAnimStack* pAnimStack, int pAnimLayerId) const {
    // No stack given means the scene's current one. Without a stack or without the layer, the
    // result is false and the interval is not touched.
    if (!pAnimStack) {
        const FbxScene* scene = GetScene();
        pAnimStack = scene ? scene->GetCurrentAnimationStack() : nullptr;
    }
    FbxAnimLayer* layer = pAnimStack ? pAnimStack->GetLayer(pAnimLayerId) : nullptr;
    if (!layer) return false;
    // Adds the curves of all attributes to the node's own, so an animated light or camera setting
    // counts towards the node's interval.
    bool found = WidenByCurves(*this, layer, pInterval);
    for (int i = 0; i < GetNodeAttributeCount(); ++i)
        found = WidenByCurves(*GetNodeAttributeByIndex(i), layer, pInterval) || found;
    return found;
}

// ---------------------------------------------------------------- pivot sets

FbxProperty FbxNode::GetPivotVectorProperty(EPivotVector pWhich) const {
    // Indexed by EPivotVector, so the order here must follow that enum. The destination set's
    // array uses the same indexes.
    const FbxPropertyT<FbxDouble3>* const properties[ePivotVectorCount] = {
        &RotationOffset, &RotationPivot,        &ScalingOffset,     &ScalingPivot,     &PreRotation,
        &PostRotation,   &GeometricTranslation, &GeometricRotation, &GeometricScaling,
    };
    return pWhich >= 0 && pWhich < ePivotVectorCount ? FbxProperty(*properties[pWhich]) : FbxProperty();
}

FbxVector4 FbxNode::GetPivotVector(EPivotSet pPivotSet, EPivotVector pWhich) const {
    if (pWhich < 0 || pWhich >= ePivotVectorCount) return FbxVector4();
    // The destination set lives in the rare state, the source set in properties. Reading the
    // destination of a node that never set it gives the shared defaults.
    if (pPivotSet == eDestinationPivot) return RareOrDefault().mDestination.mVectors[pWhich];
    return FbxVector4(FbxPropertyT<FbxDouble3>(GetPivotVectorProperty(pWhich)).Get());
}

void FbxNode::SetPivotVector(EPivotSet pPivotSet, EPivotVector pWhich, const FbxVector4& pVector) {
    if (pWhich < 0 || pWhich >= ePivotVectorCount) return;
    if (pPivotSet == eDestinationPivot) {
        EditRare().mDestination.mVectors[pWhich] = pVector;
        // The destination set is plain data, not a property, so the change has to be reported by
        // hand for the kit's change count to reflect it.
        FbxNoteKitChange();
    }
    else if (pPivotSet == eSourcePivot)
        FbxPropertyT<FbxDouble3>(GetPivotVectorProperty(pWhich)).Set(static_cast<FbxDouble3>(pVector));
}

void FbxNode::SetPivotState(EPivotSet pPivotSet, EPivotState pPivotState) {
    (pPivotSet == eDestinationPivot ? EditRare().mDestination.mState : mSourceState) = pPivotState;
    FbxNoteKitChange();
}

void FbxNode::GetPivotState(EPivotSet pPivotSet, EPivotState& pPivotState) const {
    pPivotState = pPivotSet == eDestinationPivot ? RareOrDefault().mDestination.mState : mSourceState;
}

void FbxNode::SetRotationOrder(EPivotSet pPivotSet, EFbxRotationOrder pRotationOrder) {
    if (pPivotSet == eDestinationPivot) {
        EditRare().mDestination.mRotationOrder = pRotationOrder;
        FbxNoteKitChange();
    } else
        RotationOrder.Set(pRotationOrder);
}

void FbxNode::GetRotationOrder(EPivotSet pPivotSet, EFbxRotationOrder& pRotationOrder) const {
    pRotationOrder = pPivotSet == eDestinationPivot ? RareOrDefault().mDestination.mRotationOrder : RotationOrder.Get();
}

void FbxNode::SetRotationSpaceForLimitOnly(EPivotSet pPivotSet, bool pLimitOnly) {
    if (pPivotSet == eDestinationPivot) {
        EditRare().mDestination.mRotationSpaceForLimitOnly = pLimitOnly;
        FbxNoteKitChange();
    } else if (pPivotSet == eSourcePivot) {
        // This property has no member on the node, so it is found by name, as declared in the
        // constructor's table.
        FbxPropertyT<FbxBool>(FindProperty("RotationSpaceForLimitOnly")).Set(pLimitOnly);
    }
}

bool FbxNode::GetRotationSpaceForLimitOnly(EPivotSet pPivotSet) const {
    if (pPivotSet == eDestinationPivot) return RareOrDefault().mDestination.mRotationSpaceForLimitOnly;
    return FbxPropertyT<FbxBool>(FindProperty("RotationSpaceForLimitOnly")).Get();
}

// ---------------------------------------------------------------- limits

struct FbxNode::LimitProperties {
    const FbxPropertyT<FbxBool>* mActive;
    const FbxPropertyT<FbxDouble3>*mMin, *mMax;
    const FbxPropertyT<FbxBool>* mMinAxes[3];
    const FbxPropertyT<FbxBool>* mMaxAxes[3];
    // Null while the node has no rare state, and otherwise a pointer into it.
    FbxLimits* mLimits;
};

// Gathers the members of one kind, so that the sync can treat all three alike: 0 is translation, 1
// rotation, anything else scaling. The result is a snapshot: one taken before EditRare keeps its
// null limits pointer.
FbxNode::LimitProperties FbxNode::LimitPropertiesOf(int pKind) const {
    switch (pKind) {
        case 0:
            return {&TranslationActive, &TranslationMin, &TranslationMax,
                    {&TranslationMinX, &TranslationMinY, &TranslationMinZ},
                    {&TranslationMaxX, &TranslationMaxY, &TranslationMaxZ}, mRare ? &mRare->mTransform.GetTranslationLimits() : nullptr};
        case 1:
            return {&RotationActive, &RotationMin, &RotationMax, {&RotationMinX, &RotationMinY, &RotationMinZ},
                    {&RotationMaxX, &RotationMaxY, &RotationMaxZ}, mRare ? &mRare->mTransform.GetRotationLimits() : nullptr};
        default:
            return {&ScalingActive, &ScalingMin, &ScalingMax, {&ScalingMinX, &ScalingMinY, &ScalingMinZ},
                    {&ScalingMaxX, &ScalingMaxY, &ScalingMaxZ}, mRare ? &mRare->mTransform.GetScalingLimits() : nullptr};
    }
}

namespace {
FbxLimits ReadLimits(const FbxBool& pActive, const FbxDouble3& pMin, const FbxDouble3& pMax, const bool pMinAxes[3],
                     const bool pMaxAxes[3]) {
    FbxLimits limits;
    limits.SetActive(pActive);
    limits.SetMin(pMin);
    limits.SetMax(pMax);
    for (int axis = 0; axis < 3; ++axis) {
        limits.SetMinActive(axis, pMinAxes[axis]);
        limits.SetMaxActive(axis, pMaxAxes[axis]);
    }
    return limits;
}
}  // namespace

void FbxNode::SyncLimits() const { SyncLimitsFrom(ePropertiesWinConflicts); }

// Brings properties and held limits into agreement, for each kind separately, by comparing both
// with the value they last agreed on. Suppose both had a minimum of 0. If the held limits now say
// 5, the property becomes 5. If the property also moved, to 3, the rule decides: 3 stays when
// properties win, 5 when limits win.
void FbxNode::SyncLimitsFrom(ELimitSyncRule pRule, bool pDeferUnheld) const {
    // Limits never held never changed: the properties stand as they are,
    // and the next sync that does not defer takes the limits from them.
    if (pDeferUnheld && !mRare) {
        // Drops the stamp, so an earlier sync is not taken as still current.
        mLimitsSyncedAt = 0;
        return;
    }
    for (int kind = 0; kind < 3; ++kind) {
        LimitProperties at = LimitPropertiesOf(kind);
        bool minAxes[3], maxAxes[3];
        for (int axis = 0; axis < 3; ++axis) {
            minAxes[axis] = at.mMinAxes[axis]->Get();
            maxAxes[axis] = at.mMaxAxes[axis]->Get();
        }
        const FbxLimits fromProperties = ReadLimits(at.mActive->Get(), at.mMin->Get(), at.mMax->Get(), minAxes, maxAxes);
        if (!at.mLimits) {
            // No limits held yet: both sides stand at the defaults unless
            // the properties moved. Inactive limits change no evaluation:
            // they are taken from the properties when first handed out.
            if (!fromProperties.GetActive() || !(fromProperties != FbxLimits())) continue;
            EditRare();
            // Fetched again, because the first snapshot was taken before the rare state existed
            // and has no limits pointer.
            at = LimitPropertiesOf(kind);
        }
        FbxLimits& held = *at.mLimits;
        FbxLimits* const synced = mRare->mSyncedLimits;
        const bool propertiesChanged = fromProperties != synced[kind];
        const bool limitsChanged = held != synced[kind];
        // Whichever side changed alone wins, so no edit is lost; when both
        // did, the rule decides.
        const bool limitsWin = limitsChanged && (pRule == eLimitsWinConflicts || !propertiesChanged);
        if (limitsWin) {
            // Written through the limits: the properties follow. They are
            // members of this node, written through their own handles.
            auto set = [](const FbxProperty& pProperty, auto pValue) { FbxProperty(pProperty).Set(pValue); };
            set(*at.mActive, held.GetActive());
            set(*at.mMin, held.GetMin());
            set(*at.mMax, held.GetMax());
            for (int axis = 0; axis < 3; ++axis) {
                set(*at.mMinAxes[axis], held.GetMinActive(axis));
                set(*at.mMaxAxes[axis], held.GetMaxActive(axis));
            }
        } else if (propertiesChanged) {
            held = fromProperties;
        }
        // Records the agreed value whichever side won. Without this the same difference would
        // count as a new change at the next sync and could override a later edit on the other
        // side.
        synced[kind] = held;
    }
    // Taken after the writes above, because setting properties moves the count too. An earlier
    // stamp would make the node's own writes look like outside changes.
    mLimitsSyncedAt = FbxKitChangeCount();
}

namespace {
// Nodes whose limits were handed out for writing; the ordinary heap, an
// index of the process.
std::vector<FbxNode*>& HandedOut() {
    // Allocated and never deleted, so that a node destroyed while the process shuts down can still
    // give up its slot.
    static auto* nodes = new std::vector<FbxNode*>();
    return *nodes;
}
}  // namespace

// The caller gets a reference into the node's rare state and may write through it at any later
// time without the node noticing. The node is therefore listed for SyncHandedOutLimits. The
// reference is valid only as long as the node.
FbxLimits& FbxNode::HandOutLimits(int pKind) {
    // Held first, so that the sync fills them from the properties.
    EditRare();
    SyncLimits();
    // A node is listed once, however often its limits are asked for. The slot is its position in
    // the list, which lets the destructor remove it without a search.
    if (mHandedOutSlot < 0) {
        mHandedOutSlot = static_cast<int>(HandedOut().size());
        HandedOut().push_back(this);
    }
    return *LimitPropertiesOf(pKind).mLimits;
}

FbxLimits& FbxNode::GetTranslationLimits() { return HandOutLimits(0); }
FbxLimits& FbxNode::GetRotationLimits() { return HandOutLimits(1); }
FbxLimits& FbxNode::GetScalingLimits() { return HandOutLimits(2); }

const FbxLimits& FbxNode::HeldLimits(int pKind) const {
    // A node that holds no limits yet holds the defaults.
    static const FbxLimits defaults;
    // Returns what is held without syncing, so it may lag behind the properties.
    return mRare ? *LimitPropertiesOf(pKind).mLimits : defaults;
}

namespace {
// Whether a node's limit properties all still follow its class's template
// (the node never set one of them) and the template's limits are inactive
// or at their defaults: a sync then finds nothing to do. The template's
// answer is kept until the kit next changes.
bool LimitsFollowIdleTemplate(const FbxNode& pNode) {
    const FbxPropertyT<FbxBool>* active[3] = {&pNode.TranslationActive, &pNode.RotationActive, &pNode.ScalingActive};
    const FbxPropertyT<FbxDouble3>* ranges[3][2] = {{&pNode.TranslationMin, &pNode.TranslationMax},
                                                    {&pNode.RotationMin, &pNode.RotationMax},
                                                    {&pNode.ScalingMin, &pNode.ScalingMax}};
    const FbxPropertyT<FbxBool>* axes[3][6] = {
        {&pNode.TranslationMinX, &pNode.TranslationMinY, &pNode.TranslationMinZ, &pNode.TranslationMaxX,
         &pNode.TranslationMaxY, &pNode.TranslationMaxZ},
        {&pNode.RotationMinX, &pNode.RotationMinY, &pNode.RotationMinZ, &pNode.RotationMaxX, &pNode.RotationMaxY,
         &pNode.RotationMaxZ},
        {&pNode.ScalingMinX, &pNode.ScalingMinY, &pNode.ScalingMinZ, &pNode.ScalingMaxX, &pNode.ScalingMaxY,
         &pNode.ScalingMaxZ}};
    const FbxPropertyStore* store = pNode.RootProperty.Store();
    FbxPropertyStore* root = store ? store->ClassRoot() : nullptr;
    // Without a class template there is nothing to compare with, so the caller has to do the full
    // sync.
    if (!root) return false;
    // A node shared with the class's layout takes its value from the
    // template node at the same index.
    const auto follows = [store](const FbxProperty& pProperty) {
        return pProperty.Store() == store && store->IsShared(pProperty.Index());
    };
    // One property of its own is enough to fail: then the template's answer no longer speaks for
    // this node.
    for (int kind = 0; kind < 3; ++kind) {
        if (!follows(*active[kind]) || !follows(*ranges[kind][0]) || !follows(*ranges[kind][1])) return false;
        for (const FbxPropertyT<FbxBool>* axis : axes[kind])
            if (!follows(*axis)) return false;
    }
    struct Answer {
        uint32_t mRootId = 0;
        uint64_t mAt = 0;
        bool mIdle = false;
    };
    // One answer per thread, valid for one template at one change count. A scene of many untouched
    // nodes thus reads the template's limits once instead of once per node.
    thread_local Answer kept;
    const uint64_t at = FbxKitChangeCount();
    if (kept.mRootId == root->Id() && kept.mAt == at) return kept.mIdle;
    bool idle = true;
    for (int kind = 0; kind < 3 && idle; ++kind) {
        // Shared members sit at the same index in the template, so the node's index opens the
        // template's value.
        const auto read = [root](const FbxProperty& pMember) { return FbxProperty(root, pMember.Index()); };
        FbxLimits limits;
        limits.SetActive(FbxPropertyT<FbxBool>(read(*active[kind])).Get());
        limits.SetMin(FbxPropertyT<FbxDouble3>(read(*ranges[kind][0])).Get());
        limits.SetMax(FbxPropertyT<FbxDouble3>(read(*ranges[kind][1])).Get());
        for (int axis = 0; axis < 3; ++axis) {
            limits.SetMinActive(axis, FbxPropertyT<FbxBool>(read(*axes[kind][axis])).Get());
            limits.SetMaxActive(axis, FbxPropertyT<FbxBool>(read(*axes[kind][3 + axis])).Get());
        }
        // Matches the test in SyncLimitsFrom for a node without held limits. The two must stay
        // alike, or a node skipped here would miss a sync that the full path performs.
        idle = !limits.GetActive() || !(limits != FbxLimits());
    }
    // Reading changes nothing: the answer holds for this count.
    kept = {root->Id(), at, idle};
    return idle;
}
}  // namespace

void FbxNode::SyncLimitsIfChanged() const {
    // The count does not show writes made through a handed-out reference, so a node whose limits
    // were handed out is compared every time, even when the count stands still.
    if (mHandedOutSlot < 0 && mLimitsSyncedAt == FbxKitChangeCount()) return;
    // Limits never held, and properties that would leave them so: nothing to sync.
    if (!mRare && mHandedOutSlot < 0 && LimitsFollowIdleTemplate(*this)) {
        // Stamped as if synced, so the next call returns at once until the kit changes.
        mLimitsSyncedAt = FbxKitChangeCount();
        return;
    }
    SyncLimits();
}

void FbxNode::SyncHandedOutLimits() {
    // Changes to the properties are counted; only writes through the
    // limits themselves are looked for here.
    for (FbxNode* node : HandedOut())
        for (int kind = 0; kind < 3; ++kind)
            if (node->HeldLimits(kind) != node->mRare->mSyncedLimits[kind]) {
                // One call syncs all three kinds, so the loop over kinds can stop at the first
                // difference. The rare state can be read without a check because HandOutLimits
                // creates it before listing the node.
                node->SyncLimits();
                break;
            }
}

FbxNode::~FbxNode() {
    // Takes a mark still set off the manager's count, which would otherwise stay above zero and
    // keep CorrectLegacyInheritType walking.
    SetLegacyInheritTypeMark(false);
    delete mRare;
    if (mHandedOutSlot < 0) return;
    // The last node takes the slot of the one that goes.
    std::vector<FbxNode*>& nodes = HandedOut();
    // Keeps the list dense without shifting: from A, B, C, destroying A leaves C, B, and C's slot
    // becomes 0. If this node is itself the last, it is written over itself and then popped.
    FbxNode* last = nodes.back();
    nodes[static_cast<size_t>(mHandedOutSlot)] = last;
    last->mHandedOutSlot = mHandedOutSlot;
    nodes.pop_back();
}

// ---------------------------------------------------------------- evaluation

namespace {
// A node outside a scene, or in a scene without an evaluator, uses the manager's default
// evaluator.
FbxAnimEvaluator& EvaluatorOf(const FbxNode& pNode) {
    if (FbxScene* scene = pNode.GetScene())
        if (FbxAnimEvaluator* evaluator = scene->GetAnimationEvaluator()) return *evaluator;
    return *pNode.GetFbxManager()->GetDefaultAnimationEvaluator();
}
}  // namespace

FbxAMatrix& FbxNode::EvaluateGlobalTransform(FbxTime pTime, EPivotSet pPivotSet, bool pApplyTarget, bool pForceEval) {
    return EvaluatorOf(*this).GetNodeGlobalTransform(this, pTime, pPivotSet, pApplyTarget, pForceEval);
}

FbxAMatrix& FbxNode::EvaluateLocalTransform(FbxTime pTime, EPivotSet pPivotSet, bool pApplyTarget, bool pForceEval) {
    return EvaluatorOf(*this).GetNodeLocalTransform(this, pTime, pPivotSet, pApplyTarget, pForceEval);
}

// Evaluates the whole local transform and takes one part of it, as the two functions below do.
// Code that needs several parts can call EvaluateLocalTransform once and split the matrix itself.
FbxVector4 FbxNode::EvaluateLocalTranslation(FbxTime pTime, EPivotSet pPivotSet) {
    return EvaluateLocalTransform(pTime, pPivotSet).GetT();
}

FbxVector4 FbxNode::EvaluateLocalRotation(FbxTime pTime, EPivotSet pPivotSet) {
    return EvaluateLocalTransform(pTime, pPivotSet).GetR();
}

FbxVector4 FbxNode::EvaluateLocalScaling(FbxTime pTime, EPivotSet pPivotSet) {
    return EvaluateLocalTransform(pTime, pPivotSet).GetS();
}

// The node has no type name of its own: the default attribute supplies it, so changing the default
// changes the name. TypeNameList follows the same rule.
FbxString FbxNode::TypeNameText() const {
    const FbxNodeAttribute* attribute = GetNodeAttribute();
    return attribute ? attribute->TypeNameText() : FbxString("Null");
}

FbxArray<FbxString> FbxNode::TypeNameList() const {
    const FbxNodeAttribute* attribute = GetNodeAttribute();
    if (attribute) return attribute->TypeNameList();
    FbxArray<FbxString> list;
    list.Add("Null");
    return list;
}

bool FbxNode::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxObject::CopyFrom(pSource)) return false;
    if (const FbxNode* source = FbxCast<FbxNode>(&pSource)) {
        // Nothing is allocated when neither node has rare state. If only this one has it, its
        // destination set goes back to the defaults. The held limits and their synced copies are
        // not overwritten, so references already handed out stay valid.
        if (source->mRare || mRare) EditRare().mDestination = source->RareOrDefault().mDestination;
        mSourceState = source->mSourceState;
        // The pivot sets and state were assigned as plain fields, so the change is reported here.
        FbxNoteKitChange();
        mShadingMode = source->mShadingMode;
    }
    return true;
}

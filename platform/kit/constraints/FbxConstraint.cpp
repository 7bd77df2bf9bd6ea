/*
 * Declares the properties of the constraint kinds and manages the objects linked to them. The base
 * keeps the constrained object and the sources as connections of two reference properties, which
 * each kind names through DeclareLinks in its constructor; until then the accessors report nothing
 * linked. What belongs to one source, its weight and for the parent kind its offsets, lives in
 * extra properties named after the source. AddSource sets up the weight and RemoveSource takes it
 * away, while the parent kind's AddConstraintSource builds on AddSource and adds the offsets.
 */
#include "kit/constraints/FbxConstraint.h"

FBXKIT_OBJECT_IMPLEMENT(FbxConstraint, "Constraint", "", "Constraint::")
FBXKIT_OBJECT_IMPLEMENT(FbxConstraintAim, "Constraint", "Aim", "Constraint::")
FBXKIT_OBJECT_IMPLEMENT(FbxConstraintParent, "Constraint", "Parent-Child", "Constraint::")
FBXKIT_OBJECT_IMPLEMENT(FbxConstraintPosition, "Constraint", "Position From Positions", "Constraint::")
FBXKIT_OBJECT_IMPLEMENT(FbxConstraintRotation, "Constraint", "Rotation From Rotations", "Constraint::")
FBXKIT_OBJECT_IMPLEMENT(FbxConstraintScale, "Constraint", "Scale From Scales", "Constraint::")

const char* FbxConstraintParent::sTranslationOffsetSuffix = ".Offset T";
const char* FbxConstraintParent::sRotationOffsetSuffix = ".Offset R";

namespace {
constexpr const char* kWeightSuffix = ".Weight";

// Each flag starts true, so a new constraint covers all its axes until a flag is switched off.
void DeclareAffects(FbxObject* pOwner, std::initializer_list<std::pair<FbxPropertyT<FbxBool>*, const char*>> pFlags) {
    for (const auto& [flag, name] : pFlags) flag->StaticInit(pOwner, name, FbxBoolDT, true);
}

// A source called Hips gives Hips.Weight, Hips.Offset T and Hips.Offset R. The name is read at
// each call, so sources need distinct names that stay as they are while linked.
FbxString SourcePropertyName(const FbxObject* pObject, const char* pSuffix) {
    return FbxString(pObject->GetName()) + pSuffix;
}
}  // namespace

// ---------------------------------------------------------------- base

FbxConstraint::FbxConstraint(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    Active.StaticInit(this, "Active", FbxBoolDT, true);
    Lock.StaticInit(this, "Lock", FbxBoolDT, false);
    Weight.StaticInit(this, "Weight", FbxWeightDT, 100.0, FbxPropertyFlags::eAnimatable);
}

// The names differ between kinds, so the base constructor cannot declare these two. The IsValid
// checks below cover an object on which this has not been called.
void FbxConstraint::DeclareLinks(const char* pConstrainedName, const char* pSourceName) {
    ConstrainedObject.StaticInit(this, pConstrainedName, FbxReferenceObjectDT);
    ConstraintSources.StaticInit(this, pSourceName, FbxReferenceObjectDT);
}

FbxObject* FbxConstraint::GetConstrainedObject() const {
    return ConstrainedObject.IsValid() ? ConstrainedObject.GetSrcObject(0) : nullptr;
}

int FbxConstraint::GetConstraintSourceCount() const {
    return ConstraintSources.IsValid() ? ConstraintSources.GetSrcObjectCount() : 0;
}

FbxObject* FbxConstraint::GetConstraintSource(int pIndex) const {
    if (pIndex < 0 || pIndex >= GetConstraintSourceCount()) return nullptr;
    return ConstraintSources.GetSrcObject(pIndex);
}

// Falls back to the default for null or for an object without a weight property; it does not ask
// whether the object is a source.
double FbxConstraint::GetSourceWeight(const FbxObject* pObject) const {
    const FbxProperty weight = SourceProperty(pObject, kWeightSuffix);
    return weight.IsValid() ? weight.Get<FbxDouble>() : sDefaultSourceWeight;
}

bool FbxConstraint::IsSource(const FbxObject* pObject) const {
    return pObject && ConstraintSources.IsValid() && ConstraintSources.IsConnectedSrcObject(pObject);
}

FbxProperty FbxConstraint::SourceProperty(const FbxObject* pObject, const char* pSuffix) const {
    if (!pObject) return FbxProperty();
    return FindProperty(SourcePropertyName(pObject, pSuffix).Buffer());
}

FbxProperty FbxConstraint::MakeSourceProperty(const FbxObject* pObject, const char* pSuffix, const FbxDataType& pType) {
    return FbxProperty::Create(this, pType, SourcePropertyName(pObject, pSuffix).Buffer());
}

// Adding a linked source again makes no second connection; the call then just sets its weight.
// Fails for null or while the links are undeclared.
bool FbxConstraint::AddSource(FbxObject* pObject, double pWeight) {
    if (!pObject || !ConstraintSources.IsValid()) return false;
    if (!IsSource(pObject)) ConstraintSources.ConnectSrcObject(pObject);
    FbxProperty weight = MakeSourceProperty(pObject, kWeightSuffix, FbxWeightDT);
    weight.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
    weight.Set<FbxDouble>(pWeight);
    return true;
}

// Fails for an object that is not linked. The weight property goes with the link, so the object's
// weight reads as the default afterwards.
bool FbxConstraint::RemoveSource(FbxObject* pObject) {
    if (!IsSource(pObject)) return false;
    ConstraintSources.DisconnectSrcObject(pObject);
    FbxProperty weight = SourceProperty(pObject, kWeightSuffix);
    if (weight.IsValid()) weight.Destroy();
    return true;
}

// Keeps at most one constrained object. The loop takes connection 0 each time because the list
// shrinks with each disconnect; null then leaves the constraint without an object.
void FbxConstraint::SetConstrained(FbxObject* pObject) {
    if (!ConstrainedObject.IsValid()) return;
    while (FbxObject* current = ConstrainedObject.GetSrcObject(0)) ConstrainedObject.DisconnectSrcObject(current);
    if (pObject) ConstrainedObject.ConnectSrcObject(pObject);
}

// ---------------------------------------------------------------- aim

FbxConstraintAim::FbxConstraintAim(FbxManager& pManager, const char* pName) : FbxConstraint(pManager, pName) {
    DeclareLinks("Constrained Object", "Aim At Object");
    // A link of its own beside the sources, so it has no weight and is not in the source count.
    WorldUpObject.StaticInit(this, "World Up Object", FbxReferenceObjectDT);
    RotationOffset.StaticInit(this, "RotationOffset", FbxDouble3DT, FbxDouble3(0, 0, 0), FbxPropertyFlags::eAnimatable);
    AimVector.StaticInit(this, "AimVector", FbxDouble3DT, FbxDouble3(1, 0, 0), FbxPropertyFlags::eAnimatable);
    UpVector.StaticInit(this, "UpVector", FbxDouble3DT, FbxDouble3(0, 1, 0), FbxPropertyFlags::eAnimatable);
    WorldUpVector.StaticInit(this, "WorldUpVector", FbxDouble3DT, FbxDouble3(0, 1, 0), FbxPropertyFlags::eAnimatable);
    WorldUpType.StaticInit(this, "WorldUpType", FbxEnumDT, eAimAtSceneUp);
    DeclareAffects(this, {{&AffectX, "AffectX"}, {&AffectY, "AffectY"}, {&AffectZ, "AffectZ"}});
}

// Replaces the object as SetConstrained does. No validity check is needed, since the constructor
// declares the property.
void FbxConstraintAim::SetWorldUpObject(FbxObject* pObject) {
    while (FbxObject* current = WorldUpObject.GetSrcObject(0)) WorldUpObject.DisconnectSrcObject(current);
    if (pObject) WorldUpObject.ConnectSrcObject(pObject);
}

FbxObject* FbxConstraintAim::GetWorldUpObject() const { return WorldUpObject.GetSrcObject(0); }

// ---------------------------------------------------------------- parent

FbxConstraintParent::FbxConstraintParent(FbxManager& pManager, const char* pName) : FbxConstraint(pManager, pName) {
    // The words in brackets are part of the property names, and the other kinds use other names,
    // so code that looks these up by text must ask for the parent kind's own.
    DeclareLinks("Constrained object (Child)", "Source (Parent)");
    DeclareAffects(this, {{&AffectTranslationX, "AffectTranslationX"},
                          {&AffectTranslationY, "AffectTranslationY"},
                          {&AffectTranslationZ, "AffectTranslationZ"},
                          {&AffectRotationX, "AffectRotationX"},
                          {&AffectRotationY, "AffectRotationY"},
                          {&AffectRotationZ, "AffectRotationZ"},
                          {&AffectScalingX, "AffectScalingX"},
                          {&AffectScalingY, "AffectScalingY"},
                          {&AffectScalingZ, "AffectScalingZ"}});
}

void FbxConstraintParent::AddConstraintSource(FbxObject* pObject, double pWeight) {
    if (!AddSource(pObject, pWeight)) return;
    for (const char* suffix : {sTranslationOffsetSuffix, sRotationOffsetSuffix}) {
        bool found = false;
        FbxProperty offset = FbxProperty::Create(this, FbxDouble3DT, SourcePropertyName(pObject, suffix).Buffer(), "",
                                                 true, &found);
        offset.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
        // found tells whether the property was there before. An offset already set survives a
        // second call made to change the weight; only a new one starts at zero.
        if (!found) offset.Set(FbxDouble3(0, 0, 0));
    }
}

namespace {
// Only the first three parts are kept: (1, 2, 3, 1) is stored as (1, 2, 3) and GetOffset gives it
// back as (1, 2, 3, 0). An invalid property is skipped.
void SetOffset(FbxProperty pOffset, const FbxVector4& pValue) {
    if (pOffset.IsValid()) pOffset.Set(FbxDouble3(pValue[0], pValue[1], pValue[2]));
}
FbxVector4 GetOffset(const FbxProperty& pOffset) {
    if (!pOffset.IsValid()) return FbxVector4(0, 0, 0, 0);
    const FbxDouble3 value = pOffset.Get<FbxDouble3>();
    return FbxVector4(value[0], value[1], value[2], 0);
}
}  // namespace

// Has no effect on an object that is not a source, as the property then comes back invalid. The
// rotation setter works the same way.
void FbxConstraintParent::SetTranslationOffset(FbxObject* pObject, FbxVector4 pTranslation) {
    SetOffset(GetTranslationOffsetProperty(pObject), pTranslation);
}
FbxVector4 FbxConstraintParent::GetTranslationOffset(const FbxObject* pObject) const {
    return GetOffset(GetTranslationOffsetProperty(pObject));
}
void FbxConstraintParent::SetRotationOffset(const FbxObject* pObject, FbxVector4 pRotation) {
    SetOffset(GetRotationOffsetProperty(pObject), pRotation);
}
FbxVector4 FbxConstraintParent::GetRotationOffset(const FbxObject* pObject) const {
    return GetOffset(GetRotationOffsetProperty(pObject));
}
// The connection is checked as well as the name, because RemoveSource destroys the weight but not
// the offsets, and a leftover offset must not count for an unlinked object.
FbxProperty FbxConstraintParent::GetTranslationOffsetProperty(const FbxObject* pObject) const {
    return IsSource(pObject) ? SourceProperty(pObject, sTranslationOffsetSuffix) : FbxProperty();
}
FbxProperty FbxConstraintParent::GetRotationOffsetProperty(const FbxObject* pObject) const {
    return IsSource(pObject) ? SourceProperty(pObject, sRotationOffsetSuffix) : FbxProperty();
}

// ---------------------------------------------------------------- position, rotation, scale

FbxConstraintPosition::FbxConstraintPosition(FbxManager& pManager, const char* pName) : FbxConstraint(pManager, pName) {
    // Position, rotation and scale share these link names and the AffectX, AffectY and AffectZ
    // flags; only the value property differs.
    DeclareLinks("Constrained Object", "Source");
    Translation.StaticInit(this, "Translation", FbxDouble3DT, FbxDouble3(0, 0, 0), FbxPropertyFlags::eAnimatable);
    DeclareAffects(this, {{&AffectX, "AffectX"}, {&AffectY, "AffectY"}, {&AffectZ, "AffectZ"}});
}

FbxConstraintRotation::FbxConstraintRotation(FbxManager& pManager, const char* pName) : FbxConstraint(pManager, pName) {
    DeclareLinks("Constrained Object", "Source");
    Rotation.StaticInit(this, "Rotation", FbxDouble3DT, FbxDouble3(0, 0, 0), FbxPropertyFlags::eAnimatable);
    DeclareAffects(this, {{&AffectX, "AffectX"}, {&AffectY, "AffectY"}, {&AffectZ, "AffectZ"}});
}

FbxConstraintScale::FbxConstraintScale(FbxManager& pManager, const char* pName) : FbxConstraint(pManager, pName) {
    DeclareLinks("Constrained Object", "Source");
    // Starts at 1, which leaves a size unchanged, where Translation and Rotation start at 0.
    Scaling.StaticInit(this, "Scaling", FbxDouble3DT, FbxDouble3(1, 1, 1), FbxPropertyFlags::eAnimatable);
    DeclareAffects(this, {{&AffectX, "AffectX"}, {&AffectY, "AffectY"}, {&AffectZ, "AffectZ"}});
}

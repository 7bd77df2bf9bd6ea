/*
 * Keeps a marker's set of properties in step with its type. The constructor declares the
 * properties that all types share, while SetType walks one table to add or destroy the
 * type-specific ones. The value accessors find those by name at each call, so they hold no handle
 * that a type change could leave stale.
 */
#include "kit/scene/FbxMarker.h"

FBXKIT_OBJECT_IMPLEMENT(FbxMarker, "NodeAttribute", "Marker", "NodeAttribute::")

const char* FbxMarker::sOcclusion = "Occlusion";
const char* FbxMarker::sIKReachTranslation = "IK Reach Translation";
const char* FbxMarker::sIKReachRotation = "IK Reach Rotation";
const char* FbxMarker::sIKPull = "IK Pull";
const char* FbxMarker::sIKPullHips = "IK Pull Hips";

namespace {
constexpr double kDefaultSize = 100.0;

struct TypeProperty {
    // Points at the static name variable, not its text, so the name is read when the table is
    // used.
    const char* const* mName;
    const FbxDataType* mType;
    FbxMarker::EType mCarriedBy;
};
// One row for each type-specific property. A new one needs a row here, or SetType neither creates
// nor removes it.
const TypeProperty kTypeProperties[] = {
    {&FbxMarker::sOcclusion, &FbxOcclusionDT, FbxMarker::eOptical},
    {&FbxMarker::sIKReachTranslation, &FbxIKReachTranslationDT, FbxMarker::eEffectorIK},
    {&FbxMarker::sIKReachRotation, &FbxIKReachRotationDT, FbxMarker::eEffectorIK},
    {&FbxMarker::sIKPull, &FbxDoubleDT, FbxMarker::eEffectorIK},
    {&FbxMarker::sIKPullHips, &FbxDoubleDT, FbxMarker::eEffectorIK},
};
}  // namespace

FbxMarker::FbxMarker(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {
    Look.StaticInit(this, "Look", FbxEnumDT, eHardCross);
    DrawLink.StaticInit(this, "DrawLink", FbxBoolDT, false);
    Size.StaticInit(this, "Size", FbxDoubleDT, kDefaultSize);
    ShowLabel.StaticInit(this, "ShowLabel", FbxBoolDT, false);
    IKPivot.StaticInit(this, "IKPivot", FbxDouble3DT, FbxDouble3(0, 0, 0));
}

void FbxMarker::Reset() {
    // Removes the type-specific properties first, since eStandard has no row in the table.
    SetType(eStandard);
    Look.Set(eHardCross);
    DrawLink.Set(false);
    Size.Set(kDefaultSize);
    ShowLabel.Set(false);
    IKPivot.Set(FbxDouble3(0, 0, 0));
    Color.Set(sDefaultColor);
}

// The result depends on the new type and the properties present, not on the former type. Going
// from eOptical to eEffectorIK destroys the occlusion property and adds four others; setting the
// same type again changes nothing.
void FbxMarker::SetType(EType pType) {
    mType = pType;
    for (const TypeProperty& typeProperty : kTypeProperties) {
        FbxProperty present = FindProperty(*typeProperty.mName);
        if (typeProperty.mCarriedBy != pType) {
            // The value goes with the property, so switching away and back starts again at 0.
            if (present.IsValid()) present.Destroy();
        } else if (!present.IsValid()) {
            // Reached only when the property is absent, so a value already set survives a repeated
            // call.
            FbxProperty added = FbxProperty::Create(this, *typeProperty.mType, *typeProperty.mName);
            added.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
            added.Set(0.0, false);
        }
    }
}

double FbxMarker::ReadDefault(const char* pName) const {
    FbxProperty property = FindProperty(pName);
    return property.IsValid() ? property.Get<double>() : 0.0;
}

void FbxMarker::WriteDefault(const char* pName, double pValue) {
    FbxProperty property = FindProperty(pName);
    // Writing does not create the property: only SetType decides which ones exist.
    if (property.IsValid()) property.Set(pValue);
}

double FbxMarker::GetDefaultOcclusion() const { return ReadDefault(sOcclusion); }
void FbxMarker::SetDefaultOcclusion(double pOcclusion) { WriteDefault(sOcclusion, pOcclusion); }
double FbxMarker::GetDefaultIKReachTranslation() const { return ReadDefault(sIKReachTranslation); }
void FbxMarker::SetDefaultIKReachTranslation(double pValue) { WriteDefault(sIKReachTranslation, pValue); }
double FbxMarker::GetDefaultIKReachRotation() const { return ReadDefault(sIKReachRotation); }
void FbxMarker::SetDefaultIKReachRotation(double pValue) { WriteDefault(sIKReachRotation, pValue); }
double FbxMarker::GetDefaultIKPull() const { return ReadDefault(sIKPull); }
void FbxMarker::SetDefaultIKPull(double pValue) { WriteDefault(sIKPull, pValue); }
double FbxMarker::GetDefaultIKPullHips() const { return ReadDefault(sIKPullHips); }
void FbxMarker::SetDefaultIKPullHips(double pValue) { WriteDefault(sIKPullHips, pValue); }

FbxString FbxMarker::TypeNameText() const {
    switch (GetMarkerType()) {
        case eStandard: return "Marker";
        case eOptical: return "OpticalMarker";
        case eEffectorFK: return "FKEffector";
        case eEffectorIK: return "IKEffector";
    }
    // Covers a type value outside the enum.
    return "Marker";
}

bool FbxMarker::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxNodeAttribute::CopyFrom(pSource)) return false;
    // Assigned directly and not through SetType, so this step neither adds nor destroys
    // properties. A source that is not a marker leaves the type alone, and the copy still
    // succeeds.
    if (const FbxMarker* source = FbxCast<FbxMarker>(&pSource)) mType = source->mType;
    return true;
}

/*
 * Translates calls made per kind of transform into calls on the node: limit values go through the
 * node's FbxLimits, while the rotation default, order and axis go to its source pivot set. The
 * node hands its limits out for writing, so even a read here makes it hold limits and track them.
 * A write through them reaches the node's limit properties at its next sync.
 */
#include "kit/scene/FbxLimitsAccessor.h"

#include "kit/scene/FbxNode.h"

namespace {
FbxVector4 ToVector(const FbxDouble3& pValue) { return FbxVector4(pValue[0], pValue[1], pValue[2]); }
FbxDouble3 ToDouble3(const FbxVector4& pValue) { return FbxDouble3(pValue[0], pValue[1], pValue[2]); }
}  // namespace

// Any kind other than translation and rotation gets the scaling limits, so an out-of-range value
// does not fail.
FbxLimits& FbxLimitsAccessor::Limits(EKind pKind) const {
    switch (pKind) {
        case eTranslation: return mNode.GetTranslationLimits();
        case eRotation: return mNode.GetRotationLimits();
        default: return mNode.GetScalingLimits();
    }
}

void FbxLimitsAccessor::SetAuto(EKind pKind, bool pAuto) {
    Limits(pKind).SetActive(!pAuto);
    // Going back to automatic leaves this flag as it stands.
    if (pKind == eRotation && !pAuto) mNode.SetRotationSpaceForLimitOnly(FbxNode::eSourcePivot, true);
}

bool FbxLimitsAccessor::GetAuto(EKind pKind) const { return !Limits(pKind).GetActive(); }

void FbxLimitsAccessor::SetEnable(EKind pKind, bool pEnable) {
    FbxLimits& limits = Limits(pKind);
    limits.SetMinActive(pEnable, pEnable, pEnable);
    limits.SetMaxActive(pEnable, pEnable, pEnable);
}

bool FbxLimitsAccessor::GetEnable(EKind pKind) const { return Limits(pKind).GetAnyMinMaxActive(); }

void FbxLimitsAccessor::SetDefault(EKind pKind, const FbxVector4& pDefault) {
    // Rotation has a place of its own for the default, so its minimum and maximum stay untouched.
    if (pKind == eRotation) {
        mNode.SetPreRotation(FbxNode::eSourcePivot, pDefault);
        return;
    }
    FbxLimits& limits = Limits(pKind);
    limits.SetMin(ToDouble3(pDefault));
    limits.SetMax(ToDouble3(pDefault));
}

FbxVector4 FbxLimitsAccessor::GetDefault(EKind pKind) const {
    if (pKind == eRotation) return mNode.GetPreRotation(FbxNode::eSourcePivot);
    return ToVector(Limits(pKind).GetMin());
}

void FbxLimitsAccessor::SetMin(EKind pKind, const FbxVector4& pMin) { Limits(pKind).SetMin(ToDouble3(pMin)); }
FbxVector4 FbxLimitsAccessor::GetMin(EKind pKind) const { return ToVector(Limits(pKind).GetMin()); }
void FbxLimitsAccessor::SetMax(EKind pKind, const FbxVector4& pMax) { Limits(pKind).SetMax(ToDouble3(pMax)); }
FbxVector4 FbxLimitsAccessor::GetMax(EKind pKind) const { return ToVector(Limits(pKind).GetMax()); }

void FbxLimitsAccessor::SetRotationType(int pType) {
    // Other types fall to XYZ too: 2 stores eEulerXYZ and reads back as 1.
    mNode.SetRotationOrder(FbxNode::eSourcePivot, pType == 0 ? eSphericXYZ : eEulerXYZ);
}

int FbxLimitsAccessor::GetRotationType() const {
    EFbxRotationOrder order;
    mNode.GetRotationOrder(FbxNode::eSourcePivot, order);
    return order == eSphericXYZ ? 0 : 1;
}

// The inverse of the rotation type: type 0 gives 1, type 1 gives 0.
int FbxLimitsAccessor::GetRotationClampType() const { return GetRotationType() == 0 ? 1 : 0; }

void FbxLimitsAccessor::SetRotationAxis(const FbxVector4& pAxis) { mNode.SetPostRotation(FbxNode::eSourcePivot, pAxis); }
FbxVector4 FbxLimitsAccessor::GetRotationAxis() const { return mNode.GetPostRotation(FbxNode::eSourcePivot); }

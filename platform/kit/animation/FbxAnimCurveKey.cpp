/*
 * Reads and writes the settings of one animation key, packed into a flag word and four data words.
 * Words 0 and 1 hold two slopes, or tension and continuity on a TCB key; word 2 holds two packed
 * weights or the TCB bias, and word 3 two packed velocities. The flags decide how the words are
 * read, so a change of the key's kind can touch both, while the other mode setters replace only
 * their own bits.
 */
#include "kit/animation/FbxAnimCurveKey.h"

#include <algorithm>

using Def = FbxAnimCurveDef;
namespace Flag = KFCurveFlag;

// A third on both sides makes time run evenly along a cubic Bezier segment.
const float FbxAnimCurveDef::sDEFAULT_WEIGHT = 1.0f / 3.0f;
const float FbxAnimCurveDef::sMIN_WEIGHT = 0.0001f;
const float FbxAnimCurveDef::sMAX_WEIGHT = 0.99f;
const float FbxAnimCurveDef::sDEFAULT_VELOCITY = 0.0f;

KFCurveKeyAttr FbxAnimCurveKey::DefaultAttr() {
    KFCurveKeyAttr attr;
    attr.mFlags = Flag::kCubic | Flag::kAuto;
    return attr;
}

// The cast works only while the enum values equal the flag bits; the other mode getters and
// setters here depend on the same match.
Def::EInterpolationType FbxAnimCurveKeyImpl::GetInterpolation() const {
    return static_cast<Def::EInterpolationType>(mAttr.Interpolation());
}

// Tangent bits mean something only on cubic keys (on constant keys the
// automatic bit is the constant-next bit), so a key leaving cubic
// interpolation drops them and a key entering it starts automatic.
void FbxAnimCurveKeyImpl::SetInterpolation(Def::EInterpolationType pType) {
    const uint32_t type = static_cast<uint32_t>(pType) & Flag::kInterpolationMask;
    // Read before the interpolation bits are cleared below, as the old kind decides whether
    // tangent bits are kept or start afresh.
    const bool wasCubic = mAttr.IsCubic();
    if (wasCubic && mAttr.IsTCB()) mAttr.mData[2] = KFCURVE_DEFAULT_WEIGHT_WORD;
    mAttr.mFlags &= ~Flag::kInterpolationMask;
    if (type != Flag::kCubic)
        mAttr.mFlags &= ~Flag::kTangentMask;
    else if (!wasCubic)
        mAttr.mFlags = (mAttr.mFlags & ~Flag::kTangentMask) | Flag::kAuto;
    mAttr.mFlags |= type;
}

// The interpolation is tested first because an automatic cubic key has the same bit set and would
// otherwise read as constant-next.
Def::EConstantMode FbxAnimCurveKeyImpl::GetConstantMode() const {
    return mAttr.Interpolation() == Flag::kConstant && (mAttr.mFlags & Flag::kConstantNext) ? Def::eConstantNext
                                                                                              : Def::eConstantStandard;
}

void FbxAnimCurveKeyImpl::SetConstantMode(Def::EConstantMode pMode) {
    // On a cubic key the same bit would switch the automatic tangent, so the call does nothing
    // there.
    if (mAttr.Interpolation() != Flag::kConstant) return;
    mAttr.mFlags = (mAttr.mFlags & ~Flag::kConstantNext) | (pMode == Def::eConstantNext ? Flag::kConstantNext : 0u);
}

Def::ETangentMode FbxAnimCurveKeyImpl::GetTangentMode(bool pIncludeOverrides) const {
    uint32_t mask = pIncludeOverrides ? Flag::kTangentMask : static_cast<uint32_t>(FBXKIT_TANGENT_BASE_MASK);
    // Without this a constant-next key would report an automatic tangent.
    if (mAttr.Interpolation() == Flag::kConstant) mask &= ~Flag::kConstantNext;
    return static_cast<Def::ETangentMode>(mAttr.mFlags & mask);
}

void FbxAnimCurveKeyImpl::SetTangentMode(Def::ETangentMode pMode) {
    const uint32_t mode = static_cast<uint32_t>(pMode) & Flag::kTangentMask;
    const bool wasTCB = mAttr.mFlags & Flag::kTCB, isTCB = mode & Flag::kTCB;
    // Data word 2 holds the bias of a TCB key and the weights of any other.
    if (wasTCB && !isTCB) mAttr.mData[2] = KFCURVE_DEFAULT_WEIGHT_WORD;
    // Old slopes and weights would otherwise be read as tension, continuity and bias. A key that
    // is TCB already keeps its three values.
    if (!wasTCB && isTCB) mAttr.mData[0] = mAttr.mData[1] = mAttr.mData[2] = 0;
    mAttr.mFlags = (mAttr.mFlags & ~Flag::kTangentMask) | mode;
}

Def::EWeightedMode FbxAnimCurveKeyImpl::GetTangentWeightMode() const {
    return static_cast<Def::EWeightedMode>(mAttr.mFlags & Flag::kWeightedMask);
}

void FbxAnimCurveKeyImpl::SetTangentWeightMode(Def::EWeightedMode pMode, Def::EWeightedMode pMask) {
    // Bits outside the mask keep their state and are ignored in the mode, so one side can change
    // without the other.
    const uint32_t mask = static_cast<uint32_t>(pMask) & Flag::kWeightedMask;
    mAttr.mFlags = (mAttr.mFlags & ~mask) | (static_cast<uint32_t>(pMode) & mask);
}

Def::EVelocityMode FbxAnimCurveKeyImpl::GetTangentVelocityMode() const {
    return static_cast<Def::EVelocityMode>(mAttr.mFlags & Flag::kVelocityMask);
}

void FbxAnimCurveKeyImpl::SetTangentVelocityMode(Def::EVelocityMode pMode, Def::EVelocityMode pMask) {
    const uint32_t mask = static_cast<uint32_t>(pMask) & Flag::kVelocityMask;
    mAttr.mFlags = (mAttr.mFlags & ~mask) | (static_cast<uint32_t>(pMode) & mask);
}

Def::ETangentVisibility FbxAnimCurveKeyImpl::GetTangentVisibility() const {
    return static_cast<Def::ETangentVisibility>(mAttr.mFlags & Flag::kTangentVisibilityMask);
}

void FbxAnimCurveKeyImpl::SetTangentVisibility(Def::ETangentVisibility pVisibility) {
    mAttr.mFlags = (mAttr.mFlags & ~Flag::kTangentVisibilityMask) | (static_cast<uint32_t>(pVisibility) & Flag::kTangentVisibilityMask);
}

bool FbxAnimCurveKeyImpl::GetBreak() const { return mAttr.IsCubic() && (mAttr.mFlags & Flag::kBreak); }

// Only user and automatic tangents of cubic keys can break.
void FbxAnimCurveKeyImpl::SetBreak(bool pBreak) {
    if (!mAttr.IsCubic() || mAttr.IsTCB() || !(mAttr.mFlags & (Flag::kUser | Flag::kAuto))) return;
    mAttr.mFlags = pBreak ? mAttr.mFlags | Flag::kBreak : mAttr.mFlags & ~Flag::kBreak;
}

// Maps six indices onto four words: 0 and 1 are whole floats, 2 and 3 share word 2, 4 and 5 share
// word 3.
float FbxAnimCurveKeyImpl::GetDataFloat(Def::EDataIndex pIndex) const {
    switch (static_cast<int>(pIndex)) {
        case 0:
        case 1:
            return mAttr.GetFloat(pIndex);
        case 2:
            return mAttr.IsTCB() ? mAttr.GetFloat(2) : mAttr.GetFraction(2, false);
        case 3:
            return mAttr.GetFraction(2, true);
        case 4:
            return mAttr.GetFraction(3, false);
        case 5:
            return mAttr.GetFraction(3, true);
        default:
            return 0.0f;
    }
}

void FbxAnimCurveKeyImpl::SetDataFloat(Def::EDataIndex pIndex, float pValue) {
    // Used for weights only: 0 is raised to 0.0001 and 1.5 lowered to 0.99, while bias and
    // velocities pass unclamped. Writing a weight does not set the flag that marks its side
    // weighted.
    auto weight = [](float pWeight) { return std::clamp(pWeight, Def::sMIN_WEIGHT, Def::sMAX_WEIGHT); };
    switch (static_cast<int>(pIndex)) {
        case 0:
        case 1:
            mAttr.SetFloat(pIndex, pValue);
            break;
        case 2:
            if (mAttr.IsTCB())
                mAttr.SetFloat(2, pValue);
            else
                mAttr.SetFraction(2, false, weight(pValue));
            break;
        case 3:
            mAttr.SetFraction(2, true, weight(pValue));
            break;
        case 4:
            mAttr.SetFraction(3, false, pValue);
            break;
        case 5:
            mAttr.SetFraction(3, true, pValue);
            break;
        default:
            break;
    }
}

// Keeps slope times weight constant, and with it the height of the tangent's control point: a
// slope of 3 at weight 1/3 becomes 2 at weight 0.5. TCB keys are left alone because their first
// two words are not slopes.
void FbxAnimCurveKeyImpl::SetTangentWeightAndAdjustTangent(Def::EDataIndex pIndex, double pWeight) {
    if ((pIndex != Def::eRightWeight && pIndex != Def::eNextLeftWeight) || mAttr.IsTCB()) return;
    const int slope = pIndex == Def::eRightWeight ? 0 : 1;
    const double before = GetDataFloat(pIndex);
    SetDataFloat(pIndex, static_cast<float>(pWeight));
    // Read back because the stored weight can differ from the one asked for: 2 is clamped to 0.99,
    // and the slope must match that.
    const double after = GetDataFloat(pIndex);
    if (after != 0.0) mAttr.SetFloat(slope, static_cast<float>(mAttr.GetFloat(slope) * before / after));
}

void FbxAnimCurveKeyImpl::SetTCB(float pTension, float pContinuity, float pBias) {
    // The flags are set directly, without the resets of SetTangentMode, because all three words
    // are overwritten next. Flag bits outside the two masks stay.
    mAttr.mFlags = (mAttr.mFlags & ~(Flag::kInterpolationMask | Flag::kTangentMask)) | Flag::kCubic | Flag::kTCB;
    mAttr.SetFloat(0, pTension);
    mAttr.SetFloat(1, pContinuity);
    mAttr.SetFloat(2, pBias);
}

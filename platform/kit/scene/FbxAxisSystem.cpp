#include "kit/scene/FbxAxisSystem.h"

#include <cmath>

#include "kit/math/FbxAMatrix.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneConversion.h"

using fbxkit::conversion::SignedPermutation;

const FbxAxisSystem FbxAxisSystem::ModelerZUp(eModelerZUp);
const FbxAxisSystem FbxAxisSystem::ModelerYUp(eModelerYUp);
const FbxAxisSystem FbxAxisSystem::DesignerZUp(eDesignerZUp);
const FbxAxisSystem FbxAxisSystem::AnimationStudio(eAnimationStudio);
const FbxAxisSystem FbxAxisSystem::RightHandedYUp(eRightHandedYUp);
const FbxAxisSystem FbxAxisSystem::LeftHandedYUp(eLeftHandedYUp);
const FbxAxisSystem FbxAxisSystem::RendererYUp(eRendererYUp);

namespace {
struct Predefined {
    int mUp, mFront;
    FbxAxisSystem::ECoordSystem mCoord;
};
constexpr Predefined kPredefined[] = {
    {FbxAxisSystem::eZAxis, -FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded},  // modeler Z up
    {FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded},   // modeler Y up
    {FbxAxisSystem::eZAxis, -FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded},  // designer Z up
    {FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded},   // animation studio
    {FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded},   // right-handed Y up
    {FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eLeftHanded},    // left-handed Y up
    {FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eLeftHanded},    // renderer Y up
};

// Reference directions as axis indexes of the right-handed Y-up frame.
constexpr int kReferenceUp = 1, kReferenceFront = 2, kReferenceSide = 0;

// The sign of pThird in the cross product of unit axes pFirst x pSecond.
int CrossSign(int pFirst, int pSecond) { return (pSecond - pFirst + 3) % 3 == 1 ? 1 : -1; }

SignedPermutation PermutationOf(const FbxAMatrix& pMatrix) {
    SignedPermutation map;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(pMatrix.Get(k, j)) > 0.5) {
                map.mAxis[k] = j;
                map.mSign[k] = pMatrix.Get(k, j) > 0 ? 1.0 : -1.0;
            }
    return map;
}

FbxAMatrix RotationMatrix(const FbxDouble3& pEulerXYZ) {
    FbxAMatrix m;
    m.SetR(FbxVector4(pEulerXYZ[0], pEulerXYZ[1], pEulerXYZ[2], 0.0));
    return m;
}

FbxDouble3 EulerOf(const FbxAMatrix& pMatrix) {
    const FbxVector4 r = pMatrix.GetR();
    FbxDouble3 result;
    for (int k = 0; k < 3; ++k) result[k] = std::fabs(r[k]) < 1e-12 ? 0.0 : r[k];
    return result;
}

FbxDouble3 Zero() { return FbxDouble3(0.0, 0.0, 0.0); }

// Euler orders by the axes they apply, first to last.
constexpr int kOrderAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

EFbxRotationOrder PermutedOrder(EFbxRotationOrder pOrder, const SignedPermutation& pMap) {
    if (pOrder < eEulerXYZ || pOrder > eEulerZYX) pOrder = eEulerXYZ;
    int axes[3];
    for (int i = 0; i < 3; ++i) axes[i] = pMap.mAxis[kOrderAxes[pOrder][i]];
    for (int o = 0; o < 6; ++o)
        if (kOrderAxes[o][0] == axes[0] && kOrderAxes[o][1] == axes[1] && kOrderAxes[o][2] == axes[2])
            return static_cast<EFbxRotationOrder>(o);
    return eEulerXYZ;
}

FbxDouble3 Scaled(const FbxDouble3& pValue, const double pSign[3]) {
    return FbxDouble3(pValue[0] * pSign[0], pValue[1] * pSign[1], pValue[2] * pSign[2]);
}

void PermuteVector(FbxPropertyT<FbxDouble3>& pProperty, const SignedPermutation& pMap) {
    fbxkit::conversion::RemapVector(pProperty, pMap, FbxDouble3(pMap.mSign[0], pMap.mSign[1], pMap.mSign[2]), Zero());
}

// The root's child takes the rotation in front of its own: its pre-rotation
// becomes C * Rpre, and its translation moves so that the rotation pivot
// lands where C puts it.
void RotateRootChild(FbxNode& pNode, const FbxAMatrix& pConversion, const SignedPermutation& pMap) {
    const bool wasActive = pNode.RotationActive.Get();
    const FbxDouble3 pre = wasActive ? pNode.PreRotation.Get() : Zero();
    if (!wasActive) {
        // Activation would bring the dormant pre- and post-rotation in.
        pNode.PostRotation.Set(Zero());
        pNode.RotationActive.Set(true);
    }
    pNode.PreRotation.Set(EulerOf(pConversion * RotationMatrix(pre)));

    const FbxDouble3 roff = pNode.RotationOffset.Get(), rp = pNode.RotationPivot.Get();
    FbxDouble3 anchor, offset;
    for (int k = 0; k < 3; ++k) anchor[k] = roff[k] + rp[k];
    const FbxDouble3 moved = pMap.Apply(anchor);
    for (int k = 0; k < 3; ++k) offset[k] = moved[k] - anchor[k];
    fbxkit::conversion::RemapVector(pNode.LclTranslation, pMap, FbxDouble3(pMap.mSign[0], pMap.mSign[1], pMap.mSign[2]),
                                    offset);
}

// Conjugates the node's local transform by C: every vector part maps
// through C, rotations turn into rotations about the mapped axes.
void ConjugateNode(FbxNode& pNode, const FbxAMatrix& pConversion, const SignedPermutation& pMap, double pDeterminant) {
    PermuteVector(pNode.LclTranslation, pMap);
    PermuteVector(pNode.RotationOffset, pMap);
    PermuteVector(pNode.RotationPivot, pMap);
    PermuteVector(pNode.ScalingOffset, pMap);
    PermuteVector(pNode.ScalingPivot, pMap);
    PermuteVector(pNode.TranslationMin, pMap);
    PermuteVector(pNode.TranslationMax, pMap);
    // A rotation by a about axis k becomes one by det * sign * a about the
    // mapped axis; the Euler order follows the axes.
    double rotationSign[3];
    for (int k = 0; k < 3; ++k) rotationSign[k] = pDeterminant * pMap.mSign[k];
    const FbxDouble3 noOffset = Zero();
    fbxkit::conversion::RemapVector(pNode.LclRotation, pMap, FbxDouble3(rotationSign[0], rotationSign[1], rotationSign[2]),
                                    noOffset);
    pNode.RotationOrder.Set(PermutedOrder(pNode.RotationOrder.Get(), pMap));
    // Scaling is a diagonal: conjugation only moves its entries.
    fbxkit::conversion::RemapVector(pNode.LclScaling, pMap, FbxDouble3(1.0, 1.0, 1.0), noOffset);
    // Pre- and post-rotation keep their fixed XYZ order, so they are
    // re-decomposed.
    const FbxAMatrix inverse = pConversion.Inverse();
    pNode.PreRotation.Set(EulerOf(pConversion * RotationMatrix(pNode.PreRotation.Get()) * inverse));
    pNode.PostRotation.Set(EulerOf(pConversion * RotationMatrix(pNode.PostRotation.Get()) * inverse));
}

FbxGlobalSettings* SettingsOf(FbxScene* pScene) { return pScene ? &pScene->GetGlobalSettings() : nullptr; }
}  // namespace

FbxAxisSystem::FbxAxisSystem(EPreDefinedAxisSystem pAxisSystem) {
    if (pAxisSystem < eModelerZUp || pAxisSystem > eRendererYUp) return;
    const Predefined& entry = kPredefined[pAxisSystem];
    mUpVector = entry.mUp;
    mFrontVector = entry.mFront;
    mCoorSystem = entry.mCoord;
}

bool FbxAxisSystem::GetMatrix(FbxAMatrix& pMatrix) const {
    pMatrix.SetIdentity();
    int upSign = 1, frontSign = 1;
    const int up = GetUpVector(upSign) - 1;
    const int parity = GetFrontVector(frontSign);
    if (up < 0 || up > 2 || (parity != eParityEven && parity != eParityOdd) ||
        (mCoorSystem != eRightHanded && mCoorSystem != eLeftHanded))
        return false;
    const int even = up == 0 ? 1 : 0, odd = up == 2 ? 1 : 2;
    const int front = parity == eParityEven ? even : odd;
    const int side = 3 - up - front;
    // e_side = sign * (up x front) in a right-handed system.
    int sideSign = upSign * frontSign * CrossSign(up, front);
    if (mCoorSystem == eLeftHanded) sideSign = -sideSign;

    FbxVector4 rows[3];
    rows[up][kReferenceUp] = upSign;
    rows[front][kReferenceFront] = frontSign;
    rows[side][kReferenceSide] = sideSign;
    for (int k = 0; k < 3; ++k) pMatrix.SetRow(k, FbxVector4(rows[k][0], rows[k][1], rows[k][2], 0.0));
    return true;
}

bool FbxAxisSystem::GetConversionMatrix(const FbxAxisSystem& pFrom, FbxAMatrix& pMatrix) const {
    FbxAMatrix from, to;
    const bool valid = pFrom.GetMatrix(from) && GetMatrix(to);
    // Both are orthonormal: the inverse of the target is its transpose.
    pMatrix = valid ? to.Transpose() * from : FbxAMatrix();
    return valid;
}

void FbxAxisSystem::ConvertScene(FbxScene* pScene) const {
    FbxGlobalSettings* settings = SettingsOf(pScene);
    if (!settings) return;
    const FbxAxisSystem current = settings->GetAxisSystem();
    if (current == *this) return;
    if (current.GetCoorSystem() != mCoorSystem) {
        // A mirror cannot sit in a rotation: only the deep form carries it.
        DeepConvertScene(pScene);
        return;
    }
    FbxAMatrix conversion;
    if (!GetConversionMatrix(current, conversion)) return;
    const SignedPermutation map = PermutationOf(conversion);
    FbxNode* root = pScene->GetRootNode();
    for (int i = 0; root && i < root->GetChildCount(); ++i)
        if (FbxNode* child = root->GetChild(i)) RotateRootChild(*child, conversion, map);
    settings->SetAxisSystem(*this);
}

void FbxAxisSystem::DeepConvertScene(FbxScene* pScene) const {
    FbxGlobalSettings* settings = SettingsOf(pScene);
    if (!settings) return;
    const FbxAxisSystem current = settings->GetAxisSystem();
    if (current == *this) return;
    FbxAMatrix conversion;
    if (!GetConversionMatrix(current, conversion)) return;
    const SignedPermutation map = PermutationOf(conversion);
    const double determinant = fbxkit::math::Determinant(conversion) < 0 ? -1.0 : 1.0;
    fbxkit::conversion::ForEachNode(pScene->GetRootNode(),
                                    [&](FbxNode& node) { ConjugateNode(node, conversion, map, determinant); });
    settings->SetAxisSystem(*this);
}

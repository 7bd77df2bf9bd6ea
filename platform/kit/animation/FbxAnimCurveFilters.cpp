#include "kit/animation/FbxAnimCurveFilters.h"

#include <cmath>

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/core/FbxStatus.h"

namespace {

constexpr double kHalfTurn = 180.0;
constexpr double kTurn = 360.0;

// The whole turns that bring a value within half a turn of the one before.
double TurnsToward(double pPrevious, double pValue) { return std::round((pValue - pPrevious) / kTurn); }

void Fail(FbxStatus* pStatus, const char* pReason) {
    if (pStatus) pStatus->SetCode(FbxStatus::eFailure, "%s", pReason);
}

}  // namespace

void FbxAnimCurveFilterUnroll::Reset() {
    mQualityTolerance = 0.25;
    mTestForPath = false;
    mForceAutoTangents = false;
}

const char* FbxAnimCurveFilterUnroll::CheckNode(FbxAnimCurveNode& pCurveNode) const {
    if (pCurveNode.GetChannelsCount() != 3) return "Not an Euler rotation node";
    for (int channel = 0; channel < 3; ++channel) {
        const FbxAnimCurve* curve = pCurveNode.GetCurve(channel);
        if (curve && curve->KeyGetCount() > 0) return nullptr;
    }
    return "At least one of the 3 channels should have one or more animation keys";
}

bool FbxAnimCurveFilterUnroll::NeedApply(const FbxAnimCurve& pCurve) const {
    const KFCurve& keys = *pCurve.GetKFCurve();
    for (int i = 1; i < keys.KeyGetCount(); ++i)
        if (std::fabs(static_cast<double>(keys.KeyGetValue(i)) - keys.KeyGetValue(i - 1)) > kHalfTurn + mQualityTolerance)
            return true;
    return false;
}

bool FbxAnimCurveFilterUnroll::Apply(FbxAnimCurve& pCurve) const {
    KFCurve& keys = *pCurve.GetKFCurve();
    for (int i = 1; i < keys.KeyGetCount(); ++i) {
        const double previous = keys.KeyGetValue(i - 1), value = keys.KeyGetValue(i);
        if (std::fabs(value - previous) <= kHalfTurn + mQualityTolerance) continue;
        keys.KeySetValue(i, static_cast<float>(value - TurnsToward(previous, value) * kTurn));
    }
    if (mForceAutoTangents)
        for (int i = 0; i < keys.KeyGetCount(); ++i)
            if (keys.KeyGetAttr(i).IsCubic()) pCurve.KeySetTangentMode(i, FbxAnimCurveDef::eTangentAuto);
    return true;
}

bool FbxAnimCurveFilterUnroll::NeedApply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus) {
    if (pStatus) pStatus->Clear();
    if (const char* reason = CheckNode(pCurveNode)) return Fail(pStatus, reason), false;
    for (int channel = 0; channel < 3; ++channel)
        if (const FbxAnimCurve* curve = pCurveNode.GetCurve(channel); curve && NeedApply(*curve)) return true;
    return false;
}

bool FbxAnimCurveFilterUnroll::Apply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus) {
    if (pStatus) pStatus->Clear();
    if (const char* reason = CheckNode(pCurveNode)) return Fail(pStatus, reason), false;
    for (int channel = 0; channel < 3; ++channel)
        if (FbxAnimCurve* curve = pCurveNode.GetCurve(channel)) Apply(*curve);
    return true;
}

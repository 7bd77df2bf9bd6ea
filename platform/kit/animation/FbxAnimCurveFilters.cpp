/*
 * Rewrites the keys of animation curves reached through their curve nodes. The unroll code shifts
 * key values by multiples of 360 degrees, walking each curve from its first key so that a
 * correction builds on the one before; the time filter computes new key times and rebuilds the key
 * list. The node methods clear the status, check or collect the curves and hand them one by one to
 * the curve method, which changes the curve's KFCurve.
 */
#include "kit/animation/FbxAnimCurveFilters.h"

#include <cmath>
#include <set>
#include <vector>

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

// The constructor relies on this to give the members their first values.
void FbxAnimCurveFilterUnroll::Reset() {
    mQualityTolerance = 0.25;
    mTestForPath = false;
    mForceAutoTangents = false;
}

// Returns null for a usable node, so callers treat any other result as the failure text. One keyed
// channel is enough; the callers skip channels without a curve.
const char* FbxAnimCurveFilterUnroll::CheckNode(FbxAnimCurveNode& pCurveNode) const {
    if (pCurveNode.GetChannelsCount() != 3) return "Not an Euler rotation node";
    for (int channel = 0; channel < 3; ++channel) {
        const FbxAnimCurve* curve = pCurveNode.GetCurve(channel);
        if (curve && curve->KeyGetCount() > 0) return nullptr;
    }
    return "At least one of the 3 channels should have one or more animation keys";
}

// Compares the stored values, since nothing is corrected here; the first jump settles the answer.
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
        // The previous value is read after its own correction, so a shift carries on along the
        // curve. With keys 170, -170, -160 the second becomes 190; the third is then 350 away and
        // becomes 200, although it was only 10 from its neighbour's old value.
        const double previous = keys.KeyGetValue(i - 1), value = keys.KeyGetValue(i);
        if (std::fabs(value - previous) <= kHalfTurn + mQualityTolerance) continue;
        keys.KeySetValue(i, static_cast<float>(value - TurnsToward(previous, value) * kTurn));
    }
    // Runs once all values are settled and includes cubic keys that did not move. Other keys are
    // left out because on a constant key the automatic bit means constant-next.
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

// ---- time shift and scale

void FbxTimeShiftAndScaleFilter::Reset() {
    mShift = FbxTime();
    mScale = 1.0;
    mStart = FbxTime(FBXKIT_TC_MINFINITY);
    mStop = FbxTime(FBXKIT_TC_INFINITY);
}

namespace {

void CollectCurves(FbxAnimCurveNode& pNode, std::vector<FbxAnimCurve*>& pCurves) {
    // Nested nodes are walked with a list, not recursion.
    std::vector<FbxAnimCurveNode*> pending{&pNode};
    // Skipping visited nodes ends the walk when connections form a loop. A curve connected to two
    // nodes is still listed twice.
    std::set<FbxAnimCurveNode*> seen;
    while (!pending.empty()) {
        FbxAnimCurveNode* node = pending.back();
        pending.pop_back();
        if (!seen.insert(node).second) continue;
        for (unsigned channel = 0; channel < node->GetChannelsCount(); ++channel)
            for (int i = 0; i < node->GetCurveCount(static_cast<int>(channel)); ++i)
                if (FbxAnimCurve* curve = node->GetCurve(static_cast<int>(channel), i)) pCurves.push_back(curve);
        for (int i = 0; i < node->GetSrcObjectCount<FbxAnimCurveNode>(); ++i)
            pending.push_back(node->GetSrcObject<FbxAnimCurveNode>(i));
    }
}

}  // namespace

bool FbxTimeShiftAndScaleFilter::NeedApply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus) {
    if (pStatus) pStatus->Clear();
    if (mShift == FbxTime() && mScale == 1.0) return false;
    std::vector<FbxAnimCurve*> curves;
    CollectCurves(pCurveNode, curves);
    for (FbxAnimCurve* curve : curves)
        if (curve->KeyGetCount() > 0) return true;
    return false;
}

bool FbxTimeShiftAndScaleFilter::Apply(FbxAnimCurve& pCurve) const {
    KFCurve& keys = *pCurve.GetKFCurve();
    const int count = keys.KeyGetCount();
    if (count == 0) return true;
    // Rebuilt in one pass so that keys passing each other stay ordered.
    KFCurve moved(keys);
    moved.ClearKeys();
    moved.ReserveKeys(count);
    const FbxLongLong start = mStart.Get(), stop = mStop.Get();
    for (int i = 0; i < count; ++i) {
        // The range test uses the key's old time. With start 100, stop 200, scale 3 and shift 10,
        // a key at 190 goes to 100 + 270 + 10 = 380 and passes a key at 300, which lies outside
        // the range and stays.
        FbxLongLong time = keys.KeyGetTime(i);
        if (time >= start && time <= stop) {
            // A scale of 1 skips the trip through double, which cannot hold every 64-bit time
            // exactly.
            FbxTime scaled(time);
            if (mScale != 1.0)
                scaled = FbxTime(start + static_cast<FbxLongLong>(std::llround(static_cast<double>(time - start) * mScale)));
            time = (scaled + mShift).Get();
        }
        moved.KeyInsert(time, keys.KeyGetValue(i), keys.KeyGetAttr(i));
    }
    keys = moved;
    return true;
}

bool FbxTimeShiftAndScaleFilter::Apply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus) {
    FbxAnimCurveNode* node = &pCurveNode;
    return ApplyToAll(&node, 1, pStatus);
}

bool FbxTimeShiftAndScaleFilter::ApplyToAll(FbxAnimCurveNode* const* pCurveNodes, int pCount, FbxStatus* pStatus) {
    if (pStatus) pStatus->Clear();
    std::vector<FbxAnimCurve*> curves;
    for (int i = 0; i < pCount; ++i)
        if (pCurveNodes[i]) CollectCurves(*pCurveNodes[i], curves);
    // A second pass over a shared curve would move its keys twice: a shift of 10 would become 20.
    std::set<FbxAnimCurve*> done;
    for (FbxAnimCurve* curve : curves)
        if (done.insert(curve).second) Apply(*curve);
    return true;
}

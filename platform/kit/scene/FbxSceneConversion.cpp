/*
 * Remaps vector and scalar properties together with their animation, as a change of axes or units
 * needs. The property's value, the channel values of its curve nodes and the keys of the curves
 * all receive the same scale and offset, so static and animated values stay in step.
 */
#include "kit/scene/FbxSceneConversion.h"

#include <vector>

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"

namespace fbxkit::conversion {

void ForEachNode(FbxNode* pRoot, const std::function<void(FbxNode&)>& pVisit) {
    if (!pRoot) return;
    pRoot->ForEachDescendant([&](FbxNode& pNode) {
        pVisit(pNode);
        return true;
    });
}

FbxDouble3 SignedPermutation::Apply(const FbxDouble3& pValue) const {
    FbxDouble3 result;
    // mAxis[k] is where component k goes, and must name each axis once. With axes 0, 2, 1 and
    // signs 1, -1, 1, the value (1, 2, 3) becomes (1, 3, -2).
    for (int k = 0; k < 3; ++k) result[mAxis[k]] = mSign[k] * pValue[k];
    return result;
}

namespace {
void EditCurve(FbxAnimCurve& pCurve, double pScale, double pOffset) {
    for (int i = 0; i < pCurve.KeyGetCount(); ++i) {
        // Read before the value changes, since a new value can alter computed slopes. The offset
        // does not affect slopes: with scale 2 and offset 5, value 3 becomes 11 and slope 4
        // becomes 8.
        const double left = pCurve.KeyGetLeftDerivative(i), right = pCurve.KeyGetRightDerivative(i);
        pCurve.KeySetValue(i, static_cast<float>(pCurve.KeyGetValue(i) * pScale + pOffset));
        // Slopes follow the values; an automatic key would recompute its
        // own, so only keys that store theirs are rewritten.
        if (pCurve.KeyGetTangentMode(i) & FbxAnimCurveDef::eTangentUser) {
            pCurve.KeySetLeftDerivative(i, static_cast<float>(left * pScale));
            pCurve.KeySetRightDerivative(i, static_cast<float>(right * pScale));
        }
    }
}
}  // namespace

void RemapVector(FbxPropertyT<FbxDouble3>& pProperty, const SignedPermutation& pMap, const FbxDouble3& pScale,
                 const FbxDouble3& pOffset) {
    FbxDouble3 value = pProperty.Get(), mapped;
    // pScale goes by source axis, pOffset by target axis. mSign is not read, so a sign must be
    // part of pScale: 4 with scale -1 and target offset 10 gives 6.
    for (int k = 0; k < 3; ++k) mapped[pMap.mAxis[k]] = pScale[k] * value[k] + pOffset[pMap.mAxis[k]];
    pProperty.Set(mapped);

    for (int n = 0; n < pProperty.GetSrcObjectCount<FbxAnimCurveNode>(); ++n) {
        FbxAnimCurveNode* node = pProperty.GetSrcObject<FbxAnimCurveNode>(n);
        if (!node || node->GetChannelsCount() < 3) continue;
        // All three channels are collected before any is written; when two axes swap, the first
        // write would otherwise overwrite the second's input.
        std::vector<FbxAnimCurve*> curves[3];
        double channelValue[3];
        for (int k = 0; k < 3; ++k) {
            channelValue[k] = node->GetChannelValue<double>(k, 0.0);
            for (int c = 0; c < node->GetCurveCount(k); ++c) curves[k].push_back(node->GetCurve(k, c));
        }
        // Every channel is emptied before reconnecting, so moved curves do not mix with ones still
        // waiting.
        for (int k = 0; k < 3; ++k)
            for (FbxAnimCurve* curve : curves[k]) node->DisconnectFromChannel(curve, k);
        for (int k = 0; k < 3; ++k) {
            const int to = pMap.mAxis[k];
            node->SetChannelValue<double>(to, pScale[k] * channelValue[k] + pOffset[to]);
            for (FbxAnimCurve* curve : curves[k]) {
                if (!curve) continue;
                EditCurve(*curve, pScale[k], pOffset[to]);
                node->ConnectToChannel(curve, to);
            }
        }
    }
}

void ScaleScalar(FbxPropertyT<FbxDouble>& pProperty, double pFactor) {
    pProperty.Set(pProperty.Get() * pFactor);
    for (int n = 0; n < pProperty.GetSrcObjectCount<FbxAnimCurveNode>(); ++n) {
        FbxAnimCurveNode* node = pProperty.GetSrcObject<FbxAnimCurveNode>(n);
        // Only channel 0 carries a scalar; a node without channels is passed over.
        if (!node || node->GetChannelsCount() < 1) continue;
        node->SetChannelValue<double>(0, node->GetChannelValue<double>(0, 0.0) * pFactor);
        for (int c = 0; c < node->GetCurveCount(0); ++c)
            if (FbxAnimCurve* curve = node->GetCurve(0, c)) EditCurve(*curve, pFactor, 0.0);
    }
}

}  // namespace fbxkit::conversion

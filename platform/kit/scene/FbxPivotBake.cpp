/*
 * Folds a node's pivots, offsets, pre- and post-rotation and rotation order into its plain local
 * translation, rotation and scaling, first for the node itself and then for its descendants. For
 * each node the local transform is evaluated with the source pivots, then the pivot data is
 * cleared, then the evaluated values are stored.
 */
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/scene/FbxNode.h"

namespace {

constexpr FbxNode::EPivotVector kBakedVectors[] = {FbxNode::eRotationOffset, FbxNode::eRotationPivot,
                                                   FbxNode::eScalingOffset,  FbxNode::eScalingPivot,
                                                   FbxNode::ePreRotation,    FbxNode::ePostRotation};

bool IsZero(const FbxVector4& pVector) { return pVector[0] == 0.0 && pVector[1] == 0.0 && pVector[2] == 0.0; }

// An order other than XYZ counts even when all vectors are zero, because the baked angles are
// stored for XYZ.
bool HasPivots(const FbxNode& pNode) {
    EFbxRotationOrder order;
    pNode.GetRotationOrder(FbxNode::eSourcePivot, order);
    if (order != eEulerXYZ) return true;
    for (FbxNode::EPivotVector which : kBakedVectors)
        if (!IsZero(pNode.GetPivotVector(FbxNode::eSourcePivot, which))) return true;
    return false;
}

bool HasCurves(const FbxProperty& pProperty) {
    for (int i = 0, count = pProperty.GetSrcObjectCount<FbxAnimCurveNode>(); i < count; ++i) {
        const FbxAnimCurveNode* curveNode = pProperty.GetSrcObject<FbxAnimCurveNode>(i);
        for (unsigned int c = 0; c < curveNode->GetChannelsCount(); ++c)
            if (curveNode->GetCurve(static_cast<int>(c))) return true;
    }
    return false;
}

void BakeNode(FbxNode& pNode, FbxNode::EPivotSet pTarget) {
    // Curves hold values relative to the old pivots and are not rewritten here, so an animated
    // node keeps its pivots.
    if (!HasPivots(pNode) || HasCurves(pNode.LclTranslation) || HasCurves(pNode.LclRotation) ||
        HasCurves(pNode.LclScaling))
        return;
    // Has to be read before the loop below, which clears the pivots this result depends on.
    const FbxAMatrix local = pNode.EvaluateLocalTransform(FBXKIT_TIME_INFINITE, FbxNode::eSourcePivot, false, true);
    for (FbxNode::EPivotSet set : {FbxNode::eSourcePivot, pTarget}) {
        for (FbxNode::EPivotVector which : kBakedVectors) pNode.SetPivotVector(set, which, FbxVector4(0, 0, 0));
        pNode.SetRotationOrder(set, eEulerXYZ);
    }
    const FbxVector4 t = local.GetT(), r = local.GetR(), s = local.GetS();
    pNode.LclTranslation.Set(FbxDouble3(t[0], t[1], t[2]));
    pNode.LclRotation.Set(FbxDouble3(r[0], r[1], r[2]));
    pNode.LclScaling.Set(FbxDouble3(s[0], s[1], s[2]));
}

}  // namespace

void FbxNode::BakePivotAnimation(FbxAnimStack*, EPivotSet pConversionTarget, double, bool) {
    BakeNode(*this, pConversionTarget);
    ForEachDescendant([&](FbxNode& pNode) {
        BakeNode(pNode, pConversionTarget);
        return true;
    });
}

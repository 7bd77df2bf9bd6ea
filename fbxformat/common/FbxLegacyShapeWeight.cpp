/*
 * Carries a shape's weight from the property that bears the shape's name into the DeformPercent of
 * its blend shape channel. The plain value goes over first, then the curves of the animation
 * layers. The property is destroyed last, because it is what leads to the old curve node of each
 * layer.
 */
#include "fbxformat/common/FbxLegacyShapeWeight.h"

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/core/FbxDocument.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"

void MoveLegacyShapeWeight(FbxDocument& pDocument, FbxGeometry& pBase, FbxShape& pShape) {
    FbxBlendShapeChannel* channel = pShape.GetBlendShapeChannel();
    if (!channel) return;
    FbxProperty found = pBase.FindProperty(pShape.GetName());
    if (!found.IsValid())
        if (FbxNode* node = pBase.GetNode(0)) found = node->FindProperty(pShape.GetName());
    if (!found.IsValid()) return;
    channel->DeformPercent.AssignValueFrom(found);
    for (int s = 0, stacks = pDocument.GetSrcObjectCount<FbxAnimStack>(); s < stacks; ++s) {
        FbxAnimStack* stack = pDocument.GetSrcObject<FbxAnimStack>(s);
        for (int l = 0, layers = stack->GetSrcObjectCount<FbxAnimLayer>(); l < layers; ++l) {
            FbxAnimLayer* layer = stack->GetSrcObject<FbxAnimLayer>(l);
            FbxAnimCurveNode* old = found.GetCurveNode(layer, false);
            if (!old) continue;
            FbxAnimCurveNode* moved = channel->DeformPercent.GetCurveNode(layer, true);
            if (!moved) continue;
            for (int ch = 0, channels = static_cast<int>(old->GetChannelsCount()); ch < channels; ++ch) {
                moved->SetChannelValue<float>(ch, old->GetChannelValue<float>(ch, 0.0f));
                // The curve at index 0 is taken until none is left, since each disconnect shortens
                // the list. A disconnect that fails must end the loop, which would otherwise meet
                // the same curve forever.
                while (old->GetCurveCount(ch) > 0) {
                    FbxAnimCurve* curve = old->GetCurve(ch, 0);
                    if (!curve || !old->DisconnectFromChannel(curve, ch)) break;
                    moved->ConnectToChannel(curve, ch);
                }
            }
            old->Destroy();
        }
    }
    found.Destroy();
}

/*
 * Bakes the blended animation of all layers of a stack into one layer, for each property of an
 * object that another layer animates. Key times are gathered from the layers, the blend is sampled
 * there, then the other nodes are destroyed and the target's curves rewritten. Sampling has to
 * finish first, because the blend reads the very nodes and curves changed afterwards.
 */
#include "kit/animation/FbxAnimUtilities.h"

#include <set>
#include <vector>

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"

bool FbxAnimUtilities::MergeLayerAndTimeWarp(FbxObject* pObject, FbxAnimLayer* pLayer) {
    FbxAnimStack* stack = pLayer ? pLayer->GetDstObject<FbxAnimStack>() : nullptr;
    if (!pObject || !stack) return false;
    std::vector<FbxProperty> properties;
    for (FbxProperty p = pObject->GetFirstProperty(); p.IsValid(); p = pObject->GetNextProperty(p))
        properties.push_back(p);
    for (FbxProperty& property : properties) {
        std::vector<FbxAnimCurveNode*> others;
        // Sorted and free of duplicates: keys at 0 and 10 in one layer and 10 and 20 in another
        // give 0, 10, 20.
        std::set<FbxLongLong> times;
        for (int l = 0; l < stack->GetLayerCount(); ++l) {
            FbxAnimCurveNode* node = property.GetCurveNode(stack->GetLayer(l));
            if (!node) continue;
            if (stack->GetLayer(l) != pLayer) others.push_back(node);
            for (unsigned c = 0; c < node->GetChannelsCount(); ++c)
                if (const FbxAnimCurve* curve = node->GetCurve(static_cast<int>(c)))
                    for (int k = 0; k < curve->KeyGetCount(); ++k) times.insert(curve->KeyGetTime(k).Get());
        }
        // Animated by the target layer alone or not at all: existing curves keep their keys and
        // interpolation.
        if (others.empty()) continue;
        FbxAnimCurveNode* target = property.GetCurveNode(pLayer, true);
        if (!target) continue;
        const int channels = static_cast<int>(target->GetChannelsCount());
        if (channels == 0 || channels > 4) continue;
        std::vector<std::vector<double>> baked;
        for (FbxLongLong t : times) {
            double values[4] = {};
            // The blend starts from the property's own value. The type follows the channel count:
            // 3 channels give eFbxDouble2 + 1, the three-component type.
            property.Get(values, channels == 1 ? eFbxDouble : static_cast<EFbxType>(eFbxDouble2 + channels - 2));
            FbxBlendAnimLayers(property, *stack, FbxTime(t), channels, values);
            baked.emplace_back(values, values + channels);
        }
        for (FbxAnimCurveNode* node : others) node->Destroy();
        if (times.empty()) continue;
        for (int c = 0; c < channels; ++c) {
            FbxAnimCurve* curve = target->GetCurve(c);
            if (!curve) curve = target->CreateCurve(nullptr, c);
            if (!curve) continue;
            curve->KeyModifyBegin();
            curve->KeyClear();
            size_t i = 0;
            for (FbxLongLong t : times) {
                const int key = curve->KeyAdd(FbxTime(t));
                // Baked rows follow the order of the times, so i stays in step with t. Values
                // narrow to float, and motion between keys becomes linear.
                curve->KeySet(key, FbxTime(t), static_cast<float>(baked[i++][static_cast<size_t>(c)]),
                              FbxAnimCurveDef::eInterpolationLinear);
            }
            curve->KeyModifyEnd();
        }
    }
    return true;
}

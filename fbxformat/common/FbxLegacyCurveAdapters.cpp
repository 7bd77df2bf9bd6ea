/*
 * Converts between a curve node with channels and a tree of KeyCurveNode objects, in both
 * directions. Going out, key curves are copied; coming back, they are handed over and the tree
 * loses them. Both ways a lone channel sits on the root itself, while several sit on its children
 * in channel order.
 */
#include "fbxformat/common/FbxLegacyCurveAdapters.h"

#include <cstring>

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"

namespace {

struct Kind {
    const char* name;
    KeyCurveNodeType type;
    int layerType;
};
constexpr Kind kKinds[] = {{"Lcl Translation", KeyCurveNodeType::eLocalTranslation, eLayerTranslation},
                           {"Lcl Rotation", KeyCurveNodeType::eLocalRotation, eLayerRotation},
                           {"Lcl Scaling", KeyCurveNodeType::eLocalScaling, eLayerScaling}};

// A channel without a curve gives a keyless one whose value is narrowed from double to float.
KFCurve* ChannelCurve(const FbxAnimCurveNode& pNode, int pChannel) {
    if (const FbxAnimCurve* curve = pNode.GetCurve(pChannel)) return new KFCurve(*curve->GetKFCurve());
    auto* only = KFCurve::Create();
    only->SetValue(static_cast<float>(pNode.GetChannelValue<double>(pChannel, 0.0)));
    return only;
}

}  // namespace

KeyCurveNode* GetLegacyCurveNode(const FbxAnimCurveNode& pCurveNode) {
    auto* legacy = new KeyCurveNode(pCurveNode.GetName());
    legacy->SetUserName(pCurveNode.GetName());
    for (const Kind& kind : kKinds)
        if (std::strcmp(pCurveNode.GetName(), kind.name) == 0) {
            legacy->SetType(kind.type);
            legacy->SetLayerTypeNumber(kind.layerType);
        }
    const int channels = static_cast<int>(pCurveNode.GetChannelsCount());
    // A node without channels also takes the second branch and stays a bare root.
    if (channels == 1) {
        legacy->SetKeyCurve(ChannelCurve(pCurveNode, 0));
    } else {
        for (int i = 0; i < channels; ++i) {
            KeyCurveNode* child = legacy->AddChild(new KeyCurveNode(pCurveNode.GetChannelName(i).Buffer()));
            child->SetUserName(child->GetName());
            child->SetKeyCurve(ChannelCurve(pCurveNode, i));
        }
    }
    return legacy;
}

void DestroyWithLegacyCurveNode(KeyCurveNode* pLegacy) {
    if (pLegacy) pLegacy->Destroy();
}

void CopyLegacyChannels(KeyCurveNode& pLegacy, int pChannels, FbxAnimCurveNode& pCurveNode,
                        const std::function<FbxAnimCurve*(const KeyCurveNode& pWarp)>& pTimeWarpCurve) {
    const int children = pLegacy.GetChildCount();
    // One channel needs no children, so 1 stands even for a tree with none; 4 channels asked of 3
    // children give 3.
    const int count = pChannels == 1 || pChannels < children ? pChannels : children;
    if (pLegacy.GetTimeWarp() && pTimeWarpCurve)
        if (FbxAnimCurve* warp = pTimeWarpCurve(*pLegacy.GetTimeWarp())) pCurveNode.ConnectSrcObject(warp);
    for (int i = 0; i < count; ++i) {
        KeyCurveNode& holder = count == 1 ? pLegacy : *pLegacy.GetChild(i);
        KFCurve* legacyCurve = holder.GetKeyCurve();
        if (!legacyCurve) continue;
        // The value is read before the curve is handed over, and it is set even when a keyless
        // legacy curve leaves the channel without a curve.
        pCurveNode.SetChannelValue<double>(i, legacyCurve->GetValue());
        FbxAnimCurve* curve = pCurveNode.GetCurve(i);
        if (!curve && legacyCurve->KeyGetCount() > 0) curve = pCurveNode.CreateCurve(nullptr, i);
        if (curve) curve->AdoptLegacyCurve(holder.ReleaseKeyCurve());
    }
}

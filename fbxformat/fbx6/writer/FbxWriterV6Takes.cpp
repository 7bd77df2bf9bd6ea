// The "Takes" section: one "Take" per animation stack, with the take's
// spans, its time warps, the scene thumbnail and one channel block per
// animated object, each channel a legacy curve node whose "LayerChannel"
// chain carries the stack's further layers.

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "fbxformat/common/FbxCurveNodeFields.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxKeyCurveFields.h"
#include "fbxformat/common/FbxLegacyCurveAdapters.h"
#include "fbxformat/common/FbxCameraSwitcherFields.h"
#include "fbxformat/common/FbxTakeFields.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxTakeTimeWarpSet.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// The time warps written for a take are the ones curve-node writing gives
// "TimeWarpID" for; afterwards none are, however the take ends.
class TimeWarpScope {
public:
    explicit TimeWarpScope(std::map<int, KeyCurveNode*>& pWarps) : mWarps(pWarps) { Release(); }
    ~TimeWarpScope() { Release(); }
    TimeWarpScope(const TimeWarpScope&) = delete;
    TimeWarpScope& operator=(const TimeWarpScope&) = delete;

private:
    void Release() {
        KeyCurveNode::ClearTimeWarps();
        for (auto& [id, warp] : mWarps) warp->Destroy();
        mWarps.clear();
    }
    std::map<int, KeyCurveNode*>& mWarps;
};

// Files number the switcher's cameras by their place in its own name list,
// the document by their place among the scene's cameras: the index keys go
// out in the file's numbering (the reader maps them back). An index naming
// no listed camera stays as it is.
void RenumberSwitcherIndex(const FbxScene& pScene, const FbxCameraSwitcher& pSwitcher, KeyCurveNode& pNode) {
    const std::vector<int> fileIndex = SwitcherFileNumbers(pScene, pSwitcher);
    const int cameraCount = static_cast<int>(fileIndex.size());
    auto renumber = [&](float pValue) {
        const int position = static_cast<int>(pValue);
        if (position < 1 || position > cameraCount || fileIndex[static_cast<size_t>(position - 1)] == -1) return pValue;
        return static_cast<float>(fileIndex[static_cast<size_t>(position - 1)]);
    };
    auto renumberCurve = [&](KFCurve* pCurve) {
        if (!pCurve) return;
        pCurve->SetValue(renumber(pCurve->GetValue()));
        for (int k = 0; k < pCurve->KeyGetCount(); ++k) pCurve->KeySetValue(k, renumber(pCurve->KeyGetValue(k)));
    };
    for (KeyCurveNode* layer = &pNode; layer; layer = layer->GetLayerChannel()) {
        renumberCurve(layer->GetKeyCurve());
        for (int i = 0; i < layer->GetChildCount(); ++i) renumberCurve(layer->GetChild(i)->GetKeyCurve());
    }
}

// The property's own value, one number per channel (up to four).
void PropertyValues(const FbxProperty& pProperty, int pChannels, double (&pValues)[4]) {
    static constexpr EFbxType kTypes[] = {eFbxDouble, eFbxDouble2, eFbxDouble3, eFbxDouble4};
    pProperty.Get(pValues, kTypes[std::clamp(pChannels, 1, 4) - 1]);
}

// Takes the keys off a legacy tree, leaving its values.
void ClearLegacyKeys(KeyCurveNode& pNode) {
    if (KFCurve* curve = pNode.GetKeyCurve()) curve->ClearKeys();
    for (int i = 0; i < pNode.GetChildCount(); ++i) ClearLegacyKeys(*pNode.GetChild(i));
}

// Sets the values of a legacy tree without keys to the property's own.
void SetLegacyValues(KeyCurveNode& pNode, const FbxProperty& pProperty) {
    const int channels = std::max(pNode.GetChildCount(), 1);
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    PropertyValues(pProperty, channels, values);
    for (int i = 0; i < std::min(channels, 4); ++i) {
        KFCurve* curve = pNode.GetChildCount() > 0 ? pNode.GetChild(i)->GetKeyCurve() : pNode.GetKeyCurve();
        if (curve) curve->SetValue(static_cast<float>(values[i]));
    }
}

}  // namespace

// The property's legacy tree in the take: the first layer's curve node,
// the further layers' as its "LayerChannel" chain, each with its layer's
// id, up to the last layer that animates the property. A layer without a
// curve node for it holds only values (the first layer the property's own,
// a further layer the first layer's), so that every layer keeps its depth
// in the chain; a property animated in further layers only is thus written
// too. Null when no layer has a curve node for the property.
KeyCurveNode* FbxWriterV6Engine::LayeredLegacyNode(const FbxProperty& pProperty, const FbxAnimStack& pStack) {
    std::vector<FbxAnimCurveNode*> layers;
    for (int l = 0; l < pStack.GetLayerCount(); ++l) layers.push_back(pProperty.GetCurveNode(pStack.GetLayer(l)));
    while (!layers.empty() && !layers.back()) layers.pop_back();
    if (layers.empty()) return nullptr;
    const FbxAnimCurveNode& model = **std::find_if(layers.begin(), layers.end(), [](auto* n) { return n != nullptr; });
    KeyCurveNode* top = nullptr;
    KeyCurveNode* chain = nullptr;
    for (size_t l = 0; l < layers.size(); ++l) {
        KeyCurveNode* layer = GetLegacyCurveNode(layers[l] ? *layers[l] : l == 0 ? model : *layers[0]);
        if (!layers[l]) ClearLegacyKeys(*layer);
        if (l == 0 && !layers[0]) SetLegacyValues(*layer, pProperty);
        layer->SetName(pProperty.GetName());
        layer->SetUserName(pProperty.GetName());
        if (!top) {
            top = chain = layer;
            continue;
        }
        layer->SetLayerId(static_cast<int>(l));
        chain->SetLayerChannel(layer);
        chain = layer;
    }
    return top;
}

bool FbxWriterV6Engine::HasAnimatedProperty(const FbxObject& pObject, const FbxAnimStack& pStack) {
    const FbxProperty root = pObject.RootProperty;
    bool animated = false;
    root.BeginPropertyBatch();
    for (FbxProperty p = root.FirstInTree(); p.IsValid() && !animated; p = p.NextInTree())
        for (int l = 0; l < pStack.GetLayerCount() && !animated; ++l)
            if (const FbxAnimCurveNode* curveNode = p.GetCurveNode(pStack.GetLayer(l)))
                animated = curveNode->IsAnimated(true);
    root.EndPropertyBatch();
    return animated;
}

bool FbxWriterV6Engine::EmitTakesSection() {
    mWrittenTakes.clear();
    FbxScene* scene = WrittenScene();
    // Only scenes hold takes; the write of other documents goes on.
    if (!scene) return true;
    FbxFieldContainer& c = Container();
    c.WriteComment("Takes and animation section");
    c.WriteComment(std::string(52, '-').c_str());
    c.WriteComment("");
    {
        FbxFieldWriteScope takesField(c, "Takes");
        {
            FbxBlockWriteScope takesBlock(c);
            FbxString current = scene->GetGlobalSettings().ActiveAnimStackName.Get();
            if (current.IsEmpty() && scene->GetCurrentAnimationStack()) current = scene->GetCurrentAnimationStack()->GetName();
            c.WriteStringField("Current", current);

            const int stacks = scene->GetSrcObjectCount<FbxAnimStack>();
            for (int s = 0; s < stacks && Check(); ++s) {
                FbxAnimStack& stack = *scene->GetSrcObject<FbxAnimStack>(s);
                // The document's descriptor stays as it is: a made one and computed
                // spans serve the file only.
                std::optional<FbxTakeDescriptor> written = TakeToWrite(*scene, stack);
                if (!written) continue;
                FbxTakeDescriptor& take = *written;
                const FbxString name = stack.GetName();

                {
                    FbxFieldWriteScope takeField(c, "Take");
                    c.PutString(name);
                    {
                        FbxBlockWriteScope takeBlock(c);
                        c.WriteStringField("FileName", TakeFileName(name));
                        FillUnsetTakeSpans(take, *scene, stack);
                        c.WriteTimeSpanField("LocalTime", take.mLocalTimeSpan.GetStart(), take.mLocalTimeSpan.GetStop());
                        c.WriteTimeSpanField("ReferenceTime", take.mReferenceTimeSpan.GetStart(), take.mReferenceTimeSpan.GetStop());
                        if (!IsBlankText(take.mDescription)) c.WriteStringField("Comments", take.mDescription);
                        EmitLayerNames(stack);
                        {
                            const TimeWarpScope warps(mTimeWarpMap);
                            EmitTimeWarps(*scene, stack);
                            if (FbxDocumentInfo* info = scene->GetDocumentInfo()) EmitThumbnailField(info->GetSceneThumbnail());
                            EmitModelTakeBlocks(*scene, stack);
                        }
                    }
                }
                mWrittenTakes.push_back(take);
            }
        }
    }
    return Check();
}

// A take of several layers names them, by the ids their channels carry
// (the place of each in the stack).
void FbxWriterV6Engine::EmitLayerNames(const FbxAnimStack& pStack) {
    if (pStack.GetLayerCount() < 2) return;
    FbxFieldContainer& c = Container();
    FbxFieldWriteScope layerNamesField(c, "LayerNames");
    FbxBlockWriteScope layerNamesBlock(c);
    c.WriteIntField("Version", 100);
    for (int l = 0; l < pStack.GetLayerCount(); ++l) {
        FbxFieldWriteScope lnField(c, "LN");
        c.PutInt(l);
        c.PutString(pStack.GetLayer(l)->GetName());
    }
}

bool FbxWriterV6Engine::EmitTimeWarps(FbxScene& pScene, FbxAnimStack& pStack) {
    const FbxTakeTimeWarpSet* warps = pScene.GetTakeTimeWarpSet(pStack.GetName());
    if (!warps || warps->IsEmpty()) return true;
    // The set holds curves by address: only those still in the scene count.
    std::unordered_set<const FbxAnimCurve*> present;
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxAnimCurve>(); ++i) present.insert(pScene.GetSrcObject<FbxAnimCurve>(i));
    FbxFieldContainer& c = Container();
    FbxFieldWriteScope timeWarpsField(c, "TimeWarps");
    FbxBlockWriteScope timeWarpsBlock(c);
    c.WriteIntField("Version", 100);
    int position = 0;
    for (const auto& [id, curve] : *warps) {
        const bool known = present.count(curve) != 0;
        const FbxString name =
            known && *curve->GetName() ? FbxString(curve->GetName()) : FbxString("TimeWarp") + FbxString(position);
        ++position;
        if (!known) continue;
        auto* warp = new KeyCurveNode(name);
        warp->SetUserName(name);
        warp->SetKeyCurve(new KFCurve(*curve->GetKFCurve()));
        if (const auto [slot, added] = mTimeWarpMap.emplace(id, warp); !added) {
            slot->second->Destroy();
            slot->second = warp;
        }
        KeyCurveNode::RegisterTimeWarp(id, warp);
        FbxFieldWriteScope twField(c, "TW");
        c.PutInt(id);
        FbxBlockWriteScope twBlock(c);
        CurveNodeStore(*warp, c, false, false, false, "Channel", false, FbxKeyCurveFields::kPerKeyVersion);
    }
    return true;
}

bool FbxWriterV6Engine::EmitModelTakeBlocks(FbxScene& pScene, FbxAnimStack& pStack) {
    FbxFieldContainer& c = Container();
    c.WriteComment("");
    c.WriteComment("Models animation");
    c.WriteComment(std::string(52, '-').c_str());
    bool ok = true;
    // The switcher's channels stand in the take block itself.
    const FbxCameraSwitcher* switcher = pScene.GetProducerCameraSettings().CameraSwitcher();
    FbxNode* switcherNode = switcher ? switcher->GetNode() : nullptr;
    if (switcherNode) {
        ok = EmitModelChannels(*switcherNode, pStack) && ok;
        ok = EmitModelChannels(*const_cast<FbxCameraSwitcher*>(switcher), pStack) && ok;
    }
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxNode>(); ++i) {
        FbxNode* node = pScene.GetSrcObject<FbxNode>(i);
        FbxNodeAttribute* attribute = node->GetNodeAttribute();
        if (!HasAnimatedProperty(*node, pStack) && !(attribute && HasAnimatedProperty(*attribute, pStack))) continue;
        FbxFieldWriteScope modelField(c, "Model");
        c.PutString(node->GetTypePrefixedName());
        FbxBlockWriteScope modelBlock(c);
        c.WriteDoubleField("Version", 1.1);
        ok = EmitModelChannels(*node, pStack) && ok;
        if (attribute) ok = EmitModelChannels(*attribute, pStack) && ok;
    }
    struct Group {
        const char* mTitle;
        const FbxClassId* mClass;
        const char* mField;
    };
    const Group groups[] = {{"Generic nodes animation", &FbxGenericNode::ClassId, "GenericNode"},
                            {"Textures animation", &FbxTexture::ClassId, "Texture"},
                            {"Materials animation", &FbxSurfaceMaterial::ClassId, "Material"},
                            {"Constraints animation", &FbxConstraint::ClassId, "Constraint"}};
    for (const Group& group : groups) {
        c.WriteComment("");
        c.WriteComment(group.mTitle);
        c.WriteComment(std::string(52, '-').c_str());
        if (group.mClass == &FbxSurfaceMaterial::ClassId) c.WriteComment("");
        for (int i = 0; i < pScene.GetSrcObjectCount(*group.mClass); ++i) {
            FbxObject* object = pScene.GetSrcObject(*group.mClass, i);
            if (!HasAnimatedProperty(*object, pStack)) continue;
            FbxFieldWriteScope field(c, group.mField);
            c.PutString(object->GetTypePrefixedName());
            FbxBlockWriteScope block(c);
            c.WriteDoubleField("Version", 1.1);
            ok = EmitModelChannels(*object, pStack) && ok;
        }
    }
    return ok;
}

bool FbxWriterV6Engine::EmitModelChannels(FbxObject& pObject, FbxAnimStack& pStack) {
    FbxFieldContainer& c = Container();
    FbxScene* scene = WrittenScene();
    const FbxTakeTimeWarpSet* warps = scene ? scene->GetTakeTimeWarpSet(pStack.GetName()) : nullptr;
    auto legacyOf = [&](const FbxProperty& pProperty) -> KeyCurveNode* {
        KeyCurveNode* top = LayeredLegacyNode(pProperty, pStack);
        if (!top || !warps || mTimeWarpMap.empty()) return top;
        if (const FbxAnimCurveNode* first = pProperty.GetCurveNode(pStack.GetLayer(0)))
            for (int i = 0; i < first->GetSrcObjectCount<FbxAnimCurve>(); ++i)
                if (const int id = warps->FindId(first->GetSrcObject<FbxAnimCurve>(i))) {
                    const auto found = mTimeWarpMap.find(id);
                    if (found != mTimeWarpMap.end()) top->SetTimeWarp(found->second);
                }
        return top;
    };

    WriteObjectChannels(c, pObject, legacyOf, [&](KeyCurveNode& pNode, const FbxProperty& pProperty) {
        if (const auto* switcher = FbxCast<FbxCameraSwitcher>(&pObject);
            switcher && scene && pProperty == switcher->CameraIndex)
            RenumberSwitcherIndex(*scene, *switcher, pNode);
        // Channels carry their display colour, as FBX 6 files do.
        CurveNodeStore(pNode, c, false, true, true, "Channel", true, FbxKeyCurveFields::kPerKeyVersion);
    }, true);
    return true;
}

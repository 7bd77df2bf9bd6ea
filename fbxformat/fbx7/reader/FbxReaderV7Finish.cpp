// Finishing a scene after an FBX 7 read: what the file stored becomes what
// the scene model expects. Nothing here reads the file any more.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/common/FbxCameraSwitcherFields.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"

namespace {

constexpr const char* kKeepProducerSourcesOption = "Import|AdvOptGrp|FileFormat|Fbx|KeepProducerCamSrcObj";

}  // namespace

void FbxReaderV7Engine::FinishSceneAfterRead(FbxScene& pScene) {
    // Stacks got their first layers with the animation (FinishAnimationAfterRead).
    TakeProducerCamerasAndSwitchers(pScene);
    // Nodes of older models were marked while read; the tree they sit in
    // and their attributes are known only now.
    if (FbxNode* root = pScene.GetRootNode()) root->CorrectLegacyInheritType();
    RemapCameraSwitcherIndices(pScene);
    // Files keep a trimmed surface's boundaries only; its trim regions are
    // made again from their windings.
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxTrimNurbsSurface>(); ++i)
        pScene.GetSrcObject<FbxTrimNurbsSurface>(i)->RebuildRegions();
    // Shapes and the older files' texture alphas were finished with the
    // connections (FinishShapeImport, ApplyLegacyTextureAlphas).
    const int version = Active().GetFileVersion();
    if (version <= 7200) {
        ConvertLegacyLights(pScene);
        // Characters of these files count their limb roll modes from the
        // other end.
        for (int i = 0; i < pScene.GetSrcObjectCount<FbxCharacter>(); ++i)
            pScene.GetSrcObject<FbxCharacter>(i)->UpgradeLegacyCharacter();
    }
    if (version <= 7400) RewireLegacyConstraints(pScene);
    fbxdeformerfields::TakeCacheChannelTypes(pScene);
    PlaceProducerCameras(pScene);
}

void FbxReaderV7Engine::ForgetModelName(const FbxNode* pNode, std::ptrdiff_t pHint) {
    if (pHint >= 0 && size_t(pHint) < mModels.size() && mModels[size_t(pHint)].mNode == pNode) {
        mModels[size_t(pHint)].mNode = nullptr;
        return;
    }
    for (ModelEntry& entry : mModels)
        if (entry.mNode == pNode) {
            entry.mNode = nullptr;
            return;
        }
}

// Parentless camera nodes named like a producer camera hand their settings
// to it and go; parentless switcher nodes become the scene's switcher, the
// last one in name order winning.
void FbxReaderV7Engine::TakeProducerCamerasAndSwitchers(FbxScene& pScene) {
    FbxProducerCameraSettings& producers = pScene.GetProducerCameraSettings();
    const bool keepSources = ReadOption(kKeepProducerSourcesOption, false);
    // The parentless nodes (few, most nodes hang below the root) are found
    // in the order read and only they are put in name order, nodes of one
    // name staying in the order read. Nodes are destroyed only after the
    // walk, which holds no iterator into the list while it destroys.
    std::vector<std::pair<size_t, FbxNode*>> nodes;
    for (size_t i = 0; i < mModels.size(); ++i)
        if (mModels[i].mNode && !mModels[i].mNode->GetParent()) nodes.emplace_back(i, mModels[i].mNode);
    std::stable_sort(nodes.begin(), nodes.end(), [&](const auto& a, const auto& b) {
        return ModelNameOf(mModels[a.first]) < ModelNameOf(mModels[b.first]);
    });
    // Where each visited node's entry is, for forgetting it.
    std::unordered_map<const FbxNode*, size_t> entryOf;
    auto entryIndex = [&](const FbxNode* pNode) -> std::ptrdiff_t {
        const auto found = entryOf.find(pNode);
        return found == entryOf.end() ? -1 : std::ptrdiff_t(found->second);
    };
    std::vector<FbxNode*> consumed;
    std::vector<FbxObject*> forgotten;
    for (const auto& [at, node] : nodes) {
        if (node->GetParent()) continue;
        entryOf.try_emplace(node, at);
        if (FbxCamera* camera = node->GetCamera();
            camera && producers.SetProducerCameraByName(node->GetNameWithoutNameSpacePrefix(), camera, keepSources))
            consumed.push_back(node);
        FbxCameraSwitcher* switcher = node->GetCameraSwitcher();
        if (!switcher) continue;
        FbxCameraSwitcher* previous = producers.CameraSwitcher();
        FbxNode* previousNode = previous ? previous->GetNode() : nullptr;
        if (previousNode && previousNode != node) {
            // The switcher it replaces goes with its node: no list or map of
            // the read may keep naming it.
            forgotten.push_back(previousNode);
            ForgetModelName(previousNode, entryIndex(previousNode));
            consumed.erase(std::remove(consumed.begin(), consumed.end(), previousNode), consumed.end());
        }
        producers.AssignCameraSwitcher(switcher);
    }
    for (auto it = consumed.rbegin(); it != consumed.rend(); ++it) {
        FbxNode* node = *it;
        ForgetModelName(node, entryIndex(node));
        forgotten.push_back(node);
        node->Destroy();
    }
    // No id is looked up above: the ids of the nodes gone are forgotten at once.
    ForgetObjectIds(forgotten);
}

void FbxReaderV7Engine::RemapCameraSwitcherIndices(FbxScene& pScene) { LinkCameraSwitcherCameras(pScene); }

void FbxReaderV7Engine::ParseSwitcherBlock(FbxScene& pScene) {
    FbxFieldContainer& c = Active();
    if (!c.FindField("Switcher")) return;
    if (c.EnterBlock()) {
        if (FbxCameraSwitcher* switcher = pScene.GetProducerCameraSettings().CameraSwitcher())
            ParseCameraSwitcherIndices(*switcher);
        c.ExitBlock();
    }
    c.CloseField();
}

// Files up to 7.2 name a spot light's cone "HotSpot" and "Cone angle".
void FbxReaderV7Engine::ConvertLegacyLights(FbxScene& pScene) {
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxLight>(); ++i) {
        FbxLight* light = pScene.GetSrcObject<FbxLight>(i);
        const FbxProperty hotSpot = light->FindProperty("HotSpot");
        if (hotSpot.IsValid() && !light->InnerAngle.HasOwnValue()) light->InnerAngle.AssignValueFrom(hotSpot);
        const FbxProperty cone = light->FindProperty("Cone angle");
        if (cone.IsValid() && !light->OuterAngle.HasOwnValue()) light->OuterAngle.AssignValueFrom(cone);
    }
}

// Files up to 7.4 link a constraint's constrained objects the other way:
// the property is the object's source there, the object the property's
// source here.
void FbxReaderV7Engine::RewireLegacyConstraints(FbxScene& pScene) {
    std::vector<FbxProperty> properties;
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxConstraint>(); ++i) {
        const FbxConstraint* constraint = pScene.GetSrcObject<FbxConstraint>(i);
        auto collect = [&](const char* pName) {
            const FbxProperty property = constraint->FindProperty(pName);
            if (property.IsValid()) properties.push_back(property);
        };
        switch (constraint->GetConstraintType()) {
            case FbxConstraint::ePosition:
            case FbxConstraint::eRotation:
            case FbxConstraint::eScale:
            case FbxConstraint::eAim: collect("Constrained Object"); break;
            case FbxConstraint::eParent: collect("Constrained object (Child)"); break;
            case FbxConstraint::eSingleChainIK:
                collect("First Joint");
                collect("End Joint");
                break;
            default: break;
        }
    }
    for (const FbxProperty& property : properties) {
        FbxObject* object = property.GetDstObject(0);
        if (!object) continue;
        property.DisconnectDstObject(object);
        if (!property.AskOwnerBeforeSet()) continue;
        property.DisconnectAllSrcObject();
        if (property.ConnectSrcObject(object)) {
            FbxProperty own = property;
            own.SetValueInheritType(FbxPropertyFlags::eOverride);
            property.NotifyOwnerAfterSet();
        }
    }
}

// A producer camera's node stands where its camera is, unless animated.
void FbxReaderV7Engine::PlaceProducerCameras(FbxScene& pScene) {
    const FbxProducerCameraSettings& producers = pScene.GetProducerCameraSettings();
    for (int i = 0; i < FbxProducerCameraSettings::eProducerCount; ++i) {
        FbxCamera* camera = producers.ProducerCamera(i);
        FbxNode* node = camera ? camera->GetNode() : nullptr;
        if (node && !node->LclTranslation.GetCurveNode(false)) node->LclTranslation.Set(camera->Position.Get());
    }
}


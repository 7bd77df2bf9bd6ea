// Finishing a scene after an FBX 7 read: what the file stored becomes what
// the scene model expects. Nothing here reads the file any more.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxCameraSwitcherFields.h"
#include "fbxformat/common/FbxLegacyScenePasses.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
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
    FbxLegacyScenePasses::RunFinishingPasses(pScene, Active().GetFileVersion(), FbxLegacyScenePasses::kFbx7Finish);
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
    FbxFieldReadScope field(c, "Switcher");
    if (!field) return;
    if (FbxBlockReadScope block(c); block)
        if (FbxCameraSwitcher* switcher = pScene.GetProducerCameraSettings().CameraSwitcher())
            ParseCameraSwitcherIndices(*switcher);
}

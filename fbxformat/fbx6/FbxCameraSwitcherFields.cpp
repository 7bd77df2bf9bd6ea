/*
 * Translates between two ways of numbering cameras, both from 1: the place in a switcher's name
 * list and the place among the scene's cameras. Both directions match on the text from
 * SwitcherCameraName. LinkCameraSwitcherCameras rewrites the switcher's animation values in place,
 * from list numbers to scene numbers, while SwitcherFileNumbers does the opposite lookup and
 * changes nothing. Linking needs the cameras, names and curves in the scene already, and must run
 * once, as a second run would map numbers already mapped.
 */
#include "fbxformat/fbx6/FbxCameraSwitcherFields.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"

const char* SwitcherCameraName(const FbxCamera& pCamera) {
    const char* name = pCamera.GetName();
    if (*name) return name;
    const FbxNode* node = pCamera.GetDstObject<FbxNode>(0);
    return node ? node->GetName() : "";
}

// The result has one number per scene camera, or -1 for a camera not listed; of equal names in the
// list, the first counts. With the list A, B and scene cameras B, C it is {2, -1}.
std::vector<int> SwitcherFileNumbers(const FbxScene& pScene, const FbxCameraSwitcher& pSwitcher) {
    const int cameraCount = pScene.GetSrcObjectCount<FbxCamera>();
    std::vector<int> numbers(static_cast<size_t>(cameraCount), -1);
    for (int i = 0; i < cameraCount; ++i) {
        const std::string name = SwitcherCameraName(*pScene.GetSrcObject<FbxCamera>(i));
        for (int n = 0; n < pSwitcher.CameraNameCount(); ++n)
            if (name == pSwitcher.CameraNameAt(n)) {
                numbers[static_cast<size_t>(i)] = n + 1;
                break;
            }
    }
    return numbers;
}

void LinkCameraSwitcherCameras(FbxScene& pScene) {
    FbxCameraSwitcher* settingsSwitcher = pScene.GetProducerCameraSettings().CameraSwitcher();
    FbxNode* node = settingsSwitcher ? settingsSwitcher->GetNode() : nullptr;
    FbxCameraSwitcher* switcher = node ? node->GetCameraSwitcher() : nullptr;
    if (!switcher) return;
    const int count = switcher->CameraNameCount();
    if (count == 0) return;

    // The scene's cameras by name, the first of a name counting: its own
    // name, or its node's when it has none.
    std::unordered_map<std::string, int> cameraPositions;
    const int cameraCount = pScene.GetSrcObjectCount<FbxCamera>();
    // emplace leaves an existing entry alone, which is what lets the first camera of a name win.
    for (int i = 0; i < cameraCount; ++i) cameraPositions.emplace(SwitcherCameraName(*pScene.GetSrcObject<FbxCamera>(i)), i + 1);
    std::vector<int> map(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        const auto found = cameraPositions.find(switcher->CameraNameAt(i));
        if (found != cameraPositions.end()) map[static_cast<size_t>(i)] = found->second;
    }
    // With the list A, B and scene cameras B, A, map is {2, 1}, so 2 becomes 1. A number outside
    // the list or without a matching camera gives false, and the stored value stays.
    auto remap = [&](int pIndex, int& pRemapped) {
        if (pIndex < 1 || pIndex > count || map[static_cast<size_t>(pIndex - 1)] == -1) return false;
        pRemapped = map[static_cast<size_t>(pIndex - 1)];
        return true;
    };

    for (int s = 0; s < pScene.GetSrcObjectCount<FbxAnimStack>(); ++s) {
        const FbxAnimStack* stack = pScene.GetSrcObject<FbxAnimStack>(s);
        for (int l = 0; l < stack->GetMemberCount<FbxAnimLayer>(); ++l) {
            FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
            FbxAnimCurveNode* curveNode = switcher->CameraIndex.GetCurveNode(layer, false);
            if (!curveNode) continue;
            int remapped = 0;
            // The channel's own value is mapped before the curve is looked for, so a switcher
            // without keys is covered too.
            if (remap(curveNode->GetChannelValue<int>(0, 0), remapped)) curveNode->SetChannelValue<int>(0, remapped);
            FbxAnimCurve* curve = curveNode->GetCurve(0);
            if (!curve) continue;
            for (int k = 0; k < curve->KeyGetCount(); ++k)
                if (remap(static_cast<int>(curve->KeyGetValue(k)), remapped))
                    curve->KeySetValue(k, static_cast<float>(remapped));
        }
    }
}


/*
 * Translates camera numbers between a switcher's name list and the scene's camera list, matching
 * the two by name. For reading, a CameraRenumbering table is built once per call and each stack's
 * camera-index values and keys are passed through it; for writing, SwitcherFileNumbers gives the
 * opposite table. The cameras, their names and the switcher's name list must be in place before
 * either link function runs. Run a link function once per scene: with a table that swaps 1 and 2,
 * a second pass would swap them back.
 */
#include "fbxformat/common/FbxCameraSwitcherFields.h"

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

// The pointer comes from the camera or its first connected node and isn't a copy. A camera with
// neither name nor node gives an empty string, never null, so callers can build a std::string from
// it directly.
const char* SwitcherCameraName(const FbxCamera& pCamera) {
    const char* name = pCamera.GetName();
    if (*name) return name;
    const FbxNode* node = pCamera.GetDstObject<FbxNode>(0);
    return node ? node->GetName() : "";
}

// With switcher names A, B and scene cameras B, C, A the result is 2, -1, 1. Cameras that share a
// name get the same number, and a name listed twice counts at its first place.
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

namespace {

// The file's camera numbers mapped to the scene's, or null when the
// scene's producer switcher has no node or no camera names.
class CameraRenumbering {
public:
    // The settings' switcher only leads to its node; the switcher that gets renumbered is the one
    // the node reports. On an early return mMap stays empty, which makes Switcher() return null.
    explicit CameraRenumbering(FbxScene& pScene) {
        FbxCameraSwitcher* settingsSwitcher = pScene.GetProducerCameraSettings().CameraSwitcher();
        FbxNode* node = settingsSwitcher ? settingsSwitcher->GetNode() : nullptr;
        mSwitcher = node ? node->GetCameraSwitcher() : nullptr;
        if (!mSwitcher) return;
        const int count = mSwitcher->CameraNameCount();
        // The scene's cameras by name, the first of a name counting.
        std::unordered_map<std::string, int> cameraPositions;
        const int cameraCount = pScene.GetSrcObjectCount<FbxCamera>();
        for (int i = 0; i < cameraCount; ++i)
            cameraPositions.emplace(SwitcherCameraName(*pScene.GetSrcObject<FbxCamera>(i)), i + 1);
        // Entries start at -1, meaning no scene camera has that name. If the file lists Persp,
        // Shot and the scene holds Shot, Persp, the map becomes 2, 1.
        mMap.assign(static_cast<size_t>(count), -1);
        for (int i = 0; i < count; ++i) {
            const auto found = cameraPositions.find(mSwitcher->CameraNameAt(i));
            if (found != cameraPositions.end()) mMap[static_cast<size_t>(i)] = found->second;
        }
    }

    // The switcher to renumber; null when there is nothing to do.
    FbxCameraSwitcher* Switcher() const { return mMap.empty() ? nullptr : mSwitcher; }

    // The range test comes first because pIndex is a 1-based number from the file and may be
    // anything. On false pRemapped is left alone, so callers must test the result.
    bool Remap(int pIndex, int& pRemapped) const {
        if (pIndex < 1 || pIndex > static_cast<int>(mMap.size()) || mMap[static_cast<size_t>(pIndex - 1)] == -1)
            return false;
        pRemapped = mMap[static_cast<size_t>(pIndex - 1)];
        return true;
    }

    // Key values are floats holding whole numbers; the cast drops any fraction, so 2.7 is looked
    // up as 2. A key without a mapping keeps its exact value.
    void RemapKeys(FbxAnimCurve& pCurve) const {
        int remapped = 0;
        for (int k = 0; k < pCurve.KeyGetCount(); ++k)
            if (Remap(static_cast<int>(pCurve.KeyGetValue(k)), remapped))
                pCurve.KeySetValue(k, static_cast<float>(remapped));
    }

private:
    FbxCameraSwitcher* mSwitcher = nullptr;
    // Indexed by file number minus 1; holds the 1-based scene number or -1.
    std::vector<int> mMap;
};

}  // namespace

void LinkCameraSwitcherCameras(FbxScene& pScene) {
    const CameraRenumbering renumbering(pScene);
    FbxCameraSwitcher* switcher = renumbering.Switcher();
    if (!switcher) return;
    for (int s = 0; s < pScene.GetSrcObjectCount<FbxAnimStack>(); ++s) {
        const FbxAnimStack* stack = pScene.GetSrcObject<FbxAnimStack>(s);
        for (int l = 0; l < stack->GetMemberCount<FbxAnimLayer>(); ++l) {
            FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
            FbxAnimCurveNode* curveNode = switcher->CameraIndex.GetCurveNode(layer, false);
            if (!curveNode) continue;
            int remapped = 0;
            // The channel's own value and its curve's keys are converted independently, so an
            // unmapped value doesn't keep the keys from being renumbered.
            if (renumbering.Remap(curveNode->GetChannelValue<int>(0, 0), remapped))
                curveNode->SetChannelValue<int>(0, remapped);
            if (FbxAnimCurve* curve = curveNode->GetCurve(0)) renumbering.RemapKeys(*curve);
        }
    }
}

void LinkCameraSwitcherCurveCameras(FbxScene& pScene) {
    const CameraRenumbering renumbering(pScene);
    FbxCameraSwitcher* switcher = renumbering.Switcher();
    if (!switcher) return;
    for (int s = 0; s < pScene.GetSrcObjectCount<FbxAnimStack>(); ++s) {
        // A stack without layers gives null here and is skipped, as is a layer that has no curve
        // for the camera index.
        FbxAnimLayer* layer = pScene.GetSrcObject<FbxAnimStack>(s)->GetMember<FbxAnimLayer>(0);
        FbxAnimCurve* curve = layer ? switcher->CameraIndex.GetCurve(layer, false) : nullptr;
        if (!curve) continue;
        int remapped = 0;
        if (renumbering.Remap(static_cast<int>(curve->GetDefaultValue()), remapped))
            curve->SetDefaultValue(static_cast<float>(remapped));
        renumbering.RemapKeys(*curve);
    }
}

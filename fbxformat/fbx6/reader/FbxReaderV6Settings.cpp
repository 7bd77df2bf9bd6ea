// Scene-wide settings of an FBX 6 file, kept outside its objects: the
// "Version5" block (ambient light, fog, shadow planes, timeline, default
// camera) and the top-level "Switcher" block.

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxCameraSwitcherFields.h"
#include "fbxformat/common/FbxNodeAttributeFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/common/FbxSceneSettingsFields.h"
#include "kit/core/FbxObject.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"

// Like the other one-line wrappers here, this dereferences Active() without a check, so a
// container must be current before the call.
void FbxReaderV6::ParseVersion5Settings(FbxScene& pScene) { ReadLightSettings(*Active(), pScene); }

void FbxReaderV6::ParseAmbientRenderSettings(FbxScene& pScene) { ReadAmbientRenderSettings(*Active(), pScene); }

void FbxReaderV6::ParseFogOptions(FbxScene& pScene) { ReadFogOptions(*Active(), pScene); }

void FbxReaderV6::ParseShadowPlanes(FbxScene& pScene) { ReadShadowPlanes(*Active(), pScene); }

void FbxReaderV6::ParseTimelineSettings(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    // The field scope is declared before the block scope, and scopes close in reverse, so the
    // block is left before the field on every path.
    FbxFieldReadScope settingsField(c, "Settings");
    if (!settingsField) return;
    if (FbxBlockReadScope block{c}) {
        ReadTimelineFields(c, pScene, true);
    }
}

void FbxReaderV6::ParseRendererSettings(FbxScene& pScene) { ReadRendererSetting(*Active(), pScene, true); }

// The leading :: picks the free function of the same name; without it the method would call itself
// without end.
FbxString FbxReaderV6::RenameProducerCameras(const char* pName) { return ::RenameProducerCameras(pName); }

void FbxReaderV6::ParseSwitcherSection(FbxDocument* pDocument) {
    auto* scene = FbxCast<FbxScene>(pDocument);
    FbxFieldContainer& c = *Active();
    // A document that is not a scene returns before the field is opened, so the container's
    // position is not touched.
    if (!scene) return;
    const FbxFieldReadScope switcherField(c, "Switcher");
    if (!switcherField) return;
    if (FbxBlockReadScope block{c}) {
        // The switcher can be null; the block is then entered and left with nothing read from it.
        if (FbxCameraSwitcher* switcher = scene->GetProducerCameraSettings().CameraSwitcher())
            ReadCameraSwitcherIndices(c, *switcher);
    }
}

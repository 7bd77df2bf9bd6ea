// Scene-wide settings of an FBX 5 file: ambient light, fog and shadow
// planes, the renderer's default camera, the timeline and, in files of the
// older layout, the producer cameras. 5.8-layout files keep them in a
// "Version5" block, older ones at the top level.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/common/FbxSceneSettingsFields.h"
#include "kit/core/FbxObject.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"

void FbxReaderV5::ParseVersion5Settings(FbxScene& pScene) { ReadLightSettings(*Active(), pScene); }

void FbxReaderV5::ParseTimelineSettings(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    // The older layout's "Settings" also holds the producer cameras: it is
    // read with the renderer setting.
    if (c.IsOldLayout()) return;
    FbxFieldReadScope settingsField(c, "Settings");
    if (!settingsField) return;
    if (FbxBlockReadScope block{c}) {
        ReadTimelineFields(c, pScene, false);
    }
}

void FbxReaderV5::ParseRendererSettings(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    if (!c.IsOldLayout()) {
        ReadRendererSetting(c, pScene, true);
        return;
    }
    FbxProducerCameraSettings& producers = pScene.GetProducerCameraSettings();
    producers.RestoreDefaults();
    ReadRendererSetting(c, pScene, false);
    FbxFieldReadScope settingsField(c, "Settings");
    if (!settingsField) return;
    if (FbxBlockReadScope block{c}) {
        while (FbxFieldReadScope cameraField{c, "Camera"}) {
            const FbxString name = RenameProducerCameras(FbxObject::StripPrefix(c.NextString()));
            const int producer = FbxProducerCameraSettings::FindProducer(name);
            if (producer >= 0 && c.FieldHasBlock()) {
                // The producer camera is made from a camera of the right
                // name, then takes the block's settings.
                FbxCamera* made = FbxCamera::Create(pScene.GetFbxManager(), name);
                if (made && producers.SetProducerCameraByName(name, made, false)) {
                    if (FbxBlockReadScope block{c}) {
                        // The block holds the camera's model first: its
                        // "Version" is the model's, the camera's own follows.
                        FbxFieldReadScope(c, "Version").Close();
                        ParseCamera(*producers.ProducerCamera(producer));
                    }
                }
                if (made) made->Destroy();
            }
        }
        ReadTimelineFields(c, pScene, false);
    }
}

FbxString FbxReaderV5::RenameProducerCameras(const char* pName) { return ::RenameProducerCameras(pName); }

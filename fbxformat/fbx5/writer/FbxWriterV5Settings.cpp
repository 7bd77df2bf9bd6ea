// Scene-wide settings as FBX 5 files keep them, at the top level: ambient
// light, fog and shadow planes, the renderer's default camera, "Settings"
// with the producer cameras and the timeline, and the camera switcher's
// camera list.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/common/FbxSceneSettingsFields.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"

namespace {

// The order in which "Settings" lists the producer cameras.
constexpr FbxProducerCameraSettings::EProducer kWrittenProducers[] = {
    FbxProducerCameraSettings::ePerspective, FbxProducerCameraSettings::eTop,  FbxProducerCameraSettings::eFront,
    FbxProducerCameraSettings::eRight,       FbxProducerCameraSettings::eLeft, FbxProducerCameraSettings::eBack,
    FbxProducerCameraSettings::eBottom};

}  // namespace

// Puts three groups of settings straight into the active container, with no enclosing block opened
// here, so their order in the file is the order of these calls.
void FbxWriterV5::EmitVersion5Settings(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    WriteAmbientRenderSettings(c, pScene);
    WriteFogOptions(c, pScene);
    WriteShadowPlanes(c, pScene);
}

// Besides writing, this changes the scene: the nodes of the producer cameras it writes stay hidden
// and in wireframe mode afterwards.
void FbxWriterV5::EmitRendererSettings(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    WriteRendererSetting(c, pScene);
    FbxFieldWriteScope settingsField(c, "Settings");
    FbxBlockWriteScope settingsBlock(c);
    const FbxProducerCameraSettings& producers = pScene.GetProducerCameraSettings();
    for (FbxProducerCameraSettings::EProducer producer : kWrittenProducers) {
        FbxCamera* camera = producers.ProducerCamera(producer);
        FbxNode* node = camera ? camera->GetNode() : nullptr;
        // A producer without a camera, or whose camera has no node, is passed over before its
        // "Camera" field opens, so the list may hold fewer entries than kWrittenProducers.
        if (!node) continue;
        // Views draw producer cameras neither shown nor shaded.
        node->SetVisibility(false);
        node->Show.Set(false);
        node->SetShadingMode(FbxNode::eWireFrame);
        FbxFieldWriteScope cameraField(c, "Camera");
        // The entry carries the producer's fixed name, not that of the camera's node, and the name
        // must precede the block.
        c.PutString(FbxProducerCameraSettings::ProducerName(producer));
        FbxBlockWriteScope cameraBlock(c);
        EmitModel(*node);
        EmitCamera(*camera, true);
    }
    const FbxGlobalSettings& settings = pScene.GetGlobalSettings();
    // The scene's time mode is converted to the legacy numbering first; the current enum value
    // isn't written directly.
    c.WriteIntField("TimeMode", FbxTime::ToLegacyTimeMode(settings.GetTimeMode()));
    WriteTimelineFields(c, settings);
}

// A scene without cameras counts as success and gets no "Switcher" field. Otherwise the result
// comes from the writer's shared status, so an error recorded there earlier also gives false.
bool FbxWriterV5::EmitSwitcher(FbxScene& pScene) {
    const int cameras = pScene.GetSrcObjectCount<FbxCamera>();
    if (cameras == 0) return true;
    FbxFieldContainer& c = *Active();
    {
        FbxFieldWriteScope switcherField(c, "Switcher");
        {
            FbxBlockWriteScope switcherBlock(c);
            const FbxCameraSwitcher* switcher = pScene.GetProducerCameraSettings().CameraSwitcher();
            // Only the model part depends on the switcher having a node; the name list below is
            // written either way.
            if (FbxNode* node = switcher ? switcher->GetNode() : nullptr) EmitModel(*node);
            {
                FbxFieldWriteScope cameraIndexNameField(c, "CameraIndexName");
                // Names follow the scene's camera order with no gaps: a camera without a node
                // still fills its place with its own name. Camera i is therefore name i + 1 when
                // counted from 1, and skipping one would shift the numbers of those after it.
                for (int i = 0; i < cameras; ++i) {
                    const FbxCamera* camera = pScene.GetSrcObject<FbxCamera>(i);
                    const FbxNode* node = camera->GetNode();
                    c.PutString(node ? node->GetTypePrefixedName() : camera->GetTypePrefixedName());
                }
            }
        }
    }
    return !GetStatus().Error();
}

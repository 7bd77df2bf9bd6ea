// The "Version5" section of a scene: ambient light, fog and shadow planes,
// the timeline with its markers, the renderer's default camera.

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxSceneSettingsFields.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"

// Writes the scene-wide settings as one "Version5" section: ambient light, fog and shadow planes
// first, then the timeline's "Settings" block, then the renderer setting. The helpers append to
// the same container, so their call order is the order in the file, and they count on the block
// being open already. Without a scene nothing is written and the result is still true.
bool FbxWriterV6Engine::EmitVersion5Section() {
    FbxScene* scene = WrittenScene();
    if (!scene) return true;
    FbxFieldContainer& c = Container();
    c.WriteComment("Version 5 settings");
    // The temporary string lives until the call returns, so the pointer to its 66 dashes stays
    // valid.
    c.WriteComment(std::string(66, '-').c_str());
    c.WriteComment("");
    {
        // The braces end the block scope, then this field scope, before Check() gives the result.
        FbxFieldWriteScope version5Field(c, "Version5");
        {
            FbxBlockWriteScope version5Block(c);
            EmitVersion5Settings(*scene);
            EmitTimelineSettings(*scene);
            EmitRendererSettings(*scene);
        }
    }
    return Check();
}

void FbxWriterV6Engine::EmitVersion5Settings(FbxScene& pScene) {
    EmitAmbientRenderSettings(pScene);
    EmitFogOptions(pScene);
    EmitShadowPlanes(pScene);
}

void FbxWriterV6Engine::EmitAmbientRenderSettings(FbxScene& pScene) { WriteAmbientRenderSettings(Container(), pScene); }

void FbxWriterV6Engine::EmitFogOptions(FbxScene& pScene) { WriteFogOptions(Container(), pScene); }

void FbxWriterV6Engine::EmitShadowPlanes(FbxScene& pScene) { WriteShadowPlanes(Container(), pScene); }

void FbxWriterV6Engine::EmitShadowPlanesContent(FbxScene& pScene) { WriteShadowPlanesContent(Container(), pScene); }

void FbxWriterV6Engine::EmitTimelineSettings(FbxScene& pScene) {
    FbxFieldContainer& c = Container();
    const FbxGlobalSettings& settings = pScene.GetGlobalSettings();
    FbxFieldWriteScope settingsField(c, "Settings");
    // Destroyed before settingsField, being declared after it, so the block ends inside its field,
    // once the start and stop times are in.
    FbxBlockWriteScope settingsBlock(c);
    WriteTimelineFields(c, settings);
    // Raw tick counts, as readers take them.
    FbxTimeSpan timeline;
    settings.GetTimelineDefaultTimeSpan(timeline);
    c.WriteLongField("TimeLineStartTime", timeline.GetStart().Get());
    c.WriteLongField("TimeLineStopTime", timeline.GetStop().Get());
}

void FbxWriterV6Engine::EmitRendererSettings(FbxScene& pScene) { WriteRendererSetting(Container(), pScene); }

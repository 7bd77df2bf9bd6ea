// The "Version5" section of a scene: ambient light, fog and shadow planes,
// the timeline with its markers, the renderer's default camera.

#include <cstdio>
#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/FbxWriterV6Engine.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"

// Writes the "Version5" block into the writer's shared container: light settings first, then the
// timeline, then the renderer. Each helper opens its own field and block and closes both before
// returning, so the next one starts at the same level. The values come from the scene's global,
// light and producer camera settings. The helpers return nothing, so Check() is asked once at the
// end for the whole section. With no scene, nothing is written and the answer is true.
bool FbxWriterV6Engine::EmitVersion5Section() {
    FbxScene* scene = WrittenScene();
    if (!scene) return true;
    FbxFieldContainer& c = Container();
    c.WriteComment("Version 5 settings");
    c.WriteComment(std::string(66, '-').c_str());
    c.WriteComment("");
    c.StartField("Version5");
    c.StartBlock();
    EmitVersion5Settings(*scene);
    EmitTimelineSettings(*scene);
    EmitRendererSettings(*scene);
    c.FinishBlock();
    c.FinishField();
    return Check();
}

// Adds no block of its own, so ambient light, fog and shadow planes become direct children of
// "Version5", beside "Settings" and "RendererSetting".
void FbxWriterV6Engine::EmitVersion5Settings(FbxScene& pScene) {
    EmitAmbientRenderSettings(pScene);
    EmitFogOptions(pScene);
    EmitShadowPlanes(pScene);
}

void FbxWriterV6Engine::EmitAmbientRenderSettings(FbxScene& pScene) {
    FbxFieldContainer& c = Container();
    c.StartField("AmbientRenderSettings");
    c.StartBlock();
    c.WriteIntField("Version", 101);
    // The global settings' colour is the one hosts change.
    const FbxColor ambient = pScene.GetGlobalSettings().GetAmbientColor();
    c.StartField("AmbientLightColor");
    // One field holds four numbers in the order red, green, blue, alpha, and here the alpha is the
    // stored one.
    for (double value : {ambient.mRed, ambient.mGreen, ambient.mBlue, ambient.mAlpha}) c.PutDouble(value);
    c.FinishField();
    c.FinishBlock();
    c.FinishField();
}

void FbxWriterV6Engine::EmitFogOptions(FbxScene& pScene) {
    FbxFieldContainer& c = Container();
    const FbxSceneLightSettings& light = pScene.GetSceneLightSettings();
    c.StartField("FogOptions");
    c.StartBlock();
    c.WriteIntField("FlogEnable", light.FogEnable() ? 1 : 0);
    c.WriteIntField("FogMode", light.FogMode());
    c.WriteDoubleField("FogDensity", light.FogDensity());
    c.WriteDoubleField("FogStart", light.FogStart());
    c.WriteDoubleField("FogEnd", light.FogEnd());
    const FbxColor& fog = light.FogColor();
    c.StartField("FogColor");
    // The stored fog alpha is not written; the fourth number is fixed. A fog colour of 0.5, 0.5,
    // 0.5 with alpha 0.2 goes out as 0.5, 0.5, 0.5, 1.
    for (double value : {fog.mRed, fog.mGreen, fog.mBlue, 1.0}) c.PutDouble(value);
    c.FinishField();
    c.FinishBlock();
    c.FinishField();
}

void FbxWriterV6Engine::EmitShadowPlanes(FbxScene& pScene) {
    // "UseShadow" and "ShadowIntensity" are written inside this block, so a scene without planes
    // leaves them out too.
    if (pScene.GetSceneLightSettings().ShadowPlaneCount() <= 0) return;
    FbxFieldContainer& c = Container();
    c.StartField("ShadowPlanes");
    c.StartBlock();
    EmitShadowPlanesContent(pScene);
    c.FinishBlock();
    c.FinishField();
}

// Expects the caller to have the "ShadowPlanes" block open and to close it.
void FbxWriterV6Engine::EmitShadowPlanesContent(FbxScene& pScene) {
    FbxFieldContainer& c = Container();
    const FbxSceneLightSettings& light = pScene.GetSceneLightSettings();
    c.WriteComment("Shadow Planes Section ");
    c.WriteComment(std::string(52, '-').c_str());
    c.WriteIntField("Version", 108);
    c.WriteIntField("Count", light.ShadowPlaneCount());
    // The bound is the number just written as "Count", so the two agree. ShadowPlaneAt must give a
    // record for each index below it, as the result is dereferenced directly.
    for (int i = 0; i < light.ShadowPlaneCount(); ++i) {
        const FbxShadowPlaneRecord& plane = *light.ShadowPlaneAt(i);
        c.StartField("Plane");
        // Seven values share the field: origin, normal, then the enable flag. An enabled plane at
        // the origin facing +Y goes out as 0, 0, 0, 0, 1, 0, 1.
        for (int k = 0; k < 3; ++k) c.PutDouble(plane.mOrigin[k]);
        for (int k = 0; k < 3; ++k) c.PutDouble(plane.mNormal[k]);
        c.PutInt(plane.mEnable ? 1 : 0);
        c.FinishField();
    }
    c.WriteIntField("UseShadow", light.UseShadow() ? 1 : 0);
    c.WriteDoubleField("ShadowIntensity", light.ShadowIntensity());
}

void FbxWriterV6Engine::EmitTimelineSettings(FbxScene& pScene) {
    FbxFieldContainer& c = Container();
    const FbxGlobalSettings& settings = pScene.GetGlobalSettings();
    c.StartField("Settings");
    c.StartBlock();
    // A custom rate goes out as its number, which readers take back as the
    // custom rate; every other mode by its short name.
    if (settings.GetTimeMode() == FbxTime::eCustom) {
        char rate[64];
        // Seventeen significant digits are enough to get the same double back, while simple rates
        // stay short: 24 gives "24" and 12.5 gives "12.5". The longest such text is well under 64
        // characters.
        std::snprintf(rate, sizeof rate, "%.17g", settings.GetCustomFrameRate());
        c.WriteStringField("FrameRate", rate);
    } else {
        c.WriteStringField("FrameRate", FbxTime::TimeModeFrameRateName(settings.GetTimeMode()));
    }
    c.WriteIntField("TimeFormat", settings.GetTimeProtocol());
    c.WriteIntField("SnapOnFrames", settings.GetSnapOnFrameMode());
    c.WriteIntField("ReferenceTimeIndex", settings.GetCurrentTimeMarker());
    // Markers are repeated fields with no count ahead of them, unlike the shadow planes. The name
    // is on the field itself; time and loop flag go in its block.
    for (int i = 0; i < settings.GetTimeMarkerCount(); ++i) {
        const FbxTimeMarkerRecord& marker = *settings.TimeMarkerAt(i);
        c.StartField("TimeMarker");
        c.PutString(marker.mName);
        c.StartBlock();
        c.WriteTimeField("Time", marker.mTime);
        c.WriteIntField("Loop", marker.mLoop ? 1 : 0);
        c.FinishBlock();
        c.FinishField();
    }
    // Raw tick counts, as readers take them.
    FbxTimeSpan timeline;
    // Fills the local span, from which both ends are then taken.
    settings.GetTimelineDefaultTimeSpan(timeline);
    c.WriteLongField("TimeLineStartTime", timeline.GetStart().Get());
    c.WriteLongField("TimeLineStopTime", timeline.GetStop().Get());
    c.FinishBlock();
    c.FinishField();
}

// Joins two sources in one block: the camera name is a global setting, the viewing mode a producer
// camera setting.
void FbxWriterV6Engine::EmitRendererSettings(FbxScene& pScene) {
    FbxFieldContainer& c = Container();
    c.StartField("RendererSetting");
    c.StartBlock();
    c.WriteStringField("DefaultCamera", pScene.GetGlobalSettings().GetDefaultCamera());
    c.WriteIntField("DefaultViewingMode", pScene.GetProducerCameraSettings().DefaultViewingMode());
    c.FinishBlock();
    c.FinishField();
}

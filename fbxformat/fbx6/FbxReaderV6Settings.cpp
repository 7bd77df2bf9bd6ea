// Scene-wide settings of an FBX 6 file, kept outside its objects: the
// "Version5" block (ambient light, fog, shadow planes, timeline, default
// camera) and the top-level "Switcher" block.

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/FbxCameraSwitcherFields.h"
#include "fbxformat/fbx6/FbxNodeAttributeFields.h"
#include "fbxformat/fbx6/FbxReaderV6.h"
#include "kit/core/FbxObject.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"

// Light settings go back to their defaults before the three parsers run, so a block absent from
// the file ends with defaults and not with values from an earlier read. Each parser finds its own
// field and returns quietly without one. The timeline and renderer blocks are not read from here.
void FbxReaderV6::ParseVersion5Settings(FbxScene& pScene) {
    pScene.GetSceneLightSettings().RestoreDefaults();
    ParseAmbientRenderSettings(pScene);
    ParseFogOptions(pScene);
    ParseShadowPlanes(pScene);
}

// Gives one colour to both the light settings and the global settings, so the two agree. A missing
// section touches neither; a section without AmbientLightColor, or without a block, sets both to
// black with alpha 0.
void FbxReaderV6::ParseAmbientRenderSettings(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    if (!c.FindField("AmbientRenderSettings")) return;
    double color[4] = {0.0, 0.0, 0.0, 0.0};
    if (c.EnterBlock()) {
        if (c.FindField("AmbientLightColor")) {
            c.TakeDoubles(color, 4);
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
    const FbxColor ambient(color[0], color[1], color[2], color[3]);
    pScene.GetSceneLightSettings().AssignAmbientLightColor(ambient);
    pScene.GetGlobalSettings().SetAmbientColor(ambient);
}

void FbxReaderV6::ParseFogOptions(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    // Without the section the fog keeps what ParseVersion5Settings restored. With it, a field
    // missing from the block gives false or zero, not the restored default.
    if (!c.FindField("FogOptions")) return;
    if (c.EnterBlock()) {
        FbxSceneLightSettings& light = pScene.GetSceneLightSettings();
        light.AssignFogEnable(c.ReadBoolField("FlogEnable", false));
        light.AssignFogMode(c.ReadIntField("FogMode", 0));
        light.AssignFogDensity(c.ReadDoubleField("FogDensity", 0.0));
        // The start first: the end is kept at least at the start.
        light.AssignFogStart(c.ReadDoubleField("FogStart", 0.0));
        light.AssignFogEnd(c.ReadDoubleField("FogEnd", 0.0));
        double color[4] = {0.0, 0.0, 0.0, 0.0};
        if (c.FindField("FogColor")) {
            c.TakeDoubles(color, 4);
            c.CloseField();
        }
        // Four numbers are taken but alpha is fixed at 1.0: 0.2, 0.4, 0.6, 0.5 in the file is
        // stored as 0.2, 0.4, 0.6, 1.0.
        light.AssignFogColor(FbxColor(color[0], color[1], color[2], 1.0));
        c.ExitBlock();
    }
    c.CloseField();
}

void FbxReaderV6::ParseShadowPlanes(FbxScene& pScene) {
    FbxSceneLightSettings& light = pScene.GetSceneLightSettings();
    // Cleared before the search, so a file without ShadowPlanes leaves an empty list and a
    // repeated read does not pile planes up.
    light.RemoveAllShadowPlanes();
    FbxFieldContainer& c = *Active();
    if (!c.FindField("ShadowPlanes")) return;
    if (c.EnterBlock()) {
        const int count = c.ReadIntField("Count", 0);
        if (count > 0) {
            // "Count" names no more planes than the block holds: turns
            // beyond the fields present would find nothing.
            const int present = c.CountFieldOccurrences("Plane");
            // Both limits hold: a Count of 5 with three Plane fields ends after three turns, and a
            // Count of 2 with three fields reads two.
            for (int i = 0; i < count && i < present; ++i) {
                if (!c.FindField("Plane")) break;
                FbxShadowPlaneRecord plane;
                double values[6] = {};
                // The values lie in one run: three for the origin, three for the normal, then the
                // enable flag, so TakeBool has to come after the six doubles.
                c.TakeDoubles(values, 6);
                plane.mOrigin = FbxVector4(values[0], values[1], values[2], 0.0);
                plane.mNormal = FbxVector4(values[3], values[4], values[5], 0.0);
                plane.mEnable = c.TakeBool();
                light.AddShadowPlane(plane);
                c.CloseField();
            }
            // Read only when Count is above zero; otherwise both shadow settings stay as they
            // were.
            light.AssignUseShadow(c.ReadBoolField("UseShadow", false));
            light.AssignShadowIntensity(c.ReadDoubleField("ShadowIntensity", 0.0));
        }
        c.ExitBlock();
    }
    c.CloseField();
}

void FbxReaderV6::ParseTimelineSettings(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    if (!c.FindField("Settings")) return;
    if (c.EnterBlock()) {
        FbxGlobalSettings& settings = pScene.GetGlobalSettings();
        const FbxString frameRate = c.ReadStringField("FrameRate", "0.0");
        // FrameRate decides which field sets the time mode. The text "0.0", also the fallback for
        // a missing field, selects the integer TimeMode; other text is turned into a mode itself
        // and TimeMode is not read. The comparison is on text, so "0" counts as a stated rate.
        if (frameRate == "0.0") {
            settings.SetTimeMode(FbxTime::ConvertLegacyTimeMode(c.ReadIntField("TimeMode", settings.GetTimeMode())));
        } else {
            double customRate = settings.GetCustomFrameRate();
            const FbxTime::EMode mode = FbxTime::TimeModeFromFrameRateText(frameRate, &customRate);
            if (mode == FbxTime::eCustom) settings.SetCustomFrameRate(customRate);
            settings.SetTimeMode(mode);
        }
        settings.SetTimeProtocol(c.ReadIntField("TimeFormat", settings.GetTimeProtocol()));
        settings.SetSnapOnFrameMode(c.ReadIntField("SnapOnFrames", settings.GetSnapOnFrameMode()));
        // Raw tick counts: files of different programs count at different
        // rates, and no conversion can tell which.
        const FbxLongLong start = c.ReadLongField("TimeLineStartTime", 0);
        const FbxLongLong stop = c.ReadLongField("TimeLineStopTime", 141120000);
        settings.SetTimelineDefaultTimeSpan(FbxTimeSpan(FbxTime(start), FbxTime(stop)));

        const int markers = c.CountFieldOccurrences("TimeMarker");
        settings.RemoveAllTimeMarkers();
        // Offered after each marker, so that an index the markers read so
        // far cannot hold yet still lands once they are all there.
        const bool referenced = markers > 0 && c.FindField("ReferenceTimeIndex");
        const int reference = referenced ? c.TakeInt() : -1;
        if (referenced) c.CloseField();
        for (int i = 0; i < markers; ++i) {
            if (c.FindField("TimeMarker")) {
                FbxTimeMarkerRecord marker;
                marker.mName = FbxObject::StripPrefix(c.TakeString());
                if (c.EnterBlock()) {
                    marker.mTime = c.ReadTimeField("Time");
                    marker.mLoop = c.ReadIntField("Loop", 0) != 0;
                    c.ExitBlock();
                    // A marker is kept only if its field has a block, so the list can end up
                    // shorter than the number of fields counted.
                    settings.AddTimeMarker(marker);
                }
                c.CloseField();
            }
            // With three markers and index 2, the offer is repeated on each turn, and index 2
            // exists only from the third. The count test holds the offer back until one marker has
            // been kept.
            if (referenced && settings.GetTimeMarkerCount() > 0) settings.SetCurrentTimeMarker(reference);
        }
        c.ExitBlock();
    }
    c.CloseField();
}

void FbxReaderV6::ParseRendererSettings(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    if (!c.FindField("RendererSetting")) return;
    if (c.EnterBlock()) {
        FbxGlobalSettings& settings = pScene.GetGlobalSettings();
        FbxProducerCameraSettings& cameras = pScene.GetProducerCameraSettings();
        const FbxString stated = c.ReadStringField("DefaultCamera", settings.GetDefaultCamera());
        const FbxString name = RenameProducerCameras(FbxObject::StripPrefix(stated));
        settings.SetDefaultCamera(name);
        cameras.SetDefaultCameraName(name);
        cameras.AssignDefaultViewingMode(c.ReadIntField("DefaultViewingMode", cameras.DefaultViewingMode()));
        c.ExitBlock();
    }
    c.CloseField();
}

FbxString FbxReaderV6::RenameProducerCameras(const char* pName) {
    static constexpr const char* kProducers[] = {
        "Model::Producer Perspective", "Model::Producer Top",  "Model::Producer Bottom", "Model::Producer Front",
        "Model::Producer Back",        "Model::Producer Right", "Model::Producer Left",  "Model::Camera Switcher"};
    const std::string name = pName ? pName : "";
    // A match returns the text past the 7 characters of "Model::", so "Model::Producer Top" gives
    // "Producer Top". The match is exact and case-sensitive; another name comes back unchanged,
    // and a null one comes back empty.
    for (const char* producer : kProducers)
        if (name == producer) return FbxString(producer + 7);
    return FbxString(name.c_str());
}

void FbxReaderV6::ParseSwitcherSection(FbxDocument* pDocument) {
    auto* scene = FbxCast<FbxScene>(pDocument);
    FbxFieldContainer& c = *Active();
    // The scene is tested first, so a document that is not a scene leaves before a field is opened
    // that would need closing.
    if (!scene || !c.FindField("Switcher")) return;
    if (c.EnterBlock()) {
        if (FbxCameraSwitcher* switcher = scene->GetProducerCameraSettings().CameraSwitcher())
            ReadCameraSwitcherIndices(c, *switcher);
        c.ExitBlock();
    }
    c.CloseField();
}

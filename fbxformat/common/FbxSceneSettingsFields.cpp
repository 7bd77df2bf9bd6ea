/*
 * Moves scene-wide settings between a file's fields and the scene: ambient light, fog, shadow
 * planes, timeline and default camera. Each reader finds its own section by name and returns
 * quietly when it is absent, so what the scene holds then depends on what was reset beforehand.
 * The writers use the same field names and value order as the readers, and a change to one side
 * has to be made on the other. Some values live in two places, the global settings and the light
 * or camera settings, and the readers keep these in step.
 */
#include "fbxformat/common/FbxSceneSettingsFields.h"

#include <cstdio>
#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxObject.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"

// The defaults go in first because the section readers leave the settings alone when their section
// is missing; without this, values from an earlier read would stay.
void ReadLightSettings(FbxFieldContainer& c, FbxScene& pScene) {
    pScene.GetSceneLightSettings().RestoreDefaults();
    ReadAmbientRenderSettings(c, pScene);
    ReadFogOptions(c, pScene);
    ReadShadowPlanes(c, pScene);
}

void ReadAmbientRenderSettings(FbxFieldContainer& c, FbxScene& pScene) {
    FbxFieldReadScope ambientRenderSettingsField(c, "AmbientRenderSettings");
    if (!ambientRenderSettingsField) return;
    // Zeros stand if the section is there but its block or colour is not, so such a file replaces
    // the ambient colour with zeros in both places below.
    double color[4] = {0.0, 0.0, 0.0, 0.0};
    if (FbxBlockReadScope block{c}) {
        if (FbxFieldReadScope ambientLightColorField{c, "AmbientLightColor"}) {
            c.NextDoubles(color, 4);
        }
    }
    const FbxColor ambient(color[0], color[1], color[2], color[3]);
    pScene.GetSceneLightSettings().AssignAmbientLightColor(ambient);
    pScene.GetGlobalSettings().SetAmbientColor(ambient);
}

void ReadFogOptions(FbxFieldContainer& c, FbxScene& pScene) {
    FbxFieldReadScope fogOptionsField(c, "FogOptions");
    if (!fogOptionsField) return;
    if (FbxBlockReadScope block{c}) {
        FbxSceneLightSettings& light = pScene.GetSceneLightSettings();
        // WriteFogOptions writes this key with the same spelling. The two must stay alike, or the
        // flag reads as false.
        light.AssignFogEnable(c.ReadBoolField("FlogEnable", false));
        light.AssignFogMode(c.ReadIntField("FogMode", 0));
        light.AssignFogDensity(c.ReadDoubleField("FogDensity", 0.0));
        // The start first: the end is kept at least at the start.
        light.AssignFogStart(c.ReadDoubleField("FogStart", 0.0));
        light.AssignFogEnd(c.ReadDoubleField("FogEnd", 0.0));
        double color[4] = {0.0, 0.0, 0.0, 0.0};
        if (FbxFieldReadScope fogColorField{c, "FogColor"}) {
            c.NextDoubles(color, 4);
        }
        // Only three components are taken from the file; alpha is fixed at 1.0, as it is on
        // writing.
        light.AssignFogColor(FbxColor(color[0], color[1], color[2], 1.0));
    }
}

void ReadShadowPlanes(FbxFieldContainer& c, FbxScene& pScene) {
    FbxSceneLightSettings& light = pScene.GetSceneLightSettings();
    // Done before the section is looked up, so that a file without one leaves no planes from
    // before.
    light.RemoveAllShadowPlanes();
    FbxFieldReadScope shadowPlanesField(c, "ShadowPlanes");
    if (!shadowPlanesField) return;
    if (FbxBlockReadScope block{c}) {
        const int count = c.ReadIntField("Count", 0);
        // With a count of zero or less the use flag and the intensity are not read either, and
        // keep what they had.
        if (count > 0) {
            // "Count" names no more planes than the block holds: turns
            // beyond the fields present would find nothing.
            const int present = c.CountFieldOccurrences("Plane");
            // The smaller of the two numbers wins: a "Count" of 5 with three "Plane" fields reads
            // three, a "Count" of 2 reads the first two.
            for (int i = 0; i < count && i < present; ++i) {
                FbxFieldReadScope planeField(c, "Plane");
                if (!planeField) break;
                FbxShadowPlaneRecord plane;
                // Seven values in the writer's order: origin x, y, z, normal x, y, z, then the
                // enable flag. The fourth component of both vectors is not in the file and is set
                // to 0.
                double values[6] = {};
                c.NextDoubles(values, 6);
                plane.mOrigin = FbxVector4(values[0], values[1], values[2], 0.0);
                plane.mNormal = FbxVector4(values[3], values[4], values[5], 0.0);
                plane.mEnable = c.NextBool();
                light.AddShadowPlane(plane);
            }
            light.AssignUseShadow(c.ReadBoolField("UseShadow", false));
            light.AssignShadowIntensity(c.ReadDoubleField("ShadowIntensity", 0.0));
        }
    }
}

// Reads from the block that is already open, with no section of its own. The present settings
// serve as defaults for mode, protocol and snapping, so absent fields change nothing there,
// whereas the markers are always replaced.
void ReadTimelineFields(FbxFieldContainer& c, FbxScene& pScene, bool pTimelineSpan) {
    FbxGlobalSettings& settings = pScene.GetGlobalSettings();
    const FbxString frameRate = c.ReadStringField("FrameRate", "0.0");
    // A missing field reads as "0.0" as well, so both cases fall back to the integer "TimeMode",
    // which is converted from the older numbering.
    if (frameRate == "0.0") {
        settings.SetTimeMode(FbxTime::ConvertLegacyTimeMode(c.ReadIntField("TimeMode", settings.GetTimeMode())));
    } else {
        // Starts from the present custom rate, and the result is stored only when the text turns
        // out to mean a custom mode; a standard rate leaves the stored one alone.
        double customRate = settings.GetCustomFrameRate();
        const FbxTime::EMode mode = FbxTime::TimeModeFromFrameRateText(frameRate, &customRate);
        if (mode == FbxTime::eCustom) settings.SetCustomFrameRate(customRate);
        settings.SetTimeMode(mode);
    }
    settings.SetTimeProtocol(c.ReadIntField("TimeFormat", settings.GetTimeProtocol()));
    settings.SetSnapOnFrameMode(c.ReadIntField("SnapOnFrames", settings.GetSnapOnFrameMode()));
    if (pTimelineSpan) {
        // Raw tick counts: files of different programs count at different
        // rates, and no conversion can tell which.
        const FbxLongLong start = c.ReadLongField("TimeLineStartTime", 0);
        const FbxLongLong stop = c.ReadLongField("TimeLineStopTime", 141120000);
        settings.SetTimelineDefaultTimeSpan(FbxTimeSpan(FbxTime(start), FbxTime(stop)));
    }

    const int markers = c.CountFieldOccurrences("TimeMarker");
    settings.RemoveAllTimeMarkers();
    // Offered after each marker, so that an index the markers read so far
    // cannot hold yet still lands once they are all there.
    FbxFieldReadScope referenceField(c);
    // The index is looked up only when there are markers. The scope is closed before the loop so
    // that the "TimeMarker" fields are searched in the enclosing block and not from within this
    // field.
    const bool referenced = markers > 0 && referenceField.Find("ReferenceTimeIndex");
    const int reference = referenced ? c.NextInt() : -1;
    referenceField.Close();
    for (int i = 0; i < markers; ++i) {
        if (FbxFieldReadScope timeMarkerField{c, "TimeMarker"}) {
            FbxTimeMarkerRecord marker;
            marker.mName = FbxObject::StripPrefix(c.NextString());
            if (FbxBlockReadScope block{c}) {
                marker.mTime = c.ReadTimeField("Time");
                marker.mLoop = c.ReadIntField("Loop", 0) != 0;
                // Added only inside the block: a marker with a name but no block is dropped, and
                // the markers after it move down by one index.
                settings.AddTimeMarker(marker);
            }
        }
        if (referenced && settings.GetTimeMarkerCount() > 0) settings.SetCurrentTimeMarker(reference);
    }
}

// With pGlobalToo the global settings supply the default name and also receive the result;
// otherwise only the producer camera settings take part. An absent field thus goes back to the
// name already held.
void ReadRendererSetting(FbxFieldContainer& c, FbxScene& pScene, bool pGlobalToo) {
    FbxFieldReadScope rendererSettingField(c, "RendererSetting");
    if (!rendererSettingField) return;
    if (FbxBlockReadScope block{c}) {
        FbxGlobalSettings& settings = pScene.GetGlobalSettings();
        FbxProducerCameraSettings& cameras = pScene.GetProducerCameraSettings();
        const FbxString stated =
            c.ReadStringField("DefaultCamera", pGlobalToo ? settings.GetDefaultCamera() : FbxString(cameras.DefaultCameraName()));
        const FbxString name = RenameProducerCameras(FbxObject::StripPrefix(stated));
        if (pGlobalToo) settings.SetDefaultCamera(name);
        cameras.SetDefaultCameraName(name);
        cameras.AssignDefaultViewingMode(c.ReadIntField("DefaultViewingMode", cameras.DefaultViewingMode()));
    }
}

// Only an exact match with a listed name is shortened; any other text comes back unchanged, and
// null becomes an empty string.
FbxString RenameProducerCameras(const char* pName) {
    static constexpr const char* kProducers[] = {
        "Model::Producer Perspective", "Model::Producer Top",  "Model::Producer Bottom", "Model::Producer Front",
        "Model::Producer Back",        "Model::Producer Right", "Model::Producer Left",  "Model::Camera Switcher"};
    const std::string name = pName ? pName : "";
    for (const char* producer : kProducers)
        if (name == producer) return FbxString(producer + 7);
    return FbxString(name.c_str());
}

void WriteAmbientRenderSettings(FbxFieldContainer& c, const FbxScene& pScene) {
    FbxFieldWriteScope ambientRenderSettingsField(c, "AmbientRenderSettings");
    FbxBlockWriteScope ambientRenderSettingsBlock(c);
    c.WriteIntField("Version", 101);
    // The global settings' colour is the one hosts change.
    const FbxColor ambient = pScene.GetGlobalSettings().GetAmbientColor();
    // This field stays open until the function returns and closes before the block does. A further
    // field of the block would have to be written ahead of it.
    FbxFieldWriteScope ambientLightColorField(c, "AmbientLightColor");
    for (double value : {ambient.mRed, ambient.mGreen, ambient.mBlue, ambient.mAlpha}) c.PutDouble(value);
}

void WriteFogOptions(FbxFieldContainer& c, const FbxScene& pScene) {
    const FbxSceneLightSettings& light = pScene.GetSceneLightSettings();
    FbxFieldWriteScope fogOptionsField(c, "FogOptions");
    FbxBlockWriteScope fogOptionsBlock(c);
    c.WriteIntField("FlogEnable", light.FogEnable() ? 1 : 0);
    c.WriteIntField("FogMode", light.FogMode());
    c.WriteDoubleField("FogDensity", light.FogDensity());
    c.WriteDoubleField("FogStart", light.FogStart());
    c.WriteDoubleField("FogEnd", light.FogEnd());
    const FbxColor& fog = light.FogColor();
    FbxFieldWriteScope fogColorField(c, "FogColor");
    for (double value : {fog.mRed, fog.mGreen, fog.mBlue, 1.0}) c.PutDouble(value);
}

// Without planes the whole section is left out, and with it the use flag and the intensity.
void WriteShadowPlanes(FbxFieldContainer& c, const FbxScene& pScene) {
    if (pScene.GetSceneLightSettings().ShadowPlaneCount() <= 0) return;
    FbxFieldWriteScope shadowPlanesField(c, "ShadowPlanes");
    FbxBlockWriteScope shadowPlanesBlock(c);
    WriteShadowPlanesContent(c, pScene);
}

// Writes into whatever block is open, so the caller must have opened one; WriteShadowPlanes does
// this for the plain section.
void WriteShadowPlanesContent(FbxFieldContainer& c, const FbxScene& pScene) {
    const FbxSceneLightSettings& light = pScene.GetSceneLightSettings();
    c.WriteComment("Shadow Planes Section ");
    c.WriteComment(std::string(52, '-').c_str());
    c.WriteIntField("Version", 108);
    // Has to equal the number of "Plane" fields that follow, because ReadShadowPlanes stops at
    // this count.
    c.WriteIntField("Count", light.ShadowPlaneCount());
    for (int i = 0; i < light.ShadowPlaneCount(); ++i) {
        const FbxShadowPlaneRecord& plane = *light.ShadowPlaneAt(i);
        FbxFieldWriteScope planeField(c, "Plane");
        for (int k = 0; k < 3; ++k) c.PutDouble(plane.mOrigin[k]);
        for (int k = 0; k < 3; ++k) c.PutDouble(plane.mNormal[k]);
        c.PutInt(plane.mEnable ? 1 : 0);
    }
    c.WriteIntField("UseShadow", light.UseShadow() ? 1 : 0);
    c.WriteDoubleField("ShadowIntensity", light.ShadowIntensity());
}

// The camera name comes from the global settings but the viewing mode from the producer camera
// settings, so a name set only on the latter is not written.
void WriteRendererSetting(FbxFieldContainer& c, const FbxScene& pScene) {
    FbxFieldWriteScope rendererSettingField(c, "RendererSetting");
    FbxBlockWriteScope rendererSettingBlock(c);
    c.WriteStringField("DefaultCamera", pScene.GetGlobalSettings().GetDefaultCamera());
    c.WriteIntField("DefaultViewingMode", pScene.GetProducerCameraSettings().DefaultViewingMode());
}

// Writes neither the start nor the stop time that ReadTimelineFields can take in; a file that
// needs them must get them from the caller.
void WriteTimelineFields(FbxFieldContainer& c, const FbxGlobalSettings& settings) {
    // A custom rate goes out as its number, which readers take back as the
    // custom rate; every other mode by its short name.
    if (settings.GetTimeMode() == FbxTime::eCustom) {
        char rate[64];
        // Seventeen significant digits are enough for a double to come back exactly; 23.5 is
        // written as "23.5".
        std::snprintf(rate, sizeof rate, "%.17g", settings.GetCustomFrameRate());
        c.WriteStringField("FrameRate", rate);
    } else {
        c.WriteStringField("FrameRate", FbxTime::TimeModeFrameRateName(settings.GetTimeMode()));
    }
    c.WriteIntField("TimeFormat", settings.GetTimeProtocol());
    c.WriteIntField("SnapOnFrames", settings.GetSnapOnFrameMode());
    // Written even when there are no markers; the reader then does not look at it.
    c.WriteIntField("ReferenceTimeIndex", settings.GetCurrentTimeMarker());
    for (int i = 0; i < settings.GetTimeMarkerCount(); ++i) {
        const FbxTimeMarkerRecord& marker = *settings.TimeMarkerAt(i);
        FbxFieldWriteScope timeMarkerField(c, "TimeMarker");
        c.PutString(marker.mName);
        FbxBlockWriteScope timeMarkerBlock(c);
        c.WriteTimeField("Time", marker.mTime);
        c.WriteIntField("Loop", marker.mLoop ? 1 : 0);
    }
}

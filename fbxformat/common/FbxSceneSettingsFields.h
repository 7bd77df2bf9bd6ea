// The scene-wide settings blocks that FBX 6 files keep in "Version5" and
// FBX 5 files at the top level (or, in the 5.8 layout, in "Version5"):
// ambient light, fog, shadow planes, the renderer's default camera and the
// timeline. Both generations read and write them through these.
#pragma once

#include "kit/core/FbxString.h"

class FbxFieldContainer;
class FbxGlobalSettings;
class FbxScene;

// The light settings back to their defaults, then "AmbientRenderSettings",
// "FogOptions" and "ShadowPlanes" of the current block.
void ReadLightSettings(FbxFieldContainer& pContainer, FbxScene& pScene);
void ReadAmbientRenderSettings(FbxFieldContainer& pContainer, FbxScene& pScene);
void ReadFogOptions(FbxFieldContainer& pContainer, FbxScene& pScene);
// Every plane removed, then the "Plane" fields present, however many
// "Count" claims.
void ReadShadowPlanes(FbxFieldContainer& pContainer, FbxScene& pScene);

// The fields of an entered "Settings" block: frame rate (or the older time
// mode code when the rate is "0.0"), time protocol, snap mode, time markers
// and, with pTimelineSpan, the default timeline span.
void ReadTimelineFields(FbxFieldContainer& pContainer, FbxScene& pScene, bool pTimelineSpan);

// "RendererSetting" of the current block. With pGlobalToo the default camera
// (its prefix removed) goes to the global settings as well as to the
// producer-camera settings, and the global one is the default.
void ReadRendererSetting(FbxFieldContainer& pContainer, FbxScene& pScene, bool pGlobalToo);

// Producer camera and switcher names written with their "Model::" prefix
// lose it; any other name stays as it is.
FbxString RenameProducerCameras(const char* pName);

void WriteAmbientRenderSettings(FbxFieldContainer& pContainer, const FbxScene& pScene);
void WriteFogOptions(FbxFieldContainer& pContainer, const FbxScene& pScene);
// The block only when there are planes.
void WriteShadowPlanes(FbxFieldContainer& pContainer, const FbxScene& pScene);
void WriteShadowPlanesContent(FbxFieldContainer& pContainer, const FbxScene& pScene);
void WriteRendererSetting(FbxFieldContainer& pContainer, const FbxScene& pScene);
// "FrameRate" (a custom rate as its number), "TimeFormat", "SnapOnFrames",
// "ReferenceTimeIndex" and the time markers, into the current block.
void WriteTimelineFields(FbxFieldContainer& pContainer, const FbxGlobalSettings& pSettings);

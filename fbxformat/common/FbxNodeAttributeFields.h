#pragma once

// The fields older writers put beside a node attribute's property block,
// in the same form in FBX 6 and FBX 7 files. Each reader walks the block
// that holds the attribute's fields.

class FbxCamera;
class FbxCameraStereo;
class FbxCameraSwitcher;
class FbxFieldContainer;
class FbxLight;
class FbxObject;

enum class FbxSizeFields { eNull, eRoot, eLimb, eLimbNode };

// "Properties" {"Size"} of nulls and roots; limbs add "LimbLength" and the
// block's "Color"; a limb node without the block keeps its size in a
// top-level "Size" field, in hundredths.
void ReadAttributeSizeFields(FbxFieldContainer& pContainer, FbxObject& pAttribute, FbxSizeFields pKind);

// The two generations differ in the older colour form and in the IK
// fields: FBX 6 files hold every "Color" channel with "Channel" fields per
// component and only the IK reach; FBX 7 records hold one "Color" channel
// with one field per component, and the IK pull as well.
enum class FbxMarkerForm { eFbx6, eFbx7 };

// A marker's look, size, colour, IK pivot and label in a "Properties"
// block, or its colour in the older "Channel" form; IK effectors also get
// their defaults and the animatable properties that carry them.
void ReadMarkerFields(FbxFieldContainer& pContainer, FbxObject& pMarker, FbxMarkerForm pForm);

// "Position", "Up" and "LookAt" when present, and the display fields with
// their defaults.
void ReadCameraFields(FbxFieldContainer& pContainer, FbxObject& pCamera);
// The same without the block's "Version".
void ReadCameraViewFields(FbxFieldContainer& pContainer, FbxObject& pCamera);

// "LightType" and "CastLight"; lights from version 202 on also carry their
// colour, intensity, cone angle and fog beside them.
void ReadLightAttributeFields(FbxFieldContainer& pContainer, FbxLight& pLight);

// "CameraId" and the camera names of "CameraIndexName", prefixes dropped.
void ReadCameraSwitcherIndices(FbxFieldContainer& pContainer, FbxObject& pSwitcher);

// Writes the "PrecompFileContent" of the block into the media folder
// (pExtractFolder when not empty) under the camera's two file names; does
// nothing when either name is empty or the field is missing.
void ExtractPrecompFile(FbxFieldContainer& pContainer, FbxCameraStereo& pCamera, const char* pExtractFolder);

// ---- writing

// "TypeFlags" with the object's type names, or "Null" for none.
void WriteTypeFlags(FbxFieldContainer& pContainer, const FbxObject* pObject);

// "TypeFlags" with the node's type names, "GeometryVersion" and the camera
// fields; false, and nothing written, for a camera on no node.
bool WriteCameraFields(FbxFieldContainer& pContainer, const FbxCamera& pCamera);

// "Version", the switcher's name, "CameraId", "CameraName" and the camera
// names under "CameraIndexName".
void WriteCameraSwitcherFields(FbxFieldContainer& pContainer, const FbxCameraSwitcher& pSwitcher);

// A light's fields: its kind travels in the property block.
void WriteLightFields(FbxFieldContainer& pContainer);

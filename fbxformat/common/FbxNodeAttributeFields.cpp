/*
 * Reads and writes the fields that lie beside a node attribute's property block, for limbs, nulls,
 * markers, cameras, lights and camera switchers. The readers look fields up by name in the current
 * block and store them through typed members or through properties found by name. What an absent
 * field does varies: some settings keep their present value, others fall back to a fixed default.
 * Field and block scopes decide where a lookup takes place, so the order in which they open, close
 * and rewind matters as much as the values read.
 */
#include "fbxformat/common/FbxNodeAttributeFields.h"

#include <utility>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxObject.h"
#include "kit/scene/FbxCameraStereo.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

// An object without the property is left as it is, so callers need not check its class first.
void SetDouble(FbxObject& pObject, const char* pName, double pValue) {
    FbxProperty property = pObject.FindProperty(pName);
    if (property.IsValid()) property.Set(pValue);
}

void SetDouble3(FbxObject& pObject, const char* pName, const double* pValues) {
    FbxProperty property = pObject.FindProperty(pName);
    if (property.IsValid()) property.Set(FbxDouble3(pValues[0], pValues[1], pValues[2]));
}

// Zeros are written when the object lacks the property, so the field itself is never left out.
void Double3Field(FbxFieldContainer& pContainer, const char* pName, const FbxObject& pObject, const char* pProperty) {
    double values[3] = {};
    const FbxProperty property = pObject.FindProperty(pProperty);
    if (property.IsValid()) property.Get(static_cast<void*>(values), eFbxDouble3);
    pContainer.WriteDoublesField(pName, values, 3);
}

bool BoolOf(const FbxObject& pObject, const char* pProperty, bool pDefault) {
    bool value = pDefault;
    const FbxProperty property = pObject.FindProperty(pProperty);
    if (property.IsValid()) property.Get(&value, eFbxBool);
    return value;
}

// The version of the switcher fields, and the number older readers
// expected in "CameraName".
constexpr int kCameraSwitcherVersion = 101;
constexpr int kCameraSwitcherNameField = 100;
// The geometry version older readers expected beside cameras and lights.
constexpr int kAttributeGeometryVersion = 124;
// Lights written before this version keep only their type and the cast
// flag.
constexpr int kLastLightVersionWithoutColorFields = 201;

}  // namespace

void ReadAttributeSizeFields(FbxFieldContainer& c, FbxObject& pAttribute, FbxSizeFields pKind) {
    const bool limb = pKind == FbxSizeFields::eLimb || pKind == FbxSizeFields::eLimbNode;
    // Declared without a name so that the search runs for limbs alone: the condition below skips
    // Find for the other kinds.
    FbxFieldReadScope limbLengthField(c);
    if (pKind == FbxSizeFields::eLimb && limbLengthField.Find("LimbLength")) {
        SetDouble(pAttribute, "LimbLength", c.NextDouble());
        // Closed by hand because the scope lives to the end of the function, while the fields
        // looked up next belong to the outer block.
        limbLengthField.Close();
    }
    // Declared out here so that the else branch can search with it as its condition and still have
    // the field open when it takes the value. A limb node's older size of 1.5 is stored as 150.
    FbxFieldReadScope olderSizeField(c);
    if (FbxFieldReadScope propertiesField{c, "Properties"}) {
        if (FbxBlockReadScope block{c}) {
            if (FbxFieldReadScope sizeField{c, "Size"}) {
                SetDouble(pAttribute, "Size", c.NextDouble());
            }
            FbxFieldReadScope colorField(c);
            if (limb && colorField.Find("Color")) {
                double color[3];
                c.NextDouble3(color);
                if (auto* skeleton = FbxCast<FbxSkeleton>(&pAttribute))
                    skeleton->SetLimbNodeColor(FbxColor(color[0], color[1], color[2]));
            }
        }
    } else if (pKind == FbxSizeFields::eLimbNode && olderSizeField.Find("Size")) {
        // Older limb nodes kept their size in hundredths.
        SetDouble(pAttribute, "Size", c.NextDouble() * 100.0);
    }
}

void ReadMarkerFields(FbxFieldContainer& c, FbxObject& pMarker, FbxMarkerForm pForm) {
    const bool fbx6 = pForm == FbxMarkerForm::eFbx6;
    auto* marker = FbxCast<FbxMarker>(&pMarker);
    FbxProperty colorProperty = pMarker.FindProperty("Color");
    // The present colour is the starting point, so a component the file leaves out keeps its value
    // when the colour is stored again below.
    const FbxDouble3 current = colorProperty.IsValid() ? colorProperty.Get<FbxDouble3>() : FbxDouble3(0, 0, 0);
    double color[3] = {current[0], current[1], current[2]};
    if (FbxFieldReadScope propertiesField{c, "Properties"}) {
        if (FbxBlockReadScope block{c}) {
            if (marker) {
                // The marker's own values are passed as defaults, so a missing field changes
                // nothing.
                marker->Look.Set(static_cast<FbxMarker::ELook>(c.ReadIntField("Look", marker->Look.Get())));
                marker->Size.Set(c.ReadDoubleField("Size", marker->Size.Get()));
            }
            // The same array is target and default: without the field it keeps the colour it
            // started with.
            c.ReadDouble3Field("Color", color, color);
            if (marker) {
                const FbxDouble3 pivot = marker->IKPivot.Get();
                double values[3] = {pivot[0], pivot[1], pivot[2]};
                c.ReadDouble3Field("IKPivot", values, values);
                marker->IKPivot.Set(FbxDouble3(values[0], values[1], values[2]));
                marker->ShowLabel.Set(c.ReadIntField("ShowLabel", marker->ShowLabel.Get() ? 1 : 0) != 0);
            }
        }
    } else {
        // The older form keeps the colour as the defaults of an animation
        // channel per component.
        for (;;) {
            // Each round opens another "Channel" of the block and the loop ends when none is
            // found. Channels with a name other than "Color" are passed over.
            const FbxFieldReadScope channelField(c, "Channel");
            if (!channelField) break;
            if (!(FbxObject::StripPrefix(c.NextString()) == "Color")) continue;
            if (FbxBlockReadScope block{c}) {
                const char* axes[3] = {"X", "Y", "Z"};
                for (int i = 0; i < 3; ++i) {
                    bool found = false;
                    while (!found) {
                        // In the FBX 6 form each component is a "Channel" told apart by its name,
                        // so the search goes on until the axis name matches. In the other form the
                        // field itself is called X, Y or Z, and the first hit is taken.
                        const FbxFieldReadScope axisField(c, fbx6 ? "Channel" : axes[i]);
                        if (!axisField) break;
                        found = !fbx6 || FbxObject::StripPrefix(c.NextString()) == axes[i];
                        if (found) {
                            if (FbxBlockReadScope block{c}) {
                                color[i] = c.ReadDoubleField("Default", color[i]);
                            }
                        }
                    }
                    // The search for one axis may have gone past the fields of the next, so each
                    // axis starts again from the top of the block.
                    c.RewindBlock();
                }
            }
            // FBX 7 stops after its first "Color" channel. FBX 6 goes on, so a later "Color"
            // channel overwrites the components it holds.
            if (!fbx6) break;
        }
        // The channel search has moved through the block, and the IK fields below are looked up in
        // that same block.
        c.RewindBlock();
    }
    if (colorProperty.IsValid()) colorProperty.Set(FbxDouble3(color[0], color[1], color[2]));
    // From here on the fields and properties concern IK effectors alone; the look and colour above
    // are already stored for other markers.
    if (!marker || marker->GetMarkerType() != FbxMarker::eEffectorIK) return;
    marker->SetDefaultIKReachTranslation(c.ReadDoubleField("IKReachTranslation", 0));
    marker->SetDefaultIKReachRotation(c.ReadDoubleField("IKReachRotation", 0));
    if (!fbx6) {
        marker->SetDefaultIKPull(c.ReadDoubleField("IKPull", 0));
        marker->SetDefaultIKPullHips(c.ReadDoubleField("IKPullHips", 0));
    }
    const std::pair<const char*, const FbxDataType*> ikProperties[] = {
        {"IK Reach Translation", &FbxIKReachTranslationDT},
        {"IK Reach Rotation", &FbxIKReachRotationDT},
        {"IK Pull", &FbxDoubleDT},
        {"IK Pull Hips", &FbxDoubleDT},
    };
    // The reach properties must stay first in the table: FBX 6 takes the first two entries, FBX 7
    // all four.
    for (int i = 0; i < (fbx6 ? 2 : 4); ++i) {
        const auto& [name, type] = ikProperties[i];
        // A property that is already there keeps its type, value and flags.
        if (pMarker.FindProperty(name).IsValid()) continue;
        FbxProperty created = FbxProperty::Create(&pMarker, *type, name, "");
        if (created.IsValid()) created.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
    }
}

void ReadCameraFields(FbxFieldContainer& c, FbxObject& pCamera) {
    c.ReadIntField("Version", 0);
    ReadCameraViewFields(c, pCamera);
}

void ReadCameraViewFields(FbxFieldContainer& c, FbxObject& pCamera) {
    // Field name first, property name second: "Up" goes to "UpVector" and "LookAt" to
    // "InterestPosition". An absent vector leaves its property alone, whereas the display fields
    // further down are reset to fixed defaults.
    const std::pair<const char*, const char*> vectors[] = {
        {"Position", "Position"}, {"Up", "UpVector"}, {"LookAt", "InterestPosition"}};
    for (const auto& [field, property] : vectors) {
        const FbxFieldReadScope vectorField(c, field);
        if (!vectorField) continue;
        double values[3];
        c.NextDouble3(values);
        SetDouble3(pCamera, property, values);
    }
    FbxProperty showInfo = pCamera.FindProperty("ShowInfoOnMoving");
    if (showInfo.IsValid()) showInfo.Set(c.ReadBoolField("ShowInfoOnMoving", true));
    FbxProperty showAudio = pCamera.FindProperty("ShowAudio");
    if (showAudio.IsValid()) showAudio.Set(c.ReadBoolField("ShowAudio", false));
    const double green[3] = {0, 1, 0};
    double audioColor[3];
    // Without the field the audio colour becomes green, whatever the camera held before.
    c.ReadDouble3Field("AudioColor", audioColor, green);
    SetDouble3(pCamera, "AudioColor", audioColor);
    SetDouble(pCamera, "OrthoZoom", c.ReadDoubleField("CameraOrthoZoom", 1.0));
}

void ReadLightAttributeFields(FbxFieldContainer& c, FbxLight& pLight) {
    // An absent version counts as 0, so such a light gets just its type and cast flag. Version 201
    // is treated the same way, and 202 is the first to read the rest.
    if (c.ReadIntField("LightTypeVersion", 0) > kLastLightVersionWithoutColorFields) {
        if (FbxFieldReadScope colorField{c, "Color"}) {
            double color[3];
            c.NextDouble3(color);
            pLight.Color.Set(FbxDouble3(color[0], color[1], color[2]));
        }
        // Unlike the colour, these three are set even when their field is missing, and then become
        // 0.
        pLight.Intensity.Set(c.ReadDoubleField("Intensity", 0.0));
        pLight.OuterAngle.Set(c.ReadDoubleField("ConeAngle", 0.0));
        pLight.Fog.Set(c.ReadDoubleField("Fog", 0.0));
    }
    pLight.LightType.Set(static_cast<FbxLight::EType>(c.ReadIntField("LightType", 0)));
    pLight.CastLight.Set(c.ReadBoolField("CastLight", true));
}

void ReadCameraSwitcherIndices(FbxFieldContainer& c, FbxObject& pSwitcher) {
    auto* switcher = FbxCast<FbxCameraSwitcher>(&pSwitcher);
    const int cameraId = c.ReadIntField("CameraId", 0);
    if (!switcher) return;
    switcher->SetCameraIndexProperty(cameraId);
    // The file's names replace the old ones, so a block without "CameraIndexName" leaves the
    // switcher with an empty list.
    switcher->RemoveAllCameraNames();
    if (FbxFieldReadScope cameraIndexNameField{c, "CameraIndexName"}) {
        const int count = c.GetValueCount();
        for (int i = 0; i < count; ++i) switcher->AppendCameraName(FbxObject::StripPrefix(c.NextString()));
    }
}

void ExtractPrecompFile(FbxFieldContainer& c, FbxCameraStereo& pCamera, const char* pExtractFolder) {
    FbxString fileName = pCamera.PrecompFileName.Get();
    FbxString relativeName = pCamera.RelativePrecompFileName.Get();
    // The extraction below needs both names, so the check comes before the content field is
    // opened.
    if (fileName.IsEmpty() || relativeName.IsEmpty()) return;
    const FbxFieldReadScope contentField(c, "PrecompFileContent");
    if (!contentField) return;
    // An empty folder text is passed on as null, the same as no folder at all.
    const char* folder = c.GetMediaFolder(true, pExtractFolder && *pExtractFolder ? pExtractFolder : nullptr);
    c.ExtractEmbeddedFile(fileName, relativeName, folder, nullptr);
}

void WriteTypeFlags(FbxFieldContainer& c, const FbxObject* pObject) {
    FbxFieldWriteScope typeFlagsField(c, "TypeFlags");
    if (!pObject) {
        c.PutString("Null");
    } else {
        const FbxArray<FbxString> names = pObject->TypeNameList();
        for (int i = 0; i < names.GetCount(); ++i) c.PutString(names[i].Buffer());
    }
}

bool WriteCameraFields(FbxFieldContainer& c, const FbxCamera& pCamera) {
    const FbxNode* node = pCamera.GetNode();
    // Checked before the first field goes out, so a false result leaves no half-written camera
    // behind.
    if (!node) return false;
    WriteTypeFlags(c, node);
    c.WriteIntField("GeometryVersion", kAttributeGeometryVersion);
    Double3Field(c, "Position", pCamera, "Position");
    Double3Field(c, "Up", pCamera, "UpVector");
    Double3Field(c, "LookAt", pCamera, "InterestPosition");
    c.WriteIntField("ShowInfoOnMoving", BoolOf(pCamera, "ShowInfoOnMoving", true) ? 1 : 0);
    c.WriteIntField("ShowAudio", BoolOf(pCamera, "ShowAudio", false) ? 1 : 0);
    Double3Field(c, "AudioColor", pCamera, "AudioColor");
    // The 1 stands when the camera lacks the property; ReadCameraViewFields assumes the same value
    // for an absent field. The two flags above share their defaults with the reader in the same
    // way.
    double zoom = 1.0;
    const FbxProperty orthoZoom = pCamera.FindProperty("OrthoZoom");
    if (orthoZoom.IsValid()) orthoZoom.Get(&zoom, eFbxDouble);
    c.WriteDoubleField("CameraOrthoZoom", zoom);
    return true;
}

void WriteCameraSwitcherFields(FbxFieldContainer& c, const FbxCameraSwitcher& pSwitcher) {
    c.WriteIntField("Version", kCameraSwitcherVersion);
    // The name is fixed text and "CameraName" below a fixed number; the switcher itself supplies
    // the camera index and the list of names.
    c.WriteStringField("Name", "Model::Camera Switcher");
    c.WriteIntField("CameraId", pSwitcher.GetCameraIndexProperty());
    c.WriteIntField("CameraName", kCameraSwitcherNameField);
    FbxFieldWriteScope cameraIndexNameField(c, "CameraIndexName");
    for (int i = 0; i < pSwitcher.CameraNameCount(); ++i) c.PutString(pSwitcher.CameraNameAt(i));
}

void WriteLightFields(FbxFieldContainer& c) {
    {
        // The braces around this scope end "TypeFlags" before "GeometryVersion" is written, which
        // keeps the two side by side in the block.
        FbxFieldWriteScope typeFlagsField(c, "TypeFlags");
        c.PutString("Light");
    }
    c.WriteIntField("GeometryVersion", kAttributeGeometryVersion);
}

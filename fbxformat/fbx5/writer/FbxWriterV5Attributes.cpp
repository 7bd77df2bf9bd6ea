// Node attributes in FBX 5 model blocks: "Type", "TypeFlags" and the fields
// each kind keeps beside the model's. Every kind the reader cannot take
// back goes out as a null.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5Cameras.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxOpticalReference.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

// Read with a default of true. When this option is off, EmitNodeAttribute() writes meshes, NURBS
// surfaces and patches as nulls; its other cases do not look at it.
constexpr const char* kModelOption = "Export|AdvOptGrp|Fbx|Model";
// Versions of the attribute blocks older readers expect.
constexpr int kPropertiesVersion = 100;
constexpr int kLightGeometryVersion = 123;
constexpr int kLightTypeVersion = 202;
constexpr int kSwitcherVersion = 100;
constexpr int kSwitcherNameField = 100;
// Stands in for the size when EmitNull() gets no FbxNull: a node without an attribute, a kind this
// form cannot hold, or geometry switched off by the option.
constexpr double kNodeWithoutAttributeSize = 100.0;

// A null pType leaves the "Type" field out and writes the flags alone. The flags are values of one
// "TypeFlags" field, so a skeleton root gives a single field with three strings. The field closes
// on return, so what the caller writes next stands beside it.
void WriteTypeAndFlags(FbxFieldContainer& c, const char* pType, std::initializer_list<const char*> pFlags) {
    if (pType) c.WriteStringField("Type", pType);
    FbxFieldWriteScope typeFlagsField(c, "TypeFlags");
    for (const char* flag : pFlags) c.PutString(flag);
}

// The "Properties" block, its version first; it ends with the scope.
class PropertiesScope {
public:
    explicit PropertiesScope(FbxFieldContainer& c) : mField(c, "Properties"), mBlock(c) {
        c.WriteIntField("Version", kPropertiesVersion);
    }

private:
    // The order of these two members matters. The field is opened before its block, and
    // destruction runs the other way, so the block is closed before the field that holds it.
    FbxFieldWriteScope mField;
    FbxBlockWriteScope mBlock;
};

void WriteColor(FbxFieldContainer& c, const char* pName, const FbxDouble3& pColor) {
    const double values[3] = {pColor[0], pColor[1], pColor[2]};
    c.WriteDoublesField(pName, values, 3);
}

// Only red, green and blue are taken, since WriteColor() writes three values; the alpha of the
// limb colour is dropped.
FbxDouble3 LimbColor(const FbxSkeleton& pSkeleton) {
    const FbxColor color = pSkeleton.GetLimbNodeColor();
    return FbxDouble3(color.mRed, color.mGreen, color.mBlue);
}

const char* MarkerTypeName(FbxMarker::EType pType) {
    switch (pType) {
        case FbxMarker::eStandard: return "Marker";
        case FbxMarker::eOptical: return "OpticalMarker";
        case FbxMarker::eEffectorIK: return "IKEffector";
        case FbxMarker::eEffectorFK: return "FKEffector";
    }
    // Reached for a type outside the four above. WriteTypeAndFlags() then skips the "Type" field.
    return nullptr;
}

}  // namespace

bool FbxWriterV5::EmitNodeAttribute(FbxNode& pNode) {
    FbxNodeAttribute* attribute = pNode.GetNodeAttribute();
    // A node without an attribute still needs a "Type" in its block, so it is written as a null of
    // the default size.
    if (!attribute) return EmitNull(nullptr);
    // Read once, ahead of the switch, for the three geometry kinds that depend on it.
    const bool withGeometry = ReadOption(kModelOption, true);
    switch (attribute->GetAttributeType()) {
        case FbxNodeAttribute::eNull: EmitNull(pNode.GetNull()); break;
        case FbxNodeAttribute::eMarker: EmitMarker(pNode); break;
        case FbxNodeAttribute::eSkeleton: EmitSkeleton(static_cast<FbxSkeleton&>(*attribute)); break;
        case FbxNodeAttribute::eCamera: EmitCamera(static_cast<FbxCamera&>(*attribute), false); break;
        case FbxNodeAttribute::eCameraSwitcher: EmitCameraSwitcher(static_cast<FbxCameraSwitcher&>(*attribute)); break;
        case FbxNodeAttribute::eLight: EmitLight(static_cast<FbxLight&>(*attribute)); break;
        case FbxNodeAttribute::eOpticalReference:
            EmitOpticalMarker(static_cast<FbxOpticalReference&>(*attribute));
            break;
        case FbxNodeAttribute::eMesh:
            if (withGeometry) EmitMesh(static_cast<FbxMesh&>(*attribute));
            else EmitNull(nullptr);
            break;
        case FbxNodeAttribute::eNurbs:
            if (withGeometry) EmitNurb(static_cast<FbxNurbs&>(*attribute));
            else EmitNull(nullptr);
            break;
        case FbxNodeAttribute::ePatch:
            if (withGeometry) EmitPatch(static_cast<FbxPatch&>(*attribute));
            else EmitNull(nullptr);
            break;
        // A block without "Type" would read back as a mesh: every kind this
        // form cannot hold goes out as a null.
        default: EmitNull(nullptr); break;
    }
    return true;
}

bool FbxWriterV5::EmitNull(FbxNull* pNull) {
    FbxFieldContainer& c = *Active();
    WriteTypeAndFlags(c, "Null", {"Null"});
    const PropertiesScope properties(c);
    // A real null keeps its own size. Every other caller passes nullptr and gets 100.
    c.WriteDoubleField("Size", pNull ? pNull->Size.Get() : kNodeWithoutAttributeSize);
    return true;
}

bool FbxWriterV5::EmitMarker(FbxNode& pNode) {
    FbxMarker* marker = pNode.GetMarker();
    // The fields come from the marker itself, so a node without one gets nothing written.
    if (!marker) return true;
    FbxFieldContainer& c = *Active();
    WriteTypeAndFlags(c, MarkerTypeName(marker->GetMarkerType()), {"Marker"});
    // Read once because the colour goes out twice: in the "Properties" block and again as channel
    // defaults at the end.
    const FbxDouble3 color = marker->Color.Get();
    {
        // The inner scope closes "Properties" here, so that the reach fields and the colour
        // channel below land in the model's block and not inside the properties.
        const PropertiesScope properties(c);
        c.WriteIntField("Look", marker->Look.Get());
        c.WriteDoubleField("Size", marker->Size.Get());
        WriteColor(c, "Color", color);
        c.WriteIntField("ShowLabel", marker->ShowLabel.Get() ? 1 : 0);
    }
    // Only IK effectors carry reach values; an FK effector or a plain marker goes straight on to
    // the colour channel.
    if (marker->GetMarkerType() == FbxMarker::eEffectorIK) {
        // An animated reach travels in the takes; its default would only
        // shadow the curve. The reach properties live on the marker.
        auto animated = [&](const char* pType) {
            // Both objects are asked, because an animated property of that type on either the node
            // or its marker is enough to hold back the default.
            return HasAnimatedPropertyOfType(pNode, pType) || HasAnimatedPropertyOfType(*marker, pType);
        };
        if (!animated("IK Reach Translation"))
            c.WriteDoubleField("IKReachTranslation", marker->GetDefaultIKReachTranslation());
        if (!animated("IK Reach Rotation"))
            c.WriteDoubleField("IKReachRotation", marker->GetDefaultIKReachRotation());
    }
    // The colour again, as the defaults of a channel per component.
    FbxFieldWriteScope channelField(c, "Channel");
    // The name goes in before the block opens, giving an outer "Channel" called "Color" with three
    // channels nested in it.
    c.PutString("Color");
    FbxBlockWriteScope channelBlock(c);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        // These scopes end with each pass, which makes X, Y and Z siblings. A colour of (1, 0.5,
        // 0) gives the defaults X 1, Y 0.5 and Z 0.
        FbxFieldWriteScope channelField(c, "Channel");
        c.PutString(axes[i]);
        FbxBlockWriteScope channelBlock(c);
        c.WriteDoubleField("Default", color[i]);
    }
    return true;
}

bool FbxWriterV5::EmitSkeleton(FbxSkeleton& pSkeleton) {
    FbxFieldContainer& c = *Active();
    // Roots and effectors return from here with a block of their own that holds no colour. Limbs
    // and limb nodes fall through to the shared "Properties" block with size and colour.
    switch (pSkeleton.GetSkeletonType()) {
        case FbxSkeleton::eRoot:
        case FbxSkeleton::eEffector: return EmitSkeletonRoot(pSkeleton);
        case FbxSkeleton::eLimb:
            WriteTypeAndFlags(c, "Limb", {"Skeleton"});
            // The length belongs beside the type and not in "Properties", so it must be written
            // before that scope opens. A limb node has no such field.
            c.WriteDoubleField("LimbLength", pSkeleton.LimbLength.Get());
            break;
        case FbxSkeleton::eLimbNode: WriteTypeAndFlags(c, "LimbNode", {"Skeleton"}); break;
        // An unknown skeleton type is refused before anything is written.
        default: return false;
    }
    const PropertiesScope properties(c);
    c.WriteDoubleField("Size", pSkeleton.Size.Get());
    WriteColor(c, "Color", LimbColor(pSkeleton));
    return true;
}

bool FbxWriterV5::EmitSkeletonRoot(FbxSkeleton& pSkeleton) {
    FbxFieldContainer& c = *Active();
    // An effector keeps its own type word, which reads back as an effector.
    const bool effector = pSkeleton.GetSkeletonType() == FbxSkeleton::eEffector;
    // All three flags are written for roots and effectors alike; only the type word tells them
    // apart.
    WriteTypeAndFlags(c, effector ? "Effector" : "Root", {"Null", "Skeleton", "Root"});
    const PropertiesScope properties(c);
    c.WriteDoubleField("Size", pSkeleton.Size.Get());
    return true;
}

bool FbxWriterV5::EmitCamera(FbxCamera& pCamera, bool pWithoutType) {
    WriteCameraFieldsV5(*Active(), pCamera, pWithoutType);
    return true;
}

bool FbxWriterV5::EmitCameraSwitcher(FbxCameraSwitcher& pSwitcher) {
    FbxFieldContainer& c = *Active();
    // The type word lets the block read back as a switcher rather than as a
    // mesh; its camera names travel in the top-level "Switcher" block.
    c.WriteStringField("Type", "CameraSwitcher");
    c.WriteStringField("AnimationMode", "Global");
    c.WriteIntField("Version", kSwitcherVersion);
    // A fixed word, not the name of the node or of the switcher object.
    c.WriteStringField("Name", "Camera Switcher");
    c.WriteIntField("CameraId", pSwitcher.GetCameraIndex());
    c.WriteIntField("CameraName", kSwitcherNameField);
    return true;
}

bool FbxWriterV5::EmitLight(FbxLight& pLight) {
    FbxFieldContainer& c = *Active();
    WriteTypeAndFlags(c, "Light", {"Light"});
    c.WriteIntField("GeometryVersion", kLightGeometryVersion);
    c.WriteIntField("LightTypeVersion", kLightTypeVersion);
    c.WriteIntField("LightType", pLight.LightType.Get());
    c.WriteIntField("CastLight", pLight.CastLight.Get() ? 1 : 0);
    WriteColor(c, "Color", pLight.Color.Get());
    c.WriteDoubleField("Intensity", pLight.Intensity.Get());
    // The cone is taken from the light's outer angle; no inner angle is written.
    c.WriteDoubleField("ConeAngle", pLight.OuterAngle.Get());
    c.WriteDoubleField("Fog", pLight.Fog.Get());
    return true;
}

// The reference is not read: the type and flag words are all that is kept of it, so the parameter
// has no name.
bool FbxWriterV5::EmitOpticalMarker(FbxOpticalReference&) {
    WriteTypeAndFlags(*Active(), "Optical", {"Marker"});
    return true;
}

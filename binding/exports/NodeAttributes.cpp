// Node attribute exports: the base class, nulls, markers, cameras, lights
// and skeletons.
#include "binding/Frame.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxLight.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxSkeleton.h"
#include "kit/shading/FbxTexture.h"

using namespace vx;

namespace {
using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;
using Attribute = Self<FbxNodeAttribute>;
using Null = Self<FbxNull>;
using Marker = Self<FbxMarker>;
using Camera = Self<FbxCamera>;
using Light = Self<FbxLight>;
using Skeleton = Self<FbxSkeleton>;
using Double = In<double>;
}  // namespace

// SWIG_0 creates under a manager and SWIG_1 under a container object; the expression is the same,
// and the type of a0 selects the Create overload. The macro is undefined after its last use below,
// so a class added later has to join the list before that point.
#define VX_CREATORS(Class)                                                             \
    VX_EXPORT(Class##_Create__SWIG_0, RHandle, Class::Create(a0, a1), pManager, Text); \
    VX_EXPORT(Class##_Create__SWIG_1, RHandle, Class::Create(a0, a1), pContainer, Text);
VX_CREATORS(FbxNodeAttribute)
VX_CREATORS(FbxNull)
VX_CREATORS(FbxMarker)
VX_CREATORS(FbxCamera)
VX_CREATORS(FbxLight)
VX_CREATORS(FbxSkeleton)
#undef VX_CREATORS

// Property members: the member's address inside the object.
#define VX_MEMBER(Class, Member) \
    VX_EXPORT(Class##_##Member##_get, RAddr<FbxProperty>, static_cast<FbxProperty*>(&a0->Member), Self<Class>);

// ---------------------------------------------------------------- base class

VX_EXPORT(FbxNodeAttribute_sColor_get, RText, FbxNodeAttribute::sColor);
// Statics belong to the class, so these exports have no object policy and can be called before any
// attribute exists. The color comes back as a plain struct of three doubles.
VX_EXPORT(FbxNodeAttribute_sDefaultColor_get, RPod<FbxDouble3>, FbxNodeAttribute::sDefaultColor);
VX_EXPORT(FbxNodeAttribute_GetAttributeType, R<FbxNodeAttribute::EType>, a0->GetAttributeType(), Attribute);
VX_EXPORT(FbxNodeAttribute_GetNodeCount, R<int32_t>, a0->GetNodeCount(), Attribute);
// The index goes to GetNode as it is, with no range test at this level. GetNodeCount tells the
// host how many nodes there are.
VX_EXPORT(FbxNodeAttribute_GetNode__SWIG_0, RHandle, a0->GetNode(a1), Attribute, In<int32_t>);
// Without an index the call asks for node 0, the same as GetNode(0) through the overload above.
VX_EXPORT(FbxNodeAttribute_GetNode__SWIG_1, RHandle, a0->GetNode(0), Attribute);
// The host receives a pointer into the attribute, not a property of its own. It stays usable only
// while the attribute lives and must not be freed separately. The cast in the macro turns the
// member's own type into the common FbxProperty base, so one return policy fits members of
// differing types.
VX_MEMBER(FbxNodeAttribute, Color)

// ---------------------------------------------------------------- null

VX_EXPORT(FbxNull_sSize_get, RText, FbxNull::sSize);
VX_EXPORT(FbxNull_sLook_get, RText, FbxNull::sLook);
VX_EXPORT(FbxNull_sDefaultSize_get, R<double>, FbxNull::sDefaultSize);
// Enum results in this group keep their enum type in the return policy, so it has to follow if the
// kit's type changes.
VX_EXPORT(FbxNull_sDefaultLook_get, R<FbxNull::ELook>, FbxNull::sDefaultLook);
VX_EXPORT(FbxNull_Reset, RVoid, a0->Reset(), Null);
// This reads the default through an object, while sDefaultSize above needs none.
VX_EXPORT(FbxNull_GetSizeDefaultValue, R<double>, a0->GetSizeDefaultValue(), Null);
VX_MEMBER(FbxNull, Size)
VX_MEMBER(FbxNull, Look)

// ---------------------------------------------------------------- marker

VX_EXPORT(FbxMarker_Reset, RVoid, a0->Reset(), Marker);
VX_EXPORT(FbxMarker_GetMarkerType, R<FbxMarker::EType>, a0->GetMarkerType(), Marker);
VX_EXPORT(FbxMarker_SetMarkerType, RVoid, a0->SetMarkerType(a1), Marker, In<FbxMarker::EType>);
// One name gives three exports: VX_MARKER_VALUE(IKPull) makes FbxMarker_GetDefaultIKPull,
// FbxMarker_SetDefaultIKPull and FbxMarker_GetIKPull. The first two carry a plain double. The
// third returns a property through RCopy, so unlike the VX_MEMBER exports it gives the host a
// separate property object and not an address inside the marker.
#define VX_MARKER_VALUE(Name)                                                                     \
    VX_EXPORT(FbxMarker_GetDefault##Name, R<double>, a0->GetDefault##Name(), Marker);              \
    VX_EXPORT(FbxMarker_SetDefault##Name, RVoid, a0->SetDefault##Name(a1), Marker, Double); \
    VX_EXPORT(FbxMarker_Get##Name, RCopy<FbxProperty>, a0->Get##Name(), Marker);
// Each name must exist in the kit with all three methods, GetDefault, SetDefault and Get; one
// missing method breaks the build.
VX_MARKER_VALUE(Occlusion)
VX_MARKER_VALUE(IKReachTranslation)
VX_MARKER_VALUE(IKReachRotation)
VX_MARKER_VALUE(IKPull)
VX_MARKER_VALUE(IKPullHips)
#undef VX_MARKER_VALUE
VX_MEMBER(FbxMarker, Look)
VX_MEMBER(FbxMarker, Size)
VX_MEMBER(FbxMarker, ShowLabel)
VX_MEMBER(FbxMarker, DrawLink)
VX_MEMBER(FbxMarker, IKPivot)

// ---------------------------------------------------------------- camera

VX_EXPORT(FbxCamera_SetAspect, RVoid, a0->SetAspect(a1, a2, a3), Camera, In<FbxCamera::EAspectRatioMode>, Double, Double);
VX_EXPORT(FbxCamera_GetAspectRatioMode, R<FbxCamera::EAspectRatioMode>, a0->GetAspectRatioMode(), Camera);
// The mode passes through as an enum and its read counterpart returns the same type, so a value
// read from one camera can be handed unchanged to another.
VX_EXPORT(FbxCamera_SetApertureMode, RVoid, a0->SetApertureMode(a1), Camera, In<FbxCamera::EApertureMode>);
VX_EXPORT(FbxCamera_GetApertureMode, R<FbxCamera::EApertureMode>, a0->GetApertureMode(), Camera);
// Each name becomes a Set and Get pair on plain doubles. VX_CAMERA_VALUE(NearPlane) gives
// FbxCamera_SetNearPlane and FbxCamera_GetNearPlane, which do not clash with
// FbxCamera_NearPlane_get, the property address exported further down.
#define VX_CAMERA_VALUE(Name)                                               \
    VX_EXPORT(FbxCamera_Set##Name, RVoid, a0->Set##Name(a1), Camera, Double); \
    VX_EXPORT(FbxCamera_Get##Name, R<double>, a0->Get##Name(), Camera);
VX_CAMERA_VALUE(ApertureWidth)
VX_CAMERA_VALUE(ApertureHeight)
VX_CAMERA_VALUE(NearPlane)
VX_CAMERA_VALUE(FarPlane)
#undef VX_CAMERA_VALUE
VX_EXPORT(FbxCamera_ComputeFocalLength, R<double>, a0->ComputeFocalLength(a1), Camera, Double);
VX_MEMBER(FbxCamera, AspectWidth)
VX_MEMBER(FbxCamera, AspectHeight)
VX_MEMBER(FbxCamera, GateFit)
VX_MEMBER(FbxCamera, FieldOfView)
VX_MEMBER(FbxCamera, FocalLength)
VX_MEMBER(FbxCamera, NearPlane)
VX_MEMBER(FbxCamera, FilmAspectRatio)
VX_MEMBER(FbxCamera, FilmOffsetX)
VX_MEMBER(FbxCamera, FilmOffsetY)
VX_MEMBER(FbxCamera, ProjectionType)
VX_MEMBER(FbxCamera, UseDepthOfField)
VX_MEMBER(FbxCamera, FocusDistance)

// ---------------------------------------------------------------- light

VX_EXPORT(FbxLight_SetShadowTexture, RVoid, a0->SetShadowTexture(a1), Light, Handle<FbxTexture>::As<"pTexture">);
// The texture travels as an object handle in both directions, so the host deals with the texture
// object itself and not with a copy of its settings.
VX_EXPORT(FbxLight_GetShadowTexture, RHandle, a0->GetShadowTexture(), Light);
// As with the other members, each light setting is reached through its property, and reading or
// changing a value happens on that property.
VX_MEMBER(FbxLight, LightType)
VX_MEMBER(FbxLight, CastLight)
VX_MEMBER(FbxLight, DrawVolumetricLight)
VX_MEMBER(FbxLight, DrawGroundProjection)
VX_MEMBER(FbxLight, DrawFrontFacingVolumetricLight)
VX_MEMBER(FbxLight, Color)
VX_MEMBER(FbxLight, Intensity)
VX_MEMBER(FbxLight, InnerAngle)
VX_MEMBER(FbxLight, OuterAngle)
VX_MEMBER(FbxLight, Fog)
VX_MEMBER(FbxLight, DecayType)
VX_MEMBER(FbxLight, DecayStart)
VX_MEMBER(FbxLight, FileName)
VX_MEMBER(FbxLight, EnableNearAttenuation)
VX_MEMBER(FbxLight, NearAttenuationStart)
VX_MEMBER(FbxLight, NearAttenuationEnd)
VX_MEMBER(FbxLight, EnableFarAttenuation)
VX_MEMBER(FbxLight, FarAttenuationStart)
VX_MEMBER(FbxLight, FarAttenuationEnd)
VX_MEMBER(FbxLight, CastShadows)
VX_MEMBER(FbxLight, ShadowColor)
VX_MEMBER(FbxLight, AreaLightShape)
VX_MEMBER(FbxLight, LeftBarnDoor)
VX_MEMBER(FbxLight, RightBarnDoor)
VX_MEMBER(FbxLight, TopBarnDoor)
VX_MEMBER(FbxLight, BottomBarnDoor)
VX_MEMBER(FbxLight, EnableBarnDoor)

// ---------------------------------------------------------------- skeleton

VX_EXPORT(FbxSkeleton_sDefaultLimbLength_get, R<double>, FbxSkeleton::sDefaultLimbLength);
// The two numeric defaults are plain doubles, while sLimbLength and sSize below are texts; the
// Default part of the name tells them apart.
VX_EXPORT(FbxSkeleton_sDefaultSize_get, R<double>, FbxSkeleton::sDefaultSize);
VX_EXPORT(FbxSkeleton_sLimbLength_get, RText, FbxSkeleton::sLimbLength);
VX_EXPORT(FbxSkeleton_sSize_get, RText, FbxSkeleton::sSize);
VX_EXPORT(FbxSkeleton_Reset, RVoid, a0->Reset(), Skeleton);
VX_EXPORT(FbxSkeleton_SetSkeletonType, RVoid, a0->SetSkeletonType(a1), Skeleton, In<FbxSkeleton::EType>);
VX_EXPORT(FbxSkeleton_GetSkeletonType, R<FbxSkeleton::EType>, a0->GetSkeletonType(), Skeleton);
// Reported separately from the type, because GetSkeletonType returns an EType in either case and
// cannot itself say whether one was set.
VX_EXPORT(FbxSkeleton_GetSkeletonTypeIsSet, RBool, a0->GetSkeletonTypeIsSet(), Skeleton);
VX_EXPORT(FbxSkeleton_GetSkeletonTypeDefaultValue, R<FbxSkeleton::EType>, a0->GetSkeletonTypeDefaultValue(), Skeleton);
VX_EXPORT(FbxSkeleton_GetLimbLengthDefaultValue, R<double>, a0->GetLimbLengthDefaultValue(), Skeleton);
VX_EXPORT(FbxSkeleton_GetLimbNodeSizeDefaultValue, R<double>, a0->GetLimbNodeSizeDefaultValue(), Skeleton);
// The color crosses by value as a plain struct. The setter returns a bool for the host to look at,
// whereas SetSkeletonType returns nothing.
VX_EXPORT(FbxSkeleton_SetLimbNodeColor, RBool, a0->SetLimbNodeColor(a1), Skeleton, Pod<FbxColor>);
VX_EXPORT(FbxSkeleton_GetLimbNodeColor, RPod<FbxColor>, a0->GetLimbNodeColor(), Skeleton);
// The limb color follows the pattern of the skeleton type: a current value, an is-set test and a
// default, each with its own export.
VX_EXPORT(FbxSkeleton_GetLimbNodeColorIsSet, RBool, a0->GetLimbNodeColorIsSet(), Skeleton);
VX_EXPORT(FbxSkeleton_GetLimbNodeColorDefaultValue, RPod<FbxColor>, a0->GetLimbNodeColorDefaultValue(), Skeleton);
VX_EXPORT(FbxSkeleton_IsSkeletonRoot, RBool, a0->IsSkeletonRoot(), Skeleton);
// These addresses lie inside the skeleton and share its lifetime. VX_MEMBER is undefined right
// after them, so further members belong above that line.
VX_MEMBER(FbxSkeleton, LimbLength)
VX_MEMBER(FbxSkeleton, Size)
#undef VX_MEMBER

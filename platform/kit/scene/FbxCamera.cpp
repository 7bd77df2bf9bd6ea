/*
 * Builds a camera's property set with its defaults and converts between angle of view and focal
 * length. The constructor first declares the properties by name on the object, then points the
 * typed members at them, so the setters and getters work on the same properties a lookup by name
 * finds. The aperture setters keep the film aspect ratio in step with the film size. The two
 * conversions read the aperture mode and film size, and return their result without storing it.
 */
#include "kit/scene/FbxCamera.h"

#include <cmath>

#include "kit/core/FbxPropertyDeclaration.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCamera, "NodeAttribute", "Camera", "NodeAttribute::")

namespace {
// The film size is kept in inches while focal lengths are in millimetres, so the conversions scale
// the aperture by this.
constexpr double kMillimetresPerInch = 25.4;
// The standard trigonometric functions work in radians; multiplying by this enters them and
// dividing by it returns to degrees.
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
}  // namespace

// Declaration must come before binding, because the members are filled by looking up the declared
// names. A new typed member needs a row in the property table and an entry in the binding list,
// with the same spelling in both.
FbxCamera::FbxCamera(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {
    const bool A = true, N = false;  // animatable or not
    // Each row gives name, data type, animatable flag and, where present, the default value in
    // braces. The lens defaults agree with each other: in vertical mode the 0.612 inch height is
    // 15.5448 mm, and a focal length of about 34.893 mm then gives about 25.115 degrees, the
    // FieldOfView default.
    FbxDeclareProperties(this, {
        {"Position", &FbxDouble3DT, A},
        {"UpVector", &FbxDouble3DT, A, {0, 1, 0}},
        {"InterestPosition", &FbxDouble3DT, A},
        {"Roll", &FbxRollDT, A},
        {"OpticalCenterX", &FbxOpticalCenterXDT, A},
        {"OpticalCenterY", &FbxOpticalCenterYDT, A},
        {"BackgroundColor", &FbxColor3DT, A, {0.63, 0.63, 0.63}},
        {"TurnTable", &FbxDoubleDT, A},
        {"DisplayTurnTableIcon", &FbxBoolDT, N},
        {"UseMotionBlur", &FbxBoolDT, N},
        {"UseRealTimeMotionBlur", &FbxBoolDT, N, {1}},
        {"Motion Blur Intensity", &FbxDoubleDT, A, {1}},
        {"AspectRatioMode", &FbxEnumDT, N},
        {"AspectWidth", &FbxDoubleDT, N, {320}},
        {"AspectHeight", &FbxDoubleDT, N, {200}},
        {"PixelAspectRatio", &FbxDoubleDT, N, {1}},
        {"FilmOffsetX", &FbxDoubleDT, A},
        {"FilmOffsetY", &FbxDoubleDT, A},
        {"FilmWidth", &FbxDoubleDT, N, {0.816}},
        {"FilmHeight", &FbxDoubleDT, N, {0.612}},
        {"FilmAspectRatio", &FbxDoubleDT, N, {0.816 / 0.612}},
        {"FilmSqueezeRatio", &FbxDoubleDT, N, {1}},
        {"FilmFormatIndex", &FbxEnumDT, N},
        {"PreScale", &FbxDoubleDT, A, {1}},
        {"FilmTranslateX", &FbxDoubleDT, A},
        {"FilmTranslateY", &FbxDoubleDT, A},
        {"FilmRollPivotX", &FbxDoubleDT, A},
        {"FilmRollPivotY", &FbxDoubleDT, A},
        {"FilmRollValue", &FbxDoubleDT, A},
        {"FilmRollOrder", &FbxEnumDT, N},
        {"ApertureMode", &FbxEnumDT, N, {eVertical}},
        {"GateFit", &FbxEnumDT, N},
        {"FieldOfView", &FbxFieldOfViewDT, A, {25.1149997711182}},
        {"FieldOfViewX", &FbxFieldOfViewXDT, A, {40}},
        {"FieldOfViewY", &FbxFieldOfViewYDT, A, {40}},
        {"FocalLength", &FbxDoubleDT, A, {34.8932762167263}},
        {"CameraFormat", &FbxEnumDT, N},
        {"UseFrameColor", &FbxBoolDT, N},
        {"FrameColor", &FbxColor3DT, N, {0.3, 0.3, 0.3}},
        {"ShowName", &FbxBoolDT, N, {1}},
        {"ShowInfoOnMoving", &FbxBoolDT, N, {1}},
        {"ShowGrid", &FbxBoolDT, N, {1}},
        {"ShowOpticalCenter", &FbxBoolDT, N},
        {"ShowAzimut", &FbxBoolDT, N, {1}},
        {"ShowTimeCode", &FbxBoolDT, N},
        {"ShowAudio", &FbxBoolDT, N},
        {"AudioColor", &FbxDouble3DT, N, {0, 1, 0}},
        {"NearPlane", &FbxDoubleDT, N, {10}},
        {"FarPlane", &FbxDoubleDT, N, {4000}},
        {"AutoComputeClipPanes", &FbxBoolDT, N},
        {"ViewCameraToLookAt", &FbxBoolDT, N, {1}},
        {"ViewFrustumNearFarPlane", &FbxBoolDT, N},
        {"ViewFrustumBackPlaneMode", &FbxEnumDT, N, {2}},
        {"BackPlaneDistance", &FbxDoubleDT, A, {4000}},
        {"BackPlaneDistanceMode", &FbxEnumDT, N, {1}},
        {"ViewFrustumFrontPlaneMode", &FbxEnumDT, N, {2}},
        {"FrontPlaneDistance", &FbxDoubleDT, A, {10}},
        {"FrontPlaneDistanceMode", &FbxEnumDT, N, {1}},
        {"LockMode", &FbxBoolDT, N},
        {"LockInterestNavigation", &FbxBoolDT, N},
        {"BackPlateFitImage", &FbxBoolDT, N},
        {"BackPlateCrop", &FbxBoolDT, N},
        {"BackPlateCenter", &FbxBoolDT, N, {1}},
        {"BackPlateKeepRatio", &FbxBoolDT, N, {1}},
        {"BackgroundAlphaTreshold", &FbxDoubleDT, N, {0.5}},
        {"ShowBackplate", &FbxBoolDT, N, {1}},
        {"BackPlaneOffsetX", &FbxDoubleDT, A},
        {"BackPlaneOffsetY", &FbxDoubleDT, A},
        {"BackPlaneRotation", &FbxDoubleDT, A},
        {"BackPlaneScaleX", &FbxDoubleDT, A, {1}},
        {"BackPlaneScaleY", &FbxDoubleDT, A, {1}},
        {"Background Texture", &FbxReferenceObjectDT, N},
        {"FrontPlateFitImage", &FbxBoolDT, N, {1}},
        {"FrontPlateCrop", &FbxBoolDT, N},
        {"FrontPlateCenter", &FbxBoolDT, N, {1}},
        {"FrontPlateKeepRatio", &FbxBoolDT, N, {1}},
        {"Foreground Opacity", &FbxDoubleDT, N, {1}},
        {"ShowFrontplate", &FbxBoolDT, N, {1}},
        {"FrontPlaneOffsetX", &FbxDoubleDT, A},
        {"FrontPlaneOffsetY", &FbxDoubleDT, A},
        {"FrontPlaneRotation", &FbxDoubleDT, A},
        {"FrontPlaneScaleX", &FbxDoubleDT, A, {1}},
        {"FrontPlaneScaleY", &FbxDoubleDT, A, {1}},
        {"Foreground Texture", &FbxReferenceObjectDT, N},
        {"DisplaySafeArea", &FbxBoolDT, N},
        {"DisplaySafeAreaOnRender", &FbxBoolDT, N},
        {"SafeAreaDisplayStyle", &FbxEnumDT, N, {1}},
        {"SafeAreaAspectRatio", &FbxDoubleDT, N, {0.816 / 0.612}},
        {"Use2DMagnifierZoom", &FbxBoolDT, N},
        {"2D Magnifier Zoom", &FbxDoubleDT, A, {100}},
        {"2D Magnifier X", &FbxDoubleDT, A, {50}},
        {"2D Magnifier Y", &FbxDoubleDT, A, {50}},
        {"CameraProjectionType", &FbxEnumDT, N},
        {"OrthoZoom", &FbxDoubleDT, N, {1}},
        {"UseRealTimeDOFAndAA", &FbxBoolDT, N},
        {"UseDepthOfField", &FbxBoolDT, N},
        {"FocusSource", &FbxEnumDT, N},
        {"FocusAngle", &FbxDoubleDT, N, {3.5}},
        {"FocusDistance", &FbxDoubleDT, N, {200}},
        {"UseAntialiasing", &FbxBoolDT, N},
        {"AntialiasingIntensity", &FbxDoubleDT, N, {0.77777}},
        {"AntialiasingMethod", &FbxEnumDT, N},
        {"UseAccumulationBuffer", &FbxBoolDT, N},
        {"FrameSamplingCount", &FbxIntDT, N, {7}},
        {"FrameSamplingType", &FbxEnumDT, N, {1}},
    });
    // The pointer is to the base property class so that members of different value types fit in
    // one array.
    struct Binding {
        FbxProperty* mMember;
        const char* mName;
    };
    // Only properties with a typed member appear here; others, such as CameraFormat and
    // FilmFormatIndex, are reached by name. ProjectionType is the one member whose property name
    // differs from its own.
    const Binding members[] = {
        {&Position, "Position"},
        {&UpVector, "UpVector"},
        {&InterestPosition, "InterestPosition"},
        {&Roll, "Roll"},
        {&AspectRatioMode, "AspectRatioMode"},
        {&AspectWidth, "AspectWidth"},
        {&AspectHeight, "AspectHeight"},
        {&PixelAspectRatio, "PixelAspectRatio"},
        {&FilmOffsetX, "FilmOffsetX"},
        {&FilmOffsetY, "FilmOffsetY"},
        {&FilmWidth, "FilmWidth"},
        {&FilmHeight, "FilmHeight"},
        {&FilmAspectRatio, "FilmAspectRatio"},
        {&FilmSqueezeRatio, "FilmSqueezeRatio"},
        {&ApertureMode, "ApertureMode"},
        {&GateFit, "GateFit"},
        {&FieldOfView, "FieldOfView"},
        {&FieldOfViewX, "FieldOfViewX"},
        {&FieldOfViewY, "FieldOfViewY"},
        {&FocalLength, "FocalLength"},
        {&NearPlane, "NearPlane"},
        {&FarPlane, "FarPlane"},
        {&ProjectionType, "CameraProjectionType"},
        {&OrthoZoom, "OrthoZoom"},
        {&UseDepthOfField, "UseDepthOfField"},
        {&FocusDistance, "FocusDistance"},
    };
    for (const Binding& binding : members) *binding.mMember = FindProperty(binding.mName);
}

// Stores the three values as given, with no range check; pixel ratio and film size stay untouched.
void FbxCamera::SetAspect(EAspectRatioMode pRatioMode, double pWidth, double pHeight) {
    AspectRatioMode.Set(pRatioMode);
    AspectWidth.Set(pWidth);
    AspectHeight.Set(pHeight);
}

// Field of view and focal length are not recomputed here.
void FbxCamera::SetApertureWidth(double pWidth) {
    FilmWidth.Set(pWidth);
    // A zero height would divide by zero, so the previous ratio stays in that case. With the
    // default height of 0.612, a width of 1.224 gives a ratio of 2.
    if (FilmHeight.Get() != 0.0) FilmAspectRatio.Set(pWidth / FilmHeight.Get());
}

void FbxCamera::SetApertureHeight(double pHeight) {
    FilmHeight.Set(pHeight);
    // The ratio is width over height, so here the new value is the divisor: the default width of
    // 0.816 with a height of 0.408 gives 2. A height of zero is stored but leaves the ratio as it
    // was.
    if (pHeight != 0.0) FilmAspectRatio.Set(FilmWidth.Get() / pHeight);
}

// Picks the film dimension, in inches, that both conversions measure the angle across. Sharing it
// keeps them inverses of each other as long as mode and film size do not change between the calls.
// Focal length mode falls to the width, as horizontal mode does.
double FbxCamera::KeptAperture() const {
    const EApertureMode mode = GetApertureMode();
    return mode == eVertical || mode == eHorizAndVert ? GetApertureHeight() : GetApertureWidth();
}

double FbxCamera::ComputeFocalLength(double pAngleOfView) const {
    // Written as a negated range test so that NaN is rejected too. The open bounds keep the
    // tangent positive and the divisor away from zero.
    if (!(pAngleOfView > 0.0 && pAngleOfView < 180.0)) return 0.0;
    // Half the aperture and the focal length are the legs of a right triangle whose angle is half
    // the angle of view. For 90 degrees on a height of 0.612 inches, the tangent of 45 degrees is
    // 1, giving 15.5448 / 2 = 7.7724 mm.
    return KeptAperture() * kMillimetresPerInch / (2.0 * std::tan(pAngleOfView * 0.5 * kDegreesToRadians));
}

double FbxCamera::ComputeFieldOfView(double pFocalLength) const {
    // The negated test also turns NaN away, and zero never reaches the division.
    if (!(pFocalLength > 0.0)) return 0.0;
    // Solves the same triangle for the angle: 7.7724 mm on a 15.5448 mm aperture gives an
    // arctangent of 1, which is 45 degrees, doubled to 90.
    return 2.0 * std::atan(KeptAperture() * kMillimetresPerInch / (2.0 * pFocalLength)) / kDegreesToRadians;
}

// A camera: projection, film aperture (in inches), aspect, field of view and
// focal length, clip planes and the rest of what files carry for cameras.
#pragma once

#include "kit/scene/FbxNodeAttribute.h"

class FbxCamera : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxCamera, FbxNodeAttribute)
public:
    enum EProjectionType { ePerspective = 0, eOrthogonal = 1 };
    enum EGateFit { eFitNone, eFitVertical, eFitHorizontal, eFitFill, eFitOverscan, eFitStretch };
    // Which field of view the camera keeps: both, the horizontal one, the
    // vertical one, or the focal length.
    enum EApertureMode { eHorizAndVert = 0, eHorizontal = 1, eVertical = 2, eFocalLength = 3 };
    enum EAspectRatioMode { eWindowSize, eFixedRatio, eFixedResolution, eFixedWidth, eFixedHeight };
    // Resolution formats ("CameraFormat").
    enum EFormat {
        eCustomFormat, eD1NTSC, eNTSC, ePAL, eD1PAL, eHD, e640x480, e320x200, e320x240, e128x128, eFullscreen
    };
    // Film formats ("FilmFormatIndex").
    enum EApertureFormat {
        eCustomAperture, e16mmTheatrical, eSuper16mm, e35mmAcademy, e35mmTVProjection, e35mmFullAperture,
        e35mm185Projection, e35mmAnamorphic, e70mmProjection, eVistaVision, eDynaVision, eIMAX
    };

    FbxNodeAttribute::EType GetAttributeType() const override { return FbxNodeAttribute::eCamera; }

    void SetAspect(EAspectRatioMode pRatioMode, double pWidth, double pHeight);
    EAspectRatioMode GetAspectRatioMode() const { return AspectRatioMode.Get(); }

    void SetApertureMode(EApertureMode pMode) { ApertureMode.Set(pMode); }
    EApertureMode GetApertureMode() const { return ApertureMode.Get(); }
    // Film aperture in inches; the film aspect ratio follows.
    void SetApertureWidth(double pWidth);
    double GetApertureWidth() const { return FilmWidth.Get(); }
    void SetApertureHeight(double pHeight);
    double GetApertureHeight() const { return FilmHeight.Get(); }

    // The format codes are stored as they come; they do not resize the
    // aspect or the film, whose own values a file carries beside them.
    void SetFormat(EFormat pFormat) { FindProperty("CameraFormat").Set(static_cast<int>(pFormat)); }
    EFormat GetFormat() const { return static_cast<EFormat>(FindProperty("CameraFormat").Get<int>()); }
    void SetApertureFormat(EApertureFormat pFormat) { FindProperty("FilmFormatIndex").Set(static_cast<int>(pFormat)); }
    EApertureFormat GetApertureFormat() const {
        return static_cast<EApertureFormat>(FindProperty("FilmFormatIndex").Get<int>());
    }
    void SetPixelRatio(double pRatio) { PixelAspectRatio.Set(pRatio); }
    double GetPixelRatio() const { return PixelAspectRatio.Get(); }
    void SetSqueezeRatio(double pRatio) { FilmSqueezeRatio.Set(pRatio); }
    double GetSqueezeRatio() const { return FilmSqueezeRatio.Get(); }
    // The background picture of older files, by file and by media name;
    // newer files connect a texture to "Background Texture" instead.
    void SetBackgroundFileName(const char* pFileName) { mBackgroundFileName = pFileName ? pFileName : ""; }
    const char* BackgroundFileName() const { return mBackgroundFileName.Buffer(); }
    void SetBackgroundMediaName(const char* pMediaName) { mBackgroundMediaName = pMediaName ? pMediaName : ""; }
    const char* BackgroundMediaName() const { return mBackgroundMediaName.Buffer(); }
    // The same for the picture in front of the view.
    void SetForegroundFileName(const char* pFileName) { mForegroundFileName = pFileName ? pFileName : ""; }
    const char* ForegroundFileName() const { return mForegroundFileName.Buffer(); }
    void SetForegroundMediaName(const char* pMediaName) { mForegroundMediaName = pMediaName ? pMediaName : ""; }
    const char* ForegroundMediaName() const { return mForegroundMediaName.Buffer(); }

    void SetNearPlane(double pDistance) { NearPlane.Set(pDistance); }
    double GetNearPlane() const { return NearPlane.Get(); }
    void SetFarPlane(double pDistance) { FarPlane.Set(pDistance); }
    double GetFarPlane() const { return FarPlane.Get(); }

    // The focal length in millimetres that gives this angle of view (degrees)
    // on the aperture the aperture mode keeps: the height in vertical and
    // both-axes mode, else the width. 0 for an angle outside (0, 180).
    double ComputeFocalLength(double pAngleOfView) const;
    // The inverse: the angle of view of a focal length (0 for a focal
    // length that is not positive).
    double ComputeFieldOfView(double pFocalLength) const;

    FbxPropertyT<FbxDouble3> Position, UpVector, InterestPosition;
    FbxPropertyT<FbxDouble> Roll;
    FbxPropertyT<EAspectRatioMode> AspectRatioMode;
    FbxPropertyT<FbxDouble> AspectWidth, AspectHeight, PixelAspectRatio;
    FbxPropertyT<FbxDouble> FilmOffsetX, FilmOffsetY, FilmWidth, FilmHeight, FilmAspectRatio, FilmSqueezeRatio;
    FbxPropertyT<EApertureMode> ApertureMode;
    FbxPropertyT<EGateFit> GateFit;
    FbxPropertyT<FbxDouble> FieldOfView, FieldOfViewX, FieldOfViewY, FocalLength;
    FbxPropertyT<FbxDouble> NearPlane, FarPlane;
    FbxPropertyT<EProjectionType> ProjectionType;
    FbxPropertyT<FbxDouble> OrthoZoom;
    FbxPropertyT<FbxBool> UseDepthOfField;
    FbxPropertyT<FbxDouble> FocusDistance;

private:
    double KeptAperture() const;

    FbxString mBackgroundFileName, mBackgroundMediaName;
    FbxString mForegroundFileName, mForegroundMediaName;
};

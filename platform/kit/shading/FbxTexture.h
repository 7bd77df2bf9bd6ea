// Textures: how an image is placed on a surface (mapping, wrapping,
// blending, cropping, UV placement), and file textures that name the image.
#pragma once

#include "kit/core/FbxObject.h"
#include "kit/math/FbxVector4.h"

class FbxTexture : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxTexture, FbxObject)
public:
    enum EUnifiedMappingType { eUMT_UV = 0, eUMT_XY, eUMT_YZ, eUMT_XZ, eUMT_SPHERICAL, eUMT_CYLINDRICAL, eUMT_ENVIRONMENT,
                               eUMT_PROJECTION, eUMT_BOX, eUMT_FACE, eUMT_NO_MAPPING, eUMT_DEPTH };
    enum ETextureUse6 { eTEXTURE_USE_6_STANDARD = 0 };
    enum EWrapMode : int { eRepeat = 0, eClamp = 1 };
    // Blend modes of textures and of layered-texture entries, codes as files
    // store them; eBlendModeCount ends the table.
    enum EBlendMode : int {
        eTranslucent = 0, eAdditive = 1, eModulate = 2, eModulate2 = 3, eOver = 4, eNormal = 5, eDissolve = 6,
        eDarken = 7, eColorBurn = 8, eLinearBurn = 9, eDarkerColor = 10, eLighten = 11, eScreen = 12,
        eColorDodge = 13, eLinearDodge = 14, eLighterColor = 15, eSoftLight = 16, eHardLight = 17,
        eVividLight = 18, eLinearLight = 19, ePinLight = 20, eHardMix = 21, eDifference = 22, eExclusion = 23,
        eSubtract = 24, eDivide = 25, eHue = 26, eSaturation = 27, eColor = 28, eLuminosity = 29, eOverlay = 30,
        eBlendModeCount = 31
    };
    // The name files use for a blend-mode code ("Screen\t" and "Hardlight\t"
    // end in a tab), "MaxBlend" for the count; null for any other code.
    static const char* BlendModeName(int pMode);
    // The code of an exactly matching name, or -1.
    static int BlendModeFromName(const char* pName);
    enum ETextureUse : int { eStandard = 0, eShadowMap, eLightMap, eSphericalReflectionMap, eSphereReflectionMap,
                             eBumpNormalMap };
    enum EAlphaSource : int { eNone = 0, eRGBIntensity = 1, eBlack = 2 };
    enum EMappingType : int { eNull = 0, ePlanar, eSpherical, eCylindrical, eBox, eFace, eUV, eEnvironment };
    enum EPlanarMappingNormal : int { ePlanarNormalX = 0, ePlanarNormalY, ePlanarNormalZ };

    FbxPropertyT<ETextureUse> TextureTypeUse;
    FbxPropertyDouble Alpha;
    FbxPropertyT<EMappingType> CurrentMappingType;
    FbxPropertyT<EWrapMode> WrapModeU;
    FbxPropertyT<EWrapMode> WrapModeV;
    FbxPropertyBool UVSwap;
    FbxPropertyBool PremultiplyAlpha;
    FbxPropertyDouble3 Translation;
    FbxPropertyDouble3 Rotation;
    FbxPropertyDouble3 Scaling;
    FbxPropertyDouble3 RotationPivot;
    FbxPropertyDouble3 ScalingPivot;
    FbxPropertyT<EBlendMode> CurrentTextureBlendMode;
    FbxPropertyString UVSet;

    static const char* sVectorSpace;
    static const char* sVectorSpaceWorld;
    static const char* sVectorSpaceObject;
    static const char* sVectorSpaceTangent;
    static const char* sVectorEncoding;
    static const char* sVectorEncodingFP;
    static const char* sVectorEncodingSE;

    // Back to the values of a new texture.
    virtual void Reset();

    EAlphaSource GetAlphaSource() const { return mAlphaSource; }
    void SetAlphaSource(EAlphaSource pSource) { mAlphaSource = pSource; }
    EBlendMode GetBlendMode() const { return CurrentTextureBlendMode.Get(); }
    void SetBlendMode(EBlendMode pMode) { CurrentTextureBlendMode.Set(pMode); }

    int GetCroppingLeft() const { return mCropping[0]; }
    int GetCroppingTop() const { return mCropping[1]; }
    int GetCroppingRight() const { return mCropping[2]; }
    int GetCroppingBottom() const { return mCropping[3]; }
    void SetCropping(int pLeft, int pTop, int pRight, int pBottom);

    double GetDefaultAlpha() const { return Alpha.Get(); }
    // Kept in [0, 1].
    void SetDefaultAlpha(double pAlpha);

    EMappingType GetMappingType() const { return CurrentMappingType.Get(); }
    void SetMappingType(EMappingType pType) { CurrentMappingType.Set(pType); }
    EPlanarMappingNormal GetPlanarMappingNormal() const { return mPlanarMappingNormal; }
    void SetPlanarMappingNormal(EPlanarMappingNormal pNormal) { mPlanarMappingNormal = pNormal; }
    bool GetPremultiplyAlpha() const { return PremultiplyAlpha.Get(); }
    void SetPremultiplyAlpha(bool pValue) { PremultiplyAlpha.Set(pValue); }
    bool GetSwapUV() const { return UVSwap.Get(); }
    void SetSwapUV(bool pValue) { UVSwap.Set(pValue); }
    ETextureUse GetTextureUse() const { return TextureTypeUse.Get(); }
    void SetTextureUse(ETextureUse pUse) { TextureTypeUse.Set(pUse); }

    EWrapMode GetWrapModeU() const { return WrapModeU.Get(); }
    EWrapMode GetWrapModeV() const { return WrapModeV.Get(); }
    void SetWrapMode(EWrapMode pU, EWrapMode pV);

    double GetTranslationU() const { return Translation.Get()[0]; }
    double GetTranslationV() const { return Translation.Get()[1]; }
    void SetTranslation(double pU, double pV);
    double GetRotationU() const { return Rotation.Get()[0]; }
    double GetRotationV() const { return Rotation.Get()[1]; }
    double GetRotationW() const { return Rotation.Get()[2]; }
    void SetRotation(double pU, double pV, double pW = 0.0);
    double GetScaleU() const { return Scaling.Get()[0]; }
    double GetScaleV() const { return Scaling.Get()[1]; }
    void SetScale(double pU, double pV);

    // The UV placement a model applies to the texture, u then v; files keep
    // it beside the texture's own translation and scaling.
    const FbxVector2& UVTranslationData() const { return mModelUVTranslation; }
    const FbxVector2& UVScalingData() const { return mModelUVScaling; }
    void SetModelUVTranslation(const FbxVector2& pUV) { mModelUVTranslation = pUV; }
    void SetModelUVScaling(const FbxVector2& pUV) { mModelUVScaling = pUV; }
    // The "Type" text of texture records.
    static const char* TextureTypeText() { return "TextureVideoClip"; }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    FbxVector2 mModelUVTranslation{0.0, 0.0};
    FbxVector2 mModelUVScaling{1.0, 1.0};
    EAlphaSource mAlphaSource = eNone;
    EPlanarMappingNormal mPlanarMappingNormal = ePlanarNormalX;
    int mCropping[4] = {0, 0, 0, 0};
};

class FbxFileTexture : public FbxTexture {
    FBXKIT_OBJECT_DECLARE(FbxFileTexture, FbxTexture)
public:
    enum EMaterialUse : int { eModelMaterial = 0, eDefaultMaterial = 1 };

    FbxPropertyBool UseMaterial;
    FbxPropertyBool UseMipMap;

    void Reset() override;

    const char* GetFileName() const { return mFileName.Buffer(); }
    bool SetFileName(const char* pName);
    const char* GetRelativeFileName() const { return mRelativeFileName.Buffer(); }
    bool SetRelativeFileName(const char* pName);
    // Whether the texture takes its material from the model or a default one.
    EMaterialUse GetMaterialUse() const { return UseMaterial.Get() ? eDefaultMaterial : eModelMaterial; }
    void SetMaterialUse(EMaterialUse pUse) { UseMaterial.Set(pUse == eDefaultMaterial); }
    // The name of the video clip that holds the image.
    const FbxString& MediaNameRef() const { return mMediaName; }
    void AssignMediaName(const char* pName) { mMediaName = pName ? pName : ""; }

    bool CopyFrom(const FbxObject& pSource) override;
    // Equal objects that also name the same files and clip and place the
    // image alike (cropping, alpha source, planar normal, model UV placement).
    bool IsEqualForMerge(const FbxObject& pOther) const override;

private:
    FbxString mMediaName;
    FbxString mFileName;
    FbxString mRelativeFileName;
};

// A light: point, directional, spot, area or volume, with colour,
// intensity, cone, decay, attenuation, shadows and barn doors.
#pragma once

#include "kit/scene/FbxNodeAttribute.h"

// The declaration is enough here, since the class handles textures by pointer only.
class FbxTexture;

// Every setting is a public typed property held by value, so code reads it with Get() and writes
// it with Set() instead of through separate accessors.
class FbxLight : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxLight, FbxNodeAttribute)
public:
    // Inside this class the name EType hides the base's own EType, so the attribute enum has to be
    // written with its FbxNodeAttribute qualifier, as GetAttributeType does below.
    enum EType { ePoint = 0, eDirectional = 1, eSpot = 2, eArea = 3, eVolume = 4 };
    enum EDecayType { eNone = 0, eLinear = 1, eQuadratic = 2, eCubic = 3 };
    enum EAreaLightShape { eRectangle = 0, eSphere = 1 };

    // FbxNode::GetLight compares this value with eLight before converting the node's default
    // attribute by address, so the two must agree.
    FbxNodeAttribute::EType GetAttributeType() const override { return FbxNodeAttribute::eLight; }

    // The shadow texture is the first texture connected to the light.
    void SetShadowTexture(FbxTexture* pTexture);
    FbxTexture* GetShadowTexture() const;

    FbxPropertyT<EType> LightType;
    FbxPropertyT<FbxBool> CastLight;
    FbxPropertyT<FbxBool> DrawVolumetricLight, DrawGroundProjection, DrawFrontFacingVolumetricLight;
    FbxPropertyT<FbxDouble3> Color;
    FbxPropertyT<FbxDouble> Intensity, InnerAngle, OuterAngle, Fog;
    FbxPropertyT<EDecayType> DecayType;
    FbxPropertyT<FbxDouble> DecayStart;
    FbxPropertyT<FbxString> FileName;
    FbxPropertyT<FbxBool> EnableNearAttenuation;
    FbxPropertyT<FbxDouble> NearAttenuationStart, NearAttenuationEnd;
    FbxPropertyT<FbxBool> EnableFarAttenuation;
    FbxPropertyT<FbxDouble> FarAttenuationStart, FarAttenuationEnd;
    FbxPropertyT<FbxBool> CastShadows;
    FbxPropertyT<FbxDouble3> ShadowColor;
    FbxPropertyT<EAreaLightShape> AreaLightShape;
    FbxPropertyT<FbxFloat> LeftBarnDoor, RightBarnDoor, TopBarnDoor, BottomBarnDoor;
    FbxPropertyT<FbxBool> EnableBarnDoor;
};

/*
 * Declares a light's properties with their defaults, ties the public members to them by name, and
 * handles the shadow texture as an object connected to the light itself. The setter and the getter
 * of the texture share one class id, looked up by name, so what the one lets in is what the other
 * searches for.
 */
#include "kit/scene/FbxLight.h"

#include "kit/core/FbxPropertyDeclaration.h"

FBXKIT_OBJECT_IMPLEMENT(FbxLight, "NodeAttribute", "Light", "NodeAttribute::")

FbxLight::FbxLight(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {
    const bool A = true, N = false;  // animatable or not
    // Rows without a value in braces leave the starting value to FbxDeclareProperties.
    FbxDeclareProperties(this, {
        {"Color", &FbxColor3DT, A, {1, 1, 1}},
        {"LightType", &FbxEnumDT, N},
        {"CastLightOnObject", &FbxBoolDT, N, {1}},
        {"DrawVolumetricLight", &FbxBoolDT, N, {1}},
        {"DrawGroundProjection", &FbxBoolDT, N, {1}},
        {"DrawFrontFacingVolumetricLight", &FbxBoolDT, N},
        {"Intensity", &FbxDoubleDT, A, {100}},
        {"InnerAngle", &FbxDoubleDT, A},
        {"OuterAngle", &FbxDoubleDT, A, {45}},
        {"Fog", &FbxDoubleDT, A, {50}},
        {"DecayType", &FbxEnumDT, N},
        {"DecayStart", &FbxDoubleDT, A},
        {"FileName", &FbxStringDT, N},
        {"EnableNearAttenuation", &FbxBoolDT, N},
        {"NearAttenuationStart", &FbxDoubleDT, A},
        {"NearAttenuationEnd", &FbxDoubleDT, A},
        {"EnableFarAttenuation", &FbxBoolDT, N},
        {"FarAttenuationStart", &FbxDoubleDT, A},
        {"FarAttenuationEnd", &FbxDoubleDT, A},
        {"CastShadows", &FbxBoolDT, N},
        {"ShadowColor", &FbxColor3DT, A},
        {"AreaLightShape", &FbxEnumDT, N},
        {"LeftBarnDoor", &FbxFloatDT, A, {20}},
        {"RightBarnDoor", &FbxFloatDT, A, {20}},
        {"TopBarnDoor", &FbxFloatDT, A, {20}},
        {"BottomBarnDoor", &FbxFloatDT, A, {20}},
        {"EnableBarnDoor", &FbxBoolDT, A},
    });
    struct Binding {
        FbxProperty* mMember;
        const char* mName;
    };
    // The text, not the member's name, has to match the declaration: CastLight is bound to
    // "CastLightOnObject". A new property needs a row in both tables.
    const Binding members[] = {
        {&Color, "Color"},
        {&LightType, "LightType"},
        {&CastLight, "CastLightOnObject"},
        {&DrawVolumetricLight, "DrawVolumetricLight"},
        {&DrawGroundProjection, "DrawGroundProjection"},
        {&DrawFrontFacingVolumetricLight, "DrawFrontFacingVolumetricLight"},
        {&Intensity, "Intensity"},
        {&InnerAngle, "InnerAngle"},
        {&OuterAngle, "OuterAngle"},
        {&Fog, "Fog"},
        {&DecayType, "DecayType"},
        {&DecayStart, "DecayStart"},
        {&FileName, "FileName"},
        {&EnableNearAttenuation, "EnableNearAttenuation"},
        {&NearAttenuationStart, "NearAttenuationStart"},
        {&NearAttenuationEnd, "NearAttenuationEnd"},
        {&EnableFarAttenuation, "EnableFarAttenuation"},
        {&FarAttenuationStart, "FarAttenuationStart"},
        {&FarAttenuationEnd, "FarAttenuationEnd"},
        {&CastShadows, "CastShadows"},
        {&ShadowColor, "ShadowColor"},
        {&AreaLightShape, "AreaLightShape"},
        {&LeftBarnDoor, "LeftBarnDoor"},
        {&RightBarnDoor, "RightBarnDoor"},
        {&TopBarnDoor, "TopBarnDoor"},
        {&BottomBarnDoor, "BottomBarnDoor"},
        {&EnableBarnDoor, "EnableBarnDoor"},
    };
    // Assigning through the FbxProperty base lets one table serve members of different value
    // types. The loop must come after the declaration, because it looks up properties that have to
    // exist by then.
    for (const Binding& binding : members) *binding.mMember = FindProperty(binding.mName);
}

namespace {
// The static is filled on the first call and kept from then on, so FbxTexture has to be registered
// before a light first sets or reads its shadow texture.
const FbxClassId& TextureClass() {
    static const FbxClassId id = FbxClassId::FindByName("FbxTexture");
    return id;
}
}  // namespace

// The cast adjusts no address, so it depends on the object part lying at the very start of a
// texture. Giving the texture class another base ahead of FbxObject would break this cast and the
// one in GetShadowTexture.
void FbxLight::SetShadowTexture(FbxTexture* pTexture) {
    // Single inheritance: a texture and its object part share one address.
    FbxObject* texture = reinterpret_cast<FbxObject*>(pTexture);
    // Null, or an object whose class is not a texture, is ignored without any report, and the
    // light's connections stay as they are.
    if (texture && texture->Is(TextureClass())) ConnectSrcObject(texture);
}

FbxTexture* FbxLight::GetShadowTexture() const {
    // Index 0 counts only sources of the texture class, so other objects connected to the light
    // are passed over, and that filter is what justifies casting the result back.
    return reinterpret_cast<FbxTexture*>(GetSrcObject(TextureClass(), 0));
}

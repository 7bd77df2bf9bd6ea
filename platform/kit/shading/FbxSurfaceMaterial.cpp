/*
 * Defines the property names of surface materials and builds the three material classes with their
 * default values. Construction runs from the base outwards: the two-argument constructor of a
 * class picks a shading model text and hands it down to the base, which stores it in ShadingModel
 * before the derived class adds its own properties. A Phong material so ends up with 2 base
 * properties, 15 from Lambert and 5 of its own. Properties are created under the name constants
 * defined here, so these texts are the link to lookups by name.
 */
#include "kit/shading/FbxSurfaceMaterial.h"

// The three classes register with the same "Material" type text and the same "Material::" prefix,
// so those texts can't tell a Lambert material from a Phong one; the ShadingModel value differs
// between them.
FBXKIT_OBJECT_IMPLEMENT(FbxSurfaceMaterial, "Material", nullptr, "Material::")
FBXKIT_OBJECT_IMPLEMENT(FbxSurfaceLambert, "Material", nullptr, "Material::")
FBXKIT_OBJECT_IMPLEMENT(FbxSurfacePhong, "Material", nullptr, "Material::")

const char* FbxSurfaceMaterial::sShadingModel = "ShadingModel";
const char* FbxSurfaceMaterial::sMultiLayer = "MultiLayer";
// The text can differ from the member that holds the property: Emissive is created as
// "EmissiveColor" and Shininess as "ShininessExponent". Changing a text changes the name the
// property is created under.
const char* FbxSurfaceMaterial::sEmissive = "EmissiveColor";
const char* FbxSurfaceMaterial::sEmissiveFactor = "EmissiveFactor";
const char* FbxSurfaceMaterial::sAmbient = "AmbientColor";
const char* FbxSurfaceMaterial::sAmbientFactor = "AmbientFactor";
const char* FbxSurfaceMaterial::sDiffuse = "DiffuseColor";
const char* FbxSurfaceMaterial::sDiffuseFactor = "DiffuseFactor";
const char* FbxSurfaceMaterial::sSpecular = "SpecularColor";
const char* FbxSurfaceMaterial::sSpecularFactor = "SpecularFactor";
const char* FbxSurfaceMaterial::sShininess = "ShininessExponent";
const char* FbxSurfaceMaterial::sBump = "Bump";
const char* FbxSurfaceMaterial::sNormalMap = "NormalMap";
const char* FbxSurfaceMaterial::sBumpFactor = "BumpFactor";
const char* FbxSurfaceMaterial::sTransparentColor = "TransparentColor";
const char* FbxSurfaceMaterial::sTransparencyFactor = "TransparencyFactor";
const char* FbxSurfaceMaterial::sReflection = "ReflectionColor";
const char* FbxSurfaceMaterial::sReflectionFactor = "ReflectionFactor";
const char* FbxSurfaceMaterial::sDisplacementColor = "DisplacementColor";
const char* FbxSurfaceMaterial::sDisplacementFactor = "DisplacementFactor";
const char* FbxSurfaceMaterial::sVectorDisplacementColor = "VectorDisplacementColor";
const char* FbxSurfaceMaterial::sVectorDisplacementFactor = "VectorDisplacementFactor";
const char* FbxSurfaceMaterial::sShadingModelDefault = "Unknown";
const bool FbxSurfaceMaterial::sMultiLayerDefault = false;

namespace {
constexpr auto kAnimatable = FbxPropertyFlags::eAnimatable;
const FbxDouble3 kBlack(0.0, 0.0, 0.0);
}  // namespace

// A material made without a shading model reads "Unknown" there.
FbxSurfaceMaterial::FbxSurfaceMaterial(FbxManager& pManager, const char* pName)
    : FbxSurfaceMaterial(pManager, pName, sShadingModelDefault) {}

FbxSurfaceMaterial::FbxSurfaceMaterial(FbxManager& pManager, const char* pName, const char* pShadingModel)
    : FbxObject(pManager, pName) {
    // Both properties are created in this body, so they exist before a derived constructor's body
    // starts to add its own.
    ShadingModel.StaticInit(this, sShadingModel, FbxStringDT, FbxString(pShadingModel));
    MultiLayer.StaticInit(this, sMultiLayer, FbxBoolDT, sMultiLayerDefault);
}

FbxSurfaceLambert::FbxSurfaceLambert(FbxManager& pManager, const char* pName)
    : FbxSurfaceLambert(pManager, pName, "Lambert") {}

// Takes the model text as a parameter so that Phong can reuse this set of properties without being
// labelled "Lambert".
FbxSurfaceLambert::FbxSurfaceLambert(FbxManager& pManager, const char* pName, const char* pShadingModel)
    : FbxSurfaceMaterial(pManager, pName, pShadingModel) {
    Emissive.StaticInit(this, sEmissive, FbxColor3DT, kBlack, kAnimatable);
    EmissiveFactor.StaticInit(this, sEmissiveFactor, FbxDoubleDT, 1.0, kAnimatable);
    Ambient.StaticInit(this, sAmbient, FbxColor3DT, FbxDouble3(0.2, 0.2, 0.2), kAnimatable);
    AmbientFactor.StaticInit(this, sAmbientFactor, FbxDoubleDT, 1.0, kAnimatable);
    Diffuse.StaticInit(this, sDiffuse, FbxColor3DT, FbxDouble3(0.8, 0.8, 0.8), kAnimatable);
    DiffuseFactor.StaticInit(this, sDiffuseFactor, FbxDoubleDT, 1.0, kAnimatable);
    // Bump, NormalMap, BumpFactor and the displacement properties are created without the
    // animatable flag that the colours and factors above carry.
    Bump.StaticInit(this, sBump, FbxDouble3DT, kBlack);
    NormalMap.StaticInit(this, sNormalMap, FbxDouble3DT, kBlack);
    BumpFactor.StaticInit(this, sBumpFactor, FbxDoubleDT, 1.0);
    TransparentColor.StaticInit(this, sTransparentColor, FbxColor3DT, kBlack, kAnimatable);
    // The one Lambert factor that starts at 0.0; the others start at 1.0.
    TransparencyFactor.StaticInit(this, sTransparencyFactor, FbxDoubleDT, 0.0, kAnimatable);
    DisplacementColor.StaticInit(this, sDisplacementColor, FbxColor3DT, kBlack);
    DisplacementFactor.StaticInit(this, sDisplacementFactor, FbxDoubleDT, 1.0);
    VectorDisplacementColor.StaticInit(this, sVectorDisplacementColor, FbxColor3DT, kBlack);
    VectorDisplacementFactor.StaticInit(this, sVectorDisplacementFactor, FbxDoubleDT, 1.0);
}

FbxSurfacePhong::FbxSurfacePhong(FbxManager& pManager, const char* pName)
    : FbxSurfaceLambert(pManager, pName, "Phong") {
    // Lambert's constructor has finished by now, so these five properties come after the inherited
    // ones.
    Specular.StaticInit(this, sSpecular, FbxColor3DT, FbxDouble3(0.2, 0.2, 0.2), kAnimatable);
    SpecularFactor.StaticInit(this, sSpecularFactor, FbxDoubleDT, 1.0, kAnimatable);
    Shininess.StaticInit(this, sShininess, FbxDoubleDT, 20.0, kAnimatable);
    Reflection.StaticInit(this, sReflection, FbxColor3DT, kBlack, kAnimatable);
    ReflectionFactor.StaticInit(this, sReflectionFactor, FbxDoubleDT, 1.0, kAnimatable);
}

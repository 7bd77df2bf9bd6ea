/*
 * Translates materials, textures and clip names between scene objects and container fields. Name
 * tables turn stored text into codes when reading and back into text when writing, so both
 * directions share one order. The readers expect the container to stand inside the block already,
 * and open each field through a scope that closes it again. The clip list gives each cleaned media
 * path one unique name, while the resolver chooses between the two file names that a clip was read
 * with.
 */
#include "fbxformat/fbx5/FbxShadingFieldsV5.h"

#include <algorithm>
#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "kit/core/FbxObject.h"
#include "kit/io/FbxPath.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fbxshadingv5 {

namespace {

// The position of a name is its code, and the readers cast that code straight to the texture's
// enum, so the order must stay in step with it. "UV" sits at 6, for example.
constexpr const char* kMappingTypes[] = {"None", "Planar", "Spherical", "Cylindrical",
                                         "Box",  "Face",   "UV",        "Environment"};
constexpr const char* kPlanarNormals[] = {"X", "Y", "Z"};
constexpr const char* kTextureUses[] = {"Standard",           "ShadowMap",          "LightMap",
                                        "SphericalReflexionMap", "SphereReflexionMap", "BumpNormalMap"};

// Null and unknown names both give 0, so a caller cannot tell them from the first entry. The
// comparison is case-sensitive: "planar" reads as 0, "Planar" as 1.
template <size_t N>
int CodeOf(const char* const (&pTable)[N], const char* pName) {
    if (!pName) return 0;
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(pTable[i], pName) == 0) return int(i);
    return 0;
}

// The sign is tested before the cast, since a negative code would turn into a huge unsigned
// number. With the three planar normals, code 2 gives "Z", while 3 and -1 give the name at the
// fallback index.
template <size_t N>
const char* NameOf(const char* const (&pTable)[N], int pCode, int pOtherwise) {
    return pCode >= 0 && size_t(pCode) < N ? pTable[pCode] : pTable[pOtherwise];
}

// Sections before this version keep shininess on a scale 1.28 times larger.
constexpr int kShininessScaleVersion = 3000;

// The value is passed by address with a type tag, so the tag must match the variable pointed to.
// The input must hold three doubles.
void SetDouble3(FbxSurfaceMaterial& pMaterial, const char* pName, const double* pValues) {
    const FbxDouble3 value(pValues[0], pValues[1], pValues[2]);
    pMaterial.FindProperty(pName).Set(&value, eFbxDouble3);
}

void SetDouble(FbxSurfaceMaterial& pMaterial, const char* pName, double pValue) {
    pMaterial.FindProperty(pName).Set(&pValue, eFbxDouble);
}

// A colour field of the block, with its factor set to 1 when present.
void ReadColour(FbxFieldContainer& c, FbxSurfaceMaterial& pMaterial, const char* pField, const char* pColour,
                const char* pFactor) {
    // An absent field leaves both the colour and its factor as the material had them.
    FbxFieldReadScope field(c, pField);
    if (!field) return;
    double values[3];
    c.NextDouble3(values);
    SetDouble3(pMaterial, pColour, values);
    // The block's colour already carries its full strength, so a factor other than 1 left in the
    // material would scale it again.
    SetDouble(pMaterial, pFactor, 1.0);
}

// The scope closes the field on return, after both numbers are in, so the next field starts beside
// this one and not within it.
void PutPair(FbxFieldContainer& c, const char* pName, double pFirst, double pSecond) {
    FbxFieldWriteScope field(c, pName);
    c.PutDouble(pFirst);
    c.PutDouble(pSecond);
}

}  // namespace

int MappingTypeFromName(const char* pName) { return CodeOf(kMappingTypes, pName); }
int PlanarNormalFromName(const char* pName) { return CodeOf(kPlanarNormals, pName); }
int TextureUseFromName(const char* pName) { return CodeOf(kTextureUses, pName); }
// A code outside the table is written as "UV", unlike the two below, which fall back to their
// first name.
const char* MappingTypeName(int pType) { return NameOf(kMappingTypes, pType, FbxTexture::eUV); }
const char* PlanarNormalName(int pNormal) { return NameOf(kPlanarNormals, pNormal, 0); }
const char* TextureUseName(int pUse) { return NameOf(kTextureUses, pUse, 0); }

// ---- reading

void ReadOldLayoutMaterial(FbxFieldContainer& c, FbxSurfaceMaterial& pMaterial) {
    // A block without the field counts as phong. Lower case makes "Phong" and "phong" the same
    // model.
    pMaterial.ShadingModel.Set(FbxString(c.ReadStringField("ShadingModel", "phong")).Lower());
    ReadColour(c, pMaterial, "Ambient", FbxSurfaceMaterial::sAmbient, FbxSurfaceMaterial::sAmbientFactor);
    ReadColour(c, pMaterial, "Diffuse", FbxSurfaceMaterial::sDiffuse, FbxSurfaceMaterial::sDiffuseFactor);
    ReadColour(c, pMaterial, "Specular", FbxSurfaceMaterial::sSpecular, FbxSurfaceMaterial::sSpecularFactor);
    ReadColour(c, pMaterial, "Emissive", FbxSurfaceMaterial::sEmissive, FbxSurfaceMaterial::sEmissiveFactor);
    if (FbxFieldReadScope shininessField{c, "Shininess"}) {
        double shininess = c.NextDouble();
        // Divides only for the earlier sections: a stored 128 becomes 100 there, and stays 128
        // from section version 3000 on.
        if (c.GetSectionVersion() < kShininessScaleVersion) shininess /= 1.28;
        SetDouble(pMaterial, FbxSurfaceMaterial::sShininess, shininess);
    }
    const double white[3] = {1.0, 1.0, 1.0};
    if (FbxFieldReadScope reflectivityField{c, "Reflectivity"}) {
        const double reflectivity = c.NextDouble();
        SetDouble(pMaterial, FbxSurfaceMaterial::sReflectionFactor, reflectivity);
        // The block holds a single number, so the number goes into the factor and the colour is
        // made white; their product is then the stored reflectivity in each channel.
        SetDouble3(pMaterial, FbxSurfaceMaterial::sReflection, white);
    }
    if (FbxFieldReadScope alphaField{c, "Alpha"}) {
        const double alpha = c.NextDouble();
        SetDouble3(pMaterial, FbxSurfaceMaterial::sTransparentColor, white);
        // Alpha states opacity while the factor states transparency, hence the inversion: 0.75
        // becomes 0.25, and a fully opaque 1 becomes 0. White makes the factor apply equally to
        // all channels.
        SetDouble(pMaterial, FbxSurfaceMaterial::sTransparencyFactor, 1.0 - alpha);
    }
}

void ReadOldLayoutTexture(FbxFieldContainer& c, FbxFileTexture& pTexture) {
    if (FbxFieldReadScope mediaField{c, "Media"}) {
        // The stored name carries a type prefix, which is taken off before it becomes the media
        // name.
        pTexture.AssignMediaName(FbxObject::StripPrefix(c.NextString(), false));
    }
    if (FbxFieldReadScope translationField{c, "Translation"}) {
        // The first number is taken in its own statement because C++ does not fix the order in
        // which arguments are evaluated; two reads in one call could swap x and y.
        const double x = c.NextDouble();
        pTexture.Translation.Set(FbxDouble3(x, c.NextDouble(), 0.0));
    }
    if (FbxFieldReadScope rotationField{c, "Rotation"}) {
        double values[3];
        c.NextDouble3(values);
        pTexture.Rotation.Set(FbxDouble3(values[0], values[1], values[2]));
    }
    if (FbxFieldReadScope scalingField{c, "Scaling"}) {
        const double x = c.NextDouble();
        // The block has no third scale, so z is 1, which changes nothing; the translation above
        // uses 0 for the same reason.
        pTexture.Scaling.Set(FbxDouble3(x, c.NextDouble(), 1.0));
    }
    if (FbxFieldReadScope textureAlphaField{c, "TextureAlpha"}) {
        pTexture.SetDefaultAlpha(c.NextDouble());
    }
    ReadTextureMapping(c, pTexture);
    // From here on an absent field still sets a value: empty text matches no name and reads as
    // code 0, so the texture's earlier setting is replaced.
    pTexture.SetMappingType(
        FbxTexture::EMappingType(MappingTypeFromName(c.ReadStringField("Texture_Mapping_Type", ""))));
    pTexture.SetPlanarMappingNormal(
        FbxTexture::EPlanarMappingNormal(PlanarNormalFromName(c.ReadStringField("Texture_Planar_Mapping_Normal", ""))));
    pTexture.SetSwapUV(c.ReadIntField("SwapUV", 0) != 0);
    // The comparison folds any nonzero number to 1, so just the codes 0 and 1 reach the enum.
    pTexture.SetMaterialUse(FbxFileTexture::EMaterialUse(c.ReadIntField("MaterialMode", 0) != 0));
    pTexture.SetTextureUse(FbxTexture::ETextureUse(TextureUseFromName(c.ReadStringField("TextureUse", ""))));
    const int wrapU = c.ReadIntField("WrapU", 0);
    const int wrapV = c.ReadIntField("WrapV", 0);
    // Both directions are set in one call, so they are read beforehand, in a fixed order.
    pTexture.SetWrapMode(FbxTexture::EWrapMode(wrapU), FbxTexture::EWrapMode(wrapV));
    pTexture.SetBlendMode(FbxTexture::EBlendMode(c.ReadIntField("BlendMode", 0)));
}

// ---- writing

void WriteTextureFields(FbxFieldContainer& c, const FbxFileTexture& pTexture) {
    const FbxString name = pTexture.GetTypePrefixedName();
    c.WriteStringField("Type", FbxTexture::TextureTypeText());
    c.WriteIntField("Version", 202);
    c.WriteStringField("TextureName", name);
    c.WriteStringField("Media", pTexture.MediaNameRef());
    const FbxDouble3 translation = pTexture.Translation.Get();
    const FbxDouble3 scaling = pTexture.Scaling.Get();
    const FbxDouble3 rotation = pTexture.Rotation.Get();
    // Only x and y are stored. A z set on the texture is lost in the file, and the older-layout
    // reader puts back 0 for translation and 1 for scaling.
    PutPair(c, "Translation", translation[0], translation[1]);
    PutPair(c, "Scaling", scaling[0], scaling[1]);
    // These two pairs come from the texture's separate UV mapping data, not from the translation
    // and scaling properties above.
    PutPair(c, "ModelUVTranslation", pTexture.UVTranslationData()[0], pTexture.UVTranslationData()[1]);
    PutPair(c, "ModelUVScaling", pTexture.UVScalingData()[0], pTexture.UVScalingData()[1]);
    const double rotationValues[3] = {rotation[0], rotation[1], rotation[2]};
    c.WriteDouble3Field("Rotation", rotationValues);
    c.WriteDoubleField("TextureAlpha", pTexture.GetDefaultAlpha());
    const int source = pTexture.GetAlphaSource();
    // Any source other than the two tested is written as "None".
    c.WriteStringField("Texture_Alpha_Source", source == FbxTexture::eRGBIntensity ? "RGB_Intensity"
                                               : source == FbxTexture::eBlack      ? "Alpha_Black"
                                                                                   : "None");
    // Stored left, right, top, bottom.
    {
        // The inner braces end the scope here, closing the field before the next one is written.
        FbxFieldWriteScope croppingField(c, "Cropping");
        c.PutInt(pTexture.GetCroppingLeft());
        c.PutInt(pTexture.GetCroppingRight());
        c.PutInt(pTexture.GetCroppingTop());
        c.PutInt(pTexture.GetCroppingBottom());
    }
    c.WriteStringField("Texture_Mapping_Type", MappingTypeName(pTexture.GetMappingType()));
    c.WriteStringField("Texture_Planar_Mapping_Normal", PlanarNormalName(pTexture.GetPlanarMappingNormal()));
    c.WriteIntField("SwapUV", pTexture.GetSwapUV() ? 1 : 0);
    c.WriteIntField("MaterialMode", pTexture.GetMaterialUse());
    c.WriteStringField("TextureUse", TextureUseName(pTexture.GetTextureUse()));
    c.WriteIntField("WrapU", pTexture.GetWrapModeU());
    c.WriteIntField("WrapV", pTexture.GetWrapModeV());
    c.WriteIntField("BlendMode", pTexture.GetBlendMode());
}

// The same names go out twice, once under each field name and in the order given. The pointers
// must be valid strings during the call.
void WriteAnimatedLists(FbxFieldContainer& c, const std::vector<const char*>& pNames) {
    if (pNames.empty()) return;
    for (const char* field : {"AnimatedProperty", "Animated"}) {
        FbxFieldWriteScope list(c, field);
        for (const char* name : pNames) c.PutString(name);
    }
}

// ---- clips

FbxString ClipList::Add(const char* pPath, bool pKeepExtension) {
    // Cleaning comes first because the cleaned text is what later lookups compare and what the
    // list stores.
    const FbxString path = FbxCleanMediaPath(pPath);
    const FbxString base = FbxPathUtils::GetFileName(path, pKeepExtension);
    if (path.IsEmpty() || base.IsEmpty()) return {};
    // A known path returns its first name even if the extension flag differs this time.
    if (const auto known = std::find(mPaths.begin(), mPaths.end(), path); known != mPaths.end())
        return mNames[size_t(known - mPaths.begin())];
    const auto taken = [&](const FbxString& pName) { return std::find(mNames.begin(), mNames.end(), pName) != mNames.end(); };
    FbxString name = base;
    // Numbers are tried from 1 until one is free. Without extensions, a/wood.png, b/wood.png and
    // c/wood.png become wood, wood1 and wood2.
    for (int suffix = 1; taken(name); ++suffix) name = base + FbxString(suffix);
    // Both lists grow together, since a clip's name and path are found by the same index.
    mNames.push_back(name);
    mPaths.push_back(path);
    return name;
}

FbxString ResolveClipFileName(FbxFieldContainer& c, const char* pFileName, const char* pRelativeName) {
    const FbxString fileName(pFileName ? pFileName : "");
    const FbxString relativeName(pRelativeName ? pRelativeName : "");
    // The folder may be null or empty; either way the relative name is left out below.
    const bool hasFolder = c.GetFolder() && *c.GetFolder();
    FbxString a, b;
    // A share or device name stays as the file states it: resolving could
    // fold it into a local path.
    if (!fileName.IsEmpty())
        a = FbxMayProbeMediaPath(fileName.Buffer()) ? FbxString(c.MakeAbsolutePath(FbxCleanMediaPath(fileName)))
                                                    : fileName;
    // A relative name is only ever taken beside the file read, and never
    // when it names a share or a device.
    if (!relativeName.IsEmpty() && hasFolder && FbxMayProbeMediaPath(relativeName.Buffer()))
        b = FbxString(c.MakeAbsolutePath(FbxCleanMediaPath(relativeName)));
    // The emptiness test comes first, so a candidate that was not filled in is never looked up on
    // disk.
    const auto exists = [](const FbxString& pPath) { return !pPath.IsEmpty() && FbxMediaPathExists(pPath, true); };
    if (exists(a)) return a;
    if (exists(b)) return b;
    // Reached when neither candidate was found. Example: if old/wood.png is missing but the
    // relative tex/wood.png exists, the latter was already returned; if both are missing, the file
    // name wins. An empty file name leaves the relative one, which may itself be empty.
    if (!fileName.IsEmpty()) return a;
    return b;
}

}  // namespace fbxshadingv5

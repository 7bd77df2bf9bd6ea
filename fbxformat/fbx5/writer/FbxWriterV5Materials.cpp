// Materials, file textures, media clips and "Link" clusters in the FBX 5
// form. Textures name their picture through a clip of the "Media" section,
// and writing gives each texture and camera background the name of its
// clip; materials go out as one set of values each (colours times their
// factors, alpha, shininess and reflectivity), whatever their class.

#include <utility>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/FbxShadingFieldsV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/common/FbxShadingRecords.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/io/FbxPathName.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// The separator between the steps of the media names this generation writes.
constexpr char kNameSeparator = kFbxMediaNameSeparator;

// The property's value, and whether the material has it.
bool Double3Of(const FbxSurfaceMaterial& pMaterial, const char* pName, FbxDouble3& pValue) {
    const FbxProperty property = pMaterial.FindProperty(pName);
    return property.IsValid() && property.Get(&pValue, eFbxDouble3);
}

bool DoubleOf(const FbxSurfaceMaterial& pMaterial, const char* pName, double& pValue) {
    const FbxProperty property = pMaterial.FindProperty(pName);
    return property.IsValid() && property.Get(&pValue, eFbxDouble);
}

// Colour times factor: zero without the colour, the colour alone without
// the factor.
void Product(const FbxSurfaceMaterial& pMaterial, const char* pColour, const char* pFactor, double* pOut) {
    FbxDouble3 colour(0, 0, 0);
    double factor = 1.0;
    if (!Double3Of(pMaterial, pColour, colour)) colour = FbxDouble3(0, 0, 0);
    if (!DoubleOf(pMaterial, pFactor, factor)) factor = 1.0;
    for (int i = 0; i < 3; ++i) pOut[i] = colour[i] * factor;
}

void WriteMaterialFields(FbxFieldContainer& c, const FbxWriterV5::MaterialValues& pValues) {
    c.WriteIntField("Version", 100);
    c.WriteStringField("ShadingModel", pValues.mShadingModel.Lower());
    c.WriteDouble3Field("Ambient", pValues.mAmbient);
    c.WriteDouble3Field("Diffuse", pValues.mDiffuse);
    c.WriteDouble3Field("Specular", pValues.mSpecular);
    c.WriteDouble3Field("Emissive", pValues.mEmissive);
    c.WriteDoubleField("Shininess", pValues.mShininess);
    c.WriteDoubleField("Alpha", pValues.mAlpha);
    c.WriteDoubleField("Reflectivity", pValues.mReflectivity);
}

// The channels a flag record marks as animated, by name in the order the
// record's places give.
template <size_t N>
std::vector<const char*> AnimatedNames(const std::vector<uint8_t>* pFlags, const std::pair<int, const char*> (&pPlaces)[N]) {
    std::vector<const char*> names;
    if (!pFlags) return names;
    for (const auto& [place, name] : pPlaces)
        if (size_t(place) < pFlags->size() && (*pFlags)[size_t(place)]) names.push_back(name);
    return names;
}

template <class Map, class Key>
const std::vector<uint8_t>* FlagsOf(const Map& pFlags, Key* pKey) {
    const auto found = pFlags.find(pKey);
    return found == pFlags.end() ? nullptr : &found->second;
}

// Places in the flag records: textures translation, rotation, scaling,
// alpha; materials ambient, diffuse, specular, emissive, opacity,
// shininess, reflectivity.
constexpr std::pair<int, const char*> kTextureChannels[] = {
    {0, "Translation"}, {1, "Rotation"}, {2, "Scaling"}, {3, "Alpha"}};
constexpr std::pair<int, const char*> kMaterialChannels[] = {
    {3, "Emissive"}, {0, "Ambient"}, {1, "Diffuse"}, {2, "Specular"},
    {4, "Opacity"},  {6, "Reflectivity"}, {5, "Shininess"}};

}  // namespace

// ---- materials and textures

FbxWriterV5::MaterialValues FbxWriterV5::ComputeMaterialValues(const FbxSurfaceMaterial& pMaterial) {
    MaterialValues values;
    values.mShadingModel = pMaterial.ShadingModel.Get();
    const bool lambert = pMaterial.Is<FbxSurfaceLambert>();
    const bool phong = pMaterial.Is<FbxSurfacePhong>();
    const bool lambertOnly = lambert && !phong;
    Product(pMaterial, FbxSurfaceMaterial::sAmbient, FbxSurfaceMaterial::sAmbientFactor, values.mAmbient);
    Product(pMaterial, FbxSurfaceMaterial::sDiffuse, FbxSurfaceMaterial::sDiffuseFactor, values.mDiffuse);
    if (!lambertOnly)
        Product(pMaterial, FbxSurfaceMaterial::sSpecular, FbxSurfaceMaterial::sSpecularFactor, values.mSpecular);
    Product(pMaterial, FbxSurfaceMaterial::sEmissive, FbxSurfaceMaterial::sEmissiveFactor, values.mEmissive);
    if (!lambertOnly) {
        if (!DoubleOf(pMaterial, FbxSurfaceMaterial::sShininess, values.mShininess)) values.mShininess = 0;
        if (!DoubleOf(pMaterial, FbxSurfaceMaterial::sReflectionFactor, values.mReflectivity)) values.mReflectivity = 0;
    }
    FbxDouble3 transparent(0, 0, 0);
    double factor = 0;
    const bool hasColour = Double3Of(pMaterial, FbxSurfaceMaterial::sTransparentColor, transparent);
    const bool hasFactor = DoubleOf(pMaterial, FbxSurfaceMaterial::sTransparencyFactor, factor);
    const double mean = (transparent[0] + transparent[1] + transparent[2]) / 3.0;
    values.mAlpha = hasColour && hasFactor ? 1.0 - mean * factor
                    : hasFactor             ? 1.0 - factor
                    : hasColour             ? 1.0 - mean
                                            : 1.0;
    return values;
}

bool FbxWriterV5::EmitMaterial(FbxSurfaceMaterial& pMaterial) {
    FbxFieldContainer& c = *Active();
    FbxFieldWriteScope materialField(c, "Material");
    c.PutString(pMaterial.GetTypePrefixedName());
    FbxBlockWriteScope materialBlock(c);
    WriteMaterialFields(c, ComputeMaterialValues(pMaterial));
    fbxshadingv5::WriteAnimatedLists(c, AnimatedNames(FlagsOf(mMaterialChannelFlags, &pMaterial), kMaterialChannels));
    return true;
}

bool FbxWriterV5::EmitTexture(FbxFileTexture& pTexture) {
    FbxFieldContainer& c = *Active();
    FbxFieldWriteScope textureField(c, "Texture");
    c.PutString(pTexture.GetTypePrefixedName());
    FbxBlockWriteScope textureBlock(c);
    fbxshadingv5::WriteTextureFields(c, pTexture);
    fbxshadingv5::WriteAnimatedLists(
        c, AnimatedNames(FlagsOf(mTextureChannelFlags, static_cast<FbxTexture*>(&pTexture)), kTextureChannels));
    return true;
}

// ---- media

bool FbxWriterV5::EmitMedia(FbxScene& pScene, bool pEmbed, int& pClipCount) {
    FbxFieldContainer& c = *Active();
    const bool embed = pEmbed && c.IsBinary();
    fbxshadingv5::ClipList clips;
    // The relative name a texture stores for its file: kept when the file
    // is found nowhere.
    std::vector<std::pair<FbxString, FbxString>> storedRelative;
    for (int i = 0, count = pScene.GetSrcObjectCount<FbxFileTexture>(); i < count; ++i) {
        FbxFileTexture* texture = pScene.GetSrcObject<FbxFileTexture>(i);
        const FbxString name = clips.Add(texture->GetFileName(), false);
        if (!name.IsEmpty()) texture->AssignMediaName(name);
        storedRelative.emplace_back(texture->GetFileName(), texture->GetRelativeFileName());
    }
    auto relativeOf = [&](const FbxString& pPath) {
        for (const auto& [path, relative] : storedRelative)
            if (!relative.IsEmpty() && FbxPathSameName(path, pPath)) return relative;
        return FbxString();
    };
    // Backgrounds keep their extension in the clip name.
    for (int i = 0, count = pScene.GetSrcObjectCount<FbxCamera>(); i < count; ++i) {
        FbxCamera* camera = pScene.GetSrcObject<FbxCamera>(i);
        const FbxString name = clips.Add(camera->BackgroundFileName(), true);
        if (!name.IsEmpty()) camera->SetBackgroundMediaName(name);
    }
    bool result = true;
    {
        FbxFieldWriteScope mediaField(c, "Media");
        {
            FbxBlockWriteScope mediaBlock(c);
            {
                FbxFieldWriteScope videoField(c, "Video");
                {
                    FbxBlockWriteScope videoBlock(c);
                    for (int i = 0; i < clips.Count(); ++i) {
                        const FbxString& path = clips.PathAt(i);
                        const FbxString relative = FbxWrittenRelativeName(c, path, relativeOf(path), kNameSeparator);
                        const FbxString written = FbxWrittenMediaName(path, kNameSeparator);
                        FbxFieldWriteScope videoField(c, "Video");
                        c.PutString(clips.NameAt(i));
                        FbxBlockWriteScope videoBlock(c);
                        c.WriteStringField("Type", "Clip");
                        if (embed) {
                            c.WriteIntField("Version", 101);
                            c.WriteIntField("OriginalFormat", 1);
                            c.WriteStringField("OriginalFilename", path);
                        }
                        c.WriteStringField("Filename", written);
                        c.WriteStringField("RelativeFilename", relative);
                        // A picture found nowhere is named, not embedded: an empty content
                        // would stand in for it when the file is read.
                        FbxString besideFile;
                        if (embed && FbxMediaFileAvailable(c, path, relative, besideFile)) {
                            FbxFieldWriteScope contentField(c, "Content");
                            result = c.WriteEmbeddedFile(path, besideFile.IsEmpty() ? nullptr : besideFile.Buffer(), nullptr) && result;
                        }
                    }
                }
            }
        }
    }
    pClipCount = clips.Count();
    return result;
}

// ---- deformers

bool FbxWriterV5::EmitLink(FbxCluster& pCluster) {
    FbxNode* link = pCluster.GetLink();
    if (!link) return false;
    FbxFieldContainer& c = *Active();
    pCluster.SetLegacyLinkName(link->GetName());
    FbxFieldWriteScope linkField(c, "Link");
    c.PutString(link->GetName());
    FbxBlockWriteScope linkBlock(c);
    // A cluster that read no associate model's name goes out with its
    // associate node's own.
    FbxString associate = pCluster.GetLegacyAssociateModelName();
    if (associate.IsEmpty())
        if (FbxNode* node = pCluster.GetAssociateModel()) associate = node->GetName();
    fbxdeformerfields::WriteClusterFields(c, pCluster, fbxdeformerfields::ListForm::ePlainValues, associate.Buffer());
    return true;
}

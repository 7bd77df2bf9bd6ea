/*
 * Fills in material, file texture and container records that the caller has already opened, and
 * works out the media names that go into them. The material and texture writers look up the
 * referenced object first and compare with it field by field, while "Version" goes out regardless.
 * The properties are written by a callback at a fixed point among the fields. Two classes work by
 * lifetime, one adding properties to a material and one keeping a clip's names; their destructors
 * put things back, so they must live as long as the writing they cover.
 */
#include "fbxformat/common/FbxShadingRecords.h"

#include <string>
#include <tuple>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "kit/io/FbxPath.h"
#include "kit/io/FbxPathName.h"
#include "kit/scene/FbxContainer.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

FbxDouble3 Double3(const FbxObject& pObject, const char* pName) {
    FbxDouble3 value(0.0, 0.0, 0.0);
    pObject.FindProperty(pName).Get(&value, eFbxDouble3);
    return value;
}

double Double(const FbxObject& pObject, const char* pName) {
    double value = 0.0;
    pObject.FindProperty(pName).Get(&value, eFbxDouble);
    return value;
}

// Exact comparison without a tolerance. A NaN in either colour makes them differ, so the value is
// written rather than left out.
bool SameDouble3(const FbxDouble3& pA, const FbxDouble3& pB) {
    return pA[0] == pB[0] && pA[1] == pB[1] && pA[2] == pB[2];
}

// A NaN compares unequal: it counts as different.
bool Differ(const FbxVector2& pA, const FbxVector2& pB) { return !(pA[0] == pB[0]) || !(pA[1] == pB[1]); }

// One candidate property. A value that is not a colour sits in mValue[0] with the other two
// components zero.
struct LegacyValue {
    const char* mName;
    bool mPhongOnly;
    bool mColour;
    FbxDouble3 mValue;
    bool mSameAsReference;
};

// Computes the same list for a Lambert and a Phong and leaves the choice to the caller through
// mPhongOnly. With pReference null, nothing counts as equal to the reference.
std::vector<LegacyValue> LegacyValues(const FbxSurfaceLambert& pMaterial, const FbxSurfaceLambert* pReference) {
    std::vector<LegacyValue> values;
    const auto product = [](const FbxObject& pObject, const char* pColour, const char* pFactor) {
        const FbxDouble3 colour = Double3(pObject, pColour);
        const double factor = Double(pObject, pFactor);
        return FbxDouble3(colour[0] * factor, colour[1] * factor, colour[2] * factor);
    };
    // Colour and factor are compared separately, not as a product: red 0.5 with factor 1 and red 1
    // with factor 0.5 both give 0.5, yet they count as different and the value is written.
    const auto same = [&](const char* pColour, const char* pFactor) {
        return pReference && SameDouble3(Double3(pMaterial, pColour), Double3(*pReference, pColour)) &&
               Double(pMaterial, pFactor) == Double(*pReference, pFactor);
    };
    for (const auto& [name, colour, factor] :
         {std::tuple{"Emissive", FbxSurfaceMaterial::sEmissive, FbxSurfaceMaterial::sEmissiveFactor},
          std::tuple{"Ambient", FbxSurfaceMaterial::sAmbient, FbxSurfaceMaterial::sAmbientFactor},
          std::tuple{"Diffuse", FbxSurfaceMaterial::sDiffuse, FbxSurfaceMaterial::sDiffuseFactor},
          std::tuple{"Specular", FbxSurfaceMaterial::sSpecular, FbxSurfaceMaterial::sSpecularFactor}}) {
        // The std::string makes this a comparison of text; == on two char pointers would compare
        // addresses.
        const bool phongOnly = std::string(name) == "Specular";
        values.push_back({name, phongOnly, true, product(pMaterial, colour, factor), same(colour, factor)});
    }
    const double shininess = Double(pMaterial, FbxSurfaceMaterial::sShininess);
    values.push_back({"Shininess", true, false, FbxDouble3(shininess, 0, 0),
                      pReference && shininess == Double(*pReference, FbxSurfaceMaterial::sShininess)});
    const auto mean = [](const FbxDouble3& pColour) { return (pColour[0] + pColour[1] + pColour[2]) / 3.0; };
    // The transparency taken from 1 is the mean of the colour times the factor: (0.2, 0.4, 0.6)
    // has the mean 0.4, which with factor 0.5 gives 0.2 and so an opacity of 0.8.
    const double opacity = 1.0 - mean(Double3(pMaterial, FbxSurfaceMaterial::sTransparentColor)) *
                                     Double(pMaterial, FbxSurfaceMaterial::sTransparencyFactor);
    values.push_back({"Opacity", false, false, FbxDouble3(opacity, 0, 0),
                      same(FbxSurfaceMaterial::sTransparentColor, FbxSurfaceMaterial::sTransparencyFactor)});
    // The reflection factor once: the mean reflection colour times it.
    const double reflectivity = mean(Double3(pMaterial, FbxSurfaceMaterial::sReflection)) *
                                Double(pMaterial, FbxSurfaceMaterial::sReflectionFactor);
    values.push_back({"Reflectivity", true, false, FbxDouble3(reflectivity, 0, 0),
                      same(FbxSurfaceMaterial::sReflection, FbxSurfaceMaterial::sReflectionFactor)});
    return values;
}

const char* AlphaSourceText(int pSource) {
    switch (pSource) {
        case FbxTexture::eRGBIntensity: return "RGB_Intensity";
        case FbxTexture::eBlack: return "Alpha_Black";
        default: return "None";
    }
}

}  // namespace

// Adds properties only to a material that casts to FbxSurfaceLambert; for another kind mMade stays
// empty and the destructor has nothing to do.
FbxLegacyMaterialValues::FbxLegacyMaterialValues(FbxSurfaceMaterial& pMaterial) {
    auto* lambert = FbxCast<FbxSurfaceLambert>(&pMaterial);
    if (!lambert) return;
    const bool phong = lambert->Is<FbxSurfacePhong>();
    const FbxSurfaceLambert* reference = nullptr;
    // The reference counts only when both materials are Phong or neither is. A Phong instance of a
    // plain Lambert is handled as if it had no reference.
    if (const auto* other = FbxCast<FbxSurfaceLambert>(pMaterial.GetReferencedObject()))
        if (other->Is<FbxSurfacePhong>() == phong) reference = other;
    for (const LegacyValue& value : LegacyValues(*lambert, reference)) {
        if (value.mPhongOnly && !phong) continue;
        // Skipping before the creation keeps a property the material already had out of mMade, and
        // so out of reach of the destructor.
        if (value.mSameAsReference || pMaterial.FindProperty(value.mName).IsValid()) continue;
        FbxProperty property =
            FbxProperty::Create(&pMaterial, value.mColour ? FbxDouble3DT : FbxDoubleDT, value.mName, "", false);
        if (!property.IsValid()) continue;
        // The pointer given to Set must fit the type named beside it: the three doubles for a
        // colour, otherwise the first component alone.
        if (value.mColour)
            property.Set(&value.mValue, eFbxDouble3);
        else
            property.Set(&value.mValue[0], eFbxDouble);
        mMade.push_back(property);
    }
}

FbxLegacyMaterialValues::~FbxLegacyMaterialValues() {
    for (FbxProperty& property : mMade) property.Destroy();
}

void EmitMaterialFields(FbxFieldContainer& c, FbxSurfaceMaterial& pMaterial, const FbxRecordProperties& pProperties) {
    const auto* ref = FbxCast<FbxSurfaceMaterial>(pMaterial.GetReferencedObject());
    c.WriteIntField("Version", 102);
    if (!ref || !pMaterial.ShadingModel.HasSameValueAs(ref->ShadingModel))
        c.WriteStringField("ShadingModel", pMaterial.ShadingModel.Get().Lower().Buffer());
    if (!ref || !pMaterial.MultiLayer.HasSameValueAs(ref->MultiLayer))
        c.WriteIntField("MultiLayer", pMaterial.MultiLayer.Get() ? 1 : 0);
    // A named local and not a temporary, so that the added properties still exist while
    // pProperties runs. They are destroyed when the function returns.
    const FbxLegacyMaterialValues legacy(pMaterial);
    pProperties(pMaterial);
}

void EmitTextureFields(FbxFieldContainer& c, FbxFileTexture& pTexture, const FbxString& pRelative,
                       const FbxString& pReferenceRelative, const FbxRecordProperties& pProperties) {
    const auto* ref = FbxCast<FbxFileTexture>(pTexture.GetReferencedObject());
    if (!ref) c.WriteStringField("Type", FbxTexture::TextureTypeText());
    c.WriteIntField("Version", 202);
    if (!ref || !(pTexture.GetTypePrefixedName() == ref->GetTypePrefixedName()))
        c.WriteStringField("TextureName", pTexture.GetTypePrefixedName().Buffer());
    pProperties(pTexture);
    if (!ref || !(pTexture.MediaNameRef() == ref->MediaNameRef()))
        c.WriteStringField("Media", (FbxString("Video::") + pTexture.MediaNameRef()).Buffer());
    if (!ref || !(FbxString(pTexture.GetFileName()) == ref->GetFileName()))
        c.WriteStringField("FileName", FbxWrittenMediaName(pTexture.GetFileName()).Buffer());
    if (!ref || !(pRelative == pReferenceRelative)) c.WriteStringField("RelativeFilename", pRelative.Buffer());
    for (const auto& [name, value, refValue] :
         {std::tuple{"ModelUVTranslation", pTexture.UVTranslationData(), ref ? ref->UVTranslationData() : FbxVector2()},
          std::tuple{"ModelUVScaling", pTexture.UVScalingData(), ref ? ref->UVScalingData() : FbxVector2()}}) {
        if (ref && !Differ(value, refValue)) continue;
        FbxFieldWriteScope field(c, name);
        c.PutDouble(value[0]);
        c.PutDouble(value[1]);
    }
    if (!ref || pTexture.GetAlphaSource() != ref->GetAlphaSource())
        c.WriteStringField("Texture_Alpha_Source", AlphaSourceText(pTexture.GetAlphaSource()));
    // Stored left, right, top, bottom.
    const int crop[4] = {pTexture.GetCroppingLeft(), pTexture.GetCroppingRight(), pTexture.GetCroppingTop(),
                         pTexture.GetCroppingBottom()};
    // The four numbers go out together: an instance that differs from its reference only in the
    // right edge still writes left, right, top and bottom.
    const bool cropDiffers = !ref || crop[0] != ref->GetCroppingLeft() || crop[1] != ref->GetCroppingRight() ||
                             crop[2] != ref->GetCroppingTop() || crop[3] != ref->GetCroppingBottom();
    if (cropDiffers) {
        FbxFieldWriteScope croppingField(c, "Cropping");
        for (int value : crop) c.PutInt(value);
    }
}

bool EmitContainerTemplates(FbxFieldContainer& c, FbxContainer& pObject) {
    const FbxString path = pObject.TemplatePath.Get();
    bool result = false;
    {
        // The inner braces close this "Content" field before the loop opens the next one, which
        // makes the fields siblings instead of nesting them.
        FbxFieldWriteScope contentField(c, "Content");
        result = c.WriteEmbeddedFile(path, path, &pObject);
    }
    if (FbxContainerTemplate* containerTemplate = pObject.GetContainerTemplate()) {
        for (int i = 0; i < containerTemplate->ExtendTemplateCount(); ++i) {
            const char* extended = containerTemplate->ExtendTemplatePathAt(i);
            FbxFieldWriteScope contentField(c, "Content");
            result = c.WriteEmbeddedFile(extended, extended, containerTemplate);
        }
    }
    return result;
}

FbxString FbxWrittenRelativeName(FbxFieldContainer& c, const char* pAbsolute, const char* pRelative,
                                 char pSeparator) {
    const bool hasAbsolute = pAbsolute && *pAbsolute;
    const bool hasRelative = pRelative && *pRelative;
    FbxString relative;
    // The name is also recomputed when no relative name is stored, even if nothing is found at
    // pAbsolute, because there is nothing to fall back on. With neither name the text stays empty.
    if (hasAbsolute && (!hasRelative || FbxMediaPathExists(pAbsolute, true)))
        relative = c.MakeRelativePath(pAbsolute);
    else
        relative = pRelative ? pRelative : "";
    return FbxPathWithSeparators(relative, pSeparator);
}

FbxString FbxWrittenMediaName(const char* pAbsolute, char pSeparator) {
    return FbxPathWithSeparators(pAbsolute, pSeparator);
}

bool FbxMediaFileAvailable(FbxFieldContainer& c, const FbxString& pAbsolute, const FbxString& pRelative,
                           FbxString& pBesideFile) {
    // A relative name is looked up beside the file written, never in the
    // process's current folder.
    pBesideFile = pRelative.IsEmpty() || !c.GetFolder() || !*c.GetFolder() ? FbxString()
                                                                          : FbxString(c.MakeAbsolutePath(pRelative));
    // The handler is asked first, so the disk is not searched when there is one. pBesideFile has
    // been set by then in either case.
    return c.HasEmbeddedFileCallback() || (!pAbsolute.IsEmpty() && FbxPathUtils::Exist(pAbsolute)) ||
           (!pBesideFile.IsEmpty() && FbxPathUtils::Exist(pBesideFile));
}

// The clip is held by reference and must outlive this object; its two names are kept as members
// from before the record changes them.
FbxKeptClipNames::FbxKeptClipNames(FbxMediaClip& pClip)
    : mClip(pClip), mPath(pClip.Path.Get()), mRelPath(pClip.RelPath.Get()) {}

// The qualified calls run FbxMediaClip's own setters, even where a derived class overrides them.
FbxKeptClipNames::~FbxKeptClipNames() {
    mClip.FbxMediaClip::SetFileName(mPath);
    mClip.FbxMediaClip::SetRelativeFileName(mRelPath);
}

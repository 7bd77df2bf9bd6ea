// Records of materials, textures, layered and procedural textures, video
// and audio clips, containers and thumbnails, with the media files embedded
// in the clips' records when the export asks for it.

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxPluginParameters.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxPath.h"
#include "kit/scene/FbxContainer.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

constexpr const char* kEmbedOption = "Export|AdvOptGrp|Fbx|EMBEDDED";
// The notification kind of a media file that could not be embedded.
constexpr int kMissingMediaEntry = 6;

const char* AlphaSourceText(int pSource) {
    switch (pSource) {
        case FbxTexture::eRGBIntensity: return "RGB_Intensity";
        case FbxTexture::eBlack: return "Alpha_Black";
        default: return "None";
    }
}

// Names as they stand in a record, and whether they differ from another's.
bool Differ(const FbxVector2& pA, const FbxVector2& pB) {
    // A NaN compares unequal: it counts as different.
    return !(pA[0] == pB[0]) || !(pA[1] == pB[1]);
}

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

bool SameDouble3(const FbxDouble3& pA, const FbxDouble3& pB) {
    return pA[0] == pB[0] && pA[1] == pB[1] && pA[2] == pB[2];
}

// The values older readers take from a material's record, each named as
// they know it: products of a colour and its factor.
struct LegacyValue {
    const char* mName;
    bool mPhongOnly;
    bool mColour;
    FbxDouble3 mValue;
    bool mSameAsReference;
};

std::vector<LegacyValue> LegacyValues(const FbxSurfaceLambert& pMaterial, const FbxSurfaceLambert* pReference) {
    std::vector<LegacyValue> values;
    const auto product = [](const FbxObject& pObject, const char* pColour, const char* pFactor) {
        const FbxDouble3 colour = Double3(pObject, pColour);
        const double factor = Double(pObject, pFactor);
        return FbxDouble3(colour[0] * factor, colour[1] * factor, colour[2] * factor);
    };
    const auto same = [&](const char* pColour, const char* pFactor) {
        return pReference && SameDouble3(Double3(pMaterial, pColour), Double3(*pReference, pColour)) &&
               Double(pMaterial, pFactor) == Double(*pReference, pFactor);
    };
    for (const auto& [name, colour, factor] :
         {std::tuple{"Emissive", FbxSurfaceMaterial::sEmissive, FbxSurfaceMaterial::sEmissiveFactor},
          std::tuple{"Ambient", FbxSurfaceMaterial::sAmbient, FbxSurfaceMaterial::sAmbientFactor},
          std::tuple{"Diffuse", FbxSurfaceMaterial::sDiffuse, FbxSurfaceMaterial::sDiffuseFactor},
          std::tuple{"Specular", FbxSurfaceMaterial::sSpecular, FbxSurfaceMaterial::sSpecularFactor}}) {
        const bool phongOnly = std::string(name) == "Specular";
        values.push_back({name, phongOnly, true, product(pMaterial, colour, factor), same(colour, factor)});
    }
    const double shininess = Double(pMaterial, FbxSurfaceMaterial::sShininess);
    values.push_back({"Shininess", true, false, FbxDouble3(shininess, 0, 0),
                      pReference && shininess == Double(*pReference, FbxSurfaceMaterial::sShininess)});
    const auto mean = [](const FbxDouble3& pColour) { return (pColour[0] + pColour[1] + pColour[2]) / 3.0; };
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

// A clip's names as the record writes them; the clip gets its own back
// after its record.
class ClipNames {
public:
    explicit ClipNames(FbxMediaClip& pClip) : mClip(pClip), mPath(pClip.Path.Get()), mRelPath(pClip.RelPath.Get()) {}
    ~ClipNames() {
        mClip.FbxMediaClip::SetFileName(mPath);
        mClip.FbxMediaClip::SetRelativeFileName(mRelPath);
    }
    ClipNames(const ClipNames&) = delete;
    ClipNames& operator=(const ClipNames&) = delete;

private:
    FbxMediaClip& mClip;
    FbxString mPath, mRelPath;
};

}  // namespace

// ---- names of media files

FbxString FbxWriterV7Engine::WrittenRelativeName(const char* pAbsolute, const char* pRelative) {
    // A clip without an absolute name keeps the relative one it has: there
    // is nothing to compute it from.
    if (!pAbsolute || !*pAbsolute) return FbxString(pRelative ? pRelative : "");
    return FbxString(mContainer.MakeRelativePath(pAbsolute));
}

bool FbxWriterV7Engine::EmbedMediaFile(const FbxString& pAbsolute, const FbxString& pRelative, FbxObject& pOwner) {
    FbxFieldContainer& c = mContainer;
    // A relative name is looked up beside the file written, never in the
    // process's current folder.
    const FbxString besideFile = pRelative.IsEmpty() || !c.GetFolder() || !*c.GetFolder()
                                     ? FbxString()
                                     : FbxString(c.MakeAbsolutePath(pRelative));
    const bool found = c.HasEmbeddedFileCallback() || (!pAbsolute.IsEmpty() && FbxPathUtils::Exist(pAbsolute)) ||
                       (!besideFile.IsEmpty() && FbxPathUtils::Exist(besideFile));
    if (!found) {
        NoteMissingMedia(pAbsolute);
        return false;
    }
    c.StartField("Content");
    const bool written = c.WriteEmbeddedFile(pAbsolute, besideFile.IsEmpty() ? nullptr : besideFile.Buffer(), &pOwner);
    c.FinishField();
    if (!written) NoteMissingMedia(pAbsolute);
    return written;
}

void FbxWriterV7Engine::NoteMissingMedia(const FbxString& pAbsolute) {
    if (mManager)
        if (FbxUserNotificationLog* log = FbxManagerPlugins::UserNotificationLog(*mManager))
            log->AddEntry(kMissingMediaEntry, pAbsolute.Buffer());
    mMissingMedia.push_back(pAbsolute);
}

bool FbxWriterV7Engine::ReportMissingMedia() {
    if (mMissingMedia.empty()) return true;
    // The file is whole, but a media file asked for is not in it.
    if (!mStatus.Error())
        mStatus.SetCode(FbxStatus::eFailure, "Media file to embed not found: %s", mMissingMedia.front().Buffer());
    mMissingMedia.clear();
    return false;
}

bool FbxWriterV7Engine::WritesThumbnail(const FbxObject& pObject) {
    return static_cast<const FbxThumbnail&>(pObject).SizeCode() != 0;
}

// ---- clips

bool FbxWriterV7Engine::EmitVideo(FbxObject& pObject) {
    auto& video = static_cast<FbxVideo&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (!EmitObjectHeaderWithTypeName(video, "Video")) {
        c.FinishField();
        return false;
    }
    c.StartBlock();
    bool result = true;
    if (video.GetReferencedObject()) {
        result = EmitObjectPropertiesWithProgress(video);
    } else {
        // An image sequence is many files: only a handler can give them.
        const bool embed =
            ExportOption(kEmbedOption, false) && (!video.IsImageSequence() || c.HasEmbeddedFileCallback());
        c.WriteStringField("Type", video.TypeNameText().Buffer());
        const FbxString absolute = video.GetFileName();
        const FbxString relative = WrittenRelativeName(absolute, video.GetRelativeFileName());
        const ClipNames restore(video);
        video.FbxMediaClip::SetFileName(absolute);
        video.FbxMediaClip::SetRelativeFileName(relative);
        EmitObjectPropertiesWithProgress(video);
        c.WriteIntField("UseMipMap", video.UseMipMapFlag() ? 1 : 0);
        c.WriteStringField("Filename", absolute.Buffer());
        c.WriteStringField("RelativeFilename", relative.Buffer());
        if (embed) result = EmbedMediaFile(absolute, relative, video);
    }
    c.FinishBlock();
    c.FinishField();
    return result;
}

bool FbxWriterV7Engine::EmitAudio(FbxObject& pObject) {
    auto& audio = static_cast<FbxAudio&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (!EmitObjectHeaderWithTypeName(audio, "Audio")) {
        c.FinishField();
        return false;
    }
    const bool embed = ExportOption(kEmbedOption, false);
    c.StartBlock();
    const FbxString absolute = audio.GetFileName();
    const FbxString relative = WrittenRelativeName(absolute, audio.GetRelativeFileName());
    bool result = true;
    {
        const ClipNames restore(audio);
        audio.FbxMediaClip::SetRelativeFileName(relative);
        EmitObjectPropertiesWithProgress(audio);
    }
    if (embed) result = EmbedMediaFile(absolute, relative, audio);
    c.FinishBlock();
    c.FinishField();
    return result;
}

bool FbxWriterV7Engine::EmitContainer(FbxObject& pObject) {
    auto& container = static_cast<FbxContainer&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (!EmitObjectHeaderWithTypeName(container, "Container")) {
        c.FinishField();
        return false;
    }
    c.StartBlock();
    c.WriteIntField("Version", 100);
    EmitObjectPropertiesWithProgress(container);
    if (ExportOption(kEmbedOption, false)) {
        const FbxString path = container.TemplatePath.Get();
        c.StartField("Content");
        c.WriteEmbeddedFile(path, path, &container);
        c.FinishField();
        if (FbxContainerTemplate* containerTemplate = container.GetContainerTemplate()) {
            for (int i = 0; i < containerTemplate->ExtendTemplateCount(); ++i) {
                const char* extended = containerTemplate->ExtendTemplatePathAt(i);
                c.StartField("Content");
                c.WriteEmbeddedFile(extended, extended, containerTemplate);
                c.FinishField();
            }
        }
    }
    c.FinishBlock();
    c.FinishField();
    return true;
}

// ---- textures

bool FbxWriterV7Engine::EmitTexture(FbxObject& pObject) {
    auto& texture = static_cast<FbxFileTexture&>(pObject);
    FbxFieldContainer& c = mContainer;
    const auto* ref = FbxCast<FbxFileTexture>(texture.GetReferencedObject());
    if (!EmitObjectHeaderWithTypeName(texture, "Texture")) {
        c.FinishField();
        return false;
    }
    c.StartBlock();
    if (!ref) c.WriteStringField("Type", FbxTexture::TextureTypeText());
    c.WriteIntField("Version", 202);
    if (!ref || !(texture.GetTypePrefixedName() == ref->GetTypePrefixedName()))
        c.WriteStringField("TextureName", texture.GetTypePrefixedName().Buffer());
    EmitObjectPropertiesWithProgress(texture);
    if (!ref || !(texture.MediaNameRef() == ref->MediaNameRef()))
        c.WriteStringField("Media", (FbxString("Video::") + texture.MediaNameRef()).Buffer());
    // The relative name is recomputed for the file written, as a clip's is.
    const FbxString relative = WrittenRelativeName(texture.GetFileName(), texture.GetRelativeFileName());
    if (!ref || !(FbxString(texture.GetFileName()) == ref->GetFileName()))
        c.WriteStringField("FileName", texture.GetFileName());
    if (!ref || !(relative == WrittenRelativeName(ref->GetFileName(), ref->GetRelativeFileName())))
        c.WriteStringField("RelativeFilename", relative.Buffer());
    for (const auto& [name, value, refValue] :
         {std::tuple{"ModelUVTranslation", texture.UVTranslationData(), ref ? ref->UVTranslationData() : FbxVector2()},
          std::tuple{"ModelUVScaling", texture.UVScalingData(), ref ? ref->UVScalingData() : FbxVector2()}}) {
        if (ref && !Differ(value, refValue)) continue;
        c.StartField(name);
        c.PutDouble(value[0]);
        c.PutDouble(value[1]);
        c.FinishField();
    }
    if (!ref || texture.GetAlphaSource() != ref->GetAlphaSource())
        c.WriteStringField("Texture_Alpha_Source", AlphaSourceText(texture.GetAlphaSource()));
    const int crop[4] = {texture.GetCroppingLeft(), texture.GetCroppingRight(), texture.GetCroppingTop(),
                         texture.GetCroppingBottom()};
    const bool cropDiffers = !ref || crop[0] != ref->GetCroppingLeft() || crop[1] != ref->GetCroppingRight() ||
                             crop[2] != ref->GetCroppingTop() || crop[3] != ref->GetCroppingBottom();
    if (cropDiffers) {
        c.StartField("Cropping");
        for (int value : crop) c.PutInt(value);
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
    return true;
}

bool FbxWriterV7Engine::EmitLayeredTexture(FbxObject& pObject) {
    auto& layered = static_cast<FbxLayeredTexture&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (!EmitObjectHeaderWithTypeName(layered, "LayeredTexture")) {
        c.FinishField();
        return false;
    }
    const bool alphas = FileVersion() > 7100;
    c.StartBlock();
    c.WriteIntField("LayeredTexture", alphas ? 101 : 100);
    EmitObjectPropertiesWithProgress(layered);
    c.StartField("BlendModes");
    for (int i = 0; i < layered.GetEntryCount(); ++i) c.PutInt(layered.EntryAt(i)->mBlendMode);
    c.FinishField();
    if (alphas) {
        c.StartField("Alphas");
        for (int i = 0; i < layered.GetEntryCount(); ++i) c.PutDouble(layered.EntryAt(i)->mAlpha);
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
    return true;
}

bool FbxWriterV7Engine::EmitProceduralTexture(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (!EmitObjectHeaderWithTypeName(pObject, "ProceduralTexture")) {
        c.FinishField();
        return false;
    }
    c.StartBlock();
    c.WriteIntField("ProceduralTexture", 100);
    EmitObjectPropertiesWithProgress(pObject);
    c.FinishBlock();
    c.FinishField();
    return true;
}

// ---- materials

bool FbxWriterV7Engine::EmitMaterial(FbxObject& pObject) {
    auto& material = static_cast<FbxSurfaceMaterial&>(pObject);
    FbxFieldContainer& c = mContainer;
    const auto* ref = FbxCast<FbxSurfaceMaterial>(material.GetReferencedObject());
    if (!EmitObjectHeaderWithTypeName(material, "Material")) {
        c.FinishField();
        return false;
    }
    c.StartBlock();
    c.WriteIntField("Version", 102);
    if (!ref || !material.ShadingModel.HasSameValueAs(ref->ShadingModel))
        c.WriteStringField("ShadingModel", material.ShadingModel.Get().Lower().Buffer());
    if (!ref || !material.MultiLayer.HasSameValueAs(ref->MultiLayer))
        c.WriteIntField("MultiLayer", material.MultiLayer.Get() ? 1 : 0);
    // The legacy values go out as properties of their own for the length of
    // the record. A property of that name the material has already is the
    // host's: it goes out as it is and stays.
    std::vector<FbxProperty> made;
    if (auto* lambert = FbxCast<FbxSurfaceLambert>(&material)) {
        const bool phong = lambert->Is<FbxSurfacePhong>();
        const FbxSurfaceLambert* lref = nullptr;
        if (const auto* other = FbxCast<FbxSurfaceLambert>(material.GetReferencedObject()))
            if (other->Is<FbxSurfacePhong>() == phong) lref = other;
        for (const LegacyValue& value : LegacyValues(*lambert, lref)) {
            if (value.mPhongOnly && !phong) continue;
            if (value.mSameAsReference || material.FindProperty(value.mName).IsValid()) continue;
            FbxProperty property =
                FbxProperty::Create(&material, value.mColour ? FbxDouble3DT : FbxDoubleDT, value.mName, "", false);
            if (!property.IsValid()) continue;
            if (value.mColour)
                property.Set(&value.mValue, eFbxDouble3);
            else
                property.Set(&value.mValue[0], eFbxDouble);
            made.push_back(property);
        }
    }
    EmitObjectPropertiesWithProgress(material);
    for (FbxProperty& property : made) property.Destroy();
    c.FinishBlock();
    c.FinishField();
    return true;
}

// ---- thumbnails

bool FbxWriterV7Engine::EmitThumbnailObject(FbxObject& pObject) {
    auto& thumbnail = static_cast<FbxThumbnail&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (thumbnail.SizeCode() == 0) return false;
    const int n = thumbnail.PixelByteCount();
    if (!EmitObjectHeaderWithTypeName(thumbnail, "Thumbnail")) {
        c.FinishField();
        return false;
    }
    c.StartBlock();
    bool different = true;
    if (const auto* ref = FbxCast<FbxThumbnail>(thumbnail.GetReferencedObject()))
        different = ref->PixelFormatCode() != thumbnail.PixelFormatCode() || ref->SizeCode() != thumbnail.SizeCode() ||
                    ref->PixelByteCount() != n ||
                    (n > 0 && std::memcmp(ref->PixelData(), thumbnail.PixelData(), size_t(n)) != 0);
    c.WriteIntField("Version", 100);
    if (different) {
        c.WriteIntField("Format", thumbnail.PixelFormatCode());
        c.WriteIntField("Size", thumbnail.SizeCode());
        c.WriteIntField("ImageEncoding", 0);
        if (n > 0) {
            c.StartField("ImageData");
            c.PutByteArray(n, thumbnail.PixelData());
            c.FinishField();
        }
    }
    EmitObjectPropertiesWithProgress(thumbnail);
    c.FinishBlock();
    c.FinishField();
    return true;
}

bool FbxWriterV7Engine::EmitThumbnail(FbxThumbnail* pThumbnail) {
    if (!pThumbnail || pThumbnail->SizeCode() == 0) return true;
    FbxFieldContainer& c = mContainer;
    c.StartField("Thumbnail");
    c.StartBlock();
    c.WriteIntField("Version", 100);
    c.WriteIntField("Format", pThumbnail->PixelFormatCode());
    c.WriteIntField("Size", pThumbnail->SizeCode());
    c.WriteIntField("ImageEncoding", 0);
    c.StartField("ImageData");
    c.PutByteArray(pThumbnail->PixelByteCount(), pThumbnail->PixelData());
    c.FinishField();
    EmitObjectPropertiesWithProgress(*pThumbnail);
    c.FinishBlock();
    c.FinishField();
    return true;
}

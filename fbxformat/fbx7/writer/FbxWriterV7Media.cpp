// Records of materials, textures, layered and procedural textures, video
// and audio clips, containers and thumbnails, with the media files embedded
// in the clips' records when the export asks for it.

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "fbxformat/common/FbxShadingRecords.h"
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

// All three users read this option with a default of false, so media and container templates stay
// out of the file unless the export settings turn it on.
constexpr const char* kEmbedOption = "Export|AdvOptGrp|Fbx|EMBEDDED";
// The notification kind of a media file that could not be embedded.
constexpr int kMissingMediaEntry = 6;

}  // namespace

// ---- names of media files

FbxString FbxWriterV7Engine::WrittenRelativeName(const char* pAbsolute, const char* pRelative) {
    return FbxWrittenRelativeName(mContainer, pAbsolute, pRelative);
}

// Called while the owner's record block is open, since the "Content" field goes straight into it.
// False means the file was not found or its bytes could not be written; either way the user log
// gets an entry, if there is a log.
bool FbxWriterV7Engine::EmbedMediaFile(const FbxString& pAbsolute, const FbxString& pRelative, FbxObject& pOwner) {
    FbxFieldContainer& c = mContainer;
    FbxString besideFile;
    // Tested before the field is opened, so a file that cannot be found leaves no "Content" field
    // behind. The call may also fill besideFile; when it stays empty, the write below gets null in
    // its place.
    if (!FbxMediaFileAvailable(c, pAbsolute, pRelative, besideFile)) {
        NoteMissingMedia(pAbsolute);
        return false;
    }
    // Declared outside the braces so that the field is closed before a failure is noted.
    bool written = false;
    {
        FbxFieldWriteScope contentField(c, "Content");
        written = c.WriteEmbeddedFile(pAbsolute, besideFile.IsEmpty() ? nullptr : besideFile.Buffer(), &pOwner);
    }
    if (!written) NoteMissingMedia(pAbsolute);
    return written;
}

// The record stays whole without its content and the write goes on: a media
// file named on another machine is common and costs the file nothing else.
void FbxWriterV7Engine::NoteMissingMedia(const FbxString& pAbsolute) {
    if (mManager)
        if (FbxUserNotificationLog* log = FbxManagerPlugins::UserNotificationLog(*mManager))
            log->AddEntry(kMissingMediaEntry, pAbsolute.Buffer());
}

// Row filter of the thumbnail kind. KindOf tests the class before it calls a filter, which is what
// makes the unchecked cast valid. The zero test must agree with the one in EmitThumbnailObject.
bool FbxWriterV7Engine::WritesThumbnail(const FbxObject& pObject) {
    return static_cast<const FbxThumbnail&>(pObject).SizeCode() != 0;
}

// ---- clips

bool FbxWriterV7Engine::EmitVideo(FbxObject& pObject) {
    auto& video = static_cast<FbxVideo&>(pObject);
    FbxFieldContainer& c = mContainer;
    // The scope must outlive the block opened below: the inner braces close the block first, then
    // the field ends on return.
    const FbxFieldWriteScope field = EmitObjectHeaderWithTypeName(video, "Video");
    if (!field) return false;
    bool result = true;
    {
        FbxBlockWriteScope block(c);
        // An instance carries its properties only: no type, names or content.
        if (video.GetReferencedObject()) {
            result = EmitObjectPropertiesWithProgress(video);
        } else {
            // An image sequence is many files: only a handler can give them.
            const bool embed =
                ExportOption(kEmbedOption, false) && (!video.IsImageSequence() || c.HasEmbeddedFileCallback());
            c.WriteStringField("Type", video.TypeNameText().Buffer());
            const FbxString absolute = FbxWrittenMediaName(video.GetFileName());
            const FbxString relative = WrittenRelativeName(absolute, video.GetRelativeFileName());
            // Taken before the two setters change the clip, so that it holds the scene's own names
            // and not the ones meant for the file.
            const FbxKeptClipNames restore(video);
            // The qualified calls go to the base class setters even where FbxVideo has its own.
            // They come before the properties are written, so that those agree with the "Filename"
            // and "RelativeFilename" fields below.
            video.FbxMediaClip::SetFileName(absolute);
            video.FbxMediaClip::SetRelativeFileName(relative);
            EmitObjectPropertiesWithProgress(video);
            c.WriteIntField("UseMipMap", video.UseMipMapFlag() ? 1 : 0);
            c.WriteStringField("Filename", absolute.Buffer());
            c.WriteStringField("RelativeFilename", relative.Buffer());
            // A failed embed makes the result false although the rest of the record is already
            // out. EmitObjectsSection ignores a row's result and goes on with the next object.
            if (embed) result = EmbedMediaFile(absolute, relative, video);
        }
    }
    return result;
}

// Unlike a video, the record has no name fields beside its properties, and the absolute name goes
// out as the clip holds it, so only the relative one is replaced.
bool FbxWriterV7Engine::EmitAudio(FbxObject& pObject) {
    auto& audio = static_cast<FbxAudio&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeaderWithTypeName(audio, "Audio");
    if (!field) return false;
    const bool embed = ExportOption(kEmbedOption, false);
    bool result = true;
    {
        FbxBlockWriteScope block(c);
        const FbxString absolute = audio.GetFileName();
        const FbxString relative = WrittenRelativeName(absolute, audio.GetRelativeFileName());
        {
            // The guard ends with these braces, before any embedding; EmbedMediaFile works from
            // the local names and does not need the changed clip.
            const FbxKeptClipNames restore(audio);
            audio.FbxMediaClip::SetRelativeFileName(relative);
            EmitObjectPropertiesWithProgress(audio);
        }
        if (embed) result = EmbedMediaFile(absolute, relative, audio);
    }
    return result;
}

bool FbxWriterV7Engine::EmitContainer(FbxObject& pObject) {
    auto& container = static_cast<FbxContainer&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeaderWithTypeName(container, "Container");
    if (!field) return false;
    {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectPropertiesWithProgress(container);
        // Templates follow the same option as media files and come after the properties.
        if (ExportOption(kEmbedOption, false)) EmitContainerTemplates(c, container);
    }
    return true;
}

// ---- textures

bool FbxWriterV7Engine::EmitTexture(FbxObject& pObject) {
    auto& texture = static_cast<FbxFileTexture&>(pObject);
    FbxFieldContainer& c = mContainer;
    // Null when the texture is no instance or refers to something other than a file texture; the
    // referenced relative name is then passed as an empty string. Otherwise it is recomputed in
    // the same way as the texture's own, so both are relative to the same file.
    const auto* ref = FbxCast<FbxFileTexture>(texture.GetReferencedObject());
    const FbxFieldWriteScope field = EmitObjectHeaderWithTypeName(texture, "Texture");
    if (!field) return false;
    {
        FbxBlockWriteScope block(c);
        // The relative name is recomputed for the file written, as a clip's is.
        EmitTextureFields(c, texture, WrittenRelativeName(texture.GetFileName(), texture.GetRelativeFileName()),
                          ref ? WrittenRelativeName(ref->GetFileName(), ref->GetRelativeFileName()) : FbxString(),
                          [this](FbxObject& pObject) { EmitObjectPropertiesWithProgress(pObject); });
    }
    return true;
}

bool FbxWriterV7Engine::EmitLayeredTexture(FbxObject& pObject) {
    auto& layered = static_cast<FbxLayeredTexture&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeaderWithTypeName(layered, "LayeredTexture");
    if (!field) return false;
    // Decides both the version number and the "Alphas" field, which must agree: a 7100 file gets
    // 100 and no alphas, a 7200 file gets 101 and the list.
    const bool alphas = FileVersion() > 7100;
    {
        FbxBlockWriteScope block(c);
        c.WriteIntField("LayeredTexture", alphas ? 101 : 100);
        EmitObjectPropertiesWithProgress(layered);
        {
            // One value per entry, in entry order. The field is written even when there are no
            // entries.
            FbxFieldWriteScope blendModesField(c, "BlendModes");
            for (int i = 0; i < layered.GetEntryCount(); ++i) c.PutInt(layered.EntryAt(i)->mBlendMode);
        }
        if (alphas) {
            // Same order as the blend modes: value i of both lists belongs to entry i.
            FbxFieldWriteScope alphasField(c, "Alphas");
            for (int i = 0; i < layered.GetEntryCount(); ++i) c.PutDouble(layered.EntryAt(i)->mAlpha);
        }
    }
    return true;
}

bool FbxWriterV7Engine::EmitProceduralTexture(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeaderWithTypeName(pObject, "ProceduralTexture");
    if (!field) return false;
    {
        FbxBlockWriteScope block(c);
        // The version number stands under the record's own type name, as in layered textures, not
        // under "Version".
        c.WriteIntField("ProceduralTexture", 100);
        EmitObjectPropertiesWithProgress(pObject);
    }
    return true;
}

// ---- materials

bool FbxWriterV7Engine::EmitMaterial(FbxObject& pObject) {
    auto& material = static_cast<FbxSurfaceMaterial&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeaderWithTypeName(material, "Material");
    if (!field) return false;
    {
        FbxBlockWriteScope block(c);
        // The field writer is a free function, so the engine's property writer is handed to it as
        // a callback.
        EmitMaterialFields(c, material, [this](FbxObject& pObject) { EmitObjectPropertiesWithProgress(pObject); });
    }
    return true;
}

// ---- thumbnails

bool FbxWriterV7Engine::EmitThumbnailObject(FbxObject& pObject) {
    auto& thumbnail = static_cast<FbxThumbnail&>(pObject);
    FbxFieldContainer& c = mContainer;
    // Returns before the header is opened, so nothing of the record reaches the file.
    if (thumbnail.SizeCode() == 0) return false;
    const int n = thumbnail.PixelByteCount();
    const FbxFieldWriteScope field = EmitObjectHeaderWithTypeName(thumbnail, "Thumbnail");
    if (!field) return false;
    {
        FbxBlockWriteScope block(c);
        // Stays true for a thumbnail that refers to no other, which therefore writes its image in
        // full.
        bool different = true;
        // The order of the tests matters: memcmp is reached only once both byte counts equal n, so
        // it reads within both buffers, and n > 0 keeps it from empty ones. With equal formats and
        // sizes and n = 0 on both sides, the two count as the same.
        if (const auto* ref = FbxCast<FbxThumbnail>(thumbnail.GetReferencedObject()))
            different = ref->PixelFormatCode() != thumbnail.PixelFormatCode() || ref->SizeCode() != thumbnail.SizeCode() ||
                        ref->PixelByteCount() != n ||
                        (n > 0 && std::memcmp(ref->PixelData(), thumbnail.PixelData(), size_t(n)) != 0);
        c.WriteIntField("Version", 100);
        // An instance with the same image leaves it out and keeps only the version and its
        // properties.
        if (different) {
            c.WriteIntField("Format", thumbnail.PixelFormatCode());
            c.WriteIntField("Size", thumbnail.SizeCode());
            c.WriteIntField("ImageEncoding", 0);
            if (n > 0) {
                FbxFieldWriteScope imageDataField(c, "ImageData");
                c.PutByteArray(n, thumbnail.PixelData());
            }
        }
        EmitObjectPropertiesWithProgress(thumbnail);
    }
    return true;
}

// Writes the thumbnail as a field nested in whatever block is open, without an object header.
// Having none, or one of size zero, is no failure here and gives true, while EmitThumbnailObject
// gives false for size zero.
bool FbxWriterV7Engine::EmitThumbnail(FbxThumbnail* pThumbnail) {
    if (!pThumbnail || pThumbnail->SizeCode() == 0) return true;
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope thumbnailField(c, "Thumbnail");
    // Declared after the field scope, so it is destroyed first and the block closes inside its
    // field.
    FbxBlockWriteScope thumbnailBlock(c);
    c.WriteIntField("Version", 100);
    c.WriteIntField("Format", pThumbnail->PixelFormatCode());
    c.WriteIntField("Size", pThumbnail->SizeCode());
    c.WriteIntField("ImageEncoding", 0);
    {
        FbxFieldWriteScope imageDataField(c, "ImageData");
        c.PutByteArray(pThumbnail->PixelByteCount(), pThumbnail->PixelData());
    }
    EmitObjectPropertiesWithProgress(*pThumbnail);
    return true;
}

// Records of videos, containers, implementations, binding tables and
// binding operators in FBX 6 files, with the files they name embedded when
// the export asks for it. The scene keeps its own file names: the names
// written are computed for the file only.

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "fbxformat/common/FbxShadingRecords.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/core/FbxDocument.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxXRefManager.h"
#include "kit/scene/FbxContainer.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxTexture.h"

namespace {

constexpr const char* kEmbedOption = "Export|AdvOptGrp|Fbx|EMBEDDED";
constexpr const char* kSkippedPropertiesOption = "Export|AdvOptGrp|Fbx|Embedded_Skipped_Properties";
// The notification kind of a media file that could not be embedded.
constexpr int kMissingMediaEntry = 6;

// A property's text for the length of a record; its own value after.
class KeptText {
public:
    // The old value is read in the initializer list, before Set overwrites it in the body. Only a
    // reference to the property is held, so the property must outlive this object.
    KeptText(FbxPropertyString& pProperty, const FbxString& pWritten) : mProperty(pProperty), mValue(pProperty.Get()) {
        mProperty.Set(pWritten);
    }
    ~KeptText() { mProperty.Set(mValue); }
    // A copy would put the old value back a second time, at whatever moment it was destroyed.
    KeptText(const KeptText&) = delete;
    KeptText& operator=(const KeptText&) = delete;

private:
    FbxPropertyString& mProperty;
    FbxString mValue;
};

}  // namespace

// Gives textures videos for the export. Undoing any earlier call first keeps a repeated call from
// saving already changed names as the originals. RemoveVideosForTextures must run afterwards to
// give the scene its own state back.
void FbxWriterV6Engine::AddVideosForTextures() {
    RemoveVideosForTextures();
    for (int i = 0, count = mDocument->GetSrcObjectCount<FbxFileTexture>(); i < count; ++i) {
        FbxFileTexture* texture = mDocument->GetSrcObject<FbxFileTexture>(i);
        // Saved for every file texture, including those without a video, and before the name is
        // reassigned, so the undo can treat them all alike.
        mTextureMediaNames.emplace_back(texture, texture->MediaNameRef());
        // The texture names its own video as it is written, which the name
        // encoding may have renamed.
        if (const FbxVideo* video = texture->GetSrcObject<FbxVideo>()) texture->AssignMediaName(video->GetName());
    }
    mDocument->CreateVideosForTextures(&mVideosForTextures);
}

// Destroys the videos listed by AddVideosForTextures and gives each texture its saved name. Both
// lists end up empty, so a further call does nothing.
void FbxWriterV6Engine::RemoveVideosForTextures() {
    for (FbxObject* video : mVideosForTextures) video->Destroy();
    mVideosForTextures.clear();
    for (auto& [texture, name] : mTextureMediaNames) static_cast<FbxFileTexture*>(texture)->AssignMediaName(name);
    mTextureMediaNames.clear();
}

// Both conditions must hold: a text file never embeds, whatever the option says, and a binary one
// does so only when asked, since the option defaults to false.
bool FbxWriterV6Engine::Embedding() const {
    return mContainer.IsBinary() && ExportOption(kEmbedOption, false);
}

// ---- videos

bool FbxWriterV6Engine::EmitVideo(FbxObject& pObject) {
    auto& video = static_cast<FbxVideo&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(video, "Video");
    if (!field) return true;
    // Turns false only through embedding; the record itself is completed either way.
    bool result = true;
    {
        FbxBlockWriteScope block(c);
        // A video that references another object writes its properties alone: no type, file names
        // or content.
        if (video.GetReferencedObject()) {
            EmitObjectProperties(video);
        } else {
            // A file name, or the relative one beside the file written.
            FbxString fileName = FbxWrittenMediaName(video.GetFileName());
            if (fileName.IsEmpty() && !video.GetRelativeFileName().IsEmpty())
                fileName = c.MakeAbsolutePath(video.GetRelativeFileName());
            // Computed after the fallback above, so it starts from the final file name even when
            // the video had only a relative one.
            const FbxString relative = FbxWrittenRelativeName(c, fileName, video.GetRelativeFileName());
            const bool embed = Embedding();
            c.WriteStringField("Type", video.TypeNameText().Buffer());
            {
                // The properties must show the names written to the file, so the clip carries them
                // just for this scope. The fields further down use the local strings and need no
                // changed clip.
                const FbxKeptClipNames keep(video);
                // The qualified call runs the base class setter even if FbxVideo overrides it.
                video.FbxMediaClip::SetFileName(fileName);
                video.FbxMediaClip::SetRelativeFileName(relative);
                EmitObjectProperties(video);
            }
            c.WriteIntField("UseMipMap", video.UseMipMapFlag() ? 1 : 0);
            if (embed) {
                c.WriteIntField("Version", 101);
                c.WriteIntField("OriginalFormat", 1);
                c.WriteStringField("OriginalFilename", fileName.Buffer());
            }
            c.WriteStringField("Filename", fileName.Buffer());
            c.WriteStringField("RelativeFilename", relative.Buffer());
            if (embed) {
                FbxString besideFile;
                // Tested before the content field is opened, so a missing file leaves no empty
                // field behind. The call also fills besideFile; when that stays empty, a null
                // pointer is passed on instead.
                if (FbxMediaFileAvailable(c, fileName, relative, besideFile)) {
                    FbxFieldWriteScope contentField(c, "Content");
                    result = c.WriteEmbeddedFile(fileName, besideFile.IsEmpty() ? nullptr : besideFile.Buffer(), &video);
                } else {
                    // The file is written without the picture; the host learns
                    // which one is missing from the log.
                    if (mManager)
                        if (FbxUserNotificationLog* log = FbxManagerPlugins::UserNotificationLog(*mManager))
                            log->AddEntry(kMissingMediaEntry, fileName.Buffer());
                    result = false;
                }
            }
        }
    }
    return result;
}

// ---- containers

bool FbxWriterV6Engine::EmitContainer(FbxObject& pObject) {
    auto& container = static_cast<FbxContainer&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(container, "Container");
    if (!field) return true;
    bool result = true;
    {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectProperties(container);
        // Runs after the properties and inside the same block. Without embedding, the result stays
        // true.
        if (Embedding()) result = EmitContainerTemplates(c, container);
    }
    return result;
}

// ---- implementations and bindings

bool FbxWriterV6Engine::EmitImplementation(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(pObject, "Implementation");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectProperties(pObject);
    }
    return true;
}

// Shared by operators and tables. It opens no block of its own, so the caller must have the
// record's block open, and the object must derive from FbxBindingTableBase.
void FbxWriterV6Engine::EmitBindingEntries(FbxObject& pTable) {
    WriteBindingEntries(mContainer, static_cast<FbxBindingTableBase&>(pTable));
}

bool FbxWriterV6Engine::EmitBindingOperator(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(pObject, "BindingOperator");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectProperties(pObject);
        EmitBindingEntries(pObject);
    }
    return true;
}

// Writes the table's properties and entries, then, when embedding, one "File" block per URL. The
// result is false if embedding any resolved file fails.
bool FbxWriterV6Engine::EmitBindingTable(FbxObject& pObject) {
    auto& table = static_cast<FbxBindingTable&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(table, "BindingTable");
    if (!field) return true;
    bool result = true;
    {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        // Both URLs are taken as local copies before the property is changed below, and the
        // embedding loop later reads these copies.
        const FbxString absolute = table.DescAbsoluteURL.Get();
        FbxString relative = table.DescRelativeURL.Get();
        // A relative URL already set is kept as it is; one is derived only when it is empty and
        // there is an absolute URL to derive it from.
        if (relative.IsEmpty() && !absolute.IsEmpty()) relative = c.MakeRelativePath(absolute);
        {
            // The derived URL is in the property only while the properties are written; the
            // scope's end restores the table's own.
            const KeptText keep(table.DescRelativeURL, relative);
            EmitObjectProperties(table);
        }
        EmitBindingEntries(table);
        bool skipped = false;
        if (mSettings.mIOSettings) {
            // A property named among the skipped ones keeps its files out.
            if (const FbxIOOption* group = mSettings.mIOSettings->FindOption(kSkippedPropertiesOption)) {
                // Stops at the first null child. A match on either URL property is enough, and
                // once set, the flag stays set through later children that do not match.
                for (int i = 0; const FbxIOOption* child = group->GetChild(i); ++i) {
                    const FbxString name = child->GetString();
                    skipped = skipped || name == table.DescAbsoluteURL.GetHierarchicalName() ||
                              name == table.DescRelativeURL.GetHierarchicalName();
                }
            }
        }
        if (Embedding() && !skipped) {
            const FbxString* urls = &absolute;
            // The absolute URL is preferred, and the relative one serves only when the absolute
            // lists nothing. With counts of 0 and 3, for example, the loop walks the three
            // relative entries; with 2 and 3, it walks just the two absolute ones.
            int count = FbxXRefManager::GetUrlCount(absolute);
            if (count == 0) {
                urls = &relative;
                count = FbxXRefManager::GetUrlCount(relative);
            }
            c.WriteIntField("Version", 100);
            for (int i = 0; i < count; ++i) {
                FbxFieldWriteScope fileField(c, "File");
                FbxBlockWriteScope fileBlock(c);
                FbxString resolved;
                // A URL that does not resolve leaves its "File" block empty and does not change
                // the result.
                if (FbxXRefManager::GetResolvedUrl(*urls, i, table.OwningDocument(), c.GetFolder(), resolved)) {
                    c.WriteStringField("Filename", resolved.Buffer());
                    c.WriteStringField("RelativeFilename", c.MakeRelativePath(resolved));
                    FbxFieldWriteScope contentField(c, "Content");
                    // The write stands left of the && so that it runs even after an earlier
                    // failure. If the first of two files fails and the second succeeds, both are
                    // attempted and the result is true && false, so false.
                    result = c.WriteEmbeddedFile(resolved, resolved, &table) && result;
                }
            }
        }
    }
    return result;
}

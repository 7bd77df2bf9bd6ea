// Videos, containers, binding tables, binding operators and implementations
// of an FBX 6 file; the files they carry inside the file are extracted into
// the media folder beside it. After the objects, texture file names are
// cleaned and handed to the cameras and lights that name their clips.

#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "kit/core/FbxDocument.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxContainer.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxImplementation.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxTexture.h"

namespace {

// Extraction counts as on when the first option is not set. An empty folder option reaches the
// container as null, so that the container settles the folder itself.
constexpr const char* kExtractOption = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";
constexpr const char* kExtractFolderOption = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

}  // namespace

// ---- rows

bool FbxReaderV6::ReadVideoRow(const ObjectHeader& pHeader) {
    // The result of ParseVideo does not decide anything here: a video left without a file is still
    // recorded, so that links naming it can be made.
    auto* video = FbxCast<FbxVideo>(CreateObject(FbxVideo::ClassId, pHeader));
    if (!video) return true;
    ParseVideo(*video);
    Record(video, pHeader);
    return true;
}

// Containers stand alone: no instance, no template.
bool FbxReaderV6::ReadContainerRow(const ObjectHeader& pHeader) {
    // Created directly, since CreateObject would clone a referenced object and apply the template.
    FbxContainer* container = FbxContainer::Create(&GetManager(), pHeader.mName);
    if (!container) return true;
    ParseContainer(*container);
    Record(container, pHeader);
    return true;
}

bool FbxReaderV6::ReadImplementationRow(const ObjectHeader& pHeader) {
    FbxObject* implementation = CreateObject(FbxImplementation::ClassId, pHeader);
    if (!implementation) return true;
    Active()->ReadIntField("Version", 100);
    ParseObjectProperties(implementation, true);
    Record(implementation, pHeader);
    return true;
}

bool FbxReaderV6::ReadBindingTableRow(const ObjectHeader& pHeader) {
    auto* table = FbxCast<FbxBindingTable>(CreateObject(FbxBindingTable::ClassId, pHeader));
    if (!table) return true;
    ParseBindingTable(*table);
    Record(table, pHeader);
    return true;
}

// The version and properties are read in the row itself; ParseBindingEntries then reads the
// entries through the base class that operators share with binding tables.
bool FbxReaderV6::ReadBindingOperatorRow(const ObjectHeader& pHeader) {
    auto* binding = FbxCast<FbxBindingOperator>(CreateObject(FbxBindingOperator::ClassId, pHeader));
    if (!binding) return true;
    Active()->ReadIntField("Version", 100);
    ParseObjectProperties(binding, true);
    ParseBindingEntries(*binding);
    Record(binding, pHeader);
    return true;
}

// ---- extraction

bool FbxReaderV6::ExtractMediaOptionOn() const { return ReadOption(kExtractOption, true); }

// The container answers with the folder, and pCreate says whether it may be made. Callers here
// copy the text into an FbxString at once instead of keeping the pointer.
const char* FbxReaderV6::MediaFolder(bool pCreate) {
    const FbxString wished = ReadStringOption(kExtractFolderOption, "");
    return Active()->GetMediaFolder(pCreate, wished.IsEmpty() ? nullptr : wished.Buffer());
}

// The block that holds "Content" must be open, as the block of a "File" field is in
// ParseBindingTable. The field is looked for first, so no folder is asked for when there is
// nothing to extract. Both names are passed on by reference, and the caller uses them afterwards
// as the names of the extracted file.
bool FbxReaderV6::ExtractContent(FbxString& pFileName, FbxString& pRelativeName, void* pOwner) {
    FbxFieldContainer& c = *Active();
    const FbxFieldReadScope contentField(c, "Content");
    if (!contentField) return false;
    const char* made = MediaFolder(true);
    const FbxString folder(made ? made : "");
    return c.ExtractEmbeddedFile(pFileName, pRelativeName, folder, nullptr, pOwner);
}

// ---- videos

bool FbxReaderV6::ParseVideo(FbxVideo& pVideo) {
    FbxFieldContainer& c = *Active();
    // An instance has its file from the video it stands for.
    if (FbxCast<FbxVideo>(pVideo.GetReferencedObject())) {
        // The instance's own property values are still read over those of its clone source, but
        // the file fields are not, so this call extracts nothing. The result says whether a file
        // name is there.
        ParseObjectProperties(&pVideo, true);
        return !pVideo.GetFileName().IsEmpty();
    }
    ParseObjectProperties(&pVideo, true);
    // The folder goes in as a callback, so it is looked up, and made if need be, only when the
    // helper asks for it.
    return ReadVideoFileFields(c, pVideo, ExtractMediaOptionOn(),
                               [this](bool pCreate) { return FbxString(MediaFolder(pCreate)); });
}

// ---- containers

bool FbxReaderV6::ParseContainer(FbxContainer& pContainer) {
    FbxFieldContainer& c = *Active();
    c.ReadIntField("Version", 100);
    ParseObjectProperties(&pContainer, true);
    if (!ExtractMediaOptionOn()) return true;
    FbxString path;
    const bool result = ExtractContainerTemplates(c, pContainer, path);
    // An empty path leaves TemplatePath as the property block set it.
    if (!path.IsEmpty()) pContainer.TemplatePath.Set(path);
    return result;
}

// ---- bindings

void FbxReaderV6::ParseBindingEntries(FbxBindingTableBase& pTable) {
    ReadBindingEntries(*Active(), pTable);
}

// Reads the properties, then the entries, then, with extraction on, the files carried in "File"
// blocks. The result is that of the property block alone: a file that cannot be extracted is left
// out of the lists and is no error.
bool FbxReaderV6::ParseBindingTable(FbxBindingTable& pTable) {
    FbxFieldContainer& c = *Active();
    c.ReadIntField("Version", 100);
    const bool result = ParseObjectProperties(&pTable, true);
    ParseBindingEntries(pTable);
    if (!ExtractMediaOptionOn()) return result;
    std::string fileNames, relativeNames;
    bool any = false;
    const int count = c.CountFieldOccurrences("File");
    for (int i = 0; i < count; ++i) {
        const FbxFieldReadScope fileField(c, "File");
        if (!fileField) break;
        if (c.FieldHasBlock()) {
            if (FbxBlockReadScope block{c}) {
                FbxString fileName = c.ReadStringField("Filename", "");
                FbxString relativeName = c.ReadStringField("RelativeFilename", "");
                if (ExtractContent(fileName, relativeName, &pTable)) {
                    // Both lists grow together, so the same position in each belongs to the same
                    // file. If the first and third of three files are extracted as a.fx and c.fx,
                    // the list reads "a.fx|c.fx". The flag, unlike a test for empty text, also
                    // puts the separator after a first name that is empty.
                    if (any) {
                        fileNames += '|';
                        relativeNames += '|';
                    }
                    fileNames += fileName.Buffer();
                    relativeNames += relativeName.Buffer();
                    any = true;
                }
            }
        }
    }
    // With no file extracted, both URLs keep the values read from the property block.
    if (any) {
        pTable.DescAbsoluteURL.Set(FbxString(fileNames.c_str()));
        pTable.DescRelativeURL.Set(FbxString(relativeNames.c_str()));
    }
    return result;
}

// ---- after the objects

bool FbxReaderV6::ResolveTexturePaths(FbxDocument* pDocument) {
    // The first pass settles the file name of each texture and notes it beside the texture's media
    // name; the second looks up the clips that cameras and lights name. The objects must have been
    // read, as both passes walk the document.
    if (!pDocument || !Active()) return true;
    FbxFieldContainer& c = *Active();
    std::vector<FbxString> fileNames, mediaNames;
    for (int i = 0, count = pDocument->GetSrcObjectCount<FbxFileTexture>(); i < count; ++i) {
        FbxFileTexture* texture = pDocument->GetSrcObject<FbxFileTexture>(i);
        const FbxString fileName = FbxCleanMediaPath(texture->GetFileName());
        texture->SetFileName(fileName);
        // A relative name stated by the file is kept; only a missing one is derived from the
        // cleaned file name.
        if (FbxString(texture->GetRelativeFileName()).IsEmpty() && !fileName.IsEmpty())
            texture->SetRelativeFileName(c.MakeRelativePath(fileName));
        fileNames.push_back(fileName);
        mediaNames.push_back(texture->MediaNameRef());
    }
    // An empty name must match nothing, or a camera without a background would take the file of a
    // texture without a media name. When two textures share a media name, the first one counts.
    // The pointer leads into fileNames, which no longer grows once the lookups begin.
    auto fileOfMedia = [&](const char* pMediaName) -> const FbxString* {
        if (!pMediaName || !*pMediaName) return nullptr;
        for (size_t i = 0; i < mediaNames.size(); ++i)
            if (mediaNames[i] == pMediaName) return &fileNames[i];
        return nullptr;
    };
    auto* scene = FbxCast<FbxScene>(pDocument);
    if (!scene) return true;
    for (int i = 0, count = scene->GetSrcObjectCount<FbxCamera>(); i < count; ++i) {
        FbxCamera* camera = scene->GetSrcObject<FbxCamera>(i);
        if (const FbxString* file = fileOfMedia(camera->BackgroundMediaName())) camera->SetBackgroundFileName(*file);
        if (const FbxString* file = fileOfMedia(camera->ForegroundMediaName())) camera->SetForegroundFileName(*file);
    }
    for (int i = 0, count = scene->GetSrcObjectCount<FbxLight>(); i < count; ++i) {
        FbxLight* light = scene->GetSrcObject<FbxLight>(i);
        // Until here FileName may hold the name of a clip. It is replaced by that clip's file
        // name, and stays as it is when no texture has the clip.
        const FbxString name = light->FileName.Get();
        if (const FbxString* file = fileOfMedia(name)) light->FileName.Set(*file);
    }
    return true;
}

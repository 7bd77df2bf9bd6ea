// Materials, textures, media clips, containers and thumbnails, the media
// files a file carries inside it, and the sinks that take binary values.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fbxformat/container/FbxEmbeddedMedia.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPropertyValueReading.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "fbxformat/fbx7/reader/FbxBinaryChunkPort.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxPath.h"
#include "kit/scene/FbxContainer.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

// Read with a default of true, so embedded files are extracted unless the option turns it off.
// Textures, clips, containers and the "Embedding" section all ask it through ExtractMediaOptionOn.
constexpr const char* kExtractOption = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";
// Empty by default; the callers then pass GetMediaFolder a null instead of an empty text.
constexpr const char* kExtractFolderOption = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

// The bytes go through a u8string so that the path takes them as UTF-8 on every platform; a plain
// narrow string would be read in the system's own encoding on Windows. Null gives an empty path.
fs::path ToPath(const char* pUtf8) {
    const std::string text(pUtf8 ? pUtf8 : "");
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The "|"-separated names of a text; runs of separators count as one.
std::vector<std::string> UrlTokens(const char* pText) {
    std::vector<std::string> tokens;
    const std::string text(pText ? pText : "");
    size_t start = 0;
    while (start < text.size()) {
        // The min turns "not found" into the end of the text, so the last name needs no separator
        // after it. For "a||b" the passes give "a", then an empty stretch that is skipped, then
        // "b".
        const size_t end = std::min(text.find('|', start), text.size());
        if (end > start) tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

// Where the "Filename" of an embedded file lands inside the media folder.
// The name is what the file says: an absolute name, a drive, ".." steps or
// names the system refuses must never carry the write out of the folder, so
// every step is kept only in its safe form.
FbxString ConfinedTarget(const FbxString& pFolder, const char* pName) {
    std::string name(pName ? pName : "");
    // Backslashes become slashes first, so that a name written on Windows splits into the same
    // steps on every platform.
    std::replace(name.begin(), name.end(), '\\', '/');
    std::vector<std::string> steps;
    size_t start = 0;
    // The bound includes the size itself: start may stand just past a trailing slash, where substr
    // is still valid and gives an empty step. The next start then lies beyond the size and ends
    // the loop.
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string step = name.substr(start, end - start);
        start = end + 1;
        // A ".." is dropped, not resolved, so it never takes back a step already kept: "a/../b"
        // leaves the steps "a" and "b".
        if (step.empty() || step == "." || step == "..") continue;
        // A drive ("C:") or a device path's head ("?") names no folder here.
        if (steps.empty() && (step.back() == ':' || step == "?")) continue;
        // Each kept step passes through FbxSafeMediaFileName on its own. For "C:\..\tex\a.png" the
        // drive and the ".." are gone by now, and only "tex" and "a.png" get here.
        steps.push_back(FbxSafeMediaFileName(step));
    }
    FbxString target = pFolder;
    FbxFieldContainer::AppendSlash(target);
    // A name with no step left, such as "../..", takes what FbxSafeMediaFileName gives for an
    // empty name.
    if (steps.empty()) steps.push_back(FbxSafeMediaFileName(""));
    for (size_t i = 0; i < steps.size(); ++i) target += (i ? "/" : "") + FbxString(steps[i].c_str());
    return target;
}

// Whether a write at pTarget stays inside pFolder: no step between them is
// a link (which could lead anywhere), and the target itself is none.
bool StaysInside(const FbxString& pFolder, const FbxString& pTarget) {
    std::error_code error;
    // Both paths are normalised as text only, without asking the disk, so that the relative path
    // between them can be taken step by step.
    const fs::path folder = ToPath(pFolder.Buffer()).lexically_normal();
    const fs::path target = ToPath(pTarget.Buffer()).lexically_normal();
    const fs::path inner = target.lexically_relative(folder);
    // An empty result means that no relative path leads from the folder to the target, and a
    // leading ".." that the target lies outside it.
    if (inner.empty() || *inner.begin() == "..") return false;
    fs::path at = folder;
    // The walk starts below the folder, so the folder itself may be a link. A step that does not
    // exist yet is no link and passes, which lets folders still to be made through.
    for (const fs::path& step : inner) {
        at /= step;
        if (fs::is_symlink(fs::symlink_status(at, error))) return false;
    }
    return true;
}

}  // namespace

// ---- sinks

bool FbxFileChunkSink::Reserve(int) {
    // A sink may be reserved again; the file of the earlier round is closed first so that its
    // handle is not lost.
    Close();
    const FbxString folder = FbxPathUtils::GetFolderName(mPath);
    const FbxString name = FbxPathUtils::GetFileName(mPath);
    // Cleared before anything can fail, so that RemoveCreatedFile after a failed Reserve does not
    // delete a file on the strength of an earlier round.
    mCreated = false;
    // Without a root of its own the sink takes the target's folder as the root.
    const FbxString root = mRoot.IsEmpty() ? folder : mRoot;
    if (mFolder.OpenBelow(root, folder, true) != FbxHeldFolder::EOpen::eOpened) return false;
    bool made = false;
    mFile = mFolder.OpenForWriting(name, true, &made);
    // Set only when the open also reports that it made the file; one that was there before is
    // never removed by RemoveCreatedFile.
    mCreated = mFile && made;
    return mFile != nullptr;
}

// Undoes a write that went wrong. The file is closed first, since some systems refuse to remove an
// open one, and the removal goes through the folder Reserve opened. The flag is cleared at the
// end, so a second call removes nothing.
void FbxFileChunkSink::RemoveCreatedFile() {
    Close();
    if (mCreated) mFolder.RemoveFile(FbxPathUtils::GetFileName(mPath));
    mCreated = false;
}

// Needs a Reserve that succeeded. An empty chunk counts as written even with null data; a negative
// size, null data with a size, or a short write gives false.
bool FbxFileChunkSink::Append(const void* pData, int pSize) {
    if (!mFile || pSize < 0 || (pSize > 0 && !pData)) return false;
    return std::fwrite(pData, 1, size_t(pSize), mFile) == size_t(pSize);
}

// Can be called any number of times: the pointer is cleared, so a file is closed once.
void FbxFileChunkSink::Close() {
    if (mFile) std::fclose(mFile);
    mFile = nullptr;
}

// ---- helpers

bool FbxReaderV7Engine::ExtractMediaOptionOn() const { return ReadOption(kExtractOption, true); }

// ---- textures

bool FbxReaderV7Engine::ParseTexture(FbxFileTexture& pTexture) {
    FbxFieldContainer& c = Active();
    // The flag is true only when extraction is on and no callback takes the embedded files.
    ReadTextureNames(c, pTexture, ExtractMediaOptionOn() && !c.HasEmbeddedFileCallback());
    ParseObjectProperties(&pTexture);
    ReadTextureMapping(c, pTexture);
    return true;
}

bool FbxReaderV7Engine::ParseLayeredTexture(FbxLayeredTexture& pTexture) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("Version", 100);
    ReadLayeredTextureModes(c, pTexture);
    if (FbxFieldReadScope alphasField{c, "Alphas"}) {
        int n = c.GetValueCount();
        // Surplus alphas are an error on the status, but the ones that have an entry are still
        // read: with 5 alphas and 3 entries, the first 3 are assigned.
        if (n > pTexture.GetEntryCount()) {
            mStatus.SetCode(FbxStatus::eInvalidParameter, "Invalid parameter while reading layered texture Alphas");
            n = pTexture.GetEntryCount();
        }
        for (int i = 0; i < n; ++i) pTexture.AssignTextureAlpha(i, c.NextDouble());
    }
    return ParseObjectProperties(&pTexture);
}

// ---- materials

FbxSurfaceMaterial* FbxReaderV7Engine::ParseMaterial(const char* pName, const char* pSubClass, FbxObject* pExisting) {
    FbxFieldContainer& c = Active();
    const int version = c.ReadIntField("Version", 100);
    const FbxString subClass(pSubClass ? pSubClass : "");
    // The record's subclass wins; the "ShadingModel" field is read only when there is none, and
    // "Phong" stands in when that is missing too.
    const FbxString model = subClass.IsEmpty() ? FbxString(c.ReadStringField("ShadingModel", "Phong")) : subClass;

    FbxSurfaceMaterial* material = nullptr;
    bool plain = false;
    // The class is looked up by a name, which may belong to something other than a material. Such
    // an object is destroyed here, before the cast could treat it as one.
    auto createByClass = [&](const FbxClassId& pClass) -> FbxSurfaceMaterial* {
        FbxObject* object = mManager.CreateObjectByClassTag(pClass, pName);
        if (object && !object->Is<FbxSurfaceMaterial>()) {
            object->Destroy();
            return nullptr;
        }
        return static_cast<FbxSurfaceMaterial*>(object);
    };
    if (pExisting) {
        // With an existing material the record becomes a reference clone of it under the record's
        // name; its shading model then plays no part in the choice of class, and no template is
        // applied.
        FbxObject* clone = pExisting->MakeClone(FbxObject::eReferenceClone);
        if (!clone) return nullptr;
        if (!clone->Is<FbxSurfaceMaterial>()) {
            clone->Destroy();
            return nullptr;
        }
        material = static_cast<FbxSurfaceMaterial*>(clone);
        material->SetInitialName(pName);
        material->SetName(pName);
    } else if (const FbxClassId zoda = mManager.FindClassTag("ZODASurfaceMaterialDefinition"); zoda.IsValid()) {
        // Where the manager knows this class, it is used for every new material, ahead of the
        // record's own model.
        material = createByClass(zoda);
    } else if (model.CompareNoCase("Phong") == 0 || model.CompareNoCase("Blinn") == 0) {
        // "Blinn" has no class of its own here and is made as a Phong.
        material = FbxSurfacePhong::Create(&mManager, pName);
    } else if (model.CompareNoCase("Lambert") == 0) {
        material = FbxSurfaceLambert::Create(&mManager, pName);
    } else if (const FbxClassId named = mManager.FindClassTag(model); named.IsValid()) {
        material = createByClass(named);
    } else {
        material = FbxSurfaceMaterial::Create(&mManager, pName);
        plain = true;
    }
    if (!material) return nullptr;
    // The file leaves out what its template states: the template comes first.
    if (!pExisting) mTemplates.ApplyTemplate(material);
    // A model no class stands for is kept by its name, whichever of the
    // record's texts gave it.
    if (plain) material->ShadingModel.Set(model);
    const bool multiLayer = c.ReadIntField("MultiLayer", 0) != 0;
    material->MultiLayer.Set(multiLayer);
    ParseObjectProperties(material);
    // Runs after the properties, so that it works on the values just read. A record without a
    // "Version" counts as 100 and is converted too; materials that are not Lambert are left alone.
    if (version < 102)
        if (auto* lambert = FbxCast<FbxSurfaceLambert>(material)) ConvertLegacyMaterial(*lambert);
    return material;
}

// ---- clips

bool FbxReaderV7Engine::ParseClip(FbxMediaClip& pClip, FbxString pRelative) {
    FbxFieldContainer& c = Active();
    // The name comes from the clip itself, so the caller must have read the object's properties
    // before.
    FbxString absolute = pClip.GetFileName();
    pClip.AssignOriginalFormat(true);
    pClip.AssignOriginalFileName(absolute);
    const bool extract = ExtractMediaOptionOn();
    const bool handler = c.HasEmbeddedFileCallback();
    FbxFieldReadScope contentField(c);
    if (extract && contentField.Find("Content")) {
        const FbxString extractFolder = ReadStringOption(kExtractFolderOption, "");
        const FbxString folder =
            c.GetMediaFolder(!handler, extractFolder.IsEmpty() ? nullptr : extractFolder.Buffer());
        // The extraction is handed both names, and only afterwards are they set on the clip.
        c.ExtractEmbeddedFile(absolute, pRelative, folder, nullptr, &pClip);
        contentField.Close();
    }
    pClip.SetFileName(absolute);
    pClip.SetRelativeFileName(pRelative);
    if (extract && !handler) {
        // With no handler for the embedded files, a path that the repair finds replaces the file
        // name. The relative name stays as it was.
        const FbxString repaired = FbxRepairedMediaPath(c, pClip.GetFileName(), pClip.GetRelativeFileName(), true);
        if (!repaired.IsEmpty()) pClip.SetFileName(repaired);
    }
    // The answer rests on the name as it was before the repair.
    return !absolute.IsEmpty();
}

bool FbxReaderV7Engine::ParseVideo(FbxVideo& pVideo) {
    FbxFieldContainer& c = Active();
    // A video that references another reads only its own properties; its "UseMipMap",
    // "RelativeFilename" and "Content" fields are passed over.
    if (FbxCast<FbxVideo>(pVideo.GetReferencedObject())) {
        ParseObjectProperties(&pVideo);
        return !pVideo.GetFileName().IsEmpty();
    }
    ParseObjectProperties(&pVideo);
    pVideo.AssignUseMipMap(c.ReadIntField("UseMipMap", 0) != 0);
    return ParseClip(pVideo, c.ReadStringField("RelativeFilename", ""));
}

bool FbxReaderV7Engine::ParseAudio(FbxAudio& pAudio) {
    if (FbxCast<FbxAudio>(pAudio.GetReferencedObject())) {
        ParseObjectProperties(&pAudio);
        return !pAudio.GetFileName().IsEmpty();
    }
    ParseObjectProperties(&pAudio);
    // Unlike a video, whose relative name is a field of the record, an audio clip already holds it
    // once its properties are read.
    return ParseClip(pAudio, pAudio.GetRelativeFileName());
}

// ---- containers

bool FbxReaderV7Engine::ParseContainer(FbxContainer& pContainer) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("Version", 100);
    ParseObjectProperties(&pContainer);
    // With extraction off the container keeps its properties, and that counts as success.
    if (!ExtractMediaOptionOn()) return true;
    FbxString path;
    return ExtractContainerTemplates(c, pContainer, path);
}

// ---- thumbnails

void FbxReaderV7Engine::ParseThumbnail(FbxThumbnail& pThumbnail) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("Version", 100);
    pThumbnail.SetPixelFormatCode(c.ReadIntField("Format", 0));
    // The properties first: a custom size is sized by the width and height
    // the record states, else its pixels would not fit.
    ParseObjectProperties(&pThumbnail);
    pThumbnail.SetSizeCode(c.ReadIntField("Size", 0));
    c.ReadIntField("ImageEncoding", 0);
    FbxFieldReadScope imageDataField(c);
    // A size code of 0 leaves the image unread.
    if (pThumbnail.SizeCode() != 0 && imageDataField.Find("ImageData")) {
        int count = 0;
        const uint8_t* bytes = c.NextByteArray(&count);
        pThumbnail.SetThumbnailImage(bytes, bytes ? count : 0);
    }
}

// ---- the "Embedding" section

bool FbxReaderV7Engine::ParseEmbeddingSection(FbxDocument*) {
    FbxFieldContainer& c = Active();
    if (!ExtractMediaOptionOn()) return true;
    FbxFieldReadScope embeddingField(c, "Embedding");
    if (!embeddingField) return true;
    FbxBlockReadScope embeddingBlock(c);
    if (!embeddingBlock) return true;
    // Only what goes wrong here counts: an earlier warning of the read does
    // not stop the files of this section.
    bool failed = false;
    // Asked for at the first "File" record and then kept, so a section without files needs no
    // media folder.
    FbxString folder;
    while (!failed) {
        const FbxFieldReadScope fileField(c, "File");
        if (!fileField) break;
        if (folder.IsEmpty()) {
            const FbxString extractFolder = ReadStringOption(kExtractFolderOption, "");
            folder = c.GetMediaFolder(true, extractFolder.IsEmpty() ? nullptr : extractFolder.Buffer());
            if (folder.IsEmpty()) {
                mStatus.SetCode(FbxStatus::eFailure, "Unable to create .fbm folder to extract embedded files");
                failed = true;
                break;
            }
        }
        if (FbxBlockReadScope block{c}) {
            const FbxString name = c.ReadStringField("Filename", "");
            if (FbxFieldReadScope contentField{c, "Content"}) {
                const FbxString target = ConfinedTarget(folder, name);
                FbxFileChunkSink sink(target, folder);
                // Checked before any data is read into the sink; a target that fails ends the
                // section.
                if (!StaysInside(folder, target)) {
                    c.NextInt();
                    mStatus.SetCode(FbxStatus::eFailure, "Error decoding binary data chunk. Cannot write data.");
                    failed = true;
                } else if (!ParseBinaryData(sink)) {
                    // A file half written by this sink does not stay behind. The section goes on
                    // to the next file unless the status holds an error.
                    sink.RemoveCreatedFile();
                    failed = mStatus.Error();
                }
            }
            if (FbxFieldReadScope consumersField{c, "Consumers"}) {
                // The consumers are given the name as the record states it, not the confined
                // target, and are handled even when the content failed.
                ParseEmbeddedConsumers(name);
            }
        }
    }
    return !failed;
}

// Points the properties that use an embedded file at its name. Each "Consumer" gives an object, a
// property path and an index into the "|"-separated names that the property's text holds; only the
// name at that index is replaced.
void FbxReaderV7Engine::ParseEmbeddedConsumers(const char* pFileName) {
    FbxFieldContainer& c = Active();
    FbxBlockReadScope block(c);
    if (!block) return;
    const std::string name(pFileName ? pFileName : "");
    while (FbxFieldReadScope consumerField{c, "Consumer"}) {
        // The three values are taken in the order in which the record stores them: id, path,
        // index.
        const int64_t id = c.NextLong();
        const FbxString path = c.NextString();
        const int index = c.NextInt();
        // Id 0 stands for the scene's root node; any other id is looked up among the objects read.
        FbxObject* object = id == 0 && mScene ? mScene->GetRootNode() : FindObjectById(id);
        FbxProperty property = object ? FbxFindPropertyByPath(*object, path) : FbxProperty();
        // An unknown object, a path that leads to no property or a negative index skips this
        // consumer, and the loop goes on with the next.
        if (property.IsValid() && index >= 0) {
            FbxString text;
            property.Get(&text, eFbxString);
            std::vector<std::string> tokens = UrlTokens(text);
            // The present name is cleaned before it is compared, so that the property is not
            // rewritten when its cleaned name already matches.
            const std::string current =
                size_t(index) < tokens.size() ? std::string(FbxCleanMediaPath(tokens[size_t(index)].c_str()).Buffer()) : "";
            if (current != name && size_t(index) < tokens.size()) {
                tokens[size_t(index)] = name;
                std::string joined;
                // With "a.png|b.png", index 1 and the name "c.png", the text becomes
                // "a.png|c.png". Empty names were dropped by UrlTokens, so they neither count
                // towards the index nor come back.
                for (size_t i = 0; i < tokens.size(); ++i) joined += (i ? "|" : "") + tokens[i];
                const FbxString value(joined.c_str());
                property.Set(&value, eFbxString);
            }
        }
    }
}

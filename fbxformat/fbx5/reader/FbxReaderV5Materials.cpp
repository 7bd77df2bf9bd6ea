// Materials, file textures, videos, media clips and clusters of FBX 5
// files. The older layout keeps a material or texture as a field whose
// value is its name, and the pictures once, in a "Media" section whose
// clips the textures, camera backgrounds and light files name; the 5.8
// layout keeps them as objects with property blocks, like FBX 6 files.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/FbxShadingFieldsV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

constexpr const char* kExtractOption = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";

// An older-layout field's value names the object it holds; a caller that
// has taken the value already leaves the name as it made it.
void NextObjectName(FbxFieldContainer& c, FbxObject& pObject) {
    const FbxString name = FbxObject::StripPrefix(c.NextString(), false);
    if (!name.IsEmpty()) pObject.SetName(name);
}

}  // namespace

// ---- materials and textures

bool FbxReaderV5::ParseMaterial(FbxSurfaceMaterial& pMaterial) {
    FbxFieldContainer& c = *Active();
    if (c.IsOldLayout()) {
        NextObjectName(c, pMaterial);
        FbxBlockReadScope block(c);
        if (!block) return true;
        fbxshadingv5::ReadOldLayoutMaterial(c, pMaterial);
        return true;
    }
    c.ReadIntField("Version", 100);
    pMaterial.ShadingModel.Set(FbxString(c.ReadStringField("ShadingModel", "phong")).Lower());
    pMaterial.MultiLayer.Set(c.ReadIntField("MultiLayer", 0) != 0);
    ParseProperties(pMaterial);
    return true;
}

bool FbxReaderV5::ParseTexture(FbxFileTexture& pTexture) {
    FbxFieldContainer& c = *Active();
    if (c.IsOldLayout()) {
        NextObjectName(c, pTexture);
        FbxBlockReadScope block(c);
        if (!block) return true;
        fbxshadingv5::ReadOldLayoutTexture(c, pTexture);
        return true;
    }
    // A texture's missing file is not repaired here: its clip's is.
    ReadTextureNames(c, pTexture, false);
    ParseProperties(pTexture);
    ReadTextureMapping(c, pTexture);
    return true;
}

// ---- videos and media

bool FbxReaderV5::ParseVideo(FbxVideo& pVideo) {
    FbxFieldContainer& c = *Active();
    if (c.IsOldLayout()) return true;
    ParseProperties(pVideo);
    // Contents go into the media folder beside the file.
    return ReadVideoFileFields(c, pVideo, ReadOption(kExtractOption, true), [](bool) { return FbxString(); });
}

int FbxReaderV5::FindNameIndex(const FbxArray<FbxString>& pNames, const char* pName) {
    return FbxWriterV5::FindNameIndex(pNames, pName);
}

FbxString FbxReaderV5::ResolveClipFileName(const char* pFileName, const char* pRelativeFileName) {
    return fbxshadingv5::ResolveClipFileName(*Active(), pFileName, pRelativeFileName);
}

FbxString FbxReaderV5::ReadClipFileName(FbxString* pRelativeName) {
    FbxFieldContainer& c = *Active();
    if (c.ReadIntField("Version", 100) > 100) {
        c.ReadIntField("OriginalFormat", 0);
        c.ReadStringField("OriginalFilename", "");
    }
    FbxString fileName = c.ReadStringField("Filename", "");
    FbxString relativeName = c.ReadStringField("RelativeFilename", "");
    const bool extract = ReadOption(kExtractOption, true);
    if (pRelativeName) *pRelativeName = relativeName;
    if (FbxFieldReadScope contentField{c, "Content"}) {
        // With extraction off the clip still names its file.
        const bool extracted = !extract || c.ExtractEmbeddedFile(fileName, relativeName, "", nullptr, nullptr);
        contentField.Close();
        if (extracted) {
            if (pRelativeName && extract) *pRelativeName = relativeName;
            return fileName;
        }
    }
    return extract ? ResolveClipFileName(fileName, relativeName) : fileName;
}

bool FbxReaderV5::ParseMedia(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    if (!c.IsOldLayout()) return true;
    FbxFieldReadScope mediaField(c, "Media");
    if (!mediaField) return true;
    FbxArray<FbxString> names, files, relatives;
    if (FbxBlockReadScope block{c}) {
        if (FbxFieldReadScope videoField{c, "Video"}) {
            if (FbxBlockReadScope block{c}) {
                for (int i = 0, count = c.CountFieldOccurrences("Video"); i < count; ++i) {
                    const FbxFieldReadScope clipField(c, "Video", i);
                    if (!clipField) break;
                    const FbxString name = FbxObject::StripPrefix(c.NextString(), false);
                    // The first clip of a name is the one that counts.
                    if (!name.IsEmpty() && FindNameIndex(names, name) < 0) {
                        if (FbxBlockReadScope block{c}) {
                            if (FbxString(c.ReadStringField("Type", "")) == "Clip") {
                                FbxString relative;
                                const FbxString file = ReadClipFileName(&relative);
                                if (!file.IsEmpty()) names.Add(name), files.Add(file), relatives.Add(relative);
                            }
                        }
                    }
                }
            }
        }
    }
    mediaField.Close();
    if (names.GetCount() == 0) return true;

    const bool repair = ReadOption(kExtractOption, true) && !c.HasEmbeddedFileCallback();
    for (int i = 0, count = pScene.GetSrcObjectCount<FbxFileTexture>(); i < count; ++i) {
        FbxFileTexture* texture = pScene.GetSrcObject<FbxFileTexture>(i);
        const int at = FindNameIndex(names, texture->MediaNameRef());
        if (at < 0) continue;
        const FbxString file = FbxCleanMediaPath(files[at]);
        texture->SetFileName(file);
        // A relative name is recomputed only from a file that is found; the
        // clip's stored one holds when the file is found nowhere.
        if (FbxString(texture->GetRelativeFileName()).IsEmpty())
            texture->SetRelativeFileName(relatives[at].IsEmpty() || FbxMediaPathExists(file, false)
                                             ? FbxString(c.MakeRelativePath(file))
                                             : relatives[at]);
        if (!repair) continue;
        const FbxString repaired =
            FbxRepairedMediaPath(c, texture->GetFileName(), texture->GetRelativeFileName(), false);
        if (!repaired.IsEmpty()) texture->SetFileName(repaired);
    }
    for (int i = 0, count = pScene.GetSrcObjectCount<FbxCamera>(); i < count; ++i) {
        FbxCamera* camera = pScene.GetSrcObject<FbxCamera>(i);
        if (const int at = FindNameIndex(names, camera->BackgroundMediaName()); at >= 0)
            camera->SetBackgroundFileName(FbxCleanMediaPath(files[at]));
    }
    for (int i = 0, count = pScene.GetSrcObjectCount<FbxLight>(); i < count; ++i) {
        FbxLight* light = pScene.GetSrcObject<FbxLight>(i);
        if (const int at = FindNameIndex(names, light->FileName.Get()); at >= 0)
            light->FileName.Set(FbxCleanMediaPath(files[at]));
    }
    return true;
}

// ---- deformers

bool FbxReaderV5::ParseCluster(FbxCluster& pCluster) {
    FbxFieldContainer& c = *Active();
    c.ReadIntField("Version", 100);
    pCluster.SetMultiLayer(c.ReadIntField("MultiLayer", 0) != 0);
    ParseProperties(pCluster);
    fbxdeformerfields::ReadClusterFields(c, pCluster, GetStatus());
    return true;
}

bool FbxReaderV5::ParseLinkCluster(FbxCluster& pCluster) {
    fbxdeformerfields::ReadLinkClusterFields(*Active(), pCluster, GetStatus(), fbxdeformerfields::LinkProduct::eFull);
    return true;
}

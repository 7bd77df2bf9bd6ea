#pragma once

// The fields that materials, file textures, layered textures and media
// clips carry in the same form in FBX 6 and FBX 7 files, the pass that gives
// a layered texture's inputs the alphas of their textures, and the repair of
// a media file name that names nothing on this machine.

#include <functional>
#include <string_view>

#include "kit/core/FbxString.h"

class FbxBindingTableBase;
class FbxDocument;
class FbxFieldContainer;
class FbxFileTexture;
class FbxLayeredTexture;
class FbxSurfaceLambert;
class FbxVideo;

// "TextureName", "FileName", "RelativeFilename" and "Media" of a texture's
// block; with pRepair a file name that names nothing is replaced by the
// relative name resolved beside the file being read, when a file is there.
void ReadTextureNames(FbxFieldContainer& pContainer, FbxFileTexture& pTexture, bool pRepair);
// "ModelUVTranslation", "ModelUVScaling", "Texture_Alpha_Source" and
// "Cropping"; each one absent leaves the texture as it is.
void ReadTextureMapping(FbxFieldContainer& pContainer, FbxFileTexture& pTexture);
// "BlendModes": one input per value, modes outside 0..30 read as "Normal",
// every alpha full. False when the count is more than a layered texture
// holds (the inputs stay as they were).
bool ReadLayeredTextureModes(FbxFieldContainer& pContainer, FbxLayeredTexture& pTexture);
// A video's fields after its properties: "UseMipMap", the original file's
// fields (versions above 100), "RelativeFilename" and, with pExtract, the
// "Content", extracted into the folder pFolder gives (asked to create it
// unless a handler takes the file). Without a handler, a file name that
// names nothing is then repaired (folders allowed). Answers whether the
// video names a file once the content is out.
bool ReadVideoFileFields(FbxFieldContainer& pContainer, FbxVideo& pVideo, bool pExtract,
                         const std::function<FbxString(bool pCreate)>& pFolder);
// Every input of the document's layered textures takes the "Alpha" of the
// texture connected at its place.
void ApplyConnectedTextureAlphas(FbxDocument& pDocument);
// Records older than 102 keep colours, opacity, shininess and reflectivity
// under their older names: those values move onto the material's members.
void ConvertLegacyMaterial(FbxSurfaceLambert& pMaterial);

// A path with either slash as separator, in the form this system's file
// calls take, with "." and ".." steps folded.
FbxString FbxCleanMediaPath(const char* pPath);
// Whether a name a file states may be looked up on disk while reading: never
// a network share (which would reach the host the file names) nor a device.
bool FbxMayProbeMediaPath(std::string_view pPath);
// Whether something exists at a media path a file names (a folder only with
// pAllowFolder); names that may not be probed are never looked up.
bool FbxMediaPathExists(const char* pPath, bool pAllowFolder);
// The repaired file name of a media file: when pFileName names nothing here
// and pRelativeName, resolved beside the file being read, names an existing
// file (a folder only with pAllowFolder), that path; else empty. Names that
// may not be probed are never looked up.
FbxString FbxRepairedMediaPath(FbxFieldContainer& pContainer, const char* pFileName, const char* pRelativeName,
                               bool pAllowFolder);
// Every path the repair looks up is first handed to the observer, when one
// is set (tests keep a log of the probes).
using FbxMediaProbeObserver = void (*)(const char* pPath);
void FbxSetMediaProbeObserver(FbxMediaProbeObserver pObserver);
// After every object and connection of a file is read: a texture whose file
// is found nowhere is pointed at its relative name beside the file read when
// a file is there (its stored relative name kept), else at the file its
// video clip was extracted to (the relative name then recomputed). Media
// extracted earlier in the same read count; a folder left by an earlier
// read gives the same answer, so two reads of one file give equal names.
void FbxRepointTexturesAtMedia(FbxFieldContainer& pContainer, FbxDocument& pDocument);

class FbxContainer;
// The container's template files, from its "Content" fields: the first is
// its own template (named by "templateName"), each further one a template
// that the first extends, in the order the first lists them. Each lands in
// the media folder's "templates" folder, one sub-folder per dotted part of
// its name but the last, as that part followed by ".template", every part in
// its safe form. pOwnTemplate receives the path of the first; the result is
// that of the last extraction, true when there was none.
bool ExtractContainerTemplates(FbxFieldContainer& pContainer, FbxContainer& pObject, FbxString& pOwnTemplate);

// A binding table's entries, an "Entry" field each: source, source type,
// destination, destination type.
void ReadBindingEntries(FbxFieldContainer& pContainer, FbxBindingTableBase& pTable);
void WriteBindingEntries(FbxFieldContainer& pContainer, FbxBindingTableBase& pTable);

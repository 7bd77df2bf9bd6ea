#pragma once

// What the FBX 6 and FBX 7 writers write alike into the records of
// materials, file textures and containers, and the media files they embed.

#include <functional>
#include <vector>

#include "kit/core/FbxProperty.h"
#include "kit/core/FbxString.h"

class FbxContainer;
class FbxFieldContainer;
class FbxFileTexture;
class FbxMediaClip;
class FbxObject;
class FbxSurfaceMaterial;

// For the length of a material's record, the values older readers take
// from it under their older names (colours times their factors, opacity,
// shininess, reflectivity with the factor once), each as a property of its
// own. A property of one of those names that the material has already is
// the host's: it goes out as it is and stays after the record. An instance
// leaves out the values that equal its reference's.
class FbxLegacyMaterialValues {
public:
    explicit FbxLegacyMaterialValues(FbxSurfaceMaterial& pMaterial);
    ~FbxLegacyMaterialValues();
    FbxLegacyMaterialValues(const FbxLegacyMaterialValues&) = delete;
    FbxLegacyMaterialValues& operator=(const FbxLegacyMaterialValues&) = delete;

private:
    std::vector<FbxProperty> mMade;
};

using FbxRecordProperties = std::function<void(FbxObject&)>;

// A material's block after it is opened: "Version" 102, the shading model
// in lower case and "MultiLayer" (both when they differ from the
// reference's), then the properties with the legacy values.
void EmitMaterialFields(FbxFieldContainer& pContainer, FbxSurfaceMaterial& pMaterial,
                        const FbxRecordProperties& pProperties);
// A texture's block after it is opened: "Type", "Version" 202,
// "TextureName", the properties, "Media", "FileName", "RelativeFilename"
// (pRelative and the reference's pReferenceRelative, as written for this
// file), UV translation and scaling, alpha source and cropping; an
// instance leaves out what equals its reference's.
void EmitTextureFields(FbxFieldContainer& pContainer, FbxFileTexture& pTexture, const FbxString& pRelative,
                       const FbxString& pReferenceRelative, const FbxRecordProperties& pProperties);
// The container's template file, then each template it extends, as
// "Content" fields; the result of the last write.
bool EmitContainerTemplates(FbxFieldContainer& pContainer, FbxContainer& pObject);
// The separator the writers of every generation put between the steps of
// media names: '/', which every system's file calls take and every reader
// of ours reads back (a stored '\\' is understood too).
constexpr char kFbxMediaNameSeparator = '/';
// A media file's name relative to the folder of the file written, with
// pSeparator between its steps. It is recomputed only from a name that
// resolves: when nothing is found at pAbsolute the stored relative name is
// kept (a scene moved from another machine keeps the name that still
// holds beside it). A name on another drive or share, which has no
// relative form, is written whole.
FbxString FbxWrittenRelativeName(FbxFieldContainer& pContainer, const char* pAbsolute, const char* pRelative,
                                 char pSeparator = kFbxMediaNameSeparator);
// An absolute media name as the file written states it, with pSeparator.
FbxString FbxWrittenMediaName(const char* pAbsolute, char pSeparator = kFbxMediaNameSeparator);
// Whether a media file can be embedded: a handler takes it, or it exists at
// its name or at its relative name beside the file written (pBesideFile
// receives that path, empty without a relative name or a folder).
bool FbxMediaFileAvailable(FbxFieldContainer& pContainer, const FbxString& pAbsolute, const FbxString& pRelative,
                           FbxString& pBesideFile);

// A clip's names as a record writes them; the clip gets its own back after
// the record, so a write leaves the scene as it was.
class FbxKeptClipNames {
public:
    explicit FbxKeptClipNames(FbxMediaClip& pClip);
    ~FbxKeptClipNames();
    FbxKeptClipNames(const FbxKeptClipNames&) = delete;
    FbxKeptClipNames& operator=(const FbxKeptClipNames&) = delete;

private:
    FbxMediaClip& mClip;
    FbxString mPath, mRelPath;
};

// The FBX 5 forms of materials, file textures and media clips that the
// FBX 5 reader and writer share: the texture name tables, the older
// layout's material and texture blocks, and the clips that name the media
// files.
#pragma once

#include <string>
#include <vector>

#include "kit/core/FbxString.h"

class FbxFieldContainer;
class FbxFileTexture;
class FbxSurfaceMaterial;

namespace fbxshadingv5 {

// The names of a texture's mapping type (0 to 7), planar mapping normal
// (0 to 2) and texture use (0 to 5). A name is matched exactly; any other
// text reads as 0.
int MappingTypeFromName(const char* pName);
int PlanarNormalFromName(const char* pName);
int TextureUseFromName(const char* pName);
// The name written for a code: "UV", "X" and "Standard" outside the tables.
const char* MappingTypeName(int pType);
const char* PlanarNormalName(int pNormal);
const char* TextureUseName(int pUse);

// The fields of an older-layout "Material" block (entered): colours with
// their factors set to 1, the shininess of sections before version 3000
// brought to the later scale, "Reflectivity" and "Alpha".
void ReadOldLayoutMaterial(FbxFieldContainer& pContainer, FbxSurfaceMaterial& pMaterial);
// The fields of an older-layout "Texture" block (entered).
void ReadOldLayoutTexture(FbxFieldContainer& pContainer, FbxFileTexture& pTexture);

// A texture's block after it is opened, without the animated lists.
void WriteTextureFields(FbxFieldContainer& pContainer, const FbxFileTexture& pTexture);
// "AnimatedProperty" and "Animated", each listing the names; nothing for
// an empty list.
void WriteAnimatedLists(FbxFieldContainer& pContainer, const std::vector<const char*>& pNames);

// The clips a written file lists, one per media file: a path seen before
// keeps its clip; a new one is named after its file (with or without the
// extension), made unique among the clips by the first free number.
class ClipList {
public:
    // The clip name of the path, added when new; empty (nothing added) when
    // the path or its file name is empty.
    FbxString Add(const char* pPath, bool pKeepExtension);
    int Count() const { return int(mPaths.size()); }
    const FbxString& NameAt(int pIndex) const { return mNames[size_t(pIndex)]; }
    const FbxString& PathAt(int pIndex) const { return mPaths[size_t(pIndex)]; }

private:
    std::vector<FbxString> mNames, mPaths;
};

// The file a clip names, from its file name F and relative name R read
// from the file: the first of F and R (each resolved beside the file being
// read) that exists, else F resolved, else R resolved. Network and device
// names are never looked up, and a relative name of that kind is never
// taken; without the file's own folder a relative name is not resolved.
FbxString ResolveClipFileName(FbxFieldContainer& pContainer, const char* pFileName, const char* pRelativeName);

}  // namespace fbxshadingv5

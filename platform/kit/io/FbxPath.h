// Path operations of the kit. Paths are UTF-8; both slashes separate folders.
#pragma once

#include <cstdio>

#include "kit/core/FbxString.h"

namespace FbxPathUtils {
// Folder part without its trailing separator ("a/b/c.fbx" -> "a/b"; "c.fbx" -> "").
FbxString GetFolderName(const char* pPath);
// Last component, with or without its extension.
FbxString GetFileName(const char* pPath, bool pWithExtension = true);
// Extension without its dot ("c.fbx" -> "fbx"); empty when there is none.
FbxString GetExtensionName(const char* pPath);
// Replaces (or adds) the extension; pExtension includes its dot (".fbd").
FbxString ChangeExtension(const char* pPath, const char* pExtension);
// Joins a folder and a name with one '/'.
FbxString Bind(const char* pFolder, const char* pName);
bool Exist(const char* pPath);
bool IsFolder(const char* pPath);
bool Delete(const char* pPath);
// Moves pFrom over pTo, replacing pTo in one step where the system allows.
bool Rename(const char* pFrom, const char* pTo);
}  // namespace FbxPathUtils

// Opens the file of a UTF-8 path with an fopen-style mode; null when it cannot.
// Windows takes the name in UTF-16, so a name outside the system's 8-bit code
// page opens too.
std::FILE* FbxOpenFile(const char* pPath, const char* pMode);

// Removes a folder with everything in it; true when nothing is left.
bool FbxRemoveFolderTree(const char* pFolder);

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

// Opens a UTF-8 path for binary writing without following a symbolic link
// (or other reparse point) that the name itself may be. With pReplace an
// existing regular file is emptied and written over; without it only a file
// made by this call is opened. Null when the name is taken by a link, a
// folder or anything else than a regular file (or, without pReplace, by any
// file), or when the file cannot be made.
std::FILE* FbxCreateFileUnlinked(const char* pPath, bool pReplace);

// What a name is, seen without following a link it may be.
enum class FbxPathKind { eMissing, eFile, eFolder, eLink, eOther };
FbxPathKind FbxPathKindOf(const char* pPath);

// True when the folder is a real folder (not a link to one) that belongs to
// the user running this process: a folder of a shared place that someone
// else made, or planted as a link, is not one to write into.
bool FbxIsOwnFolder(const char* pFolder);

// Makes a new folder inside pParent, named pPrefix followed by a dash and
// random letters, readable by this user only; the folder is new, never one
// that was there. Its path (without a trailing slash), or empty.
FbxString FbxMakePrivateFolder(const char* pParent, const char* pPrefix);

// Removes a folder with everything in it; true when nothing is left.
bool FbxRemoveFolderTree(const char* pFolder);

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
// The same; when it fails, pCause says why in the system's words.
bool Rename(const char* pFrom, const char* pTo, FbxString& pCause);
}  // namespace FbxPathUtils

// Opens the file of a UTF-8 path with an fopen-style mode; null when it cannot.
// Windows takes the name in UTF-16, so a name outside the system's 8-bit code
// page opens too. A mode that reads an existing file ("r", "rb", "r+b"...)
// opens it as FbxOpenFileForReading does: a regular file only.
std::FILE* FbxOpenFile(const char* pPath, const char* pMode);

// How an open of a file for reading ended.
enum class FbxReadOpen {
    eOpened,
    // Nothing is under the name (or a folder on the way is missing).
    eMissing,
    // Something is there, but no regular file: a pipe, a device, a socket,
    // a folder (through a link too; on Windows, anything but a disk file).
    eNotRegularFile,
    // A regular file that cannot be opened (no permission, ...), or no mode
    // that reads an existing file.
    eFailed,
};

// Opens the file of a UTF-8 path with an fopen-style mode that reads an
// existing file ("r", "rb", "r+", "r+b"), only when it is a regular file
// (a link to one is followed). Anything else under the name is refused at
// once, before a byte of it is read, and the open itself never waits: a
// pipe without a writer, or a device, would otherwise hold the open or feed
// the reads for ever. Null when refused or not opened; pHow, when given,
// says which.
std::FILE* FbxOpenFileForReading(const char* pPath, const char* pMode, FbxReadOpen* pHow = nullptr);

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

// Gives pTo the permissions pFrom has (read-only, private, ...); true when
// pFrom has none to give or they were given.
bool FbxCopyPermissions(const char* pFrom, const char* pTo);

// Removes a folder with everything in it; true when nothing is left. No link
// (or other reparse point) is ever followed: one at pFolder itself, or
// anywhere inside, is removed as a link, and what it points at stays. A file
// at pFolder is no folder: it stays, and the answer is false.
bool FbxRemoveFolderTree(const char* pFolder);

// A folder held open for making files and folders inside it, never through
// a symbolic link (or other reparse point): the folder is opened without
// following a link that its own name may be, it must be a real folder that
// belongs to the user running this process, and every name inside is made
// relative to the open folder, a link under a name being refused. Where the
// system opens no folder that way (Windows), each name is looked at just
// before it is used.
class FbxHeldFolder {
public:
    enum class EOpen {
        eOpened,
        // Nothing is there (and pCreate was not asked), or it cannot be made.
        eMissing,
        // A link, something else than a folder, or another user's folder.
        eRefused,
    };
    FbxHeldFolder() = default;
    ~FbxHeldFolder();
    FbxHeldFolder(const FbxHeldFolder&) = delete;
    FbxHeldFolder& operator=(const FbxHeldFolder&) = delete;

    // Opens the folder at pPath; with pCreate makes it first when it is
    // missing (the folders leading to it too: those are the caller's path).
    EOpen Open(const char* pPath, bool pCreate);
    // Opens the folder pRoot as Open does, then goes down the steps from it
    // to pFolder as Enter does: refused when pFolder is not pRoot or a
    // folder below it (lexically, by the names of its steps).
    EOpen OpenBelow(const char* pRoot, const char* pFolder, bool pCreate);
    // Goes down into the folder pName (one name, no separator) of the held
    // one, made when missing and pCreate; the same checks as Open.
    EOpen Enter(const char* pName, bool pCreate);
    // Opens the file pName of the held folder for binary writing, never
    // through a link. With pReplace a regular file of this user with no
    // other name is emptied and written over; without it only a file made
    // by this call is opened. Null when the name is taken otherwise or the
    // file cannot be made; pMade tells whether this call made the file.
    std::FILE* OpenForWriting(const char* pName, bool pReplace, bool* pMade = nullptr);
    // What pName inside the held folder is, a link not followed.
    FbxPathKind KindOf(const char* pName) const;
    // Removes the file (or link) pName of the held folder.
    bool RemoveFile(const char* pName);
    bool IsOpen() const;
    void Close();

private:
#if !defined(_WIN32)
    EOpen Check();
#endif
#if defined(_WIN32)
    FbxString mPath;
    bool mOpen = false;
#else
    int mDescriptor = -1;
#endif
};

// File names as scenes store them, understood the same way on every system:
// "/" and "\" both separate steps; a name is rooted by "/", by a drive
// ("C:\", "C:/") or by a network share ("\\server\share", "//server/share").
// Every operation here is lexical except FbxGetCurrentDirectory and
// FbxPathFromCurrentFolder; none of them touches the disk.
#pragma once

#include "kit/core/FbxString.h"

// Whether a name is rooted: "/a", "\a", "C:\a", "C:/a", "\\server\share".
// A drive without a separator ("C:a") is not: it names a step of the
// current folder of that drive, which no folder of ours can stand for.
bool FbxPathIsAbsolute(const char* pPath);

// Whether the root is one only Windows has (a drive or a share): such a
// name reaches nothing on other systems.
bool FbxPathHasWindowsRoot(const char* pPath);

// The clean form: steps joined by "/", "." steps dropped, ".." folded into
// the step before it (never above a root; kept at the head of a relative
// name), a drive and a share kept as written ("//server/share"). An empty
// name stays empty; a relative name that folds to nothing becomes ".".
FbxString FbxPathClean(const char* pPath);

// pName when it is absolute, else pName joined to pFolder; cleaned.
FbxString FbxPathResolve(const char* pFolder, const char* pName);

// pPath relative to pFolder ("../maps/a.png"), cleaned. Empty when no such
// name exists: one is absolute and the other is not, or their roots differ
// (another drive, another share). Steps compare by the system's case rules.
FbxString FbxPathRelativeTo(const char* pPath, const char* pFolder);

// Whether two names are the same once clean, by the system's case rules.
bool FbxPathSameName(const char* pFirst, const char* pSecond);

// Whether file names differ by case on this system.
bool FbxPathCaseSensitive();

// The name with every separator replaced by pSeparator ('/' or '\').
FbxString FbxPathWithSeparators(const char* pPath, char pSeparator);

// The process's current folder, clean; empty when it cannot be had.
FbxString FbxGetCurrentDirectory();

// A name a caller passed, made absolute against the current folder now.
FbxString FbxPathFromCurrentFolder(const char* pName);

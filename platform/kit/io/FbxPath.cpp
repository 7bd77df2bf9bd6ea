/*
 * Path handling and file opening for the kit, with UTF-8 names, on Windows and on POSIX systems.
 * The text helpers cut and join paths without touching the disk; the others open, create, rename
 * or remove what a path names. Files for reading pass a check that they are regular files, and the
 * creating functions refuse links. FbxHeldFolder goes further: it is opened at a folder, moves
 * down one plain name at a time, and then creates, inspects or removes files in the folder it
 * holds. On POSIX it holds a descriptor, on Windows a path that is looked up anew at each call.
 */
#include "kit/io/FbxPath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {
// Both separators count on every platform, so a backslash in a POSIX file name also splits the
// path.
size_t LastSeparator(std::string_view pPath) { return pPath.find_last_of("/\\"); }

// Going through char8_t makes the library read the bytes as UTF-8 and not in the system's code
// page. Null becomes the empty path. On Windows the conversion can throw on malformed text, which
// is why WideName catches.
fs::path NativePath(const char* pPath) {
    const char* text = pPath ? pPath : "";
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text)));
}

// The path without separators at its end: "a/b/" names the folder that a
// link "b" points at, "a/b" the link itself.
std::string WithoutTrailingSlashes(const char* pPath) {
    // At least one character stays: "a//" becomes "a", but "/" remains "/".
    std::string path(pPath ? pPath : "");
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

// One name inside a folder: no separator, not "." nor "..".
bool IsPlainName(const char* pName) {
    // FbxHeldFolder relies on this test: a name that passes can't lead out of the folder it is
    // joined to.
    return pName && *pName && !std::strpbrk(pName, "/\\") && std::strcmp(pName, ".") != 0 &&
           std::strcmp(pName, "..") != 0;
}

// How deep a tree is cleared: each level holds a folder open.
constexpr int kDeepestTree = 200;

#if defined(_WIN32)
bool WideName(const std::string& pPath, std::wstring& pOut) {
    try {
        pOut = NativePath(pPath.c_str()).wstring();
        return true;
    } catch (const std::exception&) {
        return false;  // not UTF-8: no file has that name
    }
}

// Removes pPath and what lies below it; depth 0 is the folder the caller named. A path that is
// already gone counts as removed.
bool RemoveTree(const std::wstring& pPath, int pDepth) {
    const DWORD attributes = GetFileAttributesW(pPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // A junction or link goes as itself; what it points at stays.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(pPath.c_str()) != 0
                                                        : DeleteFileW(pPath.c_str()) != 0;
    // A plain file goes only as an entry of a folder. At depth 0 it is refused, since the caller
    // asked for a folder.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return pDepth > 0 && DeleteFileW(pPath.c_str()) != 0;
    if (pDepth >= kDeepestTree) return false;
    // The entries are gathered before the first is removed, so the listing isn't read while the
    // folder changes.
    std::vector<std::wstring> entries;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(pPath), error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path().wstring());
    if (error) return false;
    bool cleared = true;
    // The call stands before the && so that one failure doesn't stop the removal of the remaining
    // entries.
    for (const std::wstring& entry : entries) cleared = RemoveTree(entry, pDepth + 1) && cleared;
    return cleared && RemoveDirectoryW(pPath.c_str()) != 0;
}
#else
// Empties the folder open as pFolder (and closes it): files and links are
// unlinked, folders are opened without following a link, emptied and
// removed in turn.
bool ClearFolder(int pFolder, int pDepth) {
    // On success the listing owns the descriptor and closedir closes it; only a failed call leaves
    // it to be closed by hand.
    DIR* listing = fdopendir(pFolder);
    if (!listing) {
        ::close(pFolder);
        return false;
    }
    // Collected first, so that the folder isn't changed while readdir walks it.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    // Borrowed from the listing, so it isn't closed separately and is valid only until closedir.
    const int folder = dirfd(listing);
    bool cleared = true;
    for (const std::string& name : names) {
        struct stat info;
        // Looked up relative to the open folder, so renaming a folder higher up doesn't lead the
        // removal elsewhere. An entry that vanished meanwhile counts as cleared.
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            cleared = cleared && errno == ENOENT;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            // The unlink comes before cleared in the condition, so it is tried even after an
            // earlier failure.
            cleared = (unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) && cleared;
            continue;
        }
        // The named folder has depth 0, so folders down to depth 200 are opened. A deeper one gets
        // -1 and makes the whole call report failure.
        const int inner =
            pDepth < kDeepestTree ? openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        // ClearFolder closes inner whatever its result, so there is no close here. The emptied
        // folder is then removed by name, which fails if something new has appeared in it.
        cleared = inner >= 0 && ClearFolder(inner, pDepth + 1) && unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 &&
                  cleared;
    }
    closedir(listing);
    return cleared;
}
#endif
}  // namespace

namespace FbxPathUtils {
// "a/b.fbx" gives "a". Both "b.fbx" and "/b.fbx" give an empty string, so the result doesn't tell
// the root from no folder at all.
FbxString GetFolderName(const char* pPath) {
    std::string_view path(pPath ? pPath : "");
    size_t cut = LastSeparator(path);
    return cut == std::string_view::npos ? FbxString() : FbxString(path.substr(0, cut));
}

// Without the extension only the last dot counts: "a/b.tar.gz" gives "b.tar", and ".cfg" gives an
// empty name.
FbxString GetFileName(const char* pPath, bool pWithExtension) {
    std::string_view path(pPath ? pPath : "");
    size_t cut = LastSeparator(path);
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (!pWithExtension) {
        size_t dot = name.rfind('.');
        if (dot != std::string_view::npos) name = name.substr(0, dot);
    }
    return FbxString(name);
}

// Returned without its dot. Working on the file name keeps dots in folders out: "a.b/c" has no
// extension.
FbxString GetExtensionName(const char* pPath) {
    FbxString name = GetFileName(pPath);
    size_t dot = name.ReverseFind('.');
    return dot == FbxString::npos ? FbxString() : name.Mid(dot + 1);
}

// The extension is appended as given, so it must bring its own dot. A dot counts only after the
// last separator: "a.b/c" with ".fbx" becomes "a.b/c.fbx", not "a.fbx".
FbxString ChangeExtension(const char* pPath, const char* pExtension) {
    std::string_view path(pPath ? pPath : "");
    size_t cut = LastSeparator(path);
    size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && (cut == std::string_view::npos || dot > cut)) path = path.substr(0, dot);
    FbxString result(path);
    result += pExtension;
    return result;
}

// Adds a separator only where one is needed: "a" and "a/" with "b" both give "a/b". An empty
// folder gives plain "b", which stays relative instead of becoming "/b".
FbxString Bind(const char* pFolder, const char* pName) {
    FbxString result(pFolder);
    if (!result.IsEmpty() && result[result.GetLen() - 1] != '/' && result[result.GetLen() - 1] != '\\') result += '/';
    result += pName;
    return result;
}

// Follows links, so a link whose target is missing doesn't exist here. The error code form turns a
// failed lookup into false instead of an exception.
bool Exist(const char* pPath) {
    std::error_code error;
    return pPath && *pPath && fs::exists(NativePath(pPath), error);
}

bool IsFolder(const char* pPath) {
    std::error_code error;
    return pPath && *pPath && fs::is_directory(NativePath(pPath), error);
}

// Removes a file, a link itself or an empty folder. False also when there was nothing to remove.
bool Delete(const char* pPath) {
    std::error_code error;
    return pPath && fs::remove(NativePath(pPath), error);
}

bool Rename(const char* pFrom, const char* pTo) {
    FbxString cause;
    return Rename(pFrom, pTo, cause);
}

// An existing file at pTo is replaced. pCause is written only on failure.
bool Rename(const char* pFrom, const char* pTo, FbxString& pCause) {
    std::error_code error;
    if (!pFrom || !pTo) {
        pCause = "no file name";
        return false;
    }
    fs::rename(NativePath(pFrom), NativePath(pTo), error);
    if (error) pCause = error.message().c_str();
    return !error;
}
}  // namespace FbxPathUtils

// A source that is missing or can't be looked up leaves nothing to copy and counts as success. The
// mask keeps the nine read, write and execute bits: 04755 is applied as 0755.
bool FbxCopyPermissions(const char* pFrom, const char* pTo) {
    std::error_code error;
    const fs::file_status status = fs::status(NativePath(pFrom), error);
    if (error || !fs::exists(status)) return true;
    fs::permissions(NativePath(pTo), status.permissions() & fs::perms::all, fs::perm_options::replace, error);
    return !error;
}

// True when the folder is gone afterwards, also when it was never there. An empty path is refused.
bool FbxRemoveFolderTree(const char* pFolder) {
    const std::string path = WithoutTrailingSlashes(pFolder);
    if (path.empty()) return false;
#if defined(_WIN32)
    std::wstring name;
    return WideName(path, name) && RemoveTree(name, 0);
#else
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    // A link under the name goes as itself; a file is no folder to remove.
    if (S_ISLNK(info.st_mode)) return ::unlink(path.c_str()) == 0;
    if (!S_ISDIR(info.st_mode)) return false;
    // O_NOFOLLOW makes the open fail if a link took the folder's place after lstat.
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    // Only an empty folder is removed: one that a link took the place of
    // meanwhile stays, and so does what it points at.
    return ClearFolder(folder, 0) && ::rmdir(path.c_str()) == 0;
#endif
}

namespace {
#if defined(_WIN32)
// The caller sets pHow to eFailed beforehand; the returns that don't write it rely on that.
std::FILE* OpenRegularFile(const char* pPath, const char* pMode, FbxReadOpen& pHow) {
    const bool update = std::strchr(pMode, '+') != nullptr;
    std::wstring name;
    if (!WideName(pPath, name)) {
        pHow = FbxReadOpen::eMissing;  // not UTF-8: no file has that name
        return nullptr;
    }
    // OPEN_EXISTING keeps a missing file from being created. Others may read and write the file
    // meanwhile, but not delete or rename it.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | (update ? GENERIC_WRITE : 0),
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        pHow = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FbxReadOpen::eMissing
                                                                               : FbxReadOpen::eFailed;
        return nullptr;
    }
    // Only a file on a disk: a pipe, the console or another device is
    // refused before a byte of it is read.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(handle);
        pHow = FbxReadOpen::eNotRegularFile;
        return nullptr;
    }
    const int flags = (update ? _O_RDWR : _O_RDONLY) | (std::strchr(pMode, 'b') ? _O_BINARY : _O_TEXT);
    // From here the descriptor owns the handle, and after _fdopen the stream owns the descriptor.
    // Each failure therefore closes just the outermost owner; closing the handle as well would
    // close it twice.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, pMode);
    if (!file) {
        _close(descriptor);
        return nullptr;
    }
    pHow = FbxReadOpen::eOpened;
    return file;
}
#else
// ENOTDIR means that a folder part of the path is a file, so nothing can exist under that name.
FbxReadOpen OpenFailure(int pError) {
    return pError == ENOENT || pError == ENOTDIR ? FbxReadOpen::eMissing : FbxReadOpen::eFailed;
}

std::FILE* OpenRegularFile(const char* pPath, const char* pMode, FbxReadOpen& pHow) {
    // Looked at first, so that a device is not even opened (the open of
    // some has effects of its own).
    struct stat info;
    // Follows links, so a link to a regular file is accepted.
    if (::stat(pPath, &info) != 0) {
        pHow = OpenFailure(errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        pHow = FbxReadOpen::eNotRegularFile;
        return nullptr;
    }
    // Opened without waiting, and looked at again once open: something
    // else may have taken the name meanwhile.
    const int flags = (std::strchr(pMode, '+') ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int descriptor = ::open(pPath, flags);
    if (descriptor < 0) {
        pHow = OpenFailure(errno);
        return nullptr;
    }
    // fstat asks about the descriptor itself, so the answer holds for what will be read, whatever
    // the name means by now.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        pHow = FbxReadOpen::eNotRegularFile;
        return nullptr;
    }
    // The non-blocking flag was needed for the open alone and is taken off before the stream is
    // made. If either step fails, the descriptor is still ours to close.
    std::FILE* file = fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0
                          ? fdopen(descriptor, pMode)
                          : nullptr;
    if (!file) {
        ::close(descriptor);
        return nullptr;
    }
    pHow = FbxReadOpen::eOpened;
    return file;
}
#endif
}  // namespace

// Accepts only modes that begin with 'r'; "wb" gives null and eFailed. When pHow is given it is
// written on every path, so callers needn't initialize it.
std::FILE* FbxOpenFileForReading(const char* pPath, const char* pMode, FbxReadOpen* pHow) {
    FbxReadOpen how = FbxReadOpen::eFailed;
    std::FILE* file = pPath && pMode && pMode[0] == 'r' ? OpenRegularFile(pPath, pMode, how) : nullptr;
    if (pHow) *pHow = how;
    return file;
}

// Read modes get the regular file check. The other modes go straight to the C library, which
// follows links and may create the file.
std::FILE* FbxOpenFile(const char* pPath, const char* pMode) {
    if (!pPath || !pMode) return nullptr;
    if (pMode[0] == 'r') return FbxOpenFileForReading(pPath, pMode);
#if defined(_WIN32)
    try {
        const std::wstring mode(pMode, pMode + std::char_traits<char>::length(pMode));
        return _wfopen(NativePath(pPath).c_str(), mode.c_str());
    } catch (const std::exception&) {
        return nullptr;  // not UTF-8: no file has that name
    }
#else
    return std::fopen(pPath, pMode);
#endif
}

// Creates a file for binary writing and refuses a link under the name. Without pReplace an
// existing name makes it fail; with it, the old content goes once the checks have passed.
std::FILE* FbxCreateFileUnlinked(const char* pPath, bool pReplace) {
    if (!pPath || !*pPath) return nullptr;
#if defined(_WIN32)
    std::wstring name;
    try {
        name = NativePath(pPath).wstring();
    } catch (const std::exception&) {
        return nullptr;
    }
    // The reparse point itself is opened, never what it points at; such a
    // name is then refused.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, pReplace ? OPEN_ALWAYS : CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD refused = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    // OPEN_ALWAYS keeps the old content. SetEndOfFile cuts it at position 0, and stands last so
    // that a refused file isn't emptied.
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & refused) || !SetEndOfFile(handle)) {
        CloseHandle(handle);
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (!file) _close(descriptor);
    return file;
#else
    // Without blocking: a pipe planted under the name would otherwise hold
    // the open until someone reads it.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (pReplace ? 0 : O_EXCL);
    const int descriptor = ::open(pPath, flags, 0666);
    if (descriptor < 0) return nullptr;
    struct stat info;
    // Truncated here and not by O_TRUNC at the open, so that the file type is checked before any
    // content is lost.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || ftruncate(descriptor, 0) != 0 ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (!file) ::close(descriptor);
    return file;
#endif
}

// Tells what the name itself is, without following a link. A lookup that fails, for example for
// lack of permission, gives eMissing.
FbxPathKind FbxPathKindOf(const char* pPath) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(NativePath(pPath), error);
    switch (status.type()) {
    case fs::file_type::not_found: return FbxPathKind::eMissing;
    case fs::file_type::regular: return FbxPathKind::eFile;
    case fs::file_type::directory: return FbxPathKind::eFolder;
    case fs::file_type::symlink: return FbxPathKind::eLink;
    default: return error ? FbxPathKind::eMissing : FbxPathKind::eOther;
    }
}

bool FbxIsOwnFolder(const char* pFolder) {
    if (!pFolder || !*pFolder) return false;
    FbxString folder(pFolder);
    // With a trailing separator the lookup would resolve a link and see the folder behind it.
    while (folder.GetLen() > 1 && (folder[folder.GetLen() - 1] == '/' || folder[folder.GetLen() - 1] == '\\'))
        folder = folder.Left(folder.GetLen() - 1);
    if (FbxPathKindOf(folder) != FbxPathKind::eFolder) return false;
#if defined(_WIN32)
    // Each user has a temporary folder of their own there.
    return true;
#else
    struct stat info;
    return lstat(folder.Buffer(), &info) == 0 && info.st_uid == geteuid();
#endif
}

// Returns the path of a newly made folder, or an empty string. "/tmp" and "fbx" give the base
// "/tmp/fbx-", to which a random ending is added.
FbxString FbxMakePrivateFolder(const char* pParent, const char* pPrefix) {
    FbxString base = FbxPathUtils::Bind(pParent ? pParent : "", pPrefix && *pPrefix ? pPrefix : "folder");
    base += "-";
#if defined(_WIN32)
    std::random_device source;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const FbxString path = base + FbxString::Format("%08x", unsigned(source()));
        std::error_code error;
        // False without an error means that the name was taken, so another number is tried. An
        // actual error would recur, so it ends the search.
        if (fs::create_directory(NativePath(path), error)) return path;
        if (error) return {};
    }
    return {};
#else
    // mkdtemp writes the chosen letters over the X's, so it needs a buffer of its own that can be
    // changed. The folder is made with access for its owner only.
    std::string name(base.Buffer());
    name += "XXXXXX";
    return mkdtemp(name.data()) ? FbxString(name.c_str()) : FbxString();
#endif
}

// ---- folders held open

FbxHeldFolder::~FbxHeldFolder() { Close(); }

// Opens pRoot by its path and then enters the rest one name at a time, so that each step below the
// root gets Enter's checks. Root "/a" with folder "/a/b/c" enters "b", then "c". A folder equal to
// the root gives ".", which is skipped. "/x" gives "../x" and is refused at "..".
FbxHeldFolder::EOpen FbxHeldFolder::OpenBelow(const char* pRoot, const char* pFolder, bool pCreate) {
    Close();
    const fs::path root = NativePath(WithoutTrailingSlashes(pRoot).c_str()).lexically_normal();
    const fs::path folder = NativePath(WithoutTrailingSlashes(pFolder).c_str()).lexically_normal();
    const fs::path inner = folder.lexically_relative(root);
    // Empty when no relative path exists, as between an absolute and a relative one.
    if (inner.empty()) return EOpen::eRefused;
    const EOpen opened = Open(pRoot, pCreate);
    if (opened != EOpen::eOpened) return opened;
    for (const fs::path& step : inner) {
        const std::u8string text = step.u8string();
        const std::string name(text.begin(), text.end());
        if (name.empty() || name == ".") continue;
        const EOpen entered = name == ".." ? EOpen::eRefused : Enter(name.c_str(), pCreate);
        if (entered != EOpen::eOpened) {
            // A walk that stops halfway leaves nothing held, so the caller never ends up in a
            // folder in between.
            Close();
            return entered;
        }
    }
    return EOpen::eOpened;
}

#if defined(_WIN32)
namespace {
// Nothing (missing), a real folder (opened) or something else (refused).
FbxHeldFolder::EOpen LookAt(const std::string& pPath, bool pCreate) {
    std::wstring name;
    if (!WideName(pPath, name)) return FbxHeldFolder::EOpen::eMissing;
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && pCreate) {
        std::error_code error;
        const fs::path native(name);
        if (native.has_parent_path()) fs::create_directories(native.parent_path(), error);
        CreateDirectoryW(name.c_str(), nullptr);
        // The result of the creation isn't needed: the second look decides, and it also accepts a
        // folder that someone else made just then.
        attributes = GetFileAttributesW(name.c_str());
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) return FbxHeldFolder::EOpen::eMissing;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FbxHeldFolder::EOpen::eRefused;
    return FbxHeldFolder::EOpen::eOpened;
}
}  // namespace

bool FbxHeldFolder::IsOpen() const { return mOpen; }

void FbxHeldFolder::Close() {
    mOpen = false;
    mPath.Clear();
}

FbxHeldFolder::EOpen FbxHeldFolder::Open(const char* pPath, bool pCreate) {
    Close();
    const std::string path = WithoutTrailingSlashes(pPath);
    if (path.empty()) return EOpen::eMissing;
    const EOpen result = LookAt(path, pCreate);
    mOpen = result == EOpen::eOpened;
    if (mOpen) mPath = path.c_str();
    return result;
}

FbxHeldFolder::EOpen FbxHeldFolder::Enter(const char* pName, bool pCreate) {
    if (!mOpen || !IsPlainName(pName)) return EOpen::eRefused;
    const FbxString inner = FbxPathUtils::Bind(mPath, pName);
    const EOpen result = LookAt(inner.Buffer(), pCreate);
    // Moves on only after success; otherwise the folder held before stays held.
    if (result == EOpen::eOpened) mPath = inner;
    return result;
}

std::FILE* FbxHeldFolder::OpenForWriting(const char* pName, bool pReplace, bool* pMade) {
    if (pMade) *pMade = false;
    if (!mOpen || !IsPlainName(pName)) return nullptr;
    const FbxString path = FbxPathUtils::Bind(mPath, pName);
    // Has to be asked before the file is opened, since afterwards the name exists in either case.
    const bool existed = FbxPathKindOf(path) != FbxPathKind::eMissing;
    std::FILE* file = FbxCreateFileUnlinked(path, pReplace);
    if (pMade) *pMade = file && !existed;
    return file;
}

FbxPathKind FbxHeldFolder::KindOf(const char* pName) const {
    if (!mOpen || !IsPlainName(pName)) return FbxPathKind::eOther;
    return FbxPathKindOf(FbxPathUtils::Bind(mPath, pName));
}

// Folders are ruled out first because Delete would also remove an empty one.
bool FbxHeldFolder::RemoveFile(const char* pName) {
    return mOpen && IsPlainName(pName) && KindOf(pName) != FbxPathKind::eFolder &&
           FbxPathUtils::Delete(FbxPathUtils::Bind(mPath, pName));
}
#else
namespace {
// With these flags a link or a plain file under the last name fails to open, and not with ENOENT.
// Open and Enter thus report it as refused and not as missing.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Whether the folder open as pFolder is a real folder of this user.
bool IsOwnOpenFolder(int pFolder) {
    struct stat info;
    return fstat(pFolder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}
}  // namespace

bool FbxHeldFolder::IsOpen() const { return mDescriptor >= 0; }

// The reset to -1 keeps a second Close, such as the destructor's, from closing a number that may
// belong to another file by then.
void FbxHeldFolder::Close() {
    if (mDescriptor >= 0) ::close(mDescriptor);
    mDescriptor = -1;
}

// The folder just opened: a real folder of this user, or refused.
FbxHeldFolder::EOpen FbxHeldFolder::Check() {
    if (IsOwnOpenFolder(mDescriptor)) return EOpen::eOpened;
    Close();
    return EOpen::eRefused;
}

FbxHeldFolder::EOpen FbxHeldFolder::Open(const char* pPath, bool pCreate) {
    Close();
    const std::string path = WithoutTrailingSlashes(pPath);
    if (path.empty()) return EOpen::eMissing;
    mDescriptor = ::open(path.c_str(), kFolderFlags);
    // Only a missing name leads to creation; a link or a file already there is left alone.
    if (mDescriptor < 0 && errno == ENOENT && pCreate) {
        std::error_code error;
        const fs::path native = NativePath(path.c_str());
        if (native.has_parent_path()) fs::create_directories(native.parent_path(), error);
        // A link planted under the name makes this fail, and the open
        // below refuses it.
        ::mkdir(path.c_str(), 0777);
        mDescriptor = ::open(path.c_str(), kFolderFlags);
    }
    // A folder that may not be entered for lack of permission is reported like a missing one.
    if (mDescriptor < 0) return errno == ENOENT || errno == EACCES ? EOpen::eMissing : EOpen::eRefused;
    return Check();
}

// The name is looked up in the open folder itself, so moving or replacing that folder's path
// doesn't matter.
FbxHeldFolder::EOpen FbxHeldFolder::Enter(const char* pName, bool pCreate) {
    if (!IsOpen() || !IsPlainName(pName)) return EOpen::eRefused;
    int inner = openat(mDescriptor, pName, kFolderFlags);
    if (inner < 0 && errno == ENOENT && pCreate) {
        // The result is ignored because the open that follows decides, even if another process
        // made the folder first.
        mkdirat(mDescriptor, pName, 0777);
        inner = openat(mDescriptor, pName, kFolderFlags);
    }
    if (inner < 0) return errno == ENOENT || errno == EACCES ? EOpen::eMissing : EOpen::eRefused;
    // Checked before the current folder is let go, so a refusal leaves the object where it was.
    if (!IsOwnOpenFolder(inner)) {
        ::close(inner);
        return EOpen::eRefused;
    }
    ::close(mDescriptor);
    mDescriptor = inner;
    return EOpen::eOpened;
}

// Opens a file in the held folder for binary writing. pMade tells whether the call created it,
// which lets the caller know whether removing it would lose an older file.
std::FILE* FbxHeldFolder::OpenForWriting(const char* pName, bool pReplace, bool* pMade) {
    if (pMade) *pMade = false;
    if (!IsOpen() || !IsPlainName(pName)) return nullptr;
    // Without blocking: a pipe planted under the name would otherwise hold
    // the open until someone reads it.
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // O_EXCL makes success mean that the file is new. An existing one is opened by a second call
    // without O_CREAT, and only with pReplace.
    int descriptor = openat(mDescriptor, pName, kFlags | O_CREAT | O_EXCL, 0666);
    const bool made = descriptor >= 0;
    if (!made && errno == EEXIST && pReplace) descriptor = openat(mDescriptor, pName, kFlags);
    if (descriptor < 0) return nullptr;
    struct stat info;
    // Only a plain file of this user's, with no other name that a write
    // over it would change too, is written over.
    const bool fit = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                     (made || (info.st_uid == geteuid() && info.st_nlink == 1));
    std::FILE* file = nullptr;
    const bool blocking = fit && fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0;
    // Emptied only after the checks, so a file that is refused keeps its content.
    if (blocking && ftruncate(descriptor, 0) == 0) file = fdopen(descriptor, "wb");
    if (!file) {
        ::close(descriptor);
        // Takes back the empty file made above; one that was there before stays.
        if (made) unlinkat(mDescriptor, pName, 0);
        return nullptr;
    }
    if (pMade) *pMade = made;
    return file;
}

// Differs from FbxPathKindOf when a lookup fails: only ENOENT means missing here, and other errors
// give eOther.
FbxPathKind FbxHeldFolder::KindOf(const char* pName) const {
    if (!IsOpen() || !IsPlainName(pName)) return FbxPathKind::eOther;
    struct stat info;
    if (fstatat(mDescriptor, pName, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? FbxPathKind::eMissing : FbxPathKind::eOther;
    if (S_ISLNK(info.st_mode)) return FbxPathKind::eLink;
    if (S_ISDIR(info.st_mode)) return FbxPathKind::eFolder;
    return S_ISREG(info.st_mode) ? FbxPathKind::eFile : FbxPathKind::eOther;
}

// With flags 0 unlinkat doesn't remove folders, and a link goes itself while its target stays.
bool FbxHeldFolder::RemoveFile(const char* pName) {
    return IsOpen() && IsPlainName(pName) && unlinkat(mDescriptor, pName, 0) == 0;
}
#endif

#include "kit/io/FbxPath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {
size_t LastSeparator(std::string_view pPath) { return pPath.find_last_of("/\\"); }

fs::path NativePath(const char* pPath) {
    const char* text = pPath ? pPath : "";
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text)));
}
}  // namespace

namespace FbxPathUtils {
FbxString GetFolderName(const char* pPath) {
    std::string_view path(pPath ? pPath : "");
    size_t cut = LastSeparator(path);
    return cut == std::string_view::npos ? FbxString() : FbxString(path.substr(0, cut));
}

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

FbxString GetExtensionName(const char* pPath) {
    FbxString name = GetFileName(pPath);
    size_t dot = name.ReverseFind('.');
    return dot == FbxString::npos ? FbxString() : name.Mid(dot + 1);
}

FbxString ChangeExtension(const char* pPath, const char* pExtension) {
    std::string_view path(pPath ? pPath : "");
    size_t cut = LastSeparator(path);
    size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && (cut == std::string_view::npos || dot > cut)) path = path.substr(0, dot);
    FbxString result(path);
    result += pExtension;
    return result;
}

FbxString Bind(const char* pFolder, const char* pName) {
    FbxString result(pFolder);
    if (!result.IsEmpty() && result[result.GetLen() - 1] != '/' && result[result.GetLen() - 1] != '\\') result += '/';
    result += pName;
    return result;
}

bool Exist(const char* pPath) {
    std::error_code error;
    return pPath && *pPath && fs::exists(NativePath(pPath), error);
}

bool IsFolder(const char* pPath) {
    std::error_code error;
    return pPath && *pPath && fs::is_directory(NativePath(pPath), error);
}

bool Delete(const char* pPath) {
    std::error_code error;
    return pPath && fs::remove(NativePath(pPath), error);
}

bool Rename(const char* pFrom, const char* pTo) {
    std::error_code error;
    if (!pFrom || !pTo) return false;
    fs::rename(NativePath(pFrom), NativePath(pTo), error);
    return !error;
}
}  // namespace FbxPathUtils

bool FbxRemoveFolderTree(const char* pFolder) {
    std::error_code error;
    if (!pFolder || !*pFolder) return false;
    fs::remove_all(NativePath(pFolder), error);
    return !error && !fs::exists(NativePath(pFolder), error);
}

std::FILE* FbxOpenFile(const char* pPath, const char* pMode) {
    if (!pPath || !pMode) return nullptr;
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

FbxString FbxMakePrivateFolder(const char* pParent, const char* pPrefix) {
    FbxString base = FbxPathUtils::Bind(pParent ? pParent : "", pPrefix && *pPrefix ? pPrefix : "folder");
    base += "-";
#if defined(_WIN32)
    std::random_device source;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const FbxString path = base + FbxString::Format("%08x", unsigned(source()));
        std::error_code error;
        if (fs::create_directory(NativePath(path), error)) return path;
        if (error) return {};
    }
    return {};
#else
    std::string name(base.Buffer());
    name += "XXXXXX";
    return mkdtemp(name.data()) ? FbxString(name.c_str()) : FbxString();
#endif
}

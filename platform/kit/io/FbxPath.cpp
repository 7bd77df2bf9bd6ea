#include "kit/io/FbxPath.h"

#include <filesystem>
#include <string>
#include <system_error>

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

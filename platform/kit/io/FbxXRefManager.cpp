/*
 * Splits a "|" list of names and turns one of them into the path of an existing file. Counting,
 * picking and resolving share one tokenizer, so an index means the same name in each of them. The
 * list is split anew on each call and nothing is cached.
 */
#include "kit/io/FbxXRefManager.h"

#include <filesystem>
#include <string>
#include <vector>

#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/io/FbxPath.h"

namespace fs = std::filesystem;

namespace {

// "a||b|" gives "a" and "b"; null gives no tokens.
std::vector<std::string> Tokens(const char* pUrls) {
    std::vector<std::string> tokens;
    const std::string text(pUrls ? pUrls : "");
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('|', start), text.size());
        if (end > start) tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

// Building the path from char8_t makes it read as UTF-8; plain char would be read in the local
// code page on Windows.
fs::path ToPath(const std::string& pText) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(pText.data()), pText.size()));
}

}  // namespace

int FbxXRefManager::GetUrlCount(const char* pUrls) { return static_cast<int>(Tokens(pUrls).size()); }

FbxString FbxXRefManager::GetUrl(const char* pUrls, int pIndex) {
    const std::vector<std::string> tokens = Tokens(pUrls);
    return pIndex >= 0 && size_t(pIndex) < tokens.size() ? FbxString(tokens[size_t(pIndex)].c_str()) : FbxString();
}

bool FbxXRefManager::GetResolvedUrl(const char* pUrls, int pIndex, const FbxDocument* pDocument, const char* pFolder,
                                    FbxString& pResolved) {
    pResolved = "";
    std::string url = GetUrl(pUrls, pIndex).Buffer();
    if (url.empty()) return false;
#ifndef _WIN32
    // Only Windows treats a backslash as a separator; elsewhere it would be part of the file name.
    for (char& c : url)
        if (c == '\\') c = '/';
#endif
    fs::path path = ToPath(url);
    if (path.is_relative()) {
        std::string base;
        if (pDocument && pDocument->GetDocumentInfo()) {
            const std::string documentUrl = pDocument->GetDocumentInfo()->Url.Get().Buffer();
            if (!documentUrl.empty()) base = ToPath(documentUrl).parent_path().generic_string();
        }
        // A document URL without a folder, such as "scene.fbx", also leaves base empty and falls
        // back to pFolder.
        if (base.empty() && pFolder) base = pFolder;
        if (base.empty()) return false;
        path = ToPath(base) / path;
    }
    const std::u8string normal = path.lexically_normal().generic_u8string();
    const std::string text(reinterpret_cast<const char*>(normal.data()), normal.size());
    if (!FbxPathUtils::Exist(text.c_str()) || FbxPathUtils::IsFolder(text.c_str())) return false;
    pResolved = text.c_str();
    return true;
}

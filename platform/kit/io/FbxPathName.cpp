/*
 * Splits a path text into a root and a list of steps, then answers every question about the path
 * from that split form. Cleaning is a parse followed by Format. Resolving joins two texts and
 * cleans the result, while the relative and same-name operations compare the parsed roots and
 * steps directly. Because ".." is folded during parsing, later code meets it only at the head of a
 * name that is not absolute. Nothing is shared between calls, and only the current-folder
 * functions ask the system for anything.
 */
#include "kit/io/FbxPathName.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// The kind of root decides whether ".." may climb and whether a separator follows the head. "C:/a"
// is eDrive, while "C:a" is eDriveRelative and counts as not absolute.
enum class Root { eNone, eSlash, eDrive, eDriveRelative, eShare };

struct Parsed {
    Root mRoot = Root::eNone;
    std::string mHead;  // "C:" or "//server/share"; empty otherwise
    std::vector<std::string> mSteps;
    // Set only for a null or empty text. It tells "" from "." or "a/..", which also end up with no
    // steps but are written as ".".
    bool mEmpty = true;

    bool Absolute() const { return mRoot == Root::eSlash || mRoot == Root::eDrive || mRoot == Root::eShare; }
};

bool IsSeparator(char pChar) { return pChar == '/' || pChar == '\\'; }

bool IsLetter(char pChar) { return (pChar >= 'a' && pChar <= 'z') || (pChar >= 'A' && pChar <= 'Z'); }

// Folds ASCII letters only, so the bytes of other UTF-8 characters must match exactly even where
// case is ignored.
char Lower(char pChar) { return pChar >= 'A' && pChar <= 'Z' ? char(pChar - 'A' + 'a') : pChar; }

bool SameText(std::string_view pFirst, std::string_view pSecond, bool pCaseSensitive) {
    if (pFirst.size() != pSecond.size()) return false;
    for (size_t i = 0; i < pFirst.size(); ++i)
        if (pCaseSensitive ? pFirst[i] != pSecond[i] : Lower(pFirst[i]) != Lower(pSecond[i])) return false;
    return true;
}

Parsed Parse(const char* pPath) {
    Parsed parsed;
    std::string text(pPath ? pPath : "");
    parsed.mEmpty = text.empty();
    std::replace(text.begin(), text.end(), '\\', '/');
    size_t at = 0;
    // The third character must not be a slash: "///a" is therefore an ordinary eSlash path with
    // the single step "a".
    if (text.size() > 2 && text[0] == '/' && text[1] == '/' && text[2] != '/') {
        // A share: the server and the share name are the root.
        parsed.mRoot = Root::eShare;
        // The head runs up to the second slash after the leading pair: "//server/share/a" gives
        // "//server/share" and leaves "a" as a step. A text that ends sooner becomes the head as a
        // whole.
        size_t end = text.find('/', 2);
        if (end != std::string::npos) end = text.find('/', end + 1);
        if (end == std::string::npos) end = text.size();
        parsed.mHead = text.substr(0, end);
        at = end;
    } else if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
        parsed.mHead = text.substr(0, 2);
        parsed.mRoot = text.size() > 2 && text[2] == '/' ? Root::eDrive : Root::eDriveRelative;
        at = 2;
    } else if (!text.empty() && text[0] == '/') {
        parsed.mRoot = Root::eSlash;
    }
    // The bound includes the size itself, where find and substr are still valid and yield an empty
    // step that is skipped. Setting at to end + 1 after the last step ends the loop.
    while (at <= text.size()) {
        size_t end = text.find('/', at);
        if (end == std::string::npos) end = text.size();
        const std::string step = text.substr(at, end - at);
        at = end + 1;
        if (step.empty() || step == ".") continue;
        // With a root, "C:/a/../../b" drops "a", ignores the second ".." and gives "C:/b". Without
        // one, "a/../../b" keeps the second ".." and gives "../b". A kept ".." is not popped by
        // the next, so "../.." stays two steps.
        if (step == "..") {
            if (!parsed.mSteps.empty() && parsed.mSteps.back() != "..")
                parsed.mSteps.pop_back();
            else if (!parsed.Absolute())
                parsed.mSteps.push_back(step);
            continue;
        }
        parsed.mSteps.push_back(step);
    }
    return parsed;
}

FbxString Format(const Parsed& pParsed) {
    if (pParsed.mEmpty) return {};
    std::string text = pParsed.mHead;
    // "C:/" needs its slash even without steps, or it would turn into the drive-relative "C:". A
    // share gets one only before a step, and a drive-relative head gets none, so "C:a" keeps its
    // meaning.
    switch (pParsed.mRoot) {
    case Root::eSlash:
    case Root::eDrive: text += '/'; break;
    case Root::eShare:
        if (!pParsed.mSteps.empty()) text += '/';
        break;
    default: break;
    }
    for (size_t i = 0; i < pParsed.mSteps.size(); ++i) {
        if (i) text += '/';
        text += pParsed.mSteps[i];
    }
    return FbxString(text.empty() ? "." : text.c_str());
}

bool SameRoot(const Parsed& pFirst, const Parsed& pSecond) {
    // Drives and shares are Windows names, which ignore case everywhere.
    return pFirst.mRoot == pSecond.mRoot && SameText(pFirst.mHead, pSecond.mHead, false);
}

}  // namespace

bool FbxPathCaseSensitive() {
#if defined(_WIN32) || defined(__APPLE__)
    return false;
#else
    return true;
#endif
}

bool FbxPathIsAbsolute(const char* pPath) { return Parse(pPath).Absolute(); }

bool FbxPathHasWindowsRoot(const char* pPath) {
    const Root root = Parse(pPath).mRoot;
    return root == Root::eDrive || root == Root::eDriveRelative || root == Root::eShare;
}

FbxString FbxPathClean(const char* pPath) { return Format(Parse(pPath)); }

FbxString FbxPathResolve(const char* pFolder, const char* pName) {
    const Parsed name = Parse(pName);
    // A drive-relative name has no folder of ours to stand on.
    if (name.Absolute() || name.mRoot == Root::eDriveRelative || !pFolder || !*pFolder) return Format(name);
    // Parsing an empty name yields no steps, so without this the folder would gain only a trailing
    // slash; returning early cleans the folder alone.
    if (name.mEmpty) return FbxPathClean(pFolder);
    std::string joined(pFolder);
    joined += '/';
    joined += pName;
    return FbxPathClean(joined.c_str());
}

FbxString FbxPathRelativeTo(const char* pPath, const char* pFolder) {
    const Parsed path = Parse(pPath);
    const Parsed folder = Parse(pFolder);
    if (path.mEmpty || path.Absolute() != folder.Absolute() || !SameRoot(path, folder)) return {};
    const bool caseSensitive = FbxPathCaseSensitive();
    // Counts the leading steps both names share. For "a/maps/x.png" against "a/scenes/s" it is 1:
    // the two remaining folder steps become "../..", and the rest of the path follows, giving
    // "../../maps/x.png".
    size_t common = 0;
    while (common < path.mSteps.size() && common < folder.mSteps.size() &&
           SameText(path.mSteps[common], folder.mSteps[common], caseSensitive))
        ++common;
    std::string text;
    for (size_t i = common; i < folder.mSteps.size(); ++i) {
        // Climbing out of a ".." of the folder needs a name no text gives.
        if (folder.mSteps[i] == "..") return {};
        text += text.empty() ? ".." : "/..";
    }
    for (size_t i = common; i < path.mSteps.size(); ++i) {
        if (!text.empty()) text += '/';
        text += path.mSteps[i];
    }
    return FbxString(text.empty() ? "." : text.c_str());
}

bool FbxPathSameName(const char* pFirst, const char* pSecond) {
    const Parsed first = Parse(pFirst);
    const Parsed second = Parse(pSecond);
    // Comparing mEmpty keeps "" apart from ".", since both have no root and no steps. Equal step
    // counts make the indexing below valid for both lists.
    if (first.mEmpty != second.mEmpty || !SameRoot(first, second) || first.mSteps.size() != second.mSteps.size())
        return false;
    for (size_t i = 0; i < first.mSteps.size(); ++i)
        if (!SameText(first.mSteps[i], second.mSteps[i], FbxPathCaseSensitive())) return false;
    return true;
}

FbxString FbxPathWithSeparators(const char* pPath, char pSeparator) {
    std::string text(pPath ? pPath : "");
    for (char& c : text)
        if (IsSeparator(c)) c = pSeparator;
    return FbxString(text.c_str());
}

FbxString FbxGetCurrentDirectory() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) return {};
    // u8string gives UTF-8 whatever the system's native path encoding, and the generic form uses
    // "/" as separator. Its char8_t data is viewed as char to build the kit's string.
    const std::u8string text = folder.generic_u8string();
    return FbxPathClean(std::string(reinterpret_cast<const char*>(text.data()), text.size()).c_str());
}

FbxString FbxPathFromCurrentFolder(const char* pName) {
    if (!pName || !*pName) return {};
    if (FbxPathIsAbsolute(pName)) return FbxPathClean(pName);
    return FbxPathResolve(FbxGetCurrentDirectory(), pName);
}

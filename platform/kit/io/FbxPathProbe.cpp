/*
 * Decides from the text of a path whether it may be looked up on disk, and does the lookup only
 * when it may. The existence check first runs the network and device test, then tells the
 * observer, then asks the file system, so refused paths never reach the observer. The observer and
 * its data are globals shared by all callers.
 */
#include "kit/io/FbxPathProbe.h"

#include <cctype>
#include <filesystem>
#include <string>

#include "kit/io/FbxPath.h"

namespace {

FbxPathProbeObserver gObserver = nullptr;
void* gObserverData = nullptr;

bool IsSeparator(char pChar) { return pChar == '/' || pChar == '\\'; }

std::string Upper(std::string pText) {
    // The cast matters because toupper is undefined for negative values, which bytes of non-ASCII
    // text are where char is signed.
    for (char& c : pText) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return pText;
}

// A Windows device name reaches the device whatever folder or extension
// goes with it; trailing blanks and dots are dropped as Windows does.
bool IsDeviceName(std::string pComponent) {
    // Cutting at the first dot makes "nul.tar.gz" compare as "NUL".
    const size_t dot = pComponent.find('.');
    if (dot != std::string::npos) pComponent.resize(dot);
    while (!pComponent.empty() && (pComponent.back() == ' ' || pComponent.back() == ':')) pComponent.pop_back();
    const std::string name = Upper(pComponent);
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$")
        return true;
    // The length test comes first so that name[3] exists; "COM1" matches, "COM10" and "COM0" do
    // not.
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

}  // namespace

bool FbxPathIsNetworkOrDevice(const char* pPath) {
    if (!pPath) return false;
    const std::string path(pPath);
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    // "a/../dev/x" is "/dev/x" once cleaned, so the check runs on the clean form.
    const std::string clean = std::filesystem::path(slashed).lexically_normal().generic_string();
    for (const char* root : {"/dev", "/proc", "/sys"}) {
        // The slash after the prefix keeps "/devices/x" from matching "/dev".
        const std::string prefix(root);
        if (clean == prefix || clean.rfind(prefix + "/", 0) == 0) return true;
    }
    // Components come from the text before cleaning, so "nul/../a" is still refused although its
    // clean form is just "a".
    size_t start = 0;
    while (start <= slashed.size()) {
        const size_t end = slashed.find('/', start);
        const std::string component = slashed.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (IsDeviceName(component)) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

bool FbxPathExistsLocally(const char* pPath) {
    if (!pPath || !*pPath || FbxPathIsNetworkOrDevice(pPath)) return false;
    if (gObserver) gObserver(pPath, gObserverData);
    return FbxPathUtils::Exist(pPath);
}

void FbxSetPathProbeObserver(FbxPathProbeObserver pObserver, void* pData) {
    gObserver = pObserver;
    gObserverData = pObserver ? pData : nullptr;
}

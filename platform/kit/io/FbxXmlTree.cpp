/*
 * Searches the XML tree by name and loads a description file into memory for the parsers. Both
 * searches are linear, and their pointers lead into the element's own vectors, so changing those
 * vectors can invalidate them.
 */
#include "kit/io/FbxXmlTree.h"

#include <cstdio>
#include <cstring>

#include "kit/io/FbxPath.h"

const std::string* FbxXmlElement::Attribute(const char* pName) const {
    for (const auto& [name, value] : mAttributes)
        if (name == pName) return &value;
    return nullptr;
}

const FbxXmlElement* FbxXmlElement::Child(const char* pName) const {
    for (const FbxXmlElement& child : mChildren)
        if (child.mName == pName) return &child;
    return nullptr;
}

bool FbxReadXmlFileBytes(const char* pPath, std::string& pBytes, std::string& pError) {
    pBytes.clear();
    std::FILE* file = pPath && *pPath ? FbxOpenFile(pPath, "rb") : nullptr;
    if (!file) {
        pError = "cannot open the file";
        return false;
    }
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) {
            // fread answers 0 at the end of the file as well as on an error; ferror tells them
            // apart.
            if (std::ferror(file)) {
                pError = "cannot read the file";
                ok = false;
            }
            break;
        }
        // Checked before the append, so the buffer never outgrows the limit.
        if (static_cast<long long>(pBytes.size() + got) > kFbxXmlMaxFileSize) {
            pError = "the file is too big for a description";
            ok = false;
            break;
        }
        pBytes.append(chunk, got);
    }
    std::fclose(file);
    if (!ok) pBytes.clear();
    return ok;
}

// A small XML tree for the description files the kit reads (cache
// descriptions): elements with their attributes and text, nothing more.
// Each platform fills it through a well-kept XML reader of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct FbxXmlElement {
    std::string mName;
    std::vector<std::pair<std::string, std::string>> mAttributes;
    // The element's own character data (text and CDATA, entities decoded),
    // without that of its children.
    std::string mText;
    std::vector<FbxXmlElement> mChildren;

    // The value of the first attribute of that name (exact), or null.
    const std::string* Attribute(const char* pName) const;
    // The first child element of that name (exact), or null.
    const FbxXmlElement* Child(const char* pName) const;
};

// Files larger than this are not taken as descriptions.
constexpr long long kFbxXmlMaxFileSize = 16ll << 20;
// Elements nested deeper than this make the file refused.
constexpr int kFbxXmlMaxDepth = 64;

// Reads the whole XML file at a UTF-8 path into pRoot (the document
// element). False, with the reason in pError, when the file cannot be read,
// is too big, is not well-formed or nests too deeply.
bool FbxReadXmlFile(const char* pPath, FbxXmlElement& pRoot, std::string& pError);

// The bytes of a file, at most kFbxXmlMaxFileSize of them; false with the
// reason in pError otherwise. Shared by the readers of each platform.
bool FbxReadXmlFileBytes(const char* pPath, std::string& pBytes, std::string& pError);

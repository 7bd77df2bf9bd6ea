// The XML reader of every platform but Windows: pugixml.
#ifndef _WIN32

#include <pugixml.hpp>

#include "kit/io/FbxXmlTree.h"

namespace {

// Copies one element and what it holds; false when it nests too deeply.
// Comments, processing instructions and the document type are left out.
bool CopyElement(const pugi::xml_node& pNode, FbxXmlElement& pElement, int pDepth) {
    if (pDepth > kFbxXmlMaxDepth) return false;
    pElement.mName = pNode.name();
    for (const pugi::xml_attribute& attribute : pNode.attributes())
        pElement.mAttributes.emplace_back(attribute.name(), attribute.value());
    for (const pugi::xml_node& child : pNode.children()) {
        switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata: pElement.mText += child.value(); break;
            case pugi::node_element:
                pElement.mChildren.emplace_back();
                if (!CopyElement(child, pElement.mChildren.back(), pDepth + 1)) return false;
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace

bool FbxReadXmlFile(const char* pPath, FbxXmlElement& pRoot, std::string& pError) {
    pRoot = FbxXmlElement();
    std::string bytes;
    if (!FbxReadXmlFileBytes(pPath, bytes, pError)) return false;
    pugi::xml_document document;
    // Text and CDATA as they are, entities and line ends decoded; the
    // document type is read past and fetches nothing.
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
    if (!result) {
        pError = std::string("not well-formed XML at byte ") + std::to_string(result.offset) + ": " +
                 result.description();
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (!root) {
        pError = "no document element";
        return false;
    }
    if (!CopyElement(root, pRoot, 1)) {
        pRoot = FbxXmlElement();
        pError = "elements nested too deeply";
        return false;
    }
    return true;
}

#endif

/*
 * Finds a field's place in the container's current block by name, ignoring the case of ASCII
 * letters; the first match wins, and -1 for no match makes FbxReadEachOccurrence run nothing.
 */
#include "fbxformat/fbx7/reader/FbxFieldOccurrences.h"

namespace {

char FoldLetter(char pChar) { return pChar >= 'A' && pChar <= 'Z' ? char(pChar - 'A' + 'a') : pChar; }

bool SameNameAnyCase(std::string_view pA, std::string_view pB) {
    if (pA.size() != pB.size()) return false;
    for (size_t i = 0; i < pA.size(); ++i)
        if (pA[i] != pB[i] && FoldLetter(pA[i]) != FoldLetter(pB[i])) return false;
    return true;
}

}  // namespace

int FbxFieldIndexOf(const FbxFieldContainer& pContainer, std::string_view pName) {
    for (int i = 0, count = pContainer.GetFieldCount(); i < count; ++i) {
        const char* name = pContainer.GetFieldName(i);
        if (name && SameNameAnyCase(name, pName)) return i;
    }
    return -1;
}

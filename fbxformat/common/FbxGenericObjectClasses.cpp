/*
 * Decides by class whether an object goes out as a generic record, with a helper that turns class
 * names into the id list this test takes.
 */
#include "fbxformat/common/FbxGenericObjectClasses.h"

#include "kit/core/FbxObject.h"

std::vector<FbxClassId> FbxClassIdsNamed(std::span<const char* const> pNames) {
    std::vector<FbxClassId> found;
    for (const char* name : pNames)
        if (const FbxClassId tag = FbxClassId::FindByName(name); tag.IsValid()) found.push_back(tag);
    return found;
}

bool FbxIsGenericObjectClass(const FbxObject& pObject, const std::vector<FbxClassId>& pOwnClasses) {
    const FbxClassId tag = pObject.GetClassTag();
    const char* typeName = tag.FileTypeName(true);
    if (!typeName || !*typeName) return false;
    // Looked up on the first call only and kept for all later ones.
    static const FbxClassId exclusive = FbxClassId::FindByName("FbxCollectionExclusive");
    // Tested before the own classes, so an exclusive collection stays generic even when one of its
    // base classes is listed there.
    if (exclusive.IsValid() && tag.IsA(exclusive)) return true;
    for (const FbxClassId& own : pOwnClasses)
        if (tag.IsA(own)) return false;
    return true;
}

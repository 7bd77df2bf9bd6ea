/*
 * Turns a file's type name and sub-class text into a class id by trying lookups in a fixed order
 * and taking the first valid answer. FindObjectClass only queries the manager; ResolveObjectClass
 * calls it first and registers a class only on a miss, which is why it alone needs a manager it
 * can change. Null texts count as empty in both.
 */
#include "fbxformat/common/FbxObjectClassResolver.h"

#include <cstring>

#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxString.h"

namespace {

// Older files name these classes by their former type names.
struct LegacyName {
    const char* mTypeName;
    const char* mClassName;
};
constexpr LegacyName kLegacyNames[] = {
    {"KFbxProceduralGeometry", "ZODAProceduralGeometryDefinition"},
    {"KFbxEnvironment", "ZODAEnvironmentDefinition"},
    {"KFbxSwatchScene", "ZODASwatchSceneDefinition"},
};

}  // namespace

FbxClassId FindObjectClass(const char* pTypeName, const char* pSubClass, const FbxManager& pManager) {
    const char* type = pTypeName ? pTypeName : "";
    const char* subClass = pSubClass ? pSubClass : "";
    for (const LegacyName& legacy : kLegacyNames)
        if (std::strcmp(type, legacy.mTypeName) == 0) {
            const FbxClassId found = pManager.FindClassTag(legacy.mClassName);
            if (found.IsValid()) return found;
            // A legacy name whose class is not registered falls through to the general lookups
            // below instead of ending the search.
            break;
        }
    if (const FbxClassId byType = pManager.FindClassTagByFbxType(type, subClass); byType.IsValid()) return byType;
    if (const FbxClassId bySubClass = pManager.FindClassTag(subClass); bySubClass.IsValid()) return bySubClass;
    return pManager.FindClassTag(type);
}

FbxClassId ResolveObjectClass(const char* pTypeName, const char* pSubClass, FbxManager& pManager,
                              const FbxClassId& pRuntimeParent) {
    if (const FbxClassId found = FindObjectClass(pTypeName, pSubClass, pManager); found.IsValid()) return found;
    const char* type = pTypeName ? pTypeName : "";
    const char* subClass = pSubClass ? pSubClass : "";
    // A later record of the same type and sub-class finds this class by its
    // file type.
    const FbxString name = FbxString(type) + "_" + subClass;
    // Type "Foo" with sub-class "Bar" registers "Foo_Bar"; with an empty sub-class the name is
    // "Foo_", the underscore staying.
    return pManager.RegisterRuntimeClass(name, pRuntimeParent.IsValid() ? pRuntimeParent : FbxObject::ClassId, type,
                                         subClass);
}

/*
 * Looks a stored type name and sub-class text up among the registered classes by name, the first
 * valid hit winning. The table of former type names is tried first, then the sub-class, then the
 * type itself, so the narrower text beats the general one.
 */
#include "fbxformat/fbx6/FbxObjectClassResolver.h"

#include <cstring>

#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"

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

FbxClassId ResolveObjectClass(const char* pTypeName, const char* pSubClass, FbxManager& pManager,
                              const FbxClassId& pRuntimeParent) {
    const char* type = pTypeName ? pTypeName : "";
    const char* subClass = pSubClass ? pSubClass : "";
    for (const LegacyName& legacy : kLegacyNames)
        if (std::strcmp(type, legacy.mTypeName) == 0) {
            // A table match whose class is not registered ends only the table search; the
            // sub-class and type lookups below still get their turn.
            const FbxClassId found = FbxClassId::FindByName(legacy.mClassName);
            if (found.IsValid()) return found;
            break;
        }
    if (const FbxClassId byName = FbxClassId::FindByName(subClass); *subClass && byName.IsValid()) return byName;
    if (const FbxClassId byName = FbxClassId::FindByName(type); *type && byName.IsValid()) return byName;
    (void)pManager;
    (void)pRuntimeParent;
    return {};
}

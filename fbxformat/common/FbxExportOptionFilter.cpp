/*
 * Tells whether the export settings leave an object out of the scene: its class picks one option,
 * and the object is left out only when that option is off.
 */
#include "fbxformat/common/FbxExportOptionFilter.h"

#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/io/FbxIOSettings.h"

namespace fbxexportoptions {

namespace {

constexpr const char* kCharacterOption = "Export|AdvOptGrp|Fbx|Character";
constexpr const char* kConstraintOption = "Export|AdvOptGrp|Fbx|Constraint";
constexpr const char* kModelOption = "Export|AdvOptGrp|Fbx|Model";

// Without settings nothing is off, and the default of true keeps objects whose option the settings
// do not hold.
bool Off(const FbxIOSettings* pSettings, const char* pName) { return pSettings && !pSettings->GetBoolProp(pName, true); }

}  // namespace

bool LeftOutOfScene(const FbxObject& pObject, const FbxIOSettings* pSettings) {
    // A character is a constraint too: its own option decides.
    if (pObject.Is<FbxCharacter>()) return Off(pSettings, kCharacterOption);
    if (pObject.Is<FbxConstraint>()) return Off(pSettings, kConstraintOption);
    if (pObject.Is<FbxCharacterPose>() || pObject.Is<FbxControlSetPlug>()) return Off(pSettings, kCharacterOption);
    if (pObject.Is<FbxGeometryWeightedMap>()) return Off(pSettings, kModelOption);
    // Classes not tested above have no option here and stay in the scene.
    return false;
}

}  // namespace fbxexportoptions

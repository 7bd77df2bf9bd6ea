// Passes the readers run over a scene once its objects and links are read:
// producer cameras leave the node tree for the scene's settings, older
// light, character and constraint forms take their present shape.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/core/FbxString.h"

class FbxNode;
class FbxObject;
class FbxScene;

namespace FbxLegacyScenePasses {

using NodeList = std::vector<std::pair<FbxString, FbxNode*>>;
using ObjectMap = std::map<std::string, FbxObject*>;

// Full object names to objects, for readers that only look names up: found
// by hash, and by any text form of the name without a copy of it.
struct ObjectNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view pName) const { return std::hash<std::string_view>()(pName); }
};
using HashedObjectMap = std::unordered_map<std::string, FbxObject*, ObjectNameHash, std::equal_to<>>;

// Camera nodes named after the producer cameras become the scene's
// producer cameras and are destroyed; camera switchers become its switcher.
// The nodes destroyed leave pNodes and pObjects (every entry naming them).
// With pInNameOrder the nodes are taken in the byte order of their names
// (nodes of one name in list order), else in list order; either way only
// the nodes with a camera or a switcher are visited.
void TakeOverProducerCameras(FbxScene& pScene, NodeList& pNodes, ObjectMap& pObjects, bool pKeepSourceObjects,
                             bool pInNameOrder = false);
void TakeOverProducerCameras(FbxScene& pScene, NodeList& pNodes, HashedObjectMap& pObjects, bool pKeepSourceObjects,
                             bool pInNameOrder = false);

// What the generations' finishing passes differ in.
struct FinishDialect {
    // A light's own "InnerAngle" and "OuterAngle" win over the older
    // "HotSpot" and "Cone angle"; otherwise the older names always win.
    bool mOwnAnglesWin;
    // Characters start from the oldest layout before their upgrade;
    // otherwise they are upgraded from the layout they were read in.
    bool mCharactersFromOldestLayout;
    // A constraint whose class is not the one its type names has no
    // constrained objects to relink.
    bool mConstraintClassMustMatch;
    // A relinked property is marked and its owner told only when the new
    // link holds.
    bool mMarkOnlyWhenLinked;
    // The producer cameras' nodes stand where the cameras are.
    bool mPlaceProducerCameras;
};

inline constexpr FinishDialect kFbx7Finish{true, false, false, true, true};
inline constexpr FinishDialect kFbx6Finish{false, true, true, false, false};
inline constexpr FinishDialect kFbx5Finish{false, true, true, true, true};

// The passes every reader runs last over a read scene, in this order, each
// for the file versions it applies to (pFileVersion as the container
// answers it, 7400 for 7.4): older light angles and characters (up to
// 7200), constraint links the other way round (up to 7400), the vertex
// caches' channel types, the producer cameras' node positions.
void RunFinishingPasses(FbxScene& pScene, int pFileVersion, const FinishDialect& pDialect);

// Older files name the spot angles "HotSpot" and "Cone angle".
void CopyLegacyLightAngles(FbxScene& pScene, const FinishDialect& pDialect);

// Characters of older files are in an older character layout: they are
// upgraded to the current one.
void UpgradeLegacyCharacters(FbxScene& pScene, const FinishDialect& pDialect);

// Constraints read with the constrained objects as destinations of their
// property make each the property's source.
void ReverseConstraintLinks(FbxScene& pScene, const FinishDialect& pDialect);

// A producer camera's node stands where its camera is, unless its
// translation is animated.
void PlaceProducerCameras(FbxScene& pScene, const FinishDialect& pDialect);

}  // namespace FbxLegacyScenePasses

// Passes the FBX 6 and FBX 5 readers run over a scene once its objects and
// links are read: producer cameras leave the node tree for the scene's
// settings, older light and constraint forms take their present shape.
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

// Older files name the spot angles "HotSpot" and "Cone angle".
void CopyLegacyLightAngles(FbxScene& pScene);

// Characters of older files are in the oldest character layout, which
// counts the limb roll modes from the other end: they get that version and
// are upgraded from it to the current one.
void UpgradeLegacyCharacters(FbxScene& pScene);

// Constraints read with the constrained objects as destinations of their
// property make each the property's source.
void ReverseConstraintLinks(FbxScene& pScene);

}  // namespace FbxLegacyScenePasses

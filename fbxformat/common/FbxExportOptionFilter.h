// The objects of a scene that export options keep out of a file, the same
// for every writer: characters, other constraints, character poses and
// control-set plugs, geometry weighted maps.
#pragma once

class FbxIOSettings;
class FbxObject;

namespace fbxexportoptions {

// True when an option that is off leaves the scene's object out:
// "Export|AdvOptGrp|Fbx|Character" characters, character poses and
// control-set plugs; "Export|AdvOptGrp|Fbx|Constraint" the other
// constraints; "Export|AdvOptGrp|Fbx|Model" geometry weighted maps. Every
// option is on when not set (or without settings).
bool LeftOutOfScene(const FbxObject& pObject, const FbxIOSettings* pSettings);

}  // namespace fbxexportoptions

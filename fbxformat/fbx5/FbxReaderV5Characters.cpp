// Characters, control sets, poses, constraints and gobos.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxReaderV5.h"

// True here means only that nothing failed: the scene comes back as it was passed and the
// container's read position does not move.
bool FbxReaderV5::ParseCharacters(FbxScene&) { return true; }
// Neither int reference is assigned, so both keep the values the caller gave them and must be set
// before the call.
bool FbxReaderV5::ParseCharacter(FbxCharacter&, int&, int&) { return true; }
bool FbxReaderV5::ParseCharacterLinkGroup(FbxCharacter&, int) { return true; }
bool FbxReaderV5::ParseCharacterLink(FbxCharacter&, int) { return true; }
bool FbxReaderV5::ParseCharacterLinkLimits(FbxCharacterLink&) { return true; }
bool FbxReaderV5::ParseCharacterParams(FbxCharacter&) { return true; }
// The control set keeps its present links, and success does not show that a block was entered.
bool FbxReaderV5::ParseControlSet(FbxControlSet&) { return true; }
bool FbxReaderV5::ParseControlSetLinkGroup(FbxControlSet&, int) { return true; }
bool FbxReaderV5::ParseControlSetLink(FbxControlSet&, int) { return true; }
bool FbxReaderV5::ParseGobos(FbxScene&) { return true; }
bool FbxReaderV5::ParsePose(FbxScene&) { return true; }
// The scene, the pose and the flag are all left unread, so the pose gains no nodes here.
bool FbxReaderV5::ParsePoseNodes(FbxScene&, FbxPose&, bool) { return true; }
bool FbxReaderV5::ParseCharacterPose(FbxCharacterPose&) { return true; }
bool FbxReaderV5::ParseConstraint(FbxConstraint&) { return true; }

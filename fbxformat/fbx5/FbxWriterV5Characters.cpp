// Characters, control sets, poses, constraints and gobos.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxWriterV5.h"

// The index is not checked against the scene, and no field is put in the container.
bool FbxWriterV5::EmitCharacter(FbxScene&, int) { return true; }
// The forced flag has no effect here: with or without it, nothing is written.
bool FbxWriterV5::EmitCharacterLinkGroup(FbxCharacter&, int, FbxScene&, bool) { return true; }
bool FbxWriterV5::EmitCharacterLinkOffsets(FbxCharacter&, int, FbxScene&, bool) { return true; }
bool FbxWriterV5::EmitCharacterParams(FbxCharacter&) { return true; }
bool FbxWriterV5::EmitControlSet(FbxControlSet&, FbxScene&, bool) { return true; }
// The group number is not looked at, so the result is the same for any value.
bool FbxWriterV5::EmitControlSetLinkGroup(FbxControlSet&, int, FbxScene&, bool) { return true; }
bool FbxWriterV5::EmitControlSetLink(FbxControlSet&, int, FbxScene&) { return true; }
bool FbxWriterV5::EmitGobos(FbxScene&) { return true; }
bool FbxWriterV5::EmitCharacterPose(FbxScene&) { return true; }
// True does not show that the scene had a pose; the scene is not examined.
bool FbxWriterV5::EmitPose(FbxScene&) { return true; }
bool FbxWriterV5::EmitConstraintsSection(FbxScene&) { return true; }

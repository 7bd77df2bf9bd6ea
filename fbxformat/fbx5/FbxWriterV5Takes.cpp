// Takes and animation, global, render and camera settings.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxWriterV5.h"

bool FbxWriterV5::EmitTakesSection(FbxScene&) { return true; }
bool FbxWriterV5::EmitTakeModel(FbxNode&, FbxAnimLayer&) { return true; }
bool FbxWriterV5::EmitTakeMaterial(FbxObject&, FbxAnimLayer&, const char*, bool) { return true; }
void FbxWriterV5::EmitMaterialAnimation(FbxScene&) {}
void FbxWriterV5::EmitVersion5Settings(FbxScene&) {}
void FbxWriterV5::EmitRendererSettings(FbxScene&) {}
bool FbxWriterV5::EmitSwitcher(FbxScene&) { return true; }

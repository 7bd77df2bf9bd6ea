// The model tree: one top-level "Model" field per node, with its block.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxWriterV5.h"

bool FbxWriterV5::EmitModelTree(FbxNode&) { return true; }
bool FbxWriterV5::EmitModel(FbxNode&) { return true; }
bool FbxWriterV5::EmitModelShading(FbxNode&) { return true; }
bool FbxWriterV5::EmitModelCulling(FbxNode&) { return true; }
bool FbxWriterV5::EmitModelLimits(FbxNode&) { return true; }
bool FbxWriterV5::EmitAnimatedProperties(FbxNode&) { return true; }
bool FbxWriterV5::EmitModelChannels(FbxNode&) { return true; }
bool FbxWriterV5::HasAnimatedPropertyOfType(FbxObject&, const char*) { return false; }
void FbxWriterV5::StripTypeSuffix(FbxString&) {}

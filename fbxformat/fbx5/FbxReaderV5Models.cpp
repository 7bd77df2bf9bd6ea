// Model blocks of both layouts, the scene-graph check and the merge passes.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxReaderV5.h"

bool FbxReaderV5::ParseModel(FbxNode&) { return true; }
bool FbxReaderV5::ParseModelLimits(FbxNode&) { return true; }
bool FbxReaderV5::ParseModelPivots(FbxNode&) { return true; }
void FbxReaderV5::ApplyChannelToProperty(KeyCurveNode&, FbxProperty&, bool) {}
bool FbxReaderV5::CheckSceneGraph(FbxNode&) { return true; }
void FbxReaderV5::ResolveClusterLinks(FbxNode&, FbxNode&) {}
void FbxReaderV5::MergeDuplicateTextures(FbxScene&) {}
void FbxReaderV5::MergeDuplicateMaterials(FbxScene&) {}

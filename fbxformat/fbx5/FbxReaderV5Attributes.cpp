// Node attributes and cameras of model blocks.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxReaderV5.h"

bool FbxReaderV5::ParseNodeAttribute(FbxNode&) { return true; }
bool FbxReaderV5::ParseMarker(FbxMarker&) { return true; }
bool FbxReaderV5::ParseCamera(FbxCamera&) { return true; }
void FbxReaderV5::ParseCameraSwitcherIndices(FbxCameraSwitcher&) {}
void FbxReaderV5::LinkCameraSwitcherCameras(FbxScene&) {}

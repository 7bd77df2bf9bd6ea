// Node attributes and cameras of model blocks.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxWriterV5.h"

bool FbxWriterV5::EmitNodeAttribute(FbxNode&) { return true; }
bool FbxWriterV5::EmitNull(FbxNull*) { return true; }
bool FbxWriterV5::EmitMarker(FbxNode&) { return true; }
bool FbxWriterV5::EmitSkeleton(FbxSkeleton&) { return true; }
bool FbxWriterV5::EmitSkeletonRoot(FbxSkeleton&) { return true; }
bool FbxWriterV5::EmitCamera(FbxCamera&, bool) { return true; }
bool FbxWriterV5::EmitCameraSwitcher(FbxCameraSwitcher&) { return true; }
bool FbxWriterV5::EmitLight(FbxLight&) { return true; }
bool FbxWriterV5::EmitOpticalMarker(FbxOpticalReference&) { return true; }

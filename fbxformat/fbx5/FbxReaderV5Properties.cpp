// "Properties", "UserProperty" and "Connections" of FBX 5 files.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/FbxReaderV5.h"
#include "kit/scene/FbxNode.h"

bool FbxReaderV5::ParseProperties(FbxObject& pObject) { return true; }

bool FbxReaderV5::ParseUserProperties(FbxNode& pNode) { return true; }

bool FbxReaderV5::ParseConnectionsSection() { return true; }

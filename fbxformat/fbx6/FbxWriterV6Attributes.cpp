// The fields of a node's attribute inside the node's "Model" block.

#include "fbxformat/fbx6/FbxWriterV6Engine.h"
#include "kit/scene/FbxNode.h"

void FbxWriterV6Engine::EmitNodeAttributeFields(FbxNode&) {}

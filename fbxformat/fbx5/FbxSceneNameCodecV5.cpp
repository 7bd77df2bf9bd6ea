#include "fbxformat/fbx5/FbxSceneNameCodecV5.h"

bool FbxSceneNameCodecV5::DecodeSceneNames(FbxScene*) { return false; }
bool FbxSceneNameCodecV5::EncodeSceneNames(FbxScene*) { return false; }
bool FbxSceneNameCodecV5::DecodeName(FbxNameRecord&) { return false; }
bool FbxSceneNameCodecV5::EncodeName(FbxNameRecord&, bool) { return false; }

/*
 * A null scene gives false before any name is encoded, and encoding a name hands true to the FBX 6
 * encoder whatever flag the caller passed.
 */
#include "fbxformat/fbx5/FbxSceneNameCodecV5.h"

bool FbxSceneNameCodecV5::EncodeSceneNames(FbxScene* pScene) {
    return pScene && EncodeNamesOf(*pScene, false, true);
}

bool FbxSceneNameCodecV5::EncodeName(FbxNameRecord& pRecord, bool) {
    return FbxSceneNameCodecV6::EncodeName(pRecord, true);
}

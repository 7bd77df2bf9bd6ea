// Names of FBX 5 scenes: after a read the clash suffixes and case marks
// come off as for FBX 6 files; before a write repeated names get clash
// suffixes, with no special case for names that read "Scene".
#pragma once

#include "kit/io/FbxSceneNameCodec.h"

class FbxSceneNameCodecV5 : public FbxSceneNameCodec {
public:
    FbxSceneNameCodecV5() : FbxSceneNameCodec(':') {}
    ~FbxSceneNameCodecV5() override { ResetNameCounts(); }

    bool DecodeSceneNames(FbxScene* pScene) override;
    bool EncodeSceneNames(FbxScene* pScene) override;
    bool DecodeName(FbxNameRecord& pRecord) override;
    bool EncodeName(FbxNameRecord& pRecord, bool pSkipSceneCheck) override;
};

// Names of FBX 5 scenes: decoded as FBX 6 names are after a read (clash
// suffixes and case marks come off); before a write repeated names get
// clash suffixes, shapes included, and a name reading "Scene" stays as it
// is.
#pragma once

#include "fbxformat/common/FbxSceneNameCodecV6.h"

class FbxSceneNameCodecV5 : public FbxSceneNameCodecV6 {
public:
    bool EncodeSceneNames(FbxScene* pScene) override;
    // pSkipSceneCheck is ignored: FBX 5 names have no "Scene" rule.
    bool EncodeName(FbxNameRecord& pRecord, bool pSkipSceneCheck) override;
};

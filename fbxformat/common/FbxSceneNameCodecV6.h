// Names of FBX 6 files: before a write, repeated names of the scene's main
// object kinds get clash suffixes ("Box", "Box_ncl1_1", ...) and a name
// that reads "Scene" in any letter case one from a counter of its own, so
// that no object is taken for the root; after a read the suffixes and case
// marks come off again. Name spaces stay with their names both ways. Each
// write encodes with a codec of its own, whose counters start afresh, so
// that writing one scene twice gives the same names.
#pragma once

#include <cstdint>
#include <functional>

#include "kit/io/FbxSceneNameCodec.h"

class FbxObject;

class FbxSceneNameCodecV6 : public FbxSceneNameCodec {
public:
    FbxSceneNameCodecV6() : FbxSceneNameCodec(':') {}
    ~FbxSceneNameCodecV6() override { ResetNameCounts(); }

    bool DecodeSceneNames(FbxScene* pScene) override;
    bool EncodeSceneNames(FbxScene* pScene) override;
    bool DecodeName(FbxNameRecord& pRecord) override;
    bool EncodeName(FbxNameRecord& pRecord, bool pSkipSceneCheck) override;

    // Called before an object's name changes, with the name it had: a
    // write puts the names back afterwards.
    using RenameHook = std::function<void(FbxObject& pObject, const FbxString& pFormerName)>;
    void SetRenameHook(RenameHook pHook) { mRenameHook = std::move(pHook); }

protected:
    // Encodes the names of the objects of the ten classes; shapes are left
    // out with pSkipShapes, and names reading "Scene" are left as they are
    // with pSkipSceneCheck.
    bool EncodeNamesOf(FbxScene& pScene, bool pSkipShapes, bool pSkipSceneCheck);

private:
    // Runs pCode over the objects of the ten classes, class by class.
    template <class Code>
    bool ForEachNamedObject(FbxScene& pScene, bool pSkipShapes, Code pCode);

    RenameHook mRenameHook;
    // The next number a name reading "Scene" gets.
    int32_t mSceneClashCounter = 1;
};

// A character pose keeps its scene as an FBX 5 document nested in the
// pose's own block, in files of every version. These run the kit's nested
// import or export on the container that the outer reader or writer holds,
// with the options that would pull the file around it into the pose scene
// switched off on the very settings the nested reader or writer reads, and
// everything put back afterwards.
#pragma once

#include "kit/core/FbxString.h"

class FbxFieldContainer;
class FbxIOSettings;
class FbxManager;
class FbxScene;

namespace fbxposescene {

// The options switched off around a nested read (8) and write (9).
extern const char* const kImportOptions[8];
extern const char* const kExportOptions[9];

// Switches the options off for the scope's life, then restores each to the
// value it held before.
class OptionsOff {
public:
    OptionsOff(FbxIOSettings* pSettings, const char* const* pOptions, int pCount);
    ~OptionsOff();
    OptionsOff(const OptionsOff&) = delete;
    OptionsOff& operator=(const OptionsOff&) = delete;

private:
    FbxIOSettings* mSettings;
    const char* const* mOptions;
    int mCount;
    bool mSaved[9] = {};
};

// The container stands inside the block that holds (or receives) the
// scene. With pOldLayout the container's old-layout flag is set for the
// call (files of FBX 6 and later); the flag comes back as it was either
// way. On failure pReason holds the nested reader's or writer's words.
bool Read(FbxManager& pManager, FbxIOSettings* pSettings, FbxFieldContainer& pContainer, FbxScene* pScene,
          bool pOldLayout, FbxString& pReason);
bool Write(FbxManager& pManager, FbxIOSettings* pSettings, FbxFieldContainer& pContainer, FbxScene* pScene,
           bool pOldLayout, FbxString& pReason);

}  // namespace fbxposescene

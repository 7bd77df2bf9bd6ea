// A subdivision surface: a stack of meshes from a base mesh through finer
// levels, with the level shown and how smooth the display is. The level
// meshes are the node's other attributes; the surface keeps its own link to
// each, so a destroyed mesh leaves its level empty.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/geometry/FbxGeometry.h"

class FbxSubDiv : public FbxGeometry {
    FBXKIT_OBJECT_DECLARE(FbxSubDiv, FbxGeometry)
public:
    enum EScheme { eCatmullClark = 0, eDooSabin = 1, eLoop = 2, eLinear = 3 };
    enum ETessPattern { eOddFractional = 0, eEvenFractional = 1, eInteger = 2, ePower2 = 3 };
    enum EDisplaySmoothness { eHull = 0, eRough = 1, eMedium = 2, eFine = 3 };

    EType GetAttributeType() const override { return eSubDiv; }

    // Sizes the level list (levels 0 to pLevelCount - 1, all empty). A count
    // below 1 is refused: nothing changes and the answer is false.
    bool InitLevels(int pLevelCount, EScheme pScheme = eCatmullClark, ETessPattern pPattern = ePower2);
    int LevelCount() const { return mLevels.GetCount(); }
    int GetLevelCount() const { return LevelCount(); }
    EScheme GetScheme() const { return mScheme; }
    ETessPattern GetTessPattern() const { return mPattern; }

    // The mesh of a level, or null (no such level, none set, or destroyed).
    FbxMesh* GetMesh(int pLevel) const;
    // Level 0 and the last level; false when the surface has no levels.
    bool SetBaseMesh(FbxMesh* pMesh);
    bool SetFinestMesh(FbxMesh* pMesh);
    FbxMesh* GetBaseMesh() const { return GetMesh(0); }
    FbxMesh* GetFinestMesh() const { return GetMesh(LevelCount() - 1); }

    // Kept as given: a file's value is written back unchanged.
    void AssignCurrentLevel(int pLevel) { mCurrentLevel = pLevel; }
    int CurrentLevel() const { return mCurrentLevel; }
    void AssignDisplaySmoothness(int pSmoothness) { mDisplaySmoothness = pSmoothness; }
    int DisplaySmoothness() const { return mDisplaySmoothness; }

private:
    bool SetLevelMesh(int pLevel, FbxMesh* pMesh);

    FbxArray<FbxMesh*> mLevels;
    EScheme mScheme = eCatmullClark;
    ETessPattern mPattern = ePower2;
    int mCurrentLevel = 0;
    int mDisplaySmoothness = eHull;
};

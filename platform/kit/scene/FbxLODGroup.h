// A level-of-detail group: the node's children are the levels, from the most
// detailed; a threshold between two neighbouring levels says from which
// distance (or, with ThresholdsUsedAsPercentage, which share of the view)
// the next one is shown, and a display level per child can force it shown
// or hidden. Thresholds and display levels are the children "Level<i>" of
// the compounds "Thresholds" and "DisplayLevels".
#pragma once

#include "kit/scene/FbxNodeAttribute.h"

class FbxLODGroup : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxLODGroup, FbxNodeAttribute)
public:
    enum EDisplayLevel { eUseLOD = 0, eShow = 1, eHide = 2 };

    EType GetAttributeType() const override { return eLODGroup; }

    int GetNumThresholds() const { return Thresholds.GetChildCount(); }
    // Appends "Level<count>".
    bool AddThreshold(const FbxDistance& pThreshold);
    // False (and no change) when the group has no such threshold.
    bool SetThreshold(int pIndex, const FbxDistance& pThreshold);
    bool GetThreshold(int pIndex, FbxDistance& pThreshold) const;

    int GetNumDisplayLevels() const { return DisplayLevels.GetChildCount(); }
    bool AddDisplayLevel(EDisplayLevel pLevel);
    bool SetDisplayLevel(int pIndex, EDisplayLevel pLevel);
    bool GetDisplayLevel(int pIndex, EDisplayLevel& pLevel) const;

    FbxPropertyT<FbxBool> ThresholdsUsedAsPercentage;
    FbxPropertyT<FbxBool> MinMaxDistance;
    FbxPropertyT<FbxDouble> MinDistance;
    FbxPropertyT<FbxDouble> MaxDistance;
    FbxPropertyT<FbxBool> WorldSpace;
    FbxProperty Thresholds;
    FbxProperty DisplayLevels;
};

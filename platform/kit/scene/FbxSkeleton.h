// A skeleton segment: root, limb, limb node or effector, with its limb
// length, size and limb-node colour.
#pragma once

#include "kit/scene/FbxNodeAttribute.h"

class FbxSkeleton : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxSkeleton, FbxNodeAttribute)
public:
    enum EType { eRoot = 0, eLimb = 1, eLimbNode = 2, eEffector = 3 };
    // "Root", "Limb", "LimbNode" or "Effector" after the skeleton type; files
    // flag every kind "Skeleton".
    FbxString TypeNameText() const override;
    FbxArray<FbxString> TypeNameList() const override;
    bool CopyFrom(const FbxObject& pSource) override;

    FbxNodeAttribute::EType GetAttributeType() const override { return FbxNodeAttribute::eSkeleton; }
    void Reset();

    void SetSkeletonType(EType pSkeletonType);
    EType GetSkeletonType() const { return mSkeletonType; }
    bool GetSkeletonTypeIsSet() const { return mSkeletonTypeIsSet; }
    EType GetSkeletonTypeDefaultValue() const { return eRoot; }

    double GetLimbLengthDefaultValue() const { return sDefaultLimbLength; }
    double GetLimbNodeSizeDefaultValue() const { return sDefaultSize; }

    // Only limbs and limb nodes have a colour; for other types nothing
    // changes and the answer is false. Alpha is not kept.
    bool SetLimbNodeColor(const FbxColor& pColor);
    FbxColor GetLimbNodeColor() const;
    bool GetLimbNodeColorIsSet() const { return mLimbNodeColorIsSet; }
    FbxColor GetLimbNodeColorDefaultValue() const { return FbxColor(sDefaultColor); }

    // A root, or a segment whose node's parent carries no skeleton.
    bool IsSkeletonRoot() const;

    FbxPropertyT<FbxDouble> LimbLength;
    FbxPropertyT<FbxDouble> Size;

    static const char* sSize;
    static const char* sLimbLength;
    static const FbxDouble sDefaultSize;
    static const FbxDouble sDefaultLimbLength;

private:
    EType mSkeletonType = eRoot;
    bool mSkeletonTypeIsSet = false;
    bool mLimbNodeColorIsSet = false;
};

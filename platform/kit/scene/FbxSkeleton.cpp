/*
 * Implements a skeleton segment whose type decides whether it takes a colour, whether it counts as
 * a root and which type name it reports. Two flags record that the type or the colour was set
 * explicitly, apart from the values themselves. Resetting and copying therefore handle the flags
 * along with the values.
 */
#include "kit/scene/FbxSkeleton.h"

#include "kit/scene/FbxNode.h"

FBXKIT_OBJECT_IMPLEMENT(FbxSkeleton, "NodeAttribute", "LimbNode", "NodeAttribute::")

const char* FbxSkeleton::sSize = "Size";
const char* FbxSkeleton::sLimbLength = "LimbLength";
const FbxDouble FbxSkeleton::sDefaultSize = 100.0;
const FbxDouble FbxSkeleton::sDefaultLimbLength = 1.0;

FbxSkeleton::FbxSkeleton(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {
    Size.StaticInit(this, sSize, FbxDoubleDT, sDefaultSize);
    LimbLength.StaticInit(this, sLimbLength, FbxDoubleDT, sDefaultLimbLength, FbxPropertyFlags::eHidden);
}

void FbxSkeleton::Reset() {
    // Written directly because SetSkeletonType would mark the type as set.
    mSkeletonType = eRoot;
    mSkeletonTypeIsSet = false;
    mLimbNodeColorIsSet = false;
    LimbLength.Set(sDefaultLimbLength);
    Size.Set(sDefaultSize);
    Color.Set(sDefaultColor);
}

void FbxSkeleton::SetSkeletonType(EType pSkeletonType) {
    mSkeletonType = pSkeletonType;
    mSkeletonTypeIsSet = true;
}

bool FbxSkeleton::SetLimbNodeColor(const FbxColor& pColor) {
    // A new segment is a root, so the type has to be set before a colour is accepted.
    if (mSkeletonType != eLimb && mSkeletonType != eLimbNode) return false;
    Color.Set(FbxDouble3(pColor.mRed, pColor.mGreen, pColor.mBlue));
    mLimbNodeColorIsSet = true;
    return true;
}

FbxColor FbxSkeleton::GetLimbNodeColor() const { return FbxColor(Color.Get(), 1.0); }

bool FbxSkeleton::IsSkeletonRoot() const {
    if (mSkeletonType == eRoot) return true;
    const FbxNode* node = GetNode();
    if (!node) return false;
    // Only the immediate parent counts: a limb under a plain node is a root even when a skeleton
    // sits higher up.
    const FbxNode* parent = node->GetParent();
    return !parent || !parent->GetSkeleton();
}

FbxString FbxSkeleton::TypeNameText() const {
    switch (GetSkeletonType()) {
        case eRoot: return "Root";
        case eLimb: return "Limb";
        case eLimbNode: return "LimbNode";
        case eEffector: return "Effector";
    }
    // Reached only by a value outside the enum.
    return "LimbNode";
}

FbxArray<FbxString> FbxSkeleton::TypeNameList() const {
    FbxArray<FbxString> list;
    list.Add("Skeleton");
    return list;
}

bool FbxSkeleton::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxNodeAttribute::CopyFrom(pSource)) return false;
    if (const FbxSkeleton* source = FbxCast<FbxSkeleton>(&pSource)) {
        mSkeletonType = source->mSkeletonType;
        mSkeletonTypeIsSet = source->mSkeletonTypeIsSet;
        mLimbNodeColorIsSet = source->mLimbNodeColorIsSet;
    }
    return true;
}

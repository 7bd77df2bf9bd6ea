/*
 * Sizes a patch's control-point grid from its two counts and copies the patch settings on top of
 * what the base geometry copies.
 */
#include "kit/geometry/FbxPatch.h"

#include <algorithm>

FBXKIT_OBJECT_IMPLEMENT(FbxPatch, "Geometry", "Patch", "Geometry::")

FbxPatch::FbxPatch(FbxManager& pManager, const char* pName) : FbxGeometry(pManager, pName) {}

void FbxPatch::InitControlPoints(int pUCount, EType pUType, int pVCount, EType pVType) {
    mCount[0] = std::max(pUCount, 0);
    mCount[1] = std::max(pVCount, 0);
    mType[0] = pUType;
    mType[1] = pVType;
    // The product is taken in 64 bits because two int counts can exceed int: 50000 × 50000 is
    // 2500000000, which the test can only catch unwrapped.
    const long long points = static_cast<long long>(mCount[0]) * mCount[1];
    FbxGeometryBase::InitControlPoints(points > 0x7fffffff ? 0 : static_cast<int>(points));
}

bool FbxPatch::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometry::CopyFrom(pSource)) return false;
    // Built-in arrays cannot be assigned, so each is copied by element; a field added to the class
    // needs its own line here.
    if (const FbxPatch* source = FbxCast<FbxPatch>(&pSource)) {
        std::copy(source->mCount, source->mCount + 2, mCount);
        std::copy(source->mType, source->mType + 2, mType);
        std::copy(source->mStep, source->mStep + 2, mStep);
        mDisplayMode = source->mDisplayMode;
        std::copy(source->mClosed, source->mClosed + 2, mClosed);
        std::copy(source->mCappedU, source->mCappedU + 2, mCappedU);
        std::copy(source->mCappedV, source->mCappedV + 2, mCappedV);
    }
    return true;
}

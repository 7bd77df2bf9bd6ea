/*
 * Keeps a line's index array and its list of end-point positions in step. Storing past the end
 * grows the array, and shrinking it drops the end points that lost their position. IsEndPoint
 * searches by halves, so it relies on AddEndPoint keeping that list ascending. Control points have
 * to be sized before indices are stored, as each index is checked against their count.
 */
#include "kit/geometry/FbxLine.h"

#include <algorithm>

FBXKIT_OBJECT_IMPLEMENT(FbxLine, "Geometry", "Line", "Geometry::")

FbxLine::FbxLine(FbxManager& pManager, const char* pName) : FbxGeometry(pManager, pName) {}

void FbxLine::SetIndexArraySize(int pCount) {
    const int old = mIndices.GetCount();
    mIndices.Resize(pCount);
    for (int i = old; i < mIndices.GetCount(); ++i) mIndices[i] = -1;
    while (!mEndPoints.IsEmpty() && mEndPoints.GetLast() >= mIndices.GetCount()) mEndPoints.RemoveLast();
}

bool FbxLine::SetPointIndexAt(int pPointIndex, int pPosition, bool pAsEndPoint) {
    if (pPosition < 0 || pPointIndex < 0 || pPointIndex >= GetControlPointsCount()) return false;
    if (pPosition >= mIndices.GetCount()) SetIndexArraySize(pPosition + 1);
    mIndices[pPosition] = pPointIndex;
    if (pAsEndPoint) AddEndPoint(pPosition);
    return true;
}

bool FbxLine::AddEndPoint(int pPosition) {
    if (!mIndices.IsValidIndex(pPosition)) return false;
    // Readers add end points in order: appending is the common case.
    if (mEndPoints.IsEmpty() || mEndPoints.GetLast() < pPosition) {
        mEndPoints.Add(pPosition);
        return true;
    }
    auto at = std::lower_bound(mEndPoints.begin(), mEndPoints.end(), pPosition);
    // The last entry is at least pPosition here, so the search found an element to read. With 2,
    // 5, 9, adding 4 stops at 5 and inserts before it; adding 5 changes nothing.
    if (*at != pPosition) mEndPoints.InsertAt(static_cast<int>(at - mEndPoints.begin()), pPosition);
    return true;
}

bool FbxLine::IsEndPoint(int pPosition) const {
    return std::binary_search(mEndPoints.begin(), mEndPoints.end(), pPosition);
}

bool FbxLine::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometry::CopyFrom(pSource)) return false;
    if (const FbxLine* source = FbxCast<FbxLine>(&pSource)) {
        mIndices = source->mIndices;
        mEndPoints = source->mEndPoints;
    }
    return true;
}

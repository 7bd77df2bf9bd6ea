/*
 * Sizes, flips and copies the control-point grids behind both NURBS surface classes, which share
 * one set of grid helpers. Orders are to be set before InitControlPoints, because the knot vectors
 * are sized from the orders held at that moment. Asking for a flip only records a flag;
 * MakeFlippedCopy reorders the data of a copy and leaves the surface itself as it was.
 */
#include "kit/geometry/FbxNurbs.h"

#include <algorithm>

FBXKIT_OBJECT_IMPLEMENT(FbxNurbs, "Geometry", "Nurb", "Geometry::")
FBXKIT_OBJECT_IMPLEMENT(FbxNurbsSurface, "Geometry", "NurbsSurface", "Geometry::")

int FbxNurbsGrid::KnotCountFor(int pType, int pOrder, int pCount) {
    // Types are matched by name, so the curve class may number its own differently.
    switch (pType) {
        case ePeriodic: return FbxNurbsCurve::KnotCountFor(FbxNurbsCurve::ePeriodic, pOrder, pCount);
        case eClosed: return FbxNurbsCurve::KnotCountFor(FbxNurbsCurve::eClosed, pOrder, pCount);
        case eOpen: return FbxNurbsCurve::KnotCountFor(FbxNurbsCurve::eOpen, pOrder, pCount);
        default: return 0;
    }
}

void FbxNurbsGrid::Flip(int pDirection, FbxVector4* pPoints) const {
    // A point lies at row * u + col, so pPoints must hold u × v entries. The "less than" tests
    // swap each pair once: in a row of 5, columns 0 and 1 trade with 4 and 3 and the middle stays.
    // Without them the second half of the loop would undo the first.
    const int u = mCount[0], v = mCount[1];
    if (!pPoints || u <= 0 || v <= 0) return;
    for (int row = 0; row < v; ++row)
        for (int col = 0; col < u; ++col) {
            if (pDirection == 0 && col < u - 1 - col)
                std::swap(pPoints[row * u + col], pPoints[row * u + (u - 1 - col)]);
            if (pDirection == 1 && row < v - 1 - row)
                std::swap(pPoints[row * u + col], pPoints[(v - 1 - row) * u + col]);
        }
}

void FbxNurbsGrid::FlipKnots(int pDirection) {
    FbxArray<double>& knots = mKnots[pDirection];
    const int count = knots.GetCount();
    if (count == 0) return;
    // Mirroring about the two end knots keeps the range and the ascending order: 0, 0, 1, 3, 3 has
    // the sum 3, reverses to 3, 3, 1, 0, 0 and becomes 0, 0, 2, 3, 3.
    const double sum = knots[0] + knots[count - 1];
    std::reverse(knots.begin(), knots.end());
    for (double& knot : knots) knot = sum - knot;
}

namespace {
// Sizes the grid and its knot vectors; answers the control-point count. A
// grid that would hold no control point, or more than can be counted, is
// made empty both ways: its counts would otherwise size knot vectors (and
// multiplicities) for points that are not there.
int InitGrid(FbxNurbsGrid& pGrid, int pUCount, int pUType, int pVCount, int pVType) {
    // Multiplied in 64 bits so the limit test sees the true product: 65536 × 65536 gives
    // 4294967296 and is turned down, where 32 bits could not hold it.
    const long long points = static_cast<long long>(std::max(pUCount, 0)) * std::max(pVCount, 0);
    const bool held = points > 0 && points <= 0x7fffffff;
    pGrid.mCount[0] = held ? pUCount : 0;
    pGrid.mCount[1] = held ? pVCount : 0;
    pGrid.mType[0] = pUType;
    pGrid.mType[1] = pVType;
    for (int d = 0; d < 2; ++d) {
        // Emptied first so that no knot of the former grid survives the resize.
        pGrid.mKnots[d].Clear();
        pGrid.mKnots[d].Resize(FbxNurbsGrid::KnotCountFor(pGrid.mType[d], pGrid.mOrder[d], pGrid.mCount[d]));
    }
    return held ? static_cast<int>(points) : 0;
}
}  // namespace

FbxNurbs::FbxNurbs(FbxManager& pManager, const char* pName) : FbxGeometry(pManager, pName) {}

void FbxNurbs::InitControlPoints(int pUCount, int pUType, int pVCount, int pVType) {
    // InitGrid runs before the base call, as its argument, and leaves the accepted counts in
    // mGrid; the loop below sizes the multiplicities from those, not from the parameters.
    FbxGeometryBase::InitControlPoints(InitGrid(mGrid, pUCount, pUType, pVCount, pVType));
    for (int d = 0; d < 2; ++d) {
        mMultiplicity[d].Clear();
        mMultiplicity[d].Resize(mGrid.mCount[d]);
        std::fill(mMultiplicity[d].begin(), mMultiplicity[d].end(), 1);
    }
}

FbxNurbs* FbxNurbs::MakeFlippedCopy() const {
    FbxNurbs* copy = FbxNurbs::Create(GetFbxManager(), GetName());
    if (!copy) return nullptr;
    copy->CopyFrom(*this);
    for (int d = 0; d < 2; ++d) {
        if (!mGrid.mApplyFlip[d]) continue;
        // Points, knots and multiplicities of a direction turn together, or knots and
        // multiplicities would belong to the wrong points. With both flips asked for, the second
        // works on the result of the first.
        copy->mGrid.Flip(d, copy->GetControlPoints());
        copy->mGrid.FlipKnots(d);
        std::reverse(copy->mMultiplicity[d].begin(), copy->mMultiplicity[d].end());
    }
    // CopyFrom brought the flags along; left set, they would ask for the same flips again on data
    // already flipped.
    copy->SetApplyFlip(false, false);
    return copy;
}

bool FbxNurbs::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometry::CopyFrom(pSource)) return false;
    if (const FbxNurbs* source = FbxCast<FbxNurbs>(&pSource)) {
        mGrid = source->mGrid;
        mMultiplicity[0] = source->mMultiplicity[0];
        mMultiplicity[1] = source->mMultiplicity[1];
    }
    return true;
}

FbxNurbsSurface::FbxNurbsSurface(FbxManager& pManager, const char* pName) : FbxGeometry(pManager, pName) {}

void FbxNurbsSurface::InitControlPoints(int pUCount, int pUType, int pVCount, int pVType) {
    FbxGeometryBase::InitControlPoints(InitGrid(mGrid, pUCount, pUType, pVCount, pVType));
}

FbxNurbsSurface* FbxNurbsSurface::MakeFlippedCopy() const {
    FbxNurbsSurface* copy = FbxNurbsSurface::Create(GetFbxManager(), GetName());
    if (!copy) return nullptr;
    copy->CopyFrom(*this);
    // Only points and knots are reordered; the flip-normals flag reaches the copy unchanged
    // through CopyFrom.
    for (int d = 0; d < 2; ++d) {
        if (!mGrid.mApplyFlip[d]) continue;
        copy->mGrid.Flip(d, copy->GetControlPoints());
        copy->mGrid.FlipKnots(d);
    }
    copy->SetApplyFlip(false, false);
    return copy;
}

bool FbxNurbsSurface::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometry::CopyFrom(pSource)) return false;
    if (const FbxNurbsSurface* source = FbxCast<FbxNurbsSurface>(&pSource)) {
        mGrid = source->mGrid;
        mFlipNormals = source->mFlipNormals;
    }
    return true;
}

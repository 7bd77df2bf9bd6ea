/*
 * Joins a trimmed surface out of connected objects: curves into boundaries, then boundaries and
 * one NURBS surface into the trimmed surface. Trim regions are not objects but start positions in
 * the list of connected boundaries, so they depend on the order of that list. They come either
 * from calling BeginTrimRegion between AddBoundary calls, or from RebuildRegions, which needs the
 * boundaries and their curves already in place.
 */
#include "kit/geometry/FbxTrimNurbsSurface.h"

#include <algorithm>

#include "kit/geometry/FbxNurbs.h"

FBXKIT_OBJECT_IMPLEMENT(FbxBoundary, "Geometry", "Boundary", "Geometry::")
FBXKIT_OBJECT_IMPLEMENT(FbxTrimNurbsSurface, "Geometry", "TrimNurbsSurface", "Geometry::")

FbxBoundary::FbxBoundary(FbxManager& pManager, const char* pName) : FbxGeometry(pManager, pName) {}

bool FbxBoundary::AddCurve(FbxNurbsCurve* pCurve) {
    return pCurve && !IsConnectedSrcObject(pCurve) && ConnectSrcObject(pCurve);
}

int FbxBoundary::GetCurveCount() const { return GetSrcObjectCount<FbxNurbsCurve>(); }

FbxNurbsCurve* FbxBoundary::GetCurve(int pIndex) const {
    return pIndex >= 0 && pIndex < GetCurveCount() ? GetSrcObject<FbxNurbsCurve>(pIndex) : nullptr;
}

FbxTrimNurbsSurface::FbxTrimNurbsSurface(FbxManager& pManager, const char* pName) : FbxGeometry(pManager, pName) {}

FbxNurbsSurface* FbxTrimNurbsSurface::GetNurbsSurface() const {
    return GetSrcObjectCount<FbxNurbsSurface>() > 0 ? GetSrcObject<FbxNurbsSurface>(0) : nullptr;
}

bool FbxTrimNurbsSurface::SetNurbsSurface(FbxNurbsSurface* pSurface) {
    if (!pSurface) return false;
    // Takes off surfaces from the front until pSurface comes first or none is left, so setting the
    // present surface again changes no connection.
    while (FbxNurbsSurface* former = GetNurbsSurface()) {
        if (former == pSurface) return true;
        DisconnectSrcObject(former);
    }
    return ConnectSrcObject(pSurface);
}

bool FbxTrimNurbsSurface::AddBoundary(FbxBoundary* pBoundary) {
    return pBoundary && !IsConnectedSrcObject(pBoundary) && ConnectSrcObject(pBoundary);
}

int FbxTrimNurbsSurface::GetBoundaryCount() const { return GetSrcObjectCount<FbxBoundary>(); }

FbxBoundary* FbxTrimNurbsSurface::GetBoundary(int pIndex) const {
    return pIndex >= 0 && pIndex < GetBoundaryCount() ? GetSrcObject<FbxBoundary>(pIndex) : nullptr;
}

void FbxTrimNurbsSurface::BeginTrimRegion() {
    const int next = GetBoundaryCount();
    // Start of the region being filled, 0 for the first. With 3 boundaries and no starts, 3 is
    // added; a second call then compares 3 with 3 and adds nothing.
    const int last = mRegionStarts.GetCount() > 0 ? mRegionStarts[mRegionStarts.GetCount() - 1] : 0;
    // An empty region stays the one being filled.
    if (next > last) mRegionStarts.Add(next);
}

int FbxTrimNurbsSurface::GetBoundaryCount(int pRegionIndex) const {
    const int regions = GetTrimRegionCount();
    if (pRegionIndex < 0 || pRegionIndex >= regions) return 0;
    const int total = GetBoundaryCount();
    // Starts are stored apart from the connections and can lie past the present total, hence the
    // clamping. Starts 2, 5 with 7 boundaries give regions of 2, 3 and 2; with only 4 boundaries
    // they give 2, 2 and 0.
    const int start = pRegionIndex == 0 ? 0 : std::min(mRegionStarts[pRegionIndex - 1], total);
    const int end = pRegionIndex + 1 < regions ? std::min(mRegionStarts[pRegionIndex], total) : total;
    return std::max(end - start, 0);
}

FbxBoundary* FbxTrimNurbsSurface::GetBoundary(int pIndex, int pRegionIndex) const {
    // A count above zero also proves that the region exists and starts below the total, so the
    // start is read without clamping.
    if (pIndex < 0 || pIndex >= GetBoundaryCount(pRegionIndex)) return nullptr;
    const int start = pRegionIndex == 0 ? 0 : mRegionStarts[pRegionIndex - 1];
    return GetBoundary(start + pIndex);
}

namespace {
// Twice the signed area that a boundary's curve points enclose in the u, v
// plane (the shoelace sum over the loop they make, curve after curve):
// positive counter-clockwise.
double WindingArea(const FbxBoundary& pBoundary) {
    double sum = 0.0;
    bool havePrevious = false;
    FbxVector4 first, previous;
    for (int c = 0; c < pBoundary.GetCurveCount(); ++c) {
        const FbxNurbsCurve* curve = pBoundary.GetCurve(c);
        for (int i = 0, count = curve->GetControlPointsCount(); i < count; ++i) {
            const FbxVector4 point = curve->GetControlPointAt(i);
            // Where one curve begins at the point the last one ended, the repeated point adds
            // zero, so joints do not disturb the sum.
            if (havePrevious) sum += previous[0] * point[1] - point[0] * previous[1];
            else first = point;
            previous = point;
            havePrevious = true;
        }
    }
    // Closes the loop from the last point back to the first. The unit square 0,0 to 1,0 to 1,1 to
    // 0,1 sums to 2, twice its area; walked the other way it gives -2.
    if (havePrevious) sum += previous[0] * first[1] - first[0] * previous[1];
    return sum;
}
}  // namespace

void FbxTrimNurbsSurface::RebuildRegions() {
    mRegionStarts.Clear();
    // Boundary 0 opens the first region whichever way it winds, so the loop begins at 1. Windings
    // +, -, -, +, - store the single start 3: regions of 3 and 2 boundaries. A loop of zero area
    // joins the region before it.
    for (int b = 1, count = GetBoundaryCount(); b < count; ++b)
        if (WindingArea(*GetBoundary(b)) > 0.0) mRegionStarts.Add(b);
}

bool FbxTrimNurbsSurface::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometry::CopyFrom(pSource)) return false;
    if (const FbxTrimNurbsSurface* source = FbxCast<FbxTrimNurbsSurface>(&pSource)) {
        mFlipNormals = source->mFlipNormals;
        // These are positions, not pointers: in the copy they count along whatever boundaries are
        // connected to it.
        mRegionStarts = source->mRegionStarts;
    }
    return true;
}

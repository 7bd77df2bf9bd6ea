// Trimmed NURBS surfaces: a NURBS surface cut by boundaries, each boundary a
// loop of NURBS curves. The surface, its boundaries and their curves are
// separate objects joined as sources.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/geometry/FbxGeometry.h"

class FbxNurbsSurface;

class FbxBoundary : public FbxGeometry {
    FBXKIT_OBJECT_DECLARE(FbxBoundary, FbxGeometry)
public:
    EType GetAttributeType() const override { return eBoundary; }

    // Answers false for a null curve or one already in the boundary.
    bool AddCurve(FbxNurbsCurve* pCurve);
    int GetCurveCount() const;
    // Null outside the curves.
    FbxNurbsCurve* GetCurve(int pIndex) const;
};

class FbxTrimNurbsSurface : public FbxGeometry {
    FBXKIT_OBJECT_DECLARE(FbxTrimNurbsSurface, FbxGeometry)
public:
    EType GetAttributeType() const override { return eTrimNurbsSurface; }

    // The surface that is trimmed: the first NURBS surface source; setting
    // one replaces it.
    FbxNurbsSurface* GetNurbsSurface() const;
    bool SetNurbsSurface(FbxNurbsSurface* pSurface);
    // A boundary added joins the last trim region.
    bool AddBoundary(FbxBoundary* pBoundary);
    int GetBoundaryCount() const;
    FbxBoundary* GetBoundary(int pIndex) const;

    // Trim regions: runs of consecutive boundaries, each an outer loop with
    // the holes cut into it. There is always at least one region.
    // BeginTrimRegion starts a new one with the next boundary added.
    void BeginTrimRegion();
    int GetTrimRegionCount() const { return mRegionStarts.GetCount() + 1; }
    // Boundaries of a region; 0 and null outside the regions.
    int GetBoundaryCount(int pRegionIndex) const;
    FbxBoundary* GetBoundary(int pIndex, int pRegionIndex) const;
    // Files keep only the boundaries: the regions are made again from them.
    // An outer loop (its curves' points wind counter-clockwise in the
    // surface's u, v plane) starts a region, and a hole (clockwise) joins
    // the region before it.
    void RebuildRegions();
    // Has a surface and at least one boundary: what a file can hold.
    bool IsComplete() const { return GetNurbsSurface() && GetBoundaryCount() > 0; }

    void SetFlipNormals(bool pFlip) { mFlipNormals = pFlip; }
    bool GetFlipNormals() const { return mFlipNormals; }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    // Index of the first boundary of regions 1 onwards, ascending.
    FbxArray<int> mRegionStarts;
    bool mFlipNormals = false;
};

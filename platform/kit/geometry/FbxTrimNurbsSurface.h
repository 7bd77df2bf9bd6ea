// Trimmed NURBS surfaces: a NURBS surface cut by boundaries, each boundary a
// loop of NURBS curves. The surface, its boundaries and their curves are
// separate objects joined as sources.
#pragma once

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
    bool AddBoundary(FbxBoundary* pBoundary);
    int GetBoundaryCount() const;
    FbxBoundary* GetBoundary(int pIndex) const;
    // Has a surface and at least one boundary: what a file can hold.
    bool IsComplete() const { return GetNurbsSurface() && GetBoundaryCount() > 0; }

    void SetFlipNormals(bool pFlip) { mFlipNormals = pFlip; }
    bool GetFlipNormals() const { return mFlipNormals; }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    bool mFlipNormals = false;
};

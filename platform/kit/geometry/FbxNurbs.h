// NURBS surfaces: a grid of weighted control points (U count × V count,
// U running fastest) with an order, a type and a knot vector per direction.
// FbxNurbs is the older class, which also keeps a multiplicity per control
// point of each direction; FbxNurbsSurface has none but can flip its normals.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/geometry/FbxGeometry.h"

// What both surface classes keep of their grid.
class FbxNurbsGrid {
public:
    // Direction types as the surfaces number them; a type outside these
    // (a file's unknown form word) is kept as given and has no knots.
    enum EType : int { ePeriodic = 0, eClosed = 1, eOpen = 2 };

    // Knots of one direction of a type, order and control-point count; 0
    // for an unknown type or counts that make no vector of int size.
    static int KnotCountFor(int pType, int pOrder, int pCount);

    int mOrder[2] = {4, 4};
    int mCount[2] = {0, 0};
    int mType[2] = {eOpen, eOpen};
    int mStep[2] = {4, 4};
    int mDisplayMode = 0;
    FbxArray<double> mKnots[2];
    // Flips asked for the surface's parameter directions, applied to a copy
    // when the surface is written.
    bool mApplyFlip[2] = {false, false};

    // Reverses direction pDirection (0 U, 1 V) of the control points and
    // the knot vector (k becomes first + last - k, in reverse order).
    void Flip(int pDirection, FbxVector4* pPoints) const;
    void FlipKnots(int pDirection);
};

class FbxNurbs : public FbxGeometry {
    FBXKIT_OBJECT_DECLARE(FbxNurbs, FbxGeometry)
public:
    using EType = FbxNurbsGrid::EType;
    static constexpr EType ePeriodic = FbxNurbsGrid::ePeriodic;
    static constexpr EType eClosed = FbxNurbsGrid::eClosed;
    static constexpr EType eOpen = FbxNurbsGrid::eOpen;

    FbxNodeAttribute::EType GetAttributeType() const override { return eNurbs; }

    // Sizes the control points to pUCount × pVCount, the multiplicities to
    // the counts of their directions (all 1) and the knot vectors to what
    // the types and the current orders ask for (all 0). A negative count
    // counts as 0.
    void InitControlPoints(int pUCount, int pUType, int pVCount, int pVType);
    using FbxGeometryBase::InitControlPoints;
    int GetUCount() const { return mGrid.mCount[0]; }
    int GetVCount() const { return mGrid.mCount[1]; }
    int GetNurbsUType() const { return mGrid.mType[0]; }
    int GetNurbsVType() const { return mGrid.mType[1]; }

    // Orders take effect on the knot vectors at the next InitControlPoints.
    void SetOrderUV(int pUOrder, int pVOrder) { mGrid.mOrder[0] = pUOrder, mGrid.mOrder[1] = pVOrder; }
    int GetUOrder() const { return mGrid.mOrder[0]; }
    int GetVOrder() const { return mGrid.mOrder[1]; }
    void SetStepUV(int pUStep, int pVStep) { mGrid.mStep[0] = pUStep, mGrid.mStep[1] = pVStep; }
    int GetUStep() const { return mGrid.mStep[0]; }
    int GetVStep() const { return mGrid.mStep[1]; }
    // The display mode code is kept as given.
    void SetSurfaceDisplayMode(int pMode) { mGrid.mDisplayMode = pMode; }
    int GetSurfaceDisplayMode() const { return mGrid.mDisplayMode; }

    int KnotCountU() const { return mGrid.mKnots[0].GetCount(); }
    int KnotCountV() const { return mGrid.mKnots[1].GetCount(); }
    double* KnotVectorU() { return mGrid.mKnots[0].GetArray(); }
    double* KnotVectorV() { return mGrid.mKnots[1].GetArray(); }
    const double* KnotVectorU() const { return mGrid.mKnots[0].GetArray(); }
    const double* KnotVectorV() const { return mGrid.mKnots[1].GetArray(); }
    void SetApplyFlip(bool pU, bool pV) { mGrid.mApplyFlip[0] = pU, mGrid.mApplyFlip[1] = pV; }
    bool GetApplyFlipU() const { return mGrid.mApplyFlip[0]; }
    bool GetApplyFlipV() const { return mGrid.mApplyFlip[1]; }
    // A copy (in no document) with the asked-for flips applied to its points,
    // knots and multiplicities, asking for none itself; null when the
    // manager cannot make one.
    FbxNurbs* MakeFlippedCopy() const;
    // Reorders an array of one value per control point (a target shape's
    // points) as the asked-for flips reorder the control points.
    void ApplyFlipsTo(FbxVector4* pPoints) const {
        for (int d = 0; d < 2; ++d)
            if (mGrid.mApplyFlip[d]) mGrid.Flip(d, pPoints);
    }

    int* MultiplicityU() { return mMultiplicity[0].GetArray(); }
    int* MultiplicityV() { return mMultiplicity[1].GetArray(); }
    const int* MultiplicityU() const { return mMultiplicity[0].GetArray(); }
    const int* MultiplicityV() const { return mMultiplicity[1].GetArray(); }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    FbxNurbsGrid mGrid;
    FbxArray<int> mMultiplicity[2];
};

class FbxNurbsSurface : public FbxGeometry {
    FBXKIT_OBJECT_DECLARE(FbxNurbsSurface, FbxGeometry)
public:
    using EType = FbxNurbsGrid::EType;
    static constexpr EType ePeriodic = FbxNurbsGrid::ePeriodic;
    static constexpr EType eClosed = FbxNurbsGrid::eClosed;
    static constexpr EType eOpen = FbxNurbsGrid::eOpen;
    // The type a reader gives a direction whose form it does not know.
    static constexpr int eUnknownType = 0xFF00;

    FbxNodeAttribute::EType GetAttributeType() const override { return eNurbsSurface; }

    // As FbxNurbs::InitControlPoints, without multiplicities.
    void InitControlPoints(int pUCount, int pUType, int pVCount, int pVType);
    using FbxGeometryBase::InitControlPoints;
    int GetUCount() const { return mGrid.mCount[0]; }
    int GetVCount() const { return mGrid.mCount[1]; }
    int GetNurbsUType() const { return mGrid.mType[0]; }
    int GetNurbsVType() const { return mGrid.mType[1]; }

    void SetOrderUV(int pUOrder, int pVOrder) { mGrid.mOrder[0] = pUOrder, mGrid.mOrder[1] = pVOrder; }
    int GetUOrder() const { return mGrid.mOrder[0]; }
    int GetVOrder() const { return mGrid.mOrder[1]; }
    void SetStepUV(int pUStep, int pVStep) { mGrid.mStep[0] = pUStep, mGrid.mStep[1] = pVStep; }
    int GetUStep() const { return mGrid.mStep[0]; }
    int GetVStep() const { return mGrid.mStep[1]; }
    void SetSurfaceDisplayMode(int pMode) { mGrid.mDisplayMode = pMode; }
    int GetSurfaceDisplayMode() const { return mGrid.mDisplayMode; }

    int KnotCountU() const { return mGrid.mKnots[0].GetCount(); }
    int KnotCountV() const { return mGrid.mKnots[1].GetCount(); }
    double* KnotVectorU() { return mGrid.mKnots[0].GetArray(); }
    double* KnotVectorV() { return mGrid.mKnots[1].GetArray(); }
    const double* KnotVectorU() const { return mGrid.mKnots[0].GetArray(); }
    const double* KnotVectorV() const { return mGrid.mKnots[1].GetArray(); }

    void SetApplyFlip(bool pU, bool pV) { mGrid.mApplyFlip[0] = pU, mGrid.mApplyFlip[1] = pV; }
    bool GetApplyFlipU() const { return mGrid.mApplyFlip[0]; }
    bool GetApplyFlipV() const { return mGrid.mApplyFlip[1]; }
    // As FbxNurbs::MakeFlippedCopy.
    FbxNurbsSurface* MakeFlippedCopy() const;
    void ApplyFlipsTo(FbxVector4* pPoints) const {
        for (int d = 0; d < 2; ++d)
            if (mGrid.mApplyFlip[d]) mGrid.Flip(d, pPoints);
    }

    void AssignFlipNormals(bool pFlip) { mFlipNormals = pFlip; }
    bool GetFlipNormals() const { return mFlipNormals; }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    FbxNurbsGrid mGrid;
    bool mFlipNormals = false;
};

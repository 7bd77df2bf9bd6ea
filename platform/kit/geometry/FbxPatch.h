// Patches: a grid of control points (U count × V count, U running fastest)
// with a spline type per direction, closed and capped flags.
#pragma once

#include "kit/geometry/FbxGeometry.h"

class FbxPatch : public FbxGeometry {
    FBXKIT_OBJECT_DECLARE(FbxPatch, FbxGeometry)
public:
    enum EType : int { eBezier = 0, eBezierQuadric = 1, eCardinal = 2, eBSpline = 3, eLinear = 4 };

    FbxNodeAttribute::EType GetAttributeType() const override { return ePatch; }

    // Sizes the control points to pUCount × pVCount points at the origin; a
    // negative count counts as 0.
    void InitControlPoints(int pUCount, EType pUType, int pVCount, EType pVType);
    using FbxGeometryBase::InitControlPoints;
    int GetUCount() const { return mCount[0]; }
    int GetVCount() const { return mCount[1]; }
    EType GetPatchUType() const { return mType[0]; }
    EType GetPatchVType() const { return mType[1]; }

    void SetSurfaceDisplayMode(int pMode) { mDisplayMode = pMode; }
    int GetSurfaceDisplayMode() const { return mDisplayMode; }
    void SetStepUV(int pUStep, int pVStep) { mStep[0] = pUStep, mStep[1] = pVStep; }
    int GetUStep() const { return mStep[0]; }
    int GetVStep() const { return mStep[1]; }
    void SetClosedUV(bool pU, bool pV) { mClosed[0] = pU, mClosed[1] = pV; }
    bool GetClosedU() const { return mClosed[0]; }
    bool GetClosedV() const { return mClosed[1]; }
    void SetCappedU(bool pBottom, bool pTop) { mCappedU[0] = pBottom, mCappedU[1] = pTop; }
    bool GetCappedUBottom() const { return mCappedU[0]; }
    bool GetCappedUTop() const { return mCappedU[1]; }
    void SetCappedV(bool pBottom, bool pTop) { mCappedV[0] = pBottom, mCappedV[1] = pTop; }
    bool GetCappedVBottom() const { return mCappedV[0]; }
    bool GetCappedVTop() const { return mCappedV[1]; }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    int mCount[2] = {0, 0};
    EType mType[2] = {eLinear, eLinear};
    int mStep[2] = {4, 4};
    int mDisplayMode = 0;
    bool mClosed[2] = {false, false};
    bool mCappedU[2] = {false, false};
    bool mCappedV[2] = {false, false};
};

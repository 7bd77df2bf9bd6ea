#include "kit/geometry/FbxTrimNurbsSurface.h"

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

bool FbxTrimNurbsSurface::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometry::CopyFrom(pSource)) return false;
    if (const FbxTrimNurbsSurface* source = FbxCast<FbxTrimNurbsSurface>(&pSource)) mFlipNormals = source->mFlipNormals;
    return true;
}

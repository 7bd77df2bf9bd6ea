/*
 * Builds an FbxNurbs from an FbxNurbsSurface and can put it in the surface's place on a node. The
 * new object gets its orders and grid first, then the data common to geometries, then the NURBS
 * settings and knots.
 */
#include "kit/geometry/FbxGeometryConverter.h"

#include <algorithm>

#include "kit/geometry/FbxNurbs.h"
#include "kit/scene/FbxNode.h"

FbxNurbs* FbxGeometryConverter::ConvertNurbsSurfaceToNurbs(const FbxNurbsSurface& pSurface) const {
    if (!mManager) return nullptr;
    FbxNurbs* nurbs = FbxNurbs::Create(mManager, pSurface.GetName());
    if (!nurbs) return nullptr;
    nurbs->SetOrderUV(pSurface.GetUOrder(), pSurface.GetVOrder());
    nurbs->InitControlPoints(pSurface.GetUCount(), pSurface.GetNurbsUType(), pSurface.GetVCount(),
                             pSurface.GetNurbsVType());
    // Layers, properties and the control points, which InitControlPoints sized alike.
    nurbs->FbxGeometry::CopyFrom(pSurface);
    nurbs->SetStepUV(pSurface.GetUStep(), pSurface.GetVStep());
    nurbs->SetSurfaceDisplayMode(pSurface.GetSurfaceDisplayMode());
    nurbs->SetApplyFlip(pSurface.GetApplyFlipU(), pSurface.GetApplyFlipV());
    // The smaller count bounds the copy, so neither knot array is overrun.
    std::copy_n(pSurface.KnotVectorU(), std::min(nurbs->KnotCountU(), pSurface.KnotCountU()), nurbs->KnotVectorU());
    std::copy_n(pSurface.KnotVectorV(), std::min(nurbs->KnotCountV(), pSurface.KnotCountV()), nurbs->KnotVectorV());
    return nurbs;
}

bool FbxGeometryConverter::ReplaceNurbsSurfaceByNurbs(FbxNode* pNode) const {
    // A null node, a node without an attribute and an attribute of another class all end as a null
    // surface.
    auto* surface = pNode ? FbxCast<FbxNurbsSurface>(pNode->GetNodeAttribute()) : nullptr;
    if (!surface) return false;
    FbxNurbs* nurbs = ConvertNurbsSurfaceToNurbs(*surface);
    if (!nurbs) return false;
    pNode->SetNodeAttribute(nurbs);
    // Asked after the node has taken the new attribute, so this node no longer counts and 0 means
    // that no other node uses the surface.
    if (surface->GetNodeCount() == 0) surface->Destroy();
    return true;
}

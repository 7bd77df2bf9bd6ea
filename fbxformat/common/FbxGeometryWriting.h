// Geometry fields that the FBX 6 and FBX 5 writers write alike: points
// through the geometry's pivot, polygons, shape offsets and the bodies of
// the older NURBS surface and patch blocks.
#pragma once

#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"

namespace FbxGeometryWriting {

// The control points as field pName through the pivot: x, y, z, and the
// weight unchanged when pWithWeight.
void WritePoints(FbxFieldContainer& c, const char* pName, const FbxGeometry& pGeometry, bool pWithWeight);

// "PolygonVertexIndex": each polygon's last vertex complemented.
void WritePolygonVertexIndex(FbxFieldContainer& c, const FbxMesh& pMesh);

// Appends, ascending, every position whose x, y or z differs (NaN differs
// from everything).
void ListChangedControlPoints(const FbxVector4* pBase, const FbxVector4* pShape, int pCount, std::vector<int>& pList);

// "Indexes" and "Vertices" of a shape block: the base's control points the
// shape moves (into pList) and their offsets through the base's pivot. A
// shape that moves nothing, or whose points cannot be compared with the
// base's, stands as one zero offset at point 0; answers whether pList holds
// real offsets.
bool WriteShapeOffsets(FbxFieldContainer& c, const FbxShape& pShape, const FbxGeometry& pBase, std::vector<int>& pList);

// The shape a blend-shape channel stands for in files that hold one shape
// per channel: the target it reaches at its highest percentage (the last
// of equals), so that in-between targets do not stand in for the full one.
// Null for a channel without targets.
FbxShape* ChannelFullShape(const FbxBlendShapeChannel& pChannel);

// The normal offsets of a shape over its base mesh at the listed control
// points, one per point, through the base's pivot. Both sides' first
// normal elements are compared entry for entry under the same mapping (by
// control point, or by polygon vertex where a point's normal is that of the
// first polygon vertex using it); each side's indexes are resolved on its
// own. A zero offset where the normals cannot be compared.
std::vector<FbxVector4> ShapeNormalOffsets(const FbxMesh& pBase, const FbxShape& pShape, const std::vector<int>& pPoints);
// Whether the mesh has normals that shape normal offsets are taken against.
bool HasNormals(const FbxMesh& pBase);

// A surface's type word: "Periodic", "Closed", "Open" (any other code).
const char* SurfaceTypeWord(int pType);
// A patch type's word; linear for a code the kit does not know, which is
// what readers make of any word they do not know.
const char* PatchTypeWord(int pType);

void WriteIntList(FbxFieldContainer& c, const char* pName, const int* pValues, int pCount);
void WriteDoubleList(FbxFieldContainer& c, const char* pName, const double* pValues, int pCount);

// "SurfaceDisplay", the orders (as pOrderField), "Dimensions", "Step",
// "Form" and "Points".
template <class Surface>
void WriteSurfaceGrid(FbxFieldContainer& c, const Surface& pSurface, const char* pOrderField) {
    const int display[] = {pSurface.GetSurfaceDisplayMode(), pSurface.GetUStep(), pSurface.GetVStep()};
    WriteIntList(c, "SurfaceDisplay", display, 3);
    const int orders[] = {pSurface.GetUOrder(), pSurface.GetVOrder()};
    WriteIntList(c, pOrderField, orders, 2);
    const int counts[] = {pSurface.GetUCount(), pSurface.GetVCount()};
    WriteIntList(c, "Dimensions", counts, 2);
    const int steps[] = {pSurface.GetUStep(), pSurface.GetVStep()};
    WriteIntList(c, "Step", steps, 2);
    {
        FbxFieldWriteScope formField(c, "Form");
        c.PutString(SurfaceTypeWord(pSurface.GetNurbsUType()));
        c.PutString(SurfaceTypeWord(pSurface.GetNurbsVType()));
    }
    WritePoints(c, "Points", pSurface, true);
}

template <class Surface>
void WriteKnots(FbxFieldContainer& c, const Surface& pSurface) {
    WriteDoubleList(c, "KnotVectorU", pSurface.KnotVectorU(), pSurface.KnotCountU());
    WriteDoubleList(c, "KnotVectorV", pSurface.KnotVectorV(), pSurface.KnotCountV());
}

// "MultiplicityU", "MultiplicityV" and the knot vectors of the older class.
void WriteNurbKnots(FbxFieldContainer& c, const FbxNurbs& pNurbs);

// A patch's fields from "SurfaceDisplay" to "Points", its version written
// before them.
void WritePatchBody(FbxFieldContainer& c, const FbxPatch& pPatch);

// A NURBS curve's "Type" and version, order, dimension, form and whether
// it is rational: the fields before its points.
void WriteNurbsCurveHead(FbxFieldContainer& c, const FbxNurbsCurve& pCurve);

// The copy a surface asking for flips is written from; destroyed when the
// write of its block ends.
template <class Surface>
class FlippedCopy {
public:
    explicit FlippedCopy(Surface& pSurface) {
        if (pSurface.GetApplyFlipU() || pSurface.GetApplyFlipV()) mCopy = pSurface.MakeFlippedCopy();
    }
    ~FlippedCopy() {
        if (mCopy) mCopy->Destroy();
    }
    FlippedCopy(const FlippedCopy&) = delete;
    FlippedCopy& operator=(const FlippedCopy&) = delete;
    // The copy, or the surface itself when it asks for no flip.
    Surface& Written(Surface& pSurface) const { return mCopy ? *mCopy : pSurface; }
    Surface* Get() const { return mCopy; }

private:
    Surface* mCopy = nullptr;
};

}  // namespace FbxGeometryWriting

// FBX 6 blocks of the parametric geometry: NURBS surfaces of both classes,
// patches, NURBS curves, trimmed surfaces and boundaries; and the rows that
// write those not held inside a "Model" block as "Geometry" objects.
//
// Points go out through the geometry's pivot; weights as they are.

#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/FbxWriterV6Engine.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"

namespace {

void WriteInts(FbxFieldContainer& c, const char* pName, std::initializer_list<int> pValues) {
    c.StartField(pName);
    for (const int value : pValues) c.PutInt(value);
    c.FinishField();
}

void WriteIntList(FbxFieldContainer& c, const char* pName, const int* pValues, int pCount) {
    c.StartField(pName);
    for (int i = 0; i < pCount; ++i) c.PutInt(pValues[i]);
    c.FinishField();
}

void WriteDoubleList(FbxFieldContainer& c, const char* pName, const double* pValues, int pCount) {
    c.StartField(pName);
    if (pCount > 0) c.PutDoubles(pValues, pCount);
    c.FinishField();
}

// The control points through the pivot: x, y, z, and the weight unchanged
// when pWithWeight.
void WritePoints(FbxFieldContainer& c, const FbxGeometry& pGeometry, bool pWithWeight) {
    FbxAMatrix pivot;
    pGeometry.GetPivotMatrix(pivot);
    const bool moved = pGeometry.HasPivot();
    const FbxVector4* points = pGeometry.GetControlPoints();
    c.StartField("Points");
    for (int i = 0, count = pGeometry.GetControlPointsCount(); i < count; ++i) {
        const FbxVector4 at = moved ? pivot.MultT(points[i]) : points[i];
        c.PutDouble(at[0]);
        c.PutDouble(at[1]);
        c.PutDouble(at[2]);
        if (pWithWeight) c.PutDouble(points[i][3]);
    }
    c.FinishField();
}

const char* SurfaceTypeWord(int pType) {
    switch (pType) {
        case FbxNurbsGrid::ePeriodic: return "Periodic";
        case FbxNurbsGrid::eClosed: return "Closed";
        default: return "Open";
    }
}

const char* CurveTypeWord(int pType) {
    switch (pType) {
        case FbxNurbsCurve::ePeriodic: return "Periodic";
        case FbxNurbsCurve::eClosed: return "Closed";
        default: return "Open";
    }
}

// The fields both surface classes write alike, up to the knot vectors.
template <class Surface>
void WriteSurfaceGrid(FbxFieldContainer& c, const Surface& pSurface, const char* pOrderField) {
    WriteInts(c, "SurfaceDisplay", {pSurface.GetSurfaceDisplayMode(), pSurface.GetUStep(), pSurface.GetVStep()});
    WriteInts(c, pOrderField, {pSurface.GetUOrder(), pSurface.GetVOrder()});
    WriteInts(c, "Dimensions", {pSurface.GetUCount(), pSurface.GetVCount()});
    WriteInts(c, "Step", {pSurface.GetUStep(), pSurface.GetVStep()});
    c.StartField("Form");
    c.PutString(SurfaceTypeWord(pSurface.GetNurbsUType()));
    c.PutString(SurfaceTypeWord(pSurface.GetNurbsVType()));
    c.FinishField();
    WritePoints(c, pSurface, true);
}

template <class Surface>
void WriteKnots(FbxFieldContainer& c, const Surface& pSurface) {
    WriteDoubleList(c, "KnotVectorU", pSurface.KnotVectorU(), pSurface.KnotCountU());
    WriteDoubleList(c, "KnotVectorV", pSurface.KnotVectorV(), pSurface.KnotCountV());
}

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
    Surface* Get() const { return mCopy; }

private:
    Surface* mCopy = nullptr;
};

}  // namespace

bool FbxWriterV6Engine::EmitNurb(FbxNurbs& pNurbs) {
    const FlippedCopy<FbxNurbs> flipped(pNurbs);
    FbxNurbs& nurbs = flipped.Get() ? *flipped.Get() : pNurbs;
    if (nurbs.GetControlPointsCount() <= 0) return true;
    FbxFieldContainer& c = mContainer;
    c.WriteIntField("NurbVersion", 200);
    WriteSurfaceGrid(c, nurbs, "NurbOrder");
    WriteIntList(c, "MultiplicityU", nurbs.MultiplicityU(), nurbs.GetUCount());
    WriteIntList(c, "MultiplicityV", nurbs.MultiplicityV(), nurbs.GetVCount());
    WriteKnots(c, nurbs);
    EmitParametricCommon(nurbs, pNurbs);
    return true;
}

bool FbxWriterV6Engine::EmitNurbsSurface(FbxNurbsSurface& pSurface) {
    const FlippedCopy<FbxNurbsSurface> flipped(pSurface);
    FbxNurbsSurface& surface = flipped.Get() ? *flipped.Get() : pSurface;
    if (surface.GetControlPointsCount() <= 0) return true;
    FbxFieldContainer& c = mContainer;
    c.WriteStringField("Type", "NurbsSurface");
    c.WriteIntField("NurbsSurfaceVersion", 100);
    WriteSurfaceGrid(c, surface, "NurbsSurfaceOrder");
    WriteKnots(c, surface);
    EmitParametricCommon(surface, pSurface);
    c.WriteIntField("FlipNormals", surface.GetFlipNormals() ? 1 : 0);
    return true;
}

void FbxWriterV6Engine::EmitPatchTypeName(int pType) {
    static constexpr const char* kWords[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
    // A code the kit does not know goes out as linear, which is what
    // readers make of any word they do not know.
    mContainer.PutString(pType >= 0 && pType < 5 ? kWords[pType] : "Linear");
}

bool FbxWriterV6Engine::EmitPatch(FbxPatch& pPatch) {
    if (pPatch.GetControlPointsCount() <= 0) return true;
    FbxFieldContainer& c = mContainer;
    c.WriteIntField("PatchVersion", 100);
    WriteInts(c, "SurfaceDisplay", {pPatch.GetSurfaceDisplayMode(), pPatch.GetUStep(), pPatch.GetVStep()});
    c.StartField("PatchType");
    EmitPatchTypeName(pPatch.GetPatchUType());
    EmitPatchTypeName(pPatch.GetPatchVType());
    c.FinishField();
    WriteInts(c, "Dimensions", {pPatch.GetUCount(), pPatch.GetVCount()});
    WriteInts(c, "Step", {pPatch.GetUStep(), pPatch.GetVStep()});
    c.StartField("Closed");
    c.PutBool(pPatch.GetClosedU());
    c.PutBool(pPatch.GetClosedV());
    c.FinishField();
    c.StartField("UCapped");
    c.PutBool(pPatch.GetCappedUBottom());
    c.PutBool(pPatch.GetCappedUTop());
    c.FinishField();
    c.StartField("VCapped");
    c.PutBool(pPatch.GetCappedVBottom());
    c.PutBool(pPatch.GetCappedVTop());
    c.FinishField();
    WritePoints(c, pPatch, false);
    EmitParametricCommon(pPatch, pPatch);
    return true;
}

bool FbxWriterV6Engine::EmitNurbsCurve(FbxNurbsCurve& pCurve) {
    if (pCurve.GetControlPointsCount() <= 0) return true;
    FbxFieldContainer& c = mContainer;
    EmitParametricCommon(pCurve, pCurve);
    c.WriteStringField("Type", "NurbsCurve");
    c.WriteIntField("NurbsCurveVersion", 100);
    c.WriteIntField("Order", pCurve.GetOrder());
    c.WriteIntField("Dimension", pCurve.GetDimension());
    c.WriteStringField("Form", CurveTypeWord(pCurve.GetType()));
    c.WriteBoolField("Rational", pCurve.IsRational());
    WritePoints(c, pCurve, true);
    WriteDoubleList(c, "KnotVector", pCurve.GetKnotVector(), pCurve.GetKnotCount());
    return true;
}

bool FbxWriterV6Engine::EmitTrimNurbsSurface(FbxTrimNurbsSurface& pSurface) {
    const FbxBoundary* first = pSurface.GetBoundary(0, 0);
    if (!pSurface.GetNurbsSurface() || !first || first->GetCurveCount() == 0) return false;
    FbxFieldContainer& c = mContainer;
    c.WriteIntField("TrimmedNurbVersion", 100);
    c.WriteStringField("Type", "TrimNurbsSurface");
    c.WriteBoolField("FlipNormals", pSurface.GetFlipNormals());
    EmitParametricCommon(pSurface, pSurface);
    return true;
}

bool FbxWriterV6Engine::EmitBoundary(FbxBoundary& pBoundary) {
    if (pBoundary.GetCurveCount() == 0) return false;
    FbxFieldContainer& c = mContainer;
    EmitParametricCommon(pBoundary, pBoundary);
    c.WriteStringField("Type", "Boundary");
    c.WriteIntField("BoundaryVersion", 100);
    // The reader takes the boundary's properties from after its fields.
    EmitObjectProperties(pBoundary);
    return true;
}

// The common tail: the version, the layers and the shapes of pShapesOf,
// the scene's geometry; pGeometry is the one written, its flipped copy
// when it asked for flips.
void FbxWriterV6Engine::EmitParametricCommon(FbxGeometry& pGeometry, FbxGeometry& pShapesOf) {
    if (&pGeometry == &pShapesOf) {
        EmitGeometryCommon(pGeometry);
        return;
    }
    // The copy holds the layers but no node: materials
    // and textures count against the scene's surface's node.
    EmitGeometryLayers(pGeometry, nullptr, &pShapesOf);
    // The copy has no deformers: the scene's targets go out flipped like
    // their surface, from copies of their own.
    for (int d = 0, count = pShapesOf.GetDeformerCount(FbxDeformer::eBlendShape); d < count; ++d) {
        auto* blendShape = static_cast<FbxBlendShape*>(pShapesOf.GetDeformer(d, FbxDeformer::eBlendShape));
        for (int ch = 0, channels = blendShape->GetBlendShapeChannelCount(); ch < channels; ++ch) {
            FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(ch);
            FbxShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
            if (!shape) continue;
            FbxShape* flipped = FbxShape::Create(mManager, shape->GetName());
            if (!flipped) continue;
            flipped->CopyFrom(*shape);
            if (flipped->GetControlPointsCount() == pShapesOf.GetControlPointsCount()) {
                if (auto* nurbs = FbxCast<FbxNurbs>(&pShapesOf)) nurbs->ApplyFlipsTo(flipped->GetControlPoints());
                if (auto* surface = FbxCast<FbxNurbsSurface>(&pShapesOf)) surface->ApplyFlipsTo(flipped->GetControlPoints());
            }
            EmitShapes(*flipped, shape->GetName(), pGeometry);
            flipped->Destroy();
        }
    }
}

// ---------------------------------------------------------------- rows

bool FbxWriterV6Engine::TakesParametricObject(const FbxWriterV6Engine&, const FbxObject& pObject) {
    // NURBS and patches held by a node go inside its "Model" block.
    return IsWrittenAsOwnObject(pObject);
}

bool FbxWriterV6Engine::EmitParametricObject(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (EmitObjectHeader(pObject, "Geometry")) {
        c.StartBlock();
        EmitObjectProperties(pObject);
        if (auto* nurbs = FbxCast<FbxNurbs>(&pObject)) EmitNurb(*nurbs);
        else if (auto* surface = FbxCast<FbxNurbsSurface>(&pObject)) EmitNurbsSurface(*surface);
        else if (auto* patch = FbxCast<FbxPatch>(&pObject)) EmitPatch(*patch);
        else if (auto* curve = FbxCast<FbxNurbsCurve>(&pObject)) EmitNurbsCurve(*curve);
        else if (auto* trim = FbxCast<FbxTrimNurbsSurface>(&pObject)) EmitTrimNurbsSurface(*trim);
        else if (auto* boundary = FbxCast<FbxBoundary>(&pObject)) EmitBoundary(*boundary);
        c.FinishBlock();
        c.FinishField();
    }
    return true;
}

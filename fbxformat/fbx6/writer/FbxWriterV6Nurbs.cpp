// FBX 6 blocks of the parametric geometry: NURBS surfaces of both classes,
// patches, NURBS curves, trimmed surfaces and boundaries; and the rows that
// write those not held inside a "Model" block as "Geometry" objects.
//
// Points go out through the geometry's pivot; weights as they are.

#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxGeometryWriting.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"

using namespace FbxGeometryWriting;

bool FbxWriterV6Engine::EmitNurb(FbxNurbs& pNurbs) {
    const FlippedCopy<FbxNurbs> flipped(pNurbs);
    FbxNurbs& nurbs = flipped.Written(pNurbs);
    if (nurbs.GetControlPointsCount() <= 0) return true;
    FbxFieldContainer& c = mContainer;
    c.WriteIntField("NurbVersion", 200);
    WriteSurfaceGrid(c, nurbs, "NurbOrder");
    WriteNurbKnots(c, nurbs);
    EmitParametricCommon(nurbs, pNurbs);
    return true;
}

bool FbxWriterV6Engine::EmitNurbsSurface(FbxNurbsSurface& pSurface) {
    const FlippedCopy<FbxNurbsSurface> flipped(pSurface);
    FbxNurbsSurface& surface = flipped.Written(pSurface);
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

void FbxWriterV6Engine::EmitPatchTypeName(int pType) { mContainer.PutString(PatchTypeWord(pType)); }

bool FbxWriterV6Engine::EmitPatch(FbxPatch& pPatch) {
    if (pPatch.GetControlPointsCount() <= 0) return true;
    mContainer.WriteIntField("PatchVersion", 100);
    WritePatchBody(mContainer, pPatch);
    EmitParametricCommon(pPatch, pPatch);
    return true;
}

bool FbxWriterV6Engine::EmitNurbsCurve(FbxNurbsCurve& pCurve) {
    if (pCurve.GetControlPointsCount() <= 0) return true;
    FbxFieldContainer& c = mContainer;
    EmitParametricCommon(pCurve, pCurve);
    WriteNurbsCurveHead(c, pCurve);
    WritePoints(c, "Points", pCurve, true);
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
            FbxShape* shape = channel ? FbxGeometryWriting::ChannelFullShape(*channel) : nullptr;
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
    if (const auto field = EmitObjectHeader(pObject, "Geometry")) {
        {
            FbxBlockWriteScope block(c);
            EmitObjectProperties(pObject);
            if (auto* nurbs = FbxCast<FbxNurbs>(&pObject)) EmitNurb(*nurbs);
            else if (auto* surface = FbxCast<FbxNurbsSurface>(&pObject)) EmitNurbsSurface(*surface);
            else if (auto* patch = FbxCast<FbxPatch>(&pObject)) EmitPatch(*patch);
            else if (auto* curve = FbxCast<FbxNurbsCurve>(&pObject)) EmitNurbsCurve(*curve);
            else if (auto* trim = FbxCast<FbxTrimNurbsSurface>(&pObject)) EmitTrimNurbsSurface(*trim);
            else if (auto* boundary = FbxCast<FbxBoundary>(&pObject)) EmitBoundary(*boundary);
            // The geometry names itself, as an attribute in a "Model" block does.
            c.WriteStringField("NodeAttributeName", pObject.GetTypePrefixedName());
        }
    }
    return true;
}

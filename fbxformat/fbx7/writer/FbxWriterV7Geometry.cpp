// "Geometry" records: the bodies of meshes, NURBS surfaces of both classes,
// patches, NURBS curves, trimmed surfaces, boundaries and lines, then their
// layer elements and "Layer" blocks.

#include <cstring>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxGeometryWriting.h"
#include "fbxformat/common/FbxLayerFileNames.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/core/FbxStatus.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayerContainer.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"

namespace {

// Read by EmitGeometryRecord with a default of true, so without IO settings the bodies are
// written. When it is off, a geometry record keeps its header and properties and loses only its
// body.
constexpr const char* kModelOption = "Export|AdvOptGrp|Fbx|Model";

// Both numbers share one field, which closes when the scope object goes at the end of the
// function.
void WriteIntPair(FbxFieldContainer& c, const char* pName, int pFirst, int pSecond) {
    FbxFieldWriteScope field(c, pName);
    c.PutInt(pFirst);
    c.PutInt(pSecond);
}

void WriteIntArray(FbxFieldContainer& c, const char* pName, const int* pValues, int pCount) {
    FbxFieldWriteScope field(c, pName);
    c.PutIntArray(pCount, pValues);
}

// pCount counts items, not doubles. Each item is pPerItem doubles, and pStride is the distance in
// bytes from one item to the next. The defaults suit plain packed lists such as knots.
void WriteDoubleArray(FbxFieldContainer& c, const char* pName, const double* pValues, int pCount,
                      int pPerItem = 1, size_t pStride = 0) {
    FbxFieldWriteScope field(c, pName);
    c.PutDoubleArray(pCount, pValues, pPerItem, pStride);
}

// Any type other than periodic or closed becomes "Open", so "Form" has a word for both directions
// whatever the value.
const char* SurfaceTypeWord(int pType) {
    switch (pType) {
        case FbxNurbsGrid::ePeriodic: return "Periodic";
        case FbxNurbsGrid::eClosed: return "Closed";
        default: return "Open";
    }
}

// The type is used directly as an index, so the order of the words must follow the enum's values.
// A type outside 0 to 4 gives null, and EmitPatch then leaves the word out.
const char* PatchTypeWord(int pType) {
    static constexpr const char* kWords[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
    return pType >= 0 && pType < 5 ? kWords[pType] : nullptr;
}

// The sub-class text of a geometry record.
const char* GeometrySubClass(const FbxObject& pObject) {
    // The first cast that succeeds decides. EmitGeometryRecord repeats the same tests to choose
    // the body, so a class added here needs its branch there too; null means the object gets no
    // record at all.
    if (FbxCast<FbxMesh>(&pObject)) return "Mesh";
    if (FbxCast<FbxNurbs>(&pObject)) return "Nurb";
    if (FbxCast<FbxNurbsSurface>(&pObject)) return "NurbsSurface";
    if (FbxCast<FbxPatch>(&pObject)) return "Patch";
    if (FbxCast<FbxNurbsCurve>(&pObject)) return "NurbsCurve";
    if (FbxCast<FbxTrimNurbsSurface>(&pObject)) return "TrimNurbsSurface";
    if (FbxCast<FbxBoundary>(&pObject)) return "Boundary";
    if (FbxCast<FbxLine>(&pObject)) return "Line";
    return nullptr;
}

// One template serves both NURBS surface classes because their getters share names; only the order
// field is named differently. The steps go out twice, once in "SurfaceDisplay" and once in "Step".
template <class Surface>
void WriteSurfaceGrid(FbxFieldContainer& c, const Surface& pSurface, const char* pOrderField) {
    {
        // The inner braces end this field before the next one starts; without them the later
        // fields would begin while it is still open.
        FbxFieldWriteScope surfaceDisplayField(c, "SurfaceDisplay");
        c.PutInt(pSurface.GetSurfaceDisplayMode());
        c.PutInt(pSurface.GetUStep());
        c.PutInt(pSurface.GetVStep());
    }
    WriteIntPair(c, pOrderField, pSurface.GetUOrder(), pSurface.GetVOrder());
    WriteIntPair(c, "Dimensions", pSurface.GetUCount(), pSurface.GetVCount());
    WriteIntPair(c, "Step", pSurface.GetUStep(), pSurface.GetVStep());
    FbxFieldWriteScope formField(c, "Form");
    c.PutString(SurfaceTypeWord(pSurface.GetNurbsUType()));
    c.PutString(SurfaceTypeWord(pSurface.GetNurbsVType()));
}

// A direction without knots gets no field, rather than an empty array.
template <class Surface>
void WriteKnots(FbxFieldContainer& c, const Surface& pSurface) {
    if (pSurface.KnotCountU() > 0) WriteDoubleArray(c, "KnotVectorU", pSurface.KnotVectorU(), pSurface.KnotCountU());
    if (pSurface.KnotCountV() > 0) WriteDoubleArray(c, "KnotVectorV", pSurface.KnotVectorV(), pSurface.KnotCountV());
}

}  // namespace

const char* FbxWriterV7Engine::MappingModeName(int pCode) { return FbxLayerFileNames::MappingModeName(pCode); }

const char* FbxWriterV7Engine::ReferenceModeName(int pCode) { return FbxLayerFileNames::ReferenceModeName(pCode); }

// Answers true whether or not a body was written: the results of the body writers are not used. A
// body writer that gives up at its first check leaves a record with just the header and
// properties.
bool FbxWriterV7Engine::EmitGeometryRecord(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    const char* subClass = GeometrySubClass(pObject);
    if (!subClass) return true;
    // An empty scope means no field was started, so no block may be opened either. The block is
    // declared after the field and is therefore closed before it.
    if (const auto field = EmitObjectHeader(pObject, "Geometry", subClass)) {
        FbxBlockWriteScope block(c);
        EmitObjectPropertiesWithProgress(pObject);
        if (ExportOption(kModelOption, true)) {
            if (auto* mesh = FbxCast<FbxMesh>(&pObject)) EmitMesh(*mesh);
            else if (auto* nurbs = FbxCast<FbxNurbs>(&pObject)) EmitNurb(*nurbs);
            else if (auto* surface = FbxCast<FbxNurbsSurface>(&pObject)) EmitNurbsSurface(*surface);
            else if (auto* patch = FbxCast<FbxPatch>(&pObject)) EmitPatch(*patch);
            else if (auto* curve = FbxCast<FbxNurbsCurve>(&pObject)) EmitNurbsCurve(*curve);
            else if (auto* trim = FbxCast<FbxTrimNurbsSurface>(&pObject)) EmitTrimNurbsSurface(*trim);
            else if (auto* boundary = FbxCast<FbxBoundary>(&pObject)) EmitBoundary(*boundary);
            else if (auto* line = FbxCast<FbxLine>(&pObject)) EmitLine(*line);
        }
    }
    return true;
}

// Points go out straight from the kit's storage: three of each point's four
// doubles, or all four with the weight. A geometry's pivot is baked into the
// points written (translation whole, the weight left as it is).
void FbxWriterV7Engine::EmitControlPoints(const char* pName, const FbxGeometryBase& pGeometry, bool pWithWeight) {
    const int count = pGeometry.GetControlPointsCount();
    if (count <= 0) return;
    FbxAMatrix pivot;
    // Only an FbxGeometry has a pivot. For other bases the cast fails and the matrix stays the
    // identity it was constructed as, which leads to the direct path below.
    if (const auto* geometry = FbxCast<FbxGeometry>(&pGeometry)) geometry->GetPivotMatrix(pivot);
    // The tolerance lets a pivot that differs from identity only by rounding take the direct path,
    // which needs no copy of the points.
    if (!pivot.IsIdentity(1e-6)) {
        const int width = pWithWeight ? 4 : 3;
        std::vector<double> moved;
        moved.reserve(static_cast<size_t>(count) * width);
        const FbxVector4* points = pGeometry.GetControlPoints();
        for (int i = 0; i < count; ++i) {
            // The point goes in with 1.0 as its fourth value, so the stored weight plays no part
            // in the transform; it is appended unchanged from the source afterwards.
            const FbxVector4 at = pivot.MultT(FbxVector4(points[i][0], points[i][1], points[i][2], 1.0));
            moved.insert(moved.end(), {at[0], at[1], at[2]});
            if (pWithWeight) moved.push_back(points[i][3]);
        }
        // The copy is packed, so the stride is the item's own size: 24 bytes for three doubles, 32
        // with the weight.
        WriteDoubleArray(mContainer, pName, moved.data(), count, width, width * sizeof(double));
        return;
    }
    // Taking the address of the first point needs at least one point, which the early return
    // ensures. The stride is a whole FbxVector4 even when three doubles are written, so the unused
    // weight is stepped over.
    const double* first = &pGeometry.GetControlPoints()[0][0];
    WriteDoubleArray(mContainer, pName, first, count, pWithWeight ? 4 : 3, sizeof(FbxVector4));
}

bool FbxWriterV7Engine::EmitMesh(FbxMesh& pMesh) {
    FbxFieldContainer& c = mContainer;
    // A mesh without points gets no body at all: no polygons, no "GeometryVersion" and no layers.
    if (pMesh.GetControlPointsCount() <= 0) return true;
    // The subdivision settings go out as a group, and only for a smoothness level of 2 or more.
    if (pMesh.GetSmoothnessLevel() > 1) {
        c.WriteIntField("Smoothness", pMesh.GetSmoothnessLevel());
        c.WriteIntField("PreviewDivisionLevels", pMesh.GetPreviewDivisionLevels());
        c.WriteIntField("RenderDivisionLevels", pMesh.GetRenderDivisionLevels());
        c.WriteBoolField("DisplaySubdivisions", pMesh.GetDisplaySubdivisions());
        c.WriteIntField("BoundaryRule", pMesh.GetBoundaryRule());
        c.WriteBoolField("PreserveBorders", pMesh.GetPreserveBorders());
        c.WriteBoolField("PreserveHardEdges", pMesh.GetPreserveHardEdges());
        c.WriteBoolField("PropagateEdgeHardness", pMesh.GetPropagateEdgeHardness());
    }
    EmitControlPoints("Vertices", pMesh, false);
    // Each polygon's last vertex is stored complemented; a polygon without
    // vertices has nothing to carry the mark and cannot be stored.
    const int vertexCount = pMesh.GetPolygonVertexCount();
    if (pMesh.GetPolygonCount() > 0 && vertexCount > 0) {
        std::vector<int> encoded;
        encoded.reserve(static_cast<size_t>(vertexCount));
        const int* vertices = pMesh.GetPolygonVertices();
        for (int p = 0, count = pMesh.GetPolygonCount(); p < count; ++p) {
            const int start = pMesh.GetPolygonVertexIndex(p), size = pMesh.GetPolygonSize(p);
            for (int k = 0; k < size; ++k) {
                const int value = vertices[start + k];
                // The mark is what separates the polygons in the flat list. A triangle 0, 1, 2
                // followed by a quad 2, 1, 3, 4 goes out as 0, 1, -3, 2, 1, 3, -5. The extra -1
                // lets vertex 0 be marked too, as -1.
                encoded.push_back(k + 1 == size ? -value - 1 : value);
            }
        }
        if (!encoded.empty()) WriteIntArray(c, "PolygonVertexIndex", encoded.data(), static_cast<int>(encoded.size()));
    }
    if (pMesh.GetMeshEdgeCount() > 0) WriteIntArray(c, "Edges", pMesh.GetEdgeArray(), pMesh.GetMeshEdgeCount());
    return EmitGeometryCommon(pMesh);
}

bool FbxWriterV7Engine::EmitNurb(FbxNurbs& pNurbs) {
    FbxFieldContainer& c = mContainer;
    if (pNurbs.GetControlPointsCount() <= 0) return true;
    c.WriteIntField("NurbVersion", 200);
    WriteSurfaceGrid(c, pNurbs, "NurbOrder");
    EmitControlPoints("Points", pNurbs, true);
    // The multiplicity arrays are read for as many entries as there are points in that direction,
    // so they must be at least that long.
    if (pNurbs.GetUCount() > 0) WriteIntArray(c, "MultiplicityU", pNurbs.MultiplicityU(), pNurbs.GetUCount());
    if (pNurbs.GetVCount() > 0) WriteIntArray(c, "MultiplicityV", pNurbs.MultiplicityV(), pNurbs.GetVCount());
    WriteKnots(c, pNurbs);
    return EmitGeometryCommon(pNurbs);
}

bool FbxWriterV7Engine::EmitNurbsSurface(FbxNurbsSurface& pSurface) {
    FbxFieldContainer& c = mContainer;
    if (pSurface.GetControlPointsCount() <= 0) return true;
    c.WriteStringField("Type", "NurbsSurface");
    c.WriteIntField("NurbsSurfaceVersion", 100);
    WriteSurfaceGrid(c, pSurface, "NurbsSurfaceOrder");
    EmitControlPoints("Points", pSurface, true);
    WriteKnots(c, pSurface);
    // The layers go out before "FlipNormals" here, so the common part is not the last step as it
    // is for meshes.
    EmitGeometryCommon(pSurface);
    c.WriteIntField("FlipNormals", pSurface.GetFlipNormals() ? 1 : 0);
    return true;
}

bool FbxWriterV7Engine::EmitPatch(FbxPatch& pPatch) {
    FbxFieldContainer& c = mContainer;
    if (pPatch.GetControlPointsCount() <= 0) return true;
    c.WriteIntField("PatchVersion", 100);
    {
        FbxFieldWriteScope surfaceDisplayField(c, "SurfaceDisplay");
        c.PutInt(pPatch.GetSurfaceDisplayMode());
        c.PutInt(pPatch.GetUStep());
        c.PutInt(pPatch.GetVStep());
    }
    {
        FbxFieldWriteScope patchTypeField(c, "PatchType");
        // U comes first, then V. A type without a word is skipped, so the field can hold fewer
        // than two strings.
        for (const int type : {int(pPatch.GetPatchUType()), int(pPatch.GetPatchVType())})
            if (const char* word = PatchTypeWord(type)) c.PutString(word);
    }
    WriteIntPair(c, "Dimensions", pPatch.GetUCount(), pPatch.GetVCount());
    WriteIntPair(c, "Step", pPatch.GetUStep(), pPatch.GetVStep());
    WriteIntPair(c, "Closed", pPatch.GetClosedU(), pPatch.GetClosedV());
    WriteIntPair(c, "UCapped", pPatch.GetCappedUBottom(), pPatch.GetCappedUTop());
    WriteIntPair(c, "VCapped", pPatch.GetCappedVBottom(), pPatch.GetCappedVTop());
    // Patch points go out without weights, unlike those of the NURBS classes.
    EmitControlPoints("Points", pPatch, false);
    return EmitGeometryCommon(pPatch);
}

bool FbxWriterV7Engine::EmitNurbsCurve(FbxNurbsCurve& pCurve) {
    FbxFieldContainer& c = mContainer;
    if (pCurve.GetControlPointsCount() <= 0) return true;
    // For a curve the common part comes before the head, points and knots; for meshes and surfaces
    // it follows the points.
    EmitGeometryCommon(pCurve);
    FbxGeometryWriting::WriteNurbsCurveHead(c, pCurve);
    EmitControlPoints("Points", pCurve, true);
    if (pCurve.GetKnotCount() > 0) WriteDoubleArray(c, "KnotVector", pCurve.GetKnotVector(), pCurve.GetKnotCount());
    return true;
}

bool FbxWriterV7Engine::EmitTrimNurbsSurface(FbxTrimNurbsSurface& pSurface) {
    FbxFieldContainer& c = mContainer;
    const FbxBoundary* first = pSurface.GetBoundary(0);
    // Needs the surface and a first boundary with at least one curve; later boundaries are not
    // looked at. The check stands before any field, so a refusal adds nothing to the open record.
    if (!pSurface.GetNurbsSurface() || !first || first->GetCurveCount() == 0) return false;
    c.WriteIntField("TrimmedNurbVersion", 100);
    c.WriteStringField("Type", "TrimNurbsSurface");
    c.WriteBoolField("FlipNormals", pSurface.GetFlipNormals());
    return EmitGeometryCommon(pSurface);
}

bool FbxWriterV7Engine::EmitBoundary(FbxBoundary& pBoundary) {
    FbxFieldContainer& c = mContainer;
    // A boundary without curves is refused before anything is added to the body.
    if (pBoundary.GetCurveCount() == 0) return false;
    EmitGeometryCommon(pBoundary);
    c.WriteStringField("Type", "Boundary");
    c.WriteIntField("BoundaryVersion", 100);
    EmitObjectPropertiesWithProgress(pBoundary);
    return true;
}

bool FbxWriterV7Engine::EmitLine(FbxLine& pLine) {
    FbxFieldContainer& c = mContainer;
    if (pLine.GetControlPointsCount() <= 0) return true;
    EmitGeometryCommon(pLine);
    c.WriteStringField("Type", "Line");
    c.WriteIntField("LineVersion", 100);
    EmitControlPoints("Points", pLine, false);
    const int count = pLine.GetIndexArraySize();
    if (count > 0) {
        // The marks are set in a copy, so the line's own indices stay as they are.
        std::vector<int> encoded(pLine.GetIndexArray(), pLine.GetIndexArray() + count);
        for (int i = 0; i < pLine.GetEndPointCount(); ++i) {
            // An end point is a position in the index array, not a control point number, and must
            // lie below count. Indices 0, 1, 2, 3, 4 with end points 2 and 4 become 0, 1, -3, 3,
            // -5.
            int& value = encoded[static_cast<size_t>(pLine.GetEndPointAt(i))];
            // An end point listed twice must not be complemented twice: -3 would turn back into 2
            // and the mark would be lost.
            if (value >= 0) value = -value - 1;
        }
        WriteIntArray(c, "PointsIndex", encoded.data(), count);
    }
    EmitObjectPropertiesWithProgress(pLine);
    return true;
}

// Shared tail of the body writers: the version, the layers, then for old targets the shapes. It
// answers true in every case, so writers that return its result succeed once they reach it.
bool FbxWriterV7Engine::EmitGeometryCommon(FbxGeometry& pGeometry) {
    mContainer.WriteIntField("GeometryVersion", 124);
    // Curves, boundaries and lines carry no layers a reader takes but the
    // material entry.
    const FbxNodeAttribute::EType type = pGeometry.GetAttributeType();
    // False restricts EmitLayerBlocks to the material blocks.
    const bool allKinds = type != FbxNodeAttribute::eNurbsCurve && type != FbxNodeAttribute::eBoundary &&
                          type != FbxNodeAttribute::eLine;
    EmitLayerBlocks(pGeometry, allKinds);
    // Holds for targets from 1 to 201100: 201100 puts the shapes inside this record, 201200 does
    // not, and neither does 0. Trimmed surfaces are left out whatever the target.
    if (WritesShapesInsideGeometry(TargetVersion()) && type != FbxNodeAttribute::eTrimNurbsSurface)
        EmitShapesInside(pGeometry);
    return true;
}

/*
 * Writes the geometry fields of meshes, shapes, patches and NURBS from the kit's objects into the
 * container, and works out the shape offsets that go with them. Points and offsets go out with the
 * geometry's pivot applied. WriteShapeOffsets fills a list of changed control points, and
 * ShapeNormalOffsets takes such a list and returns one offset per entry, so the same list keeps
 * both in step. The remaining functions turn type numbers into words or write plain lists of
 * values.
 */
#include "fbxformat/common/FbxGeometryWriting.h"

#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/math/FbxAMatrix.h"

namespace {

// The first layer's normal element, or null.
const FbxLayerElementNormal* FirstNormals(const FbxGeometryBase& pGeometry) {
    const FbxLayer* layer = pGeometry.GetLayer(0, FbxLayerElement::eNormal);
    return layer ? layer->GetNormals() : nullptr;
}

// How many entries the element's mapping reaches through (its index array
// when it has one).
int MappedCount(const FbxLayerElementNormal& pElement) {
    return pElement.GetReferenceMode() == FbxLayerElement::eDirect ? pElement.GetDirectArray().GetCount()
                                                                   : pElement.GetIndexArray().GetCount();
}

// Goes through the index array when there is one, then checks the direct array as well. On false
// pNormal is not written.
bool NormalAt(const FbxLayerElementNormal& pElement, int pEntry, FbxVector4& pNormal) {
    int at = pEntry;
    if (pElement.GetReferenceMode() != FbxLayerElement::eDirect) {
        if (!pElement.GetIndexArray().IsValidIndex(at)) return false;
        at = pElement.GetIndexArray().GetAt(at);
    }
    if (!pElement.GetDirectArray().IsValidIndex(at)) return false;
    pNormal = pElement.GetDirectArray().GetAt(at);
    return true;
}

// The normal entry standing for each control point: the point itself, or
// with normals by polygon vertex the first polygon vertex using it (-1 for
// a point no polygon uses).
std::vector<int> NormalEntries(const FbxMesh& pMesh, FbxLayerElement::EMappingMode pMapping) {
    const int count = pMesh.GetControlPointsCount();
    std::vector<int> entries(static_cast<size_t>(count), -1);
    if (pMapping == FbxLayerElement::eByControlPoint) {
        for (int i = 0; i < count; ++i) entries[static_cast<size_t>(i)] = i;
        return entries;
    }
    const int* vertices = pMesh.GetPolygonVertices();
    // Walked from the end so that the lowest vertex is written last and stays: with vertices 4, 2,
    // 4 point 4 gets entry 0 and point 2 entry 1.
    for (int v = pMesh.GetPolygonVertexCount() - 1; v >= 0; --v)
        if (vertices[v] >= 0 && vertices[v] < count) entries[static_cast<size_t>(vertices[v])] = v;
    return entries;
}

// A point's position through the pivot, its weight set aside.
FbxVector4 PointThrough(const FbxAMatrix& pPivot, const FbxVector4& pPoint) {
    return pPivot.MultT(FbxVector4(pPoint[0], pPoint[1], pPoint[2], 1.0));
}

}  // namespace

namespace FbxGeometryWriting {

bool HasNormals(const FbxMesh& pBase) { return FirstNormals(pBase) != nullptr; }

// The result runs parallel to pPoints. A point whose normal cannot be found on both sides keeps a
// zero offset instead of being dropped, so the places still match.
std::vector<FbxVector4> ShapeNormalOffsets(const FbxMesh& pBase, const FbxShape& pShape, const std::vector<int>& pPoints) {
    std::vector<FbxVector4> offsets(pPoints.size(), FbxVector4(0, 0, 0, 0));
    const FbxLayerElementNormal* baseNormals = FirstNormals(pBase);
    const FbxLayerElementNormal* shapeNormals = FirstNormals(pShape);
    if (!baseNormals || !shapeNormals) return offsets;
    const auto mapping = baseNormals->GetMappingMode();
    // One entry number is used to read both elements, which means the same corner only when
    // mapping and entry count agree.
    if (shapeNormals->GetMappingMode() != mapping ||
        (mapping != FbxLayerElement::eByControlPoint && mapping != FbxLayerElement::eByPolygonVertex) ||
        MappedCount(*shapeNormals) != MappedCount(*baseNormals))
        return offsets;
    FbxAMatrix pivot;
    pBase.GetPivotMatrix(pivot);
    const std::vector<int> entries = NormalEntries(pBase, mapping);
    for (size_t i = 0; i < pPoints.size(); ++i) {
        const int point = pPoints[i];
        // An index outside the base or a point no polygon uses ends up as -1 and is skipped below.
        const int entry = point >= 0 && point < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(point)] : -1;
        FbxVector4 base, shape;
        if (entry < 0 || !NormalAt(*baseNormals, entry, base) || !NormalAt(*shapeNormals, entry, shape)) continue;
        base[3] = shape[3] = 1.0;
        // Both normals go through the pivot as points; its translation is in both and cancels in
        // the difference, so only its linear part acts on the offset.
        offsets[i] = pivot.MultT(shape) - pivot.MultT(base);
    }
    return offsets;
}

void WritePoints(FbxFieldContainer& c, const char* pName, const FbxGeometry& pGeometry, bool pWithWeight) {
    FbxAMatrix pivot;
    pGeometry.GetPivotMatrix(pivot);
    // Without a pivot the points go out exactly as stored, with no rounding from a matrix product.
    const bool moved = pGeometry.HasPivot();
    const FbxVector4* points = pGeometry.GetControlPoints();
    FbxFieldWriteScope field(c, pName);
    for (int i = 0, count = pGeometry.GetControlPointsCount(); i < count; ++i) {
        // The pivot moves the point itself: its weight is no part of the
        // position (and goes out as it is).
        const FbxVector4 at = moved ? PointThrough(pivot, points[i]) : points[i];
        c.PutDoubles(&at[0], 3);
        if (pWithWeight) c.PutDouble(points[i][3]);
    }
}

void WritePolygonVertexIndex(FbxFieldContainer& c, const FbxMesh& pMesh) {
    const int* vertices = pMesh.GetPolygonVertices();
    FbxFieldWriteScope polygonVertexIndexField(c, "PolygonVertexIndex");
    for (int polygon = 0; polygon < pMesh.GetPolygonCount(); ++polygon) {
        const int start = pMesh.GetPolygonVertexIndex(polygon);
        const int size = pMesh.GetPolygonSize(polygon);
        // The last index of each polygon is complemented: 4, 5, 6 goes out as 4, 5, -7. A plain
        // minus sign could not mark index 0, whose complement is -1.
        for (int k = 0; k < size; ++k) c.PutInt(k + 1 < size ? vertices[start + k] : ~vertices[start + k]);
    }
}

// Appends in ascending order without clearing pList. Weights are not compared, so a point that
// differs only in its weight is not listed.
void ListChangedControlPoints(const FbxVector4* pBase, const FbxVector4* pShape, int pCount, std::vector<int>& pList) {
    for (int i = 0; i < pCount; ++i) {
        // NaN differs from everything, itself too.
        const bool same = pBase[i][0] == pShape[i][0] && pBase[i][1] == pShape[i][1] && pBase[i][2] == pShape[i][2];
        if (!same) pList.push_back(i);
    }
}

bool WriteShapeOffsets(FbxFieldContainer& c, const FbxShape& pShape, const FbxGeometry& pBase, std::vector<int>& pList) {
    FbxAMatrix pivot;
    pBase.GetPivotMatrix(pivot);
    const int count = pBase.GetControlPointsCount();
    const FbxVector4* basePoints = pBase.GetControlPoints();
    const FbxVector4* shapePoints = pShape.GetControlPoints();
    pList.clear();
    // With differing point counts there is no pairing to compare, and the shape is written as if
    // nothing had changed.
    if (count > 0 && pShape.GetControlPointsCount() == count) ListChangedControlPoints(basePoints, shapePoints, count, pList);
    const bool offsets = !pList.empty();
    // An unchanged shape still goes out with one entry, point 0 with a zero offset. The caller
    // sees false, and pList then holds that 0 although the point did not move.
    if (!offsets) pList.assign(1, 0);
    {
        FbxFieldWriteScope indexesField(c, "Indexes");
        for (const int index : pList) c.PutInt(index);
    }
    {
        FbxFieldWriteScope verticesField(c, "Vertices");
        for (const int index : pList) {
            // Each position goes through the pivot before the subtraction, matching points that
            // WritePoints has moved. Without offsets no point is read, which also covers a base
            // without points.
            const FbxVector4 offset =
                offsets ? PointThrough(pivot, shapePoints[index]) - PointThrough(pivot, basePoints[index])
                        : FbxVector4(0, 0, 0, 0);
            c.PutDoubles(&offset[0], 3);
        }
    }
    return offsets;
}

FbxShape* ChannelFullShape(const FbxBlendShapeChannel& pChannel) {
    FbxShape* full = nullptr;
    double highest = 0.0;
    for (int t = 0; t < pChannel.GetTargetShapeCount(); ++t) {
        const double weight = pChannel.GetTargetShapeFullWeight(t);
        // The first shape is taken whatever its weight, and of equal weights the later one wins:
        // 50, 100, 100 gives the third. A channel without shapes gives null.
        if (full && weight < highest) continue;
        full = pChannel.GetTargetShape(t);
        highest = weight;
    }
    return full;
}

const char* SurfaceTypeWord(int pType) {
    switch (pType) {
        case FbxNurbsGrid::ePeriodic: return "Periodic";
        case FbxNurbsGrid::eClosed: return "Closed";
        // Any type other than the two above is written as open.
        default: return "Open";
    }
}

const char* PatchTypeWord(int pType) {
    // The type number is the subscript, so the order of the words must follow the patch type
    // values; numbers outside the table fall back to "Linear".
    static constexpr const char* kWords[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
    return pType >= 0 && pType < 5 ? kWords[pType] : "Linear";
}

void WriteIntList(FbxFieldContainer& c, const char* pName, const int* pValues, int pCount) {
    // The field is opened before the count matters, so an empty list still leaves its field in the
    // file, here and in WriteDoubleList.
    FbxFieldWriteScope field(c, pName);
    for (int i = 0; i < pCount; ++i) c.PutInt(pValues[i]);
}

void WriteDoubleList(FbxFieldContainer& c, const char* pName, const double* pValues, int pCount) {
    FbxFieldWriteScope field(c, pName);
    if (pCount > 0) c.PutDoubles(pValues, pCount);
}

void WriteNurbKnots(FbxFieldContainer& c, const FbxNurbs& pNurbs) {
    WriteIntList(c, "MultiplicityU", pNurbs.MultiplicityU(), pNurbs.GetUCount());
    WriteIntList(c, "MultiplicityV", pNurbs.MultiplicityV(), pNurbs.GetVCount());
    WriteKnots(c, pNurbs);
}

void WritePatchBody(FbxFieldContainer& c, const FbxPatch& pPatch) {
    // The steps go out twice, here after the display mode and again alone in "Step".
    const int display[] = {pPatch.GetSurfaceDisplayMode(), pPatch.GetUStep(), pPatch.GetVStep()};
    WriteIntList(c, "SurfaceDisplay", display, 3);
    {
        FbxFieldWriteScope patchTypeField(c, "PatchType");
        c.PutString(PatchTypeWord(pPatch.GetPatchUType()));
        c.PutString(PatchTypeWord(pPatch.GetPatchVType()));
    }
    const int counts[] = {pPatch.GetUCount(), pPatch.GetVCount()};
    WriteIntList(c, "Dimensions", counts, 2);
    const int steps[] = {pPatch.GetUStep(), pPatch.GetVStep()};
    WriteIntList(c, "Step", steps, 2);
    struct Flags {
        const char* mName;
        bool mFirst, mSecond;
    };
    // The pairs differ in meaning: "Closed" holds U then V, while each cap field holds bottom then
    // top of one direction.
    for (const Flags& flags : {Flags{"Closed", pPatch.GetClosedU(), pPatch.GetClosedV()},
                               Flags{"UCapped", pPatch.GetCappedUBottom(), pPatch.GetCappedUTop()},
                               Flags{"VCapped", pPatch.GetCappedVBottom(), pPatch.GetCappedVTop()}}) {
        FbxFieldWriteScope field(c, flags.mName);
        c.PutBool(flags.mFirst);
        c.PutBool(flags.mSecond);
    }
    // Patch points go out as three values each, without their weight.
    WritePoints(c, "Points", pPatch, false);
}

void WriteNurbsCurveHead(FbxFieldContainer& c, const FbxNurbsCurve& pCurve) {
    c.WriteStringField("Type", "NurbsCurve");
    c.WriteIntField("NurbsCurveVersion", 100);
    c.WriteIntField("Order", pCurve.GetOrder());
    c.WriteIntField("Dimension", pCurve.GetDimension());
    const int type = pCurve.GetType();
    // Periodic and closed are named; any other type counts as open.
    c.WriteStringField("Form", type == FbxNurbsCurve::ePeriodic ? "Periodic"
                               : type == FbxNurbsCurve::eClosed ? "Closed"
                                                                : "Open");
    c.WriteBoolField("Rational", pCurve.IsRational());
}

}  // namespace FbxGeometryWriting

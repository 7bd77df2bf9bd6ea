// "Geometry" records: meshes, NURBS surfaces of both classes, patches,
// NURBS curves, trimmed surfaces, their boundaries and lines.
//
// Counts that size kit arrays come from the file: each is checked against
// the array that is to fill it before anything is allocated, so a hostile
// count costs an error, never memory.

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxNurbFields.h"
#include "fbxformat/common/FbxParametricFields.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/core/FbxStatus.h"
#include "kit/core/FbxString.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define FBX_GEOMETRY_SSE2 1
#endif

namespace {

using namespace FbxParametricFields;

// A patch may ask for more points than its file holds (the rest are padded);
// beyond this many the request is taken for damage, not padding.
constexpr long long kMostPaddedPatchPoints = 1 << 20;

// The control-point index that a complemented (segment-ending) value stands for.
int DecodeEnd(int pValue) { return pValue == INT_MIN ? 2147483646 : -pValue - 1; }

// "Vertices": x, y, z doubles into the kit's four-double points. False when
// the array is there but does not decode, or there is no room for it.
//
// The packed points are decoded straight into the kit's points, left
// unwritten until then (their pages are only taken as the payload fills
// them, so a claim the stored stream does not keep costs what the stream
// gave, not the claim), each spread to its four doubles as it is decoded.
bool NextControlPoints(FbxFieldContainer& c, FbxMesh& pMesh) {
    static_assert(sizeof(FbxVector4) == 4 * sizeof(double), "points are four packed doubles");
    const int existing = pMesh.GetControlPointsCount();
    std::unique_ptr<double[]> buffer;
    bool inPlace = false, noRoom = false;
    auto room = [&](int pCount, FbxArrayRoom& pRoom) -> double* {
        if (existing == 0 && pRoom.mSpreadOffered) {
            try {
                pMesh.SetControlPointCountUninitialized(pCount / 3);
            } catch (const std::bad_alloc&) {
                noRoom = true;
                return nullptr;
            }
            inPlace = pRoom.mSpread = true;
            return reinterpret_cast<double*>(pMesh.GetControlPoints());
        }
        buffer.reset(new (std::nothrow) double[size_t(pCount)]);
        noRoom = !buffer;
        return buffer.get();
    };
    const int taken = c.NextTriplesInto(1.0, room);
    if (taken <= 0) {
        if (inPlace) pMesh.SetControlPointCount(0);
        return taken == 0 && !noRoom;
    }
    const int points = taken / 3;
    if (inPlace) return true;
    pMesh.SetControlPointCount(std::max(points, existing));
    FbxVector4* target = pMesh.GetControlPoints();
    const double* values = buffer.get();
    for (int i = 0; i < points; ++i, values += 3) {
        target[i][0] = values[0];
        target[i][1] = values[1];
        target[i][2] = values[2];
    }
    return true;
}

// Whether every stored polygon vertex names one of mPointCount control
// points, and how many end a polygon, counted over the vertices as they are
// decoded (see FbxArrayRoom::mFilled). Taken in blocks of a fixed length,
// without branches, so that the compiler can check several values at once.
struct PolygonEnds {
    int mPointCount = 0;
    int mEnds = 0;
    int mOutside = 0;

    bool InRange() const { return mOutside == 0; }

    void Take(const int* pValues, size_t pCount) {
        const int pointCount = mPointCount;
        int ends = 0, outside = 0;
        auto take = [&](int pValue) {
            // The point a value names: DecodeEnd for an end, without a branch.
            const int index = (pValue ^ (pValue >> 31)) - (pValue == INT_MIN);
            outside |= index >= pointCount;
            ends += int(unsigned(pValue) >> 31);
        };
        constexpr size_t kBlock = 16;
        size_t i = 0;
        for (; i + kBlock <= pCount; i += kBlock)
            for (size_t k = 0; k < kBlock; ++k) take(pValues[i + k]);
        for (; i < pCount; ++i) take(pValues[i]);
        mEnds += ends;
        mOutside |= outside;
    }

    static void Count(void* pContext, void* pValues, size_t pCount) {
        static_cast<PolygonEnds*>(pContext)->Take(static_cast<const int*>(pValues), pCount);
    }
};

// Bit k set for each of the 16 values from pValues on whose value k is
// negative (ends a polygon).
uint32_t EndsOf16(const int* pValues) {
#if defined(FBX_GEOMETRY_SSE2)
    uint32_t ends = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pValues + 4 * k));
        ends |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(four))) << (4 * k);
    }
    return ends;
#else
    uint32_t ends = 0;
    for (int k = 0; k < 16; ++k) ends |= (unsigned(pValues[k]) >> 31) << k;
    return ends;
#endif
}

// Decodes each end among the pCount polygon vertices at pValues in place and
// sets, from polygon pNumber on, the polygon it ends (the vertices from pFirst
// on); polygons from pLimit on were not made and are never set. Answers where
// the vertices after the last end begin, and leaves pNumber past the last
// polygon ended. The ends of a block of vertices are found together, then
// visited one by one.
int DecodeEnds(FbxMesh& pMesh, int pFirst, int* pValues, int pCount, int& pNumber, int pLimit) {
    int start = 0;
    auto end = [&](int i) {
        pValues[i] = DecodeEnd(pValues[i]);
        if (pNumber < pLimit) pMesh.SetPolygonOver(pNumber, pFirst + start, i + 1 - start);
        ++pNumber;
        start = i + 1;
    };
    constexpr int kBlock = 16;
    int i = 0;
    for (; i + kBlock <= pCount; i += kBlock)
        for (uint32_t ends = EndsOf16(pValues + i); ends; ends &= ends - 1) end(i + std::countr_zero(ends));
    for (; i < pCount; ++i)
        if (pValues[i] < 0) end(i);
    return start;
}

// The pCount polygon vertices just taken at pFirst, as the file stores them
// (a polygon's last one complemented) and as pCounted found them, into
// polygons: each vertex decoded in place, each polygon added. Every vertex
// must name a control point: a mesh whose polygons point outside them keeps
// its points and gets no polygons (false). The ends are counted first, so
// that the polygons are made in one step.
bool TurnIntoPolygons(FbxMesh& pMesh, int pFirst, int* pValues, int pCount, const PolygonEnds& pCounted) {
    if (pCount <= 0 || !pCounted.InRange()) {
        pMesh.TrimPolygonVertices(pFirst);
        return pCount <= 0 || pCounted.InRange();
    }
    // A last polygon without its end marker is still a polygon.
    const bool openLast = pValues[pCount - 1] >= 0;
    const int number = pMesh.GetPolygonCount();
    pMesh.GrowPolygons(pCounted.mEnds + (openLast ? 1 : 0));
    int reached = number;
    const int start = DecodeEnds(pMesh, pFirst, pValues, pCount, reached, number + pCounted.mEnds);
    if (reached != number + pCounted.mEnds) {
        // The ends counted as the vertices came in are not those in place:
        // no polygon is kept rather than one left unset.
        pMesh.TrimPolygons(number);
        pMesh.TrimPolygonVertices(pFirst);
        return false;
    }
    if (openLast) pMesh.SetPolygonOver(number + pCounted.mEnds, pFirst + start, pCount - start);
    return true;
}

}  // namespace

// ------------------------------------------------------------------ meshes

bool FbxReaderV7Engine::ParseSubdivisionSettings(FbxMesh& pMesh) {
    FbxFieldContainer& c = Active();
    FbxFieldReadScope smoothnessField(c, "Smoothness");
    if (!smoothnessField) return true;
    pMesh.AssignSmoothnessLevel(c.NextInt());
    smoothnessField.Close();
    struct Setting {
        const char* mName;
        void (FbxMesh::*mSetInt)(int);
        void (FbxMesh::*mSetBool)(bool);
    };
    static constexpr Setting kSettings[] = {
        {"PreviewDivisionLevels", &FbxMesh::AssignPreviewDivisionLevels, nullptr},
        {"RenderDivisionLevels", &FbxMesh::AssignRenderDivisionLevels, nullptr},
        {"DisplaySubdivisions", nullptr, &FbxMesh::AssignDisplaySubdivisions},
        {"BoundaryRule", &FbxMesh::AssignBoundaryRule, nullptr},
        {"PreserveBorders", nullptr, &FbxMesh::AssignPreserveBorders},
        {"PreserveHardEdges", nullptr, &FbxMesh::AssignPreserveHardEdges},
        {"PropagateEdgeHardness", nullptr, &FbxMesh::AssignPropagateEdgeHardness},
    };
    for (const Setting& setting : kSettings) {
        const FbxFieldReadScope field(c, setting.mName);
        if (!field) continue;
        const int value = c.NextInt();
        if (setting.mSetInt) (pMesh.*setting.mSetInt)(value);
        else (pMesh.*setting.mSetBool)(value != 0);
    }
    return true;
}

bool FbxReaderV7Engine::ParseMesh(FbxMesh& pMesh) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("GeometryVersion", 0);
    ParseObjectProperties(&pMesh);
    ParseSubdivisionSettings(pMesh);

    if (FbxFieldReadScope verticesField{c, "Vertices"}) {
        if (!NextControlPoints(c, pMesh))
            mStatus.SetCode(FbxStatus::eInvalidParameter, "Array Vertices could not be decoded (invalid data)");
    }

    // The indexes go straight into the mesh's polygon vertices, and are
    // checked and turned into polygons where they lie.
    if (FbxFieldReadScope polygonVertices{c, "PolygonVertexIndex"}) {
        const int first = pMesh.GetPolygonVertexCount();
        int* values = nullptr;
        PolygonEnds counted{pMesh.GetControlPointsCount()};
        int count = c.NextArrayInto<int>([&](int pCount, FbxArrayRoom& pRoom) {
            pRoom.mFilled = &PolygonEnds::Count;
            pRoom.mFilledContext = &counted;
            return values = pMesh.GrowPolygonVertices(pCount);
        });
        if (count < 0) mStatus.SetCode(FbxStatus::eInvalidParameter, "Array PolygonVertexIndex could not be decoded (invalid data)");
        if (count <= 0) count = 0;
        if (!TurnIntoPolygons(pMesh, first, values, count, counted))
            mStatus.SetCode(FbxStatus::eIndexOutOfRange, "Polygon vertex index out of range (invalid data)");
    }

    // Edges are kept whatever their count: a mesh has more edges than
    // polygons, and edge-mapped elements need them all.
    if (FbxFieldReadScope edgesField{c, "Edges"}) {
        // Decoded straight into the mesh's edges, and checked where they lie.
        const int count = c.NextArrayInto<int>([&](int pCount) {
            pMesh.ResizeEdgeArray(pCount);
            return pMesh.GetEdgeArray();
        });
        if (count > 0) {
            const int polygonVertices = pMesh.GetPolygonVertexCount();
            int* edges = pMesh.GetEdgeArray();
            for (int i = 0; i < count; ++i) edges[i] = edges[i] >= 0 && edges[i] < polygonVertices ? edges[i] : 0;
        } else if (count < 0) {
            pMesh.ResizeEdgeArray(0);
        }
    }

    ParseLayers(pMesh);
    ParseGeometryLinks(pMesh);
    ParseGeometryShapes(pMesh);
    return true;
}

// ---------------------------------------------------------- NURBS surfaces

namespace {

// The two surface classes share their record layout but for the names of
// the version and order fields, what "Closed" and an unknown form give, and
// the multiplicities that only the older class has.
struct SurfaceRules {
    const char* mVersionField;
    const char* mOrderField;
    bool mOlderClass;
    int mUnknownType;
};

int SurfaceTypeFromWord(const char* pWord, int pVersion, const SurfaceRules& pRules, bool& pKnown) {
    pKnown = true;
    if (EqualsNoCase(pWord, "Periodic")) return FbxNurbsGrid::ePeriodic;
    if (EqualsNoCase(pWord, "Closed"))
        return !pRules.mOlderClass || pVersion > 100 ? FbxNurbsGrid::eClosed : FbxNurbsGrid::ePeriodic;
    if (EqualsNoCase(pWord, "Open")) return FbxNurbsGrid::eOpen;
    pKnown = false;
    return pRules.mUnknownType;
}

template <class Surface>
void CopyMultiplicities(FbxFieldContainer&, Surface&, int, int, bool, FbxStatus&, bool&) {}

void CopyMultiplicities(FbxFieldContainer& c, FbxNurbs& pNurbs, int pUCount, int pVCount, bool pSized,
                        FbxStatus& pStatus, bool& pOk) {
    struct Direction {
        const char* mField;
        const char* mError;
        int mCount;
        int* (FbxNurbs::*mArray)();
    };
    const Direction directions[] = {
        {"MultiplicityU", "Multiplicity U definition error (wrong number of data)", pUCount, &FbxNurbs::MultiplicityU},
        {"MultiplicityV", "Multiplicity V definition error (wrong number of data)", pVCount, &FbxNurbs::MultiplicityV},
    };
    for (const Direction& d : directions) {
        const FbxFieldReadScope field(c, d.mField);
        if (!field) continue;
        int count = 0;
        const int* values = c.NextIntArray(&count);
        if (values && count == d.mCount) {
            if (pSized) std::copy(values, values + count, (pNurbs.*d.mArray)());
        } else {
            Fail(pStatus, d.mError);
            pOk = false;
        }
    }
}

template <class Surface>
bool ParseSurface(FbxReaderV7Engine& pEngine, Surface& pSurface, const SurfaceRules& pRules) {
    FbxFieldContainer& c = pEngine.Active();
    FbxStatus& status = pEngine.GetStatus();
    bool ok = true;
    const int version = c.ReadIntField(pRules.mVersionField, 0);
    pEngine.ParseObjectProperties(&pSurface);

    int order[2] = {pSurface.GetUOrder(), pSurface.GetVOrder()};
    ReadIntPair(c, pRules.mOrderField, order[0], order[1]);
    pSurface.SetOrderUV(order[0], order[1]);

    int type[2] = {pRules.mUnknownType, pRules.mUnknownType};
    if (pRules.mOlderClass) type[0] = type[1] = FbxNurbsGrid::ePeriodic;
    if (FbxFieldReadScope formField{c, "Form"}) {
        for (int& t : type) {
            bool known = true;
            t = SurfaceTypeFromWord(c.NextString(), version, pRules, known);
            if (!known) {
                Fail(status, "Type of nurb unknown (invalid data)");
                ok = false;
            }
        }
    }

    ReadSurfaceDisplaySteps(c, pSurface);

    int count[2] = {0, 0};
    ReadIntPair(c, "Dimensions", count[0], count[1]);
    const bool countsValid = count[0] >= 0 && count[1] >= 0;
    const long long points = countsValid ? static_cast<long long>(count[0]) * count[1] : -1;

    // Everything that sizes the surface is checked before it is sized.
    const int pointValues = DoubleArrayCount(c, "Points");
    // Compared by division: the grid's size times four can outgrow 64 bits.
    const bool pointsFit =
        pointValues >= 0 ? points >= 0 && pointValues % 4 == 0 && points == pointValues / 4 : points == 0;
    const char* knotFields[2] = {"KnotVectorU", "KnotVectorV"};
    long long expectedKnots[2] = {0, 0};
    int knotValues[2] = {-1, -1};
    bool knotsFit = true;
    for (int d = 0; d < 2; ++d) {
        expectedKnots[d] = countsValid ? FbxNurbsGrid::KnotCountFor(type[d], order[d], count[d]) : 0;
        knotValues[d] = DoubleArrayCount(c, knotFields[d]);
        knotsFit = knotsFit && KnotsFit(expectedKnots[d], knotValues[d], countsValid ? count[d] : 0);
    }
    const bool sized = pointsFit && knotsFit;
    if (sized) pSurface.InitControlPoints(count[0], type[0], count[1], type[1]);
    else pSurface.InitControlPoints(0, type[0], 0, type[1]);

    FbxFieldReadScope pointsField(c);
    if (!pointsFit) {
        Fail(status, kControlPointError);
        ok = false;
    } else if (pointValues > 0 && pointsField.Find("Points", 0)) {
        int taken = 0;
        const double* values = c.NextDoubleArray(&taken);
        if (values && taken == pointValues && sized) {
            ok = CopyWeightedPoints(pSurface, values, static_cast<int>(points), status) && ok;
        }
        pointsField.Close();
    }

    CopyMultiplicities(c, pSurface, count[0], count[1], sized, status, ok);

    const char* knotErrors[2] = {"U knot vector definition error (wrong number of data)",
                                 "V knot vector definition error (wrong number of data)"};
    double* knotArrays[2] = {pSurface.KnotVectorU(), pSurface.KnotVectorV()};
    for (int d = 0; d < 2; ++d) {
        if (knotValues[d] < 0) {
            if (!KnotsFit(expectedKnots[d], -1, countsValid ? count[d] : 0)) {
                Fail(status, knotErrors[d]);
                ok = false;
            }
            continue;
        }
        if (expectedKnots[d] != knotValues[d]) {
            Fail(status, knotErrors[d]);
            ok = false;
            continue;
        }
        FbxFieldReadScope knotField(c);
        if (sized && knotField.Find(knotFields[d], 0)) {
            int taken = 0;
            const double* values = c.NextDoubleArray(&taken);
            if (values && taken == knotValues[d]) std::copy(values, values + taken, knotArrays[d]);
        }
    }
    return ok;
}

}  // namespace

bool FbxReaderV7Engine::ParseNurb(FbxNurbs& pNurbs) {
    static constexpr SurfaceRules kRules{"NurbVersion", "NurbOrder", true, FbxNurbsGrid::ePeriodic};
    const bool ok = ParseSurface(*this, pNurbs, kRules);
    ParseLayers(pNurbs);
    ParseGeometryLinks(pNurbs);
    ParseGeometryShapes(pNurbs);
    return ok;
}

bool FbxReaderV7Engine::ParseNurbsSurface(FbxNurbsSurface& pSurface) {
    static constexpr SurfaceRules kRules{"NurbsSurfaceVersion", "NurbsSurfaceOrder", false,
                                         FbxNurbsSurface::eUnknownType};
    const bool ok = ParseSurface(*this, pSurface, kRules);
    pSurface.AssignFlipNormals(Active().ReadIntField("FlipNormals", 0) != 0);
    ParseLayers(pSurface);
    return ok;
}

// ------------------------------------------------------------------ patches

int FbxReaderV7Engine::ParsePatchType() {
    const char* word = Active().NextString();
    static constexpr const char* kWords[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    for (int code = 0; code < 4; ++code)
        if (EqualsNoCase(word, kWords[code])) return code;
    return FbxPatch::eLinear;
}

bool FbxReaderV7Engine::ParsePatch(FbxPatch& pPatch) {
    FbxFieldContainer& c = Active();
    bool ok = true;
    c.ReadIntField("PatchVersion", 100);
    ParseObjectProperties(&pPatch);

    int type[2] = {FbxPatch::eLinear, FbxPatch::eLinear};
    if (FbxFieldReadScope patchTypeField{c, "PatchType"}) {
        type[0] = ParsePatchType();
        type[1] = ParsePatchType();
    }
    int count[2] = {0, 0};
    ReadIntPair(c, "Dimensions", count[0], count[1]);
    const int pointValues = std::max(DoubleArrayCount(c, "Points"), 0);
    const long long points =
        count[0] >= 0 && count[1] >= 0 ? static_cast<long long>(count[0]) * count[1] : -1;
    if (points < 0 || points > pointValues / 3 + kMostPaddedPatchPoints) {
        Fail(mStatus, kControlPointError);
        ok = false;
        count[0] = count[1] = 0;
    }
    pPatch.InitControlPoints(count[0], static_cast<FbxPatch::EType>(type[0]), count[1],
                             static_cast<FbxPatch::EType>(type[1]));

    ReadPatchDisplayFields(c, pPatch);

    if (FbxFieldReadScope pointsField{c, "Points", 0}) {
        int taken = 0;
        const double* values = c.NextDoubleArray(&taken);
        if (!values) taken = 0;
        const int pointCount = pPatch.GetControlPointsCount();
        const int copied = std::min(taken / 3, pointCount);
        FbxVector4* target = pPatch.GetControlPoints();
        for (int i = 0; i < copied; ++i, values += 3) target[i] = FbxVector4(values[0], values[1], values[2], 1.0);
        for (int i = copied; i < pointCount; ++i) target[i] = FbxVector4(0, 0, 0, 1);
    }
    ParseLayers(pPatch);
    ParseGeometryLinks(pPatch);
    ParseGeometryShapes(pPatch);
    return ok;
}

// ------------------------------------------------------------- NURBS curves

bool FbxReaderV7Engine::ParseNurbsCurve(FbxNurbsCurve& pCurve) {
    FbxFieldContainer& c = Active();
    bool ok = true;
    c.ReadIntField("NurbsCurveVersion", 0);
    ParseObjectProperties(&pCurve);

    int type = -1;
    if (!FbxNurbFields::ReadCurveHead(c, mStatus, pCurve, type)) return false;

    const auto curveType = static_cast<FbxNurbsCurve::EType>(type);
    int pointValues = 0;
    const double* values = nullptr;
    if (FbxFieldReadScope pointsField{c, "Points"}) {
        values = c.NextDoubleArray(&pointValues);
        if (!values) pointValues = 0;
        if (pointValues % 4 != 0) {
            Fail(mStatus, kControlPointError);
            ok = false;
        }
    }
    if (!ok) return false;
    const int points = pointValues / 4;
    const int knotValues = DoubleArrayCount(c, "KnotVector");
    const long long expected = FbxNurbsCurve::KnotCountFor(curveType, pCurve.GetOrder(), points);
    if (!KnotsFit(expected, knotValues, points)) {
        // Not sized: the knot vector the order asks for is not the file's.
        pCurve.InitControlPoints(0, curveType);
        Fail(mStatus, "Knot vector definition error (wrong number of data)");
        return false;
    }
    pCurve.InitControlPoints(points, curveType);
    FbxFieldReadScope pointsField(c);
    if (points > 0 && pointsField.Find("Points", 0)) {
        int taken = 0;
        values = c.NextDoubleArray(&taken);
        if (values && taken == pointValues) ok = CopyWeightedPoints(pCurve, values, points, mStatus);
        pointsField.Close();
    }
    FbxFieldReadScope knotsField(c);
    if (ok && knotValues >= 0 && knotsField.Find("KnotVector", 0)) {
        int taken = 0;
        const double* knots = c.NextDoubleArray(&taken);
        if (knots && taken == pCurve.GetKnotCount()) std::copy(knots, knots + taken, pCurve.GetKnotVector());
        knotsField.Close();
    }
    if (ok) {
        ParseGeometryLinks(pCurve);
        ParseGeometryShapes(pCurve);
    }
    return ok;
}

// ------------------------------------- trimmed surfaces, boundaries, lines

bool FbxReaderV7Engine::ParseTrimNurbsSurface(FbxTrimNurbsSurface& pSurface) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("TrimmedNurbVersion", 0);
    ParseObjectProperties(&pSurface);
    bool ok = false;
    if (FbxFieldReadScope flipNormalsField{c, "FlipNormals"}) {
        pSurface.SetFlipNormals(c.NextInt() != 0);
        ok = true;
    }
    ParseLayers(pSurface);
    return ok;
}

bool FbxReaderV7Engine::ParseBoundary(FbxBoundary& pBoundary) {
    Active().ReadIntField("BoundaryVersion", 0);
    ParseObjectProperties(&pBoundary);
    return true;
}

bool FbxReaderV7Engine::ParseLine(FbxLine& pLine) {
    FbxFieldContainer& c = Active();
    bool ok = true;
    c.ReadIntField("LineVersion", 0);
    if (FbxFieldReadScope pointsField{c, "Points"}) {
        int count = 0;
        const double* values = c.NextDoubleArray(&count);
        if (!values) count = 0;
        if (count % 3 != 0) {
            Fail(mStatus, kControlPointError);
            ok = false;
        } else {
            pLine.SetControlPointCount(count / 3);
            FbxVector4* target = pLine.GetControlPoints();
            for (int i = 0; i < count / 3; ++i, values += 3) {
                target[i][0] = values[0];
                target[i][1] = values[1];
                target[i][2] = values[2];
            }
        }
    }
    FbxFieldReadScope indexField(c);
    if (ok && indexField.Find("PointsIndex")) {
        int count = 0;
        const int* values = c.NextIntArray(&count);
        if (!values) count = 0;
        pLine.SetIndexArraySize(0);
        pLine.SetIndexArraySize(count);
        bool inRange = true;
        for (int i = 0; i < count; ++i) {
            int value = values[i];
            if (value < 0) {
                pLine.AddEndPoint(i);
                value = DecodeEnd(value);
            }
            inRange = pLine.SetPointIndexAt(value, i) && inRange;
        }
        // The positions stay unset; the line is kept with what it has.
        if (!inRange)
            mStatus.SetCode(FbxStatus::eIndexOutOfRange, "Line point index out of range (invalid data)");
        indexField.Close();
    }
    ParseObjectProperties(&pLine);
    return ok;
}

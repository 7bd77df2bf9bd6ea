// "Geometry" objects of the parametric kinds in FBX 6 files: NURBS surfaces
// of both classes, patches, NURBS curves, trimmed surfaces and their
// boundaries; and the trim regions made again once the links are read.
//
// A curve's point count is checked against the knot vector it is to fill
// before anything is sized, so a hostile count costs an error, never memory.

#include <algorithm>
#include <type_traits>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxNurbFields.h"
#include "fbxformat/common/FbxParametricFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/core/FbxStatus.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/io/FbxProgress.h"
#include "kit/scene/FbxScene.h"

using namespace FbxParametricFields;

namespace {

// "Weight must be greater than 0 (invalid data)" ends with a full stop for
// the older class only.
constexpr FbxNurbFields::SurfaceRules kNurbRules{"NurbVersion", "NurbOrder",
                                                 "Weight must be greater than 0 (invalid data).", true, 0,
                                                 FbxStatus::eFailure, "Type of nurb unknown (invalid data)"};
// These rules go to the same shared reader as those above. They differ in the names of the version
// and order fields, in the weight message and in the flag after it.
constexpr FbxNurbFields::SurfaceRules kNurbsSurfaceRules{
    "NurbsSurfaceVersion", "NurbsSurfaceOrder", kWeightError, false, 0, FbxStatus::eFailure,
    "Type of nurb unknown (invalid data)"};

}  // namespace

// ---------------------------------------------------------------- rows

bool FbxReaderV6::ReadParametricRow(const ObjectHeader& pHeader) {
    // Ties a sub-type to the class to create and the parser for it. The class id is held by
    // address, so it is read at each use and not copied when the static table is first built.
    struct Kind {
        const char* mSubType;
        const FbxClassId* mClass;
        bool (FbxReaderV6::*mParse)(FbxGeometry&);
    };
    static const Kind kKinds[] = {
        {"Nurb", &FbxNurbs::ClassId, &FbxReaderV6::ParseNurbRow},
        {"NurbsSurface", &FbxNurbsSurface::ClassId, &FbxReaderV6::ParseNurbsSurfaceRow},
        {"Patch", &FbxPatch::ClassId, &FbxReaderV6::ParsePatchRow},
        {"NurbsCurve", &FbxNurbsCurve::ClassId, &FbxReaderV6::ParseNurbsCurveRow},
        {"TrimNurbsSurface", &FbxTrimNurbsSurface::ClassId, &FbxReaderV6::ParseTrimNurbsSurfaceRow},
        {"Boundary", &FbxBoundary::ClassId, &FbxReaderV6::ParseBoundaryRow},
    };
    for (const Kind& kind : kKinds) {
        if (pHeader.mSubType != kind.mSubType) continue;
        // This cast, and those in the wrappers below, hold only while each table row pairs a class
        // with the parser written for it.
        auto* geometry = static_cast<FbxGeometry*>(CreateObject(*kind.mClass, pHeader));
        if (!geometry) return true;
        const bool ok = (this->*kind.mParse)(*geometry);
        // A geometry that failed is destroyed before Record, so the object map never holds a
        // pointer to it. The answer is still true, because false would let the generic row build
        // an object from the same record.
        if (!ok) {
            geometry->Destroy();
            return true;
        }
        Record(geometry, pHeader);
        return true;
    }
    return false;
}

// The wrappers give the parsers one signature, so that a single member pointer type serves the
// whole table.
bool FbxReaderV6::ParseNurbRow(FbxGeometry& pGeometry) { return ParseNurb(static_cast<FbxNurbs&>(pGeometry)); }
bool FbxReaderV6::ParseNurbsSurfaceRow(FbxGeometry& pGeometry) {
    return ParseNurbsSurface(static_cast<FbxNurbsSurface&>(pGeometry));
}
bool FbxReaderV6::ParsePatchRow(FbxGeometry& pGeometry) { return ParsePatch(static_cast<FbxPatch&>(pGeometry)); }
bool FbxReaderV6::ParseNurbsCurveRow(FbxGeometry& pGeometry) {
    return ParseNurbsCurve(static_cast<FbxNurbsCurve&>(pGeometry));
}
bool FbxReaderV6::ParseTrimNurbsSurfaceRow(FbxGeometry& pGeometry) {
    return ParseTrimNurbsSurface(static_cast<FbxTrimNurbsSurface&>(pGeometry));
}
bool FbxReaderV6::ParseBoundaryRow(FbxGeometry& pGeometry) { return ParseBoundary(static_cast<FbxBoundary&>(pGeometry)); }

// ---------------------------------------------------------------- surfaces

bool FbxReaderV6::ParseNurb(FbxNurbs& pNurbs) {
    // Layers, links and shapes are read even when the body failed; the result is the body's alone.
    const bool ok = FbxNurbFields::ReadSurfaceBody(*Active(), GetStatus(), pNurbs, kNurbRules);
    ParseGeometryExtras(pNurbs);
    return ok;
}

bool FbxReaderV6::ParseNurbsSurface(FbxNurbsSurface& pSurface) {
    FbxFieldContainer& c = *Active();
    const bool ok = FbxNurbFields::ReadSurfaceBody(c, GetStatus(), pSurface, kNurbsSurfaceRules);
    pSurface.AssignFlipNormals(c.ReadIntField("FlipNormals", 0) != 0);
    ParseGeometryExtras(pSurface);
    ParseObjectProperties(&pSurface, true);
    return ok;
}

int FbxReaderV6::ParsePatchType() { return FbxNurbFields::PatchTypeFromWord(Active()->NextString()); }

bool FbxReaderV6::ParsePatch(FbxPatch& pPatch) {
    const bool ok = FbxNurbFields::ReadPatchBody(*Active(), GetStatus(), pPatch);
    ParseGeometryExtras(pPatch);
    return ok;
}

// ------------------------------------------------------------------ curves

bool FbxReaderV6::ParseNurbsCurve(FbxNurbsCurve& pCurve) {
    // The head comes first, because the order and type it gives decide how many knots the points
    // need. The points follow, then the knots. Properties are read in any case, even after an
    // error.
    FbxFieldContainer& c = *Active();
    FbxStatus& status = GetStatus();
    c.ReadIntField("NurbsCurveVersion", 0);
    // Without "Form" the curve's type is none of the three, which counts
    // its knots as an open curve's.
    int type = 255;
    const bool formValid = FbxNurbFields::ReadCurveHead(c, status, pCurve, type);
    bool ok = formValid;

    const auto curveType = static_cast<FbxNurbsCurve::EType>(type);
    std::vector<double> values;
    if (formValid && NextValues(c, "Points", values)) {
        // Each point takes four values, the fourth being its weight: 16 values make 4 points,
        // while 18 are an error.
        const int pointValues = static_cast<int>(values.size());
        if (pointValues % 4 != 0) {
            Fail(status, kControlPointError);
            ok = false;
        } else {
            const int points = pointValues / 4;
            const long long expected = FbxNurbsCurve::KnotCountFor(curveType, pCurve.GetOrder(), points);
            // The points are stored only with the knot vector their order
            // asks for; the weights are judged either way.
            if ((expected > 0 || points == 0) && KnotsFit(expected, ValueCount(c, "KnotVector"), points)) {
                // This sizes the curve, so it must precede both the copying of the points and the
                // comparison with GetKnotCount further down.
                pCurve.InitControlPoints(points, curveType);
                ok = CopyWeightedPoints(pCurve, values.data(), points, status);
            } else {
                // Weights are looked at before the knot error is raised, so that a bad weight is
                // reported as one. The weight of point 2 stands at index 4 * 2 + 3 = 11. Only when
                // every weight is valid is the knot vector named as the error.
                for (int i = 0; i < points; ++i) {
                    if (!WeightValid(values[4 * static_cast<size_t>(i) + 3])) {
                        Fail(status, kWeightError);
                        ok = false;
                    }
                }
                if (ok) {
                    Fail(status, "Knot vector definition error (wrong number of data)");
                    ok = false;
                }
            }
        }
    }
    if (ok && NextValues(c, "KnotVector", values)) {
        // The copy writes as many values as were read into the curve's own array, so the two
        // counts must be equal.
        if (static_cast<int>(values.size()) == pCurve.GetKnotCount()) {
            std::copy(values.begin(), values.end(), pCurve.GetKnotVector());
        } else {
            Fail(status, "Knot vector definition error (wrong number of data)");
            ok = false;
        }
    }
    ParseObjectProperties(&pCurve, true);
    return ok;
}

// ---------------------------------------------- trimmed surfaces, boundaries

bool FbxReaderV6::ParseTrimNurbsSurface(FbxTrimNurbsSurface& pSurface) {
    FbxFieldContainer& c = *Active();
    c.ReadIntField("TrimmedNurbVersion", 0);
    // The field itself is required, not a particular value: 0 is accepted, but without
    // "FlipNormals" the result stays false and ReadParametricRow destroys the surface.
    bool ok = false;
    if (FbxFieldReadScope flipNormalsField{c, "FlipNormals"}) {
        pSurface.SetFlipNormals(c.NextInt() != 0);
        ok = true;
    }
    ParseLayers(pSurface);
    return ok;
}

bool FbxReaderV6::ParseBoundary(FbxBoundary& pBoundary) {
    Active()->ReadIntField("BoundaryVersion", 0);
    ParseObjectProperties(&pBoundary, true);
    return true;
}

// Shared by both NURBS surface classes and patches; trimmed surfaces read their layers only.
void FbxReaderV6::ParseGeometryExtras(FbxGeometry& pGeometry) {
    ParseLayers(pGeometry);
    ParseGeometryLinks(pGeometry);
    ParseGeometryShapes(pGeometry);
}

// Visits the surfaces connected to the scene's root property, which is where Record connects the
// objects read into that scene.
void FbxReaderV6::RebuildTrimRegions(FbxScene& pScene) {
    for (int i = 0, count = pScene.RootProperty.GetSrcObjectCount<FbxTrimNurbsSurface>(); i < count; ++i)
        pScene.RootProperty.GetSrcObject<FbxTrimNurbsSurface>(i)->RebuildRegions();
}

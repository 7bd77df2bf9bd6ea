// "Geometry" objects of the parametric kinds in FBX 6 files: NURBS surfaces
// of both classes, patches, NURBS curves, trimmed surfaces and their
// boundaries; and the trim regions made again once the links are read.
//
// A block's counts size kit arrays: "Dimensions", the orders and the curve's
// point count are checked against the fields that are to fill the arrays
// before anything is sized, so a hostile count costs an error, never memory.

#include <algorithm>
#include <type_traits>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/FbxParametricFields.h"
#include "fbxformat/fbx6/FbxReaderV6.h"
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
constexpr const char* kNurbWeightError = "Weight must be greater than 0 (invalid data).";
// Indexed by direction, 0 for U and 1 for V, like the other two-entry arrays of the surface
// reader.
constexpr const char* kKnotErrors[2] = {"U knot vector definition error (wrong number of data)",
                                        "V knot vector definition error (wrong number of data)"};

// FBX 6 fields hold their numbers as plain value lists, not arrays.

// How many values a field holds; -1 when the field is absent.
int ValueCount(FbxFieldContainer& c, const char* pName) {
    // Occurrence 0 asks for the first field of the name on each call, and the field is closed
    // again, so a count taken here leaves the values to be read by a later TakeValues.
    if (!c.FindFieldOccurrence(pName, 0)) return -1;
    const int count = c.GetValueCount();
    c.CloseField();
    return count;
}

// The values of a field (its first occurrence); false when it is absent.
template <class T>
bool TakeValues(FbxFieldContainer& c, const char* pName, std::vector<T>& pValues) {
    pValues.clear();
    if (!c.FindFieldOccurrence(pName, 0)) return false;
    const int count = c.GetValueCount();
    // A negative count becomes an empty list; cast to size_t unclamped, it would ask for an
    // enormous one.
    pValues.resize(static_cast<size_t>(std::max(count, 0)));
    for (T& value : pValues) {
        if constexpr (std::is_same_v<T, int>) value = c.TakeInt();
        else value = c.TakeDouble();
    }
    c.CloseField();
    return true;
}

// Where the two surface classes differ.
struct SurfaceRules {
    // Field names and message of one surface class; the order field holds the U order, then the V
    // order.
    const char* mVersionField;
    const char* mOrderField;
    const char* mWeightError;
    // The older class takes knot vectors longer than needed.
    bool mOlderClass;
};

// An unknown word still yields a usable type, so the caller can read on, and pKnown alone tells it
// that the word was bad.
int SurfaceTypeFromWord(const char* pWord, bool& pKnown) {
    pKnown = true;
    if (EqualsNoCase(pWord, "Periodic")) return FbxNurbsGrid::ePeriodic;
    if (EqualsNoCase(pWord, "Closed")) return FbxNurbsGrid::eClosed;
    if (EqualsNoCase(pWord, "Open")) return FbxNurbsGrid::eOpen;
    pKnown = false;
    return FbxNurbsGrid::ePeriodic;
}

// Chosen for surfaces that are not FbxNurbs: they have no multiplicity fields to read. For
// FbxNurbs the plain function below is the better overload.
template <class Surface>
void ReadMultiplicities(FbxFieldContainer&, Surface&, bool, FbxStatus&, bool&) {}

// One 32-bit integer per control point of the direction; a field met while
// the surface has no control points is refused like a wrong count, unless
// the surface's dimensions were refused already (pQuiet).
void ReadMultiplicities(FbxFieldContainer& c, FbxNurbs& pNurbs, bool pQuiet, FbxStatus& pStatus, bool& pOk) {
    struct Direction {
        const char* mField;
        const char* mError;
        int mCount;
        int* mValues;
    };
    // Counts and array pointers are taken from the surface as it is now, so the grid must have
    // been sized before this call.
    const Direction directions[] = {
        {"MultiplicityU", "Multiplicity U definition error (wrong number of data)", pNurbs.GetUCount(),
         pNurbs.MultiplicityU()},
        {"MultiplicityV", "Multiplicity V definition error (wrong number of data)", pNurbs.GetVCount(),
         pNurbs.MultiplicityV()},
    };
    const bool sized = pNurbs.GetControlPointsCount() > 0;
    for (const Direction& d : directions) {
        std::vector<int> values;
        if (!TakeValues(c, d.mField, values)) continue;
        // A grid of 4 by 3 control points takes exactly 4 values in U and 3 in V. An absent field
        // was skipped above and is no error.
        if (sized && static_cast<int>(values.size()) == d.mCount) {
            std::copy(values.begin(), values.end(), d.mValues);
        } else if (!pQuiet) {
            Fail(pStatus, d.mError);
            pOk = false;
        }
    }
}

// Shared body of both surface classes. Orders and form come first because the expected knot counts
// depend on them; "Dimensions" then sizes the grid, and multiplicities and knots fill the arrays
// that sizing made. An error clears the result but does not stop the reading, so later fields may
// still add their own messages.
template <class Surface>
bool ParseSurfaceBody(FbxFieldContainer& c, FbxStatus& pStatus, Surface& pSurface, const SurfaceRules& pRules) {
    bool ok = true;
    c.ReadIntField(pRules.mVersionField, 0);
    int order[2] = {pSurface.GetUOrder(), pSurface.GetVOrder()};
    ReadIntPair(c, pRules.mOrderField, order[0], order[1]);
    pSurface.SetOrderUV(order[0], order[1]);

    int type[2] = {FbxNurbsGrid::ePeriodic, FbxNurbsGrid::ePeriodic};
    if (c.FindField("Form")) {
        for (int& t : type) {
            bool known = true;
            t = SurfaceTypeFromWord(c.TakeString(), known);
            if (!known) {
                Fail(pStatus, "Type of nurb unknown (invalid data)");
                ok = false;
            }
        }
        c.CloseField();
    }
    if (c.FindField("SurfaceDisplay")) {
        pSurface.SetSurfaceDisplayMode(c.TakeInt());
        // U is taken in a statement of its own: C++ does not fix the order in which arguments are
        // evaluated, so two takes inside one call could swap U and V.
        const int u = c.TakeInt();
        pSurface.SetStepUV(u, c.TakeInt());
        c.CloseField();
    }
    // Read after "SurfaceDisplay", so where both fields are present these steps replace the ones
    // given there.
    if (c.FindField("Step")) {
        const int u = c.TakeInt();
        pSurface.SetStepUV(u, c.TakeInt());
        c.CloseField();
    }

    bool refused = false;
    if (c.FindField("Dimensions")) {
        int count[2] = {0, 0};
        count[0] = c.TakeInt();
        count[1] = c.TakeInt();
        c.CloseField();
        // The grid is sized only when "Points" fills it exactly and each
        // knot vector the types and orders ask for fits the file's.
        const bool countsValid = count[0] >= 0 && count[1] >= 0;
        // Widened before multiplying: 70000 by 70000 is 4,900,000,000, beyond 32 bits. A negative
        // count gives -1, which fails the test below.
        const long long points = countsValid ? static_cast<long long>(count[0]) * count[1] : -1;
        const int pointValues = ValueCount(c, "Points");
        // Four doubles per point, the fourth being the weight, so a 4 by 3 grid needs exactly 48
        // values. An absent field (-1) counts as 0 values, which lets a grid without points pass.
        const bool pointsFit = points >= 0 && points * 4 == std::max(pointValues, 0);
        if (!pointsFit) {
            Fail(pStatus, kControlPointError);
            ok = false;
        }
        // Knots are judged only once the points fit, and the loop ends at the first bad direction,
        // so a refused grid reports one reason.
        bool knotsFit = pointsFit;
        for (int d = 0; d < 2 && knotsFit; ++d) {
            const long long expected = FbxNurbsGrid::KnotCountFor(type[d], order[d], count[d]);
            const int fileCount = ValueCount(c, d == 0 ? "KnotVectorU" : "KnotVectorV");
            // An order too large for any knot vector counts no knots.
            if ((expected == 0 && count[d] > 0) || !KnotsFit(expected, fileCount, count[d], pRules.mOlderClass)) {
                Fail(pStatus, kKnotErrors[d]);
                ok = false;
                knotsFit = false;
            }
        }
        refused = !pointsFit || !knotsFit;
        if (!refused) {
            // Must come before the points, multiplicities and knots are copied, since the grid's
            // arrays get their sizes here.
            pSurface.InitControlPoints(count[0], type[0], count[1], type[1]);
            std::vector<double> values;
            // The size is compared again before the raw pointer is handed on. The copy stands left
            // of the && so that it runs even after an earlier error, such as an unknown form word,
            // while that error still keeps the result false.
            if (points > 0 && TakeValues(c, "Points", values) && values.size() == size_t(points) * 4)
                ok = CopyWeightedPoints(pSurface, values.data(), static_cast<int>(points), pStatus,
                                        pRules.mWeightError) &&
                     ok;
        }
    }

    ReadMultiplicities(c, pSurface, refused, pStatus, ok);

    // Knot vectors belong to a grid: without one they are refused (a grid
    // refused already has said why).
    const char* knotFields[2] = {"KnotVectorU", "KnotVectorV"};
    // Asked for only after the grid has been sized, so that counts and pointers describe the
    // arrays about to be filled.
    const int knotCounts[2] = {pSurface.KnotCountU(), pSurface.KnotCountV()};
    double* knotArrays[2] = {pSurface.KnotVectorU(), pSurface.KnotVectorV()};
    const bool sized = pSurface.GetControlPointsCount() > 0;
    for (int d = 0; d < 2; ++d) {
        std::vector<double> values;
        if (!TakeValues(c, knotFields[d], values)) continue;
        const int taken = static_cast<int>(values.size());
        // If the grid wants 8 knots and the file holds 10, the older class takes the first 8 and
        // the newer one refuses the field. A shorter list is refused for both, as the copy would
        // read past its end.
        const bool fits = sized && (pRules.mOlderClass ? taken >= knotCounts[d] : taken == knotCounts[d]);
        if (fits) {
            std::copy(values.begin(), values.begin() + knotCounts[d], knotArrays[d]);
        } else if (!refused && (sized || taken > 0)) {
            // An empty knot field on a surface without a grid is let pass; one holding values is
            // an error there.
            Fail(pStatus, kKnotErrors[d]);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

// ---------------------------------------------------------------- rows

bool FbxReaderV6::ReadParametricRow(const ObjectHeader& pHeader) {
    // Ties a sub-type to the class to create and the parser to run. The row returns true once the
    // sub-type is recognised, even if no object was created or its parse failed; false means that
    // no entry matched.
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
        auto* geometry = static_cast<FbxGeometry*>(CreateObject(*kind.mClass, pHeader));
        if (!geometry) return true;
        const bool ok = (this->*kind.mParse)(*geometry);
        // A failed parse destroys the geometry before it reaches Record, so a half-filled object
        // is never recorded.
        if (!ok) {
            geometry->Destroy();
            return true;
        }
        Record(geometry, pHeader);
        return true;
    }
    return false;
}

// These wrappers give the parsers one signature, so that member pointers to them fit the table
// above. Each downcast relies on its table entry pairing the wrapper with the class it casts to.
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
    static constexpr SurfaceRules kRules{"NurbVersion", "NurbOrder", kNurbWeightError, true};
    const bool ok = ParseSurfaceBody(*Active(), GetStatus(), pNurbs, kRules);
    // Runs even when the body failed, and has no say in the result; the row then discards the
    // surface with whatever was read here.
    ParseGeometryExtras(pNurbs);
    return ok;
}

bool FbxReaderV6::ParseNurbsSurface(FbxNurbsSurface& pSurface) {
    static constexpr SurfaceRules kRules{"NurbsSurfaceVersion", "NurbsSurfaceOrder", kWeightError, false};
    FbxFieldContainer& c = *Active();
    const bool ok = ParseSurfaceBody(c, GetStatus(), pSurface, kRules);
    pSurface.AssignFlipNormals(c.ReadIntField("FlipNormals", 0) != 0);
    ParseGeometryExtras(pSurface);
    // The result is ignored: a block without properties does not make the surface invalid.
    ParseObjectProperties(&pSurface, true);
    return ok;
}

int FbxReaderV6::ParsePatchType() {
    // Takes one word from the field already open, so the caller calls it once for U and once for
    // V, in that order.
    const char* word = Active()->TakeString();
    // The position of a word is returned as its FbxPatch type code, so this order must stay in
    // step with that enum. Words not listed count as linear.
    static constexpr const char* kWords[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    for (int code = 0; code < 4; ++code)
        if (EqualsNoCase(word, kWords[code])) return code;
    return FbxPatch::eLinear;
}

bool FbxReaderV6::ParsePatch(FbxPatch& pPatch) {
    FbxFieldContainer& c = *Active();
    bool ok = true;
    c.ReadIntField("PatchVersion", 100);
    int type[2] = {FbxPatch::eLinear, FbxPatch::eLinear};
    if (c.FindField("PatchType")) {
        type[0] = ParsePatchType();
        type[1] = ParsePatchType();
        c.CloseField();
    }
    if (c.FindField("Dimensions")) {
        int count[2] = {0, 0};
        count[0] = c.TakeInt();
        count[1] = c.TakeInt();
        c.CloseField();
        // Sized only when "Points" holds a point for every control point.
        const long long points =
            count[0] >= 0 && count[1] >= 0 ? static_cast<long long>(count[0]) * count[1] : -1;
        // Patch points are bare x, y, z: a 4 by 4 patch needs at least 48 values. Unlike the NURBS
        // surfaces, surplus values are accepted. Negative dimensions arrive as -1 and are refused.
        if (points < 0 || points * 3 > std::max(ValueCount(c, "Points"), 0)) {
            Fail(GetStatus(), kControlPointError);
            ok = false;
        } else {
            pPatch.InitControlPoints(count[0], static_cast<FbxPatch::EType>(type[0]), count[1],
                                     static_cast<FbxPatch::EType>(type[1]));
        }
    }
    ReadPatchDisplayFields(c, pPatch);
    // The count comes from the patch and not from the file, so the copy below is bounded by the
    // array that really exists.
    const int pointCount = pPatch.GetControlPointsCount();
    std::vector<double> values;
    // The whole-number division drops an incomplete last triple: 50 values make 16 points, enough
    // for a 4 by 4 patch.
    if (pointCount > 0 && TakeValues(c, "Points", values) && values.size() / 3 >= size_t(pointCount)) {
        FbxVector4* target = pPatch.GetControlPoints();
        for (int i = 0; i < pointCount; ++i) target[i] = FbxVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0);
    }
    ParseGeometryExtras(pPatch);
    return ok;
}

// ------------------------------------------------------------------ curves

bool FbxReaderV6::ParseNurbsCurve(FbxNurbsCurve& pCurve) {
    FbxFieldContainer& c = *Active();
    FbxStatus& status = GetStatus();
    bool ok = true;
    c.ReadIntField("NurbsCurveVersion", 0);
    // Must be read before "Points", because the number of knots expected there follows from the
    // order.
    if (c.FindField("Order")) {
        pCurve.SetOrder(c.TakeInt());
        c.CloseField();
    }
    // Without "Form" the curve's type is none of the three, which counts
    // its knots as an open curve's.
    int type = 255;
    bool formValid = true;
    if (c.FindField("Form")) {
        const char* word = c.TakeString();
        if (EqualsNoCase(word, "Open")) type = FbxNurbsCurve::eOpen;
        else if (EqualsNoCase(word, "Closed")) type = FbxNurbsCurve::eClosed;
        else if (EqualsNoCase(word, "Periodic")) type = FbxNurbsCurve::ePeriodic;
        else {
            Fail(status, "Type of nurbs curve unknown (invalid data)");
            formValid = false;
        }
        c.CloseField();
    }
    if (c.FindField("Dimension")) {
        pCurve.SetDimension(static_cast<FbxNurbsCurve::EDimension>(c.TakeInt()));
        c.CloseField();
    }
    // The kit tells a rational curve by its weights.
    c.ReadIntField("Rational", 0);
    // An unknown form word ends the geometry part: both the points and the knots below are then
    // skipped, and only the properties are still read.
    ok = formValid;

    const auto curveType = static_cast<FbxNurbsCurve::EType>(type);
    std::vector<double> values;
    if (formValid && TakeValues(c, "Points", values)) {
        const int pointValues = static_cast<int>(values.size());
        // A point is x, y, z and weight, so 16 values make 4 points, while 18 are refused
        // outright.
        if (pointValues % 4 != 0) {
            Fail(status, kControlPointError);
            ok = false;
        } else {
            const int points = pointValues / 4;
            // Worked out before the curve is sized. No expected knots for a curve that has points
            // means its order allows no knot vector, and it is refused; a curve without points may
            // go on.
            const long long expected = FbxNurbsCurve::KnotCountFor(curveType, pCurve.GetOrder(), points);
            // The points are stored only with the knot vector their order
            // asks for; the weights are judged either way.
            if ((expected > 0 || points == 0) && KnotsFit(expected, ValueCount(c, "KnotVector"), points)) {
                pCurve.InitControlPoints(points, curveType);
                ok = CopyWeightedPoints(pCurve, values.data(), points, status);
            } else {
                // The weight is the last of each four values, so point 2 has its weight at index
                // 11.
                for (int i = 0; i < points; ++i) {
                    if (!WeightValid(values[4 * static_cast<size_t>(i) + 3])) {
                        Fail(status, kWeightError);
                        ok = false;
                    }
                }
                // The knot message is given only when the weights were good, so it does not follow
                // a weight error already reported.
                if (ok) {
                    Fail(status, "Knot vector definition error (wrong number of data)");
                    ok = false;
                }
            }
        }
    }
    // The list is reused, as TakeValues clears it first. The count must match the curve's own
    // exactly, which is why the curve is sized above before its knots are copied.
    if (ok && TakeValues(c, "KnotVector", values)) {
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
    // The presence of "FlipNormals", not its value, decides the result: without the field this
    // returns false and the row destroys the surface. The layers are read either way.
    bool ok = false;
    if (c.FindField("FlipNormals")) {
        pSurface.SetFlipNormals(c.TakeInt() != 0);
        c.CloseField();
        ok = true;
    }
    ParseLayers(pSurface);
    return ok;
}

bool FbxReaderV6::ParseBoundary(FbxBoundary& pBoundary) {
    Active()->ReadIntField("BoundaryVersion", 0);
    // The properties are all a boundary takes from its block, and their absence is no failure.
    ParseObjectProperties(&pBoundary, true);
    return true;
}

// Common tail of both surface classes and the patch, called after their control points have been
// handled. Curves and trimmed surfaces do not pass through here.
void FbxReaderV6::ParseGeometryExtras(FbxGeometry& pGeometry) {
    ParseLayers(pGeometry);
    ParseGeometryLinks(pGeometry);
    ParseGeometryShapes(pGeometry);
}

void FbxReaderV6::RebuildTrimRegions(FbxScene& pScene) {
    // The count is taken once, before the first rebuild, so RebuildRegions must not add or remove
    // trimmed surfaces among the scene's objects while this loop runs.
    for (int i = 0, count = pScene.RootProperty.GetSrcObjectCount<FbxTrimNurbsSurface>(); i < count; ++i)
        pScene.RootProperty.GetSrcObject<FbxTrimNurbsSurface>(i)->RebuildRegions();
}

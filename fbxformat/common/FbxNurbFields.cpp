/*
 * Reads NURBS surfaces, patches and the head of NURBS curves from their blocks. Both surface
 * classes share one template, which takes the orders and forms first because they decide how many
 * knots a grid needs. It then compares the file's value counts with the dimensions, and sizes the
 * grid before points, multiplicities and knots are copied in. SurfaceRules carries what differs
 * between the kinds of record. An error is put in the status and makes the result false, but
 * reading goes on with the fields that follow.
 */
#include "fbxformat/common/FbxNurbFields.h"

#include <algorithm>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxParametricFields.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"

using namespace FbxParametricFields;

namespace FbxNurbFields {

namespace {

constexpr const char* kKnotErrors[2] = {"U knot vector definition error (wrong number of data)",
                                        "V knot vector definition error (wrong number of data)"};

// "Closed" gives a periodic surface when pClosedMeansClosed is false. An unknown word also gives
// periodic, but clears pKnown so that the caller can report it.
int SurfaceTypeFromWord(const char* pWord, bool pClosedMeansClosed, bool& pKnown) {
    pKnown = true;
    if (EqualsNoCase(pWord, "Periodic")) return FbxNurbsGrid::ePeriodic;
    if (EqualsNoCase(pWord, "Closed")) return pClosedMeansClosed ? FbxNurbsGrid::eClosed : FbxNurbsGrid::ePeriodic;
    if (EqualsNoCase(pWord, "Open")) return FbxNurbsGrid::eOpen;
    pKnown = false;
    return FbxNurbsGrid::ePeriodic;
}

// This empty template serves surfaces without multiplicities. For FbxNurbs the plain function
// below is chosen instead, because overload resolution prefers a non-template on an equal match.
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
    // Counts and arrays are fetched as the surface stands now, so this has to run after ReadBody
    // has sized the grid.
    const Direction directions[] = {
        {"MultiplicityU", "Multiplicity U definition error (wrong number of data)", pNurbs.GetUCount(),
         pNurbs.MultiplicityU()},
        {"MultiplicityV", "Multiplicity V definition error (wrong number of data)", pNurbs.GetVCount(),
         pNurbs.MultiplicityV()},
    };
    const bool sized = pNurbs.GetControlPointsCount() > 0;
    for (const Direction& d : directions) {
        std::vector<int> values;
        // Multiplicities are optional: an absent field is no error.
        if (!NextValues(c, d.mField, values)) continue;
        if (sized && static_cast<int>(values.size()) == d.mCount) {
            std::copy(values.begin(), values.end(), d.mValues);
        } else if (!pQuiet) {
            Fail(pStatus, d.mError);
            pOk = false;
        }
    }
}

template <class Surface>
bool ReadBody(FbxFieldContainer& c, FbxStatus& pStatus, Surface& pSurface, const SurfaceRules& pRules) {
    bool ok = true;
    const int version = c.ReadIntField(pRules.mVersionField, 0);
    // With a threshold of 0 the version does not matter. Otherwise an absent version, read as 0,
    // falls below any positive threshold and "Closed" is taken as periodic.
    const bool closedMeansClosed = pRules.mClosedFromVersion == 0 || version >= pRules.mClosedFromVersion;
    // The pair starts from the surface's own orders and is kept, because the knot count expected
    // further down depends on it.
    int order[2] = {pSurface.GetUOrder(), pSurface.GetVOrder()};
    ReadIntPair(c, pRules.mOrderField, order[0], order[1]);
    pSurface.SetOrderUV(order[0], order[1]);

    // Both directions are periodic when "Form" is absent. An unknown word is reported, yet reading
    // continues with periodic for that direction.
    int type[2] = {FbxNurbsGrid::ePeriodic, FbxNurbsGrid::ePeriodic};
    if (FbxFieldReadScope formField{c, "Form"}) {
        for (int& t : type) {
            bool known = true;
            t = SurfaceTypeFromWord(c.NextString(), closedMeansClosed, known);
            if (!known) {
                pStatus.SetCode(pRules.mUnknownFormCode, pRules.mUnknownFormError);
                ok = false;
            }
        }
    }
    ReadSurfaceDisplaySteps(c, pSurface);

    bool refused = false;
    if (FbxFieldReadScope dimensionsField{c, "Dimensions"}) {
        int count[2] = {0, 0};
        count[0] = c.NextInt();
        count[1] = c.NextInt();
        // Closed before the point and knot fields are counted, since they lie beside "Dimensions"
        // and not within it.
        dimensionsField.Close();
        // The grid is sized only when "Points" fills it exactly and each
        // knot vector the types and orders ask for fits the file's.
        const bool countsValid = count[0] >= 0 && count[1] >= 0;
        // Widened before the multiplication: 100000 by 100000 makes 10000000000, too large for 32
        // bits. The -1 marks a negative count and fails the check below.
        const long long points = countsValid ? static_cast<long long>(count[0]) * count[1] : -1;
        const int pointValues = ValueCount(c, "Points");
        // Compared by division: the grid's size times four can outgrow 64 bits.
        const int values = std::max(pointValues, 0);
        // Four numbers make a point. A 4 by 5 grid has 20 points and needs exactly 80 values, as
        // 80 / 4 is 20; with 82 values the remainder of 2 refuses it.
        const bool pointsFit = points >= 0 && values % 4 == 0 && points == values / 4;
        if (!pointsFit) {
            Fail(pStatus, kControlPointError);
            ok = false;
        }
        // Knots are checked only once the points fit, and the loop stops at the first direction
        // that fails, so a refused grid reports a single error here.
        bool knotsFit = pointsFit;
        for (int d = 0; d < 2 && knotsFit; ++d) {
            const long long expected = FbxNurbsGrid::KnotCountFor(type[d], order[d], count[d]);
            const int fileCount = ValueCount(c, d == 0 ? "KnotVectorU" : "KnotVectorV");
            // An order too large for any knot vector counts no knots.
            if ((expected == 0 && count[d] > 0) || !KnotsFit(expected, fileCount, count[d], pRules.mKnotsAtLeast)) {
                Fail(pStatus, kKnotErrors[d]);
                ok = false;
                knotsFit = false;
            }
        }
        // Remembered so that the multiplicity and knot steps below stay quiet about a grid that
        // was refused already.
        refused = !pointsFit || !knotsFit;
        if (!refused) {
            pSurface.InitControlPoints(count[0], type[0], count[1], type[1]);
            std::vector<double> values;
            // The copy stands to the left of the old result in the expression, so it runs even
            // after an earlier error, and that error still keeps the result false.
            if (points > 0 && NextValues(c, "Points", values) && values.size() == size_t(points) * 4)
                ok = CopyWeightedPoints(pSurface, values.data(), static_cast<int>(points), pStatus,
                                        pRules.mWeightError) &&
                     ok;
        }
    }

    ReadMultiplicities(c, pSurface, refused, pStatus, ok);

    // Knot vectors belong to a grid: without one they are refused (a grid
    // refused already has said why).
    const char* knotFields[2] = {"KnotVectorU", "KnotVectorV"};
    // Taken after InitControlPoints, so that counts and arrays describe the grid as it is now.
    const int knotCounts[2] = {pSurface.KnotCountU(), pSurface.KnotCountV()};
    double* knotArrays[2] = {pSurface.KnotVectorU(), pSurface.KnotVectorV()};
    const bool sized = pSurface.GetControlPointsCount() > 0;
    for (int d = 0; d < 2; ++d) {
        std::vector<double> values;
        if (!NextValues(c, knotFields[d], values)) continue;
        const int taken = static_cast<int>(values.size());
        // If the grid wants 9 knots and the file has 11, the "at least" rule copies the first 9
        // and drops the rest; without that rule the 11 are refused.
        const bool fits = sized && (pRules.mKnotsAtLeast ? taken >= knotCounts[d] : taken == knotCounts[d]);
        if (fits) {
            std::copy(values.begin(), values.begin() + knotCounts[d], knotArrays[d]);
        } else if (!refused && (sized || taken > 0)) {
            // An empty knot field on a surface without a grid does not get here; one that holds
            // numbers does.
            Fail(pStatus, kKnotErrors[d]);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

// This overload and the next give callers a way into the template, which is local to this source.
// Only this one reads multiplicities.
bool ReadSurfaceBody(FbxFieldContainer& c, FbxStatus& pStatus, FbxNurbs& pSurface, const SurfaceRules& pRules) {
    return ReadBody(c, pStatus, pSurface, pRules);
}

bool ReadSurfaceBody(FbxFieldContainer& c, FbxStatus& pStatus, FbxNurbsSurface& pSurface, const SurfaceRules& pRules) {
    return ReadBody(c, pStatus, pSurface, pRules);
}

// The position in the list is the type code itself, so the words must stay in the order of the
// patch type values. Any other word means linear.
int PatchTypeFromWord(const char* pWord) {
    static constexpr const char* kWords[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    for (int code = 0; code < 4; ++code)
        if (EqualsNoCase(pWord, kWords[code])) return code;
    return FbxPatch::eLinear;
}

bool ReadPatchBody(FbxFieldContainer& c, FbxStatus& pStatus, FbxPatch& pPatch) {
    bool ok = true;
    c.ReadIntField("PatchVersion", 100);
    int type[2] = {FbxPatch::eLinear, FbxPatch::eLinear};
    if (FbxFieldReadScope patchTypeField{c, "PatchType"}) {
        type[0] = PatchTypeFromWord(c.NextString());
        type[1] = PatchTypeFromWord(c.NextString());
    }
    if (FbxFieldReadScope dimensionsField{c, "Dimensions"}) {
        int count[2] = {0, 0};
        count[0] = c.NextInt();
        count[1] = c.NextInt();
        dimensionsField.Close();
        // Sized only when "Points" holds a point for every control point.
        const long long points =
            count[0] >= 0 && count[1] >= 0 ? static_cast<long long>(count[0]) * count[1] : -1;
        // Three numbers make a point here: a 4 by 4 patch has 16 points and needs 48 values.
        // Unlike the surfaces above, a patch accepts more than it needs.
        if (points < 0 || points * 3 > std::max(ValueCount(c, "Points"), 0)) {
            Fail(pStatus, kControlPointError);
            ok = false;
        } else {
            pPatch.InitControlPoints(count[0], static_cast<FbxPatch::EType>(type[0]), count[1],
                                     static_cast<FbxPatch::EType>(type[1]));
        }
    }
    ReadPatchDisplayFields(c, pPatch);
    const int pointCount = pPatch.GetControlPointsCount();
    std::vector<double> values;
    // The division rounds down, so 50 values still serve 16 points and the last two are ignored.
    // The file holds no weights for a patch, so each point gets 1.
    if (pointCount > 0 && NextValues(c, "Points", values) && values.size() / 3 >= size_t(pointCount)) {
        FbxVector4* target = pPatch.GetControlPoints();
        for (int i = 0; i < pointCount; ++i) target[i] = FbxVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0);
    }
    return ok;
}

bool ReadCurveHead(FbxFieldContainer& c, FbxStatus& pStatus, FbxNurbsCurve& pCurve, int& pType) {
    if (FbxFieldReadScope orderField{c, "Order"}) {
        pCurve.SetOrder(c.NextInt());
    }
    // An unknown word makes the result false but the dimension is still read. pType then keeps
    // what the caller put in it, as it does when "Form" is absent, which is no error.
    bool formValid = true;
    if (FbxFieldReadScope formField{c, "Form"}) {
        const char* word = c.NextString();
        if (EqualsNoCase(word, "Open")) pType = FbxNurbsCurve::eOpen;
        else if (EqualsNoCase(word, "Closed")) pType = FbxNurbsCurve::eClosed;
        else if (EqualsNoCase(word, "Periodic")) pType = FbxNurbsCurve::ePeriodic;
        else {
            Fail(pStatus, "Type of nurbs curve unknown (invalid data)");
            formValid = false;
        }
    }
    if (FbxFieldReadScope dimensionField{c, "Dimension"}) {
        pCurve.SetDimension(static_cast<FbxNurbsCurve::EDimension>(c.NextInt()));
    }
    // The kit tells a rational curve by its weights.
    c.ReadIntField("Rational", 0);
    return formValid;
}

}  // namespace FbxNurbFields

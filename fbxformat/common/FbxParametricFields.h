// Field readers shared by the FBX 6 and FBX 7 readers of NURBS surfaces,
// patches and curves, whose blocks have the same fields in both. Counts
// that size kit arrays come from the file: each is checked against the
// field that is to fill the array before anything is allocated.
#pragma once

#include <algorithm>
#include <type_traits>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxStatus.h"
#include "kit/core/FbxString.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxPatch.h"

namespace FbxParametricFields {

constexpr const char* kControlPointError = "Control point definition error (wrong number of data)";
constexpr const char* kWeightError = "Weight must be greater than 0 (invalid data)";
constexpr double kSmallestWeight = 1e-5;

inline void Fail(FbxStatus& pStatus, const char* pText) { pStatus.SetCode(FbxStatus::eFailure, pText); }

inline bool EqualsNoCase(const char* pA, const char* pB) { return FbxString(pA).CompareNoCase(pB) == 0; }

// A surface's (patch's or nurbs surface's) "SurfaceDisplay" mode and steps
// and its "Step" pair, each field kept as it is when absent.
template <class Surface>
void ReadSurfaceDisplaySteps(FbxFieldContainer& c, Surface& pSurface) {
    if (FbxFieldReadScope surfaceDisplayField{c, "SurfaceDisplay"}) {
        pSurface.SetSurfaceDisplayMode(c.NextInt());
        const int u = c.NextInt();
        pSurface.SetStepUV(u, c.NextInt());
    }
    if (FbxFieldReadScope stepField{c, "Step"}) {
        const int u = c.NextInt();
        pSurface.SetStepUV(u, c.NextInt());
    }
}

// A patch's display mode, steps and closed and capped flags, each field
// kept as it is when absent.
inline void ReadPatchDisplayFields(FbxFieldContainer& c, FbxPatch& pPatch) {
    ReadSurfaceDisplaySteps(c, pPatch);
    struct Flags {
        const char* mName;
        void (FbxPatch::*mSet)(bool, bool);
    };
    static constexpr Flags kFlags[] = {
        {"Closed", &FbxPatch::SetClosedUV}, {"UCapped", &FbxPatch::SetCappedU}, {"VCapped", &FbxPatch::SetCappedV}};
    for (const Flags& flags : kFlags) {
        const FbxFieldReadScope field(c, flags.mName);
        if (!field) continue;
        const bool first = c.NextInt() != 0;
        (pPatch.*flags.mSet)(first, c.NextInt() != 0);
    }
}

// The values of a field of two integers (both kept when the field is absent).
inline void ReadIntPair(FbxFieldContainer& c, const char* pName, int& pFirst, int& pSecond) {
    FbxFieldReadScope field(c, pName);
    if (!field) return;
    pFirst = c.NextInt();
    pSecond = c.NextInt();
}

// How many values a field of plain value lists holds; -1 when the field
// is absent.
inline int ValueCount(FbxFieldContainer& c, const char* pName) {
    const FbxFieldReadScope field(c, pName, 0);
    if (!field) return -1;
    const int count = c.GetValueCount();
    return count;
}

// The values of such a field (its first occurrence); false when it is
// absent.
template <class T>
bool NextValues(FbxFieldContainer& c, const char* pName, std::vector<T>& pValues) {
    pValues.clear();
    const FbxFieldReadScope field(c, pName, 0);
    if (!field) return false;
    const int count = c.GetValueCount();
    pValues.resize(static_cast<size_t>(std::max(count, 0)));
    for (T& value : pValues) {
        if constexpr (std::is_same_v<T, int>) value = c.NextInt();
        else value = c.NextDouble();
    }
    return true;
}

// How many doubles an array field holds; -1 when the field is absent. The
// field is found again, for its values, through its first occurrence.
inline int DoubleArrayCount(FbxFieldContainer& c, const char* pName) {
    const FbxFieldReadScope field(c, pName, 0);
    if (!field) return -1;
    int count = 0;
    c.NextDoubleArray(&count);
    return count;
}

// Knot count a direction is sure to need, for a check made before sizing:
// a knot vector the file does not hold (pFileCount -1) is only sized when
// it stays within what any well-formed surface or curve of that many points
// needs. pAtLeast takes a file vector with more values than needed.
inline bool KnotsFit(long long pExpected, int pFileCount, long long pPointCount, bool pAtLeast = false) {
    if (pFileCount >= 0) return pAtLeast ? pExpected <= pFileCount : pExpected == pFileCount;
    return pExpected <= 3 * pPointCount + 8;
}

// Whether a weight passes: above the smallest (NaN does not).
inline bool WeightValid(double pWeight) { return pWeight > kSmallestWeight; }

// Copies four doubles per point into the control points; every point with a
// weight not above the smallest fails the read with pWeightError (the point
// is kept as read).
inline bool CopyWeightedPoints(FbxGeometryBase& pGeometry, const double* pValues, int pPointCount,
                               FbxStatus& pStatus, const char* pWeightError = kWeightError) {
    bool ok = true;
    FbxVector4* points = pGeometry.GetControlPoints();
    for (int i = 0; i < pPointCount; ++i) {
        const double* v = pValues + 4 * static_cast<size_t>(i);
        points[i] = FbxVector4(v[0], v[1], v[2], v[3]);
        if (!WeightValid(v[3])) {
            Fail(pStatus, pWeightError);
            ok = false;
        }
    }
    return ok;
}

}  // namespace FbxParametricFields

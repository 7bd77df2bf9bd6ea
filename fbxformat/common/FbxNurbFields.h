// The bodies of the older NURBS surface blocks ("Nurb", "NurbsSurface") and
// of "Patch" blocks, read alike by the FBX 6 and FBX 5 readers: everything
// up to the layers, links and shapes that each reader reads its own way.
//
// A block's counts size kit arrays: "Dimensions" and the orders are checked
// against the fields that are to fill the arrays before anything is sized,
// so a hostile count costs an error, never memory.
#pragma once

#include "kit/core/FbxStatus.h"

class FbxFieldContainer;
class FbxNurbs;
class FbxNurbsCurve;
class FbxNurbsSurface;
class FbxPatch;

namespace FbxNurbFields {

// Where the readers and the two surface classes differ.
struct SurfaceRules {
    const char* mVersionField;
    const char* mOrderField;
    const char* mWeightError;
    // Knot vectors longer than needed are taken (the extra values left).
    bool mKnotsAtLeast;
    // "Closed" means closed only from this version on (periodic below); 0
    // when it always does.
    int mClosedFromVersion;
    // What a "Form" word that is none of the three sets.
    FbxStatus::EStatusCode mUnknownFormCode;
    const char* mUnknownFormError;
};

// False when the block holds an error (the status says which); the fields
// are read on after each.
bool ReadSurfaceBody(FbxFieldContainer& c, FbxStatus& pStatus, FbxNurbs& pSurface, const SurfaceRules& pRules);
bool ReadSurfaceBody(FbxFieldContainer& c, FbxStatus& pStatus, FbxNurbsSurface& pSurface, const SurfaceRules& pRules);

// The patch type of a word: "Bezier", "BezierQuadric", "Cardinal",
// "BSpline" in any letter case, linear for any other.
int PatchTypeFromWord(const char* pWord);
// Version, types, dimensions, display fields and points; false when
// "Points" cannot fill the dimensions (nothing sized then).
bool ReadPatchBody(FbxFieldContainer& c, FbxStatus& pStatus, FbxPatch& pPatch);

// A NURBS curve block's "Order", "Form", "Dimension" and "Rational", read
// alike by the FBX 6 and FBX 7 readers: order and dimension set when
// there, pType the form's curve type (as given without "Form"); false, the
// status saying why, for a form word that is none of the three.
bool ReadCurveHead(FbxFieldContainer& c, FbxStatus& pStatus, FbxNurbsCurve& pCurve, int& pType);

}  // namespace FbxNurbFields

// Matrix, quaternion and 4x4 storage exports.
#include <bit>

#include "binding/Frame.h"
#include "kit/math/FbxAMatrix.h"
#include "kit/math/FbxMatrix.h"
#include "kit/math/FbxQuaternion.h"

using namespace vx;

namespace {

using Vec = Pod<FbxVector4>;
using RVec = RPod<FbxVector4>;
using Int = In<int32_t>;
using Real = In<double>;
using AM = This<FbxAMatrix>;
using M = This<FbxMatrix>;
using Q = This<FbxQuaternion>;
using D44 = This<FbxDouble4x4>;
using RefQ = CRef<FbxQuaternion>;

// Rows, columns and components the host names without a range test; one
// outside the storage reads as zeros and writes nothing.
bool InRange(int32_t pIndex) { return pIndex >= 0 && pIndex < 4; }

// Taking the 4x4 storage type lets one helper serve both matrix classes. The tests come before the
// indexing and short-circuit, so m is touched only when both indices pass: (3, 3) reads the last
// element, while (4, 0) and (0, -1) give 0.0.
double Element(const FbxDouble4x4& m, int32_t pRow, int32_t pColumn) {
    return InRange(pRow) && InRange(pColumn) ? m[pRow][pColumn] : 0.0;
}
// Only FbxMatrix exports an element write. FbxAMatrix offers reads through Element but is changed
// through its translation, rotation, scaling and identity setters instead.
void SetElement(FbxDouble4x4& m, int32_t pRow, int32_t pColumn, double pValue) {
    if (InRange(pRow) && InRange(pColumn)) m[pRow][pColumn] = pValue;
}
// Row returns the storage's own row type for FbxDouble4x4, while RowVector returns the vector type
// that the matrix exports use.
FbxDouble4 Row(const FbxDouble4x4& m, int32_t pRow) { return InRange(pRow) ? m[pRow] : FbxDouble4(); }
FbxVector4 RowVector(const FbxDouble4x4& m, int32_t pRow) {
    // All four zeros are written out, so w is 0 as well and nothing depends on what a default
    // vector holds.
    return InRange(pRow) ? FbxVector4(m[pRow]) : FbxVector4(0.0, 0.0, 0.0, 0.0);
}
FbxVector4 ColumnVector(const FbxDouble4x4& m, int32_t pColumn) {
    if (!InRange(pColumn)) return FbxVector4(0.0, 0.0, 0.0, 0.0);
    // Storage is indexed row first, so a column is gathered from one element of each row. Column
    // 1, for instance, becomes (m[0][1], m[1][1], m[2][1], m[3][1]). The result is a copy;
    // changing it leaves the matrix alone.
    return {m[0][pColumn], m[1][pColumn], m[2][pColumn], m[3][pColumn]};
}
void SetRow(FbxDouble4x4& m, int32_t pRow, const FbxDouble4& pValue) {
    // The whole row is replaced in one assignment, w included, or nothing is written at all.
    if (InRange(pRow)) m[pRow] = pValue;
}
void SetColumn(FbxDouble4x4& m, int32_t pColumn, const FbxVector4& pValue) {
    if (!InRange(pColumn)) return;
    // A column is not contiguous in storage, so it is written element by element. With column 2
    // and the value (1, 2, 3, 4), m[0][2] becomes 1 and m[3][2] becomes 4. The single test above
    // covers all four writes, because row stays within 0 to 3.
    for (int row = 0; row < 4; ++row) m[row][pColumn] = pValue[row];
}
// The two component helpers stand behind the exports named GetAtUnchecked and SetAtUnchecked.
// Despite those names the index is tested here, so index 4 reads as 0.0 and a write to it is
// dropped.
double Component(const FbxQuaternion& q, int32_t pIndex) { return InRange(pIndex) ? q[pIndex] : 0.0; }
void SetComponent(FbxQuaternion& q, int32_t pIndex, double pValue) {
    if (InRange(pIndex)) q[pIndex] = pValue;
}

// The host's hash of a matrix: the sixteen bit patterns in storage order,
// each folded in after a 5-bit rotation.
int32_t HashDoubleArray(const FbxDouble4x4& m) {
    // Starting from zero makes the first step plain: rotating zero leaves zero, so h simply
    // becomes the bits of m[0][0].
    uint64_t h = 0;
    // Rotating before each XOR makes position count; with XOR alone, any reordering of the same
    // sixteen values would hash alike. By the end m[0][0] has been rotated 15 times by 5, which is
    // 75 or 11 modulo 64, and m[3][3] not at all. The sixteen net rotations are all different.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) h = std::rotl(h, 5) ^ std::bit_cast<uint64_t>(m[row][col]);
    // The upper half is mixed into the lower before the cut to 32 bits, otherwise it would be
    // lost. With m[0][0] = 1.0 and zeros elsewhere, h is 0x80000000000001FF and the fold gives
    // 0x800001FF, a negative int32_t. Negative results are normal here.
    return static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
}
// The same scheme with a 16-bit step: the four components end up rotated by 48, 32, 16 and 0 bits,
// so each starts at a different 16-bit word.
int32_t HashQuaternion(const FbxQuaternion& q) {
    uint64_t h = 0;
    for (int i = 0; i < 4; ++i) h = std::rotl(h, 16) ^ std::bit_cast<uint64_t>(q[i]);
    // Two quaternions with the same values in another order show the effect: (0, 0, 0, 1) folds to
    // 0x3FF00000, while (1, 0, 0, 0) folds to 0x3FF0.
    return static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
}

// Supplies the fourth component for the three-number constructor export. The three-number Set
// export passes the same 1.0, and the two should stay in step.
FbxQuaternion WithUnitW(double pX, double pY, double pZ) { return FbxQuaternion(pX, pY, pZ, 1.0); }

}  // namespace

// ------------------------------------------------------------ FbxAMatrix

VX_EXPORT(FbxAMatrix_Get, R<double>, Element(*a0, a1, a2), AM, Int, Int);
VX_EXPORT(FbxAMatrix_GetRow, RVec, RowVector(*a0, a1), AM, Int);
VX_EXPORT(FbxAMatrix_GetColumn, RVec, ColumnVector(*a0, a1), AM, Int);
VX_EXPORT(FbxAMatrix_GetT, RVec, a0->GetT(), AM);
VX_EXPORT(FbxAMatrix_GetR, RVec, a0->GetR(), AM);
VX_EXPORT(FbxAMatrix_GetS, RVec, a0->GetS(), AM);
// Quaternions and matrices come back through RCopy, the policy the new_ exports also use. Such a
// result is an object of its own, which the host releases with the delete export of its class;
// later changes to this matrix do not reach it.
VX_EXPORT(FbxAMatrix_GetQ, RCopy<FbxQuaternion>, a0->GetQ(), AM);
VX_EXPORT(FbxAMatrix_SetT, RVoid, a0->SetT(a1), AM, Vec);
VX_EXPORT(FbxAMatrix_SetR, RVoid, a0->SetR(a1), AM, Vec);
VX_EXPORT(FbxAMatrix_SetS, RVoid, a0->SetS(a1), AM, Vec);
VX_EXPORT(FbxAMatrix_SetQ, RVoid, a0->SetQ(a1), AM, RefQ);
// Translation, rotation and scaling keep this order in the TRS and TQS calls and in the
// constructors; the TQS forms only swap the middle vector for a quaternion.
VX_EXPORT(FbxAMatrix_SetTRS, RVoid, a0->SetTRS(a1, a2, a3), AM, Vec, Vec, Vec);
VX_EXPORT(FbxAMatrix_SetTQS, RVoid, a0->SetTQS(a1, a2, a3), AM, Vec, RefQ, Vec);
VX_EXPORT(FbxAMatrix_SetIdentity, RVoid, a0->SetIdentity(), AM);
VX_EXPORT(FbxAMatrix_IsIdentity__SWIG_0, RBool, a0->IsIdentity(a1), AM, Real);
// The overload without a tolerance fixes it at 1e-6. The short quaternion Compare uses the same
// figure.
VX_EXPORT(FbxAMatrix_IsIdentity__SWIG_1, RBool, a0->IsIdentity(1e-6), AM);
VX_EXPORT(FbxAMatrix_MultT, RVec, a0->MultT(a1), AM, Vec);
VX_EXPORT(FbxAMatrix_MultR, RVec, a0->MultR(a1), AM, Vec);
VX_EXPORT(FbxAMatrix_MultS, RVec, a0->MultS(a1), AM, Vec);
VX_EXPORT(FbxAMatrix_MultQ, RCopy<FbxQuaternion>, a0->MultQ(a1), AM, RefQ);
VX_EXPORT(FbxAMatrix_Inverse, RCopy<FbxAMatrix>, a0->Inverse(), AM);
VX_EXPORT(FbxAMatrix_Transpose, RCopy<FbxAMatrix>, a0->Transpose(), AM);
VX_EXPORT(FbxAMatrix_Slerp, RCopy<FbxAMatrix>, a0->Slerp(a1, a2), AM, CRef<FbxAMatrix>, Real);
// The receiver is the left operand and the argument the right one. Matrix products depend on
// order, so swapping them would change the result.
VX_EXPORT(FbxAMatrix_operator_Mul, RCopy<FbxAMatrix>, *a0 * a1, AM, CRef<FbxAMatrix>);
// The expression is the same text as in the product above; the Real policy makes a1 a double, and
// that selects scaling by a number.
VX_EXPORT(FbxAMatrix_operator_Scale, RCopy<FbxAMatrix>, *a0 * a1, AM, Real);
VX_EXPORT(FbxAMatrix_operator_InvScale, RCopy<FbxAMatrix>, *a0 / a1, AM, Real);
VX_EXPORT(FbxAMatrix_operator_Negate, RCopy<FbxAMatrix>, -*a0, AM);
VX_EXPORT(FbxAMatrix__equals, RBool, *a0 == a1, AM, CRef<FbxAMatrix>);
// The hash reads only the sixteen stored values, so an FbxAMatrix and an FbxMatrix holding
// identical bits get the same code.
VX_EXPORT(FbxAMatrix_GetHashCode, R<int32_t>, HashDoubleArray(*a0), AM);
VX_EXPORT(new_FbxAMatrix__SWIG_0, RCopy<FbxAMatrix>, FbxAMatrix());
// The expression is just the argument, since the RCopy policy itself makes the new object.
VX_EXPORT(new_FbxAMatrix__SWIG_1, RCopy<FbxAMatrix>, a0, CRef<FbxAMatrix>);
VX_EXPORT(new_FbxAMatrix__SWIG_2, RCopy<FbxAMatrix>, FbxAMatrix(a0, a1, a2), Vec, Vec, Vec);
VX_EXPORT(delete_FbxAMatrix, RVoid, delete a0, AM);

// ------------------------------------------------------------- FbxMatrix

VX_EXPORT(FbxMatrix_Get, R<double>, Element(*a0, a1, a2), M, Int, Int);
// Arguments run row, column, value, and an index outside 0 to 3 turns the call into a silent
// no-op.
VX_EXPORT(FbxMatrix_Set, RVoid, SetElement(*a0, a1, a2, a3), M, Int, Int, Real);
VX_EXPORT(FbxMatrix_GetRow, RVec, RowVector(*a0, a1), M, Int);
VX_EXPORT(FbxMatrix_GetColumn, RVec, ColumnVector(*a0, a1), M, Int);
VX_EXPORT(FbxMatrix_SetRow, RVoid, SetRow(*a0, a1, a2), M, Int, Vec);
VX_EXPORT(FbxMatrix_SetColumn, RVoid, SetColumn(*a0, a1, a2), M, Int, Vec);
VX_EXPORT(FbxMatrix_SetTRS, RVoid, a0->SetTRS(a1, a2, a3), M, Vec, Vec, Vec);
VX_EXPORT(FbxMatrix_SetTQS, RVoid, a0->SetTQS(a1, a2, a3), M, Vec, RefQ, Vec);
VX_EXPORT(FbxMatrix_SetIdentity, RVoid, a0->SetIdentity(), M);
// This and the next three exports have identical signatures and differ only in the method called.
// A mix-up between them would still compile, so name and call must be compared by eye.
VX_EXPORT(FbxMatrix_SetLookAtLH, RVoid, a0->SetLookAtLH(a1, a2, a3), M, Vec, Vec, Vec);
VX_EXPORT(FbxMatrix_SetLookAtRH, RVoid, a0->SetLookAtRH(a1, a2, a3), M, Vec, Vec, Vec);
VX_EXPORT(FbxMatrix_SetLookToLH, RVoid, a0->SetLookToLH(a1, a2, a3), M, Vec, Vec, Vec);
VX_EXPORT(FbxMatrix_SetLookToRH, RVoid, a0->SetLookToRH(a1, a2, a3), M, Vec, Vec, Vec);
VX_EXPORT(FbxMatrix_MultNormalize, RVec, a0->MultNormalize(a1), M, Vec);
VX_EXPORT(FbxMatrix_Inverse, RCopy<FbxMatrix>, a0->Inverse(), M);
VX_EXPORT(FbxMatrix_Transpose, RCopy<FbxMatrix>, a0->Transpose(), M);
VX_EXPORT(FbxMatrix_operator_Add, RCopy<FbxMatrix>, *a0 + a1, M, CRef<FbxMatrix>);
VX_EXPORT(FbxMatrix_operator_Sub, RCopy<FbxMatrix>, *a0 - a1, M, CRef<FbxMatrix>);
VX_EXPORT(FbxMatrix_operator_Mul, RCopy<FbxMatrix>, *a0 * a1, M, CRef<FbxMatrix>);
VX_EXPORT(FbxMatrix_operator_Negate, RCopy<FbxMatrix>, -*a0, M);
VX_EXPORT(FbxMatrix__equals, RBool, *a0 == a1, M, CRef<FbxMatrix>);
VX_EXPORT(FbxMatrix_GetHashCode, R<int32_t>, HashDoubleArray(*a0), M);
VX_EXPORT(new_FbxMatrix__SWIG_0, RCopy<FbxMatrix>, FbxMatrix());
VX_EXPORT(new_FbxMatrix__SWIG_1, RCopy<FbxMatrix>, a0, CRef<FbxMatrix>);
VX_EXPORT(new_FbxMatrix__SWIG_2, RCopy<FbxMatrix>, FbxMatrix(a0), CRef<FbxAMatrix>);
VX_EXPORT(new_FbxMatrix__SWIG_3, RCopy<FbxMatrix>, FbxMatrix(a0, a1, a2), Vec, Vec, Vec);
// The constructor text matches SWIG_3; the quaternion policy in the middle picks the other
// overload.
VX_EXPORT(new_FbxMatrix__SWIG_4, RCopy<FbxMatrix>, FbxMatrix(a0, a1, a2), Vec, RefQ, Vec);
// The sixteen policies must match a0 to a15 one for one, and the numbers reach the constructor in
// exactly the order the host passes them.
VX_EXPORT(new_FbxMatrix__SWIG_5, RCopy<FbxMatrix>,
          FbxMatrix(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15), Real, Real, Real, Real, Real, Real,
          Real, Real, Real, Real, Real, Real, Real, Real, Real, Real);
VX_EXPORT(delete_FbxMatrix, RVoid, delete a0, M);

// The decomposition writes through the host's out addresses; a null one is
// skipped. A null quaternion is reported after the translation is zeroed.
namespace {
using OutVec = PodOf<FbxVector4>;
// The null test sits here so that callers can pass the host's addresses straight through. The
// value is converted to the plain layout before it is written.
void Store(OutVec* pOut, const FbxVector4& pValue) {
    if (pOut) *pOut = RVec::Convert(pValue);
}
// The type of pR selects the GetElements overload, quaternion or vector, so both exports share
// this body. The rotation is written directly into pR and never passes through Store, which leaves
// its null handling to the caller.
template <class Rotation>
void StoreElements(const FbxMatrix& m, OutVec* pT, Rotation& pR, OutVec* pSh, OutVec* pS, double* pSign) {
    // GetElements always receives real locals, whichever outputs the host left out. Results are
    // copied out only after the whole decomposition has run.
    FbxVector4 t, sh, s;
    double sign;
    m.GetElements(t, pR, sh, s, sign);
    Store(pT, t);
    Store(pSh, sh);
    Store(pS, s);
    if (pSign) *pSign = sign;
}
}  // namespace

extern "C" VX_API void VX_FULLNAME(FbxMatrix_GetElements__SWIG_0)(FbxMatrix* pThis, OutVec* pTranslation,
                                                                  FbxQuaternion* pRotation, OutVec* pShearing,
                                                                  OutVec* pScaling, double* pSign) {
    // A failed check on the matrix returns before any output is touched, so the host's variables
    // keep their old contents.
    if (!M::Check(pThis)) return;
    // The rotation is passed on as a reference, so a null must be caught before it is dereferenced
    // below. On this path shearing, scaling and sign are left as they were.
    if (!pRotation) {
        Store(pTranslation, FbxVector4(0.0, 0.0, 0.0, 0.0));
        NullArgument("FbxQuaternion & type is null", nullptr);
        return;
    }
    // The host's own quaternion object is overwritten in place; no new one is created.
    StoreElements(*pThis, pTranslation, *pRotation, pShearing, pScaling, pSign);
}

extern "C" VX_API void VX_FULLNAME(FbxMatrix_GetElements__SWIG_1)(FbxMatrix* pThis, OutVec* pTranslation,
                                                                  OutVec* pRotation, OutVec* pShearing, OutVec* pScaling,
                                                                  double* pSign) {
    if (!M::Check(pThis)) return;
    // A local receives the angles because the host's rotation is a plain struct that may be null.
    // Here a missing rotation is merely skipped and raises no report, unlike in the quaternion
    // version.
    FbxVector4 rotation;
    StoreElements(*pThis, pTranslation, rotation, pShearing, pScaling, pSign);
    Store(pRotation, rotation);
}

// ---------------------------------------------------------- FbxQuaternion

VX_EXPORT(FbxQuaternion_Set__SWIG_0, RVoid, a0->Set(a1, a2, a3, a4), Q, Real, Real, Real, Real);
VX_EXPORT(FbxQuaternion_Set__SWIG_1, RVoid, a0->Set(a1, a2, a3, 1.0), Q, Real, Real, Real);
VX_EXPORT(FbxQuaternion_GetAtUnchecked, R<double>, Component(*a0, a1), Q, Int);
VX_EXPORT(FbxQuaternion_SetAtUnchecked, RVoid, SetComponent(*a0, a1, a2), Q, Int, Real);
VX_EXPORT(FbxQuaternion_SetAxisAngle, RVoid, a0->SetAxisAngle(a1, a2), Q, Vec, Real);
VX_EXPORT(FbxQuaternion_ComposeSphericalXYZ, RVoid, a0->ComposeSphericalXYZ(a1), Q, Vec);
VX_EXPORT(FbxQuaternion_DecomposeSphericalXYZ, RVec, a0->DecomposeSphericalXYZ(), Q);
// Conjugate, Inverse and Normalize return nothing and act on the quaternion itself, whereas the
// matrix Inverse and Transpose exports hand back a new object.
VX_EXPORT(FbxQuaternion_Conjugate, RVoid, a0->Conjugate(), Q);
VX_EXPORT(FbxQuaternion_Inverse, RVoid, a0->Inverse(), Q);
VX_EXPORT(FbxQuaternion_Normalize, RVoid, a0->Normalize(), Q);
VX_EXPORT(FbxQuaternion_Length, R<double>, a0->Length(), Q);
VX_EXPORT(FbxQuaternion_DotProduct, R<double>, a0->DotProduct(a1), Q, RefQ);
VX_EXPORT(FbxQuaternion_Product, RCopy<FbxQuaternion>, a0->Product(a1), Q, RefQ);
VX_EXPORT(FbxQuaternion_Slerp, RCopy<FbxQuaternion>, a0->Slerp(a1, a2), Q, RefQ, Real);
// The integer from Compare is passed on unchanged rather than turned into a bool, unlike the
// result of the equals export.
VX_EXPORT(FbxQuaternion_Compare__SWIG_0, R<int32_t>, a0->Compare(a1, a2), Q, RefQ, Real);
VX_EXPORT(FbxQuaternion_Compare__SWIG_1, R<int32_t>, a0->Compare(a1, 1e-6), Q, RefQ);
// For the four arithmetic operators SWIG_0 takes a number and SWIG_1 a quaternion. The expressions
// are identical in text, so the last policy alone decides which operator runs.
VX_EXPORT(FbxQuaternion_operator_Add__SWIG_0, RCopy<FbxQuaternion>, *a0 + a1, Q, Real);
VX_EXPORT(FbxQuaternion_operator_Sub__SWIG_0, RCopy<FbxQuaternion>, *a0 - a1, Q, Real);
VX_EXPORT(FbxQuaternion_operator_Mul__SWIG_0, RCopy<FbxQuaternion>, *a0 * a1, Q, Real);
VX_EXPORT(FbxQuaternion_operator_Div__SWIG_0, RCopy<FbxQuaternion>, *a0 / a1, Q, Real);
VX_EXPORT(FbxQuaternion_operator_Add__SWIG_1, RCopy<FbxQuaternion>, *a0 + a1, Q, RefQ);
VX_EXPORT(FbxQuaternion_operator_Sub__SWIG_1, RCopy<FbxQuaternion>, *a0 - a1, Q, RefQ);
// The receiver is the left factor, and quaternion products depend on order.
VX_EXPORT(FbxQuaternion_operator_Mul__SWIG_1, RCopy<FbxQuaternion>, *a0 * a1, Q, RefQ);
VX_EXPORT(FbxQuaternion_operator_Div__SWIG_1, RCopy<FbxQuaternion>, *a0 / a1, Q, RefQ);
VX_EXPORT(FbxQuaternion_operator_Negate, RCopy<FbxQuaternion>, -*a0, Q);
VX_EXPORT(FbxQuaternion__equals, RBool, *a0 == a1, Q, RefQ);
VX_EXPORT(FbxQuaternion_GetHashCode, R<int32_t>, HashQuaternion(*a0), Q);
VX_EXPORT(new_FbxQuaternion__SWIG_0, RCopy<FbxQuaternion>, FbxQuaternion());
VX_EXPORT(new_FbxQuaternion__SWIG_1, RCopy<FbxQuaternion>, a0, RefQ);
VX_EXPORT(new_FbxQuaternion__SWIG_2, RCopy<FbxQuaternion>, FbxQuaternion(a0, a1, a2, a3), Real, Real, Real, Real);
VX_EXPORT(new_FbxQuaternion__SWIG_3, RCopy<FbxQuaternion>, WithUnitW(a0, a1, a2), Real, Real, Real);
VX_EXPORT(new_FbxQuaternion__SWIG_4, RCopy<FbxQuaternion>, FbxQuaternion(a0, a1), Vec, Real);
VX_EXPORT(delete_FbxQuaternion, RVoid, delete a0, Q);

// ---------------------------------------------------------- FbxDouble4x4

VX_EXPORT(FbxDouble4x4__get, RPod<FbxDouble4>, Row(*a0, a1), D44, Int);
// Rows cross as FbxDouble4 here, not as the vector type used by the matrix classes, but they go
// through the same SetRow and its range test.
VX_EXPORT(FbxDouble4x4__set, RVoid, SetRow(*a0, a1, a2), D44, Int, Pod<FbxDouble4>);
VX_EXPORT(FbxDouble4x4__equals, RBool, *a0 == a1, D44, CRef<FbxDouble4x4>);
VX_EXPORT(new_FbxDouble4x4__SWIG_0, RCopy<FbxDouble4x4>, FbxDouble4x4());
// One row is used four times: (1, 2, 3, 4) gives a matrix whose every row is (1, 2, 3, 4), so
// element [2][0] is 1.
VX_EXPORT(new_FbxDouble4x4__SWIG_1, RCopy<FbxDouble4x4>, FbxDouble4x4(a0, a0, a0, a0), Pod<FbxDouble4>);
// Four separate rows, given from row 0 to row 3.
VX_EXPORT(new_FbxDouble4x4__SWIG_2, RCopy<FbxDouble4x4>, FbxDouble4x4(a0, a1, a2, a3), Pod<FbxDouble4>, Pod<FbxDouble4>,
          Pod<FbxDouble4>, Pod<FbxDouble4>);
VX_EXPORT(new_FbxDouble4x4__SWIG_3, RCopy<FbxDouble4x4>, a0, CRef<FbxDouble4x4>);
VX_EXPORT(delete_FbxDouble4x4, RVoid, delete a0, D44);

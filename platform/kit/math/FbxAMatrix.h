// The kit's affine transform: a 4x4 matrix in the storage FBX files use.
// Row 3 holds the translation and rows 0 to 2 the transformed x, y and z
// axes, so element (r, c) of the storage is element (c, r) of the matrix
// acting on column vectors. A product A * B applies B first, then A; a
// transform built from translation T, Euler rotation R (degrees, XYZ order)
// and scaling S is T * R * S.
#pragma once

#include "kit/math/FbxEuler.h"
#include "kit/math/FbxQuaternion.h"
#include "kit/core/FbxTypes.h"
#include "kit/math/FbxVector4.h"

// Operations both matrix classes share, on the plain storage.
namespace fbxkit::math {
FbxDouble4x4 Identity4x4();
// The product a * b in the kit's sense (b applied first).
FbxDouble4x4 Multiply(const FbxDouble4x4& a, const FbxDouble4x4& b);
FbxDouble4x4 Transposed(const FbxDouble4x4& a);
double Determinant(const FbxDouble4x4& a);
// The inverse, or false when the matrix is singular.
bool Invert(const FbxDouble4x4& a, FbxDouble4x4& pInverse);
// Column-vector product M * v over all four components.
FbxVector4 Transform(const FbxDouble4x4& a, const FbxVector4& v);
Mat3 Linear(const FbxDouble4x4& a);
void SetLinear(FbxDouble4x4& a, const Mat3& pLinear);
}  // namespace fbxkit::math

class FbxAMatrix : public FbxDouble4x4 {
public:
    FbxAMatrix();
    FbxAMatrix(const FbxVector4& pT, const FbxVector4& pR, const FbxVector4& pS);

    double Get(int pY, int pX) const { return mData[pY][pX]; }
    FbxVector4 GetRow(int pY) const { return FbxVector4(mData[pY]); }
    FbxVector4 GetColumn(int pX) const { return {mData[0][pX], mData[1][pX], mData[2][pX], mData[3][pX]}; }
    void SetRow(int pY, const FbxVector4& pRow) { mData[pY] = pRow; }
    void SetColumn(int pX, const FbxVector4& pColumn) {
        for (int y = 0; y < 4; ++y) mData[y][pX] = pColumn[y];
    }

    // Translation, Euler rotation in XYZ order (degrees, each in [-180,
    // 180]), quaternion and scaling; vectors come with w 1. A mirroring
    // matrix reports all three scale factors negated, so that T * R * S
    // rebuilds it.
    FbxVector4 GetT() const;
    FbxVector4 GetR() const;
    FbxQuaternion GetQ() const;
    FbxVector4 GetS() const;

    void SetIdentity();
    // Each replaces its own component and keeps the other two.
    void SetT(const FbxVector4& pT);
    void SetR(const FbxVector4& pR);
    void SetQ(const FbxQuaternion& pQ);
    void SetS(const FbxVector4& pS);
    // Rotation given in another Euler order.
    void SetRO(const FbxVector4& pR, FbxEuler::EOrder pOrder);
    void SetTRS(const FbxVector4& pT, const FbxVector4& pR, const FbxVector4& pS);
    void SetTQS(const FbxVector4& pT, const FbxQuaternion& pQ, const FbxVector4& pS);

    // Scalar product and quotient scale the rotation-scaling part and the
    // translation; negation negates them. The last column stays (0, 0, 0, 1),
    // so the result is still affine.
    FbxAMatrix operator*(double pValue) const;
    FbxAMatrix operator/(double pValue) const;
    FbxAMatrix operator-() const;
    FbxAMatrix operator*(const FbxAMatrix& pOther) const;
    FbxAMatrix& operator*=(const FbxAMatrix& pOther) { return *this = *this * pOther; }
    FbxAMatrix& operator*=(double pValue) { return *this = *this * pValue; }
    FbxAMatrix& operator/=(double pValue) { return *this = *this / pValue; }

    // Point transform of pT (its w included).
    FbxVector4 MultT(const FbxVector4& pT) const;
    // The rotation, quaternion or scaling of this * (transform of the given
    // rotation, quaternion or scaling alone).
    FbxVector4 MultR(const FbxVector4& pR) const;
    FbxQuaternion MultQ(const FbxQuaternion& pQ) const;
    FbxVector4 MultS(const FbxVector4& pS) const;

    // The exact inverse; a singular matrix (a zero scale factor) answers the
    // inverse of its translation, rotation and the non-zero scale factors.
    FbxAMatrix Inverse() const;
    FbxAMatrix Transpose() const;
    // Translation and scaling interpolated linearly, rotation spherically.
    FbxAMatrix Slerp(const FbxAMatrix& pOther, double pWeight) const;

    bool IsIdentity(double pThreshold = FBXKIT_TOLERANCE) const;
    // True when the x, y, z axes form a right-handed frame.
    bool IsRightHand() const;

    // Element-wise, exact.
    bool operator==(const FbxAMatrix& o) const { return FbxDouble4x4::operator==(o); }
    bool operator!=(const FbxAMatrix& o) const { return !(*this == o); }

    // Translation, rotation and signed scaling of this transform.
    void Decompose(FbxVector4& pT, fbxkit::math::Mat3& pRotation, FbxVector4& pS) const;
};

// The kit's general 4x4 matrix, in the same storage and product order as
// FbxAMatrix (row 3 the translation; A * B applies B first). It adds what a
// projective matrix needs: free element access, view matrices, a full
// inverse and the decomposition into translation, rotation, shearing and
// scaling.
#pragma once

#include "kit/math/FbxAMatrix.h"

class FbxMatrix : public FbxDouble4x4 {
public:
    FbxMatrix();
    FbxMatrix(const FbxAMatrix& pOther) : FbxDouble4x4(pOther) {}
    explicit FbxMatrix(const FbxDouble4x4& pOther) : FbxDouble4x4(pOther) {}
    FbxMatrix(const FbxVector4& pT, const FbxVector4& pR, const FbxVector4& pS);
    FbxMatrix(const FbxVector4& pT, const FbxQuaternion& pQ, const FbxVector4& pS);
    // Sixteen elements, row 0 first (pRC is row R, column C).
    FbxMatrix(double p00, double p01, double p02, double p03, double p10, double p11, double p12, double p13, double p20,
              double p21, double p22, double p23, double p30, double p31, double p32, double p33);

    double Get(int pY, int pX) const { return mData[pY][pX]; }
    void Set(int pY, int pX, double pValue) { mData[pY][pX] = pValue; }
    FbxVector4 GetRow(int pY) const { return FbxVector4(mData[pY]); }
    FbxVector4 GetColumn(int pX) const { return {mData[0][pX], mData[1][pX], mData[2][pX], mData[3][pX]}; }
    void SetRow(int pY, const FbxVector4& pRow) { mData[pY] = pRow; }
    void SetColumn(int pX, const FbxVector4& pColumn) {
        for (int y = 0; y < 4; ++y) mData[y][pX] = pColumn[y];
    }

    void SetIdentity();
    void SetTRS(const FbxVector4& pT, const FbxVector4& pR, const FbxVector4& pS);
    void SetTQS(const FbxVector4& pT, const FbxQuaternion& pQ, const FbxVector4& pS);

    // Splits the affine part into T * R * Sh * S: pShearing holds the xy, xz
    // and yz shear factors. When the matrix mirrors, pSign is -1 and
    // the scaling comes out negated so that the product still rebuilds it;
    // otherwise pSign is 1. The projective row is ignored.
    void GetElements(FbxVector4& pTranslation, FbxQuaternion& pRotation, FbxVector4& pShearing, FbxVector4& pScaling,
                     double& pSign) const;
    // The same with the rotation as Euler angles (XYZ order, degrees).
    void GetElements(FbxVector4& pTranslation, FbxVector4& pRotation, FbxVector4& pShearing, FbxVector4& pScaling,
                     double& pSign) const;

    // View matrices (world to camera) of a camera at pEye looking at pCenter
    // or along pDirection, left- or right-handed, with pUp upwards.
    void SetLookAtLH(const FbxVector4& pEye, const FbxVector4& pCenter, const FbxVector4& pUp);
    void SetLookAtRH(const FbxVector4& pEye, const FbxVector4& pCenter, const FbxVector4& pUp);
    void SetLookToLH(const FbxVector4& pEye, const FbxVector4& pDirection, const FbxVector4& pUp);
    void SetLookToRH(const FbxVector4& pEye, const FbxVector4& pDirection, const FbxVector4& pUp);

    // M * v, then divided by the resulting w (w 1) unless that w is 0.
    FbxVector4 MultNormalize(const FbxVector4& pVector) const;

    // The exact inverse; a singular matrix answers the pseudo-inverse of its
    // affine part when it is affine, else the identity.
    FbxMatrix Inverse() const;
    FbxMatrix Transpose() const;

    FbxMatrix operator+(const FbxMatrix& o) const;
    FbxMatrix operator-(const FbxMatrix& o) const;
    FbxMatrix operator*(const FbxMatrix& o) const;
    FbxMatrix operator-() const;
    FbxMatrix& operator+=(const FbxMatrix& o) { return *this = *this + o; }
    FbxMatrix& operator-=(const FbxMatrix& o) { return *this = *this - o; }
    FbxMatrix& operator*=(const FbxMatrix& o) { return *this = *this * o; }

    bool operator==(const FbxMatrix& o) const { return FbxDouble4x4::operator==(o); }
    bool operator!=(const FbxMatrix& o) const { return !(*this == o); }
    bool operator==(const FbxAMatrix& o) const { return FbxDouble4x4::operator==(o); }

    // The affine matrix of the same elements.
    FbxAMatrix ToAMatrix() const;
};

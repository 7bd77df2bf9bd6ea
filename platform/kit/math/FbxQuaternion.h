// The kit's quaternion: components x, y, z, w (w the scalar part), the form in
// which transforms hold and interpolate rotations. Angles are in degrees.
#pragma once

#include "kit/math/FbxVector4.h"

class FbxQuaternion : public FbxDouble4 {
public:
    // The identity rotation.
    FbxQuaternion() : FbxDouble4(0.0, 0.0, 0.0, 1.0) {}
    FbxQuaternion(double pX, double pY, double pZ, double pW = 1.0) : FbxDouble4(pX, pY, pZ, pW) {}
    // The rotation of pDegree degrees about pAxis.
    FbxQuaternion(const FbxVector4& pAxis, double pDegree) { SetAxisAngle(pAxis, pDegree); }

    void Set(double pX, double pY, double pZ, double pW = 1.0) { mData[0] = pX, mData[1] = pY, mData[2] = pZ, mData[3] = pW; }
    double GetAt(int pIndex) const { return mData[pIndex]; }
    void SetAt(int pIndex, double pValue) { mData[pIndex] = pValue; }

    // Component-wise with a scalar.
    FbxQuaternion operator+(double v) const { return {mData[0] + v, mData[1] + v, mData[2] + v, mData[3] + v}; }
    FbxQuaternion operator-(double v) const { return {mData[0] - v, mData[1] - v, mData[2] - v, mData[3] - v}; }
    FbxQuaternion operator*(double v) const { return {mData[0] * v, mData[1] * v, mData[2] * v, mData[3] * v}; }
    FbxQuaternion operator/(double v) const { return {mData[0] / v, mData[1] / v, mData[2] / v, mData[3] / v}; }
    // Sum and difference are component-wise; the product is the quaternion
    // product (this rotation after pOther's) and the quotient multiplies by
    // the other's inverse.
    FbxQuaternion operator+(const FbxQuaternion& o) const { return {mData[0] + o[0], mData[1] + o[1], mData[2] + o[2], mData[3] + o[3]}; }
    FbxQuaternion operator-(const FbxQuaternion& o) const { return {mData[0] - o[0], mData[1] - o[1], mData[2] - o[2], mData[3] - o[3]}; }
    FbxQuaternion operator*(const FbxQuaternion& o) const { return Product(o); }
    FbxQuaternion operator/(const FbxQuaternion& o) const;
    FbxQuaternion operator-() const { return {-mData[0], -mData[1], -mData[2], -mData[3]}; }
    FbxQuaternion& operator+=(const FbxQuaternion& o) { return *this = *this + o; }
    FbxQuaternion& operator-=(const FbxQuaternion& o) { return *this = *this - o; }
    FbxQuaternion& operator*=(const FbxQuaternion& o) { return *this = *this * o; }
    FbxQuaternion& operator/=(const FbxQuaternion& o) { return *this = *this / o; }
    FbxQuaternion& operator*=(double v) { return *this = *this * v; }
    FbxQuaternion& operator/=(double v) { return *this = *this / v; }

    FbxQuaternion Product(const FbxQuaternion& pOther) const;
    double DotProduct(const FbxQuaternion& o) const {
        return mData[0] * o[0] + mData[1] * o[1] + mData[2] * o[2] + mData[3] * o[3];
    }
    double SquareLength() const { return DotProduct(*this); }
    double Length() const;

    // In place. A zero quaternion has no direction and no inverse: Normalize
    // and Inverse leave it as it is.
    void Normalize();
    void Conjugate() { mData[0] = -mData[0], mData[1] = -mData[1], mData[2] = -mData[2]; }
    void Inverse();

    // Spherical interpolation along the shorter arc, t in [0, 1].
    FbxQuaternion Slerp(const FbxQuaternion& pOther, double pT) const;

    // A zero axis gives the identity.
    void SetAxisAngle(const FbxVector4& pAxis, double pDegree);
    // Euler angles (degrees) in the kit's XYZ order: x applied first, z last.
    void ComposeSphericalXYZ(const FbxVector4& pEuler);
    FbxVector4 DecomposeSphericalXYZ() const;

    // 0 when each component lies within the threshold of the other's, else 1.
    int Compare(const FbxQuaternion& pOther, double pThreshold = FBXKIT_TOLERANCE) const;
    bool IsZero() const { return mData[0] == 0.0 && mData[1] == 0.0 && mData[2] == 0.0 && mData[3] == 0.0; }
};

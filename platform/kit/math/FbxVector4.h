// Geometric vectors of the kit: FbxVector2 (two doubles) and FbxVector4
// (x, y, z and a homogeneous w). They are the plain double structures of
// FbxTypes.h with the arithmetic that transforms, geometry and animation use.
// Lengths, dot and cross products of FbxVector4 look at x, y and z only: w
// marks a point (1) or a direction (0) and takes no part in the geometry.
#pragma once

#include <cmath>

#include "kit/core/FbxTypes.h"

// Tolerance the kit's approximate comparisons use by default.
constexpr double FBXKIT_TOLERANCE = 1.0e-6;

class FbxVector2 : public FbxDouble2 {
public:
    FbxVector2() = default;
    FbxVector2(double pX, double pY) : FbxDouble2(pX, pY) {}
    FbxVector2(const FbxDouble2& pValue) : FbxDouble2(pValue) {}

    void Set(double pX, double pY) { mData[0] = pX, mData[1] = pY; }

    FbxVector2 operator+(double v) const { return {mData[0] + v, mData[1] + v}; }
    FbxVector2 operator-(double v) const { return {mData[0] - v, mData[1] - v}; }
    FbxVector2 operator*(double v) const { return {mData[0] * v, mData[1] * v}; }
    FbxVector2 operator/(double v) const { return {mData[0] / v, mData[1] / v}; }
    FbxVector2 operator+(const FbxVector2& o) const { return {mData[0] + o[0], mData[1] + o[1]}; }
    FbxVector2 operator-(const FbxVector2& o) const { return {mData[0] - o[0], mData[1] - o[1]}; }
    FbxVector2 operator*(const FbxVector2& o) const { return {mData[0] * o[0], mData[1] * o[1]}; }
    FbxVector2 operator/(const FbxVector2& o) const { return {mData[0] / o[0], mData[1] / o[1]}; }
    FbxVector2 operator-() const { return {-mData[0], -mData[1]}; }
    FbxVector2& operator+=(const FbxVector2& o) { return *this = *this + o; }
    FbxVector2& operator-=(const FbxVector2& o) { return *this = *this - o; }
    FbxVector2& operator*=(double v) { return *this = *this * v; }
    FbxVector2& operator/=(double v) { return *this = *this / v; }

    double DotProduct(const FbxVector2& o) const { return mData[0] * o[0] + mData[1] * o[1]; }
    double SquareLength() const { return DotProduct(*this); }
    double Length() const { return std::sqrt(SquareLength()); }
    double Distance(const FbxVector2& o) const { return (*this - o).Length(); }
    // Scales to unit length; a zero vector stays zero. Answers the old length.
    double Normalize() {
        double length = Length();
        if (length > 0.0) *this = *this / length;
        return length;
    }
    bool IsZero() const { return mData[0] == 0.0 && mData[1] == 0.0; }
    // 0 when every component lies within the threshold of the other's, else 1.
    int Compare(const FbxVector2& o, double pThreshold = FBXKIT_TOLERANCE) const {
        return std::fabs(mData[0] - o[0]) <= pThreshold && std::fabs(mData[1] - o[1]) <= pThreshold ? 0 : 1;
    }
};

class FbxVector4 : public FbxDouble4 {
public:
    // A point at the origin.
    FbxVector4() : FbxDouble4(0.0, 0.0, 0.0, 1.0) {}
    FbxVector4(double pX, double pY, double pZ, double pW = 1.0) : FbxDouble4(pX, pY, pZ, pW) {}
    explicit FbxVector4(const double pValue[4]) : FbxDouble4(pValue[0], pValue[1], pValue[2], pValue[3]) {}
    FbxVector4(const FbxDouble3& pValue) : FbxDouble4(pValue[0], pValue[1], pValue[2], 1.0) {}
    FbxVector4(const FbxDouble4& pValue) : FbxDouble4(pValue) {}

    void Set(double pX, double pY, double pZ, double pW = 1.0) { mData[0] = pX, mData[1] = pY, mData[2] = pZ, mData[3] = pW; }
    explicit operator FbxDouble3() const { return {mData[0], mData[1], mData[2]}; }

    // Component-wise arithmetic on all four components.
    FbxVector4 operator+(double v) const { return {mData[0] + v, mData[1] + v, mData[2] + v, mData[3] + v}; }
    FbxVector4 operator-(double v) const { return {mData[0] - v, mData[1] - v, mData[2] - v, mData[3] - v}; }
    FbxVector4 operator*(double v) const { return {mData[0] * v, mData[1] * v, mData[2] * v, mData[3] * v}; }
    FbxVector4 operator/(double v) const { return {mData[0] / v, mData[1] / v, mData[2] / v, mData[3] / v}; }
    FbxVector4 operator+(const FbxVector4& o) const { return {mData[0] + o[0], mData[1] + o[1], mData[2] + o[2], mData[3] + o[3]}; }
    FbxVector4 operator-(const FbxVector4& o) const { return {mData[0] - o[0], mData[1] - o[1], mData[2] - o[2], mData[3] - o[3]}; }
    FbxVector4 operator*(const FbxVector4& o) const { return {mData[0] * o[0], mData[1] * o[1], mData[2] * o[2], mData[3] * o[3]}; }
    FbxVector4 operator/(const FbxVector4& o) const { return {mData[0] / o[0], mData[1] / o[1], mData[2] / o[2], mData[3] / o[3]}; }
    FbxVector4 operator-() const { return {-mData[0], -mData[1], -mData[2], -mData[3]}; }
    FbxVector4& operator+=(const FbxVector4& o) { return *this = *this + o; }
    FbxVector4& operator-=(const FbxVector4& o) { return *this = *this - o; }
    FbxVector4& operator*=(const FbxVector4& o) { return *this = *this * o; }
    FbxVector4& operator*=(double v) { return *this = *this * v; }
    FbxVector4& operator/=(double v) { return *this = *this / v; }

    double DotProduct(const FbxVector4& o) const { return mData[0] * o[0] + mData[1] * o[1] + mData[2] * o[2]; }
    // The cross product of the x, y, z parts: a direction (w 0).
    FbxVector4 CrossProduct(const FbxVector4& o) const {
        return {mData[1] * o[2] - mData[2] * o[1], mData[2] * o[0] - mData[0] * o[2], mData[0] * o[1] - mData[1] * o[0], 0.0};
    }
    double SquareLength() const { return DotProduct(*this); }
    double Length() const { return std::sqrt(SquareLength()); }
    double Distance(const FbxVector4& o) const { return (*this - o).Length(); }
    // Scales x, y, z to unit length (w kept); a zero vector stays zero.
    // Answers the old length.
    double Normalize() {
        double length = Length();
        if (length > 0.0)
            for (int i = 0; i < 3; ++i) mData[i] /= length;
        return length;
    }
    // True when the first pSize components are all exactly zero.
    bool IsZero(int pSize = 4) const {
        for (int i = 0; i < pSize && i < 4; ++i)
            if (mData[i] != 0.0) return false;
        return true;
    }
    // 0 when each of the first pSize components lies within the threshold of
    // the other's, else 1.
    int Compare(const FbxVector4& o, double pThreshold = FBXKIT_TOLERANCE, int pSize = 4) const {
        for (int i = 0; i < pSize && i < 4; ++i)
            if (!(std::fabs(mData[i] - o[i]) <= pThreshold)) return 1;
        return 0;
    }
    // Replaces NaN and infinite components with 0 (kept values pass through).
    void FixIncorrectValue() {
        for (double& v : mData)
            if (!std::isfinite(v)) v = 0.0;
    }
};

inline FbxVector4 operator*(double v, const FbxVector4& p) { return p * v; }
inline FbxVector2 operator*(double v, const FbxVector2& p) { return p * v; }

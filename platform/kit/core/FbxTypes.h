// Small value types of the kit: fixed-size vectors of numbers and colours.
#pragma once

#include <cstdint>

using FbxChar = char;
using FbxUChar = unsigned char;
using FbxShort = int16_t;
using FbxUShort = uint16_t;
using FbxInt = int32_t;
using FbxUInt = uint32_t;
using FbxLongLong = int64_t;
using FbxULongLong = uint64_t;
using FbxFloat = float;
using FbxDouble = double;
using FbxBool = bool;
using FbxEnum = int32_t;
using FbxHandle = uintptr_t;

// Two values stored side by side, zero by default, so Buffer() can be passed where an array of two
// T is expected. Indices are not checked and must be 0 or 1.
template <class T>
struct FbxVectorTemplate2 {
    T mData[2]{};
    FbxVectorTemplate2() = default;
    FbxVectorTemplate2(T p0, T p1) : mData{p0, p1} {}
    T& operator[](int pIndex) { return mData[pIndex]; }
    const T& operator[](int pIndex) const { return mData[pIndex]; }
    T* Buffer() { return mData; }
    const T* Buffer() const { return mData; }
    // Exact comparison without tolerance: with floating-point components 0.0 equals -0.0, and a
    // vector holding a NaN does not equal itself.
    bool operator==(const FbxVectorTemplate2& o) const { return mData[0] == o.mData[0] && mData[1] == o.mData[1]; }
    bool operator!=(const FbxVectorTemplate2& o) const { return !(*this == o); }
};

// The three-component form, with the same zero default, contiguous layout and unchecked indices,
// here 0 to 2.
template <class T>
struct FbxVectorTemplate3 {
    T mData[3]{};
    FbxVectorTemplate3() = default;
    FbxVectorTemplate3(T p0, T p1, T p2) : mData{p0, p1, p2} {}
    T& operator[](int pIndex) { return mData[pIndex]; }
    const T& operator[](int pIndex) const { return mData[pIndex]; }
    T* Buffer() { return mData; }
    const T* Buffer() const { return mData; }
    bool operator==(const FbxVectorTemplate3& o) const {
        return mData[0] == o.mData[0] && mData[1] == o.mData[1] && mData[2] == o.mData[2];
    }
    bool operator!=(const FbxVectorTemplate3& o) const { return !(*this == o); }
};

// T may itself be a vector: FbxDouble4x4 is four FbxDouble4 in a row, sixteen doubles in all,
// where m[1][2] is element 1 * 4 + 2 = 6 counted from zero.
template <class T>
struct FbxVectorTemplate4 {
    T mData[4]{};
    FbxVectorTemplate4() = default;
    FbxVectorTemplate4(T p0, T p1, T p2, T p3) : mData{p0, p1, p2, p3} {}
    T& operator[](int pIndex) { return mData[pIndex]; }
    const T& operator[](int pIndex) const { return mData[pIndex]; }
    T* Buffer() { return mData; }
    const T* Buffer() const { return mData; }
    bool operator==(const FbxVectorTemplate4& o) const {
        // Needs only operator== of T, so for FbxDouble4x4 each step compares a whole row, and the
        // first differing row ends the loop.
        for (int i = 0; i < 4; ++i)
            if (!(mData[i] == o.mData[i])) return false;
        return true;
    }
    // Defined through operator== so the two cannot disagree, even for a NaN.
    bool operator!=(const FbxVectorTemplate4& o) const { return !(*this == o); }
};

using FbxDouble2 = FbxVectorTemplate2<double>;
using FbxDouble3 = FbxVectorTemplate3<double>;
using FbxDouble4 = FbxVectorTemplate4<double>;
using FbxDouble4x4 = FbxVectorTemplate4<FbxDouble4>;

// Red, green, blue and alpha, each nominally in [0, 1].
class FbxColor {
public:
    // The default colour is opaque black. operator[] counts from mRed, so the declaration order is
    // part of the interface: index 2 is blue and 3 is alpha.
    double mRed = 0.0, mGreen = 0.0, mBlue = 0.0, mAlpha = 1.0;

    FbxColor() = default;
    FbxColor(double pRed, double pGreen, double pBlue, double pAlpha = 1.0)
        : mRed(pRed), mGreen(pGreen), mBlue(pBlue), mAlpha(pAlpha) {}
    // Explicit, so a plain triple does not silently turn into an opaque colour.
    explicit FbxColor(const FbxDouble3& pRGB, double pAlpha = 1.0)
        : mRed(pRGB[0]), mGreen(pRGB[1]), mBlue(pRGB[2]), mAlpha(pAlpha) {}

    // Every component in the closed range [0, 1]; a NaN fails.
    bool IsValid() const {
        // Constructors and Set store values as given, so a component of 1.5 is kept and only shows
        // up here.
        auto inRange = [](double c) { return c >= 0.0 && c <= 1.0; };
        return inRange(mRed) && inRange(mGreen) && inRange(mBlue) && inRange(mAlpha);
    }
    // Leaving out pAlpha resets alpha to 1 instead of keeping it: a colour with alpha 0.5 is
    // opaque after Set(1, 0, 0).
    void Set(double pRed, double pGreen, double pBlue, double pAlpha = 1.0) {
        mRed = pRed;
        mGreen = pGreen;
        mBlue = pBlue;
        mAlpha = pAlpha;
    }
    double& operator[](int pIndex) { return (&mRed)[pIndex]; }
    double operator[](int pIndex) const { return (&mRed)[pIndex]; }
    // Alpha counts too, so the same red, green and blue with different alpha are unequal.
    bool operator==(const FbxColor& o) const {
        return mRed == o.mRed && mGreen == o.mGreen && mBlue == o.mBlue && mAlpha == o.mAlpha;
    }
    bool operator!=(const FbxColor& o) const { return !(*this == o); }
};

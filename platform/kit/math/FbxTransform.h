// Transform limits and the per-node transform state that has no property
// of its own: the limits, as the node's transform holds them.
#pragma once

#include "kit/core/FbxTypes.h"

// Limits of a translation, rotation or scaling vector: an active flag, a
// minimum and a maximum per axis, each with its own flag.
class FbxLimits {
public:
    bool GetActive() const { return mActive; }
    void SetActive(bool pActive) { mActive = pActive; }

    bool GetMinXActive() const { return mMinActive[0]; }
    bool GetMinYActive() const { return mMinActive[1]; }
    bool GetMinZActive() const { return mMinActive[2]; }
    bool GetMaxXActive() const { return mMaxActive[0]; }
    bool GetMaxYActive() const { return mMaxActive[1]; }
    bool GetMaxZActive() const { return mMaxActive[2]; }
    void SetMinXActive(bool pActive) { mMinActive[0] = pActive; }
    void SetMinYActive(bool pActive) { mMinActive[1] = pActive; }
    void SetMinZActive(bool pActive) { mMinActive[2] = pActive; }
    void SetMaxXActive(bool pActive) { mMaxActive[0] = pActive; }
    void SetMaxYActive(bool pActive) { mMaxActive[1] = pActive; }
    void SetMaxZActive(bool pActive) { mMaxActive[2] = pActive; }
    void SetMinActive(bool pX, bool pY, bool pZ) { mMinActive[0] = pX, mMinActive[1] = pY, mMinActive[2] = pZ; }
    void SetMaxActive(bool pX, bool pY, bool pZ) { mMaxActive[0] = pX, mMaxActive[1] = pY, mMaxActive[2] = pZ; }
    bool GetMinActive(int pAxis) const { return mMinActive[pAxis]; }
    bool GetMaxActive(int pAxis) const { return mMaxActive[pAxis]; }
    void SetMinActive(int pAxis, bool pActive) { mMinActive[pAxis] = pActive; }
    void SetMaxActive(int pAxis, bool pActive) { mMaxActive[pAxis] = pActive; }
    bool GetAnyMinMaxActive() const {
        for (int axis = 0; axis < 3; ++axis)
            if (mMinActive[axis] || mMaxActive[axis]) return true;
        return false;
    }

    FbxDouble3 GetMin() const { return mMin; }
    void SetMin(const FbxDouble3& pMin) { mMin = pMin; }
    FbxDouble3 GetMax() const { return mMax; }
    void SetMax(const FbxDouble3& pMax) { mMax = pMax; }

    // Each component clamped by the bounds whose flags are set (whatever
    // the active flag says). A maximum below its minimum wins.
    FbxDouble3 Apply(const FbxDouble3& pVector) const {
        FbxDouble3 clamped = pVector;
        for (int axis = 0; axis < 3; ++axis) {
            if (mMinActive[axis] && clamped[axis] < mMin[axis]) clamped[axis] = mMin[axis];
            if (mMaxActive[axis] && clamped[axis] > mMax[axis]) clamped[axis] = mMax[axis];
        }
        return clamped;
    }

    bool operator==(const FbxLimits&) const = default;

private:
    bool mActive = false;
    bool mMinActive[3] = {false, false, false};
    bool mMaxActive[3] = {false, false, false};
    FbxDouble3 mMin;
    FbxDouble3 mMax;
};

class FbxTransform {
public:
    // How a node combines its parent's rotation and scaling with its own:
    // RrSs scales in the parent's rotated space after the child's rotation,
    // RSrs is the plain matrix product, Rrs ignores the parent's own scaling.
    enum EInheritType { eInheritRrSs = 0, eInheritRSrs = 1, eInheritRrs = 2 };

    FbxLimits& GetTranslationLimits() { return mTranslationLimits; }
    FbxLimits& GetRotationLimits() { return mRotationLimits; }
    FbxLimits& GetScalingLimits() { return mScalingLimits; }

private:
    FbxLimits mTranslationLimits;
    FbxLimits mRotationLimits;
    FbxLimits mScalingLimits;
};

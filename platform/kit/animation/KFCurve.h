// The key curve behind every animation curve: a default value, keys in time
// order and the curve's extrapolation. Consecutive keys with equal settings
// share one reference-counted attribute (flag word and four data words), the
// form in which FBX files store them, so readers and writers move keys in and
// out without conversion.
//
// Data words of an attribute:
//   0  right slope (user, break and auto tangents) or TCB tension, a float
//   1  next-left slope, i.e. the slope arriving at the following key, or TCB
//      continuity, a float
//   2  right weight (low 16 bits) and next-left weight (high 16 bits), each
//      weight x 9999; for TCB keys the bias as a float
//   3  right velocity (low) and next-left velocity (high), each x 9999
// The slopes and weights of the segment from key i to key i+1 therefore both
// live in key i's attribute. An automatic key computes its slopes from the
// neighbours; for a "smooth" one (not time-independent) words 0 and 1 are
// biases that tilt them: word 0 that of its right side, word 1 that of the
// next key's left side when that key is automatic too (a user key after it
// takes word 1 as its arriving slope).
#pragma once

#include "kit/core/FbxProperty.h"

#include <cstdint>
#include <vector>

#include "kit/core/FbxAlloc.h"
#include "kit/math/FbxTime.h"

namespace KFCurveFlag {
constexpr uint32_t kConstant = 0x2;
constexpr uint32_t kLinear = 0x4;
constexpr uint32_t kCubic = 0x8;
constexpr uint32_t kInterpolationMask = 0xE;
constexpr uint32_t kConstantNext = 0x100;  // with kConstant
constexpr uint32_t kAuto = 0x100;          // with kCubic
constexpr uint32_t kTCB = 0x200;
constexpr uint32_t kUser = 0x400;
constexpr uint32_t kBreak = 0x800;
constexpr uint32_t kClamp = 0x1000;
constexpr uint32_t kTimeIndependent = 0x2000;
constexpr uint32_t kClampProgressive = 0x4000;
constexpr uint32_t kTangentMask = 0x7F00;
constexpr uint32_t kTangentVisibilityMask = 0x300000;
constexpr uint32_t kWeightedRight = 0x1000000;
constexpr uint32_t kWeightedNextLeft = 0x2000000;
constexpr uint32_t kWeightedMask = 0x3000000;
constexpr uint32_t kVelocityRight = 0x10000000;
constexpr uint32_t kVelocityNextLeft = 0x20000000;
constexpr uint32_t kVelocityMask = 0x30000000;
}  // namespace KFCurveFlag

// Weights and velocities are stored as int16 counts of 1/9999.
constexpr int KFCURVE_WEIGHT_DIVIDER = 9999;
constexpr int16_t KFCURVE_DEFAULT_WEIGHT = 3333;
// Both halves of data word 2 at the default weight.
constexpr uint32_t KFCURVE_DEFAULT_WEIGHT_WORD = 0x0D050D05;

// Extrapolation modes before the first and after the last key.
enum KFCurveExtrapolation : int {
    KFCURVE_EXTRAPOLATION_NONE = 0,
    KFCURVE_EXTRAPOLATION_CONST = 1,
    KFCURVE_EXTRAPOLATION_REPETITION = 2,
    KFCURVE_EXTRAPOLATION_MIRROR_REPETITION = 3,
    KFCURVE_EXTRAPOLATION_KEEP_SLOPE = 4,
    KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION = 5,
};

// A key's settings: what consecutive keys share.
struct KFCurveKeyAttr {
    FBXKIT_ALLOCATED_CLASS

    uint32_t mFlags = 0;
    uint32_t mData[4] = {0, 0, KFCURVE_DEFAULT_WEIGHT_WORD, 0};
    int32_t mRefCount = 0;

    float GetFloat(int pWord) const;
    void SetFloat(int pWord, float pValue);
    // One int16 half of data word 2 or 3 (pHigh: the next-left half).
    int16_t GetHalf(int pWord, bool pHigh) const;
    void SetHalf(int pWord, bool pHigh, int16_t pValue);
    // A weight or velocity as a fraction, and back (rounded to the stored count).
    float GetFraction(int pWord, bool pHigh) const { return static_cast<float>(GetHalf(pWord, pHigh)) / KFCURVE_WEIGHT_DIVIDER; }
    void SetFraction(int pWord, bool pHigh, double pValue);

    uint32_t Interpolation() const { return mFlags & KFCurveFlag::kInterpolationMask; }
    bool IsCubic() const { return Interpolation() == KFCurveFlag::kCubic; }
    bool IsTCB() const { return IsCubic() && (mFlags & KFCurveFlag::kTCB); }
    // Slopes stored in the data words rule: user tangents, and broken
    // tangents that are not automatic.
    bool HasStoredSlopes() const {
        return IsCubic() && !IsTCB() &&
               ((mFlags & KFCurveFlag::kUser) || (mFlags & (KFCurveFlag::kAuto | KFCurveFlag::kBreak)) == KFCurveFlag::kBreak);
    }
    // Slopes computed from the neighbouring keys (automatic tangents, broken
    // or not); the data words of such a key take no part in evaluation.
    bool HasAutoSlopes() const { return IsCubic() && !IsTCB() && !HasStoredSlopes(); }
    bool IsAutoUnbroken() const { return HasAutoSlopes() && !(mFlags & KFCurveFlag::kBreak); }

    bool SameSettings(const KFCurveKeyAttr& pOther) const;
};

struct KFCurveKey {
    FbxLongLong mTime = 0;
    float mValue = 0.0f;
    KFCurveKeyAttr* mAttr = nullptr;  // one reference held
};

class KFCurve {
    FBXKIT_ALLOCATED_CLASS
public:
    KFCurve();
    KFCurve(const KFCurve& pOther);
    KFCurve& operator=(const KFCurve& pOther);
    ~KFCurve();
    static KFCurve* Create() { return new KFCurve(); }
    void Destroy() { delete this; }

    float GetValue() const { return mDefault; }
    void SetValue(float pValue) {
        mDefault = pValue;
        FbxNoteKitChange();
    }

    // Keys.
    int KeyGetCount() const { return static_cast<int>(mKeys.size()); }
    bool IsValidKey(int pIndex) const { return pIndex >= 0 && pIndex < KeyGetCount(); }
    void ClearKeys();
    void ReserveKeys(int pCount);
    // Adds a key where its time belongs; a key already at that time takes the
    // value and settings instead. Answers the key's index.
    int KeyInsert(FbxLongLong pTime, float pValue, const KFCurveKeyAttr& pSettings);
    // Appends without ordering (readers, which check the order themselves).
    void KeyAppend(FbxLongLong pTime, float pValue, const KFCurveKeyAttr& pSettings);
    // Appends a key that shares an attribute, as readers do for a run of
    // keys: pAttr is a new attribute (reference count 0, allocated with
    // new) or one that keys of this curve already use; every key takes one
    // reference, and the last key to let go frees it.
    void KeyAppendShared(FbxLongLong pTime, float pValue, KFCurveKeyAttr* pAttr);
    bool RemoveKey(int pIndex);
    bool RemoveKeys(int pFirst, int pLast);  // both included

    FbxLongLong KeyGetTime(int pIndex) const { return mKeys[pIndex].mTime; }
    // Moves the key to its place in time order when the new time breaks it;
    // answers the key's new index.
    int KeySetTime(int pIndex, FbxLongLong pTime);
    float KeyGetValue(int pIndex) const { return mKeys[pIndex].mValue; }
    void KeySetValue(int pIndex, float pValue) {
        mKeys[pIndex].mValue = pValue;
        FbxNoteKitChange();
    }
    const KFCurveKeyAttr& KeyGetAttr(int pIndex) const { return *mKeys[pIndex].mAttr; }
    const KFCurveKeyAttr* KeyGetAttrPointer(int pIndex) const { return mKeys[pIndex].mAttr; }
    uint32_t KeyGetFlags(int pIndex) const { return mKeys[pIndex].mAttr->mFlags; }
    // The key's attribute, made its own first when other keys share it.
    KFCurveKeyAttr& KeyModifyAttr(int pIndex);
    void KeySetAttr(int pIndex, const KFCurveKeyAttr& pSettings);
    // Neighbouring keys with equal settings come to share one attribute.
    void ShareEqualAttributes();

    // The ticks from one time to another, negative when pTo is the earlier:
    // exact up to the rounding to a double, where a 64-bit subtraction would
    // overflow between times near the two ends of the range.
    static double TicksBetween(FbxLongLong pFrom, FbxLongLong pTo) {
        const uint64_t from = static_cast<uint64_t>(pFrom), to = static_cast<uint64_t>(pTo);
        return pTo >= pFrom ? static_cast<double>(to - from) : -static_cast<double>(from - to);
    }

    // Index of the last key at or before the time, -1 before the first key.
    int KeyFindBefore(FbxLongLong pTime) const;
    // The same, answered at once when the time falls in the segment that
    // starts at pHint (a previous answer), by halving otherwise.
    int KeyFindBefore(FbxLongLong pTime, int pHint) const;

    // Extrapolation.
    int GetPreExtrapolation() const { return mPreExtrapolation; }
    void SetPreExtrapolation(int pMode) { mPreExtrapolation = pMode; FbxNoteKitChange(); }
    int GetPreExtrapolationCount() const { return mPreCount; }
    void SetPreExtrapolationCount(int pCount) { mPreCount = pCount; FbxNoteKitChange(); }
    int GetPostExtrapolation() const { return mPostExtrapolation; }
    void SetPostExtrapolation(int pMode) { mPostExtrapolation = pMode; FbxNoteKitChange(); }
    int GetPostExtrapolationCount() const { return mPostCount; }
    void SetPostExtrapolationCount(int pCount) { mPostCount = pCount; FbxNoteKitChange(); }

    // Display colour (red, green, blue).
    const float* GetColor() const { return mColor; }
    void SetColor(const float* pColor) { mColor[0] = pColor[0], mColor[1] = pColor[1], mColor[2] = pColor[2]; }

    // The value at a time; the default value when there are no keys.
    // pLast, when given, is a segment hint (see KeyFindBefore) and receives
    // the index of the last key at or before the time (0 before the first).
    float Evaluate(FbxLongLong pTime, int* pLast = nullptr) const;
    // Slopes (value per second) arriving at and leaving a key, as evaluation
    // uses them.
    float LeftDerivativeAt(int pIndex) const;
    float RightDerivativeAt(int pIndex) const;
    // Stores a slope, as a user tangent does; see the implementation for
    // what changes with the key's tangent mode.
    void SetLeftDerivativeAt(int pIndex, float pSlope);
    void SetRightDerivativeAt(int pIndex, float pSlope);
    // The slope an automatic tangent would give the key, before its biases:
    // from the slopes of the segments beside it (see the implementation);
    // with overshoot protection shortened so that the curve stays between
    // the neighbours' values (flat at peaks, troughs and the end keys).
    float AutoSlopeAt(int pIndex, bool pClamp) const;
    // The slope the key's automatic tangent takes on one side under its own
    // options and biases.
    float KeyAutoSlope(int pIndex, bool pRight) const;
    // Kochanek-Bartels tangents of a TCB key.
    float TCBLeftAt(int pIndex) const;
    float TCBRightAt(int pIndex) const;
    // Weights of the segment leaving the key (1/3 where not weighted).
    float RightWeightAt(int pIndex) const;
    float NextLeftWeightAt(int pIndex) const;
    // Velocities of the segment leaving the key (0 where not set).
    float RightVelocityAt(int pIndex) const;
    float NextLeftVelocityAt(int pIndex) const;

    // Announced changes; the curve keeps no evaluation cache to drop.
    void NotifyChange() {}

private:
    static KFCurveKeyAttr* NewAttr(const KFCurveKeyAttr& pSettings);
    static void Release(KFCurveKeyAttr* pAttr);
    static void Acquire(KFCurveKeyAttr* pAttr) { ++pAttr->mRefCount; }
    // Key-range evaluation (pTime between the first and the last key).
    float EvaluateInside(FbxLongLong pTime, int* pLast) const;
    float EvaluateSegment(int pIndex, FbxLongLong pTime) const;
    float SegmentSlope(int pIndex) const;  // straight line to the next key
    // An automatic slope; pSide > 0 adds the bias of the side after the key,
    // pSide < 0 that of the side before it.
    double AutoSlope(int pIndex, int pSide, bool pClamp) const;
    float ExtrapolateBefore(FbxLongLong pTime) const;
    float ExtrapolateAfter(FbxLongLong pTime) const;

    float mDefault = 0.0f;
    std::vector<KFCurveKey, FbxAllocator<KFCurveKey>> mKeys;
    int mPreExtrapolation = KFCURVE_EXTRAPOLATION_CONST;
    int mPreCount = 0;
    int mPostExtrapolation = KFCURVE_EXTRAPOLATION_CONST;
    int mPostCount = 0;
    float mColor[3] = {0.8f, 0.8f, 0.8f};
};

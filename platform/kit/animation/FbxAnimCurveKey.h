// Key settings of animation curves: the constants and codes of
// FbxAnimCurveDef, and FbxAnimCurveKey, a key detached from any curve (its
// time, value and its own copy of the key's settings).
#pragma once

#include <cstdint>

#include "kit/math/FbxTime.h"
#include "kit/animation/KFCurve.h"

// Holds the codes and numbers that describe one key, and a key class that carries them around by
// value. Apart from the constant mode, each group of codes has its own bit range, so codes of
// different groups can be combined in one integer without touching each other. A key is made of
// two parts: the base class stores the time, and the implementation object stores the value and
// the attributes. Calls on the key pass straight through to that implementation object, so both
// routes read and change the same data.
class FbxAnimCurveDef {
public:
    static const float sDEFAULT_WEIGHT;
    static const float sMIN_WEIGHT;
    static const float sMAX_WEIGHT;
    static const float sDEFAULT_VELOCITY;

    enum EInterpolationType : int {
        eInterpolationConstant = 0x2,
        eInterpolationLinear = 0x4,
        eInterpolationCubic = 0x8,
    };
    // Some modes are combinations of others: 0xC00 is eTangentUser with eTangentGenericBreak,
    // 0x900 is eTangentAuto with eTangentGenericBreak, and 0x6000 contains the 0x2000 bit of
    // eTangentGenericTimeIndependent. Testing a single bit therefore matches several modes; to
    // tell them apart, compare the whole masked value.
    enum ETangentMode : int {
        eTangentAuto = 0x100,
        eTangentTCB = 0x200,
        eTangentUser = 0x400,
        eTangentGenericBreak = 0x800,
        eTangentBreak = 0xC00,
        eTangentAutoBreak = 0x900,
        eTangentGenericClamp = 0x1000,
        eTangentGenericTimeIndependent = 0x2000,
        eTangentGenericClampProgressive = 0x6000,
    };
    // The two sides are separate bits and eWeightedAll is their union, 0x1000000 | 0x2000000 =
    // 0x3000000, so one side can be tested or masked alone.
    enum EWeightedMode : int {
        eWeightedNone = 0,
        eWeightedRight = 0x1000000,
        eWeightedNextLeft = 0x2000000,
        eWeightedAll = 0x3000000,
    };
    // eConstantNext has the same number as eTangentAuto, 0x100. The number alone does not tell
    // which of the two is meant; the key's interpolation type has to be known as well.
    enum EConstantMode : int { eConstantStandard = 0, eConstantNext = 0x100 };
    enum EVelocityMode : int {
        eVelocityNone = 0,
        eVelocityRight = 0x10000000,
        eVelocityNextLeft = 0x20000000,
        eVelocityAll = 0x30000000,
    };
    enum ETangentVisibility : int {
        eTangentShowNone = 0,
        eTangentShowLeft = 0x100000,
        eTangentShowRight = 0x200000,
        eTangentShowBoth = 0x300000,
    };
    // Indices of a key's data values (GetDataFloat); TCB keys use the first
    // three for tension, continuity and bias.
    enum EDataIndex : int {
        // Several names share an index on purpose. Index 2 is eWeights, eRightWeight and eTCBBias
        // at once, so what a slot means depends on the tangent mode of the key.
        eRightSlope = 0,
        eNextLeftSlope = 1,
        eWeights = 2,
        eRightWeight = 2,
        eNextLeftWeight = 3,
        eVelocity = 4,
        eRightVelocity = 4,
        eNextLeftVelocity = 5,
        eTCBTension = 0,
        eTCBContinuity = 1,
        eTCBBias = 2,
    };
    // Counts distinct slots, not names: the highest index is 5, and the aliases add none.
    static constexpr int kDataIndexCount = 6;
};

// Tangent-mode bits a key reports without overrides (clamp and
// time-independence are the overrides).
constexpr int FBXKIT_TANGENT_BASE_MASK = 0xF00;

// A key's value and settings: what a key of a key curve holds besides its
// time, in a copy of its own.
class FbxAnimCurveKeyImpl {
public:
    FbxAnimCurveKeyImpl() = default;
    // The attributes may be copied from settings that carry a reference count. The count is set to
    // 0 because this copy belongs to the one key and the holders of the source do not hold it.
    FbxAnimCurveKeyImpl(float pValue, const KFCurveKeyAttr& pAttr) : mValue(pValue), mAttr(pAttr) { mAttr.mRefCount = 0; }

    float GetValue() const { return mValue; }
    void SetValue(float pValue) { mValue = pValue; }
    const KFCurveKeyAttr& Attr() const { return mAttr; }
    // Gives direct write access to this key's own attributes; the reference is valid only as long
    // as the object lives.
    KFCurveKeyAttr& Attr() { return mAttr; }

    FbxAnimCurveDef::EInterpolationType GetInterpolation() const;
    void SetInterpolation(FbxAnimCurveDef::EInterpolationType pType);
    FbxAnimCurveDef::EConstantMode GetConstantMode() const;
    void SetConstantMode(FbxAnimCurveDef::EConstantMode pMode);
    // Without overrides the result is limited to the bits of FBXKIT_TANGENT_BASE_MASK. For
    // example, 0x1100 (automatic with clamp) reduces to 0x1100 & 0xF00 = 0x100, eTangentAuto.
    FbxAnimCurveDef::ETangentMode GetTangentMode(bool pIncludeOverrides = false) const;
    void SetTangentMode(FbxAnimCurveDef::ETangentMode pMode);
    FbxAnimCurveDef::EWeightedMode GetTangentWeightMode() const;
    void SetTangentWeightMode(FbxAnimCurveDef::EWeightedMode pMode,
                              FbxAnimCurveDef::EWeightedMode pMask = FbxAnimCurveDef::eWeightedAll);
    FbxAnimCurveDef::EVelocityMode GetTangentVelocityMode() const;
    void SetTangentVelocityMode(FbxAnimCurveDef::EVelocityMode pMode,
                                FbxAnimCurveDef::EVelocityMode pMask = FbxAnimCurveDef::eVelocityAll);
    FbxAnimCurveDef::ETangentVisibility GetTangentVisibility() const;
    void SetTangentVisibility(FbxAnimCurveDef::ETangentVisibility pVisibility);
    bool GetBreak() const;
    void SetBreak(bool pBreak);
    // Slopes, weights and velocities by data index, or TCB parameters; an
    // index outside 0..5 reads 0 and writes nothing.
    float GetDataFloat(FbxAnimCurveDef::EDataIndex pIndex) const;
    void SetDataFloat(FbxAnimCurveDef::EDataIndex pIndex, float pValue);
    // Sets a weight and scales the matching slope so that the tangent's
    // control point keeps its height.
    void SetTangentWeightAndAdjustTangent(FbxAnimCurveDef::EDataIndex pIndex, double pWeight);
    void SetTCB(float pTension, float pContinuity, float pBias);

private:
    float mValue = 0.0f;
    KFCurveKeyAttr mAttr;
};

class FbxAnimCurveKeyBase {
public:
    FbxTime mTime;
    FbxTime GetTime() const { return mTime; }
    void SetTime(const FbxTime& pTime) { mTime = pTime; }
};

class FbxAnimCurveKey : public FbxAnimCurveKeyBase {
public:
    // Leaves the attributes as KFCurveKeyAttr constructs them; DefaultAttr() is applied only by
    // the constructor that takes a time and a value.
    FbxAnimCurveKey() = default;
    // The time is assigned in the body because mTime belongs to the base class and cannot appear
    // in this class's initializer list.
    explicit FbxAnimCurveKey(FbxTime pTime, float pValue = 0.0f) : mImpl(pValue, DefaultAttr()) { mTime = pTime; }
    // Copies the value and settings, so later changes to pImpl do not reach this key.
    FbxAnimCurveKey(FbxTime pTime, const FbxAnimCurveKeyImpl& pImpl) : mImpl(pImpl) { mTime = pTime; }

    // Points into the key itself: edits through it change this key, and it must not outlive the
    // key or be deleted.
    FbxAnimCurveKeyImpl* GetImpl() { return &mImpl; }
    const FbxAnimCurveKeyImpl* GetImpl() const { return &mImpl; }

    // Moves the key and changes its value but keeps its interpolation, tangents and other
    // settings.
    void Set(FbxTime pTime, float pValue) {
        mTime = pTime;
        mImpl.SetValue(pValue);
    }
    float GetValue() const { return mImpl.GetValue(); }
    void SetValue(float pValue) { mImpl.SetValue(pValue); }
    FbxAnimCurveDef::EInterpolationType GetInterpolation() { return mImpl.GetInterpolation(); }
    void SetInterpolation(FbxAnimCurveDef::EInterpolationType pType) { mImpl.SetInterpolation(pType); }
    FbxAnimCurveDef::EConstantMode GetConstantMode() const { return mImpl.GetConstantMode(); }
    void SetConstantMode(FbxAnimCurveDef::EConstantMode pMode) { mImpl.SetConstantMode(pMode); }
    FbxAnimCurveDef::ETangentMode GetTangentMode(bool pIncludeOverrides = false) const { return mImpl.GetTangentMode(pIncludeOverrides); }
    void SetTangentMode(FbxAnimCurveDef::ETangentMode pMode) { mImpl.SetTangentMode(pMode); }
    FbxAnimCurveDef::EWeightedMode GetTangentWeightMode() const { return mImpl.GetTangentWeightMode(); }
    void SetTangentWeightMode(FbxAnimCurveDef::EWeightedMode pMode, FbxAnimCurveDef::EWeightedMode pMask = FbxAnimCurveDef::eWeightedAll) {
        mImpl.SetTangentWeightMode(pMode, pMask);
    }
    FbxAnimCurveDef::EVelocityMode GetTangentVelocityMode() const { return mImpl.GetTangentVelocityMode(); }
    void SetTangentVelocityMode(FbxAnimCurveDef::EVelocityMode pMode, FbxAnimCurveDef::EVelocityMode pMask = FbxAnimCurveDef::eVelocityAll) {
        mImpl.SetTangentVelocityMode(pMode, pMask);
    }
    FbxAnimCurveDef::ETangentVisibility GetTangentVisibility() const { return mImpl.GetTangentVisibility(); }
    void SetTangentVisibility(FbxAnimCurveDef::ETangentVisibility pVisibility) { mImpl.SetTangentVisibility(pVisibility); }
    bool GetBreak() const { return mImpl.GetBreak(); }
    void SetBreak(bool pBreak) { mImpl.SetBreak(pBreak); }
    float GetDataFloat(FbxAnimCurveDef::EDataIndex pIndex) const { return mImpl.GetDataFloat(pIndex); }
    void SetDataFloat(FbxAnimCurveDef::EDataIndex pIndex, float pValue) { mImpl.SetDataFloat(pIndex, pValue); }
    void SetTangentWeightAndAdjustTangent(FbxAnimCurveDef::EDataIndex pIndex, double pWeight) {
        mImpl.SetTangentWeightAndAdjustTangent(pIndex, pWeight);
    }
    void SetTCB(float pTension, float pContinuity, float pBias) { mImpl.SetTCB(pTension, pContinuity, pBias); }

    // Settings of a key added without any: cubic, automatic tangent, default weights.
    static KFCurveKeyAttr DefaultAttr();

private:
    // Held by value, so copying a key copies its settings too and the two keys can then be edited
    // independently.
    FbxAnimCurveKeyImpl mImpl;
};

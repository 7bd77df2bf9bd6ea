// Animation curves: a function of time over keys, kept in a key curve
// (KFCurve) that file readers and writers use directly.
#pragma once

#include "kit/animation/FbxAnimCurveKey.h"
#include "kit/core/FbxObject.h"
#include "kit/math/FbxTime.h"
#include "kit/animation/KFCurve.h"

class FbxScene;

// What every curve offers over its keys, whatever stores them.
class FbxAnimCurveBase : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxAnimCurveBase, FbxObject)
public:
    enum EExtrapolationType {
        eConstant = KFCURVE_EXTRAPOLATION_CONST,
        eRepetition = KFCURVE_EXTRAPOLATION_REPETITION,
        eMirrorRepetition = KFCURVE_EXTRAPOLATION_MIRROR_REPETITION,
        eKeepSlope = KFCURVE_EXTRAPOLATION_KEEP_SLOPE,
        eRelativeRepetition = KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION,
    };

    virtual void KeyClear() {}
    virtual int KeyGetCount() const { return 0; }
    // Key indices outside 0..count-1 read as zero and change nothing.
    virtual FbxTime KeyGetTime(int /*pKeyIndex*/) const { return FbxTime(); }
    virtual void KeySetTime(int /*pKeyIndex*/, FbxTime /*pTime*/) {}
    virtual bool KeyRemove(int /*pIndex*/) { return false; }
    // Removes the keys from the first to the last index, both included.
    virtual bool KeyRemove(int /*pStartIndex*/, int /*pEndIndex*/) { return false; }
    virtual float Evaluate(FbxTime /*pTime*/, int* /*pLast*/ = nullptr) { return 0.0f; }
    // The span from the first to the last key; false without keys.
    virtual bool GetTimeInterval(FbxTimeSpan& /*pTimeInterval*/) const { return false; }
};

class FbxAnimCurve : public FbxAnimCurveBase {
    FBXKIT_OBJECT_DECLARE(FbxAnimCurve, FbxAnimCurveBase)
public:
    using EInterpolationType = FbxAnimCurveDef::EInterpolationType;
    using ETangentMode = FbxAnimCurveDef::ETangentMode;
    using EWeightedMode = FbxAnimCurveDef::EWeightedMode;
    using EConstantMode = FbxAnimCurveDef::EConstantMode;
    using EVelocityMode = FbxAnimCurveDef::EVelocityMode;
    using ETangentVisibility = FbxAnimCurveDef::ETangentVisibility;
    using EDataIndex = FbxAnimCurveDef::EDataIndex;

    // A curve made with the scene's manager and connected to the scene.
    static FbxAnimCurve* Create(FbxScene* pScene, const char* pName);

    KFCurve* GetKFCurve() { return &mCurve; }
    // Takes over a key curve made elsewhere (keys, default value,
    // extrapolation and colour) and destroys it; null changes nothing.
    void AdoptLegacyCurve(KFCurve* pCurve) {
        if (!pCurve) return;
        mCurve = *pCurve;
        pCurve->Destroy();
    }
    const KFCurve* GetKFCurve() const { return &mCurve; }

    // A run of changes; neighbouring keys with equal settings share their
    // attribute again when the run ends.
    void KeyModifyBegin() { ++mModifying; }
    void KeyModifyEnd();

    void KeyClear() override { mCurve.ClearKeys(); }
    int KeyGetCount() const override { return mCurve.KeyGetCount(); }
    // Adds a key at the time with the curve's value there (automatic cubic
    // tangent), or finds the key already there. pLast, when given, is read as
    // a search start and receives the key's index.
    int KeyAdd(FbxTime pTime, int* pLast = nullptr);
    int KeyAdd(FbxTime pTime, const FbxAnimCurveKey& pKey, int* pLast = nullptr);
    // Sets every setting of a key; data 0 and 1 are the right and next-left
    // slopes, weight and velocity 0 and 1 likewise.
    void KeySet(int pKeyIndex, FbxTime pTime, float pValue,
                EInterpolationType pInterpolation = FbxAnimCurveDef::eInterpolationCubic,
                ETangentMode pTangentMode = FbxAnimCurveDef::eTangentAuto, float pData0 = 0.0f, float pData1 = 0.0f,
                EWeightedMode pTangentWeightMode = FbxAnimCurveDef::eWeightedNone,
                float pWeight0 = FbxAnimCurveDef::sDEFAULT_WEIGHT, float pWeight1 = FbxAnimCurveDef::sDEFAULT_WEIGHT,
                float pVelocity0 = FbxAnimCurveDef::sDEFAULT_VELOCITY, float pVelocity1 = FbxAnimCurveDef::sDEFAULT_VELOCITY);
    void KeySetTCB(int pKeyIndex, FbxTime pTime, float pValue, float pTension = 0.0f, float pContinuity = 0.0f,
                   float pBias = 0.0f);
    // The key as a detached copy.
    FbxAnimCurveKey KeyGet(int pIndex) const;
    // Replaces a key's time, value and settings by those of a detached key.
    bool KeySetKey(int pIndex, const FbxAnimCurveKey& pKey);
    bool KeyRemove(int pIndex) override { return mCurve.RemoveKey(pIndex); }
    bool KeyRemove(int pStartIndex, int pEndIndex) override { return mCurve.RemoveKeys(pStartIndex, pEndIndex); }
    FbxTime KeyGetTime(int pKeyIndex) const override;
    void KeySetTime(int pKeyIndex, FbxTime pTime) override;
    // Fractional index of a time: key i at its time, i + f between keys i
    // and i+1; -1 without keys.
    double KeyFind(FbxTime pTime, int* pLast = nullptr) const;

    float KeyGetValue(int pKeyIndex) const;
    void KeySetValue(int pKeyIndex, float pValue);
    void KeyIncValue(int pKeyIndex, float pValue);
    void KeyMultValue(int pKeyIndex, float pValue);
    EInterpolationType KeyGetInterpolation(int pKeyIndex) const;
    void KeySetInterpolation(int pKeyIndex, EInterpolationType pInterpolation);
    EConstantMode KeyGetConstantMode(int pKeyIndex) const;
    void KeySetConstantMode(int pKeyIndex, EConstantMode pMode);
    ETangentMode KeyGetTangentMode(int pKeyIndex, bool pIncludeOverrides = false) const;
    void KeySetTangentMode(int pKeyIndex, ETangentMode pTangent);
    EWeightedMode KeyGetTangentWeightMode(int pKeyIndex) const;
    void KeySetTangentWeightMode(int pKeyIndex, EWeightedMode pMode, EWeightedMode pMask = FbxAnimCurveDef::eWeightedAll);
    EVelocityMode KeyGetTangentVelocityMode(int pKeyIndex) const;
    void KeySetTangentVelocityMode(int pKeyIndex, EVelocityMode pMode, EVelocityMode pMask = FbxAnimCurveDef::eVelocityAll);
    ETangentVisibility KeyGetTangentVisibility(int pKeyIndex) const;
    void KeySetTangentVisibility(int pKeyIndex, ETangentVisibility pVisibility);
    bool KeyGetBreak(int pKeyIndex) const;
    void KeySetBreak(int pKeyIndex, bool pVal);
    float KeyGetDataFloat(int pKeyIndex, EDataIndex pIndex) const;
    void KeySetDataFloat(int pKeyIndex, EDataIndex pIndex, float pValue);

    // Slopes in value per second as evaluation uses them. Setting one makes
    // an automatic or TCB key a user key; an unbroken tangent keeps one slope
    // on both sides.
    float KeyGetLeftDerivative(int pIndex) const;
    void KeySetLeftDerivative(int pIndex, float pValue);
    float KeyGetRightDerivative(int pIndex) const;
    void KeySetRightDerivative(int pIndex, float pValue);
    // The slopes an automatic tangent gives the key; with overshoot
    // protection, flat at peaks and troughs.
    float KeyGetLeftAuto(int pIndex, bool pApplyOvershootProtection = false) const;
    float KeyGetRightAuto(int pIndex, bool pApplyOvershootProtection = false) const;

    // Weights: the left side of key i is the next-left side of key i-1.
    bool KeyIsLeftTangentWeighted(int pIndex) const;
    bool KeyIsRightTangentWeighted(int pIndex) const;
    float KeyGetLeftTangentWeight(int pIndex) const;
    float KeyGetRightTangentWeight(int pIndex) const;
    // Marks the side weighted; pAdjustTan scales the slope so that the
    // tangent's control point keeps its height.
    void KeySetLeftTangentWeight(int pIndex, float pWeight, bool pAdjustTan = false);
    void KeySetRightTangentWeight(int pIndex, float pWeight, bool pAdjustTan = false);
    bool KeyIsLeftTangentVelocity(int pIndex) const;
    bool KeyIsRightTangentVelocity(int pIndex) const;
    float KeyGetLeftTangentVelocity(int pIndex) const;
    float KeyGetRightTangentVelocity(int pIndex) const;
    void KeySetLeftTangentVelocity(int pIndex, float pVelocity);
    void KeySetRightTangentVelocity(int pIndex, float pVelocity);

    // Extrapolation before the first and after the last key; the count of a
    // repeating mode says how often the keys repeat before the value holds
    // (0: not at all), a negative count repeats without end.
    void SetPreExtrapolation(EExtrapolationType pType) { mCurve.SetPreExtrapolation(pType); }
    EExtrapolationType GetPreExtrapolation() const { return static_cast<EExtrapolationType>(mCurve.GetPreExtrapolation()); }
    void SetPreExtrapolationCount(int pCount) { mCurve.SetPreExtrapolationCount(pCount); }
    int GetPreExtrapolationCount() const { return mCurve.GetPreExtrapolationCount(); }
    void SetPostExtrapolation(EExtrapolationType pType) { mCurve.SetPostExtrapolation(pType); }
    EExtrapolationType GetPostExtrapolation() const { return static_cast<EExtrapolationType>(mCurve.GetPostExtrapolation()); }
    void SetPostExtrapolationCount(int pCount) { mCurve.SetPostExtrapolationCount(pCount); }
    int GetPostExtrapolationCount() const { return mCurve.GetPostExtrapolationCount(); }

    // The value where the curve has no keys.
    float GetDefaultValue() const { return mCurve.GetValue(); }
    void SetDefaultValue(float pValue) { mCurve.SetValue(pValue); }

    // pLast, when given, holds the key index of a previous evaluation (a
    // time in the same segment is found at once) and receives this one's.
    float Evaluate(FbxTime pTime, int* pLast = nullptr) override;
    float EvaluateIndex(double pIndex);
    float EvaluateLeftDerivative(FbxTime pTime, int* pLast = nullptr);
    float EvaluateRightDerivative(FbxTime pTime, int* pLast = nullptr);
    bool GetTimeInterval(FbxTimeSpan& pTimeInterval) const override;

    // Copies keys, default value and extrapolation of another curve.
    void CopyKeysFrom(const FbxAnimCurve& pSource);
    void CopyCurveFrom(const FbxAnimCurve& pSource) { CopyKeysFrom(pSource); }
    // Properties and, from a curve, its keys.
    bool CopyFrom(const FbxObject& pSource) override;

private:
    template <class Edit>
    void EditKey(int pIndex, Edit&& pEdit);
    FbxAnimCurveKeyImpl KeyImpl(int pIndex) const;

    KFCurve mCurve;
    int mModifying = 0;
};

// Filters that rewrite the keys of animation curves.
#pragma once

#include "kit/core/FbxAlloc.h"
#include "kit/math/FbxTime.h"

class FbxAnimCurve;
class FbxAnimCurveNode;
class FbxStatus;

class FbxAnimCurveFilter {
    FBXKIT_ALLOCATED_CLASS
public:
    virtual ~FbxAnimCurveFilter() = default;
    virtual const char* GetName() const = 0;
    // Whether applying would change anything; failures also answer false,
    // with their reason in the status when one is given.
    virtual bool NeedApply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus = nullptr) = 0;
    virtual bool Apply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus = nullptr) = 0;
    // Back to the settings of a new filter.
    virtual void Reset() = 0;
};

// Removes the jumps of Euler rotation curves: each key moves by whole turns
// to lie within half a turn of the key before it, which leaves the
// orientation at every key as it was.
class FbxAnimCurveFilterUnroll : public FbxAnimCurveFilter {
public:
    FbxAnimCurveFilterUnroll() { Reset(); }
    const char* GetName() const override { return "Unroll"; }
    bool NeedApply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus = nullptr) override;
    bool Apply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus = nullptr) override;
    bool NeedApply(const FbxAnimCurve& pCurve) const;
    bool Apply(FbxAnimCurve& pCurve) const;
    void Reset() override;

    // Degrees beyond half a turn that a step between keys may take before it
    // counts as a jump.
    double GetQualityTolerance() const { return mQualityTolerance; }
    void SetQualityTolerance(double pTolerance) { mQualityTolerance = pTolerance; }
    bool GetTestForPath() const { return mTestForPath; }
    void SetTestForPath(bool pTestForPath) { mTestForPath = pTestForPath; }
    bool GetForceAutoTangents() const { return mForceAutoTangents; }
    void SetForceAutoTangents(bool pForce) { mForceAutoTangents = pForce; }

private:
    // The three curves of an Euler rotation node, or a reason for the status.
    const char* CheckNode(FbxAnimCurveNode& pCurveNode) const;

    double mQualityTolerance;
    bool mTestForPath;
    bool mForceAutoTangents;
};

// Moves keys in time: keys between the start and the stop (both included)
// are scaled about the start, then shifted. The default range is all time.
class FbxTimeShiftAndScaleFilter : public FbxAnimCurveFilter {
public:
    FbxTimeShiftAndScaleFilter() { Reset(); }
    const char* GetName() const override { return "TimeShiftAndScale"; }
    bool NeedApply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus = nullptr) override;
    bool Apply(FbxAnimCurveNode& pCurveNode, FbxStatus* pStatus = nullptr) override;
    bool Apply(FbxAnimCurve& pCurve) const;
    // Every curve of the nodes once, even where nodes share a curve.
    bool ApplyToAll(FbxAnimCurveNode* const* pCurveNodes, int pCount, FbxStatus* pStatus = nullptr);
    void Reset() override;

    void SetShift(const FbxTime& pShift) { mShift = pShift; }
    FbxTime GetShift() const { return mShift; }
    // A factor of 0 or less, or no number, keeps the times' spacing.
    void SetScale(double pScale) { mScale = pScale > 0.0 ? pScale : 1.0; }
    double GetScale() const { return mScale; }
    void SetStartTime(const FbxTime& pStart) { mStart = pStart; }
    void SetStopTime(const FbxTime& pStop) { mStop = pStop; }

private:
    FbxTime mShift, mStart, mStop;
    double mScale;
};

/*
 * Puts the public key calls of an animation curve on top of mCurve, the KFCurve that holds the
 * keys and evaluates them. Most calls check the index first; an invalid one changes nothing or
 * answers a default. A setting is edited on an FbxAnimCurveKeyImpl, a copy of one key's value and
 * attributes, and then written back. A key stores the tangent data of its own right side and of
 * the next key's left side, so calls about a left tangent work on the key before.
 */
#include "kit/animation/FbxAnimCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/scene/FbxScene.h"

FBXKIT_ABSTRACT_OBJECT_IMPLEMENT(FbxAnimCurveBase, nullptr, nullptr, nullptr)
FBXKIT_OBJECT_IMPLEMENT(FbxAnimCurve, "AnimationCurve", nullptr, "AnimCurve::")

using Def = FbxAnimCurveDef;
namespace Flag = KFCurveFlag;

FbxAnimCurveBase::FbxAnimCurveBase(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

FbxAnimCurve::FbxAnimCurve(FbxManager& pManager, const char* pName) : FbxAnimCurveBase(pManager, pName) {}

// The curve becomes a source object of the scene; a null scene gives a null curve.
FbxAnimCurve* FbxAnimCurve::Create(FbxScene* pScene, const char* pName) {
    return FbxCreateObjectIn<FbxAnimCurve>(pScene, pName);
}

// Closes one level of modification. With mModifying at 2, the first call lowers it to 1 and the
// second to 0, which is when equal attributes are shared. A call at 0 does not go negative, but
// shares again.
void FbxAnimCurve::KeyModifyEnd() {
    if (mModifying > 0) --mModifying;
    if (mModifying == 0) mCurve.ShareEqualAttributes();
}

// Makes no index check of its own, so callers check the index first.
FbxAnimCurveKeyImpl FbxAnimCurve::KeyImpl(int pIndex) const {
    return FbxAnimCurveKeyImpl(mCurve.KeyGetValue(pIndex), mCurve.KeyGetAttr(pIndex));
}

// Reads the key into a copy, lets pEdit change it and writes it back. The key's time is not part
// of the copy, so an edit cannot move the key and its index stays good.
template <class Edit>
void FbxAnimCurve::EditKey(int pIndex, Edit&& pEdit) {
    if (!mCurve.IsValidKey(pIndex)) return;
    FbxAnimCurveKeyImpl impl = KeyImpl(pIndex);
    pEdit(impl);
    mCurve.KeySetValue(pIndex, impl.GetValue());
    // An edit that leaves the settings equal skips this write, and the key keeps the attributes it
    // has.
    if (!impl.Attr().SameSettings(mCurve.KeyGetAttr(pIndex))) mCurve.KeySetAttr(pIndex, impl.Attr());
}

// A key already at exactly this time is returned unchanged. Otherwise the new key takes the value
// the curve had there before the insertion, with default attributes.
int FbxAnimCurve::KeyAdd(FbxTime pTime, int* pLast) {
    const int before = mCurve.KeyFindBefore(pTime.Get());
    int index;
    if (before >= 0 && mCurve.KeyGetTime(before) == pTime.Get())
        index = before;
    else
        index = mCurve.KeyInsert(pTime.Get(), mCurve.Evaluate(pTime.Get()), FbxAnimCurveKey::DefaultAttr());
    if (pLast) *pLast = index;
    return index;
}

// The position comes from pTime; the time held in pKey is not used.
int FbxAnimCurve::KeyAdd(FbxTime pTime, const FbxAnimCurveKey& pKey, int* pLast) {
    const int index = mCurve.KeyInsert(pTime.Get(), pKey.GetValue(), pKey.GetImpl()->Attr());
    if (pLast) *pLast = index;
    return index;
}

// Rebuilds the key from empty attributes instead of editing the present ones. The flags come from
// the three mode arguments alone, so a velocity mode set earlier is dropped even though both
// velocities are stored.
void FbxAnimCurve::KeySet(int pKeyIndex, FbxTime pTime, float pValue, EInterpolationType pInterpolation,
                          ETangentMode pTangentMode, float pData0, float pData1, EWeightedMode pTangentWeightMode,
                          float pWeight0, float pWeight1, float pVelocity0, float pVelocity1) {
    if (!mCurve.IsValidKey(pKeyIndex)) return;
    FbxAnimCurveKeyImpl impl(pValue, KFCurveKeyAttr{});
    KFCurveKeyAttr& attr = impl.Attr();
    // Each mode is masked to its own group of bits, so a stray value cannot switch on a flag of
    // another group.
    const uint32_t interpolation = static_cast<uint32_t>(pInterpolation) & Flag::kInterpolationMask;
    // Tangent bits belong to cubic keys only (see FbxAnimCurveKeyImpl::SetInterpolation).
    const uint32_t tangent = interpolation == Flag::kCubic ? static_cast<uint32_t>(pTangentMode) & Flag::kTangentMask : 0u;
    attr.mFlags = interpolation | tangent | (static_cast<uint32_t>(pTangentWeightMode) & Flag::kWeightedMask);
    attr.SetFloat(0, pData0);
    attr.SetFloat(1, pData1);
    // A TCB key stores no tangent weights: pWeight0 and pWeight1 are ignored and the third data
    // slot is cleared.
    if (tangent & Flag::kTCB) {
        attr.mData[2] = 0;
    } else {
        impl.SetDataFloat(Def::eRightWeight, pWeight0);
        impl.SetDataFloat(Def::eNextLeftWeight, pWeight1);
    }
    impl.SetDataFloat(Def::eRightVelocity, pVelocity0);
    impl.SetDataFloat(Def::eNextLeftVelocity, pVelocity1);
    // A new time can change the key's place among the others, so the value and attributes go to
    // the index returned here; pKeyIndex may by now be another key.
    const int index = mCurve.KeySetTime(pKeyIndex, pTime.Get());
    mCurve.KeySetValue(index, pValue);
    mCurve.KeySetAttr(index, attr);
}

// Starts from empty attributes as KeySet does, so the weights, velocities and modes the key had
// are not carried over.
void FbxAnimCurve::KeySetTCB(int pKeyIndex, FbxTime pTime, float pValue, float pTension, float pContinuity, float pBias) {
    if (!mCurve.IsValidKey(pKeyIndex)) return;
    FbxAnimCurveKeyImpl impl(pValue, KFCurveKeyAttr{});
    impl.SetTCB(pTension, pContinuity, pBias);
    const int index = mCurve.KeySetTime(pKeyIndex, pTime.Get());
    mCurve.KeySetValue(index, pValue);
    mCurve.KeySetAttr(index, impl.Attr());
}

// Hands out a copy of the key; KeySetKey writes one back. An invalid index gives a default key.
FbxAnimCurveKey FbxAnimCurve::KeyGet(int pIndex) const {
    if (!mCurve.IsValidKey(pIndex)) return FbxAnimCurveKey();
    return FbxAnimCurveKey(FbxTime(mCurve.KeyGetTime(pIndex)), KeyImpl(pIndex));
}

// The key may land at another index, and the result tells only whether pIndex was valid, not where
// the key went.
bool FbxAnimCurve::KeySetKey(int pIndex, const FbxAnimCurveKey& pKey) {
    if (!mCurve.IsValidKey(pIndex)) return false;
    const int index = mCurve.KeySetTime(pIndex, pKey.mTime.Get());
    mCurve.KeySetValue(index, pKey.GetValue());
    mCurve.KeySetAttr(index, pKey.GetImpl()->Attr());
    return true;
}

FbxTime FbxAnimCurve::KeyGetTime(int pKeyIndex) const {
    return mCurve.IsValidKey(pKeyIndex) ? FbxTime(mCurve.KeyGetTime(pKeyIndex)) : FbxTime();
}

// The key's new index is not passed on, so after moving a key past a neighbour the caller has to
// look it up again.
void FbxAnimCurve::KeySetTime(int pKeyIndex, FbxTime pTime) {
    if (mCurve.IsValidKey(pKeyIndex)) mCurve.KeySetTime(pKeyIndex, pTime.Get());
}

// Turns a time into a fractional key index. With keys at ticks 0, 100 and 300, time 150 lies after
// key 1 and gives 1 + 50 / 200 = 1.25. Times before the first key give 0, times from the last key
// on give 2, and a curve without keys gives -1.
double FbxAnimCurve::KeyFind(FbxTime pTime, int* pLast) const {
    const int count = mCurve.KeyGetCount();
    if (count == 0) return -1.0;
    const int before = mCurve.KeyFindBefore(pTime.Get());
    // pLast gets the key at or before the time, or 0 when there is none; on a curve without keys
    // it is left as it was.
    if (pLast) *pLast = std::max(before, 0);
    if (before < 0) return 0.0;
    if (before + 1 >= count) return count - 1;
    const double span = KFCurve::TicksBetween(mCurve.KeyGetTime(before), mCurve.KeyGetTime(before + 1));
    return before + KFCurve::TicksBetween(mCurve.KeyGetTime(before), pTime.Get()) / span;
}

// The 0 for an invalid index looks the same as a key whose value is 0.
float FbxAnimCurve::KeyGetValue(int pKeyIndex) const { return mCurve.IsValidKey(pKeyIndex) ? mCurve.KeyGetValue(pKeyIndex) : 0.0f; }

void FbxAnimCurve::KeySetValue(int pKeyIndex, float pValue) {
    if (mCurve.IsValidKey(pKeyIndex)) mCurve.KeySetValue(pKeyIndex, pValue);
}

void FbxAnimCurve::KeyIncValue(int pKeyIndex, float pValue) {
    if (mCurve.IsValidKey(pKeyIndex)) mCurve.KeySetValue(pKeyIndex, mCurve.KeyGetValue(pKeyIndex) + pValue);
}

void FbxAnimCurve::KeyMultValue(int pKeyIndex, float pValue) {
    if (mCurve.IsValidKey(pKeyIndex)) mCurve.KeySetValue(pKeyIndex, mCurve.KeyGetValue(pKeyIndex) * pValue);
}

// Getters of key settings answer 0 for an index outside the keys.
#define FBXKIT_KEY_GETTER(Result, Name, Expression)                                 \
    Result FbxAnimCurve::Name(int pKeyIndex) const {                                \
        if (!mCurve.IsValidKey(pKeyIndex)) return static_cast<Result>(0);           \
        const FbxAnimCurveKeyImpl impl = KeyImpl(pKeyIndex);                        \
        return Expression;                                                          \
    }
// The zero is cast to each getter's own type, so KeyGetBreak answers false for an invalid index.
FBXKIT_KEY_GETTER(FbxAnimCurve::EInterpolationType, KeyGetInterpolation, impl.GetInterpolation())
FBXKIT_KEY_GETTER(FbxAnimCurve::EConstantMode, KeyGetConstantMode, impl.GetConstantMode())
FBXKIT_KEY_GETTER(FbxAnimCurve::EWeightedMode, KeyGetTangentWeightMode, impl.GetTangentWeightMode())
FBXKIT_KEY_GETTER(FbxAnimCurve::EVelocityMode, KeyGetTangentVelocityMode, impl.GetTangentVelocityMode())
FBXKIT_KEY_GETTER(FbxAnimCurve::ETangentVisibility, KeyGetTangentVisibility, impl.GetTangentVisibility())
FBXKIT_KEY_GETTER(bool, KeyGetBreak, impl.GetBreak())
#undef FBXKIT_KEY_GETTER

FbxAnimCurve::ETangentMode FbxAnimCurve::KeyGetTangentMode(int pKeyIndex, bool pIncludeOverrides) const {
    if (!mCurve.IsValidKey(pKeyIndex)) return static_cast<ETangentMode>(0);
    return KeyImpl(pKeyIndex).GetTangentMode(pIncludeOverrides);
}

float FbxAnimCurve::KeyGetDataFloat(int pKeyIndex, EDataIndex pIndex) const {
    return mCurve.IsValidKey(pKeyIndex) ? KeyImpl(pKeyIndex).GetDataFloat(pIndex) : 0.0f;
}

// This setter and those below go through EditKey, so an invalid index is ignored, and the rules on
// which settings go together stay in FbxAnimCurveKeyImpl.
void FbxAnimCurve::KeySetInterpolation(int pKeyIndex, EInterpolationType pInterpolation) {
    EditKey(pKeyIndex, [&](FbxAnimCurveKeyImpl& pKey) { pKey.SetInterpolation(pInterpolation); });
}
void FbxAnimCurve::KeySetConstantMode(int pKeyIndex, EConstantMode pMode) {
    EditKey(pKeyIndex, [&](FbxAnimCurveKeyImpl& pKey) { pKey.SetConstantMode(pMode); });
}
void FbxAnimCurve::KeySetTangentMode(int pKeyIndex, ETangentMode pTangent) {
    EditKey(pKeyIndex, [&](FbxAnimCurveKeyImpl& pKey) { pKey.SetTangentMode(pTangent); });
}
void FbxAnimCurve::KeySetTangentWeightMode(int pKeyIndex, EWeightedMode pMode, EWeightedMode pMask) {
    EditKey(pKeyIndex, [&](FbxAnimCurveKeyImpl& pKey) { pKey.SetTangentWeightMode(pMode, pMask); });
}
void FbxAnimCurve::KeySetTangentVelocityMode(int pKeyIndex, EVelocityMode pMode, EVelocityMode pMask) {
    EditKey(pKeyIndex, [&](FbxAnimCurveKeyImpl& pKey) { pKey.SetTangentVelocityMode(pMode, pMask); });
}
void FbxAnimCurve::KeySetTangentVisibility(int pKeyIndex, ETangentVisibility pVisibility) {
    EditKey(pKeyIndex, [&](FbxAnimCurveKeyImpl& pKey) { pKey.SetTangentVisibility(pVisibility); });
}
void FbxAnimCurve::KeySetBreak(int pKeyIndex, bool pVal) {
    EditKey(pKeyIndex, [&](FbxAnimCurveKeyImpl& pKey) { pKey.SetBreak(pVal); });
}
void FbxAnimCurve::KeySetDataFloat(int pKeyIndex, EDataIndex pIndex, float pValue) {
    EditKey(pKeyIndex, [&](FbxAnimCurveKeyImpl& pKey) { pKey.SetDataFloat(pIndex, pValue); });
}

// The four derivative calls pass the index to KFCurve as given, with no check here.
float FbxAnimCurve::KeyGetLeftDerivative(int pIndex) const { return mCurve.LeftDerivativeAt(pIndex); }
void FbxAnimCurve::KeySetLeftDerivative(int pIndex, float pValue) { mCurve.SetLeftDerivativeAt(pIndex, pValue); }
float FbxAnimCurve::KeyGetRightDerivative(int pIndex) const { return mCurve.RightDerivativeAt(pIndex); }
void FbxAnimCurve::KeySetRightDerivative(int pIndex, float pValue) { mCurve.SetRightDerivativeAt(pIndex, pValue); }

// An automatic tangent has one slope through the key, so the left and right calls give the same
// number.
float FbxAnimCurve::KeyGetLeftAuto(int pIndex, bool pApplyOvershootProtection) const {
    return mCurve.AutoSlopeAt(pIndex, pApplyOvershootProtection);
}
float FbxAnimCurve::KeyGetRightAuto(int pIndex, bool pApplyOvershootProtection) const {
    return mCurve.AutoSlopeAt(pIndex, pApplyOvershootProtection);
}

// For key 3 this reads the next-left flag of key 2. Key 0 has no key before it and answers false.
bool FbxAnimCurve::KeyIsLeftTangentWeighted(int pIndex) const {
    return pIndex > 0 && mCurve.IsValidKey(pIndex) && (mCurve.KeyGetFlags(pIndex - 1) & Flag::kWeightedNextLeft);
}
bool FbxAnimCurve::KeyIsRightTangentWeighted(int pIndex) const {
    return mCurve.IsValidKey(pIndex) && (mCurve.KeyGetFlags(pIndex) & Flag::kWeightedRight);
}

// A side that no key stores (left of the first key, sides of TCB keys)
// weighs the default third.
float FbxAnimCurve::KeyGetLeftTangentWeight(int pIndex) const {
    // The TCB test is made on the key before, since that is the one that would hold the weight;
    // whether pIndex itself is TCB does not matter.
    if (pIndex <= 0 || !mCurve.IsValidKey(pIndex) || mCurve.KeyGetAttr(pIndex - 1).IsTCB()) return Def::sDEFAULT_WEIGHT;
    return KeyImpl(pIndex - 1).GetDataFloat(Def::eNextLeftWeight);
}
float FbxAnimCurve::KeyGetRightTangentWeight(int pIndex) const {
    if (!mCurve.IsValidKey(pIndex) || mCurve.KeyGetAttr(pIndex).IsTCB()) return Def::sDEFAULT_WEIGHT;
    return KeyImpl(pIndex).GetDataFloat(Def::eRightWeight);
}

// Does nothing where KeyGetLeftTangentWeight would answer the default for want of a place to store
// the weight.
void FbxAnimCurve::KeySetLeftTangentWeight(int pIndex, float pWeight, bool pAdjustTan) {
    if (pIndex <= 0 || !mCurve.IsValidKey(pIndex) || mCurve.KeyGetAttr(pIndex - 1).IsTCB()) return;
    EditKey(pIndex - 1, [&](FbxAnimCurveKeyImpl& pKey) {
        if (pAdjustTan)
            pKey.SetTangentWeightAndAdjustTangent(Def::eNextLeftWeight, pWeight);
        else
            pKey.SetDataFloat(Def::eNextLeftWeight, pWeight);
        // Turning on the flag makes KeyIsLeftTangentWeighted answer true from now on. Mode and
        // mask both name this one side, so the flag for the other side stays as it is.
        pKey.SetTangentWeightMode(Def::eWeightedNextLeft, Def::eWeightedNextLeft);
    });
}
void FbxAnimCurve::KeySetRightTangentWeight(int pIndex, float pWeight, bool pAdjustTan) {
    // The right side is stored in the key itself, so key 0 is accepted here, unlike on the left.
    if (!mCurve.IsValidKey(pIndex) || mCurve.KeyGetAttr(pIndex).IsTCB()) return;
    EditKey(pIndex, [&](FbxAnimCurveKeyImpl& pKey) {
        if (pAdjustTan)
            pKey.SetTangentWeightAndAdjustTangent(Def::eRightWeight, pWeight);
        else
            pKey.SetDataFloat(Def::eRightWeight, pWeight);
        pKey.SetTangentWeightMode(Def::eWeightedRight, Def::eWeightedRight);
    });
}

bool FbxAnimCurve::KeyIsLeftTangentVelocity(int pIndex) const {
    return pIndex > 0 && mCurve.IsValidKey(pIndex) && (mCurve.KeyGetFlags(pIndex - 1) & Flag::kVelocityNextLeft);
}
bool FbxAnimCurve::KeyIsRightTangentVelocity(int pIndex) const {
    return mCurve.IsValidKey(pIndex) && (mCurve.KeyGetFlags(pIndex) & Flag::kVelocityRight);
}
// Unlike the weights, velocities need no TCB test: KeySet stores them for TCB keys too.
float FbxAnimCurve::KeyGetLeftTangentVelocity(int pIndex) const {
    if (pIndex <= 0 || !mCurve.IsValidKey(pIndex)) return Def::sDEFAULT_VELOCITY;
    return KeyImpl(pIndex - 1).GetDataFloat(Def::eNextLeftVelocity);
}
float FbxAnimCurve::KeyGetRightTangentVelocity(int pIndex) const {
    if (!mCurve.IsValidKey(pIndex)) return Def::sDEFAULT_VELOCITY;
    return KeyImpl(pIndex).GetDataFloat(Def::eRightVelocity);
}
void FbxAnimCurve::KeySetLeftTangentVelocity(int pIndex, float pVelocity) {
    // Checking pIndex itself matters: with three keys, index 3 is invalid, but 3 - 1 is a valid
    // key and EditKey would change it.
    if (pIndex <= 0 || !mCurve.IsValidKey(pIndex)) return;
    EditKey(pIndex - 1, [&](FbxAnimCurveKeyImpl& pKey) {
        pKey.SetDataFloat(Def::eNextLeftVelocity, pVelocity);
        pKey.SetTangentVelocityMode(Def::eVelocityNextLeft, Def::eVelocityNextLeft);
    });
}
// Needs no check of its own, as EditKey is given pIndex directly and refuses an invalid one.
void FbxAnimCurve::KeySetRightTangentVelocity(int pIndex, float pVelocity) {
    EditKey(pIndex, [&](FbxAnimCurveKeyImpl& pKey) {
        pKey.SetDataFloat(Def::eRightVelocity, pVelocity);
        pKey.SetTangentVelocityMode(Def::eVelocityRight, Def::eVelocityRight);
    });
}

float FbxAnimCurve::Evaluate(FbxTime pTime, int* pLast) { return mCurve.Evaluate(pTime.Get(), pLast); }

float FbxAnimCurve::EvaluateIndex(double pIndex) {
    const int count = mCurve.KeyGetCount();
    if (count == 0) return mCurve.GetValue();
    // Written as a negation so that NaN also ends here; it would pass a plain test for <= 0 and
    // reach the cast to int.
    if (!(pIndex > 0.0)) return mCurve.KeyGetValue(0);
    if (pIndex >= count - 1) return mCurve.KeyGetValue(count - 1);
    const int whole = static_cast<int>(std::floor(pIndex));
    // Taken wide and kept between the two keys: their times can lie further
    // apart than a 64-bit count reaches.
    const FbxLongLong from = mCurve.KeyGetTime(whole), to = mCurve.KeyGetTime(whole + 1);
    const double offset = std::round((pIndex - whole) * KFCurve::TicksBetween(from, to));
    const __int128 time = static_cast<__int128>(from) + static_cast<__int128>(offset);
    // A double is exact for whole numbers only up to 2^53, so on a very long span the sum can fall
    // outside the two keys. It is clamped before being narrowed to 64 bits.
    const __int128 low = std::min(from, to), high = std::max(from, to);
    return mCurve.Evaluate(static_cast<FbxLongLong>(time < low ? low : time > high ? high : time));
}

namespace {
// One millisecond: the step of the curve's one-sided difference quotients.
constexpr FbxLongLong kDerivativeStep = FBXKIT_TC_MILLISECOND;
}  // namespace

// Gives the slope in value per second just before a time. Away from keys it is the rise over one
// millisecond scaled up: a rise of 0.002 gives 0.002 * 1000 = 2.
float FbxAnimCurve::EvaluateLeftDerivative(FbxTime pTime, int* pLast) {
    const int before = mCurve.KeyFindBefore(pTime.Get());
    if (pLast) *pLast = std::max(before, 0);
    // On a key the curve's own left derivative is used, since the slopes on the two sides of a key
    // can differ.
    if (before >= 0 && mCurve.KeyGetTime(before) == pTime.Get()) return mCurve.LeftDerivativeAt(before);
    // At the start of time the step moves forward to fit.
    const FbxLongLong to = std::max(pTime.Get(), std::numeric_limits<FbxLongLong>::min() + kDerivativeStep);
    // The values are subtracted as doubles, so the small difference is not rounded to float before
    // it is scaled.
    const double rise = static_cast<double>(mCurve.Evaluate(to)) - mCurve.Evaluate(to - kDerivativeStep);
    return static_cast<float>(rise * FBXKIT_TC_SECOND / kDerivativeStep);
}

// Mirrors EvaluateLeftDerivative with the step taken after the time; on a key it answers the right
// derivative.
float FbxAnimCurve::EvaluateRightDerivative(FbxTime pTime, int* pLast) {
    const int before = mCurve.KeyFindBefore(pTime.Get());
    if (pLast) *pLast = std::max(before, 0);
    if (before >= 0 && mCurve.KeyGetTime(before) == pTime.Get()) return mCurve.RightDerivativeAt(before);
    // At the end of time the step moves back to fit.
    const FbxLongLong from = std::min(pTime.Get(), std::numeric_limits<FbxLongLong>::max() - kDerivativeStep);
    const double rise = static_cast<double>(mCurve.Evaluate(from + kDerivativeStep)) - mCurve.Evaluate(from);
    return static_cast<float>(rise * FBXKIT_TC_SECOND / kDerivativeStep);
}

// Relies on the keys being in time order, so the first and last bound the rest. A single key gives
// a span that starts and stops at the same time; without keys the span is left untouched.
bool FbxAnimCurve::GetTimeInterval(FbxTimeSpan& pTimeInterval) const {
    if (mCurve.KeyGetCount() == 0) return false;
    pTimeInterval.Set(FbxTime(mCurve.KeyGetTime(0)), FbxTime(mCurve.KeyGetTime(mCurve.KeyGetCount() - 1)));
    return true;
}

// Replaces the whole KFCurve, not just its keys; the count of open modifications stays this
// curve's own.
void FbxAnimCurve::CopyKeysFrom(const FbxAnimCurve& pSource) {
    if (&pSource != this) mCurve = pSource.mCurve;
}

// If the base class refuses the copy, the keys stay as they were. A source it accepts that is not
// an FbxAnimCurve brings no keys, and the answer is still true.
bool FbxAnimCurve::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxAnimCurveBase::CopyFrom(pSource)) return false;
    if (const FbxAnimCurve* source = FbxCast<FbxAnimCurve>(&pSource)) CopyKeysFrom(*source);
    return true;
}

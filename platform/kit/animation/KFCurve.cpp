#include "kit/animation/KFCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kThird = 1.0f / 3.0f;
// Weights keep their control points strictly inside the segment.
constexpr float kMinWeight = 0.0001f;
constexpr float kMaxWeight = 0.99f;

double HermiteValue(double pU, double pV0, double pV1, double pTangent0, double pTangent1) {
    const double u2 = pU * pU, u3 = u2 * pU;
    return (2 * u3 - 3 * u2 + 1) * pV0 + (u3 - 2 * u2 + pU) * pTangent0 + (-2 * u3 + 3 * u2) * pV1 + (u3 - u2) * pTangent1;
}

double Bezier(double pP, double pA, double pB, double pC, double pD) {
    const double q = 1.0 - pP;
    return q * q * q * pA + 3 * q * q * pP * pB + 3 * q * pP * pP * pC + pP * pP * pP * pD;
}

// The Bezier parameter at which the time coordinate reaches pU. The time
// coordinate rises from 0 to 1 (its inner control points lie inside the
// segment), so [low, high] always brackets the crossing: Newton steps
// converge in a few rounds, and a step that would leave the bracket or
// stall halves it instead.
double SolveBezierTime(double pU, double pX1, double pX2) {
    constexpr double kTolerance = 1e-12;
    const double a = 3 * pX1 - 3 * pX2 + 1, b = 3 * pX2 - 6 * pX1, c = 3 * pX1;  // x(p) = ((a p + b) p + c) p
    double low = 0.0, high = 1.0, p = pU;
    for (int i = 0; i < 100; ++i) {
        const double error = ((a * p + b) * p + c) * p - pU;
        if (std::fabs(error) < kTolerance) break;
        (error < 0 ? low : high) = p;
        const double slope = (3 * a * p + 2 * b) * p + c;
        const double next = slope > 0 ? p - error / slope : -1.0;
        p = next > low && next < high ? next : 0.5 * (low + high);
        if (high - low < kTolerance) break;
    }
    return p;
}

}  // namespace

// ------------------------------------------------------------- attributes

float KFCurveKeyAttr::GetFloat(int pWord) const {
    float value;
    std::memcpy(&value, &mData[pWord], sizeof value);
    return value;
}

void KFCurveKeyAttr::SetFloat(int pWord, float pValue) {
    FbxNoteKitChange(); std::memcpy(&mData[pWord], &pValue, sizeof pValue); }

int16_t KFCurveKeyAttr::GetHalf(int pWord, bool pHigh) const {
    const uint32_t word = mData[pWord];
    return static_cast<int16_t>(static_cast<uint16_t>(pHigh ? word >> 16 : word & 0xFFFFu));
}

void KFCurveKeyAttr::SetHalf(int pWord, bool pHigh, int16_t pValue) {
    FbxNoteKitChange();
    const uint32_t half = static_cast<uint16_t>(pValue);
    mData[pWord] = pHigh ? (mData[pWord] & 0x0000FFFFu) | (half << 16) : (mData[pWord] & 0xFFFF0000u) | half;
}

void KFCurveKeyAttr::SetFraction(int pWord, bool pHigh, double pValue) {
    FbxNoteKitChange();
    const double count = std::clamp(pValue * KFCURVE_WEIGHT_DIVIDER, -32767.0, 32767.0);
    SetHalf(pWord, pHigh, static_cast<int16_t>(std::lround(count)));
}

bool KFCurveKeyAttr::SameSettings(const KFCurveKeyAttr& pOther) const {
    return mFlags == pOther.mFlags && std::equal(mData, mData + 4, pOther.mData);
}

KFCurveKeyAttr* KFCurve::NewAttr(const KFCurveKeyAttr& pSettings) {
    KFCurveKeyAttr* attr = new KFCurveKeyAttr(pSettings);
    attr->mRefCount = 1;
    return attr;
}

void KFCurve::Release(KFCurveKeyAttr* pAttr) {
    if (pAttr && --pAttr->mRefCount <= 0) delete pAttr;
}

// ------------------------------------------------------------------ the curve

KFCurve::KFCurve() = default;

KFCurve::KFCurve(const KFCurve& pOther) { *this = pOther; }

KFCurve& KFCurve::operator=(const KFCurve& pOther) {
    FbxNoteKitChange();
    if (this == &pOther) return *this;
    ClearKeys();
    mDefault = pOther.mDefault;
    mKeys = pOther.mKeys;
    for (KFCurveKey& key : mKeys) Acquire(key.mAttr);
    mPreExtrapolation = pOther.mPreExtrapolation;
    mPreCount = pOther.mPreCount;
    mPostExtrapolation = pOther.mPostExtrapolation;
    mPostCount = pOther.mPostCount;
    SetColor(pOther.mColor);
    return *this;
}

KFCurve::~KFCurve() { ClearKeys(); }

void KFCurve::ClearKeys() {
    FbxNoteKitChange();
    for (KFCurveKey& key : mKeys) Release(key.mAttr);
    mKeys.clear();
}

void KFCurve::ReserveKeys(int pCount) {
    if (pCount > 0) mKeys.reserve(static_cast<size_t>(pCount));
}

int KFCurve::KeyInsert(FbxLongLong pTime, float pValue, const KFCurveKeyAttr& pSettings) {
    FbxNoteKitChange();
    auto at = std::lower_bound(mKeys.begin(), mKeys.end(), pTime,
                               [](const KFCurveKey& pKey, FbxLongLong pT) { return pKey.mTime < pT; });
    const int index = static_cast<int>(at - mKeys.begin());
    if (at != mKeys.end() && at->mTime == pTime) {
        at->mValue = pValue;
        KeySetAttr(index, pSettings);
        return index;
    }
    mKeys.insert(at, KFCurveKey{pTime, pValue, NewAttr(pSettings)});
    return index;
}

void KFCurve::KeyAppend(FbxLongLong pTime, float pValue, const KFCurveKeyAttr& pSettings) {
    FbxNoteKitChange();
    mKeys.push_back(KFCurveKey{pTime, pValue, NewAttr(pSettings)});
}

void KFCurve::KeyAppendShared(FbxLongLong pTime, float pValue, KFCurveKeyAttr* pAttr) {
    FbxNoteKitChange();
    Acquire(pAttr);
    mKeys.push_back(KFCurveKey{pTime, pValue, pAttr});
}

bool KFCurve::RemoveKey(int pIndex) { return RemoveKeys(pIndex, pIndex); }

bool KFCurve::RemoveKeys(int pFirst, int pLast) {
    FbxNoteKitChange();
    if (pFirst > pLast || !IsValidKey(pFirst) || !IsValidKey(pLast)) return false;
    for (int i = pFirst; i <= pLast; ++i) Release(mKeys[i].mAttr);
    mKeys.erase(mKeys.begin() + pFirst, mKeys.begin() + pLast + 1);
    return true;
}

int KFCurve::KeySetTime(int pIndex, FbxLongLong pTime) {
    FbxNoteKitChange();
    mKeys[pIndex].mTime = pTime;
    int at = pIndex;
    while (at > 0 && mKeys[at - 1].mTime > pTime) std::swap(mKeys[at - 1], mKeys[at]), --at;
    while (at + 1 < KeyGetCount() && mKeys[at + 1].mTime < pTime) std::swap(mKeys[at + 1], mKeys[at]), ++at;
    return at;
}

KFCurveKeyAttr& KFCurve::KeyModifyAttr(int pIndex) {
    FbxNoteKitChange();
    KFCurveKeyAttr*& attr = mKeys[pIndex].mAttr;
    if (attr->mRefCount > 1) {
        KFCurveKeyAttr* own = NewAttr(*attr);
        Release(attr);
        attr = own;
    }
    return *attr;
}

void KFCurve::KeySetAttr(int pIndex, const KFCurveKeyAttr& pSettings) {
    FbxNoteKitChange();
    KFCurveKeyAttr& attr = KeyModifyAttr(pIndex);
    attr.mFlags = pSettings.mFlags;
    std::copy(pSettings.mData, pSettings.mData + 4, attr.mData);
}

void KFCurve::ShareEqualAttributes() {
    for (size_t i = 1; i < mKeys.size(); ++i) {
        KFCurveKeyAttr* previous = mKeys[i - 1].mAttr;
        if (mKeys[i].mAttr != previous && mKeys[i].mAttr->SameSettings(*previous)) {
            Release(mKeys[i].mAttr);
            Acquire(previous);
            mKeys[i].mAttr = previous;
        }
    }
}

// Halving without branches on the comparisons (at random times a branch
// per step would be mispredicted half of the time), with both keys the next
// step may compare fetched ahead.
int KFCurve::KeyFindBefore(FbxLongLong pTime) const {
    const KFCurveKey* keys = mKeys.data();
    if (mKeys.empty() || pTime < keys[0].mTime) return -1;
    const KFCurveKey* base = keys;  // base->mTime <= pTime throughout
    for (size_t count = mKeys.size(); count > 1;) {
        const size_t half = count / 2, next = (count - half) / 2;
        __builtin_prefetch(base + next);
        __builtin_prefetch(base + half + next);
        base = base[half].mTime <= pTime ? base + half : base;
        count -= half;
    }
    return static_cast<int>(base - keys);
}

// ------------------------------------------------------------------- slopes

namespace {
// The slope of the line from one key to another, per second; 0 when no time
// lies between them.
double SlopeBetween(const KFCurveKey& pFrom, const KFCurveKey& pTo) {
    if (pTo.mTime <= pFrom.mTime) return 0.0;
    return (static_cast<double>(pTo.mValue) - pFrom.mValue) * static_cast<double>(FBXKIT_TC_SECOND) /
           KFCurve::TicksBetween(pFrom.mTime, pTo.mTime);
}
}  // namespace

float KFCurve::SegmentSlope(int pIndex) const {
    if (!IsValidKey(pIndex) || !IsValidKey(pIndex + 1)) return 0.0f;
    return static_cast<float>(SlopeBetween(mKeys[pIndex], mKeys[pIndex + 1]));
}

namespace {
// How far a bias moves an automatic slope from the mean of the slopes of the
// segments before and after the key: from -100 to 100 a bias moves the slope
// from the mean towards the slope of the segment after the key (a positive
// bias) or before it (a negative one), and the same measure goes on beyond.
// Past +-500 the excess adds its square over 250 as well, a slope of its own
// that leans the way the chosen segment leans from the mean; where the two
// segments lean alike (and at an end key, which has one segment) it takes
// the sign of the bias.
double BiasTilt(float pBias, double pLeft, double pRight) {
    if (pBias == 0.0f || !std::isfinite(pBias)) return 0.0;
    const double bias = pBias;
    const double towards = (bias > 0.0 ? pRight - pLeft : pLeft - pRight) / 2.0;  // target less mean
    double tilt = std::fabs(bias) / 100.0 * towards;
    const double excess = std::fabs(bias) - 500.0;
    if (excess > 0.0) {
        const double sign = std::fabs(towards) > 1e-5 ? towards : bias;
        tilt += std::copysign(excess * excess / 250.0, sign);
    }
    return tilt;
}
}  // namespace

// A time-independent key inside the curve takes the slope of the line
// through its neighbours; every other key (a "smooth" key, and the end keys)
// the mean of the slopes of the segments on its two sides, where an end key
// has one segment, so it leans towards its one neighbour. Overshoot
// protection keeps both tangent handles (a third of each segment long)
// between the key's value and its neighbour's on that side: end keys and keys
// at a peak or a trough go flat, and a key close to a neighbour's value leans
// less towards it.
float KFCurve::AutoSlopeAt(int pIndex, bool pClamp) const {
    return static_cast<float>(AutoSlope(pIndex, 0, pClamp));
}

double KFCurve::AutoSlope(int pIndex, int pSide, bool pClamp) const {
    const int count = KeyGetCount();
    if (pIndex < 0 || pIndex >= count || count < 2) return 0.0;
    const KFCurveKey* key = mKeys.data() + pIndex;
    const bool first = pIndex == 0, last = pIndex + 1 == count;
    if (pClamp && (first || last)) return 0.0;
    const KFCurveKeyAttr& attr = *key->mAttr;
    double slope;
    if (attr.mFlags & KFCurveFlag::kTimeIndependent) {
        slope = first ? SlopeBetween(key[0], key[1]) : last ? SlopeBetween(key[-1], key[0]) : SlopeBetween(key[-1], key[1]);
    } else {
        const double left = first ? SlopeBetween(key[0], key[1]) : SlopeBetween(key[-1], key[0]);
        const double right = first || last ? left : SlopeBetween(key[0], key[1]);
        slope = (left + right) / 2.0;
        // A smooth key's data words are biases: its own first word for the
        // side after it, the previous automatic key's second word, negated,
        // for the side before it. A side that a velocity shapes keeps its
        // slope.
        if (pSide > 0 && !((attr.mFlags & KFCurveFlag::kVelocityRight) && attr.GetHalf(3, false) != 0))
            slope += BiasTilt(attr.GetFloat(0), left, right);
        if (pSide < 0 && !first) {
            const KFCurveKeyAttr& previous = *key[-1].mAttr;
            if (previous.HasAutoSlopes() && !((previous.mFlags & KFCurveFlag::kVelocityNextLeft) && previous.GetHalf(3, true) != 0))
                slope += BiasTilt(-previous.GetFloat(1), left, right);
        }
    }
    if (!pClamp) return slope;
    const double previous = key[-1].mValue, value = key->mValue, next = key[1].mValue;
    if ((value - previous) * (next - value) <= 0.0) return 0.0;
    const double second = static_cast<double>(FBXKIT_TC_SECOND);
    const double before = TicksBetween(key[-1].mTime, key->mTime), after = TicksBetween(key->mTime, key[1].mTime);
    double limit = std::fabs(slope);
    if (before > 0.0) limit = std::min(limit, 3.0 * std::fabs(value - previous) * second / before);
    if (after > 0.0) limit = std::min(limit, 3.0 * std::fabs(next - value) * second / after);
    return std::copysign(limit, slope);
}

// Progressive clamping protects against overshoot; plain clamping flattens
// a key that holds the value of a neighbour, so that a hold stays level, and
// the end keys, beyond which the value holds.
float KFCurve::KeyAutoSlope(int pIndex, bool pRight) const {
    if (!IsValidKey(pIndex)) return 0.0f;
    const uint32_t flags = mKeys[pIndex].mAttr->mFlags;
    if (flags & KFCurveFlag::kClamp) {
        // Beyond an end key the value holds, so a clamped end key is flat.
        if (pIndex == 0 || pIndex + 1 == KeyGetCount()) return 0.0f;
        const float value = mKeys[pIndex].mValue;
        if (value == mKeys[pIndex - 1].mValue || value == mKeys[pIndex + 1].mValue) return 0.0f;
    }
    return static_cast<float>(AutoSlope(pIndex, pRight ? 1 : -1, flags & KFCurveFlag::kClampProgressive));
}

namespace {
struct TCBParameters {
    double mTension, mContinuity, mBias;
};
TCBParameters TCBOf(const KFCurveKeyAttr& pAttr) {
    return {pAttr.GetFloat(0), pAttr.GetFloat(1), pAttr.GetFloat(2)};
}
}  // namespace

// Kochanek-Bartels: the tangents weigh the slopes of the segments before
// and after the key; at an end the one segment stands for both.
float KFCurve::TCBLeftAt(int pIndex) const {
    if (!IsValidKey(pIndex)) return 0.0f;
    const TCBParameters p = TCBOf(*mKeys[pIndex].mAttr);
    const bool hasIn = pIndex > 0, hasOut = pIndex + 1 < KeyGetCount();
    const double in = hasIn ? SegmentSlope(pIndex - 1) : SegmentSlope(pIndex);
    const double out = hasOut ? SegmentSlope(pIndex) : in;
    return static_cast<float>((1 - p.mTension) / 2 *
                              ((1 + p.mBias) * (1 - p.mContinuity) * in + (1 - p.mBias) * (1 + p.mContinuity) * out));
}

float KFCurve::TCBRightAt(int pIndex) const {
    if (!IsValidKey(pIndex)) return 0.0f;
    const TCBParameters p = TCBOf(*mKeys[pIndex].mAttr);
    const bool hasIn = pIndex > 0, hasOut = pIndex + 1 < KeyGetCount();
    const double in = hasIn ? SegmentSlope(pIndex - 1) : SegmentSlope(pIndex);
    const double out = hasOut ? SegmentSlope(pIndex) : in;
    return static_cast<float>((1 - p.mTension) / 2 *
                              ((1 + p.mBias) * (1 + p.mContinuity) * in + (1 - p.mBias) * (1 - p.mContinuity) * out));
}

float KFCurve::RightDerivativeAt(int pIndex) const {
    if (!IsValidKey(pIndex)) return 0.0f;
    const KFCurveKeyAttr& attr = *mKeys[pIndex].mAttr;
    switch (attr.Interpolation()) {
        case KFCurveFlag::kLinear:
            return pIndex + 1 < KeyGetCount() ? SegmentSlope(pIndex) : SegmentSlope(pIndex - 1);
        case KFCurveFlag::kCubic:
            if (attr.IsTCB()) return TCBRightAt(pIndex);
            if (attr.HasStoredSlopes()) return attr.GetFloat(0);
            return KeyAutoSlope(pIndex, true);
        default:
            return 0.0f;
    }
}

float KFCurve::LeftDerivativeAt(int pIndex) const {
    if (!IsValidKey(pIndex)) return 0.0f;
    const KFCurveKeyAttr& attr = *mKeys[pIndex].mAttr;
    if (pIndex == 0) return attr.IsTCB() ? TCBLeftAt(0) : RightDerivativeAt(0);
    const KFCurveKeyAttr& previous = *mKeys[pIndex - 1].mAttr;
    switch (previous.Interpolation()) {
        case KFCurveFlag::kLinear:
            return SegmentSlope(pIndex - 1);
        case KFCurveFlag::kCubic:
            break;
        default:
            return 0.0f;
    }
    if (attr.IsTCB()) return TCBLeftAt(pIndex);
    if (attr.HasAutoSlopes()) return KeyAutoSlope(pIndex, false);
    // The arriving slope lives in the previous key, except behind a TCB key,
    // whose data words hold its own parameters.
    if (attr.IsCubic()) return previous.IsTCB() ? attr.GetFloat(0) : previous.GetFloat(1);
    return previous.HasStoredSlopes() ? previous.GetFloat(1) : SegmentSlope(pIndex - 1);
}

namespace {
// A key whose slope is set by hand becomes a user key, broken if it was;
// the clamp and time-independence options no longer apply.
void MakeUser(KFCurveKeyAttr& pAttr) {
    if (pAttr.HasStoredSlopes()) return;
    pAttr.mFlags = (pAttr.mFlags & ~KFCurveFlag::kTangentMask) | KFCurveFlag::kUser | (pAttr.mFlags & KFCurveFlag::kBreak);
}
}  // namespace

void KFCurve::SetRightDerivativeAt(int pIndex, float pSlope) {
    FbxNoteKitChange();
    if (!IsValidKey(pIndex)) return;
    const float left = LeftDerivativeAt(pIndex);
    KFCurveKeyAttr& attr = KeyModifyAttr(pIndex);
    const bool wasStored = attr.HasStoredSlopes();
    if (attr.IsCubic()) MakeUser(attr);
    attr.SetFloat(0, pSlope);
    const bool broken = attr.mFlags & KFCurveFlag::kBreak;
    if (pIndex > 0 && !mKeys[pIndex - 1].mAttr->IsTCB()) {
        // An unbroken tangent has one slope on both sides; a key that just
        // left automatic mode keeps its arriving slope only when broken.
        if (!broken)
            KeyModifyAttr(pIndex - 1).SetFloat(1, pSlope);
        else if (!wasStored)
            KeyModifyAttr(pIndex - 1).SetFloat(1, left);
    }
}

void KFCurve::SetLeftDerivativeAt(int pIndex, float pSlope) {
    FbxNoteKitChange();
    if (!IsValidKey(pIndex)) return;
    const float right = RightDerivativeAt(pIndex);
    KFCurveKeyAttr& attr = KeyModifyAttr(pIndex);
    const bool wasStored = attr.HasStoredSlopes();
    if (attr.IsCubic()) MakeUser(attr);
    const bool broken = attr.mFlags & KFCurveFlag::kBreak;
    if (!broken || pIndex == 0)
        attr.SetFloat(0, pSlope);
    else if (!wasStored)
        attr.SetFloat(0, right);
    if (pIndex > 0 && !mKeys[pIndex - 1].mAttr->IsTCB()) KeyModifyAttr(pIndex - 1).SetFloat(1, pSlope);
}

float KFCurve::RightWeightAt(int pIndex) const {
    const KFCurveKeyAttr& attr = *mKeys[pIndex].mAttr;
    if (attr.IsTCB() || !(attr.mFlags & KFCurveFlag::kWeightedRight)) return kThird;
    return std::clamp(attr.GetFraction(2, false), kMinWeight, kMaxWeight);
}

float KFCurve::NextLeftWeightAt(int pIndex) const {
    const KFCurveKeyAttr& attr = *mKeys[pIndex].mAttr;
    if (attr.IsTCB() || !(attr.mFlags & KFCurveFlag::kWeightedNextLeft)) return kThird;
    return std::clamp(attr.GetFraction(2, true), kMinWeight, kMaxWeight);
}

float KFCurve::RightVelocityAt(int pIndex) const {
    const KFCurveKeyAttr& attr = *mKeys[pIndex].mAttr;
    return attr.IsTCB() || !(attr.mFlags & KFCurveFlag::kVelocityRight) ? 0.0f : attr.GetFraction(3, false);
}

float KFCurve::NextLeftVelocityAt(int pIndex) const {
    const KFCurveKeyAttr& attr = *mKeys[pIndex].mAttr;
    return attr.IsTCB() || !(attr.mFlags & KFCurveFlag::kVelocityNextLeft) ? 0.0f : attr.GetFraction(3, true);
}

// --------------------------------------------------------------- evaluation

int KFCurve::KeyFindBefore(FbxLongLong pTime, int pHint) const {
    if (IsValidKey(pHint) && mKeys[pHint].mTime <= pTime && (pHint + 1 == KeyGetCount() || pTime < mKeys[pHint + 1].mTime))
        return pHint;
    return KeyFindBefore(pTime);
}

float KFCurve::Evaluate(FbxLongLong pTime, int* pLast) const {
    if (mKeys.empty()) return mDefault;
    if (pTime < mKeys.front().mTime) {
        if (pLast) *pLast = 0;
        return ExtrapolateBefore(pTime);
    }
    if (pTime > mKeys.back().mTime) {
        if (pLast) *pLast = KeyGetCount() - 1;
        return ExtrapolateAfter(pTime);
    }
    return EvaluateInside(pTime, pLast);
}

float KFCurve::EvaluateInside(FbxLongLong pTime, int* pLast) const {
    // A curve passes through its keys, constant-next keys included.
    const int index = std::max(pLast ? KeyFindBefore(pTime, *pLast) : KeyFindBefore(pTime), 0);
    if (pLast) *pLast = index;
    if (index + 1 >= KeyGetCount() || mKeys[index].mTime == pTime) return mKeys[index].mValue;
    return EvaluateSegment(index, pTime);
}

float KFCurve::EvaluateSegment(int pIndex, FbxLongLong pTime) const {
    const KFCurveKey& key = mKeys[pIndex];
    const KFCurveKey& next = mKeys[pIndex + 1];
    const double span = TicksBetween(key.mTime, next.mTime);
    const double u = span > 0.0 ? TicksBetween(key.mTime, pTime) / span : 0.0;
    switch (key.mAttr->Interpolation()) {
        case KFCurveFlag::kLinear:
            return static_cast<float>(key.mValue + (static_cast<double>(next.mValue) - key.mValue) * u);
        case KFCurveFlag::kCubic:
            break;
        case KFCurveFlag::kConstant:
        default:
            return (key.mAttr->Interpolation() == KFCurveFlag::kConstant && (key.mAttr->mFlags & KFCurveFlag::kConstantNext))
                       ? next.mValue
                       : key.mValue;
    }
    const double seconds = span / static_cast<double>(FBXKIT_TC_SECOND);
    const double rise0 = RightDerivativeAt(pIndex) * seconds;
    const double rise1 = LeftDerivativeAt(pIndex + 1) * seconds;
    const uint32_t shaped = KFCurveFlag::kWeightedMask | KFCurveFlag::kVelocityMask;
    if (!(key.mAttr->mFlags & shaped) || key.mAttr->IsTCB())
        return static_cast<float>(HermiteValue(u, key.mValue, next.mValue, rise0, rise1));
    // A Bezier segment whose inner control points lie at the weights'
    // fractions of the segment in time; a velocity lowers a handle's height
    // along its tangent by its own fraction of the segment.
    const double w0 = RightWeightAt(pIndex), w1 = NextLeftWeightAt(pIndex);
    const double h0 = w0 - RightVelocityAt(pIndex), h1 = w1 - NextLeftVelocityAt(pIndex);
    const double p = w0 == kThird && w1 == kThird ? u : SolveBezierTime(u, w0, 1.0 - w1);
    return static_cast<float>(Bezier(p, key.mValue, key.mValue + h0 * rise0, next.mValue - h1 * rise1, next.mValue));
}

namespace {
// A negative repetition count repeats without end; a count of 0 or more
// repeats the keys that many times and then holds the value it ends on.
bool Limited(int pCount, __int128 pCycle) { return pCount >= 0 && pCycle > pCount; }
// The time as far before the last key as it lies after the first; the sum of
// the two key times is taken wide, as it can pass the 64-bit range.
FbxLongLong Mirrored(FbxLongLong pFirst, FbxLongLong pLast, FbxLongLong pTime) {
    return static_cast<FbxLongLong>(static_cast<__int128>(pFirst) + pLast - pTime);
}
}  // namespace

float KFCurve::ExtrapolateAfter(FbxLongLong pTime) const {
    const FbxLongLong first = mKeys.front().mTime, last = mKeys.back().mTime;
    const float firstValue = mKeys.front().mValue, lastValue = mKeys.back().mValue;
    const __int128 period = static_cast<__int128>(last) - first;
    switch (mPostExtrapolation) {
        case KFCURVE_EXTRAPOLATION_KEEP_SLOPE:
            return static_cast<float>(lastValue + LeftDerivativeAt(KeyGetCount() - 1) *
                                                      (TicksBetween(last, pTime) / static_cast<double>(FBXKIT_TC_SECOND)));
        case KFCURVE_EXTRAPOLATION_REPETITION:
        case KFCURVE_EXTRAPOLATION_MIRROR_REPETITION:
        case KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION:
            break;
        default:
            return lastValue;
    }
    if (period <= 0) return lastValue;
    const __int128 offset = static_cast<__int128>(pTime) - first;
    __int128 cycle = offset / period;
    FbxLongLong local = static_cast<FbxLongLong>(first + offset % period);
    if (Limited(mPostCount, cycle)) cycle = mPostCount, local = last;
    if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION && (cycle & 1)) local = Mirrored(first, last, local);
    float value = EvaluateInside(local, nullptr);
    if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION)
        value = static_cast<float>(value + static_cast<double>(cycle) * (static_cast<double>(lastValue) - firstValue));
    return value;
}

float KFCurve::ExtrapolateBefore(FbxLongLong pTime) const {
    const FbxLongLong first = mKeys.front().mTime, last = mKeys.back().mTime;
    const float firstValue = mKeys.front().mValue, lastValue = mKeys.back().mValue;
    const __int128 period = static_cast<__int128>(last) - first;
    switch (mPreExtrapolation) {
        case KFCURVE_EXTRAPOLATION_KEEP_SLOPE:
            return static_cast<float>(firstValue - LeftDerivativeAt(0) *
                                                       (TicksBetween(pTime, first) / static_cast<double>(FBXKIT_TC_SECOND)));
        case KFCURVE_EXTRAPOLATION_REPETITION:
        case KFCURVE_EXTRAPOLATION_MIRROR_REPETITION:
        case KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION:
            break;
        default:
            return firstValue;
    }
    if (period <= 0) return firstValue;
    const __int128 offset = static_cast<__int128>(first) - pTime;
    __int128 cycle = (offset + period - 1) / period;
    FbxLongLong local = static_cast<FbxLongLong>(pTime + cycle * period);
    if (Limited(mPreCount, cycle)) cycle = mPreCount, local = first;
    if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION && (cycle & 1)) local = Mirrored(first, last, local);
    float value = EvaluateInside(local, nullptr);
    if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION)
        value = static_cast<float>(value - static_cast<double>(cycle) * (static_cast<double>(lastValue) - firstValue));
    return value;
}

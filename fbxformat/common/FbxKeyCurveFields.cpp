/*
 * Converts animation curves between their keys in memory and the fields of an FBX container, in
 * two forms: a per-key list for key versions below the array version, and parallel arrays from it
 * on. Storing writes the default value, the version, the keys, the extrapolation and the colour,
 * and retrieving expects the same fields. Before a per-key list is written, StatedCurve works out
 * a copy whose settings survive the list's poorer vocabulary, and PutKey prints that copy. When
 * reading, unusable input sets the container's status and leaves out the affected keys instead of
 * failing the call. Old tangents are converted and equal attributes shared only after bad keys are
 * gone.
 */
#include "fbxformat/common/FbxKeyCurveFields.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/animation/FbxAnimCurve.h"

namespace {

using namespace KFCurveFlag;

constexpr const char* kCorrupted = "Corrupted animation data.";
// Comments longer than this are cut into several, so no line grows without end.
constexpr size_t kCommentFlush = 2049;

// ---- extrapolation letters

struct ExtrapolationLetter {
    int mode;
    char letter;
};
// Serves both directions, so a mode added here is written and read back alike. A mode or letter
// without an entry falls back to '0' when writing and to no extrapolation when reading.
constexpr ExtrapolationLetter kExtrapolationLetters[] = {
    {KFCURVE_EXTRAPOLATION_CONST, 'C'},        {KFCURVE_EXTRAPOLATION_REPETITION, 'R'},
    {KFCURVE_EXTRAPOLATION_MIRROR_REPETITION, 'M'}, {KFCURVE_EXTRAPOLATION_KEEP_SLOPE, 'K'},
    {KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION, 'A'},
};

char LetterOfMode(int pMode, int pKeyVersion) {
    // The first array version knows no relative repetition; constant is the
    // closest. The per-key lists of FBX 6 and FBX 5 files and the later
    // arrays hold its letter, which readers of every version accept.
    if (pMode == KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION && pKeyVersion >= FbxKeyCurveFields::kArrayVersion &&
        pKeyVersion < FbxKeyCurveFields::kLatestVersion)
        return 'C';
    for (const ExtrapolationLetter& e : kExtrapolationLetters)
        if (e.mode == pMode) return e.letter;
    return '0';
}

int ModeOfLetter(char pLetter) {
    for (const ExtrapolationLetter& e : kExtrapolationLetters)
        if (e.letter == pLetter) return e.mode;
    return KFCURVE_EXTRAPOLATION_NONE;
}

// A side without extrapolation, or a constant one with count 0, gets no field at all. That is
// harmless on reading, because ExtrapolationRetrieve leaves the curve's own setting alone when the
// field is absent.
void StoreExtrapolation(FbxFieldContainer& pContainer, const char* pField, int pMode, int pCount, int pKeyVersion) {
    if (pMode == KFCURVE_EXTRAPOLATION_NONE || (pMode == KFCURVE_EXTRAPOLATION_CONST && pCount == 0)) return;
    FbxFieldWriteScope field(pContainer, pField);
    FbxBlockWriteScope block(pContainer);
    pContainer.WriteCharField("Type", LetterOfMode(pMode, pKeyVersion));
    pContainer.WriteIntField("Repetition", pCount);
}

// ---- the text comments that spell out attribute runs

struct FlagWord {
    uint32_t bits;  // all must be set
    const char* word;
};
constexpr FlagWord kInterpolationWords[] = {{kConstant, "Constant|"}, {kLinear, "Linear|"}, {kCubic, "Cubic|"}};
// An entry with two bits matches when both are set, so a progressive key gets the time-independent
// word first and then its own.
constexpr FlagWord kCubicWords[] = {
    {kAuto, "TangeantAuto|"},          {kTCB, "TangeantTCB|"},
    {kUser, "TangeantUser|"},          {kBreak, "GenericBreak|"},
    {kClamp, "GenericClamp|"},         {kTimeIndependent, "GenericTimeIndependent|"},
    {kTimeIndependent | kClampProgressive, "GenericClampProgressive|"},
    {0x100000, "TangeantShowLeft|"},   {0x200000, "TangeantShowRight|"},
};
constexpr FlagWord kAnyKeyWords[] = {
    {kWeightedRight, "WeightedRight|"}, {kWeightedNextLeft, "WeightedNextLeft|"},
    {kVelocityRight, "VelocityRight|"}, {kVelocityNextLeft, "VelocityNextLeft|"},
    {0x20000, "SelectLeft|"},           {0x40000, "SelectRight|"},
    {0x80000, "Marked4Manipulation|"},
};

template <size_t N>
void AppendWords(std::string& pText, uint32_t pFlags, const FlagWord (&pWords)[N]) {
    for (const FlagWord& w : pWords)
        if ((pFlags & w.bits) == w.bits) pText += w.word;
}

// Builds the readable form of one attribute's flags: a cubic user key with a break and nothing
// else gives "Cubic|TangeantUser|GenericBreak". Tangent words are looked up for cubic keys alone,
// and the standard or next choice for constant keys alone. Flags that match no word give an empty
// text.
std::string FlagsText(uint32_t pFlags) {
    std::string text;
    AppendWords(text, pFlags, kInterpolationWords);
    if (pFlags & kConstant) text += (pFlags & kConstantNext) ? "ConstantNext|" : "ConstantStandard|";
    if (pFlags & kCubic) AppendWords(text, pFlags, kCubicWords);
    AppendWords(text, pFlags, kAnyKeyWords);
    if (!text.empty()) text.pop_back();  // the last "|"
    return text;
}

// "%g" keeps six significant digits, so a third reads 0.333333. The loss does not matter here,
// because these texts go into comments while the array holds the full values.
std::string Number(double pValue) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", pValue);
    return buffer;
}

// The same four data words mean different things by tangent kind, so the flags are asked first:
// TCB uses three floats, automatic two, and what remains two slopes plus four packed 16-bit
// counts. Word 2 holds the weights and word 3 the velocities, the right side in the low half and
// the next key's left side in the high half.
std::string DataText(const KFCurveKeyAttr& pAttr) {
    if (pAttr.mFlags & kTCB)
        return "TCBTension:" + Number(pAttr.GetFloat(0)) + ", TCBContinuity:" + Number(pAttr.GetFloat(1)) +
               ", TCBBias:" + Number(pAttr.GetFloat(2));
    if (pAttr.mFlags & kAuto)
        return "RightAuto:" + Number(pAttr.GetFloat(0)) + ", NextLeftAuto:" + Number(pAttr.GetFloat(1));
    const auto fraction = [&](int pWord, bool pHigh) {
        return Number(static_cast<double>(pAttr.GetHalf(pWord, pHigh)) / KFCURVE_WEIGHT_DIVIDER);
    };
    return "RightSlope:" + Number(pAttr.GetFloat(0)) + ", NextLeftSlope:" + Number(pAttr.GetFloat(1)) +
           ", RightWeight:" + fraction(2, false) + ", NextLeftWeight:" + fraction(2, true) +
           ", RightVelocity:" + fraction(3, false) + ", NextLeftVelocity:" + fraction(3, true);
}

// Writes "label: item, item, ..." as comments, starting a new comment
// whenever the text has grown past the flush length.
template <class Item>
void WriteRunComment(FbxFieldContainer& pContainer, const char* pLabel, const std::vector<KFCurveKeyAttr>& pRuns,
                     const char* pSeparator, Item pItem) {
    std::string text = std::string(pLabel) + ": ";
    for (size_t i = 0; i < pRuns.size(); ++i) {
        text += pItem(pRuns[i]);
        if (i + 1 < pRuns.size()) text += pSeparator;
        // Tested after a whole item is added, so an item is not split, and a comment can pass the
        // flush length by the tail of its last item and separator. The label stands in the first
        // comment only.
        if (text.size() >= kCommentFlush) {
            pContainer.WriteComment(text.c_str());
            text.clear();
        }
    }
    // When the last item caused a flush the text is empty, and no blank comment is written.
    if (!text.empty()) pContainer.WriteComment(text.c_str());
}

// ---- the per-key list of versions before 4007

// A stored weight count as the fraction the lists hold. Readers take the
// count back as the whole part of the fraction times 9999, which for some
// counts falls just short of the count: such a fraction is raised by the
// least step that gives the count back.
double StoredWeight(int16_t pCount) {
    // A count of zero or below skips the raising loop and is returned as the plain quotient. For
    // the others nextafter moves one representable double at a time towards 1.0, so the change
    // stays in the last digits.
    double weight = static_cast<double>(pCount) / KFCURVE_WEIGHT_DIVIDER;
    while (pCount > 0 && static_cast<int>(weight * KFCURVE_WEIGHT_DIVIDER) < pCount) weight = std::nextafter(weight, 1.0);
    return weight;
}

// The letter tells the reader how many numbers follow: 'a' two, 'r' or 'l' one, 'n' none. With
// both, the right weight comes first, the order in which NextWeights takes them.
void PutWeights(FbxFieldContainer& pContainer, const KFCurveKeyAttr& pAttr) {
    const bool right = pAttr.mFlags & kWeightedRight, nextLeft = pAttr.mFlags & kWeightedNextLeft;
    pContainer.PutChar(right && nextLeft ? 'a' : right ? 'r' : nextLeft ? 'l' : 'n');
    if (right) pContainer.PutDouble(StoredWeight(pAttr.GetHalf(2, false)));
    if (nextLeft) pContainer.PutDouble(StoredWeight(pAttr.GetHalf(2, true)));
}

// ---- what a per-key list can state
//
// The lists hold no velocities, no time-independent or progressive option,
// version 4004 no clamping and no right bias, and an automatic key written
// without weights ("a", and every automatic key of 4004) takes the weight of
// the segment into it away. Before a curve is written, each key is given the
// settings it reads back with; a segment that then evaluates otherwise gets
// user tangents at its keys instead, with the slopes and weights the
// original evaluates with (a velocity shortens a handle: its slope is scaled
// to keep the handle's height), until every segment evaluates as before.

bool Near(double pA, double pB) { return std::fabs(pA - pB) <= 1e-5 * std::max({1.0, std::fabs(pA), std::fabs(pB)}); }

// What decides a cubic segment's shape: its handles' places in time and
// their heights (per second of the segment).
struct SegmentShape {
    double mRightWeight, mNextLeftWeight, mRightHeight, mNextLeftHeight;
};

// The caller must make sure that a key follows pIndex, as the left slope is read from it. A
// velocity is subtracted from the weight before the slope multiplies it: slope 6, weight 1/3 and
// velocity 0.1 give a height of 6 * 0.2333 = 1.4, where 2 would stand without the velocity.
SegmentShape ShapeOf(const KFCurve& pCurve, int pIndex) {
    const double w0 = pCurve.RightWeightAt(pIndex), w1 = pCurve.NextLeftWeightAt(pIndex);
    return {w0, w1, pCurve.RightDerivativeAt(pIndex) * (w0 - pCurve.RightVelocityAt(pIndex)),
            pCurve.LeftDerivativeAt(pIndex + 1) * (w1 - pCurve.NextLeftVelocityAt(pIndex))};
}

// The key at the start of a segment decides its interpolation. The last key starts no segment, so
// the answer for it is false whatever its flags are.
bool IsCubicSegment(const KFCurve& pCurve, int pIndex) {
    return pCurve.IsValidKey(pIndex + 1) && pCurve.KeyGetAttr(pIndex).IsCubic();
}

// One side of a user tangent that stands for the original's: the stored
// weight, and a slope that gives the handle its original height.
void StateHandle(KFCurveKeyAttr& pAttr, bool pNextLeft, float pWeight, double pHeight) {
    const uint32_t flag = pNextLeft ? kWeightedNextLeft : kWeightedRight;
    // A weight of about a third is the default and stays unflagged, which lets the list write no
    // number for it. A side that is already flagged gets its weight stored even when it is a
    // third.
    if (pAttr.mFlags & flag || !Near(pWeight, 1.0 / 3.0)) {
        pAttr.mFlags |= flag;
        pAttr.SetFraction(2, pNextLeft, pWeight);
    }
    // The weight is read back from where it was just stored, so the slope is fitted to the weight
    // the file will hold and makes up for any rounding.
    const double weight = (pAttr.mFlags & flag) ? pAttr.GetFraction(2, pNextLeft) : 1.0 / 3.0;
    // Height 1.4 at the default weight of a third gives slope 4.2: the handle rises as far as the
    // original's did with its velocity.
    pAttr.SetFloat(pNextLeft ? 1 : 0, static_cast<float>(pHeight / weight));
}

// The settings a key of pCurve reads back with from a list of that version;
// pBaked: written as a user key.
KFCurveKeyAttr StatedAttr(const KFCurve& pCurve, int pIndex, bool pBaked, int pKeyVersion) {
    const KFCurveKeyAttr& original = pCurve.KeyGetAttr(pIndex);
    KFCurveKeyAttr attr;
    // Word 2 carries both weights and is taken over for every kind. Word 3, the velocities, is not
    // copied, because the list has no place for it.
    attr.mData[2] = original.mData[2];
    const uint32_t weighted = original.mFlags & kWeightedMask;
    switch (original.Interpolation()) {
        case kConstant:
            attr.mFlags = original.mFlags & (kConstant | kConstantNext);
            return attr;
        case kLinear:
            attr.mFlags = kLinear;
            return attr;
        case kCubic:
            break;
        default:
            // An interpolation that is none of the three is passed on unchanged. PutKey then
            // writes its time and value and no letter.
            return original;
    }
    if (original.IsTCB()) {
        attr.mFlags = kCubic | kTCB;
        // Word 2 is the bias of a TCB key, not a pair of weights, so the weight flags are not set
        // here.
        for (int word = 0; word < 3; ++word) attr.mData[word] = original.mData[word];
        return attr;
    }
    attr.SetFloat(0, original.GetFloat(0));
    attr.SetFloat(1, original.GetFloat(1));
    if (pBaked) {
        // An unbroken user key stands for one slope on both sides. When the curve evaluates to
        // different slopes left and right of the key, the break flag is added so that both can be
        // kept.
        const bool broken = (original.mFlags & kBreak) || !Near(pCurve.LeftDerivativeAt(pIndex), pCurve.RightDerivativeAt(pIndex));
        attr.mFlags = kCubic | kUser | (broken ? kBreak : 0u) | weighted;
        if (pCurve.IsValidKey(pIndex + 1)) {
            // Both handles of the segment that starts at this key are stored in it, the second
            // being the one that arrives at the next key. They are taken from the original curve,
            // not from the half-restated copy.
            const SegmentShape shape = ShapeOf(pCurve, pIndex);
            StateHandle(attr, false, static_cast<float>(shape.mRightWeight), shape.mRightHeight);
            StateHandle(attr, true, static_cast<float>(shape.mNextLeftWeight), shape.mNextLeftHeight);
        } else {
            // The last key has no segment after it and so no handles to fit. The slope leaving it
            // is all that is stated.
            attr.SetFloat(0, pCurve.RightDerivativeAt(pIndex));
        }
        return attr;
    }
    if (original.HasStoredSlopes()) {
        attr.mFlags = kCubic | kUser | (original.mFlags & kBreak) | weighted;
        return attr;
    }
    if (pKeyVersion == FbxKeyCurveFields::kOldPerKeyVersion) {
        attr.mFlags = kCubic | kAuto | weighted;
        // The older list writes one number for an automatic key, the value for the next key's left
        // side, so the other one is set to zero here as it will not come back.
        attr.SetFloat(0, 0.0f);
    } else {
        attr.mFlags = kCubic | kAuto | (original.mFlags & (kBreak | kClamp)) | weighted;
    }
    return attr;
}

// Whether an automatic key is written without data and weights ("a"); pPrevious:
// the settings of the key before it, if any.
bool PlainAuto(const KFCurveKeyAttr& pAttr, const KFCurveKeyAttr* pPrevious, int pKeyVersion) {
    // An "a" key reads back with zero data and no weights, so it may stand only for a key that has
    // neither.
    const bool empty = pAttr.GetFloat(1) == 0.0f && !(pAttr.mFlags & kWeightedMask);
    if (pKeyVersion == FbxKeyCurveFields::kOldPerKeyVersion) return empty;
    // Reading "a" also resets the weight that the previous key keeps for the segment in between.
    // If that weight is in use, the longer form is chosen, which leaves the previous key alone.
    // The older version has no such form: its "d" resets the weight as well.
    const bool previousWeighted = pPrevious && (pPrevious->mFlags & kWeightedNextLeft);
    return empty && pAttr.GetFloat(0) == 0.0f && !previousWeighted;
}

KFCurve StatedCurve(const KFCurve& pCurve, int pKeyVersion) {
    const int count = pCurve.KeyGetCount();
    // Marks the keys that are to be written with user tangents. A mark is set once and not taken
    // back, which is what makes the search below end.
    std::vector<bool> baked(static_cast<size_t>(count), false);
    // The copy brings times, values and extrapolation along; from here on only key settings are
    // replaced. The caller's curve stays as it was and serves as the reference for each
    // comparison.
    KFCurve stated(pCurve);
    // A key's settings as the list gives them back, which also depend on the
    // key after it: the slope arriving at a user key lives in the key before
    // it, and an automatic key read without weights takes the weight of the
    // segment into it away (from every automatic key of version 4004).
    const auto own = [&](int pKey) {
        KFCurveKeyAttr attr = StatedAttr(pCurve, pKey, baked[pKey], pKeyVersion);
        // The next key has become a user key while this one has not, so the slope arriving there
        // must be spelled out in this key. A TCB key is left out because its words hold tension,
        // continuity and bias, and a segment that is not cubic has no handles.
        if (pKey + 1 < count && baked[pKey + 1] && !baked[pKey] && !attr.IsTCB() && IsCubicSegment(pCurve, pKey)) {
            const SegmentShape shape = ShapeOf(pCurve, pKey);
            StateHandle(attr, true, static_cast<float>(shape.mNextLeftWeight), shape.mNextLeftHeight);
        }
        return attr;
    };
    const auto restate = [&](int pKey) {
        // Callers may pass an index before the first key, as bake steps back by two without
        // checking.
        if (pKey < 0) return;
        KFCurveKeyAttr attr = own(pKey);
        // The last key has no segment whose weight could be reset, and a TCB key has its bias
        // where the weight would be.
        if (pKey + 1 < count && !attr.IsTCB()) {
            const KFCurveKeyAttr next = own(pKey + 1);
            // Imitates the reader's reset of the previous weight. Without it the copy would keep a
            // weight that the file loses, and the comparison below would miss the changed segment.
            if (next.HasAutoSlopes() &&
                (pKeyVersion == FbxKeyCurveFields::kOldPerKeyVersion || PlainAuto(next, &attr, pKeyVersion))) {
                attr.mFlags &= ~kWeightedNextLeft;
                attr.SetHalf(2, true, KFCURVE_DEFAULT_WEIGHT);
            }
        }
        stated.KeySetAttr(pKey, attr);
    };
    for (int i = 0; i < count; ++i) restate(i);
    // A key whose handle on either side of a segment differs becomes a user
    // key; that changes the settings of the two keys before it, so their
    // segments and its own are looked at again.
    std::vector<int> pending;
    // Pushed from the end so that the first segment is popped first.
    for (int i = count - 2; i >= 0; --i) pending.push_back(i);
    const auto bake = [&](int pKey) {
        // Each key is baked at most once and each bake adds at most three segments, so the list of
        // pending segments runs empty. TCB keys are refused, since the list can hold their three
        // values in full.
        if (baked[pKey] || pCurve.KeyGetAttr(pKey).IsTCB()) return;
        baked[pKey] = true;
        // Two steps back are needed. The key before takes over the slope arriving at pKey, which
        // may stop it from being a plain "a" key, and that in turn decides whether the key before
        // it loses its weight.
        for (const int key : {pKey, pKey - 1, pKey - 2}) {
            restate(key);
            if (key >= 0 && key + 1 < count) pending.push_back(key);
        }
    };
    while (!pending.empty()) {
        const int i = pending.back();
        pending.pop_back();
        if (!IsCubicSegment(pCurve, i)) continue;
        // The first is the shape to be kept, the second what a reader would get from the settings
        // stated so far. An entry can be looked at more than once, since a later bake may have
        // changed its keys.
        const SegmentShape want = ShapeOf(pCurve, i), got = ShapeOf(stated, i);
        // Heights compare as rises over the segment, in the curve's units.
        const double seconds = KFCurve::TicksBetween(pCurve.KeyGetTime(i), pCurve.KeyGetTime(i + 1)) / FBXKIT_TC_SECOND;
        if (!Near(got.mRightWeight, want.mRightWeight) || !Near(got.mRightHeight * seconds, want.mRightHeight * seconds))
            bake(i);
        // The second handle is stored in key i but belongs to the tangent of key i + 1, so that
        // key is the one to become a user key. Restating key i then writes the handle out.
        if (!Near(got.mNextLeftWeight, want.mNextLeftWeight) || !Near(got.mNextLeftHeight * seconds, want.mNextLeftHeight * seconds))
            bake(i + 1);
    }
    return stated;
}

// The order is fixed by the reader: letter, slope to the right, slope arriving at the next key,
// then the weight letter and its numbers.
void PutWeightsAndSlopes(FbxFieldContainer& pContainer, const KFCurveKeyAttr& pAttr, char pLetter) {
    pContainer.PutChar(pLetter);
    pContainer.PutDouble(pAttr.GetFloat(0));
    pContainer.PutDouble(pAttr.GetFloat(1));
    PutWeights(pContainer, pAttr);
}

// A key of a curve that StatedCurve made.
void PutKey(const KFCurve& pStated, FbxFieldContainer& pContainer, int pIndex, int pKeyVersion) {
    const KFCurveKeyAttr& attr = pStated.KeyGetAttr(pIndex);
    pContainer.PutTimeTicks(pStated.KeyGetTime(pIndex));
    pContainer.PutDouble(pStated.KeyGetValue(pIndex));
    switch (attr.Interpolation()) {
        case kConstant:
            pContainer.PutChar('C');
            pContainer.PutChar((attr.mFlags & kConstantNext) ? 'n' : 's');
            return;
        case kLinear:
            pContainer.PutChar('L');
            return;
        case kCubic:
            pContainer.PutChar('U');
            break;
        default:
            // Time and value are already out at this point, so such a key takes two values in the
            // list where the others take at least three.
            return;
    }
    // The order of these tests is that of precedence: TCB first, then user, and what is left is
    // automatic. Each branch must write exactly as many values as ReadCubic takes for its letter,
    // or every later key is read out of step.
    if (attr.mFlags & kTCB) {
        pContainer.PutChar('t');
        for (int word = 0; word < 3; ++word) pContainer.PutDouble(attr.GetFloat(word));
    } else if (attr.mFlags & kUser) {
        // An unbroken user key with slopes 2 and 2 and no weights comes out as U, s, 2, 2, n.
        PutWeightsAndSlopes(pContainer, attr, (attr.mFlags & kBreak) ? 'b' : 's');
    } else if (PlainAuto(attr, pIndex > 0 ? &pStated.KeyGetAttr(pIndex - 1) : nullptr, pKeyVersion)) {
        pContainer.PutChar('a');
        // The older version has no clamp letter, and NextClamp reads none for it. Written there,
        // the letter would be taken for the start of the next key.
        if (pKeyVersion != FbxKeyCurveFields::kOldPerKeyVersion) pContainer.PutChar((attr.mFlags & kClamp) ? 'c' : 'n');
    } else if (pKeyVersion == FbxKeyCurveFields::kOldPerKeyVersion) {
        pContainer.PutChar('d');
        pContainer.PutDouble(attr.GetFloat(1));
        PutWeights(pContainer, attr);
    } else {
        // "q" marks a broken automatic key, "p" an unbroken one. Both carry two values and the
        // weights, and the clamp letter closes the key.
        PutWeightsAndSlopes(pContainer, attr, (attr.mFlags & kBreak) ? 'q' : 'p');
        pContainer.PutChar((attr.mFlags & kClamp) ? 'c' : 'n');
    }
}

// ---- reading the per-key list

// Bounds on stored weights, so that a weight never collapses a segment.
constexpr double kMinStoredWeight = 0.00010001;
constexpr double kMaxStoredWeight = 0.99;

// Reads one per-key list into a curve that must be empty at the start: mBad gets one entry per
// appended key, so its indexes are key indexes only then. It keeps references, so the curve, the
// container and the list must outlive it. A bad key is still appended and left for the caller to
// remove.
class PerKeyReader {
public:
    PerKeyReader(KFCurve& pCurve, FbxFieldContainer& pContainer, int pVersion, std::vector<bool>& pBad)
        : mCurve(pCurve), mContainer(pContainer), mVersion(pVersion), mBad(pBad), mBinary(pContainer.IsBinary()) {}

    void Read(int pCount) {
        // The type of the first key's time. In binary files ReadKey looks for it to find where the
        // next key begins.
        mFirstType = mContainer.PeekValueType();
        for (int i = 0; i < pCount; ++i) {
            // A count larger than the stored values is not believed: reading
            // stops when the values run out.
            if (mContainer.GetRemainingValueCount() <= 0 || !ReadKey()) {
                // The keys read up to here stay in the curve.
                ReportCorruptAnimation(mContainer);
                return;
            }
        }
    }

private:
    // Text files are not checked by type, so the answer there is true. TypeIsNot is the exact
    // opposite in both kinds of file.
    bool TypeIs(char pType) const { return !mBinary || mContainer.PeekValueType() == pType; }
    bool TypeIsNot(char pType) const { return mBinary && mContainer.PeekValueType() != pType; }
    // When the values have run out, the zero letter matches no kind of key and no tangent of a 'U'
    // key, so such a key is marked bad.
    char NextLetter() { return mContainer.GetRemainingValueCount() > 0 ? mContainer.NextChar() : '\0'; }
    float NextFloat() { return static_cast<float>(mContainer.NextDouble()); }

    // The last key appended. While a key is being read that is the one before it; after KeyAppend
    // it is the new key itself, as ReadKey relies on.
    int Previous() const { return mCurve.KeyGetCount() - 1; }
    KFCurveKeyAttr* PreviousAttr() { return Previous() >= 0 ? &mCurve.KeyModifyAttr(Previous()) : nullptr; }

    // The key before an automatic one keeps no weight on the segment into it.
    // A TCB key keeps its bias in that word, so it is left alone.
    void ResetPreviousNextLeftWeight() {
        // Lists before this version hold no weights, so there is nothing to reset.
        if (mVersion < 4002) return;
        KFCurveKeyAttr* previous = PreviousAttr();
        if (previous && !previous->IsTCB()) {
            previous->mFlags &= ~kWeightedNextLeft;
            previous->SetHalf(2, true, KFCURVE_DEFAULT_WEIGHT);
        }
    }

    // Takes what PutWeights wrote. A letter other than 'a', 'r' and 'l' means that no number
    // follows, and the attribute is left unweighted.
    void NextWeights(KFCurveKeyAttr& pAttr) {
        const char letter = NextLetter();
        const bool right = letter == 'a' || letter == 'r', nextLeft = letter == 'a' || letter == 'l';
        const auto take = [&](bool pHigh, uint32_t pFlag) {
            const double weight = std::clamp(mContainer.NextDouble(), kMinStoredWeight, kMaxStoredWeight);
            // The cast drops the fraction: 0.99 * 9999 = 9899.01 is kept as 9899. StoredWeight
            // raises its quotients with this cast in mind, so the two must be changed together.
            pAttr.SetHalf(2, pHigh, static_cast<int16_t>(weight * KFCURVE_WEIGHT_DIVIDER));
            pAttr.mFlags |= pFlag;
        };
        if (right) take(false, kWeightedRight);
        if (nextLeft) take(true, kWeightedNextLeft);
    }

    bool NextClamp(KFCurveKeyAttr& pAttr) {
        // Up to this version no clamp letter follows, and trying to read one would eat into the
        // next key.
        if (mVersion <= 4004) return true;
        const char letter = NextLetter();
        uint32_t clamp = 0;
        if (letter == 'c')
            clamp = kClamp;
        else if (mVersion >= 4006 && letter == 'b')
            clamp = kClamp | kTimeIndependent;
        else if (mVersion >= 4006 && letter == 'i')
            clamp = kTimeIndependent;
        else if (letter != 'n')
            return false;
        pAttr.mFlags = (pAttr.mFlags & ~(kClamp | kTimeIndependent)) | clamp;
        return true;
    }

    bool ReadCubic(KFCurveKeyAttr& pAttr) {
        // In a binary file the tangent letter may be absent. The key is then taken as automatic
        // without consuming the value that stands in its place.
        const char letter = TypeIsNot('C') ? 'a' : static_cast<char>(std::tolower(NextLetter()));
        KFCurveKeyAttr* previous = PreviousAttr();
        switch (letter) {
            case 'a': {
                pAttr.mFlags = kCubic | kAuto;
                ResetPreviousNextLeftWeight();
                const bool previousLinear = previous && previous->Interpolation() == kLinear;
                pAttr.SetFloat(0, mVersion <= 4003 && previousLinear ? -100.0f : 0.0f);
                // Version 4000 alone stores a number after "a". It has to be taken here, or the
                // values after it would shift.
                pAttr.SetFloat(1, mVersion == 4000 ? NextFloat() : 0.0f);
                // In these versions a user key in front of an automatic one has its arriving slope
                // set to zero.
                if (mVersion < 4004 && previous && previous->IsCubic() && (previous->mFlags & kUser))
                    previous->SetFloat(1, 0.0f);
                return NextClamp(pAttr);
            }
            case 's':
            case 'b':
                pAttr.mFlags = kCubic | kUser | (letter == 'b' ? kBreak : 0);
                pAttr.SetFloat(0, NextFloat());
                pAttr.SetFloat(1, NextFloat());
                // Before 4000 an unbroken automatic key takes as its arriving slope the right
                // slope of the user key that follows it.
                if (mVersion < 4000 && previous && previous->IsAutoUnbroken()) previous->SetFloat(1, pAttr.GetFloat(0));
                if (mVersion >= 4002) NextWeights(pAttr);
                return true;
            case 'd':
                pAttr.mFlags = kCubic | kAuto;
                pAttr.SetFloat(1, NextFloat());
                if (mVersion >= 4002) {
                    // Comes before the weights are read but concerns the key before, not this one.
                    // StatedCurve counts on this reset when it writes the older version.
                    ResetPreviousNextLeftWeight();
                    NextWeights(pAttr);
                }
                return NextClamp(pAttr);
            case 'p':
            case 'q':
                pAttr.mFlags = kCubic | kAuto;
                pAttr.SetFloat(0, NextFloat());
                pAttr.SetFloat(1, NextFloat());
                // An unbroken automatic key has equal slopes on both sides by
                // construction, so only "q" stands for a broken one.
                if (letter == 'q') pAttr.mFlags |= kBreak;
                // Unlike "a" and "d", these forms leave the previous key's weight in place, which
                // is why PlainAuto falls back on them when that weight is in use.
                NextWeights(pAttr);
                return NextClamp(pAttr);
            case 't':
                pAttr.mFlags = kCubic | kTCB;
                for (int word = 0; word < 3; ++word) pAttr.SetFloat(word, NextFloat());
                return true;
            default:
                return false;
        }
    }

    // The oldest cubic form stores control values that become slopes once
    // the next key's time is known.
    bool ReadOldestCubic(char pLetter, KFCurveKeyAttr& pAttr, int64_t pTime, float pValue) {
        KFCurveKeyAttr* previous = PreviousAttr();
        // The slope arriving at this key is kept in the key before it. In a TCB key that word is
        // the continuity and must not be overwritten.
        const bool previousTakes = previous && !previous->IsTCB();
        if (pLetter == 'T') {
            pAttr.mFlags = kCubic | kTCB;
            for (int word = 0; word < 3; ++word) pAttr.SetFloat(word, NextFloat());
        } else {
            const char tangent = static_cast<char>(std::tolower(NextLetter()));
            if (tangent == 'a') {
                pAttr.mFlags = kCubic | kAuto;
            } else if (tangent == 'b') {
                pAttr.mFlags = kCubic | kUser | kBreak;
                // The left value comes first in the file. It is read even when the previous key
                // cannot take it, so that the right value is read from its own place.
                const float left = NextFloat();
                if (previousTakes) previous->SetFloat(1, left);
                pAttr.SetFloat(0, NextFloat());
            } else {
                pAttr.mFlags = kCubic | kUser;
                const float slope = NextFloat();
                if (previousTakes) previous->SetFloat(1, slope);
                pAttr.SetFloat(0, slope);
            }
        }
        // With the time and value of this key known, the previous key's stored control values can
        // be turned into slopes. All values of this key have been taken by now, so a failure here
        // does not put the reading out of step.
        if (previous && mPreviousLetter == 'B') {
            const int64_t ticks = pTime - mCurve.KeyGetTime(Previous());
            // A zero or negative step would give an endless slope.
            if (ticks <= 0) return false;
            const double seconds = static_cast<double>(ticks) / static_cast<double>(FBXKIT_TC_SECOND);
            const double previousValue = mCurve.KeyGetValue(Previous());
            // A control value lies a third of the segment away from its key, hence the factor 3.
            // From value 10 with control value 12 over 2 seconds the slope is (12 - 10) * 3 / 2 =
            // 3.
            previous->SetFloat(0, static_cast<float>((previous->GetFloat(0) - previousValue) * 3.0 / seconds));
            // The arriving side is measured back from this key: control value 17 before value 20
            // over 2 seconds gives (17 - 20) * -3 / 2 = 4.5. If this key is of another kind, the
            // previous one arrives flat.
            previous->SetFloat(1, pLetter == 'B' ? static_cast<float>((previous->GetFloat(1) - pValue) * -3.0 / seconds)
                                                 : 0.0f);
        }
        return true;
    }

    // Reads one key; false when the list is unusable from here on.
    bool ReadKey() {
        bool bad = false;
        if (mBinary) {
            // Skips values left over from a malformed key until one has the type of a time, so
            // that one bad key does not spoil all those after it. Text files offer no such
            // foothold.
            while (mContainer.GetRemainingValueCount() > 0 && mContainer.PeekValueType() != mFirstType)
                mContainer.NextTime();
            if (mContainer.GetRemainingValueCount() <= 0) return false;
        }
        // From here on the key is appended whatever is wrong with it, and the answer is true.
        // False is kept for a list that has run out.
        const int64_t time = mContainer.NextTimeTicks();
        if (time == std::numeric_limits<int64_t>::min()) bad = true;
        float value = 0.0f;
        if (TypeIs('D') || TypeIs('F'))
            value = NextFloat();
        else
            bad = true, mContainer.NextDouble();
        if (TypeIsNot('C')) bad = true;
        const char letter = NextLetter();

        KFCurveKeyAttr attr;
        switch (letter) {
            case 'C':
            case 'A':
            case 'Z':
                attr.mFlags = kConstant;
                // The type is checked before the letter is taken: in a binary file without the
                // second letter, the next value is the time of the following key.
                if (mVersion >= 4004 && !TypeIsNot('C') && NextLetter() == 'n') attr.mFlags |= kConstantNext;
                break;
            case 'L':
                attr.mFlags = kLinear;
                break;
            case 'U':
                if (!ReadCubic(attr)) bad = true;
                break;
            case 'B':
            case 'H':
            case 'I':
            case 'O':
            case 'R':
            case 'T':
                if (!ReadOldestCubic(letter, attr, time, value)) bad = true;
                break;
            default:
                bad = true;
        }
        const int previous = Previous();
        // Times must rise strictly, so a second key at the same time is bad as well.
        if (previous >= 0 && time <= mCurve.KeyGetTime(previous)) bad = true;

        // Appended even when bad, so that mBad stays parallel to the keys and the next key finds
        // its predecessor's attribute.
        mCurve.KeyAppend(time, value, attr);
        const int index = Previous();
        if (mVersion < 4004 && previous >= 0 && (letter == 'C' || letter == 'L') &&
            mCurve.KeyGetAttr(previous).IsAutoUnbroken())
            mCurve.SetLeftDerivativeAt(index, 100.0f);
        mBad.push_back(bad);
        if (bad) ReportCorruptAnimation(mContainer);
        mPreviousLetter = letter;
        return true;
    }

    KFCurve& mCurve;
    FbxFieldContainer& mContainer;
    const int mVersion;
    std::vector<bool>& mBad;
    const bool mBinary;
    char mFirstType = 'L';
    char mPreviousLetter = '\0';
};

// ---- tangents of files before 4000, which stored fewer tangent kinds

double SecondsBetween(const KFCurve& pCurve, int pFrom, int pTo) {
    return KFCurve::TicksBetween(pCurve.KeyGetTime(pFrom), pCurve.KeyGetTime(pTo)) / static_cast<double>(FBXKIT_TC_SECOND);
}

// Together with IsAuto this splits the cubic keys that are not TCB in two. A key without the user
// flag counts as automatic even when its automatic flag is missing.
bool IsUser(const KFCurveKeyAttr& pAttr) { return pAttr.IsCubic() && !pAttr.IsTCB() && (pAttr.mFlags & kUser); }
bool IsAuto(const KFCurveKeyAttr& pAttr) { return pAttr.IsCubic() && !pAttr.IsTCB() && !(pAttr.mFlags & kUser); }

// Replaces interpolation and tangent kind and leaves the other flags, the weight flags among them,
// as they are. The last argument is the slope arriving at the next key, not at this one.
void SetTangent(KFCurve& pCurve, int pIndex, uint32_t pTangent, float pRight, float pNextLeft) {
    KFCurveKeyAttr& attr = pCurve.KeyModifyAttr(pIndex);
    attr.mFlags = (attr.mFlags & ~(kInterpolationMask | kTangentMask)) | kCubic | pTangent;
    attr.SetFloat(0, pRight);
    attr.SetFloat(1, pNextLeft);
}

// Works in four passes, each building on the one before: the last key is made automatic, keys then
// get explicit slopes from the end backwards, automatic keys in front of other kinds become user
// keys, and TCB keys after user keys become broken user keys. Bad keys must be gone before, as
// slopes are evaluated from the neighbours.
void ConvertOldTangents(KFCurve& pCurve) {
    const int count = pCurve.KeyGetCount();
    if (count == 0) return;
    {
        KFCurveKeyAttr& last = pCurve.KeyModifyAttr(count - 1);
        // A key that was not cubic has no weights of its own, so it is given the default ones
        // before it turns cubic.
        if (!last.IsCubic()) last.mData[2] = KFCURVE_DEFAULT_WEIGHT_WORD;
        last.mFlags = (last.mFlags & ~(kInterpolationMask | kTangentMask)) | kCubic | kAuto;
    }
    // Runs backwards because the slope of the segment after key d depends on key d + 1 in its
    // converted form.
    for (int d = count - 1; d >= 1; --d) {
        // Copies, so that changes made to key d below do not alter what the later tests see.
        const KFCurveKeyAttr key = pCurve.KeyGetAttr(d), previous = pCurve.KeyGetAttr(d - 1);
        if (IsUser(key) && previous.IsTCB()) {
            pCurve.KeyModifyAttr(d).mFlags |= kBreak;
        } else if (key.Interpolation() == kLinear && previous.IsTCB()) {
            const float slope = pCurve.RightDerivativeAt(d);
            SetTangent(pCurve, d, kUser | kBreak, slope, slope);
        } else if (IsAuto(key)) {
            float s = 0.0f;
            if (d + 1 < count) {
                const double seconds = SecondsBetween(pCurve, d, d + 1);
                // Before the last key the slope is that of the straight line: from 4 to 10 in 2
                // seconds it is 3. Elsewhere it is the slope with which the next key leaves. The
                // last key itself keeps 0.
                s = d + 1 == count - 1 ? (seconds > 0 ? static_cast<float>((pCurve.KeyGetValue(d + 1) -
                                                                             pCurve.KeyGetValue(d)) / seconds)
                                                      : 0.0f)
                                       : pCurve.RightDerivativeAt(d + 1);
            }
            if (IsUser(previous)) {
                // The slope arriving at this key is stored in the user key before it, and using it
                // for the right side makes the tangent continuous.
                SetTangent(pCurve, d, kUser, previous.GetFloat(1), s);
            } else if (previous.IsTCB()) {
                KFCurveKeyAttr& attr = pCurve.KeyModifyAttr(d);
                // The key borrows the TCB settings so that its left slope can be evaluated with
                // them, and is then turned into a user key with that slope. The last key stays
                // TCB.
                attr.mFlags = previous.mFlags;
                std::copy(previous.mData, previous.mData + 4, attr.mData);
                if (d + 1 < count) SetTangent(pCurve, d, kUser, pCurve.LeftDerivativeAt(d), s);
            } else if (previous.Interpolation() == kConstant) {
                // After a constant segment the key leaves flat.
                SetTangent(pCurve, d, kUser, 0.0f, s);
            }
        }
    }
    // By now the automatic keys' neighbours are settled, so the evaluated slopes can be frozen
    // where a different kind of key follows.
    for (int i = 1; i < count; ++i)
        if (IsAuto(pCurve.KeyGetAttr(i - 1)) && !IsAuto(pCurve.KeyGetAttr(i)))
            SetTangent(pCurve, i - 1, kUser, pCurve.RightDerivativeAt(i - 1), pCurve.RightDerivativeAt(i));
    for (int d = count - 1; d >= 1; --d) {
        const KFCurveKeyAttr key = pCurve.KeyGetAttr(d);
        if (!key.IsTCB() || !IsUser(pCurve.KeyGetAttr(d - 1))) continue;
        // Both slopes are evaluated before SetTangent overwrites the words that hold tension,
        // continuity and bias.
        const float right = pCurve.RightDerivativeAt(d);
        float out = pCurve.LeftDerivativeAt(d + 1);
        if (d + 1 < count && !pCurve.KeyGetAttr(d + 1).IsTCB()) {
            const double tension = key.GetFloat(0), continuity = key.GetFloat(1), bias = key.GetFloat(2);
            // The usual TCB weights, taken from key d but applied to the slope arriving at key d +
            // 1. With all three settings at 0, p, q and e are 1, and line slopes of 3 and 5 give
            // (3 + 5) / 2 = 4; if no further key follows, the result is 3.
            const double p = (bias + 1) * (1 - continuity), q = (continuity + 1) * (1 - bias), e = 1 - tension;
            const double first = SecondsBetween(pCurve, d, d + 1);
            const auto quotient = [&](int a, int b, double seconds) {
                // Keys at the same time give a slope of 0 instead of a division by zero.
                return seconds > 0 ? static_cast<float>((pCurve.KeyGetValue(b) - pCurve.KeyGetValue(a)) / seconds)
                                   : 0.0f;
            };
            if (d + 2 < count)
                out = static_cast<float>(e / 2 * (p * quotient(d, d + 1, first) +
                                                  q * quotient(d + 1, d + 2, SecondsBetween(pCurve, d + 1, d + 2))));
            else
                out = static_cast<float>(e * p * quotient(d, d + 1, first));
        }
        SetTangent(pCurve, d, kUser | kBreak, right, out);
    }
}

// ---- reading the array form

struct ArrayKeys {
    // Times, values and attrOfKey run in parallel, one entry per key, while attrs has one entry
    // per run of keys and is reached through attrOfKey.
    std::vector<int64_t> times;
    std::vector<float> values;
    std::vector<KFCurveKeyAttr> attrs;
    std::vector<int> attrOfKey;  // -1: none, a bad key
};

void ReadKeyArrays(FbxFieldContainer& pContainer, int pVersion, ArrayKeys& pKeys) {
    int count = 0;
    if (FbxFieldReadScope keyTimeField{pContainer, "KeyTime"}) {
        const int64_t* times = pContainer.NextLongArray(&count);
        if (!times || count < 0) {
            ReportCorruptAnimation(pContainer);
            // With no times there are no keys, and the function ends below before it looks at the
            // other arrays.
            count = 0;
        }
        const bool convert = pContainer.UsesTimeConversion();
        for (int i = 0; i < count; ++i) pKeys.times.push_back(convert ? FbxToLegacyTime(times[i]) : times[i]);
    }
    const int keyCount = static_cast<int>(pKeys.times.size());
    // Filled in advance, so that an array that is missing or of the wrong length leaves values of
    // 0 and keys without settings, not vectors of unequal length.
    pKeys.values.assign(keyCount, 0.0f);
    pKeys.attrOfKey.assign(keyCount, -1);
    if (keyCount == 0) return;

    // Stays at -1 if neither field exists, which cannot equal the key count and so gets reported.
    int n = -1;
    if (FbxFieldReadScope keyValueFloatField{pContainer, "KeyValueFloat"}) {
        const float* values = pContainer.NextFloatArray(&n);
        if (values && n == keyCount) std::copy(values, values + n, pKeys.values.begin());
    } else if (FbxFieldReadScope keyValueDoubleField{pContainer, "KeyValueDouble"}) {
        const double* values = pContainer.NextDoubleArray(&n);
        if (values && n == keyCount)
            for (int i = 0; i < n; ++i) pKeys.values[i] = static_cast<float>(values[i]);
    }
    if (n != keyCount) ReportCorruptAnimation(pContainer);

    n = 0;
    if (FbxFieldReadScope keyAttrFlagsField{pContainer, "KeyAttrFlags"}) {
        const unsigned* flags = pContainer.NextUIntArray(&n);
        for (int i = 0; flags && i < n; ++i) {
            KFCurveKeyAttr attr;
            attr.mFlags = flags[i];
            // Cleared so that an attribute whose data array does not fit has no weights in it.
            attr.mData[2] = 0;
            pKeys.attrs.push_back(attr);
        }
    }
    const int attrCount = static_cast<int>(pKeys.attrs.size());
    // Without attributes each key keeps -1, and BuildFromArrays appends none of them.
    if (attrCount <= 0) {
        ReportCorruptAnimation(pContainer);
        return;
    }

    n = 0;
    if (FbxFieldReadScope keyAttrDataFloatField{pContainer, "KeyAttrDataFloat"}) {
        // Text files of 4009 store the words as integers so packed weights survive.
        const bool words = !pContainer.IsBinary() && pVersion != FbxKeyCurveFields::kArrayVersion;
        const void* data = words ? static_cast<const void*>(pContainer.NextIntArray(&n))
                                 : static_cast<const void*>(pContainer.NextFloatArray(&n));
        // Four words per attribute. The whole-number division lets up to three surplus words pass,
        // and the copy takes the bits as they are, since a word may be packed halves and not a
        // float.
        if (data && n / 4 == attrCount)
            for (int i = 0; i < attrCount; ++i)
                std::memcpy(pKeys.attrs[i].mData, static_cast<const uint32_t*>(data) + 4 * i, 16);
    }
    if (n / 4 != attrCount) ReportCorruptAnimation(pContainer);

    n = -1;
    const unsigned* lengths = nullptr;
    const FbxFieldReadScope refCountField(pContainer, "KeyAttrRefCount");
    if (refCountField) lengths = pContainer.NextUIntArray(&n);
    const bool lengthsFit = lengths && n == attrCount;
    int64_t assigned = 0, covered = 0;
    for (int a = 0; a < attrCount; ++a) {
        // If the lengths are missing or do not match the attributes, each attribute is given to
        // one key, in order. The sum is kept in 64 bits so that large lengths cannot wrap.
        const int64_t length = lengthsFit ? lengths[a] : 1;
        covered += length;
        // Stops at the last key however long the runs claim to be. Lengths 2 and 1 over three keys
        // give 0, 0, 1; lengths 2 and 3 give the same but cover 5, which is reported. Keys beyond
        // too short a sum keep -1 and are dropped.
        for (int64_t k = 0; k < length && assigned < keyCount; ++k) pKeys.attrOfKey[assigned++] = a;
    }
    if (!lengthsFit || covered != keyCount) ReportCorruptAnimation(pContainer);
}

// Appends the keys that have settings, one shared attribute per run.
void BuildFromArrays(KFCurve& pCurve, const ArrayKeys& pKeys) {
    std::vector<KFCurveKeyAttr*> shared(pKeys.attrs.size(), nullptr);
    pCurve.ReserveKeys(static_cast<int>(pKeys.times.size()));
    for (size_t k = 0; k < pKeys.times.size(); ++k) {
        const int a = pKeys.attrOfKey[k];
        if (a < 0) continue;
        // Made when the first key of a run needs it, so a run that reached no key allocates
        // nothing. Keys of one run get the same pointer, which is how KeyCurveStoreArrays later
        // recognises the run.
        if (!shared[a]) shared[a] = new KFCurveKeyAttr(pKeys.attrs[a]);
        pCurve.KeyAppendShared(pKeys.times[k], pKeys.values[k], shared[a]);
    }
}

}  // namespace

void ReportCorruptAnimation(FbxFieldContainer& pContainer) {
    FbxStatus& status = pContainer.GetStatus();
    // An error already set is kept, so the first cause survives. Nothing is thrown or stopped
    // here; the caller decides whether to go on.
    if (!status.Error()) status.SetCode(FbxStatus::eFailure, kCorrupted);
}

// ---- storing

void KeyCurveStoreArrays(const KFCurve& pCurve, FbxFieldContainer& pContainer, int pKeyVersion) {
    const int count = pCurve.KeyGetCount();
    std::vector<KFCurveKeyAttr> runs;
    std::vector<unsigned> lengths;
    for (int i = 0; i < count; ++i) {
        // Runs are found by pointer, not by comparing contents: attributes A, A, B, A give the
        // runs A, B, A with lengths 2, 1, 1. Equal settings at different addresses are written
        // twice, which costs space but reads back the same.
        if (i == 0 || pCurve.KeyGetAttrPointer(i) != pCurve.KeyGetAttrPointer(i - 1)) {
            runs.push_back(pCurve.KeyGetAttr(i));
            lengths.push_back(0);
        }
        ++lengths.back();
    }
    const bool text = !pContainer.IsBinary();
    const bool integerWords = text && pKeyVersion != FbxKeyCurveFields::kArrayVersion;

    std::vector<int64_t> times(count);
    std::vector<float> values(count);
    const bool convert = pContainer.UsesTimeConversion();
    for (int i = 0; i < count; ++i) {
        times[i] = convert ? FbxFromLegacyTime(pCurve.KeyGetTime(i)) : pCurve.KeyGetTime(i);
        values[i] = pCurve.KeyGetValue(i);
    }
    {
        FbxFieldWriteScope keyTimeField(pContainer, "KeyTime");
        pContainer.PutLongArray(count, times.data());
    }
    {
        FbxFieldWriteScope keyValueFloatField(pContainer, "KeyValueFloat");
        pContainer.PutFloatArray(count, values.data());
    }

    // Binary files get no such comments.
    if (text)
        WriteRunComment(pContainer, "KeyAttrFlags", runs, ", ", [](const KFCurveKeyAttr& a) { return FlagsText(a.mFlags); });
    std::vector<unsigned> flags;
    std::vector<uint32_t> words;
    for (const KFCurveKeyAttr& run : runs) {
        flags.push_back(run.mFlags);
        words.insert(words.end(), run.mData, run.mData + 4);
    }
    {
        FbxFieldWriteScope keyAttrFlagsField(pContainer, "KeyAttrFlags");
        pContainer.PutUIntArray(static_cast<int64_t>(flags.size()), flags.data());
    }

    if (integerWords) WriteRunComment(pContainer, "KeyAttrDataFloat", runs, "; ", DataText);
    {
        FbxFieldWriteScope keyAttrDataFloatField(pContainer, "KeyAttrDataFloat");
        if (integerWords) {
            std::vector<int> asInts(words.size());
            // Copies the bits without converting them, as the packed halves would not survive a
            // numeric conversion.
            std::memcpy(asInts.data(), words.data(), words.size() * sizeof(uint32_t));
            pContainer.PutIntArray(static_cast<int64_t>(asInts.size()), asInts.data());
        } else {
            std::vector<float> asFloats(words.size());
            std::memcpy(asFloats.data(), words.data(), words.size() * sizeof(uint32_t));
            pContainer.PutFloatArray(static_cast<int64_t>(asFloats.size()), asFloats.data());
        }
    }
    FbxFieldWriteScope keyAttrRefCountField(pContainer, "KeyAttrRefCount");
    pContainer.PutUIntArray(static_cast<int64_t>(lengths.size()), lengths.data());
}

bool KeyCurveStore(const KFCurve& pCurve, FbxFieldContainer& pContainer, bool pDefaultOnly, bool pColor,
                   int pKeyVersion) {
    // Comes first because readers start from this field. For a default-only curve it is also the
    // last one.
    pContainer.WriteDoubleField("Default", pCurve.GetValue());
    if (pDefaultOnly) return true;
    if (pCurve.KeyGetCount() > 0) {
        pContainer.WriteIntField("KeyVer", pKeyVersion);
        // Readers choose between the two forms by the same comparison on "KeyVer", so both sides
        // must keep it alike.
        if (pKeyVersion < FbxKeyCurveFields::kArrayVersion) {
            pContainer.WriteIntField("KeyCount", pCurve.KeyGetCount());
            FbxFieldWriteScope keyField(pContainer, "Key");
            const KFCurve stated = StatedCurve(pCurve, pKeyVersion);
            for (int i = 0; i < stated.KeyGetCount(); ++i) PutKey(stated, pContainer, i, pKeyVersion);
        } else {
            KeyCurveStoreArrays(pCurve, pContainer, pKeyVersion);
        }
        // Written inside the test for keys, so a curve without keys loses its extrapolation
        // settings in the file.
        StoreExtrapolation(pContainer, "Pre-Extrapolation", pCurve.GetPreExtrapolation(),
                           pCurve.GetPreExtrapolationCount(), pKeyVersion);
        StoreExtrapolation(pContainer, "Post-Extrapolation", pCurve.GetPostExtrapolation(),
                           pCurve.GetPostExtrapolationCount(), pKeyVersion);
    }
    if (pColor) {
        FbxFieldWriteScope colorField(pContainer, "Color");
        for (int c = 0; c < 3; ++c) pContainer.PutDouble(pCurve.GetColor()[c]);
    }
    return true;
}

// Picks between the first array version and the latest one. False means that there was no key
// curve to write, and nothing has been put into the container.
bool AnimCurveStore(FbxAnimCurve* pCurve, FbxFieldContainer& pContainer, bool p4007) {
    if (!pCurve || !pCurve->GetKFCurve()) return false;
    return KeyCurveStore(*pCurve->GetKFCurve(), pContainer, false, false,
                         p4007 ? FbxKeyCurveFields::kArrayVersion : FbxKeyCurveFields::kLatestVersion);
}

// ---- retrieving

void ExtrapolationRetrieve(KFCurve& pCurve, FbxFieldContainer& pContainer) {
    struct Side {
        const char* field;
        void (KFCurve::*setMode)(int);
        void (KFCurve::*setCount)(int);
    };
    for (const Side& side : {Side{"Pre-Extrapolation", &KFCurve::SetPreExtrapolation, &KFCurve::SetPreExtrapolationCount},
                             Side{"Post-Extrapolation", &KFCurve::SetPostExtrapolation,
                                  &KFCurve::SetPostExtrapolationCount}}) {
        FbxFieldReadScope sideField(pContainer, side.field);
        // An absent field leaves this side of the curve as it was. A field with a block but no
        // type gives the letter '0' and so no extrapolation.
        if (!sideField) continue;
        if (FbxBlockReadScope block{pContainer}) {
            (pCurve.*side.setMode)(ModeOfLetter(pContainer.ReadCharField("Type", '0')));
            (pCurve.*side.setCount)(pContainer.ReadIntField("Repetition", 0));
            pCurve.NotifyChange();
        }
    }
}

bool KeyCurveRetrieve(KFCurve& pCurve, FbxFieldReadScope& pDefault, FbxFieldContainer& pContainer, bool pDefaultOnly,
                      bool pColor) {
    // Clearing first also makes key indexes start at 0, which the list of bad keys depends on.
    pCurve.ClearKeys();
    // Expects pDefault to be open on the "Default" field, whose number is read here. It is closed
    // before the fields beside it are looked up.
    pCurve.SetValue(static_cast<float>(pContainer.NextDouble()));
    pDefault.Close();
    int version = 0;
    std::vector<bool> bad;
    if (!pDefaultOnly) {
        // A missing version counts as 0 and is read as a list of the oldest kind.
        version = pContainer.ReadIntField("KeyVer", 0);
        if (version < FbxKeyCurveFields::kArrayVersion) {
            const int count = pContainer.ReadIntField("KeyCount", 0);
            if (count > 0) {
                if (FbxFieldReadScope keyField{pContainer, "Key"}) {
                    // Each key takes at least a time, a value and a letter.
                    pCurve.ReserveKeys(std::min(count, pContainer.GetRemainingValueCount() / 3));
                    PerKeyReader(pCurve, pContainer, version, bad).Read(count);
                } else {
                    // Keys were announced but there is no list. The extrapolation is still read
                    // afterwards.
                    ReportCorruptAnimation(pContainer);
                }
                ExtrapolationRetrieve(pCurve, pContainer);
            }
        } else {
            ArrayKeys keys;
            ReadKeyArrays(pContainer, version, keys);
            BuildFromArrays(pCurve, keys);
            ExtrapolationRetrieve(pCurve, pContainer);
        }
    }
    // Opened on the container without a name and searched only when a colour is wanted.
    FbxFieldReadScope colorField(pContainer);
    if (pColor && colorField.Find("Color")) {
        float color[3];
        for (float& c : color) c = static_cast<float>(pContainer.NextDouble());
        pCurve.SetColor(color);
        colorField.Close();
    }
    // Goes from the end so that a removal does not shift the indexes still to be tested: with keys
    // 1 and 3 bad, 3 goes first and 1 is still in its place. After the array form the list is
    // empty.
    for (int i = static_cast<int>(bad.size()) - 1; i >= 0; --i)
        if (bad[i]) pCurve.RemoveKey(i);
    // Follows the removal, so slopes are not evaluated against bad keys. The first test is needed
    // because a default-only read leaves the version at 0.
    if (!pDefaultOnly && version < 4000) ConvertOldTangents(pCurve);
    // Left until every setting is final, so that keys that became equal through conversion share
    // as well.
    pCurve.ShareEqualAttributes();
    pCurve.NotifyChange();
    // True even after corrupt input; the container's status is where a caller finds out.
    return true;
}

bool KeyCurveRetrieveDefault(KFCurve& pCurve, FbxFieldContainer& pContainer, bool pDefaultOnly, bool pColor) {
    FbxFieldReadScope defaultField(pContainer, "Default");
    // False means that there is no "Default" field, and the curve has not been touched.
    if (!defaultField) return false;
    return KeyCurveRetrieve(pCurve, defaultField, pContainer, pDefaultOnly, pColor);
}

bool AnimCurveRetrieve(FbxAnimCurve* pCurve, FbxFieldContainer& pContainer) {
    if (!pCurve || !pCurve->GetKFCurve()) return false;
    // The extrapolation lives in the key curve itself, so nothing is copied back.
    return KeyCurveRetrieveDefault(*pCurve->GetKFCurve(), pContainer, false, false);
}

KFCurve* CreateKeyCurveFromField(FbxFieldContainer& pContainer, bool pDefaultOnly, bool pColor) {
    return CreateKeyCurveFromField(pContainer, nullptr, pDefaultOnly, pColor);
}

KFCurve* CreateKeyCurveFromField(FbxFieldContainer& pContainer, KFCurve* pCurve, bool pDefaultOnly, bool pColor) {
    FbxFieldReadScope defaultField(pContainer, "Default");
    // Tested before a curve is created, so a missing field leaves nothing to free. The answer is
    // then null even if the caller passed a curve, which stays unchanged.
    if (!defaultField) return nullptr;
    KFCurve* curve = pCurve ? pCurve : KFCurve::Create();
    KeyCurveRetrieve(*curve, defaultField, pContainer, pDefaultOnly, pColor);
    return curve;
}

/*
 * Stores key curves into an in-memory container and reads them back, comparing keys, settings and
 * extrapolation, or the evaluated motion where a form cannot state a key directly. The key version
 * decides the layout: 4007 and 4009 keep parallel arrays with shared settings, while 4006 and
 * older keep one flat list of values per key. StoreCurve wraps the fields in a block named
 * "Curve", which Reader enters and leaves again. Where the writer cannot produce the input,
 * PutArrays and PerKeyFile lay the fields out by hand, for old versions and for damaged data. In
 * the damaged cases reading still succeeds, the status carries the error and the good keys remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "fbxformat/common/FbxKeyCurveFields.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/core/FbxManager.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace KFCurveFlag;
constexpr int64_t kSecond = FBXKIT_TC_SECOND;

// Sets data words 0 and 1, which are slopes on a user key and biases on an automatic one, for the
// right side of this key and the left side of the next. Words 2 and 3 keep the defaults of
// KFCurveKeyAttr unless the caller changes them.
KFCurveKeyAttr Settings(uint32_t pFlags, float pData0 = 0, float pData1 = 0) {
    KFCurveKeyAttr attr;
    attr.mFlags = pFlags;
    attr.SetFloat(0, pData0);
    attr.SetFloat(1, pData1);
    return attr;
}

// One key of every interpolation and tangent kind, with a run of three
// equal keys so that attribute sharing is exercised.
KFCurve EveryKindCurve() {
    KFCurve curve;
    // A default value other than zero, so that ExpectSameKeys would notice if it were lost.
    curve.SetValue(1.5f);
    int64_t t = 0;
    // The time is advanced before the key is appended, so the first key lies at a third of a
    // second and not at zero.
    const auto add = [&](float pValue, const KFCurveKeyAttr& pAttr) { curve.KeyAppend(t += kSecond / 3, pValue, pAttr); };
    add(0.0f, Settings(kConstant));
    add(1.0f, Settings(kConstant | kConstantNext));
    add(2.0f, Settings(kLinear));
    add(2.5f, Settings(kLinear));
    add(3.0f, Settings(kCubic | kAuto));
    add(-1.0f, Settings(kCubic | kAuto | kClamp));
    add(4.0f, Settings(kCubic | kAuto | kBreak, 0.5f, -0.25f));
    add(5.0f, Settings(kCubic | kUser, 1.25f, -2.0f));
    add(6.0f, Settings(kCubic | kUser | kBreak, 3.0f, 7.5f));
    KFCurveKeyAttr tcb = Settings(kCubic | kTCB, 0.25f, -0.5f);
    // Word 2 holds the third TCB number as a float. On the weighted key below, the same word holds
    // two 16-bit weights instead, so the flags decide how it is read.
    tcb.SetFloat(2, 0.75f);
    add(7.0f, tcb);
    KFCurveKeyAttr weighted = Settings(kCubic | kUser | kWeightedRight | kWeightedNextLeft, 0.1f, 0.2f);
    // The half chosen by false belongs to this key's right side, the one chosen by true to the
    // next key's left side. Different numbers would reveal a swap.
    weighted.SetHalf(2, false, 1234);
    weighted.SetHalf(2, true, 8765);
    add(8.0f, weighted);
    KFCurveKeyAttr velocity = Settings(kCubic | kUser | kVelocityRight | kVelocityNextLeft);
    velocity.SetHalf(3, false, 100);
    // Velocities sit in the halves of word 3 and may be negative, so the sign has to survive the
    // trip.
    velocity.SetHalf(3, true, -200);
    add(9.0f, velocity);
    add(10.0f, Settings(kCubic | kAuto | kClamp | kTimeIndependent | kClampProgressive));
    // Sharing comes after the last key. ExpectSameKeys also compares which neighbours share their
    // settings, so the original must be in its shared form before it is stored.
    curve.ShareEqualAttributes();
    curve.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    curve.SetPreExtrapolationCount(3);
    curve.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
    curve.SetPostExtrapolationCount(0);
    return curve;
}

// Compares exactly, without tolerance. A differing count ends this function early, because the
// loop would otherwise index keys that one curve lacks; the calling test still goes on.
void ExpectSameKeys(const KFCurve& pExpected, const KFCurve& pActual, const std::string& pWhat) {
    ASSERT_EQ(pActual.KeyGetCount(), pExpected.KeyGetCount()) << pWhat;
    EXPECT_EQ(pActual.GetValue(), pExpected.GetValue()) << pWhat;
    for (int i = 0; i < pExpected.KeyGetCount(); ++i) {
        EXPECT_EQ(pActual.KeyGetTime(i), pExpected.KeyGetTime(i)) << pWhat << " key " << i;
        EXPECT_EQ(pActual.KeyGetValue(i), pExpected.KeyGetValue(i)) << pWhat << " key " << i;
        EXPECT_EQ(pActual.KeyGetFlags(i), pExpected.KeyGetFlags(i)) << pWhat << " key " << i;
        // The words are compared as stored, so packed weights and velocities count as much as
        // floats, even where the key's flags make no use of them.
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(pActual.KeyGetAttr(i).mData[w], pExpected.KeyGetAttr(i).mData[w]) << pWhat << " key " << i << " word " << w;
        // Addresses differ between two curves, so what is compared is the relation: a key must
        // share its settings with the one before it in both curves or in neither.
        if (i > 0) {
            EXPECT_EQ(pActual.KeyGetAttrPointer(i) == pActual.KeyGetAttrPointer(i - 1),
                      pExpected.KeyGetAttrPointer(i) == pExpected.KeyGetAttrPointer(i - 1))
                << pWhat << " sharing at key " << i;
        }
    }
}

// Opens a file held in memory. status is declared before container because members are built in
// that order and the container is given its address; for the same reason a Reader should stay
// where it was built.
struct Reader {
    FbxStatus status;
    FbxFieldContainer container;
    bool opened;
    // Binary FBX files have 64-bit record headers from 7500 on, so pVersion must be the version
    // the bytes were written with.
    Reader(const Bytes& pFile, int pVersion) : container(&status, pVersion >= 7500) {
        container.SetFbx7Mode(true);
        opened = testsupport::OpenFromMemory(container, pFile);
    }
    // Reads the curve stored inside field "Curve".
    bool ReadCurve(KFCurve& pCurve, bool pColor = false) {
        if (!container.FindField("Curve") || !container.EnterBlock()) return false;
        const bool found = KeyCurveRetrieveDefault(pCurve, container, false, pColor);
        // The block and the field are left even when no curve was found, so the container ends at
        // the level where it started.
        container.ExitBlock();
        container.CloseField();
        return found;
    }
};

// The block layout is shared by curves stored by the kit and by fields written by hand, which lets
// ReadCurve take either.
Bytes WriteCurveFile(bool pBinary, int pFileVersion, const std::function<void(FbxFieldContainer&)>& pCurveFields) {
    return testsupport::WriteToMemory({pFileVersion, pBinary}, [&](FbxFieldContainer& w) {
        w.StartField("Curve");
        w.StartBlock();
        pCurveFields(w);
        w.FinishBlock();
        w.FinishField();
    });
}

// pKeyVersion picks the layout of the keys and pFileVersion the container around them; the two
// vary independently.
Bytes StoreCurve(const KFCurve& pCurve, bool pBinary, int pKeyVersion, int pFileVersion = 7400, bool pColor = false) {
    return WriteCurveFile(pBinary, pFileVersion,
                          [&](FbxFieldContainer& w) { KeyCurveStore(pCurve, w, false, pColor, pKeyVersion); });
}

std::string AsText(const Bytes& pBytes) { return std::string(pBytes.begin(), pBytes.end()); }

}  // namespace

TEST(KeyCurveArrays, EveryKindRoundTripsInBothFormsAndVersions) {
    const KFCurve original = EveryKindCurve();
    for (int keyVersion : {4007, 4009})
        for (bool binary : {true, false})
            for (int fileVersion : {7400, 7500}) {
                const std::string what = std::to_string(keyVersion) + (binary ? " binary " : " ascii ") +
                                         std::to_string(fileVersion);
                // The same file version goes to the writer and to the reader, since it sets the
                // header width on both sides.
                Reader r(StoreCurve(original, binary, keyVersion, fileVersion), fileVersion);
                ASSERT_TRUE(r.opened) << what;
                KFCurve read;
                ASSERT_TRUE(r.ReadCurve(read)) << what;
                // ReadCurve can succeed with an error in the status, so a clean trip needs both
                // checks.
                EXPECT_FALSE(r.status.Error()) << what << ": " << r.status.GetErrorString();
                ExpectSameKeys(original, read, what);
                EXPECT_EQ(read.GetPreExtrapolation(), KFCURVE_EXTRAPOLATION_REPETITION) << what;
                EXPECT_EQ(read.GetPreExtrapolationCount(), 3) << what;
                EXPECT_EQ(read.GetPostExtrapolation(), KFCURVE_EXTRAPOLATION_MIRROR_REPETITION) << what;
            }
}

// Looks at the stored arrays themselves, because a curve read back would have the same keys even
// if the settings had been repeated for each of them.
TEST(KeyCurveArrays, RunsOfSharedSettingsAreStoredOnce) {
    KFCurve curve;
    for (int i = 0; i < 10; ++i) curve.KeyAppend(i * kSecond, float(i), Settings(kCubic | kAuto));
    curve.ShareEqualAttributes();
    Reader r(StoreCurve(curve, true, 4009), 7400);
    ASSERT_TRUE(r.container.FindField("Curve") && r.container.EnterBlock());
    struct Count {
        const char* field;
        int expected;
        char kind;
    };
    // Ten equal keys need ten times but a single set of settings: one flags word, four data words
    // and one run length, whose value is 10.
    for (const Count& c : {Count{"KeyAttrFlags", 1, 'u'}, Count{"KeyAttrDataFloat", 4, 'f'},
                           Count{"KeyAttrRefCount", 1, 'u'}, Count{"KeyTime", 10, 'l'}}) {
        ASSERT_TRUE(r.container.FindField(c.field)) << c.field;
        int n = -1;
        if (c.kind == 'u') {
            const unsigned* values = r.container.NextUIntArray(&n);
            // Both unsigned arrays pass here, but the value 10 is a run length and is expected of
            // KeyAttrRefCount alone.
            if (std::string(c.field) == "KeyAttrRefCount") {
                EXPECT_EQ(values[0], 10u);
            }
        } else if (c.kind == 'f') {
            r.container.NextFloatArray(&n);
        } else {
            r.container.NextLongArray(&n);
        }
        EXPECT_EQ(n, c.expected) << c.field;
        r.container.CloseField();
    }
}

TEST(KeyCurveArrays, TextFormsOfDataWordsAndExtrapolation) {
    KFCurve curve;
    curve.KeyAppend(0, 1.0f, Settings(kCubic | kAuto));
    curve.KeyAppend(kSecond, 2.0f, Settings(kLinear));
    curve.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION);
    curve.SetPreExtrapolationCount(0);
    curve.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_CONST);
    curve.SetPostExtrapolationCount(0);
    const std::string v4009 = AsText(StoreCurve(curve, false, 4009));
    const std::string v4007 = AsText(StoreCurve(curve, false, 4007));
    // The default weights survive text only as the integer word.
    EXPECT_NE(v4009.find("218434821"), std::string::npos);
    EXPECT_EQ(v4007.find("218434821"), std::string::npos);
    // The two keys differ, so there are two entries, joined by a comma. The search is literal, so
    // the spelling must stay as the writer puts it.
    EXPECT_NE(v4009.find("KeyAttrFlags: Cubic|TangeantAuto, Linear"), std::string::npos) << v4009;
    EXPECT_NE(v4009.find("RightAuto:0, NextLeftAuto:0; RightSlope:0"), std::string::npos) << v4009;
    // Constant with no repetitions is what readers assume: no block.
    EXPECT_EQ(v4009.find("Post-Extrapolation"), std::string::npos);
    // A count of zero does not suppress the block by itself; a mode other than constant is enough
    // to have it written.
    EXPECT_NE(v4009.find("Pre-Extrapolation"), std::string::npos);

    // Relative repetition exists from 4009 on; 4007 stores constant.
    for (auto [keyVersion, mode] : {std::pair{4009, KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION},
                                    std::pair{4007, KFCURVE_EXTRAPOLATION_CONST}}) {
        Reader r(StoreCurve(curve, true, keyVersion), 7400);
        KFCurve read;
        ASSERT_TRUE(r.ReadCurve(read));
        EXPECT_EQ(read.GetPreExtrapolation(), mode) << keyVersion;
    }
}

// A curve without keys is stored as its default value and colour, with neither a key version nor
// extrapolation.
TEST(KeyCurveArrays, DefaultAloneAndColour) {
    KFCurve curve;
    curve.SetValue(-4.25f);
    const float color[3] = {0.25f, 0.5f, 1.0f};
    curve.SetColor(color);
    const Bytes file = StoreCurve(curve, false, 4009, 7400, true);
    const std::string text = AsText(file);
    EXPECT_EQ(text.find("KeyVer"), std::string::npos);
    EXPECT_EQ(text.find("Extrapolation"), std::string::npos);
    Reader r(file, 7400);
    KFCurve read;
    // The target starts with a key, to show that reading a curve without keys removes what was
    // there.
    read.KeyAppend(0, 1.0f, Settings(kLinear));
    // Colour is optional on both sides: it was asked for when storing and has to be asked for
    // again here.
    ASSERT_TRUE(r.ReadCurve(read, true));
    EXPECT_EQ(read.KeyGetCount(), 0);
    EXPECT_EQ(read.GetValue(), -4.25f);
    EXPECT_EQ(read.GetColor()[1], 0.5f);

    // Without "Default" the curve is left alone.
    Reader empty(WriteCurveFile(true, 7400, [](FbxFieldContainer& w) { w.WriteIntField("KeyVer", 4009); }), 7400);
    KFCurve untouched;
    untouched.SetValue(3.0f);
    EXPECT_FALSE(empty.ReadCurve(untouched));
    EXPECT_EQ(untouched.GetValue(), 3.0f);
}

// Checks that the functions for animation curves pass the whole inner curve through, on top of the
// same fields.
TEST(KeyCurveArrays, AnimationCurvesStoreTheirKeyCurve) {
    FbxManager* manager = FbxManager::Create();
    FbxAnimCurve* curve = FbxAnimCurve::Create(manager, "curve");
    *curve->GetKFCurve() = EveryKindCurve();
    const Bytes file = WriteCurveFile(true, 7400, [&](FbxFieldContainer& w) { EXPECT_TRUE(AnimCurveStore(curve, w, false)); });
    FbxAnimCurve* read = FbxAnimCurve::Create(manager, "read");
    Reader r(file, 7400);
    // AnimCurveRetrieve reads from the block the container is in, so the test enters it by hand
    // where ReadCurve would have done so.
    ASSERT_TRUE(r.container.FindField("Curve") && r.container.EnterBlock());
    EXPECT_TRUE(AnimCurveRetrieve(read, r.container));
    ExpectSameKeys(*curve->GetKFCurve(), *read->GetKFCurve(), "anim curve");
    EXPECT_EQ(read->GetPreExtrapolationCount(), 3);
    // A null curve is refused with false; the container passed here was opened for reading, so
    // nothing could be written to it anyway.
    EXPECT_FALSE(AnimCurveStore(nullptr, r.container, true));
    // Both curves were created with the manager and go with it, so their keys must be compared
    // before this.
    manager->Destroy();
}

// ---- damaged arrays

namespace {
// The defaults form an intact curve: three linear keys, one second apart, which share one set of
// settings. That takes one flags word, four data words and one run of length 3. The damaged cases
// start from here and spoil one thing.
struct ArrayFields {
    std::vector<int64_t> times{0, kSecond, 2 * kSecond};
    std::vector<float> values{1, 2, 3};
    std::vector<unsigned> flags{kLinear};
    std::vector<float> data{0, 0, 0, 0};
    std::vector<unsigned> lengths{3};
};
void PutArrays(FbxFieldContainer& w, const ArrayFields& a) {
    w.WriteDoubleField("Default", 0);
    // The version makes the reader look for arrays instead of a per-key list.
    w.WriteIntField("KeyVer", 4009);
    std::vector<int64_t> fileTicks;
    // Files count time in other ticks than the kit's, so the times are converted here; the reader
    // turns them back, and the test can expect multiples of kSecond.
    for (int64_t t : a.times) fileTicks.push_back(FbxFromLegacyTime(t));
    w.StartField("KeyTime"), w.PutLongArray(int64_t(fileTicks.size()), fileTicks.data()), w.FinishField();
    w.StartField("KeyValueFloat"), w.PutFloatArray(int64_t(a.values.size()), a.values.data()), w.FinishField();
    w.StartField("KeyAttrFlags"), w.PutUIntArray(int64_t(a.flags.size()), a.flags.data()), w.FinishField();
    w.StartField("KeyAttrDataFloat"), w.PutFloatArray(int64_t(a.data.size()), a.data.data()), w.FinishField();
    w.StartField("KeyAttrRefCount"), w.PutUIntArray(int64_t(a.lengths.size()), a.lengths.data()), w.FinishField();
}
}  // namespace

TEST(KeyCurveArrays, DamagedArraysReportAndKeepTheGoodKeys) {
    struct Case {
        const char* what;
        std::function<void(ArrayFields&)> damage;
        int keysKept;
        bool corrupt;
    };
    // The times decide how many keys there can be, and the run lengths how many get settings. With
    // lengths {5} the run is cut to the 3 keys present; with {2} the third key has no settings and
    // is dropped. With {1, 1} there is one flags word for two runs, so one key is kept. Without
    // flags no key can be kept.
    const Case cases[] = {
        {"intact", [](ArrayFields&) {}, 3, false},
        {"value count differs", [](ArrayFields& a) { a.values.pop_back(); }, 3, true},
        {"no flags", [](ArrayFields& a) { a.flags.clear(); a.data.clear(); }, 0, true},
        {"data words short", [](ArrayFields& a) { a.data.pop_back(); }, 3, true},
        {"lengths beyond the keys", [](ArrayFields& a) { a.lengths = {5}; }, 3, true},
        {"lengths short of the keys", [](ArrayFields& a) { a.lengths = {2}; }, 2, true},
        {"length count differs", [](ArrayFields& a) { a.lengths = {1, 1}; }, 1, true},
    };
    for (const Case& c : cases) {
        ArrayFields fields;
        c.damage(fields);
        Reader r(WriteCurveFile(true, 7400, [&](FbxFieldContainer& w) { PutArrays(w, fields); }), 7400);
        KFCurve read;
        ASSERT_TRUE(r.ReadCurve(read)) << c.what;
        EXPECT_EQ(read.KeyGetCount(), c.keysKept) << c.what;
        EXPECT_EQ(r.status.Error(), c.corrupt) << c.what;
        if (c.corrupt) {
            EXPECT_STREQ(r.status.GetErrorString(), "Corrupted animation data.") << c.what;
        }
        // What is kept must be the leading keys at their own times, not some other selection of
        // the same size.
        for (int i = 0; i < read.KeyGetCount(); ++i) EXPECT_EQ(read.KeyGetTime(i), i * kSecond) << c.what;
    }
}

// The first error is the one worth reporting, so reading must not replace it. It must not stop
// because of it either: all the keys still arrive.
TEST(KeyCurveArrays, ReadingKeepsAnEarlierError) {
    Reader r(StoreCurve(EveryKindCurve(), true, 4009), 7400);
    r.status.SetCode(FbxStatus::eInvalidFile, "earlier");
    KFCurve read;
    ASSERT_TRUE(r.ReadCurve(read));
    EXPECT_STREQ(r.status.GetErrorString(), "earlier");
    EXPECT_EQ(read.KeyGetCount(), EveryKindCurve().KeyGetCount());
}

// ---- the per-key list of older versions

namespace {
// One stored value of a "Key" list.
struct V {
    char type;  // 'T' time (kit ticks), 'D', 'C'
    double number = 0;
    char letter = 0;
};
// Ticks pass through a double, which is exact up to 2^53, far above the few seconds used here.
V T(int64_t pTicks) { return {'T', double(pTicks)}; }
V D(double pValue) { return {'D', pValue}; }
V C(char pLetter) { return {'C', 0, pLetter}; }

// The list is flat, with no marks between keys, so a reader must know from the letters how many
// values belong to a key. pKeyCount is given separately so that it can disagree with the values.
Bytes PerKeyFile(bool pBinary, int pKeyVersion, int pKeyCount, const std::vector<V>& pValues) {
    return WriteCurveFile(pBinary, 7400, [&](FbxFieldContainer& w) {
        w.WriteDoubleField("Default", 0);
        w.WriteIntField("KeyVer", pKeyVersion);
        w.WriteIntField("KeyCount", pKeyCount);
        w.StartField("Key");
        for (const V& v : pValues) {
            // Times go through their own call so that the container can convert kit ticks to the
            // file's form; writing them as plain numbers would skip that.
            if (v.type == 'T') w.PutTimeTicks(int64_t(v.number));
            if (v.type == 'D') w.PutDouble(v.number);
            if (v.type == 'C') w.PutChar(v.letter);
        }
        w.FinishField();
    });
}
}  // namespace

// The comparison is exact, so a key that the writer had restated with user tangents would fail
// here even though it moved alike.
TEST(KeyCurvePerKey, WrittenListsReadBackInBothForms) {
    // Settings that the per-key list can carry exactly.
    KFCurve curve;
    int64_t t = 0;
    curve.KeyAppend(t += kSecond, 1.0f, Settings(kConstant | kConstantNext));
    curve.KeyAppend(t += kSecond, 2.0f, Settings(kLinear));
    curve.KeyAppend(t += kSecond, 3.0f, Settings(kCubic | kUser, 0.5f, 1.5f));
    curve.KeyAppend(t += kSecond, 4.0f, Settings(kCubic | kUser | kBreak, -1.0f, 2.0f));
    KFCurveKeyAttr tcb = Settings(kCubic | kTCB, 0.25f, 0.5f);
    tcb.SetFloat(2, -0.5f);
    curve.KeyAppend(t += kSecond, 5.0f, tcb);
    curve.KeyAppend(t += kSecond, 6.0f, Settings(kCubic | kAuto | kClamp));
    // Automatic keys can carry a bias in this version, here the same one on both sides.
    curve.KeyAppend(t += kSecond, 7.0f, Settings(kCubic | kAuto, 0.75f, 0.75f));
    curve.KeyAppend(t += kSecond, 8.0f, Settings(kConstant));
    for (bool binary : {true, false}) {
        Reader r(StoreCurve(curve, binary, 4005), 7400);
        KFCurve read;
        ASSERT_TRUE(r.ReadCurve(read));
        EXPECT_FALSE(r.status.Error()) << r.status.GetErrorString();
        ExpectSameKeys(curve, read, binary ? "4005 binary" : "4005 ascii");
    }
}

// Forms the per-key lists have no words for (time-independent and
// progressive automatic keys, biases of 4004, weights into an automatic key,
// velocities) are written as user keys that evaluate alike, in both list
// versions; a long run of keys whose biases hang on each other settles too.
TEST(KeyCurvePerKey, KeysTheListCannotStateEvaluateAlike) {
    // Sets both weight flags together with word 2, so that flags and weights cannot drift apart.
    // The next-left weight acts on the following key's left side, which is how a weight comes to
    // lie on an automatic key.
    const auto weighted = [](uint32_t pFlags, float pRight, float pNextLeft, int16_t pRightWeight, int16_t pNextLeftWeight) {
        KFCurveKeyAttr attr = Settings(pFlags | kWeightedRight | kWeightedNextLeft, pRight, pNextLeft);
        attr.SetHalf(2, false, pRightWeight);
        attr.SetHalf(2, true, pNextLeftWeight);
        return attr;
    };
    struct Case {
        const char* mName;
        std::function<void(KFCurve&)> mBuild;
    };
    const Case cases[] = {
        {"time-independent keys",
         [](KFCurve& c) {
             const float values[] = {0, 10, 16, 4, 9};
             // Counted in quarter seconds, so the gaps between the keys are 1, 3, 1 and 4
             // quarters.
             const int64_t times[] = {0, 1, 4, 5, 9};
             for (int i = 0; i < 5; ++i) c.KeyAppend(times[i] * kSecond / 4, values[i], Settings(kCubic | kAuto | kTimeIndependent));
         }},
        {"progressive clamping",
         [](KFCurve& c) {
             // Includes a small step, 10 to 9.5, and a level stretch, 4 to 4, beside the larger
             // moves.
             const float values[] = {0, 10, 9.5f, 4, 4, 9};
             for (int i = 0; i < 6; ++i)
                 c.KeyAppend(i * kSecond / 3, values[i], Settings(kCubic | kAuto | kTimeIndependent | kClampProgressive));
         }},
        {"biases",
         [](KFCurve& c) {
             // Biases of both signs and well beyond 100 in size, on plain, clamped and broken
             // automatic keys.
             c.KeyAppend(0, 0, Settings(kCubic | kAuto, 600, 50));
             c.KeyAppend(kSecond / 2, 10, Settings(kCubic | kAuto | kClamp, -100, 0));
             c.KeyAppend(kSecond, 2, Settings(kCubic | kAuto | kBreak, 30, -650));
             c.KeyAppend(2 * kSecond, 8, Settings(kCubic | kAuto, -20, 0));
         }},
        {"weights beside automatic keys",
         [&](KFCurve& c) {
             // The weight 6000 belongs to the first segment's end and so lies on the left side of
             // the automatic key at one second.
             c.KeyAppend(0, 0, weighted(kCubic | kUser, 4, -3, 2000, 6000));
             c.KeyAppend(kSecond, 5, weighted(kCubic | kAuto, 0, 0, 1999, 999));
             c.KeyAppend(2 * kSecond, 1, Settings(kCubic | kAuto));
             c.KeyAppend(3 * kSecond, 6, Settings(kCubic | kAuto));
         }},
        {"velocities",
         [&](KFCurve& c) {
             KFCurveKeyAttr fast = weighted(kCubic | kUser | kVelocityRight | kVelocityNextLeft, 6, -2, 4000, 5000);
             fast.SetHalf(3, false, 1500);
             fast.SetHalf(3, true, -1000);
             c.KeyAppend(0, 0, fast);
             // This automatic key has a velocity on its right side alone, so its two sides must be
             // restated differently.
             KFCurveKeyAttr automatic = Settings(kCubic | kAuto | kVelocityRight, 40, 0);
             automatic.SetHalf(3, false, 2500);
             c.KeyAppend(kSecond, 5, automatic);
             c.KeyAppend(2 * kSecond, 1, Settings(kCubic | kAuto));
         }},
        {"a long run of biased keys",
         [](KFCurve& c) {
             c.KeyAppend(0, 0, Settings(kCubic | kAuto | kTimeIndependent | kClampProgressive, 0, 40));
             // With 24 keys a second the run lasts about 125 seconds, and the values repeat from 0
             // to 6, so the slopes keep changing sign along it.
             for (int i = 1; i < 3000; ++i) c.KeyAppend(i * kSecond / 24, static_cast<float>(i % 7), Settings(kCubic | kAuto, 0, 40));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        KFCurve curve;
        c.mBuild(curve);
        for (const int version : {FbxKeyCurveFields::kOldPerKeyVersion, FbxKeyCurveFields::kPerKeyVersion}) {
            for (const bool binary : {true, false}) {
                SCOPED_TRACE(std::to_string(version) + (binary ? " binary" : " ascii"));
                Reader r(StoreCurve(curve, binary, version), 7400);
                KFCurve read;
                ASSERT_TRUE(r.ReadCurve(read));
                EXPECT_FALSE(r.status.Error()) << r.status.GetErrorString();
                ASSERT_EQ(read.KeyGetCount(), curve.KeyGetCount());
                int differing = 0;
                const int64_t end = curve.KeyGetTime(curve.KeyGetCount() - 1);
                // Starts and ends a seventh of a second outside the keys to include the
                // extrapolation. Steps of 1/97 second do not keep time with key spacings such as
                // 1/3, 1/4 or 1/24 second, so most samples fall between keys.
                for (int64_t t = -kSecond / 7; t <= end + kSecond / 7; t += kSecond / 97) {
                    const double want = curve.Evaluate(t), got = read.Evaluate(t);
                    // The tolerance grows with the value but has a floor: 1.6e-4 at a value of 16,
                    // and 1e-5 for anything of size 1 or less, where a purely relative test would
                    // be too strict near zero.
                    if (std::fabs(got - want) > 1e-5 * std::max(1.0, std::fabs(want)) && ++differing <= 3)
                        ADD_FAILURE() << "at tick " << t << ": " << got << " where the curve gives " << want;
                }
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

TEST(KeyCurvePerKey, FlatAutoKeyIsWrittenAsThreeLetters) {
    KFCurve curve;
    curve.KeyAppend(0, 1.0f, Settings(kCubic | kAuto));
    const std::string text = AsText(StoreCurve(curve, false, 4005));
    // Time 0 and value 1 are followed by U for cubic, a for automatic and a closing n; with both
    // biases zero no numbers are needed.
    EXPECT_NE(text.find("Key: 0,1,U,a,n"), std::string::npos) << text;
}

// The lists are written by hand because each version reads the same letters by its own rules. The
// checks look at the flags and data words that the reader derives from them.
TEST(KeyCurvePerKey, OlderVersionsReadWithTheirConversions) {
    struct Case {
        const char* what;
        int version;
        std::vector<V> values;
        std::function<void(const KFCurve&)> check;
    };
    const Case cases[] = {
        {"4003 constant takes no further letter", 4003, {T(kSecond), D(1), C('C'), T(2 * kSecond), D(2), C('C')},
         [](const KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             // The first C is followed directly by the next key's time. A reader that expected one
             // more letter would lose its place, and the count of two would fail.
             EXPECT_EQ(c.KeyGetFlags(0) & kInterpolationMask, kConstant);
             EXPECT_FALSE(c.KeyGetFlags(0) & kConstantNext);
         }},
        {"4004 constant next", 4004, {T(kSecond), D(1), C('C'), C('n'), T(2 * kSecond), D(2), C('L')},
         [](const KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             // From the extra n this version gains the flag that the 4003 case must not have.
             EXPECT_EQ(c.KeyGetFlags(0), kConstant | kConstantNext);
         }},
        {"4006 clamp letters", 4006,
         {T(kSecond), D(1), C('U'), C('a'), C('b'), T(2 * kSecond), D(2), C('U'), C('a'), C('i')},
         [](const KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             // The letter b adds clamping and i does not; both keys come out time-independent.
             EXPECT_EQ(c.KeyGetFlags(0), kCubic | kAuto | kClamp | kTimeIndependent);
             EXPECT_EQ(c.KeyGetFlags(1), kCubic | kAuto | kTimeIndependent);
         }},
        {"4003 auto after linear gets -100", 4003,
         {T(kSecond), D(1), C('L'), T(2 * kSecond), D(2), C('U'), C('a'), T(3 * kSecond), D(3), C('L')},
         [](const KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 3);
             // The list gives the automatic key no number of its own. The -100 is filled in by the
             // reader, as the right-side bias.
             EXPECT_EQ(c.KeyGetAttr(1).GetFloat(0), -100.0f);
         }},
        {"4005 user weights clamp", 4005,
         {T(kSecond), D(1), C('U'), C('s'), D(1), D(2), C('a'), D(2.0), D(0.5), T(2 * kSecond), D(2), C('L')},
         [](const KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_EQ(c.KeyGetFlags(0), kCubic | kUser | kWeightedRight | kWeightedNextLeft);
             // The weight 2.0 is first limited to 0.99. Weights are scaled by 9999 and the
             // fraction dropped: 0.99 * 9999 = 9899.01 gives 9899, and 0.5 * 9999 = 4999.5 gives
             // 4999.
             EXPECT_EQ(c.KeyGetAttr(0).GetHalf(2, false), 9899);  // 0.99 at most
             EXPECT_EQ(c.KeyGetAttr(0).GetHalf(2, true), 4999);
         }},
        {"oldest control values become slopes", 3000,
         {T(0), D(0), C('B'), C('u'), D(1), T(kSecond), D(3), C('B'), C('b'), D(2), D(6)},
         [](const KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             // (1 - 0) * 3 / 1 s; the next-left control 2 against value 3: (2 - 3) * -3.
             EXPECT_FLOAT_EQ(c.KeyGetAttr(0).GetFloat(0), 3.0f);
             // The 2 is listed with the second key but ends up in the first, since a key's
             // settings hold the next key's left side.
             EXPECT_FLOAT_EQ(c.KeyGetAttr(0).GetFloat(1), 3.0f);
         }},
        {"before 4000 the last key becomes auto", 3000, {T(0), D(0), C('L'), T(kSecond), D(1), C('L')},
         [](const KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             // Both keys were written as linear; the last one is changed and the first, checked
             // below, is not. The masks leave aside any other flag.
             EXPECT_EQ(c.KeyGetFlags(1) & (kInterpolationMask | kTangentMask), kCubic | kAuto);
             EXPECT_EQ(c.KeyGetFlags(0), kLinear);
         }},
    };
    for (const Case& c : cases)
        for (bool binary : {true, false}) {
            // A key starts with its time, so counting the times gives the right key count for an
            // intact list.
            const int count = static_cast<int>(std::count_if(c.values.begin(), c.values.end(),
                                                             [](const V& v) { return v.type == 'T'; }));
            Reader r(PerKeyFile(binary, c.version, count, c.values), 7400);
            KFCurve read;
            ASSERT_TRUE(r.ReadCurve(read)) << c.what;
            EXPECT_FALSE(r.status.Error()) << c.what << ": " << r.status.GetErrorString();
            // The checks carry no messages of their own, so the case and form are put in the trace
            // before they run.
            SCOPED_TRACE(std::string(c.what) + (binary ? " binary" : " ascii"));
            c.check(read);
        }
}

// After a bad key the reader has to find the start of the next one, since there is no other mark
// to go by. keptTimes lists what must be left, in order.
TEST(KeyCurvePerKey, DamagedListsReportAndKeepTheGoodKeys) {
    struct Case {
        const char* what;
        int version;
        int count;
        std::vector<V> values;
        std::vector<int64_t> keptTimes;
    };
    // With times 2, 1 and 3 seconds the middle key is dropped and the third is measured against
    // the 2 that was kept. An unknown letter costs its own key and not the one after it. A count
    // of two thousand million must end with the values, after one key.
    const Case cases[] = {
        {"time goes back", 4005, 3,
         {T(2 * kSecond), D(1), C('L'), T(kSecond), D(2), C('L'), T(3 * kSecond), D(3), C('L')},
         {2 * kSecond, 3 * kSecond}},
        {"unknown letter", 4005, 2, {T(kSecond), D(1), C('X'), T(2 * kSecond), D(2), C('L')}, {2 * kSecond}},
        {"unknown tangent", 4005, 2, {T(kSecond), D(1), C('U'), C('z'), T(2 * kSecond), D(2), C('L')}, {2 * kSecond}},
        {"count far beyond the values", 4005, 2000000000, {T(kSecond), D(1), C('L')}, {kSecond}},
        {"zero step between oldest keys", 3000, 2,
         {T(kSecond), D(0), C('B'), C('u'), D(1), T(kSecond), D(3), C('B'), C('u'), D(2)}, {kSecond}},
    };
    for (const Case& c : cases)
        for (bool binary : {true, false}) {
            Reader r(PerKeyFile(binary, c.version, c.count, c.values), 7400);
            KFCurve read;
            ASSERT_TRUE(r.ReadCurve(read)) << c.what;
            EXPECT_STREQ(r.status.GetErrorString(), "Corrupted animation data.") << c.what;
            // The count is asserted first because keptTimes is indexed by it below.
            ASSERT_EQ(read.KeyGetCount(), int(c.keptTimes.size())) << c.what << (binary ? " binary" : " ascii");
            for (int i = 0; i < read.KeyGetCount(); ++i) {
                EXPECT_EQ(read.KeyGetTime(i), c.keptTimes[i]) << c.what;
                // Turning the oldest control values into slopes divides by the time between two
                // keys. When that is zero, the result must not reach the kept key as an infinity
                // or NaN.
                EXPECT_TRUE(std::isfinite(read.KeyGetAttr(i).GetFloat(0))) << c.what;
                EXPECT_TRUE(std::isfinite(read.KeyGetAttr(i).GetFloat(1))) << c.what;
            }
        }
}

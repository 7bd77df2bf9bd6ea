// Animation curves, keys, curve nodes and animated property values. Expected
// values come from the geometric definitions (Bezier control points, the
// Kochanek-Bartels formulas, sampled weighted segments), not from the
// curve's own formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kit/fbxkit.h"

namespace {

using Def = FbxAnimCurveDef;

FbxTime Sec(double pSeconds) {
    FbxTime time;
    time.SetSecondDouble(pSeconds);
    return time;
}

// De Casteljau on four control values.
double Bezier(double a, double b, double c, double d, double p) {
    const double ab = a + (b - a) * p, bc = b + (c - b) * p, cd = c + (d - c) * p;
    const double abc = ab + (bc - ab) * p, bcd = bc + (cd - bc) * p;
    return abc + (bcd - abc) * p;
}

// An unweighted cubic segment: control points a third of the way along each
// tangent, which puts the time coordinate linear in the parameter.
double Unweighted(double v0, double v1, double s0, double s1, double seconds, double u) {
    return Bezier(v0, v0 + s0 * seconds / 3, v1 - s1 * seconds / 3, v1, u);
}

// A weighted segment, found by sampling the parametric curve densely and
// interpolating where its time coordinate passes u. The handles reach the
// weights' fractions of the segment in time and, along their tangents, the
// heights' fractions in value (the weights unless given).
double Weighted(double v0, double v1, double s0, double s1, double seconds, double w0, double w1, double u,
                double h0 = -1, double h1 = -1) {
    if (h0 < 0) h0 = w0;
    if (h1 < 0) h1 = w1;
    const int steps = 200000;
    double previousX = 0.0, previousY = v0;
    for (int i = 1; i <= steps; ++i) {
        const double p = static_cast<double>(i) / steps;
        const double x = Bezier(0.0, w0, 1.0 - w1, 1.0, p);
        const double y = Bezier(v0, v0 + h0 * s0 * seconds, v1 - h1 * s1 * seconds, v1, p);
        if (x >= u) return previousY + (y - previousY) * (u - previousX) / (x - previousX);
        previousX = x, previousY = y;
    }
    return v1;
}

class AnimCurveTest : public ::testing::Test {
protected:
    void SetUp() override { curve = FbxAnimCurve::Create(manager, "curve"); }
    void TearDown() override { manager->Destroy(); }

    // Keys at (seconds, value) with one interpolation and tangent mode.
    void Keys(std::initializer_list<std::pair<double, float>> pKeys, int pInterpolation = Def::eInterpolationCubic,
              int pTangent = Def::eTangentAuto) {
        for (auto [seconds, value] : pKeys) {
            const int index = curve->KeyAdd(Sec(seconds));
            curve->KeySet(index, Sec(seconds), value, static_cast<Def::EInterpolationType>(pInterpolation),
                          static_cast<Def::ETangentMode>(pTangent));
        }
    }
    double At(double pSeconds) { return curve->Evaluate(Sec(pSeconds)); }

    FbxManager* manager = FbxManager::Create();
    FbxAnimCurve* curve = nullptr;
};

struct Sample {
    double mSeconds;
    double mExpected;
};

void ExpectSamples(const std::vector<Sample>& pSamples, const std::function<double(double)>& pAt) {
    for (const Sample& sample : pSamples)
        EXPECT_NEAR(pAt(sample.mSeconds), sample.mExpected, 1e-4 * (1.0 + std::fabs(sample.mExpected)))
            << "at " << sample.mSeconds << " s";
}

TEST_F(AnimCurveTest, KeyConstantsHaveTheirExactBitPatterns) {
    EXPECT_EQ(std::bit_cast<uint32_t>(Def::sDEFAULT_WEIGHT), 0x3EAAAAABu);
    EXPECT_EQ(std::bit_cast<uint32_t>(Def::sMAX_WEIGHT), 0x3F7D70A4u);
    EXPECT_EQ(std::bit_cast<uint32_t>(Def::sMIN_WEIGHT), 0x38D1B717u);
    EXPECT_EQ(Def::sDEFAULT_VELOCITY, 0.0f);
}

TEST_F(AnimCurveTest, AnEmptyCurveGivesItsDefaultValue) {
    curve->SetDefaultValue(7.5f);
    EXPECT_EQ(At(-3.0), 7.5);
    EXPECT_EQ(At(12.0), 7.5);
}

// Keys 0 s -> 0, 1 s -> 10, 3 s -> 4 under each interpolation without tangents.
TEST_F(AnimCurveTest, ConstantAndLinearSegmentsAtKeysBetweenAndOutside) {
    struct Case {
        const char* mName;
        int mInterpolation;
        int mConstantMode;
        std::vector<Sample> mSamples;
    };
    const std::vector<Case> cases = {
        {"constant", Def::eInterpolationConstant, Def::eConstantStandard,
         {{-1, 0}, {0, 0}, {0.5, 0}, {1, 10}, {2.9, 10}, {3, 4}, {9, 4}}},
        {"constant next", Def::eInterpolationConstant, Def::eConstantNext,
         {{-1, 0}, {0, 0}, {0.5, 10}, {1, 10}, {2, 4}, {3, 4}, {9, 4}}},
        {"linear", Def::eInterpolationLinear, Def::eConstantStandard,
         {{-1, 0}, {0, 0}, {0.25, 2.5}, {1, 10}, {2, 7}, {2.5, 5.5}, {3, 4}, {9, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        curve->KeyClear();
        Keys({{0, 0}, {1, 10}, {3, 4}}, c.mInterpolation);
        for (int i = 0; i < curve->KeyGetCount(); ++i) curve->KeySetConstantMode(i, static_cast<Def::EConstantMode>(c.mConstantMode));
        ExpectSamples(c.mSamples, [&](double s) { return At(s); });
    }
}

// A stepped key takes effect at its own tick: one tick before it the curve
// still holds the value before the step, at it the value after, wherever
// the key lies and however far from zero; so does a node it moves.
TEST_F(AnimCurveTest, AStepTakesEffectAtItsOwnTick) {
    const struct {
        const char* mName;
        FbxLongLong mTick;
    } cases[] = {
        {"on a frame", FBXKIT_TC_SECOND},
        {"77 ticks past a frame", FBXKIT_TC_SECOND + 77},
        {"a tick past a whole day", 86400 * FBXKIT_TC_SECOND + 1},
        {"before zero", -3 * FBXKIT_TC_SECOND - 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        FbxScene* scene = FbxScene::Create(manager, "");
        FbxNode* node = FbxNode::Create(scene, "stepped");
        scene->GetRootNode()->AddChild(node);
        FbxAnimStack* stack = FbxAnimStack::Create(scene, "stack");
        FbxAnimLayer* layer = FbxAnimLayer::Create(stack, "layer");
        scene->SetCurrentAnimationStack(stack);
        FbxAnimCurve* x = node->LclTranslation.GetCurve(layer, "X", true);
        x->KeyModifyBegin();
        const FbxLongLong ticks[] = {c.mTick - FBXKIT_TC_SECOND, c.mTick, c.mTick + FBXKIT_TC_SECOND};
        for (int k = 0; k < 3; ++k) {
            const int index = x->KeyAdd(FbxTime(ticks[k]));
            x->KeySet(index, FbxTime(ticks[k]), 10.0f * k, Def::eInterpolationConstant);
        }
        x->KeyModifyEnd();
        EXPECT_EQ(x->Evaluate(FbxTime(c.mTick - 1)), 0.0f);
        EXPECT_EQ(x->Evaluate(FbxTime(c.mTick)), 10.0f);
        EXPECT_EQ(x->Evaluate(FbxTime(c.mTick + 1)), 10.0f);
        EXPECT_EQ(node->EvaluateLocalTransform(FbxTime(c.mTick - 1)).GetT()[0], 0.0);
        EXPECT_EQ(node->EvaluateLocalTransform(FbxTime(c.mTick)).GetT()[0], 10.0);
        // A step to the next key's value happens right after the key.
        x->KeySetConstantMode(0, Def::eConstantNext);
        EXPECT_EQ(x->Evaluate(FbxTime(ticks[0])), 0.0f);
        EXPECT_EQ(x->Evaluate(FbxTime(ticks[0] + 1)), 10.0f);
        EXPECT_EQ(x->Evaluate(FbxTime(c.mTick - 1)), 10.0f);
        scene->Destroy();
    }
}

// Keys 0 s -> 0, 1 s -> 10, 3 s -> 16. The end keys lean towards their one
// neighbour; inside, a time-independent key takes the slope of the line
// through its neighbours, a smooth one (without that option) the mean of the
// slopes of its two segments.
TEST_F(AnimCurveTest, AutomaticTangentsLeanTowardsTheirNeighbours) {
    struct Case {
        const char* mName;
        int mTangent;
        double mInside;
    };
    const Case cases[] = {
        {"time-independent", Def::eTangentAuto | Def::eTangentGenericTimeIndependent, (16.0 - 0.0) / 3.0},
        {"smooth", Def::eTangentAuto, (10.0 + 3.0) / 2.0},
    };
    const double first = 10.0, last = 3.0;  // slopes of the end segments
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        curve->KeyClear();
        Keys({{0, 0}, {1, 10}, {3, 16}}, Def::eInterpolationCubic, c.mTangent);
        EXPECT_NEAR(curve->KeyGetLeftAuto(1), c.mInside, 1e-5);
        EXPECT_NEAR(curve->KeyGetRightAuto(1), c.mInside, 1e-5);
        EXPECT_NEAR(curve->KeyGetRightAuto(0), first, 1e-5);
        EXPECT_NEAR(curve->KeyGetLeftAuto(2), last, 1e-5);
        // Overshoot protection keeps the ends flat.
        EXPECT_EQ(curve->KeyGetRightAuto(0, true), 0.0f);
        EXPECT_EQ(curve->KeyGetLeftAuto(2, true), 0.0f);
        EXPECT_NEAR(curve->KeyGetLeftDerivative(1), c.mInside, 1e-5);
        EXPECT_NEAR(curve->KeyGetRightDerivative(0), first, 1e-5);
        ExpectSamples({{0, 0},
                       {0.5, Unweighted(0, 10, first, c.mInside, 1, 0.5)},
                       {0.8, Unweighted(0, 10, first, c.mInside, 1, 0.8)},
                       {1, 10},
                       {2, Unweighted(10, 16, c.mInside, last, 2, 0.5)},
                       {2.5, Unweighted(10, 16, c.mInside, last, 2, 0.75)},
                       {3, 16},
                       {-2, 0},
                       {4, 16}},
                      [&](double s) { return At(s); });
    }
    // Two automatic keys make a straight line.
    curve->KeyClear();
    Keys({{0, 0}, {0.5, 4}});
    ExpectSamples({{0.104, 0.832}, {0.25, 2}, {0.4, 3.2}}, [&](double s) { return At(s); });
}

// The data words of a smooth automatic key are biases: the key's first word
// for its right side, the previous key's second word for its left side.
// Keys 0 s -> 0, 1 s -> 10, 3 s -> 16: at the middle key the segments' slopes
// are 10 and 3, their mean 6.5.
TEST_F(AnimCurveTest, BiasesTiltTheSlopesOfSmoothKeys) {
    struct Case {
        const char* mName;
        int mTangent;
        float mRight, mLeft;  // biases of the middle key
        double mVelocity;     // on both sides of the middle key
        double mRightSlope, mLeftSlope;
    };
    const double mean = 6.5, half = (3.0 - 10.0) / 2.0;
    const Case cases[] = {
        {"none", Def::eTangentAuto, 0, 0, 0, mean, mean},
        // 100 leans a side onto its own segment, -100 onto the other one.
        {"full", Def::eTangentAuto, 100, 100, 0, 3, 10},
        {"against", Def::eTangentAuto, -100, -100, 0, 10, 3},
        {"half", Def::eTangentAuto, -50, 50, 0, mean - 0.5 * half, mean - 0.5 * half},
        {"beyond 100", Def::eTangentAuto, 300, 0, 0, mean + 3 * half, mean},
        // Past 500 the excess adds its square over 250, the way the chosen
        // segment leans from the mean (here downwards on both sides).
        {"absolute", Def::eTangentAuto, 600, -700, 0, mean + 6 * half - 40, mean + 7 * half - 160},
        {"broken", Def::eTangentAutoBreak, 100, -100, 0, 3, 3},
        {"time-independent", Def::eTangentAuto | Def::eTangentGenericTimeIndependent, 100, 600, 0, 16.0 / 3.0, 16.0 / 3.0},
        {"under a velocity", Def::eTangentAuto, 100, 600, 0.1, mean, mean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        curve->KeyClear();
        Keys({{0, 0}, {1, 10}, {3, 16}}, Def::eInterpolationCubic, c.mTangent);
        curve->KeySetDataFloat(1, Def::eRightSlope, c.mRight);
        curve->KeySetDataFloat(0, Def::eNextLeftSlope, c.mLeft);
        if (c.mVelocity != 0) {
            curve->KeySetRightTangentVelocity(1, static_cast<float>(c.mVelocity));
            curve->KeySetLeftTangentVelocity(1, static_cast<float>(c.mVelocity));
        }
        EXPECT_NEAR(curve->KeyGetRightDerivative(1), c.mRightSlope, 1e-4);
        EXPECT_NEAR(curve->KeyGetLeftDerivative(1), c.mLeftSlope, 1e-4);
        // The automatic slope as such takes no bias.
        EXPECT_NEAR(curve->KeyGetRightAuto(1), c.mTangent & Def::eTangentGenericTimeIndependent ? 16.0 / 3.0 : mean, 1e-5);
    }
}

// The absolute part of a bias past +-500 takes the sign of the chosen
// segment's slope less the mean of the two (the later segment for a positive
// bias, the earlier for a negative one; a left side's bias is the previous
// key's second word negated), and the sign of the bias where the two slopes
// differ by no more than 2e-5 and at an end key. Keys 0 s -> 0, 1 s -> 10,
// 2 s -> the case's value: the earlier segment rises at 10 a second.
TEST_F(AnimCurveTest, AnAbsoluteBiasLeansTheWayItsSegmentLeans) {
    struct Case {
        const char* mName;
        float mLast;  // value at 2 s
        int mKey;
        bool mRight;   // the side the bias is for
        float mWord;   // the key's first word (right) or the previous key's second word (left)
        double mSlope;
    };
    const Case cases[] = {
        // Slopes 10 and 20, mean 15.
        {"towards a steeper later segment", 30, 1, true, 600, 15 + 6 * 5.0 + 40},
        {"away from it", 30, 1, true, -600, 15 - 6 * 5.0 - 40},
        // Slopes 10 and 2, mean 6: the later segment lies below the mean.
        {"positive, towards a later segment below", 12, 1, true, 600, 6 - 6 * 4.0 - 40},
        {"negative, towards an earlier segment above", 12, 1, true, -600, 6 + 6 * 4.0 + 40},
        {"left side, towards the earlier segment", 12, 1, false, 700, 6 + 7 * 4.0 + 160},
        {"left side, towards the later segment", 12, 1, false, -700, 6 - 7 * 4.0 - 160},
        // Equal slopes, and slopes 2e-5 or less apart, lean with the bias.
        {"segments alike, positive", 20, 1, true, 600, 10 + 40},
        {"segments alike, negative", 20, 1, true, -600, 10 - 40},
        {"segments within 2e-5", 19.99999f, 1, true, 600, 10 + 40},
        {"segments 1e-4 apart", 19.9999f, 1, true, 600, 10 - 40},
        // An end key's one segment.
        {"first key", 12, 0, true, -600, 10 - 40},
        {"last key", 12, 2, false, 600, 2 - 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        curve->KeyClear();
        Keys({{0, 0}, {1, 10}, {2, c.mLast}});
        if (c.mRight)
            curve->KeySetDataFloat(c.mKey, Def::eRightSlope, c.mWord);
        else
            curve->KeySetDataFloat(c.mKey - 1, Def::eNextLeftSlope, c.mWord);
        EXPECT_NEAR(c.mRight ? curve->KeyGetRightDerivative(c.mKey) : curve->KeyGetLeftDerivative(c.mKey), c.mSlope, 1e-3);
    }
}

// The clamping options of automatic tangents on one curve: 0 s -> 0,
// 1 s -> 10 (a peak), 3 s -> 4, 4 s -> 4 (a hold), 5 s -> 7, 7 s -> 7.5
// (a small step after a large one), 8 s -> 8.
TEST_F(AnimCurveTest, ClampingOptionsOfAutomaticTangents) {
    struct Case {
        const char* mName;
        int mTangent;
        double mSlopes[4];  // of the keys at 1, 3, 4 and 5 s
        double mFirst;      // of the key at 0 s
    };
    // Slopes of the lines through each key's neighbours.
    const double line1 = 4.0 / 3.0, line3 = -2.0, line4 = 1.5, line5 = 3.5 / 3.0, line6 = 1.0 / 3.0;
    const int independent = Def::eTangentGenericTimeIndependent;
    const Case cases[] = {
        {"plain", Def::eTangentAuto | independent, {line1, line3, line4, line5}, 10},
        // Clamped: flat beside a neighbour of the same value, so that a hold
        // stays level, and at the ends, beyond which the value holds; a peak
        // keeps its slope.
        {"clamped", Def::eTangentAuto | Def::eTangentGenericClamp | independent, {line1, 0, 0, line5}, 0},
        // Progressive: the tangent's handles (a third of each segment) stay
        // between the key's value and its neighbours', so peaks, holds and
        // the end keys go flat and the key at 5 s leans only as far as its
        // handle reaches 7.5.
        {"clamped progressively", Def::eTangentAuto | Def::eTangentGenericClampProgressive, {0, 0, 0, 3 * 0.5 / 2}, 0},
        // A broken automatic tangent is still computed from the neighbours.
        {"broken", Def::eTangentAutoBreak | independent, {line1, line3, line4, line5}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        curve->KeyClear();
        Keys({{0, 0}, {1, 10}, {3, 4}, {4, 4}, {5, 7}, {7, 7.5}, {8, 8}}, Def::eInterpolationCubic, c.mTangent);
        EXPECT_EQ(curve->KeyGetTangentMode(1, true), c.mTangent);
        const int keys[] = {1, 2, 3, 4};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(curve->KeyGetLeftDerivative(keys[i]), c.mSlopes[i], 1e-5) << "key " << keys[i];
            EXPECT_NEAR(curve->KeyGetRightDerivative(keys[i]), c.mSlopes[i], 1e-5) << "key " << keys[i];
        }
        const auto [s1, s3, s4, s5] = c.mSlopes;
        ExpectSamples({{0.5, Unweighted(0, 10, c.mFirst, s1, 1, 0.5)},
                       {2, Unweighted(10, 4, s1, s3, 2, 0.5)},
                       {3.5, Unweighted(4, 4, s3, s4, 1, 0.5)},
                       {4.5, Unweighted(4, 7, s4, s5, 1, 0.5)},
                       {6, Unweighted(7, 7.5, s5, line6, 2, 0.5)}},
                      [&](double s) { return At(s); });
    }
    // Whatever the key's own option, the overshoot protection asked for
    // flattens the peak and shortens the key at 5 s; without it the lines hold.
    EXPECT_NEAR(curve->KeyGetLeftAuto(1), line1, 1e-5);
    EXPECT_EQ(curve->KeyGetLeftAuto(1, true), 0.0f);
    EXPECT_NEAR(curve->KeyGetRightAuto(4, true), 0.75, 1e-5);
}

TEST_F(AnimCurveTest, UserAndBrokenTangentsUseTheirStoredSlopes) {
    Keys({{0, 0}, {2, 10}, {3, 4}}, Def::eInterpolationCubic, Def::eTangentUser);
    curve->KeySetRightDerivative(0, 3.0f);
    curve->KeySetLeftDerivative(1, -2.0f);  // unbroken: also the right slope of key 1
    EXPECT_EQ(curve->KeyGetRightDerivative(1), -2.0f);
    curve->KeySetRightDerivative(2, 1.0f);  // unbroken: also the slope arriving at key 2
    ExpectSamples({{1, Unweighted(0, 10, 3, -2, 2, 0.5)}, {1.5, Unweighted(0, 10, 3, -2, 2, 0.75)}, {2.5, Unweighted(10, 4, -2, 1, 1, 0.5)}},
                  [&](double s) { return At(s); });

    curve->KeySetBreak(1, true);
    EXPECT_TRUE(curve->KeyGetBreak(1));
    EXPECT_EQ(curve->KeyGetTangentMode(1), Def::eTangentBreak);
    curve->KeySetRightDerivative(1, 5.0f);  // broken: the arriving slope stays
    EXPECT_EQ(curve->KeyGetLeftDerivative(1), -2.0f);
    EXPECT_EQ(curve->KeyGetRightDerivative(1), 5.0f);
    ExpectSamples({{1, Unweighted(0, 10, 3, -2, 2, 0.5)}, {2.5, Unweighted(10, 4, 5, 1, 1, 0.5)}},
                  [&](double s) { return At(s); });
}

TEST_F(AnimCurveTest, SettingASlopeOnAnAutomaticKeyMakesItAUserKey) {
    Keys({{0, 0}, {1, 10}, {2, 0}});
    curve->KeySetRightDerivative(1, 4.0f);
    EXPECT_EQ(curve->KeyGetTangentMode(1), Def::eTangentUser);
    EXPECT_EQ(curve->KeyGetLeftDerivative(1), 4.0f);
    EXPECT_EQ(curve->KeyGetRightDerivative(1), 4.0f);
}

TEST_F(AnimCurveTest, TCBKeysFollowKochanekBartels) {
    Keys({{0, 0}, {1, 10}, {3, 4}, {4, 8}}, Def::eInterpolationCubic, Def::eTangentUser);
    const double T = 0.2, C = -0.3, B = 0.4;
    curve->KeySetTCB(1, Sec(1), 10, T, C, B);
    curve->KeySetTCB(2, Sec(3), 4, 0, 0, 0);
    // Slopes of the segments around the keys, and the two tangents of a key
    // as the Kochanek-Bartels paper writes them (per second).
    const double s01 = 10.0, s12 = -3.0, s23 = 4.0;
    const double outgoing1 = (1 - T) * (1 + C) * (1 + B) / 2 * s01 + (1 - T) * (1 - C) * (1 - B) / 2 * s12;
    const double incoming1 = (1 - T) * (1 - C) * (1 + B) / 2 * s01 + (1 - T) * (1 + C) * (1 - B) / 2 * s12;
    const double incoming2 = (s12 + s23) / 2, outgoing2 = incoming2;
    EXPECT_NEAR(curve->KeyGetLeftDerivative(1), incoming1, 1e-5);
    EXPECT_NEAR(curve->KeyGetRightDerivative(1), outgoing1, 1e-5);
    EXPECT_EQ(curve->KeyGetDataFloat(1, Def::eTCBBias), static_cast<float>(B));
    ExpectSamples({{2, Unweighted(10, 4, outgoing1, incoming2, 2, 0.5)},
                   {2.5, Unweighted(10, 4, outgoing1, incoming2, 2, 0.75)},
                   {3.5, Unweighted(4, 8, outgoing2, 0, 1, 0.5)}},
                  [&](double s) { return At(s); });
}

// 0 s -> 0 leaving at 12 per second, 2 s -> 10 arriving at 1 per second,
// the right handle of key 0 weighted 0.6.
void ShapedSegment(FbxAnimCurve& pCurve) {
    for (int key = 0; key < 2; ++key)
        pCurve.KeySet(pCurve.KeyAdd(Sec(2 * key)), Sec(2 * key), 10.0f * key, Def::eInterpolationCubic, Def::eTangentUser);
    pCurve.KeySetRightDerivative(0, 12.0f);
    pCurve.KeySetLeftDerivative(1, 1.0f);
    pCurve.KeySetRightTangentWeight(0, 0.6f);
}

// Samples of that segment with handles at the weights in time and the
// heights along their tangents.
void ExpectShapedSamples(FbxAnimCurve& pCurve, double w0, double w1, double h0, double h1) {
    ExpectSamples({{0.2, Weighted(0, 10, 12, 1, 2, w0, w1, 0.1, h0, h1)},
                   {1, Weighted(0, 10, 12, 1, 2, w0, w1, 0.5, h0, h1)},
                   {1.7, Weighted(0, 10, 12, 1, 2, w0, w1, 0.85, h0, h1)},
                   {2, 10}},
                  [&](double s) { return pCurve.Evaluate(Sec(s)); });
}

TEST_F(AnimCurveTest, WeightedTangentsBendTheSegment) {
    ShapedSegment(*curve);
    curve->KeySetLeftTangentWeight(1, 0.15f);
    EXPECT_TRUE(curve->KeyIsRightTangentWeighted(0));
    EXPECT_TRUE(curve->KeyIsLeftTangentWeighted(1));
    // Weights are stored as counts of 1/9999.
    const double w0 = 5999.0 / 9999.0, w1 = 1500.0 / 9999.0;
    EXPECT_FLOAT_EQ(curve->KeyGetRightTangentWeight(0), static_cast<float>(w0));
    EXPECT_FLOAT_EQ(curve->KeyGetLeftTangentWeight(1), static_cast<float>(w1));
    ExpectShapedSamples(*curve, w0, w1, w0, w1);
}

// A velocity lowers its handle along the tangent by its own fraction of the
// segment, the handle's time staying at the weight; an unweighted side
// keeps its third.
TEST_F(AnimCurveTest, VelocitiesLowerTheHandlesAlongTheirTangents) {
    ShapedSegment(*curve);
    curve->KeySetRightTangentVelocity(0, 0.25f);
    curve->KeySetLeftTangentVelocity(1, 0.1f);
    EXPECT_TRUE(curve->KeyIsRightTangentVelocity(0));
    EXPECT_TRUE(curve->KeyIsLeftTangentVelocity(1));
    const double w0 = 5999.0 / 9999.0, w1 = 1.0 / 3.0, v0 = 2500.0 / 9999.0, v1 = 1000.0 / 9999.0;
    ExpectShapedSamples(*curve, w0, w1, w0 - v0, w1 - v1);
}

TEST_F(AnimCurveTest, WeightsOfAThirdGiveTheUnweightedSegment) {
    Keys({{0, 1}, {1, 5}}, Def::eInterpolationCubic, Def::eTangentUser);
    curve->KeySetRightDerivative(0, -6.0f);
    curve->KeySetLeftDerivative(1, 2.0f);
    const double plain = At(0.37);
    curve->KeySetTangentWeightMode(0, Def::eWeightedAll);
    EXPECT_NEAR(At(0.37), plain, 1e-4);
    EXPECT_NEAR(plain, Unweighted(1, 5, -6, 2, 1, 0.37), 1e-5);
}

TEST_F(AnimCurveTest, WeightAdjustmentKeepsTheControlPointHeight) {
    Keys({{0, 0}, {1, 1}}, Def::eInterpolationCubic, Def::eTangentUser);
    curve->KeySetRightDerivative(0, 3.0f);
    const double before = 3.0 * curve->KeyGetRightTangentWeight(0);
    curve->KeySetRightTangentWeight(0, 0.5f, true);
    EXPECT_NEAR(curve->KeyGetRightDerivative(0) * curve->KeyGetRightTangentWeight(0), before, 1e-4);
}

TEST_F(AnimCurveTest, ExtrapolationRepeatsMirrorsKeepsSlopeOrAccumulates) {
    Keys({{0, 0}, {1, 2}, {2, 6}}, Def::eInterpolationLinear);
    using E = FbxAnimCurveBase::EExtrapolationType;
    struct Case {
        const char* mName;
        E mMode;
        int mCount;
        std::vector<Sample> mSamples;
    };
    const std::vector<Case> cases = {
        {"constant", FbxAnimCurveBase::eConstant, 0, {{-3, 0}, {-0.5, 0}, {2.5, 6}, {40, 6}}},
        {"repetition", FbxAnimCurveBase::eRepetition, -1, {{-1.5, 1}, {-0.5, 4}, {2.5, 1}, {3.5, 4}, {4, 0}, {40.5, 1}}},
        {"repetition twice", FbxAnimCurveBase::eRepetition, 2, {{2.5, 1}, {4.5, 1}, {6.5, 6}, {-3.5, 1}, {-4.5, 0}}},
        // A count of 0 repeats nothing: the end values hold.
        {"repetition none", FbxAnimCurveBase::eRepetition, 0, {{2.5, 6}, {40, 6}, {-0.5, 0}, {-40, 0}}},
        {"mirror none", FbxAnimCurveBase::eMirrorRepetition, 0, {{2.5, 6}, {-0.5, 0}}},
        {"relative none", FbxAnimCurveBase::eRelativeRepetition, 0, {{2.5, 6}, {-1.5, 0}}},
        {"mirror", FbxAnimCurveBase::eMirrorRepetition, -1, {{2.5, 4}, {3.5, 1}, {4.5, 1}, {-0.5, 1}, {-1.5, 4}, {-2.5, 4}}},
        {"keep slope", FbxAnimCurveBase::eKeepSlope, 0, {{3, 10}, {2.5, 8}, {-1, -2}}},
        {"relative", FbxAnimCurveBase::eRelativeRepetition, -1, {{2.5, 7}, {3.5, 10}, {4.5, 13}, {-0.5, -2}, {-1.5, -5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        curve->SetPreExtrapolation(c.mMode);
        curve->SetPreExtrapolationCount(c.mCount);
        curve->SetPostExtrapolation(c.mMode);
        curve->SetPostExtrapolationCount(c.mCount);
        ExpectSamples(c.mSamples, [&](double s) { return At(s); });
    }
}

TEST_F(AnimCurveTest, ExtrapolationSurvivesTheFarEndsOfTime) {
    Keys({{0, 0}, {1, 2}}, Def::eInterpolationLinear);
    curve->SetPostExtrapolation(FbxAnimCurveBase::eRepetition);
    curve->SetPreExtrapolation(FbxAnimCurveBase::eMirrorRepetition);
    curve->SetPostExtrapolationCount(-1);
    curve->SetPreExtrapolationCount(-1);
    EXPECT_TRUE(std::isfinite(curve->Evaluate(FBXKIT_TIME_INFINITE)));
    EXPECT_TRUE(std::isfinite(curve->Evaluate(FbxTime(-FBXKIT_TC_INFINITY))));
}

// Keys at the far ends of the 64-bit tick range, whose spans no 64-bit count
// holds: the slopes keep their size and sign, and the curve evaluates
// between the keys as between any others. Keys are added in the order
// given; values rise with time in every case.
TEST_F(AnimCurveTest, KeysAtTheEndsOfTimeKeepTheSlopesOfTheirSegments) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    struct Keyset {
        const char* mName;
        std::vector<std::pair<int64_t, float>> mKeys;
    };
    const Keyset keysets[] = {
        {"one from each end", {{-kMax, 0.0f}, {kMax, 10.0f}}},
        {"the least, zero and the greatest", {{kMin, 0.0f}, {0, 10.0f}, {kMax, 30.0f}}},
        {"added in descending order", {{kMax, 30.0f}, {0, 10.0f}, {kMin, 0.0f}}},
    };
    struct Form {
        const char* mName;
        int mInterpolation, mTangent;
    };
    const Form forms[] = {
        {"linear", Def::eInterpolationLinear, Def::eTangentAuto},
        {"smooth", Def::eInterpolationCubic, Def::eTangentAuto},
        {"time-independent", Def::eInterpolationCubic, Def::eTangentAuto | Def::eTangentGenericTimeIndependent},
        {"progressively clamped", Def::eInterpolationCubic, Def::eTangentAuto | Def::eTangentGenericClampProgressive},
    };
    const long double second = FBXKIT_TC_SECOND;
    for (const Keyset& keyset : keysets) {
        SCOPED_TRACE(keyset.mName);
        auto keys = keyset.mKeys;
        std::sort(keys.begin(), keys.end());
        const int count = static_cast<int>(keys.size());
        // Slopes per second, from spans taken in 128 bits.
        const auto slope = [&](int a, int b) {
            const __int128 ticks = static_cast<__int128>(keys[b].first) - keys[a].first;
            return static_cast<double>((static_cast<long double>(keys[b].second) - keys[a].second) * second /
                                       static_cast<long double>(ticks));
        };
        for (const Form& form : forms) {
            SCOPED_TRACE(form.mName);
            curve->KeyClear();
            for (const auto& [ticks, value] : keyset.mKeys)
                curve->KeySet(curve->KeyAdd(FbxTime(ticks)), FbxTime(ticks), value,
                              static_cast<Def::EInterpolationType>(form.mInterpolation),
                              static_cast<Def::ETangentMode>(form.mTangent));
            ASSERT_EQ(curve->KeyGetCount(), count);
            const bool cubic = form.mInterpolation == Def::eInterpolationCubic;
            const bool clamped = form.mTangent & Def::eTangentGenericClampProgressive & ~Def::eTangentGenericTimeIndependent;
            std::vector<double> slopes;
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(curve->KeyGetTime(i).Get(), keys[i].first);
                const int before = std::max(i - 1, 0), after = std::min(i + 1, count - 1);
                double expected = cubic ? (slope(before, i == 0 ? 1 : i) + slope(i == count - 1 ? i - 1 : i, after)) / 2
                                        : slope(i == count - 1 ? i - 1 : i, i == count - 1 ? i : i + 1);
                if (cubic && (form.mTangent & Def::eTangentGenericTimeIndependent) && i > 0 && i + 1 < count)
                    expected = slope(before, after);
                if (clamped && (i == 0 || i + 1 == count)) expected = 0;
                EXPECT_GT(curve->KeyGetRightDerivative(i), clamped && (i == 0 || i + 1 == count) ? -1e-30 : 0.0) << "key " << i;
                EXPECT_NEAR(curve->KeyGetRightDerivative(i), expected, 1e-5 * std::fabs(expected)) << "key " << i;
                // A linear segment arrives with its own slope.
                const double arriving = cubic || i == 0 ? expected : slope(i - 1, i);
                EXPECT_NEAR(curve->KeyGetLeftDerivative(i), arriving, 1e-5 * std::fabs(arriving)) << "key " << i;
                slopes.push_back(expected);
            }
            // The middle of each segment, and the keys themselves.
            for (int i = 0; i + 1 < count; ++i) {
                const FbxTime middle(static_cast<FbxLongLong>((static_cast<__int128>(keys[i].first) + keys[i + 1].first) / 2));
                const double seconds =
                    static_cast<double>(static_cast<long double>(static_cast<__int128>(keys[i + 1].first) - keys[i].first) / second);
                const double u = static_cast<double>((static_cast<__int128>(middle.Get()) - keys[i].first)) /
                                 static_cast<double>(static_cast<__int128>(keys[i + 1].first) - keys[i].first);
                const double value = cubic ? Unweighted(keys[i].second, keys[i + 1].second, slopes[i], slopes[i + 1], seconds, u)
                                           : keys[i].second + (keys[i + 1].second - keys[i].second) * u;
                EXPECT_NEAR(curve->Evaluate(middle), value, 1e-4 * (1 + std::fabs(value))) << "segment " << i;
                EXPECT_NEAR(curve->KeyFind(middle), i + u, 1e-9) << "segment " << i;
                EXPECT_NEAR(curve->EvaluateIndex(i + 0.5), curve->Evaluate(middle), 1e-4) << "segment " << i;
            }
            for (int i = 0; i < count; ++i) EXPECT_EQ(curve->Evaluate(FbxTime(keys[i].first)), keys[i].second) << "key " << i;
            // Derivatives off the keys, their step kept inside the range.
            EXPECT_TRUE(std::isfinite(curve->EvaluateLeftDerivative(FbxTime(kMin))));
            EXPECT_TRUE(std::isfinite(curve->EvaluateRightDerivative(FbxTime(kMax - 1))));
            // Beyond the keys (one tick, where there is one), with each extrapolation.
            for (const auto mode : {FbxAnimCurveBase::eConstant, FbxAnimCurveBase::eRepetition, FbxAnimCurveBase::eMirrorRepetition,
                                    FbxAnimCurveBase::eKeepSlope, FbxAnimCurveBase::eRelativeRepetition}) {
                curve->SetPreExtrapolation(mode);
                curve->SetPostExtrapolation(mode);
                curve->SetPreExtrapolationCount(-1);
                curve->SetPostExtrapolationCount(-1);
                EXPECT_TRUE(std::isfinite(curve->Evaluate(FbxTime(kMin)))) << mode;
                EXPECT_TRUE(std::isfinite(curve->Evaluate(FbxTime(kMax)))) << mode;
            }
        }
    }
}

// Mirrored repetition past keys whose times add up beyond the range.
TEST_F(AnimCurveTest, MirroredRepetitionNearTheEndOfTime) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    curve->KeySet(curve->KeyAdd(FbxTime(1)), FbxTime(1), 0.0f, Def::eInterpolationLinear);
    curve->KeySet(curve->KeyAdd(FbxTime(kMax)), FbxTime(kMax), 10.0f, Def::eInterpolationLinear);
    curve->SetPreExtrapolation(FbxAnimCurveBase::eMirrorRepetition);
    curve->SetPreExtrapolationCount(-1);
    // One tick before the first key mirrors to one tick after it.
    EXPECT_NEAR(curve->Evaluate(FbxTime(0)), curve->Evaluate(FbxTime(2)), 1e-6);
    EXPECT_NEAR(curve->Evaluate(FbxTime(-(kMax / 2))), curve->Evaluate(FbxTime(kMax / 2 + 2)), 1e-6);
    EXPECT_NEAR(curve->Evaluate(FbxTime(-(kMax / 2))), 5.0, 1e-4);
}

TEST_F(AnimCurveTest, KeySetDefaultsAreACubicAutomaticKeyWithDefaultWeights) {
    Keys({{0, 1}});
    curve->KeySet(0, Sec(0), 2.0f);
    const FbxAnimCurveKey key = curve->KeyGet(0);
    EXPECT_EQ(curve->KeyGetInterpolation(0), Def::eInterpolationCubic);
    EXPECT_EQ(curve->KeyGetTangentMode(0), Def::eTangentAuto);
    EXPECT_EQ(key.GetTangentWeightMode(), Def::eWeightedNone);
    EXPECT_EQ(key.GetDataFloat(Def::eRightSlope), 0.0f);
    EXPECT_EQ(key.GetDataFloat(Def::eNextLeftSlope), 0.0f);
    EXPECT_EQ(key.GetDataFloat(Def::eRightWeight), Def::sDEFAULT_WEIGHT);
    EXPECT_EQ(key.GetDataFloat(Def::eNextLeftWeight), Def::sDEFAULT_WEIGHT);
    EXPECT_EQ(key.GetDataFloat(Def::eRightVelocity), 0.0f);
    EXPECT_EQ(curve->GetKFCurve()->KeyGetAttr(0).mData[2], KFCURVE_DEFAULT_WEIGHT_WORD);
    EXPECT_EQ(curve->GetKFCurve()->KeyGetAttr(0).mFlags, 0x108u);
}

TEST_F(AnimCurveTest, KeysWithEqualSettingsShareOneAttribute) {
    curve->KeyModifyBegin();
    Keys({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    curve->KeyModifyEnd();
    const KFCurve& keys = *curve->GetKFCurve();
    EXPECT_EQ(keys.KeyGetAttrPointer(0), keys.KeyGetAttrPointer(3));
    EXPECT_EQ(keys.KeyGetAttr(0).mRefCount, 4);
    // Changing one key gives it its own attribute; the others keep theirs.
    curve->KeySetInterpolation(2, Def::eInterpolationLinear);
    EXPECT_NE(keys.KeyGetAttrPointer(2), keys.KeyGetAttrPointer(1));
    EXPECT_EQ(keys.KeyGetAttr(1).mRefCount, 3);
    EXPECT_EQ(curve->KeyGetInterpolation(1), Def::eInterpolationCubic);
}

TEST_F(AnimCurveTest, KeyAddKeepsTimeOrderAndTheCurvesShape) {
    Keys({{0, 0}, {2, 10}}, Def::eInterpolationLinear);
    int last = 0;
    const int index = curve->KeyAdd(Sec(1), &last);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(last, 1);
    EXPECT_NEAR(curve->KeyGetValue(1), 5.0f, 1e-5);
    EXPECT_EQ(curve->KeyAdd(Sec(2)), 2);  // a key already there
    EXPECT_EQ(curve->KeyGetCount(), 3);
    curve->KeySetTime(0, Sec(3));  // moves to the end
    EXPECT_EQ(curve->KeyGetTime(2), Sec(3));
    EXPECT_EQ(curve->KeyGetValue(2), 0.0f);
}

TEST_F(AnimCurveTest, KeyRemovalTakesBothEndsOfARange) {
    Keys({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    EXPECT_TRUE(curve->KeyRemove(1, 1));
    EXPECT_EQ(curve->KeyGetCount(), 3);
    EXPECT_TRUE(curve->KeyRemove(0, 1));
    EXPECT_EQ(curve->KeyGetCount(), 1);
    EXPECT_EQ(curve->KeyGetValue(0), 3.0f);
    EXPECT_FALSE(curve->KeyRemove(4));
    EXPECT_FALSE(curve->KeyRemove(0, 5));
}

TEST_F(AnimCurveTest, OutOfRangeKeyIndicesReadZeroAndChangeNothing) {
    Keys({{0, 1}});
    EXPECT_EQ(curve->KeyGetValue(5), 0.0f);
    EXPECT_EQ(curve->KeyGetInterpolation(-1), 0);
    curve->KeySetValue(3, 9.0f);
    curve->KeySetBreak(-4, true);
    curve->KeySet(7, Sec(1), 3.0f);
    EXPECT_EQ(curve->KeyGetCount(), 1);
    EXPECT_EQ(curve->KeyGetValue(0), 1.0f);
}

TEST_F(AnimCurveTest, DetachedKeysChangeOnlyThemselves) {
    Keys({{0, 0}, {1, 1}}, Def::eInterpolationCubic, Def::eTangentUser);
    FbxAnimCurveKey key = curve->KeyGet(0);
    key.SetBreak(true);
    key.SetTangentWeightMode(Def::eWeightedRight);
    key.SetTangentVelocityMode(Def::eVelocityNextLeft, Def::eVelocityAll);
    key.SetTangentVisibility(Def::eTangentShowBoth);
    EXPECT_TRUE(key.GetBreak());
    EXPECT_EQ(key.GetTangentWeightMode(), Def::eWeightedRight);
    EXPECT_EQ(key.GetTangentVelocityMode(), Def::eVelocityNextLeft);
    EXPECT_EQ(key.GetTangentVisibility(), Def::eTangentShowBoth);
    EXPECT_FALSE(curve->KeyGetBreak(0));
    // A mask limits what changes.
    key.SetTangentWeightMode(Def::eWeightedAll, Def::eWeightedNextLeft);
    EXPECT_EQ(key.GetTangentWeightMode(), Def::eWeightedAll);
    key.SetTangentWeightMode(Def::eWeightedNone, Def::eWeightedRight);
    EXPECT_EQ(key.GetTangentWeightMode(), Def::eWeightedNextLeft);
}

TEST_F(AnimCurveTest, KeyDataIndicesReadSlopesWeightsAndVelocities) {
    FbxAnimCurveKey key(Sec(0), 1.0f);
    key.SetDataFloat(Def::eRightSlope, 2.5f);
    key.SetDataFloat(Def::eNextLeftSlope, -1.5f);
    key.SetDataFloat(Def::eNextLeftWeight, 0.25f);
    key.SetDataFloat(Def::eRightWeight, 5.0f);  // clamped to the largest weight
    key.SetDataFloat(Def::eRightVelocity, 0.5f);
    EXPECT_EQ(key.GetDataFloat(Def::eRightSlope), 2.5f);
    EXPECT_EQ(key.GetDataFloat(Def::eNextLeftSlope), -1.5f);
    EXPECT_FLOAT_EQ(key.GetDataFloat(Def::eNextLeftWeight), 2500.0f / 9999.0f);
    EXPECT_FLOAT_EQ(key.GetDataFloat(Def::eRightWeight), 9899.0f / 9999.0f);
    EXPECT_FLOAT_EQ(key.GetDataFloat(Def::eRightVelocity), 5000.0f / 9999.0f);
    EXPECT_EQ(key.GetDataFloat(static_cast<Def::EDataIndex>(9)), 0.0f);
    key.SetTangentWeightAndAdjustTangent(Def::eNextLeftWeight, 0.5);
    EXPECT_NEAR(key.GetDataFloat(Def::eNextLeftSlope), -1.5 * (2500.0 / 9999.0) / (5000.0 / 9999.0), 1e-5);
}

// ---------------------------------------------------------------- curve nodes

class AnimNodeTest : public ::testing::Test {
protected:
    void TearDown() override { manager->Destroy(); }
    FbxManager* manager = FbxManager::Create();
    FbxObject* owner = FbxObject::Create(manager, "owner");
};

TEST_F(AnimNodeTest, TypedCurveNodesHaveAChannelPerComponent) {
    FbxProperty position = FbxProperty::Create(owner, FbxDouble3DT, "Position");
    position.Set(FbxDouble3(1, 2, 3));
    FbxProperty weight = FbxProperty::Create(owner, FbxDoubleDT, "Weight");
    weight.Set(0.5);
    FbxAnimCurveNode* vector = FbxAnimCurveNode::CreateTypedCurveNode(position, nullptr);
    FbxAnimCurveNode* single = FbxAnimCurveNode::CreateTypedCurveNode(weight, nullptr);
    ASSERT_EQ(vector->GetChannelsCount(), 3u);
    EXPECT_STREQ(vector->GetChannelName(2).Buffer(), "Z");
    EXPECT_EQ(vector->GetChannelValue<double>("Y", 0.0), 2.0);
    ASSERT_EQ(single->GetChannelsCount(), 1u);
    EXPECT_STREQ(single->GetChannelName(0).Buffer(), "Weight");
    EXPECT_EQ(single->GetChannelValue<float>(0, 9.0f), 0.5f);
}

TEST_F(AnimNodeTest, ChannelLookUpRules) {
    FbxAnimCurveNode* node = FbxAnimCurveNode::Create(manager, "node");
    EXPECT_TRUE(node->AddChannel<float>("A", 1.0f));
    EXPECT_TRUE(node->AddChannel<float>("B", 2.0f));
    EXPECT_FALSE(node->AddChannel<float>("A", 3.0f));
    EXPECT_FALSE(node->AddChannel<float>("", 3.0f));
    EXPECT_FALSE(node->AddChannel<float>(nullptr, 3.0f));
    EXPECT_EQ(node->GetChannelIndex("B"), 1);
    EXPECT_EQ(node->GetChannelIndex("C"), -1);
    EXPECT_EQ(node->GetChannelIndex(nullptr), 0);
    EXPECT_EQ(node->GetChannelIndex(""), 0);
    EXPECT_STREQ(node->GetChannelName(2).Buffer(), "");
    EXPECT_EQ(node->GetChannelValue<float>(nullptr, 7.0f), 1.0f);  // null: the first channel
    EXPECT_EQ(node->GetChannelValue<float>("", 7.0f), 7.0f);       // empty: none
    EXPECT_EQ(node->GetChannelValue<float>(-3, 7.0f), 1.0f);       // negative: the first channel
    EXPECT_EQ(node->GetChannelValue<float>(2, 7.0f), 7.0f);        // past the last: none
    EXPECT_FALSE(node->SetChannelValue<float>(2, 5.0f));
    EXPECT_TRUE(node->SetChannelValue<float>("B", 5.0f));
    EXPECT_EQ(node->GetChannelValue<float>(1, 0.0f), 5.0f);
}

TEST_F(AnimNodeTest, CurvesConnectPerChannel) {
    FbxAnimCurveNode* node = FbxAnimCurveNode::Create(manager, "T");
    node->AddChannel<double>("X", 0.0);
    node->AddChannel<double>("Y", 0.0);
    EXPECT_EQ(node->CreateCurve("T", "Q"), nullptr);
    EXPECT_EQ(node->CreateCurve("T", 5), nullptr);
    FbxAnimCurve* y = node->CreateCurve("T", "Y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(node->GetCurveCount(1), 1);
    EXPECT_EQ(node->GetCurveCount(0), 0);
    EXPECT_EQ(node->GetCurve(1), y);
    EXPECT_EQ(node->GetCurve(1, 1), nullptr);
    EXPECT_FALSE(node->IsAnimated());
    y->KeyAdd(Sec(2));
    y->KeyAdd(Sec(-1));
    EXPECT_TRUE(node->IsAnimated());
    FbxTimeSpan span(Sec(0), Sec(1));
    EXPECT_TRUE(node->GetAnimationInterval(span));
    EXPECT_EQ(span.GetStart(), Sec(-1));
    EXPECT_EQ(span.GetStop(), Sec(2));
    EXPECT_FALSE(node->IsComposite());
}

TEST_F(AnimNodeTest, PropertiesEvaluateThroughTheirCurveNode) {
    FbxAnimStack* stack = FbxAnimStack::Create(manager, "take");
    FbxAnimLayer* layer = FbxAnimLayer::Create(stack, "base");
    FbxPropertyT<FbxDouble3> position = FbxProperty::Create(owner, FbxDouble3DT, "Position");
    position.Set(FbxDouble3(1, 2, 3));
    FbxAnimCurve* x = position.GetCurve(layer, "X", true);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(position.GetCurve(layer, "X"), x);
    EXPECT_EQ(position.GetCurve(layer, "W"), nullptr);
    FbxAnimCurveNode* node = position.GetCurveNode(layer);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(layer->IsMember(node));
    EXPECT_TRUE(position.GetFlag(FbxPropertyFlags::eAnimated));
    x->KeyAdd(Sec(0));
    x->KeySet(0, Sec(0), 10.0f, Def::eInterpolationLinear);
    x->KeyAdd(Sec(2));
    x->KeySet(1, Sec(2), 30.0f, Def::eInterpolationLinear);
    node->SetChannelValue<double>("Z", 7.0);

    const FbxDouble3 atOne = position.EvaluateValue(Sec(1));
    EXPECT_DOUBLE_EQ(atOne[0], 20.0);
    EXPECT_DOUBLE_EQ(atOne[1], 2.0);  // no curve: the channel's value
    EXPECT_DOUBLE_EQ(atOne[2], 7.0);
    EXPECT_DOUBLE_EQ(position.EvaluateValue(Sec(5))[0], 30.0);
    // The infinite time reads the property's own value.
    EXPECT_DOUBLE_EQ(position.EvaluateValue(FBXKIT_TIME_INFINITE)[0], 1.0);
    EXPECT_DOUBLE_EQ(position.Get()[0], 1.0);
}

TEST_F(AnimNodeTest, APropertySharesAnothersCurveNodesOnEveryLayer) {
    FbxAnimStack* stack = FbxAnimStack::Create(manager, "take");
    FbxAnimLayer* base = FbxAnimLayer::Create(stack, "base");
    FbxAnimLayer* over = FbxAnimLayer::Create(stack, "over");
    FbxProperty inner = FbxProperty::Create(owner, FbxDoubleDT, "InnerAngle");
    FbxProperty older = FbxProperty::Create(owner, FbxDoubleDT, "HotSpot");
    FbxAnimCurve* curve = inner.GetCurve(base, true);
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(inner.GetCurve(over, true), nullptr);
    curve->KeyAdd(Sec(0));
    curve->KeySet(0, Sec(0), 10.0f, Def::eInterpolationLinear);
    curve->KeyAdd(Sec(2));
    curve->KeySet(1, Sec(2), 30.0f, Def::eInterpolationLinear);

    EXPECT_FALSE(older.GetFlag(FbxPropertyFlags::eAnimated));
    ASSERT_TRUE(older.ShareAnimationFrom(inner));
    ASSERT_TRUE(older.ShareAnimationFrom(inner)) << "a second call connects nothing twice";
    for (FbxAnimLayer* layer : {base, over}) {
        EXPECT_EQ(older.GetCurveNode(layer), inner.GetCurveNode(layer));
        EXPECT_EQ(older.GetCurve(layer, "InnerAngle", nullptr, false), inner.GetCurve(layer));
    }
    EXPECT_EQ(older.GetSrcObjectCount<FbxAnimCurveNode>(), 2);
    EXPECT_TRUE(older.GetFlag(FbxPropertyFlags::eAnimated));
    // The shared curve node drives both.
    EXPECT_EQ(inner.GetCurveNode(base)->GetDstPropertyCount(), 2);
    EXPECT_FALSE(older.ShareAnimationFrom(FbxProperty()));
    EXPECT_FALSE(FbxProperty().ShareAnimationFrom(inner));
}

TEST_F(AnimNodeTest, StackTimeSpansAndLayers) {
    FbxAnimStack* stack = FbxAnimStack::Create(manager, "take");
    stack->SetLocalTimeSpan(FbxTimeSpan(Sec(1), Sec(4)));
    EXPECT_EQ(stack->GetLocalTimeSpan(), FbxTimeSpan(Sec(1), Sec(4)));
    FbxAnimLayer* first = FbxAnimLayer::Create(stack, "a");
    FbxAnimLayer::Create(stack, "b");
    EXPECT_EQ(stack->GetLayerCount(), 2);
    EXPECT_EQ(stack->GetLayer(0), first);
    EXPECT_EQ(first->Weight.Get(), 100.0);
}

TEST_F(AnimNodeTest, UnrollRemovesJumpsOfWholeTurns) {
    FbxAnimCurveNode* rotation = FbxAnimCurveNode::Create(manager, "R");
    FbxStatus status;
    FbxAnimCurveFilterUnroll unroll;
    EXPECT_FALSE(unroll.NeedApply(*rotation, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not an Euler rotation node");
    for (const char* axis : {"X", "Y", "Z"}) rotation->AddChannel<double>(axis, 0.0);
    EXPECT_FALSE(unroll.Apply(*rotation, &status));
    EXPECT_STREQ(status.GetErrorString(), "At least one of the 3 channels should have one or more animation keys");

    FbxAnimCurve* x = rotation->CreateCurve("R", 0);
    const float values[] = {170, -170, -10, 350};
    for (int i = 0; i < 4; ++i) {
        x->KeyAdd(Sec(i));
        x->KeySet(i, Sec(i), values[i], Def::eInterpolationLinear);
    }
    EXPECT_TRUE(unroll.NeedApply(*rotation, &status));
    EXPECT_FALSE(status.Error());
    EXPECT_TRUE(unroll.Apply(*rotation, &status));
    const float unrolled[] = {170, 190, 350, 350};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(x->KeyGetValue(i), unrolled[i]);
    EXPECT_FALSE(unroll.NeedApply(*rotation));
}

}  // namespace

namespace {

// Keys as a file reader builds them: runs of keys sharing one attribute of
// stored flags and data words.
TEST(KeyCurveTest, KeysBuiltFromStoredAttributesEvaluateAsTheirFlagsSay) {
    KFCurve curve;
    KFCurveKeyAttr* user = new KFCurveKeyAttr;
    user->mFlags = KFCurveFlag::kCubic | KFCurveFlag::kUser;
    user->SetFloat(0, 2.0f);   // right slope
    user->SetFloat(1, -1.0f);  // slope arriving at the next key
    KFCurveKeyAttr* linear = new KFCurveKeyAttr;
    linear->mFlags = KFCurveFlag::kLinear;
    curve.KeyAppendShared(0, 0.0f, user);
    curve.KeyAppendShared(FBXKIT_TC_SECOND, 4.0f, user);
    curve.KeyAppendShared(2 * FBXKIT_TC_SECOND, 1.0f, linear);
    curve.KeyAppendShared(3 * FBXKIT_TC_SECOND, 3.0f, linear);
    EXPECT_EQ(user->mRefCount, 2);
    EXPECT_EQ(linear->mRefCount, 2);
    EXPECT_NEAR(curve.Evaluate(FBXKIT_TC_SECOND / 2), Unweighted(0, 4, 2, -1, 1, 0.5), 1e-5);
    // Key 1 is a user key behind a user key: its arriving slope is key 0's
    // data word 1, its own slope its data word 0.
    EXPECT_EQ(curve.LeftDerivativeAt(1), -1.0f);
    EXPECT_NEAR(curve.Evaluate(3 * FBXKIT_TC_SECOND / 2), Unweighted(4, 1, 2, -1, 1, 0.5), 1e-5);
    EXPECT_NEAR(curve.Evaluate(5 * FBXKIT_TC_SECOND / 2), 2.0, 1e-6);
    // Copies share attributes; a change to one curve leaves the other alone.
    KFCurve copy(curve);
    EXPECT_EQ(user->mRefCount, 4);
    copy.KeyModifyAttr(0).SetFloat(0, 9.0f);
    EXPECT_EQ(curve.KeyGetAttr(0).GetFloat(0), 2.0f);
    EXPECT_EQ(copy.KeyGetAttr(1).GetFloat(0), 2.0f);
    copy.ShareEqualAttributes();
    EXPECT_NE(copy.KeyGetAttrPointer(0), copy.KeyGetAttrPointer(1));
}

TEST(KeyCurveTest, WeightHalvesPackIntoOneWord) {
    KFCurveKeyAttr attr;
    EXPECT_EQ(attr.GetHalf(2, false), KFCURVE_DEFAULT_WEIGHT);
    EXPECT_EQ(attr.GetHalf(2, true), KFCURVE_DEFAULT_WEIGHT);
    attr.SetFraction(2, true, 0.5);
    attr.SetFraction(3, false, -0.25);
    EXPECT_EQ(attr.mData[2], (5000u << 16) | 3333u);
    EXPECT_EQ(attr.GetHalf(3, false), -2500);
    EXPECT_EQ(attr.GetHalf(3, true), 0);
}

}  // namespace

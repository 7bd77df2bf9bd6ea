// Blending of animation layers: a property animated in several layers of the
// current stack takes, at a time, the value the layers' weights, modes, mute
// and solo give. Expected values are worked out by hand from those rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "kit/fbxkit.h"

namespace {

using Mode = FbxAnimLayer::EBlendMode;
constexpr Mode kAdd = FbxAnimLayer::eBlendAdditive;
constexpr Mode kOver = FbxAnimLayer::eBlendOverride;
constexpr Mode kPass = FbxAnimLayer::eBlendOverridePassthrough;
constexpr FbxAnimLayer::EScaleAccumulationMode kMultiply = FbxAnimLayer::eScaleMultiply;
constexpr FbxAnimLayer::EScaleAccumulationMode kAddScale = FbxAnimLayer::eScaleAdditive;

FbxTime Sec(double pSeconds) {
    FbxTime time;
    time.SetSecondDouble(pSeconds);
    return time;
}

// Describes one animation layer. Base, With and Still fill it by position, so the order of the
// first four fields must not change without changing them.
struct Layer {
    bool mAnimates = true;  // holds a curve node for the property
    double mValue = 0;
    double mWeight = 100;
    Mode mMode = kAdd;
    bool mMute = false, mSolo = false;
    FbxAnimLayer::EScaleAccumulationMode mScale = kMultiply;
};

// One row of the table. The own value is set on all three axes and the expected value is checked
// on all three.
struct Case {
    const char* mName;
    bool mScaling;  // "Lcl Scaling", else "Lcl Translation"
    double mOwnValue;
    std::vector<Layer> mLayers;
    double mExpected;
};

// The bottom layer is additive too, yet its weight mixes with the property's own value: 10 at
// weight 50 over 5 gives 5 * 0.5 + 10 * 0.5 = 7.5.
Layer Base(double pValue, double pWeight = 100) { return Layer{true, pValue, pWeight, kAdd}; }
Layer With(Mode pMode, double pValue, double pWeight = 100) { return Layer{true, pValue, pWeight, pMode}; }
// This helper and the two below take the layer by value and return the changed copy, so they can
// be nested, as in Muted(Solo(With(kAdd, 1))).
Layer Muted(Layer pLayer) { pLayer.mMute = true; return pLayer; }
Layer Solo(Layer pLayer) { pLayer.mSolo = true; return pLayer; }
Layer Scale(Layer pLayer, FbxAnimLayer::EScaleAccumulationMode pMode) { pLayer.mScale = pMode; return pLayer; }
// The layer exists in the stack but gets no curve node for the property, so it must leave the
// result as it was.
Layer Still() { return Layer{false}; }

// Layers are listed bottom first, and each works on the result below it. Passthrough 20 at 25 over
// 10 gives 7.5 + 5 = 12.5, and adding 2 makes 14.5. A plain override at 50 drops what lies below,
// so 4 becomes 2. Scaling weights the distance from one: 3 at 50 acts as a factor of 2 when
// multiplying (2 * 2 = 4) and as a step of 1 when adding (2 + 1 = 3).
const Case kCases[] = {
    {"base alone", false, 5, {Base(10)}, 10},
    {"base at half weight mixes with the own value", false, 5, {Base(10, 50)}, 7.5},
    {"additive adds", false, 5, {Base(10), With(kAdd, 3)}, 13},
    {"additive at half weight", false, 5, {Base(10), With(kAdd, 3, 50)}, 11.5},
    {"override replaces", false, 5, {Base(10), With(kOver, 4)}, 4},
    {"override at half weight lets nothing through", false, 5, {Base(10), With(kOver, 4, 50)}, 2},
    {"passthrough at half weight mixes", false, 5, {Base(10), With(kPass, 4, 50)}, 7},
    {"a muted layer does not count", false, 5, {Base(10), Muted(With(kAdd, 3))}, 10},
    {"a muted base leaves the own value", false, 5, {Muted(Base(10)), With(kAdd, 3)}, 8},
    {"a solo layer hides the others", false, 5, {Base(10), Solo(With(kAdd, 3))}, 8},
    {"a base that does not animate", false, 5, {Still(), With(kAdd, 3)}, 8},
    {"a layer that does not animate", false, 5, {Base(10), Still(), With(kAdd, 2)}, 12},
    {"additive then override", false, 5, {Base(10), With(kAdd, 3), With(kOver, 4)}, 4},
    {"override then additive", false, 5, {Base(10), With(kOver, 4), With(kAdd, 3, 50)}, 5.5},
    {"passthrough then additive", false, 5, {Base(10), With(kPass, 20, 25), With(kAdd, 2)}, 14.5},
    {"two solo layers", false, 5, {Base(10), Solo(With(kAdd, 1)), Solo(With(kAdd, 2))}, 8},
    {"a muted solo layer does not hide others", false, 5, {Base(10), Muted(Solo(With(kAdd, 1))), With(kAdd, 2)}, 12},
    {"scaling multiplies", true, 1, {Base(2), Scale(With(kAdd, 3), kMultiply)}, 6},
    {"scaling multiplies by weight", true, 1, {Base(2), Scale(With(kAdd, 3, 50), kMultiply)}, 4},
    {"scaling adds around one", true, 1, {Base(2), Scale(With(kAdd, 3, 50), kAddScale)}, 3},
    {"scaling override", true, 1, {Base(2), With(kOver, 3)}, 3},
};

// Gives each test its own manager with a scene, one node and an empty stack that is already
// current, so layers added to mStack take part in evaluation at once.
class AnimLayerBlend : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxManager::Create();
        mScene = FbxScene::Create(mManager, "scene");
        mNode = FbxNode::Create(mScene, "node");
        mScene->GetRootNode()->AddChild(mNode);
        mStack = FbxAnimStack::Create(mScene, "stack");
        mScene->SetCurrentAnimationStack(mStack);
    }
    void TearDown() override { mManager->Destroy(); }

    // Appends a layer to the current stack, so the order of calls is the blending order. The layer
    // is returned so that a test can go on to animate its weight or change single channels.
    FbxAnimLayer* AddLayer(const Layer& pLayer, FbxProperty& pProperty, int pIndex) {
        FbxAnimLayer* layer = FbxAnimLayer::Create(mScene, ("layer" + std::to_string(pIndex)).c_str());
        mStack->AddMember(layer);
        layer->Weight.Set(pLayer.mWeight);
        layer->BlendMode.Set(pLayer.mMode);
        layer->Mute.Set(pLayer.mMute);
        layer->Solo.Set(pLayer.mSolo);
        layer->ScaleAccumulationMode.Set(pLayer.mScale);
        // The channels get fixed values and no curves, so the layer contributes the same at any
        // time.
        if (pLayer.mAnimates) {
            FbxAnimCurveNode* node = pProperty.GetCurveNode(layer, true);
            for (int c = 0; c < 3; ++c) node->SetChannelValue(c, pLayer.mValue);
        }
        return layer;
    }

    FbxManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
    FbxNode* mNode = nullptr;
    FbxAnimStack* mStack = nullptr;
};

TEST_F(AnimLayerBlend, LayersCombineByWeightModeMuteAndSolo) {
    for (const Case& c : kCases) {
        // A fresh scene for every case.
        TearDown();
        // The TearDown above destroyed the manager made by the framework's SetUp or by the
        // previous case, so pointers taken before this point are stale. The last manager built
        // here is left for the fixture's own TearDown.
        SetUp();
        FbxProperty property = c.mScaling ? static_cast<FbxProperty&>(mNode->LclScaling)
                                          : static_cast<FbxProperty&>(mNode->LclTranslation);
        property.Set(FbxDouble3(c.mOwnValue, c.mOwnValue, c.mOwnValue));
        for (size_t i = 0; i < c.mLayers.size(); ++i) AddLayer(c.mLayers[i], property, static_cast<int>(i));
        FbxDouble3 value;
        // The time itself does not matter here, as long as it is finite: no curve is involved.
        property.EvaluateValue(Sec(0.5), &value, eFbxDouble3);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(value[axis], c.mExpected, 1e-9) << c.mName;
        // Without a time the property answers its own value.
        property.EvaluateValue(FBXKIT_TIME_INFINITE, &value, eFbxDouble3);
        EXPECT_EQ(value[0], c.mOwnValue) << c.mName;
    }
}

TEST_F(AnimLayerBlend, AnAnimatedWeightBlendsByItsValueAtTheTime) {
    FbxProperty& property = mNode->LclTranslation;
    AddLayer(Base(10), property, 0);
    FbxAnimLayer* layer = AddLayer(With(kAdd, 4), property, 1);
    // The weight rises from 0 to 100 over the first second.
    FbxAnimCurve* weight = layer->Weight.GetCurve(layer, true);
    ASSERT_NE(weight, nullptr);
    // KeyAdd supplies the index that KeySet then fills. Linear keys make the weight at 0.25 s
    // exactly 25.
    weight->KeySet(weight->KeyAdd(Sec(0)), Sec(0), 0.0f, FbxAnimCurveDef::eInterpolationLinear);
    weight->KeySet(weight->KeyAdd(Sec(1)), Sec(1), 100.0f, FbxAnimCurveDef::eInterpolationLinear);
    // The upper layer adds 4 times the weight: 25 percent at 0.25 s gives 10 + 1 = 11. At 2 s the
    // curve is past its last key and holds 100, so the result stays 14.
    const std::pair<double, double> expected[] = {{0, 10}, {0.25, 11}, {0.5, 12}, {1, 14}, {2, 14}};
    for (const auto& [seconds, want] : expected) {
        FbxDouble3 value;
        property.EvaluateValue(Sec(seconds), &value, eFbxDouble3);
        EXPECT_NEAR(value[1], want, 1e-5) << seconds;
    }
}

TEST_F(AnimLayerBlend, OnlyTheCurrentStackCounts) {
    FbxProperty& property = mNode->LclTranslation;
    AddLayer(Base(10), property, 0);
    FbxAnimStack* other = FbxAnimStack::Create(mScene, "other");
    FbxAnimLayer* layer = FbxAnimLayer::Create(mScene, "other layer");
    other->AddMember(layer);
    FbxAnimCurveNode* node = property.GetCurveNode(layer, true);
    // The same property now has a curve node in both stacks, with 10 in one and 20 in the other,
    // so the result tells which stack was read.
    for (int c = 0; c < 3; ++c) node->SetChannelValue(c, 20.0);
    FbxDouble3 value;
    property.EvaluateValue(Sec(0), &value, eFbxDouble3);
    EXPECT_EQ(value[0], 10);
    // Nothing but the current stack changes between the two evaluations.
    mScene->SetCurrentAnimationStack(other);
    property.EvaluateValue(Sec(0), &value, eFbxDouble3);
    EXPECT_EQ(value[0], 20);
}

}  // namespace

namespace {

// Rotation matrices for column vectors, by hand.
using M3 = std::array<std::array<double, 3>, 3>;

// Starts from the identity and overwrites the plane at right angles to the axis. For axis 2, a is
// 0 and b is 1, which gives the usual rotation about Z that takes X towards Y.
M3 Turn(int pAxis, double pDegrees) {
    const double r = pDegrees * 3.14159265358979323846 / 180.0, c = std::cos(r), s = std::sin(r);
    M3 m{};
    for (int i = 0; i < 3; ++i) m[i][i] = 1;
    const int a = (pAxis + 1) % 3, b = (pAxis + 2) % 3;
    m[a][a] = c, m[a][b] = -s, m[b][a] = s, m[b][b] = c;
    return m;
}

// With column vectors the right-hand factor acts first, so Times(a, b) applies b and then a.
M3 Times(const M3& a, const M3& b) {
    // Must start at zero, since the loop accumulates into it.
    M3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

// X first, then Y, then Z.
M3 EulerXYZ(const FbxDouble3& pAngles) { return Times(Turn(2, pAngles[2]), Times(Turn(1, pAngles[1]), Turn(0, pAngles[0]))); }

TEST_F(AnimLayerBlend, RotationsByLayerComposeAndByChannelAdd) {
    FbxProperty& property = mNode->LclRotation;
    FbxAnimLayer* base = AddLayer(Base(0), property, 0);
    // AddLayer has already made the curve node, so creation is not requested; only the X channel
    // is changed.
    property.GetCurveNode(base, false)->SetChannelValue(0, 45.0);
    FbxAnimLayer* layer = AddLayer(With(kAdd, 0, 50), property, 1);
    // At the layer's weight of 50 these 60 degrees count as 30, which is the angle both
    // accumulation modes below are checked with.
    property.GetCurveNode(layer, false)->SetChannelValue(2, 60.0);

    layer->RotationAccumulationMode.Set(FbxAnimLayer::eRotationByChannel);
    FbxDouble3 angles = static_cast<FbxPropertyT<FbxDouble3>&>(property).EvaluateValue(Sec(1));
    EXPECT_NEAR(angles[0], 45, 1e-9);
    EXPECT_NEAR(angles[1], 0, 1e-9);
    EXPECT_NEAR(angles[2], 30, 1e-9);

    // By layer: the layer's half turn about Z inside the base's turn about X.
    layer->RotationAccumulationMode.Set(FbxAnimLayer::eRotationByLayer);
    angles = static_cast<FbxPropertyT<FbxDouble3>&>(property).EvaluateValue(Sec(1));
    const M3 want = Times(Turn(0, 45), Turn(2, 30));
    // Matrices are compared because different Euler angles can describe the same rotation.
    const M3 got = EulerXYZ(angles);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-9) << i << "," << j;
    // Not the same as adding by channel.
    EXPECT_GT(std::fabs(angles[1]), 1.0);
}

}  // namespace

// Node transforms at times under animated curve nodes: the scene's
// transform evaluation reads the animated property values.
#include <gtest/gtest.h>

#include "kit/fbxkit.h"

namespace {

using Def = FbxAnimCurveDef;

FbxTime Sec(double pSeconds) {
    FbxTime time;
    time.SetSecondDouble(pSeconds);
    return time;
}

// A linear curve through (seconds, value) keys.
void Linear(FbxAnimCurve* pCurve, std::initializer_list<std::pair<double, float>> pKeys) {
    for (auto [seconds, value] : pKeys) {
        const int index = pCurve->KeyAdd(Sec(seconds));
        pCurve->KeySet(index, Sec(seconds), value, Def::eInterpolationLinear);
    }
}

// Compares the first three components and leaves the fourth unchecked.
void ExpectVector(const FbxVector4& pActual, double x, double y, double z) {
    EXPECT_NEAR(pActual[0], x, 1e-9);
    EXPECT_NEAR(pActual[1], y, 1e-9);
    EXPECT_NEAR(pActual[2], z, 1e-9);
}

// A child under a parent that is moved by 1 along X and turned 90 degrees about Z. The manager is
// created with the fixture object, before SetUp uses it.
class AnimatedTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = FbxScene::Create(manager, "scene");
        parent = FbxNode::Create(scene, "parent");
        child = FbxNode::Create(scene, "child");
        scene->GetRootNode()->AddChild(parent);
        parent->AddChild(child);
        parent->LclTranslation.Set(FbxDouble3(1, 0, 0));
        parent->LclRotation.Set(FbxDouble3(0, 0, 90));
        // Differs from the curve's values, which run from 0 to 10, so a test can tell the static
        // translation from the animated one.
        child->LclTranslation.Set(FbxDouble3(-4, 0, 0));
        take = FbxAnimStack::Create(scene, "take");
        base = FbxAnimLayer::Create(take, "base");
        // Over two seconds X moves 5 units and Z turns 45 degrees per second; past the last key
        // both hold.
        Linear(child->LclTranslation.GetCurve(base, "X", true), {{0, 0}, {2, 10}});
        Linear(child->LclRotation.GetCurve(base, "Z", true), {{0, 0}, {2, 90}});
    }
    void TearDown() override { manager->Destroy(); }

    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = nullptr;
    FbxNode* parent = nullptr;
    FbxNode* child = nullptr;
    FbxAnimStack* take = nullptr;
    FbxAnimLayer* base = nullptr;
};

TEST_F(AnimatedTransformTest, GlobalTransformsFollowTheCurvesAtEachTime) {
    struct Case {
        double mSeconds;
        double mX, mY, mAngle;  // child's global translation and rotation about Z
    };
    // The parent turns the child's local X axis onto global Y.
    const Case cases[] = {{0, 1, 0, 90}, {1, 1, 5, 135}, {2, 1, 10, 180}, {3, 1, 10, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mSeconds);
        const FbxAMatrix& global = child->EvaluateGlobalTransform(Sec(c.mSeconds));
        ExpectVector(global.GetT(), c.mX, c.mY, 0);
        const double angle = global.GetR()[2];
        // Folding both angles into 0 to 360 makes -180 and 180 compare equal.
        EXPECT_NEAR(std::fmod(angle + 360.0, 360.0), std::fmod(c.mAngle, 360.0), 1e-9);
        ExpectVector(child->EvaluateLocalTransform(Sec(c.mSeconds)).GetT(), std::min(c.mSeconds, 2.0) * 5, 0, 0);
    }
}

TEST_F(AnimatedTransformTest, WithoutATimeTheStaticValuesHold) {
    // The parent turns the static (-4, 0, 0) to (0, -4, 0) and then adds its own (1, 0, 0).
    ExpectVector(child->EvaluateGlobalTransform().GetT(), 1, -4, 0);
    ExpectVector(child->EvaluateLocalTransform(FBXKIT_TIME_INFINITE).GetT(), -4, 0, 0);
}

TEST_F(AnimatedTransformTest, TheCurrentStackDecides) {
    FbxAnimStack* other = FbxAnimStack::Create(scene, "other");
    FbxAnimLayer* layer = FbxAnimLayer::Create(other, "base");
    // A single key gives 7 at any time, distinct from the 5 that the first stack yields at 1 s.
    Linear(child->LclTranslation.GetCurve(layer, "X", true), {{0, 7}});
    // No stack named current: the first one plays.
    ExpectVector(child->EvaluateLocalTransform(Sec(1)).GetT(), 5, 0, 0);
    scene->SetCurrentAnimationStack(other);
    ExpectVector(child->EvaluateLocalTransform(Sec(1), FbxNode::eSourcePivot, false, true).GetT(), 7, 0, 0);
    // Asked without a layer, the property answers with the curve node from the stack that is now
    // current.
    EXPECT_EQ(child->LclTranslation.GetCurveNode(), child->LclTranslation.GetCurveNode(layer));
    // A property the current stack does not animate keeps its value.
    ExpectVector(child->EvaluateLocalTransform(Sec(1), FbxNode::eSourcePivot, false, true).GetR(), 0, 0, 0);
}

TEST_F(AnimatedTransformTest, CurvesAndNodesMadeForTheSceneBelongToIt) {
    FbxAnimCurve* curve = FbxAnimCurve::Create(scene, "c");
    EXPECT_TRUE(scene->IsMember(curve));
    FbxAnimCurveNode* node = FbxAnimCurveNode::CreateTypedCurveNode(child->LclScaling, scene);
    EXPECT_TRUE(scene->IsMember(node));
    // The scaling was left at its default of one, and the new node's channels start from the
    // property's value.
    EXPECT_EQ(node->GetChannelValue<double>("Z", 0.0), 1.0);
    EXPECT_EQ(child->LclScaling.GetCurveNode(take, true)->GetChannelsCount(), 3u);
    // The node was requested through the stack, and this checks that it was placed in the stack's
    // layer.
    EXPECT_TRUE(base->IsMember(child->LclScaling.GetCurveNode(take)));
}

}  // namespace

// Axis-system and unit conversions of a small scene. World placements are
// checked against changes of basis written out here by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "kit/fbxkit.h"

namespace {

using Def = FbxAnimCurveDef;
using P3 = std::array<double, 3>;

// A change of basis as a 3x3 matrix on column vectors.
struct Basis {
    double m[3][3];
    // Row i of the matrix gives component i of the result. With kYUpToZUp the probe (2, -3, 5)
    // becomes (2, -5, -3). The sum starts from r{}, which zeroes it.
    P3 operator()(const P3& p) const {
        P3 r{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) r[i] += m[i][k] * p[k];
        return r;
    }
};
// Y up (front +Z) to Z up (front -Y), both right-handed: (x, y, z) -> (x, -z, y).
constexpr Basis kYUpToZUp{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
// Y up right-handed to Y up left-handed: the side axis flips.
constexpr Basis kRightToLeftHanded{{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

FbxTime Sec(double s) {
    FbxTime t;
    t.SetSecondDouble(s);
    return t;
}

// Takes a point fixed in the node's own space to its world place at a time. The fourth component
// of 1 makes the node's translation count.
P3 Place(FbxNode* pNode, const P3& pLocal, FbxTime pTime) {
    const FbxVector4 p = pNode->EvaluateGlobalTransform(pTime).MultT(FbxVector4(pLocal[0], pLocal[1], pLocal[2], 1));
    return {p[0], p[1], p[2]};
}

void ExpectNear(const P3& a, const P3& b, const char* pWhat) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << pWhat << " component " << i;
}

// The origin and the three unit points determine an affine transform completely. The last probe,
// with unequal components and mixed signs, is a further check on swapped or flipped axes.
const std::vector<P3> kProbes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -3, 5}};
// The curves have keys at 0 and 2 seconds, so 0.5 and 1 test the values between keys as well.
const std::vector<double> kTimes = {0.0, 0.5, 1.0, 2.0};

// Fixture with a small scene whose world placements are recorded before a conversion and compared
// after it. Two nodes sit under the root and one is nested, with pivots, pre-rotation, uneven
// scaling and animation among them, so that a conversion that overlooks one of these moves a
// probe.
class SceneConversion : public ::testing::Test {
protected:
    void SetUp() override {
        manager = FbxManager::Create();
        scene = FbxScene::Create(manager, "scene");
        // Fixes the starting axes and unit, on which the expected matrices and factors in the
        // tests depend.
        scene->GetGlobalSettings().SetAxisSystem(FbxAxisSystem::ModelerYUp);
        scene->GetGlobalSettings().SetSystemUnit(FbxSystemUnit::cm);
        FbxAnimStack* stack = FbxAnimStack::Create(scene, "take");
        layer = FbxAnimLayer::Create(stack, "base");
        // Makes this take the current one, so that evaluating a node at a time uses the curves
        // added below.
        scene->SetCurrentAnimationStack(stack);

        a = Child(scene->GetRootNode(), "a");
        a->LclTranslation.Set(FbxDouble3(1, 2, 3));
        a->LclRotation.Set(FbxDouble3(10, 20, 30));
        a->LclScaling.Set(FbxDouble3(1, 2, 3));
        a->RotationPivot.Set(FbxDouble3(0.5, 0, 0));
        // Pre-rotation and the like take part in the transform once this is on; without it the 5
        // degrees set next would have no effect on placements.
        a->RotationActive.Set(true);
        a->PreRotation.Set(FbxDouble3(5, 0, 0));
        // Child of a, not of the root. It tells conversions that touch just the root's children
        // from those that rewrite each node.
        b = Child(a, "b");
        b->LclTranslation.Set(FbxDouble3(0, 4, 0));
        b->LclRotation.Set(FbxDouble3(0, 45, 0));
        b->ScalingPivot.Set(FbxDouble3(0, 1, 0));
        c = Child(scene->GetRootNode(), "c");
        // X runs from 0 to 10 over two seconds, so it is 5 at one second, a value the unit test
        // relies on.
        Animate(c->LclTranslation, "X", {0, 10});
        Animate(c->LclTranslation, "Y", {-2, 4});
        Animate(c->LclRotation, "Z", {0, 90});
        Animate(b->LclRotation, "X", {0, 60});
        nodes = {a, b, c};
    }
    void TearDown() override { manager->Destroy(); }

    FbxNode* Child(FbxNode* pParent, const char* pName) {
        FbxNode* node = FbxNode::Create(scene, pName);
        pParent->AddChild(node);
        return node;
    }
    // Linear keys at 0 and 2 seconds.
    void Animate(FbxProperty pProperty, const char* pChannel, std::array<float, 2> pValues) {
        // The true asks for the curve to be created when the channel has none yet.
        FbxAnimCurve* curve = pProperty.GetCurve(layer, pChannel, true);
        for (int i = 0; i < 2; ++i) {
            curve->KeyAdd(Sec(2.0 * i));
            // Uses i as the key's index, which holds because the keys are added in rising time
            // order to a new curve.
            curve->KeySet(i, Sec(2.0 * i), pValues[i], Def::eInterpolationLinear);
        }
    }
    // World places of the probes of every node at every time.
    std::vector<P3> Snapshot(const Basis* pMapProbes = nullptr) {
        // Three nodes, four times and five probes give 60 places in a fixed order, so two
        // snapshots can be compared index by index. With a basis given, the probes are first
        // re-expressed in the new axes.
        std::vector<P3> places;
        for (FbxNode* node : nodes)
            for (double t : kTimes)
                for (const P3& probe : kProbes) places.push_back(Place(node, pMapProbes ? (*pMapProbes)(probe) : probe, Sec(t)));
        return places;
    }
    void ExpectMapped(const std::vector<P3>& pBefore, const std::vector<P3>& pAfter, const Basis& pBasis) {
        // Guards the indexing below. A failed ASSERT leaves this helper, not the test that called
        // it.
        ASSERT_EQ(pBefore.size(), pAfter.size());
        for (size_t i = 0; i < pBefore.size(); ++i) ExpectNear(pAfter[i], pBasis(pBefore[i]), "placement");
    }

    FbxManager* manager = nullptr;
    FbxScene* scene = nullptr;
    FbxAnimLayer* layer = nullptr;
    FbxNode *a = nullptr, *b = nullptr, *c = nullptr;
    std::vector<FbxNode*> nodes;
};

TEST_F(SceneConversion, PredefinedSystemsAndTheirMatrices) {
    struct Case {
        FbxAxisSystem mSystem;
        int mUp, mFront, mCoord;
    };
    const Case cases[] = {
        {FbxAxisSystem::ModelerZUp, 3, -2, 0},      {FbxAxisSystem::ModelerYUp, 2, 2, 0}, {FbxAxisSystem::DesignerZUp, 3, -2, 0},
        {FbxAxisSystem::AnimationStudio, 2, 2, 0}, {FbxAxisSystem::RightHandedYUp, 2, 2, 0},  {FbxAxisSystem::LeftHandedYUp, 2, 2, 1},
        {FbxAxisSystem::RendererYUp, 2, 2, 1},
    };
    for (const Case& c : cases) {
        int upSign = 0, frontSign = 0;
        // The axis and its sign are reported apart, and their product matches the signed numbers
        // in the table: an up of 3 is +Z and a front of -2 is -Y.
        EXPECT_EQ(c.mSystem.GetUpVector(upSign) * upSign, c.mUp);
        EXPECT_EQ(c.mSystem.GetFrontVector(frontSign) * frontSign, c.mFront);
        EXPECT_EQ(c.mSystem.GetCoorSystem(), c.mCoord);
        FbxAMatrix m;
        ASSERT_TRUE(c.mSystem.GetMatrix(m));
        // A basis of unit axes with the handedness it claims.
        EXPECT_NEAR(fbxkit::math::Determinant(m), c.mCoord == 0 ? 1.0 : -1.0, 1e-12);
    }
    EXPECT_EQ(FbxAxisSystem(FbxAxisSystem::eModelerZUp), FbxAxisSystem::ModelerZUp);
    EXPECT_NE(FbxAxisSystem::RightHandedYUp, FbxAxisSystem::LeftHandedYUp);
    FbxAMatrix m;
    // There is no axis numbered 7, so no matrix can be built, and the call reports it by returning
    // false.
    EXPECT_FALSE(FbxAxisSystem(7, 2, FbxAxisSystem::eRightHanded).GetMatrix(m));
}

TEST_F(SceneConversion, AxisConversionKeepsWorldPlacementsAndRoundTrips) {
    const std::vector<P3> before = Snapshot();
    const FbxDouble3 translationBefore = a->LclTranslation.Get();

    // The plain conversion turns the scene as a whole at the root's children. Nested nodes follow
    // through their parent, which is why b keeps its local translation of 4.
    FbxAxisSystem::ModelerZUp.ConvertScene(scene);
    EXPECT_EQ(scene->GetGlobalSettings().GetAxisSystem(), FbxAxisSystem::ModelerZUp);
    // Only the root's children change.
    EXPECT_DOUBLE_EQ(b->LclTranslation.Get()[1], 4.0);
    // The probes stay as they were in node space, so each world place must simply be the old one
    // turned: (x, y, z) becomes (x, -z, y).
    ExpectMapped(before, Snapshot(), kYUpToZUp);

    FbxAxisSystem::ModelerYUp.ConvertScene(scene);
    EXPECT_EQ(scene->GetGlobalSettings().GetAxisSystem(), FbxAxisSystem::ModelerYUp);
    const std::vector<P3> back = Snapshot();
    for (size_t i = 0; i < before.size(); ++i) ExpectNear(back[i], before[i], "round trip");
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a->LclTranslation.Get()[k], translationBefore[k], 1e-9);
    // The way there and back must cancel in the node's own values too, not just in the placements,
    // leaving the pre-rotation at (5, 0, 0).
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a->PreRotation.Get()[k], k == 0 ? 5.0 : 0.0, 1e-9);
}

TEST_F(SceneConversion, ConvertingToTheSameSystemChangesNothing) {
    const std::vector<P3> before = Snapshot();
    FbxAxisSystem::RightHandedYUp.ConvertScene(scene);
    // RightHandedYUp has the same axes and handedness as the starting system, so even the deep
    // conversion must leave the values alone.
    FbxAxisSystem::RightHandedYUp.DeepConvertScene(scene);
    EXPECT_DOUBLE_EQ(a->PreRotation.Get()[0], 5.0);
    const std::vector<P3> after = Snapshot();
    for (size_t i = 0; i < before.size(); ++i) ExpectNear(after[i], before[i], "unchanged");
}

TEST_F(SceneConversion, DeepConversionReexpressesEveryNode) {
    struct Case {
        const FbxAxisSystem* mTarget;
        const Basis* mBasis;
        bool mDeep;
    };
    // A change of handedness cannot ride on a rotation: the plain
    // conversion takes the deep path for it.
    const Case cases[] = {{&FbxAxisSystem::ModelerZUp, &kYUpToZUp, true},
                          {&FbxAxisSystem::LeftHandedYUp, &kRightToLeftHanded, true},
                          {&FbxAxisSystem::LeftHandedYUp, &kRightToLeftHanded, false}};
    // The cases share one scene, so each depends on the conversion back at the end of the one
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mDeep ? "deep" : "plain");
        scene->GetGlobalSettings().SetAxisSystem(FbxAxisSystem::ModelerYUp);
        const std::vector<P3> before = Snapshot();
        const double preRotation = a->PreRotation.Get()[0];
        if (c.mDeep)
            c.mTarget->DeepConvertScene(scene);
        else
            c.mTarget->ConvertScene(scene);
        EXPECT_EQ(scene->GetGlobalSettings().GetAxisSystem(), *c.mTarget);
        // The whole frame changes: a probe given in the new axes lands where
        // the old probe did, seen in the new axes.
        ExpectMapped(before, Snapshot(c.mBasis), *c.mBasis);
        // Returns by the deep path in each case, so the next one starts from the original scene.
        FbxAxisSystem::ModelerYUp.DeepConvertScene(scene);
        const std::vector<P3> back = Snapshot();
        for (size_t i = 0; i < before.size(); ++i) ExpectNear(back[i], before[i], "round trip");
        EXPECT_NEAR(a->PreRotation.Get()[0], preRotation, 1e-9);
    }
}

TEST_F(SceneConversion, UnitConversionScalesLengthsAndRoundTrips) {
    FbxCamera* camera = FbxCamera::Create(scene, "camera");
    camera->SetNearPlane(10);
    camera->SetFarPlane(5000);
    a->SetNodeAttribute(camera);
    FbxLight* light = FbxLight::Create(scene, "light");
    light->DecayType.Set(FbxLight::eQuadratic);
    // With quadratic decay the intensity goes with the square of the length factor: from
    // centimetres to metres that is 100 * 0.01 * 0.01 = 0.01.
    light->Intensity.Set(100);
    light->FarAttenuationEnd.Set(300);
    c->SetNodeAttribute(light);
    const std::vector<P3> before = Snapshot();

    FbxSystemUnit::m.ConvertScene(scene);
    EXPECT_EQ(scene->GetGlobalSettings().GetSystemUnit(), FbxSystemUnit::m);
    // Lengths are multiplied by 0.01, the ratio of a centimetre to a metre, so a z of 3 becomes
    // 0.03. Pivots, clip planes and the attenuation range follow the same factor.
    EXPECT_NEAR(a->LclTranslation.Get()[2], 0.03, 1e-12);
    EXPECT_NEAR(a->RotationPivot.Get()[0], 0.005, 1e-12);
    EXPECT_NEAR(b->ScalingPivot.Get()[1], 0.01, 1e-12);
    EXPECT_NEAR(camera->GetNearPlane(), 0.1, 1e-12);
    EXPECT_NEAR(camera->GetFarPlane(), 50, 1e-12);
    EXPECT_NEAR(light->FarAttenuationEnd.Get(), 3, 1e-12);
    EXPECT_NEAR(light->Intensity.Get(), 0.01, 1e-12);
    // Halfway between the keys x was 5, and it now has to be 0.05. This shows that the curve's key
    // values were scaled, not just the static property.
    EXPECT_NEAR(c->LclTranslation.EvaluateValue(Sec(1))[0], 0.05, 1e-6);

    FbxSystemUnit::cm.ConvertScene(scene);
    const std::vector<P3> back = Snapshot();
    for (size_t i = 0; i < before.size(); ++i) ExpectNear(back[i], before[i], "round trip");
    EXPECT_NEAR(camera->GetNearPlane(), 10, 1e-9);
    EXPECT_NEAR(camera->GetFarPlane(), 5000, 1e-9);
    EXPECT_NEAR(light->Intensity.Get(), 100, 1e-9);
}

TEST_F(SceneConversion, UnitOptionsLeaveWhatTheyExclude) {
    FbxCamera* camera = FbxCamera::Create(scene, "camera");
    camera->SetNearPlane(10);
    a->SetNodeAttribute(camera);
    // Options built with their default constructor leave the camera's clip planes out: near stays
    // 10, while the call without options in the test above scaled it to 0.1. Translations are
    // scaled in both.
    FbxSystemUnit::m.ConvertScene(scene, FbxSystemUnit::ConversionOptions());
    EXPECT_DOUBLE_EQ(camera->GetNearPlane(), 10);
    EXPECT_NEAR(a->LclTranslation.Get()[0], 0.01, 1e-12);
}

TEST(SystemUnit, FactorsAndTexts) {
    struct Case {
        FbxSystemUnit mUnit;
        double mCentimetres;
        const char* mShort;
        const char* mLong;
    };
    const Case cases[] = {
        {FbxSystemUnit::mm, 0.1, "mm", "millimeter"},     {FbxSystemUnit::cm, 1, "cm", "centimeter"},
        {FbxSystemUnit::dm, 10, "dm", "decimeter"},       {FbxSystemUnit::m, 100, "m", "meter"},
        {FbxSystemUnit::km, 100000, "km", "kilometer"},   {FbxSystemUnit::Inch, 2.54, "in", "inch"},
        {FbxSystemUnit::Foot, 30.48, "ft", "foot"},       {FbxSystemUnit::Yard, 91.44, "yd", "yard"},
        {FbxSystemUnit(2.5), 2.5, "2.5 cm", "2.5 centimeters"},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.mUnit.GetScaleFactor(), c.mCentimetres);
        // Units with a name of their own print it. One without, such as 2.5, prints its number
        // followed by the centimetre name, in the plural in the long form.
        EXPECT_STREQ(c.mUnit.GetScaleFactorAsString().Buffer(), c.mShort);
        EXPECT_STREQ(c.mUnit.GetScaleFactorAsString(false).Buffer(), c.mLong);
        EXPECT_DOUBLE_EQ(c.mUnit.GetConversionFactorTo(FbxSystemUnit::cm), c.mCentimetres);
        // Asking centimetres for the factor from a unit is the same question as asking the unit
        // for its factor to centimetres, so both must give the same number.
        EXPECT_DOUBLE_EQ(FbxSystemUnit::cm.GetConversionFactorFrom(c.mUnit), c.mCentimetres);
    }
    // The second argument multiplies the first, so 1 * 2 gives two centimetres. It defaults to 1
    // and takes part in equality, as the next two checks show.
    EXPECT_DOUBLE_EQ(FbxSystemUnit(1.0, 2.0).GetConversionFactorTo(FbxSystemUnit::cm), 2.0);
    EXPECT_EQ(FbxSystemUnit(2.54), FbxSystemUnit(2.54, 1.0));
    EXPECT_NE(FbxSystemUnit(2.54), FbxSystemUnit(2.54, 2.0));
}

}  // namespace

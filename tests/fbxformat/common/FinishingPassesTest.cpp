// The passes every reader runs last over a read scene: each applies to the
// file versions it names, and the generations differ where their files do.

#include <gtest/gtest.h>

#include "fbxformat/common/FbxLegacyScenePasses.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

using namespace FbxLegacyScenePasses;

// A scene as a reader leaves it before its last passes: lights with the
// older angle names (one with angles of its own), a character of a layout
// past the oldest, a constraint whose constrained node is still linked as
// the destination of its property.
struct ReadScene {
    FbxManager* mManager = FbxManager::Create();
    FbxScene* mScene = FbxScene::Create(mManager, "");
    FbxLight* mBare = AddLight("Bare", false);
    FbxLight* mOwn = AddLight("Own", true);
    FbxCharacter* mCharacter = FbxCharacter::Create(mScene, "Character");
    FbxConstraintPosition* mConstraint = FbxConstraintPosition::Create(mScene, "Follow");
    FbxNode* mConstrained = FbxNode::Create(mScene, "Constrained");

    ReadScene() {
        mCharacter->SetVersionNumber(500);
        FbxProperty::Create(mCharacter, FbxDoubleDT, "LeftUpLegRollMode").Set(30.0);
        mConstraint->FindProperty("Constrained Object").ConnectDstObject(mConstrained);
    }
    ~ReadScene() { mManager->Destroy(); }
    ReadScene(const ReadScene&) = delete;

    FbxLight* AddLight(const char* pName, bool pOwnAngles) {
        FbxLight* light = FbxLight::Create(mScene, pName);
        FbxProperty::Create(light, FbxDoubleDT, "HotSpot").Set(20.0);
        FbxProperty::Create(light, FbxDoubleDT, "Cone angle").Set(40.0);
        if (pOwnAngles) {
            light->InnerAngle.Set(5.0);
            light->OuterAngle.Set(10.0);
        }
        return light;
    }
};

// What each pass leaves; kUntouched where the pass does not apply.
constexpr double kUntouched = -1.0;

struct Case {
    const char* mName;
    const FinishDialect* mDialect;
    int mVersion;
    double mBareInner, mBareOuter;  // light with the older names only
    double mOwnInner, mOwnOuter;    // light with angles of its own too
    double mRollMode;               // the character's left up-leg roll mode
    bool mConstraintRelinked;
};

const Case kCases[] = {
    // Files up to 7.2 name the cone the older way, but an angle of the
    // light's own wins; characters keep the layout they state.
    {"Fbx7_7200", &kFbx7Finish, 7200, 20, 40, 5, 10, 30, true},
    // 7.3 and 7.4 files link constraints the older way only.
    {"Fbx7_7400", &kFbx7Finish, 7400, kUntouched, kUntouched, 5, 10, kUntouched, true},
    {"Fbx7_7500", &kFbx7Finish, 7500, kUntouched, kUntouched, 5, 10, kUntouched, false},
    // Files before 7 always take the older names, and their characters
    // are in the oldest layout whatever they state.
    {"Fbx6", &kFbx6Finish, 6100, 20, 40, 20, 40, 70, true},
    {"Fbx5", &kFbx5Finish, 5800, 20, 40, 20, 40, 70, true},
};

class FinishingPasses : public ::testing::TestWithParam<Case> {};

TEST_P(FinishingPasses, ApplyToTheirVersionsInTheWayOfTheGeneration) {
    const Case& row = GetParam();
    ReadScene read;
    const double defaultInner = read.mBare->InnerAngle.Get();
    const double defaultOuter = read.mBare->OuterAngle.Get();
    const auto expected = [](double pValue, double pDefault) { return pValue == kUntouched ? pDefault : pValue; };

    RunFinishingPasses(*read.mScene, row.mVersion, *row.mDialect);

    EXPECT_DOUBLE_EQ(read.mBare->InnerAngle.Get(), expected(row.mBareInner, defaultInner));
    EXPECT_DOUBLE_EQ(read.mBare->OuterAngle.Get(), expected(row.mBareOuter, defaultOuter));
    EXPECT_DOUBLE_EQ(read.mOwn->InnerAngle.Get(), row.mOwnInner);
    EXPECT_DOUBLE_EQ(read.mOwn->OuterAngle.Get(), row.mOwnOuter);

    EXPECT_DOUBLE_EQ(read.mCharacter->FindProperty("LeftUpLegRollMode").Get<double>(), expected(row.mRollMode, 30));
    EXPECT_EQ(read.mCharacter->GetVersionNumber(), row.mRollMode == kUntouched ? 500 : 201650);

    const FbxProperty constrained = read.mConstraint->FindProperty("Constrained Object");
    if (row.mConstraintRelinked) {
        EXPECT_EQ(constrained.GetSrcObject(0), read.mConstrained);
        EXPECT_EQ(constrained.GetDstObject(0), nullptr);
        // Every generation gives the relinked property an inherited value.
        EXPECT_EQ(constrained.GetValueInheritType(), FbxPropertyFlags::eInherit);
    } else {
        EXPECT_EQ(constrained.GetDstObject(0), read.mConstrained);
        EXPECT_EQ(constrained.GetSrcObject(0), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, FinishingPasses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& pInfo) { return pInfo.param.mName; });

}  // namespace

// Constraints: sources and their weights, the constrained object, the
// parent constraint's per-source offsets and the kinds' properties.
#include <gtest/gtest.h>

#include "kit/constraints/FbxCharacter.h"
#include "kit/fbxkit.h"

namespace {

// Fixture for the constraint tests. Googletest builds a new object for each test, so sources and
// weights set in one test are not seen by the next, and destroying the manager in TearDown
// releases what was created through it.
class Constraints : public ::testing::Test {
protected:
    void TearDown() override { manager->Destroy(); }
    // Initializers run in declaration order: the manager has to stay above the scene, and the
    // scene above the nodes created in it.
    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* first = FbxNode::Create(scene, "first");
    FbxNode* second = FbxNode::Create(scene, "second");
    FbxNode* target = FbxNode::Create(scene, "target");
};

TEST_F(Constraints, EachKindReportsItsTypeAndDefaults) {
    struct Case {
        FbxConstraint* mConstraint;
        FbxConstraint::EType mType;
    };
    // The plain base class reports eUnknown, while each derived kind reports its own value. The
    // aim constraint is created in the manager instead of the scene, so its defaults are shown not
    // to need a scene.
    const Case cases[] = {
        {FbxConstraint::Create(scene, "base"), FbxConstraint::eUnknown},
        {FbxConstraintPosition::Create(scene, "position"), FbxConstraint::ePosition},
        {FbxConstraintRotation::Create(scene, "rotation"), FbxConstraint::eRotation},
        {FbxConstraintScale::Create(scene, "scale"), FbxConstraint::eScale},
        {FbxConstraintParent::Create(scene, "parent"), FbxConstraint::eParent},
        {FbxConstraintAim::Create(manager, "aim"), FbxConstraint::eAim},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mConstraint->GetConstraintType(), c.mType);
        EXPECT_DOUBLE_EQ(c.mConstraint->Weight.Get(), 100.0);
        EXPECT_TRUE(c.mConstraint->Active.Get());
        EXPECT_FALSE(c.mConstraint->Lock.Get());
        EXPECT_EQ(c.mConstraint->GetConstrainedObject(), nullptr);
        EXPECT_EQ(c.mConstraint->GetConstraintSourceCount(), 0);
        // With no sources even index 0 is out of range, and the answer is null.
        EXPECT_EQ(c.mConstraint->GetConstraintSource(0), nullptr);
    }
    auto* scale = FbxConstraintScale::Create(scene, "s");
    EXPECT_DOUBLE_EQ(scale->Scaling.Get()[0], 1.0);
    auto* aim = FbxConstraintAim::Create(scene, "a");
    // By default the aim constraint points along X (component 0) and keeps Y (component 1) up.
    EXPECT_DOUBLE_EQ(aim->AimVector.Get()[0], 1.0);
    EXPECT_DOUBLE_EQ(aim->UpVector.Get()[1], 1.0);
    EXPECT_TRUE(aim->AffectZ.Get());
}

TEST_F(Constraints, SourcesCarryTheirWeights) {
    auto* position = FbxConstraintPosition::Create(scene, "position");
    // Three calls give two sources: first takes the default weight of 100, second takes 25, and
    // the null object is ignored together with its weight.
    position->AddConstraintSource(first);
    position->AddConstraintSource(second, 25.0);
    position->AddConstraintSource(nullptr, 5.0);
    ASSERT_EQ(position->GetConstraintSourceCount(), 2);
    EXPECT_EQ(position->GetConstraintSource(0), first);
    EXPECT_EQ(position->GetConstraintSource(1), second);
    // Index 2 is one past the end and -1 is below the start; both answer null.
    EXPECT_EQ(position->GetConstraintSource(2), nullptr);
    EXPECT_EQ(position->GetConstraintSource(-1), nullptr);
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(first), 100.0);
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(second), 25.0);
    // A source's weight is also reachable as a property of the constraint, named by the source's
    // name followed by ".Weight".
    EXPECT_TRUE(position->FindProperty("second.Weight").IsValid());
    // Adding again only changes the weight.
    position->AddConstraintSource(second, 40.0);
    EXPECT_EQ(position->GetConstraintSourceCount(), 2);
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(second), 40.0);
    // An object that is no source reads the default.
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(target), 100.0);

    // The result tells whether the object was a source, so the second removal answers false.
    // Removal takes the weight property away too, which the last check of this test relies on.
    EXPECT_TRUE(position->RemoveConstraintSource(second));
    EXPECT_FALSE(position->RemoveConstraintSource(second));
    EXPECT_EQ(position->GetConstraintSourceCount(), 1);
    EXPECT_FALSE(position->FindProperty("second.Weight").IsValid());
}

TEST_F(Constraints, TheConstrainedObjectIsReplaced) {
    auto* rotation = FbxConstraintRotation::Create(scene, "rotation");
    rotation->SetConstrainedObject(first);
    // The constraint holds one constrained object: setting target displaces first without an
    // explicit removal.
    rotation->SetConstrainedObject(target);
    EXPECT_EQ(rotation->GetConstrainedObject(), target);
    auto* aim = FbxConstraintAim::Create(scene, "aim");
    aim->SetWorldUpObject(first);
    aim->SetWorldUpObject(second);
    EXPECT_EQ(aim->GetWorldUpObject(), second);
    // The world up object is replaced in the same way, and setting null clears it.
    aim->SetWorldUpObject(nullptr);
    EXPECT_EQ(aim->GetWorldUpObject(), nullptr);
}

TEST_F(Constraints, ParentOffsetsArePerSource) {
    auto* parent = FbxConstraintParent::Create(scene, "parent");
    parent->AddConstraintSource(first, 50.0);
    parent->AddConstraintSource(second);
    // Each source gets a different kind of offset, so a value stored under the wrong source or the
    // wrong kind would show up below.
    parent->SetTranslationOffset(first, FbxVector4(1, 2, 3));
    parent->SetRotationOffset(second, FbxVector4(10, 20, 30));
    // Not a source: nothing is stored.
    parent->SetTranslationOffset(target, FbxVector4(7, 7, 7));

    // Only three components are kept, so the fourth reads 0.
    EXPECT_EQ(parent->GetTranslationOffset(first), FbxVector4(1, 2, 3, 0));
    // Zeros come back both for a source whose offset was not set and for an object that is no
    // source. The invalid property returned for target is what shows that nothing is stored for
    // it.
    EXPECT_EQ(parent->GetTranslationOffset(second), FbxVector4(0, 0, 0, 0));
    EXPECT_EQ(parent->GetRotationOffset(second), FbxVector4(10, 20, 30, 0));
    EXPECT_EQ(parent->GetTranslationOffset(target), FbxVector4(0, 0, 0, 0));
    EXPECT_FALSE(parent->GetTranslationOffsetProperty(target).IsValid());
    // The offset can be read through its property as well; component 2 of (10, 20, 30) is 30.
    const FbxProperty offset = parent->GetRotationOffsetProperty(second);
    ASSERT_TRUE(offset.IsValid());
    EXPECT_DOUBLE_EQ(offset.Get<FbxDouble3>()[2], 30.0);
    EXPECT_DOUBLE_EQ(parent->GetSourceWeight(first), 50.0);
    // Re-adding keeps the offsets.
    parent->AddConstraintSource(first, 60.0);
    EXPECT_EQ(parent->GetTranslationOffset(first), FbxVector4(1, 2, 3, 0));
}

TEST_F(Constraints, DestroyingASourceDropsIt) {
    auto* scale = FbxConstraintScale::Create(scene, "scale");
    scale->AddConstraintSource(first);
    scale->SetConstrainedObject(second);
    // The constraint is not told about either node. Destroying them has to cut their connections,
    // or the constraint would be left with dangling pointers.
    first->Destroy();
    second->Destroy();
    EXPECT_EQ(scale->GetConstraintSourceCount(), 0);
    EXPECT_EQ(scale->GetConstrainedObject(), nullptr);
}

// The older character layout counts the numeric limb roll modes from the
// other end; switches are stored alike in both layouts.
TEST_F(Constraints, LegacyCharactersCountNumericRollModesFromTheOtherEnd) {
    FbxAnimStack* stack = FbxAnimStack::Create(scene, "take");
    FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "base");
    stack->AddMember(layer);
    FbxCharacter* character = FbxCharacter::Create(scene, "walker");
    // This start version differs from both 0 and 201650, so a restored version can be told from a
    // downgraded or upgraded one.
    character->SetVersionNumber(201300);
    // The three properties cover a numeric mode that is turned, a boolean switch that is not, and
    // a numeric mode outside the affected set.
    FbxProperty leg = FbxProperty::Create(character, FbxDoubleDT, "LeftUpLegRollMode");
    leg.Set(30.1);
    FbxProperty arm = FbxProperty::Create(character, FbxBoolDT, "RightArmRollMode");
    arm.Set(true);
    FbxProperty other = FbxProperty::Create(character, FbxDoubleDT, "LeftLegRollMode");
    other.Set(30.0);
    FbxAnimCurve* curve = leg.GetCurve(layer, true);
    ASSERT_NE(curve, nullptr);
    // Animation has to be turned along with the plain value: the key at 12.5 becomes 100 - 12.5 =
    // 87.5.
    curve->KeyAdd(FbxTime(0));
    curve->KeySetValue(0, 12.5f);

    // The state has to be saved before the downgrade, while the values and the version are still
    // the original ones.
    const FbxCharacter::LegacyState saved = character->SaveLegacyState();
    character->DowngradeToLegacyCharacter(0);
    EXPECT_EQ(character->GetVersionNumber(), 0);
    EXPECT_DOUBLE_EQ(leg.Get<FbxDouble>(), 100.0 - 30.1);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 87.5f);
    EXPECT_TRUE(arm.Get<FbxBool>());
    EXPECT_EQ(other.Get<FbxDouble>(), 30.0) << "not one of the four";

    // Upgrading subtracts from 100 again, 100 - 69.9, which can differ from 30.1 in the last bits;
    // hence the tolerance. The version becomes 201650, not the 201300 it had before.
    character->UpgradeLegacyCharacter();
    EXPECT_EQ(character->GetVersionNumber(), 201650);
    EXPECT_NEAR(leg.Get<FbxDouble>(), 30.1, 1e-12);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 12.5f);
    // Turning a second time would give 69.9, so the upgrade has to check the version first.
    character->UpgradeLegacyCharacter();
    EXPECT_NEAR(leg.Get<FbxDouble>(), 30.1, 1e-12) << "the newest layout is not turned again";

    character->DowngradeToLegacyCharacter(0);
    // Restoring writes back the saved values instead of calculating them, so the comparisons below
    // can be exact.
    character->RestoreLegacyState(saved);
    EXPECT_EQ(character->GetVersionNumber(), 201300);
    EXPECT_EQ(leg.Get<FbxDouble>(), 30.1) << "put back exactly";
    EXPECT_EQ(curve->KeyGetValue(0), 12.5f);
}

}  // namespace

// Character poses whose nested scenes hold nodes of one name under different
// parents (a hand under each arm) come back with their own hierarchy.
#include <gtest/gtest.h>

#include <filesystem>

#include "Fbx6Written.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

// Hangs the node under its parent at once and returns it, so that calls can be nested to build a
// deeper tree.
FbxNode* AddChild(FbxScene* pScene, FbxNode* pParent, const char* pName, const FbxDouble3& pTranslation) {
    FbxNode* node = FbxNode::Create(pScene, pName);
    pParent->AddChild(node);
    node->LclTranslation.Set(pTranslation);
    return node;
}

// Three nodes are called "Hand": one under ArmL, one under ArmR and one under that second hand.
// Their translations, (0, 2, 0), (0, 3, 0) and (0, 5, 0), tell them apart, so a hand under the
// wrong parent shows as a wrong number.
TEST(Fbx6NestedPoseNames, NodesOfOneNameKeepTheirParents) {
    for (const written6::Form& form : written6::kForms) {
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        // AddCharacterPose gives the index that CharacterPoseAt takes. The nodes belong to the
        // pose's own scene, not to the outer one.
        FbxScene* poseScene = scene->CharacterPoseAt(scene->AddCharacterPose("Stance"))->PoseScene();
        FbxNode* root = poseScene->GetRootNode();
        FbxNode* armL = AddChild(poseScene, root, "ArmL", FbxDouble3(1, 0, 0));
        AddChild(poseScene, armL, "Hand", FbxDouble3(0, 2, 0));
        AddChild(poseScene, armL, "Elbow", FbxDouble3(0, 0, 4));
        FbxNode* armR = AddChild(poseScene, root, "ArmR", FbxDouble3(-1, 0, 0));
        FbxNode* handR = AddChild(poseScene, armR, "Hand", FbxDouble3(0, 3, 0));
        AddChild(poseScene, handR, "Hand", FbxDouble3(0, 5, 0));
        const std::filesystem::path path = readertest::TempDir() / "nested_names.fbx";
        ASSERT_TRUE(written6::Write(session, scene, path, form).mOk) << form.mName;
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, back).mImported) << form.mName;
        ASSERT_EQ(back->CharacterPoseCount(), 1) << form.mName;
        FbxNode* backRoot = back->CharacterPoseAt(0)->PoseScene()->GetRootNode();
        ASSERT_EQ(backRoot->GetChildCount(), 2) << form.mName;
        // False limits the search to direct children. A search of the whole tree would also find a
        // node that had slipped to a deeper level.
        FbxNode* backL = backRoot->FindChild("ArmL", false);
        FbxNode* backR = backRoot->FindChild("ArmR", false);
        ASSERT_TRUE(backL && backR) << form.mName;
        ASSERT_EQ(backL->GetChildCount(), 2) << form.mName;
        ASSERT_NE(backL->FindChild("Hand", false), nullptr) << form.mName;
        EXPECT_EQ(backL->FindChild("Hand", false)->LclTranslation.Get(), FbxDouble3(0, 2, 0)) << form.mName;
        EXPECT_EQ(backL->FindChild("Hand", false)->GetChildCount(), 0) << form.mName;
        // One child here and one below it: had the inner hand been attached to ArmR by name, this
        // count would be 2.
        ASSERT_EQ(backR->GetChildCount(), 1) << form.mName;
        FbxNode* backHandR = backR->GetChild(0);
        EXPECT_EQ(backHandR->LclTranslation.Get(), FbxDouble3(0, 3, 0)) << form.mName;
        ASSERT_EQ(backHandR->GetChildCount(), 1) << form.mName;
        EXPECT_EQ(backHandR->GetChild(0)->LclTranslation.Get(), FbxDouble3(0, 5, 0)) << form.mName;
    }
}

}  // namespace

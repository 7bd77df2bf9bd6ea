// Node hierarchies written by our FBX 6 writer in every form and for both
// targets come back through our reader with their names, parents,
// transforms, shading and culling, and their user properties.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Fbx6Written.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;
using Flags = FbxPropertyFlags;

struct NodeRow {
    const char* mName;
    const char* mParent;  // null: under the root
    double mX;
    FbxNode::EShadingMode mShading;
    FbxNode::ECullingType mCulling;
};

const NodeRow kNodes[] = {
    {"Hips", nullptr, 1.5, FbxNode::eHardShading, FbxNode::eCullingOff},
    {"Spine", "Hips", -2.25, FbxNode::eWireFrame, FbxNode::eCullingOnCCW},
    {"Head", "Spine", 1e-7, FbxNode::eFullShading, FbxNode::eCullingOnCW},
    {"Group", nullptr, 0, FbxNode::eFlatShading, FbxNode::eCullingOff},
    {"Leaf with a blank", "Group", 42, FbxNode::eTextureShading, FbxNode::eCullingOff},
};

void BuildScene(FbxScene* pScene) {
    for (const NodeRow& row : kNodes) {
        FbxNode* node = FbxNode::Create(pScene, row.mName);
        FbxNode* parent = row.mParent ? pScene->GetRootNode()->FindChild(row.mParent, true) : pScene->GetRootNode();
        parent->AddChild(node);
        node->LclTranslation.Set(FbxDouble3(row.mX, 2, 3));
        node->SetShadingMode(row.mShading);
        node->SetCullingType(row.mCulling);
    }
    FbxNode* group = pScene->GetRootNode()->FindChild("Group", true);
    group->AssignPostTargetRotation(FbxVector4(10, 20, 30));
    auto user = [&](const FbxDataType& pType, const char* pName) {
        FbxProperty p = FbxProperty::Create(group, pType, pName);
        p.ModifyFlag(Flags::eUserDefined, true);
        return p;
    };
    FbxProperty count = user(FbxIntDT, "Count");
    count.Set(42);
    count.SetLowerLimit(-5);
    count.SetUpperLimit(100);
    count.ModifyFlag(Flags::eAnimatable, true);
    FbxProperty weight = user(FbxDoubleDT, "Weight");
    weight.Set(0.125);
    weight.ModifyFlag(Flags::eHidden, true);
    user(FbxBoolDT, "On").Set(true);
    user(FbxStringDT, "Label").Set(FbxString("a, \"quoted\" text"));
    FbxProperty mode = user(FbxEnumDT, "Mode");
    mode.AddEnumValue("Off");
    mode.AddEnumValue("Slow");
    mode.AddEnumValue("Fast");
    mode.Set(2);
    user(FbxDouble3DT, "Offset").Set(FbxDouble3(1, 2, 3));
}

class HierarchyRoundTrip : public ::testing::TestWithParam<written6::Form> {};

TEST_P(HierarchyRoundTrip, NodesAndUserPropertiesComeBack) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    BuildScene(scene);
    const fs::path path = readertest::TempDir() / (std::string("hierarchy_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    // The writer names the root "Scene" only while it links to it.
    EXPECT_STREQ(scene->GetRootNode()->GetName(), "RootNode");

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    EXPECT_EQ(back->GetNodeCount(), scene->GetNodeCount());
    for (const NodeRow& row : kNodes) {
        SCOPED_TRACE(row.mName);
        FbxNode* node = back->GetRootNode()->FindChild(row.mName, true);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetParent(), nullptr);
        if (row.mParent)
            EXPECT_STREQ(node->GetParent()->GetName(), row.mParent);
        else
            EXPECT_EQ(node->GetParent(), back->GetRootNode());
        const FbxDouble3 translation = node->LclTranslation.Get();
        EXPECT_EQ(translation[0], row.mX);
        EXPECT_EQ(translation[2], 3);
        EXPECT_EQ(node->GetShadingMode(), row.mShading);
        EXPECT_EQ(node->GetCullingType(), row.mCulling);
    }
    FbxNode* group = back->GetRootNode()->FindChild("Group", true);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->FetchPostTargetRotation()[1], 20);
    const FbxProperty count = group->FindProperty("Count");
    ASSERT_TRUE(count.IsValid());
    EXPECT_EQ(count.Get<int>(), 42);
    EXPECT_TRUE(count.GetFlag(Flags::eUserDefined));
    EXPECT_TRUE(count.GetFlag(Flags::eAnimatable));
    EXPECT_EQ(count.GetLowerLimit(), -5);
    EXPECT_EQ(count.GetUpperLimit(), 100);
    const FbxProperty weight = group->FindProperty("Weight");
    EXPECT_EQ(weight.Get<double>(), 0.125);
    EXPECT_TRUE(weight.GetFlag(Flags::eHidden));
    EXPECT_TRUE(group->FindProperty("On").Get<bool>());
    EXPECT_STREQ(group->FindProperty("Label").Get<FbxString>().Buffer(), "a, \"quoted\" text");
    const FbxProperty mode = group->FindProperty("Mode");
    EXPECT_EQ(mode.Get<int>(), 2);
    ASSERT_EQ(mode.GetEnumCount(), 3);
    EXPECT_STREQ(mode.GetEnumValue(1), "Slow");
    EXPECT_EQ(group->FindProperty("Offset").Get<FbxDouble3>()[2], 3);
}

INSTANTIATE_TEST_SUITE_P(Forms, HierarchyRoundTrip, ::testing::ValuesIn(written6::kForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

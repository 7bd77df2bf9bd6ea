// The scene graph: hierarchy edits and look-ups, node attributes and
// scene membership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fbxkit.h"

namespace {

// Each test gets its own manager, scene and root node. Objects are made through the manager and
// never deleted one by one, as the manager's Destroy in TearDown ends them together. A node from
// Node() has no parent and is in no scene until a test attaches it.
struct SceneGraph : ::testing::Test {
    void SetUp() override {
        manager = FbxManager::Create();
        scene = FbxScene::Create(manager, "scene");
        root = scene->GetRootNode();
    }
    void TearDown() override { manager->Destroy(); }
    FbxNode* Node(const char* pName) { return FbxNode::Create(manager, pName); }
    // Compares addresses with the manager's object list and never reads through pObject, so a test
    // may pass a pointer whose object is already destroyed. Ask before creating further objects,
    // since a new one could land at the old address and read as alive.
    bool Alive(const FbxObject* pObject) const {
        for (int i = 0; i < manager->GetObjectCount(); ++i)
            if (manager->GetObject(i) == pObject) return true;
        return false;
    }
    FbxManager* manager;
    FbxScene* scene;
    FbxNode* root;
};

// Lists direct children only, in child order, so one comparison checks both membership and order.
std::vector<std::string> ChildNames(const FbxNode* pNode) {
    std::vector<std::string> names;
    for (int i = 0; i < pNode->GetChildCount(); ++i) names.push_back(pNode->GetChild(i)->GetName());
    return names;
}

TEST_F(SceneGraph, SceneStartsWithRootNodeAndSettings) {
    // ASSERT rather than EXPECT, because the lines below call through root.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(scene->GetNodeCount(), 1);
    EXPECT_EQ(scene->GetNode(0), root);
    EXPECT_EQ(root->GetScene(), scene);
    EXPECT_EQ(scene->GetGlobalSettings().GetScene(), scene);
}

TEST_F(SceneGraph, ChildrenKeepOrderAndMoveBetweenParents) {
    FbxNode* a = Node("a");
    FbxNode* b = Node("b");
    FbxNode* c = Node("c");
    EXPECT_TRUE(root->AddChild(a));
    EXPECT_TRUE(root->AddChild(b));
    EXPECT_TRUE(a->AddChild(c));
    // The parentheses around the vector keep the macro from splitting its arguments at the comma
    // between the braces.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b"}));
    // The recursive count takes in a, b and c but not root itself; the scene's count of 4 on the
    // next line adds the root.
    EXPECT_EQ(root->GetChildCount(true), 3);
    EXPECT_EQ(scene->GetNodeCount(), 4);  // children join the scene

    // No RemoveChild comes first: AddChild itself must take c from a, or c would be listed under
    // two parents. The next two lines check the new link and the old one.
    EXPECT_TRUE(b->AddChild(c));  // re-parents
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_EQ(a->GetChildCount(), 0);
    EXPECT_EQ(root->GetChild(5), nullptr);
    EXPECT_EQ(root->GetChild(-1), nullptr);
}

TEST_F(SceneGraph, AddChildRefusesCycles) {
    FbxNode* a = Node("a");
    FbxNode* b = Node("b");
    root->AddChild(a);
    a->AddChild(b);
    // With the chain root, a, b in place, these calls offer b its topmost ancestor, then its own
    // parent, then a node to itself. Each would close a loop that a recursive walk could not
    // leave.
    EXPECT_FALSE(b->AddChild(root));
    EXPECT_FALSE(b->AddChild(a));
    EXPECT_FALSE(a->AddChild(a));
    EXPECT_FALSE(a->AddChild(nullptr));
    // A refused call must leave the tree as it was, so b still hangs under a.
    EXPECT_EQ(b->GetParent(), a);
}

TEST_F(SceneGraph, RemoveChildAnswersTheChildOnlyWhenItWasOne) {
    FbxNode* a = Node("a");
    FbxNode* stranger = Node("stranger");
    root->AddChild(a);
    // Removal only detaches: a is still usable on the next line, and repeating the call answers
    // null because a is no longer a child.
    EXPECT_EQ(root->RemoveChild(a), a);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(root->RemoveChild(a), nullptr);
    EXPECT_EQ(root->RemoveChild(stranger), nullptr);
}

TEST_F(SceneGraph, FindChildByNameDepthAndInitialName) {
    FbxNode* a = Node("a");
    FbxNode* deep = Node("deep");
    root->AddChild(a);
    a->AddChild(deep);
    // Renaming after creation gives the node two names to search by: the current "renamed" and the
    // initial "deep".
    deep->SetName("renamed");
    // The name and both flags go straight to FindChild. "deep" is found only with initial set,
    // "renamed" only with recursive set as it sits two levels down, and a null name finds nothing.
    struct Case {
        const char* name;
        bool recursive, initial;
        FbxNode* expected;
    } cases[] = {
        {"a", false, false, a},          {"renamed", false, false, nullptr}, {"renamed", true, false, deep},
        {"deep", true, false, nullptr},  {"deep", true, true, deep},         {"missing", true, false, nullptr},
        {nullptr, true, false, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->FindChild(c.name, c.recursive, c.initial), c.expected) << (c.name ? c.name : "null");
}

TEST_F(SceneGraph, SetNodeAttributeReplacesAndAnswersFormerDefault) {
    FbxNode* node = Node("n");
    root->AddChild(node);
    auto* first = FbxNodeAttribute::Create(manager, "first");
    auto* second = FbxNodeAttribute::Create(manager, "second");
    auto* extra = FbxNodeAttribute::Create(manager, "extra");

    EXPECT_EQ(node->SetNodeAttribute(first), nullptr);  // none before
    EXPECT_EQ(node->GetNodeAttribute(), first);
    EXPECT_EQ(first->GetNodeCount(), 1);
    EXPECT_EQ(first->GetNode(), node);
    EXPECT_EQ(first->GetNode(1), nullptr);
    // The attribute was made through the manager, so it can reach the scene only by way of the
    // node that holds it.
    EXPECT_EQ(first->GetScene(), scene);

    node->AddNodeAttribute(extra);
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);
    // The node holds first and extra here. Setting second empties that list: first is handed back
    // detached but alive, extra is destroyed, and the count falls from 2 to 1.
    EXPECT_EQ(node->SetNodeAttribute(second), first);  // former default answered
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    EXPECT_EQ(node->GetNodeAttribute(), second);
    EXPECT_EQ(first->GetNodeCount(), 0);
    EXPECT_TRUE(Alive(first));
    EXPECT_FALSE(Alive(extra));  // the others go
}

TEST_F(SceneGraph, SetNodeAttributeAlreadyHeldOnlyBecomesDefault) {
    FbxNode* node = Node("n");
    auto* a = FbxNodeAttribute::Create(manager, "a");
    auto* b = FbxNodeAttribute::Create(manager, "b");
    node->AddNodeAttribute(a);
    node->AddNodeAttribute(b);
    // The first attribute added becomes the default without a SetNodeAttribute call.
    EXPECT_EQ(node->GetNodeAttribute(), a);
    // b is already in the list, so nothing is replaced: the answer is null although a was the
    // default, and both attributes stay.
    EXPECT_EQ(node->SetNodeAttribute(b), nullptr);
    EXPECT_EQ(node->GetNodeAttribute(), b);
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);
}

TEST_F(SceneGraph, SetNodeAttributeKeepsAttributesOtherNodesShare) {
    FbxNode* node = Node("n");
    FbxNode* twin = Node("twin");
    auto* shared = FbxNodeAttribute::Create(manager, "shared");
    auto* mine = FbxNodeAttribute::Create(manager, "mine");
    auto* next = FbxNodeAttribute::Create(manager, "next");
    node->AddNodeAttribute(mine);
    node->AddNodeAttribute(shared);
    // This second holder is what saves shared; extra in the replacing test had one node only and
    // was destroyed.
    twin->SetNodeAttribute(shared);
    EXPECT_EQ(node->SetNodeAttribute(next), mine);
    EXPECT_TRUE(Alive(shared));
    EXPECT_EQ(twin->GetNodeAttribute(), shared);
}

TEST_F(SceneGraph, DestroyedAttributeLeavesNoDefaultBehind) {
    FbxNode* node = Node("n");
    auto* a = FbxNodeAttribute::Create(manager, "a");
    node->SetNodeAttribute(a);
    // The attribute goes while the node still has it as default, so the node must drop the link or
    // it would answer a dangling pointer.
    a->Destroy();
    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
    EXPECT_EQ(node->GetCamera(), nullptr);
    EXPECT_EQ(node->GetGeometry(), nullptr);
}

TEST_F(SceneGraph, BaseAttributeHasTypeZeroAndDefaultColour) {
    auto* a = FbxNodeAttribute::Create(manager, "a");
    EXPECT_EQ(a->GetAttributeType(), FbxNodeAttribute::eUnknown);
    EXPECT_EQ(a->Color.Get(), FbxDouble3(0.8, 0.8, 0.8));
    EXPECT_STREQ(a->Color.GetName(), "Color");
}

TEST_F(SceneGraph, DestroyingTheSceneTakesRootAndSettings) {
    FbxNode* kept = Node("kept");
    // Both addresses are taken before the scene is destroyed, as it cannot be asked for them
    // afterwards. Only Alive uses them then.
    FbxNode* rootNode = scene->GetRootNode();
    FbxGlobalSettings* settings = &scene->GetGlobalSettings();
    scene->Destroy();
    EXPECT_FALSE(Alive(rootNode));
    EXPECT_FALSE(Alive(settings));
    // kept was made through the manager and never attached to the scene, so it outlives it.
    EXPECT_TRUE(Alive(kept));
}

}  // namespace

namespace {

TEST_F(SceneGraph, AxisSystemsStoreAsFilesDo) {
    FbxGlobalSettings& settings = scene->GetGlobalSettings();
    // Axis numbers are 0 for X, 1 for Y and 2 for Z. Even parity puts the front on the first of
    // the two axes left after up, odd on the second; coord is the remaining one. When
    // right-handed, coord cross up gives front: X cross Z is -Y in the first row. Left-handed
    // flips the coord sign, as the third row shows.
    struct Case {
        FbxAxisSystem axes;
        int up, upSign, front, frontSign, coord, coordSign;
    } cases[] = {
        // Z up, front -Y, X right-handed: what a Z-up modelling file stores.
        {FbxAxisSystem(FbxAxisSystem::eZAxis, -FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded), 2, 1, 1, -1, 0, 1},
        {FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded), 1, 1, 2, 1, 0, 1},
        {FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eLeftHanded), 1, 1, 2, 1, 0, -1},
        {FbxAxisSystem(-FbxAxisSystem::eXAxis, FbxAxisSystem::eParityEven, FbxAxisSystem::eRightHanded), 0, -1, 1, 1, 2, -1},
    };
    // All cases write to the same settings object, so each must overwrite all six values left by
    // the one before.
    for (const Case& c : cases) {
        settings.SetAxisSystem(c.axes);
        EXPECT_EQ(settings.UpAxis.Get(), c.up);
        EXPECT_EQ(settings.UpAxisSign.Get(), c.upSign);
        EXPECT_EQ(settings.FrontAxis.Get(), c.front);
        EXPECT_EQ(settings.FrontAxisSign.Get(), c.frontSign);
        EXPECT_EQ(settings.CoordAxis.Get(), c.coord);
        EXPECT_EQ(settings.CoordAxisSign.Get(), c.coordSign);
        // The way back: the system rebuilt from the stored numbers must equal the one given.
        EXPECT_TRUE(settings.GetAxisSystem() == c.axes);
    }
}

TEST_F(SceneGraph, GlobalSettingsKeepUnitTimeColourAndCamera) {
    FbxGlobalSettings& settings = scene->GetGlobalSettings();
    EXPECT_EQ(settings.GetSystemUnit(), FbxSystemUnit(1.0));
    settings.SetSystemUnit(FbxSystemUnit(2.54, 2.0));
    EXPECT_EQ(settings.GetSystemUnit(), FbxSystemUnit(2.54, 2.0));
    EXPECT_EQ(settings.UnitScaleFactor.Get(), 2.54);
    settings.SetTimeMode(FbxTime::eFrames24);
    EXPECT_EQ(settings.GetTimeMode(), FbxTime::eFrames24);
    // The property found by name holds the mode as a plain number, 11 for eFrames24.
    EXPECT_EQ(settings.FindProperty("TimeMode").Get<int>(), 11);
    // Alpha is not kept: 0.5 goes in and 1.0 is read back, while the three colour parts return
    // unchanged.
    settings.SetAmbientColor(FbxColor(0.1, 0.2, 0.3, 0.5));
    EXPECT_EQ(settings.GetAmbientColor(), FbxColor(0.1, 0.2, 0.3, 1.0));
    EXPECT_EQ(settings.GetDefaultCamera(), "Producer Perspective");
    EXPECT_TRUE(settings.SetDefaultCamera("Camera1"));
    // A null name is refused and must not clear the camera set just before.
    EXPECT_FALSE(settings.SetDefaultCamera(nullptr));
    EXPECT_EQ(settings.GetDefaultCamera(), "Camera1");
}

}  // namespace

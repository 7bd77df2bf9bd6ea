// Node graphs that are not trees: a host can link a node under a second
// parent, or into a loop, through plain connections. Every walk of the
// hierarchy must still end, visit each node once and answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fbxkit.h"

namespace {

struct HostileGraph : ::testing::Test {
    void SetUp() override {
        manager = FbxManager::Create();
        scene = FbxScene::Create(manager, "scene");
        root = scene->GetRootNode();
    }
    void TearDown() override { manager->Destroy(); }
    FbxNode* Node(const std::string& pName) { return FbxNode::Create(manager, pName.c_str()); }
    // pLevels levels of two nodes, each node of a level linked under both
    // nodes of the level above; the top level hangs under pTop. Answers
    // every node made, top level first.
    std::vector<FbxNode*> Diamonds(FbxNode* pTop, int pLevels) {
        std::vector<FbxNode*> nodes;
        for (int level = 0; level < pLevels; ++level) {
            FbxNode* pair[2] = {Node("a" + std::to_string(level)), Node("b" + std::to_string(level))};
            for (FbxNode* node : pair) {
                if (level == 0) pTop->ConnectSrcObject(node);
                else
                    for (size_t above = nodes.size() - 2; above < nodes.size(); ++above) nodes[above]->ConnectSrcObject(node);
            }
            nodes.insert(nodes.end(), pair, pair + 2);
        }
        return nodes;
    }
    FbxManager* manager;
    FbxScene* scene;
    FbxNode* root;
};

// Forty levels of diamonds hold 2^40 paths: a walk that follows every path
// never ends; one that visits each node once counts eighty.
TEST_F(HostileGraph, DiamondsAreWalkedOnceEach) {
    FbxNode* top = Node("top");
    const std::vector<FbxNode*> nodes = Diamonds(top, 40);
    EXPECT_EQ(nodes.back()->GetDstObjectCount<FbxNode>(), 2) << "the lattice holds second parents";
    EXPECT_EQ(top->GetChildCount(true), 80);
    EXPECT_EQ(top->FindChild("b39"), nodes.back());
    EXPECT_EQ(top->FindChild("missing"), nullptr);
    // Joining a scene takes the whole lattice in, each node once.
    ASSERT_TRUE(root->AddChild(top));
    EXPECT_EQ(scene->GetNodeCount(), 82);
    EXPECT_EQ(root->GetChildCount(true), 81);
    top->BakePivotAnimation(nullptr, FbxNode::eDestinationPivot);
    nodes.back()->LclTranslation.Set(FbxDouble3(1, 2, 3));
    const FbxVector4 placed = nodes.back()->EvaluateGlobalTransform().GetT();
    EXPECT_EQ(placed[0], 1.0);
    EXPECT_EQ(placed[2], 3.0);
}

// Three nodes whose parents form a loop (each linked under the next), below
// nothing else: walks up and down end, and no node is taken under its own
// descendant.
TEST_F(HostileGraph, ALoopOfParentsEndsEveryWalk) {
    FbxNode* a = Node("a");
    FbxNode* b = Node("b");
    FbxNode* c = Node("c");
    a->ConnectSrcObject(b);
    b->ConnectSrcObject(c);
    c->ConnectSrcObject(a);
    ASSERT_EQ(a->GetParent(), c);
    for (FbxNode* node : {a, b, c}) {
        SCOPED_TRACE(node->GetName());
        EXPECT_EQ(node->GetChildCount(true), 2) << "the other two, each once";
        EXPECT_EQ(node->FindChild("missing"), nullptr);
        node->LclTranslation.Set(FbxDouble3(1, 0, 0));
    }
    EXPECT_EQ(a->FindChild("c"), c);
    EXPECT_FALSE(a->AddChild(c)) << "c is above a";
    EXPECT_FALSE(a->AddChild(b)) << "b is above a, through c";
    // The global transform of a node in a loop has no meaning, but it is
    // answered; a node hanging below the loop is as well.
    (void)a->EvaluateGlobalTransform();
    FbxNode* below = Node("below");
    ASSERT_TRUE(a->AddChild(below));
    (void)below->EvaluateGlobalTransform();
    EXPECT_EQ(b->GetChildCount(true), 3);
    // A node added under the loop does not take the loop into a scene
    // twice, nor hang.
    FbxNode* holder = Node("holder");
    ASSERT_TRUE(root->AddChild(holder));
    FbxNode* d = Node("d");
    ASSERT_TRUE(holder->AddChild(d));
    d->ConnectSrcObject(a);
    EXPECT_EQ(root->GetChildCount(true), 6);
    a->CorrectLegacyInheritType();
    a->BakePivotAnimation(nullptr, FbxNode::eDestinationPivot);
}

// A second parent linked under the node's own child: the child is below
// the node only through the second link, and an ancestor is still refused.
TEST_F(HostileGraph, AnAncestorIsRefusedAsAChildWhateverElseIsLinked) {
    FbxNode* a = Node("a");
    FbxNode* b = Node("b");
    ASSERT_TRUE(root->AddChild(a));
    ASSERT_TRUE(a->AddChild(b));
    b->ConnectSrcObject(a);  // a now under root and under b
    EXPECT_EQ(a->GetParent(), root);
    EXPECT_FALSE(b->AddChild(root));
    EXPECT_FALSE(b->AddChild(a)) << "a is b's parent";
    EXPECT_EQ(root->GetChildCount(true), 2);
    EXPECT_EQ(root->FindChild("b"), b);
}

}  // namespace

// Maps from live objects to values, kept by the objects' slots, and the
// scene's cycle check that walks with one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/core/FbxObjectMap.h"
#include "kit/core/FbxStatus.h"
#include "kit/fbxkit.h"
#include "kit/scene/FbxSceneValidator.h"

namespace {

struct ObjectMap : ::testing::Test {
    void SetUp() override { manager = FbxManager::Create(); }
    void TearDown() override { manager->Destroy(); }
    FbxNode* Node(const std::string& pName) { return FbxNode::Create(manager, pName.c_str()); }
    FbxManager* manager;
};

TEST_F(ObjectMap, EachObjectKeepsItsOwnValue) {
    FbxObjectMap<int> map;
    std::vector<FbxNode*> nodes;
    for (int i = 0; i < 300; ++i) nodes.push_back(Node("n" + std::to_string(i)));
    for (int i = 0; i < 300; i += 2) EXPECT_TRUE(map.Insert(nodes[i], i).second);
    EXPECT_EQ(map.Size(), 150u);
    for (int i = 0; i < 300; ++i) {
        const int* found = map.Find(nodes[i]);
        if (i % 2) {
            EXPECT_EQ(found, nullptr) << i;
        } else {
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(*found, i);
        }
    }
    const auto again = map.Insert(nodes[0], 99);
    EXPECT_FALSE(again.second) << "a second insert finds the first entry";
    EXPECT_EQ(*again.first, 0);
    map[nodes[1]] = 7;
    EXPECT_EQ(*map.Find(nodes[1]), 7);
    EXPECT_EQ(map.Size(), 151u);
    EXPECT_EQ(map.Insert(nullptr, 1).first, nullptr) << "a null object is never kept";
    EXPECT_FALSE(map.Contains(nullptr));
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_FALSE(map.Contains(nodes[0]));
}

// Objects made after many others were destroyed take their slots again: an
// entry of an object gone is no entry of the object in its slot.
TEST_F(ObjectMap, AnObjectInTheSlotOfOneGoneFindsNothing) {
    FbxObjectMap<int> map;
    std::vector<uint32_t> goneSlots;
    for (int i = 0; i < 3000; ++i) {
        FbxNode* node = Node("gone");
        map.Insert(node, 1);
        goneSlots.push_back(FbxPropertyStore::SlotOf(node->GetLiveNumber()));
        node->Destroy();
    }
    int reused = 0;
    for (int i = 0; i < 3000; ++i) {
        FbxNode* node = Node("later");
        const uint32_t slot = FbxPropertyStore::SlotOf(node->GetLiveNumber());
        reused += std::find(goneSlots.begin(), goneSlots.end(), slot) != goneSlots.end();
        EXPECT_FALSE(map.Contains(node)) << "slot " << slot;
        EXPECT_TRUE(map.Insert(node, 2).second);
    }
    EXPECT_GT(reused, 0) << "no later object took a slot of one gone: the case was not met";
}

// The cycle check over scenes of each shape: a loop of parents anywhere
// among the scene's nodes fails the check with its message, and nothing
// else does.
TEST_F(ObjectMap, TheCycleCheckFindsLoopsOfParentsOnly) {
    struct Case {
        const char* name;
        int chainLength;  // nodes in a chain under the root
        int loopLength;   // nodes of a loop hanging from the chain's end (0: none)
        bool cycle;
    };
    const Case cases[] = {
        {"a chain", 50, 0, false},
        {"a loop of three at the top", 0, 3, true},
        {"a loop of two", 3, 2, true},
        {"a long loop below a long chain", 2000, 500, true},
        {"a bare root", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxScene* scene = FbxScene::Create(manager, c.name);
        FbxNode* at = scene->GetRootNode();
        for (int i = 0; i < c.chainLength; ++i) {
            FbxNode* node = FbxNode::Create(scene, "chain");
            ASSERT_TRUE(at->AddChild(node));
            at = node;
        }
        if (c.loopLength > 0) {
            std::vector<FbxNode*> loop;
            for (int i = 0; i < c.loopLength; ++i) loop.push_back(FbxNode::Create(scene, "loop"));
            // Each loop node under the one before, the first under the last:
            // plain connections, as a file's links would make them.
            for (int i = 0; i < c.loopLength; ++i) loop[i]->ConnectSrcObject(loop[(i + 1) % c.loopLength]);
            at->ConnectSrcObject(loop[0]);
        }
        FbxStatus status;
        FbxSceneValidator validator(scene, &status);
        EXPECT_EQ(validator.Validate(FbxSceneValidator::eCycleCheck), !c.cycle);
        if (c.cycle) {
            EXPECT_STREQ(status.GetErrorString(), "Cycle(s) detected in the scene graph");
        }
        scene->Destroy();
    }
}

}  // namespace

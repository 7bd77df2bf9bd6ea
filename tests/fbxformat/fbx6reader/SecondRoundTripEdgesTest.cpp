// Edges of files that read without complaint but that our writers then
// turn into files their own readers refuse. Each case is a small FBX 7
// file: it reads with the warning it deserves (or none), the scene read is
// what the file means, and every writer's file of that scene reads back to
// the same tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../fbx5/EveryWriter.h"
#include "kit/core/FbxCollection.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

namespace fs = std::filesystem;

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;

struct Object {
    const char* mType;
    int64_t mId;
    const char* mName;
    const char* mSubClass;
};

struct Link {
    int64_t mSource;
    int64_t mDestination;  // 0: the scene's root node
};

struct Case {
    const char* mName;
    std::vector<Object> mObjects;
    std::vector<Link> mLinks;
    // The warning the read gives (its start), or none.
    const char* mWarning;
    // Each node's parent after the read, by name ("" for the root node).
    std::map<std::string, std::string> mParents;
    // Nodes members of the case's collection after the read.
    std::vector<std::string> mMembers;
    // Every node hangs below the root node after the read.
    bool mUnderRoot = true;
};

void WriteCase(const fs::path& pPath, const Case& pCase) {
    readertest::WriteFbx(pPath, {}, [&](FbxFieldContainer& c) {
        readertest::WriteObjectTypes(c, {"Model", "Geometry", "NodeAttribute", "Collection"});
        StartBlockField(c, "Objects");
        for (const Object& object : pCase.mObjects)
            readertest::WriteObjectRecord(c, object.mType, object.mId, object.mName, object.mSubClass,
                                          [&](FbxFieldContainer& pBlock) {
                                              if (std::string(object.mType) != "Geometry") return;
                                              readertest::Doubles(pBlock, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
                                              readertest::Ints(pBlock, "PolygonVertexIndex", {0, 1, -3});
                                          });
        EndBlockField(c);
        StartBlockField(c, "Connections");
        for (const Link& link : pCase.mLinks) {
            c.StartField("C");
            c.PutString("OO");
            c.PutLong(link.mSource);
            c.PutLong(link.mDestination);
            c.FinishField();
        }
        EndBlockField(c);
    });
}

constexpr int64_t kM1 = 101, kM2 = 102, kAttribute = 201, kCollection = 301;

const char* const kUnderAttribute = "1 link of a node under a node attribute dropped (the first for node \"M1\")";

const Case kCases[] = {
    // M1 under geometry G, G the mesh of M2, M2 under M1: M1 keeps the
    // root, M2 its own parent.
    {"a node linked under a geometry",
     {{"Model", kM1, "M1", "Null"}, {"Model", kM2, "M2", "Mesh"}, {"Geometry", kAttribute, "G", "Mesh"}},
     {{kM1, kAttribute}, {kAttribute, kM2}, {kM2, kM1}, {kM1, 0}},
     kUnderAttribute,
     {{"M1", ""}, {"M2", "M1"}},
     {}},
    // The same with no other link for M1: M1 stands without a parent.
    {"a node linked under a geometry alone",
     {{"Model", kM1, "M1", "Null"}, {"Model", kM2, "M2", "Mesh"}, {"Geometry", kAttribute, "G", "Mesh"}},
     {{kM1, kAttribute}, {kAttribute, kM2}, {kM2, kM1}},
     kUnderAttribute,
     {{"M1", "-"}, {"M2", "M1"}},
     {},
     false},
    {"a node linked under another node attribute",
     {{"Model", kM1, "M1", "Null"}, {"Model", kM2, "M2", "Null"}, {"NodeAttribute", kAttribute, "N", "Null"}},
     {{kM1, 0}, {kAttribute, kM2}, {kM2, kM1}, {kM1, kAttribute}},
     kUnderAttribute,
     {{"M1", ""}, {"M2", "M1"}},
     {}},
    // A collection is no parent either, but it holds its members: the
    // link stays.
    {"a node in a collection",
     {{"Model", kM1, "M1", "Null"}, {"Model", kM2, "M2", "Null"}, {"Collection", kCollection, "Set", "Collection"}},
     {{kM1, 0}, {kM2, kM1}, {kM1, kCollection}},
     nullptr,
     {{"M1", ""}, {"M2", "M1"}},
     {"M1"}},
};

const everywriter::Form kForms[] = {
    {"FBX 7.7 binary", everywriter::Writer::eFbx7, true, "FBX202000"},
    {"FBX 7.4 ascii", everywriter::Writer::eFbx7, false, "FBX201400"},
    {"FBX 6 binary", everywriter::Writer::eFbx6, true, nullptr},
    {"FBX 6 ascii", everywriter::Writer::eFbx6, false, nullptr},
    {"FBX 5 ascii", everywriter::Writer::eFbx5, false, nullptr},
    {"FBX 5 binary", everywriter::Writer::eFbx5, true, nullptr},
};

void ExpectTree(FbxScene& pScene, const Case& pCase) {
    FbxNode* root = pScene.GetRootNode();
    std::map<std::string, FbxNode*> nodes;
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxNode>(); ++i)
        nodes[pScene.GetSrcObject<FbxNode>(i)->GetName()] = pScene.GetSrcObject<FbxNode>(i);
    for (const auto& [child, parent] : pCase.mParents) {
        FbxNode* node = nodes[child];
        ASSERT_NE(node, nullptr) << child;
        EXPECT_EQ(node->GetDstObjectCount<FbxNode>(), parent == "-" ? 0 : 1) << child;
        EXPECT_EQ(node->GetParent(), parent == "-" ? nullptr : parent.empty() ? root : nodes[parent]) << child;
    }
}

TEST(SecondRoundTripEdges, ANodeLinkedUnderANodeAttributeIsDroppedWithAWarning) {
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.mName);
        const fs::path path = readertest::TempDir() / "edge.fbx";
        WriteCase(path, test);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        if (test.mWarning) {
            EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidParameter);
            EXPECT_EQ(std::string(result.mStatus.GetErrorString()).rfind(test.mWarning, 0), 0u)
                << result.mStatus.GetErrorString();
        } else {
            EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eSuccess) << result.mStatus.GetErrorString();
        }
        ExpectTree(*scene, test);
        // No node attribute holds a node.
        for (int i = 0; i < scene->GetSrcObjectCount<FbxNodeAttribute>(); ++i)
            EXPECT_EQ(scene->GetSrcObject<FbxNodeAttribute>(i)->GetSrcObjectCount<FbxNode>(), 0);
        const FbxCollection* collection = nullptr;
        for (int i = 0; i < scene->GetSrcObjectCount<FbxCollection>(); ++i)
            if (std::string(scene->GetSrcObject<FbxCollection>(i)->GetName()) == "Set")
                collection = scene->GetSrcObject<FbxCollection>(i);
        if (!test.mMembers.empty()) {
            ASSERT_NE(collection, nullptr);
            ASSERT_EQ(collection->GetSrcObjectCount<FbxNode>(), int(test.mMembers.size()));
            for (size_t m = 0; m < test.mMembers.size(); ++m)
                EXPECT_STREQ(collection->GetSrcObject<FbxNode>(int(m))->GetName(), test.mMembers[m].c_str());
        }

        // Every writer writes the tree; its reader reads it back whole.
        for (const everywriter::Form& form : kForms) {
            // FBX 5 files hold the tree below the root alone.
            if (form.mWriter == everywriter::Writer::eFbx5 && !test.mUnderRoot) continue;
            SCOPED_TRACE(form.mName);
            readertest::KitSession::Result again;
            FbxScene* back =
                everywriter::WrittenAndReadBack(session, scene, readertest::TempDir() / "edge_written.fbx", form, &again);
            ASSERT_TRUE(again.mImported);
            EXPECT_FALSE(again.mStatus.Error()) << again.mStatus.GetErrorString();
            ExpectTree(*back, test);
        }
    }
}

}  // namespace

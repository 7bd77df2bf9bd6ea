// Edges of files that read without complaint but that our writers then
// turn into files their own readers refuse. Each case is a small FBX 7
// file: it reads without a warning, the scene read is what the file means,
// and every writer's file of that scene reads back to the same tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../fbx5/EveryWriter.h"
#include "kit/core/FbxCollection.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOPluginRegistry.h"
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
    // Each node's parent after the read, by name ("" for the root node).
    std::map<std::string, std::string> mParents;
    // Nodes members of the case's collection after the read.
    std::vector<std::string> mMembers;
    // Every node hangs below the root node after the read.
    bool mUnderRoot = true;
    // The links of nodes to node attributes after the read: node name,
    // attribute name.
    std::vector<std::pair<std::string, std::string>> mAttributeLinks = {};
    // The attribute those links go to lives inside its node's record in an
    // FBX 6 file: the FBX 6 writer leaves the links out and says so.
    bool mInsideModelIn6 = false;
};

void WriteCase(const fs::path& pPath, const Case& pCase) {
    readertest::WriteFbx(pPath, {}, [&](FbxFieldContainer& c) {
        readertest::WriteObjectTypes(c, {"Model", "Geometry", "NodeAttribute", "Collection"});
        StartBlockField(c, "Objects");
        for (const Object& object : pCase.mObjects)
            readertest::WriteObjectRecord(c, object.mType, object.mId, object.mName, object.mSubClass,
                                          [&](FbxFieldContainer& pBlock) {
                                              if (std::string(object.mType) != "Geometry") return;
                                              if (std::string(object.mSubClass) == "NurbsCurve") {
                                                  pBlock.WriteIntField("Order", 3);
                                                  pBlock.WriteIntField("Dimension", 3);
                                                  pBlock.WriteStringField("Form", "Open");
                                                  pBlock.WriteIntField("Rational", 0);
                                                  readertest::Doubles(pBlock, "Points",
                                                                      {0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 0, 1});
                                                  readertest::Doubles(pBlock, "KnotVector", {0, 0, 0, 1, 1, 1});
                                                  return;
                                              }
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

const Case kCases[] = {
    // M1 under geometry G, G the mesh of M2, M2 under M1: M1 keeps the
    // root, M2 its own parent, and G holds M1 beside the tree.
    {"a node linked under a geometry",
     {{"Model", kM1, "M1", "Null"}, {"Model", kM2, "M2", "Mesh"}, {"Geometry", kAttribute, "G", "Mesh"}},
     {{kM1, kAttribute}, {kAttribute, kM2}, {kM2, kM1}, {kM1, 0}},
     {{"M1", ""}, {"M2", "M1"}},
     {},
     true,
     {{"M1", "G"}},
     true},
    // The same with no other link for M1: M1 stands without a parent.
    {"a node linked under a geometry alone",
     {{"Model", kM1, "M1", "Null"}, {"Model", kM2, "M2", "Mesh"}, {"Geometry", kAttribute, "G", "Mesh"}},
     {{kM1, kAttribute}, {kAttribute, kM2}, {kM2, kM1}},
     {{"M1", "-"}, {"M2", "M1"}},
     {},
     false,
     {{"M1", "G"}},
     true},
    {"a node linked under another node attribute",
     {{"Model", kM1, "M1", "Null"}, {"Model", kM2, "M2", "Null"}, {"NodeAttribute", kAttribute, "N", "Null"}},
     {{kM1, 0}, {kAttribute, kM2}, {kM2, kM1}, {kM1, kAttribute}},
     {{"M1", ""}, {"M2", "M1"}},
     {},
     true,
     {{"M1", "N"}},
     true},
    // A curve is a "Geometry" record of its own in FBX 6 files too: the
    // FBX 6 writer keeps the link there.
    {"a node linked under a curve's geometry",
     {{"Model", kM1, "M1", "Null"}, {"Model", kM2, "M2", "NurbsCurve"}, {"Geometry", kAttribute, "C", "NurbsCurve"}},
     {{kM1, kAttribute}, {kAttribute, kM2}, {kM2, kM1}, {kM1, 0}},
     {{"M1", ""}, {"M2", "M1"}},
     {},
     true,
     {{"M1", "C"}},
     false},
    // A collection is no parent either, but it holds its members: the
    // link stays.
    {"a node in a collection",
     {{"Model", kM1, "M1", "Null"}, {"Model", kM2, "M2", "Null"}, {"Collection", kCollection, "Set", "Collection"}},
     {{kM1, 0}, {kM2, kM1}, {kM1, kCollection}},
     {{"M1", ""}, {"M2", "M1"}},
     {"M1"}},
};

const char* const kLeftOutIn6 =
    "1 link of a node to a node attribute left out (the first for node \"M1\"): the attribute is written inside the "
    "record of node \"M2\"";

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

// Every node a node attribute holds as a source: node name, attribute name.
std::vector<std::pair<std::string, std::string>> AttributeLinks(FbxScene& pScene) {
    std::vector<std::pair<std::string, std::string>> links;
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxNodeAttribute>(); ++i) {
        const FbxNodeAttribute* attribute = pScene.GetSrcObject<FbxNodeAttribute>(i);
        for (int n = 0; n < attribute->GetSrcObjectCount<FbxNode>(); ++n)
            links.emplace_back(attribute->GetSrcObject<FbxNode>(n)->GetName(), attribute->GetName());
    }
    return links;
}

// The destinations of the "OO" links of an FBX 6 file from that object.
std::vector<std::string> Fbx6LinksFrom(const fs::path& pPath, const std::string& pSource) {
    const written::Record file = written6::ReadFile(pPath);
    std::vector<std::string> destinations;
    if (const written::Record* connections = file.Child("Connections"))
        for (const written::Record* connect : connections->Children("Connect"))
            if (connect->Value(0) == "OO" && connect->Value(1) == pSource) destinations.push_back(connect->Value(2));
    return destinations;
}

TEST(SecondRoundTripEdges, ANodeLinkedUnderANodeAttributeStaysOutsideTheNodeTree) {
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.mName);
        const fs::path path = readertest::TempDir() / "edge.fbx";
        WriteCase(path, test);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eSuccess) << result.mStatus.GetErrorString();
        ExpectTree(*scene, test);
        EXPECT_EQ(AttributeLinks(*scene), test.mAttributeLinks);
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

        // Every writer writes the tree; its reader reads it back whole, with
        // no cycle. The link to the attribute goes back where the file has a
        // record of the attribute to link to.
        for (const everywriter::Form& form : kForms) {
            // FBX 5 files hold the tree below the root alone.
            if (form.mWriter == everywriter::Writer::eFbx5 && !test.mUnderRoot) continue;
            SCOPED_TRACE(form.mName);
            const fs::path written = readertest::TempDir() / "edge_written.fbx";
            FbxStatus status;
            ASSERT_TRUE(everywriter::Write(session, scene, written, form, status)) << status.GetErrorString();
            FbxScene* back = FbxScene::Create(session.Manager(), "");
            const readertest::KitSession::Result again = session.Import(written, back);
            ASSERT_TRUE(again.mImported) << again.mStatus.GetErrorString();
            EXPECT_FALSE(again.mStatus.Error()) << again.mStatus.GetErrorString();
            ExpectTree(*back, test);
            if (form.mWriter == everywriter::Writer::eFbx5) continue;  // no links in its files
            const bool leftOut = form.mWriter == everywriter::Writer::eFbx6 && test.mInsideModelIn6;
            if (leftOut) {
                EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidParameter);
                EXPECT_STREQ(status.GetErrorString(), kLeftOutIn6);
                EXPECT_TRUE(AttributeLinks(*back).empty());
            } else {
                EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess) << status.GetErrorString();
                EXPECT_EQ(AttributeLinks(*back), test.mAttributeLinks);
            }
            // The host sees the same note in the exporter's status.
            if (leftOut && form.mBinary) {
                FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
                const int format = session.Manager()->GetIOPluginRegistry()->FindWriterIDByDescription(
                    "FBX 6.0 binary (*.fbx)");
                EXPECT_TRUE(exporter->Initialize(written.string().c_str(), format, session.Settings()) &&
                            exporter->Export(scene));
                EXPECT_STREQ(exporter->GetStatus().GetErrorString(), kLeftOutIn6);
                exporter->Destroy();
            }
            // An FBX 6 file links M1 to no node but its parent, the root.
            if (form.mWriter == everywriter::Writer::eFbx6) {
                for (const std::string& destination : Fbx6LinksFrom(written, "Model::M1")) {
                    EXPECT_TRUE(destination == "Model::Scene" || destination.rfind("Model::", 0) != 0) << destination;
                }
            }
        }
    }
}

}  // namespace

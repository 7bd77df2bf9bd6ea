// Node hierarchies written by our FBX 6 writer in every form and for both
// targets come back through our reader with their names, parents,
// transforms, shading and culling, and their user properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <filesystem>
#include <string>

#include "Fbx6Written.h"
#ifndef _WIN32
#include "PeerTool.h"
#endif
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;
using Flags = FbxPropertyFlags;

// Each row serves twice: BuildScene creates a node from it, and the round-trip test finds that
// node again by mName in the scene read back. Names must therefore be unique in the whole tree,
// not just among siblings.
struct NodeRow {
    const char* mName;
    const char* mParent;  // null: under the root
    // X of the local translation. BuildScene fixes Y at 2 and Z at 3, so a row varies X alone.
    double mX;
    FbxNode::EShadingMode mShading;
    FbxNode::ECullingType mCulling;
};

// A parent's row must come before its children's, because BuildScene looks the parent up among the
// nodes already attached. The rows also run depth first, and the peer test spells out this same
// order with the root in front, so a change here needs a matching change there. The X values are
// compared exactly after the trip; 1e-7 has no exact binary form, so a text form that writes too
// few digits would fail on it.
const NodeRow kNodes[] = {
    {"Hips", nullptr, 1.5, FbxNode::eHardShading, FbxNode::eCullingOff},
    {"Spine", "Hips", -2.25, FbxNode::eWireFrame, FbxNode::eCullingOnCCW},
    {"Head", "Spine", 1e-7, FbxNode::eFullShading, FbxNode::eCullingOnCW},
    {"Group", nullptr, 0, FbxNode::eFlatShading, FbxNode::eCullingOff},
    {"Leaf with a blank", "Group", 42, FbxNode::eTextureShading, FbxNode::eCullingOff},
};

// Fills an empty scene with the rows of kNodes, then gives "Group" a post-target rotation and one
// user property of each kind tested. The round-trip test checks these values as literals, so the
// two must change together.
void BuildScene(FbxScene* pScene) {
    for (const NodeRow& row : kNodes) {
        FbxNode* node = FbxNode::Create(pScene, row.mName);
        // The search has to go below the root's direct children: the parent of "Head" is "Spine",
        // itself a child of "Hips".
        FbxNode* parent = row.mParent ? pScene->GetRootNode()->FindChild(row.mParent, true) : pScene->GetRootNode();
        parent->AddChild(node);
        node->LclTranslation.Set(FbxDouble3(row.mX, 2, 3));
        node->SetShadingMode(row.mShading);
        node->SetCullingType(row.mCulling);
    }
    FbxNode* group = pScene->GetRootNode()->FindChild("Group", true);
    group->AssignPostTargetRotation(FbxVector4(10, 20, 30));
    // The returned FbxProperty is a handle to the property on the node, so setting a value or flag
    // through it changes the node itself. The flag marks the property as the user's own, which the
    // test expects to find again on "Count".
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
    // The comma and the quotes are characters the ASCII form itself uses to separate and delimit
    // values, so the text comes back whole only if they are escaped and restored.
    user(FbxStringDT, "Label").Set(FbxString("a, \"quoted\" text"));
    FbxProperty mode = user(FbxEnumDT, "Mode");
    // Entries are numbered from 0 in the order added: Off is 0, Slow 1 and Fast 2, so the value 2
    // set below selects "Fast".
    mode.AddEnumValue("Off");
    mode.AddEnumValue("Slow");
    mode.AddEnumValue("Fast");
    mode.Set(2);
    user(FbxDouble3DT, "Offset").Set(FbxDouble3(1, 2, 3));
}

// The parameter is one file form with its target, so each combination passes or fails as a test of
// its own.
class HierarchyRoundTrip : public ::testing::TestWithParam<written6::Form> {};

TEST_P(HierarchyRoundTrip, NodesAndUserPropertiesComeBack) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    BuildScene(scene);
    // The form's name in the file name keeps the forms from overwriting one another's files.
    const fs::path path = readertest::TempDir() / (std::string("hierarchy_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    // The writer names the root "Scene" only while it links to it.
    EXPECT_STREQ(scene->GetRootNode()->GetName(), "RootNode");

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    // The loop below looks up expected nodes by name and would not notice extra ones; the count
    // does.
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
        // Exact comparison, with no tolerance: the double must survive both the binary and the
        // text forms bit for bit.
        EXPECT_EQ(translation[0], row.mX);
        EXPECT_EQ(translation[2], 3);
        EXPECT_EQ(node->GetShadingMode(), row.mShading);
        EXPECT_EQ(node->GetCullingType(), row.mCulling);
    }
    FbxNode* group = back->GetRootNode()->FindChild("Group", true);
    ASSERT_NE(group, nullptr);
    // Index 1 is Y, the 20 of the (10, 20, 30) set in BuildScene.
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
    // Fatal on a mismatch, as the next line reads entry 1 and needs it to exist.
    ASSERT_EQ(mode.GetEnumCount(), 3);
    EXPECT_STREQ(mode.GetEnumValue(1), "Slow");
    EXPECT_EQ(group->FindProperty("Offset").Get<FbxDouble3>()[2], 3);
}

// The form's mName becomes the end of the test's name. GoogleTest wants these unique and made of
// letters, digits and underscores, which new entries in kForms must respect.
INSTANTIATE_TEST_SUITE_P(Forms, HierarchyRoundTrip, ::testing::ValuesIn(written6::kForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

#ifndef _WIN32
namespace {

// The peer reads no FBX 6 files: what our reader makes of our FBX 6 file,
// written again by our FBX 7 writer, shows the peer the same node tree.
TEST(HierarchyPeer, ConvertedToFbx7ThePeerFindsTheSameNodes) {
    // A missing tool fails the test rather than skipping it. The shell's exit status is 0 only
    // when the command was found and ran well; its output is thrown away.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    BuildScene(scene);
    for (const int mode : {FbxWriterV6::eBinary, FbxWriterV6::eASCII}) {
        SCOPED_TRACE(mode);
        const fs::path path = readertest::TempDir() / ("peer6_" + std::to_string(mode) + ".fbx");
        // The empty target leaves the writer at its default version; the parameterized test above
        // covers the named targets.
        const written6::Result written = written6::Write(session, scene, path, mode, "");
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, back).mImported);
        const fs::path converted = readertest::TempDir() / ("peer7_" + std::to_string(mode) + ".fbx");
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(converted.string().c_str(), 0, session.Settings()));
        ASSERT_TRUE(exporter->SetFileExportVersion("FBX201400"));
        EXPECT_TRUE(exporter->Export(back)) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        // The single quotes keep a path containing blanks as one argument to the shell.
        const std::string info = peertool::RunCommand("assimp info '" + converted.string() + "'");
        // The vectors are compared element by element, so order counts as well as names: root
        // first, then each branch downwards. The last name also shows that blanks do not split it.
        const std::vector<std::string> expected = {"RootNode", "Hips", "Spine", "Head", "Group", "Leaf with a blank"};
        EXPECT_EQ(peertool::PeerNodeNames(info), expected) << info;
    }
}

}  // namespace
#endif

namespace {

// Links to and from properties come back: property to property, object to
// property, document to property and property to object.
TEST(HierarchyLinks, PropertyLinksComeBack) {
    for (const int mode : {FbxWriterV6::eBinary, FbxWriterV6::eASCII}) {
        SCOPED_TRACE(mode);
        // A new session for each mode, so neither the scene nor its links carry over from the
        // previous pass.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "Linked");
        FbxNode* driver = FbxNode::Create(scene, "Driver");
        FbxNode* driven = FbxNode::Create(scene, "Driven");
        FbxNode* target = FbxNode::Create(scene, "Target");
        for (FbxNode* node : {driver, driven, target}) scene->GetRootNode()->AddChild(node);
        auto user = [](FbxNode* pNode, const char* pName) {
            FbxProperty p = FbxProperty::Create(pNode, FbxDoubleDT, pName);
            p.ModifyFlag(Flags::eUserDefined, true);
            return p;
        };
        FbxProperty source = user(driver, "Source");
        FbxProperty sink = user(driven, "Sink");
        // Property to property, expected in the file as the one "PP" record.
        sink.ConnectSrcProperty(source);
        // Object to property, the "OP" record; the property is one the node already has, not a
        // user property.
        driven->FindProperty("LookAtProperty").ConnectSrcObject(target);
        FbxProperty fromDocument = user(target, "From document");
        // A scene is itself a document, so this link is written as "EP" rather than "OP".
        fromDocument.ConnectSrcObject(scene);
        // The root property stands for the object as a whole, which makes this a
        // property-to-object link, "PO".
        target->RootProperty.ConnectSrcProperty(source);
        // Properties kept out of files take part in no link.
        FbxProperty hidden = user(driver, "Kept out");
        // Were the link from this property written, the file would hold two "PP" records and the
        // count of one below would fail.
        hidden.ModifyFlag(Flags::eNotSavable, true);
        user(driven, "Not linked").ConnectSrcProperty(hidden);

        const fs::path path = readertest::TempDir() / ("links_" + std::to_string(mode) + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, mode, "");
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        // Reads the raw records without the importer, so a wrong link kind in the file shows up
        // even if the importer would accept it.
        const written::Record file = written6::ReadFile(path);
        std::vector<std::string> kinds;
        for (const written::Record* link : file.Child("Connections")->Children("Connect")) kinds.push_back(link->Value(0));
        // Exactly one of each: 0 means a link was lost, 2 that one was written twice or should
        // have been left out. Other kinds, such as those tying nodes to their parents, are not
        // checked here.
        for (const char* kind : {"PP", "OP", "EP", "PO"})
            EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kind), 1) << kind;

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, back).mImported);
        FbxNode* driverBack = back->GetRootNode()->FindChild("Driver");
        FbxNode* drivenBack = back->GetRootNode()->FindChild("Driven");
        FbxNode* targetBack = back->GetRootNode()->FindChild("Target");
        ASSERT_TRUE(driverBack && drivenBack && targetBack);
        const FbxProperty sourceBack = driverBack->FindProperty("Source");
        EXPECT_TRUE(drivenBack->FindProperty("Sink").IsConnectedSrcProperty(sourceBack));
        EXPECT_EQ(drivenBack->FindProperty("LookAtProperty").GetSrcObject(0), targetBack);
        // The written scene was called "Linked" and this one has an empty name, yet the link must
        // end at the scene being read into.
        EXPECT_EQ(targetBack->FindProperty("From document").GetSrcObject(0), back);
        EXPECT_TRUE(targetBack->RootProperty.IsConnectedSrcProperty(sourceBack));
    }
}

}  // namespace

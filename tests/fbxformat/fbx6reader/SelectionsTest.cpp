// Selection nodes and selection sets of FBX 6 files: the nodes' fields and
// index lists from their blocks, what they select and what a set holds from
// the links alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxSelectionNode.h"
#include "kit/scene/FbxSelectionSet.h"

namespace {

using fixture6::Object;

// Copies the kit's array, in order, into a std::vector, so that a whole index list compares in one
// EXPECT_EQ; an empty array gives an empty vector.
std::vector<int> Indices(const FbxArray<int>& pArray) {
    std::vector<int> values;
    for (int i = 0; i < pArray.GetCount(); ++i) values.push_back(pArray[i]);
    return values;
}

// Puts the values side by side into one field: {4, 1, 7} becomes a single field holding three
// integers, not three fields of that name.
void Ints(FbxFieldContainer& c, const char* pField, std::initializer_list<int> pValues) {
    c.StartField(pField);
    for (int value : pValues) c.PutInt(value);
    c.FinishField();
}

// Writes the same objects once as ASCII and once as binary, with "Faces" filled in and "Bare" left
// without fields, and expects the same scene from both.
TEST(Fbx6Selections, NodesReadTheirIndexesAndSetsTheirMembersFromTheLinks) {
    for (const auto& form : {fixture6::kAscii, fixture6::kBinary}) {
        const auto path = readertest::TempDir() / (form.mBinary ? "selections6.fbx" : "selections6_ascii.fbx");
        readertest::WriteFbx(path, form, [&](FbxFieldContainer& c) {
            fixture6::Definitions(c, {"Model", "SelectionNode", "Collection"});
            readertest::StartBlockField(c, "Objects");
            fixture6::Model(c, "Model::Cube");
            fixture6::Model(c, "Model::Ball");
            Object(c, "SelectionNode", "SelectionNode::Faces", "", [](FbxFieldContainer& b) {
                b.WriteIntField("SelectionNode", 100);
                b.WriteStringField("Node", "Model::Cube");
                b.WriteBoolField("IsTheNodeInSet", true);
                Ints(b, "VertexIndexArray", {4, 1, 7});
                Ints(b, "PolygonIndexArray", {2});
            });
            // No body is passed, so this node shows the values that stand when the file states
            // none: flag false, three empty index lists, no selected object.
            Object(c, "SelectionNode", "SelectionNode::Bare", "");
            // The block contradicts the links on purpose: it counts two members and names "Bare"
            // and "Ball", while the one link into the set comes from "Faces".
            Object(c, "Collection", "Collection::Set", "SelectionSet", [](FbxFieldContainer& b) {
                b.WriteIntField("Collection", 100);
                b.WriteIntField("NbMembers", 2);
                b.WriteStringField("Member", "SelectionNode::Bare");
                b.WriteStringField("Member", "Model::Ball");
            });
            readertest::EndBlockField(c);
            // "Cube" is a source twice: its link to the scene places it in the node tree, its link
            // to "Faces" makes it the selected object.
            fixture6::Connections(c, {{"OO", "Model::Cube", "Model::Scene"},
                                      {"OO", "Model::Ball", "Model::Scene"},
                                      {"OO", "Model::Cube", "SelectionNode::Faces"},
                                      {"OO", "SelectionNode::Faces", "Collection::Set"}});
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        auto* faces = FbxCast<FbxSelectionNode>(fixture6::Member(scene, "Faces"));
        ASSERT_NE(faces, nullptr);
        EXPECT_TRUE(faces->mIsTheNodeInSet);
        EXPECT_EQ(Indices(faces->mVertexIndexArray), (std::vector<int>{4, 1, 7}));
        // No edge field was written for "Faces", so this list must stay empty beside its two
        // filled neighbours.
        EXPECT_TRUE(Indices(faces->mEdgeIndexArray).empty());
        EXPECT_EQ(Indices(faces->mPolygonIndexArray), (std::vector<int>{2}));
        ASSERT_NE(faces->GetSelectionObject(), nullptr);
        EXPECT_STREQ(faces->GetSelectionObject()->GetName(), "Cube");

        auto* bare = FbxCast<FbxSelectionNode>(fixture6::Member(scene, "Bare"));
        ASSERT_NE(bare, nullptr);
        EXPECT_FALSE(bare->mIsTheNodeInSet);
        // Counts are not negative, so a sum of 0 means that the three lists are each empty.
        EXPECT_EQ(bare->mVertexIndexArray.GetCount() + bare->mEdgeIndexArray.GetCount() +
                      bare->mPolygonIndexArray.GetCount(),
                  0);
        EXPECT_EQ(bare->GetSelectionObject(), nullptr);

        // "Member" fields name members; only the links make them.
        auto* set = FbxCast<FbxSelectionSet>(fixture6::Member(scene, "Set"));
        ASSERT_NE(set, nullptr);
        // One member, not the two of "NbMembers": a reader that trusted the block would fail here
        // or on the next line.
        ASSERT_EQ(set->GetMemberCount(), 1);
        EXPECT_EQ(set->GetMember(0), faces);
    }
}

}  // namespace

// Characters, poses, control set plugs, constraints and weighted maps of
// FBX 6 files: corpus characters and bind poses against their FBX 7 twins
// or against what the files state, and small files for the cases the
// corpus lacks (positional and named link groups, limits, hostile counts,
// parent offsets, sparse weighted maps, character poses).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/deformers/FbxPose.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxNode.h"

namespace {

using fixture6::StartProperty;

// Failure is recorded with a non-fatal expectation, because a function that returns a value cannot
// use an ASSERT macro. A scene therefore comes back even after a failed import, perhaps empty, and
// callers go on to their own checks. pResult is optional and receives the status for tests that
// look at it.
FbxScene* Import(readertest::KitSession& pSession, const std::filesystem::path& pPath,
                 readertest::KitSession::Result* pResult = nullptr) {
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(pPath, scene);
    EXPECT_TRUE(result.mImported) << pPath << " " << result.mStatus.GetErrorString();
    if (pResult) *pResult = result;
    return scene;
}

// Writes a small FBX 6 file and imports it at once. pObjects runs between the start and end of the
// "Objects" block, so it writes the objects alone, while the definitions come before it and the
// connections after it. Each entry of pLinks is one connection, such as {"OO", "Model::A",
// "Model::Scene"}, with the child before its parent.
FbxScene* ImportWritten(readertest::KitSession& pSession, const char* pName, const readertest::FileForm& pForm,
                        const std::vector<std::string>& pTypes, const fixture6::Body& pObjects,
                        const std::vector<std::vector<std::string>>& pLinks,
                        readertest::KitSession::Result* pResult = nullptr) {
    const auto path = readertest::TempDir() / pName;
    readertest::WriteFbx(path, pForm, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, pTypes);
        readertest::StartBlockField(c, "Objects");
        pObjects(c);
        readertest::EndBlockField(c);
        fixture6::Connections(c, pLinks);
    });
    return Import(pSession, path, pResult);
}

// Turns a link name into its id in two steps: the name gives a group and a position, and the
// group's table gives the id there. An unknown name records a failure but still returns an id, so
// a test that misspells a name goes on with the wrong link.
int LinkId(const char* pName) {
    int group = 0, position = 0;
    EXPECT_TRUE(FbxCharacter::FindLinkByName(pName, group, position)) << pName;
    return FbxCharacter::GroupMemberAt(group, position);
}

// ---- corpus

std::string LinkNodeName(const FbxCharacter& pCharacter, int pId) {
    // A link without a node gives an empty string, so two files that both leave a link unconnected
    // compare equal.
    const FbxNode* node = pCharacter.GetLinkNode(pId);
    return node ? node->GetName() : "";
}

// The ASCII twin rounds its numbers to a few digits.
void ExpectNear(const FbxVector4& pRead, const FbxVector4& pTwin, const std::string& pWhat) {
    // The tolerance is relative for large values and absolute for small ones: a twin value of 250
    // allows 0.0025, and one of 0.3 allows 0.00001. The lower bound of 1 keeps the tolerance from
    // shrinking to nothing around zero.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(pRead[i], pTwin[i], 1e-5 * std::max(1.0, std::fabs(pTwin[i]))) << pWhat << " " << i;
}

void ExpectSameLink(const FbxCharacterLink& pRead, const FbxCharacterLink& pTwin, const std::string& pName) {
    EXPECT_EQ(pRead.mTemplateName, pTwin.mTemplateName) << pName;
    ExpectNear(pRead.mOffsetT, pTwin.mOffsetT, pName + " translation");
    ExpectNear(pRead.mOffsetR, pTwin.mOffsetR, pName + " rotation");
    ExpectNear(pRead.mOffsetS, pTwin.mOffsetS, pName + " scaling");
    ExpectNear(pRead.mParentROffset, pTwin.mParentROffset, pName + " parent rotation");
    EXPECT_EQ(pRead.mHasRotSpace, pTwin.mHasRotSpace) << pName;
    // The flags have been compared just above, so a difference is already reported. Without a
    // rotation space in the twin there is nothing to hold the remaining fields against.
    if (!pTwin.mHasRotSpace) return;
    ExpectNear(pRead.mPreRotation, pTwin.mPreRotation, pName + " pre");
    ExpectNear(pRead.mPostRotation, pTwin.mPostRotation, pName + " post");
    EXPECT_EQ(pRead.mRotOrder, pTwin.mRotOrder) << pName;
    // Limits are compared exactly, unlike the vectors above, so a rounded limit in the twin would
    // fail here.
    EXPECT_TRUE(pRead.mRLimits == pTwin.mRLimits) << pName;
}

TEST(Fbx6CharacterRead, CorpusCharacterHoldsTheLinksOfItsFbx7Twin) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    readertest::KitSession session;
    FbxScene* six = Import(session, sharedinputs::CorpusFile("a_character_6100_binary.fbx"));
    FbxScene* seven = Import(session, sharedinputs::CorpusFile("a_character_7500_ascii.fbx"));
    ASSERT_EQ(six->GetSrcObjectCount<FbxCharacter>(), 1);
    ASSERT_EQ(seven->GetSrcObjectCount<FbxCharacter>(), 1);
    const FbxCharacter& read = *six->GetSrcObject<FbxCharacter>(0);
    const FbxCharacter& twin = *seven->GetSrcObject<FbxCharacter>(0);
    // Counts the links that have a node. Two characters that both lost their connections would
    // agree on every empty name, and only the bound after the loop tells that case from a real
    // match.
    int withNodes = 0;
    for (int id = 0; id < FbxCharacter::LinkCount(); ++id) {
        // Not each id in the range has a name. The nameless ones are passed over before the name
        // is used in messages and comparisons.
        if (!FbxCharacter::LinkName(id)) continue;
        const char* name = FbxCharacter::LinkName(id);
        ASSERT_NE(read.LinkAt(id), nullptr) << name;
        ExpectSameLink(*read.LinkAt(id), *twin.LinkAt(id), name);
        EXPECT_EQ(LinkNodeName(read, id), LinkNodeName(twin, id)) << name;
        if (read.GetLinkNode(id)) ++withNodes;
    }
    EXPECT_GT(withNodes, 20);
    EXPECT_EQ(read.Characterize.Get(), twin.Characterize.Get());
    EXPECT_EQ(read.LockXForm.Get(), twin.LockXForm.Get());
    EXPECT_EQ(read.LockPick.Get(), twin.LockPick.Get());
    // The limb roll modes, switches in both files, read alike.
    for (const char* name : FbxCharacter::kFlippedRollModes) {
        // The validity check comes before the value is read, so a mode missing from the FBX 6
        // character fails by name rather than comparing as some default.
        const FbxProperty mode = read.FindProperty(name);
        ASSERT_TRUE(mode.IsValid()) << name;
        EXPECT_EQ(mode.Get<FbxBool>(), twin.FindProperty(name).Get<FbxBool>()) << name;
    }
}

// Pose entries by node name.
std::map<std::string, FbxMatrix> BindPoseOf(FbxScene* pScene) {
    std::map<std::string, FbxMatrix> entries;
    for (int i = 0; i < pScene->GetPoseCount(); ++i) {
        FbxPose* pose = pScene->GetPose(i);
        // Other poses, such as rest poses, do not enter the map. The entries of several bind poses
        // are merged into one.
        if (!pose->IsBindPose()) continue;
        // An entry whose node is null is skipped, as it has no name to be filed under. emplace
        // keeps the first matrix for a name, so a second entry for a node of the same name changes
        // nothing.
        for (int k = 0; k < pose->GetCount(); ++k)
            if (pose->GetNode(k)) entries.emplace(pose->GetNode(k)->GetName(), pose->GetMatrix(k));
    }
    return entries;
}

void ExpectSameEntries(const std::map<std::string, FbxMatrix>& pRead, const std::map<std::string, FbxMatrix>& pExpected,
                       const std::string& pWhat) {
    // Equal sizes, together with each expected name being found below, prove that both maps hold
    // the same names; the loop alone would not notice extra entries in pRead. A fatal failure here
    // leaves this helper only, and the calling test carries on.
    ASSERT_EQ(pRead.size(), pExpected.size()) << pWhat;
    for (const auto& [name, matrix] : pExpected) {
        const auto found = pRead.find(name);
        // Must stop the helper, since the iterator is dereferenced in the loops below.
        ASSERT_NE(found, pRead.end()) << pWhat << " " << name;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(found->second.Get(r, c), matrix.Get(r, c), 1e-6 * std::max(1.0, std::fabs(matrix.Get(r, c))))
                    << pWhat << " " << name << " " << r << "," << c;
    }
}

TEST(Fbx6PoseRead, CorpusBindPosesEqualTheirFbx7Twins) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    // The two sausage spin files, ASCII and binary, share one FBX 7 twin, as do the two pivot
    // files, so both FBX 6 encodings are held to the same expected matrices.
    const std::pair<const char*, const char*> twins[] = {
        {"a_game_sausage_6100_ascii_deform.fbx", "a_game_sausage_7500_binary_deform.fbx"},
        {"a_game_sausage_6100_ascii_spin.fbx", "a_game_sausage_7500_ascii_spin.fbx"},
        {"a_game_sausage_6100_binary_spin.fbx", "a_game_sausage_7500_ascii_spin.fbx"},
        {"a_advanced_skinned_pivot_6100_ascii.fbx", "a_advanced_skinned_pivot_7700_binary.fbx"},
        {"a_advanced_skinned_pivot_6100_binary.fbx", "a_advanced_skinned_pivot_7700_binary.fbx"},
    };
    for (const auto& [six, seven] : twins) {
        readertest::KitSession session;
        const auto read = BindPoseOf(Import(session, sharedinputs::CorpusFile(six)));
        const auto twin = BindPoseOf(Import(session, sharedinputs::CorpusFile(seven)));
        // Guards against an empty comparison: if neither file gave a bind pose, the two empty maps
        // would count as equal.
        EXPECT_FALSE(twin.empty()) << seven;
        ExpectSameEntries(read, twin, six);
    }
}

// The bind-pose entries a file states, read through the container.
std::map<std::string, FbxMatrix> StatedBindPose(const std::filesystem::path& pPath) {
    std::map<std::string, FbxMatrix> entries;
    stated6::WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        // The container is a cursor: a field is found, its values are taken or its block entered,
        // and it is then closed. Leaving here gives an empty map, which the caller reports as a
        // failure.
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        while (c.FindField("Pose")) {
            // The first string of a "Pose" field is the object's name and is dropped; the second
            // is its type, which is compared on the next line. Both have to be taken in this
            // order, as each call moves on by one value.
            c.NextString();
            const bool bind = std::string(c.NextString()) == "BindPose";
            if (bind && c.EnterBlock()) {
                while (c.FindField("PoseNode")) {
                    if (c.EnterBlock()) {
                        // The prefix is cut off so that the key matches the plain node name used
                        // by BindPoseOf: "Model::A" is filed under "A".
                        const std::string name = stated6::AfterPrefix(c.ReadStringField("Node", ""));
                        FbxMatrix matrix;
                        if (c.FindField("Matrix")) {
                            int count = 0;
                            const double* values = c.NextDoubleArray(&count);
                            // The sixteen numbers may be stored as one array or as separate
                            // values. An array is used only when it holds at least sixteen, so the
                            // loop below cannot run past its end.
                            if (values && count >= 16) {
                                // Values are stored row by row: k = 12 gives row 3, column 0,
                                // which is the X translation.
                                for (int k = 0; k < 16; ++k) matrix.Set(k / 4, k % 4, values[k]);
                            } else {
                                for (int k = 0; k < 16; ++k) matrix.Set(k / 4, k % 4, c.NextDouble());
                            }
                            c.CloseField();
                        }
                        // Runs even when the block has no "Matrix" field; the name is then filed
                        // with the matrix as it was constructed. As in BindPoseOf, the first entry
                        // for a name wins, so duplicates are treated alike on both sides.
                        entries.emplace(name, matrix);
                        // Leaves the block only if it was entered, whereas the field is closed in
                        // either case. Unbalanced calls would leave the cursor at the wrong depth,
                        // and the search for the next "PoseNode" would look in the wrong place.
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
    });
    return entries;
}

TEST(Fbx6PoseRead, CorpusBindPosesAreWhatTheFilesState) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    for (const char* file : {"a_instanced_skin_6100_ascii.fbx", "a_instanced_skin_6100_binary.fbx",
                             "b_transformed_skin_6100_ascii.fbx", "s_sausage_wiggle_no_link_6100_ascii.fbx"}) {
        readertest::KitSession session;
        const auto path = sharedinputs::CorpusFile(file);
        // These expected values come straight from the container and not from an FBX 7 file, so
        // this test needs no twin. The stated side also keeps nodes that do not resolve, so equal
        // sizes show that each stated name found its node.
        const auto stated = StatedBindPose(path);
        EXPECT_FALSE(stated.empty()) << file;
        ExpectSameEntries(BindPoseOf(Import(session, path)), stated, file);
    }
    readertest::KitSession session;
    // The opposite case: a file from which no bind pose may appear, so the reader must not make
    // one up.
    FbxScene* scene = Import(session, sharedinputs::CorpusFile("s_sausage_wiggle_no_bind_6100_ascii.fbx"));
    EXPECT_TRUE(BindPoseOf(scene).empty());
}

// ---- poses

void PoseNode(FbxFieldContainer& c, const char* pNode, double pX, int pLocal = -1) {
    // Writes one pose entry. A negative pLocal leaves the "Local" field out altogether, which is a
    // different input from writing 0.
    readertest::StartBlockField(c, "PoseNode");
    c.WriteStringField("Node", pNode);
    // An identity matrix with pX at index 12, that is row 3, column 0. The tests tell entries
    // apart by reading back Get(3, 0).
    const double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, pX, 0, 0, 1};
    c.WriteDoublesField("Matrix", matrix, 16);
    if (pLocal >= 0) c.WriteIntField("Local", pLocal);
    readertest::EndBlockField(c);
}

TEST(Fbx6PoseRead, PoseNodesAreReadAsFarAsThereAreFields) {
    for (const auto& form : {fixture6::kBinary, fixture6::kAscii}) {
        readertest::KitSession session;
        FbxScene* scene = ImportWritten(
            session, "poses.fbx", form, {"Model", "Pose"},
            [](FbxFieldContainer& c) {
                fixture6::Model(c, "Model::A");
                fixture6::Model(c, "Model::B");
                // A count far beyond the fields there are.
                fixture6::Object(c, "Pose", "Pose::Bind", "BindPose", [](FbxFieldContainer& b) {
                    b.WriteStringField("Type", "BindPose");
                    // The largest 32-bit int, while only three entries follow. The reader has to
                    // stop when the fields run out, and a size computed from this count would
                    // overflow or exhaust memory.
                    b.WriteIntField("NbPoseNodes", 2147483647);
                    PoseNode(b, "Model::A", 1, 1);
                    // No model has this name. It stands between two valid entries to show that
                    // reading goes on after a node that is not found.
                    PoseNode(b, "Model::Nowhere", 5);
                    PoseNode(b, "Model::B", 2);
                });
                fixture6::Object(c, "Pose", "Pose::Rest", "RestPose", [](FbxFieldContainer& b) {
                    b.WriteStringField("Type", "RestPose");
                    // Here the count is too small instead: two entries follow, and only the first
                    // may be read.
                    b.WriteIntField("NbPoseNodes", 1);
                    PoseNode(b, "Model::A", 3, 1);
                    PoseNode(b, "Model::B", 4, 0);
                });
            },
            {{"OO", "Model::A", "Model::Scene"}, {"OO", "Model::B", "Model::Scene"}});
        ASSERT_EQ(scene->GetPoseCount(), 2);
        FbxPose* bind = scene->GetPose(0);
        FbxPose* rest = scene->GetPose(1);
        ASSERT_TRUE(bind->IsBindPose());
        ASSERT_TRUE(rest->IsRestPose());
        // The entry naming no node is passed over; "Local" means nothing
        // to a bind pose.
        ASSERT_EQ(bind->GetCount(), 2);
        // Three entries were written and two are left. The dropped one leaves no gap, so "B" moves
        // up to index 1 and brings its own matrix, with 2 and not 5 as the X translation.
        EXPECT_STREQ(bind->GetNode(0)->GetName(), "A");
        EXPECT_STREQ(bind->GetNode(1)->GetName(), "B");
        EXPECT_EQ(bind->GetMatrix(1).Get(3, 0), 2.0);
        EXPECT_FALSE(bind->IsLocalMatrix(0));
        // The count bounds the rest pose to its first entry.
        ASSERT_EQ(rest->GetCount(), 1);
        EXPECT_EQ(rest->GetMatrix(0).Get(3, 0), 3.0);
        EXPECT_TRUE(rest->IsLocalMatrix(0));
    }
}

// ---- characters

// A link block with a translation offset and, when given, the fields the
// caller adds.
void LinkBlock(FbxFieldContainer& c, const char* pField, const char* pName, double pX,
               const fixture6::Body& pMore = {}) {
    // Writes one link whose X translation serves as a marker, so a test can see which link of the
    // character received the block. A null pName writes no value on the field at all, while ""
    // writes an empty string, which is how the unnamed links are made.
    c.StartField(pField);
    if (pName) c.PutString(pName);
    c.StartBlock();
    c.WriteDoubleField("TOFFSETX", pX);
    if (pMore) pMore(c);
    c.FinishBlock();
    c.FinishField();
}

TEST(Fbx6CharacterRead, GroupsReadByPositionAndByNameWithTheShrinkingBound) {
    readertest::KitSession session;
    FbxScene* scene = ImportWritten(
        session, "character.fbx", fixture6::kAscii, {"Constraint"},
        [](FbxFieldContainer& c) {
            fixture6::Object(c, "Constraint", "Character::Hero", "Character", [](FbxFieldContainer& b) {
                b.WriteStringField("Type", "Character");
                // Both properties are set to 1 here, yet both are expected to be false after
                // reading, because their own fields are missing from the body. "LOCK_XFORM" shows
                // the other direction: the field alone turns the property on.
                fixture6::Properties(b, [](FbxFieldContainer& p) {
                    StartProperty(p, "Characterize", "bool", "");
                    p.PutInt(1);
                    p.FinishField();
                    StartProperty(p, "LockPick", "bool", "");
                    p.PutInt(1);
                    p.FinishField();
                });
                // No "CHARACTERIZE": the field's absence clears the property.
                b.WriteIntField("LOCK_XFORM", 1);
                // A group of one link is written as a block directly in the character, without a
                // "LINK" field inside and without a name on the field. The "NAME" field in the
                // block is what becomes the template name.
                LinkBlock(b, "REFERENCE", nullptr, 7, [](FbxFieldContainer& l) {
                    l.WriteStringField("NAME", "Floor Marker");
                    readertest::StartBlockField(l, "ROTATIONSPACE");
                    const double pre[] = {1, 2, 3};
                    l.WriteDoublesField("PRE", pre, 3);
                    l.WriteIntField("ORDER", 4);
                    // Each axis has its own switch. Only X minimum and Z maximum are written, so Y
                    // minimum must read as off. The 7 on the next line checks that a nonzero value
                    // other than 1 also counts as on.
                    l.WriteIntField("XMINENABLE", 1);
                    l.WriteIntField("ZMAXENABLE", 7);
                    l.WriteDoublesField("MIN", pre, 3);
                    readertest::EndBlockField(l);
                });
                // Sixteen unnamed links for a group of fifteen.
                readertest::StartBlockField(b, "BASE");
                // The markers run from 100 to 115. Position i receives 100 + i, so the last block,
                // with 115, has no position left in the group.
                for (int i = 0; i < 16; ++i) LinkBlock(b, "LINK", "", 100 + i);
                readertest::EndBlockField(b);
                readertest::StartBlockField(b, "SPINE");
                LinkBlock(b, "LINK", "Spine1", 201);
                // A name that is in no group. The block has to be consumed all the same, so that
                // the fields after it are read from the right place.
                LinkBlock(b, "LINK", "Nobody", 202);
                // Found in the base group: from here on only that group is
                // searched, so "Spine2" is not found.
                LinkBlock(b, "LINK", "Character::Hips", 203);
                // The name itself is valid and the block stands in its proper group, so only the
                // narrowed search can explain that its offset stays 0.
                LinkBlock(b, "LINK", "Spine2", 204);
                readertest::EndBlockField(b);
            });
        },
        {});
    ASSERT_EQ(scene->GetSrcObjectCount<FbxCharacter>(), 1);
    FbxCharacter& character = *scene->GetSrcObject<FbxCharacter>(0);
    EXPECT_FALSE(character.Characterize.Get());
    EXPECT_TRUE(character.LockXForm.Get());
    EXPECT_FALSE(character.LockPick.Get());

    const FbxCharacterLink& reference = *character.LinkAt(FbxCharacter::eReference);
    EXPECT_EQ(reference.mTemplateName, FbxString("Floor Marker"));
    // The block states only the X offset; Y and Z are left out and read as 0.
    EXPECT_EQ(reference.mOffsetT, FbxVector4(7, 0, 0));
    // A scaling offset the block leaves out is 1.
    EXPECT_EQ(reference.mOffsetS, FbxVector4(1, 1, 1));
    EXPECT_TRUE(reference.mHasRotSpace);
    EXPECT_EQ(reference.mPreRotation, FbxVector4(1, 2, 3));
    EXPECT_EQ(reference.mRotOrder, 4);
    EXPECT_TRUE(reference.mRLimits.GetMinActive(0));
    EXPECT_FALSE(reference.mRLimits.GetMinActive(1));
    EXPECT_TRUE(reference.mRLimits.GetMaxActive(2));
    // Without "MAX" the maximum takes what "MIN" read.
    EXPECT_EQ(reference.mRLimits.GetMin(), FbxDouble3(1, 2, 3));
    EXPECT_EQ(reference.mRLimits.GetMax(), FbxDouble3(1, 2, 3));

    for (int i = 0; i < FbxCharacter::GroupSize(FbxCharacter::eGroupBase); ++i) {
        const int id = FbxCharacter::GroupMemberAt(FbxCharacter::eGroupBase, i);
        // The hips are written twice: first by position with the other unnamed links, then by name
        // inside "SPINE". The later block wins, so 203 replaces the positional marker. The prefix
        // in "Character::Hips" does not hinder the match.
        const double expected = id == LinkId("Hips") ? 203 : 100 + i;
        EXPECT_EQ(character.LinkAt(id)->mOffsetT[0], expected) << FbxCharacter::LinkName(id);
        EXPECT_FALSE(character.LinkAt(id)->mHasRotSpace);
    }
    EXPECT_EQ(character.LinkAt(LinkId("Spine1"))->mOffsetT[0], 201);
    // Still 0 and not 204, which shows the effect of the narrowed search.
    EXPECT_EQ(character.LinkAt(LinkId("Spine2"))->mOffsetT[0], 0);
    // The sixteenth unnamed link went nowhere: nothing else moved.
    EXPECT_EQ(character.LinkAt(LinkId("LeftToeBase"))->mOffsetT[0], 0);
}

TEST(Fbx6CharacterRead, LinkTablesHoldTheLeafRollsNewestAndFloorContactsAsSingleLinks) {
    // The order and size of these tables are part of the file format as read here, since unnamed
    // links are matched by position. Inserting or moving a member would send the offsets of such
    // files to other links.
    EXPECT_EQ(FbxCharacter::GroupSize(FbxCharacter::eGroupRoll), 56);
    EXPECT_STREQ(FbxCharacter::GroupMemberName(FbxCharacter::eGroupRoll, 16), "LeafLeftUpLegRoll1");
    EXPECT_STREQ(FbxCharacter::GroupMemberName(FbxCharacter::eGroupRoll, 55), "LeafRightForeArmRoll5");
    // Checks both directions at once: positions 0 to 15 must not carry the leaf roll version, and
    // positions 16 to 55, forty members, must.
    for (int i = 0; i < FbxCharacter::GroupSize(FbxCharacter::eGroupRoll); ++i)
        EXPECT_EQ(FbxCharacter::GroupMemberVersion(FbxCharacter::eGroupRoll, i) == FbxCharacter::kLeafRollVersion,
                  i >= 16)
            << i;
    const std::pair<int, int> sizes[] = {{FbxCharacter::eGroupLeftHand, 30}, {FbxCharacter::eGroupRightFoot, 30},
                                         {FbxCharacter::eGroupGameModeParent, 12}, {FbxCharacter::eGroupFloorContact, 4}};
    for (const auto& [group, size] : sizes) EXPECT_EQ(FbxCharacter::GroupSize(group), size) << group;
    // The in-hand thumb comes halfway through the hand group, while the in-foot thumb opens the
    // foot group. Hands and feet are therefore not laid out alike, though both have 30 members.
    EXPECT_STREQ(FbxCharacter::GroupMemberName(FbxCharacter::eGroupLeftHand, 15), "LeftInHandThumb");
    EXPECT_STREQ(FbxCharacter::GroupMemberName(FbxCharacter::eGroupLeftFoot, 0), "LeftInFootThumb");
    // The expected order, feet before hands. The ids are compared and not the names, which ties
    // each position to its constant.
    const int contacts[] = {FbxCharacter::eLeftFloor, FbxCharacter::eRightFloor, FbxCharacter::eLeftHandFloor,
                            FbxCharacter::eRightHandFloor};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FbxCharacter::GroupMemberAt(FbxCharacter::eGroupFloorContact, i), contacts[i]);
}

TEST(Fbx6CharacterRead, MirrorPropertiesFollowTheLinkFields) {
    readertest::KitSession session;
    FbxScene* scene = ImportWritten(
        session, "mirrored.fbx", fixture6::kBinary, {"Constraint"},
        [](FbxFieldContainer& c) {
            fixture6::Object(c, "Constraint", "Character::Hero", "Character", [](FbxFieldContainer& b) {
                fixture6::Properties(b, [](FbxFieldContainer& p) {
                    // The property says 9, 9, 9 while the link block below says 5. The differing
                    // values show which of the two is kept.
                    StartProperty(p, "HipsOffsetT", "Vector3D", "U");
                    p.PutDouble(9), p.PutDouble(9), p.PutDouble(9);
                    p.FinishField();
                });
                readertest::StartBlockField(b, "BASE");
                LinkBlock(b, "LINK", "Hips", 5);
                readertest::EndBlockField(b);
            });
        },
        {});
    FbxCharacter& character = *scene->GetSrcObject<FbxCharacter>(0);
    const FbxProperty mirror = character.LinkProperty(LinkId("Hips"), FbxCharacter::eLinkOffsetT);
    ASSERT_TRUE(mirror.IsValid());
    // The link field wins in all three components: the 5 comes from the block, and the zeros stand
    // for the components it leaves out, so no 9 survives.
    EXPECT_EQ(mirror.Get<FbxDouble3>(), FbxDouble3(5, 0, 0));
    // The file has no such property for the rotation offset, and reading the link must not create
    // one.
    EXPECT_FALSE(character.LinkProperty(LinkId("Hips"), FbxCharacter::eLinkOffsetR).IsValid());
}

// ---- control set plugs and character poses

TEST(Fbx6CharacterRead, ControlSetPlugsAndEmptyCharacterPosesReadWithTheOptionsKept) {
    readertest::KitSession session;
    const char* const options[] = {"Import|AdvOptGrp|FileFormat|Fbx|Model", "Import|AdvOptGrp|FileFormat|Fbx|Animation",
                                   "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings"};
    // Set before the import so that the check afterwards means something: reading the scene nested
    // in a character pose must not leave these options changed for the caller.
    for (const char* option : options) session.Settings()->SetBoolProp(option, true);
    readertest::KitSession::Result result;
    FbxScene* scene = ImportWritten(
        session, "plugs.fbx", fixture6::kBinary, {"Pose", "ControlSetPlug"},
        [](FbxFieldContainer& c) {
            fixture6::Object(c, "Pose", "Pose::Stance", "CharacterPose", [](FbxFieldContainer& b) {
                // The nested scene holds a version and nothing else, so there are no definitions,
                // objects or connections to read from it.
                readertest::StartBlockField(b, "PoseScene");
                b.WriteIntField("FBXVersion", 5800);
                readertest::EndBlockField(b);
            });
            fixture6::Object(c, "ControlSetPlug", "ControlSetPlug::Plug", "ControlSetPlug", [](FbxFieldContainer& b) {
                b.WriteStringField("Type", "ControlSetPlug");
                fixture6::Properties(b, [](FbxFieldContainer& p) {
                    StartProperty(p, "Tag", "int", "U");
                    p.PutInt(12);
                    p.FinishField();
                });
            });
        },
        {}, &result);
    // A nested scene without models is an empty pose scene.
    ASSERT_EQ(scene->CharacterPoseCount(), 1);
    EXPECT_EQ(scene->CharacterPoseAt(0)->PoseScene()->GetRootNode()->GetChildCount(), 0);
    // An empty nested scene is valid input and must not leave an error in the status.
    EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
    // The fallback passed is false, so an option that had vanished would fail here just like one
    // that had been switched off.
    for (const char* option : options) EXPECT_TRUE(session.Settings()->GetBoolProp(option, false)) << option;
    ASSERT_EQ(scene->GetSrcObjectCount<FbxControlSetPlug>(), 1);
    const FbxProperty tag = scene->GetSrcObject<FbxControlSetPlug>(0)->FindProperty("Tag");
    ASSERT_TRUE(tag.IsValid());
    EXPECT_EQ(tag.Get<int>(), 12);
}

TEST(Fbx6CharacterRead, ACharacterPoseLeavesTheContainersLayoutFlagAsItWas) {
    const auto path = readertest::TempDir() / "stance.fbx";
    readertest::WriteFbx(path, fixture6::kBinary, [](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Pose"});
        readertest::StartBlockField(c, "Objects");
        fixture6::Object(c, "Pose", "Pose::Stance", "CharacterPose", [](FbxFieldContainer& b) {
            readertest::StartBlockField(b, "PoseScene");
            readertest::EndBlockField(b);
        });
        readertest::EndBlockField(c);
    });
    // Both starting values are tried, because a reader that simply reset the flag to a fixed value
    // would pass with one of them.
    for (const bool old : {false, true}) {
        readertest::KitSession session;
        FbxStatus containerStatus;
        // The test opens the container itself instead of going through the importer, so that the
        // flag can be set before reading and looked at afterwards.
        FbxFieldContainer c(&containerStatus, false);
        ASSERT_TRUE(c.OpenFile(path.string().c_str()));
        c.SetOldLayout(old);
        FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxStatus status;
        {
            // The reader is given the importer and the status, and is handed the container, so its
            // scope ends before the importer is destroyed and the container is closed.
            FbxReaderV6 reader(*session.Manager(), *importer, 0, status);
            reader.SetOptionSettings(session.Settings());
            EXPECT_TRUE(reader.ReadDocumentFrom(scene, &c)) << status.GetErrorString();
        }
        EXPECT_EQ(scene->CharacterPoseCount(), 1);
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
        EXPECT_EQ(c.IsOldLayout(), old);
        importer->Destroy();
        c.CloseFile();
    }
}

// ---- constraints

struct ParentCase {
    const char* mWhat;
    int mVersion;  // 0: no "Version"
    bool mOffset;
    FbxDouble3 mRotation, mTranslation;
};

TEST(Fbx6ConstraintRead, ParentOffsetsComeFromOffsetOnlyForVersion101) {
    // The value written to each of the three offset properties. Where it is still found after
    // reading, "Offset" was not applied; the values in "Offset" differ from it in each component.
    const FbxDouble3 block(4, 5, 6);
    const ParentCase cases[] = {
        {"version 101", 101, true, FbxDouble3(10, 20, 30), FbxDouble3(1, 2, 3)},
        {"version 101 without Offset", 101, false, block, block},
        {"version 100", 100, true, block, block},
        {"no version", 0, true, block, block},
    };
    for (const ParentCase& test : cases) {
        readertest::KitSession session;
        FbxScene* scene = ImportWritten(
            session, "parent.fbx", fixture6::kAscii, {"Model", "Constraint"},
            [&](FbxFieldContainer& c) {
                fixture6::Model(c, "Model::Cube");
                fixture6::Object(c, "Constraint", "Constraint::Tie", "Parent-Child", [&](FbxFieldContainer& b) {
                    b.WriteStringField("Type", "Parent-Child");
                    fixture6::Properties(b, [&](FbxFieldContainer& p) {
                        // The first name holds the suffix in its middle and
                        // is no offset.
                        for (const char* name : {"Cube.Offset R.Offset R", "Cube.Offset R", "Cube.Offset T"}) {
                            StartProperty(p, name, "Vector3D", "AU");
                            p.PutDouble(block[0]), p.PutDouble(block[1]), p.PutDouble(block[2]);
                            p.FinishField();
                        }
                    });
                    // A version of 0 writes no field at all, which tests the missing field and not
                    // a field that holds 0.
                    if (test.mVersion) b.WriteIntField("Version", test.mVersion);
                    if (test.mOffset) {
                        // Rotation comes first and translation second: 10, 20, 30 belong to
                        // "Offset R" and 1, 2, 3 to "Offset T". The last three numbers are written
                        // but not checked.
                        const double offset[] = {10, 20, 30, 1, 2, 3, 0, 0, 0};
                        b.WriteDoublesField("Offset", offset, 9);
                    }
                });
            },
            {{"OO", "Model::Cube", "Model::Scene"}});
        ASSERT_EQ(scene->GetSrcObjectCount<FbxConstraintParent>(), 1) << test.mWhat;
        FbxConstraintParent* parent = scene->GetSrcObject<FbxConstraintParent>(0);
        EXPECT_EQ(parent->FindProperty("Cube.Offset R").Get<FbxDouble3>(), test.mRotation) << test.mWhat;
        EXPECT_EQ(parent->FindProperty("Cube.Offset T").Get<FbxDouble3>(), test.mTranslation) << test.mWhat;
        // Holds in all four cases. With version 101 it would read 10, 20, 30 if the reader
        // searched for the suffix anywhere in the name.
        EXPECT_EQ(parent->FindProperty("Cube.Offset R.Offset R").Get<FbxDouble3>(), block) << test.mWhat;
    }
}

TEST(Fbx6ConstraintRead, ConstraintsStayOutWhenTheOptionIsOff) {
    for (bool on : {true, false}) {
        readertest::KitSession session;
        // Set explicitly in both passes, so the test does not depend on the default of the option.
        session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Constraint", on);
        FbxScene* scene = ImportWritten(
            session, "kinds.fbx", fixture6::kBinary, {"Constraint"},
            [](FbxFieldContainer& c) {
                fixture6::Object(c, "Constraint", "Constraint::Aim", "Aim");
                // The type string picks the class: this one has to become an
                // FbxConstraintPosition.
                fixture6::Object(c, "Constraint", "Constraint::Follow", "Position From Positions");
                fixture6::Object(c, "Constraint", "Character::Hero", "Character");
            },
            {});
        EXPECT_EQ(scene->GetSrcObjectCount<FbxConstraintAim>(), on ? 1 : 0);
        EXPECT_EQ(scene->GetSrcObjectCount<FbxConstraintPosition>(), on ? 1 : 0);
        // The character is stored under the same "Constraint" field as the other two objects, yet
        // it is read in both passes, so the option must be applied by kind and not to the field as
        // a whole.
        EXPECT_EQ(scene->GetSrcObjectCount<FbxCharacter>(), 1);
    }
}

// ---- weighted maps

TEST(Fbx6WeightedMapRead, IndexMappingFillsTheTableAndHostileEntriesAreDropped) {
    for (const auto& form : {fixture6::kBinary, fixture6::kAscii}) {
        readertest::KitSession session;
        FbxScene* scene = ImportWritten(
            session, "map.fbx", form, {"GeometryWeightedMap"},
            [](FbxFieldContainer& c) {
                fixture6::Object(c, "GeometryWeightedMap", "GeometryWeightedMap::Map", "GeometryWeightedMap",
                                 [](FbxFieldContainer& b) {
                                     b.WriteIntField("Version", 100);
                                     // A count close to the limit of int with only three mappings
                                     // in the file. It has to be kept as stated without needing
                                     // storage for that many sources.
                                     b.WriteIntField("SourceCount", 2000000000);
                                     b.WriteIntField("DestinationCount", 4);
                                     // Writes one field as the source index, the number of
                                     // relations, and then pairs of destination index and weight.
                                     auto mapping = [&](std::vector<double> pValues, int pIntegers) {
                                         b.StartField("IndexMapping");
                                         for (size_t i = 0; i < pValues.size(); ++i) {
                                             // The first pIntegers values are integers, and so is
                                             // each even position after them. For {1, 2, 0, 0.5,
                                             // 3, 0.25} with 2, positions 0, 1, 2 and 4 are
                                             // written as integers, and 3 and 5 as doubles.
                                             const bool integer = int(i) < pIntegers || (i % 2 == 0);
                                             if (integer) b.PutInt(int(pValues[i]));
                                             else b.PutDouble(pValues[i]);
                                         }
                                         b.FinishField();
                                     };
                                     mapping({1, 2, 0, 0.5, 3, 0.25}, 2);
                                     // A relation count beyond the values,
                                     // and a destination outside its side.
                                     mapping({7, 2147483647, 2, 0.75, 9, 0.5}, 2);
                                     // A negative source index with an otherwise valid relation.
                                     // It must be dropped before it is used as an index.
                                     mapping({-1, 1, 0, 1.0}, 2);
                                 });
            },
            {});
        ASSERT_EQ(scene->GetSrcObjectCount<FbxGeometryWeightedMap>(), 1);
        const FbxIndexWeightTable* table = scene->GetSrcObject<FbxGeometryWeightedMap>(0)->MappingTable();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->ElementCount(FbxIndexWeightTable::eSource), 2000000000);
        EXPECT_EQ(table->ElementCount(FbxIndexWeightTable::eDestination), 4);
        // No mapping names source 0. A count of 0 also shows that the relation of source -1 was
        // not moved here.
        EXPECT_EQ(table->RelationCount(0), 0);
        ASSERT_EQ(table->RelationCount(1), 2);
        EXPECT_EQ(*table->RelationAt(1, 0), (FbxIndexWeightTable::Relation{0, 0.5}));
        EXPECT_EQ(*table->RelationAt(1, 1), (FbxIndexWeightTable::Relation{3, 0.25}));
        // The pair (2, 0.75) is kept. Destination 9 is dropped, since with four destinations the
        // indices run from 0 to 3, and the reading ends with the values and not with the stated
        // relation count.
        ASSERT_EQ(table->RelationCount(7), 1);
        EXPECT_EQ(*table->RelationAt(7, 0), (FbxIndexWeightTable::Relation{2, 0.75}));
    }
}

}  // namespace

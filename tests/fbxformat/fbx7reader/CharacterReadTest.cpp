// Characters, character poses and display layers of FBX 7 files: links
// found by their names with the offsets and nodes the file states (read
// through the container), and hand-written records for the cases files
// rarely show.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "StatedAnimation.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/scene/FbxDisplayLayer.h"
#include "kit/scene/FbxNode.h"

namespace {

using namespace stated;

// The same file is read twice and the two results are compared. ReadStatedCharacters walks the
// records through the field container and collects names, offsets and connections, while the
// import builds FbxCharacter objects that the first test compares with them link by link. For the
// rarer cases WriteCharacterFile composes a file from Definitions, CharacterBody and Link, and
// ExpectHandWrittenBody checks the outcome, both for the scene's character and for the one inside
// the pose. CharacterBody and ExpectHandWrittenBody hold the same numbers and must change
// together. The last test compares the member counts of display layers with the file's connections
// in the same way.
struct StatedLink {
    std::string mGroupField, mName;
    std::map<std::string, double> mFields;  // "TOFFSETX" -> value
};

// The links stand in the order of the group list in ReadStatedCharacters. The node map is keyed by
// the property name of the connection, which is the link's name with "Link" appended.
struct StatedCharacter {
    std::string mName;
    std::vector<StatedLink> mLinks;
    std::map<std::string, std::string> mLinkNodes;  // "HipsLink" -> model name
};

// Connections name objects by id alone, so the models and characters are collected from "Objects"
// first and the links are joined to their models in a second step. The characters come back in the
// order of their records, which the corpus test relies on when it pairs them with the scene's
// characters by index.
std::vector<StatedCharacter> ReadStatedCharacters(const std::filesystem::path& pPath) {
    std::vector<StatedCharacter> characters;
    std::map<int64_t, std::string> models;
    std::map<int64_t, size_t> characterIds;
    WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (c.FindField("Objects") && c.EnterBlock()) {
            while (c.FindField("Model")) {
                const int64_t id = c.NextLong();
                models[id] = After(c.NextString());
                c.CloseField();
            }
            // The search for models has run to the end of the block. Without the rewind,
            // constraints that stand before the last model would be missed.
            c.RewindBlock();
            while (c.FindField("Constraint")) {
                const int64_t id = c.NextLong();
                const std::string name = After(c.NextString());
                // Other kinds of constraint share this record name, and the third value tells them
                // apart. For those the block is not entered, because the condition stops at the
                // name, so closing the field is enough.
                if (std::string(c.NextString()) != "Character" || !c.EnterBlock()) {
                    c.CloseField();
                    continue;
                }
                StatedCharacter character;
                character.mName = name;
                for (const char* group : {"BASE", "AUXILIARY", "SPINE", "NECK", "ROLL", "SPECIAL", "LEFTHAND",
                                          "RIGHTHAND", "LEFTFOOT", "RIGHTFOOT", "PROPS"}) {
                    if (!c.FindField(group)) continue;
                    // A block is left only if it was entered, but the field is closed in either
                    // case. The same pairing holds for the links inside, and a missed step would
                    // leave the next search at the wrong level.
                    if (c.EnterBlock()) {
                        while (c.FindField("LINK")) {
                            StatedLink link;
                            link.mGroupField = group;
                            link.mName = c.NextString();
                            if (c.EnterBlock()) {
                                // The fields are walked by index rather than asked for by name, so
                                // that the map holds just the offsets the record states. The
                                // comparison can then tell an offset left out from one that is
                                // stated as 0.
                                for (int f = 0; f < c.GetFieldCount(); ++f) {
                                    const std::string field = c.GetFieldName(f);
                                    if (field.find("OFFSET") == std::string::npos) continue;
                                    link.mFields[field] = c.ReadDoubleField(field.c_str(), 0);
                                }
                                c.ExitBlock();
                            }
                            character.mLinks.push_back(link);
                            c.CloseField();
                        }
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
                c.ExitBlock();
                // The index is taken before the character is appended, so it is the place the
                // character is about to get: 0 for the first one.
                characterIds[id] = characters.size();
                characters.push_back(character);
                c.CloseField();
            }
            c.ExitBlock();
            c.CloseField();
        }
        // Back to the top level's start, so that "Connections" is found wherever it stands
        // relative to "Objects".
        c.RewindBlock();
        if (c.FindField("Connections") && c.EnterBlock()) {
            while (c.FindField("C")) {
                const std::string kind = c.NextString();
                // The two initialisers run from left to right, so the source id is read before the
                // destination id, as the record stores them.
                const int64_t source = c.NextLong(), destination = c.NextLong();
                // An "OP" connection ties an object to a property of another object. Here the
                // source must be a model and the destination a character, and the value after the
                // two ids names the property, such as "HipsLink". Connections of other objects are
                // passed over.
                if (kind == "OP" && characterIds.count(destination) && models.count(source))
                    characters[characterIds[destination]].mLinkNodes[c.NextString()] = models[source];
                c.CloseField();
            }
            c.ExitBlock();
            c.CloseField();
        }
    });
    return characters;
}

TEST(CharacterRead, CorpusLinksHoldTheirOffsetsAndNodes) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    int links = 0, nodes = 0;
    for (const char* file : {"a_character_7500_ascii.fbx", "a_human_ik_7400_ascii.fbx"}) {
        const auto path = std::filesystem::path(VANTREL_CORPUS_DIR) / file;
        const auto stated = ReadStatedCharacters(path);
        ASSERT_FALSE(stated.empty()) << file;
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << file;
        EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
        // The loop below uses the index of a stated character for the scene's list too, so the
        // counts must agree before it starts.
        ASSERT_EQ(scene->GetSrcObjectCount<FbxCharacter>(), static_cast<int>(stated.size())) << file;
        for (size_t i = 0; i < stated.size(); ++i) {
            FbxCharacter* character = scene->GetSrcObject<FbxCharacter>(static_cast<int>(i));
            EXPECT_EQ(std::string(character->GetName()), stated[i].mName);
            for (const StatedLink& want : stated[i].mLinks) {
                // A name leads to its link in two steps: the name gives a group and a position in
                // it, and these two give the id by which the character holds the link.
                int group = 0, position = 0;
                ASSERT_TRUE(FbxCharacter::FindLinkByName(want.mName.c_str(), group, position)) << want.mName;
                const int id = FbxCharacter::GroupMemberAt(group, position);
                const FbxCharacterLink* link = character->LinkAt(id);
                ASSERT_NE(link, nullptr) << want.mName;
                const std::pair<const char*, const FbxVector4*> offsets[] = {
                    {"TOFFSET", &link->mOffsetT}, {"ROFFSET", &link->mOffsetR}, {"SOFFSET", &link->mOffsetS},
                    {"PARENTROFFSET", &link->mParentROffset}};
                for (const auto& [stem, vector] : offsets)
                    for (int axis = 0; axis < 3; ++axis) {
                        // The stem and the axis letter make the field's name: "TOFFSET" with axis
                        // 0 is "TOFFSETX", and "PARENTROFFSET" with axis 2 is "PARENTROFFSETZ".
                        const std::string field = std::string(stem) + "XYZ"[axis];
                        const auto found = want.mFields.find(field);
                        // An offset the file leaves out is not compared here. The defaults are
                        // checked on the hand-written character instead.
                        if (found == want.mFields.end()) continue;
                        // The values are compared exactly, so an import that rounds an offset on
                        // its way fails here.
                        EXPECT_EQ((*vector)[axis], found->second) << want.mName << " " << field;
                    }
                ++links;
                // A link without a connected model is usual and ends its round here, after it was
                // counted as a link but before it counts as a node.
                const auto node = stated[i].mLinkNodes.find(want.mName + "Link");
                if (node == stated[i].mLinkNodes.end()) continue;
                ASSERT_NE(character->GetLinkNode(id), nullptr) << want.mName;
                EXPECT_EQ(std::string(character->GetLinkNode(id)->GetName()), node->second) << want.mName;
                ++nodes;
            }
        }
    }
    // These floors keep the test from passing on files in which the walk above found little or
    // nothing to compare.
    EXPECT_GT(links, 100);
    EXPECT_GT(nodes, 100);
}

// ---- hand-written records

void Link(FbxFieldContainer& c, const char* pName, const std::vector<std::pair<const char*, double>>& pFields,
          bool pRotationSpace = false, const std::vector<std::pair<const char*, double>>& pSpace = {}) {
    c.StartField("LINK");
    c.PutString(pName);
    c.StartBlock();
    // Only the fields in the list are written. Whatever a caller leaves out has to come from the
    // defaults of the import.
    for (const auto& [field, value] : pFields) c.WriteDoubleField(field, value);
    if (pRotationSpace) {
        readertest::StartBlockField(c, "ROTATIONSPACE");
        for (const auto& [field, value] : pSpace) {
            // The space list carries one number per field. A limit is a vector in the file, so its
            // number is written for all three axes: {"MIN", -45} becomes -45, -45, -45. Other
            // fields, such as "XMINENABLE", are written as integers.
            if (std::string(field) == "MIN" || std::string(field) == "MAX") {
                const double v[] = {value, value, value};
                c.WriteDoublesField(field, v, 3);
            } else {
                c.WriteIntField(field, static_cast<int>(value));
            }
        }
        readertest::EndBlockField(c);
    }
    c.FinishBlock();
    c.FinishField();
}

// Writes one "ObjectType" record with a count of 1 for each name, which fits a file that holds a
// single object of each type.
void Definitions(FbxFieldContainer& c, std::initializer_list<const char*> pTypes) {
    readertest::StartBlockField(c, "Definitions");
    c.WriteIntField("Version", 100);
    for (const char* type : pTypes) {
        c.StartField("ObjectType");
        c.PutString(type);
        c.StartBlock();
        c.WriteIntField("Count", 1);
        c.FinishBlock();
        c.FinishField();
    }
    readertest::EndBlockField(c);
}

// The body is written under the "Constraint" record and, from version 7300, once more inside the
// pose's scene. Both places must yield the same character, which is why one function writes it and
// one function checks it.
void CharacterBody(FbxFieldContainer& c) {
    c.WriteIntField("Version", 201650);
    // Just this one lock is written. The check expects it to be set and LockPick, which has no
    // field here, to be off.
    c.WriteBoolField("LOCK_XFORM", true);
    // The reference carries its offsets directly in its block, without a "LINK" record around
    // them.
    readertest::StartBlockField(c, "REFERENCE");
    c.WriteDoubleField("TOFFSETY", 2.5);
    readertest::EndBlockField(c);
    readertest::StartBlockField(c, "BASE");
    // "Spine1" belongs to a later group: not found from here.
    Link(c, "Hips", {{"TOFFSETX", 1}, {"ROFFSETZ", 30}});
    Link(c, "Spine1", {{"TOFFSETX", 99}});
    // Only the minimum is given and only its X axis is enabled, so the check can see that neither
    // the maximum nor its flag is touched.
    Link(c, "LeftUpLeg", {{"SOFFSETY", 2}}, true, {{"XMINENABLE", 1}, {"MIN", -45}});
    readertest::EndBlockField(c);
    readertest::StartBlockField(c, "SPINE");
    // This is the "Spine1" that counts: the check expects 7, and not the 99 written under "BASE".
    Link(c, "Spine1", {{"TOFFSETX", 7}});
    readertest::EndBlockField(c);
    readertest::StartBlockField(c, "LEFTHAND");
    // Unnamed first link: by position, even where later ones carry names.
    Link(c, "", {{"TOFFSETX", 11}});
    // A right-hand name inside the left-hand group, after an unnamed link. The 12 is expected at
    // position 1 of the left hand, while the right thumb keeps its zero offset.
    Link(c, "RightHandThumb1", {{"TOFFSETX", 12}});
    readertest::EndBlockField(c);
}

// Writes a text file with one character and, on request, one character pose. The version decides
// the pose's layout: from 7300 on the nodes are listed as "PoseNode" records, below that the pose
// holds a nested scene.
void WriteCharacterFile(const std::filesystem::path& pPath, int pVersion, bool pWithPose) {
    readertest::FileForm form;
    form.mBinary = false;
    form.mVersion = pVersion;
    readertest::WriteFbx(pPath, form, [&](FbxFieldContainer& c) {
        Definitions(c, {"Constraint", "Pose"});
        readertest::StartBlockField(c, "Objects");
        c.StartField("Constraint");
        c.PutLong(30);
        c.PutString("Constraint::Hero");
        c.PutString("Character");
        c.StartBlock();
        CharacterBody(c);
        c.FinishBlock();
        c.FinishField();
        if (pWithPose) {
            c.StartField("Pose");
            c.PutLong(40);
            c.PutString("Pose::Stance");
            c.PutString("CharacterPose");
            c.StartBlock();
            readertest::StartBlockField(c, "PoseScene");
            if (pVersion >= 7300) {
                c.WriteIntField("NbPoseNodes", 4);
                // Pairs of a node's name and its parent's name, in file order. They cover a
                // repeated name, a node named as its own parent and a parent that comes later. The
                // expected tree is RootNode, Hips, Hips, Later, with Leg standing alone.
                const char* const nodes[][2] = {{"Hips", "RootNode"}, {"Hips", "Hips"}, {"Leg", "Later"}, {"Later", "Hips"}};
                for (const auto& node : nodes) {
                    readertest::StartBlockField(c, "PoseNode");
                    c.WriteStringField("Node", node[0]);
                    c.WriteStringField("Parent", node[1]);
                    for (const char* name : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"}) {
                        // The rotation gets other flag letters than the translation and scaling,
                        // so that the test can see each property keep its own flags.
                        const bool rotation = std::string(name) == "Lcl Rotation";
                        readertest::StartP(c, name, "Lcl Translation", "", rotation ? "A+H" : "A");
                        for (double v : {1.0, 2.0, 3.0}) c.PutDouble(v);
                        c.FinishField();
                    }
                    readertest::EndBlockField(c);
                }
                CharacterBody(c);
            } else {
                // A nested scene of an older layout.
                c.WriteIntField("FBXVersion", 5800);
            }
            readertest::EndBlockField(c);
            c.FinishBlock();
            c.FinishField();
        }
        readertest::EndBlockField(c);
    });
}

void ExpectHandWrittenBody(FbxCharacter& pCharacter) {
    EXPECT_EQ(pCharacter.GetVersionNumber(), 201650);
    EXPECT_TRUE(pCharacter.LockXForm.Get());
    EXPECT_FALSE(pCharacter.LockPick.Get());
    EXPECT_EQ(pCharacter.LinkAt(FbxCharacter::eReference)->mOffsetT, FbxVector4(0, 2.5, 0));
    // An unknown name is reported but does not stop the function: group and position then keep
    // their value 0 unless the search changed them, and later failures may speak of the wrong
    // link.
    auto link = [&](const char* pName) {
        int group = 0, position = 0;
        EXPECT_TRUE(FbxCharacter::FindLinkByName(pName, group, position)) << pName;
        return pCharacter.LinkAt(FbxCharacter::GroupMemberAt(group, position));
    };
    EXPECT_EQ(link("Hips")->mOffsetT, FbxVector4(1, 0, 0));
    EXPECT_EQ(link("Hips")->mOffsetR, FbxVector4(0, 0, 30));
    // A scaling offset the record leaves out is 1, a translation one 0.
    EXPECT_EQ(link("Hips")->mOffsetS, FbxVector4(1, 1, 1));
    EXPECT_EQ(link("Spine1")->mOffsetT, FbxVector4(7, 0, 0));
    const FbxCharacterLink* leg = link("LeftUpLeg");
    EXPECT_EQ(leg->mOffsetS, FbxVector4(1, 2, 1));
    // The presence of a "ROTATIONSPACE" block sets this flag. "Hips" is written without one and
    // serves as the counterpart below.
    EXPECT_TRUE(leg->mHasRotSpace);
    EXPECT_TRUE(leg->mRLimits.GetMinXActive());
    EXPECT_FALSE(leg->mRLimits.GetMaxXActive());
    EXPECT_EQ(leg->mRLimits.GetMin(), FbxDouble3(-45, -45, -45));
    // A minimum alone leaves the maximum alone.
    EXPECT_EQ(leg->mRLimits.GetMax(), FbxDouble3(0, 0, 0));
    EXPECT_FALSE(link("Hips")->mHasRotSpace);
    // The unnamed link can't be looked up by name, so the left-hand links are reached by group and
    // position.
    const int first = FbxCharacter::GroupMemberAt(FbxCharacter::eGroupLeftHand, 0);
    const int second = FbxCharacter::GroupMemberAt(FbxCharacter::eGroupLeftHand, 1);
    EXPECT_EQ(pCharacter.LinkAt(first)->mOffsetT, FbxVector4(11, 0, 0));
    EXPECT_EQ(pCharacter.LinkAt(second)->mOffsetT, FbxVector4(12, 0, 0));
    EXPECT_EQ(link("RightHandThumb1")->mOffsetT, FbxVector4(0, 0, 0));
}

// Versions 7300 and 7700 take the layout with pose nodes, and 7200 the nested scene. The flag of
// each case must agree with the version limit in WriteCharacterFile, since it selects the
// expectations while the version selects what is written.
TEST(CharacterRead, HandWrittenCharacterAndPoses) {
    struct Case {
        int mVersion;
        bool mPoseNodes;
    };
    for (const Case& form : {Case{7300, true}, Case{7700, true}, Case{7200, false}}) {
        SCOPED_TRACE(form.mVersion);
        const auto path = readertest::TempDir() / "character.fbx";
        WriteCharacterFile(path, form.mVersion, true);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_EQ(scene->GetSrcObjectCount<FbxCharacter>(), 1);
        ExpectHandWrittenBody(*scene->GetSrcObject<FbxCharacter>(0));
        ASSERT_EQ(scene->CharacterPoseCount(), 1);
        FbxCharacterPose* pose = scene->CharacterPoseAt(0);
        FbxScene* poseScene = pose->PoseScene();
        if (!form.mPoseNodes) {
            // Older files nest the pose's scene as an FBX 5 document: one
            // without models is an empty scene.
            EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
            EXPECT_EQ(poseScene->GetRootNode()->GetChildCount(), 0);
            continue;
        }
        EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
        // Five nodes are the root and the four "PoseNode" records. Leg is among them, although it
        // has no parent.
        ASSERT_EQ(poseScene->GetNodeCount(), 5);
        FbxNode* root = poseScene->GetRootNode();
        // Only the first "Hips" names "RootNode" as its parent. Leg must not be put under the root
        // in place of the parent it lacks.
        ASSERT_EQ(root->GetChildCount(), 1);
        FbxNode* hips = root->GetChild(0);
        EXPECT_STREQ(hips->GetName(), "Hips");
        // The second "Hips" hangs under the first, never under itself, and
        // takes "Later", whose parent is the most recent "Hips" before it.
        ASSERT_EQ(hips->GetChildCount(), 1);
        FbxNode* inner = hips->GetChild(0);
        EXPECT_STREQ(inner->GetName(), "Hips");
        ASSERT_EQ(inner->GetChildCount(), 1);
        EXPECT_STREQ(inner->GetChild(0)->GetName(), "Later");
        // "Leg" names a parent that comes later: it stays without one.
        FbxNode* leg = nullptr;
        // Leg can't be reached by walking down from the root, so it is looked for in the scene's
        // list of nodes.
        for (int i = 0; i < poseScene->GetNodeCount(); ++i)
            if (std::string(poseScene->GetNode(i)->GetName()) == "Leg") leg = poseScene->GetNode(i);
        ASSERT_NE(leg, nullptr);
        EXPECT_EQ(leg->GetParent(), nullptr);
        EXPECT_EQ(hips->LclTranslation.Get(), FbxDouble3(1, 2, 3));
        EXPECT_EQ(hips->LclScaling.Get(), FbxDouble3(1, 2, 3));
        // The record's flag letters, each for its own flag.
        EXPECT_TRUE(hips->LclRotation.GetFlag(FbxPropertyFlags::eHidden));
        EXPECT_TRUE(hips->LclRotation.GetFlag(FbxPropertyFlags::eAnimated));
        EXPECT_FALSE(hips->LclTranslation.GetFlag(FbxPropertyFlags::eHidden));
        EXPECT_FALSE(hips->LclTranslation.GetFlag(FbxPropertyFlags::eAnimated));
        EXPECT_FALSE(hips->LclTranslation.GetFlag(FbxPropertyFlags::eUserDefined));
        // Translation was written with "A" and rotation with "A+H": "A" alone makes a property
        // animatable, the plus marks it as animated and "H" as hidden.
        EXPECT_TRUE(hips->LclTranslation.GetFlag(FbxPropertyFlags::eAnimatable));
        ASSERT_NE(pose->FirstCharacter(), nullptr);
        ExpectHandWrittenBody(*pose->FirstCharacter());
    }
}

}  // namespace

namespace {

// Display layers: the corpus file's layers with as many members as its
// connections give them.
TEST(CollectionRead, DisplayLayersHoldTheirMembers) {
    const auto path = std::filesystem::path(VANTREL_CORPUS_DIR) / "a_slime_7500_binary.fbx";
    std::map<int64_t, std::string> layers;
    // The counts are kept by layer name, because the imported layers are matched by name below.
    // This needs layers with different names, as the members of two layers of one name would be
    // added up.
    std::map<std::string, int> members;
    WithOpenFbx7(path, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (c.FindField("Objects") && c.EnterBlock()) {
            while (c.FindField("CollectionExclusive")) {
                const int64_t id = c.NextLong();
                const std::string name = After(c.NextString());
                // The record name alone does not make a display layer. The third value decides,
                // and other collections are left out of the map.
                if (std::string(c.NextString()) == "DisplayLayer") layers[id] = name;
                c.CloseField();
            }
            c.ExitBlock();
            c.CloseField();
        }
        c.RewindBlock();
        if (c.FindField("Connections") && c.EnterBlock()) {
            while (c.FindField("C")) {
                const std::string kind = c.NextString();
                // The source id is not needed but has to be read, since the next value is the
                // destination.
                c.NextLong();
                const int64_t destination = c.NextLong();
                if (kind == "OO" && layers.count(destination)) ++members[layers[destination]];
                c.CloseField();
            }
            c.ExitBlock();
            c.CloseField();
        }
    });
    // Without this, a file in which no layer was found would pass with zero compared to zero.
    ASSERT_FALSE(layers.empty());
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    ASSERT_EQ(scene->GetSrcObjectCount<FbxDisplayLayer>(), static_cast<int>(layers.size()));
    for (int i = 0; i < scene->GetSrcObjectCount<FbxDisplayLayer>(); ++i) {
        FbxDisplayLayer* layer = scene->GetSrcObject<FbxDisplayLayer>(i);
        // A layer without any connection has no entry yet, and the lookup then creates one with
        // the count 0, which is the right expectation.
        EXPECT_EQ(layer->GetMemberCount(), members[layer->GetName()]) << layer->GetName();
    }
}

}  // namespace

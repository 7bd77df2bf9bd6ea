// Characters, character poses, control set plugs, constraints and display
// layers through our writer and back through our reader, in every FBX 7
// version and form.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "ReaderTestSupport.h"
#include "WrittenRecords.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxDisplayLayer.h"
#include "kit/scene/FbxNode.h"

namespace {

namespace fs = std::filesystem;

// One export case. mVersionName is what the exporter gets and mVersion is what the test branches
// on, so the two must name the same version. mName ends up in a file name and in the test name, so
// it must be unique and hold only letters, digits or underscores.
struct Target {
    const char* mName;
    const char* mVersionName;
    bool mAscii;
    int mVersion;
};

// The entries lie on both sides of the test's branches: 7100 and 7200 take the older layout for
// characters and poses, 7300 and up the newer one.
const Target kTargets[] = {
    {"binary7100", "FBX201100", false, 7100}, {"ascii7200", "FBX201200", true, 7200},
    {"binary7300", "FBX201300", false, 7300}, {"ascii7300", "FBX201300", true, 7300},
    {"binary7400", "FBX201400", false, 7400}, {"ascii7500", "FBX201600", true, 7500},
    {"binary7700", "FBX202000", false, 7700}, {"ascii7700", "FBX202000", true, 7700},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Target's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Target& pTarget, std::ostream* pOut) { *pOut << pTarget.mName; }

// Turns a link name into its id by way of group and position, or gives -1 for a name that isn't
// found. FillCharacter dereferences the link it gets for the id, so it may pass known names only.
int LinkId(const char* pName) {
    int group = 0, position = 0;
    return FbxCharacter::FindLinkByName(pName, group, position) ? FbxCharacter::GroupMemberAt(group, position) : -1;
}

// Serves the scene's characters and the pose's character alike. Nodes are looked up by name below
// pScene's root, so they must already be parented there when this is called.
void FillCharacter(FbxCharacter& pCharacter, FbxScene* pScene, int pVersion) {
    pCharacter.SetVersionNumber(pVersion);
    pCharacter.LockXForm.Set(true);
    pCharacter.LockPick.Set(true);
    const char* const linked[] = {"Hips", "LeftUpLeg", "Spine1"};
    for (int i = 0; i < 3; ++i) {
        FbxNode* node = pScene->GetRootNode()->FindChild(linked[i], true);
        // A missing node leaves the link unbound, but its offsets are still filled in below.
        if (node) pCharacter.SetLinkNode(LinkId(linked[i]), node);
        FbxCharacterLink* link = pCharacter.LinkAt(LinkId(linked[i]));
        // The values depend on the index so that links swapped on the way show up: Spine1, with i
        // = 2, gets the translation (2, 21, -2), the rotation (0, 90, 2) and the scale (1, 3, 1).
        link->mOffsetT = FbxVector4(i, 10.5 * i, -i);
        link->mOffsetR = FbxVector4(0, 90, i);
        link->mOffsetS = FbxVector4(1, 1 + i, 1);
        link->mParentROffset = FbxVector4(5, 0, 0);
    }
    FbxCharacterLink* leg = pCharacter.LinkAt(LinkId("LeftUpLeg"));
    // DescribeCharacter prints the rotations, axis length, order and limits only under this flag,
    // and of the links filled here the leg alone sets it.
    leg->mHasRotSpace = true;
    leg->mPreRotation = FbxVector4(10, 20, 30);
    leg->mPostRotation = FbxVector4(-1, -2, -3);
    leg->mAxisLen = 12.5;
    leg->mRotOrder = 3;
    // The minimum and maximum flags are opposites on each axis, so mixing them up changes the
    // text: X prints "10 -45..45", Y "01 -10..10" and Z "10 -5..5".
    leg->mRLimits.SetMinActive(true, false, true);
    leg->mRLimits.SetMaxActive(false, true, false);
    leg->mRLimits.SetMin(FbxDouble3(-45, -10, -5));
    leg->mRLimits.SetMax(FbxDouble3(45, 10, 5));
    // Links without nodes go out when they name a template.
    pCharacter.LinkAt(FbxCharacter::eReference)->mTemplateName = "Floor Marker";
    pCharacter.LinkAt(FbxCharacter::eReference)->mOffsetT = FbxVector4(0, 1, 0);
    // This link has a template name and nothing else, while the reference link above also has an
    // offset, so both kinds of link without a node are covered.
    pCharacter.LinkAt(LinkId("LeftHandThumb1"))->mTemplateName = "Thumb";
}

// pNodes: with the node bound to each link. A character pose's body names
// no nodes: its links go out when their node is in the pose's scene, and
// come back without one.
std::string DescribeCharacter(FbxCharacter& pCharacter, bool pNodes = true) {
    // Two characters count as equal when their texts match. Numbers go through the stream's
    // default six significant digits, so tiny rounding differences don't fail a test.
    std::ostringstream out;
    out << "character " << pCharacter.GetName() << " version " << pCharacter.GetVersionNumber() << " locks "
        << pCharacter.LockXForm.Get() << pCharacter.LockPick.Get() << "\n";
    for (int id = 0; id < FbxCharacter::LinkCount(); ++id) {
        const FbxCharacterLink* link = pCharacter.LinkAt(id);
        // A link still at its defaults is skipped unless a node is bound to it, as the binding
        // alone is worth comparing.
        if (!link || (*link == FbxCharacterLink() && !pCharacter.GetLinkNode(id))) continue;
        // With nodes left out of the text, a link that has nothing but a node would print as an
        // empty entry on one side only, so it is dropped as well.
        if (!pNodes && *link == FbxCharacterLink()) continue;
        out << " link " << FbxCharacter::LinkName(id) << " '" << link->mTemplateName.Buffer() << "' node "
            << (pNodes && pCharacter.GetLinkNode(id) ? pCharacter.GetLinkNode(id)->GetName() : "-");
        for (const FbxVector4* v : {&link->mOffsetT, &link->mOffsetR, &link->mOffsetS, &link->mParentROffset})
            out << " (" << (*v)[0] << "," << (*v)[1] << "," << (*v)[2] << ")";
        if (link->mHasRotSpace) {
            const FbxLimits& l = link->mRLimits;
            // A selection of the components stands for the whole: the leg filled above gives
            // "space 10,30 -2 12.5 3". A change to the Y of the pre-rotation would not show here.
            out << " space " << link->mPreRotation[0] << "," << link->mPreRotation[2] << " " << link->mPostRotation[1]
                << " " << link->mAxisLen << " " << link->mRotOrder;
            for (int axis = 0; axis < 3; ++axis)
                out << " " << l.GetMinActive(axis) << l.GetMaxActive(axis) << " " << l.GetMin()[axis] << ".."
                    << l.GetMax()[axis];
        }
        out << "\n";
    }
    return out.str();
}

// Nodes are created and parented first, because FillCharacter finds them by walking down from the
// root.
void BuildScene(FbxScene* pScene) {
    FbxNode* hips = FbxNode::Create(pScene, "Hips");
    FbxNode* leg = FbxNode::Create(pScene, "LeftUpLeg");
    FbxNode* spine = FbxNode::Create(pScene, "Spine1");
    pScene->GetRootNode()->AddChild(hips);
    hips->AddChild(leg);
    hips->AddChild(spine);
    // 460 and 459 lie on either side of the version limit, and the test's expected text relies on
    // exactly these numbers and on the names "Hero" and "Old".
    FillCharacter(*FbxCharacter::Create(pScene, "Hero"), pScene, 460);
    // Below the first numbered layout the version does not go out.
    FillCharacter(*FbxCharacter::Create(pScene, "Old"), pScene, 459);
    FbxControlSetPlug::Create(pScene, "Plug");

    FbxDisplayLayer* front = FbxDisplayLayer::Create(pScene, "Front");
    FbxDisplayLayer* back = FbxDisplayLayer::Create(pScene, "Back");
    front->Color.Set(FbxDouble3(1, 0, 0.5));
    front->Freeze.Set(true);
    back->Show.Set(false);
    front->AddMember(hips);
    // The leg joins this layer first so that adding it to the other layer below has a membership
    // to replace.
    front->AddMember(leg);
    back->AddMember(spine);
    // A node sits in one display layer at a time.
    back->AddMember(leg);

    auto* aim = FbxConstraintAim::Create(pScene, "Look");
    aim->SetConstrainedObject(spine);
    aim->AddConstraintSource(leg, 75);
    aim->AimVector.Set(FbxDouble3(0, 0, 1));

    // The pose has a scene of its own. Its nodes must be created there, which is also why they can
    // reuse the names of the main scene's nodes.
    const int index = pScene->AddCharacterPose("Stance");
    FbxCharacterPose* pose = pScene->CharacterPoseAt(index);
    FbxScene* poseScene = pose->PoseScene();
    FbxNode* poseHips = FbxNode::Create(poseScene, "Hips");
    // A child named like its parent.
    FbxNode* innerHips = FbxNode::Create(poseScene, "Hips");
    FbxNode* poseLeg = FbxNode::Create(poseScene, "LeftUpLeg");
    FbxNode* poseSpine = FbxNode::Create(poseScene, "Spine1");
    poseScene->GetRootNode()->AddChild(poseHips);
    poseHips->AddChild(innerHips);
    innerHips->AddChild(poseLeg);
    // Pose nodes name their parents: a later child of the outer "Hips"
    // would read as a child of the inner one.
    innerHips->AddChild(poseSpine);
    // Each of these three nodes gets a different kind of transform, so a value that lands on the
    // wrong node or in the wrong channel changes the description.
    poseHips->LclTranslation.Set(FbxDouble3(0, 100, 0));
    innerHips->LclRotation.Set(FbxDouble3(0, 0, 15));
    poseLeg->LclScaling.Set(FbxDouble3(1, 2, 1));
    // Two nodes here are called "Hips". Which of them gets bound doesn't matter to the comparison,
    // since the pose's character is described without its nodes.
    FillCharacter(*pose->FirstCharacter(), poseScene, 460);
}

// Walks the tree depth first with its own stack and indents each name by its depth, so parentage
// and child order are compared along with the transforms.
std::string DescribePoseScene(FbxScene* pScene) {
    std::ostringstream out;
    std::vector<std::pair<FbxNode*, int>> pending{{pScene->GetRootNode(), 0}};
    while (!pending.empty()) {
        // The entry is copied out before the pop; a reference to it would dangle afterwards.
        auto [node, depth] = pending.back();
        pending.pop_back();
        out << std::string(depth, ' ') << node->GetName();
        for (const FbxDouble3& v : {node->LclTranslation.Get(), node->LclRotation.Get(), node->LclScaling.Get()})
            out << " (" << v[0] << "," << v[1] << "," << v[2] << ")";
        out << "\n";
        // Children are pushed last to first, so the first child is popped next and the text
        // follows the child order.
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back({node->GetChild(i), depth + 1});
    }
    return out.str();
}

// Poses come last on purpose: the test for older versions cuts the text at "pose Stance" and
// compares the rest with a description made without poses. Objects are listed in scene order, so a
// changed order fails too.
std::string DescribeScene(FbxScene* pScene, bool pWithPose) {
    std::ostringstream out;
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxCharacter>(); ++i)
        out << DescribeCharacter(*pScene->GetSrcObject<FbxCharacter>(i));
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxDisplayLayer>(); ++i) {
        FbxDisplayLayer* layer = pScene->GetSrcObject<FbxDisplayLayer>(i);
        out << "layer " << layer->GetName() << " " << layer->Color.Get()[2] << layer->Show.Get() << layer->Freeze.Get();
        for (int m = 0; m < layer->GetMemberCount(); ++m) out << " " << layer->GetMember(m)->GetName();
        out << "\n";
    }
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxControlSetPlug>(); ++i)
        out << "plug " << pScene->GetSrcObject<FbxControlSetPlug>(i)->GetName() << "\n";
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxConstraintAim>(); ++i) {
        FbxConstraintAim* aim = pScene->GetSrcObject<FbxConstraintAim>(i);
        out << "aim " << aim->GetName() << " on "
            << (aim->GetConstrainedObject() ? aim->GetConstrainedObject()->GetName() : "-");
        for (int s = 0; s < aim->GetConstraintSourceCount(); ++s)
            out << " from " << aim->GetConstraintSource(s)->GetName() << " " << aim->GetSourceWeight(aim->GetConstraintSource(s));
        // Z is the component BuildScene sets to 1, and the only one compared.
        out << " vector " << aim->AimVector.Get()[2] << "\n";
    }
    if (pWithPose)
        for (int i = 0; i < pScene->CharacterPoseCount(); ++i) {
            FbxCharacterPose* pose = pScene->CharacterPoseAt(i);
            out << "pose " << pose->GetName() << "\n" << DescribePoseScene(pose->PoseScene());
            out << DescribeCharacter(*pose->FirstCharacter(), false);
        }
    return out.str();
}

class CharacterScene : public ::testing::TestWithParam<Target> {};

// Describes the source scene as text, edits that text for what the target version is known to
// change, and expects the scene read back to give the same text.
TEST_P(CharacterScene, ReadsBackEqual) {
    const Target& target = GetParam();
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    BuildScene(source);
    if (target.mVersion < 7300) {
        // Older files nest the pose's scene as an FBX 5 document, whose
        // models go by name: no two may share one.
        FbxNode* outer = source->CharacterPoseAt(0)->PoseScene()->GetRootNode()->GetChild(0);
        // Renamed in the source before the export, so the descriptions taken from the source later
        // carry the new name too.
        outer->GetChild(0)->SetName("InnerHips");
    }
    const fs::path path = readertest::TempDir() / (std::string("character_") + target.mName + ".fbx");
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    ASSERT_TRUE(exporter->Initialize(path.string().c_str(), target.mAscii ? 1 : 0, session.Settings()));
    // The version is chosen between Initialize and Export, so that it is in force when the file is
    // written.
    ASSERT_TRUE(exporter->SetFileExportVersion(target.mVersionName));
    const bool exported = exporter->Export(source);
    // Copied because the exporter is destroyed before the assertion prints the message. Asserting
    // first would leave the test without destroying it.
    const FbxStatus status = exporter->GetStatus();
    exporter->Destroy();
    ASSERT_TRUE(exported) << status.GetErrorString();
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, back);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
    std::string expected = DescribeScene(source, true);
    // The version of the character below the first numbered layout stays
    // in memory only.
    const size_t old = expected.find("character Old version 459");
    // A failed search must stop the test here, as replace throws when given npos.
    ASSERT_NE(old, std::string::npos);
    // Only the text up to the version number is swapped; the locks and links that follow must
    // still match.
    expected.replace(old, std::strlen("character Old version 459"), "character Old version 0");
    if (target.mVersion <= 7200) {
        // Files of these versions hold characters in the older layout, which
        // the read brings to the newest.
        for (const char* from : {"character Hero version 460", "character Old version 0"}) {
            // "Old" is searched for with version 0 because the replacement above has already run.
            // "character Hero version 460" becomes "character Hero version 201650".
            const size_t at = expected.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            const std::string name = std::string(from).substr(0, std::string(from).find(" version"));
            expected.replace(at, std::strlen(from), name + " version 201650");
        }
    }
    if (target.mVersion >= 7300) {
        EXPECT_EQ(DescribeScene(back, true), expected);
        return;
    }
    // Older files nest the pose's scene as an FBX 5 document, which keeps
    // the links but not the character's own properties.
    EXPECT_EQ(DescribeScene(back, false), expected.substr(0, expected.find("pose Stance\n")));
    // Stops the test before the pose at index 0 is fetched from a scene that may have none.
    ASSERT_EQ(back->CharacterPoseCount(), 1);
    EXPECT_EQ(DescribePoseScene(back->CharacterPoseAt(0)->PoseScene()),
              DescribePoseScene(source->CharacterPoseAt(0)->PoseScene()));
}

// The generator names each case after its target, as in
// Targets/CharacterScene.ReadsBackEqual/binary7100, instead of by index.
INSTANTIATE_TEST_SUITE_P(Targets, CharacterScene, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.mName); });

// With "Character" off, characters, character poses and control-set plugs
// stay out; with "Constraint" off, the other constraints; every other
// record of the file stays, and the file reads back without them.
std::multiset<std::string> ObjectRecords(const fs::path& pPath) {
    // A multiset ignores record order but keeps duplicates, so a record written twice is noticed.
    // An entry joins the record's name and its value at index 1, as in "Constraint
    // Character::Hero". A file without "Objects" gives an empty set.
    std::multiset<std::string> records;
    const written::Record file = written::ReadFile(pPath);
    if (const written::Record* objects = file.Child("Objects"))
        for (const written::Record& object : objects->mChildren)
            records.insert(object.mName + " " + object.Value(1));
    return records;
}

// Writes the scene once with everything on, then once per option with that option off, and expects
// the two sets of records to differ by exactly the listed ones.
TEST(CharacterOptions, EachOptionOffLeavesItsRecordsOut) {
    // Characters are stored as "Constraint" records too, so the name prefix after the space is
    // what tells them from the aim constraint.
    const struct {
        const char* mOption;
        std::multiset<std::string> mGone;
    } cases[] = {
        {"Export|AdvOptGrp|Fbx|Character",
         {"Constraint Character::Hero", "Constraint Character::Old", "Pose Pose::Stance", "ControlSetPlug ControlSetPlug::Plug"}},
        {"Export|AdvOptGrp|Fbx|Constraint", {"Constraint Constraint::Look"}},
    };
    for (const bool ascii : {false, true}) {
        readertest::KitSession session;
        FbxScene* source = FbxScene::Create(session.Manager(), "");
        BuildScene(source);
        // Uses the session's settings as they stand at the call, so an option must be set before
        // it. The checks are EXPECT ones because ASSERT needs a function that returns void, and
        // this returns the path.
        auto write = [&](const char* pName) {
            const fs::path path = readertest::TempDir() / (std::string("options_") + pName + (ascii ? "_ascii.fbx" : ".fbx"));
            FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
            EXPECT_TRUE(exporter->Initialize(path.string().c_str(), ascii ? 1 : 0, session.Settings()));
            EXPECT_TRUE(exporter->Export(source)) << exporter->GetStatus().GetErrorString();
            exporter->Destroy();
            return path;
        };
        const std::multiset<std::string> all = ObjectRecords(write("all"));
        for (const auto& test : cases) {
            SCOPED_TRACE(test.mOption);
            // Proves each record is there to begin with. Otherwise the erase below would do
            // nothing and the comparison would pass without testing the option.
            for (const std::string& name : test.mGone) EXPECT_EQ(all.count(name), 1u) << name;
            session.Settings()->SetBoolProp(test.mOption, false);
            const fs::path path = write("off");
            // Turned back on right after the write, so the next case has only its own option off.
            session.Settings()->SetBoolProp(test.mOption, true);
            std::multiset<std::string> expected = all;
            // Erasing by value removes every equal entry, which is one here, as checked above.
            for (const std::string& name : test.mGone) expected.erase(name);
            // Both cases write to the same "off" path, so the file has to be read before the next
            // case overwrites it.
            EXPECT_EQ(ObjectRecords(path), expected);
            FbxScene* back = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(path, back);
            ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
            EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
            // Compares the text, since == on these would compare pointers.
            const bool characters = std::strcmp(test.mOption, "Export|AdvOptGrp|Fbx|Character") == 0;
            // The two are "Hero" and "Old"; the pose's character belongs to the pose's own scene
            // and isn't counted.
            EXPECT_EQ(back->GetSrcObjectCount<FbxCharacter>(), characters ? 0 : 2);
            EXPECT_EQ(back->GetSrcObjectCount<FbxControlSetPlug>(), characters ? 0 : 1);
            EXPECT_EQ(back->CharacterPoseCount(), characters ? 0 : 1);
            // The aim constraint goes the other way: it survives with "Character" off and is gone
            // with "Constraint" off, which shows the options act independently.
            EXPECT_EQ(back->GetSrcObjectCount<FbxConstraintAim>(), characters ? 1 : 0);
        }
    }
}

}  // namespace

// Characters, control sets, poses, constraints and gobos of FBX 5 files,
// and the character pose scenes that files of every version nest as FBX 5
// documents: written by our writers and read back by our readers, hand-made
// fixtures for the cases the older layout has, and failures that must not
// lose the rest of a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Fbx5Fixture.h"
#include "ReaderTestSupport.h"
#include "fbxformat/container/FbxPluginEntries.h"
#include "WrittenRecords.h"
#include "fbxformat/fbx5/FbxPoseSceneNesting.h"
#include "fbxformat/fbx6/writer/FbxWriterV6.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/deformers/FbxPose.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

namespace fs = std::filesystem;

// Resolves a link name to the flat id that SetLinkNode and LinkAt take: FindLinkByName gives a
// group and a position, and GroupMemberAt turns that pair into the id. An unknown name records a
// failure but does not stop the test, so the id returned then means nothing.
int LinkId(const char* pName) {
    int group = 0, position = 0;
    EXPECT_TRUE(FbxCharacter::FindLinkByName(pName, group, position)) << pName;
    return FbxCharacter::GroupMemberAt(group, position);
}

// The node is created in the parent's own scene, so a parent inside a pose scene gets its child
// there and not in the scene that owns the pose.
FbxNode* AddNode(FbxNode* pParent, const char* pName, const FbxDouble3& pT = FbxDouble3(0, 0, 0)) {
    FbxNode* node = FbxNode::Create(pParent->GetScene(), pName);
    pParent->AddChild(node);
    node->LclTranslation.Set(pT);
    return node;
}

// ---- the kit's parameter table and control set

TEST(Fbx5CharacterKit, TheParameterTableNamesItsEntriesInFileOrder) {
    // Asserted, not just expected: the entries at 3 and 242 are dereferenced below. With 243
    // entries the valid indices run from 0 to 242, so both 243 and -1 must answer null.
    ASSERT_EQ(FbxCharacter::ParamCount(), 243);
    const char* const first[] = {"PullIterationCount", "Posture", "ForceActorSpace", "ScaleCompensation"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(FbxCharacter::ParamAt(i)->mName, first[i]);
    EXPECT_STREQ(FbxCharacter::ParamAt(3)->mModeProperty, "ScaleCompensationMode");
    EXPECT_STREQ(FbxCharacter::ParamAt(242)->mName, "RightArmFullRollExtraction");
    EXPECT_EQ(FbxCharacter::ParamAt(243), nullptr);
    EXPECT_EQ(FbxCharacter::ParamAt(-1), nullptr);
    // Three entries can share one property of three numbers; mComponent says which number an entry
    // stands for, so "HipsTOffsetY" is component 1 of "HipsTOffset". Code that sets such an entry
    // has to leave the other two components as they are.
    const char* const axes[] = {"HipsTOffsetX", "HipsTOffsetY", "HipsTOffsetZ"};
    for (int component = 0; component < 3; ++component) {
        const FbxCharacterParam* param = FbxCharacter::FindParamByName(axes[component]);
        ASSERT_NE(param, nullptr) << axes[component];
        EXPECT_STREQ(param->mValueProperty, "HipsTOffset");
        EXPECT_EQ(param->mComponent, component);
        EXPECT_FALSE(param->mOurs);
    }
    // An entry's name and its property's name may differ, so a property has to be looked up
    // through mValueProperty and not by the name a file gives.
    ASSERT_NE(FbxCharacter::FindParamByName("ParamFootContactStiffness"), nullptr);
    EXPECT_STREQ(FbxCharacter::FindParamByName("ParamFootContactStiffness")->mValueProperty, "FootContactStiffness");
    ASSERT_NE(FbxCharacter::FindParamByName("LeftUpLegRoll"), nullptr);
    EXPECT_STREQ(FbxCharacter::FindParamByName("LeftUpLegRoll")->mModeProperty, "LeftUpLegRollMode");
    // Lookup takes whole names with exact case: neither a bare "PARAM" nor a lower-case first
    // letter finds an entry.
    EXPECT_EQ(FbxCharacter::FindParamByName("PARAM"), nullptr);
    EXPECT_EQ(FbxCharacter::FindParamByName("pullIterationCount"), nullptr);

    // Every entry reaches a property of a new character; names are unique.
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxCharacter* character = scene->GetCharacter(scene->AddCharacter("Hero"));
    ASSERT_NE(character, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < FbxCharacter::ParamCount(); ++i) {
        const FbxCharacterParam* param = FbxCharacter::ParamAt(i);
        names.push_back(param->mName);
        ASSERT_NE(param->mValueProperty, nullptr) << param->mName;
        EXPECT_TRUE(character->FindProperty(param->mValueProperty).IsValid()) << param->mName;
        // Roll modes are switches or numbers as files or hosts make them.
        if (param->mModeProperty && !std::strstr(param->mModeProperty, "Roll")) {
            EXPECT_TRUE(character->FindProperty(param->mModeProperty).IsValid()) << param->mName;
        }
        // Entries of our own carry the property's name.
        if (param->mOurs && character->FindProperty(param->mValueProperty).GetPropertyDataType().ToEnum() != eFbxDouble3) {
            EXPECT_STREQ(param->mName, param->mValueProperty);
        }
    }
    // Sorting puts equal names next to each other, so adjacent_find reaches the end only when no
    // name occurs twice. A duplicate would make FindParamByName ambiguous.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(Fbx5CharacterKit, ControlSetsKeepEffectorsLinksAndNodesThatStillExist) {
    // Samples from both ends and from the inside of the id range, checked in both directions.
    // Files refer to effectors by name, so moving an id would attach what is read to another
    // effector.
    const std::pair<int, const char*> effectors[] = {{0, "HipsEffector"},
                                                     {9, "ChestOriginEffector"},
                                                     {19, "RightHandEffector"},
                                                     {20, "LeftHandThumbEffector"},
                                                     {25, "LeftHandExtraFingerEffector"},
                                                     {38, "RightFootThumbEffector"},
                                                     {43, "RightFootExtraFingerEffector"}};
    for (const auto& [id, name] : effectors) {
        EXPECT_STREQ(FbxCharacterControlSet::EffectorName(id), name);
        EXPECT_EQ(FbxCharacterControlSet::EffectorIdFromName(name), id);
    }
    EXPECT_EQ(FbxCharacterControlSet::EffectorName(44), nullptr);
    EXPECT_EQ(FbxCharacterControlSet::EffectorIdFromName("Unknown"), -1);

    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* hand = AddNode(scene->GetRootNode(), "HandCtrl");
    FbxNode* hips = AddNode(scene->GetRootNode(), "HipsCtrl");
    FbxCharacter* character = scene->GetCharacter(scene->AddCharacter("Hero"));
    FbxCharacterControlSet& set = character->ControlSetOf();
    set.SetType(FbxCharacterControlSet::eFkIk);
    set.SetLockPick(true);
    FbxEffector effector;
    effector.mNode = hand;
    effector.mTActive = true;
    ASSERT_TRUE(set.SetEffector(3, effector));
    // The last argument picks the auxiliary set. Set 1 is the one FBX 5 files write as
    // "EFFECTOR_AUX1".
    ASSERT_TRUE(set.SetAuxEffector(3, hips, 1));
    ASSERT_TRUE(set.SetLink(LinkId("Hips"), {hips, "Pelvis"}));
    // Ids run from 0 to 43, so 44 is the first one refused.
    EXPECT_FALSE(set.SetEffector(44, effector));

    // A copy of the character holds the same set.
    FbxCharacter* copy = scene->GetCharacter(scene->AddCharacter("Copy"));
    // The control set is reached through its character, so copying the character has to bring
    // along the effector, the type and the lock.
    ASSERT_TRUE(copy->CopyFrom(*character));
    FbxEffector back;
    ASSERT_TRUE(copy->ControlSetOf().CopyEffector(3, back));
    EXPECT_EQ(back.mNode, hand);
    EXPECT_TRUE(back.mTActive);
    EXPECT_EQ(copy->ControlSetOf().Type(), FbxCharacterControlSet::eFkIk);
    EXPECT_TRUE(copy->ControlSetOf().GetLockPick());

    // Into a plug: its type, locks and bound nodes.
    FbxControlSetPlug* plug = scene->ControlSetPlugAt(scene->AddControlSetPlug("Hero_Ctrl"));
    ASSERT_TRUE(set.ToPlug(plug));
    // The plug keeps the type as a plain number, and eFkIk is 1 there.
    EXPECT_EQ(plug->FindProperty("ControlSetType").Get<int>(), 1);
    // In a plug a bound node is a source object connected to the property named after its effector
    // or link. Effector 3 is "LeftWristEffector", so the hand is found under that name.
    EXPECT_EQ(plug->FindProperty("LeftWristEffector").GetSrcObject(0), hand);
    EXPECT_EQ(plug->FindProperty("Hips").GetSrcObject(0), hips);

    // A node that goes away leaves nothing behind.
    hand->Destroy();
    // The effector slot is still there after its node is destroyed, so the copy succeeds, but it
    // comes back reset: the active flag set above goes together with the node.
    ASSERT_TRUE(set.CopyEffector(3, back));
    EXPECT_EQ(back.mNode, nullptr);
    EXPECT_FALSE(back.mTActive);

    // The input: a character or a plug, nothing else.
    EXPECT_EQ(character->GetInputType(), FbxCharacter::eInputNone);
    // The kind given has to match the object. The refused call further down also clears what was
    // set before: the copy was the input, and after passing a plug as a character the type is
    // eInputNone again.
    EXPECT_TRUE(character->SetInput(copy, FbxCharacter::eInputCharacter));
    EXPECT_EQ(character->GetInputObject(), copy);
    EXPECT_FALSE(character->SetInput(plug, FbxCharacter::eInputCharacter));
    EXPECT_EQ(character->GetInputType(), FbxCharacter::eInputNone);
    EXPECT_TRUE(character->SetInput(plug, FbxCharacter::eInputControlSetPlug));
    // Destroying the input object clears the input, so the character keeps no pointer to a dead
    // plug.
    plug->Destroy();
    EXPECT_EQ(character->GetInputObject(), nullptr);
}

// ---- character poses in every version

// A pose scene with a skeleton, a camera and a character bound to them,
// with offsets, a rotation space, parameters and a control set.
void BuildPoseScene(FbxScene* pScene) {
    // The values differ from field to field and axis to axis, so that a swapped or shifted one
    // changes the text DescribePoseScene makes. When adding a value here, check that the
    // description prints it, or the comparisons will not notice its loss.
    FbxNode* root = pScene->GetRootNode();
    FbxNode* hips = AddNode(root, "Hips", FbxDouble3(0, 90, 0));
    hips->SetNodeAttribute(FbxSkeleton::Create(pScene, "HipsBone"));
    FbxNode* spine = AddNode(hips, "Spine", FbxDouble3(0, 10, 0));
    spine->LclRotation.Set(FbxDouble3(5, 0, 0));
    spine->SetNodeAttribute(FbxSkeleton::Create(pScene, "SpineBone"));
    FbxNode* eye = AddNode(root, "Eye", FbxDouble3(0, 100, 300));
    eye->SetNodeAttribute(FbxCamera::Create(pScene, "EyeCamera"));
    FbxNode* control = AddNode(root, "HipsCtrl");
    FbxNode* aux = AddNode(root, "HipsAux");

    // A character the scene already has is used again. Adding a second one would leave character 0
    // without bindings and put two characters into the description.
    FbxCharacter* character = pScene->GetCharacter(0);
    if (!character) character = pScene->GetCharacter(pScene->AddCharacter("Hero"));
    character->SetLinkNode(LinkId("Hips"), hips);
    character->SetLinkNode(LinkId("Spine"), spine);
    // A reference into the character's own record, so the assignments below change the link in
    // place.
    FbxCharacterLink& link = *character->LinkAt(LinkId("Hips"));
    link.mTemplateName = "Pelvis";
    link.mOffsetT = FbxVector4(1, 2, 3);
    link.mOffsetR = FbxVector4(0, 90, 0);
    link.mOffsetS = FbxVector4(1, 2, 1);
    link.mParentROffset = FbxVector4(0, 0, 45);
    link.mHasRotSpace = true;
    link.mPreRotation = FbxVector4(10, 20, 30);
    link.mPostRotation = FbxVector4(-1, -2, -3);
    link.mAxisLen = 12.5;
    link.mRotOrder = 3;
    // The active flags are mixed on purpose: minimum X and Z and maximum Y are on, so confusing
    // minimum with maximum, or one axis with the next, would show.
    link.mRLimits.SetMinActive(true, false, true);
    link.mRLimits.SetMaxActive(false, true, false);
    link.mRLimits.SetMin(FbxDouble3(-45, -30, -15));
    link.mRLimits.SetMax(FbxDouble3(45, 30, 15));
    // The reference link gets a template name and no node. It is listed only because its record
    // differs from a fresh one, which covers links that carry data without being bound.
    character->LinkAt(FbxCharacter::eReference)->mTemplateName = "Floor";
    character->FindProperty("PullIterationCount").Set(7);
    character->FindProperty("ForceActorSpace").Set(true);
    FbxProperty compensation = character->FindProperty("ScaleCompensation");
    // The value lies strictly between the two limits set next, so value, lower limit and upper
    // limit can be told apart when read back.
    compensation.Set(42.5);
    compensation.SetLowerLimit(0);
    compensation.SetUpperLimit(100);
    // An enum is set through a pointer and a type tag, so the number needs a variable whose
    // address can be taken.
    const int mode = 2;
    character->FindProperty("ScaleCompensationMode").Set(&mode, eFbxEnum);
    character->FindProperty("HipsTOffset").Set(FbxDouble3(1, -2, 3));

    FbxCharacterControlSet& set = character->ControlSetOf();
    set.SetType(FbxCharacterControlSet::eFkIk);
    set.SetLockTransform(true);
    // This template name differs from the "Pelvis" of the character's own link, so mixing up the
    // two link tables would be visible.
    set.SetLink(LinkId("Hips"), {control, "HipsTemplate"});
    FbxEffector effector;
    effector.mNode = control;
    // Only one plain flag and one candidate flag are set, on different channels: translation for
    // the first, rotation for the second. Reading the flags in the wrong order would give another
    // pattern.
    effector.mTActive = true;
    effector.mCandidateRActive = true;
    set.SetEffector(0, effector);
    set.SetAuxEffector(0, aux, 1);
}

// An absent node becomes "-", so a lost binding shows up in the compared text instead of crashing
// the test.
std::string NodeName(const FbxObject* pNode) { return pNode ? pNode->GetName() : "-"; }

// What a pose scene holds that nested FBX 5 documents carry; with pNodes
// false, its characters alone, without the nodes bound to them.
std::string DescribePoseScene(FbxScene* pScene, bool pNodes = true) {
    // The result is plain text, so two scenes compare with a single string check and a mismatch
    // prints readable lines. Values at zero and links at their defaults are left out, which means
    // a value lost by a reader appears as an absent line.
    std::ostringstream out;
    // With pNodes false every node prints as "-", also for links that are bound, so a scene whose
    // nodes are not under test still compares equal.
    auto nodeName = [&](const FbxObject* pNode) { return pNodes ? NodeName(pNode) : std::string("-"); };
    // Nodes in name order: files of the older layout keep no child order;
    // a node without attribute comes back as a null.
    std::vector<std::string> nodes;
    // An explicit stack walks the tree from the root. The root is never listed itself and appears
    // only as the parent name of the top nodes.
    std::vector<FbxNode*> pending;
    if (pNodes) pending.push_back(pScene->GetRootNode());
    while (!pending.empty()) {
        FbxNode* node = pending.back();
        pending.pop_back();
        if (node != pScene->GetRootNode()) {
            const FbxNodeAttribute* attribute = node->GetNodeAttribute();
            std::ostringstream line;
            // Only the Y translation and the X rotation go into the line. For Spine of
            // BuildPoseScene that reads "node Spine under Hips t 10 r 5", followed by its
            // attribute type.
            line << "node " << node->GetName() << " under " << NodeName(node->GetParent()) << " t "
                 << node->LclTranslation.Get()[1] << " r " << node->LclRotation.Get()[0] << " attribute "
                 << (attribute && attribute->GetAttributeType() != FbxNodeAttribute::eNull
                         ? int(attribute->GetAttributeType())
                         : -1)
                 << "\n";
            nodes.push_back(line.str());
        }
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
    }
    // The sort removes the effect of the order of children. Hierarchy is still compared, because
    // each line names the node's parent.
    std::sort(nodes.begin(), nodes.end());
    for (const std::string& line : nodes) out << line;
    for (int c = 0; c < pScene->GetCharacterCount(); ++c) {
        FbxCharacter* character = pScene->GetCharacter(c);
        out << "character " << character->GetName() << "\n";
        for (int id = 0; id < FbxCharacter::LinkCount(); ++id) {
            const FbxCharacterLink* link = character->LinkAt(id);
            // A link is skipped when its record equals a fresh one and it has no node to show.
            // With pNodes false the node does not count, so a link that is merely bound is left
            // out, while the reference link with its template name stays.
            if (!link || ((!pNodes || !character->GetLinkNode(id)) && *link == FbxCharacterLink())) continue;
            // The three offsets are printed without separators. The Hips link of BuildPoseScene
            // gives "t 123 r 90 s 2 parent 45 space 1": all of the translation, the Y of rotation
            // and scale, and the Z of the parent offset.
            out << " link " << FbxCharacter::LinkName(id) << " node " << nodeName(character->GetLinkNode(id))
                << " template " << link->mTemplateName.Buffer() << " t " << link->mOffsetT[0] << link->mOffsetT[1]
                << link->mOffsetT[2] << " r " << link->mOffsetR[1] << " s " << link->mOffsetS[1] << " parent "
                << link->mParentROffset[2] << " space " << link->mHasRotSpace;
            // The rotation space fields are printed only when the link has one. For the Hips link
            // the limits come out as "min -4510 max 151": minimum X is -45 with X active and Y
            // not, maximum Z is 15 with Y active.
            if (link->mHasRotSpace)
                out << " pre " << link->mPreRotation[2] << " post " << link->mPostRotation[0] << " axis "
                    << link->mAxisLen << " order " << link->mRotOrder << " min " << link->mRLimits.GetMin()[0]
                    << link->mRLimits.GetMinActive(0) << link->mRLimits.GetMinActive(1) << " max "
                    << link->mRLimits.GetMax()[2] << link->mRLimits.GetMaxActive(1);
            out << "\n";
        }
        for (int i = 0; i < FbxCharacter::ParamCount(); ++i) {
            const FbxCharacterParam* param = FbxCharacter::ParamAt(i);
            const FbxProperty value = character->FindProperty(param->mValueProperty);
            // Starts at zero and is converted from whatever type the property has, so switches,
            // integers, enums and numbers all go through the same check below. Properties of three
            // numbers take the branch with mComponent instead.
            double number = 0;
            if (value.GetPropertyDataType().ToEnum() == eFbxDouble3)
                number = value.Get<FbxDouble3>()[param->mComponent];
            else
                value.Get(&number, eFbxDouble);
            if (number != 0) out << " param " << param->mName << " " << number << "\n";
            // Limits appear only when the upper one is not zero. ScaleCompensation of
            // BuildPoseScene therefore gives three lines: the value 42.5, the limits 0 and 100,
            // and the mode 2.
            if (value.HasUpperLimit() && value.GetUpperLimit() != 0)
                out << " limits " << param->mName << " " << value.GetLowerLimit() << " " << value.GetUpperLimit() << "\n";
            if (param->mModeProperty) {
                int mode = 0;
                character->FindProperty(param->mModeProperty).Get(&mode, eFbxInt);
                if (mode != 0) out << " mode " << param->mName << " " << mode << "\n";
            }
        }
        const FbxCharacterControlSet& set = character->ControlSetOf();
        out << " control " << set.Type() << set.GetLockTransform() << set.GetLockPick() << "\n";
        for (int id = 0; id < FbxCharacter::LinkCount(); ++id) {
            FbxControlSetLink link;
            // A control link is worth a line when it has a node or a template name. Without nodes
            // only the template name counts, since the node would print as "-" anyway.
            if (set.CopyLink(id, link) && ((pNodes && link.mNode) || !link.mTemplateName.IsEmpty()))
                out << " control link " << FbxCharacter::LinkName(id) << " " << nodeName(link.mNode) << " "
                    << link.mTemplateName.Buffer() << "\n";
        }
        for (int id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id) {
            FbxEffector effector;
            set.CopyEffector(id, effector);
            // Effectors are described by their nodes, so none of them is listed when nodes are
            // left out.
            if (!pNodes) continue;
            if (effector.mNode)
                out << " effector " << FbxCharacterControlSet::EffectorName(id) << " " << NodeName(effector.mNode)
                    << effector.mShow << effector.mTActive << effector.mRActive << effector.mCandidateTActive
                    << effector.mCandidateRActive << "\n";
            // Auxiliary effectors are checked apart from the main one: an id may have an auxiliary
            // node without a node of its own.
            if (set.AuxEffectorAt(id, 1))
                out << " aux " << FbxCharacterControlSet::EffectorName(id) << " " << NodeName(set.AuxEffectorAt(id, 1))
                    << "\n";
        }
    }
    return out.str();
}

// A scene with one character pose whose scene BuildPoseScene made, and a
// node of its own.
FbxScene* PoseSceneOwner(readertest::KitSession& pSession) {
    // Two scenes are involved: the outer one holds Cube, and the pose brings its own scene, which
    // BuildPoseScene fills. A reader that mixes them up would put Hips next to Cube.
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    AddNode(scene->GetRootNode(), "Cube", FbxDouble3(5, 0, 0));
    FbxCharacterPose* pose = scene->CharacterPoseAt(scene->AddCharacterPose("Stance"));
    BuildPoseScene(pose->PoseScene());
    return scene;
}

// One way of writing a file. The name serves both as the trace text and as part of the file name,
// so it must be unique within a list for the files not to overwrite each other.
struct Written {
    const char* mName;
    int mFormat;  // writer entry: 0 FBX binary, 1 FBX ascii, 3 FBX 6 binary, 4 FBX 6 ascii
    // Null leaves the version to the exporter; the FBX 6 entries use that.
    const char* mVersion;
};

bool Export(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, const Written& pForm,
            FbxStatus* pStatus = nullptr) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    // The order matters and the chain stops at the first failure: the version can only be chosen
    // once the exporter is initialized, and it has to be chosen before the export runs.
    bool ok = exporter->Initialize(pPath.string().c_str(), pForm.mFormat, pSession.Settings()) &&
              (!pForm.mVersion || exporter->SetFileExportVersion(pForm.mVersion)) && exporter->Export(pScene);
    // Copied before the exporter is destroyed, because the status belongs to it. It is copied on
    // failure as well, so that callers can look at the error text.
    if (pStatus) *pStatus = exporter->GetStatus();
    exporter->Destroy();
    return ok;
}

// The forms in which a pose's scene is nested as an FBX 5 document: the 7.x versions before 7300,
// and FBX 6. From 7300 on the scene is written in the file's own kind of fields, so later versions
// do not belong in this list.
const Written kNestingForms[] = {{"fbx7100_binary", 0, "FBX201100"}, {"fbx7200_ascii", 1, "FBX201200"},
                                 {"fbx7100_ascii", 1, "FBX201100"},  {"fbx6_binary", 3, nullptr},
                                 {"fbx6_ascii", 4, nullptr}};

TEST(Fbx5PoseScene, CharactersOfPosesNestedByEveryWriterReadBackEqual) {
    readertest::KitSession session;
    FbxScene* scene = PoseSceneOwner(session);
    // Described once from the scene in memory, before any export. An export that changed the
    // source scene would therefore make a later form differ from this text.
    const std::string expected = DescribePoseScene(scene->CharacterPoseAt(0)->PoseScene(), false);
    for (const Written& form : kNestingForms) {
        SCOPED_TRACE(form.mName);
        const fs::path path = readertest::TempDir() / (std::string("pose_") + form.mName + ".fbx");
        FbxStatus status;
        ASSERT_TRUE(Export(session, scene, path, form, &status)) << status.GetErrorString();
        // Each form is read into a fresh scene, so the count of one pose below cannot be met or
        // spoiled by an earlier import.
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, back);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
        ASSERT_EQ(back->CharacterPoseCount(), 1);
        EXPECT_EQ(DescribePoseScene(back->CharacterPoseAt(0)->PoseScene(), false), expected);
    }
}

// ---- hand-made FBX 5 files of the older layout

using Body = std::function<void(FbxFieldContainer&)>;

// Writes a field with an optional value in front of its block. The value has to come before
// StartBlock. Null writes no value at all, while an empty string writes an empty one, which is how
// the link fixtures make a link without a name. An empty body gives an empty block.
void Block(FbxFieldContainer& c, const char* pName, const Body& pBody, const char* pValue = nullptr) {
    c.StartField(pName);
    if (pValue) c.PutString(pValue);
    c.StartBlock();
    if (pBody) pBody(c);
    c.FinishBlock();
    c.FinishField();
}

// Top-level models, each a null without fields of its own.
void Models(FbxFieldContainer& c, std::initializer_list<const char*> pNames) {
    // The string built here is a temporary that lives until the Block call has returned, so
    // passing its c_str is valid as long as the pointer is not kept.
    for (const char* name : pNames) Block(c, "Model", {}, (std::string("Model::") + name).c_str());
}

FbxScene* ReadOlderFile(readertest::KitSession& pSession, const char* pName, const Body& pBody,
                        readertest::KitSession::Result* pResult = nullptr) {
    // Written as an ASCII file of version 5000 and read back through the ordinary importer, so the
    // fixtures go through the same detection and reading as any file on disk.
    const fs::path path = fixture5::Write(pName, fixture5::Ascii(5000), pBody);
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(path, scene);
    // A failed import is recorded but the scene is returned all the same. Callers assert the
    // number of characters or poses before they index into the scene.
    EXPECT_TRUE(result.mImported) << pName << ": " << result.mStatus.GetErrorString();
    if (pResult) *pResult = result;
    return scene;
}

TEST(Fbx5CharacterRead, UnnamedCharactersInputsAndPlugs) {
    readertest::KitSession session;
    FbxScene* scene = ReadOlderFile(session, "characters.fbx", [](FbxFieldContainer& c) {
        Models(c, {"Hips"});
        // Three characters without a "CONSTRAINT" name. They come back as "Character",
        // "Character1" and "Character2", and input type 4 leaves them without an input object.
        for (int i = 0; i < 3; ++i) Block(c, "CHARACTER", [](FbxFieldContainer& b) { b.WriteIntField("INPUTOUTPUTTYPE", 4); });
        // Driven by the second character, with a control set of its own.
        Block(c, "CHARACTER", [](FbxFieldContainer& b) {
            // The "Character::" prefix is stripped from the name. Puppet below is written without
            // one and keeps its name as it is.
            b.WriteStringField("CONSTRAINT", "Character::Hero");
            b.WriteIntField("INPUTOUTPUTTYPE", 1);
            // The index counts from zero over the characters of the file in their order, so 1
            // means the second unnamed character and not the first.
            b.WriteIntField("CHARACTERINDEX", 1);
            // A control set block makes the reader add a plug named after the character, here
            // "Hero_Ctrl", even though Hero's input is another character.
            Block(b, "MB_CONTROLSET", [](FbxFieldContainer& s) { s.WriteIntField("TYPE", 1); });
        });
        // Driven by its control set's plug; "CONTROLSET" wins over the
        // older "MB_CONTROLSET".
        Block(c, "CHARACTER", [](FbxFieldContainer& b) {
            b.WriteStringField("CONSTRAINT", "Puppet");
            b.WriteIntField("INPUTOUTPUTTYPE", 2);
            // The two blocks give different types, 2 and 0, so the type read back tells which of
            // them was used.
            Block(b, "CONTROLSET", [](FbxFieldContainer& s) { s.WriteIntField("TYPE", 2); });
            Block(b, "MB_CONTROLSET", [](FbxFieldContainer& s) { s.WriteIntField("TYPE", 0); });
        });
        // An index past the characters sets no input.
        Block(c, "CHARACTER", [](FbxFieldContainer& b) {
            b.WriteStringField("CONSTRAINT", "Stray");
            b.WriteIntField("INPUTOUTPUTTYPE", 1);
            // There are six characters, so 9 points at none of them. The character itself must
            // still be read.
            b.WriteIntField("CHARACTERINDEX", 9);
        });
    });
    ASSERT_EQ(scene->GetCharacterCount(), 6);
    const char* const names[] = {"Character", "Character1", "Character2", "Hero", "Puppet", "Stray"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(scene->GetCharacter(i)->GetName(), names[i]);
    FbxCharacter* hero = scene->GetCharacter(3);
    EXPECT_EQ(hero->GetInputType(), FbxCharacter::eInputCharacter);
    EXPECT_EQ(hero->GetInputObject(), scene->GetCharacter(1));
    // One plug for each of the two characters with a control set block, in file order; Stray and
    // the unnamed characters add none.
    ASSERT_EQ(scene->GetControlSetPlugCount(), 2);
    EXPECT_STREQ(scene->ControlSetPlugAt(0)->GetName(), "Hero_Ctrl");
    EXPECT_STREQ(scene->ControlSetPlugAt(1)->GetName(), "Puppet_Ctrl");
    FbxCharacter* puppet = scene->GetCharacter(4);
    EXPECT_EQ(puppet->ControlSetOf().Type(), 2);
    EXPECT_EQ(puppet->GetInputType(), FbxCharacter::eInputControlSetPlug);
    EXPECT_EQ(puppet->GetInputObject(), scene->ControlSetPlugAt(1));
    EXPECT_EQ(scene->GetCharacter(5)->GetInputObject(), nullptr);
    EXPECT_EQ(scene->GetCharacter(0)->GetInputObject(), nullptr);
}

TEST(Fbx5CharacterRead, LinksByPositionAndByNameWithTheirModels) {
    readertest::KitSession session;
    FbxScene* scene = ReadOlderFile(session, "links.fbx", [](FbxFieldContainer& c) {
        Models(c, {"HipsBone", "LegBone", "SpineBone"});
        Block(c, "CHARACTER", [](FbxFieldContainer& b) {
            b.WriteIntField("CHARACTERIZE", 1);
            // Sixteen unnamed links: the sixteenth has no place.
            Block(b, "BASE", [](FbxFieldContainer& g) {
                // An unnamed link takes the place its position gives it. The group has 15 places,
                // so links 0 to 14 land and link 15 is dropped without disturbing the others.
                for (int k = 0; k < 16; ++k)
                    Block(g, "LINK", [k](FbxFieldContainer& l) {
                        l.WriteStringField("NAME", ("T" + std::to_string(k)).c_str());
                        // Three spellings of a model: with prefix, without prefix, and one that
                        // does not exist. The last leaves the link without a node but keeps its
                        // template name.
                        if (k == 0) l.WriteStringField("MODEL", "Model::HipsBone");
                        if (k == 1) l.WriteStringField("MODEL", "LegBone");
                        if (k == 2) l.WriteStringField("MODEL", "Model::Nowhere");
                    }, "");
            });
            // "Hips" is found in a lower group, after which "Spine2" is out
            // of reach.
            Block(b, "SPINE", [](FbxFieldContainer& g) {
                // These links carry their names as the value of the "LINK" field, so they are
                // placed by name. The "N" put before each template name tells this reading from
                // the one by position.
                for (const char* name : {"Spine1", "Hips", "Spine2"})
                    Block(g, "LINK", [name](FbxFieldContainer& l) {
                        l.WriteStringField("NAME", (std::string("N") + name).c_str());
                        l.WriteStringField("MODEL", "Model::SpineBone");
                        l.WriteDoubleField("TOFFSETX", 4);
                    }, name);
            });
            // The reference is a single link written directly in its section, without "LINK"
            // blocks inside. Its fields are therefore one level higher than those of the groups.
            Block(b, "REFERENCE", [](FbxFieldContainer& l) {
                l.WriteDoubleField("PARENTROFFSETZ", 30);
                Block(l, "ROTATIONSPACE", [](FbxFieldContainer& r) {
                    const double min[] = {1, 2, 3};
                    r.WriteDoublesField("MIN", min, 3);
                });
            });
            // An unnamed link in another group: position 0 is counted from the start of that group
            // and not across groups.
            Block(b, "GAMEMODEPARENT", [](FbxFieldContainer& g) {
                Block(g, "LINK", [](FbxFieldContainer& l) { l.WriteStringField("MODEL", "Model::LegBone"); }, "");
            });
        });
    });
    ASSERT_EQ(scene->GetCharacterCount(), 1);
    FbxCharacter* character = scene->GetCharacter(0);
    // The file's "CHARACTERIZE" never reaches the property.
    EXPECT_FALSE(character->Characterize.Get());
    // (The first, "Hips", is read again below.)
    for (int k = 1; k < 15; ++k) {
        const int id = FbxCharacter::GroupMemberAt(FbxCharacter::eGroupBase, k);
        EXPECT_STREQ(character->LinkAt(id)->mTemplateName.Buffer(), ("T" + std::to_string(k)).c_str()) << k;
    }
    // LeftUpLeg is position 1 of the base group, whose model was written as "LegBone" without
    // prefix. LeftLeg is position 2, whose model is not in the file.
    EXPECT_STREQ(NodeName(character->GetLinkNode(LinkId("LeftUpLeg"))).c_str(), "LegBone");
    EXPECT_EQ(character->GetLinkNode(LinkId("LeftLeg")), nullptr);
    // "Hips" was read twice: by position, then by name, which replaces the
    // whole record.
    EXPECT_STREQ(character->LinkAt(LinkId("Hips"))->mTemplateName.Buffer(), "NHips");
    // The offset 4 was written only in the "SPINE" section, which shows that the second reading of
    // Hips is the one kept, together with its node SpineBone.
    EXPECT_EQ(character->LinkAt(LinkId("Hips"))->mOffsetT[0], 4);
    EXPECT_STREQ(NodeName(character->GetLinkNode(LinkId("Hips"))).c_str(), "SpineBone");
    EXPECT_STREQ(character->LinkAt(LinkId("Spine1"))->mTemplateName.Buffer(), "NSpine1");
    EXPECT_TRUE(character->LinkAt(LinkId("Spine2"))->mTemplateName.IsEmpty());
    const FbxCharacterLink* reference = character->LinkAt(FbxCharacter::eReference);
    EXPECT_EQ(reference->mParentROffset[2], 30);
    // The file gives no scale offset for this link, so it has to stay at one on every axis. A
    // default of zero would collapse whatever the link is applied to.
    EXPECT_EQ(reference->mOffsetS, FbxVector4(1, 1, 1));
    ASSERT_TRUE(reference->mHasRotSpace);
    EXPECT_EQ(reference->mRLimits.GetMax(), FbxDouble3(1, 2, 3));
    EXPECT_STREQ(NodeName(character->GetLinkNode(FbxCharacter::GroupMemberAt(FbxCharacter::eGroupGameModeParent, 0)))
                     .c_str(),
                 "LegBone");
}

TEST(Fbx5CharacterRead, ParametersConvertToTheirPropertiesTypes) {
    readertest::KitSession session;
    // Writes one "PARAM" block with its name first and then the given fields in the given order.
    // "MODE" is written as an integer and the other fields as numbers with a fraction.
    auto param = [](FbxFieldContainer& c, const char* pName, std::initializer_list<std::pair<const char*, double>> pFields) {
        Block(c, "PARAM", [&](FbxFieldContainer& p) {
            p.WriteStringField("NAME", pName);
            for (const auto& [field, value] : pFields) {
                if (std::string(field) == "MODE")
                    p.WriteIntField(field, static_cast<int>(value));
                else
                    p.WriteDoubleField(field, value);
            }
        });
    };
    FbxScene* scene = ReadOlderFile(session, "params.fbx", [&](FbxFieldContainer& c) {
        Models(c, {"Hips"});
        Block(c, "CHARACTER", [&](FbxFieldContainer& b) {
            Block(b, "FILTERSET", [&](FbxFieldContainer& f) {
                // The same 2.7 is given to an integer and to a switch: the integer drops the
                // fraction and becomes 2, the switch turns on.
                param(f, "PullIterationCount", {{"VALUE", 2.7}});
                param(f, "ForceActorSpace", {{"VALUE", 2.7}});
                // The same parameter twice: the later entry wins. Its -1 turns the switch off, so
                // a switch is on for values above zero and not, as in C++, for anything other than
                // zero.
                param(f, "RealisticShoulder", {{"VALUE", 1}});
                param(f, "RealisticShoulder", {{"VALUE", -1}});
                // With both "VALUE" and "VALUE0" present the latter is taken, so the result is
                // 55.5 and not 9. The limits -1 and 80 go to the value's property, the mode 2 to
                // the separate mode property.
                param(f, "ScaleCompensation", {{"VALUE", 9}, {"VALUE0", 55.5}, {"MIN", -1}, {"MAX", 80}, {"MODE", 2}});
                // Sets the Y component alone. The other two must stay at zero, giving (0, -7, 0).
                param(f, "HipsTOffsetY", {{"VALUE0", -7}});
                // An enum drops the fraction as an integer does: 1.9 becomes 1, not 2.
                param(f, "Posture", {{"VALUE0", 1.9}});
                param(f, "ParamFootContactStiffness", {{"VALUE0", 0.25}});
                param(f, "LeftUpLegRoll", {{"VALUE0", 30}, {"MODE", 1}});
                // A name the table does not have, followed by a block without any name. Both are
                // passed over, and the import still succeeds with the other values in place.
                param(f, "NoSuchParameter", {{"VALUE0", 1}});
                Block(f, "PARAM", {});
            });
        });
    });
    ASSERT_EQ(scene->GetCharacterCount(), 1);
    FbxCharacter* character = scene->GetCharacter(0);
    EXPECT_EQ(character->FindProperty("PullIterationCount").Get<int>(), 2);
    EXPECT_TRUE(character->FindProperty("ForceActorSpace").Get<bool>());
    EXPECT_FALSE(character->FindProperty("RealisticShoulder").Get<bool>());
    const FbxProperty compensation = character->FindProperty("ScaleCompensation");
    EXPECT_EQ(compensation.Get<double>(), 55.5);
    EXPECT_EQ(compensation.GetLowerLimit(), -1);
    EXPECT_EQ(compensation.GetUpperLimit(), 80);
    int mode = 0;
    character->FindProperty("ScaleCompensationMode").Get(&mode, eFbxInt);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(character->FindProperty("HipsTOffset").Get<FbxDouble3>(), FbxDouble3(0, -7, 0));
    int posture = 0;
    character->FindProperty("Posture").Get(&posture, eFbxInt);
    EXPECT_EQ(posture, 1);
    EXPECT_EQ(character->FindProperty("FootContactStiffness").Get<double>(), 0.25);
    EXPECT_EQ(character->FindProperty("LeftUpLegRoll").Get<double>(), 30);
}

TEST(Fbx5CharacterRead, ControlSetEffectorsFindTheirModelsWithOrWithoutPrefix) {
    readertest::KitSession session;
    FbxScene* scene = ReadOlderFile(session, "effectors.fbx", [](FbxFieldContainer& c) {
        Models(c, {"Hand", "Wrist", "Root"});
        Block(c, "CHARACTER", [](FbxFieldContainer& b) {
            Block(b, "MB_CONTROLSET", [](FbxFieldContainer& s) {
                s.WriteIntField("TYPE", 1);
                s.WriteIntField("LOCK_PICK", 1);
                // As in the character itself, the reference of a control set is one link written
                // directly in its section.
                Block(s, "REFERENCE", [](FbxFieldContainer& l) { l.WriteStringField("MODEL", "Model::Root"); });
                Block(s, "BASE", [](FbxFieldContainer& g) {
                    // Here the link's name is the value of the "LINK" field and "NAME" holds the
                    // template name. In the effector sections below it is different: "NAME" is the
                    // effector's own name and the field has no value.
                    Block(g, "LINK", [](FbxFieldContainer& l) { l.WriteStringField("NAME", "Pelvis"); }, "Hips");
                });
                Block(s, "EFFECTOR", [](FbxFieldContainer& e) {
                    Block(e, "LINK", [](FbxFieldContainer& l) {
                        l.WriteStringField("NAME", "LeftWristEffector");
                        l.WriteStringField("MODEL", "Model::Hand");
                        l.WriteIntField("SHOW", 0);
                        l.WriteIntField("TACTIVE", 1);
                    });
                    Block(e, "LINK", [](FbxFieldContainer& l) {
                        l.WriteStringField("NAME", "RightWristEffector");
                        l.WriteStringField("MODEL", "Wrist");
                    });
                    Block(e, "LINK", [](FbxFieldContainer& l) {
                        // An effector name that does not exist. The entry is passed over although
                        // its model does exist.
                        l.WriteStringField("NAME", "NoEffector");
                        l.WriteStringField("MODEL", "Wrist");
                    });
                });
                // The digit in the section's name is the auxiliary set. The same effector name is
                // used as in the main section with another model, so the two nodes must be kept
                // apart.
                Block(s, "EFFECTOR_AUX1", [](FbxFieldContainer& e) {
                    Block(e, "LINK", [](FbxFieldContainer& l) {
                        l.WriteStringField("NAME", "LeftWristEffector");
                        l.WriteStringField("MODEL", "Model::Wrist");
                    });
                });
            });
        });
    });
    ASSERT_EQ(scene->GetCharacterCount(), 1);
    const FbxCharacterControlSet& set = scene->GetCharacter(0)->ControlSetOf();
    EXPECT_EQ(set.Type(), 1);
    EXPECT_TRUE(set.GetLockPick());
    // "LOCK_TRANSFORM" is not in the file, so that lock stays off while the pick lock is on.
    EXPECT_FALSE(set.GetLockTransform());
    FbxControlSetLink link;
    ASSERT_TRUE(set.CopyLink(FbxCharacter::eReference, link));
    EXPECT_EQ(NodeName(link.mNode), "Root");
    ASSERT_TRUE(set.CopyLink(LinkId("Hips"), link));
    EXPECT_STREQ(link.mTemplateName.Buffer(), "Pelvis");
    FbxEffector effector;
    set.CopyEffector(FbxCharacterControlSet::EffectorIdFromName("LeftWristEffector"), effector);
    EXPECT_EQ(NodeName(effector.mNode), "Hand");
    EXPECT_FALSE(effector.mShow);
    EXPECT_TRUE(effector.mTActive);
    set.CopyEffector(FbxCharacterControlSet::EffectorIdFromName("RightWristEffector"), effector);
    EXPECT_EQ(NodeName(effector.mNode), "Wrist");
    // The file has no "SHOW" for this effector, and such an effector is shown. The variable is
    // used again after an effector with the flag off, so CopyEffector has to overwrite the whole
    // record.
    EXPECT_TRUE(effector.mShow);
    EXPECT_EQ(NodeName(set.AuxEffectorAt(FbxCharacterControlSet::EffectorIdFromName("LeftWristEffector"), 1)), "Wrist");
}

TEST(Fbx5PoseRead, PoseEntriesOfEveryType) {
    readertest::KitSession session;
    // The translation 4, 5, 6 is in the last row, so element (3, 1) is 5. Reading the matrix with
    // rows and columns swapped would give 0 there.
    const double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    FbxScene* scene = ReadOlderFile(session, "poses.fbx", [&](FbxFieldContainer& c) {
        Models(c, {"Hips", "Leg"});
        Block(c, "SceneGenericPersistence", [&](FbxFieldContainer& p) {
            // Without a scene there is no character pose; an unknown type
            // is passed over.
            Block(p, "Pose", [](FbxFieldContainer& b) { b.WriteStringField("Type", "CharacterPose"); }, "Pose::Lost");
            Block(p, "Pose", [](FbxFieldContainer& b) { b.WriteStringField("Type", "OtherPose"); }, "Pose::Other");
            Block(p, "Pose", [&](FbxFieldContainer& b) {
                b.WriteStringField("Type", "RestPose");
                // A count far past the entries there are costs nothing.
                b.WriteIntField("NbPoseNodes", 2147483647);
                // The middle node is not in the scene, so its entry is left out and Leg moves up
                // to index 1, giving a count of two.
                for (const char* node : {"Model::Hips", "Model::Nowhere", "Model::Leg"})
                    Block(b, "PoseNode", [&](FbxFieldContainer& n) {
                        n.WriteStringField("Node", node);
                        n.WriteDoublesField("Matrix", matrix, 16);
                        n.WriteIntField("Local", 1);
                    });
            }, "Pose::Rest");
            Block(p, "Pose", [&](FbxFieldContainer& b) {
                b.WriteStringField("Type", "BindPose");
                // The count says one while two nodes follow, so only the first, Leg, is taken.
                // Together with the rest pose this shows that the stated count is an upper bound
                // and not a promise.
                b.WriteIntField("NbPoseNodes", 1);
                for (const char* node : {"Model::Leg", "Model::Hips"})
                    Block(b, "PoseNode", [&](FbxFieldContainer& n) {
                        n.WriteStringField("Node", node);
                        // No matrix is written here, and the local flag is set. The entry comes
                        // back with a matrix that has 1 at (3, 3), and as not local: the flag
                        // counts for the rest pose but not for a bind pose.
                        n.WriteIntField("Local", 1);
                    });
            }, "Pose::Bind");
            // An empty nested scene is a pose with an empty scene.
            Block(p, "Pose", [](FbxFieldContainer& b) {
                b.WriteStringField("Type", "CharacterPose");
                Block(b, "PoseScene", {});
            }, "Pose::Empty");
        });
    });
    // Expected and then guarded by the condition below, so that a wrong number of character poses
    // does not keep the rest and bind poses from being checked.
    EXPECT_EQ(scene->CharacterPoseCount(), 1);
    if (scene->CharacterPoseCount() == 1) {
        EXPECT_STREQ(scene->CharacterPoseAt(0)->GetName(), "Empty");
        EXPECT_EQ(scene->CharacterPoseAt(0)->PoseScene()->GetRootNode()->GetChildCount(), 0);
    }
    // Character poses are counted apart from these, and the pose of unknown type is not added, so
    // two of the five entries remain.
    ASSERT_EQ(scene->GetPoseCount(), 2);
    FbxPose* rest = scene->GetPose(0);
    EXPECT_STREQ(rest->GetName(), "Rest");
    EXPECT_FALSE(rest->IsBindPose());
    ASSERT_EQ(rest->GetCount(), 2);
    EXPECT_STREQ(rest->GetNode(1)->GetName(), "Leg");
    EXPECT_TRUE(rest->IsLocalMatrix(0));
    EXPECT_EQ(rest->GetMatrix(0).Get(3, 1), 5);
    FbxPose* bind = scene->GetPose(1);
    EXPECT_TRUE(bind->IsBindPose());
    ASSERT_EQ(bind->GetCount(), 1);
    EXPECT_STREQ(bind->GetNode(0)->GetName(), "Leg");
    EXPECT_FALSE(bind->IsLocalMatrix(0));
    EXPECT_EQ(bind->GetMatrix(0).Get(3, 3), 1);
}

TEST(Fbx5PoseScene, NodeTreesOfPosesNestedByEveryWriterReadBackEqual) {
    readertest::KitSession session;
    FbxScene* scene = PoseSceneOwner(session);
    // This description includes the nodes, unlike the one in the test for characters: names,
    // parents, transforms, attributes and the bindings of links and effectors all have to survive.
    const std::string expected = DescribePoseScene(scene->CharacterPoseAt(0)->PoseScene());
    for (const Written& form : kNestingForms) {
        SCOPED_TRACE(form.mName);
        const fs::path path = readertest::TempDir() / (std::string("tree_") + form.mName + ".fbx");
        ASSERT_TRUE(Export(session, scene, path, form));
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, back);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_EQ(back->CharacterPoseCount(), 1);
        EXPECT_EQ(DescribePoseScene(back->CharacterPoseAt(0)->PoseScene()), expected);
        // The second leg runs for one form only, the binary FBX 6 file.
        if (form.mFormat != 3) continue;
        // The pose read from the FBX 6 file goes on to 7500 as the one
        // written there directly does.
        const Written seven = {"fbx7500", 0, "FBX201600"};
        const fs::path again = readertest::TempDir() / "tree_again7500.fbx";
        const fs::path direct = readertest::TempDir() / "tree_direct7500.fbx";
        ASSERT_TRUE(Export(session, back, again, seven));
        ASSERT_TRUE(Export(session, scene, direct, seven));
        FbxScene* fromSix = FbxScene::Create(session.Manager(), "");
        FbxScene* fromSource = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(again, fromSix).mImported);
        ASSERT_TRUE(session.Import(direct, fromSource).mImported);
        ASSERT_EQ(fromSix->CharacterPoseCount(), 1);
        ASSERT_EQ(fromSource->CharacterPoseCount(), 1);
        // Compared with each other and not with the expected text: the question is whether a
        // detour through FBX 6 changes what a 7500 file holds.
        EXPECT_EQ(DescribePoseScene(fromSix->CharacterPoseAt(0)->PoseScene()),
                  DescribePoseScene(fromSource->CharacterPoseAt(0)->PoseScene()));
    }
    // The FBX 5 writer has its own modes and is not among the exporter's forms used above, so it
    // goes through the fixture's round trip.
    for (const int mode : {int(FbxWriterV5::eBinary), int(FbxWriterV5::eASCII)}) {
        SCOPED_TRACE(mode);
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = fixture5::RoundTrip(session, scene, back, "tree5.fbx", mode);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_EQ(back->CharacterPoseCount(), 1);
        EXPECT_EQ(DescribePoseScene(back->CharacterPoseAt(0)->PoseScene()), expected);
    }
}

// ---- nesting: options, layout and failures in every writer and reader

// A nested writer or reader that puts a field down and then fails, as a
// full disk or a broken block would.
bool FailingNestedWrite(FbxExporter&, FbxScene&, FbxFieldContainer& pContainer) {
    // The field leaves the surrounding block with content in it when the failure is reported, so
    // callers are tested with a write that stopped halfway and not with one that never began.
    pContainer.WriteIntField("Cut", 1);
    return false;
}
bool FailingNestedRead(FbxImporter&, FbxScene&, FbxFieldContainer&) { return false; }

// Installs failing nested operations for its life; the FBX entries put the
// real ones back.
class FailingNesting {
public:
    // The setters are static and take effect for every exporter and importer, not for one object.
    // An instance must therefore live only as long as failures are wanted, and two of them must
    // not overlap: the first to go restores the real operations for both.
    FailingNesting() {
        FbxExporter::SetNestedSceneV5Writer(&FailingNestedWrite);
        FbxImporter::SetNestedSceneV5Reader(&FailingNestedRead);
    }
    ~FailingNesting() { InstallFbxPluginEntries(); }
};

TEST(Fbx5PoseScene, OptionsAndTheLayoutFlagComeBackAfterEveryNestedWriteAndRead) {
    readertest::KitSession session;
    // A plain scene, not one owned by a pose: fbxposescene::Write and Read take the scene itself,
    // so no exporter or importer has to be set up around them.
    FbxScene* poseScene = FbxScene::Create(session.Manager(), "Pose");
    BuildPoseScene(poseScene);
    for (const bool failing : {false, true}) {
        for (const bool old : {false, true}) {
            SCOPED_TRACE(std::string(failing ? "failing " : "") + (old ? "old layout" : "new layout"));
            // Alternating values: each must come back as it was.
            for (size_t i = 0; i < std::size(fbxposescene::kExportOptions); ++i)
                session.Settings()->SetBoolProp(fbxposescene::kExportOptions[i], i % 2 == 0);
            // The opposite pattern from the export options: there the even entries are on, here
            // the odd ones. Options that are all alike could hide a write that sets everything to
            // one value.
            for (size_t i = 0; i < std::size(fbxposescene::kImportOptions); ++i)
                session.Settings()->SetBoolProp(fbxposescene::kImportOptions[i], i % 2 != 0);
            const fs::path path = readertest::TempDir() / "nesting.fbx";
            // Created only for the failing runs and alive until the end of this pass, so it covers
            // both the write and the read below. The real operations are back before the next
            // combination begins.
            std::unique_ptr<FailingNesting> failure(failing ? new FailingNesting : nullptr);
            {
                // Declared before the container that is given its address, so it is destroyed
                // after the container.
                FbxStatus status;
                FbxFieldContainer c(&status, false);
                FbxIOFileHeaderInfo info;
                info.mFileVersion = 6100;
                ASSERT_TRUE(c.CreateFile(path.string().c_str(), nullptr, false, false, &info));
                // The flag under test. The nested document needs a layout of its own, so the call
                // has to put the container's flag back, whichever value it had and whether or not
                // it succeeds.
                c.SetOldLayout(old);
                c.StartField("PoseScene");
                c.StartBlock();
                FbxString reason;
                EXPECT_EQ(fbxposescene::Write(*session.Manager(), session.Settings(), c, poseScene, true, reason),
                          !failing);
                EXPECT_EQ(c.IsOldLayout(), old);
                // The block and the field are closed after a failed write too. The file stays well
                // formed, and the read below can find "PoseScene" and enter it.
                c.FinishBlock();
                c.FinishField();
                c.CloseFile();
            }
            {
                FbxStatus status;
                FbxFieldContainer c(&status, false);
                ASSERT_TRUE(c.OpenFile(path.string().c_str()));
                // The container is a new one, so the flag has to be set again after opening the
                // file.
                c.SetOldLayout(old);
                ASSERT_TRUE(c.FindField("PoseScene"));
                ASSERT_TRUE(c.EnterBlock());
                FbxScene* back = FbxScene::Create(session.Manager(), "Back");
                FbxString reason;
                EXPECT_EQ(fbxposescene::Read(*session.Manager(), session.Settings(), c, back, true, reason), !failing);
                EXPECT_EQ(c.IsOldLayout(), old);
                // A failed read leaves nothing to compare; what counts then is that the flag and
                // the options are restored.
                if (!failing) {
                    EXPECT_EQ(DescribePoseScene(back, false), DescribePoseScene(poseScene, false));
                }
                c.ExitBlock();
                c.CloseField();
                c.CloseFile();
            }
            // The second argument of GetBoolProp is the fallback, given as the opposite of the
            // expected value. An option that was removed instead of restored therefore fails as
            // well as one with the wrong value.
            for (size_t i = 0; i < std::size(fbxposescene::kExportOptions); ++i)
                EXPECT_EQ(session.Settings()->GetBoolProp(fbxposescene::kExportOptions[i], i % 2 != 0), i % 2 == 0)
                    << fbxposescene::kExportOptions[i];
            for (size_t i = 0; i < std::size(fbxposescene::kImportOptions); ++i)
                EXPECT_EQ(session.Settings()->GetBoolProp(fbxposescene::kImportOptions[i], i % 2 == 0), i % 2 != 0)
                    << fbxposescene::kImportOptions[i];
        }
    }
}

TEST(Fbx5PoseScene, NestedOperationsWithoutAContainerOrSceneAnswerFalse) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    // A null container is answered with false, the code eFailure and a message, and both
    // directions use the same text.
    EXPECT_FALSE(importer->ImportNestedSceneV5(scene, nullptr));
    EXPECT_EQ(importer->GetStatus().GetCode(), FbxStatus::eFailure);
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "File not created");
    EXPECT_FALSE(exporter->ExportNestedSceneV5(scene, nullptr));
    EXPECT_STREQ(exporter->GetStatus().GetErrorString(), "File not created");
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    // Cleared so that the failure code checked next can only come from the call with a null scene
    // and not from the one before. The container has never been opened; the scene is refused all
    // the same.
    importer->GetStatus().Clear();
    EXPECT_FALSE(importer->ImportNestedSceneV5(nullptr, &c));
    EXPECT_EQ(importer->GetStatus().GetCode(), FbxStatus::eFailure);
    importer->Destroy();
    exporter->Destroy();
}

TEST(Fbx5PoseScene, AFailedNestedWriteFailsTheWholeExport) {
    readertest::KitSession session;
    FbxScene* scene = PoseSceneOwner(session);
    // Stands for the whole test, so every export below meets the failing writer, the FBX 5 one
    // included.
    const FailingNesting failure;
    for (const Written& form : kNestingForms) {
        SCOPED_TRACE(form.mName);
        FbxStatus status;
        EXPECT_FALSE(Export(session, scene, readertest::TempDir() / "cut.fbx", form, &status));
        // The message has to name the pose, "Stance", so that a user with many poses knows which
        // one stopped the export.
        EXPECT_NE(std::string(status.GetErrorString()).find("Character pose Stance not written"), std::string::npos)
            << status.GetErrorString();
    }
    FbxStatus status;
    // The FBX 5 writer runs through the fixture and not through Export. Here only a failure with
    // an error status is required, not a particular text.
    EXPECT_FALSE(fixture5::WriteWholeFile(session, scene, readertest::TempDir() / "cut5.fbx", FbxWriterV5::eBinary,
                                          &status));
    EXPECT_TRUE(status.Error());
}

TEST(Fbx5PoseScene, NestedScenesStopAt7300AndEmptyOnesComeBack) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    AddNode(scene->GetRootNode(), "Cube");
    scene->AddCharacterPose("Empty");
    // One version before the change, the version where it happens, a later one, and FBX 6, each
    // with a pose whose scene has no nodes.
    const Written forms[] = {{"fbx7100", 0, "FBX201100"}, {"fbx7300", 0, "FBX201300"}, {"fbx7500", 1, "FBX201600"},
                             {"fbx6", 4, nullptr}};
    for (const Written& form : forms) {
        SCOPED_TRACE(form.mName);
        const fs::path path = readertest::TempDir() / (std::string("empty_pose_") + form.mName + ".fbx");
        ASSERT_TRUE(Export(session, scene, path, form));
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, back);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
        ASSERT_EQ(back->CharacterPoseCount(), 1);
        EXPECT_EQ(back->CharacterPoseAt(0)->PoseScene()->GetRootNode()->GetChildCount(), 0);
        // The record checks below are for the FBX 7 entries, 0 and 1; the FBX 6 form has done its
        // part by coming back.
        if (form.mFormat > 1) continue;
        // From 7300 on the pose's scene is in fields of the file's own kind.
        const written::Record file = written::ReadFile(path);
        const written::Record* pose = written::Object(file, "Pose", "Pose::Empty");
        ASSERT_NE(pose, nullptr);
        ASSERT_NE(pose->Child("PoseScene"), nullptr);
        // "CHARACTER" is a record of the FBX 5 layout, so its presence tells a nested FBX 5
        // document from a scene in the file's own fields. It has to be there for 7100 and absent
        // for 7300 and 7500.
        EXPECT_EQ(pose->Child("PoseScene")->Child("CHARACTER") != nullptr, std::string(form.mName) == "fbx7100");
    }
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto result = fixture5::RoundTrip(session, scene, back, "empty_pose5.fbx");
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_EQ(back->CharacterPoseCount(), 1);
}

// ---- whole FBX 5 files

TEST(Fbx5PoseScene, WholeFilesKeepCharactersPosesAndEveryParameter) {
    readertest::KitSession session;
    FbxScene* scene = PoseSceneOwner(session);
    // The scene's own character, with every parameter at a value and
    // limits of its own.
    FbxCharacter* character = scene->GetCharacter(scene->AddCharacter("Hero"));
    // Each value is made from the entry's index, so two parameters exchanged in the file would not
    // compare equal unless both are switches of the same state.
    for (int i = 0; i < FbxCharacter::ParamCount(); ++i) {
        const FbxCharacterParam* param = FbxCharacter::ParamAt(i);
        FbxProperty value = character->FindProperty(param->mValueProperty);
        switch (value.GetPropertyDataType().ToEnum()) {
            case eFbxBool: value.Set(i % 2 == 0); break;
            case eFbxInt: value.Set(i); break;
            // The index is given as an integer, whatever the number of choices the enum has; the
            // file has to carry the number itself.
            case eFbxEnum: value.Set(&i, eFbxInt); break;
            case eFbxDouble: value.Set(i + 0.25); break;
            case eFbxDouble3: {
                // Read, changed in one component and set again, because three entries share this
                // property. Setting a fresh triple would wipe the components written by the
                // entries before.
                FbxDouble3 values = value.Get<FbxDouble3>();
                values[param->mComponent] = i + 0.5;
                value.Set(values);
                break;
            }
            // A property type not listed above fails the test, so a new kind of parameter cannot
            // go unchecked.
            default: ADD_FAILURE() << param->mName;
        }
        // Different for each index: entry 10 gets -10 and 21. Where three entries share a property
        // the last one's limits stay, which is why the comparison below reads them from the
        // original and does not compute them again.
        value.SetLowerLimit(-i);
        value.SetUpperLimit(i * 2 + 1);
        // Only enum modes are set. The roll modes are not on a new character, and they have a test
        // of their own.
        if (param->mModeProperty && character->FindProperty(param->mModeProperty).GetPropertyDataType().ToEnum() == eFbxEnum) {
            // Runs through 1, 2 and 3 and is never zero, because DescribePoseScene prints no line
            // for a mode of zero and its loss would go unnoticed.
            const int mode = 1 + i % 3;
            character->FindProperty(param->mModeProperty).Set(&mode, eFbxInt);
        }
    }
    // Taken without nodes, for the outer scene and for the pose's scene separately, so that a
    // character landing in the wrong one of the two is found.
    const std::string expected = DescribePoseScene(scene, false);
    const std::string expectedPose = DescribePoseScene(scene->CharacterPoseAt(0)->PoseScene(), false);
    for (const int mode : {int(FbxWriterV5::eBinary), int(FbxWriterV5::eASCII)}) {
        SCOPED_TRACE(mode);
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = fixture5::RoundTrip(session, scene, back, "whole_character.fbx", mode);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_EQ(back->GetCharacterCount(), 1);
        EXPECT_EQ(DescribePoseScene(back, false), expected);
        FbxCharacter* read = back->GetCharacter(0);
        for (int i = 0; i < FbxCharacter::ParamCount(); ++i) {
            const FbxCharacterParam* param = FbxCharacter::ParamAt(i);
            const FbxProperty value = read->FindProperty(param->mValueProperty);
            const FbxProperty original = character->FindProperty(param->mValueProperty);
            double got = 0, want = 0;
            // Every parameter is compared again here, because the description leaves out zeros and
            // upper limits of zero, and prints numbers with the stream's limited digits.
            if (value.GetPropertyDataType().ToEnum() == eFbxDouble3) {
                got = value.Get<FbxDouble3>()[param->mComponent];
                want = original.Get<FbxDouble3>()[param->mComponent];
            } else {
                value.Get(&got, eFbxDouble);
                original.Get(&want, eFbxDouble);
            }
            EXPECT_EQ(got, want) << param->mName;
            EXPECT_EQ(value.GetLowerLimit(), original.GetLowerLimit()) << param->mName;
            EXPECT_EQ(value.GetUpperLimit(), original.GetUpperLimit()) << param->mName;
        }
        ASSERT_EQ(back->CharacterPoseCount(), 1);
        EXPECT_EQ(DescribePoseScene(back->CharacterPoseAt(0)->PoseScene(), false), expectedPose);
    }
}

// The "MODE" of each "PARAM" of the first character of a written FBX 5
// file, by parameter name, read through the container alone.
std::map<std::string, std::string> WrittenParamModes(const fs::path& pPath) {
    // Reads the raw fields, not the imported character: the importer converts the modes, so only
    // the file itself shows what was written. The map is empty when the file does not open or
    // holds no character with a "FILTERSET".
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    std::map<std::string, std::string> modes;
    if (!c.OpenFile(pPath.string().c_str())) return modes;
    written::Record top;
    // Only the "CHARACTER" fields are asked for, so the rest of the file is not collected.
    written::ReadFields(c, top, 0, {"CHARACTER"});
    c.CloseFile();
    const written::Record* character = top.Child("CHARACTER");
    const written::Record* filters = character ? character->Child("FILTERSET") : nullptr;
    if (!filters) return modes;
    for (const written::Record* param : filters->Children("PARAM")) {
        const written::Record* name = param->Child("NAME");
        const written::Record* mode = param->Child("MODE");
        // A parameter needs both fields to be listed; one without a mode has no entry. Values are
        // kept as text, so they are compared with "70" and not with 70.
        if (name && mode) modes[name->Value(0)] = mode->Value(0);
    }
    return modes;
}

// Characters of FBX 5 files are in the oldest layout, which counts the limb
// roll modes from the other end: read, they come in the current layout;
// written, they go out in the oldest, and the host's character keeps its
// own values and version.
TEST(Fbx5CharacterRead, CharactersComeInTheCurrentLayoutAndGoOutInTheOldest) {
    readertest::KitSession session;
    FbxScene* older = ReadOlderFile(session, "legacy_character.fbx", [](FbxFieldContainer& c) {
        Models(c, {"Hips"});
        Block(c, "CHARACTER", [](FbxFieldContainer& b) { b.WriteStringField("CONSTRAINT", "Character::Walker"); });
    });
    ASSERT_EQ(older->GetCharacterCount(), 1);
    // The file states no character version. The character still comes in with the number of the
    // current layout, so the conversion has been done by the time the host sees it.
    EXPECT_EQ(older->GetCharacter(0)->GetVersionNumber(), 201650);

    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    AddNode(scene->GetRootNode(), "Hips", FbxDouble3(0, 1, 0));
    FbxCharacter* character = scene->GetCharacter(scene->AddCharacter("Hero"));
    ASSERT_NE(character, nullptr);
    // Set by hand so that the check after writing has a known number: the writer works in the
    // oldest layout and must put this one back.
    character->SetVersionNumber(201650);
    character->FindProperty("LeftUpLegRoll").Set(30.0);
    character->FindProperty("RightArmRoll").Set(45.0);
    // A roll mode held as a number is turned over for the file; one held as
    // a switch stays; a numeric one the files do not carry comes back to
    // the host unchanged all the same.
    const int numeric = 30;
    // The three modes are created here because a new character does not have them, and each has a
    // different type: an enum, a switch and a number with a fraction.
    FbxProperty::Create(character, FbxEnumDT, "LeftArmRollMode").Set(&numeric, eFbxInt);
    FbxProperty::Create(character, FbxBoolDT, "RightArmRollMode").Set(true);
    FbxProperty::Create(character, FbxDoubleDT, "LeftUpLegRollMode").Set(20.5);
    for (const int mode : {int(FbxWriterV5::eBinary), int(FbxWriterV5::eASCII)}) {
        SCOPED_TRACE(mode);
        const fs::path path = readertest::TempDir() / "rolls5.fbx";
        FbxStatus status;
        ASSERT_TRUE(fixture5::WriteWholeFile(session, scene, path, mode, &status)) << status.GetErrorString();
        const std::map<std::string, std::string> modes = WrittenParamModes(path);
        // Asserted first, because at() throws for a name that is not in the map.
        ASSERT_TRUE(modes.count("LeftArmRoll") && modes.count("RightArmRoll"));
        // The mode 30 goes out as 70, which is 100 - 30. The switch below goes out as a plain 1
        // and is not turned over.
        EXPECT_EQ(modes.at("LeftArmRoll"), "70");
        EXPECT_EQ(modes.at("RightArmRoll"), "1");

        int held = 0;
        // The host's character is read after the write: 30, not the 70 of the file. As the loop
        // writes the same character twice, a value left turned over would also spoil the second
        // pass.
        character->FindProperty("LeftArmRollMode").Get(&held, eFbxInt);
        EXPECT_EQ(held, 30);
        EXPECT_TRUE(character->FindProperty("RightArmRollMode").Get<bool>());
        EXPECT_EQ(character->FindProperty("LeftUpLegRollMode").Get<double>(), 20.5);
        EXPECT_EQ(character->GetVersionNumber(), 201650);

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, back);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_EQ(back->GetCharacterCount(), 1);
        FbxCharacter* read = back->GetCharacter(0);
        EXPECT_EQ(read->GetVersionNumber(), 201650);
        // The roll values themselves are not turned over, only the modes are, so 30 and 45 come
        // back as they were set.
        EXPECT_EQ(read->FindProperty("LeftUpLegRoll").Get<double>(), 30.0);
        EXPECT_EQ(read->FindProperty("RightArmRoll").Get<double>(), 45.0);
    }
}

TEST(Fbx5Sections, ConstraintsListTheCharactersAndGobosAreSharedInReverse) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    scene->AddCharacter("Hero");
    scene->AddCharacter("Villain");
    // What decides whether two lights share a gobo. The cases all use one file and differ in the
    // ground projection, so a comparison by file name alone would wrongly merge the third light
    // with the first two.
    struct LightCase {
        const char* mName;
        const char* mFile;
        bool mGround;
    };
    // The second light shares the first's gobo; the third has its own.
    for (const LightCase& light : {LightCase{"Key", "spot.tga", true}, LightCase{"Fill", "spot.tga", true},
                                   LightCase{"Rim", "spot.tga", false}}) {
        FbxNode* node = AddNode(scene->GetRootNode(), light.mName);
        FbxLight* attribute = FbxLight::Create(scene, light.mName);
        attribute->FileName.Set(FbxString(light.mFile));
        attribute->DrawGroundProjection.Set(light.mGround);
        node->SetNodeAttribute(attribute);
    }
    // A light on no node has no name to give and gets no pair.
    FbxLight::Create(scene, "Loose")->FileName.Set(FbxString("loose.tga"));
    const fs::path path = readertest::TempDir() / "sections5.fbx";
    FbxStatus status;
    ASSERT_TRUE(fixture5::WriteWholeFile(session, scene, path, FbxWriterV5::eASCII, &status)) << status.GetErrorString();
    // The whole file is read as text, which works because it was written in ASCII mode; the checks
    // below search for the exact spelling of the fields.
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    const std::string file = text.str();
    // The gobos from the last to the first: "gobo-3", "gobo-2", "gobo-0".
    const size_t three = file.find("GoboName: \"gobo-3\"");
    // A gobo is numbered after the light that first needs it: Key is light 0, Fill shares that
    // one, Rim is light 2 and Loose is light 3. That is why there is no "gobo-1".
    const size_t two = file.find("GoboName: \"gobo-2\"");
    const size_t zero = file.find("GoboName: \"gobo-0\"");
    ASSERT_NE(three, std::string::npos) << file;
    ASSERT_NE(two, std::string::npos);
    ASSERT_NE(zero, std::string::npos);
    EXPECT_LT(three, two);
    EXPECT_LT(two, zero);
    EXPECT_EQ(file.find("GoboName: \"gobo-1\""), std::string::npos);
    EXPECT_NE(file.find("LightGobo: \"Model::Key\", \"gobo-0\""), std::string::npos);
    EXPECT_NE(file.find("LightGobo: \"Model::Fill\", \"gobo-0\""), std::string::npos);
    EXPECT_NE(file.find("LightGobo: \"Model::Rim\", \"gobo-2\""), std::string::npos);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n') > 0, true);
    size_t pairs = 0;
    // Each search starts one character after the last hit, so every pair is counted once. Three
    // are expected, for the lights on nodes; Loose has a gobo but no pair.
    for (size_t at = file.find("LightGobo:"); at != std::string::npos; at = file.find("LightGobo:", at + 1)) ++pairs;
    EXPECT_EQ(pairs, 3u);
    // One constraint group holding both characters.
    EXPECT_NE(file.find("Group: \"Constraint Group\""), std::string::npos);
    EXPECT_NE(file.find("Constraint: \"Character::Hero\""), std::string::npos);
    EXPECT_NE(file.find("Constraint: \"Character::Villain\""), std::string::npos);
}

TEST(Fbx5PoseScene, ACorruptPoseSceneDropsThatPoseAlone) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    AddNode(scene->GetRootNode(), "Cube");
    // Two poses alike except for their names, so the result tells which one was dropped. Cube in
    // the outer scene shows that the rest of the file is kept as well.
    for (const char* name : {"Broken", "Whole"}) {
        FbxCharacterPose* pose = scene->CharacterPoseAt(scene->AddCharacterPose(name));
        AddNode(pose->PoseScene()->GetRootNode(), "Hips");
    }
    const fs::path path = readertest::TempDir() / "corrupt_pose.fbx";
    ASSERT_TRUE(Export(session, scene, path, {"fbx6_binary", 3, nullptr}));
    // The first "PoseScene" record's end offset points past the file.
    std::stringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    std::string file = bytes.str();
    // In a binary file a record's name follows a single byte with its length. "PoseScene" has nine
    // characters, so searching with the byte 9 in front finds a record header and not the same
    // word inside a string.
    const std::string name = std::string(1, char(9)) + "PoseScene";
    const size_t at = file.find(name);
    ASSERT_NE(at, std::string::npos);
    // Guards the subtraction below: three numbers of four bytes each stand before the length byte,
    // the first of them the record's end offset.
    ASSERT_GE(at, 12u);
    // 4096 past the size of the file, so the offset cannot fall on a valid place whatever the size
    // turns out to be.
    const uint32_t beyond = uint32_t(file.size() + 4096);
    // Four bytes are overwritten in place, so the length of the file and the offsets of the other
    // records stay as they were.
    std::memcpy(&file[at - 12], &beyond, 4);
    // The stream is a temporary and is closed at the end of this statement, so the import below
    // sees the complete file.
    std::ofstream(path, std::ios::binary) << file;

    session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck", true);
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, back);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    // The import counts as done and still reports an invalid file: a caller that looks only at
    // mImported would not learn that a pose was lost.
    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidFile) << result.mStatus.GetErrorString();
    ASSERT_EQ(back->CharacterPoseCount(), 1);
    EXPECT_STREQ(back->CharacterPoseAt(0)->GetName(), "Whole");
    EXPECT_NE(back->CharacterPoseAt(0)->PoseScene()->GetRootNode()->FindChild("Hips", false), nullptr);
    EXPECT_NE(back->GetRootNode()->FindChild("Cube", false), nullptr);
}

// ---- the 5.8 layout

// An object of the "Objects" section: type, full name and sub-type.
void Object58(FbxFieldContainer& c, const char* pType, const char* pName, const char* pSubType, const Body& pBody) {
    // Unlike Block, this puts two values in front of the block, the full name and then the
    // sub-type. The sub-type tells objects of one field name apart, as with "BindPose" and
    // "CharacterPose" under "Pose".
    c.StartField(pType);
    c.PutString(pName);
    c.PutString(pSubType);
    c.StartBlock();
    if (pBody) pBody(c);
    c.FinishBlock();
    c.FinishField();
}

// Lists the types in "Definitions" ahead of the objects themselves. It is used both for a whole
// file and for the scene inside a character pose, which has the same two sections.
void Objects58(FbxFieldContainer& c, std::initializer_list<const char*> pTypes, const Body& pObjects) {
    Block(c, "Definitions", [&](FbxFieldContainer& d) {
        for (const char* type : pTypes) Block(d, "ObjectType", {}, type);
    });
    Block(c, "Objects", pObjects);
}

TEST(Fbx5CharacterRead, ObjectsOfThe58Layout) {
    readertest::KitSession session;
    // The rotation part is the identity and the translation 7, 8, 9 is in the last row, so element
    // (3, 2) is 9.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    const fs::path path = fixture5::Write("objects58.fbx", fixture5::Ascii(5800), [&](FbxFieldContainer& c) {
        Objects58(c, {"Model", "Constraint", "ControlSetPlug", "Pose"}, [&](FbxFieldContainer& o) {
            Object58(o, "Model", "Model::Hips", "Null", {});
            Object58(o, "Constraint", "Character::Hero", "Character", [](FbxFieldContainer& b) {
                // In this layout parameters are fields of "Properties" under their own names. The
                // value 5 here is read, while the "PARAM" block below is not, so ForceActorSpace
                // stays off.
                Block(b, "Properties", [](FbxFieldContainer& p) {
                    p.WriteIntField("Version", 100);
                    p.WriteIntField("PullIterationCount", 5);
                });
                // The links name no models in this layout; the older
                // layout's sections stay unread.
                Block(b, "BASE", [](FbxFieldContainer& g) {
                    // The same link as in the older layout, but only its template name is taken:
                    // "Pelvis" arrives, and the link stays without a node although Model::Hips
                    // exists.
                    Block(g, "LINK", [](FbxFieldContainer& l) {
                        l.WriteStringField("NAME", "Pelvis");
                        l.WriteStringField("MODEL", "Model::Hips");
                    }, "Hips");
                });
                Block(b, "FILTERSET", [](FbxFieldContainer& f) {
                    Block(f, "PARAM", [](FbxFieldContainer& p) {
                        p.WriteStringField("NAME", "ForceActorSpace");
                        p.WriteDoubleField("VALUE0", 1);
                    });
                });
            });
            Object58(o, "ControlSetPlug", "ControlSetPlug::Plug", "ControlSetPlug", {});
            Object58(o, "Pose", "Pose::Bind", "BindPose", [&](FbxFieldContainer& b) {
                b.WriteIntField("NbPoseNodes", 1);
                Block(b, "PoseNode", [&](FbxFieldContainer& n) {
                    n.WriteStringField("Node", "Model::Hips");
                    n.WriteDoublesField("Matrix", identity, 16);
                });
            });
            // A character pose holds its scene in its own block.
            Object58(o, "Pose", "Pose::Stance", "CharacterPose", [](FbxFieldContainer& b) {
                // The nested scene has its own definitions, objects and connections. The names
                // differ from those outside, PoseHips against Hips, so an object read into the
                // wrong scene would be noticed.
                Objects58(b, {"Model", "Constraint"}, [](FbxFieldContainer& n) {
                    Object58(n, "Model", "Model::PoseHips", "Null", {});
                    Object58(n, "Constraint", "Character::Stance", "Character", {});
                });
                Block(b, "Connections", [](FbxFieldContainer& k) {
                    k.StartField("Connect");
                    // An object connection names the child first and then the parent;
                    // "Model::Scene" stands for the root node.
                    for (const char* value : {"OO", "Model::PoseHips", "Model::Scene"}) k.PutString(value);
                    k.FinishField();
                });
            });
        });
        // A top-level character section of the older layout in a 5.8 file. It has to be ignored,
        // which the count of one character below checks.
        Block(c, "CHARACTER", [](FbxFieldContainer& b) { b.WriteStringField("CONSTRAINT", "Character::Older"); });
        Block(c, "Connections", [](FbxFieldContainer& k) {
            k.StartField("Connect");
            for (const char* value : {"OO", "Model::Hips", "Model::Scene"}) k.PutString(value);
            k.FinishField();
        });
    });
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    ASSERT_EQ(scene->GetCharacterCount(), 1);
    FbxCharacter* hero = scene->GetCharacter(0);
    EXPECT_STREQ(hero->GetName(), "Hero");
    EXPECT_EQ(hero->FindProperty("PullIterationCount").Get<int>(), 5);
    EXPECT_FALSE(hero->FindProperty("ForceActorSpace").Get<bool>());
    EXPECT_STREQ(hero->LinkAt(LinkId("Hips"))->mTemplateName.Buffer(), "Pelvis");
    EXPECT_EQ(hero->GetLinkNode(LinkId("Hips")), nullptr);
    EXPECT_EQ(scene->GetControlSetPlugCount(), 1);
    ASSERT_EQ(scene->GetPoseCount(), 1);
    ASSERT_EQ(scene->GetPose(0)->GetCount(), 1);
    EXPECT_STREQ(scene->GetPose(0)->GetNode(0)->GetName(), "Hips");
    EXPECT_EQ(scene->GetPose(0)->GetMatrix(0).Get(3, 2), 9);
    // The character pose is counted apart from the bind pose, although both are "Pose" objects in
    // the file.
    ASSERT_EQ(scene->CharacterPoseCount(), 1);
    FbxScene* poseScene = scene->CharacterPoseAt(0)->PoseScene();
    EXPECT_NE(poseScene->GetRootNode()->FindChild("PoseHips", false), nullptr);
    ASSERT_EQ(poseScene->GetCharacterCount(), 1);
    EXPECT_STREQ(poseScene->GetCharacter(0)->GetName(), "Stance");
}

// ---- corpus

TEST(Fbx5PoseRead, TheCorpusBindPoseHoldsTheNodesAndMatricesItsFileStates) {
    // The expected values come from the file itself, so the test needs no copy of its matrices and
    // compares two independent ways of reading.
    const fs::path path = fs::path(VANTREL_CORPUS_DIR) / "b_skin_5000_binary.fbx";
    // The file's own entries, through the container alone.
    std::vector<std::pair<std::string, std::vector<double>>> stated;
    {
        FbxStatus status;
        FbxFieldContainer c(&status, false);
        ASSERT_TRUE(c.OpenFile(path.string().c_str()));
        ASSERT_TRUE(c.FindField("SceneGenericPersistence"));
        ASSERT_TRUE(c.EnterBlock());
        ASSERT_TRUE(c.FindField("Pose"));
        ASSERT_TRUE(c.EnterBlock());
        // FindField moves on to the next entry of that name, so every entry has to be closed
        // before the next search, also one whose block could not be entered.
        while (c.FindField("PoseNode")) {
            if (c.EnterBlock()) {
                // Files name the node with its type in front, the scene without it, so the prefix
                // is removed before the names are compared.
                const std::string node = FbxObject::StripPrefixCopy(c.ReadStringField("Node", "")).Buffer();
                std::vector<double> matrix(16);
                ASSERT_TRUE(c.FindField("Matrix"));
                for (double& value : matrix) value = c.NextDouble();
                c.CloseField();
                stated.emplace_back(node, matrix);
                c.ExitBlock();
            }
            c.CloseField();
        }
        // Leaves block and field in the reverse order of entering them, once for the pose and once
        // for the section around it.
        c.ExitBlock();
        c.CloseField();
        c.ExitBlock();
        c.CloseField();
        c.CloseFile();
    }
    // Without this an empty list would match a pose without nodes and the loops below would check
    // nothing.
    ASSERT_FALSE(stated.empty());
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    ASSERT_EQ(scene->GetPoseCount(), 1);
    FbxPose* pose = scene->GetPose(0);
    EXPECT_TRUE(pose->IsBindPose());
    // Asserted because the loop indexes the stated entries with the pose's own count. Equal counts
    // also mean that no node of the file was left out.
    ASSERT_EQ(pose->GetCount(), int(stated.size()));
    for (int i = 0; i < pose->GetCount(); ++i) {
        EXPECT_EQ(std::string(pose->GetNode(i)->GetName()), stated[size_t(i)].first);
        // The sixteen numbers are stored row after row: number 13 is row 3, column 1. They are
        // compared exactly, so the reader has to pass the file's values on without any rounding.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(pose->GetMatrix(i).Get(k / 4, k % 4), stated[size_t(i)].second[size_t(k)]);
    }
}

}  // namespace

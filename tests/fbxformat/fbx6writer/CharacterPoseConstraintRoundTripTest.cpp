// Characters, control set plugs, bind and rest poses, constraints of every
// kind and weighted maps written by our FBX 6 writer in every form come back
// through our reader as they were; the same scenes converted to FBX 7 by our
// FBX 7 writer read back alike. Character poses nest their scenes; one
// that cannot be written fails the export and leaves the options as they
// were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Fbx6Written.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/deformers/FbxPose.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// Turns a link name into its character-wide id in two steps: the name gives a group and a
// position, and the pair gives the id. It returns a value, so it can only use EXPECT: an unknown
// name marks the test failed, yet the run goes on with whatever the pair then holds.
int LinkId(const char* pName) {
    int group = 0, position = 0;
    EXPECT_TRUE(FbxCharacter::FindLinkByName(pName, group, position)) << pName;
    return FbxCharacter::GroupMemberAt(group, position);
}

// One linked node per written group, a floor contact, and a leaf roll that
// must stay out of FBX 6 files.
const char* const kLinkedNodes[] = {"Hips",     "LeftToeBase",    "Spine1",          "LeftUpLegRoll",
                                    "HipsTranslation", "LeftHandThumb1", "RightHandIndex4", "Props0",
                                    "Neck1",    "LeftFootThumb1", "RightInFootPinky", "LeftFloorContact"};

// Hangs the node directly under the scene root, which the non-recursive FindChild calls in
// BuildScene depend on. Only X is set.
FbxNode* AddNode(FbxScene* pScene, const char* pName, double pX = 0) {
    FbxNode* node = FbxNode::Create(pScene, pName);
    pScene->GetRootNode()->AddChild(node);
    node->LclTranslation.Set(FbxDouble3(pX, 0, 0));
    return node;
}

// Builds the one scene shared by the round trip and the options test. Values are mostly uneven on
// purpose of comparison: ExpectSameScene can then tell a swapped axis, index or entry from a
// correct one. Names must stay as they are, since the checks look objects up by name.
void BuildScene(FbxScene* pScene) {
    double x = 1;
    // X counts up with the list, so HipsBone stands at 1 and LeftFloorContactBone, the twelfth, at
    // 12.
    for (const char* name : kLinkedNodes) AddNode(pScene, (std::string(name) + "Bone").c_str(), x++);
    FbxNode* leaf = AddNode(pScene, "LeafBone");
    FbxNode* cube = AddNode(pScene, "Cube", 5);
    FbxNode* target = AddNode(pScene, "Target", 6);
    FbxNode* pole = AddNode(pScene, "Pole", 7);

    // Characterize and LockXForm are switched on while LockPick is left alone; ExpectSameScene
    // expects true for LockXForm and false for LockPick.
    FbxCharacter* character = FbxCharacter::Create(pScene, "Hero");
    character->Characterize.Set(true);
    character->LockXForm.Set(true);
    for (const char* name : kLinkedNodes) {
        const int id = LinkId(name);
        character->SetLinkNode(id, pScene->GetRootNode()->FindChild((std::string(name) + "Bone").c_str(), false));
        // A reference into the character's own record, so the assignments below change the
        // character itself and no setter has to follow.
        FbxCharacterLink& link = *character->LinkAt(id);
        // The id serves as X, which gives each link its own offset: a record that came back under
        // another link would not compare equal.
        link.mOffsetT = FbxVector4(id, 0.5, -1);
        link.mOffsetS = FbxVector4(1, 2, 1);
    }
    // This link gets a node as well as a template name, so its absence from an FBX 6 file cannot
    // be put down to an empty record.
    character->SetLinkNode(LinkId("LeafLeftUpLegRoll1"), leaf);
    character->LinkAt(LinkId("LeafLeftUpLegRoll1"))->mTemplateName = "Leaf";
    // A template name alone makes a link go out.
    FbxCharacterLink& reference = *character->LinkAt(FbxCharacter::eReference);
    // The reference link has no node at all, so both sides of the later node comparison are empty
    // names and the record alone carries the test. The name also contains a space.
    reference.mTemplateName = "Floor Marker";
    reference.mParentROffset = FbxVector4(0, 90, 0);
    FbxCharacterLink& hips = *character->LinkAt(LinkId("Hips"));
    hips.mHasRotSpace = true;
    hips.mPreRotation = FbxVector4(10, 20, 30);
    hips.mPostRotation = FbxVector4(-1, -2, -3);
    hips.mAxisLen = 12.5;
    hips.mRotOrder = 3;
    // The active flags are complementary: the minimum is on for X and Z, the maximum for Y only.
    // Exchanging the two sets, or shifting an axis, changes the record.
    hips.mRLimits.SetMinActive(true, false, true);
    hips.mRLimits.SetMaxActive(false, true, false);
    hips.mRLimits.SetMin(FbxDouble3(-45, -30, -15));
    hips.mRLimits.SetMax(FbxDouble3(45, 30, 15));
    // The mirror property rules over the record it mirrors.
    character->MirrorLink(LinkId("Spine1"));
    // The loop above left (id, 0.5, -1) in the Spine1 record. Setting the property to (1, 2, 3)
    // makes the two disagree, and the later checks expect (1, 2, 3) in the written scene, in the
    // file read back and in the record after the export.
    character->LinkProperty(LinkId("Spine1"), FbxCharacter::eLinkOffsetT).Set(FbxDouble3(1, 2, 3));

    FbxControlSetPlug* plug = FbxControlSetPlug::Create(pScene, "Plug");
    FbxProperty tag = FbxProperty::Create(plug, FbxIntDT, "Tag");
    tag.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
    tag.Set(12);

    FbxPose* bind = FbxPose::Create(pScene, "Bind");
    bind->SetIsBindPose(true);
    FbxPose* rest = FbxPose::Create(pScene, "Rest");
    rest->SetIsBindPose(false);
    // Neither changed entry has its counterpart across the diagonal changed, (0, 3) for (3, 0) or
    // (2, 1) for (1, 2), so a transposed matrix would not compare equal.
    FbxMatrix moved;
    moved.Set(3, 0, 4.5);
    moved.Set(1, 2, 0.25);
    bind->Add(cube, moved);
    bind->Add(target, FbxMatrix());
    // One entry is local and the other is not, so the flag has to survive for each entry and not
    // just for the pose as a whole.
    rest->Add(cube, moved, true);
    rest->Add(target, FbxMatrix(), false);
    pScene->AddPose(bind);
    pScene->AddPose(rest);

    auto* position = FbxConstraintPosition::Create(pScene, "Position");
    position->SetConstrainedObject(cube);
    // Two sources with unequal weights, 25 and 75, let the comparison by index notice a changed
    // order as well as a lost weight.
    position->AddConstraintSource(target, 25);
    position->AddConstraintSource(pole, 75);
    auto* rotation = FbxConstraintRotation::Create(pScene, "Rotation");
    rotation->SetConstrainedObject(cube);
    rotation->AddConstraintSource(target, 50);
    auto* scale = FbxConstraintScale::Create(pScene, "Scale");
    scale->SetConstrainedObject(cube);
    // No weight is given here or for Aim, so the default weight has to come back as well.
    scale->AddConstraintSource(pole);
    auto* parent = FbxConstraintParent::Create(pScene, "Parent");
    parent->SetConstrainedObject(cube);
    parent->AddConstraintSource(target, 40);
    // Offsets belong to a source, not to the constraint, so the source is added first and then
    // named in each call.
    parent->SetRotationOffset(target, FbxVector4(10, 20, 30));
    parent->SetTranslationOffset(target, FbxVector4(1, 2, 3));
    auto* aim = FbxConstraintAim::Create(pScene, "Aim");
    aim->SetConstrainedObject(cube);
    aim->AddConstraintSource(target);
    aim->SetWorldUpObject(pole);
    auto* ik = FbxConstraintSingleChainIK::Create(pScene, "Chain");
    ik->SetFirstJointObject(cube);
    ik->SetEffectorObject(target);
    ik->SetEndJointObject(pole);

    FbxGeometryWeightedMap* map = FbxGeometryWeightedMap::Create(pScene, "Map");
    // Both relations start at index 1, and the second goes to a lower index than the first, 0
    // after 4. The table is a local that ends with this function, while the map's table is read
    // later by ExpectSameScene.
    FbxIndexWeightTable table(3, 5);
    table.AddRelation(1, 4, 0.5);
    table.AddRelation(1, 0, 0.25);
    map->SetMappingTable(&table);
}

// Null becomes an empty name, so a link or constraint without an object can be compared like any
// other: missing on both sides is equal, missing on one side differs from a named object.
std::string NodeName(const FbxObject* pObject) { return pObject ? pObject->GetName() : ""; }

// Returns the first object of type T with this name, or null when there is none. T may be a base
// class: the constraint loop asks for FbxConstraint and gets Position, Aim and the others, so
// names must be distinct within the type asked for.
template <class T>
T* Named(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->GetSrcObjectCount<T>(); ++i)
        if (NodeName(pScene->GetSrcObject<T>(i)) == pName) return pScene->GetSrcObject<T>(i);
    return nullptr;
}

// What a read-back scene holds against the scene written; pFbx7: read from
// an FBX 7 file, which keeps the leaf roll links and has no weighted maps
// yet.
void ExpectSameScene(FbxScene* pRead, FbxScene* pWritten, bool pFbx7, const std::string& pWhat) {
    const bool leafRolls = pFbx7;
    FbxCharacter* read = Named<FbxCharacter>(pRead, "Hero");
    FbxCharacter* written = Named<FbxCharacter>(pWritten, "Hero");
    // An ASSERT here leaves only this function. The calling test carries on, with the failure
    // recorded.
    ASSERT_NE(read, nullptr) << pWhat;
    EXPECT_EQ(read->Characterize.Get(), written->Characterize.Get()) << pWhat;
    EXPECT_EQ(read->LockXForm.Get(), true) << pWhat;
    EXPECT_EQ(read->LockPick.Get(), false) << pWhat;
    for (int id = 0; id < FbxCharacter::LinkCount(); ++id) {
        // The id range also holds ids without a name; they are passed over because no link stands
        // behind a name check.
        if (!FbxCharacter::LinkName(id)) continue;
        const bool leaf = id == LinkId("LeafLeftUpLegRoll1");
        const std::string name = pWhat + " " + FbxCharacter::LinkName(id);
        if (leaf && !leafRolls) {
            // A link kept out of the file must read back exactly like a freshly constructed
            // record. The continue then skips the node comparison, which would fail since the
            // written scene still has LeafBone there.
            EXPECT_TRUE(*read->LinkAt(id) == FbxCharacterLink()) << name;
            continue;
        }
        EXPECT_TRUE(*read->LinkAt(id) == *written->LinkAt(id)) << name;
        EXPECT_EQ(NodeName(read->GetLinkNode(id)), NodeName(written->GetLinkNode(id))) << name;
    }
    // A literal and not the written scene's value: if the writer had ignored the mirror property,
    // both scenes could agree on the old offset and the loop above would pass.
    EXPECT_EQ(read->LinkAt(LinkId("Spine1"))->mOffsetT, FbxVector4(1, 2, 3)) << pWhat;

    FbxControlSetPlug* plug = Named<FbxControlSetPlug>(pRead, "Plug");
    ASSERT_NE(plug, nullptr) << pWhat;
    EXPECT_EQ(plug->FindProperty("Tag").Get<int>(), 12) << pWhat;

    // The count is exact, so a pose registered twice or an extra one made by the reader fails
    // here.
    ASSERT_EQ(pRead->GetPoseCount(), 2) << pWhat;
    for (const char* name : {"Bind", "Rest"}) {
        FbxPose* back = Named<FbxPose>(pRead, name);
        FbxPose* pose = Named<FbxPose>(pWritten, name);
        ASSERT_NE(back, nullptr) << pWhat << " " << name;
        EXPECT_EQ(back->IsBindPose(), pose->IsBindPose()) << pWhat << " " << name;
        ASSERT_EQ(back->GetCount(), pose->GetCount()) << pWhat << " " << name;
        // Entries are compared by index, which makes their order part of what must survive.
        for (int k = 0; k < pose->GetCount(); ++k) {
            EXPECT_EQ(NodeName(back->GetNode(k)), NodeName(pose->GetNode(k))) << pWhat << " " << name;
            EXPECT_TRUE(back->GetMatrix(k) == pose->GetMatrix(k)) << pWhat << " " << name << " " << k;
            EXPECT_EQ(back->IsLocalMatrix(k), pose->IsLocalMatrix(k)) << pWhat << " " << name << " " << k;
        }
    }

    for (const char* name : {"Position", "Rotation", "Scale", "Parent", "Aim", "Chain"}) {
        FbxConstraint* back = Named<FbxConstraint>(pRead, name);
        FbxConstraint* constraint = Named<FbxConstraint>(pWritten, name);
        ASSERT_NE(back, nullptr) << pWhat << " " << name;
        EXPECT_EQ(back->GetConstraintType(), constraint->GetConstraintType()) << pWhat << " " << name;
        EXPECT_EQ(NodeName(back->GetConstrainedObject()), NodeName(constraint->GetConstrainedObject()))
            << pWhat << " " << name;
        ASSERT_EQ(back->GetConstraintSourceCount(), constraint->GetConstraintSourceCount()) << pWhat << " " << name;
        for (int k = 0; k < constraint->GetConstraintSourceCount(); ++k) {
            const FbxObject* source = constraint->GetConstraintSource(k);
            FbxObject* backSource = back->GetConstraintSource(k);
            EXPECT_EQ(NodeName(backSource), NodeName(source)) << pWhat << " " << name;
            // Each weight is asked for with the source object of its own scene, since the two
            // scenes hold different objects under the same names.
            EXPECT_EQ(back->GetSourceWeight(backSource), constraint->GetSourceWeight(source)) << pWhat << " " << name;
        }
    }
    auto* parent = Named<FbxConstraintParent>(pRead, "Parent");
    ASSERT_NE(parent, nullptr) << pWhat;
    // Source 0 is Target, the only source Parent was given. The offsets must be looked up with the
    // object from the scene read back.
    const FbxObject* target = parent->GetConstraintSource(0);
    // The fourth component is stated as 0 rather than left to the constructor's default, so it is
    // part of what is compared.
    EXPECT_EQ(parent->GetRotationOffset(target), FbxVector4(10, 20, 30, 0)) << pWhat;
    EXPECT_EQ(parent->GetTranslationOffset(target), FbxVector4(1, 2, 3, 0)) << pWhat;
    // The world up object and the end joint have getters on the derived types only used here; the
    // loop over the base class does not look at them.
    EXPECT_EQ(NodeName(Named<FbxConstraintAim>(pRead, "Aim")->GetWorldUpObject()), "Pole") << pWhat;
    EXPECT_EQ(NodeName(Named<FbxConstraintSingleChainIK>(pRead, "Chain")->GetEndJointObject()), "Pole") << pWhat;

    if (pFbx7) return;
    FbxGeometryWeightedMap* map = Named<FbxGeometryWeightedMap>(pRead, "Map");
    ASSERT_NE(map, nullptr) << pWhat;
    ASSERT_NE(map->MappingTable(), nullptr) << pWhat;
    EXPECT_TRUE(*map->MappingTable() == *Named<FbxGeometryWeightedMap>(pWritten, "Map")->MappingTable()) << pWhat;
}

// For each form the scene is written, the file's records are inspected directly, and the file is
// then imported and compared. Inspecting the records matters because a writer and a reader that
// share the same mistake would still agree with each other.
TEST(Fbx6CharacterRoundTrip, CharactersPosesConstraintsAndMapsComeBackInEveryForm) {
    for (const written6::Form& form : written6::kForms) {
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        BuildScene(scene);
        // The form's name is part of the file name, so the forms do not overwrite one another's
        // files.
        const fs::path path = readertest::TempDir() / (std::string("rig_") + form.mName + ".fbx");
        const auto result = written6::Write(session, scene, path, form);
        ASSERT_TRUE(result.mOk) << form.mName << " " << result.mStatus.GetErrorString();

        // What the file holds: every link field, no leaf roll, a rest pose
        // with "Local" entries and a bind pose without.
        const written::Record file = written6::ReadFile(path);
        // Characters are filed under the Constraint record word and told apart by the Character::
        // prefix of their name.
        const written::Record* hero = written6::Object(file, "Constraint", "Character::Hero");
        ASSERT_NE(hero, nullptr) << form.mName;
        // The fields are expected whether or not anything in them is linked: LeftFloorContact is
        // the only floor contact with a node, yet all four floor fields must be there.
        for (const char* field : {"REFERENCE", "LEFT_FLOOR", "RIGHT_FLOOR", "LEFT_HANDFLOOR", "RIGHT_HANDFLOOR", "BASE",
                                  "AUXILIARY", "SPINE", "NECK", "ROLL", "SPECIAL", "LEFTHAND", "RIGHTHAND", "LEFTFOOT",
                                  "RIGHTFOOT", "PROPS"})
            EXPECT_NE(hero->Child(field), nullptr) << form.mName << " " << field;
        std::vector<std::string> rolls;
        // The first value of a LINK record is its link name. A leaf roll that slipped through into
        // this group would make the list longer than one.
        for (const written::Record* link : hero->Child("ROLL")->Children("LINK")) rolls.push_back(link->Value(0));
        EXPECT_EQ(rolls, std::vector<std::string>{"LeftUpLegRoll"}) << form.mName;
        EXPECT_EQ(written6::Object(file, "Pose", "Pose::Bind")->Child("PoseNode")->Child("Local"), nullptr);
        EXPECT_NE(written6::Object(file, "Pose", "Pose::Rest")->Child("PoseNode")->Child("Local"), nullptr);
        // The record took the value of its mirror property.
        EXPECT_EQ(scene->GetSrcObject<FbxCharacter>(0)->LinkAt(LinkId("Spine1"))->mOffsetT, FbxVector4(1, 2, 3));

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        ASSERT_TRUE(read.mImported) << form.mName << " " << read.mStatus.GetErrorString();
        // Checked apart from mImported, so an import that delivers a scene but leaves an error in
        // its status fails too.
        EXPECT_FALSE(read.mStatus.Error()) << form.mName << " " << read.mStatus.GetErrorString();
        ExpectSameScene(back, scene, false, form.mName);

        // The scene read back, written as FBX 7 and read again.
        if (form.mMode != FbxWriterV6::eBinary) continue;
        const fs::path seven = readertest::TempDir() / (std::string("rig7_") + form.mName + ".fbx");
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(seven.string().c_str(), 0, session.Settings()));
        ASSERT_TRUE(exporter->Export(back)) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        FbxScene* again = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(seven, again).mImported) << form.mName;
        // Here back takes the role of the written scene, so this comparison covers the FBX 7 trip
        // alone.
        ExpectSameScene(again, back, true, std::string(form.mName) + " as FBX 7");
    }
}

TEST(Fbx6CharacterRoundTrip, OptionsKeepCharactersConstraintsAndMapsOut) {
    const struct {
        const char* mOption;
        std::vector<std::string> mGone;
    } cases[] = {
        {"Export|AdvOptGrp|Fbx|Character", {"Character::Hero", "ControlSetPlug::Plug"}},
        {"Export|AdvOptGrp|Fbx|Constraint", {"Constraint::Position", "Constraint::Parent", "Constraint::Chain"}},
        {"Export|AdvOptGrp|Fbx|Model", {"GeometryWeightedMap::Map"}},
    };
    for (const auto& test : cases) {
        readertest::KitSession session;
        // Each case turns off one option in a session of its own, before the export, so no case
        // sees the setting of another.
        session.Settings()->SetBoolProp(test.mOption, false);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        BuildScene(scene);
        const fs::path path = readertest::TempDir() / "options.fbx";
        ASSERT_TRUE(written6::Write(session, scene, path, written6::kForms[1]).mOk) << test.mOption;
        const written::Record file = written6::ReadFile(path);
        for (const std::string& name : test.mGone) {
            // The record word is the part before the colons, except for characters.
            // ControlSetPlug::Plug is looked up under ControlSetPlug, but Character::Hero under
            // Constraint; without the exception the lookup would find nothing and pass for the
            // wrong reason.
            const std::string type = name.substr(0, name.find("::"));
            const std::string word = type == "Character" ? "Constraint" : type;
            EXPECT_EQ(written6::Object(file, word, name), nullptr) << test.mOption << " " << name;
        }
        // Poses go out whatever the options.
        EXPECT_NE(written6::Object(file, "Pose", "Pose::Bind"), nullptr) << test.mOption;
    }
}

const char* const kPoseSceneOptions[] = {
    "Export|AdvOptGrp|Fbx|Model",     "Export|AdvOptGrp|Fbx|Material",        "Export|AdvOptGrp|Fbx|Texture",
    "Export|AdvOptGrp|Fbx|Shape",     "Export|AdvOptGrp|Fbx|Gobo",            "Export|AdvOptGrp|Fbx|Pivot",
    "Export|AdvOptGrp|Fbx|Animation", "Export|AdvOptGrp|Fbx|Global_Settings", "Export|AdvOptGrp|Fbx|EMBEDDED"};

// A nested writer that writes a field and then fails, as a full disk would.
bool FailingNestedWrite(FbxExporter&, FbxScene&, FbxFieldContainer& pContainer) {
    // No status is set here, so the message the test looks for has to come from the calling
    // writer.
    pContainer.WriteIntField("Cut", 1);
    return false;
}

TEST(Fbx6CharacterRoundTrip, ACharacterPoseWhoseSceneCannotBeWrittenFailsTheExport) {
    readertest::KitSession session;
    // The nested writer is a static setting that outlives this session, so it must be put back at
    // the end. The checks below are all EXPECT for that reason: an ASSERT would leave the test
    // early and skip the restoring call.
    FbxExporter::SetNestedSceneV5Writer(&FailingNestedWrite);
    for (const written6::Form& form : written6::kForms) {
        // Alternating values: each must come back as it was.
        for (size_t i = 0; i < std::size(kPoseSceneOptions); ++i)
            session.Settings()->SetBoolProp(kPoseSceneOptions[i], i % 2 == 0);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        AddNode(scene, "Cube");
        scene->AddCharacterPose("Stance");
        const auto result = written6::Write(session, scene, readertest::TempDir() / "stance.fbx", form);
        EXPECT_FALSE(result.mOk) << form.mName;
        // The error has to name the pose, not merely report that the export failed.
        EXPECT_NE(std::string(result.mStatus.GetErrorString()).find("Character pose Stance not written"),
                  std::string::npos)
            << form.mName << " " << result.mStatus.GetErrorString();
        // The fallback passed to GetBoolProp is the opposite of the expected value. For index 0
        // the option was set to true and the fallback is false, so an option that had vanished
        // would fail instead of passing by default.
        for (size_t i = 0; i < std::size(kPoseSceneOptions); ++i)
            EXPECT_EQ(session.Settings()->GetBoolProp(kPoseSceneOptions[i], i % 2 != 0), i % 2 == 0)
                << form.mName << " " << kPoseSceneOptions[i];
    }
    // The entries put the real writer back.
    InstallFbxPluginEntries();
}

// Both values are tried because a writer that simply forced the flag to one of them would pass
// with that value alone.
TEST(Fbx6CharacterRoundTrip, ACharacterPoseLeavesTheContainersLayoutFlagAsItWas) {
    for (const bool old : {false, true}) {
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        scene->AddCharacterPose("Stance");
        FbxStatus containerStatus;
        FbxFieldContainer c(&containerStatus, false);
        FbxIOFileHeaderInfo info;
        info.mFileVersion = 6100;
        ASSERT_TRUE(c.CreateFile((readertest::TempDir() / "layout.fbx").string().c_str(), nullptr, true, false, &info));
        // Set after the file is created and before the writer exists, so this is the value the
        // writer finds.
        c.SetOldLayout(old);
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        FbxStatus status;
        {
            // The inner scope ends the writer before the flag is read and before the exporter it
            // was given is destroyed. Anything its destructor does therefore counts in the check
            // as well.
            FbxWriterV6 writer(*session.Manager(), *exporter, 3, status);
            writer.SetOptionSettings(session.Settings());
            EXPECT_TRUE(writer.WriteDocumentTo(scene, &c)) << status.GetErrorString();
        }
        EXPECT_EQ(c.IsOldLayout(), old);
        exporter->Destroy();
        c.CloseFile();
    }
}

TEST(Fbx6CharacterRoundTrip, CharacterPosesComeBackWithTheirNodeTrees) {
    for (const written6::Form& form : written6::kForms) {
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        // AddCharacterPose returns an index, which CharacterPoseAt turns into the pose.
        FbxCharacterPose* pose = scene->CharacterPoseAt(scene->AddCharacterPose("Stance"));
        // The pose owns a scene with its own root. The nodes are created in that scene, not in the
        // outer one, and the outer scene gets no nodes from this test.
        FbxScene* poseScene = pose->PoseScene();
        FbxNode* hips = FbxNode::Create(poseScene, "Hips");
        poseScene->GetRootNode()->AddChild(hips);
        hips->LclTranslation.Set(FbxDouble3(0, 90, 0));
        FbxNode* spine = FbxNode::Create(poseScene, "Spine");
        hips->AddChild(spine);
        spine->LclRotation.Set(FbxDouble3(5, 0, 0));
        pose->FirstCharacter()->SetLinkNode(LinkId("Hips"), hips);
        const fs::path path = readertest::TempDir() / "stance.fbx";
        ASSERT_TRUE(written6::Write(session, scene, path, form).mOk) << form.mName;
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, back).mImported) << form.mName;
        ASSERT_EQ(back->CharacterPoseCount(), 1) << form.mName;
        FbxScene* backScene = back->CharacterPoseAt(0)->PoseScene();
        FbxNode* backHips = backScene->GetRootNode()->FindChild("Hips", false);
        ASSERT_NE(backHips, nullptr) << form.mName;
        EXPECT_EQ(backHips->LclTranslation.Get(), FbxDouble3(0, 90, 0)) << form.mName;
        // The search is not recursive, so Spine must still be a direct child of Hips; a flattened
        // tree fails here.
        ASSERT_NE(backHips->FindChild("Spine", false), nullptr) << form.mName;
        EXPECT_EQ(backHips->FindChild("Spine", false)->LclRotation.Get(), FbxDouble3(5, 0, 0)) << form.mName;
        // Compares the node itself, not its name: the link must lead to the Hips node of the
        // pose's own scene.
        EXPECT_EQ(back->CharacterPoseAt(0)->FirstCharacter()->GetLinkNode(LinkId("Hips")), backHips) << form.mName;
    }
}

}  // namespace

// Characters, control sets, poses, constraints and gobos of FBX 5 files,
// and the nested pose scenes that files of every version hold.

#include <cstring>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/FbxCharacterFieldsV5.h"
#include "fbxformat/common/FbxPoseFields.h"
#include "fbxformat/common/FbxPoseSceneNesting.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/common/FbxCharacterFields.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxPose.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {
// Read by ParseConstraint alone. With this setting off no constraint takes anything from the file,
// while characters, poses and gobos do not ask for it.
constexpr const char* kConstraintOption = "Import|AdvOptGrp|FileFormat|Fbx|Constraint";
}  // namespace

// Reads a scene from a container that is already open instead of opening a file. The temporary
// reader takes the importer's manager, file format and status, so what goes wrong inside lands in
// the importer's own status. The manager is needed by reference, hence the early false without
// one.
bool FbxReaderV5::ReadNestedScene(FbxImporter& pImporter, FbxScene& pScene, FbxFieldContainer& pContainer) {
    FbxManager* manager = pImporter.GetFbxManager();
    if (!manager) return false;
    FbxReaderV5 reader(*manager, pImporter, pImporter.GetFileFormat(), pImporter.GetStatus());
    return reader.ReadDocumentFrom(&pScene, &pContainer);
}

// Only the sought name loses its prefix here; the names in mNodeList are compared as they were
// stored. Of several models with the same name the first in the list wins, and an unknown name
// gives null. The link readers below get this lookup as a callback.
FbxNode* FbxReaderV5::FindModel(const FbxString& pName) const {
    const FbxString name = FbxObject::StripPrefixCopy(pName.Buffer());
    for (const auto& [modelName, node] : mNodeList)
        if (modelName == name) return node;
    return nullptr;
}

// ---- characters

bool FbxReaderV5::ParseCharacters(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    // Characters are read here from the older layout only; for a newer file this is a success that
    // adds nothing.
    if (!c.IsOldLayout()) return true;
    // What a character takes as its input, kept until every block has been read. A character may
    // name one that stands later in the file, as when the first block asks for index 1, so the
    // links can only be made in a second pass.
    struct Input {
        FbxCharacter* mCharacter;
        int mType;
        int mIndex;
    };
    std::vector<Input> inputs;
    // Numbers only the characters without a CONSTRAINT name: the first becomes "Character", the
    // next "Character1", then "Character2". Named characters in between do not raise it.
    int unnamed = 0;
    while (FbxFieldReadScope characterField{c, "CHARACTER"}) {
        if (FbxBlockReadScope block{c}) {
            FbxString name;
            if (FbxFieldReadScope constraintField{c, "CONSTRAINT"}) {
                name = FbxObject::StripPrefixCopy(c.NextString());
            } else {
                name = unnamed > 0 ? FbxString("Character") + FbxString(unnamed) : FbxString("Character");
                ++unnamed;
            }
            if (FbxCharacter* character = pScene.GetCharacter(pScene.AddCharacter(name.Buffer()))) {
                // Starts with no input, so that a character whose block sets none is passed over
                // by the second pass.
                Input input{character, FbxCharacter::eInputNone, -1};
                ParseCharacter(*character, input.mType, input.mIndex);
                inputs.push_back(input);
            }
        }
    }
    // Second pass, with all characters in the scene: makes the control set plugs first and then
    // connects the inputs, since a character may have its own plug as input.
    for (const Input& input : inputs) {
        FbxCharacter& character = *input.mCharacter;
        FbxControlSetPlug* plug = nullptr;
        // A plug is made only for a control set that ParseCharacter found to have a type. For a
        // character "Hero" it is called "Hero_Ctrl". Without it plug stays null, and a character
        // that asks for a plug as input gets none.
        if (character.ControlSetOf().Type() != FbxCharacterControlSet::eNone) {
            plug = pScene.ControlSetPlugAt(pScene.AddControlSetPlug((FbxString(character.GetName()) + "_Ctrl").Buffer()));
            character.ControlSetOf().ToPlug(plug);
        }
        // The index counts the scene's characters from 0. One outside that range, or the -1 of a
        // missing field, leaves the input unset.
        if (input.mType == FbxCharacter::eInputCharacter && input.mIndex >= 0 &&
            input.mIndex < pScene.GetCharacterCount())
            character.SetInput(pScene.GetCharacter(input.mIndex), FbxCharacter::eInputCharacter);
        else if (input.mType == FbxCharacter::eInputControlSetPlug && plug)
            character.SetInput(plug, FbxCharacter::eInputControlSetPlug);
    }
    return true;
}

// Fills the character from the block the container stands in and hands its input back as type and
// index, because the character it names may not exist yet. The newer layout leaves pInputType as
// the caller set it, so the caller must initialise it.
bool FbxReaderV5::ParseCharacter(FbxCharacter& pCharacter, int& pInputType, int& pInputIndex) {
    FbxFieldContainer& c = *Active();
    const bool oldLayout = c.IsOldLayout();
    if (!oldLayout) ParseProperties(pCharacter);
    // The file's own flags: kept by the properties, not by these.
    c.ReadBoolField("CHARACTERIZE", false);
    c.ReadBoolField("LOCK_XFORM", false);
    c.ReadBoolField("LOCK_PICK", false);
    pInputIndex = -1;
    if (oldLayout) {
        // A missing field keeps the type the character already has. Only an actor or a character
        // is named by index; for other types the index stays -1.
        pInputType = c.ReadIntField("INPUTOUTPUTTYPE", pCharacter.GetInputType());
        if (pInputType == FbxCharacter::eInputActor) pInputIndex = c.ReadIntField("ACTORINDEX", -1);
        if (pInputType == FbxCharacter::eInputCharacter) pInputIndex = c.ReadIntField("CHARACTERINDEX", -1);
    }
    // Both layouts have links, so this comes before the early return; the blocks that follow
    // belong to the older layout only.
    fbxcharacterv5::ReadCharacterLinks(c, pCharacter, oldLayout, [this](const FbxString& pName) { return FindModel(pName); });
    if (!oldLayout) return true;
    if (FbxFieldReadScope gameModeParentField{c, "GAMEMODEPARENT"}) {
        if (FbxBlockReadScope block{c}) {
            ParseCharacterLinkGroup(pCharacter, FbxCharacter::eGroupGameModeParent);
        }
    }
    if (FbxFieldReadScope filterSetField{c, "FILTERSET"}) {
        if (FbxBlockReadScope block{c}) {
            ParseCharacterParams(pCharacter);
        }
    }
    // Declared outside the condition so that the same scope can try a second field name when
    // "CONTROLSET" is absent, and so that it stays open while the block is read.
    FbxFieldReadScope controlSetField(c, "CONTROLSET");
    if (controlSetField || controlSetField.Find("MB_CONTROLSET")) {
        if (FbxBlockReadScope block{c}) {
            ParseControlSet(pCharacter.ControlSetOf());
        }
    }
    return true;
}

bool FbxReaderV5::ParseCharacterLinkGroup(FbxCharacter& pCharacter, int pGroup) {
    FbxFieldContainer& c = *Active();
    fbxcharacterv5::ReadCharacterLinkGroup(c, pCharacter, pGroup, c.IsOldLayout(),
                                           [this](const FbxString& pName) { return FindModel(pName); });
    return true;
}

bool FbxReaderV5::ParseCharacterLink(FbxCharacter& pCharacter, int pLinkId) {
    FbxFieldContainer& c = *Active();
    fbxcharacterv5::ReadCharacterLink(c, pCharacter, pLinkId, c.IsOldLayout(),
                                      [this](const FbxString& pName) { return FindModel(pName); });
    return true;
}

bool FbxReaderV5::ParseCharacterLinkLimits(FbxCharacterLink& pLink) {
    fbxcharacter::ReadLinkLimits(*Active(), pLink, fbxcharacter::MissingMax::eFromMin);
    return true;
}

bool FbxReaderV5::ParseCharacterParams(FbxCharacter& pCharacter) {
    fbxcharacterv5::ReadCharacterParams(*Active(), pCharacter);
    return true;
}

bool FbxReaderV5::ParseControlSet(FbxCharacterControlSet& pControlSet) {
    fbxcharacterv5::ReadControlSet(*Active(), pControlSet, [this](const FbxString& pName) { return FindModel(pName); });
    return true;
}

bool FbxReaderV5::ParseControlSetLinkGroup(FbxCharacterControlSet& pControlSet, int pGroup) {
    fbxcharacterv5::ReadControlSetLinkGroup(*Active(), pControlSet, pGroup,
                                            [this](const FbxString& pName) { return FindModel(pName); });
    return true;
}

bool FbxReaderV5::ParseControlSetLink(FbxCharacterControlSet& pControlSet, int pLinkId) {
    fbxcharacterv5::ReadControlSetLink(*Active(), pControlSet, pLinkId,
                                       [this](const FbxString& pName) { return FindModel(pName); });
    return true;
}

// ---- gobos

bool FbxReaderV5::ParseGobos(FbxScene& pScene) {
    fbxcharacterv5::ReadGobos(*Active(), pScene);
    return true;
}

// ---- poses

bool FbxReaderV5::ParsePose(FbxScene& pScene) { return !ParsePersistencePoses(pScene, true); }

// Reads all "Pose" fields of the active container and answers whether a bind or rest pose was met,
// not whether reading worked. ParsePose turns the answer round: it gives false as soon as the file
// has such a pose. With pCharacters false the character poses are skipped.
bool FbxReaderV5::ParsePersistencePoses(FbxScene& pScene, bool pCharacters) {
    FbxFieldContainer& c = *Active();
    bool metNodePoses = false;
    while (FbxFieldReadScope poseField{c, "Pose"}) {
        const FbxString name = FbxObject::StripPrefixCopy(c.NextString());
        if (FbxBlockReadScope block{c}) {
            const FbxString type = c.ReadStringField("Type", "");
            if (type == "CharacterPose") {
                FbxFieldReadScope poseSceneField(c);
                if (pCharacters && poseSceneField.Find("PoseScene")) {
                    if (FbxBlockReadScope block{c}) {
                        // The pose is read in place inside the scene, so one that fails is taken
                        // out again by its index and no half-read pose stays behind.
                        const int index = pScene.AddCharacterPose(name.Buffer());
                        FbxCharacterPose* pose = pScene.CharacterPoseAt(index);
                        if (pose && !ParseCharacterPose(*pose)) pScene.RemoveCharacterPose(index);
                    }
                }
            } else if (type == "BindPose" || type == "RestPose") {
                // Set before the pose is made, since the answer tells what the file holds even if
                // no pose comes of it.
                metNodePoses = true;
                // The pose is created from the manager and is in no scene until its nodes are
                // read. After that it is either added to the scene or destroyed; nothing else here
                // keeps hold of it.
                FbxPose* pose = FbxPose::Create(&GetManager(), name.Buffer());
                if (pose) {
                    pose->SetIsBindPose(type == "BindPose");
                    if (ParsePoseNodes(pScene, *pose, pose->IsBindPose()))
                        pScene.AddPose(pose);
                    else
                        pose->Destroy();
                }
            }
        }
    }
    return metNodePoses;
}

bool FbxReaderV5::ParsePoseNodes(FbxScene&, FbxPose& pPose, bool pIsBindPose) {
    fbxposefields::ReadPoseNodes(*Active(), pPose, pIsBindPose, [this](const FbxString& pName) -> FbxNode* {
        // Models of the older layout are kept under their own names.
        auto found = mObjectMap.find(pName.Buffer());
        // The full name is tried first and the name without its prefix second: "Model::Hip" is
        // looked up as it stands, then as "Hip". An object that is found but is no node gives null
        // through FbxCast.
        if (found == mObjectMap.end()) found = mObjectMap.find(FbxObject::StripPrefixCopy(pName.Buffer()).Buffer());
        return found == mObjectMap.end() ? nullptr : FbxCast<FbxNode>(found->second);
    });
    return true;
}

bool FbxReaderV5::ParseCharacterPose(FbxCharacterPose& pCharacterPose) {
    // The temporary importer reads the very settings on which the options
    // that would pull this file's content into the pose are switched off.
    FbxString reason;
    const bool read =
        fbxposescene::Read(GetManager(), GetOptionSettings(), *Active(), pCharacterPose.PoseScene(), false, reason);
    // An error already in the status is more exact than this one, so it is kept. The false answer
    // makes ParsePersistencePoses drop the pose.
    if (!read && !GetStatus().Error())
        GetStatus().SetCode(FbxStatus::eFailure, "Character pose %s dropped: %s", pCharacterPose.GetName(),
                            reason.Buffer());
    return read;
}

// ---- constraints

bool FbxReaderV5::ParseConstraint(FbxConstraint& pConstraint) {
    // False means that constraints are switched off and nothing was read. Past this point the
    // answer is true, also when the block has no offsets.
    if (!ReadOption(kConstraintOption, true)) return false;
    FbxFieldContainer& c = *Active();
    ParseProperties(pConstraint);
    // The properties are enough for the other constraint types; only a parent constraint may hold
    // an "Offset" field for its sources.
    if (pConstraint.GetConstraintType() != FbxConstraint::eParent) return true;
    FbxFieldReadScope versionField(c, "Version");
    if (!versionField) return true;
    const int version = c.NextInt();
    // Closed by hand because the scope would otherwise last to the end of the method, and the
    // search for "Offset" has to start from the block again.
    versionField.Close();
    if (version != 101) return true;
    // Unlike later files, the first name holding the suffix anywhere
    // takes the offsets.
    const char* rotationSuffix = FbxConstraintParent::sRotationOffsetSuffix;
    for (FbxProperty property = pConstraint.GetFirstProperty(); property.IsValid();
         property = pConstraint.GetNextProperty(property)) {
        const std::string name = property.GetName();
        const size_t at = name.find(rotationSuffix);
        if (at == std::string::npos) continue;
        const FbxFieldReadScope offsetField(c, "Offset");
        if (!offsetField) break;
        // The field holds six values in a row. From 10, 20, 30, 1, 2, 3 the rotation offset
        // becomes (10, 20, 30) and the translation offset (1, 2, 3).
        double values[3] = {};
        c.NextDoubles(values, 3);
        property.Set(FbxDouble3(values[0], values[1], values[2]));
        // The next three values belong to the translation offset, there or
        // not.
        c.NextDoubles(values, 3);
        // The companion shares the text before the suffix: if the rotation property is "Hip" plus
        // its suffix, at is 3 and the search goes for "Hip" plus the translation suffix. Anything
        // after the rotation suffix is cut off too.
        const std::string companion = name.substr(0, at) + FbxConstraintParent::sTranslationOffsetSuffix;
        FbxProperty translation = pConstraint.RootProperty.FindChild(companion.c_str(), true);
        if (translation.IsValid()) translation.Set(FbxDouble3(values[0], values[1], values[2]));
        break;
    }
    return true;
}

// Characters, control set plugs, character poses and bind and rest poses
// of the "Objects" section.

#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPoseFields.h"
#include "fbxformat/common/FbxPoseSceneNesting.h"
#include "fbxformat/common/FbxCharacterFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxPose.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

// The lock fields overrule the properties block: a field left out clears
// its property.
void SetFromField(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, const char* pField, const char* pProperty) {
    const bool value = pContainer.ReadBoolField(pField, false);
    // A character without the property is passed over; the field has been read by then all the
    // same.
    FbxProperty property = pCharacter.RootProperty.FindChild(pProperty, true);
    if (property.IsValid()) property.Set(value);
}

}  // namespace

// ---- rows

bool FbxReaderV6::ReadCharacterRow(const ObjectHeader& pHeader) {
    // The static cast relies on the class id: what is created for FbxCharacter::ClassId has to be
    // an FbxCharacter.
    auto* character = static_cast<FbxCharacter*>(GetManager().CreateObjectByClassTag(FbxCharacter::ClassId, pHeader.mName));
    if (!character) return true;
    ParseCharacter(*character);
    Record(character, pHeader);
    return true;
}

bool FbxReaderV6::ReadControlSetPlugRow(const ObjectHeader& pHeader) {
    // Any other sub-type is passed over without creating an object, and the row still counts as
    // read.
    if (!(pHeader.mSubType == "ControlSetPlug")) return true;
    FbxControlSetPlug* plug = FbxControlSetPlug::Create(&GetManager(), pHeader.mName);
    if (!plug) return true;
    Active()->ReadIntField("Version", 100);
    ParseObjectProperties(plug, true);
    Record(plug, pHeader);
    return true;
}

// A character pose is created by the scene itself and has to be removed again if its read fails.
// Bind and rest poses are created through the manager and join the scene only after their nodes
// are read. Other sub-types are passed over.
bool FbxReaderV6::ReadPoseRow(const ObjectHeader& pHeader) {
    // The cast is unchecked, so the header's document must be a scene for every pose row.
    auto* scene = static_cast<FbxScene*>(pHeader.mDocument);
    if (pHeader.mSubType == "CharacterPose") {
        // The index is kept because a failed pose is removed by index, not by pointer.
        const int index = scene->AddCharacterPose(pHeader.mName);
        FbxCharacterPose* pose = scene->CharacterPoseAt(index);
        if (!pose) return true;
        // A missing "PoseScene" field or block fails without setting a status, which is when the
        // general message below is used. A failed read of the scene inside has already set its own
        // message with the reason, and that one is kept.
        if (!ParseCharacterPose(*pose)) {
            // The read goes on without the pose, and says so.
            if (!GetStatus().Error())
                GetStatus().SetCode(FbxStatus::eFailure, "Character pose %s dropped", pHeader.mName.Buffer());
            scene->RemoveCharacterPose(index);
            return true;
        }
        Record(pose, pHeader, false);
        return true;
    }
    // One flag covers both kinds: true for "BindPose", false for "RestPose".
    const bool bind = pHeader.mSubType == "BindPose";
    if (!bind && !(pHeader.mSubType == "RestPose")) return true;
    FbxPose* pose = FbxPose::Create(&GetManager(), pHeader.mName);
    if (!pose) return true;
    pose->SetIsBindPose(bind);
    ParsePose(*scene, *pose, bind);
    scene->AddPose(pose);
    Record(pose, pHeader, false);
    return true;
}

// ---- characters

void FbxReaderV6::ParseCharacter(FbxCharacter& pCharacter) {
    FbxFieldContainer& c = *Active();
    // Must run before the lock fields. If the block sets LockPick to true and there is no
    // LOCK_PICK field, the property ends false; in the opposite order it would end true.
    ParseObjectProperties(&pCharacter, true);
    SetFromField(c, pCharacter, "CHARACTERIZE", "Characterize");
    SetFromField(c, pCharacter, "LOCK_XFORM", "LockXForm");
    SetFromField(c, pCharacter, "LOCK_PICK", "LockPick");
    // The three link methods below pass the same eFromMin, so a change to how a missing maximum is
    // treated has to be made in all four places.
    fbxcharacter::ReadLinkBlocks(c, pCharacter, fbxcharacter::MissingMax::eFromMin);
}

void FbxReaderV6::ParseCharacterLinkGroup(FbxCharacter& pCharacter, int pGroup) {
    fbxcharacter::ReadLinkGroup(*Active(), pCharacter, pGroup, fbxcharacter::MissingMax::eFromMin);
}

void FbxReaderV6::ParseCharacterLink(FbxCharacter& pCharacter, int pId) {
    fbxcharacter::ReadLink(*Active(), pCharacter, pId, fbxcharacter::MissingMax::eFromMin);
}

void FbxReaderV6::ParseCharacterLinkLimits(FbxCharacterLink& pLink) {
    fbxcharacter::ReadLinkLimits(*Active(), pLink, fbxcharacter::MissingMax::eFromMin);
}

// ---- poses

bool FbxReaderV6::ParseCharacterPose(FbxCharacterPose& pPose) {
    FbxFieldContainer& c = *Active();
    // The field is opened before its block, and the scopes close in reverse order on every return,
    // so the container is left balanced even when the read fails.
    FbxFieldReadScope poseSceneField(c, "PoseScene");
    if (!poseSceneField) return false;
    FbxBlockReadScope poseSceneBlock(c);
    if (!poseSceneBlock) return false;
    FbxString reason;
    const bool read = fbxposescene::Read(GetManager(), GetOptionSettings(), c, pPose.PoseScene(), true, reason);
    // An error already in the status is left standing; the reason is reported only when there is
    // none.
    if (!read && !GetStatus().Error())
        GetStatus().SetCode(FbxStatus::eFailure, "Character pose %s dropped: %s", pPose.GetName(), reason.Buffer());
    return read;
}

bool FbxReaderV6::ParsePose(FbxScene&, FbxPose& pPose, bool pBindPose) {
    // Names are resolved through FindObject, and one that belongs to something other than a node
    // comes back as null.
    fbxposefields::ReadPoseNodes(*Active(), pPose, pBindPose,
                                 [&](const FbxString& pName) { return FbxCast<FbxNode>(FindObject(pName.Buffer())); });
    return true;
}

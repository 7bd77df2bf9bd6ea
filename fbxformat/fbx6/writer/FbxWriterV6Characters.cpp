// Characters (inside their "Constraint" objects), character poses, control
// set plugs and bind and rest poses.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPoseFields.h"
#include "fbxformat/common/FbxPoseSceneNesting.h"
#include "fbxformat/common/FbxCharacterFields.h"
#include "fbxformat/common/FbxExportOptionFilter.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxPose.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

// Filtering applies to scenes alone: when the written document is not a scene, mScene is null, the
// answer is false and the options hold nothing back.
bool FbxWriterV6Engine::LeftOutByOptions(const FbxObject& pObject) const {
    return mScene && fbxexportoptions::LeftOutOfScene(pObject, mSettings.mIOSettings);
}

// ---- characters

void FbxWriterV6Engine::EmitCharacterFields(FbxCharacter& pCharacter) {
    // The caller has the character's block open, so the flags and the link blocks land directly in
    // it. WriteLinkBlocks comes back through the callback with a link id, which lets
    // EmitCharacterLink refresh that link just before its record is written.
    FbxFieldContainer& c = mContainer;
    c.WriteBoolField("CHARACTERIZE", pCharacter.Characterize.Get());
    c.WriteBoolField("LOCK_XFORM", pCharacter.LockXForm.Get());
    c.WriteBoolField("LOCK_PICK", pCharacter.LockPick.Get());
    // The leaf rolls came after these files: they never go out here.
    fbxcharacter::WriteLinkBlocks(c, pCharacter, mScene, FbxCharacter::kLeafRollVersion,
                                  [&](int pId) { EmitCharacterLink(pCharacter, pId); });
}

// Writes one link from its record after copying the four offset properties into it. The copy
// changes the character's own link and remains there after the write. An id without a link writes
// nothing.
void FbxWriterV6Engine::EmitCharacterLink(FbxCharacter& pCharacter, int pId) {
    FbxCharacterLink* link = pCharacter.LinkAt(pId);
    if (!link) return;
    // The offsets as their properties hold them now; the record follows.
    const std::pair<FbxCharacter::ELinkProperty, FbxVector4*> offsets[] = {
        {FbxCharacter::eLinkOffsetT, &link->mOffsetT},
        {FbxCharacter::eLinkOffsetR, &link->mOffsetR},
        {FbxCharacter::eLinkOffsetS, &link->mOffsetS},
        {FbxCharacter::eLinkParentOffsetR, &link->mParentROffset}};
    for (const auto& [which, offset] : offsets) {
        const FbxProperty mirror = pCharacter.LinkProperty(pId, which);
        // Without a valid mirror property the record's offset goes out as it stands.
        if (!mirror.IsValid()) continue;
        // The property has three components and the record four: (5, 0, 90) is stored as (5, 0,
        // 90, 1).
        const FbxDouble3 value = mirror.Get<FbxDouble3>();
        *offset = FbxVector4(value[0], value[1], value[2], 1.0);
    }
    fbxcharacter::WriteLink(mContainer, *link);
}

// ---- character poses

bool FbxWriterV6Engine::EmitCharacterPoseObject(FbxObject& pObject) {
    auto& pose = static_cast<FbxCharacterPose&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(pose, "Pose");
    // An empty scope means that no field was started, which is not a failure: the object is
    // skipped and the write goes on.
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        {
            // The scopes end from the inside out: the pose scene's block, its field, the object's
            // block, and last the object's field when the method returns.
            FbxFieldWriteScope poseSceneField(c, "PoseScene");
            {
                FbxBlockWriteScope poseSceneBlock(c);
                EmitCharacterPose(pose);
            }
        }
    }
    // A pose scene that failed still gives true here; the error stands in mStatus, where Check
    // finds it.
    return true;
}

void FbxWriterV6Engine::EmitCharacterPose(FbxCharacterPose& pPose) {
    // A pose scene cut short fails the export with the nested writer's
    // reason, instead of a file that claims the pose.
    FbxString reason;
    if (!fbxposescene::Write(*mManager, mSettings.mIOSettings, mContainer, pPose.PoseScene(), true, reason) &&
        !mStatus.Error())
        mStatus.SetCode(FbxStatus::eFailure, "Character pose %s not written: %s", pPose.GetName(), reason.Buffer());
}

// ---- control set plugs

bool FbxWriterV6Engine::EmitControlSetPlug(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(pObject, "ControlSetPlug");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        // The type name and a fixed "MultiLayer" of 0 come before the properties, as in
        // EmitConstraint.
        c.WriteStringField("Type", pObject.TypeNameText());
        c.WriteIntField("MultiLayer", 0);
        EmitObjectProperties(pObject);
    }
    return true;
}

// ---- bind and rest poses

bool FbxWriterV6Engine::EmitPose(FbxObject& pObject) {
    auto& pose = static_cast<FbxPose&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(pose, "Pose");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        // Decided once, so that the type word and the pose nodes are written for the same kind of
        // pose.
        const bool bind = pose.IsBindPose();
        c.WriteStringField("Type", bind ? "BindPose" : "RestPose");
        c.WriteIntField("Version", 100);
        EmitObjectProperties(pose);
        fbxposefields::WritePoseNodes(c, pose, bind);
    }
    return true;
}

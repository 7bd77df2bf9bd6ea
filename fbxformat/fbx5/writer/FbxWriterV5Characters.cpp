// Characters, control sets, poses, constraints and gobos of FBX 5 files,
// and the nested pose scenes that files of every version hold.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/FbxCharacterFieldsV5.h"
#include "fbxformat/common/FbxPoseFields.h"
#include "fbxformat/common/FbxPoseSceneNesting.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxPose.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxScene.h"

// Runs a short-lived writer on the caller's container. It shares the exporter's status, so an
// error raised while nesting shows up where the exporter's caller looks for it.
bool FbxWriterV5::WriteNestedScene(FbxExporter& pExporter, FbxScene& pScene, FbxFieldContainer& pContainer) {
    FbxManager* manager = pExporter.GetFbxManager();
    // The writer takes its manager by reference, so an exporter without one is turned away before
    // a writer is built.
    if (!manager) return false;
    FbxWriterV5 writer(*manager, pExporter, pExporter.GetFileFormat(), pExporter.GetStatus());
    // Passing a container selects the nested form of the write: fields go into the block the
    // caller has open, and no file of the writer's own is created.
    return writer.WriteDocumentTo(&pScene, &pContainer);
}

// ---- characters

bool FbxWriterV5::EmitCharacter(FbxScene& pScene, int pCharacterIndex) {
    // This and the other character, control set, gobo and constraint methods hand over the active
    // container, which makes them work for a whole file and a nested scene alike. They take no
    // result back, so their true does not report success.
    fbxcharacterv5::WriteCharacter(*Active(), pScene, pCharacterIndex);
    return true;
}

bool FbxWriterV5::EmitCharacterLinkGroup(FbxCharacter& pCharacter, int pGroup, FbxScene& pScene, bool pForced) {
    fbxcharacterv5::WriteCharacterLinkGroup(*Active(), pCharacter, pGroup, pScene, pForced);
    return true;
}

bool FbxWriterV5::EmitCharacterLinkOffsets(FbxCharacter& pCharacter, int pLinkId, FbxScene& pScene, bool pForced) {
    fbxcharacterv5::WriteCharacterLinkOffsets(*Active(), pCharacter, pLinkId, pScene, pForced);
    return true;
}

bool FbxWriterV5::EmitCharacterParams(FbxCharacter& pCharacter) {
    fbxcharacterv5::WriteCharacterParams(*Active(), pCharacter);
    return true;
}

bool FbxWriterV5::EmitControlSet(FbxCharacterControlSet& pControlSet, FbxScene& pScene, bool pForced) {
    fbxcharacterv5::WriteControlSet(*Active(), pControlSet, pScene, pForced);
    return true;
}

bool FbxWriterV5::EmitControlSetLinkGroup(FbxCharacterControlSet& pControlSet, int pGroup, FbxScene& pScene,
                                          bool pForced) {
    fbxcharacterv5::WriteControlSetLinkGroup(*Active(), pControlSet, pGroup, pScene, pForced);
    return true;
}

bool FbxWriterV5::EmitControlSetLink(FbxCharacterControlSet& pControlSet, int pLinkId, FbxScene& pScene) {
    fbxcharacterv5::WriteControlSetLink(*Active(), pControlSet, pLinkId, pScene);
    return true;
}

// ---- gobos

bool FbxWriterV5::EmitGobos(FbxScene& pScene) {
    fbxcharacterv5::WriteGobos(*Active(), pScene);
    return true;
}

// ---- poses

bool FbxWriterV5::EmitCharacterPose(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    bool written = true;
    // The loop ends at the first pose that fails. The scopes still close that pose's blocks, so
    // the container stays balanced, but the fields already written remain.
    for (int i = 0; i < pScene.CharacterPoseCount() && written; ++i) {
        FbxCharacterPose* pose = pScene.CharacterPoseAt(i);
        FbxFieldWriteScope poseField(c, "Pose");
        // The name is a value of the "Pose" field and has to come before the block is opened.
        c.PutString(pose->GetTypePrefixedName());
        FbxBlockWriteScope poseBlock(c);
        c.WriteStringField("Type", "CharacterPose");
        FbxFieldWriteScope poseSceneField(c, "PoseScene");
        FbxBlockWriteScope poseSceneBlock(c);
        // This writer's container keeps the older layout already. A scene
        // cut short fails the write, which would otherwise claim the pose.
        FbxString reason;
        written = fbxposescene::Write(GetManager(), GetOptionSettings(), c, pose->PoseScene(), false, reason);
        // An error already in the status says more than this general one, so it is kept. Otherwise
        // the pose's name and the returned reason make up the message.
        if (!written && !GetStatus().Error())
            GetStatus().SetCode(FbxStatus::eFailure, "Character pose %s not written: %s", pose->GetName(),
                                reason.Buffer());
    }
    return written;
}

bool FbxWriterV5::EmitPose(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    for (int i = 0; i < pScene.GetPoseCount(); ++i) {
        // Character poses are a separate list in the scene; both kinds share the field name "Pose"
        // and are told apart by their "Type".
        FbxPose* pose = pScene.GetPose(i);
        FbxFieldWriteScope poseField(c, "Pose");
        c.PutString(pose->GetTypePrefixedName());
        FbxBlockWriteScope poseBlock(c);
        // Any pose that is not a bind pose counts as a rest pose. The same flag is passed on to
        // the node writer below.
        c.WriteStringField("Type", pose->IsBindPose() ? "BindPose" : "RestPose");
        fbxposefields::WritePoseNodes(c, *pose, pose->IsBindPose());
    }
    return true;
}

// ---- constraints

bool FbxWriterV5::EmitConstraintsSection(FbxScene& pScene) {
    fbxcharacterv5::WriteConstraintsSection(*Active(), pScene);
    return true;
}

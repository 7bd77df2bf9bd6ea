// Records of constraints, characters, character poses and control set plugs.

#include <limits>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPoseSceneNesting.h"
#include "fbxformat/common/FbxCharacterFields.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxStatus.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

// Characters carry "Version" from the first layout that numbers them.
constexpr int kFirstNumberedCharacterVersion = 460;

}  // namespace

// An id for which the character holds no link writes nothing.
void FbxWriterV7Engine::EmitCharacterLink(const FbxCharacter& pCharacter, int pId) {
    if (const FbxCharacterLink* link = pCharacter.LinkAt(pId)) fbxcharacter::WriteLink(mContainer, *link);
}

// Writes into whatever block the caller has open, so EmitConstraint and EmitCharacterPose share
// it. WriteLinkBlocks lays out the links and calls back with an id wherever one link's own fields
// belong.
void FbxWriterV7Engine::EmitCharacter(const FbxCharacter& pCharacter, const FbxScene* pScene) {
    FbxFieldContainer& c = mContainer;
    c.WriteBoolField("CHARACTERIZE", true);
    // The locks as the character has them, which readers apply on top of
    // the properties.
    c.WriteBoolField("LOCK_XFORM", pCharacter.LockXForm.Get());
    c.WriteBoolField("LOCK_PICK", pCharacter.LockPick.Get());
    // Every link the kit knows has a place in these files.
    fbxcharacter::WriteLinkBlocks(c, pCharacter, pScene, std::numeric_limits<int>::max(),
                                  [&](int pId) { EmitCharacterLink(pCharacter, pId); });
}

// Serves plain constraints and characters alike: the cast gives null for anything but a character,
// and the character parts are then left out.
bool FbxWriterV7Engine::EmitConstraint(FbxObject& pObject) {
    auto& constraint = static_cast<FbxConstraint&>(pObject);
    const auto* character = FbxCast<FbxCharacter>(&constraint);
    FbxFieldContainer& c = mContainer;
    const FbxString type = constraint.TypeNameText();
    if (const auto field = EmitObjectHeader(constraint, "Constraint", type.Buffer())) {
        FbxBlockWriteScope block(c);
        c.WriteStringField("Type", type);
        c.WriteIntField("MultiLayer", 0);
        // A character numbered 459 gets no "Version" field, one numbered 460 does.
        if (character && character->GetVersionNumber() >= kFirstNumberedCharacterVersion)
            c.WriteIntField("Version", character->GetVersionNumber());
        EmitObjectPropertiesWithProgress(constraint);
        // The character's fields follow its properties because the locks written there are applied
        // over them.
        if (character) EmitCharacter(*character, mScene);
    }
    return true;
}

bool FbxWriterV7Engine::EmitControlSetPlug(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    const FbxString type = pObject.TypeNameText();
    if (const auto field = EmitObjectHeader(pObject, "ControlSetPlug", type.Buffer())) {
        FbxBlockWriteScope block(c);
        c.WriteStringField("Type", type);
        c.WriteIntField("MultiLayer", 0);
        EmitObjectPropertiesWithProgress(pObject);
    }
    return true;
}

// The pose's content sits one level deeper than in other records, inside "PoseScene". The scopes
// close in reverse order of declaration, so the inner block and field end before the record does.
bool FbxWriterV7Engine::EmitCharacterPoseRecord(FbxObject& pObject) {
    auto& pose = static_cast<FbxCharacterPose&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(pose, "Pose", pose.TypeNameText().Buffer())) {
        FbxBlockWriteScope block(c);
        FbxFieldWriteScope poseSceneField(c, "PoseScene");
        FbxBlockWriteScope poseSceneBlock(c);
        EmitCharacterPose(pose);
    }
    return true;
}

// Fills the open "PoseScene" block in one of two layouts: a nested document below 7300, otherwise
// a flat list of nodes followed by the character.
void FbxWriterV7Engine::EmitCharacterPose(FbxCharacterPose& pPose) {
    FbxFieldContainer& c = mContainer;
    if (FileVersion() < 7300) {
        // Older files nest the pose's scene as an FBX 5 document; one cut
        // short fails the export rather than leave a pose without its nodes.
        FbxString reason;
        // An error already in the status is kept, since it came first and is nearer the cause; the
        // general message is set only where there is none.
        if (!fbxposescene::Write(*mManager, mSettings.mIOSettings, c, pPose.PoseScene(), true, reason) &&
            !mStatus.Error())
            mStatus.SetCode(FbxStatus::eFailure, "Character pose %s not written: %s", pPose.GetName(), reason.Buffer());
        return;
    }
    FbxScene* scene = pPose.PoseScene();
    FbxCharacter* character = pPose.FirstCharacter();
    FbxNode* root = scene ? scene->GetRootNode() : nullptr;
    // Without a character or a root node the "PoseScene" block stays empty.
    if (!character || !root) return;
    const int nodes = scene->GetNodeCount();
    // The root counts as a node of the scene but gets no "PoseNode" of its own, hence one less. A
    // scene with 5 nodes announces 4, and one holding just its root writes no count at all.
    if (nodes > 1) {
        c.WriteIntField("NbPoseNodes", nodes - 1);
        // Depth first, each node before its children, without recursion.
        std::vector<FbxNode*> pending;
        // Children are pushed last to first so that the first one is popped first. With children A
        // and B under the root and C under A, the stack holds B, A; A is taken and pushes C, and
        // the order written is A, C, B.
        for (int i = root->GetChildCount() - 1; i >= 0; --i) pending.push_back(root->GetChild(i));
        while (!pending.empty()) {
            FbxNode* node = pending.back();
            pending.pop_back();
            FbxNode* parent = node->GetParent();
            if (!parent) continue;
            {
                FbxFieldWriteScope poseNodeField(c, "PoseNode");
                {
                    FbxBlockWriteScope poseNodeBlock(c);
                    c.WriteStringField("Node", node->GetName());
                    // The hierarchy is kept by name: a node directly under the root names the root
                    // here, although the root has no entry in the list.
                    c.WriteStringField("Parent", parent->GetName());
                    EmitPropertyRecord(node->LclTranslation);
                    EmitPropertyRecord(node->LclRotation);
                    EmitPropertyRecord(node->LclScaling);
                }
            }
            for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
        }
    }
    // The character goes into the same block after the nodes, its version ahead of its properties
    // as in EmitConstraint.
    c.WriteIntField("Version", character->GetVersionNumber());
    EmitObjectProperties(*character);
    // The links are written against the pose's own scene, not the scene being exported.
    EmitCharacter(*character, scene);
}

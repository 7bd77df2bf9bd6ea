// Records of constraints, characters, character poses and control set plugs.

#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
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

struct SingleLinkField {
    const char* mField;
    int mId;
};
constexpr SingleLinkField kSingleLinks[] = {{"REFERENCE", FbxCharacter::eReference},
                                            {"LEFT_FLOOR", FbxCharacter::eLeftFloor},
                                            {"RIGHT_FLOOR", FbxCharacter::eRightFloor},
                                            {"LEFT_HANDFLOOR", FbxCharacter::eLeftHandFloor},
                                            {"RIGHT_HANDFLOOR", FbxCharacter::eRightHandFloor}};

struct GroupField {
    const char* mField;
    int mGroup;
};
constexpr GroupField kGroups[] = {{"BASE", FbxCharacter::eGroupBase},         {"AUXILIARY", FbxCharacter::eGroupAuxiliary},
                                  {"SPINE", FbxCharacter::eGroupSpine},       {"NECK", FbxCharacter::eGroupNeck},
                                  {"ROLL", FbxCharacter::eGroupRoll},         {"SPECIAL", FbxCharacter::eGroupSpecial},
                                  {"LEFTHAND", FbxCharacter::eGroupLeftHand}, {"RIGHTHAND", FbxCharacter::eGroupRightHand},
                                  {"LEFTFOOT", FbxCharacter::eGroupLeftFoot}, {"RIGHTFOOT", FbxCharacter::eGroupRightFoot},
                                  {"PROPS", FbxCharacter::eGroupProps}};

bool IsBlank(const FbxString& pText) {
    for (const char* at = pText.Buffer(); *at; ++at)
        if (*at != ' ' && *at != '\t') return false;
    return true;
}

// A link goes out when its node is in the scene written or it names a
// template.
bool WritesLink(const FbxCharacter& pCharacter, int pId, const FbxScene* pScene) {
    const FbxCharacterLink* link = pCharacter.LinkAt(pId);
    if (!link) return false;
    const FbxNode* node = pCharacter.GetLinkNode(pId);
    return (node && pScene && node->GetScene() == pScene) || !IsBlank(link->mTemplateName);
}

void WriteOffset(FbxFieldContainer& pContainer, const char* pStem, const FbxVector4& pOffset) {
    const char* const axes[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) pContainer.WriteDoubleField((FbxString(pStem) + axes[axis]).Buffer(), pOffset[axis]);
}

void WriteVector(FbxFieldContainer& pContainer, const char* pField, const double* pValues) {
    pContainer.WriteDoublesField(pField, pValues, 3);
}

}  // namespace

void FbxWriterV7Engine::EmitCharacterLink(const FbxCharacter& pCharacter, int pId) {
    const FbxCharacterLink* link = pCharacter.LinkAt(pId);
    if (!link) return;
    FbxFieldContainer& c = mContainer;
    if (!IsBlank(link->mTemplateName)) c.WriteStringField("NAME", link->mTemplateName);
    WriteOffset(c, "TOFFSET", link->mOffsetT);
    WriteOffset(c, "ROFFSET", link->mOffsetR);
    WriteOffset(c, "SOFFSET", link->mOffsetS);
    WriteOffset(c, "PARENTROFFSET", link->mParentROffset);
    if (!link->mHasRotSpace) return;
    c.StartField("ROTATIONSPACE");
    c.StartBlock();
    const double pre[] = {link->mPreRotation[0], link->mPreRotation[1], link->mPreRotation[2]};
    const double post[] = {link->mPostRotation[0], link->mPostRotation[1], link->mPostRotation[2]};
    WriteVector(c, "PRE", pre);
    WriteVector(c, "POST", post);
    c.WriteDoubleField("AXISLEN", link->mAxisLen);
    c.WriteIntField("ORDER", link->mRotOrder);
    const FbxLimits& limits = link->mRLimits;
    const char* const minFields[] = {"XMINENABLE", "YMINENABLE", "ZMINENABLE"};
    const char* const maxFields[] = {"XMAXENABLE", "YMAXENABLE", "ZMAXENABLE"};
    for (int axis = 0; axis < 3; ++axis) c.WriteIntField(minFields[axis], limits.GetMinActive(axis) ? 1 : 0);
    for (int axis = 0; axis < 3; ++axis) c.WriteIntField(maxFields[axis], limits.GetMaxActive(axis) ? 1 : 0);
    const double min[] = {limits.GetMin()[0], limits.GetMin()[1], limits.GetMin()[2]};
    const double max[] = {limits.GetMax()[0], limits.GetMax()[1], limits.GetMax()[2]};
    WriteVector(c, "MIN", min);
    WriteVector(c, "MAX", max);
    c.FinishBlock();
    c.FinishField();
}

void FbxWriterV7Engine::EmitCharacter(const FbxCharacter& pCharacter, const FbxScene* pScene) {
    FbxFieldContainer& c = mContainer;
    c.WriteBoolField("CHARACTERIZE", true);
    // The locks as the character has them, which readers apply on top of
    // the properties.
    c.WriteBoolField("LOCK_XFORM", pCharacter.LockXForm.Get());
    c.WriteBoolField("LOCK_PICK", pCharacter.LockPick.Get());
    for (const SingleLinkField& single : kSingleLinks) {
        c.StartField(single.mField);
        c.StartBlock();
        if (WritesLink(pCharacter, single.mId, pScene)) EmitCharacterLink(pCharacter, single.mId);
        c.FinishBlock();
        c.FinishField();
    }
    for (const GroupField& group : kGroups) {
        c.StartField(group.mField);
        c.StartBlock();
        for (int position = 0; position < FbxCharacter::GroupSize(group.mGroup); ++position) {
            const int id = FbxCharacter::GroupMemberAt(group.mGroup, position);
            if (!WritesLink(pCharacter, id, pScene)) continue;
            c.StartField("LINK");
            c.PutString(FbxCharacter::GroupMemberName(group.mGroup, position));
            c.StartBlock();
            EmitCharacterLink(pCharacter, id);
            c.FinishBlock();
            c.FinishField();
        }
        c.FinishBlock();
        c.FinishField();
    }
}

bool FbxWriterV7Engine::EmitConstraint(FbxObject& pObject) {
    auto& constraint = static_cast<FbxConstraint&>(pObject);
    const auto* character = FbxCast<FbxCharacter>(&constraint);
    FbxFieldContainer& c = mContainer;
    const FbxString type = constraint.TypeNameText();
    if (EmitObjectHeader(constraint, "Constraint", type.Buffer())) {
        c.StartBlock();
        c.WriteStringField("Type", type);
        c.WriteIntField("MultiLayer", 0);
        if (character && character->GetVersionNumber() >= kFirstNumberedCharacterVersion)
            c.WriteIntField("Version", character->GetVersionNumber());
        EmitObjectPropertiesWithProgress(constraint);
        if (character) EmitCharacter(*character, mScene);
        c.FinishBlock();
    }
    c.FinishField();
    return true;
}

bool FbxWriterV7Engine::EmitControlSetPlug(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    const FbxString type = pObject.TypeNameText();
    if (EmitObjectHeader(pObject, "ControlSetPlug", type.Buffer())) {
        c.StartBlock();
        c.WriteStringField("Type", type);
        c.WriteIntField("MultiLayer", 0);
        EmitObjectPropertiesWithProgress(pObject);
        c.FinishBlock();
    }
    c.FinishField();
    return true;
}

bool FbxWriterV7Engine::EmitCharacterPoseRecord(FbxObject& pObject) {
    auto& pose = static_cast<FbxCharacterPose&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (EmitObjectHeader(pose, "Pose", pose.TypeNameText().Buffer())) {
        c.StartBlock();
        c.StartField("PoseScene");
        c.StartBlock();
        EmitCharacterPose(pose);
        c.FinishBlock();
        c.FinishField();
        c.FinishBlock();
    }
    c.FinishField();
    return true;
}

void FbxWriterV7Engine::EmitCharacterPose(FbxCharacterPose& pPose) {
    FbxFieldContainer& c = mContainer;
    if (FileVersion() < 7300) {
        // Older files nest the pose as a scene of an older format, which
        // this writer does not produce: the write says so instead of
        // leaving a pose without its nodes unremarked.
        if (!mStatus.Error())
            mStatus.SetCode(FbxStatus::eFailure, "Character pose %s cannot be written below version 7300",
                            pPose.GetName());
        return;
    }
    FbxScene* scene = pPose.PoseScene();
    FbxCharacter* character = pPose.FirstCharacter();
    FbxNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!character || !root) return;
    const int nodes = scene->GetNodeCount();
    if (nodes > 1) {
        c.WriteIntField("NbPoseNodes", nodes - 1);
        // Depth first, each node before its children, without recursion.
        std::vector<FbxNode*> pending;
        for (int i = root->GetChildCount() - 1; i >= 0; --i) pending.push_back(root->GetChild(i));
        while (!pending.empty()) {
            FbxNode* node = pending.back();
            pending.pop_back();
            FbxNode* parent = node->GetParent();
            if (!parent) continue;
            c.StartField("PoseNode");
            c.StartBlock();
            c.WriteStringField("Node", node->GetName());
            c.WriteStringField("Parent", parent->GetName());
            EmitPropertyRecord(node->LclTranslation);
            EmitPropertyRecord(node->LclRotation);
            EmitPropertyRecord(node->LclScaling);
            c.FinishBlock();
            c.FinishField();
            for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
        }
    }
    c.WriteIntField("Version", character->GetVersionNumber());
    EmitObjectProperties(*character);
    EmitCharacter(*character, scene);
}

// Characters, control set plugs, poses (character, bind and rest) and
// selection nodes of the "Objects" section.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/FbxSelectionNodeFields.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include <cstring>
#include <vector>

#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxPose.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSelectionNode.h"

namespace {

// A stored matrix fills the first sixteen places in row order; places the
// array does not reach stay zero. Without the field: the identity.
FbxMatrix ReadPoseMatrix(FbxFieldContainer& pContainer) {
    FbxMatrix matrix;
    if (!pContainer.FindField("Matrix")) return matrix;
    int count = 0;
    const double* values = pContainer.TakeDoubleArray(&count);
    for (int i = 0; i < 16; ++i) matrix.Set(i / 4, i % 4, values && i < count ? values[i] : 0.0);
    pContainer.CloseField();
    return matrix;
}

}  // namespace

bool FbxReaderV7Engine::ParsePose(FbxScene&, FbxPose& pPose, bool pBindPose) {
    FbxFieldContainer& c = Active();
    ParseObjectProperties(&pPose);
    const int count = c.ReadIntField("NbPoseNodes", 0);
    for (int i = 0; i < count; ++i) {
        if (!c.FindField("PoseNode")) break;
        if (c.EnterBlock()) {
            const int64_t id = c.ReadLongField("Node", 0);
            const FbxMatrix matrix = ReadPoseMatrix(c);
            const bool local = !pBindPose && c.ReadIntField("Local", 0) != 0;
            FbxObject* object = id != -1 ? FindObjectById(id) : nullptr;
            if (object) pPose.Add(FbxCast<FbxNode>(object), matrix, local, true);
            c.ExitBlock();
        }
        c.CloseField();
    }
    return true;
}

bool FbxReaderV7Engine::ParseSelectionNode(FbxSelectionNode& pNode) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("SelectionNode", 100);
    ParseObjectProperties(&pNode);
    ReadSelectionNodeFields(c, pNode);
    return true;
}

bool FbxReaderV7Engine::ReadPoseRecord(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* scene = FbxCast<FbxScene>(pRecord.mOwner);
    // Poses belong to scenes; elsewhere the record leaves nothing behind.
    if (!scene) return true;
    const bool bind = pRecord.mSubClass == "BindPose";
    if (!bind && !(pRecord.mSubClass == "RestPose")) {
        if (pRecord.mSubClass == "CharacterPose") pEngine.ReadCharacterPoseRecord(*scene, pRecord);
        return true;
    }
    FbxPose* pose = FbxPose::Create(&pEngine.GetManager(), pRecord.mName);
    if (!pose) return true;
    pose->SetIsBindPose(bind);
    if (!pEngine.ParsePose(*scene, *pose, bind)) {
        pose->Destroy();
        return true;
    }
    pEngine.RegisterObjectInDocument(pRecord.mId, pose, pRecord.mOwner);
    return true;
}

void FbxReaderV7Engine::ReadCharacterPoseRecord(FbxScene& pScene, const FbxObjectRecord& pRecord) {
    const int index = pScene.AddCharacterPose(pRecord.mName);
    FbxCharacterPose* pose = pScene.CharacterPoseAt(index);
    if (!pose) return;
    if (!ParseCharacterPose(*pose)) {
        pScene.RemoveCharacterPose(index);
        return;
    }
    RegisterObjectId(pRecord.mId, pose);
}

bool FbxReaderV7Engine::ReadSelectionNode(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* node = pEngine.CreateTypedObject<FbxSelectionNode>(pRecord);
    if (!node) return true;
    pEngine.ParseSelectionNode(*node);
    pEngine.RegisterObjectInDocument(pRecord.mId, node, pRecord.mOwner);
    return true;
}

// ---- characters

namespace {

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

FbxVector4 ReadOffset(FbxFieldContainer& pContainer, const char* pStem, double pDefault) {
    FbxVector4 offset(pDefault, pDefault, pDefault);
    const char* const axes[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis)
        offset[axis] = pContainer.ReadDoubleField((FbxString(pStem) + axes[axis]).Buffer(), pDefault);
    return offset;
}

FbxVector4 ReadVector(FbxFieldContainer& pContainer, const char* pField, const FbxVector4& pDefault) {
    if (!pContainer.FindField(pField)) return pDefault;
    double values[3];
    pContainer.TakeDouble3(values);
    pContainer.CloseField();
    return FbxVector4(values[0], values[1], values[2]);
}

void SetFlagFromField(FbxFieldContainer& pContainer, const char* pField, FbxPropertyT<FbxBool>& pProperty) {
    // The property the record states wins over a cleared legacy field, so
    // a lock survives files that write the field as 0 whatever the lock.
    if (pContainer.ReadBoolField(pField, false)) pProperty.Set(true);
}

}  // namespace

bool FbxReaderV7Engine::ReadCharacterRecord(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    if (!pRecord.mOwner) return true;
    FbxCharacter* character = FbxCharacter::Create(pRecord.mOwner, pRecord.mName);
    if (!character) return true;
    pEngine.ParseCharacter(*character);
    pEngine.RegisterObjectId(pRecord.mId, character);
    return true;
}

bool FbxReaderV7Engine::ReadControlSetPlug(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    if (!pRecord.mInScene || !(pRecord.mSubClass == "ControlSetPlug")) return true;
    FbxControlSetPlug* plug = FbxControlSetPlug::Create(pRecord.mOwner, pRecord.mName);
    if (!plug) return true;
    pEngine.Active().ReadIntField("Version", 100);
    pEngine.ParseObjectProperties(plug);
    pEngine.RegisterObjectId(pRecord.mId, plug);
    return true;
}

bool FbxReaderV7Engine::ParseCharacter(FbxCharacter& pCharacter) {
    FbxFieldContainer& c = Active();
    pCharacter.SetVersionNumber(c.ReadIntField("Version", 0));
    ParseObjectProperties(&pCharacter);
    SetFlagFromField(c, "LOCK_XFORM", pCharacter.LockXForm);
    SetFlagFromField(c, "LOCK_PICK", pCharacter.LockPick);
    for (const SingleLinkField& single : kSingleLinks) {
        if (!c.FindField(single.mField)) continue;
        if (c.EnterBlock()) {
            ParseCharacterLink(pCharacter, single.mId);
            c.ExitBlock();
        }
        c.CloseField();
    }
    for (const GroupField& group : kGroups) {
        if (!c.FindField(group.mField)) continue;
        if (c.EnterBlock()) {
            ParseCharacterLinkGroup(pCharacter, group.mGroup);
            c.ExitBlock();
        }
        c.CloseField();
    }
    return true;
}

void FbxReaderV7Engine::ParseCharacterLinkGroup(FbxCharacter& pCharacter, int pGroup) {
    FbxFieldContainer& c = Active();
    // The first link decides: named links find their place by name, links
    // without names stand by position.
    bool named = false;
    if (c.FindField("LINK")) {
        named = !FbxString(FbxObject::StripPrefixCopy(c.TakeString())).IsEmpty();
        c.CloseField();
        c.RewindBlock();
    }
    int limit = pGroup;
    for (int i = 0; c.FindField("LINK"); ++i) {
        int id = -1;
        if (named) {
            int group = 0, position = 0;
            const FbxString name = FbxObject::StripPrefixCopy(c.TakeString());
            if (FbxCharacter::FindLinkByName(name.Buffer(), group, position, limit)) {
                limit = group;
                id = FbxCharacter::GroupMemberAt(group, position);
            }
        } else if (i < FbxCharacter::GroupSize(pGroup)) {
            id = FbxCharacter::GroupMemberAt(pGroup, i);
        }
        if (id >= 0 && c.EnterBlock()) {
            ParseCharacterLink(pCharacter, id);
            c.ExitBlock();
        }
        c.CloseField();
    }
}

void FbxReaderV7Engine::ParseCharacterLink(FbxCharacter& pCharacter, int pId) {
    FbxCharacterLink* link = pCharacter.LinkAt(pId);
    if (!link) return;
    FbxFieldContainer& c = Active();
    const FbxString name = c.ReadStringField("NAME", "");
    if (!name.IsEmpty() && !(name.Trim() == FbxString())) link->mTemplateName = name;
    link->mOffsetT = ReadOffset(c, "TOFFSET", 0.0);
    link->mOffsetR = ReadOffset(c, "ROFFSET", 0.0);
    link->mOffsetS = ReadOffset(c, "SOFFSET", 1.0);
    link->mParentROffset = ReadOffset(c, "PARENTROFFSET", 0.0);
    ParseCharacterLinkLimits(*link);
}

void FbxReaderV7Engine::ParseCharacterLinkLimits(FbxCharacterLink& pLink) {
    FbxFieldContainer& c = Active();
    pLink.mHasRotSpace = c.FindField("ROTATIONSPACE");
    if (!pLink.mHasRotSpace) return;
    if (c.EnterBlock()) {
        pLink.mPreRotation = ReadVector(c, "PRE", pLink.mPreRotation);
        pLink.mPostRotation = ReadVector(c, "POST", pLink.mPostRotation);
        pLink.mAxisLen = c.ReadDoubleField("AXISLEN", 0.0);
        pLink.mRotOrder = c.ReadIntField("ORDER", 0);
        FbxLimits& limits = pLink.mRLimits;
        limits.SetMinActive(c.ReadIntField("XMINENABLE", 0) != 0, c.ReadIntField("YMINENABLE", 0) != 0,
                            c.ReadIntField("ZMINENABLE", 0) != 0);
        limits.SetMaxActive(c.ReadIntField("XMAXENABLE", 0) != 0, c.ReadIntField("YMAXENABLE", 0) != 0,
                            c.ReadIntField("ZMAXENABLE", 0) != 0);
        // Each bound from its own field: a minimum alone leaves the
        // maximum as it was.
        const FbxVector4 min = ReadVector(c, "MIN", FbxVector4(limits.GetMin()[0], limits.GetMin()[1], limits.GetMin()[2]));
        const FbxVector4 max = ReadVector(c, "MAX", FbxVector4(limits.GetMax()[0], limits.GetMax()[1], limits.GetMax()[2]));
        limits.SetMin(FbxDouble3(min[0], min[1], min[2]));
        limits.SetMax(FbxDouble3(max[0], max[1], max[2]));
        c.ExitBlock();
    }
    c.CloseField();
}

// ---- character poses

namespace {

// The k-th "P" record of a pose node: local translation, rotation, scaling.
void ReadPoseNodeTransform(FbxFieldContainer& pContainer, FbxNode& pNode, int pIndex) {
    FbxProperty targets[] = {pNode.LclTranslation, pNode.LclRotation, pNode.LclScaling};
    if (!pContainer.FindFieldOccurrence("P", pIndex)) return;
    pContainer.TakeString();
    pContainer.TakeString();
    pContainer.TakeString();
    const FbxString flags = pContainer.TakeString();
    FbxProperty& property = targets[pIndex];
    const std::pair<char, FbxPropertyFlags::EFlags> letters[] = {{'A', FbxPropertyFlags::eAnimatable},
                                                                 {'U', FbxPropertyFlags::eUserDefined},
                                                                 {'+', FbxPropertyFlags::eAnimated},
                                                                 {'H', FbxPropertyFlags::eHidden}};
    for (const auto& [letter, flag] : letters) property.ModifyFlag(flag, std::strchr(flags.Buffer(), letter) != nullptr);
    if (property.GetPropertyDataType().ToEnum() == eFbxDouble3) {
        double values[3];
        pContainer.TakeDouble3(values);
        property.Set(FbxDouble3(values[0], values[1], values[2]));
    }
    pContainer.CloseField();
}

}  // namespace

bool FbxReaderV7Engine::ParseCharacterPose(FbxCharacterPose& pPose) {
    FbxFieldContainer& c = Active();
    ParseObjectProperties(&pPose);
    if (!c.FindField("PoseScene")) return false;
    if (!c.EnterBlock()) {
        c.CloseField();
        return false;
    }
    FbxScene* scene = pPose.PoseScene();
    if (c.GetFileVersion() < 7300) {
        // The nested scene of older files is not read yet: the pose stays
        // empty, the rest of the file reads, and the read says so.
        if (!mStatus.Error())
            mStatus.SetCode(FbxStatus::eFailure, "Character pose %s read without its nodes", pPose.GetName());
    } else if (scene) {
        const int count = c.ReadIntField("NbPoseNodes", 0);
        std::vector<FbxNode*> made;
        for (int i = 0; i < count && c.FindField("PoseNode"); ++i) {
            if (c.EnterBlock()) {
                const FbxString name = c.ReadStringField("Node", "");
                const FbxString parentName = c.ReadStringField("Parent", "");
                FbxNode* node = FbxNode::Create(scene, name.Buffer());
                if (node) {
                    for (int k = 0; k < 3; ++k) ReadPoseNodeTransform(c, *node, k);
                    // The most recent earlier node of that name: a node is
                    // never its own parent, even when it shares its
                    // parent's name.
                    FbxNode* parent = nullptr;
                    if (parentName == "RootNode") parent = scene->GetRootNode();
                    for (auto at = made.rbegin(); !parent && at != made.rend(); ++at)
                        if (parentName == (*at)->GetName()) parent = *at;
                    if (parent) parent->AddChild(node);
                    made.push_back(node);
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        if (FbxCharacter* character = pPose.FirstCharacter()) ParseCharacter(*character);
    }
    c.ExitBlock();
    c.CloseField();
    return true;
}

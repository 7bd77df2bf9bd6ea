#include "kit/constraints/FbxCharacter.h"

#include <cstring>
#include <string>
#include <vector>

#include "kit/scene/FbxNode.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCharacter, "Constraint", "Character", "Character::")

namespace {

struct GroupTable {
    int mGroup;
    std::vector<std::string> mNames;
};

std::vector<std::string> Numbered(const char* pStem, int pFirst, int pLast) {
    std::vector<std::string> names;
    for (int i = pFirst; i <= pLast; ++i) names.push_back(pStem + std::to_string(i));
    return names;
}

// Fingers and toes: the first three joints of every finger, then the
// fourth (tip) joints.
std::vector<std::string> Digits(const char* pSide) {
    const char* const fingers[] = {"Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"};
    std::vector<std::string> names;
    for (const char* finger : fingers)
        for (int joint = 1; joint <= 3; ++joint) names.push_back(std::string(pSide) + finger + std::to_string(joint));
    for (const char* finger : fingers) names.push_back(std::string(pSide) + finger + "4");
    return names;
}

std::vector<std::string> Rolls() {
    const char* const limbs[] = {"LeftUpLeg", "LeftLeg", "RightUpLeg", "RightLeg",
                                 "LeftArm",   "LeftForeArm", "RightArm", "RightForeArm"};
    std::vector<std::string> names;
    for (const char* limb : limbs) names.push_back(std::string(limb) + "Roll");
    for (int leaf = 1; leaf <= 5; ++leaf)
        for (const char* limb : limbs) names.push_back("Leaf" + std::string(limb) + "Roll" + std::to_string(leaf));
    return names;
}

struct Tables {
    std::vector<GroupTable> mGroups;            // by group number
    std::vector<std::string> mNameOfId;         // by identifier
    std::vector<std::vector<int>> mIdsOfGroup;  // by group number

    Tables() {
        mGroups.resize(FbxCharacter::eGroupCount);
        auto set = [&](int pGroup, std::vector<std::string> pNames) { mGroups[pGroup] = {pGroup, std::move(pNames)}; };
        set(FbxCharacter::eGroupBase, {"Hips", "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg", "RightFoot",
                                       "Spine", "LeftArm", "LeftForeArm", "LeftHand", "RightArm", "RightForeArm",
                                       "RightHand", "Head"});
        set(FbxCharacter::eGroupAuxiliary, {"LeftToeBase", "RightToeBase", "LeftShoulder", "RightShoulder", "Neck",
                                            "LeftFingerBase", "RightFingerBase", "LeftShoulderExtra",
                                            "RightShoulderExtra"});
        set(FbxCharacter::eGroupSpine, Numbered("Spine", 1, 9));
        set(FbxCharacter::eGroupRoll, Rolls());
        set(FbxCharacter::eGroupSpecial, {"HipsTranslation"});
        set(FbxCharacter::eGroupLeftHand, Digits("LeftHand"));
        set(FbxCharacter::eGroupRightHand, Digits("RightHand"));
        set(FbxCharacter::eGroupProps, Numbered("Props", 0, 4));
        set(FbxCharacter::eGroupNeck, Numbered("Neck", 1, 9));
        set(FbxCharacter::eGroupLeftFoot, Digits("LeftFoot"));
        set(FbxCharacter::eGroupRightFoot, Digits("RightFoot"));

        const std::pair<int, const char*> singles[] = {{FbxCharacter::eReference, "Reference"},
                                                       {FbxCharacter::eLeftFloor, "LeftFloor"},
                                                       {FbxCharacter::eRightFloor, "RightFloor"},
                                                       {FbxCharacter::eLeftHandFloor, "LeftHandFloor"},
                                                       {FbxCharacter::eRightHandFloor, "RightHandFloor"}};
        auto isSingle = [&](int pId) {
            for (const auto& [id, name] : singles)
                if (id == pId) return true;
            return false;
        };
        // Group links take the identifiers the single links leave free, in
        // group order.
        mIdsOfGroup.resize(FbxCharacter::eGroupCount);
        int next = 0;
        for (const GroupTable& group : mGroups) {
            for (const std::string& name : group.mNames) {
                while (isSingle(next)) ++next;
                if (static_cast<int>(mNameOfId.size()) <= next) mNameOfId.resize(next + 1);
                mNameOfId[next] = name;
                mIdsOfGroup[group.mGroup].push_back(next);
                ++next;
            }
        }
        for (const auto& [id, name] : singles) {
            if (static_cast<int>(mNameOfId.size()) <= id) mNameOfId.resize(id + 1);
            mNameOfId[id] = name;
        }
    }
};

const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

FbxCharacter::FbxCharacter(FbxManager& pManager, const char* pName) : FbxConstraint(pManager, pName) {
    LockXForm.StaticInit(this, "LockXForm", FbxBoolDT, false);
    LockPick.StaticInit(this, "LockPick", FbxBoolDT, false);
    mLinks.Resize(LinkCount());
}

int FbxCharacter::LinkCount() { return static_cast<int>(TheTables().mNameOfId.size()); }

const char* FbxCharacter::LinkName(int pId) {
    const Tables& tables = TheTables();
    if (pId < 0 || pId >= LinkCount() || tables.mNameOfId[pId].empty()) return nullptr;
    return tables.mNameOfId[pId].c_str();
}

FbxCharacterLink* FbxCharacter::LinkAt(int pId) { return LinkName(pId) ? &mLinks[pId] : nullptr; }

const FbxCharacterLink* FbxCharacter::LinkAt(int pId) const { return LinkName(pId) ? &mLinks[pId] : nullptr; }

bool FbxCharacter::CopyLink(int pId, FbxCharacterLink& pLink) const {
    const FbxCharacterLink* link = LinkAt(pId);
    if (!link) return false;
    pLink = *link;
    return true;
}

int FbxCharacter::GroupSize(int pGroup) {
    if (pGroup < 0 || pGroup >= eGroupCount) return 0;
    return static_cast<int>(TheTables().mIdsOfGroup[pGroup].size());
}

int FbxCharacter::GroupMemberAt(int pGroup, int pPosition) {
    if (pPosition < 0 || pPosition >= GroupSize(pGroup)) return -1;
    return TheTables().mIdsOfGroup[pGroup][pPosition];
}

const char* FbxCharacter::GroupMemberName(int pGroup, int pPosition) { return LinkName(GroupMemberAt(pGroup, pPosition)); }

bool FbxCharacter::FindLinkByName(const char* pName, int& pGroup, int& pPosition, int pLimitGroup) {
    if (!pName || !*pName) return false;
    for (int group = 0; group <= pLimitGroup && group < eGroupCount; ++group)
        for (int position = 0; position < GroupSize(group); ++position)
            if (std::strcmp(GroupMemberName(group, position), pName) == 0) {
                pGroup = group;
                pPosition = position;
                return true;
            }
    return false;
}

FbxNode* FbxCharacter::GetLinkNode(int pId) const {
    const char* name = LinkName(pId);
    if (!name) return nullptr;
    const FbxProperty property = FindProperty((FbxString(name) + "Link").Buffer());
    return property.IsValid() ? FbxCast<FbxNode>(property.GetSrcObject(0)) : nullptr;
}

bool FbxCharacter::SetLinkNode(int pId, FbxNode* pNode) {
    const char* name = LinkName(pId);
    if (!name) return false;
    const FbxString propertyName = FbxString(name) + "Link";
    FbxProperty property = FindProperty(propertyName.Buffer());
    if (!property.IsValid()) property = FbxProperty::Create(this, FbxReferenceObjectDT, propertyName.Buffer());
    if (!property.IsValid()) return false;
    property.DisconnectAllSrcObject();
    return !pNode || property.ConnectSrcObject(pNode);
}

bool FbxCharacter::CopyFrom(const FbxObject& pSource) {
    if (!FbxConstraint::CopyFrom(pSource)) return false;
    if (const auto* other = FbxCast<FbxCharacter>(&pSource)) {
        mLinks = other->mLinks;
        mVersion = other->mVersion;
    }
    return true;
}

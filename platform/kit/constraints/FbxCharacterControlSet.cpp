/*
 * Stores a character's control rig as connections on the character rather than as pointers in the
 * set. Link, effector and auxiliary names are turned into slot names, and SlotNode and SetSlotNode
 * read and write the property of that name on the owner. The set itself holds what a connection
 * cannot: type, locks, template names and effector flags. Assignment, Reset and ToPlug reach the
 * bound nodes through the same copy and set methods that callers use, so they need no knowledge of
 * slots.
 */
#include "kit/constraints/FbxCharacterControlSet.h"

#include <cstring>
#include <string>
#include <vector>

#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/scene/FbxNode.h"

namespace {

// The position in this list is the effector's identifier. The 20 body effectors take 0 to 19, then
// each limb adds six digits: LeftHandThumbEffector is 20, LeftFootThumbEffector 32 and
// RightFootExtraFingerEffector 43. The total must equal kEffectorCount, since EffectorName checks
// against that and not against the list's size.
std::vector<std::string> MakeEffectorNames() {
    std::vector<std::string> names = {
        "HipsEffector",       "LeftAnkleEffector",     "RightAnkleEffector", "LeftWristEffector",
        "RightWristEffector", "LeftKneeEffector",      "RightKneeEffector",  "LeftElbowEffector",
        "RightElbowEffector", "ChestOriginEffector",   "ChestEndEffector",   "LeftFootEffector",
        "RightFootEffector",  "LeftShoulderEffector",  "RightShoulderEffector", "HeadEffector",
        "LeftHipEffector",    "RightHipEffector",      "LeftHandEffector",   "RightHandEffector"};
    for (const char* limb : {"LeftHand", "RightHand", "LeftFoot", "RightFoot"})
        for (const char* digit : {"Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"})
            names.push_back(std::string(limb) + digit + "Effector");
    return names;
}

const std::vector<std::string>& EffectorNames() {
    static const std::vector<std::string> names = MakeEffectorNames();
    return names;
}

// Bound nodes live as connections of hidden properties of the character,
// which files leave out.
constexpr const char* kLinkSlot = "ControlSetLink|";
constexpr const char* kEffectorSlot = "ControlSetEffector|";
constexpr const char* kAuxSlot = "ControlSetAux";

// Position 3 of the hips gives "ControlSetAux3|HipsEffector". The identifier must be checked
// before, as EffectorName gives null for an unknown one.
FbxString AuxSlotName(int pId, int pPosition) {
    return FbxString(kAuxSlot) + FbxString(pPosition) + "|" + FbxCharacterControlSet::EffectorName(pId);
}

}  // namespace

FbxCharacterControlSet& FbxCharacterControlSet::operator=(const FbxCharacterControlSet& pOther) {
    if (this == &pOther) return *this;
    mType = pOther.mType;
    mLockTransform = pOther.mLockTransform;
    mLockPick = pOther.mLockPick;
    // Nodes are bound again through this set's own slots, so both characters end up connected to
    // the same nodes. An effector empty in the other set arrives as a null node and clears the
    // slot here.
    for (int id = 0; id < FbxCharacter::LinkCount(); ++id) {
        FbxControlSetLink link;
        if (pOther.CopyLink(id, link)) SetLink(id, link);
    }
    for (int id = 0; id < kEffectorCount; ++id) {
        FbxEffector effector;
        pOther.CopyEffector(id, effector);
        SetEffector(id, effector);
        for (int position = 1; position <= kAuxEffectorPositions; ++position)
            SetAuxEffector(id, pOther.AuxEffectorAt(id, position), position);
    }
    return *this;
}

// Clears by storing empty records, which disconnects the nodes but leaves slot properties already
// made on the character for later use.
void FbxCharacterControlSet::Reset() {
    mType = eNone;
    mLockTransform = false;
    mLockPick = false;
    for (int id = 0; id < FbxCharacter::LinkCount(); ++id) SetLink(id, FbxControlSetLink());
    for (int id = 0; id < kEffectorCount; ++id) {
        SetEffector(id, FbxEffector());
        for (int position = 1; position <= kAuxEffectorPositions; ++position) SetAuxEffector(id, nullptr, position);
    }
}

// Can be const although it may create, because the property is made on the owner and not in the
// set.
FbxProperty FbxCharacterControlSet::NodeSlot(const FbxString& pName, bool pCreate) const {
    FbxProperty slot = mOwner.FindProperty(pName.Buffer());
    if (slot.IsValid() || !pCreate) return slot;
    slot = FbxProperty::Create(&mOwner, FbxReferenceObjectDT, pName.Buffer());
    if (slot.IsValid()) {
        slot.ModifyFlag(FbxPropertyFlags::eNotSavable, true);
        slot.ModifyFlag(FbxPropertyFlags::eHidden, true);
    }
    return slot;
}

FbxNode* FbxCharacterControlSet::SlotNode(const FbxString& pName) const {
    const FbxProperty slot = NodeSlot(pName, false);
    return slot.IsValid() ? FbxCast<FbxNode>(slot.GetSrcObject(0)) : nullptr;
}

// Clearing a slot that was never made counts as success and makes nothing. Old connections go
// first because SlotNode reads only source 0: a node connected behind another would not be seen.
bool FbxCharacterControlSet::SetSlotNode(const FbxString& pName, FbxNode* pNode) {
    FbxProperty slot = NodeSlot(pName, pNode != nullptr);
    if (!slot.IsValid()) return pNode == nullptr;
    slot.DisconnectAllSrcObject();
    return !pNode || slot.ConnectSrcObject(pNode);
}

bool FbxCharacterControlSet::CopyLink(int pId, FbxControlSetLink& pLink) const {
    const char* name = FbxCharacter::LinkName(pId);
    if (!name) return false;
    pLink.mNode = SlotNode(FbxString(kLinkSlot) + name);
    pLink.mTemplateName = pId < mTemplateNames.GetCount() ? mTemplateNames[pId] : FbxString();
    return true;
}

bool FbxCharacterControlSet::SetLink(int pId, const FbxControlSetLink& pLink) {
    const char* name = FbxCharacter::LinkName(pId);
    if (!name) return false;
    // Grown to the full link count at once, so that pId is a valid index whichever link is set
    // first.
    if (mTemplateNames.GetCount() < FbxCharacter::LinkCount()) mTemplateNames.Resize(FbxCharacter::LinkCount());
    mTemplateNames[pId] = pLink.mTemplateName;
    return SetSlotNode(FbxString(kLinkSlot) + name, pLink.mNode);
}

const char* FbxCharacterControlSet::EffectorName(int pId) {
    if (pId < 0 || pId >= kEffectorCount) return nullptr;
    return EffectorNames()[static_cast<size_t>(pId)].c_str();
}

int FbxCharacterControlSet::EffectorIdFromName(const char* pName) {
    if (!pName) return -1;
    for (int id = 0; id < kEffectorCount; ++id)
        if (std::strcmp(EffectorName(id), pName) == 0) return id;
    return -1;
}

bool FbxCharacterControlSet::CopyEffector(int pId, FbxEffector& pEffector) const {
    const char* name = EffectorName(pId);
    if (!name) return false;
    FbxNode* node = SlotNode(FbxString(kEffectorSlot) + name);
    // Flags count only while a node is bound. When a node has gone away its old flags are still in
    // the array, and the default record, with mShow true, is returned in their place.
    pEffector = node ? mEffectorFlags[pId] : FbxEffector();
    pEffector.mNode = node;
    return true;
}

bool FbxCharacterControlSet::SetEffector(int pId, const FbxEffector& pEffector) {
    const char* name = EffectorName(pId);
    if (!name) return false;
    mEffectorFlags[pId] = pEffector;
    // The node is kept only as a connection; a pointer left here could outlive it.
    mEffectorFlags[pId].mNode = nullptr;
    return SetSlotNode(FbxString(kEffectorSlot) + name, pEffector.mNode);
}

FbxNode* FbxCharacterControlSet::AuxEffectorAt(int pId, int pPosition) const {
    if (!EffectorName(pId) || pPosition < 1 || pPosition > kAuxEffectorPositions) return nullptr;
    return SlotNode(AuxSlotName(pId, pPosition));
}

bool FbxCharacterControlSet::SetAuxEffector(int pId, FbxNode* pNode, int pPosition) {
    if (!EffectorName(pId) || pPosition < 1 || pPosition > kAuxEffectorPositions) return false;
    return SetSlotNode(AuxSlotName(pId, pPosition), pNode);
}

bool FbxCharacterControlSet::ToPlug(FbxControlSetPlug* pPlug) const {
    if (!pPlug) return false;
    auto value = [&](const char* pName, const FbxDataType& pType) {
        FbxProperty property = pPlug->FindProperty(pName);
        if (!property.IsValid()) {
            property = FbxProperty::Create(pPlug, pType, pName);
            property.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
        }
        return property;
    };
    value("ControlSetType", FbxIntDT).Set(mType);
    value("LockTransform", FbxBoolDT).Set(mLockTransform);
    value("LockPick", FbxBoolDT).Set(mLockPick);
    auto bind = [&](const FbxString& pName, FbxNode* pNode) {
        FbxProperty property = pPlug->FindProperty(pName.Buffer());
        // An unbound name adds no property, but one already in the plug goes on to be
        // disconnected, so a binding from an earlier write does not linger.
        if (!pNode && !property.IsValid()) return;
        if (!property.IsValid()) property = FbxProperty::Create(pPlug, FbxReferenceObjectDT, pName.Buffer());
        property.DisconnectAllSrcObject();
        if (pNode) property.ConnectSrcObject(pNode);
    };
    for (int id = 0; id < FbxCharacter::LinkCount(); ++id) {
        FbxControlSetLink link;
        if (CopyLink(id, link)) bind(FbxString(FbxCharacter::LinkName(id)), link.mNode);
    }
    for (int id = 0; id < kEffectorCount; ++id) {
        FbxEffector effector;
        CopyEffector(id, effector);
        bind(FbxString(EffectorName(id)), effector.mNode);
    }
    return true;
}

/*
 * Static tables, built on first use, fix each link's name, group, position, version and
 * identifier, and a character keeps its link records in an array indexed by that identifier.
 * LinkName guards access to a link: it turns an identifier into a name or null, and the name leads
 * on to the object properties holding the bound node and the mirrored values. The rest handles the
 * driving input, copying, and turning the limb roll modes over for older layouts. That turn
 * overwrites values and keys in place, so SaveLegacyState has to run before it and
 * RestoreLegacyState after it.
 */
#include "kit/constraints/FbxCharacter.h"

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/scene/FbxNode.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCharacter, "Constraint", "Character", "Character::")

namespace {

// The names and versions of one group, parallel by position: mVersions[i] belongs to mNames[i], so
// both must keep the same length.
struct GroupTable {
    int mGroup;
    std::vector<std::string> mNames;
    std::vector<int> mVersions;
};

// Link versions: the layout that brought a link in. Only the leaf rolls
// are of the newest; writers of older layouts leave those out.
constexpr int kFirstLinks = 4000;
constexpr int kLaterLinks = 4500;
constexpr int kGameModeLinks = 4600;

// Both ends are included: Numbered("Props", 0, 4) gives the five names Props0 to Props4.
std::vector<std::string> Numbered(const char* pStem, int pFirst, int pLast) {
    std::vector<std::string> names;
    for (int i = pFirst; i <= pLast; ++i) names.push_back(pStem + std::to_string(i));
    return names;
}

// Hands: the first three joints of the five fingers, then per finger its
// in-hand link and its tip, then the extra finger whole.
std::vector<std::string> Hand(const char* pSide) {
    const std::string side = pSide;
    const char* const fingers[] = {"Thumb", "Index", "Middle", "Ring", "Pinky"};
    std::vector<std::string> names;
    // These fifteen names must stay first, at positions 0 to 14, because Tables gives the later
    // version to everything from position 15 on.
    for (const char* finger : fingers)
        for (int joint = 1; joint <= 3; ++joint) names.push_back(side + "Hand" + finger + std::to_string(joint));
    for (const char* finger : fingers) {
        names.push_back(side + "InHand" + finger);
        names.push_back(side + "Hand" + finger + "4");
    }
    names.push_back(side + "InHandExtraFinger");
    for (int joint = 1; joint <= 4; ++joint) names.push_back(side + "HandExtraFinger" + std::to_string(joint));
    return names;
}

// Feet: per toe its in-foot link and four joints.
std::vector<std::string> Foot(const char* pSide) {
    const std::string side = pSide;
    const char* const toes[] = {"Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"};
    std::vector<std::string> names;
    // Unlike the hands, a toe's links stand together: LeftInFootThumb is at position 0,
    // LeftFootThumb1 to LeftFootThumb4 at 1 to 4, and LeftInFootIndex at 5. That makes 30 names a
    // foot.
    for (const char* toe : toes) {
        names.push_back(side + "InFoot" + toe);
        for (int joint = 1; joint <= 4; ++joint) names.push_back(side + "Foot" + toe + std::to_string(joint));
    }
    return names;
}

constexpr int kRollLimbCount = std::size(FbxCharacter::kRollLimbs);
constexpr int kLeafRollLevels = 5;

// Three runs in a fixed order: 8 rolls, 8 extra rolls, then 5 levels of 8 leaf rolls, 56 names in
// all. Tables assigns versions by these run boundaries, so a new name must not be put in the
// middle without changing the loops there.
std::vector<std::string> Rolls() {
    // The extra limbs below are a second list of the same length; a limb added to kRollLimbs needs
    // adding there too, or its slot would be a null pointer turned into a string.
    const auto& limbs = FbxCharacter::kRollLimbs;
    // The extra rolls name the fore arm before the arm.
    const char* const extraLimbs[kRollLimbCount] = {"LeftUpLeg",   "LeftLeg", "RightUpLeg",   "RightLeg",
                                                "LeftForeArm", "LeftArm", "RightForeArm", "RightArm"};
    std::vector<std::string> names;
    for (const char* limb : limbs) names.push_back(std::string(limb) + "Roll");
    for (const char* limb : extraLimbs) names.push_back(std::string(limb) + "RollEx");
    for (int leaf = 1; leaf <= kLeafRollLevels; ++leaf)
        for (const char* limb : limbs) names.push_back("Leaf" + std::string(limb) + "Roll" + std::to_string(leaf));
    return names;
}

// The link tables in both directions: from identifier to name, and from group and position to
// identifier. Nothing changes them once the constructor is done.
struct Tables {
    std::vector<GroupTable> mGroups;            // by group number
    std::vector<std::string> mNameOfId;         // by identifier
    std::vector<std::vector<int>> mIdsOfGroup;  // by group number

    // Fills the groups first, then corrects the versions of groups that came in over several
    // layouts, and last deals out identifiers. Identifiers follow from the order of groups and
    // names, so inserting or moving a name shifts those of the group links after it, and with them
    // the slots in every character's link array.
    Tables() {
        mGroups.resize(FbxCharacter::eGroupCount);
        auto set = [&](int pGroup, std::vector<std::string> pNames, int pVersion) {
            // Counted before the move, which leaves pNames empty; asking for the size afterwards
            // would give no versions.
            const size_t count = pNames.size();
            mGroups[pGroup] = {pGroup, std::move(pNames), std::vector<int>(count, pVersion)};
        };
        set(FbxCharacter::eGroupBase,
            {"Hips", "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg", "RightFoot", "Spine", "LeftArm",
             "LeftForeArm", "LeftHand", "RightArm", "RightForeArm", "RightHand", "Head"},
            kFirstLinks);
        set(FbxCharacter::eGroupAuxiliary,
            {"LeftToeBase", "RightToeBase", "LeftShoulder", "RightShoulder", "Neck", "LeftFingerBase",
             "RightFingerBase", "LeftShoulderExtra", "RightShoulderExtra"},
            kFirstLinks);
        set(FbxCharacter::eGroupSpine, Numbered("Spine", 1, 9), kFirstLinks);
        set(FbxCharacter::eGroupRoll, Rolls(), kFirstLinks);
        {
            std::vector<int>& versions = mGroups[FbxCharacter::eGroupRoll].mVersions;
            // Positions 8 to 15 are the extra rolls; the loop after this one takes the leaf rolls,
            // 16 to 55. The plain rolls at 0 to 7 keep the first version.
            for (int i = kRollLimbCount; i < 2 * kRollLimbCount; ++i) versions[i] = kLaterLinks;
            for (size_t i = 2 * kRollLimbCount; i < versions.size(); ++i) versions[i] = FbxCharacter::kLeafRollVersion;
        }
        set(FbxCharacter::eGroupSpecial, {"HipsTranslation"}, kFirstLinks);
        set(FbxCharacter::eGroupLeftHand, Hand("Left"), kFirstLinks);
        set(FbxCharacter::eGroupRightHand, Hand("Right"), kFirstLinks);
        set(FbxCharacter::eGroupProps, Numbered("Props", 0, 4), kFirstLinks);
        set(FbxCharacter::eGroupGameModeParent,
            {"GameModeParentLeftHipRoll", "GameModeParentLeftKnee", "GameModeParentLeftKneeRoll",
             "GameModeParentRightHipRoll", "GameModeParentRightKnee", "GameModeParentRightKneeRoll",
             "GameModeParentLeftShoulderRoll", "GameModeParentLeftElbow", "GameModeParentLeftElbowRoll",
             "GameModeParentRightShoulderRoll", "GameModeParentRightElbow", "GameModeParentRightElbowRoll"},
            kGameModeLinks);
        set(FbxCharacter::eGroupNeck, Numbered("Neck", 1, 9), kLaterLinks);
        set(FbxCharacter::eGroupLeftFoot, Foot("Left"), kLaterLinks);
        set(FbxCharacter::eGroupRightFoot, Foot("Right"), kLaterLinks);
        set(FbxCharacter::eGroupFloorContact,
            {"LeftFloorContact", "RightFloorContact", "LeftHandFloorContact", "RightHandFloorContact"},
            kLaterLinks);
        // The hand links past the fifteenth came with the later layout.
        for (int group : {FbxCharacter::eGroupLeftHand, FbxCharacter::eGroupRightHand}) {
            std::vector<int>& versions = mGroups[group].mVersions;
            for (size_t i = 15; i < versions.size(); ++i) versions[i] = kLaterLinks;
        }

        // The floor contacts are the single links of those identifiers.
        const std::pair<int, const char*> singles[] = {{FbxCharacter::eReference, "Reference"},
                                                       {FbxCharacter::eLeftFloor, "LeftFloorContact"},
                                                       {FbxCharacter::eRightFloor, "RightFloorContact"},
                                                       {FbxCharacter::eLeftHandFloor, "LeftHandFloorContact"},
                                                       {FbxCharacter::eRightHandFloor, "RightHandFloorContact"}};
        // Gives the fixed identifier of a single link's name, or -1 when the name must take the
        // next free one.
        auto singleId = [&](const std::string& pName) {
            for (const auto& [id, name] : singles)
                if (pName == name) return id;
            return -1;
        };
        auto isSingle = [&](int pId) {
            for (const auto& [id, name] : singles)
                if (id == pId) return true;
            return false;
        };
        // Group links take the identifiers the single links leave free, in
        // group order.
        mIdsOfGroup.resize(FbxCharacter::eGroupCount);
        // Counts up through the free identifiers. The base group gets 0 to 14, the auxiliary 15 to
        // 23 and the spine 24 to 32; the rolls get 33 to 66, jump over 67 to 69, and go on from 70
        // to 91. The left hand gets 93 to 95, jumps over 96 and 97, and goes on at 98.
        int next = 0;
        for (const GroupTable& group : mGroups) {
            for (const std::string& name : group.mNames) {
                // Only the floor contact group holds names with a fixed identifier, so its
                // positions 0 to 3 map to 68, 69, 96 and 97 and do not advance the counter.
                int id = singleId(name);
                if (id < 0) {
                    while (isSingle(next)) ++next;
                    id = next++;
                }
                // Grows only as far as needed. Skipped identifiers are left with empty names for
                // now, such as 67 to 69 once 70 is dealt out.
                if (static_cast<int>(mNameOfId.size()) <= id) mNameOfId.resize(id + 1);
                mNameOfId[id] = name;
                mIdsOfGroup[group.mGroup].push_back(id);
            }
        }
        // Reference stands in no group, so without this pass identifier 67 would keep an empty
        // name and LinkName would answer null for it. The floor contacts just get the same name
        // again.
        for (const auto& [id, name] : singles) {
            if (static_cast<int>(mNameOfId.size()) <= id) mNameOfId.resize(id + 1);
            mNameOfId[id] = name;
        }
    }
};

const Tables& TheTables() {
    // A local static is built once, at the first call, so the tables do not depend on the order in
    // which static objects of other sources are set up.
    static const Tables tables;
    return tables;
}

}  // namespace

FbxCharacter::FbxCharacter(FbxManager& pManager, const char* pName) : FbxConstraint(pManager, pName) {
    LockXForm.StaticInit(this, "LockXForm", FbxBoolDT, false);
    LockPick.StaticInit(this, "LockPick", FbxBoolDT, false);
    Characterize.StaticInit(this, "Characterize", FbxBoolDT, false);
    DeclareParamProperties();
    // Files do not keep the input: it is the older files' character index
    // or plug, which the readers set again.
    mInput.StaticInit(this, "CharacterInput", FbxReferenceObjectDT,
                      static_cast<FbxPropertyFlags::EFlags>(FbxPropertyFlags::eNotSavable | FbxPropertyFlags::eHidden));
    // One record per identifier, 241 with the present tables. LinkAt relies on this size, as it
    // checks the identifier only against the tables.
    mLinks.Resize(LinkCount());
}

// The stored type counts only while an object is connected. If the object goes away, mInputType
// still holds its old value, but the answer is eInputNone.
int FbxCharacter::GetInputType() const { return GetInputObject() ? mInputType : eInputNone; }

FbxObject* FbxCharacter::GetInputObject() const { return mInput.IsValid() ? mInput.GetSrcObject(0) : nullptr; }

// The old input is dropped before the new one is checked, so a false return means there is no
// input now, not that the previous one was kept. Passing null clears the input and also returns
// false.
bool FbxCharacter::SetInput(FbxObject* pObject, int pInputType) {
    if (!mInput.IsValid()) return false;
    mInput.DisconnectAllSrcObject();
    mInputType = eInputNone;
    // A character cannot drive itself, and the object's class must match the type. eInputActor
    // matches neither case, so it is refused with any object.
    const bool fits = pObject && pObject != this &&
                      ((pInputType == eInputCharacter && pObject->Is<FbxCharacter>()) ||
                       (pInputType == eInputControlSetPlug && pObject->Is<FbxControlSetPlug>()));
    if (!fits || !mInput.ConnectSrcObject(pObject)) return false;
    // Set only after the connection succeeded, so a type other than eInputNone is not recorded for
    // a failed one.
    mInputType = pInputType;
    return true;
}

int FbxCharacter::LinkCount() { return static_cast<int>(TheTables().mNameOfId.size()); }

// The pointer is into the static tables: the caller does not own it, and it stays valid while they
// exist. The other link methods use a null answer as their test for a bad identifier.
const char* FbxCharacter::LinkName(int pId) {
    const Tables& tables = TheTables();
    if (pId < 0 || pId >= LinkCount() || tables.mNameOfId[pId].empty()) return nullptr;
    return tables.mNameOfId[pId].c_str();
}

FbxCharacterLink* FbxCharacter::LinkAt(int pId) { return LinkName(pId) ? &mLinks[pId] : nullptr; }

const FbxCharacterLink* FbxCharacter::LinkAt(int pId) const { return LinkName(pId) ? &mLinks[pId] : nullptr; }

// On failure pLink is left as the caller passed it.
bool FbxCharacter::CopyLink(int pId, FbxCharacterLink& pLink) const {
    const FbxCharacterLink* link = LinkAt(pId);
    if (!link) return false;
    pLink = *link;
    return true;
}

// A group out of range counts as empty. GroupMemberAt and GroupMemberVersion lean on this: with
// size 0 no position passes their check, so they never index the tables with a bad group.
int FbxCharacter::GroupSize(int pGroup) {
    if (pGroup < 0 || pGroup >= eGroupCount) return 0;
    return static_cast<int>(TheTables().mIdsOfGroup[pGroup].size());
}

int FbxCharacter::GroupMemberAt(int pGroup, int pPosition) {
    if (pPosition < 0 || pPosition >= GroupSize(pGroup)) return -1;
    return TheTables().mIdsOfGroup[pGroup][pPosition];
}

// A position outside the group becomes identifier -1, which LinkName turns into null.
const char* FbxCharacter::GroupMemberName(int pGroup, int pPosition) { return LinkName(GroupMemberAt(pGroup, pPosition)); }

int FbxCharacter::GroupMemberVersion(int pGroup, int pPosition) {
    if (pPosition < 0 || pPosition >= GroupSize(pGroup)) return 0;
    // Versions are found by position, not by identifier; they line up with mIdsOfGroup because
    // both follow the group's list of names.
    return TheTables().mGroups[pGroup].mVersions[pPosition];
}

// The outputs are written only on a match. "Reference" is not found, as no group holds it, and the
// floor contacts are found only when the limit reaches group 12.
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

// The binding lives in the connection of the "<name>Link" property, not in the link record. Null
// can mean a bad identifier, no such property, nothing connected, or a first source that is not a
// node.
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
    // The property is made on first use, also when pNode is null, so unbinding a link that was
    // never bound leaves an empty property behind.
    if (!property.IsValid()) property = FbxProperty::Create(this, FbxReferenceObjectDT, propertyName.Buffer());
    if (!property.IsValid()) return false;
    // GetLinkNode reads only the first source, so the old node must go before the new one is
    // connected.
    property.DisconnectAllSrcObject();
    return !pNode || property.ConnectSrcObject(pNode);
}

namespace {

// Indexed directly by ELinkProperty, so the order here must match that enum.
const char* const kLinkPropertySuffix[] = {"TemplateName", "OffsetT", "OffsetR", "OffsetS", "ParentOffsetR"};

}  // namespace

FbxProperty FbxCharacter::LinkProperty(int pId, ELinkProperty pWhich) const {
    const char* name = LinkName(pId);
    if (!name || pWhich < eLinkTemplateName || pWhich > eLinkParentOffsetR) return FbxProperty();
    return FindProperty((FbxString(name) + kLinkPropertySuffix[pWhich]).Buffer());
}

// Reads the record and fills in only the properties that are missing. If one cannot be made, those
// made before it stay, and a later call goes on with the rest.
bool FbxCharacter::MirrorLink(int pId) {
    const FbxCharacterLink* link = LinkAt(pId);
    if (!link) return false;
    const FbxString name = LinkName(pId);
    for (int which = eLinkTemplateName; which <= eLinkParentOffsetR; ++which) {
        const FbxString propertyName = name + kLinkPropertySuffix[which];
        // An existing property keeps its value, so this does not refresh the mirror after the
        // record has changed, nor overwrite what a file brought.
        if (FindProperty(propertyName.Buffer()).IsValid()) continue;
        const bool text = which == eLinkTemplateName;
        FbxProperty property = FbxProperty::Create(this, text ? FbxStringDT : FbxDouble3DT, propertyName.Buffer());
        if (!property.IsValid()) return false;
        property.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
        if (text) {
            property.Set(link->mTemplateName);
            continue;
        }
        const FbxVector4* offsets[] = {&link->mOffsetT, &link->mOffsetR, &link->mOffsetS, &link->mParentROffset};
        // The four offsets are counted from eLinkOffsetT: eLinkParentOffsetR is 4, less 1 gives
        // index 3, the parent offset. Only three of the vector's four components are kept.
        const FbxVector4& offset = *offsets[which - eLinkOffsetT];
        property.Set(FbxDouble3(offset[0], offset[1], offset[2]));
    }
    return true;
}

bool FbxCharacter::CopyFrom(const FbxObject& pSource) {
    if (!FbxConstraint::CopyFrom(pSource)) return false;
    // A source that is not a character still succeeds, with only the base class part copied. The
    // records can be copied whole because all characters share one table of identifiers.
    if (const auto* other = FbxCast<FbxCharacter>(&pSource)) {
        mLinks = other->mLinks;
        mVersion = other->mVersion;
        mControlSet = other->mControlSet;
    }
    return true;
}

namespace {

// Calls pVisit for the curves on each channel of each curve node connected to the mode. Empty
// curve slots are skipped.
template <class Visit>
void ForEachRollModeCurve(const FbxProperty& pMode, Visit pVisit) {
    for (int i = 0; i < pMode.GetSrcObjectCount<FbxAnimCurveNode>(); ++i) {
        FbxAnimCurveNode* node = pMode.GetSrcObject<FbxAnimCurveNode>(i);
        for (unsigned channel = 0; channel < node->GetChannelsCount(); ++channel)
            for (int c = 0; c < node->GetCurveCount(static_cast<int>(channel)); ++c)
                if (FbxAnimCurve* curve = node->GetCurve(static_cast<int>(channel), c)) pVisit(*curve);
    }
}

}  // namespace

// The turn happens whatever the version is: a value of 30 becomes 70 and a key of 25 becomes 75,
// and a second call turns them back. Callers must therefore keep track of which way round the
// modes stand.
void FbxCharacter::SetVersionAndFlipRollModes(int pVersion) {
    mVersion = pVersion;
    for (const char* name : kFlippedRollModes) {
        FbxProperty mode = FindProperty(name);
        if (!mode.IsValid()) continue;
        // Only a mode held as a number of 0 to 100 is counted from the other
        // end; files of every layout store a mode held as a switch alike.
        if (mode.GetPropertyDataType().ToEnum() == eFbxBool) continue;
        double value = 0.0;
        if (mode.Get(&value, eFbxDouble)) {
            value = 100.0 - value;
            mode.Set(&value, eFbxDouble);
        }
        ForEachRollModeCurve(mode, [&](FbxAnimCurve& pCurve) {
            for (int k = 0; k < pCurve.KeyGetCount(); ++k) pCurve.KeySetValue(k, 100.0f - pCurve.KeyGetValue(k));
        });
    }
}

// The saved keys hold plain pointers to the curves and do not own them, so the state may be used
// only while those curves exist.
FbxCharacter::LegacyState FbxCharacter::SaveLegacyState() const {
    LegacyState state;
    state.mVersion = mVersion;
    for (const char* name : kFlippedRollModes) {
        const FbxProperty mode = FindProperty(name);
        if (!mode.IsValid()) continue;
        LegacyState::Mode saved;
        saved.mName = name;
        mode.Get(&saved.mValue, eFbxDouble);
        // Kept because restoring writes the value with Set, after which a mode that only inherited
        // its value could not be told from one with its own.
        saved.mOwn = mode.HasOwnValue();
        ForEachRollModeCurve(mode, [&](FbxAnimCurve& pCurve) {
            std::vector<float> values;
            for (int k = 0; k < pCurve.KeyGetCount(); ++k) values.push_back(pCurve.KeyGetValue(k));
            saved.mKeys.emplace_back(&pCurve, std::move(values));
        });
        state.mModes.push_back(std::move(saved));
    }
    return state;
}

void FbxCharacter::RestoreLegacyState(const LegacyState& pState) {
    mVersion = pState.mVersion;
    for (const LegacyState::Mode& saved : pState.mModes) {
        // Keys go back by index, so none should be added or removed between saving and restoring;
        // if the counts differ, only the positions both have are written.
        for (const auto& [curve, values] : saved.mKeys)
            for (int k = 0; k < curve->KeyGetCount() && k < static_cast<int>(values.size()); ++k)
                curve->KeySetValue(k, values[size_t(k)]);
        FbxProperty mode = FindProperty(saved.mName);
        if (!mode.IsValid()) continue;
        mode.Set(&saved.mValue, eFbxDouble);
        // Must follow the Set above, so that the written number does not stay as the mode's own
        // value.
        if (!saved.mOwn) mode.SetValueInheritType(FbxPropertyFlags::eInherit);
    }
}

void FbxCharacter::RestoreCurrentVersion() {
    // Passing the present version on is only a way to get the turn; the version is replaced right
    // after. At 459 a mode of 30 becomes 70, at 460 it stays 30. A new character's version 0 also
    // counts as old.
    if (mVersion < 460) SetVersionAndFlipRollModes(mVersion);
    // Being past 460 now, a second call leaves the modes alone.
    mVersion = 201650;
}

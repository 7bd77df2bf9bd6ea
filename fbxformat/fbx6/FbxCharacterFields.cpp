/*
 * Moves a character's links between their records and the fields of a file block. When reading,
 * ReadLinkBlocks walks the two tables, enters the blocks it finds and hands them to ReadLink, for
 * groups by way of ReadLinkGroup, which first works out the link's id. ReadLink fills the record,
 * copies the values into the character's properties and ends with ReadLinkLimits. WriteLink puts
 * the same fields out from the record alone, and LinkQualifies tells whether a link has enough to
 * be written. The container is a cursor shared by all of them, so a reader leaves it in the block
 * it was given.
 */
#include "fbxformat/fbx6/FbxCharacterFields.h"

#include "kit/scene/FbxNode.h"

namespace fbxcharacter {

// The ids go to ReadLink as they stand, whereas the groups below still need a member position to
// become an id. Both array sizes must agree with the extern declarations in the header.
const SingleLinkField kSingleLinks[5] = {{"REFERENCE", FbxCharacter::eReference},
                                         {"LEFT_FLOOR", FbxCharacter::eLeftFloor},
                                         {"RIGHT_FLOOR", FbxCharacter::eRightFloor},
                                         {"LEFT_HANDFLOOR", FbxCharacter::eLeftHandFloor},
                                         {"RIGHT_HANDFLOOR", FbxCharacter::eRightHandFloor}};

const GroupField kGroups[11] = {{"BASE", FbxCharacter::eGroupBase},         {"AUXILIARY", FbxCharacter::eGroupAuxiliary},
                                {"SPINE", FbxCharacter::eGroupSpine},       {"NECK", FbxCharacter::eGroupNeck},
                                {"ROLL", FbxCharacter::eGroupRoll},         {"SPECIAL", FbxCharacter::eGroupSpecial},
                                {"LEFTHAND", FbxCharacter::eGroupLeftHand}, {"RIGHTHAND", FbxCharacter::eGroupRightHand},
                                {"LEFTFOOT", FbxCharacter::eGroupLeftFoot}, {"RIGHTFOOT", FbxCharacter::eGroupRightFoot},
                                {"PROPS", FbxCharacter::eGroupProps}};

namespace {

const char* const kAxes[] = {"X", "Y", "Z"};

// x, y and z of an offset; its fourth component stays.
void ReadOffset(FbxFieldContainer& pContainer, const char* pStem, double pDefault, FbxVector4& pOffset) {
    // Stem and axis letter form the field name: "TOFFSET" reads "TOFFSETX", "TOFFSETY" and
    // "TOFFSETZ". An axis without a field takes pDefault, not the value it had before.
    for (int axis = 0; axis < 3; ++axis)
        pOffset[axis] = pContainer.ReadDoubleField((FbxString(pStem) + kAxes[axis]).Buffer(), pDefault);
}

// Three values of a field; false, with the values untouched, without it.
bool ReadTriple(FbxFieldContainer& pContainer, const char* pField, double* pValues) {
    if (!pContainer.FindField(pField)) return false;
    pContainer.TakeDouble3(pValues);
    pContainer.CloseField();
    return true;
}

// Empty text counts as blank too, since the loop ends at once. Reading and writing share this
// test, so a name that WriteLink leaves out is also one that ReadLink would not take.
bool IsBlank(const FbxString& pText) {
    for (const char* at = pText.Buffer(); *at; ++at)
        if (*at != ' ' && *at != '\t') return false;
    return true;
}

void WriteOffset(FbxFieldContainer& pContainer, const char* pStem, const FbxVector4& pOffset) {
    for (int axis = 0; axis < 3; ++axis)
        pContainer.WriteDoubleField((FbxString(pStem) + kAxes[axis]).Buffer(), pOffset[axis]);
}

// Only the first three components go out, which is why ReadLinkLimits puts the link's own fourth
// component back when it reads such a field.
void WriteTriple(FbxFieldContainer& pContainer, const char* pField, const FbxVector4& pValues) {
    const double values[] = {pValues[0], pValues[1], pValues[2]};
    pContainer.WriteDoublesField(pField, values, 3);
}

}  // namespace

// A field that is present but has no block to enter is closed with its links unchanged. Both loops
// search by name inside the character block, so an absent field costs nothing but the search.
void ReadLinkBlocks(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, MissingMax pMissingMax) {
    FbxFieldContainer& c = pContainer;
    for (const SingleLinkField& single : kSingleLinks) {
        if (!c.FindField(single.mField)) continue;
        if (c.EnterBlock()) {
            ReadLink(c, pCharacter, single.mId, pMissingMax);
            c.ExitBlock();
        }
        c.CloseField();
    }
    for (const GroupField& group : kGroups) {
        if (!c.FindField(group.mField)) continue;
        if (c.EnterBlock()) {
            ReadLinkGroup(c, pCharacter, group.mGroup, pMissingMax);
            c.ExitBlock();
        }
        c.CloseField();
    }
}

void ReadLinkGroup(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pGroup, MissingMax pMissingMax) {
    FbxFieldContainer& c = pContainer;
    // The first link decides: named links find their place by name, links
    // without names stand by position.
    bool named = false;
    if (c.FindField("LINK")) {
        named = !FbxString(FbxObject::StripPrefixCopy(c.TakeString())).IsEmpty();
        c.CloseField();
        // The look at the first link moved the container past it. Without going back, the loop
        // below would start at the second link.
        c.RewindBlock();
    }
    // A name found in a lower group narrows the search of the names after
    // it to the groups up to that one.
    int limit = pGroup;
    // The counter advances for every "LINK", also for one that is then skipped, so links without
    // names keep the place the file gave them.
    for (int i = 0; c.FindField("LINK"); ++i) {
        int id = -1;
        if (named) {
            int group = 0, position = 0;
            const FbxString name = FbxObject::StripPrefixCopy(c.TakeString());
            // The limit goes in as pGroup at first. If a name is found in group 2 while pGroup is
            // 5, the names after it are searched with limit 2; a name that is not found leaves the
            // limit alone.
            if (FbxCharacter::FindLinkByName(name.Buffer(), group, position, limit)) {
                limit = group;
                id = FbxCharacter::GroupMemberAt(group, position);
            }
        } else if (i < FbxCharacter::GroupSize(pGroup)) {
            id = FbxCharacter::GroupMemberAt(pGroup, i);
        }
        if (id >= 0 && c.EnterBlock()) {
            ReadLink(c, pCharacter, id, pMissingMax);
            c.ExitBlock();
        }
        c.CloseField();
    }
}

void ReadLink(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pId, MissingMax pMissingMax) {
    FbxCharacterLink* link = pCharacter.LinkAt(pId);
    // An id without a link record leaves the block unread; the caller still exits and closes it.
    if (!link) return;
    FbxFieldContainer& c = pContainer;
    const FbxString name = c.ReadStringField("NAME", "");
    // A blank or missing name keeps the template name the link already has, unlike the offsets
    // below, which are reset to their defaults.
    if (!IsBlank(name)) {
        link->mTemplateName = name;
        FbxProperty mirror = pCharacter.LinkProperty(pId, FbxCharacter::eLinkTemplateName);
        if (mirror.IsValid()) mirror.Set(name);
    }
    ReadOffset(c, "TOFFSET", 0.0, link->mOffsetT);
    ReadOffset(c, "ROFFSET", 0.0, link->mOffsetR);
    // A missing scale reads as 1, which changes nothing, where the other offsets use 0 for the
    // same purpose.
    ReadOffset(c, "SOFFSET", 1.0, link->mOffsetS);
    ReadOffset(c, "PARENTROFFSET", 0.0, link->mParentROffset);
    // The pointers lead into the record just filled, so this must follow the four ReadOffset calls
    // for the properties to receive the new values. The fourth component has no place in a
    // property and is dropped.
    const std::pair<FbxCharacter::ELinkProperty, const FbxVector4*> offsets[] = {
        {FbxCharacter::eLinkOffsetT, &link->mOffsetT},
        {FbxCharacter::eLinkOffsetR, &link->mOffsetR},
        {FbxCharacter::eLinkOffsetS, &link->mOffsetS},
        {FbxCharacter::eLinkParentOffsetR, &link->mParentROffset}};
    for (const auto& [which, offset] : offsets) {
        FbxProperty mirror = pCharacter.LinkProperty(pId, which);
        if (mirror.IsValid()) mirror.Set(FbxDouble3((*offset)[0], (*offset)[1], (*offset)[2]));
    }
    ReadLinkLimits(c, *link, pMissingMax);
}

void ReadLinkLimits(FbxFieldContainer& pContainer, FbxCharacterLink& pLink, MissingMax pMissingMax) {
    FbxFieldContainer& c = pContainer;
    // The flag follows the field, not its block: a "ROTATIONSPACE" that cannot be entered still
    // sets it, and a missing one clears it while the old rotations and limits stay in the record.
    pLink.mHasRotSpace = c.FindField("ROTATIONSPACE");
    if (!pLink.mHasRotSpace) return;
    if (c.EnterBlock()) {
        double values[3];
        if (ReadTriple(c, "PRE", values)) pLink.mPreRotation = FbxVector4(values[0], values[1], values[2], pLink.mPreRotation[3]);
        if (ReadTriple(c, "POST", values))
            pLink.mPostRotation = FbxVector4(values[0], values[1], values[2], pLink.mPostRotation[3]);
        pLink.mAxisLen = c.ReadDoubleField("AXISLEN", 0.0);
        pLink.mRotOrder = c.ReadIntField("ORDER", 0);
        FbxLimits& limits = pLink.mRLimits;
        limits.SetMinActive(c.ReadIntField("XMINENABLE", 0) != 0, c.ReadIntField("YMINENABLE", 0) != 0,
                            c.ReadIntField("ZMINENABLE", 0) != 0);
        limits.SetMaxActive(c.ReadIntField("XMAXENABLE", 0) != 0, c.ReadIntField("YMAXENABLE", 0) != 0,
                            c.ReadIntField("ZMAXENABLE", 0) != 0);
        if (pMissingMax == MissingMax::eFromMin) {
            // One vector for both bounds: a maximum the block leaves out
            // takes what the minimum read.
            double bound[3] = {0, 0, 0};
            // ReadTriple leaves the array alone when its field is missing. With "MIN" -10, -20,
            // -30 and no "MAX", the maximum also becomes -10, -20, -30; with neither field, both
            // bounds become 0.
            ReadTriple(c, "MIN", bound);
            limits.SetMin(FbxDouble3(bound[0], bound[1], bound[2]));
            ReadTriple(c, "MAX", bound);
            limits.SetMax(FbxDouble3(bound[0], bound[1], bound[2]));
        } else {
            // Each bound from its own field: a minimum alone leaves the
            // maximum as it was.
            double min[3] = {limits.GetMin()[0], limits.GetMin()[1], limits.GetMin()[2]};
            double max[3] = {limits.GetMax()[0], limits.GetMax()[1], limits.GetMax()[2]};
            ReadTriple(c, "MIN", min);
            ReadTriple(c, "MAX", max);
            limits.SetMin(FbxDouble3(min[0], min[1], min[2]));
            limits.SetMax(FbxDouble3(max[0], max[1], max[2]));
        }
        c.ExitBlock();
    }
    c.CloseField();
}

// Without a scene to compare with, or with a node from another scene, only a template name that is
// not blank can qualify the link.
bool LinkQualifies(const FbxCharacter& pCharacter, int pId, const FbxScene* pScene) {
    const FbxCharacterLink* link = pCharacter.LinkAt(pId);
    if (!link) return false;
    const FbxNode* node = pCharacter.GetLinkNode(pId);
    return (node && pScene && node->GetScene() == pScene) || !IsBlank(link->mTemplateName);
}

void WriteLink(FbxFieldContainer& pContainer, const FbxCharacterLink& pLink) {
    FbxFieldContainer& c = pContainer;
    if (!IsBlank(pLink.mTemplateName)) c.WriteStringField("NAME", pLink.mTemplateName);
    WriteOffset(c, "TOFFSET", pLink.mOffsetT);
    WriteOffset(c, "ROFFSET", pLink.mOffsetR);
    WriteOffset(c, "SOFFSET", pLink.mOffsetS);
    WriteOffset(c, "PARENTROFFSET", pLink.mParentROffset);
    // Leaving the block out is how a cleared flag is stored: ReadLinkLimits sets it again from the
    // field's presence.
    if (!pLink.mHasRotSpace) return;
    c.StartField("ROTATIONSPACE");
    c.StartBlock();
    WriteTriple(c, "PRE", pLink.mPreRotation);
    WriteTriple(c, "POST", pLink.mPostRotation);
    c.WriteDoubleField("AXISLEN", pLink.mAxisLen);
    c.WriteIntField("ORDER", pLink.mRotOrder);
    const FbxLimits& limits = pLink.mRLimits;
    const char* const minFields[] = {"XMINENABLE", "YMINENABLE", "ZMINENABLE"};
    const char* const maxFields[] = {"XMAXENABLE", "YMAXENABLE", "ZMAXENABLE"};
    for (int axis = 0; axis < 3; ++axis) c.WriteIntField(minFields[axis], limits.GetMinActive(axis) ? 1 : 0);
    for (int axis = 0; axis < 3; ++axis) c.WriteIntField(maxFields[axis], limits.GetMaxActive(axis) ? 1 : 0);
    const double min[] = {limits.GetMin()[0], limits.GetMin()[1], limits.GetMin()[2]};
    const double max[] = {limits.GetMax()[0], limits.GetMax()[1], limits.GetMax()[2]};
    // The bounds are written even for axes whose limits are inactive, so their values survive a
    // round trip along with the flags.
    c.WriteDoublesField("MIN", min, 3);
    c.WriteDoublesField("MAX", max, 3);
    c.FinishBlock();
    c.FinishField();
}

}  // namespace fbxcharacter

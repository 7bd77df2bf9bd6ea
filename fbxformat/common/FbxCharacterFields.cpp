/*
 * Reads and writes the link blocks of a character: template names, offsets and the optional
 * rotation space with its limits. Reading goes from the block tables through ReadLink to
 * ReadLinkFields and ReadLinkLimits, after which ReadLink copies names and offsets into the
 * character's properties. Writing emits the same fields from an FbxCharacterLink. Everything works
 * on the container's current position, so the functions for a single link expect its block to be
 * open already, and field and block scopes must nest.
 */
#include "fbxformat/common/FbxCharacterFields.h"

#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/scene/FbxNode.h"

namespace fbxcharacter {

// The row order is the order in which ReadLinkBlocks looks the fields up. Keep the array bound
// equal to the number of rows: a larger one would add entries with zeroed members.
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
    // An axis missing from the file is set to pDefault, not left at its old value. The stem
    // TOFFSET gives the fields TOFFSETX, TOFFSETY and TOFFSETZ.
    for (int axis = 0; axis < 3; ++axis)
        pOffset[axis] = pContainer.ReadDoubleField((FbxString(pStem) + kAxes[axis]).Buffer(), pDefault);
}

// Three values of a field; false, with the values untouched, without it.
bool ReadTriple(FbxFieldContainer& pContainer, const char* pField, double* pValues) {
    FbxFieldReadScope field(pContainer, pField);
    if (!field) return false;
    pContainer.NextDouble3(pValues);
    return true;
}

// Only spaces and tabs count as blank, so an empty text is blank but one holding a line break
// isn't.
bool IsBlank(const FbxString& pText) {
    for (const char* at = pText.Buffer(); *at; ++at)
        if (*at != ' ' && *at != '\t') return false;
    return true;
}

void WriteOffset(FbxFieldContainer& pContainer, const char* pStem, const FbxVector4& pOffset) {
    for (int axis = 0; axis < 3; ++axis)
        pContainer.WriteDoubleField((FbxString(pStem) + kAxes[axis]).Buffer(), pOffset[axis]);
}

// The field takes a plain array of three doubles, so the vector's fourth component isn't written.
void WriteTriple(FbxFieldContainer& pContainer, const char* pField, const FbxVector4& pValues) {
    const double values[] = {pValues[0], pValues[1], pValues[2]};
    pContainer.WriteDoublesField(pField, values, 3);
}

}  // namespace

// The field scope ends with each pass of the loop, closing one block before the next is looked up.
// A field that is absent, or present without a block, leaves its links untouched.
void ReadLinkBlocks(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, MissingMax pMissingMax) {
    FbxFieldContainer& c = pContainer;
    for (const SingleLinkField& single : kSingleLinks) {
        FbxFieldReadScope field(c, single.mField);
        if (!field) continue;
        if (FbxBlockReadScope block{c}) {
            ReadLink(c, pCharacter, single.mId, pMissingMax);
        }
    }
    for (const GroupField& group : kGroups) {
        FbxFieldReadScope field(c, group.mField);
        if (!field) continue;
        if (FbxBlockReadScope block{c}) {
            ReadLinkGroup(c, pCharacter, group.mGroup, pMissingMax);
        }
    }
}

void ReadLinkGroup(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pGroup, MissingMax pMissingMax) {
    ForEachGroupLink(pContainer, pGroup, [&](int pId) { ReadLink(pContainer, pCharacter, pId, pMissingMax); });
}

// Peeks at the first LINK to learn whether the group's links are identified by name or by
// position. A block without LINK, or whose first LINK holds nothing after its prefix, counts as
// positional.
bool GroupIsNamed(FbxFieldContainer& pContainer) {
    FbxFieldContainer& c = pContainer;
    bool named = false;
    if (FbxFieldReadScope link{c, "LINK"}) {
        named = !FbxString(FbxObject::StripPrefixCopy(c.NextString())).IsEmpty();
        // The field is closed by hand because the scope would otherwise stay open until the end of
        // the if, past the rewind. The rewind lets the real pass start again at the first LINK.
        link.Close();
        c.RewindBlock();
    }
    return named;
}

int NextGroupLinkId(FbxFieldContainer& pContainer, int pGroup, bool pNamed, int pPosition, int& pLimit) {
    // Without names the position alone picks the member: in a group of three, positions 0 to 2
    // give ids and 3 gives -1. The LINK's text isn't read in this case.
    if (!pNamed) return pPosition < FbxCharacter::GroupSize(pGroup) ? FbxCharacter::GroupMemberAt(pGroup, pPosition) : -1;
    int group = 0, position = 0;
    const FbxString name = FbxObject::StripPrefixCopy(pContainer.NextString());
    if (!FbxCharacter::FindLinkByName(name.Buffer(), group, position, pLimit)) return -1;
    pLimit = group;
    return FbxCharacter::GroupMemberAt(group, position);
}

// An id the character has no link for is skipped before any field is read. The link's values are
// then copied into the matching properties, where those are valid, so that both hold the same
// data.
void ReadLink(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pId, MissingMax pMissingMax) {
    FbxCharacterLink* link = pCharacter.LinkAt(pId);
    if (!link) return;
    // The name property is set only when the file gave a name that isn't blank; otherwise both the
    // link and the property keep what they had.
    if (ReadLinkFields(pContainer, *link, pMissingMax)) {
        FbxProperty mirror = pCharacter.LinkProperty(pId, FbxCharacter::eLinkTemplateName);
        if (mirror.IsValid()) mirror.Set(link->mTemplateName);
    }
    const std::pair<FbxCharacter::ELinkProperty, const FbxVector4*> offsets[] = {
        {FbxCharacter::eLinkOffsetT, &link->mOffsetT},
        {FbxCharacter::eLinkOffsetR, &link->mOffsetR},
        {FbxCharacter::eLinkOffsetS, &link->mOffsetS},
        {FbxCharacter::eLinkParentOffsetR, &link->mParentROffset}};
    // Offsets are copied whether or not the file had them, because ReadOffset has put either a
    // file value or a default into each axis. Only x, y and z fit the property type.
    for (const auto& [which, offset] : offsets) {
        FbxProperty mirror = pCharacter.LinkProperty(pId, which);
        if (mirror.IsValid()) mirror.Set(FbxDouble3((*offset)[0], (*offset)[1], (*offset)[2]));
    }
}

// Returns whether NAME held more than blanks, which ReadLink uses to decide on the name property.
// The other fields are read either way.
bool ReadLinkFields(FbxFieldContainer& pContainer, FbxCharacterLink& pLink, MissingMax pMissingMax) {
    FbxFieldContainer& c = pContainer;
    const FbxString name = c.ReadStringField("NAME", "");
    const bool named = !IsBlank(name);
    if (named) pLink.mTemplateName = name;
    ReadOffset(c, "TOFFSET", 0.0, pLink.mOffsetT);
    ReadOffset(c, "ROFFSET", 0.0, pLink.mOffsetR);
    // Scaling defaults to 1 where the other offsets default to 0, so an axis missing from the file
    // stays neutral instead of collapsing to nothing.
    ReadOffset(c, "SOFFSET", 1.0, pLink.mOffsetS);
    ReadOffset(c, "PARENTROFFSET", 0.0, pLink.mParentROffset);
    ReadLinkLimits(c, pLink, pMissingMax);
    return named;
}

void ReadLinkLimits(FbxFieldContainer& pContainer, FbxCharacterLink& pLink, MissingMax pMissingMax) {
    FbxFieldContainer& c = pContainer;
    const FbxFieldReadScope rotationSpace(c, "ROTATIONSPACE");
    // The mere presence of the field sets the flag, even when no block follows. When the field is
    // absent the function stops here, and rotations and limits keep their earlier values.
    pLink.mHasRotSpace = static_cast<bool>(rotationSpace);
    if (!pLink.mHasRotSpace) return;
    if (FbxBlockReadScope block{c}) {
        double values[3];
        // The array has no initial values, so it may be used only when ReadTriple returns true.
        // The fourth component is carried over from the existing vector.
        if (ReadTriple(c, "PRE", values)) pLink.mPreRotation = FbxVector4(values[0], values[1], values[2], pLink.mPreRotation[3]);
        if (ReadTriple(c, "POST", values))
            pLink.mPostRotation = FbxVector4(values[0], values[1], values[2], pLink.mPostRotation[3]);
        // Unlike PRE and POST, a missing single value is not kept: length and order fall back to
        // 0, and each missing enable flag switches its limit off.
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
            // With MIN 10, 20, 30 and no MAX, both bounds become 10, 20, 30. With neither field,
            // both become 0, 0, 0.
            ReadTriple(c, "MIN", bound);
            limits.SetMin(FbxDouble3(bound[0], bound[1], bound[2]));
            ReadTriple(c, "MAX", bound);
            limits.SetMax(FbxDouble3(bound[0], bound[1], bound[2]));
        } else {
            // Each bound from its own field: a minimum alone leaves the
            // maximum as it was.
            double min[3] = {limits.GetMin()[0], limits.GetMin()[1], limits.GetMin()[2]};
            double max[3] = {limits.GetMax()[0], limits.GetMax()[1], limits.GetMax()[2]};
            // The results can be ignored because both arrays were filled with the current limits,
            // which a missing field leaves in place.
            ReadTriple(c, "MIN", min);
            ReadTriple(c, "MAX", max);
            limits.SetMin(FbxDouble3(min[0], min[1], min[2]));
            limits.SetMax(FbxDouble3(max[0], max[1], max[2]));
        }
    }
}

// A link counts when its node belongs to pScene or when it has a template name. A node from
// another scene isn't enough by itself, and with a null pScene only the name can qualify the link.
bool LinkQualifies(const FbxCharacter& pCharacter, int pId, const FbxScene* pScene) {
    const FbxCharacterLink* link = pCharacter.LinkAt(pId);
    if (!link) return false;
    const FbxNode* node = pCharacter.GetLinkNode(pId);
    return (node && pScene && node->GetScene() == pScene) || !IsBlank(link->mTemplateName);
}

// A blank name is left out rather than written empty; ReadLinkFields treats both the same and
// keeps the link's existing name.
void WriteLink(FbxFieldContainer& pContainer, const FbxCharacterLink& pLink) {
    if (!IsBlank(pLink.mTemplateName)) pContainer.WriteStringField("NAME", pLink.mTemplateName);
    WriteLinkOffsets(pContainer, pLink);
    WriteLinkParentOffsetAndSpace(pContainer, pLink);
}

void WriteLinkOffsets(FbxFieldContainer& pContainer, const FbxCharacterLink& pLink) {
    WriteOffset(pContainer, "TOFFSET", pLink.mOffsetT);
    WriteOffset(pContainer, "ROFFSET", pLink.mOffsetR);
    WriteOffset(pContainer, "SOFFSET", pLink.mOffsetS);
}

void WriteLinkParentOffsetAndSpace(FbxFieldContainer& pContainer, const FbxCharacterLink& pLink) {
    FbxFieldContainer& c = pContainer;
    WriteOffset(c, "PARENTROFFSET", pLink.mParentROffset);
    // Leaving out the whole field is what records the absence of a rotation space, since
    // ReadLinkLimits derives mHasRotSpace from its presence.
    if (!pLink.mHasRotSpace) return;
    FbxFieldWriteScope rotationSpaceField(c, "ROTATIONSPACE");
    // Declared after the field scope so that it is destroyed first, closing the block before the
    // field that contains it.
    FbxBlockWriteScope rotationSpaceBlock(c);
    WriteTriple(c, "PRE", pLink.mPreRotation);
    WriteTriple(c, "POST", pLink.mPostRotation);
    c.WriteDoubleField("AXISLEN", pLink.mAxisLen);
    c.WriteIntField("ORDER", pLink.mRotOrder);
    const FbxLimits& limits = pLink.mRLimits;
    const char* const minFields[] = {"XMINENABLE", "YMINENABLE", "ZMINENABLE"};
    const char* const maxFields[] = {"XMAXENABLE", "YMAXENABLE", "ZMAXENABLE"};
    for (int axis = 0; axis < 3; ++axis) c.WriteIntField(minFields[axis], limits.GetMinActive(axis) ? 1 : 0);
    for (int axis = 0; axis < 3; ++axis) c.WriteIntField(maxFields[axis], limits.GetMaxActive(axis) ? 1 : 0);
    // Both bounds are written even when their flags are off, so inactive values survive a round
    // trip. With MIN and MAX both present, the two MissingMax modes also read the same limits.
    const double min[] = {limits.GetMin()[0], limits.GetMin()[1], limits.GetMin()[2]};
    const double max[] = {limits.GetMax()[0], limits.GetMax()[1], limits.GetMax()[2]};
    c.WriteDoublesField("MIN", min, 3);
    c.WriteDoublesField("MAX", max, 3);
}

// Gives callers outside this file the same blank test that the reader and writer use, since
// IsBlank itself is local to the unnamed namespace.
bool IsBlankName(const FbxString& pText) { return IsBlank(pText); }

}  // namespace fbxcharacter

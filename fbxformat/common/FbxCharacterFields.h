// The fields of a character block that FBX 6 and FBX 7 files share: the
// single-link and group fields, the "LINK" entries of a group and the
// fields of one link, read and written through the container.
#pragma once

class FbxCharacter;
struct FbxCharacterLink;
class FbxFieldContainer;
class FbxScene;
class FbxString;

namespace fbxcharacter {

struct SingleLinkField {
    const char* mField;
    int mId;
};
struct GroupField {
    const char* mField;
    int mGroup;
};
// In the order files hold them.
extern const SingleLinkField kSingleLinks[5];
extern const GroupField kGroups[11];

// How a rotation-space block without "MAX" reads: FBX 7 files keep the
// link's maximum, FBX 6 files take the values "MIN" left.
enum class MissingMax { eKeep, eFromMin };

// The container stands inside the character block: every single-link and
// group field present is read into the character's link records.
void ReadLinkBlocks(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, MissingMax pMissingMax);
// The container stands inside a group block.
void ReadLinkGroup(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pGroup, MissingMax pMissingMax);
// The container stands inside a group block: pReadLink(identifier) runs
// inside the block of every "LINK" the group's rule finds a link for. The
// first link decides the rule: named links find their place by name, a
// name found in a lower group narrowing the search of the names after it
// to the groups up to that one; links without names stand by position.
template <class ReadOne>
void ForEachGroupLink(FbxFieldContainer& pContainer, int pGroup, ReadOne&& pReadLink);
// The steps of that walk: whether the group's links are named (the block
// rewound after looking), and the identifier of the current "LINK" (-1 for
// none).
bool GroupIsNamed(FbxFieldContainer& pContainer);
int NextGroupLinkId(FbxFieldContainer& pContainer, int pGroup, bool pNamed, int pPosition, int& pLimit);
// The container stands inside a link block.
void ReadLink(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pId, MissingMax pMissingMax);
// The fields of a link block into a record: a template name that is not
// blank, the offsets and the rotation space; the record's properties on
// the character are the caller's. True when the block named a template.
bool ReadLinkFields(FbxFieldContainer& pContainer, FbxCharacterLink& pLink, MissingMax pMissingMax);
void ReadLinkLimits(FbxFieldContainer& pContainer, FbxCharacterLink& pLink, MissingMax pMissingMax);

// A link goes out when its node is in the scene written or it names a
// template.
bool LinkQualifies(const FbxCharacter& pCharacter, int pId, const FbxScene* pScene);
// The fields of one link block: its template name, the offsets, then the
// parent rotation offset and the rotation space; also in those parts.
void WriteLink(FbxFieldContainer& pContainer, const FbxCharacterLink& pLink);
void WriteLinkOffsets(FbxFieldContainer& pContainer, const FbxCharacterLink& pLink);
void WriteLinkParentOffsetAndSpace(FbxFieldContainer& pContainer, const FbxCharacterLink& pLink);
// Empty or only blanks and tabs: names no template.
bool IsBlankName(const FbxString& pText);
// Every single-link and group field, each with its block (empty when
// nothing in it qualifies); group links of pNewestVersion or later are left
// out. pWriteLink writes one qualifying link's block.
template <class WriteOne>
void WriteLinkBlocks(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter, const FbxScene* pScene,
                     int pNewestVersion, WriteOne&& pWriteLink);

}  // namespace fbxcharacter

#include "fbxformat/common/FbxCharacterFields.inl"

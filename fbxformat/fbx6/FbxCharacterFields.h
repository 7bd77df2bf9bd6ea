// The fields of a character block that FBX 6 and FBX 7 files share: the
// single-link and group fields, the "LINK" entries of a group and the
// fields of one link, read and written through the container.
#pragma once

class FbxCharacter;
struct FbxCharacterLink;
class FbxFieldContainer;
class FbxScene;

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
// The container stands inside a link block.
void ReadLink(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pId, MissingMax pMissingMax);
void ReadLinkLimits(FbxFieldContainer& pContainer, FbxCharacterLink& pLink, MissingMax pMissingMax);

// A link goes out when its node is in the scene written or it names a
// template.
bool LinkQualifies(const FbxCharacter& pCharacter, int pId, const FbxScene* pScene);
// The fields of one link block.
void WriteLink(FbxFieldContainer& pContainer, const FbxCharacterLink& pLink);
// Every single-link and group field, each with its block (empty when
// nothing in it qualifies); group links of pNewestVersion or later are left
// out. pWriteLink writes one qualifying link's block.
template <class WriteOne>
void WriteLinkBlocks(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter, const FbxScene* pScene,
                     int pNewestVersion, WriteOne&& pWriteLink);

}  // namespace fbxcharacter

#include "fbxformat/fbx6/FbxCharacterFields.inl"

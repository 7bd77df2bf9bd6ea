// The template part of FbxCharacterFields.h.
#pragma once

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/constraints/FbxCharacter.h"

namespace fbxcharacter {

template <class ReadOne>
void ForEachGroupLink(FbxFieldContainer& pContainer, int pGroup, ReadOne&& pReadLink) {
    FbxFieldContainer& c = pContainer;
    const bool named = GroupIsNamed(c);
    int limit = pGroup;
    for (int i = 0;; ++i) {
        const FbxFieldReadScope link(c, "LINK");
        if (!link) break;
        const int id = NextGroupLinkId(c, pGroup, named, i, limit);
        if (id >= 0) {
            if (FbxBlockReadScope block{c}) {
                pReadLink(id);
            }
        }
    }
}

template <class WriteOne>
void WriteLinkBlocks(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter, const FbxScene* pScene,
                     int pNewestVersion, WriteOne&& pWriteLink) {
    FbxFieldContainer& c = pContainer;
    for (const SingleLinkField& single : kSingleLinks) {
        FbxFieldWriteScope field(c, single.mField);
        FbxBlockWriteScope block(c);
        if (LinkQualifies(pCharacter, single.mId, pScene)) pWriteLink(single.mId);
    }
    for (const GroupField& group : kGroups) {
        FbxFieldWriteScope field(c, group.mField);
        FbxBlockWriteScope block(c);
        for (int position = 0; position < FbxCharacter::GroupSize(group.mGroup); ++position) {
            const int id = FbxCharacter::GroupMemberAt(group.mGroup, position);
            if (FbxCharacter::GroupMemberVersion(group.mGroup, position) >= pNewestVersion) continue;
            if (!LinkQualifies(pCharacter, id, pScene)) continue;
            FbxFieldWriteScope linkField(c, "LINK");
            c.PutString(FbxCharacter::GroupMemberName(group.mGroup, position));
            FbxBlockWriteScope linkBlock(c);
            pWriteLink(id);
        }
    }
}

}  // namespace fbxcharacter

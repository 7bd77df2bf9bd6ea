// The template part of FbxCharacterFields.h.
#pragma once

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/constraints/FbxCharacter.h"

namespace fbxcharacter {

template <class ReadOne>
void ForEachGroupLink(FbxFieldContainer& pContainer, int pGroup, ReadOne&& pReadLink) {
    FbxFieldContainer& c = pContainer;
    const bool named = GroupIsNamed(c);
    int limit = pGroup;
    for (int i = 0; c.FindField("LINK"); ++i) {
        const int id = NextGroupLinkId(c, pGroup, named, i, limit);
        if (id >= 0 && c.EnterBlock()) {
            pReadLink(id);
            c.ExitBlock();
        }
        c.CloseField();
    }
}

template <class WriteOne>
void WriteLinkBlocks(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter, const FbxScene* pScene,
                     int pNewestVersion, WriteOne&& pWriteLink) {
    FbxFieldContainer& c = pContainer;
    for (const SingleLinkField& single : kSingleLinks) {
        c.StartField(single.mField);
        c.StartBlock();
        if (LinkQualifies(pCharacter, single.mId, pScene)) pWriteLink(single.mId);
        c.FinishBlock();
        c.FinishField();
    }
    for (const GroupField& group : kGroups) {
        c.StartField(group.mField);
        c.StartBlock();
        for (int position = 0; position < FbxCharacter::GroupSize(group.mGroup); ++position) {
            const int id = FbxCharacter::GroupMemberAt(group.mGroup, position);
            if (FbxCharacter::GroupMemberVersion(group.mGroup, position) >= pNewestVersion) continue;
            if (!LinkQualifies(pCharacter, id, pScene)) continue;
            c.StartField("LINK");
            c.PutString(FbxCharacter::GroupMemberName(group.mGroup, position));
            c.StartBlock();
            pWriteLink(id);
            c.FinishBlock();
            c.FinishField();
        }
        c.FinishBlock();
        c.FinishField();
    }
}

}  // namespace fbxcharacter

// The FBX 5 forms of the character blocks: links that name their node
// ("MODEL"), the filter parameters ("FILTERSET"), the control set, and the
// sections that travel with characters (gobos, the constraints list). The
// link, group and rotation-space fields they share with later files come
// from FbxCharacterFields.
#pragma once

#include <functional>

#include "kit/core/FbxString.h"

class FbxCharacter;
class FbxCharacterControlSet;
class FbxFieldContainer;
class FbxNode;
class FbxScene;

namespace fbxcharacterv5 {

// The node read under a name (without its name-space prefix); null for
// none.
using FindNode = std::function<FbxNode*(const FbxString& pName)>;

// The container stands in a link block. The link's record is made anew
// from the block and replaces the character's; only the older layout names
// the link's node.
void ReadCharacterLink(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pId, bool pOldLayout,
                       const FindNode& pFindNode);
// The container stands in a group block.
void ReadCharacterLinkGroup(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pGroup, bool pOldLayout,
                            const FindNode& pFindNode);
// Every link field of a character block, single links and groups.
void ReadCharacterLinks(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, bool pOldLayout,
                        const FindNode& pFindNode);
// The "PARAM" entries of a "FILTERSET" block.
void ReadCharacterParams(FbxFieldContainer& pContainer, FbxCharacter& pCharacter);
// The content of a control-set block.
void ReadControlSet(FbxFieldContainer& pContainer, FbxCharacterControlSet& pControlSet, const FindNode& pFindNode);
void ReadControlSetLinkGroup(FbxFieldContainer& pContainer, FbxCharacterControlSet& pControlSet, int pGroup,
                             const FindNode& pFindNode);
void ReadControlSetLink(FbxFieldContainer& pContainer, FbxCharacterControlSet& pControlSet, int pId,
                        const FindNode& pFindNode);

// The content of one "CHARACTER" section.
void WriteCharacter(FbxFieldContainer& pContainer, const FbxScene& pScene, int pIndex);
void WriteCharacterLinkGroup(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter, int pGroup,
                             const FbxScene& pScene, bool pForced);
void WriteCharacterLinkOffsets(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter, int pId,
                               const FbxScene& pScene, bool pForced);
void WriteCharacterParams(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter);
void WriteControlSet(FbxFieldContainer& pContainer, const FbxCharacterControlSet& pControlSet, const FbxScene& pScene,
                     bool pForced);
void WriteControlSetLinkGroup(FbxFieldContainer& pContainer, const FbxCharacterControlSet& pControlSet, int pGroup,
                              const FbxScene& pScene, bool pForced);
void WriteControlSetLink(FbxFieldContainer& pContainer, const FbxCharacterControlSet& pControlSet, int pId,
                         const FbxScene& pScene);

// The content of a "GoboManager" section: gobos read first, then the
// lights that take them.
void ReadGobos(FbxFieldContainer& pContainer, FbxScene& pScene);
void WriteGobos(FbxFieldContainer& pContainer, const FbxScene& pScene);
// The "Constraints" section listing the characters; nothing without any.
void WriteConstraintsSection(FbxFieldContainer& pContainer, const FbxScene& pScene);

}  // namespace fbxcharacterv5

/*
 * Moves characters, their control sets and light gobos between scene objects and the named fields
 * of an FBX 5 container. Nodes are stored by name: writers put the type-prefixed name, while
 * readers strip the prefix and look the rest up, so the nodes must be findable before any link,
 * effector or gobo is read. Readers ask for fields by name with a default for a missing one, and
 * expect the container to stand in the block that holds them. WriteCharacter drives the link,
 * parameter and control set writers in one pass, whereas the matching readers are separate entry
 * points. The functions share no state but the container's current position, which the field and
 * block scopes move and restore.
 */
#include "fbxformat/fbx5/FbxCharacterFieldsV5.h"

#include <cmath>
#include <limits>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxCharacterFields.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace fbxcharacterv5 {

namespace {

// A control set has the character's groups but the props and the floor
// contacts.
constexpr fbxcharacter::GroupField kControlSetGroups[10] = {
    {"BASE", FbxCharacter::eGroupBase},         {"AUXILIARY", FbxCharacter::eGroupAuxiliary},
    {"SPINE", FbxCharacter::eGroupSpine},       {"NECK", FbxCharacter::eGroupNeck},
    {"ROLL", FbxCharacter::eGroupRoll},         {"SPECIAL", FbxCharacter::eGroupSpecial},
    {"LEFTHAND", FbxCharacter::eGroupLeftHand}, {"RIGHTHAND", FbxCharacter::eGroupRightHand},
    {"LEFTFOOT", FbxCharacter::eGroupLeftFoot}, {"RIGHTFOOT", FbxCharacter::eGroupRightFoot}};

// Links first written by the earliest layout go out even when empty.
constexpr int kEarliestLinks = 4000;

// The node a "MODEL" field names, its name-space prefix dropped.
FbxNode* ModelNode(FbxFieldContainer& pContainer, const FindNode& pFindNode) {
    // A missing or empty field ends here with null, so the caller's lookup is never asked for an
    // empty name.
    const FbxString name = FbxObject::StripPrefixCopy(pContainer.ReadStringField("MODEL", ""));
    return name.IsEmpty() ? nullptr : pFindNode(name);
}

// Truncated toward zero; values past the integer range stop at its ends
// (not a number gives 0).
int Truncated(double pValue) {
    // Not a number fails both comparisons below and would reach the cast, whose result is then
    // undefined, so it is sorted out first.
    if (std::isnan(pValue)) return 0;
    // The range is checked before the cast because converting an out-of-range double to int is
    // undefined. For example 3e9 gives 2147483647, while -2.7 passes both tests and becomes -2.
    if (pValue >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (pValue <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(pValue);
}

// Accepts null and answers false for it, so callers may test and use a node in one condition. A
// node of another scene is refused too, which keeps names out of the file that its own scene could
// not resolve.
bool InScene(const FbxNode* pNode, const FbxScene& pScene) { return pNode && pNode->GetScene() == &pScene; }

// Reads the single-link block pField, when there is one, with pRead.
template <class ReadOne>
void ReadSingleLink(FbxFieldContainer& pContainer, const char* pField, ReadOne&& pRead) {
    // The field scope must outlive the block scope, since the block belongs to the field found
    // here. pRead runs with both open, so its reads by name see this block's fields. If the field
    // or its block is absent, pRead is not called and the target keeps its values.
    FbxFieldReadScope field(pContainer, pField);
    if (!field) return;
    if (FbxBlockReadScope block{pContainer}) {
        pRead();
    }
}

// Writes pField with a block that pWrite fills.
template <class WriteBody>
void WriteBlockField(FbxFieldContainer& pContainer, const char* pField, WriteBody&& pWrite) {
    // The scopes are destroyed in reverse order, so the block closes before its field. Whatever
    // pWrite puts out lands inside the block, and an empty pWrite still leaves an empty block in
    // the file.
    FbxFieldWriteScope field(pContainer, pField);
    FbxBlockWriteScope block(pContainer);
    pWrite();
}

}  // namespace

// ---- reading

void ReadCharacterLink(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pId, bool pOldLayout,
                       const FindNode& pFindNode) {
    // An id for which the character has no link slot is skipped before anything is read.
    FbxCharacterLink* current = pCharacter.LinkAt(pId);
    if (!current) return;
    // Only the old layout names the node inside the link. Otherwise null is what SetLinkNode
    // receives below.
    FbxNode* node = pOldLayout ? ModelNode(pContainer, pFindNode) : nullptr;
    // Reading into a fresh link and then replacing the whole slot keeps values of the character's
    // earlier link from mixing with those of the file.
    FbxCharacterLink link;
    fbxcharacter::ReadLinkFields(pContainer, link, fbxcharacter::MissingMax::eFromMin);
    *current = link;
    // Set after the slot has been overwritten, so that the copy cannot undo what this call stores.
    pCharacter.SetLinkNode(pId, node);
}

// ForEachGroupLink turns the entries of the group's block into link ids, and each id is read in
// place by ReadCharacterLink.
void ReadCharacterLinkGroup(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, int pGroup, bool pOldLayout,
                            const FindNode& pFindNode) {
    fbxcharacter::ForEachGroupLink(pContainer, pGroup, [&](int pId) {
        ReadCharacterLink(pContainer, pCharacter, pId, pOldLayout, pFindNode);
    });
}

// The order follows the two tables, not the file, as every block is sought by name. A link or
// group without a block is left as it was.
void ReadCharacterLinks(FbxFieldContainer& pContainer, FbxCharacter& pCharacter, bool pOldLayout,
                        const FindNode& pFindNode) {
    // Single links have a block of their own, directly in the current one.
    for (const fbxcharacter::SingleLinkField& single : fbxcharacter::kSingleLinks)
        ReadSingleLink(pContainer, single.mField,
                       [&] { ReadCharacterLink(pContainer, pCharacter, single.mId, pOldLayout, pFindNode); });
    // Groups hold one more level: the group's block contains the entries of its links.
    for (const fbxcharacter::GroupField& group : fbxcharacter::kGroups)
        ReadSingleLink(pContainer, group.mField,
                       [&] { ReadCharacterLinkGroup(pContainer, pCharacter, group.mGroup, pOldLayout, pFindNode); });
}

// Takes the PARAM blocks one after another and matches them to character properties by name. The
// type of the property, not the file, decides how the number is converted, since the file stores
// every value as a double.
void ReadCharacterParams(FbxFieldContainer& pContainer, FbxCharacter& pCharacter) {
    FbxFieldContainer& c = pContainer;
    while (FbxFieldReadScope paramField{c, "PARAM"}) {
        if (FbxBlockReadScope block{c}) {
            const FbxString name = c.ReadStringField("NAME", "PARAM");
            const int mode = c.ReadIntField("MODE", 0);
            // VALUE serves as the default for VALUE0. A block with only VALUE 3 gives 3, one with
            // VALUE0 5 and VALUE 3 gives 5, and one with neither gives 0.
            const double value = c.ReadDoubleField("VALUE0", c.ReadDoubleField("VALUE", 0.0));
            const double min = c.ReadDoubleField("MIN", 0.0);
            const double max = c.ReadDoubleField("MAX", 0.0);
            // A name the parameter table does not know leaves the character untouched, and the
            // loop goes on with the next block.
            if (const FbxCharacterParam* param = FbxCharacter::FindParamByName(name.Buffer())) {
                // A parameter may lack a value property, a mode property or both. The
                // default-constructed property is then invalid and fails the test below.
                FbxProperty property = param->mValueProperty
                                           ? pCharacter.RootProperty.FindChild(param->mValueProperty, true)
                                           : FbxProperty();
                if (property.IsValid()) {
                    switch (property.GetPropertyDataType().ToEnum()) {
                        case eFbxInt: property.Set(Truncated(value)); break;
                        // Anything above zero counts as true: 0.5 gives true, while 0 and -1 give
                        // false.
                        case eFbxBool: property.Set(value > 0); break;
                        case eFbxDouble: property.Set(value); break;
                        case eFbxEnum: {
                            // An enum is set through a pointer to an int with its type named, so
                            // the double has to become a real int variable first.
                            const int item = Truncated(value);
                            property.Set(&item, eFbxInt);
                            break;
                        }
                        case eFbxDouble3: {
                            // One parameter covers one component of the vector, so the current
                            // value is fetched, changed and stored back. With (1, 2, 3), component
                            // 1 and value 5, the result is (1, 5, 3), and the other two components
                            // survive.
                            FbxDouble3 values = property.Get<FbxDouble3>();
                            values[param->mComponent] = value;
                            property.Set(values);
                            break;
                        }
                        default: break;
                    }
                    property.SetLowerLimit(min);
                    property.SetUpperLimit(max);
                }
                FbxProperty modeProperty = param->mModeProperty
                                               ? pCharacter.RootProperty.FindChild(param->mModeProperty, true)
                                               : FbxProperty();
                if (modeProperty.IsValid()) {
                    // A bool mode is on for exactly 1, so a mode of 2 reads as off, whereas an
                    // enum mode takes the number as it is. A property of another type ignores the
                    // mode.
                    const EFbxType type = modeProperty.GetPropertyDataType().ToEnum();
                    if (type == eFbxBool) modeProperty.Set(mode == 1);
                    if (type == eFbxEnum) modeProperty.Set(&mode, eFbxInt);
                }
            }
        }
    }
}

// A link counts when it has a node or a template name. With neither, SetLink is not called, so an
// empty block, which the writer does produce, leaves the control set's slot alone.
void ReadControlSetLink(FbxFieldContainer& pContainer, FbxCharacterControlSet& pControlSet, int pId,
                        const FindNode& pFindNode) {
    FbxControlSetLink link;
    link.mNode = ModelNode(pContainer, pFindNode);
    link.mTemplateName = pContainer.ReadStringField("NAME", "");
    if (link.mNode || !link.mTemplateName.IsEmpty()) pControlSet.SetLink(pId, link);
}

// Works like ReadCharacterLinkGroup, with the same ids, but fills the control set's slots instead
// of the character's.
void ReadControlSetLinkGroup(FbxFieldContainer& pContainer, FbxCharacterControlSet& pControlSet, int pGroup,
                             const FindNode& pFindNode) {
    fbxcharacter::ForEachGroupLink(pContainer, pGroup,
                                   [&](int pId) { ReadControlSetLink(pContainer, pControlSet, pId, pFindNode); });
}

void ReadControlSet(FbxFieldContainer& pContainer, FbxCharacterControlSet& pControlSet, const FindNode& pFindNode) {
    FbxFieldContainer& c = pContainer;
    // The current setting is the default for these three fields, so a file without one of them
    // changes nothing. The locks are stored as numbers, and any value but 0 means locked.
    pControlSet.SetType(c.ReadIntField("TYPE", pControlSet.Type()));
    pControlSet.SetLockTransform(c.ReadIntField("LOCK_XFORM", pControlSet.GetLockTransform() ? 1 : 0) != 0);
    pControlSet.SetLockPick(c.ReadIntField("LOCK_PICK", pControlSet.GetLockPick() ? 1 : 0) != 0);
    // The reference link belongs to no group of the table and has a block of its own.
    ReadSingleLink(c, "REFERENCE",
                   [&] { ReadControlSetLink(c, pControlSet, FbxCharacter::eReference, pFindNode); });
    for (const fbxcharacter::GroupField& group : kControlSetGroups)
        ReadSingleLink(c, group.mField, [&] { ReadControlSetLinkGroup(c, pControlSet, group.mGroup, pFindNode); });

    // Effectors and their first auxiliary nodes, by effector name.
    auto forEachEffector = [&](const char* pField, auto&& pRead) {
        // Shared walk over the LINK blocks of one effector field. pRead is called while the LINK
        // block is still open, which is what lets the EFFECTOR callback read its flags from the
        // same block.
        ReadSingleLink(c, pField, [&] {
            while (FbxFieldReadScope linkField{c, "LINK"}) {
                if (FbxBlockReadScope block{c}) {
                    const int id = FbxCharacterControlSet::EffectorIdFromName(c.ReadStringField("NAME", "Unknown"));
                    // An unknown effector name gives a negative id, and the node lookup is then
                    // skipped. A known effector whose node cannot be found is dropped as well, so
                    // pRead can count on a valid id and a node.
                    FbxNode* node = id >= 0 ? ModelNode(c, pFindNode) : nullptr;
                    if (node) pRead(id, node);
                }
            }
        });
    };
    forEachEffector("EFFECTOR", [&](int pId, FbxNode* pNode) {
        FbxEffector effector;
        // Starts from the effector's present state, so flags missing in the file keep their values
        // and only the node is replaced unconditionally.
        pControlSet.CopyEffector(pId, effector);
        effector.mNode = pNode;
        effector.mShow = c.ReadIntField("SHOW", effector.mShow ? 1 : 0) != 0;
        effector.mTActive = c.ReadIntField("TACTIVE", effector.mTActive ? 1 : 0) != 0;
        effector.mRActive = c.ReadIntField("RACTIVE", effector.mRActive ? 1 : 0) != 0;
        effector.mCandidateTActive = c.ReadIntField("CANDIDATE_TACTIVE", effector.mCandidateTActive ? 1 : 0) != 0;
        effector.mCandidateRActive = c.ReadIntField("CANDIDATE_RACTIVE", effector.mCandidateRActive ? 1 : 0) != 0;
        pControlSet.SetEffector(pId, effector);
    });
    // The last argument is the auxiliary slot. WriteControlSet asks for the same slot 1 when it
    // fills this field.
    forEachEffector("EFFECTOR_AUX1", [&](int pId, FbxNode* pNode) { pControlSet.SetAuxEffector(pId, pNode, 1); });
}

// ---- writing

void WriteCharacter(FbxFieldContainer& pContainer, const FbxScene& pScene, int pIndex) {
    // Writes the fields of one character straight into the current block. The caller opens that
    // block, and an index without a character writes nothing.
    const FbxCharacter* character = pScene.GetCharacter(pIndex);
    if (!character) return;
    FbxFieldContainer& c = pContainer;
    c.WriteBoolField("CHARACTERIZE", true);
    c.WriteBoolField("LOCK_XFORM", false);
    c.WriteBoolField("LOCK_PICK", false);
    // The same string heads the character's entry in WriteConstraintsSection, so the two must keep
    // using the same name form.
    c.WriteStringField("CONSTRAINT", character->GetTypePrefixedName());
    const int inputType = character->GetInputType();
    c.WriteIntField("INPUTOUTPUTTYPE", inputType);
    if (inputType != FbxCharacter::eInputActor) {
        c.WriteIntField("ACTORINDEX", -1);
        // The input character is stored as its position among the scene's characters: the third
        // one gives 2. It stays -1 when the input is no character or is not found in this scene.
        int inputIndex = -1;
        if (inputType == FbxCharacter::eInputCharacter)
            for (int i = 0; i < pScene.GetCharacterCount(); ++i)
                if (pScene.GetCharacter(i) == character->GetInputObject()) inputIndex = i;
        c.WriteIntField("CHARACTERINDEX", inputIndex);
    }
    // Forced, so every single link gets offsets in its block even if the character does not use
    // it.
    for (const fbxcharacter::SingleLinkField& single : fbxcharacter::kSingleLinks)
        WriteBlockField(c, single.mField, [&] { WriteCharacterLinkOffsets(c, *character, single.mId, pScene, true); });
    for (const fbxcharacter::GroupField& group : fbxcharacter::kGroups)
        WriteBlockField(c, group.mField, [&] { WriteCharacterLinkGroup(c, *character, group.mGroup, pScene, true); });
    // The block that holds the PARAM fields which ReadCharacterParams walks through.
    WriteBlockField(c, "FILTERSET", [&] { WriteCharacterParams(c, *character); });
    WriteBlockField(c, "GAMEMODEPARENT",
                    [&] { WriteCharacterLinkGroup(c, *character, FbxCharacter::eGroupGameModeParent, pScene, true); });
    WriteBlockField(c, "MB_CONTROLSET", [&] { WriteControlSet(c, character->ControlSetOf(), pScene, true); });
}

void WriteCharacterLinkGroup(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter, int pGroup,
                             const FbxScene& pScene, bool pForced) {
    for (int position = 0; position < FbxCharacter::GroupSize(pGroup); ++position) {
        const int id = FbxCharacter::GroupMemberAt(pGroup, position);
        // Being forced is decided per member: with pForced set, a member of version 4000 goes out
        // even when unused, while one of version 4001 needs a link that qualifies.
        const bool forced = pForced && FbxCharacter::GroupMemberVersion(pGroup, position) <= kEarliestLinks;
        if (!forced && !fbxcharacter::LinkQualifies(pCharacter, id, &pScene)) continue;
        FbxFieldWriteScope linkField(pContainer, "LINK");
        // The member's name is the value of the LINK field itself, so it must be put before the
        // block opens.
        pContainer.PutString(FbxCharacter::GroupMemberName(pGroup, position));
        FbxBlockWriteScope linkBlock(pContainer);
        WriteCharacterLinkOffsets(pContainer, pCharacter, id, pScene, forced);
    }
}

void WriteCharacterLinkOffsets(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter, int pId,
                               const FbxScene& pScene, bool pForced) {
    FbxFieldContainer& c = pContainer;
    // Tested again here because the single links arrive directly from WriteCharacter, without the
    // filter of the group writer.
    const bool qualifies = fbxcharacter::LinkQualifies(pCharacter, pId, &pScene);
    if (!qualifies && !pForced) return;
    // A forced link that does not qualify keeps this default-constructed state, so it goes out
    // with default offsets and without MODEL or NAME.
    FbxCharacterLink link;
    if (qualifies) {
        pCharacter.CopyLink(pId, link);
        // A link can qualify without a node, so MODEL is optional even here.
        if (const FbxNode* node = pCharacter.GetLinkNode(pId)) c.WriteStringField("MODEL", node->GetTypePrefixedName());
        if (!fbxcharacter::IsBlankName(link.mTemplateName)) c.WriteStringField("NAME", link.mTemplateName);
    }
    // A forced link repeats its offsets, as files of this form have them.
    fbxcharacter::WriteLinkOffsets(c, link);
    if (pForced) fbxcharacter::WriteLinkOffsets(c, link);
    // The parent rotation offset and the rotation space, which the reader
    // takes, go out too.
    if (qualifies) fbxcharacter::WriteLinkParentOffsetAndSpace(c, link);
}

// Writes one PARAM block for every entry of the parameter table. An entry whose properties are not
// found on the character still goes out, with 0 in all its numbers.
void WriteCharacterParams(FbxFieldContainer& pContainer, const FbxCharacter& pCharacter) {
    FbxFieldContainer& c = pContainer;
    for (int i = 0; i < FbxCharacter::ParamCount(); ++i) {
        const FbxCharacterParam* param = FbxCharacter::ParamAt(i);
        double value = 0, min = 0, max = 0;
        int mode = 0;
        const FbxProperty property =
            param->mValueProperty ? pCharacter.RootProperty.FindChild(param->mValueProperty, true) : FbxProperty();
        if (property.IsValid()) {
            // Mirrors the conversions of ReadCharacterParams, so a type added to one switch needs
            // a case in the other. A type without a case is written as 0.
            switch (property.GetPropertyDataType().ToEnum()) {
                case eFbxInt: value = property.Get<int>(); break;
                case eFbxBool: value = property.Get<bool>() ? 1 : 0; break;
                case eFbxDouble: value = property.Get<double>(); break;
                case eFbxEnum: {
                    int item = 0;
                    property.Get(&item, eFbxInt);
                    value = item;
                    break;
                }
                // Only the component this parameter stands for is written, as the reader sets a
                // single component per block.
                case eFbxDouble3: value = property.Get<FbxDouble3>()[param->mComponent]; break;
                default: break;
            }
            if (property.HasLowerLimit()) min = property.GetLowerLimit();
            if (property.HasUpperLimit()) max = property.GetUpperLimit();
        }
        const FbxProperty modeProperty =
            param->mModeProperty ? pCharacter.RootProperty.FindChild(param->mModeProperty, true) : FbxProperty();
        if (modeProperty.IsValid()) {
            const EFbxType type = modeProperty.GetPropertyDataType().ToEnum();
            if (type == eFbxBool) mode = modeProperty.Get<bool>() ? 1 : 0;
            if (type == eFbxEnum) modeProperty.Get(&mode, eFbxInt);
        }
        WriteBlockField(c, "PARAM", [&] {
            c.WriteStringField("NAME", param->mName);
            c.WriteIntField("MODE", mode);
            c.WriteDoubleField("MIN", min);
            c.WriteDoubleField("MAX", max);
            // Written under the name the reader prefers, so its fallback to VALUE does not come
            // into play for these files.
            c.WriteDoubleField("VALUE0", value);
        });
    }
}

void WriteControlSetLink(FbxFieldContainer& pContainer, const FbxCharacterControlSet& pControlSet, int pId,
                         const FbxScene& pScene) {
    FbxControlSetLink link;
    // Without a link nothing is written, and the block opened by the caller stays empty.
    if (!pControlSet.CopyLink(pId, link)) return;
    if (InScene(link.mNode, pScene)) pContainer.WriteStringField("MODEL", link.mNode->GetTypePrefixedName());
    if (!link.mTemplateName.IsEmpty()) pContainer.WriteStringField("NAME", link.mTemplateName);
}

void WriteControlSetLinkGroup(FbxFieldContainer& pContainer, const FbxCharacterControlSet& pControlSet, int pGroup,
                              const FbxScene& pScene, bool pForced) {
    for (int position = 0; position < FbxCharacter::GroupSize(pGroup); ++position) {
        const int id = FbxCharacter::GroupMemberAt(pGroup, position);
        FbxControlSetLink link;
        // A name alone is enough to qualify. A node of another scene is not, and
        // WriteControlSetLink applies the same scene test before it writes MODEL.
        const bool qualifies =
            pControlSet.CopyLink(id, link) && (InScene(link.mNode, pScene) || !link.mTemplateName.IsEmpty());
        const bool forced = pForced && FbxCharacter::GroupMemberVersion(pGroup, position) <= kEarliestLinks;
        // A forced member without a usable link still gets its LINK field with the member name and
        // an empty block.
        if (!qualifies && !forced) continue;
        FbxFieldWriteScope linkField(pContainer, "LINK");
        pContainer.PutString(FbxCharacter::GroupMemberName(pGroup, position));
        FbxBlockWriteScope linkBlock(pContainer);
        WriteControlSetLink(pContainer, pControlSet, id, pScene);
    }
}

// pForced matters only to the groups. The reference block is written in any case, and effectors go
// out only when they have a node in this scene.
void WriteControlSet(FbxFieldContainer& pContainer, const FbxCharacterControlSet& pControlSet, const FbxScene& pScene,
                     bool pForced) {
    FbxFieldContainer& c = pContainer;
    c.WriteIntField("TYPE", pControlSet.Type());
    c.WriteIntField("LOCK_XFORM", pControlSet.GetLockTransform() ? 1 : 0);
    c.WriteIntField("LOCK_PICK", pControlSet.GetLockPick() ? 1 : 0);
    WriteBlockField(c, "REFERENCE", [&] { WriteControlSetLink(c, pControlSet, FbxCharacter::eReference, pScene); });
    for (const fbxcharacter::GroupField& group : kControlSetGroups)
        WriteBlockField(c, group.mField,
                        [&] { WriteControlSetLinkGroup(c, pControlSet, group.mGroup, pScene, pForced); });
    WriteBlockField(c, "EFFECTOR", [&] {
        for (int id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id) {
            FbxEffector effector;
            // The copy has to succeed before effector.mNode means anything, so the order of the
            // two tests matters.
            if (!pControlSet.CopyEffector(id, effector) || !InScene(effector.mNode, pScene)) continue;
            WriteBlockField(c, "LINK", [&] {
                // Effectors are identified by name, which the reader turns back into the id, so
                // the ids themselves never enter the file.
                c.WriteStringField("NAME", FbxCharacterControlSet::EffectorName(id));
                c.WriteStringField("MODEL", effector.mNode->GetTypePrefixedName());
                c.WriteIntField("SHOW", effector.mShow ? 1 : 0);
                c.WriteIntField("TACTIVE", effector.mTActive ? 1 : 0);
                c.WriteIntField("RACTIVE", effector.mRActive ? 1 : 0);
                c.WriteIntField("CANDIDATE_TACTIVE", effector.mCandidateTActive ? 1 : 0);
                c.WriteIntField("CANDIDATE_RACTIVE", effector.mCandidateRActive ? 1 : 0);
            });
        }
    });
    WriteBlockField(c, "EFFECTOR_AUX1", [&] {
        for (int id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id) {
            const FbxNode* node = pControlSet.AuxEffectorAt(id, 1);
            if (!InScene(node, pScene)) continue;
            WriteBlockField(c, "LINK", [&] {
                c.WriteStringField("NAME", FbxCharacterControlSet::EffectorName(id));
                c.WriteStringField("MODEL", node->GetTypePrefixedName());
            });
        }
    });
}

// ---- gobos

namespace {

// Light settings that several lights may share. The flags stand for ground projection, volumetric
// light and front-facing volumetric light, in that order, and both the DrawComponent field and the
// light properties rely on it.
struct Gobo {
    FbxString mName;
    FbxString mPath;
    bool mFlags[3] = {};
};

}  // namespace

void ReadGobos(FbxFieldContainer& pContainer, FbxScene& pScene) {
    FbxFieldContainer& c = pContainer;
    // Works in two passes: the gobos are collected first, then each LightGobo field ties a light
    // to one of them by name.
    std::vector<Gobo> gobos;
    while (FbxFieldReadScope goboField{c, "Gobo"}) {
        if (FbxBlockReadScope block{c}) {
            Gobo gobo;
            gobo.mName = FbxObject::StripPrefixCopy(c.ReadStringField("GoboName", ""));
            gobo.mPath = c.ReadStringField("GoboPath", "");
            // Without this field the three flags stay false.
            if (FbxFieldReadScope drawComponentField{c, "DrawComponent"}) {
                for (bool& flag : gobo.mFlags) flag = c.NextBool();
            }
            gobos.push_back(gobo);
        }
    }
    // The search for Gobo fields has moved on through the block. Going back to its start lets
    // LightGobo fields be found wherever they stand, even ahead of the gobos.
    c.RewindBlock();
    for (;;) {
        const FbxFieldReadScope lightGoboField(c, "LightGobo");
        if (!lightGoboField) break;
        // The two strings are read in sequence, light node first and gobo second, matching the
        // order in which WriteGobos puts them.
        const FbxString lightName = FbxObject::StripPrefixCopy(c.NextString());
        const FbxString goboName = FbxObject::StripPrefixCopy(c.NextString());
        // The name is that of the node carrying the light, searched through the whole tree below
        // the root. A scene without a root node gives no light.
        FbxNode* node = pScene.GetRootNode() ? pScene.GetRootNode()->FindChild(lightName.Buffer(), true) : nullptr;
        FbxLight* light = node ? node->GetLight() : nullptr;
        const Gobo* gobo = nullptr;
        for (const Gobo& candidate : gobos)
            if (candidate.mName == goboName) {
                // The first gobo of that name wins if there are duplicates. Keeping its address is
                // fine because the vector no longer grows.
                gobo = &candidate;
                break;
            }
        // A pairing with an unknown light or gobo is ignored, and the remaining ones are still
        // read.
        if (light && gobo) {
            light->FileName.Set(gobo->mPath);
            light->DrawGroundProjection.Set(gobo->mFlags[0]);
            light->DrawVolumetricLight.Set(gobo->mFlags[1]);
            light->DrawFrontFacingVolumetricLight.Set(gobo->mFlags[2]);
        }
    }
}

void WriteGobos(FbxFieldContainer& pContainer, const FbxScene& pScene) {
    FbxFieldContainer& c = pContainer;
    std::vector<Gobo> gobos;
    std::vector<std::pair<const FbxNode*, FbxString>> lights;
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxLight>(); ++i) {
        const FbxLight* light = pScene.GetSrcObject<FbxLight>(i);
        Gobo candidate;
        // Numbered by the light, not by the gobo, so the names are unique but may have gaps. If
        // lights 0 and 1 share their settings and light 2 differs, the file holds gobo-0 and
        // gobo-2.
        candidate.mName = FbxString("gobo-") + FbxString(i);
        candidate.mPath = light->FileName.Get();
        candidate.mFlags[0] = light->DrawGroundProjection.Get();
        candidate.mFlags[1] = light->DrawVolumetricLight.Get();
        candidate.mFlags[2] = light->DrawFrontFacingVolumetricLight.Get();
        FbxString name = candidate.mName;
        bool shared = false;
        // A light with the same path and the same three flags as an earlier one takes over that
        // gobo's name, and its own candidate is not stored.
        for (const Gobo& gobo : gobos)
            if (gobo.mPath == candidate.mPath && gobo.mFlags[0] == candidate.mFlags[0] &&
                gobo.mFlags[1] == candidate.mFlags[1] && gobo.mFlags[2] == candidate.mFlags[2]) {
                name = gobo.mName;
                shared = true;
                break;
            }
        if (!shared) gobos.push_back(candidate);
        // A light that stands on no node has no name to give.
        if (const FbxNode* node = light->GetNode()) lights.emplace_back(node, name);
    }
    // The gobos go out last to first. The reader matches them by name, so their order does not
    // affect which light gets which gobo.
    for (auto gobo = gobos.rbegin(); gobo != gobos.rend(); ++gobo)
        WriteBlockField(c, "Gobo", [&] {
            c.WriteIntField("Version", 250);
            c.WriteStringField("GoboName", gobo->mName);
            c.WriteStringField("GoboPath", gobo->mPath);
            FbxFieldWriteScope drawComponentField(c, "DrawComponent");
            // Three numbers in one field, in the order of mFlags, which the reader takes back one
            // by one.
            for (const bool flag : gobo->mFlags) c.PutInt(flag ? 1 : 0);
        });
    for (const auto& [node, name] : lights) {
        FbxFieldWriteScope lightGoboField(c, "LightGobo");
        c.PutString(node->GetTypePrefixedName());
        c.PutString(name);
    }
}

// ---- constraints section

void WriteConstraintsSection(FbxFieldContainer& pContainer, const FbxScene& pScene) {
    FbxFieldContainer& c = pContainer;
    // A scene without characters gets no section at all, not an empty one.
    if (pScene.GetCharacterCount() == 0) return;
    WriteBlockField(c, "Constraints", [&] {
        c.WriteDoubleField("Version", 4.0);
        // These scopes stay open until the end of the lambda, so all constraints of the loop land
        // inside this one group.
        FbxFieldWriteScope groupField(c, "Group");
        c.PutString("Constraint Group");
        FbxBlockWriteScope groupBlock(c);
        for (int i = 0; i < pScene.GetCharacterCount(); ++i) {
            FbxFieldWriteScope constraintField(c, "Constraint");
            // The constraint's name is put before its block opens, as with the LINK fields of the
            // groups.
            c.PutString(pScene.GetCharacter(i)->GetTypePrefixedName());
            FbxBlockWriteScope constraintBlock(c);
            c.WriteStringField("Type", "Character");
            c.WriteBoolField("MultiLayer", true);
            c.WriteStringField("Flags", "Active");
            c.WriteStringField("Description", "Character");
        }
    });
}

}  // namespace fbxcharacterv5

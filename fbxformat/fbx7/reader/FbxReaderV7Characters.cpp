// Characters, control set plugs, poses (character, bind and rest) and
// selection nodes of the "Objects" section.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPoseSceneNesting.h"
#include "fbxformat/common/FbxSelectionNodeFields.h"
#include "fbxformat/common/FbxCharacterFields.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include <cstring>
#include <vector>

#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxPose.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSelectionNode.h"

namespace {

// A stored matrix fills the first sixteen places in row order; places the
// array does not reach stay zero. Without the field: the identity.
FbxMatrix ReadPoseMatrix(FbxFieldContainer& pContainer) {
    FbxMatrix matrix;
    FbxFieldReadScope matrixField(pContainer, "Matrix");
    if (!matrixField) return matrix;
    int count = 0;
    const double* values = pContainer.NextDoubleArray(&count);
    // The array may be null or short, so both are tested before a value is taken. Index 7 goes to
    // row 1, column 3; with 12 stored values the last row becomes all zero, its diagonal place
    // included.
    for (int i = 0; i < 16; ++i) matrix.Set(i / 4, i % 4, values && i < count ? values[i] : 0.0);
    return matrix;
}

}  // namespace

bool FbxReaderV7Engine::ParsePose(FbxScene&, FbxPose& pPose, bool pBindPose) {
    FbxFieldContainer& c = Active();
    ParseObjectProperties(&pPose);
    // The count is only an upper bound: the loop stops at the first missing PoseNode record, so an
    // overstated count does no harm, while records beyond an understated one are not read. A
    // missing or negative count gives a pose without entries.
    const int count = c.ReadIntField("NbPoseNodes", 0);
    for (int i = 0; i < count; ++i) {
        const FbxFieldReadScope poseNodeField(c, "PoseNode");
        if (!poseNodeField) break;
        if (FbxBlockReadScope block{c}) {
            const int64_t id = c.ReadLongField("Node", 0);
            const FbxMatrix matrix = ReadPoseMatrix(c);
            // A bind pose does not look at the field at all: its matrices are passed on as not
            // local whatever the record says.
            const bool local = !pBindPose && c.ReadIntField("Local", 0) != 0;
            // An id of -1 means no object and is not looked up, whereas a missing field gives 0,
            // which is. An id that finds nothing drops this entry only; the rest of the pose is
            // kept.
            FbxObject* object = id != -1 ? FindObjectById(id) : nullptr;
            if (object) pPose.Add(FbxCast<FbxNode>(object), matrix, local, true);
        }
    }
    return true;
}

bool FbxReaderV7Engine::ParseSelectionNode(FbxSelectionNode& pNode) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("SelectionNode", 100);
    ParseObjectProperties(&pNode);
    ReadSelectionNodeFields(c, pNode);
    return true;
}

// Sorts pose records by subclass: bind and rest poses become an FbxPose here, character poses take
// their own path, and other subclasses are skipped. It answers true on every path, dropped records
// included.
bool FbxReaderV7Engine::ReadPoseRecord(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* scene = FbxCast<FbxScene>(pRecord.mOwner);
    // Poses belong to scenes; elsewhere the record leaves nothing behind.
    if (!scene) return true;
    const bool bind = pRecord.mSubClass == "BindPose";
    if (!bind && !(pRecord.mSubClass == "RestPose")) {
        if (pRecord.mSubClass == "CharacterPose") pEngine.ReadCharacterPoseRecord(*scene, pRecord);
        return true;
    }
    FbxPose* pose = FbxPose::Create(&pEngine.GetManager(), pRecord.mName);
    if (!pose) return true;
    pose->SetIsBindPose(bind);
    if (!pEngine.ParsePose(*scene, *pose, bind)) {
        pose->Destroy();
        return true;
    }
    pEngine.RegisterObjectInDocument(pRecord.mId, pose, pRecord.mOwner);
    return true;
}

// The pose is added to the scene before its content is read and taken out by the same index if
// that fails, so nothing in between may shift the scene's list of poses. The id is registered
// last, so a removed pose cannot be found by it.
void FbxReaderV7Engine::ReadCharacterPoseRecord(FbxScene& pScene, const FbxObjectRecord& pRecord) {
    const int index = pScene.AddCharacterPose(pRecord.mName);
    FbxCharacterPose* pose = pScene.CharacterPoseAt(index);
    if (!pose) return;
    if (!ParseCharacterPose(*pose)) {
        pScene.RemoveCharacterPose(index);
        return;
    }
    RegisterObjectId(pRecord.mId, pose);
}

bool FbxReaderV7Engine::ReadSelectionNode(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* node = pEngine.CreateTypedObject<FbxSelectionNode>(pRecord);
    if (!node) return true;
    pEngine.ParseSelectionNode(*node);
    pEngine.RegisterObjectInDocument(pRecord.mId, node, pRecord.mOwner);
    return true;
}

// ---- characters

namespace {

void SetFlagFromField(FbxFieldContainer& pContainer, const char* pField, FbxPropertyT<FbxBool>& pProperty) {
    // The property the record states wins over a cleared legacy field, so
    // a lock survives files that write the field as 0 whatever the lock.
    if (pContainer.ReadBoolField(pField, false)) pProperty.Set(true);
}

}  // namespace

// The character is created directly in its owner, so only its id is registered, unlike a pose,
// which is created on the manager and then registered in the document.
bool FbxReaderV7Engine::ReadCharacterRecord(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    if (!pRecord.mOwner) return true;
    FbxCharacter* character = FbxCharacter::Create(pRecord.mOwner, pRecord.mName);
    if (!character) return true;
    pEngine.ParseCharacter(*character);
    pEngine.RegisterObjectId(pRecord.mId, character);
    return true;
}

bool FbxReaderV7Engine::ReadControlSetPlug(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    if (!pRecord.mInScene || !(pRecord.mSubClass == "ControlSetPlug")) return true;
    FbxControlSetPlug* plug = FbxControlSetPlug::Create(pRecord.mOwner, pRecord.mName);
    if (!plug) return true;
    pEngine.Active().ReadIntField("Version", 100);
    pEngine.ParseObjectProperties(plug);
    pEngine.RegisterObjectId(pRecord.mId, plug);
    return true;
}

bool FbxReaderV7Engine::ParseCharacter(FbxCharacter& pCharacter) {
    FbxFieldContainer& c = Active();
    pCharacter.SetVersionNumber(c.ReadIntField("Version", 0));
    ParseObjectProperties(&pCharacter);
    // The legacy lock fields must come after ParseObjectProperties, because they can only switch a
    // lock on: a field of 1 over a stored false gives true, and a field of 0 over a stored true
    // leaves it true. In the other order the stored property could undo the field.
    SetFlagFromField(c, "LOCK_XFORM", pCharacter.LockXForm);
    SetFlagFromField(c, "LOCK_PICK", pCharacter.LockPick);
    // Blocks, groups, links and limits all use the same choice for a missing maximum, so limits
    // read alike at whichever level the reading starts.
    fbxcharacter::ReadLinkBlocks(c, pCharacter, fbxcharacter::MissingMax::eKeep);
    return true;
}

void FbxReaderV7Engine::ParseCharacterLinkGroup(FbxCharacter& pCharacter, int pGroup) {
    fbxcharacter::ReadLinkGroup(Active(), pCharacter, pGroup, fbxcharacter::MissingMax::eKeep);
}

void FbxReaderV7Engine::ParseCharacterLink(FbxCharacter& pCharacter, int pId) {
    fbxcharacter::ReadLink(Active(), pCharacter, pId, fbxcharacter::MissingMax::eKeep);
}

void FbxReaderV7Engine::ParseCharacterLinkLimits(FbxCharacterLink& pLink) {
    fbxcharacter::ReadLinkLimits(Active(), pLink, fbxcharacter::MissingMax::eKeep);
}

// ---- character poses

namespace {

// The k-th "P" record of a pose node: local translation, rotation, scaling.
void ReadPoseNodeTransform(FbxFieldContainer& pContainer, FbxNode& pNode, int pIndex) {
    // The entries are handles to the node's own properties, so a change made through them reaches
    // the node. pIndex picks both the "P" record and the entry here, and must be 0, 1 or 2.
    FbxProperty targets[] = {pNode.LclTranslation, pNode.LclRotation, pNode.LclScaling};
    const FbxFieldReadScope transformField(pContainer, "P", pIndex);
    if (!transformField) return;
    // Values come in file order, so the first three strings must be consumed to reach the flags in
    // the fourth.
    pContainer.NextString();
    pContainer.NextString();
    pContainer.NextString();
    const FbxString flags = pContainer.NextString();
    FbxProperty& property = targets[pIndex];
    const std::pair<char, FbxPropertyFlags::EFlags> letters[] = {{'A', FbxPropertyFlags::eAnimatable},
                                                                 {'U', FbxPropertyFlags::eUserDefined},
                                                                 {'+', FbxPropertyFlags::eAnimated},
                                                                 {'H', FbxPropertyFlags::eHidden}};
    // Each of the four flags is set or cleared, not merely added: "A+" turns animatable and
    // animated on, and user-defined and hidden off. Letter case matters.
    for (const auto& [letter, flag] : letters) property.ModifyFlag(flag, std::strchr(flags.Buffer(), letter) != nullptr);
    // A property of another type keeps its value, though its flags have already been changed.
    if (property.GetPropertyDataType().ToEnum() == eFbxDouble3) {
        double values[3];
        pContainer.NextDouble3(values);
        property.Set(FbxDouble3(values[0], values[1], values[2]));
    }
}

}  // namespace

// False makes ReadCharacterPoseRecord take the pose out of the scene again; a missing PoseScene
// field or block is such a case. In the newer layout a pose without a scene still gives true, with
// no nodes read.
bool FbxReaderV7Engine::ParseCharacterPose(FbxCharacterPose& pPose) {
    FbxFieldContainer& c = Active();
    ParseObjectProperties(&pPose);
    FbxFieldReadScope poseSceneField(c, "PoseScene");
    if (!poseSceneField) return false;
    FbxBlockReadScope poseSceneBlock(c);
    if (!poseSceneBlock) return false;
    FbxScene* scene = pPose.PoseScene();
    bool read = true;
    // Version 7200 takes the nested document, 7300 and later the flat list of pose nodes below.
    if (c.GetFileVersion() < 7300) {
        // Older files nest the pose's scene as an FBX 5 document.
        FbxString reason;
        read = fbxposescene::Read(GetManager(), GetIOSettings(), c, scene, true, reason);
        // An error already in the status is kept, so the message of the first failure is not
        // replaced by this one.
        if (!read && !mStatus.Error())
            mStatus.SetCode(FbxStatus::eFailure, "Character pose %s dropped: %s", pPose.GetName(), reason.Buffer());
    } else if (scene) {
        const int count = c.ReadIntField("NbPoseNodes", 0);
        // Nodes made so far, in file order. Parents are searched only among these, so a parent
        // must precede its children in the file; a node whose parent is not found is created but
        // not attached here.
        std::vector<FbxNode*> made;
        for (int i = 0; i < count; ++i) {
            const FbxFieldReadScope poseNodeField(c, "PoseNode");
            if (!poseNodeField) break;
            if (FbxBlockReadScope block{c}) {
                const FbxString name = c.ReadStringField("Node", "");
                const FbxString parentName = c.ReadStringField("Parent", "");
                FbxNode* node = FbxNode::Create(scene, name.Buffer());
                if (node) {
                    for (int k = 0; k < 3; ++k) ReadPoseNodeTransform(c, *node, k);
                    // The most recent earlier node of that name: a node is
                    // never its own parent, even when it shares its
                    // parent's name.
                    FbxNode* parent = nullptr;
                    // This name takes the scene's root ahead of any node made from a record of the
                    // same name.
                    if (parentName == "RootNode") parent = scene->GetRootNode();
                    for (auto at = made.rbegin(); !parent && at != made.rend(); ++at)
                        if (parentName == (*at)->GetName()) parent = *at;
                    if (parent) parent->AddChild(node);
                    // Added only after the search for the parent, so the node cannot find itself:
                    // in a record "Arm" with parent "Arm", the search gives the earlier "Arm".
                    made.push_back(node);
                }
            }
        }
        // ParseCharacter reads from the block now open, so this must stay inside the PoseScene
        // scopes.
        if (FbxCharacter* character = pPose.FirstCharacter()) ParseCharacter(*character);
    }
    return read;
}

// The "Objects" section of a 5.8-layout file: one field per object, read in
// the order of the object types "Definitions" lists, each through the row
// of its kind. Objects are recorded under the full names the file gives
// them, for "Connections" and the takes.

#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/deformers/FbxPose.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

// Tested in order: the first row whose type and sub-type match reads the
// object; kinds without a row are skipped.
const FbxReaderV5::DispatchRow FbxReaderV5::kDispatch[] = {
    {"SceneInfo", nullptr, &FbxReaderV5::ReadSceneInfoRow},
    {"Model", nullptr, &FbxReaderV5::ReadModelRow},
    {"Material", nullptr, &FbxReaderV5::ReadMaterialRow},
    {"Texture", nullptr, &FbxReaderV5::ReadTextureRow},
    {"Video", nullptr, &FbxReaderV5::ReadVideoRow},
    {"Deformer", "Skin", &FbxReaderV5::ReadSkinRow},
    {"Deformer", "Cluster", &FbxReaderV5::ReadClusterRow},
    // Laid out as in FBX 6 files.
    {"Deformer", "VertexCacheDeformer", &FbxReaderV5::ReadVertexCacheDeformerRow},
    {"Cache", nullptr, &FbxReaderV5::ReadCacheRow},
    {"Pose", "CharacterPose", &FbxReaderV5::ReadCharacterPoseRow},
    {"Pose", "BindPose", &FbxReaderV5::ReadPoseRow},
    {"Pose", "RestPose", &FbxReaderV5::ReadPoseRow},
    {"GenericNode", nullptr, &FbxReaderV5::ReadGenericNodeRow},
    {"Constraint", "Character", &FbxReaderV5::ReadCharacterRow},
    {"Constraint", nullptr, &FbxReaderV5::ReadConstraintRow},
    {"ControlSetPlug", "ControlSetPlug", &FbxReaderV5::ReadControlSetPlugRow},
};

// Reads type by type, not in file order: with types Model, Material and a file holding Material,
// Model, Model, both models are made before the material. Materials and textures can thus rely
// only on types listed before theirs. A missing section, or one without a block, counts as
// success, and errors raised by single objects travel through the status, not through the result.
bool FbxReaderV5::ParseObjectsSection(FbxDocument* pDocument, const ObjectTypeList& pObjectTypes) {
    FbxFieldContainer& c = *mActive;
    FbxFieldReadScope objectsField(c, "Objects");
    if (!objectsField) return true;
    FbxBlockReadScope objectsBlock(c);
    if (!objectsBlock) return true;
    for (const FbxString& type : pObjectTypes) {
        const int count = c.CountFieldOccurrences(type);
        for (int i = 0; i < count; ++i) {
            const FbxFieldReadScope objectField(c, type);
            if (!objectField) break;
            // The values of the field come in a fixed order, full name first and sub-type second,
            // and must both be taken before the block is opened. The full name is kept beside the
            // stripped one because it is the key in the object map.
            const FbxString fullName = c.NextString();
            const FbxString name = FbxObject::StripPrefixCopy(fullName);
            const FbxString subType = c.NextString();
            // An object field without a block is passed over: nothing is created or registered for
            // it.
            if (FbxBlockReadScope block{c}) {
                ParseObject(pDocument, type, subType, name, fullName);
            }
        }
    }
    return true;
}

// Hands one object to the first row of the dispatch table that fits. A document that is not a
// scene, or a null type, is ignored and still gives true. The other null strings become empty
// ones, so the row methods can compare them without checks.
bool FbxReaderV5::ParseObject(FbxDocument* pDocument, const char* pType, const char* pSubType, const char* pName,
                              const char* pFullName) {
    FbxScene* scene = FbxCast<FbxScene>(pDocument);
    if (!scene || !pType) return true;
    // An error reported before survives the objects that follow.
    const FbxStatus before = GetStatus();
    const ObjectEntry entry{*scene, pType, pSubType ? pSubType : "", pName ? pName : "", pFullName ? pFullName : ""};
    // Row order matters. A Constraint with sub-type Character must meet its own row before the
    // Constraint row with a null sub-type, which accepts whatever is left. If the two were
    // swapped, ReadConstraintRow would take it, find no Character in its own table and create
    // nothing.
    for (const DispatchRow& row : kDispatch) {
        if (std::strcmp(row.mType, entry.mType) != 0) continue;
        if (row.mSubType && std::strcmp(row.mSubType, entry.mSubType) != 0) continue;
        (this->*row.mRead)(entry);
        break;
    }
    // The earlier error is put back only when the row left the status clear. If the row reported
    // an error of its own, that newer one stays.
    if (GetStatus().GetCode() == 0 && before.GetCode() != 0) GetStatus() = before;
    return true;
}

// The first object under a full name keeps it, since emplace does not replace an entry. A later
// one with the same name still exists in the scene, but lookups by name reach the first.
void FbxReaderV5::Register(const char* pFullName, FbxObject* pObject) {
    if (pObject) mObjectMap.emplace(pFullName, pObject);
}

// Only the sub-type is passed on. The info is not entered in the object map, so a connection
// cannot refer to it by name.
void FbxReaderV5::ReadSceneInfoRow(const ObjectEntry& pEntry) {
    if (FbxDocumentInfo* info = ParseSceneInfo(pEntry.mSubType)) pEntry.mScene.SetDocumentInfo(info);
}

// Unlike the kinds below, the node is created in the scene itself and needs no separate connection
// to it.
void FbxReaderV5::ReadModelRow(const ObjectEntry& pEntry) {
    FbxNode* node = FbxCreateObjectIn<FbxNode>(&pEntry.mScene, pEntry.mName);
    if (!node) return;
    // This list goes by the node's own name, while the object map goes by the full name from the
    // file. ReadDocumentFrom also takes an empty list to mean that a nested scene has no models,
    // so each node must be added here.
    mNodeList.emplace_back(node->GetName(), node);
    ParseModel(*node);
    Register(pEntry.mFullName, node);
}

// The material is a Phong one whatever sub-type the file gives. It is created with the manager, so
// the connection at the end is what ties it to the scene.
void FbxReaderV5::ReadMaterialRow(const ObjectEntry& pEntry) {
    FbxSurfacePhong* material = FbxCreateObject<FbxSurfacePhong>(&GetManager(), pEntry.mName);
    if (!material) return;
    ParseMaterial(*material);
    Register(pEntry.mFullName, material);
    pEntry.mScene.ConnectSrcObject(material);
}

void FbxReaderV5::ReadTextureRow(const ObjectEntry& pEntry) {
    FbxFileTexture* texture = FbxCreateObject<FbxFileTexture>(&GetManager(), pEntry.mName);
    if (!texture) return;
    ParseTexture(*texture);
    Register(pEntry.mFullName, texture);
    // AssignCameraBackgrounds later looks for textures among the sources of the scene, so a
    // texture left unconnected would not be found there.
    pEntry.mScene.ConnectSrcObject(texture);
}

void FbxReaderV5::ReadVideoRow(const ObjectEntry& pEntry) {
    FbxVideo* video = FbxCreateObject<FbxVideo>(&GetManager(), pEntry.mName);
    if (!video) return;
    ParseVideo(*video);
    Register(pEntry.mFullName, video);
    pEntry.mScene.ConnectSrcObject(video);
}

void FbxReaderV5::ReadSkinRow(const ObjectEntry& pEntry) {
    FbxSkin* skin = FbxCreateObject<FbxSkin>(&GetManager(), pEntry.mName);
    if (!skin) return;
    FbxFieldContainer& c = *mActive;
    c.ReadIntField("Version", 100);
    skin->SetMultiLayer(c.ReadIntField("MultiLayer", 0) != 0);
    ParseProperties(*skin);
    // The key is spelt as the files spell it, and correcting it would make the lookup miss.
    // Without the field the skin keeps the accuracy it was created with, whereas a missing
    // MultiLayer is set to false.
    if (FbxFieldReadScope linkDeformAcuracyField{c, "Link_DeformAcuracy"}) {
        skin->SetDeformAccuracy(c.NextDouble());
    }
    pEntry.mScene.ConnectSrcObject(skin);
    Register(pEntry.mFullName, skin);
}

void FbxReaderV5::ReadClusterRow(const ObjectEntry& pEntry) {
    FbxCluster* cluster = FbxCreateObject<FbxCluster>(&GetManager(), pEntry.mName);
    if (!cluster) return;
    ParseCluster(*cluster);
    pEntry.mScene.ConnectSrcObject(cluster);
    Register(pEntry.mFullName, cluster);
}

void FbxReaderV5::ReadVertexCacheDeformerRow(const ObjectEntry& pEntry) {
    auto* deformer = FbxCreateObject<FbxVertexCacheDeformer>(&GetManager(), pEntry.mName);
    if (!deformer) return;
    mActive->ReadIntField("Version", 100);
    ParseProperties(*deformer);
    pEntry.mScene.ConnectSrcObject(deformer);
    Register(pEntry.mFullName, deformer);
}

void FbxReaderV5::ReadCacheRow(const ObjectEntry& pEntry) {
    FbxCache* cache = FbxCreateObject<FbxCache>(&GetManager(), pEntry.mName);
    if (!cache) return;
    mActive->ReadIntField("Version", 100);
    ParseProperties(*cache);
    // The repair follows ParseProperties because that call may set the properties of the cache.
    // Done earlier, its result could be overwritten by the values read.
    fbxdeformerfields::RepairCacheFileName(*mActive, *cache);
    pEntry.mScene.ConnectSrcObject(cache);
    Register(pEntry.mFullName, cache);
}

// The scene creates the pose first and gives back its index, with -1 meaning none was made. If
// parsing fails, the same index removes the pose again, so no half-read pose stays in the scene.
void FbxReaderV5::ReadCharacterPoseRow(const ObjectEntry& pEntry) {
    const int index = pEntry.mScene.AddCharacterPose(pEntry.mName);
    if (index == -1) return;
    FbxCharacterPose* pose = pEntry.mScene.CharacterPoseAt(index);
    if (!pose || !ParseCharacterPose(*pose)) pEntry.mScene.RemoveCharacterPose(index);
}

// Serves both BindPose and RestPose, and only the first sets the bind flag. The pose reaches the
// scene only if its nodes could be read. Until then nothing but this method holds it, so on
// failure it is destroyed here.
void FbxReaderV5::ReadPoseRow(const ObjectEntry& pEntry) {
    FbxPose* pose = FbxCreateObject<FbxPose>(&GetManager(), pEntry.mName);
    if (!pose) return;
    const bool bindPose = std::strcmp(pEntry.mSubType, "BindPose") == 0;
    pose->SetIsBindPose(bindPose);
    if (ParsePoseNodes(pEntry.mScene, *pose, bindPose))
        pEntry.mScene.AddPose(pose);
    else
        pose->Destroy();
}

void FbxReaderV5::ReadGenericNodeRow(const ObjectEntry& pEntry) {
    FbxGenericNode* node = FbxCreateObject<FbxGenericNode>(&GetManager(), pEntry.mName);
    if (!node) return;
    mActive->ReadIntField("Version", 100);
    pEntry.mScene.ConnectSrcObject(node);
    Register(pEntry.mFullName, node);
}

// The sub-type picks the class to create: Aim passes over five entries and makes an
// FbxConstraintAim. A sub-type not in the table makes nothing and reports no error.
void FbxReaderV5::ReadConstraintRow(const ObjectEntry& pEntry) {
    static const struct {
        const char* mSubType;
        const FbxClassId* mClass;
    } kConstraints[] = {
        {"Position From Positions", &FbxConstraintPosition::ClassId},
        {"Rotation From Rotations", &FbxConstraintRotation::ClassId},
        {"Scale From Scales", &FbxConstraintScale::ClassId},
        {"Parent-Child", &FbxConstraintParent::ClassId},
        {"Single Chain IK", &FbxConstraintSingleChainIK::ClassId},
        {"Aim", &FbxConstraintAim::ClassId},
    };
    for (const auto& kind : kConstraints) {
        if (std::strcmp(kind.mSubType, pEntry.mSubType) != 0) continue;
        // The cast holds because each class in the table is a kind of FbxConstraint. A new entry
        // must keep to that.
        auto* constraint = static_cast<FbxConstraint*>(GetManager().CreateObjectByClassTag(*kind.mClass, pEntry.mName));
        if (!constraint) return;
        // Connecting and registering wait until parsing has succeeded, so a constraint that is
        // destroyed leaves no pointer behind in the object map.
        if (ParseConstraint(*constraint)) {
            pEntry.mScene.ConnectSrcObject(constraint);
            Register(pEntry.mFullName, constraint);
        } else {
            constraint->Destroy();
        }
        return;
    }
}

void FbxReaderV5::ReadCharacterRow(const ObjectEntry& pEntry) {
    auto* character = static_cast<FbxCharacter*>(GetManager().CreateObjectByClassTag(FbxCharacter::ClassId, pEntry.mName));
    if (!character) return;
    // The character joins the scene before it is parsed and stays there whatever ParseCharacter
    // finds, unlike a constraint, which has to parse first.
    pEntry.mScene.ConnectSrcObject(character);
    int inputType = 0, inputIndex = 0;
    ParseCharacter(*character, inputType, inputIndex);
    Register(pEntry.mFullName, character);
}

void FbxReaderV5::ReadControlSetPlugRow(const ObjectEntry& pEntry) {
    FbxControlSetPlug* plug = FbxControlSetPlug::Create(&GetManager(), pEntry.mName);
    if (!plug) return;
    pEntry.mScene.ConnectSrcObject(plug);
    mActive->ReadIntField("Version", 100);
    ParseProperties(*plug);
    Register(pEntry.mFullName, plug);
}

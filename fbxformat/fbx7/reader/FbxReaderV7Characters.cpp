// Poses and selection nodes of the "Objects" section.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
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
    if (!pContainer.FindField("Matrix")) return matrix;
    int count = 0;
    const double* values = pContainer.TakeDoubleArray(&count);
    for (int i = 0; i < 16; ++i) matrix.Set(i / 4, i % 4, values && i < count ? values[i] : 0.0);
    pContainer.CloseField();
    return matrix;
}

void AppendIndices(FbxFieldContainer& pContainer, const char* pField, FbxArray<int>& pTarget) {
    if (!pContainer.FindField(pField)) return;
    // One integer value per index, or an array of them.
    if (pContainer.PeekValueType() == 'i') {
        int count = 0;
        const int* values = pContainer.TakeIntArray(&count);
        for (int i = 0; values && i < count; ++i) pTarget.Add(values[i]);
    } else {
        for (int left = pContainer.GetRemainingValueCount(); left > 0; --left) pTarget.Add(pContainer.TakeInt());
    }
    pContainer.CloseField();
}

}  // namespace

bool FbxReaderV7Engine::ParsePose(FbxScene&, FbxPose& pPose, bool pBindPose) {
    FbxFieldContainer& c = Active();
    ParseObjectProperties(&pPose);
    const int count = c.ReadIntField("NbPoseNodes", 0);
    for (int i = 0; i < count; ++i) {
        if (!c.FindField("PoseNode")) break;
        if (c.EnterBlock()) {
            const int64_t id = c.ReadLongField("Node", 0);
            const FbxMatrix matrix = ReadPoseMatrix(c);
            const bool local = !pBindPose && c.ReadIntField("Local", 0) != 0;
            FbxObject* object = id != -1 ? FindObjectById(id) : nullptr;
            if (object) pPose.Add(FbxCast<FbxNode>(object), matrix, local, true);
            c.ExitBlock();
        }
        c.CloseField();
    }
    return true;
}

bool FbxReaderV7Engine::ParseSelectionNode(FbxSelectionNode& pNode) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("SelectionNode", 100);
    ParseObjectProperties(&pNode);
    c.ReadStringField("Node", "");
    pNode.mIsTheNodeInSet = c.ReadBoolField("IsTheNodeInSet", false);
    AppendIndices(c, "VertexIndexArray", pNode.mVertexIndexArray);
    AppendIndices(c, "EdgeIndexArray", pNode.mEdgeIndexArray);
    AppendIndices(c, "PolygonIndexArray", pNode.mPolygonIndexArray);
    return true;
}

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

void FbxReaderV7Engine::ReadCharacterPoseRecord(FbxScene&, const FbxObjectRecord& pRecord) {
    // The pose's own scene of nodes is not kept yet; the rest of the file
    // still reads, and the read says what it left out.
    if (!mStatus.Error())
        mStatus.SetCode(FbxStatus::eFailure, "Character pose %s read without its nodes", pRecord.mName.Buffer());
}

bool FbxReaderV7Engine::ReadSelectionNode(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* node = pEngine.CreateTypedObject<FbxSelectionNode>(pRecord);
    if (!node) return true;
    pEngine.ParseSelectionNode(*node);
    pEngine.RegisterObjectInDocument(pRecord.mId, node, pRecord.mOwner);
    return true;
}

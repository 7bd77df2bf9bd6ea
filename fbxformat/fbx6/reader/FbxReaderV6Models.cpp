// "Model" objects of an FBX 6 file: the node's own fields, the attribute it
// carries inline or names, and one property block for both, whose entries
// flagged "N" belong to the attribute.

#include <cmath>
#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/common/FbxExternalReferenceList.h"
#include "fbxformat/common/FbxModelFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/core/FbxDocument.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraStereo.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"

namespace {

bool IsBlankText(const char* pText) {
    for (; pText && *pText; ++pText)
        if (*pText != ' ' && *pText != '\t') return false;
    return true;
}

constexpr const char* kProducerCameraNames[] = {"Producer Perspective", "Producer Top",   "Producer Front",
                                                "Producer Back",        "Producer Right", "Producer Left",
                                                "Producer Bottom"};

bool IsProducerCameraName(const char* pName) {
    for (const char* name : kProducerCameraNames)
        if (std::strcmp(name, pName) == 0) return true;
    return false;
}

// The attribute takes the value of every node property that has its name
// and data type: older writers left such values on the node.
void CopyNodeValuesToAttribute(FbxNode& pNode, FbxNodeAttribute& pAttribute) {
    pNode.RootProperty.BeginPropertyBatch();
    for (FbxProperty property = pAttribute.RootProperty.FirstInTree(); property.IsValid();
         property = property.NextInTree()) {
        const FbxProperty own = pNode.RootProperty.FindChild(property.GetName(), true);
        if (own.IsValid() && own.GetPropertyDataType() == property.GetPropertyDataType())
            property.AssignValueFrom(own);
    }
    pNode.RootProperty.EndPropertyBatch();
}

}  // namespace

bool FbxReaderV6::ReadModelRow(const ObjectHeader& pHeader) {
    auto* node = static_cast<FbxNode*>(CreateObject(FbxNode::ClassId, pHeader));
    if (!node) return true;
    mNodeList.emplace_back(pHeader.mName, node);
    ObjectHeader header = pHeader;
    // Models written without a sub-type are meshes, but for the switcher.
    if (header.mSubType.IsEmpty()) header.mSubType = header.mName == "Camera Switcher" ? "CameraSwitcher" : "Mesh";
    ParseModel(*node, header);
    Record(node, pHeader);
    return true;
}

void FbxReaderV6::ParseModel(FbxNode& pNode, const ObjectHeader& pHeader) {
    FbxFieldContainer& c = *Active();
    ReadModelFields(c, pNode);
    bool readAttributeProperties = true;
    ParseNodeAttributeReference(pNode, pHeader, readAttributeProperties);
    ParseObjectProperties(&pNode, readAttributeProperties);
    pNode.ApplyPivotsAndLimitsFromProperties();

    FbxNodeAttribute* attribute = pNode.GetNodeAttribute();
    if (!attribute) return;
    CopyNodeValuesToAttribute(pNode, *attribute);
    if (c.IsBinary() && attribute->GetAttributeType() == FbxNodeAttribute::eCameraStereo) {
        if (auto* stereo = FbxCast<FbxCameraStereo>(attribute)) ParsePrecompFile(*stereo);
    }
    ResetProducerCameras(pNode);
}

// The camera fields of a producer camera's block win over its property
// block.
void FbxReaderV6::ResetProducerCameras(FbxNode& pNode) {
    FbxCamera* camera = pNode.GetCamera();
    if (!camera || !IsProducerCameraName(pNode.GetName())) return;
    const FbxDouble3 position = camera->Position.Get();
    bool moved = false;
    for (int i = 0; i < 3; ++i) moved = moved || std::fabs(position[i] - mLastCamera.mPosition[i]) > 1e-6;
    if (!moved) return;
    camera->Position.Set(mLastCamera.mPosition);
    camera->UpVector.Set(mLastCamera.mUpVector);
    camera->InterestPosition.Set(mLastCamera.mInterestPosition);
}

bool FbxReaderV6::ParseNodeAttributeReference(FbxNode& pNode, const ObjectHeader& pHeader,
                                              bool& pReadAttributeProperties) {
    FbxFieldContainer& c = *Active();
    pReadAttributeProperties = true;
    const FbxString reference = c.ReadStringField("NodeAttributeRefTo", "");
    const FbxString name = c.ReadStringField("NodeAttributeName", "");
    FbxObject* referenced = nullptr;
    if (!IsBlankText(name)) {
        if (IsBlankText(reference)) {
            // An attribute read before, as an object of its own or inside
            // another model: the node shares it, and its values are read.
            if (FbxObject* recorded = FindObject(name)) {
                pReadAttributeProperties = false;
                auto* attribute = FbxCast<FbxNodeAttribute>(recorded);
                if (!attribute) return false;
                pNode.SetNodeAttribute(attribute);
                return true;
            }
        } else if (pHeader.mReferences) {
            if (const FbxExternalReference* entry = pHeader.mReferences->Find(reference))
                referenced = entry->mExternal ? entry->mObject : FindObject(entry->mObjectName);
        }
    }
    const FbxString objectName = name.IsEmpty() ? FbxString() : FbxObject::StripPrefixCopy(name);
    FbxNodeAttribute* attribute = ParseNodeAttribute(pHeader.mSubType, objectName, name, referenced);
    if (!attribute) {
        pReadAttributeProperties = false;
        return true;
    }
    pNode.SetNodeAttribute(attribute);
    if (pHeader.mDocument && !pHeader.mDocument->RootProperty.IsConnectedSrcObject(attribute))
        pHeader.mDocument->RootProperty.ConnectSrcObject(attribute);
    return true;
}

void FbxReaderV6::FixSkeletonInheritType(FbxScene& pScene) {
    if (FbxNode* root = pScene.GetRootNode()) root->CorrectLegacyInheritType();
}

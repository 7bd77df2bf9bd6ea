// "Model" records, one per node, and the records of node attributes that
// are no geometry.

#include <string>
#include <unordered_map>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxModelFields.h"
#include "fbxformat/common/FbxNodeAttributeFields.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/scene/FbxCachedEffect.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraStereo.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLODGroup.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxOpticalReference.h"
#include "kit/scene/FbxSkeleton.h"

const char* FbxWriterV7Engine::AttributeSubClass(const FbxNodeAttribute& pAttribute) {
    if (const auto* marker = FbxCast<FbxMarker>(&pAttribute)) {
        switch (marker->GetType()) {
            case FbxMarker::eOptical: return "OpticalMarker";
            case FbxMarker::eEffectorIK: return "IKEffector";
            case FbxMarker::eEffectorFK: return "FKEffector";
            default: return "Marker";
        }
    }
    if (const auto* skeleton = FbxCast<FbxSkeleton>(&pAttribute)) {
        switch (skeleton->GetSkeletonType()) {
            case FbxSkeleton::eLimb: return "Limb";
            case FbxSkeleton::eLimbNode: return "LimbNode";
            case FbxSkeleton::eEffector: return "Effector";
            default: return "Root";
        }
    }
    if (FbxCast<FbxCameraStereo>(&pAttribute)) return "CameraStereo";
    if (FbxCast<FbxCamera>(&pAttribute)) return "Camera";
    if (FbxCast<FbxCameraSwitcher>(&pAttribute)) return "CameraSwitcher";
    if (FbxCast<FbxLight>(&pAttribute)) return "Light";
    if (FbxCast<FbxOpticalReference>(&pAttribute)) return "Optical";
    if (FbxCast<FbxLODGroup>(&pAttribute)) return "LodGroup";
    if (FbxCast<FbxCachedEffect>(&pAttribute)) return "CachedEffect";
    if (FbxCast<FbxNull>(&pAttribute)) return "Null";
    return nullptr;
}

// An attribute kind no reader makes back would come back as something
// else: only the kinds above go out through this row.
bool FbxWriterV7Engine::WritesNodeAttribute(const FbxObject& pObject) {
    const auto* attribute = FbxCast<FbxNodeAttribute>(&pObject);
    return attribute && AttributeSubClass(*attribute);
}

// Only nodes whose whole branch is kept go out (CollectObjects decides that
// once per node, from the top down).
bool FbxWriterV7Engine::WritesModel(const FbxObject& pObject) { return FbxCast<FbxNode>(&pObject) != nullptr; }

// A node kept out of files takes its branch with it: its children would
// have no parent in the file. Each node's answer is kept, so that a node
// costs one step whatever its depth: the chain above a node is walked only
// up to the first node already decided.
bool FbxWriterV7Engine::BranchSavable(const FbxNode& pNode, FbxObjectMap<int8_t>& pDecided,
                                      std::vector<const FbxNode*>& pChain) {
    std::vector<const FbxNode*>& chain = pChain;
    chain.clear();
    bool savable = true;
    for (const FbxNode* at = &pNode; at; at = at->GetParent()) {
        if (const int8_t* known = pDecided.Find(at)) {
            savable = *known == 1;
            break;
        }
        chain.push_back(at);
        if (chain.size() > size_t(1) << 20) break;  // a loop of parents
    }
    // From the top down: a node is savable when it is and its parent was.
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        savable = savable && (*at)->GetObjectFlags(FbxObject::eSavable);
        pDecided[*at] = savable ? 1 : 2;
    }
    return savable;
}

void FbxWriterV7Engine::EmitTypeFlags(const FbxObject* pObject) { WriteTypeFlags(mContainer, pObject); }

bool FbxWriterV7Engine::EmitModel(FbxObject& pObject) {
    auto& node = static_cast<FbxNode&>(pObject);
    FbxFieldContainer& c = mContainer;
    FbxNodeAttribute* attribute = node.GetNodeAttribute();
    const char* subClass = attribute ? AttributeSubClass(*attribute) : "Null";
    const FbxString subClassText = subClass ? FbxString(subClass) : node.TypeNameText();
    if (const auto field = EmitObjectHeader(node, "Model", subClassText.Buffer())) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 232);
        node.SyncPropertiesFromPivotsAndLimits();
        EmitObjectPropertiesWithProgress(node);
        if (const char letter = ModelShadingLetter(node.GetShadingMode())) c.WriteCharField("Shading", letter);
        c.WriteStringField("Culling", ModelCullingText(node.GetCullingType()));
    }
    return true;
}

bool FbxWriterV7Engine::EmitGeometry(FbxObject& pObject) {
    auto& attribute = static_cast<FbxNodeAttribute&>(pObject);
    FbxFieldContainer& c = mContainer;
    const bool typed = attribute.GetAttributeType() != FbxNodeAttribute::eUnknown;
    const FbxClassId tag = attribute.GetClassTag();
    const char* typeName = typed ? tag.FileTypeName(true) : tag.FileTypeName(false);
    const char* subClass = AttributeSubClass(attribute);
    const FbxString subClassText = subClass ? FbxString(subClass) : attribute.TypeNameText();
    if (!typeName || !*typeName) return true;
    if (const auto field = EmitObjectHeader(attribute, typeName, typed ? subClassText.Buffer() : tag.ClassName())) {
        FbxBlockWriteScope block(c);
        EmitObjectPropertiesWithProgress(attribute);
        if (typed) EmitNodeAttribute(&attribute);
    }
    return true;
}

bool FbxWriterV7Engine::EmitCameraBody(const FbxCamera& pCamera) { return WriteCameraFields(mContainer, pCamera); }

bool FbxWriterV7Engine::EmitNodeAttribute(FbxNodeAttribute* pAttribute) {
    FbxFieldContainer& c = mContainer;
    if (!pAttribute) {
        EmitTypeFlags(nullptr);
        return true;
    }
    if (!pAttribute->GetObjectFlags(FbxObject::eSavable)) return true;
    // Content loaded for the write only goes again after it: what the host
    // had loaded (and may have changed) stays.
    const bool loadedHere = !pAttribute->HasContentLoaded() && pAttribute->LoadContentOnDemand() != 0;
    const bool models = ExportsModels();
    switch (pAttribute->GetAttributeType()) {
        case FbxNodeAttribute::eNull:
            EmitTypeFlags(pAttribute);
            break;
        case FbxNodeAttribute::eMarker:
        case FbxNodeAttribute::eSkeleton:
            if (const FbxNode* node = pAttribute->GetNode()) EmitTypeFlags(node);
            break;
        case FbxNodeAttribute::eCamera:
            EmitCameraBody(static_cast<FbxCamera&>(*pAttribute));
            break;
        case FbxNodeAttribute::eLight:
            WriteLightFields(c);
            break;
        case FbxNodeAttribute::eCameraStereo: {
            if (!models) {
                EmitTypeFlags(nullptr);
                break;
            }
            auto& stereo = static_cast<FbxCameraStereo&>(*pAttribute);
            const FbxNode* node = stereo.GetNode();
            if (!node) break;
            EmitTypeFlags(node);
            c.WriteIntField("Version", 100);
            if (FbxCamera* left = stereo.LeftCameraObject()) EmitCameraBody(*left);
            if (FbxCamera* right = stereo.RightCameraObject()) EmitCameraBody(*right);
            break;
        }
        case FbxNodeAttribute::eCameraSwitcher: {
            if (!models) {
                EmitTypeFlags(nullptr);
                break;
            }
            WriteCameraSwitcherFields(c, static_cast<FbxCameraSwitcher&>(*pAttribute));
            break;
        }
        case FbxNodeAttribute::eLODGroup:
        case FbxNodeAttribute::eCachedEffect:
            break;
        default:
            // Geometry kinds write their bodies through rows of their own.
            if (!models) EmitTypeFlags(nullptr);
            break;
    }
    if (loadedHere && pAttribute->GetAttributeType() != FbxNodeAttribute::eShape) pAttribute->UnloadContentOnDemand();
    return true;
}

// Node attributes in FBX 6 files: the fields each kind keeps beside its
// properties, written inside its node's "Model" block, and the attributes
// that go out as objects of their own ("NodeAttribute" or "Geometry").

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxNodeAttributeFields.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraStereo.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxSkeleton.h"
#include "kit/scene/FbxSubDiv.h"

namespace {

constexpr const char* kModelOption = "Export|AdvOptGrp|Fbx|Model";
constexpr const char* kEmbedOption = "Export|AdvOptGrp|Fbx|EMBEDDED";
constexpr int kStereoVersion = 100;

// The kinds written as they are when geometry is left out of the file.
bool IsPlainKind(FbxNodeAttribute::EType pType) {
    switch (pType) {
        case FbxNodeAttribute::eNull:
        case FbxNodeAttribute::eMarker:
        case FbxNodeAttribute::eSkeleton:
        case FbxNodeAttribute::eCamera:
        case FbxNodeAttribute::eLight:
        case FbxNodeAttribute::eLODGroup: return true;
        default: return false;
    }
}

}  // namespace

void FbxWriterV6Engine::EmitNodeAttributeFields(FbxNode& pNode) { EmitNodeAttribute(pNode.GetNodeAttribute()); }

bool FbxWriterV6Engine::EmitNodeAttribute(FbxNodeAttribute* pAttribute) {
    FbxFieldContainer& c = mContainer;
    if (!pAttribute) {
        WriteTypeFlags(c, nullptr);
        return true;
    }
    if (!pAttribute->GetObjectFlags(FbxObject::eSavable)) return true;
    // Content loaded for the write only goes again after it: what the host
    // had loaded (and may have changed) stays.
    const bool loadedHere = !pAttribute->HasContentLoaded() && pAttribute->LoadContentOnDemand() != 0;
    const FbxNodeAttribute::EType type = pAttribute->GetAttributeType();
    // The node whose type names the fields carry: the one whose "Model"
    // block is open, else the attribute's own.
    const FbxNode* node = CurrentNode() ? CurrentNode() : pAttribute->GetNode();
    bool named = true;
    if (!ExportOption(kModelOption, true) && !IsPlainKind(type)) {
        WriteTypeFlags(c, nullptr);
        named = false;
    } else {
        switch (type) {
            case FbxNodeAttribute::eNull: WriteTypeFlags(c, pAttribute); break;
            case FbxNodeAttribute::eMarker: WriteTypeFlags(c, node); break;
            case FbxNodeAttribute::eSkeleton:
                if (static_cast<FbxSkeleton*>(pAttribute)->GetSkeletonType() <= FbxSkeleton::eEffector)
                    WriteTypeFlags(c, node);
                break;
            case FbxNodeAttribute::eCamera: WriteCameraFields(c, static_cast<FbxCamera&>(*pAttribute)); break;
            case FbxNodeAttribute::eCameraStereo: EmitStereoCameraFields(static_cast<FbxCameraStereo&>(*pAttribute), node); break;
            case FbxNodeAttribute::eCameraSwitcher:
                WriteCameraSwitcherFields(c, static_cast<FbxCameraSwitcher&>(*pAttribute));
                break;
            case FbxNodeAttribute::eLight: WriteLightFields(c); break;
            case FbxNodeAttribute::eMesh: EmitMesh(static_cast<FbxMesh&>(*pAttribute)); break;
            case FbxNodeAttribute::eLine: EmitLine(static_cast<FbxLine&>(*pAttribute)); break;
            case FbxNodeAttribute::eNurbs: EmitNurb(static_cast<FbxNurbs&>(*pAttribute)); break;
            case FbxNodeAttribute::ePatch: EmitPatch(static_cast<FbxPatch&>(*pAttribute)); break;
            case FbxNodeAttribute::eSubDiv: EmitSubdivFields(static_cast<FbxSubDiv&>(*pAttribute)); break;
            case FbxNodeAttribute::eShape:
            case FbxNodeAttribute::eLODGroup: break;
            default: named = false; break;
        }
    }
    if (named) {
        c.WriteStringField("NodeAttributeName", pAttribute->GetTypePrefixedName());
        // An instance names the entry of "References" that supplies it.
        if (const FbxObject* referenced = pAttribute->GetReferencedObject())
            if (const char* reference = mReferenceNames.Find(referenced))
                c.WriteStringField("NodeAttributeRefTo", reference);
    }
    if (loadedHere && type != FbxNodeAttribute::eShape) pAttribute->UnloadContentOnDemand();
    return true;
}

void FbxWriterV6Engine::EmitStereoCameraFields(FbxCameraStereo& pCamera, const FbxNode* pNode) {
    FbxFieldContainer& c = mContainer;
    WriteTypeFlags(c, pNode);
    c.WriteIntField("Version", kStereoVersion);
    // Text files and exports without embedded media only name the file.
    if (ExportOption(kEmbedOption, false) && c.IsBinary()) {
        const FbxString fileName = pCamera.PrecompFileName.Get();
        const FbxString relativeName = pCamera.RelativePrecompFileName.Get();
        if (!fileName.IsEmpty()) {
            FbxFieldWriteScope precompFileContentField(c, "PrecompFileContent");
            c.WriteEmbeddedFile(fileName, relativeName.IsEmpty() ? nullptr : relativeName.Buffer(), &pCamera);
        }
    }
    if (const FbxCamera* left = pCamera.LeftCameraObject()) WriteCameraFields(c, *left);
    if (const FbxCamera* right = pCamera.RightCameraObject()) WriteCameraFields(c, *right);
}

// Shapes travel with their geometry, never on their own.
bool FbxWriterV6Engine::WritesNodeAttributeObject(const FbxWriterV6Engine&, const FbxObject& pObject) {
    const auto* attribute = FbxCast<FbxNodeAttribute>(&pObject);
    return attribute && attribute->GetAttributeType() != FbxNodeAttribute::eShape;
}

bool FbxWriterV6Engine::EmitNodeAttributeObject(FbxObject& pObject) {
    auto& attribute = static_cast<FbxNodeAttribute&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(attribute, TypeWordOf(attribute));
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        EmitObjectProperties(attribute);
        EmitNodeAttribute(&attribute);
    }
    return true;
}

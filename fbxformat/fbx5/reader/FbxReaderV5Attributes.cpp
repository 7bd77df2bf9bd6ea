// Node attributes of FBX 5 model blocks: the kind named by the block's
// "Type" (a block without one holds a mesh), its fields beside the model's,
// and the camera switcher's camera numbers.

#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/reader/FbxReaderV5Cameras.h"
#include "fbxformat/common/FbxCameraSwitcherFields.h"
#include "fbxformat/common/FbxNodeAttributeFields.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxOpticalReference.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

// Turns the "Type" text of a model block into a node attribute. The text is looked up in a table
// whose row gives the attribute class, its marker or skeleton type and the size fields to read;
// ParseNodeAttribute then creates the object, fills it from the open block and attaches it to the
// node. A block without "Type" goes to the mesh parser instead. Cameras of the older layout may
// also queue the name of a background texture, to be matched after the textures are read.
enum class Body { eNull, eMarker, eSkeleton, eNurbs, ePatch, eLight, eCamera, eSwitcher, eOptical };

// mBody selects the case in ParseNodeAttribute and the other two members are arguments for it.
// Only the skeleton case uses mSizes; the null case passes its own constant.
struct AttributeKind {
    const char* mType;
    Body mBody;
    int mSubType;  // marker or skeleton type; -1 for none
    FbxSizeFields mSizes;
};

// By the text of the block's "Type", compared exactly; any other text
// ("Mesh" among them) makes no attribute.
const AttributeKind kAttributeKinds[] = {
    {"Null", Body::eNull, -1, FbxSizeFields::eNull},
    {"Marker", Body::eMarker, FbxMarker::eStandard, FbxSizeFields::eNull},
    {"OpticalMarker", Body::eMarker, FbxMarker::eOptical, FbxSizeFields::eNull},
    {"IKEffector", Body::eMarker, FbxMarker::eEffectorIK, FbxSizeFields::eNull},
    {"FKEffector", Body::eMarker, FbxMarker::eEffectorFK, FbxSizeFields::eNull},
    {"Root", Body::eSkeleton, FbxSkeleton::eRoot, FbxSizeFields::eRoot},
    {"Limb", Body::eSkeleton, FbxSkeleton::eLimb, FbxSizeFields::eLimb},
    {"LimbNode", Body::eSkeleton, FbxSkeleton::eLimbNode, FbxSizeFields::eLimbNode},
    {"Effector", Body::eSkeleton, FbxSkeleton::eEffector, FbxSizeFields::eNull},
    {"Nurb", Body::eNurbs, -1, FbxSizeFields::eNull},
    {"Patch", Body::ePatch, -1, FbxSizeFields::eNull},
    {"Light", Body::eLight, -1, FbxSizeFields::eNull},
    {"Camera", Body::eCamera, -1, FbxSizeFields::eNull},
    {"CameraSwitcher", Body::eSwitcher, -1, FbxSizeFields::eNull},
    {"Optical", Body::eOptical, -1, FbxSizeFields::eNull},
};

// Null is an ordinary answer here: the caller takes it as a block that makes no attribute, not as
// an error.
const AttributeKind* FindKind(const char* pType) {
    for (const AttributeKind& kind : kAttributeKinds)
        if (std::strcmp(kind.mType, pType) == 0) return &kind;
    return nullptr;
}

}  // namespace

bool FbxReaderV5::ParseNodeAttribute(FbxNode& pNode) {
    FbxFieldContainer& c = *Active();
    FbxManager& manager = GetManager();
    if (FbxFieldReadScope typeField{c, "Type"}) {
        const FbxString type = c.NextString();
        // Closed before the lookup, so that the attribute's own fields are not read with "Type"
        // still open; the scope would otherwise last to the end of this branch.
        typeField.Close();
        const AttributeKind* kind = FindKind(type.Buffer());
        // Leaves the node without an attribute, skips the user properties below and still counts
        // as success.
        if (!kind) return true;
        switch (kind->mBody) {
            case Body::eNull: {
                FbxNull* null = FbxNull::Create(&manager, "");
                ReadAttributeSizeFields(c, *null, FbxSizeFields::eNull);
                pNode.SetNodeAttribute(null);
                break;
            }
            case Body::eMarker: {
                FbxMarker* marker = FbxMarker::Create(&manager, "");
                // mSubType is a bare int shared by two enumerations. The cast holds because
                // eMarker rows carry FbxMarker values and eSkeleton rows FbxSkeleton values; a new
                // row must keep that pairing.
                marker->SetMarkerType(static_cast<FbxMarker::EType>(kind->mSubType));
                pNode.SetNodeAttribute(marker);
                ParseMarker(*marker);
                break;
            }
            case Body::eSkeleton: {
                FbxSkeleton* skeleton = FbxSkeleton::Create(&manager, "");
                skeleton->SetSkeletonType(static_cast<FbxSkeleton::EType>(kind->mSubType));
                // Effectors keep nothing beside their type.
                if (kind->mSubType != FbxSkeleton::eEffector) ReadAttributeSizeFields(c, *skeleton, kind->mSizes);
                pNode.SetNodeAttribute(skeleton);
                break;
            }
            case Body::eNurbs: {
                // Kept however far its reader gets, as in newer files.
                FbxNurbs* nurbs = FbxNurbs::Create(&manager, "");
                ParseNurb(*nurbs);
                pNode.SetNodeAttribute(nurbs);
                break;
            }
            case Body::ePatch: {
                FbxPatch* patch = FbxPatch::Create(&manager, "");
                // The result is ignored, as for NURBS, so the patch is attached however much of it
                // was read.
                ParsePatch(*patch);
                pNode.SetNodeAttribute(patch);
                break;
            }
            case Body::eLight: {
                FbxLight* light = FbxLight::Create(&manager, "");
                pNode.SetNodeAttribute(light);
                ReadLightAttributeFields(c, *light);
                break;
            }
            case Body::eCamera: {
                FbxCamera* camera = FbxCamera::Create(&manager, "");
                ParseCamera(*camera);
                pNode.SetNodeAttribute(camera);
                break;
            }
            case Body::eSwitcher: {
                FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(&manager, "");
                pNode.SetNodeAttribute(switcher);
                ParseCameraSwitcherIndices(*switcher);
                // A switcher's block carries no user properties.
                return true;
            }
            // No fields are read for this kind, but the user properties below still are.
            case Body::eOptical: pNode.SetNodeAttribute(FbxOpticalReference::Create(&manager, "")); break;
        }
    } else {
        // A block without "Type" holds a mesh, kept only when it reads.
        FbxMesh* mesh = pNode.GetScene() ? FbxMesh::Create(pNode.GetScene(), "") : FbxMesh::Create(&manager, "");
        // A refused mesh is not yet attached to the node, so it is destroyed here. The node stays
        // without an attribute and the read of the file goes on.
        if (!ParseMesh(*mesh)) {
            mesh->Destroy();
            return true;
        }
        pNode.SetNodeAttribute(mesh);
    }
    // Reached by the cases that break and by an accepted mesh; the switcher, an unknown type and a
    // refused mesh have already returned.
    if (c.IsOldLayout()) ParseUserProperties(pNode);
    return true;
}

bool FbxReaderV5::ParseMarker(FbxMarker& pMarker) {
    // FBX 5 markers are read in the form that FBX 6 uses.
    ReadMarkerFields(*Active(), pMarker, FbxMarkerForm::eFbx6);
    return true;
}

bool FbxReaderV5::ParseCamera(FbxCamera& pCamera) {
    FbxFieldContainer& c = *Active();
    const bool oldLayout = c.IsOldLayout();
    // The answer is the block's own "Version", 0 when it has none, and not the version of the
    // file. The list below keeps a plain pointer to the camera, so the camera has to outlive the
    // matching of textures.
    const int version = ReadCameraFieldsV5(c, pCamera, oldLayout);
    // The texture of that name becomes the camera's background once every
    // texture is in.
    if (oldLayout && version < kCameraMediaVersionV5 && *pCamera.BackgroundFileName())
        mBackgroundTextureList.emplace_back(pCamera.BackgroundFileName(), &pCamera);
    return true;
}

void FbxReaderV5::ParseCameraSwitcherIndices(FbxCameraSwitcher& pSwitcher) { ReadCameraSwitcherIndices(*Active(), pSwitcher); }

void FbxReaderV5::LinkCameraSwitcherCameras(FbxScene& pScene) { LinkCameraSwitcherCurveCameras(pScene); }

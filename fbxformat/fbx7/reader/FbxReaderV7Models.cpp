// "Model" and "NodeAttribute" records: the node's legacy fields and
// property block, and the attribute object of each sub-class with the
// fields older writers put beside its properties.

#include <cstring>
#include <string_view>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/common/FbxModelFields.h"
#include "fbxformat/common/FbxNodeAttributeFields.h"
#include "fbxformat/common/FbxObjectClassResolver.h"
#include "fbxformat/common/FbxCameraSwitcherFields.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxCachedEffect.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraStereo.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLODGroup.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxOpticalReference.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

// What a node-attribute sub-class makes and which legacy fields it reads.
enum class Body { eNone, eNull, eCamera, eStereo, eSwitcher, eMarker, eRoot, eLimb, eLimbNode };

// ParseNodeAttribute works from one row: it creates the object from mClass and mClassName, stamps
// mType on it, then picks the legacy field reader by mBody.
struct AttributeKind {
    std::string_view mSubClass;
    // Held as a pointer so that the class id is read when a record is parsed, not copied while
    // this table is being initialised.
    const FbxClassId* mClass;
    // A registered class to try before mClass. CreateTypedObject uses it only if the object it
    // makes is also an mClass, and an empty text skips the attempt.
    const char* mClassName;
    Body mBody;
    // Marker and skeleton enum values share this int, so a number means something only together
    // with mClass. ParseNodeAttribute casts the created object first and then converts the number
    // to that class's own enum.
    int mType;  // marker or skeleton type; -1 for none
};

// Sub-class text is compared whole and with its case, so "Limb" does not catch "LimbNode". A
// sub-class without a row is still read: ParseNodeAttribute then asks ResolveObjectClass for its
// class and reads no legacy fields.
const AttributeKind kAttributeKinds[] = {
    {"CachedEffect", &FbxCachedEffect::ClassId, "", Body::eNone, -1},
    {"LodGroup", &FbxLODGroup::ClassId, "", Body::eNone, -1},
    {"Null", &FbxNull::ClassId, "", Body::eNull, -1},
    {"Light", &FbxLight::ClassId, "ZODALightDefinition", Body::eNone, -1},
    {"Camera", &FbxCamera::ClassId, "", Body::eCamera, -1},
    {"CameraStereo", &FbxCameraStereo::ClassId, "", Body::eStereo, -1},
    {"CameraSwitcher", &FbxCameraSwitcher::ClassId, "", Body::eSwitcher, -1},
    {"Optical", &FbxOpticalReference::ClassId, "", Body::eNone, -1},
    {"Marker", &FbxMarker::ClassId, "", Body::eMarker, FbxMarker::eStandard},
    {"OpticalMarker", &FbxMarker::ClassId, "", Body::eMarker, FbxMarker::eOptical},
    {"IKEffector", &FbxMarker::ClassId, "", Body::eMarker, FbxMarker::eEffectorIK},
    {"FKEffector", &FbxMarker::ClassId, "", Body::eMarker, FbxMarker::eEffectorFK},
    {"Root", &FbxSkeleton::ClassId, "", Body::eRoot, FbxSkeleton::eRoot},
    {"Effector", &FbxSkeleton::ClassId, "", Body::eNone, FbxSkeleton::eEffector},
    {"Limb", &FbxSkeleton::ClassId, "", Body::eLimb, FbxSkeleton::eLimb},
    {"LimbNode", &FbxSkeleton::ClassId, "", Body::eLimbNode, FbxSkeleton::eLimbNode},
};

}  // namespace

void FbxReaderV7Engine::AddModelName(const char* pName, FbxNode* pNode) {
    if (!pNode) return;
    const std::string_view name(pName ? pName : "");
    // All names share one text buffer, and an entry keeps an offset and a length into it. The
    // offset is the buffer size before the append below, so the two lines must stay in this order:
    // "Hips" then "Spine" on an empty buffer give (0, 4) and (4, 5).
    mModels.push_back({pNode, mModelNameText.size(), name.size()});
    mModelNameText.append(name);
}

// Call this once the connections are made; before that the attribute counts it relies on are not
// final.
void FbxReaderV7Engine::ChooseDefaultNodeAttributes() {
    // Each node on its own: they are taken in the order read.
    for (const ModelEntry& entry : mModels) {
        FbxNode* node = entry.mNode;
        if (!node) continue;
        const int count = node->GetNodeAttributeCount();
        // A default that is already set is kept, and a node without attributes gets none.
        if (count == 0 || node->GetDefaultNodeAttributeIndex() >= 0) continue;
        // Attributes arrive through connections; the node's stored choice
        // counts when it names one of them, else the first one is taken (a
        // node with one attribute takes it whatever it stored).
        const int stored = count > 1 ? node->DefaultAttributeIndex.Get() : 0;
        // With three attributes, a stored 2 is used as it is, while a stored 3 or -1 falls back to
        // 0.
        node->SetDefaultNodeAttributeIndex(stored >= 0 && stored < count ? stored : 0);
    }
}

// The order matters: pivots and limits are synced from the properties, so the sync has to come
// after the property block has been read.
bool FbxReaderV7Engine::ParseModel(FbxNode& pNode) {
    FbxFieldContainer& c = Active();
    ReadModelFields(c, pNode);
    if (!mStop) AdvanceProgress(&pNode);
    ParsePropertiesBlock(&pNode);
    pNode.SyncPivotsAndLimitsFromProperties();
    return true;
}

FbxClassId FbxReaderV7Engine::ResolveObjectClass(const char* pTypeName, const char* pSubClass, FbxManager& pManager) {
    // The leading :: reaches the free function, which this member's name would otherwise hide. The
    // extra last argument is the node attribute class, which other record types do not pass.
    return ::ResolveObjectClass(pTypeName, pSubClass, pManager, FbxNodeAttribute::ClassId);
}

// Returns null when the id is 0, the class cannot be resolved or creation fails. ReadNodeAttribute
// registers what comes back, so this method must not register the object itself.
FbxObject* FbxReaderV7Engine::ParseNodeAttribute(const FbxObjectRecord& pRecord) {
    if (pRecord.mId == 0) return nullptr;
    FbxFieldContainer& c = Active();
    const AttributeKind* kind = nullptr;
    for (const AttributeKind& row : kAttributeKinds)
        if (pRecord.mSubClass.View() == row.mSubClass) {
            kind = &row;
            break;
        }
    FbxObject* object = nullptr;
    if (kind) {
        object = CreateTypedObject(*kind->mClass, pRecord.mName, pRecord.mReferencedObject, kind->mClassName);
    } else {
        // Sub-classes without a row are resolved by name. A referenced object gives an instance
        // here, and only a newly created object has the template applied in this branch.
        const FbxClassId classId = ResolveObjectClass("NodeAttribute", pRecord.mSubClass, mManager);
        if (!classId.IsValid()) return nullptr;
        if (pRecord.mReferencedObject) {
            object = CreateInstanceObject(pRecord.mName, pRecord.mReferencedObject, classId);
        } else {
            object = mManager.CreateObjectByClassTag(classId, pRecord.mName);
            if (object) mTemplates.ApplyTemplate(object);
        }
    }
    if (!object) return nullptr;

    const Body body = kind ? kind->mBody : Body::eNone;
    // The type is set before the legacy fields and the property block are read. Objects made
    // without a row keep the type they were created with.
    if (auto* marker = FbxCast<FbxMarker>(object); marker && kind && kind->mType >= 0)
        marker->SetMarkerType(static_cast<FbxMarker::EType>(kind->mType));
    if (auto* skeleton = FbxCast<FbxSkeleton>(object); skeleton && kind && kind->mType >= 0)
        skeleton->SetSkeletonType(static_cast<FbxSkeleton::EType>(kind->mType));

    switch (body) {
        case Body::eNull: ReadAttributeSizeFields(c, *object, FbxSizeFields::eNull); break;
        case Body::eRoot: ReadAttributeSizeFields(c, *object, FbxSizeFields::eRoot); break;
        case Body::eLimb: ReadAttributeSizeFields(c, *object, FbxSizeFields::eLimb); break;
        case Body::eLimbNode: ReadAttributeSizeFields(c, *object, FbxSizeFields::eLimbNode); break;
        case Body::eMarker: ParseMarker(*object); break;
        case Body::eCamera: ParseCamera(*object); break;
        case Body::eSwitcher: ParseCameraSwitcherIndices(*object); break;
        case Body::eStereo: c.ReadIntField("Version", 0); break;
        case Body::eNone: break;
    }

    if (!mStop) AdvanceProgress(object);
    ParsePropertiesBlock(object);

    // Extraction waits until the property block has been read, so the camera it is given already
    // carries the record's properties.
    if (body == Body::eStereo) {
        auto* stereo = FbxCast<FbxCameraStereo>(object);
        // Without IO settings extraction is on, the same as the default when settings exist but do
        // not hold this option.
        const bool extract =
            !mIOSettings || mIOSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
        if (stereo && extract) {
            const FbxString extractFolder =
                mIOSettings ? mIOSettings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", "") : FbxString();
            ExtractPrecompFile(c, *stereo, extractFolder);
        }
    }
    return object;
}

bool FbxReaderV7Engine::ParseMarker(FbxObject& pMarker) {
    ReadMarkerFields(Active(), pMarker, FbxMarkerForm::eFbx7);
    return true;
}

bool FbxReaderV7Engine::ParseCamera(FbxObject& pCamera) {
    ReadCameraFields(Active(), pCamera);
    return true;
}

bool FbxReaderV7Engine::ParseCameraSwitcherIndices(FbxObject& pSwitcher) {
    ReadCameraSwitcherIndices(Active(), pSwitcher);
    return true;
}

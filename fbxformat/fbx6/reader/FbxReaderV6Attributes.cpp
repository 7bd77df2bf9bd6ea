// Node attributes of an FBX 6 file: written inside their "Model" block or
// as "NodeAttribute" objects of their own, each with the few fields its
// kind keeps beside the property block.

#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/common/FbxGeometryFields.h"
#include "fbxformat/common/FbxNodeAttributeFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/core/FbxDocument.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraStereo.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLODGroup.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxOpticalReference.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

// Turns an attribute's sub-type into an object and fills it from the fields of the block being
// read. ParseNodeAttribute looks the sub-type up in a table, creates the class its row names, sets
// a marker or skeleton type, and lets the row's Body value choose the reader for the remaining
// fields. Those readers take their container from Active(), so the attribute's block must be the
// active one throughout. A finished attribute enters mObjectMap under its full name.
// ReadNodeAttributeRow wraps this for attributes that are objects of their own, adding the
// property block and the call to Record.
enum class Body { eNone, eSizes, eMarker, eLight, eCamera, eStereo, eSwitcher, eGeometry };

// One row settles everything ParseNodeAttribute does for a sub-type, so a new kind that fits an
// existing Body needs only a new row. mSizes is looked at only when mBody is eSizes; in the other
// rows its value has no effect.
struct AttributeKind {
    const char* mSubType;
    const FbxClassId* mClass;
    // Handed to CreateObject as it stands; empty in every row but the one for lights.
    const char* mClassName;
    Body mBody;
    int mType;  // marker or skeleton type; -1 for none
    FbxSizeFields mSizes;
};

// In the order the sub-types are tested; every other sub-type (the
// geometries that come as objects of their own among them) makes no
// attribute.
const AttributeKind kAttributeKinds[] = {
    {"LodGroup", &FbxLODGroup::ClassId, "", Body::eNone, -1, FbxSizeFields::eNull},
    {"Null", &FbxNull::ClassId, "", Body::eSizes, -1, FbxSizeFields::eNull},
    {"Marker", &FbxMarker::ClassId, "", Body::eMarker, FbxMarker::eStandard, FbxSizeFields::eNull},
    {"OpticalMarker", &FbxMarker::ClassId, "", Body::eMarker, FbxMarker::eOptical, FbxSizeFields::eNull},
    {"IKEffector", &FbxMarker::ClassId, "", Body::eMarker, FbxMarker::eEffectorIK, FbxSizeFields::eNull},
    {"FKEffector", &FbxMarker::ClassId, "", Body::eMarker, FbxMarker::eEffectorFK, FbxSizeFields::eNull},
    {"Root", &FbxSkeleton::ClassId, "", Body::eSizes, FbxSkeleton::eRoot, FbxSizeFields::eRoot},
    {"Limb", &FbxSkeleton::ClassId, "", Body::eSizes, FbxSkeleton::eLimb, FbxSizeFields::eLimb},
    {"LimbNode", &FbxSkeleton::ClassId, "", Body::eSizes, FbxSkeleton::eLimbNode, FbxSizeFields::eLimbNode},
    {"Effector", &FbxSkeleton::ClassId, "", Body::eNone, FbxSkeleton::eEffector, FbxSizeFields::eNull},
    {"Nurb", &FbxNurbs::ClassId, "", Body::eGeometry, -1, FbxSizeFields::eNull},
    {"Patch", &FbxPatch::ClassId, "", Body::eGeometry, -1, FbxSizeFields::eNull},
    {"Mesh", &FbxMesh::ClassId, "", Body::eGeometry, -1, FbxSizeFields::eNull},
    {"Line", &FbxLine::ClassId, "", Body::eGeometry, -1, FbxSizeFields::eNull},
    {"Light", &FbxLight::ClassId, "ZODALightDefinition", Body::eLight, -1, FbxSizeFields::eNull},
    {"Camera", &FbxCamera::ClassId, "", Body::eCamera, -1, FbxSizeFields::eNull},
    {"CameraStereo", &FbxCameraStereo::ClassId, "", Body::eStereo, -1, FbxSizeFields::eNull},
    {"CameraSwitcher", &FbxCameraSwitcher::ClassId, "", Body::eSwitcher, -1, FbxSizeFields::eNull},
    {"Optical", &FbxOpticalReference::ClassId, "", Body::eNone, -1, FbxSizeFields::eNull},
};

}  // namespace

// Gives null for an unknown sub-type, a failed creation or a refused mesh or line, so callers must
// test the result. The property block is not read here; that is left to the caller.
FbxNodeAttribute* FbxReaderV6::ParseNodeAttribute(const FbxString& pSubType, const char* pName, const char* pFullName,
                                                  FbxObject* pReferenced) {
    const AttributeKind* kind = nullptr;
    // The whole string is compared, case included, so "LimbNode" does not stop at the "Limb" row
    // before it.
    for (const AttributeKind& row : kAttributeKinds)
        if (std::strcmp(row.mSubType, pSubType.Buffer()) == 0) {
            kind = &row;
            break;
        }
    if (!kind) return nullptr;
    ObjectHeader header;
    // Null names become empty strings; an empty full name later keeps the attribute out of
    // mObjectMap.
    header.mName = pName ? pName : "";
    header.mFullName = pFullName ? pFullName : "";
    header.mReferenced = pReferenced;
    auto* attribute = FbxCast<FbxNodeAttribute>(CreateObject(*kind->mClass, header, kind->mClassName));
    if (!attribute) return nullptr;

    // Tested against zero rather than for truth, so that an enumerator with value 0 would still be
    // applied and only -1 means none.
    if (kind->mType >= 0) {
        // Both casts are tried because mType holds values of two different enums; the class of the
        // created object decides which one it is read as. An "Effector" gets its skeleton type
        // here although its Body is eNone.
        if (auto* marker = FbxCast<FbxMarker>(attribute)) marker->SetMarkerType(static_cast<FbxMarker::EType>(kind->mType));
        if (auto* skeleton = FbxCast<FbxSkeleton>(attribute))
            skeleton->SetSkeletonType(static_cast<FbxSkeleton::EType>(kind->mType));
    }
    FbxFieldContainer& c = *Active();
    switch (kind->mBody) {
        case Body::eSizes: ReadAttributeSizeFields(c, *attribute, kind->mSizes); break;
        case Body::eMarker:
            if (auto* marker = FbxCast<FbxMarker>(attribute)) ParseMarker(*marker);
            break;
        case Body::eLight:
            if (auto* light = FbxCast<FbxLight>(attribute)) ReadLightFields(*light);
            break;
        case Body::eCamera:
            if (auto* camera = FbxCast<FbxCamera>(attribute)) ParseCamera(*camera);
            break;
        // The version is read but its value is not kept. ParseCamera is not run for a stereo
        // camera, so mLastCamera stays as it was.
        case Body::eStereo: c.ReadIntField("Version", 0); break;
        case Body::eSwitcher:
            if (auto* switcher = FbxCast<FbxCameraSwitcher>(attribute)) ParseCameraSwitcherIndices(*switcher);
            break;
        case Body::eGeometry:
            // A mesh whose polygons name points it lacks is refused, as it is
            // as an object of its own; NURBS and patches are kept however far
            // their readers get.
            if (auto* mesh = FbxCast<FbxMesh>(attribute)) {
                if (!ParseMesh(*mesh)) {
                    // Destroyed before the attribute is entered in mObjectMap, so the map never
                    // holds a pointer to a refused mesh.
                    attribute->Destroy();
                    return nullptr;
                }
            } else if (auto* nurbs = FbxCast<FbxNurbs>(attribute)) {
                ParseNurb(*nurbs);
            } else if (auto* patch = FbxCast<FbxPatch>(attribute)) {
                ParsePatch(*patch);
            } else if (auto* line = FbxCast<FbxLine>(attribute)) {
                if (!FbxGeometryFields::ReadLine(c, *line, GetStatus())) {
                    attribute->Destroy();
                    return nullptr;
                }
            }
            break;
        case Body::eNone: break;
    }
    // Entered only once the body has been read and accepted.
    if (!header.mFullName.IsEmpty()) mObjectMap.emplace(header.mFullName.Buffer(), attribute);
    return attribute;
}

bool FbxReaderV6::ParseMarker(FbxMarker& pMarker) {
    ReadMarkerFields(*Active(), pMarker, FbxMarkerForm::eFbx6);
    return true;
}

bool FbxReaderV6::ParseCamera(FbxCamera& pCamera) {
    ReadCameraFields(*Active(), pCamera);
    // Copied after ReadCameraFields so that the values from the fields are the ones kept. Each
    // further camera overwrites them, and a property block read after this call does not change
    // them.
    mLastCamera.mPosition = pCamera.Position.Get();
    mLastCamera.mUpVector = pCamera.UpVector.Get();
    mLastCamera.mInterestPosition = pCamera.InterestPosition.Get();
    return true;
}

bool FbxReaderV6::ParseCameraSwitcherIndices(FbxCameraSwitcher& pSwitcher) {
    ReadCameraSwitcherIndices(*Active(), pSwitcher);
    return true;
}

bool FbxReaderV6::ParsePrecompFile(FbxCameraStereo& pCamera) {
    // Extraction is on unless the option turns it off; skipping it counts as success.
    if (!ReadOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true)) return true;
    const FbxString folder = ReadStringOption("Import|IncludeGrp|EmbedTexture|ExtractFolder", "");
    ExtractPrecompFile(*Active(), pCamera, folder);
    return true;
}

void FbxReaderV6::ReadLightFields(FbxLight& pLight) { ReadLightAttributeFields(*Active(), pLight); }

bool FbxReaderV6::ReadNodeAttributeRow(const ObjectHeader& pHeader) {
    FbxNodeAttribute* attribute =
        ParseNodeAttribute(pHeader.mSubType, pHeader.mName, pHeader.mFullName, pHeader.mReferenced);
    // A row that makes no attribute still returns true, so it is reported as dealt with.
    if (!attribute) return true;
    // Comes after the body fields, so a property given in both places ends with the value from the
    // property block. Record follows once both are in.
    ParseObjectProperties(attribute, true);
    Record(attribute, pHeader);
    return true;
}

// "Model" and "NodeAttribute" records: the node's legacy fields and
// property block, and the attribute object of each sub-class with the
// fields older writers put beside its properties.

#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/FbxModelFields.h"
#include "fbxformat/fbx6/FbxObjectClassResolver.h"
#include "fbxformat/fbx6/FbxCameraSwitcherFields.h"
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

void SetDouble(FbxObject& pObject, const char* pName, double pValue) {
    FbxProperty property = pObject.FindProperty(pName);
    if (property.IsValid()) property.Set(pValue);
}

void SetDouble3(FbxObject& pObject, const char* pName, const double* pValues) {
    FbxProperty property = pObject.FindProperty(pName);
    if (property.IsValid()) property.Set(FbxDouble3(pValues[0], pValues[1], pValues[2]));
}

// What a node-attribute sub-class makes and which legacy fields it reads.
enum class Body { eNone, eNull, eCamera, eStereo, eSwitcher, eMarker, eRoot, eLimb, eLimbNode };

struct AttributeKind {
    const char* mSubClass;
    const FbxClassId* mClass;
    const char* mClassName;
    Body mBody;
    int mType;  // marker or skeleton type; -1 for none
};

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
    if (pNode) mModelNames.emplace(pName ? pName : "", pNode);
}

void FbxReaderV7Engine::ChooseDefaultNodeAttributes() {
    for (const auto& [name, node] : mModelNames) {
        const int count = node->GetNodeAttributeCount();
        if (count == 0 || node->GetDefaultNodeAttributeIndex() >= 0) continue;
        // Attributes arrive through connections; the node's stored choice
        // counts when it names one of them, else the first one is taken.
        const int stored = node->DefaultAttributeIndex.Get();
        node->SetDefaultNodeAttributeIndex(stored >= 0 && stored < count ? stored : 0);
    }
}

bool FbxReaderV7Engine::ParseModel(FbxNode& pNode) {
    FbxFieldContainer& c = Active();
    ReadModelFields(c, pNode);
    if (!mStop) AdvanceProgress(&pNode);
    ParsePropertiesBlock(&pNode);
    pNode.SyncPivotsAndLimitsFromProperties();
    return true;
}

FbxClassId FbxReaderV7Engine::ResolveObjectClass(const char* pTypeName, const char* pSubClass, FbxManager& pManager) {
    return ::ResolveObjectClass(pTypeName, pSubClass, pManager, FbxNodeAttribute::ClassId);
}

FbxObject* FbxReaderV7Engine::ParseNodeAttribute(const FbxObjectRecord& pRecord) {
    if (pRecord.mId == 0) return nullptr;
    FbxFieldContainer& c = Active();
    const AttributeKind* kind = nullptr;
    for (const AttributeKind& row : kAttributeKinds)
        if (pRecord.mSubClass == row.mSubClass) {
            kind = &row;
            break;
        }
    FbxObject* object = nullptr;
    if (kind) {
        object = CreateTypedObject(*kind->mClass, pRecord.mName, pRecord.mReferencedObject, kind->mClassName);
    } else {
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
    if (auto* marker = FbxCast<FbxMarker>(object); marker && kind && kind->mType >= 0)
        marker->SetMarkerType(static_cast<FbxMarker::EType>(kind->mType));
    if (auto* skeleton = FbxCast<FbxSkeleton>(object); skeleton && kind && kind->mType >= 0)
        skeleton->SetSkeletonType(static_cast<FbxSkeleton::EType>(kind->mType));

    switch (body) {
        case Body::eNull:
        case Body::eRoot:
        case Body::eLimb:
        case Body::eLimbNode: {
            if (body == Body::eLimb) {
                if (c.FindField("LimbLength")) {
                    SetDouble(*object, "LimbLength", c.TakeDouble());
                    c.CloseField();
                }
            }
            if (c.FindField("Properties")) {
                if (c.EnterBlock()) {
                    if (c.FindField("Size")) {
                        SetDouble(*object, "Size", c.TakeDouble());
                        c.CloseField();
                    }
                    if ((body == Body::eLimb || body == Body::eLimbNode) && c.FindField("Color")) {
                        double color[3];
                        c.TakeDouble3(color);
                        if (auto* skeleton = FbxCast<FbxSkeleton>(object))
                            skeleton->SetLimbNodeColor(FbxColor(color[0], color[1], color[2]));
                        c.CloseField();
                    }
                    c.ExitBlock();
                }
                c.CloseField();
            } else if (body == Body::eLimbNode && c.FindField("Size")) {
                // Older limb nodes kept their size in hundredths.
                SetDouble(*object, "Size", c.TakeDouble() * 100.0);
                c.CloseField();
            }
            break;
        }
        case Body::eMarker: ParseMarker(*object); break;
        case Body::eCamera: ParseCamera(*object); break;
        case Body::eSwitcher: ParseCameraSwitcherIndices(*object); break;
        case Body::eStereo: c.ReadIntField("Version", 0); break;
        case Body::eNone: break;
    }

    if (!mStop) AdvanceProgress(object);
    ParsePropertiesBlock(object);

    if (body == Body::eStereo) {
        auto* stereo = FbxCast<FbxCameraStereo>(object);
        const bool extract =
            !mIOSettings || mIOSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
        if (stereo && extract) {
            FbxString fileName = stereo->PrecompFileName.Get();
            FbxString relativeName = stereo->RelativePrecompFileName.Get();
            if (!fileName.IsEmpty() && !relativeName.IsEmpty() && c.FindField("PrecompFileContent")) {
                const FbxString extractFolder =
                    mIOSettings ? mIOSettings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", "")
                                : FbxString();
                const char* folder = c.GetMediaFolder(true, extractFolder.IsEmpty() ? nullptr : extractFolder.Buffer());
                c.ExtractEmbeddedFile(fileName, relativeName, folder, nullptr);
                c.CloseField();
            }
        }
    }
    return object;
}

bool FbxReaderV7Engine::ParseMarker(FbxObject& pMarker) {
    FbxFieldContainer& c = Active();
    auto* marker = FbxCast<FbxMarker>(&pMarker);
    FbxProperty colorProperty = pMarker.FindProperty("Color");
    FbxDouble3 current = colorProperty.IsValid() ? colorProperty.Get<FbxDouble3>() : FbxDouble3(0, 0, 0);
    double color[3] = {current[0], current[1], current[2]};
    if (c.FindField("Properties")) {
        if (c.EnterBlock()) {
            if (marker) {
                marker->Look.Set(static_cast<FbxMarker::ELook>(c.ReadIntField("Look", marker->Look.Get())));
                marker->Size.Set(c.ReadDoubleField("Size", marker->Size.Get()));
            }
            c.ReadDouble3Field("Color", color, color);
            if (marker) {
                const FbxDouble3 pivot = marker->IKPivot.Get();
                double values[3] = {pivot[0], pivot[1], pivot[2]};
                c.ReadDouble3Field("IKPivot", values, values);
                marker->IKPivot.Set(FbxDouble3(values[0], values[1], values[2]));
                marker->ShowLabel.Set(c.ReadIntField("ShowLabel", marker->ShowLabel.Get() ? 1 : 0) != 0);
            }
            c.ExitBlock();
        }
        c.CloseField();
    } else {
        while (c.FindField("Channel")) {
            if (!(FbxObject::StripPrefix(c.TakeString()) == "Color")) {
                c.CloseField();
                continue;
            }
            if (c.EnterBlock()) {
                const char* axes[3] = {"X", "Y", "Z"};
                for (int i = 0; i < 3; ++i) {
                    if (!c.FindField(axes[i])) continue;
                    if (c.EnterBlock()) {
                        color[i] = c.ReadDoubleField("Default", color[i]);
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
            break;
        }
        c.RewindBlock();
    }
    if (colorProperty.IsValid()) colorProperty.Set(FbxDouble3(color[0], color[1], color[2]));
    if (marker && marker->GetMarkerType() == FbxMarker::eEffectorIK) {
        marker->SetDefaultIKReachTranslation(c.ReadDoubleField("IKReachTranslation", 0));
        marker->SetDefaultIKReachRotation(c.ReadDoubleField("IKReachRotation", 0));
        marker->SetDefaultIKPull(c.ReadDoubleField("IKPull", 0));
        marker->SetDefaultIKPullHips(c.ReadDoubleField("IKPullHips", 0));
        const std::pair<const char*, const FbxDataType*> ikProperties[] = {
            {"IK Reach Translation", &FbxIKReachTranslationDT},
            {"IK Reach Rotation", &FbxIKReachRotationDT},
            {"IK Pull", &FbxDoubleDT},
            {"IK Pull Hips", &FbxDoubleDT},
        };
        for (const auto& [name, type] : ikProperties) {
            if (pMarker.FindProperty(name).IsValid()) continue;
            FbxProperty created = FbxProperty::Create(&pMarker, *type, name, "");
            if (created.IsValid()) created.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
        }
    }
    return true;
}

bool FbxReaderV7Engine::ParseCamera(FbxObject& pCamera) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("Version", 0);
    const std::pair<const char*, const char*> vectors[] = {
        {"Position", "Position"}, {"Up", "UpVector"}, {"LookAt", "InterestPosition"}};
    for (const auto& [field, property] : vectors) {
        if (!c.FindField(field)) continue;
        double values[3];
        c.TakeDouble3(values);
        SetDouble3(pCamera, property, values);
        c.CloseField();
    }
    FbxProperty showInfo = pCamera.FindProperty("ShowInfoOnMoving");
    if (showInfo.IsValid()) showInfo.Set(c.ReadBoolField("ShowInfoOnMoving", true));
    FbxProperty showAudio = pCamera.FindProperty("ShowAudio");
    if (showAudio.IsValid()) showAudio.Set(c.ReadBoolField("ShowAudio", false));
    const double green[3] = {0, 1, 0};
    double audioColor[3];
    c.ReadDouble3Field("AudioColor", audioColor, green);
    SetDouble3(pCamera, "AudioColor", audioColor);
    SetDouble(pCamera, "OrthoZoom", c.ReadDoubleField("CameraOrthoZoom", 1.0));
    return true;
}

bool FbxReaderV7Engine::ParseCameraSwitcherIndices(FbxObject& pSwitcher) {
    FbxFieldContainer& c = Active();
    auto* switcher = FbxCast<FbxCameraSwitcher>(&pSwitcher);
    if (switcher)
        ReadCameraSwitcherIndices(c, *switcher);
    else
        c.ReadIntField("CameraId", 0);
    return true;
}

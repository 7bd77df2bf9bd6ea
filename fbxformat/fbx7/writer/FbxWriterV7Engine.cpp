#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxStatus.h"
#include "kit/scene/FbxCachedEffect.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraStereo.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxLODGroup.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxOpticalReference.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

using Flags = FbxPropertyFlags;

// The member digit of a lock or mute set: "1".."9", "a".."e"; all four
// members are the letter alone.
void AppendMemberSet(std::string& pText, char pLetter, uint32_t pSet) {
    if (pSet == 0) return;
    pText += pLetter;
    if (pSet == 15) return;
    pText += pSet < 10 ? char('0' + pSet) : char('a' + pSet - 10);
}

std::string FlagText(const FbxProperty& pProperty) {
    const uint32_t flags = static_cast<uint32_t>(pProperty.GetFlags());
    std::string text;
    if (flags & Flags::eAnimatable) text += 'A';
    if (flags & Flags::eUserDefined) text += 'U';
    if (flags & Flags::eAnimated) text += '+';
    if (flags & Flags::eHidden) text += 'H';
    AppendMemberSet(text, 'L', (flags & Flags::eLockedAll) >> 7);
    AppendMemberSet(text, 'M', (flags & Flags::eMutedAll) >> 11);
    return text;
}

}  // namespace

FbxWriterV7Engine::FbxWriterV7Engine(FbxFieldContainer& pContainer, FbxStatus& pStatus)
    : mContainer(pContainer), mStatus(pStatus) {}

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

int64_t FbxWriterV7Engine::IdOf(const FbxObject* pObject) {
    auto [at, added] = mIds.emplace(pObject, mNextId);
    if (added) ++mNextId;
    return at->second;
}

// Depth first with a stack of its own: a deep node chain must not use up
// the thread's stack. Children keep their order, which the reader rebuilds
// from the order of the links.
void FbxWriterV7Engine::CollectNodes(FbxNode& pRoot, int64_t pRootId) {
    struct Pending {
        FbxNode* mNode;
        int64_t mParentId;
    };
    std::vector<Pending> pending;
    auto pushChildren = [&](FbxNode& pNode, int64_t pId) {
        for (int i = pNode.GetChildCount() - 1; i >= 0; --i) {
            FbxNode* child = pNode.GetChild(i);
            // A node kept out of files takes its branch with it: its
            // children would have no parent in the file.
            if (child && child->GetObjectFlags(FbxObject::eSavable)) pending.push_back({child, pId});
        }
    };
    pushChildren(pRoot, pRootId);
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        FbxNode* child = at.mNode;
        const int64_t id = IdOf(child);
        mNodes.push_back(child);
        mLinks.push_back({id, at.mParentId});
        for (int k = 0; k < child->GetNodeAttributeCount(); ++k) {
            FbxNodeAttribute* attribute = child->GetNodeAttributeByIndex(k);
            // An attribute kind no reader makes back would come back as
            // something else: it stays out.
            if (!attribute || !AttributeSubClass(*attribute) || !attribute->GetObjectFlags(FbxObject::eSavable))
                continue;
            const bool first = mIds.find(attribute) == mIds.end();
            const int64_t attributeId = IdOf(attribute);
            if (first) mAttributes.push_back(attribute);
            mLinks.push_back({attributeId, id});
        }
        pushChildren(*child, id);
    }
}

bool FbxWriterV7Engine::WriteScene(FbxScene& pScene) {
    mIds.clear();
    mNodes.clear();
    mAttributes.clear();
    mLinks.clear();
    if (FbxNode* root = pScene.GetRootNode()) {
        mIds.emplace(root, 0);
        CollectNodes(*root, 0);
    }
    WriteGlobalSettings(pScene);
    WriteDefinitions();
    WriteObjects();
    WriteConnections();
    return !mStatus.Error();
}

void FbxWriterV7Engine::WriteGlobalSettings(FbxScene& pScene) {
    FbxFieldContainer& c = mContainer;
    c.StartField("GlobalSettings");
    c.StartBlock();
    c.WriteIntField("Version", 1000);
    WriteProperties(pScene.GetGlobalSettings());
    c.FinishBlock();
    c.FinishField();
}

void FbxWriterV7Engine::WriteDefinitions() {
    FbxFieldContainer& c = mContainer;
    c.WriteComment("Object definitions");
    c.StartField("Definitions");
    c.StartBlock();
    c.WriteIntField("Version", 100);
    c.WriteIntField("Count", static_cast<int>(mNodes.size() + mAttributes.size()));
    for (const auto& [type, count] : {std::pair<const char*, size_t>{"Model", mNodes.size()},
                                      {"NodeAttribute", mAttributes.size()}}) {
        if (count == 0) continue;
        c.StartField("ObjectType");
        c.PutString(type);
        c.StartBlock();
        c.WriteIntField("Count", static_cast<int>(count));
        c.FinishBlock();
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
}

void FbxWriterV7Engine::WriteObjects() {
    FbxFieldContainer& c = mContainer;
    c.WriteComment("Object properties");
    c.StartField("Objects");
    c.StartBlock();
    for (FbxNodeAttribute* attribute : mAttributes) {
        c.StartField("NodeAttribute");
        c.PutLong(IdOf(attribute));
        c.PutString((std::string("NodeAttribute::") + attribute->GetName()).c_str());
        c.PutString(AttributeSubClass(*attribute));
        c.StartBlock();
        WriteProperties(*attribute);
        c.WriteStringField("TypeFlags", AttributeSubClass(*attribute));
        c.FinishBlock();
        c.FinishField();
    }
    for (FbxNode* node : mNodes) {
        FbxNodeAttribute* attribute = node->GetNodeAttribute();
        const char* subClass = attribute ? AttributeSubClass(*attribute) : nullptr;
        c.StartField("Model");
        c.PutLong(IdOf(node));
        c.PutString((std::string("Model::") + node->GetName()).c_str());
        c.PutString(subClass ? subClass : "Null");
        c.StartBlock();
        c.WriteIntField("Version", 232);
        WriteProperties(*node);
        c.FinishBlock();
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
}

void FbxWriterV7Engine::WriteConnections() {
    FbxFieldContainer& c = mContainer;
    c.WriteComment("Object connections");
    c.StartField("Connections");
    c.StartBlock();
    for (const Link& link : mLinks) {
        c.StartField("C");
        c.PutString("OO");
        c.PutLong(link.mSource);
        c.PutLong(link.mDestination);
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
}

// Only what the object holds of its own goes out: a value still shared with
// the class is what the reader's new object has already.
void FbxWriterV7Engine::WriteProperties(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    c.StartField("Properties70");
    c.StartBlock();
    for (FbxProperty property = pObject.GetFirstProperty(); property.IsValid();
         property = pObject.GetNextProperty(property)) {
        if (property.GetFlag(Flags::eNotSavable)) continue;
        const bool user = property.GetFlag(Flags::eUserDefined);
        const bool own = property.HasOwnValue();
        const bool flagsChanged = property.ModifiedFlag(Flags::eAnimatable) || property.ModifiedFlag(Flags::eHidden) ||
                                  property.ModifiedFlag(Flags::eLockedAll) || property.ModifiedFlag(Flags::eMutedAll) ||
                                  property.ModifiedFlag(Flags::eAnimated);
        if (user || own || flagsChanged) WriteProperty(property);
    }
    c.FinishBlock();
    c.FinishField();
}

void FbxWriterV7Engine::WriteProperty(const FbxProperty& pProperty) {
    FbxFieldContainer& c = mContainer;
    const FbxDataType type = pProperty.GetPropertyDataType();
    const EFbxType code = type.ToEnum();
    if (code == eFbxUndefined || code == eFbxReference || code == eFbxBlob) return;
    const bool user = pProperty.GetFlag(Flags::eUserDefined);
    c.StartField("P");
    c.PutString(pProperty.GetHierarchicalName().Buffer());
    c.PutString(type.GetName());
    c.PutString("");
    c.PutString(FlagText(pProperty).c_str());
    // Limits go out wherever the reader takes them back: user properties.
    const bool limits = user && (pProperty.HasLowerLimit() || pProperty.HasUpperLimit());
    auto putLimits = [&](auto pPut) {
        if (!limits) return;
        pPut(pProperty.GetLowerLimit());
        pPut(pProperty.GetUpperLimit());
    };
    switch (code) {
        case eFbxChar: {
            int8_t value = 0;
            pProperty.Get(&value, code);
            c.PutByte(value);
            putLimits([&](double v) { c.PutByte(static_cast<int8_t>(v)); });
            break;
        }
        case eFbxUChar: {
            uint8_t value = 0;
            pProperty.Get(&value, code);
            c.PutUByte(value);
            putLimits([&](double v) { c.PutUByte(static_cast<uint8_t>(v)); });
            break;
        }
        case eFbxShort: {
            int16_t value = 0;
            pProperty.Get(&value, code);
            c.PutShort(value);
            putLimits([&](double v) { c.PutShort(static_cast<int16_t>(v)); });
            break;
        }
        case eFbxUShort: {
            uint16_t value = 0;
            pProperty.Get(&value, code);
            c.PutUShort(value);
            putLimits([&](double v) { c.PutUShort(static_cast<uint16_t>(v)); });
            break;
        }
        case eFbxUInt: {
            unsigned value = 0;
            pProperty.Get(&value, code);
            c.PutUInt(value);
            putLimits([&](double v) { c.PutUInt(static_cast<unsigned>(v)); });
            break;
        }
        case eFbxLongLong: {
            int64_t value = 0;
            pProperty.Get(&value, code);
            c.PutLong(value);
            break;
        }
        case eFbxULongLong: {
            uint64_t value = 0;
            pProperty.Get(&value, code);
            c.PutULong(value);
            putLimits([&](double v) { c.PutULong(static_cast<uint64_t>(v)); });
            break;
        }
        case eFbxHalfFloat:
        case eFbxFloat: {
            float value = 0;
            pProperty.Get(&value, eFbxFloat);
            c.PutFloat(value);
            putLimits([&](double v) { c.PutDouble(v); });
            break;
        }
        case eFbxBool: {
            bool value = false;
            pProperty.Get(&value, code);
            c.PutBool(value);
            putLimits([&](double v) { c.PutDouble(v); });
            break;
        }
        case eFbxInt: {
            int value = 0;
            pProperty.Get(&value, code);
            c.PutInt(value);
            putLimits([&](double v) { c.PutInt(static_cast<int>(v)); });
            break;
        }
        case eFbxDouble: {
            double value = 0;
            pProperty.Get(&value, code);
            c.PutDouble(value);
            putLimits([&](double v) { c.PutDouble(v); });
            break;
        }
        case eFbxDouble2:
        case eFbxDouble3:
        case eFbxDouble4:
        case eFbxDouble4x4: {
            double values[16] = {};
            pProperty.Get(static_cast<void*>(values), code);
            c.PutDoubles(values, FbxDoubleCountOf(code));
            break;
        }
        case eFbxEnum:
        case eFbxEnumM: {
            int index = 0;
            pProperty.Get(&index, eFbxInt);
            c.PutInt(index);
            if (user && pProperty.GetEnumCount() > 0) {
                std::string items;
                for (int i = 0; i < pProperty.GetEnumCount(); ++i) {
                    if (i) items += '~';
                    items += pProperty.GetEnumValue(i);
                }
                c.PutString(items.c_str());
            }
            break;
        }
        case eFbxString: {
            FbxString value;
            pProperty.Get(&value, code);
            c.PutString(value.Buffer());
            break;
        }
        case eFbxTime: {
            FbxTime value;
            pProperty.Get(&value, code);
            c.PutTime(value);
            break;
        }
        default:
            break;
    }
    c.FinishField();
}

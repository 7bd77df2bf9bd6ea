// Property blocks ("Properties60", or "Properties70" with a label in each
// entry) and the class templates of the "Definitions" section.

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/common/FbxPropertyValueWriting.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

namespace {

using Flags = FbxPropertyFlags;

bool SameIgnoringCase(const char* pA, const char* pB) {
    for (; *pA && *pB; ++pA, ++pB)
        if (std::tolower(static_cast<unsigned char>(*pA)) != std::tolower(static_cast<unsigned char>(*pB)))
            return false;
    return *pA == *pB;
}

// The kinds whose entries carry limits when the property is animatable and
// user-defined.
bool CarriesLimits(EFbxType pType) {
    switch (pType) {
        case eFbxChar:
        case eFbxUChar:
        case eFbxShort:
        case eFbxUShort:
        case eFbxUInt:
        case eFbxLongLong:
        case eFbxULongLong:
        case eFbxHalfFloat:
        case eFbxInt:
        case eFbxDouble:
            return true;
        default:
            return false;
    }
}

double ValueAsDouble(const FbxProperty& pProperty) {
    double value = 0;
    pProperty.Get(&value, eFbxDouble);
    return value;
}

}  // namespace

void FbxWriterV6Engine::EmitBinaryData(const void* pData, int pSize) {
    FbxPutBinaryData(mContainer, pData, pSize, true);
}

void FbxWriterV6Engine::EmitPropertiesBlock(const FbxProperty& pProperty, bool pNodeAttribute) {
    if (!pProperty.IsValid() || pProperty.GetFlag(Flags::eNotSavable)) return;
    FbxFieldContainer& c = mContainer;
    const FbxDataType type = pProperty.GetPropertyDataType();
    const EFbxType code = type.ToEnum();
    const uint32_t flags = static_cast<uint32_t>(pProperty.GetFlags());
    const bool animatable = (flags & Flags::eAnimatable) != 0;
    const bool user = (flags & Flags::eUserDefined) != 0;

    std::string flagText;
    if (animatable) {
        flagText += 'A';
        if (flags & Flags::eAnimated) flagText += '+';
    }
    if (user) flagText += 'U';
    if (flags & Flags::eHidden) flagText += 'H';
    if (pNodeAttribute) flagText += 'N';

    const char* typeText = animatable ? type.GetName() : type.GetNameForIO();
    c.StartField("Property");
    c.PutString(pProperty.GetHierarchicalName().Buffer());
    c.PutString(typeText);
    if (mSettings.mProperties70) c.PutString(SameIgnoringCase(type.GetName(), typeText) ? "" : type.GetName());
    c.PutString(flagText.c_str());
    FbxPutPropertyValue(c, pProperty);
    if (animatable && user && CarriesLimits(code)) {
        // The entry has room for limits only as a pair: a property without
        // any goes out with its value as both, and keeps having none.
        const bool hasLower = pProperty.HasLowerLimit() && !std::isinf(pProperty.GetLowerLimit());
        const bool hasUpper = pProperty.HasUpperLimit() && !std::isinf(pProperty.GetUpperLimit());
        constexpr double kOpen = std::numeric_limits<double>::max();
        const double value = ValueAsDouble(pProperty);
        double lower = value, upper = value;
        if (hasLower || hasUpper) {
            lower = hasLower ? pProperty.GetLowerLimit() : -kOpen;
            upper = hasUpper ? pProperty.GetUpperLimit() : kOpen;
        }
        FbxPutPropertyLimit(c, code, lower);
        FbxPutPropertyLimit(c, code, upper);
    }
    if (user && (code == eFbxEnum || code == eFbxEnumM)) FbxPutEnumItems(c, pProperty);
    c.FinishField();
}

bool FbxWriterV6Engine::EmitObjectProperties(FbxObject& pObject) {
    Step(pObject);
    return EmitPropertyBlock(pObject);
}

bool FbxWriterV6Engine::EmitPropertyBlock(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    // An instance written with "ReferenceTo" starts as its referenced
    // object: only what differs from it is its own. One written whole
    // carries everything.
    const FbxObject* referenced = pObject.GetReferencedObject();
    if (referenced && !mReferenceNames.Find(referenced)) referenced = nullptr;
    FbxNodeAttribute* attribute = nullptr;
    if (auto* node = FbxCast<FbxNode>(&pObject)) {
        attribute = node->RootProperty.GetSrcObject<FbxNodeAttribute>(0);
        if (attribute && (static_cast<FbxObject*>(attribute) == &pObject || IsSeparateGeometry(*attribute)))
            attribute = nullptr;
    }
    c.StartField(mSettings.mProperties70 ? "Properties70" : "Properties60");
    c.StartBlock();
    auto walk = [&](FbxObject& pOwner, bool pNodeAttribute) {
        for (FbxProperty property = pOwner.RootProperty.FirstInTree(); property.IsValid();
             property = property.NextInTree()) {
            if (referenced) {
                const FbxProperty same =
                    referenced->RootProperty.FindDescendantByPath(property.GetHierarchicalName().Buffer(), true, "|");
                // Properties without a value of their own (compounds,
                // references) are their referenced object's.
                const EFbxType code = property.GetPropertyDataType().ToEnum();
                if (same.IsValid() && (code == eFbxUndefined || code == eFbxReference || property.HasSameValueAs(same)))
                    continue;
            }
            if (SkipInheritedValues() && property.IsValueInherited()) continue;
            EmitPropertiesBlock(property, pNodeAttribute);
        }
    };
    walk(pObject, false);
    if (attribute) walk(*attribute, true);
    c.FinishBlock();
    c.FinishField();
    return true;
}

void FbxWriterV6Engine::EmitPropertyTemplate(const FbxClassId& pClass, FbxWriterV6TypeList::Entry* pEntry) {
    if (!mManager || !pClass.IsValid()) return;
    auto one = [&](const FbxClassId& pOne) {
        const FbxProperty root = mManager->GetClassRootProperty(pOne);
        if (!root.IsValid()) return;
        const FbxProperty first = root.FirstInTree();
        if (!first.IsValid() || first.GetFlag(Flags::eNotSavable)) return;
        const bool attribute = pOne.Is(FbxNodeAttribute::ClassId);
        FbxFieldContainer& c = mContainer;
        c.StartField("PropertyTemplate");
        c.PutString(pOne.ClassName());
        c.StartBlock();
        c.StartField(mSettings.mProperties70 ? "Properties70" : "Properties60");
        c.StartBlock();
        for (FbxProperty property = first; property.IsValid(); property = property.NextInTree())
            EmitPropertiesBlock(property, attribute);
        c.FinishBlock();
        c.FinishField();
        c.FinishBlock();
        c.FinishField();
    };
    one(pClass);
    if (!pClass.Is(FbxNode::ClassId) || !mDocument || (pEntry && pEntry->mAttributeTemplatesDone)) return;
    if (pEntry) pEntry->mAttributeTemplatesDone = true;
    // The attributes inside "Model" blocks have no type of their own in the
    // definitions: their templates stand with the node's.
    std::unordered_set<const FbxClassIdInfo*> done;
    const int count = mDocument->GetMemberCount();
    for (int i = 0; i < count; ++i) {
        const auto* attribute = FbxCast<FbxNodeAttribute>(mDocument->GetMember(i));
        if (!attribute || IsWrittenAsOwnObject(*attribute)) continue;
        const FbxClassId tag = attribute->GetClassTag();
        if (done.insert(tag.GetInfo()).second) one(tag);
    }
}

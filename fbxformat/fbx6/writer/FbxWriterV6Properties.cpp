// Property blocks ("Properties60", or "Properties70" with a label in each
// entry) and the class templates of the "Definitions" section.

#include <unordered_set>

#include "fbxformat/common/FbxPropertyValueWriting.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

namespace {

using Flags = FbxPropertyFlags;

const char* PropertyBlockName(bool pProperties70) { return pProperties70 ? "Properties70" : "Properties60"; }

}  // namespace

void FbxWriterV6Engine::EmitBinaryData(const void* pData, int pSize) {
    FbxPutBinaryData(mContainer, pData, pSize, true);
}

void FbxWriterV6Engine::EmitPropertiesBlock(const FbxProperty& pProperty, bool pNodeAttribute) {
    FbxPutPropertyRecord(mContainer, pProperty, Fbx6PropertyRecord(mSettings.mProperties70), pNodeAttribute);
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
    const FbxFieldWriteScope field(c, PropertyBlockName(mSettings.mProperties70));
    const FbxBlockWriteScope block(c);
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
    return true;
}

void FbxWriterV6Engine::EmitPropertyTemplate(const FbxClassId& pClass, FbxWriterV6TypeList::Entry* pEntry) {
    if (!mManager || !pClass.IsValid()) return;
    auto one = [&](const FbxClassId& pOne) {
        const bool attribute = pOne.Is(FbxNodeAttribute::ClassId);
        FbxPutPropertyTemplate(mContainer, mManager->GetClassRootProperty(pOne), pOne.ClassName(), PropertyBlockName(mSettings.mProperties70),
                               [&](const FbxProperty& pProperty) { EmitPropertiesBlock(pProperty, attribute); });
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

// "P" records, an object's "Properties70" block and the class templates of
// the "Definitions" section.

#include <optional>
#include <string>

#include "fbxformat/common/FbxPropertyValueWriting.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxPropertyStore.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/io/FbxProgress.h"

namespace {

using Flags = FbxPropertyFlags;

constexpr uint32_t kLockMuteBits = 0x7f80;

// Flags set on the property itself (rather than taken from its class)
// that put it in the record whatever its value.
constexpr uint32_t kModifiedFlagsWritten = Flags::eAnimatable | Flags::eHidden | Flags::eLockedAll |
                                           Flags::eMutedAll | Flags::eAnimated;

// Compounds and references hold no value of their own.
bool HasValue(const FbxProperty& pProperty) {
    const EFbxType code = pProperty.GetPropertyDataType().ToEnum();
    return code != eFbxUndefined && code != eFbxReference;
}

}  // namespace

void FbxWriterV7Engine::EmitBinaryData(const void* pData, int pSize) {
    FbxPutBinaryData(mContainer, pData, pSize, false);
}

void FbxWriterV7Engine::EmitPropertyRecord(const FbxProperty& pProperty) {
    FbxPutPropertyRecord(mContainer, pProperty, kFbx7PropertyRecord);
}

bool FbxWriterV7Engine::PropertyGoesOut(const FbxObject* pReferenced, const FbxProperty& pProperty,
                                        const FbxProperty::State& pState, const FbxProperty& pTemplateRoot) const {
    const uint32_t flags = static_cast<uint32_t>(pState.mFlags);
    if (flags & Flags::eNotSavable) return false;
    if ((flags & kLockMuteBits) || (pState.mModifiedFlags & kModifiedFlagsWritten)) return true;
    if (pReferenced) {
        // An instance starts as its referenced object: only what differs
        // from the same property there (same place in the tree) is its own.
        const FbxProperty same = pReferenced->RootProperty.FindDescendantByPath(
            pProperty.GetHierarchicalName().Buffer(), true, "|");
        if (!same.IsValid() || same.GetPropertyDataType().ToEnum() != pProperty.GetPropertyDataType().ToEnum() ||
            same.GetFlags() != pProperty.GetFlags())
            return true;
        return HasValue(pProperty) && !pProperty.HasSameValueAs(same);
    }
    if (!pTemplateRoot.IsValid()) return true;
    if (pState.mValueInherited) return false;
    // A value equal to the template's is what the reader gives the new object.
    const FbxProperty inTemplate =
        pTemplateRoot.FindDescendantByPath(pProperty.GetHierarchicalName().Buffer(), true, "|");
    if (!inTemplate.IsValid() || (flags & Flags::eUserDefined)) return true;
    if (inTemplate.GetPropertyDataType().ToEnum() != pProperty.GetPropertyDataType().ToEnum()) return true;
    return HasValue(pProperty) && !pProperty.HasSameValueAs(inTemplate);
}

void FbxWriterV7Engine::CollectTreeOrder(const FbxPropertyStore& pStore) {
    // The order NextInTree steps in: each child list (in index order) in
    // turn, every node followed by its own subtree.
    mTreeOrder.clear();
    mTreeFrames.clear();
    mTreeFrames.push_back({&pStore.Children(0), 0});
    while (!mTreeFrames.empty()) {
        TreeFrame& frame = mTreeFrames.back();
        if (frame.mNext == frame.mChildren->GetCount()) {
            mTreeFrames.pop_back();
            continue;
        }
        const int index = (*frame.mChildren)[frame.mNext++];
        mTreeOrder.push_back(index);
        const FbxArray<int>& children = pStore.Children(index);
        if (!children.IsEmpty()) mTreeFrames.push_back({&children, 0});
    }
}

std::vector<int8_t>* FbxWriterV7Engine::SharedDecisions(const FbxPropertyStore* pClassRoot, bool pWithTemplate) {
    if (!pClassRoot) return nullptr;
    const SharedKey key{pClassRoot, pWithTemplate};
    if (mLastShared && mLastSharedKey == key) return mLastShared;
    mLastSharedKey = key;
    mLastShared = &mSharedDecisions[key];
    return mLastShared;
}

bool FbxWriterV7Engine::EmitObjectProperties(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (!pObject.RootProperty.IsValid()) return true;
    const FbxPropertyStore& store = *pObject.RootProperty.Store();
    // Readers give every new object of a class the template written for
    // it, whatever record type the object stands under.
    const FbxProperty templateRoot =
        TemplateWritten(pObject.GetClassTag()) ? pObject.GetClassRootProperty() : FbxProperty();
    const FbxObject* referenced = pObject.GetReferencedObject();
    if (referenced && !mReferenceNames.Find(referenced)) referenced = nullptr;
    // A property the object still shares with its class reads as the
    // class's own (same node, same template): whether it goes out is asked
    // once per class. An instance compares with its referenced object.
    std::vector<int8_t>* shared = referenced ? nullptr : SharedDecisions(store.ClassRoot(), templateRoot.IsValid());
    CollectTreeOrder(store);
    // The block starts before the first property that goes out.
    std::optional<FbxFieldWriteScope> field;
    std::optional<FbxBlockWriteScope> block;
    FbxProperty::State state;
    for (const int index : mTreeOrder) {
        const FbxProperty property(const_cast<FbxPropertyStore*>(&store), index);
        int8_t* known = nullptr;
        if (shared && store.IsShared(index)) {
            if (shared->size() <= static_cast<size_t>(index)) shared->resize(static_cast<size_t>(index) + 1, -1);
            known = &(*shared)[static_cast<size_t>(index)];
        }
        bool goesOut;
        if (known && *known >= 0) {
            goesOut = *known != 0;
        } else {
            goesOut = property.GetState(state) && PropertyGoesOut(referenced, property, state, templateRoot);
            if (known) *known = goesOut ? 1 : 0;
        }
        if (!goesOut) continue;
        if (!field) {
            field.emplace(c, "Properties70");
            block.emplace(c);
        }
        EmitPropertyRecord(property);
    }
    return true;
}

bool FbxWriterV7Engine::EmitObjectPropertiesWithProgress(FbxObject& pObject) {
    Step(pObject);
    return EmitObjectProperties(pObject);
}

void FbxWriterV7Engine::Step(const FbxObject& pObject) {
    FbxProgressTracker* progress = mSettings.mProgress;
    if (mHoldProgress || !progress || progress->IsCanceled()) return;
    progress->Advance(1.0f, pObject.GetName());
    if (progress->IsCanceled()) mCancelled = true;
}

void FbxWriterV7Engine::EmitPropertyTemplate(const FbxClassId& pClass) {
    if (!mManager) return;
    const bool written = FbxPutPropertyTemplate(mContainer, mManager->GetClassRootProperty(pClass), pClass.ClassName(),
                                                "Properties70",
                                                [this](const FbxProperty& pProperty) { EmitPropertyRecord(pProperty); });
    if (written) mTemplatesWritten.insert(pClass.GetInfo());
}

/*
 * Keeps one template object per class and copies its values and flags onto objects of that class.
 * Insert takes over the template it is given, Find looks it up by class, and ApplyTemplate fills
 * in what the object has not set itself. A listener on each stored template removes its entry when
 * the template is destroyed elsewhere, so the map holds no dangling pointer. DestroyTemplates
 * takes those listeners off before it destroys the templates.
 */
#include "fbxformat/fbx6/reader/FbxTemplateObjectMap.h"

#include "kit/core/FbxObject.h"

namespace {

// The flag bits a template passes on (every flag the kit defines).
constexpr int kFlagBits = 23;

bool HasModifiedFlags(const FbxProperty& pProperty) {
    for (int bit = 0; bit < kFlagBits; ++bit)
        if (pProperty.ModifiedFlag(static_cast<FbxPropertyFlags::EFlags>(1u << bit))) return true;
    return false;
}

// The object's property where the template's property stands: the root for
// the template's root, else by hierarchical name.
FbxProperty Counterpart(const FbxObject& pObject, const FbxProperty& pTemplateProperty) {
    if (pTemplateProperty.IsRoot()) return pObject.RootProperty;
    return pObject.RootProperty.FindDescendantByPath(pTemplateProperty.GetHierarchicalName(), true, "|");
}

}  // namespace

bool FbxTemplateObjectMap::Insert(const FbxClassId& pClassId, FbxObject* pTemplate) {
    if (!pClassId.IsValid()) {
        // Ownership passes to the map even when the insert is refused, so the caller must not use
        // the template after a false result.
        if (pTemplate) pTemplate->Destroy();
        return false;
    }
    if (!pTemplate) return false;
    const auto [where, inserted] = mTemplates.emplace(pClassId.GetInfo(), pTemplate);
    // The first template of a class stays; a second one would only leak.
    if (!inserted) {
        // Inserting the stored template again must not destroy it, as the entry still points to
        // it.
        if (where->second != pTemplate) pTemplate->Destroy();
        return true;
    }
    pTemplate->AddListener(FbxObject::eDestroyingEvent, &FbxTemplateObjectMap::OnTemplateDestroying, this);
    return true;
}

FbxObject* FbxTemplateObjectMap::Find(const FbxClassId& pClassId) const {
    const auto found = mTemplates.find(pClassId.GetInfo());
    return found == mTemplates.end() ? nullptr : found->second;
}

bool FbxTemplateObjectMap::ApplyTemplate(FbxObject* pObject) const {
    if (!pObject || !pObject->GetClassTag().IsValid()) return false;
    const FbxObject* templateObject = Find(pObject->GetClassTag());
    if (!templateObject) return false;

    pObject->RootProperty.BeginPropertyBatch();
    for (FbxProperty t = templateObject->RootProperty.FirstInTree(); t.IsValid(); t = t.NextInTree()) {
        const bool ownValue = t.HasOwnValue();
        const bool modifiedFlags = HasModifiedFlags(t);
        if (!ownValue && !modifiedFlags) continue;
        FbxProperty p = Counterpart(*pObject, t);
        if (p.IsValid()) {
            // The object's own value wins; the template only fills a property that has none.
            if (!p.HasOwnValue() && ownValue) p.AssignValueFrom(t);
            if (modifiedFlags) {
                for (int bit = 0; bit < kFlagBits; ++bit) {
                    const auto flag = static_cast<FbxPropertyFlags::EFlags>(1u << bit);
                    // Flags are settled one by one: a flag the object has modified stays, even if
                    // the template sets it differently.
                    if (t.ModifiedFlag(flag) && !p.ModifiedFlag(flag)) p.ModifyFlag(flag, t.GetFlag(flag));
                }
            }
            continue;
        }
        // A property the object lacks is created under the counterpart of its parent; if that is
        // missing too, the property is skipped.
        const FbxProperty parent = Counterpart(*pObject, t.GetParent());
        if (!parent.IsValid()) continue;
        p = FbxProperty::CreateFrom(parent, t);
        if (!p.IsValid()) continue;
        p.AssignValueFrom(t);
    }
    pObject->RootProperty.EndPropertyBatch();
    return true;
}

void FbxTemplateObjectMap::DestroyTemplates() {
    // The entries are moved out first, so the member map is already empty while the templates are
    // being destroyed.
    auto templates = std::move(mTemplates);
    mTemplates.clear();
    for (auto& [classInfo, templateObject] : templates) {
        templateObject->RemoveListener(FbxObject::eDestroyingEvent, &FbxTemplateObjectMap::OnTemplateDestroying, this);
        templateObject->Destroy();
    }
}

void FbxTemplateObjectMap::OnTemplateDestroying(void* pMap, int, const void* pObject) {
    auto& templates = static_cast<FbxTemplateObjectMap*>(pMap)->mTemplates;
    for (auto it = templates.begin(); it != templates.end(); ++it)
        if (it->second == pObject) {
            // The erase invalidates the iterator, so the function must return here.
            templates.erase(it);
            return;
        }
}

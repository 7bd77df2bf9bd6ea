#include "fbxformat/common/FbxTemplateObjectMap.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "kit/core/FbxObject.h"

namespace {

// The flag bits a template passes on (every flag the kit defines).
constexpr int kFlagBits = 23;

uint32_t ModifiedFlags(const FbxProperty& pProperty) {
    uint32_t modified = 0;
    for (int bit = 0; bit < kFlagBits; ++bit)
        if (pProperty.ModifiedFlag(static_cast<FbxPropertyFlags::EFlags>(1u << bit))) modified |= 1u << bit;
    return modified;
}

// The object's property where the template's property stands: the root for
// the template's root, else by hierarchical name.
FbxProperty Counterpart(const FbxObject& pObject, const FbxProperty& pTemplateProperty) {
    if (pTemplateProperty.IsRoot()) return pObject.RootProperty;
    return pObject.RootProperty.FindDescendantByPath(pTemplateProperty.GetHierarchicalName(), true, "|");
}

}  // namespace

// What a template passes on, in the order of its tree: the properties that
// carry an own value or modified flags, with the properties above them (to
// find the object's counterparts without building names).
struct FbxTemplateObjectMap::Plan {
    struct Step {
        int mTemplateIndex;
        int mParent;  // step of the parent property; -1 under the root
        FbxString mName;
        bool mActs;
        bool mOwnValue;
        uint32_t mModified;
        // A name in the path holds the separator of hierarchical names: the
        // counterpart is looked up by that name, as it always was.
        bool mByPath;
    };
    std::vector<Step> mSteps;
};

std::shared_ptr<const FbxTemplateObjectMap::Plan> FbxTemplateObjectMap::MakePlan(const FbxObject& pTemplate) {
    std::vector<Plan::Step> all;
    std::unordered_map<int, int> stepOf;  // template index -> position in all
    for (FbxProperty t = pTemplate.RootProperty.FirstInTree(); t.IsValid(); t = t.NextInTree()) {
        const FbxProperty parent = t.GetParent();
        const auto found = parent.IsRoot() ? stepOf.end() : stepOf.find(parent.Index());
        Plan::Step step{t.Index(), found == stepOf.end() ? -1 : found->second, FbxString(t.GetName()), false,
                        t.HasOwnValue(), ModifiedFlags(t), false};
        step.mActs = step.mOwnValue || step.mModified != 0;
        step.mByPath = std::strchr(step.mName.Buffer(), '|') != nullptr || (step.mParent >= 0 && all[step.mParent].mByPath);
        stepOf[t.Index()] = static_cast<int>(all.size());
        all.push_back(std::move(step));
    }
    // Only the steps that act and those above them are kept.
    std::vector<char> needed(all.size(), 0);
    for (size_t i = all.size(); i-- > 0;) {
        if (!all[i].mActs && !needed[i]) continue;
        needed[i] = 1;
        if (all[i].mParent >= 0) needed[size_t(all[i].mParent)] = 1;
    }
    auto plan = std::make_shared<Plan>();
    std::vector<int> kept(all.size(), -1);
    for (size_t i = 0; i < all.size(); ++i) {
        if (!needed[i]) continue;
        Plan::Step step = std::move(all[i]);
        if (step.mParent >= 0) step.mParent = kept[size_t(step.mParent)];
        kept[i] = static_cast<int>(plan->mSteps.size());
        plan->mSteps.push_back(std::move(step));
    }
    return plan;
}

bool FbxTemplateObjectMap::Insert(const FbxClassId& pClassId, FbxObject* pTemplate) {
    if (!pClassId.IsValid()) {
        if (pTemplate) pTemplate->Destroy();
        return false;
    }
    if (!pTemplate) return false;
    const auto [where, inserted] = mTemplates.emplace(pClassId.GetInfo(), Entry{pTemplate, nullptr});
    // The first template of a class stays; a second one would only leak.
    if (!inserted) {
        if (where->second.mTemplate != pTemplate) pTemplate->Destroy();
        return true;
    }
    pTemplate->AddListener(FbxObject::eDestroyingEvent, &FbxTemplateObjectMap::OnTemplateDestroying, this);
    return true;
}

FbxObject* FbxTemplateObjectMap::Find(const FbxClassId& pClassId) const {
    const auto found = mTemplates.find(pClassId.GetInfo());
    return found == mTemplates.end() ? nullptr : found->second.mTemplate;
}

bool FbxTemplateObjectMap::ApplyTemplate(FbxObject* pObject) const {
    if (!pObject || !pObject->GetClassTag().IsValid()) return false;
    const auto found = mTemplates.find(pObject->GetClassTag().GetInfo());
    if (found == mTemplates.end()) return false;
    const FbxObject* templateObject = found->second.mTemplate;
    if (!found->second.mPlan) found->second.mPlan = MakePlan(*templateObject);
    const Plan& plan = *found->second.mPlan;
    if (plan.mSteps.empty()) return true;

    FbxPropertyStore* templateStore = templateObject->RootProperty.Store();
    FbxPropertyStore* store = pObject->RootProperty.Store();
    // The object's counterpart of each step, or -1 where it has none.
    std::vector<int> counterparts(plan.mSteps.size(), -1);
    pObject->RootProperty.BeginPropertyBatch();
    for (size_t i = 0; i < plan.mSteps.size(); ++i) {
        const Plan::Step& step = plan.mSteps[i];
        const FbxProperty t(templateStore, step.mTemplateIndex);
        FbxProperty p, parent;
        if (step.mByPath) {
            p = Counterpart(*pObject, t);
            if (!p.IsValid()) parent = Counterpart(*pObject, t.GetParent());
        } else {
            const int parentIndex = step.mParent < 0 ? 0 : counterparts[size_t(step.mParent)];
            if (parentIndex >= 0) {
                parent = FbxProperty(store, parentIndex);
                // A property the object's class declares sits where the
                // template's does (both are objects of the class); any other
                // is looked up by name under its parent.
                const FbxPropertyNode* same = store->Node(step.mTemplateIndex);
                if (same && same->mDeclared && same->mParent == parentIndex && same->mName == step.mName)
                    p = FbxProperty(store, step.mTemplateIndex);
                else
                    p = parent.FindChild(step.mName.Buffer(), true);
            }
        }
        if (p.IsValid()) {
            counterparts[i] = p.Index();
            if (!step.mActs) continue;
            if (!p.HasOwnValue() && step.mOwnValue) p.AssignValueFrom(t);
            for (int bit = 0; step.mModified && bit < kFlagBits; ++bit) {
                const auto flag = static_cast<FbxPropertyFlags::EFlags>(1u << bit);
                if ((step.mModified & flag) && !p.ModifiedFlag(flag)) p.ModifyFlag(flag, t.GetFlag(flag));
            }
            continue;
        }
        if (!step.mActs || !parent.IsValid()) continue;
        p = FbxProperty::CreateFrom(parent, t);
        if (!p.IsValid()) continue;
        p.AssignValueFrom(t);
        counterparts[i] = p.Index();
    }
    pObject->RootProperty.EndPropertyBatch();
    return true;
}

void FbxTemplateObjectMap::DestroyTemplates() {
    auto templates = std::move(mTemplates);
    mTemplates.clear();
    for (auto& [classInfo, entry] : templates) {
        entry.mTemplate->RemoveListener(FbxObject::eDestroyingEvent, &FbxTemplateObjectMap::OnTemplateDestroying, this);
        entry.mTemplate->Destroy();
    }
}

void FbxTemplateObjectMap::OnTemplateDestroying(void* pMap, int, const void* pObject) {
    auto& templates = static_cast<FbxTemplateObjectMap*>(pMap)->mTemplates;
    for (auto it = templates.begin(); it != templates.end(); ++it)
        if (it->second.mTemplate == pObject) {
            templates.erase(it);
            return;
        }
}

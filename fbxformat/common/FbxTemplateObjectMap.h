// Property templates of a file's "Definitions": one template object per
// class, whose own values and modified flags every object of exactly that
// class starts from. The map owns the templates.
#pragma once

#include <map>
#include <memory>

#include "kit/core/FbxClassId.h"

class FbxObject;

class FbxTemplateObjectMap {
public:
    FbxTemplateObjectMap() = default;
    FbxTemplateObjectMap(const FbxTemplateObjectMap&) = delete;
    FbxTemplateObjectMap& operator=(const FbxTemplateObjectMap&) = delete;
    ~FbxTemplateObjectMap() { DestroyTemplates(); }

    // An invalid class destroys the object and answers false; a class that
    // already has a template keeps its first one (the new one is destroyed).
    bool Insert(const FbxClassId& pClassId, FbxObject* pTemplate);
    // Gives the object the template's own values and modified flags, and the
    // properties the template has and the object lacks. False without a
    // template for exactly the object's class. What a template passes on is
    // gathered at its first application: a template is not changed once
    // inserted.
    bool ApplyTemplate(FbxObject* pObject) const;
    FbxObject* Find(const FbxClassId& pClassId) const;
    void DestroyTemplates();
    int GetCount() const { return static_cast<int>(mTemplates.size()); }

private:
    // A template destroyed by someone else (its manager going first) leaves
    // the map.
    static void OnTemplateDestroying(void* pMap, int pEventId, const void* pObject);

    struct Plan;
    struct Entry {
        FbxObject* mTemplate;
        mutable std::shared_ptr<const Plan> mPlan;  // made at the first application
    };
    static std::shared_ptr<const Plan> MakePlan(const FbxObject& pTemplate);
    std::map<const FbxClassIdInfo*, Entry> mTemplates;
};

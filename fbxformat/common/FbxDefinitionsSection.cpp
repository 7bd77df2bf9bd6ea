/*
 * Reads and writes the section that announces a file's object types, with their counts and
 * property templates. One reading pass appends new type names to the caller's list and turns each
 * type's templates into objects kept in a map; another pass over the same section collects only
 * the counts. For writing, the section is opened first and a callback adds the types inside it,
 * each through FbxPutObjectType.
 */
#include "fbxformat/common/FbxDefinitionsSection.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "fbxformat/common/FbxReaderStatistics.h"
#include "fbxformat/common/FbxTemplateObjectMap.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"

namespace {

// Holds references for the length of one FbxReadDefinitions call; of its members, the map pointer
// may be null and the function empty.
struct TemplateReading {
    FbxFieldContainer& c;
    FbxManager& mManager;
    FbxTemplateObjectMap* mTemplates;
    const FbxDefinitionsDialect& mDialect;
    const std::function<bool(FbxObject&)>& mReadProperties;

    // The current "PropertyTemplate" field, whose class name comes first.
    void ReadTemplate() {
        const FbxString className = c.NextString();
        const FbxBlockReadScope block(c);
        if (!block) return;
        const FbxClassId classId = mManager.FindClassTag(className);
        // A class the manager does not know gives no object and its block is passed over.
        // Otherwise "Abc" makes an object named "Abc_TemplateObject".
        FbxObject* templateObject =
            classId.IsValid() ? mManager.CreateObjectByClassTag(classId, className + "_TemplateObject") : nullptr;
        if (!templateObject) return;
        // A template never counts among the manager's objects.
        mManager.UnregisterObject(templateObject);
        const bool hasBlock = mReadProperties(*templateObject);
        // The dialect decides about a template without a property block: it is destroyed, or kept
        // in the map as it was created.
        if (!hasBlock && mDialect.mTemplateNeedsPropertyBlock)
            templateObject->Destroy();
        else
            mTemplates->Insert(classId, templateObject);
    }

    // The templates of the current "ObjectType" field.
    void ReadTemplates() {
        // Calling an empty std::function would throw, so it is tested here along with the map.
        if (!mDialect.mTemplates || !mTemplates || !mReadProperties) return;
        const FbxBlockReadScope block(c);
        if (!block) return;
        for (;;) {
            const FbxFieldReadScope field(c, "PropertyTemplate");
            if (!field) break;
            ReadTemplate();
        }
    }
};

}  // namespace

void FbxReadDefinitions(FbxFieldContainer& c, FbxManager& pManager, FbxTemplateObjectMap* pTemplates,
                        std::vector<FbxString>& pObjectTypes, const FbxDefinitionsDialect& pDialect,
                        const std::function<bool(FbxObject&)>& pReadProperties) {
    const FbxFieldReadScope section(c, "Definitions");
    if (!section) return;
    const FbxBlockReadScope block(c);
    if (!block) return;
    c.ReadIntField("Version", 0);
    // A set beside the list: a file may name a great many types.
    std::unordered_set<std::string> listed;
    // Names the caller already listed count as seen: they are not appended again, and their
    // templates are not read.
    for (const FbxString& type : pObjectTypes) listed.insert(type.Buffer());
    TemplateReading templates{c, pManager, pTemplates, pDialect, pReadProperties};
    for (;;) {
        const FbxFieldReadScope field(c, "ObjectType");
        if (!field) break;
        FbxString typeName = c.NextString();
        // Characters stand in "Constraint" object fields.
        if (pDialect.mTemplates && typeName == "Character") typeName = "Constraint";
        // The renaming comes first, so "Character" followed by "Constraint" gives one entry, and
        // only the first field's templates are read.
        if (!listed.insert(typeName.Buffer()).second) continue;
        pObjectTypes.push_back(typeName);
        templates.ReadTemplates();
    }
}

void FbxReadDefinitionCounts(FbxFieldContainer& c, FbxReaderStatistics& pStatistics) {
    const FbxFieldReadScope section(c, "Definitions");
    if (!section) return;
    const FbxBlockReadScope block(c);
    if (!block) return;
    c.ReadIntField("Version", 0);
    for (;;) {
        const FbxFieldReadScope field(c, "ObjectType");
        if (!field) break;
        const FbxString typeName = c.NextString();
        // The count stands inside the type's block: a type without a block adds nothing, one
        // without "Count" adds 0.
        if (const FbxBlockReadScope types{c}) pStatistics.AddItem(typeName, c.ReadIntField("Count", 0));
    }
}

// Adds the field names found at the container's current level, in field order, skipping null,
// empty and already listed ones.
void FbxAppendUnlistedObjectTypes(FbxFieldContainer& c, std::vector<FbxString>& pObjectTypes) {
    std::unordered_set<std::string> listed;
    for (const FbxString& type : pObjectTypes) listed.insert(type.Buffer());
    for (int i = 0, n = c.GetFieldCount(); i < n; ++i) {
        const char* name = c.GetFieldName(i);
        if (name && *name && listed.insert(name).second) pObjectTypes.push_back(name);
    }
}

size_t FbxCountRecords(FbxFieldContainer& c) {
    size_t records = 0;
    for (int i = 0, n = c.GetFieldCount(); i < n; ++i)
        if (const char* name = c.GetFieldName(i)) records += size_t(std::max(0, c.CountFieldOccurrences(name)));
    return records;
}

void FbxPutDefinitions(FbxFieldContainer& c, int pObjectCount, int pPluginCount, const std::function<void()>& pTypes) {
    const FbxFieldWriteScope section(c, "Definitions");
    const FbxBlockWriteScope block(c);
    c.WriteIntField("Version", 100);
    // The plug-ins' parameter objects count as one.
    c.WriteIntField("Count", pObjectCount + (pPluginCount > 0 ? 1 : 0));
    pTypes();
    if (pPluginCount > 0) FbxPutObjectType(c, "PluginParameters", pPluginCount);
}

void FbxPutObjectType(FbxFieldContainer& c, const char* pTypeName, int pCount, const std::function<void()>& pTemplates) {
    const FbxFieldWriteScope field(c, "ObjectType");
    c.PutString(pTypeName);
    const FbxBlockWriteScope block(c);
    c.WriteIntField("Count", pCount);
    // Runs inside the still open block, so what it writes lands after "Count"; an empty function
    // leaves the count alone.
    if (pTemplates) pTemplates();
}

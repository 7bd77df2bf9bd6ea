// The "Definitions" section of FBX 6 and FBX 7 files: the object types a
// file holds, with their counts and the property templates of their
// classes. One reader and one writer; FbxDefinitionsDialect names what the
// generations read differently.
#pragma once

#include <functional>
#include <vector>

#include "kit/core/FbxString.h"

class FbxFieldContainer;
class FbxManager;
class FbxObject;
class FbxReaderStatistics;
class FbxTemplateObjectMap;

struct FbxDefinitionsDialect {
    // The types' blocks hold property templates; characters stand in
    // "Constraint" object fields.
    bool mTemplates;
    // A template whose "PropertyTemplate" block holds no property block is
    // no template: it is destroyed rather than kept for its class.
    bool mTemplateNeedsPropertyBlock;
};

inline constexpr FbxDefinitionsDialect kFbx7Definitions{true, false};
inline constexpr FbxDefinitionsDialect kFbx6Definitions{true, true};
inline constexpr FbxDefinitionsDialect kFbx5Definitions{false, false};

// Reads the "Definitions" of the open main section: each "ObjectType" not
// yet in pObjectTypes is appended (with templates, "Character" stands as
// "Constraint"), and the templates of its block go into pTemplates, one
// object per class read by pReadProperties (false: the template had no
// property block). A type named twice is read once, templates included.
void FbxReadDefinitions(FbxFieldContainer& pContainer, FbxManager& pManager, FbxTemplateObjectMap* pTemplates,
                        std::vector<FbxString>& pObjectTypes, const FbxDefinitionsDialect& pDialect,
                        const std::function<bool(FbxObject&)>& pReadProperties = {});

// The "Count" of each "ObjectType" of the open main section's
// "Definitions", added to the statistics under the type's name.
void FbxReadDefinitionCounts(FbxFieldContainer& pContainer, FbxReaderStatistics& pStatistics);

// Appends the record types of the entered "Objects" block that the list
// lacks, in the order they first appear: records of types "Definitions"
// does not name are objects all the same, read after the named ones.
void FbxAppendUnlistedObjectTypes(FbxFieldContainer& pContainer, std::vector<FbxString>& pObjectTypes);

// The number of records of the entered block, every type together.
size_t FbxCountRecords(FbxFieldContainer& pContainer);

// Writes the section: "Version", the total "Count" (the objects, and one for
// the plug-ins' parameters when there are plug-ins), the "ObjectType" fields
// pTypes puts, then the "PluginParameters" type with the plug-ins' count.
void FbxPutDefinitions(FbxFieldContainer& pContainer, int pObjectCount, int pPluginCount,
                       const std::function<void()>& pTypes);

// One "ObjectType": its name and a block of its "Count" and whatever
// pTemplates puts (its property templates).
void FbxPutObjectType(FbxFieldContainer& pContainer, const char* pTypeName, int pCount,
                      const std::function<void()>& pTemplates = {});

/*
 * Keeps a list of plug-ins and a notification log for each manager in one process-wide table, and
 * carries plug-in settings to and from FBX files through short-lived parameter objects. On
 * writing, each listed plug-in fills such an object, which the writer then stores in a record. On
 * reading, the reader fills the object first and the plug-in with the matching name and version
 * takes it. When no plug-in matches, a message goes to the manager's log, if it has one.
 */
#include "fbxformat/common/FbxPluginParameters.h"

#include <algorithm>
#include <map>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxFormatWriter.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"

namespace {
constexpr int kMissingPluginKind = 7;

struct ManagerPlugins {
    std::vector<FbxPlugin*> plugins;
    FbxUserNotificationLog* log = nullptr;
};

// Built on first use, so it does not depend on the order in which static objects of other sources
// are initialised. Map entries stay in place when those of other managers come and go, which keeps
// references from List valid.
std::map<const FbxManager*, ManagerPlugins>& Table() {
    static std::map<const FbxManager*, ManagerPlugins> table;
    return table;
}

// Uses find rather than the index operator so that a mere query adds no entry; null means nothing
// is registered for the manager.
const ManagerPlugins* Lookup(const FbxManager& pManager) {
    const auto found = Table().find(&pManager);
    return found == Table().end() ? nullptr : &found->second;
}

// Erases the entry only when it has neither plug-ins nor a log: unloading all plug-ins must not
// lose a log that is still set, nor the reverse.
void Forget(const FbxManager& pManager) {
    const auto found = Table().find(&pManager);
    if (found != Table().end() && found->second.plugins.empty() && !found->second.log) Table().erase(found);
}

// A parameter object lives only for one hand-over.
struct ParameterObject {
    ParameterObject(FbxManager& pManager, const FbxPlugin& pPlugin)
        : object(FbxObject::Create(&pManager, PluginParameterObjectName(pPlugin))) {}
    ~ParameterObject() {
        if (object) object->Destroy();
    }
    // A copy would destroy the same object a second time.
    ParameterObject(const ParameterObject&) = delete;
    ParameterObject& operator=(const ParameterObject&) = delete;
    FbxObject* object;
};
}  // namespace

// A kind number is unique in the list: defining it again replaces its texts and level at the same
// position. Null texts become empty ones, as a std::string must not be built from null.
void FbxUserNotificationLog::DefineKind(int pKind, const char* pTitle, const char* pDescription, int pLevel) {
    const auto same = std::find_if(mKinds.begin(), mKinds.end(), [pKind](const Kind& k) { return k.kind == pKind; });
    Kind kind{pKind, pTitle ? pTitle : "", pDescription ? pDescription : "", pLevel};
    if (same != mKinds.end())
        *same = kind;
    else
        mKinds.push_back(kind);
}

void FbxUserNotificationLog::AddEntry(int pKind, const std::string& pText) { mEntries.push_back({pKind, pText}); }

namespace FbxManagerPlugins {
void Load(FbxManager& pManager, FbxPlugin* pPlugin) {
    if (pPlugin) Table()[&pManager].plugins.push_back(pPlugin);
}
void UnloadAll(FbxManager& pManager) {
    Table()[&pManager].plugins.clear();
    Forget(pManager);
}
// Returns the live list, not a copy. Loading or unloading for the same manager while a caller
// loops over it would invalidate the loop's iterators, so FillParameters, ReadBegin and ReadEnd
// must do neither.
const std::vector<FbxPlugin*>& List(const FbxManager& pManager) {
    static const std::vector<FbxPlugin*> kNone;
    const ManagerPlugins* entry = Lookup(pManager);
    return entry ? entry->plugins : kNone;
}
FbxPlugin* Find(const FbxManager& pManager, const char* pName, const char* pVersion) {
    for (FbxPlugin* plugin : List(pManager))
        if (plugin->GetName() == FbxString(pName ? pName : "") && plugin->GetVersion() == FbxString(pVersion ? pVersion : ""))
            return plugin;
    return nullptr;
}
void SetUserNotificationLog(FbxManager& pManager, FbxUserNotificationLog* pLog) {
    // Indexing creates the entry even when the log is null; Forget then removes it again if no
    // plug-ins are listed.
    Table()[&pManager].log = pLog;
    Forget(pManager);
}
FbxUserNotificationLog* UserNotificationLog(const FbxManager& pManager) {
    const ManagerPlugins* entry = Lookup(pManager);
    return entry ? entry->log : nullptr;
}
}  // namespace FbxManagerPlugins

FbxString PluginParameterObjectName(const FbxPlugin& pPlugin) { return pPlugin.GetName() + " Parameters"; }

void WritePluginParameters(FbxFormatWriter& pWriter, FbxFieldContainer& pContainer, bool pWithIdentifier,
                           const FbxObjectIdentifier& pIdentifier) {
    FbxManager& manager = pWriter.GetManager();
    for (FbxPlugin* plugin : FbxManagerPlugins::List(manager)) {
        // Declared ahead of the field and block scopes, so it is destroyed after both, once the
        // record is finished.
        ParameterObject parameters(manager, *plugin);
        // Skipped before the field is opened, so a failed creation leaves no empty record behind.
        if (!parameters.object) continue;
        plugin->FillParameters(*parameters.object);
        FbxFieldWriteScope pluginParametersField(pContainer, "PluginParameters");
        // The identifier, when asked for, precedes the name and version. Without a callback the
        // object's address is used as the number.
        if (pWithIdentifier)
            pContainer.PutLong(pIdentifier ? pIdentifier(parameters.object)
                                           : static_cast<int64_t>(reinterpret_cast<intptr_t>(parameters.object)));
        pContainer.PutString(plugin->GetName());
        pContainer.PutString(plugin->GetVersion());
        FbxBlockWriteScope pluginParametersBlock(pContainer);
        pWriter.WritePluginParameterObject(parameters.object);
    }
}

void ReadPluginParameters(FbxFormatReader& pReader, const char* pName, const char* pVersion) {
    FbxManager& manager = pReader.GetManager();
    if (FbxPlugin* plugin = FbxManagerPlugins::Find(manager, pName, pVersion)) {
        ParameterObject parameters(manager, *plugin);
        // The plug-in is present here, so the missing plug-in message is not logged.
        if (!parameters.object) return;
        pReader.ReadPluginParameterObject(parameters.object);
        // The object is destroyed on return, so a plug-in has to copy the values it wants to keep.
        plugin->TakeParameters(*parameters.object);
        return;
    }
    FbxUserNotificationLog* log = FbxManagerPlugins::UserNotificationLog(manager);
    if (!log) return;
    // Defined anew at each miss; as DefineKind replaces an equal number, three missing plug-ins
    // leave one kind and three entries.
    log->DefineKind(kMissingPluginKind, "Missing FBX Plug-in Extension",
                    "An FBX extension plug-in used during the import process is missing.", 2);
    log->AddEntry(kMissingPluginKind, std::string("The FBX plug-in cannot locate FBX plug-in extension ") +
                                          (pName ? pName : "") + " version " + (pVersion ? pVersion : "") +
                                          " that is associated with this file. The import process will continue "
                                          "without it, which may cause unexpected results.");
}

void NotifyPluginsReadBegin(FbxFormatReader& pReader, FbxDocument* pDocument) {
    for (FbxPlugin* plugin : FbxManagerPlugins::List(pReader.GetManager())) plugin->ReadBegin(pDocument);
}

void NotifyPluginsReadEnd(FbxFormatReader& pReader, FbxDocument* pDocument) {
    for (FbxPlugin* plugin : FbxManagerPlugins::List(pReader.GetManager())) plugin->ReadEnd(pDocument);
}

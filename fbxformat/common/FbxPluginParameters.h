// Settings of extension plug-ins stored in FBX files: one "PluginParameters"
// record per loaded plug-in on writing, handed back to the plug-in of the
// same name and version on reading.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/core/FbxString.h"

class FbxDocument;
class FbxFieldContainer;
class FbxFormatReader;
class FbxFormatWriter;
class FbxManager;
class FbxObject;

class FbxPlugin {
public:
    FbxPlugin(const char* pName, const char* pVersion) : mName(pName), mVersion(pVersion) {}
    virtual ~FbxPlugin() = default;
    const FbxString& GetName() const { return mName; }
    const FbxString& GetVersion() const { return mVersion; }

    // Writing: fill the parameter object with what the plug-in keeps.
    virtual void FillParameters(FbxObject& pParameters) {}
    // Reading: the parameters the file kept for this plug-in.
    virtual void TakeParameters(FbxObject& pParameters) {}
    virtual void ReadBegin(FbxDocument* pDocument) {}
    virtual void ReadEnd(FbxDocument* pDocument) {}

private:
    FbxString mName, mVersion;
};

// Messages for the user collected during an import.
class FbxUserNotificationLog {
public:
    struct Entry {
        int kind;
        std::string text;
    };
    struct Kind {
        int kind;
        std::string title, description;
        int level;
    };
    void DefineKind(int pKind, const char* pTitle, const char* pDescription, int pLevel);
    void AddEntry(int pKind, const std::string& pText);
    const std::vector<Kind>& GetKinds() const { return mKinds; }
    const std::vector<Entry>& GetEntries() const { return mEntries; }

private:
    std::vector<Kind> mKinds;
    std::vector<Entry> mEntries;
};

// The plug-ins loaded into a manager, in load order, and its notification
// log. Neither is owned: whoever loads a plug-in unloads it before the
// plug-in or the manager goes.
namespace FbxManagerPlugins {
void Load(FbxManager& pManager, FbxPlugin* pPlugin);
void UnloadAll(FbxManager& pManager);
const std::vector<FbxPlugin*>& List(const FbxManager& pManager);
// The first plug-in whose name and version both equal the texts exactly.
FbxPlugin* Find(const FbxManager& pManager, const char* pName, const char* pVersion);
void SetUserNotificationLog(FbxManager& pManager, FbxUserNotificationLog* pLog);
FbxUserNotificationLog* UserNotificationLog(const FbxManager& pManager);
}  // namespace FbxManagerPlugins

FbxString PluginParameterObjectName(const FbxPlugin& pPlugin);

// The identifier the writer gives an object in FBX 7 files.
using FbxObjectIdentifier = std::function<int64_t(FbxObject*)>;

void WritePluginParameters(FbxFormatWriter& pWriter, FbxFieldContainer& pContainer, bool pWithIdentifier,
                           const FbxObjectIdentifier& pIdentifier = {});
void ReadPluginParameters(FbxFormatReader& pReader, const char* pName, const char* pVersion);
void NotifyPluginsReadBegin(FbxFormatReader& pReader, FbxDocument* pDocument);
void NotifyPluginsReadEnd(FbxFormatReader& pReader, FbxDocument* pDocument);

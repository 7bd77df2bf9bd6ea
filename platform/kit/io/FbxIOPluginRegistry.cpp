/*
 * Keeps one list of registrar functions for the whole program and, in each registry object, a
 * reader table and a writer table that those registrars fill. A registrar calls the add functions,
 * which question the plug-in's info function and append one entry per extension. An entry's index
 * in its table is its id, so the look-ups by description, extension or file name return what the
 * getters and make functions take. A registrar installed after a registry was built does not reach
 * that registry by itself.
 */
#include "kit/io/FbxIOPluginRegistry.h"

#include <cstring>
#include <vector>

#include "kit/io/FbxIOSettings.h"
#include "kit/core/FbxString.h"

namespace {

// Built on the first call, so a registrar installed from another source file's static initializer
// finds the list ready whatever the initialization order.
std::vector<FbxIOPluginRegistrar>& Registrars() {
    static std::vector<FbxIOPluginRegistrar> registrars;
    return registrars;
}

// A null on either side matches nothing, so a look-up with a null text ends in -1.
bool SameText(const char* pA, const char* pB) { return pA && pB && FbxString(pA).CompareNoCase(pB) == 0; }

const char* const* TextList(FbxIOInfoProc pInfo, int pRequest, int pSubID) {
    return static_cast<const char* const*>(pInfo(pRequest, pSubID));
}

// Extension of a file name without its dot; empty when the name has none.
FbxString ExtensionOf(const char* pFileName) {
    if (!pFileName) return {};
    FbxString name(pFileName);
    size_t dot = name.ReverseFind('.');
    size_t slash = name.ReverseFind('/');
    size_t backslash = name.ReverseFind('\\');
    if (dot == FbxString::npos) return {};
    // The last dot counts only after the last separator: "dir.v2/scene" has its dot at 3 and its
    // slash at 6, so it has no extension, while "dir/scene.fbx" gives "fbx".
    if (slash != FbxString::npos && slash > dot) return {};
    if (backslash != FbxString::npos && backslash > dot) return {};
    return name.Mid(dot + 1);
}

template <class Entries>
int FindByDescription(const Entries& pEntries, const char* pDescription) {
    for (int i = 0; i < pEntries.GetCount(); ++i)
        if (SameText(pEntries[i].mDescription, pDescription)) return i;
    return -1;
}

template <class Entries>
int FindByExtension(const Entries& pEntries, const char* pExtension) {
    for (int i = 0; i < pEntries.GetCount(); ++i)
        if (SameText(pEntries[i].mExtension, pExtension)) return i;
    return -1;
}

}  // namespace

void FbxIOPluginRegistry::InstallBuiltInRegistrar(FbxIOPluginRegistrar pRegistrar, bool pFirst) {
    if (!pRegistrar) return;
    auto& registrars = Registrars();
    // Installing a registrar again leaves it where it is, even when pFirst is set this time.
    for (FbxIOPluginRegistrar at : registrars)
        if (at == pRegistrar) return;
    // Of several registrars marked first, the one installed last runs first.
    registrars.insert(pFirst ? registrars.begin() : registrars.end(), pRegistrar);
}

void FbxIOPluginRegistry::UninstallBuiltInRegistrar(FbxIOPluginRegistrar pRegistrar) {
    auto& registrars = Registrars();
    for (auto at = registrars.begin(); at != registrars.end(); ++at)
        if (*at == pRegistrar) {
            // The erase invalidates the loop's iterator, hence the immediate return; one removal
            // is enough because installing refuses duplicates.
            registrars.erase(at);
            return;
        }
}

FbxIOPluginRegistry::FbxIOPluginRegistry() { RegisterBuiltInPlugins(); }

void FbxIOPluginRegistry::RegisterBuiltInPlugins() {
    // A copy: a registrar may install or remove others while it runs.
    const std::vector<FbxIOPluginRegistrar> registrars = Registrars();
    for (FbxIOPluginRegistrar registrar : registrars) registrar(*this);
}

template <class CreateProc>
int FbxIOPluginRegistry::AddEntries(FbxArray<Entry<CreateProc>>& pEntries, CreateProc pCreate, FbxIOInfoProc pInfo,
                                    FbxIOSettingsFillerProc pFiller, bool pWithVersions) {
    if (!pCreate || !pInfo) return -1;
    const char* const* extensions = TextList(pInfo, eFbxInfoExtensions, 0);
    const char* const* descriptions = TextList(pInfo, eFbxInfoDescriptions, 0);
    if (!extensions || !extensions[0]) return -1;
    // Ids of one plug-in are consecutive from here: with 2 entries present, three extensions get
    // ids 2, 3 and 4, and all three store 2 as their first id.
    const int firstID = pEntries.GetCount();
    bool descriptionsLeft = descriptions != nullptr;
    for (int i = 0; extensions[i]; ++i) {
        const char* description = descriptionsLeft ? descriptions[i] : nullptr;
        // Once a null description is met, the list is not indexed again, since a shorter list than
        // the extensions' ends there. The remaining entries get an empty description.
        descriptionsLeft = description != nullptr;
        const char* const* versions = pWithVersions ? TextList(pInfo, eFbxInfoVersions, i) : nullptr;
        const auto* fbxFlag = static_cast<const unsigned char*>(pInfo(eFbxInfoIsFbx, i));
        // The entry keeps the plug-in's pointers and copies no text, so the tables must outlive
        // the registry.
        pEntries.Add(Entry<CreateProc>{extensions[i], description ? description : "", versions, pCreate, pFiller, firstID,
                                       fbxFlag && fbxFlag[0] != 0});
    }
    return firstID;
}

int FbxIOPluginRegistry::AddReaderEntries(FbxReaderCreateProc pCreate, FbxIOInfoProc pInfo, FbxIOSettingsFillerProc pFiller) {
    return AddEntries(mReaders, pCreate, pInfo, pFiller, false);
}

int FbxIOPluginRegistry::AddWriterEntries(FbxWriterCreateProc pCreate, FbxIOInfoProc pInfo, FbxIOSettingsFillerProc pFiller) {
    return AddEntries(mWriters, pCreate, pInfo, pFiller, true);
}

const char* FbxIOPluginRegistry::GetReaderFormatExtension(int pID) const {
    return IsValidReader(pID) ? mReaders[pID].mExtension : nullptr;
}
const char* FbxIOPluginRegistry::GetReaderFormatDescription(int pID) const {
    return IsValidReader(pID) ? mReaders[pID].mDescription : nullptr;
}
const char* FbxIOPluginRegistry::GetWriterFormatExtension(int pID) const {
    return IsValidWriter(pID) ? mWriters[pID].mExtension : nullptr;
}
const char* FbxIOPluginRegistry::GetWriterFormatDescription(int pID) const {
    return IsValidWriter(pID) ? mWriters[pID].mDescription : nullptr;
}
const char* const* FbxIOPluginRegistry::GetWritableVersions(int pWriterID) const {
    return IsValidWriter(pWriterID) ? mWriters[pWriterID].mVersions : nullptr;
}

int FbxIOPluginRegistry::FindReaderIDByDescription(const char* pDescription) const { return FindByDescription(mReaders, pDescription); }
int FbxIOPluginRegistry::FindWriterIDByDescription(const char* pDescription) const { return FindByDescription(mWriters, pDescription); }
int FbxIOPluginRegistry::FindReaderIDByExtension(const char* pExtension) const { return FindByExtension(mReaders, pExtension); }
int FbxIOPluginRegistry::FindWriterIDByExtension(const char* pExtension) const { return FindByExtension(mWriters, pExtension); }

int FbxIOPluginRegistry::FindReaderIDForFile(const char* pFileName) const {
    FbxString extension = ExtensionOf(pFileName);
    // Stops names without an extension, and names ending in a dot, before they are compared with
    // the entries.
    return extension.IsEmpty() ? -1 : FindReaderIDByExtension(extension);
}
int FbxIOPluginRegistry::FindWriterIDForFile(const char* pFileName) const {
    FbxString extension = ExtensionOf(pFileName);
    return extension.IsEmpty() ? -1 : FindWriterIDByExtension(extension);
}

FbxFormatReader* FbxIOPluginRegistry::MakeReader(FbxManager& pManager, FbxImporter& pImporter, int pID) const {
    if (!IsValidReader(pID)) return nullptr;
    const auto& entry = mReaders[pID];
    // The difference recovers the position within the plug-in: id 4 with first id 2 asks for its
    // entry 2.
    return entry.mCreate(pManager, pImporter, pID - entry.mFirstID, pID);
}

FbxFormatWriter* FbxIOPluginRegistry::MakeWriter(FbxManager& pManager, FbxExporter& pExporter, int pID) const {
    if (!IsValidWriter(pID)) return nullptr;
    const auto& entry = mWriters[pID];
    return entry.mCreate(pManager, pExporter, pID - entry.mFirstID, pID);
}

void FbxIOPluginRegistry::FillReaderOptions(FbxIOSettings& pIOSettings) const {
    // A filler runs once per entry, so a plug-in with three extensions has it called three times
    // on the same tree. It must cope with the add functions returning null for options it already
    // added.
    for (const auto& entry : mReaders)
        if (entry.mFiller) entry.mFiller(pIOSettings);
}

void FbxIOPluginRegistry::FillWriterOptions(FbxIOSettings& pIOSettings) const {
    for (const auto& entry : mWriters)
        if (entry.mFiller) entry.mFiller(pIOSettings);
}

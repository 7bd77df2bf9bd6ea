// The manager's table of file formats: one reader or writer entry per file
// extension that a registered plug-in offers, with its description, version
// names, the function that creates its reader or writer and the function
// that adds its options to a settings tree. Formats the kit does not know
// (FBX among them) register through the built-in registrar hook, so the kit
// never names them.
#pragma once

#include <cstdint>

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"

class FbxManager;
class FbxImporter;
class FbxExporter;
class FbxFormatReader;
class FbxFormatWriter;
class FbxIOSettings;
class FbxIOPluginRegistry;

// What an info function is asked for; each answer is a static table.
enum FbxIOInfoRequest {
    eFbxInfoExtensions = 0,     // null-terminated list of extensions ("fbx")
    eFbxInfoDescriptions = 1,   // null-terminated list, one per extension
    eFbxInfoVersions = 2,       // null-terminated list of version names (writers)
    eFbxInfoCompatibility = 3,  // null-terminated list, one per version name
    eFbxInfoUIAliases = 4,      // null-terminated list, one per version name
    eFbxInfoIsFbx = 64507,      // a 64-bit word whose first byte is nonzero for FBX formats
};

// pSubID: the entry's position among its plug-in's entries; pPluginID: the entry id.
using FbxReaderCreateProc = FbxFormatReader* (*)(FbxManager& pManager, FbxImporter& pImporter, int pSubID, int pPluginID);
using FbxWriterCreateProc = FbxFormatWriter* (*)(FbxManager& pManager, FbxExporter& pExporter, int pSubID, int pPluginID);
using FbxIOInfoProc = const void* (*)(int pRequest, int pSubID);
using FbxIOSettingsFillerProc = void (*)(FbxIOSettings& pIOSettings);
// Registers formats into a new registry (called in the registry's constructor).
using FbxIOPluginRegistrar = void (*)(FbxIOPluginRegistry& pRegistry);

class FbxIOPluginRegistry {
    FBXKIT_ALLOCATED_CLASS
public:
    FbxIOPluginRegistry();
    FbxIOPluginRegistry(const FbxIOPluginRegistry&) = delete;
    FbxIOPluginRegistry& operator=(const FbxIOPluginRegistry&) = delete;
    ~FbxIOPluginRegistry() = default;

    // Registrars run, in order, for every new registry. A registrar marked
    // first goes before those already installed: the native format's
    // entries then take the first reader and writer ids.
    static void InstallBuiltInRegistrar(FbxIOPluginRegistrar pRegistrar, bool pFirst = false);
    static void UninstallBuiltInRegistrar(FbxIOPluginRegistrar pRegistrar);
    void RegisterBuiltInPlugins();

    // One entry per extension of the plug-in; returns the first entry's id,
    // or -1 when the info function lists no extension.
    int AddReaderEntries(FbxReaderCreateProc pCreate, FbxIOInfoProc pInfo, FbxIOSettingsFillerProc pFiller = nullptr);
    int AddWriterEntries(FbxWriterCreateProc pCreate, FbxIOInfoProc pInfo, FbxIOSettingsFillerProc pFiller = nullptr);

    int GetReaderFormatCount() const { return mReaders.GetCount(); }
    int GetWriterFormatCount() const { return mWriters.GetCount(); }
    // The first reader and writer registered, -1 when there are none.
    int GetNativeReaderFormat() const { return mReaders.IsEmpty() ? -1 : 0; }
    int GetNativeWriterFormat() const { return mWriters.IsEmpty() ? -1 : 0; }

    bool IsValidReader(int pID) const { return mReaders.IsValidIndex(pID); }
    bool IsValidWriter(int pID) const { return mWriters.IsValidIndex(pID); }
    // Null for an id that names no entry.
    const char* GetReaderFormatExtension(int pID) const;
    const char* GetReaderFormatDescription(int pID) const;
    const char* GetWriterFormatExtension(int pID) const;
    const char* GetWriterFormatDescription(int pID) const;
    // The writer's null-terminated version names; null when it has none.
    const char* const* GetWritableVersions(int pWriterID) const;

    // Look-ups; -1 when nothing matches. Descriptions and extensions compare
    // without regard to letter case; the first match wins.
    int FindReaderIDByDescription(const char* pDescription) const;
    int FindWriterIDByDescription(const char* pDescription) const;
    int FindReaderIDByExtension(const char* pExtension) const;
    int FindWriterIDByExtension(const char* pExtension) const;
    // The reader for a file: the entry of the file name's extension.
    int FindReaderIDForFile(const char* pFileName) const;
    int FindWriterIDForFile(const char* pFileName) const;

    bool ReaderEntryIsFbx(int pID) const { return IsValidReader(pID) && mReaders[pID].mIsFbx; }
    bool WriterEntryIsFbx(int pID) const { return IsValidWriter(pID) && mWriters[pID].mIsFbx; }

    // A new reader or writer of the entry, owned by the caller; null for an
    // unknown id or when the plug-in declines.
    FbxFormatReader* MakeReader(FbxManager& pManager, FbxImporter& pImporter, int pID) const;
    FbxFormatWriter* MakeWriter(FbxManager& pManager, FbxExporter& pExporter, int pID) const;

    // Every entry's option filler, in entry order.
    void FillReaderOptions(FbxIOSettings& pIOSettings) const;
    void FillWriterOptions(FbxIOSettings& pIOSettings) const;

private:
    template <class CreateProc>
    struct Entry {
        const char* mExtension;
        const char* mDescription;
        const char* const* mVersions;
        CreateProc mCreate;
        FbxIOSettingsFillerProc mFiller;
        int mFirstID;
        bool mIsFbx;
    };
    template <class CreateProc>
    static int AddEntries(FbxArray<Entry<CreateProc>>& pEntries, CreateProc pCreate, FbxIOInfoProc pInfo,
                          FbxIOSettingsFillerProc pFiller, bool pWithVersions);

    FbxArray<Entry<FbxReaderCreateProc>> mReaders;
    FbxArray<Entry<FbxWriterCreateProc>> mWriters;
};

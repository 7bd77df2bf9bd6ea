#include "fbxformat/entries/FbxPluginEntries.h"

#include <cstdint>
#include <memory>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldFile.h"
#include "fbxformat/entries/FbxOptionTrees.h"
#include "fbxformat/container/FbxVersionNames.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/fbx6/writer/FbxWriterV6.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "fbxformat/fbx7/FbxWriterV7.h"
#include "kit/io/FbxFile.h"
#include "kit/io/FbxPathName.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxExporter.h"
#include "kit/core/FbxManager.h"

namespace {

// The registry keeps pointers into these tables for the life of the program.
const char* const kExtensions[] = {"fbx", nullptr};
const char* const kReaderDescriptions[] = {"FBX (*.fbx)", nullptr};
const char* const kWriterExtensions[] = {"fbx", "fbx", "fbx", nullptr};

const char* const kWriterDescriptions[] = {"FBX binary (*.fbx)", "FBX ascii (*.fbx)", "FBX encrypted (*.fbx)", nullptr};
const char* const kWriterVersions[] = {FBX_2020_00_COMPATIBLE, FBX_2019_00_COMPATIBLE, FBX_2018_00_COMPATIBLE,
                                       FBX_2016_00_COMPATIBLE, FBX_2014_00_COMPATIBLE, FBX_2013_00_COMPATIBLE,
                                       FBX_2012_00_COMPATIBLE, FBX_2011_00_COMPATIBLE, nullptr};
const char* const kWriterCompatibility[] = {
    "Compatible with 2020 applications/FBX plug-ins",      "Compatible with 2019 applications/FBX plug-ins",
    "Compatible with 2018 applications/FBX plug-ins",      "Compatible with 2016/2017 applications/FBX plug-ins",
    "Compatible with 2014/2015 applications/FBX plug-ins", "Compatible with 2013 applications/FBX plug-ins",
    "Compatible with 2012 applications/FBX plug-ins",      "Compatible with 2011 applications/FBX plug-ins",
    nullptr};
const char* const kWriterUIAliases[] = {"FBX 2020",      "FBX 2019", "FBX 2018", "FBX 2016/2017", "FBX 2014/2015",
                                        "FBX 2013",      "FBX 2012", "FBX 2011", nullptr};

const char* const kWriter6Descriptions[] = {"FBX 6.0 binary (*.fbx)", "FBX 6.0 ascii (*.fbx)", "FBX 6.0 encrypted (*.fbx)",
                                            nullptr};
const char* const kWriter6Versions[] = {FBX_2010_00_COMPATIBLE, FBX_2009_00_COMPATIBLE, FBX_2006_11_COMPATIBLE, nullptr};
const char* const kWriter6Compatibility[] = {"Compatible with 2010 applications/FBX plug-ins",
                                             "Compatible with 2009 applications/FBX plug-ins",
                                             "Compatible with 2006 FBX plug-ins", nullptr};
const char* const kWriter6UIAliases[] = {"FBX 2010", "FBX 2009", "FBX 2006", nullptr};

const uint64_t kIsFbx = 1;

struct WriterTables {
    const char* const* mDescriptions;
    const char* const* mVersions;
    const char* const* mCompatibility;
    const char* const* mUIAliases;
};
constexpr WriterTables kFbxWriterTables{kWriterDescriptions, kWriterVersions, kWriterCompatibility, kWriterUIAliases};
constexpr WriterTables kFbx6WriterTables{kWriter6Descriptions, kWriter6Versions, kWriter6Compatibility, kWriter6UIAliases};

constexpr int kSubFormatCount = 3;

const void* WriterInfo(const WriterTables& pTables, int pRequest, int pSubID) {
    // The version lists are the same for every sub-format, but exist only for those.
    const bool knownSubFormat = static_cast<unsigned>(pSubID) < static_cast<unsigned>(kSubFormatCount);
    switch (pRequest) {
        case eFbxInfoExtensions: return kWriterExtensions;
        case eFbxInfoDescriptions: return pTables.mDescriptions;
        case eFbxInfoVersions: return knownSubFormat ? pTables.mVersions : nullptr;
        case eFbxInfoCompatibility: return knownSubFormat ? pTables.mCompatibility : nullptr;
        case eFbxInfoUIAliases: return knownSubFormat ? pTables.mUIAliases : nullptr;
        case eFbxInfoIsFbx: return &kIsFbx;
        default: return nullptr;
    }
}

// Where the importer's file comes from, opened the same way by every reader
// the sniffing tries.
class ImportSource {
public:
    explicit ImportSource(FbxImporter& pImporter)
        : mFileName(pImporter.GetFileName()), mFile(pImporter.GetFile()), mStream(pImporter.GetStream()),
          mStreamData(pImporter.GetStreamData()) {
        if (mFile) {
            mFilePath = mFile->GetFilePathName();
            mFileMode = mFile->GetFileMode();
            mFileWasOpen = mFile->IsOpen();
        }
    }

    bool IsEmpty() const { return mFileName.IsEmpty() && !mFile && !mStream; }

    // Reads the file's header and section table, not its main section.
    bool OpenHeader(FbxFieldContainer& pContainer) const {
        // Named in full, as the readers name it, so that a refusal reads the same.
        if (!mFileName.IsEmpty())
            return pContainer.OpenFile(FbxPathFromCurrentFolder(mFileName.Buffer()), nullptr, false, false);
        if (mFile) return pContainer.OpenFileObject(mFile, nullptr, false, false);
        return pContainer.OpenStream(mStream, mStreamData, nullptr, false, false);
    }

    // Closing a reader closes a kit file object it read; the next reader
    // needs it open again.
    void Restore() const {
        if (mFile && mFileWasOpen && !mFile->IsOpen() && !mFilePath.IsEmpty()) mFile->Open(mFilePath, mFileMode, true);
    }

private:
    FbxString mFileName;
    FbxDiskFile* mFile;
    FbxStream* mStream;
    void* mStreamData;
    FbxString mFilePath;
    FbxFile::EMode mFileMode = FbxFile::eNone;
    bool mFileWasOpen = false;
};

// The major version of the source as its header and section table tell it;
// false when no container accepts the header, with in pRefusal why a
// container that knew the file refused it (a damaged file rather than one of
// another kind), or when the source states no version at all (an empty file,
// a text without banner or header extension, a folder): that is not an FBX
// file, whatever a relaxed open makes of it. Only the reader that is chosen
// reads the main section, once.
bool ProbeMajorVersion(const ImportSource& pSource, int& pMajor, FbxStatus& pRefusal) {
    const FbxMappedFile::HeaderOnly headerOnly;
    // Files before 7.5 have records of 4-byte numbers, later ones of 8.
    for (const bool wideRecords : {false, true}) {
        FbxStatus refusal;
        FbxFieldContainer container(&refusal, wideRecords);
        container.SetFbx7Mode(true);
        const bool opened = pSource.OpenHeader(container);
        int version = 0;
        bool stated = true;
        if (opened) {
            version = container.GetSectionVersionAt(0);
            stated = container.HasStatedVersion();
            container.CloseFile();
        }
        pSource.Restore();
        if (opened && !stated) return false;
        if (opened) {
            FbxFieldContainer::SplitFileVersion(version, &pMajor, nullptr, nullptr);
            return true;
        }
        if (refusal.GetCode() == FbxStatus::eInvalidFile) pRefusal = refusal;
    }
    return false;
}

bool WriterIsFbx(const FbxFormatWriter* pWriter) {
    FbxIOPluginRegistry* registry = pWriter ? pWriter->GetManager().GetIOPluginRegistry() : nullptr;
    return registry && registry->WriterEntryIsFbx(pWriter->GetPluginID());
}

}  // namespace

int FbxWriterFileModeOf(int pSubID) {
    static constexpr int kFileModes[kSubFormatCount] = {FbxWriterV7::eBinary, FbxWriterV7::eASCII, FbxWriterV7::eEncrypted};
    return pSubID >= 0 && pSubID < kSubFormatCount ? kFileModes[pSubID] : -1;
}

FbxReaderV5* NewFbx5Reader(FbxManager& pManager, FbxImporter& pImporter, const int& pPluginID, FbxStatus& pStatus) {
    return new FbxReaderV5(pManager, pImporter, pPluginID, pStatus);
}
FbxReaderV6* NewFbx6Reader(FbxManager& pManager, FbxImporter& pImporter, const int& pPluginID, FbxStatus& pStatus) {
    return new FbxReaderV6(pManager, pImporter, pPluginID, pStatus);
}
FbxReaderV7* NewFbx7Reader(FbxManager& pManager, FbxImporter& pImporter, const int& pPluginID, FbxStatus& pStatus) {
    return new FbxReaderV7(pManager, pImporter, pPluginID, pStatus);
}

FbxFormatReader* CreateFbxReader(FbxManager& pManager, FbxImporter& pImporter, int pSubID, int pPluginID) {
    FbxStatus& status = pImporter.GetStatus();
    const ImportSource source(pImporter);
    if (source.IsEmpty()) return NewFbx7Reader(pManager, pImporter, pPluginID, status);

    // The version family picks the reader; every container refuses 8.0 in
    // the header, so an 8 comes only from a section table.
    int major = 0;
    FbxStatus refusal;
    if (!ProbeMajorVersion(source, major, refusal)) {
        if (refusal.Error()) status = refusal;
        return nullptr;
    }
    FbxFormatReader* reader = nullptr;
    if (major < 6)
        reader = NewFbx5Reader(pManager, pImporter, pPluginID, status);
    else if (major == 6)
        reader = NewFbx6Reader(pManager, pImporter, pPluginID, status);
    else if (major == 7 || major == 8)
        reader = NewFbx7Reader(pManager, pImporter, pPluginID, status);
    return reader;
}

const void* GetFbxReaderInfo(int pRequest, int pSubID) {
    switch (pRequest) {
        case eFbxInfoExtensions: return kExtensions;
        case eFbxInfoDescriptions: return kReaderDescriptions;
        case eFbxInfoIsFbx: return &kIsFbx;
        default: return nullptr;
    }
}

FbxFormatWriter* CreateFbxWriter(FbxManager& pManager, FbxExporter& pExporter, int pSubID, int pPluginID) {
    const int mode = FbxWriterFileModeOf(pSubID);
    if (mode < 0) return nullptr;
    return new FbxWriterV7(pManager, pExporter, mode, pPluginID, pExporter.GetStatus());
}

const void* GetFbxWriterInfo(int pRequest, int pSubID) { return WriterInfo(kFbxWriterTables, pRequest, pSubID); }

FbxFormatWriter* CreateFbx6Writer(FbxManager& pManager, FbxExporter& pExporter, int pSubID, int pPluginID) {
    const int mode = FbxWriterFileModeOf(pSubID);
    if (mode < 0) return nullptr;
    auto* writer = new FbxWriterV6(pManager, pExporter, pPluginID, pExporter.GetStatus());
    writer->SetFileMode(mode);
    return writer;
}

const void* GetFbx6WriterInfo(int pRequest, int pSubID) { return WriterInfo(kFbx6WriterTables, pRequest, pSubID); }

void RegisterFbxPlugins(FbxIOPluginRegistry& pRegistry) {
    pRegistry.AddReaderEntries(&CreateFbxReader, &GetFbxReaderInfo, &FillFbxImportOptions);
    pRegistry.AddWriterEntries(&CreateFbxWriter, &GetFbxWriterInfo, &FillFbxExportOptions);
    pRegistry.AddWriterEntries(&CreateFbx6Writer, &GetFbx6WriterInfo, &FillFbxExportOptions);
}

void InstallFbxPluginEntries() {
    FbxIOPluginRegistry::InstallBuiltInRegistrar(&RegisterFbxPlugins, true);
    FbxFieldContainer::SetWriterIsFbxProc(&WriterIsFbx);
    // Character poses of every version nest their scenes as FBX 5 documents.
    FbxImporter::SetNestedSceneV5Reader(&FbxReaderV5::ReadNestedScene);
    FbxExporter::SetNestedSceneV5Writer(&FbxWriterV5::WriteNestedScene);
}

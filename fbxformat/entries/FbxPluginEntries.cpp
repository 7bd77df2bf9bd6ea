#include "fbxformat/entries/FbxPluginEntries.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/entries/FbxOptionTrees.h"
#include "fbxformat/container/FbxVersionNames.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/fbx6/writer/FbxWriterV6.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "fbxformat/fbx7/FbxWriterV7.h"
#include "kit/io/FbxFile.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxPathName.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxExporter.h"
#include "kit/core/FbxManager.h"

namespace {

constexpr const char* kCacheSizeOption = "Import|AdvOptGrp|Cache|CacheSize";
constexpr int kDefaultCacheSize = 8;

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

    bool IsNamed() const { return !mFileName.IsEmpty(); }
    FbxString FullPath() const { return FbxPathFromCurrentFolder(mFileName.Buffer()); }

    // Reads the file's header and section table, not its main section.
    bool OpenHeader(FbxFieldContainer& pContainer, FbxIOFileHeaderInfo* pHeader) const {
        // Named in full, as the readers name it, so that a refusal reads the same.
        if (IsNamed()) return pContainer.OpenFile(FullPath(), nullptr, false, false, pHeader);
        if (mFile) return pContainer.OpenFileObject(mFile, nullptr, false, false, pHeader);
        return pContainer.OpenStream(mStream, mStreamData, nullptr, false, false, pHeader);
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

// The header the entry reads for the reader it picks. Files of 7.0 on carry
// scene information in their header extension, which the FBX 7 reader
// reads: that reader is made as soon as the header shows such a file, and
// reads it then, from the container reading the header.
class PickingHeader final : public FbxIOFileHeaderInfo {
public:
    using MakeFbx7 = std::function<FbxReaderV7*()>;
    explicit PickingHeader(MakeFbx7 pMakeFbx7) : mMakeFbx7(std::move(pMakeFbx7)) {}

    bool AcceptExtraHeaderFields(FbxFieldContainer* pContainer) override {
        if (!pContainer || mFileVersion < 7000) return true;
        mFbx7.reset(mMakeFbx7());
        mFbx7->AcceptHeaderExtension(*pContainer);
        return true;
    }

    std::unique_ptr<FbxReaderV7> mFbx7;

private:
    MakeFbx7 mMakeFbx7;
};

// The source opened once for whichever reader its version picks: past the
// header and section table, in a container that takes the record width the
// header states. Null when no container accepts the header, with in
// pRefusal why a container that knew the file refused it (a damaged file
// rather than one of another kind), or when the source states no version at
// all (an empty file, a text without banner or header extension, a folder):
// that is not an FBX file, whatever a relaxed open makes of it.
std::unique_ptr<FbxFieldContainer> OpenSource(const ImportSource& pSource, FbxImporter& pImporter,
                                              PickingHeader& pHeader, FbxStatus& pRefusal) {
    FbxStatus& status = pImporter.GetStatus();
    // Wide at first, as the FBX 7 reader's own open: a version the header
    // leaves to either width is read with wide records.
    auto container = std::make_unique<FbxFieldContainer>(&status, true);
    container->SetRecordWidthFromHeader(true);
    container->SetFbx7Mode(true);
    FbxIOSettings* settings = pImporter.GetIOSettings();
    container->SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, kDefaultCacheSize) : kDefaultCacheSize);
    const bool opened = pSource.OpenHeader(*container, &pHeader);
    if (opened && container->HasStatedVersion()) return container;
    if (!opened && status.GetCode() == FbxStatus::eInvalidFile) pRefusal = status;
    return nullptr;
}

// The opened file goes to the reader when its own open would read the same
// file the same way. Otherwise the reader opens the file itself: a header
// of another generation than its section table, which that reader refuses
// in its own words, or, for the FBX 7 reader, a project in the data folder
// beside the named file, which it reads instead.
FbxOpenedFile HandedFile(const ImportSource& pSource, std::unique_ptr<FbxFieldContainer> pContainer,
                         const FbxIOFileHeaderInfo& pHeader, bool pFbx7) {
    const bool headerFits = (pContainer->GetFileVersion() >= 7000) == pFbx7;
    const bool project = pFbx7 && pSource.IsNamed() && FbxFieldContainer::HasProjectFolder(pSource.FullPath());
    if (headerFits && !project) return FbxOpenedFile(std::move(pContainer), pHeader);
    pContainer.reset();
    pSource.Restore();
    return {};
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

    // The file is opened and its header read here, once: the reader its
    // version picks reads on from the same container.
    const FbxStatus before = status;
    PickingHeader header([&] { return NewFbx7Reader(pManager, pImporter, pPluginID, status); });
    FbxStatus refusal;
    std::unique_ptr<FbxFieldContainer> container = OpenSource(source, pImporter, header, refusal);
    int major = 0;
    if (container) FbxFieldContainer::SplitFileVersion(container->GetSectionVersionAt(0), &major, nullptr, nullptr);
    // The version family picks the reader; every container refuses 8.0 in
    // the header, so an 8 comes only from a section table.
    if (!container || major > 8) {
        container.reset();
        source.Restore();
        status = refusal.Error() ? refusal : before;
        return nullptr;
    }
    const bool fbx7 = major >= 7;
    FbxOpenedFile file = HandedFile(source, std::move(container), header, fbx7);
    if (fbx7) {
        FbxReaderV7* reader = header.mFbx7 ? header.mFbx7.release() : NewFbx7Reader(pManager, pImporter, pPluginID, status);
        reader->AdoptOpenedFile(std::move(file));
        return reader;
    }
    FbxReaderBeforeV7* reader = major < 6 ? static_cast<FbxReaderBeforeV7*>(NewFbx5Reader(pManager, pImporter, pPluginID, status))
                                          : NewFbx6Reader(pManager, pImporter, pPluginID, status);
    reader->AdoptOpenedFile(std::move(file));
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

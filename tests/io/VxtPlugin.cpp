/*
 * Plugs the VXT text format into the kit: static initialization passes Register to the plug-in
 * registry, and Register supplies factories, info callbacks and option fillers. The reader parses
 * the whole file in OpenByName, and ReadDocument later turns the kept names into objects. The
 * writer needs a successful CreateByName before WriteDocument can print the header and the
 * manager's plain objects. Reader, writer and export filler leave traces in the one process-wide
 * Observed behind Seen, which nothing here resets.
 */
#include "VxtPlugin.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kit/io/FbxExporter.h"
#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxFormatWriter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObjectStatistics.h"
#include "kit/io/FbxProgress.h"

namespace vxt {
namespace {

constexpr unsigned char kIsNotFbx[8] = {};

const char* const kReaderExtensions[] = {"vxt", nullptr};
const char* const kReaderDescriptions[] = {kReaderDescription, nullptr};
// Entries line up with kWriterDescriptions and with the sub IDs that WriterInfo tells apart: 0 is
// the text writer, 1 the compact one, so the shared extension appears twice.
const char* const kWriterExtensions[] = {"vxt", "vxt", nullptr};
const char* const kWriterDescriptions[] = {kTextWriterDescription, kCompactWriterDescription, nullptr};
// The first name must stay in step with kVersionNumbers[0], because WriteDocument's fallback takes
// the name from here and the number from there.
const char* const kTextVersions[] = {"VXT2", "VXT1", nullptr};
const char* const kCompactVersions[] = {"VXT1", nullptr};

struct VersionNumber {
    const char* mName;
    int mFileVersion;
};
// No entry may use file version 0, which WriteDocument takes to mean that no name matched.
constexpr VersionNumber kVersionNumbers[] = {{"VXT2", 2100}, {"VXT1", 1000}};

class Reader : public FbxFormatReader {
public:
    Reader(FbxManager& pManager, FbxImporter& pImporter, int pPluginID)
        : FbxFormatReader(pManager, pPluginID, pImporter.GetStatus()), mImporter(pImporter) {
        SetOptionSettings(pImporter.GetIOSettings());
    }
    ~Reader() override { CloseFile(); }

    bool OpenByName(const char* pFileName) override {
        std::ifstream in(pFileName);
        std::string magic;
        int version = 0;
        // A file that cannot be opened fails the same extraction as one with a wrong header, so
        // both report eInvalidFile. The return comes before any member is changed.
        if (!(in >> magic >> version) || magic != "VXT") {
            GetStatus().SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", pFileName);
            return false;
        }
        mVersion = version;
        mObjects.clear();
        // The first line fetched is what remains of the version line, normally empty, and it
        // matches neither prefix.
        for (std::string line; std::getline(in, line);) {
            // Searching backwards from position 0 can match only at the line's start. The offsets
            // are the prefix lengths with their space, so "Object: cube" keeps "cube". A later
            // creator replaces an earlier one, while repeated object names are all kept.
            if (line.rfind("Creator: ", 0) == 0) mCreator = line.substr(9);
            if (line.rfind("Object: ", 0) == 0) mObjects.push_back(line.substr(8));
        }
        FbxIOFileHeaderInfo* header = mImporter.GetFileHeaderInfo();
        header->mFileVersion = mVersion;
        header->mCreator = mCreator.c_str();
        mOpen = true;
        return true;
    }
    bool CloseFile() override {
        const bool wasOpen = mOpen;
        mOpen = false;
        return wasOpen;
    }
    bool HasOpenFile() const override { return mOpen; }
    void QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) override {
        // The version splits by decimal digits: 2100 gives 2, 1, 0 and 1000 gives 1, 0, 0.
        pMajor = mVersion / 1000;
        pMinor = mVersion % 1000 / 100;
        pRevision = mVersion % 100;
    }
    bool QueryStatistics(FbxObjectStatistics* pStatistics) override {
        if (!pStatistics) return false;
        pStatistics->Reset();
        // The count comes from the parsed names, so it is available before ReadDocument and still
        // there after CloseFile.
        pStatistics->AddItem("Object", static_cast<int>(mObjects.size()));
        return true;
    }
    bool ReadDocument(FbxDocument* pDocument) override {
        // Recorded before the checks, so a test sees the document even when the read fails.
        Seen().mLastDocument = pDocument;
        if (!mOpen) {
            GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
            return false;
        }
        if (!GetOptionSettings()->GetBoolProp(kImportObjects, true)) return true;
        for (const std::string& name : mObjects) {
            FbxObject::Create(&GetManager(), name.c_str());
            if (FbxProgressTracker* progress = GetProgress()) {
                progress->Advance(1.0f, name.c_str());
                // Cancellation is checked after the object is made: cancelling at the first of
                // three names leaves one object behind and returns false.
                if (progress->IsCanceled()) return false;
            }
        }
        return true;
    }

private:
    FbxImporter& mImporter;
    bool mOpen = false;
    int mVersion = 0;
    std::string mCreator;
    std::vector<std::string> mObjects;
};

class Writer : public FbxFormatWriter {
public:
    Writer(FbxManager& pManager, FbxExporter& pExporter, int pPluginID)
        : FbxFormatWriter(pManager, pPluginID, pExporter.GetStatus()) {
        SetOptionSettings(pExporter.GetIOSettings());
    }
    ~Writer() override { CloseFile(); }

    bool CreateByName(const char* pFileName) override {
        mFile = std::fopen(pFileName, "w");
        return mFile != nullptr;
    }
    bool CloseFile() override {
        // The null check and the reset below let the destructor call this again after an explicit
        // close without closing the stream twice.
        if (!mFile) return false;
        std::fclose(mFile);
        mFile = nullptr;
        return true;
    }
    bool HasOpenFile() const override { return mFile != nullptr; }
    bool WriteDocument(FbxDocument* pDocument) override {
        Seen().mLastDocument = pDocument;
        // Holds the version as requested, taken before the fallback below can replace it.
        Seen().mLastTargetVersion = GetTargetVersion().Buffer();
        if (!mFile) {
            GetStatus().SetCode(FbxStatus::eFailure, "File not created");
            return false;
        }
        int fileVersion = 0;
        // "VXT1" finds 1000. An unknown or empty target leaves 0, and the fallback then selects
        // "VXT2" with 2100.
        for (const VersionNumber& version : kVersionNumbers)
            if (GetTargetVersion() == version.mName) fileVersion = version.mFileVersion;
        if (fileVersion == 0) {
            SetTargetVersion(kTextVersions[0]);
            fileVersion = kVersionNumbers[0].mFileVersion;
        }
        // The header is written even when objects are switched off, so the reader can still open
        // the result.
        std::fprintf(mFile, "VXT %d\nCreator: vxt test writer\n", fileVersion);
        if (!GetOptionSettings()->GetBoolProp(kExportObjects, true)) return true;
        FbxManager& manager = GetManager();
        for (int i = 0; i < manager.GetObjectCount(); ++i) {
            FbxObject* object = manager.GetObject(i);
            // An exact class comparison, so objects of derived classes are skipped.
            if (object->GetClassId() != FbxObject::ClassId) continue;
            std::fprintf(mFile, "Object: %s\n", object->GetName());
            if (FbxProgressTracker* progress = GetProgress()) {
                progress->Advance(1.0f, object->GetName());
                if (progress->IsCanceled()) return false;
            }
        }
        return true;
    }

private:
    std::FILE* mFile = nullptr;
};

FbxFormatReader* CreateReader(FbxManager& pManager, FbxImporter& pImporter, int pSubID, int pPluginID) {
    return new Reader(pManager, pImporter, pPluginID);
}

FbxFormatWriter* CreateWriter(FbxManager& pManager, FbxExporter& pExporter, int pSubID, int pPluginID) {
    // Both entries share one Writer class; they differ in the description and versions that
    // WriterInfo offers.
    return pSubID == 0 || pSubID == 1 ? new Writer(pManager, pExporter, pPluginID) : nullptr;
}

const void* ReaderInfo(int pRequest, int pSubID) {
    switch (pRequest) {
        case eFbxInfoExtensions: return kReaderExtensions;
        case eFbxInfoDescriptions: return kReaderDescriptions;
        case eFbxInfoIsFbx: return kIsNotFbx;
        default: return nullptr;
    }
}

const void* WriterInfo(int pRequest, int pSubID) {
    switch (pRequest) {
        case eFbxInfoExtensions: return kWriterExtensions;
        case eFbxInfoDescriptions: return kWriterDescriptions;
        case eFbxInfoVersions: return pSubID == 0 ? kTextVersions : pSubID == 1 ? kCompactVersions : nullptr;
        case eFbxInfoIsFbx: return kIsNotFbx;
        default: return nullptr;
    }
}

void FillImportOptions(FbxIOSettings& pSettings) {
    if (pSettings.FindOption("Import|AdvOptGrp|FileFormat|Vxt")) return;
    FbxIOOption* group = pSettings.AddOptionGroup(pSettings.FindOption("Import|AdvOptGrp|FileFormat"), "Vxt",
                                                  FbxIOOptionType::eString, "Vxt");
    pSettings.AddBoolOption(group, "Objects", "Objects", true, false, false, true);
}

// Called once per writer entry: adds its options on the first call only.
void FillExportOptions(FbxIOSettings& pSettings) {
    // Counted before the early return, so the number reflects calls rather than groups added.
    ++Seen().mExportFillerCalls;
    if (pSettings.FindOption("Export|AdvOptGrp|Vxt")) return;
    FbxIOOption* group = pSettings.AddOptionGroup(pSettings.FindOption("Export|AdvOptGrp"), "Vxt", FbxIOOptionType::eString,
                                                  "VXT File Format");
    pSettings.AddBoolOption(group, "Objects", "Objects", true, false, false, true);
    FbxIOOption* version = pSettings.AddOption(group, "ExportFileVersion", FbxIOOptionType::eAlias, "Version");
    // The lists overlap, so duplicates are skipped: the menu ends up as VXT2, VXT1.
    for (const char* const* names : {kTextVersions, kCompactVersions})
        for (int i = 0; names[i]; ++i)
            if (!FbxIOSettings::EnumHasItem(version, names[i])) version->AppendEnumItem(names[i]);
}

// Every manager of the test programs knows the format.
[[maybe_unused]] const bool gInstalled = (FbxIOPluginRegistry::InstallBuiltInRegistrar(&Register), true);

}  // namespace

void Register(FbxIOPluginRegistry& pRegistry) {
    pRegistry.AddReaderEntries(&CreateReader, &ReaderInfo, &FillImportOptions);
    pRegistry.AddWriterEntries(&CreateWriter, &WriterInfo, &FillExportOptions);
}

Observed& Seen() {
    // A function-local static is built on first use, so it is ready whatever the order of static
    // initialization.
    static Observed observed;
    return observed;
}

}  // namespace vxt

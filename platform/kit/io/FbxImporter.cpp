/*
 * Opens a named file, a kit file or a user stream with a reader made by the plug-in registry, and
 * later has that reader fill a document. Each Initialize first resets the importer, stores its
 * source and ends in OpenWithReader, which makes the reader, opens the source and copies what the
 * file tells of itself into members. Import takes the reader out of the importer and destroys it
 * on return, so one Initialize serves one Import. The copied facts stay readable after that, until
 * the next Initialize.
 */
#include "kit/io/FbxImporter.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxIOSettingsPath.h"
#include "kit/io/FbxPath.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxScene.h"

FBXKIT_OBJECT_IMPLEMENT(FbxImporter, nullptr, nullptr, nullptr)

namespace {

constexpr const char* kNoFileName = "Uninitialized filename";
constexpr const char* kFileNotFound = "File not found";
constexpr const char* kNotRegularFile = "Unable to open file %s: not a regular file";
constexpr const char* kUnexpectedFileType = "Unexpected file type";
constexpr const char* kVersionNotSupported = "FBX File version %d is not supported in this product";
constexpr const char* kFileNotOpened = "File not opened";
constexpr const char* kNoReadSettings = "Unable to load the read settings of the file";

// The highest major version an FBX reader of this kit reads.
constexpr int kHighestFbxMajorVersion = 7;

// Whether the file opens for reading: a regular file only.
FbxReadOpen OpenForReading(const char* pFileName) {
    // Left unset here because FbxOpenFileForReading writes it on each of its paths. The file is
    // closed again at once: this is a probe that yields a precise error, and the reader opens the
    // file for itself later.
    FbxReadOpen how;
    if (std::FILE* file = FbxOpenFileForReading(pFileName, "rb", &how)) std::fclose(file);
    return how;
}

struct ReaderDeleter {
    void operator()(FbxFormatReader* pReader) const { delete pReader; }
};

}  // namespace

FbxImporter::FbxImporter(FbxManager& pManager, const char* pName) : FbxIOBase(pManager, pName) {}

// An importer that was initialized but never imported still holds its reader here.
FbxImporter::~FbxImporter() { DropReader(); }

// The member is null before the reader's destructor runs, and deleting null does nothing, so a
// repeated call is harmless.
void FbxImporter::DropReader() {
    // The reader's destructor closes its file.
    delete std::exchange(mReader, nullptr);
}

// Forgets the last file and what was learnt of it. The progress callback, the embedded media
// handler and the extraction folder stay, since the host sets them apart from Initialize and they
// serve later files too.
void FbxImporter::Reset() {
    DropReader();
    mReaderID = -1;
    mIsFbx = false;
    mFile = nullptr;
    mStream = nullptr;
    mStreamData = nullptr;
    mHeaderInfo.Clear();
    mMajor = mMinor = mRevision = 0;
    mFileTimeMode = 0;
    mStatistics.Reset();
    mDefaultRenderResolution.Clear();
    mAnimStackCount = 0;
}

bool FbxImporter::Initialize(const char* pFileName, int pFileFormat, FbxIOSettings* pIOSettings) {
    Reset();
    FbxIOBase::Initialize(pFileName, pFileFormat, pIOSettings);
    if (mFileName.IsEmpty()) {
        mStatus.SetCode(FbxStatus::eFailure, kNoFileName);
        return false;
    }
    switch (OpenForReading(mFileName)) {
    case FbxReadOpen::eOpened: break;
    case FbxReadOpen::eNotRegularFile:
        // A pipe or a device would hold the read, or feed it for ever.
        mStatus.SetCode(FbxStatus::eFailure, kNotRegularFile, mFileName.Buffer());
        return false;
    // eMissing and eFailed share this message, so a file that is there but can't be opened is
    // reported this way too.
    default: mStatus.SetCode(FbxStatus::eFailure, kFileNotFound); return false;
    }
    return OpenWithReader(pFileFormat);
}

bool FbxImporter::Initialize(FbxDiskFile* pFile, int pFileFormat, FbxIOSettings* pIOSettings) {
    Reset();
    FbxIOBase::Initialize("", pFileFormat, pIOSettings);
    // Stored after Reset, which would clear it. The importer keeps the bare pointer and doesn't
    // delete it, so the file object has to outlive the import.
    mFile = pFile;
    return OpenWithReader(pFileFormat);
}

bool FbxImporter::Initialize(FbxStream* pStream, void* pStreamData, int pFileFormat, FbxIOSettings* pIOSettings) {
    Reset();
    FbxIOBase::Initialize("", pFileFormat, pIOSettings);
    mStream = pStream;
    mStreamData = pStreamData;
    return OpenWithReader(pFileFormat);
}

// The common end of the three Initialize forms; the source members must be set before it. Returns
// true with mReader open, or false with mReader null and an error in mStatus.
bool FbxImporter::OpenWithReader(int pFileFormat) {
    FbxManager* manager = GetFbxManager();
    FbxIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    if (!registry) {
        mStatus.SetCode(FbxStatus::eFailure, kUnexpectedFileType);
        return false;
    }
    int readerID = pFileFormat;
    // A negative format asks for detection. A named file is matched by the registry, while a kit
    // file or a stream has no name to go by and takes the native reader.
    if (readerID < 0)
        readerID = mFileName.IsEmpty() ? registry->GetNativeReaderFormat() : registry->FindReaderIDForFile(mFileName);
    if (!registry->IsValidReader(readerID)) {
        mStatus.SetCode(FbxStatus::eFailure, kUnexpectedFileType);
        return false;
    }
    // The reader reads its options from our settings from its construction on.
    GetIOSettings();
    mReader = registry->MakeReader(*manager, *this, readerID);
    if (!mReader) {
        // The reader entry's own reason (a damaged file) tells the host more.
        if (!mStatus.Error()) mStatus.SetCode(FbxStatus::eFailure, kUnexpectedFileType);
        return false;
    }
    // Set once the reader exists. Both values stay when the open below fails, until the next
    // Reset.
    mReaderID = readerID;
    mIsFbx = registry->ReaderEntryIsFbx(readerID);
    if (!OpenSource()) {
        // The reader's own reason, when it gave one, tells the host more.
        if (!mStatus.Error()) mStatus.SetCode(FbxStatus::eFailure, kUnexpectedFileType);
        DropReader();
        return false;
    }

    // Asked now and kept in members, because the reader is gone after Import.
    mReader->QueryTimeMode(mFileTimeMode);
    mReader->QueryStatistics(&mStatistics);
    mReader->QueryFileVersion(mMajor, mMinor, mRevision);
    if (mIsFbx) {
        // Only FBX readers are held to this limit. Version 7.5.0 passes; 8.1.0 is refused and
        // reported as 8 * 1000 + 1 * 100 + 0 = 8100.
        if (mMajor > kHighestFbxMajorVersion) {
            mStatus.SetCode(FbxStatus::eFailure, kVersionNotSupported, mMajor * 1000 + mMinor * 100 + mRevision);
            DropReader();
            return false;
        }
        FbxHeaderCameraResolution& resolution = mDefaultRenderResolution;
        resolution.mIsSet = mReader->QueryDefaultRenderResolution(resolution.mCameraName, resolution.mCameraResolutionMode,
                                                                  resolution.mCameraResolutionW, resolution.mCameraResolutionH);
    }
    // A reader without a take list leaves the count at the 0 that Reset gave it.
    if (FbxArray<FbxTakeDescriptor*>* takes = mReader->PeekTakeList()) mAnimStackCount = takes->GetCount();
    return true;
}

// Tries the sources in a fixed order: name, kit file, stream. A stream is handed over only to a
// reader that says it accepts streams.
bool FbxImporter::OpenSource() {
    const int flags = FbxFormatReader::eReadGlobalSettingsAtOpen | FbxFormatReader::eGatherStatisticsAtOpen;
    if (!mFileName.IsEmpty()) return mReader->OpenByNameWithFlags(mFileName, flags);
    if (mFile) return mReader->OpenFromKitFile(mFile);
    if (mStream) return mReader->AcceptsStreams() && mReader->OpenUserStream(mStream, mStreamData);
    return false;
}

bool FbxImporter::Import(FbxDocument* pDocument, bool pNonBlocking) {
    if (!mReader) {
        // Tells apart an importer that never got a source from one whose open failed or whose
        // reader an earlier Import used up.
        mStatus.SetCode(FbxStatus::eFailure, mFileName.IsEmpty() && !mFile && !mStream ? kNoFileName : kFileNotOpened);
        return false;
    }
    // Whatever happens below, the reader and its file go with this import.
    std::unique_ptr<FbxFormatReader, ReaderDeleter> reader(std::exchange(mReader, nullptr));
    mStatus.Clear();
    // Handed over again so that the reader works with the settings the importer has now, not those
    // it was made with.
    reader->SetOptionSettings(GetIOSettings());

    mProgress.Reset();
    mProgress.SetCallback(mProgressCallback, mProgressArgs);
    // The progress total is the sum of the positive item counts found by Initialize: counts 3, 0
    // and 5 give 8.
    float total = 0.0f;
    for (int i = 0; i < mStatistics.GetItemCount(); ++i) {
        FbxString name;
        int count = 0;
        if (mStatistics.GetItem(i, name, count) && count > 0) total += static_cast<float>(count);
    }
    mProgress.SetTotal(total);
    reader->AttachProgress(&mProgress);
    reader->SetMediaExtractionFolder(mExtractionFolder);
    reader->SetEmbeddedMediaHandler(mEmbeddedFileCallback);

    // Without its summary the reader can still read the document.
    if (!reader->LoadReadSettings(true) && !mStatus.Error()) mStatus.SetCode(FbxStatus::eFailure, kNoReadSettings);
    // Counted again after the read settings are loaded, as the list may be there only now. With no
    // list, the count from Initialize stays.
    if (FbxArray<FbxTakeDescriptor*>* takes = reader->PeekTakeList()) mAnimStackCount = takes->GetCount();

    const bool read = reader->ReadDocument(pDocument);
    if (read) mProgress.Complete("");
    // Detached before the reader is destroyed at the return, so its destructor has no tracker to
    // report to.
    reader->AttachProgress(nullptr);
    return read;
}

void FbxImporter::GetFileVersion(int& pMajor, int& pMinor, int& pRevision) const {
    pMajor = mMajor;
    pMinor = mMinor;
    pRevision = mRevision;
}

// On false the four outputs are left as they were.
bool FbxImporter::GetDefaultRenderResolution(FbxString& pCameraName, FbxString& pResolutionMode, double& pWidth,
                                             double& pHeight) const {
    if (!mDefaultRenderResolution.mIsSet) return false;
    pCameraName = mDefaultRenderResolution.mCameraName;
    pResolutionMode = mDefaultRenderResolution.mCameraResolutionMode;
    pWidth = mDefaultRenderResolution.mCameraResolutionW;
    pHeight = mDefaultRenderResolution.mCameraResolutionH;
    return true;
}

bool FbxImporter::GetAxisInfo(FbxAxisSystem* pAxisSystem, FbxSystemUnit* pSystemUnit) {
    return mReader && mReader->QueryAxisAndUnit(pAxisSystem, pSystemUnit);
}

// Reads the option and doesn't ask the reader, so it also answers after Import.
FbxString FbxImporter::GetActiveAnimStackName() {
    FbxIOSettings* settings = GetIOSettings();
    return settings ? settings->GetStringProp(IMP_FBX_CURRENT_TAKE_NAME, "") : FbxString();
}

// Takes effect at the next Import, which passes both values to the tracker before it reads.
void FbxImporter::SetProgressCallback(FbxProgressCallback pCallback, void* pArgs) {
    mProgressCallback = pCallback;
    mProgressArgs = pArgs;
}

namespace {
// One hook for all importers of the process, not one for each importer.
FbxImporter::NestedSceneReadProc sNestedSceneV5Reader = nullptr;
}  // namespace

void FbxImporter::SetNestedSceneV5Reader(NestedSceneReadProc pProc) { sNestedSceneV5Reader = pProc; }

// Works without Initialize and leaves mReader alone: the container is already open, and the
// installed function does the reading. With no function installed the call fails like a failed
// read.
bool FbxImporter::ImportNestedSceneV5(FbxScene* pScene, FbxFieldContainer* pContainer) {
    if (!pContainer) {
        mStatus.SetCode(FbxStatus::eFailure, "File not created");
        return false;
    }
    if (pScene && pScene->Is<FbxScene>() && sNestedSceneV5Reader && sNestedSceneV5Reader(*this, *pScene, *pContainer))
        return true;
    // The reader's own words, when it had any, say more than the code.
    if (mStatus.Error())
        mStatus.SetCode(FbxStatus::eFailure, "%s", FbxString(mStatus.GetErrorString()).Buffer());
    else
        mStatus.SetCode(FbxStatus::eFailure);
    return false;
}

/*
 * Chooses a writer id from the registry at Initialize and keeps only that id; each Export then
 * makes a fresh writer, configures it, has it create the file or take the stream, and writes the
 * document. Initialize comes first, then SetFileExportVersion, because choosing a writer clears
 * the version. Nested FBX 5 scenes go around the registry, through a function installed for the
 * whole process.
 */
#include "kit/io/FbxExporter.h"

#include <memory>

#include "kit/io/FbxFormatWriter.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/core/FbxManager.h"

FBXKIT_OBJECT_IMPLEMENT(FbxExporter, nullptr, nullptr, nullptr)

namespace {

constexpr const char* kNoFileName = "Uninitialized filename";
constexpr const char* kFileNotCreated = "File not created";
constexpr const char* kUnexpectedFileType = "Unexpected file type";

struct WriterDeleter {
    void operator()(FbxFormatWriter* pWriter) const { delete pWriter; }
};

}  // namespace

FbxExporter::FbxExporter(FbxManager& pManager, const char* pName) : FbxIOBase(pManager, pName) {}

bool FbxExporter::Initialize(const char* pFileName, int pFileFormat, FbxIOSettings* pIOSettings) {
    FbxIOBase::Initialize(pFileName, pFileFormat, pIOSettings);
    // Export prefers a stream to a file name, so one left from an earlier Initialize has to be
    // dropped here.
    mStream = nullptr;
    mStreamData = nullptr;
    if (mFileName.IsEmpty()) {
        mWriterID = -1;
        mStatus.SetCode(FbxStatus::eFailure, kNoFileName);
        return false;
    }
    return ChooseWriter(pFileFormat);
}

bool FbxExporter::Initialize(FbxStream* pStream, void* pStreamData, int pFileFormat, FbxIOSettings* pIOSettings) {
    // The empty name makes ChooseWriter skip the lookup by file and go straight to the native
    // writer when pFileFormat is negative.
    FbxIOBase::Initialize("", pFileFormat, pIOSettings);
    mStream = pStream;
    mStreamData = pStreamData;
    return ChooseWriter(pFileFormat);
}

bool FbxExporter::ChooseWriter(int pFileFormat) {
    mWriterID = -1;
    // A version name belongs to the writer that listed it, so the old choice ends with the old
    // writer.
    mFileExportVersion.Clear();
    FbxManager* manager = GetFbxManager();
    FbxIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    if (!registry) {
        mStatus.SetCode(FbxStatus::eFailure, kUnexpectedFileType);
        return false;
    }
    int writerID = pFileFormat;
    // A negative format asks for a choice by file name, then for the native writer. An explicit id
    // such as 2 skips both, but still has to pass the validity check below.
    if (writerID < 0) {
        writerID = mFileName.IsEmpty() ? -1 : registry->FindWriterIDForFile(mFileName);
        if (writerID < 0) writerID = registry->GetNativeWriterFormat();
    }
    if (!registry->IsValidWriter(writerID)) {
        mStatus.SetCode(FbxStatus::eFailure, kUnexpectedFileType);
        return false;
    }
    mWriterID = writerID;
    return true;
}

const char* const* FbxExporter::GetCurrentWritableVersions() const {
    FbxManager* manager = GetFbxManager();
    FbxIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    return registry ? registry->GetWritableVersions(mWriterID) : nullptr;
}

bool FbxExporter::SetFileExportVersion(const FbxString& pVersion, int pRenamingMode) {
    const char* const* versions = GetCurrentWritableVersions();
    // A null list and the list's closing null both end the loop, so without a list no name is
    // accepted.
    for (int i = 0; versions && versions[i]; ++i)
        if (pVersion == versions[i]) {
            mFileExportVersion = pVersion;
            return true;
        }
    return false;
}

bool FbxExporter::Export(FbxDocument* pDocument, bool pNonBlocking) {
    mStatus.Clear();
    if (mFileName.IsEmpty() && !mStream) {
        mStatus.SetCode(FbxStatus::eFailure, kNoFileName);
        return false;
    }
    FbxManager* manager = GetFbxManager();
    FbxIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    // May create the exporter's own settings, so that they exist before MakeWriter is handed this
    // exporter.
    GetIOSettings();
    // Destroying the writer closes the file (and writes what ends it), also
    // when an exception leaves the write.
    std::unique_ptr<FbxFormatWriter, WriterDeleter> writer(registry ? registry->MakeWriter(*manager, *this, mWriterID) : nullptr);
    if (!writer) {
        mStatus.SetCode(FbxStatus::eFailure, kFileNotCreated);
        return false;
    }
    // Empty when no version was chosen. It is set ahead of creation because the writer may need
    // the version as it starts the file.
    writer->SetTargetVersion(mFileExportVersion);
    // The writer reads its export options (embedding among them) from the
    // exporter's settings, as a reader reads the importer's.
    writer->SetOptionSettings(GetIOSettings());
    const bool created = mStream ? writer->AcceptsStreams() && writer->CreateOnUserStream(mStream, mStreamData)
                                 : writer->CreateByName(mFileName);
    if (!created) {
        // An error already set during creation says more than this general one, so it is kept.
        if (!mStatus.Error()) mStatus.SetCode(FbxStatus::eFailure, kFileNotCreated);
        return false;
    }

    mProgress.Reset();
    mProgress.SetCallback(mProgressCallback, mProgressArgs);
    writer->AttachProgress(&mProgress);
    writer->SetEmbeddedMediaHandler(mEmbeddedFileCallback);
    const bool written = writer->WriteDocument(pDocument);
    // Progress reaches its end only after a successful write; a failed one leaves the tracker
    // where it stopped.
    if (written) mProgress.Complete("");
    // The writer is destroyed after this and may still write the file's end; once detached, it no
    // longer advances a tracker that is already finished.
    writer->AttachProgress(nullptr);
    return written;
}

void FbxExporter::SetProgressCallback(FbxProgressCallback pCallback, void* pArgs) {
    mProgressCallback = pCallback;
    mProgressArgs = pArgs;
}

namespace {
// Shared by all exporters; null until a writer is installed, and ExportNestedSceneV5 fails while
// it is.
FbxExporter::NestedSceneWriteProc sNestedSceneV5Writer = nullptr;
}  // namespace

void FbxExporter::SetNestedSceneV5Writer(NestedSceneWriteProc pProc) { sNestedSceneV5Writer = pProc; }

bool FbxExporter::ExportNestedSceneV5(FbxScene* pScene, FbxFieldContainer* pContainer) {
    if (!pContainer) {
        mStatus.SetCode(FbxStatus::eFailure, kFileNotCreated);
        return false;
    }
    // A null scene, no installed writer and a failed write all fall through to the same status.
    if (pScene && sNestedSceneV5Writer && sNestedSceneV5Writer(*this, *pScene, *pContainer)) return true;
    mStatus.SetCode(FbxStatus::eFailure, "Out of disk space");
    return false;
}

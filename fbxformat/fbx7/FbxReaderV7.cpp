/*
 * Opens an FBX 7 source by name, file object or stream and keeps its container until it is closed.
 * The three open methods differ only in the call they hand to OpenWith, which tries containers of
 * two record widths and keeps the one that accepts. The engine, the containers and the reader
 * report through one shared status. An open must succeed before ReadDocument reaches the engine,
 * and a new open closes the previous container first.
 */
#include "fbxformat/fbx7/FbxReaderV7.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/io/FbxFile.h"
#include "kit/io/FbxImporter.h"

bool FbxReaderV7Engine::ReadDocument(FbxFieldContainer& pContainer, FbxDocument* pDocument) {
    mStatus.SetCode(FbxStatus::eFailure, "Reading FBX 7 scenes is not available in this build");
    return false;
}

FbxReaderV7::FbxReaderV7(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus)
    : FbxFormatReader(pManager, pPluginID, pStatus), mImporter(pImporter),
      mEngine(std::make_unique<FbxReaderV7Engine>(pStatus)) {}

FbxReaderV7::~FbxReaderV7() {
    // CloseFile records an error when nothing is open, so it is called only with a container
    // present.
    if (mContainer) CloseFile();
}

bool FbxReaderV7::OpenWith(const OpenOperation& pOpen, const std::function<void()>& pBeforeRetry) {
    if (mContainer) CloseFile();
    // A resolution left by an earlier file must not survive into one whose header gives none.
    ClearDefaultRenderResolution();
    FbxStatus firstRefusal;
    for (const bool wideRecords : {true, false}) {
        // The container reports straight into the reader's status, which is why the first refusal
        // has to be copied before the second attempt.
        auto container = std::make_unique<FbxFieldContainer>(&GetStatus(), wideRecords);
        container->SetFbx7Mode(true);
        if (pOpen(*container)) {
            // The member is set only on success, so after two refusals HasOpenFile answers false.
            mContainer = std::move(container);
            const FbxHeaderCameraResolution& resolution = mHeaderInfo.mCurrentCameraResolution;
            if (resolution.mIsSet)
                StoreDefaultRenderResolution(resolution.mCameraName, resolution.mCameraResolutionMode,
                                             resolution.mCameraResolutionW, resolution.mCameraResolutionH);
            return true;
        }
        // A new container starts from a clean status, and a container of the
        // wrong record width refuses without a word: keep the reason the
        // first attempt gave when the second gives none.
        if (wideRecords) {
            firstRefusal = GetStatus();
            if (pBeforeRetry) pBeforeRetry();
        }
    }
    if (!GetStatus().Error()) GetStatus() = firstRefusal;
    return false;
}

bool FbxReaderV7::OpenByName(const char* pFileName) {
    // Refused before OpenWith runs, so a file that is already open stays open.
    if (!pFileName || !*pFileName) {
        GetStatus().SetCode(FbxStatus::eFailure, "Unable to open file %s", "");
        return false;
    }
    return OpenWith([&](FbxFieldContainer& c) { return c.OpenFile(pFileName, nullptr, false, true, &mHeaderInfo); });
}

bool FbxReaderV7::OpenFromKitFile(FbxDiskFile* pFile) {
    // A refusing container closes the file object; the retry opens it again.
    const FbxString path = pFile ? pFile->GetFilePathName() : "";
    // Path and mode are taken before the first attempt, while the file object still has them.
    const FbxFile::EMode mode = pFile ? pFile->GetFileMode() : FbxFile::eNone;
    return OpenWith([&](FbxFieldContainer& c) { return c.OpenFileObject(pFile, nullptr, false, true, &mHeaderInfo); },
                    [&] {
                        if (pFile && !pFile->IsOpen() && !path.IsEmpty()) pFile->Open(path, mode, true);
                    });
}

bool FbxReaderV7::OpenUserStream(FbxStream* pStream, void* pStreamData) {
    return OpenWith(
        [&](FbxFieldContainer& c) { return c.OpenStream(pStream, pStreamData, nullptr, false, true, &mHeaderInfo); });
}

void FbxReaderV7::QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) {
    // With nothing open the version split is 0.
    const int version = mContainer ? mContainer->GetSectionVersionAt(0) : 0;
    FbxFieldContainer::SplitFileVersion(version, &pMajor, &pMinor, &pRevision);
}

bool FbxReaderV7::CloseFile() {
    if (!mContainer) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    mContainer->CloseFile();
    mContainer.reset();
    return true;
}

bool FbxReaderV7::ReadDocument(FbxDocument* pDocument) {
    if (!mContainer) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    return mEngine->ReadDocument(*mContainer, pDocument);
}

#include "fbxformat/common/FbxReaderBeforeV7.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxPathName.h"

namespace {
constexpr const char* kCacheSizeOption = "Import|AdvOptGrp|Cache|CacheSize";
constexpr int kDefaultCacheSize = 8;
}  // namespace

FbxReaderBeforeV7::FbxReaderBeforeV7(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus)
    : FbxFormatReader(pManager, pPluginID, pStatus), mImporter(pImporter) {}

FbxReaderBeforeV7::~FbxReaderBeforeV7() {
    // Not CloseFile(): a derived reader is already gone here, and closing
    // needs nothing of it.
    if (mFileOpen) mContainer->CloseFile();
}

FbxFieldContainer& FbxReaderBeforeV7::Container() {
    if (!mContainer) {
        mContainer = std::make_unique<FbxFieldContainer>(&GetStatus(), false);
        FbxIOSettings* settings = mImporter.GetIOSettings();
        mContainer->SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, kDefaultCacheSize) : kDefaultCacheSize);
    }
    return *mContainer;
}

bool FbxReaderBeforeV7::Open(bool pOpened) {
    mFileOpen = pOpened;
    return Opened(pOpened);
}

bool FbxReaderBeforeV7::Opened(bool pOpened) { return pOpened; }

bool FbxReaderBeforeV7::OpenByName(const char* pFileName) {
    if (mFileOpen) CloseFile();
    if (!pFileName || !*pFileName) {
        GetStatus().SetCode(FbxStatus::eFailure, "Unable to open file %s", "");
        return false;
    }
    // Resolved now: a later change of the current folder must not move the
    // file's folder, against which media names are looked up.
    const FbxString path = FbxPathFromCurrentFolder(pFileName);
    return Open(Container().OpenFile(path, nullptr, false, OpensMainSection(), &mHeaderInfo));
}

bool FbxReaderBeforeV7::OpenFromKitFile(FbxDiskFile* pFile) {
    if (mFileOpen) CloseFile();
    return Open(Container().OpenFileObject(pFile, nullptr, false, OpensMainSection(), &mHeaderInfo));
}

bool FbxReaderBeforeV7::OpenUserStream(FbxStream* pStream, void* pStreamData) {
    if (mFileOpen) CloseFile();
    return Open(Container().OpenStream(pStream, pStreamData, nullptr, false, OpensMainSection(), &mHeaderInfo));
}

void FbxReaderBeforeV7::QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) {
    const int version = mFileOpen ? mContainer->GetSectionVersionAt(0) : 0;
    FbxFieldContainer::SplitFileVersion(version, &pMajor, &pMinor, &pRevision);
}

bool FbxReaderBeforeV7::CloseFile() {
    if (!mFileOpen) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    mContainer->CloseFile();
    mContainer.reset();
    mFileOpen = false;
    return true;
}

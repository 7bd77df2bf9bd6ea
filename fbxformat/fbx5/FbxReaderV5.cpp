#include "fbxformat/fbx5/FbxReaderV5.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"

namespace {
constexpr const char* kCacheSizeOption = "Import|AdvOptGrp|Cache|CacheSize";
constexpr int kDefaultCacheSize = 8;
}  // namespace

FbxReaderV5::FbxReaderV5(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus)
    : FbxFormatReader(pManager, pPluginID, pStatus), mImporter(pImporter) {}

FbxReaderV5::~FbxReaderV5() {
    if (mFileOpen) CloseFile();
}

FbxFieldContainer& FbxReaderV5::Container() {
    if (!mContainer) {
        // 32-bit records and no FBX 7 mode: the header refuses 7.0 and later.
        mContainer = std::make_unique<FbxFieldContainer>(&GetStatus(), false);
        FbxIOSettings* settings = mImporter.GetIOSettings();
        mContainer->SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, kDefaultCacheSize) : kDefaultCacheSize);
    }
    return *mContainer;
}

bool FbxReaderV5::Opened(bool pOpened) {
    mFileOpen = pOpened;
    return pOpened;
}

bool FbxReaderV5::OpenByName(const char* pFileName) {
    if (mFileOpen) CloseFile();
    if (!pFileName || !*pFileName) {
        GetStatus().SetCode(FbxStatus::eFailure, "Unable to open file %s", "");
        return false;
    }
    return Opened(Container().OpenFile(pFileName, nullptr, false, true, &mHeaderInfo));
}

bool FbxReaderV5::OpenFromKitFile(FbxDiskFile* pFile) {
    if (mFileOpen) CloseFile();
    return Opened(Container().OpenFileObject(pFile, nullptr, false, true, &mHeaderInfo));
}

bool FbxReaderV5::OpenUserStream(FbxStream* pStream, void* pStreamData) {
    if (mFileOpen) CloseFile();
    return Opened(Container().OpenStream(pStream, pStreamData, nullptr, false, true, &mHeaderInfo));
}

void FbxReaderV5::QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) {
    const int version = mFileOpen ? mContainer->GetSectionVersionAt(0) : 0;
    FbxFieldContainer::SplitFileVersion(version, &pMajor, &pMinor, &pRevision);
}

bool FbxReaderV5::CloseFile() {
    if (!mFileOpen) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    mContainer->CloseFile();
    mContainer.reset();
    mFileOpen = false;
    return true;
}

bool FbxReaderV5::ReadDocument(FbxDocument* pDocument) {
    GetStatus().SetCode(FbxStatus::eFailure, "Reading FBX 5 scenes is not available in this build");
    return false;
}

#include "fbxformat/fbx6/FbxReaderV6.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"

namespace {
constexpr const char* kCacheSizeOption = "Import|AdvOptGrp|Cache|CacheSize";
constexpr int kDefaultCacheSize = 8;
}  // namespace

FbxReaderV6::FbxReaderV6(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus)
    : FbxFormatReader(pManager, pPluginID, pStatus), mImporter(pImporter) {}

FbxReaderV6::~FbxReaderV6() {
    if (mFileOpen) CloseFile();
}

FbxFieldContainer& FbxReaderV6::Container() {
    if (!mContainer) {
        // 32-bit records and no FBX 7 mode: the header refuses 7.0 and later.
        mContainer = std::make_unique<FbxFieldContainer>(&GetStatus(), false);
        FbxIOSettings* settings = mImporter.GetIOSettings();
        mContainer->SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, kDefaultCacheSize) : kDefaultCacheSize);
    }
    return *mContainer;
}

bool FbxReaderV6::Opened(bool pOpened) {
    mFileOpen = pOpened;
    ClearDefaultRenderResolution();
    if (!pOpened) return false;
    const FbxHeaderCameraResolution& resolution = mHeaderInfo.mCurrentCameraResolution;
    if (resolution.mIsSet)
        StoreDefaultRenderResolution(resolution.mCameraName, resolution.mCameraResolutionMode, resolution.mCameraResolutionW,
                                     resolution.mCameraResolutionH);
    // The early reads of global settings and statistics (mOpenFlags) come
    // with the scene reading; until then the importer learns nothing more.
    return true;
}

bool FbxReaderV6::OpenByNameWithFlags(const char* pFileName, int pFlags) {
    mOpenFlags = pFlags;
    return OpenByName(pFileName);
}

bool FbxReaderV6::OpenByName(const char* pFileName) {
    if (mFileOpen) CloseFile();
    if (!pFileName || !*pFileName) {
        GetStatus().SetCode(FbxStatus::eFailure, "Unable to open file %s", "");
        return false;
    }
    return Opened(Container().OpenFile(pFileName, nullptr, false, true, &mHeaderInfo));
}

bool FbxReaderV6::OpenFromKitFile(FbxDiskFile* pFile) {
    if (mFileOpen) CloseFile();
    return Opened(Container().OpenFileObject(pFile, nullptr, false, true, &mHeaderInfo));
}

bool FbxReaderV6::OpenUserStream(FbxStream* pStream, void* pStreamData) {
    if (mFileOpen) CloseFile();
    return Opened(Container().OpenStream(pStream, pStreamData, nullptr, false, true, &mHeaderInfo));
}

void FbxReaderV6::QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) {
    const int version = mFileOpen ? mContainer->GetSectionVersionAt(0) : 0;
    FbxFieldContainer::SplitFileVersion(version, &pMajor, &pMinor, &pRevision);
}

bool FbxReaderV6::CloseFile() {
    if (!mFileOpen) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    mContainer->CloseFile();
    mContainer.reset();
    mFileOpen = false;
    return true;
}

bool FbxReaderV6::ReadDocument(FbxDocument* pDocument) {
    GetStatus().SetCode(FbxStatus::eFailure, "Reading FBX 6 scenes is not available in this build");
    return false;
}

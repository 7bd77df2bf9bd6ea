/*
 * Opens, closes and queries a file for the readers of the older generations. The three open calls
 * share one path: close what is open, take over a handed file if there is one, else open through
 * Container(), and pass the outcome to Open(), which sets the shared state and lets the derived
 * reader react through Opened(). GetContainer() and the active pointer follow the open flag, so
 * that flag has to be set before either is used. The option helpers and the summary search serve
 * the derived readers once a file is open.
 */
#include "fbxformat/common/FbxReaderBeforeV7.h"

#include <utility>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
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

// A failed open leaves the container in place and the next attempt uses it again; only CloseFile
// drops it. The cache size is therefore read from the importer's options once per container, and a
// later change of the option reaches only the next one.
FbxFieldContainer& FbxReaderBeforeV7::Container() {
    if (!mContainer) {
        mContainer = std::make_unique<FbxFieldContainer>(&GetStatus(), false);
        FbxIOSettings* settings = mImporter.GetIOSettings();
        mContainer->SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, kDefaultCacheSize) : kDefaultCacheSize);
    }
    return *mContainer;
}

// The flag comes first because GetContainer() answers null while it is false: after a failed open
// the active pointer is null too. The old render resolution is cleared on every call, so one
// file's value cannot carry over to the next.
bool FbxReaderBeforeV7::Open(bool pOpened) {
    mFileOpen = pOpened;
    ClearDefaultRenderResolution();
    mActive = GetContainer();
    const FbxHeaderCameraResolution& resolution = mHeaderInfo.mCurrentCameraResolution;
    // A resolution counts only when it is complete: marked as set, both sides non-zero and a mode
    // named. A header with 1920 by 0, for example, stores nothing.
    if (pOpened && resolution.mIsSet && resolution.mCameraResolutionW != 0 && resolution.mCameraResolutionH != 0 &&
        !resolution.mCameraResolutionMode.IsEmpty())
        StoreDefaultRenderResolution(resolution.mCameraName, resolution.mCameraResolutionMode, resolution.mCameraResolutionW,
                                     resolution.mCameraResolutionH);
    return Opened(pOpened);
}

bool FbxReaderBeforeV7::Opened(bool pOpened) { return pOpened; }

// The exchange empties the handed file, so it serves one open only and a second open goes by its
// own arguments. Callers close the open file first, because the move replaces whatever container
// the reader held.
bool FbxReaderBeforeV7::TakeHandedFile() {
    if (!mHandedFile.mContainer) return false;
    FbxOpenedFile handed = std::exchange(mHandedFile, FbxOpenedFile());
    mContainer = std::move(handed.mContainer);
    // As this reader's own container would be: out of FBX 7 mode.
    mContainer->SetFbx7Mode(false);
    mHeaderInfo = handed.mHeader;
    return true;
}

bool FbxReaderBeforeV7::OpenByName(const char* pFileName) {
    if (mFileOpen) CloseFile();
    if (TakeHandedFile()) return Open(true);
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
    if (TakeHandedFile()) return Open(true);
    return Open(Container().OpenFileObject(pFile, nullptr, false, OpensMainSection(), &mHeaderInfo));
}

bool FbxReaderBeforeV7::OpenUserStream(FbxStream* pStream, void* pStreamData) {
    if (mFileOpen) CloseFile();
    if (TakeHandedFile()) return Open(true);
    return Open(Container().OpenStream(pStream, pStreamData, nullptr, false, OpensMainSection(), &mHeaderInfo));
}

// With no file open the version split is 0; the container is not touched, as it may not exist.
void FbxReaderBeforeV7::QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) {
    const int version = mFileOpen ? mContainer->GetSectionVersionAt(0) : 0;
    FbxFieldContainer::SplitFileVersion(version, &pMajor, &pMinor, &pRevision);
}

bool FbxReaderBeforeV7::CloseFile() {
    if (!mFileOpen) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    // Cleared before the container is destroyed, so that Active() never points at a freed one.
    mActive = nullptr;
    mContainer->CloseFile();
    mContainer.reset();
    mFileOpen = false;
    return true;
}

bool FbxReaderBeforeV7::ReadSummarySection(int& pSectionIndex,
                                           const std::function<void(FbxFieldContainer&)>& pReadBlock) {
    FbxFieldContainer& c = *mActive;
    // Goes from the last extra section to the first: with three it tries 2, 1, 0. A section that
    // does not open is passed over.
    for (int index = c.GetExtraSectionCount() - 1; index >= 0; --index) {
        if (!c.OpenExtraSection(index)) continue;
        bool found = false;
        if (FbxFieldReadScope summary(c, "Summary"); summary) {
            // Set before the block is tried: a summary without a block still ends the search with
            // true, and pReadBlock is not called. Both scopes end before the section is closed
            // below.
            found = true;
            pSectionIndex = index;
            if (FbxBlockReadScope block(c); block) pReadBlock(c);
        }
        c.CloseSection();
        if (found) return true;
    }
    return false;
}

// Without option settings an option reads as its default and is not kept.
bool FbxReaderBeforeV7::ReadOption(const char* pPath, bool pDefault) const {
    return GetOptionSettings() ? GetOptionSettings()->GetBoolProp(pPath, pDefault) : pDefault;
}
int FbxReaderBeforeV7::ReadIntOption(const char* pPath, int pDefault) const {
    return GetOptionSettings() ? GetOptionSettings()->GetIntProp(pPath, pDefault) : pDefault;
}
FbxString FbxReaderBeforeV7::ReadStringOption(const char* pPath, const char* pDefault) const {
    return GetOptionSettings() ? GetOptionSettings()->GetStringProp(pPath, pDefault) : FbxString(pDefault);
}
void FbxReaderBeforeV7::SetBoolOption(const char* pPath, bool pValue) {
    if (GetOptionSettings()) GetOptionSettings()->SetBoolProp(pPath, pValue);
}
void FbxReaderBeforeV7::SetIntOption(const char* pPath, int pValue) {
    if (GetOptionSettings()) GetOptionSettings()->SetIntProp(pPath, pValue);
}
void FbxReaderBeforeV7::SetStringOption(const char* pPath, const char* pValue) {
    if (GetOptionSettings()) GetOptionSettings()->SetStringProp(pPath, pValue);
}

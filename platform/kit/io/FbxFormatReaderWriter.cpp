/*
 * Holds what readers and writers of all formats share: constructors that bind the manager and
 * status, and a reader's default answers about statistics and render resolution. Both are kept as
 * references, so they must outlive the reader or writer.
 */
#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxFormatWriter.h"
#include "kit/core/FbxObjectStatistics.h"

FbxFormatReader::FbxFormatReader(FbxManager& pManager, int pPluginID, FbxStatus& pStatus)
    : mManager(pManager), mPluginID(pPluginID), mStatus(pStatus) {}

bool FbxFormatReader::QueryStatistics(FbxObjectStatistics* pStatistics) {
    // The caller's object is emptied even though false is returned, so old counts cannot pass for
    // this file's.
    if (pStatistics) pStatistics->Reset();
    return false;
}

bool FbxFormatReader::QueryDefaultRenderResolution(FbxString& pCameraName, FbxString& pResolutionMode, double& pWidth,
                                                   double& pHeight) {
    // Without a stored resolution the caller's four variables stay untouched.
    if (!mDefaultRenderResolution.mIsSet) return false;
    pCameraName = mDefaultRenderResolution.mCameraName;
    pResolutionMode = mDefaultRenderResolution.mCameraResolutionMode;
    pWidth = mDefaultRenderResolution.mCameraResolutionW;
    pHeight = mDefaultRenderResolution.mCameraResolutionH;
    return true;
}

void FbxFormatReader::StoreDefaultRenderResolution(const char* pCameraName, const char* pResolutionMode, double pWidth,
                                                   double pHeight) {
    // Opens the gate that QueryDefaultRenderResolution checks; a later call replaces all the
    // values.
    mDefaultRenderResolution.mIsSet = true;
    mDefaultRenderResolution.mCameraName = pCameraName;
    mDefaultRenderResolution.mCameraResolutionMode = pResolutionMode;
    mDefaultRenderResolution.mCameraResolutionW = pWidth;
    mDefaultRenderResolution.mCameraResolutionH = pHeight;
}

// Settings and tracker start null; the exporter supplies both before WriteDocument.
FbxFormatWriter::FbxFormatWriter(FbxManager& pManager, int pPluginID, FbxStatus& pStatus)
    : mManager(pManager), mPluginID(pPluginID), mStatus(pStatus) {}

#include "fbxformat/fbx6/FbxReaderV6.h"

bool FbxReaderV6::Opened(bool pOpened) {
    ClearDefaultRenderResolution();
    if (!pOpened) return false;
    const FbxHeaderCameraResolution& resolution = GetHeaderInfo().mCurrentCameraResolution;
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

bool FbxReaderV6::ReadDocument(FbxDocument* pDocument) {
    GetStatus().SetCode(FbxStatus::eFailure, "Reading FBX 6 scenes is not available in this build");
    return false;
}

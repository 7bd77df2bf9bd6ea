/*
 * Declares the animatable camera index and keeps the list of names beside it; neither is checked
 * against the other.
 */
#include "kit/scene/FbxCameraSwitcher.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCameraSwitcher, "NodeAttribute", "CameraSwitcher", "NodeAttribute::")

const char* FbxCameraSwitcher::sCameraIndex = "Camera Index";
const FbxInt FbxCameraSwitcher::sDefaultCameraIndex = 1;

FbxCameraSwitcher::FbxCameraSwitcher(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {
    CameraIndex.StaticInit(this, sCameraIndex, FbxIntDT, sDefaultCameraIndex, FbxPropertyFlags::eAnimatable);
}

// A null name still takes a place, so later names keep their positions.
void FbxCameraSwitcher::AppendCameraName(const char* pName) { mCameraNames.Add(FbxString(pName ? pName : "")); }

// Positions here count from 0, so camera index 1 goes with CameraNameAt(0).
const char* FbxCameraSwitcher::CameraNameAt(int pIndex) const {
    return pIndex >= 0 && pIndex < mCameraNames.GetCount() ? mCameraNames[pIndex].Buffer() : "";
}

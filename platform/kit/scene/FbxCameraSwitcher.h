// A camera switcher: the node attribute that picks which of the scene's
// cameras is seen, by a 1-based position in its own list of camera names.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/core/FbxString.h"
#include "kit/scene/FbxNodeAttribute.h"

class FbxCameraSwitcher : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxCameraSwitcher, FbxNodeAttribute)
public:
    EType GetAttributeType() const override { return eCameraSwitcher; }

    // The value of "Camera Index" (animatable, so the switch can be keyed).
    void SetCameraIndex(int pIndex) { CameraIndex.Set(pIndex); }
    int GetCameraIndex() const { return CameraIndex.Get(); }
    // The same value, under the names the file readers and writers use.
    void SetCameraIndexProperty(int pIndex) { CameraIndex.Set(pIndex); }
    int GetCameraIndexProperty() const { return CameraIndex.Get(); }

    // The names of the cameras the index counts through, in order.
    void AppendCameraName(const char* pName);
    int CameraNameCount() const { return mCameraNames.GetCount(); }
    // The empty text outside the list.
    const char* CameraNameAt(int pIndex) const;
    void RemoveAllCameraNames() { mCameraNames.Clear(); }

    FbxPropertyT<FbxInt> CameraIndex;

    static const char* sCameraIndex;
    static const FbxInt sDefaultCameraIndex;

private:
    FbxArray<FbxString> mCameraNames;
};

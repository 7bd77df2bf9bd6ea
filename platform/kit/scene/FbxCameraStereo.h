// A stereo camera rig: a camera that carries the rig's settings and points
// at its left and right cameras through two object properties. A rig may
// come with a precomputed file of its own, named by two texts.
#pragma once

#include "kit/scene/FbxCamera.h"

class FbxCameraStereo : public FbxCamera {
    FBXKIT_OBJECT_DECLARE(FbxCameraStereo, FbxCamera)
public:
    enum EStereoType { eNone = 0, eConverged = 1, eOffAxis = 2, eParallel = 3 };

    FbxNodeAttribute::EType GetAttributeType() const override { return FbxNodeAttribute::eCameraStereo; }

    // The camera connected to "LeftCamera" / "RightCamera", or null. Setting
    // replaces the former one; null (or the rig itself) only disconnects.
    FbxCamera* LeftCameraObject() const;
    FbxCamera* RightCameraObject() const;
    bool SetLeftCamera(FbxCamera* pCamera);
    bool SetRightCamera(FbxCamera* pCamera);

    FbxPropertyT<EStereoType> Stereo;
    FbxPropertyT<FbxDouble> InteraxialSeparation;
    FbxPropertyT<FbxDouble> ZeroParallax;
    FbxPropertyT<FbxDouble> ToeInAdjust;
    FbxPropertyT<FbxDouble> FilmOffsetRightCam;
    FbxPropertyT<FbxDouble> FilmOffsetLeftCam;
    FbxProperty RightCamera;
    FbxProperty LeftCamera;
    FbxPropertyT<FbxString> PrecompFileName;
    FbxPropertyT<FbxString> RelativePrecompFileName;

private:
    bool SetCamera(const FbxProperty& pProperty, FbxCamera* pCamera);
};

/*
 * Builds a stereo rig on top of the ordinary camera and holds its two eye cameras as object
 * connections, not as pointers. The constructor declares the rig's properties by name and then
 * ties the public members to them, so the rest of the class can work through the members. Both
 * setters share one helper that empties the property before connecting, and the getters read the
 * first camera connected there.
 */
#include "kit/scene/FbxCameraStereo.h"

#include "kit/core/FbxPropertyDeclaration.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCameraStereo, "NodeAttribute", "CameraStereo", "NodeAttribute::")

FbxCameraStereo::FbxCameraStereo(FbxManager& pManager, const char* pName) : FbxCamera(pManager, pName) {
    const bool A = true, N = false;  // animatable or not
    FbxDeclareProperties(this, {
        {"Stereo", &FbxEnumDT, N, {eNone}},
        {"InteraxialSeparation", &FbxDoubleDT, A, {6.35}},
        {"ZeroParallax", &FbxDoubleDT, A, {100}},
        {"ToeInAdjust", &FbxDoubleDT, A},
        {"FilmOffsetRightCam", &FbxDoubleDT, A},
        {"FilmOffsetLeftCam", &FbxDoubleDT, A},
        {"RightCamera", &FbxReferenceObjectDT, N},
        {"LeftCamera", &FbxReferenceObjectDT, N},
        {"PrecompFileName", &FbxStringDT, N},
        {"RelativePrecompFileName", &FbxStringDT, N},
    });
    struct Binding {
        FbxProperty* mMember;
        const char* mName;
    };
    const Binding members[] = {
        {&Stereo, "Stereo"},
        {&InteraxialSeparation, "InteraxialSeparation"},
        {&ZeroParallax, "ZeroParallax"},
        {&ToeInAdjust, "ToeInAdjust"},
        {&FilmOffsetRightCam, "FilmOffsetRightCam"},
        {&FilmOffsetLeftCam, "FilmOffsetLeftCam"},
        {&RightCamera, "RightCamera"},
        {&LeftCamera, "LeftCamera"},
        {&PrecompFileName, "PrecompFileName"},
        {&RelativePrecompFileName, "RelativePrecompFileName"},
    };
    // The lookup has to follow the declaration, and a name must be spelled alike in both tables to
    // be found.
    for (const Binding& binding : members) *binding.mMember = FindProperty(binding.mName);
}

FbxCamera* FbxCameraStereo::LeftCameraObject() const { return LeftCamera.GetSrcObject<FbxCamera>(0); }

FbxCamera* FbxCameraStereo::RightCameraObject() const { return RightCamera.GetSrcObject<FbxCamera>(0); }

bool FbxCameraStereo::SetLeftCamera(FbxCamera* pCamera) { return SetCamera(LeftCamera, pCamera); }

bool FbxCameraStereo::SetRightCamera(FbxCamera* pCamera) { return SetCamera(RightCamera, pCamera); }

bool FbxCameraStereo::SetCamera(const FbxProperty& pProperty, FbxCamera* pCamera) {
    // This runs before the check, so a false answer does not mean that the former camera is still
    // connected.
    pProperty.DisconnectAllSrcObject();
    if (!pCamera || pCamera == this) return false;
    // With the property emptied first, the new camera becomes source 0, the one the getters ask
    // for.
    return pProperty.ConnectSrcObject(pCamera);
}

// The camera switcher's fields and its keyed camera numbers, the same in
// FBX 6 and FBX 7 files.
#pragma once

class FbxCameraSwitcher;
class FbxFieldContainer;
class FbxScene;

// "CameraId" and "CameraIndexName" of the current block into the switcher:
// its camera index and its camera names, each without its class prefix.
void ReadCameraSwitcherIndices(FbxFieldContainer& pContainer, FbxCameraSwitcher& pSwitcher);

// Files number the switcher's cameras 1, 2, ... by their place among its
// camera names; the scene numbers them by their place among its cameras.
// Renumbers the switcher's camera-index value and keys in every layer of
// every stack; numbers without a named camera stay.
void LinkCameraSwitcherCameras(FbxScene& pScene);

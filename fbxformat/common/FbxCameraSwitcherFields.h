// The camera switcher's keyed camera numbers, the same in FBX 6 and FBX 7
// files (its fields are read with the other attribute fields).
#pragma once

#include <vector>

class FbxCamera;
class FbxCameraSwitcher;
class FbxFieldContainer;
class FbxScene;

// Files number the switcher's cameras 1, 2, ... by their place among its
// camera names; the scene numbers them by their place among its cameras.
// Renumbers the switcher's camera-index value and keys in every layer of
// every stack; numbers without a named camera stay.
void LinkCameraSwitcherCameras(FbxScene& pScene);

// The older form: only the first layer of each stack counts, and its curve
// carries the switcher's default camera as the curve's own value.
void LinkCameraSwitcherCurveCameras(FbxScene& pScene);

// The name a switcher lists a camera by: its own, or its node's when it
// has none.
const char* SwitcherCameraName(const FbxCamera& pCamera);

// The other way, for writing: per scene camera (by position, from 0) the
// file's number of it (1-based place among the switcher's names), or -1
// when the switcher does not name it.
std::vector<int> SwitcherFileNumbers(const FbxScene& pScene, const FbxCameraSwitcher& pSwitcher);

// A control set plug: the object through which a character's control rig
// joins the scene; files keep its properties alone.
#pragma once

#include "kit/core/FbxObject.h"

class FbxControlSetPlug : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxControlSetPlug, FbxObject)
public:
    FbxProperty ControlSet;
    FbxProperty Character;
};

// A reference from a scene to another scene file: where that file is, the
// node of this scene it hangs under, and whether it is loaded. The manager
// lists every scene reference made in it.
#pragma once

#include "kit/core/FbxObject.h"

class FbxSceneReference : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxSceneReference, FbxObject)
public:
    FbxPropertyString ReferenceFilePath;  // "ReferenceFilePath"
    FbxPropertyString ReferenceNodeName;  // "ReferenceNodeName"
    FbxPropertyBool IsLoaded;             // "IsLoaded"

protected:
    ~FbxSceneReference() override;
};

/*
 * Sets up a scene reference's three properties and, on destruction, takes the object off its
 * manager's list.
 */
#include "kit/scene/FbxSceneReference.h"

#include "kit/core/FbxManager.h"

FBXKIT_OBJECT_IMPLEMENT(FbxSceneReference, "SceneReference", "", "SceneReference::")

FbxSceneReference::FbxSceneReference(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    ReferenceFilePath.StaticInit(this, "ReferenceFilePath", FbxStringDT, FbxString());
    ReferenceNodeName.StaticInit(this, "ReferenceNodeName", FbxStringDT, FbxString());
    IsLoaded.StaticInit(this, "IsLoaded", FbxBoolDT, false);
}

FbxSceneReference::~FbxSceneReference() {
    // Without this call the manager would go on listing a destroyed reference.
    if (GetFbxManager()) GetFbxManager()->RemoveSceneReference(this);
}

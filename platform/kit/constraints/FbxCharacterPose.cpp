/*
 * Gives a pose its own scene on first request, holding one character with the pose's name, and
 * destroys that scene with the pose. A listener clears mScene if the scene is destroyed first, so
 * the destructor does not touch a dead scene.
 */
#include "kit/constraints/FbxCharacterPose.h"

#include "kit/constraints/FbxCharacter.h"
#include "kit/scene/FbxScene.h"

FBXKIT_OBJECT_IMPLEMENT(FbxCharacterPose, "Pose", "CharacterPose", "Pose::")

FbxCharacterPose::FbxCharacterPose(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

FbxCharacterPose::~FbxCharacterPose() {
    if (!mScene) return;
    // Removed before Destroy, so that destroying the scene does not call back into a pose already
    // in its destructor.
    mScene->RemoveListener(FbxObject::eDestroyingEvent, &FbxCharacterPose::OnSceneDestroying, this);
    mScene->Destroy();
}

// A manager that goes away takes every object, the pose's scene perhaps
// before the pose.
void FbxCharacterPose::OnSceneDestroying(void* pPose, int, const void*) {
    static_cast<FbxCharacterPose*>(pPose)->mScene = nullptr;
}

FbxScene* FbxCharacterPose::PoseScene() {
    if (!mScene) {
        mScene = FbxScene::Create(GetFbxManager(), GetName());
        if (!mScene) return nullptr;
        mScene->AddListener(FbxObject::eDestroyingEvent, &FbxCharacterPose::OnSceneDestroying, this);
        FbxCharacter::Create(mScene, GetName());
    }
    return mScene;
}

FbxCharacter* FbxCharacterPose::FirstCharacter() {
    FbxScene* scene = PoseScene();
    return scene ? scene->GetSrcObject<FbxCharacter>(0) : nullptr;
}

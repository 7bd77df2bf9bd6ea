// A character pose: a small scene of its own, whose nodes hold a pose of a
// character that lives in that scene too. The pose owns its scene.
#pragma once

#include "kit/core/FbxObject.h"

class FbxCharacter;
class FbxScene;

class FbxCharacterPose : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxCharacterPose, FbxObject)
public:
    FbxString TypeNameText() const override { return "CharacterPose"; }
    // Made on first use, with the pose's character in it.
    FbxScene* PoseScene();
    // The first character of the pose's scene.
    FbxCharacter* FirstCharacter();

protected:
    ~FbxCharacterPose() override;

private:
    static void OnSceneDestroying(void* pPose, int pEventId, const void* pScene);
    FbxScene* mScene = nullptr;
};

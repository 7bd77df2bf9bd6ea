// Checks of a scene's consistency that readers run after a file is read.
#pragma once

class FbxScene;
class FbxStatus;

class FbxSceneValidator {
public:
    enum ECheck { eCycleCheck = 1 };

    // A null status receives nothing.
    FbxSceneValidator(FbxScene* pScene, FbxStatus* pStatus) : mScene(pScene), mStatus(pStatus) {}
    // False (with "Cycle(s) detected in the scene graph") when a node of the
    // scene is its own ancestor. A null scene passes.
    bool Validate(int pChecks);

private:
    bool HasNodeCycle() const;

    FbxScene* mScene;
    FbxStatus* mStatus;
};

/*
 * Makes producer cameras on demand, each on a node of its own, and keeps plain pointers to them
 * and to the camera switcher. Other code may destroy these objects, so each one held here carries
 * a destroying listener that empties its pointer. A listener is added when a pointer is stored and
 * removed before the pointer is given up, which is why teardown goes through RestoreDefaults.
 */
#include "kit/scene/FbxProducerCameraSettings.h"

#include <cstring>

#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

// Indexed by EProducer, so the order must match the enum: eFront is 3 and gives "Producer Front".
constexpr const char* kProducerNames[FbxProducerCameraSettings::eProducerCount] = {
    "Producer Perspective", "Producer Back", "Producer Bottom", "Producer Front",
    "Producer Left",        "Producer Right", "Producer Top"};

}  // namespace

const char* FbxProducerCameraSettings::ProducerName(int pProducer) {
    return pProducer >= 0 && pProducer < eProducerCount ? kProducerNames[pProducer] : nullptr;
}

// The match is exact and case-sensitive; the position found is also the index into mCameras.
int FbxProducerCameraSettings::FindProducer(const char* pName) {
    if (!pName) return -1;
    for (int i = 0; i < eProducerCount; ++i)
        if (std::strcmp(kProducerNames[i], pName) == 0) return i;
    return -1;
}

FbxProducerCameraSettings::FbxProducerCameraSettings(FbxScene& pScene) : mScene(pScene) {}

// Also takes the listeners off, which would otherwise call back with the address of a settings
// object that is gone.
FbxProducerCameraSettings::~FbxProducerCameraSettings() { RestoreDefaults(); }

FbxCamera* FbxProducerCameraSettings::ProducerCamera(int pProducer) const {
    return pProducer >= 0 && pProducer < eProducerCount ? mCameras[pProducer] : nullptr;
}

bool FbxProducerCameraSettings::SetProducerCameraByName(const char* pName, const FbxCamera* pCamera,
                                                        bool pKeepSourceObjects) {
    const int producer = FindProducer(pName);
    if (producer < 0 || !pCamera) return false;
    // A reference to the slot, so the creation below fills the array itself. Later calls find the
    // camera there and only copy into it.
    FbxCamera*& camera = mCameras[producer];
    if (!camera) {
        // Creating with the manager instead of the scene keeps the camera and its node out of the
        // scene's members.
        FbxManager* manager = mScene.GetFbxManager();
        camera = FbxCamera::Create(manager, kProducerNames[producer]);
        FbxNode* node = FbxNode::Create(manager, kProducerNames[producer]);
        // If only one of the two could be made, it is destroyed and the slot emptied, so the next
        // call starts afresh.
        if (!camera || !node) {
            if (camera) camera->Destroy();
            if (node) node->Destroy();
            camera = nullptr;
            return false;
        }
        node->SetNodeAttribute(camera);
        Watch(camera, true);
    }
    camera->CopyFrom(*pCamera);
    // The source objects are connected, not duplicated, so both cameras share them.
    if (pKeepSourceObjects)
        for (int i = 0; i < pCamera->GetSrcObjectCount(); ++i) camera->ConnectSrcObject(pCamera->GetSrcObject(i));
    return true;
}

void FbxProducerCameraSettings::AssignCameraSwitcher(FbxCameraSwitcher* pSwitcher) {
    if (pSwitcher == mSwitcher) return;
    FbxCameraSwitcher* previous = mSwitcher;
    // WatchSwitcher works on mSwitcher, so the old listener must go before the assignment and the
    // new one come after it.
    if (previous) WatchSwitcher(false);
    mSwitcher = pSwitcher;
    if (mSwitcher) WatchSwitcher(true);
    FbxNode* previousNode = previous ? previous->GetNode() : nullptr;
    if (previousNode && (!pSwitcher || pSwitcher->GetNode() != previousNode)) previousNode->Destroy();
}

bool FbxProducerCameraSettings::SetDefaultCameraName(const char* pName) {
    if (!pName) return false;
    bool known = FindProducer(pName) >= 0 || std::strcmp(pName, "Camera Switcher") == 0;
    for (int i = 0; !known && i < mScene.GetNodeCount(); ++i)
        known = std::strcmp(mScene.GetNode(i)->GetName(), pName) == 0;
    if (!known) return false;
    // Kept as a copy of the text, not tied to the node: the name is checked only at this moment.
    mDefaultCamera = pName;
    return true;
}

bool FbxProducerCameraSettings::AssignDefaultViewingMode(int pMode) {
    // Relies on eStandard and eModelsOnly being the lowest and highest codes: 0 to 2 pass, -1 and
    // 3 do not.
    if (pMode < eStandard || pMode > eModelsOnly) return false;
    mViewingMode = pMode;
    return true;
}

void FbxProducerCameraSettings::RestoreDefaults() {
    mDefaultCamera = "Producer Perspective";
    mViewingMode = eStandard;
    // The switcher's node is the scene's: it stays.
    if (mSwitcher) {
        WatchSwitcher(false);
        mSwitcher = nullptr;
    }
    for (FbxCamera*& camera : mCameras) {
        if (!camera) continue;
        FbxCamera* gone = camera;
        Watch(gone, false);
        camera = nullptr;
        // The node is reachable only through the camera, so it is fetched before the camera is
        // destroyed.
        FbxNode* node = gone->GetNode();
        gone->Destroy();
        if (node) node->Destroy();
    }
}

void FbxProducerCameraSettings::Watch(FbxCamera* pCamera, bool pWatch) {
    if (pWatch)
        pCamera->AddListener(FbxObject::eDestroyingEvent, &FbxProducerCameraSettings::OnDestroying, this);
    else
        pCamera->RemoveListener(FbxObject::eDestroyingEvent, &FbxProducerCameraSettings::OnDestroying, this);
}

void FbxProducerCameraSettings::WatchSwitcher(bool pWatch) {
    if (pWatch)
        mSwitcher->AddListener(FbxObject::eDestroyingEvent, &FbxProducerCameraSettings::OnDestroying, this);
    else
        mSwitcher->RemoveListener(FbxObject::eDestroyingEvent, &FbxProducerCameraSettings::OnDestroying, this);
}

// Whoever destroys a producer camera or the switcher leaves no dangling
// pointer here.
void FbxProducerCameraSettings::OnDestroying(void* pSettings, int, const void* pObject) {
    // The pointer registered as the listener's context. The dying object is only compared by
    // address, never used.
    auto* settings = static_cast<FbxProducerCameraSettings*>(pSettings);
    if (settings->mSwitcher == pObject) settings->mSwitcher = nullptr;
    for (FbxCamera*& camera : settings->mCameras)
        if (camera == pObject) camera = nullptr;
}

// A scene's producer cameras, the seven fixed views every scene offers
// (perspective and the six axis views), and the camera switcher that picks
// among the scene's cameras. The producer cameras and their nodes belong to
// the scene but are none of its members: they are no part of its node tree.
#pragma once

#include <string>

#include "kit/core/FbxAlloc.h"

class FbxCamera;
class FbxCameraSwitcher;
class FbxNode;
class FbxScene;

class FbxProducerCameraSettings {
    FBXKIT_ALLOCATED_CLASS
public:
    enum EProducer { ePerspective, eBack, eBottom, eFront, eLeft, eRight, eTop, eProducerCount };
    // "Producer Perspective", "Producer Back"...; null outside the seven.
    static const char* ProducerName(int pProducer);
    // The producer of that name, or -1.
    static int FindProducer(const char* pName);

    explicit FbxProducerCameraSettings(FbxScene& pScene);
    ~FbxProducerCameraSettings();
    FbxProducerCameraSettings(const FbxProducerCameraSettings&) = delete;
    FbxProducerCameraSettings& operator=(const FbxProducerCameraSettings&) = delete;

    // A producer camera, made when first set; null until then.
    FbxCamera* ProducerCamera(int pProducer) const;
    FbxCamera* ProducerPerspective() const { return ProducerCamera(ePerspective); }
    FbxCamera* ProducerBack() const { return ProducerCamera(eBack); }
    FbxCamera* ProducerBottom() const { return ProducerCamera(eBottom); }
    FbxCamera* ProducerFront() const { return ProducerCamera(eFront); }
    FbxCamera* ProducerLeft() const { return ProducerCamera(eLeft); }
    FbxCamera* ProducerRight() const { return ProducerCamera(eRight); }
    FbxCamera* ProducerTop() const { return ProducerCamera(eTop); }

    // Copies the camera's settings into the producer camera of that name;
    // with pKeepSourceObjects the producer camera also takes the camera's
    // source objects (its backgrounds). False when no producer camera has
    // the name, or without a camera.
    bool SetProducerCameraByName(const char* pName, const FbxCamera* pCamera, bool pKeepSourceObjects);

    // The scene's camera switcher, or null.
    FbxCameraSwitcher* CameraSwitcher() const { return mSwitcher; }
    // Installs a switcher; the node of the switcher it replaces is destroyed
    // (unless the new switcher sits on it).
    void AssignCameraSwitcher(FbxCameraSwitcher* pSwitcher);

    // The camera views open on: a producer camera's name, "Camera Switcher"
    // or the name of a node of the scene; any other name is refused (false)
    // and the previous one stays.
    bool SetDefaultCameraName(const char* pName);
    const char* DefaultCameraName() const { return mDefaultCamera.c_str(); }
    // How views show the scene: 0 standard, 1 x-ray, 2 models only; other
    // codes are refused.
    enum EViewingMode { eStandard = 0, eXRay = 1, eModelsOnly = 2 };
    bool AssignDefaultViewingMode(int pMode);
    int DefaultViewingMode() const { return mViewingMode; }

    // No producer cameras (destroyed with their nodes), no switcher (its
    // node stays where it is), the perspective view in standard mode.
    void RestoreDefaults();

private:
    static void OnDestroying(void* pSettings, int pEventId, const void* pObject);
    void Watch(FbxCamera* pCamera, bool pWatch);
    void WatchSwitcher(bool pWatch);

    FbxScene& mScene;
    FbxCamera* mCameras[eProducerCount] = {};
    FbxCameraSwitcher* mSwitcher = nullptr;
    std::string mDefaultCamera = "Producer Perspective";
    int mViewingMode = eStandard;
};

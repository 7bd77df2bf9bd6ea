// A scene: the document that holds a node hierarchy under its root node,
// with global settings, materials, poses and animation stacks as members.
// Objects created in a scene, and nodes, attributes and materials that join
// its hierarchy, become members.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "kit/core/FbxDocument.h"

class FbxAnimEvaluator;
class FbxAnimStack;
class FbxCharacter;
class FbxCharacterPose;
class FbxControlSetPlug;
class FbxGlobalSettings;
class FbxNode;
class FbxPose;
class FbxProducerCameraSettings;
class FbxSceneLightSettings;
class FbxTakeTimeWarpSet;
class FbxSurfaceMaterial;

class FbxScene : public FbxDocument {
    FBXKIT_OBJECT_DECLARE(FbxScene, FbxDocument)
public:
    FbxNode* GetRootNode() const { return mRootNode; }
    // Empties the scene: destroys its members (the root node, the global
    // settings, poses, stacks and nested documents included) and leaves a
    // fresh root node and fresh global settings. The scene's own document
    // information stays; the takes it stored go.
    void Clear() override;
    // Member nodes, the root node included.
    int GetNodeCount() const;
    FbxNode* GetNode(int pIndex) const;

    int GetMaterialCount() const;
    FbxSurfaceMaterial* GetMaterial(int pIndex) const;
    // The first member material of that name, or null.
    FbxSurfaceMaterial* GetMaterial(const char* pName) const;

    // Makes the pose a member (once).
    bool AddPose(FbxPose* pPose);
    int GetPoseCount() const;
    FbxPose* GetPose(int pIndex) const;

    // Character poses: members of the scene, by position. Adding answers
    // the new pose's position, -1 when none could be made.
    int AddCharacterPose(const char* pName);
    int CharacterPoseCount() const;
    FbxCharacterPose* CharacterPoseAt(int pIndex) const;
    bool RemoveCharacterPose(int pIndex);

    // Characters and control set plugs: members of the scene, by position;
    // adding answers the new object's position, -1 when none could be made.
    int AddCharacter(const char* pName);
    int GetCharacterCount() const;
    FbxCharacter* GetCharacter(int pIndex) const;
    int AddControlSetPlug(const char* pName);
    int GetControlSetPlugCount() const;
    FbxControlSetPlug* ControlSetPlugAt(int pIndex) const;

    // The stack that evaluation follows; null when none was chosen or it
    // was destroyed.
    FbxAnimStack* GetCurrentAnimationStack() const { return mCurrentAnimStack; }
    void SetCurrentAnimationStack(FbxAnimStack* pAnimStack);

    // Made again should the host have destroyed it.
    FbxGlobalSettings& GetGlobalSettings() const;
    // The scene's own evaluator of node transforms and property values.
    FbxAnimEvaluator* GetAnimationEvaluator() const { return mEvaluator; }

    // The producer cameras and the camera switcher; made on first use.
    FbxProducerCameraSettings& GetProducerCameraSettings() const;

    // Ambient light, fog and shadow planes; made on first use.
    FbxSceneLightSettings& GetSceneLightSettings() const;

    // The time-warp curves of each take, by take name. Adding makes a new,
    // empty set (replacing one of the same name); null for a null name.
    FbxTakeTimeWarpSet* AddTakeTimeWarpSet(const char* pTakeName);
    FbxTakeTimeWarpSet* GetTakeTimeWarpSet(const char* pTakeName) const;
    void RemoveAllTakeTimeWarpSets();

    // Scene information is the document information.
    // Layer elements that name materials or textures by their place among
    // their node's come to hold the objects themselves (index to direct);
    // an index the node has no object for becomes -1. Materials in index
    // mode only; textures whenever the element holds no texture yet.
    void ConvertMaterialLayerIndexes();
    void ConvertTextureLayerIndexes();
    // Every material element (index and index-to-direct mode alike) comes
    // to hold its node's materials: indices name the node's material of
    // that place; a direct element gains the node's materials it lacks.
    void ConvertMaterialLayersToNodeMaterials();

    FbxDocumentInfo* GetSceneInfo() const { return GetDocumentInfo(); }
    void SetSceneInfo(FbxDocumentInfo* pSceneInfo) { SetDocumentInfo(pSceneInfo); }

protected:
    ~FbxScene() override;

private:
    static void OnPartDestroying(void* pScene, int pEventId, const void* pObject);
    void Watch(FbxObject* pObject, bool pWatch);

    FbxNode* mRootNode = nullptr;
    mutable FbxGlobalSettings* mGlobalSettings = nullptr;
    FbxAnimStack* mCurrentAnimStack = nullptr;
    FbxAnimEvaluator* mEvaluator = nullptr;
    mutable FbxProducerCameraSettings* mProducerCameras = nullptr;
    mutable FbxSceneLightSettings* mLightSettings = nullptr;
    struct TimeWarpSetDeleter {
        void operator()(FbxTakeTimeWarpSet* pSet) const;
    };
    std::map<std::string, std::unique_ptr<FbxTakeTimeWarpSet, TimeWarpSetDeleter>> mTimeWarpSets;
};

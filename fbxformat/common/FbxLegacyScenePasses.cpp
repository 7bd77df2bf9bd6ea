#include "fbxformat/common/FbxLegacyScenePasses.h"

#include <algorithm>
#include <cstring>

#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"

namespace FbxLegacyScenePasses {

namespace {

template <class Map>
void Forget(FbxNode* pNode, NodeList& pNodes, Map& pObjects) {
    for (auto it = pObjects.begin(); it != pObjects.end();)
        it = it->second == pNode ? pObjects.erase(it) : std::next(it);
    for (auto& pair : pNodes)
        if (pair.second == pNode) pair.second = nullptr;
}

template <class Map>
void TakeOver(FbxScene& pScene, NodeList& pNodes, Map& pObjects, bool pKeepSourceObjects, bool pInNameOrder) {
    FbxProducerCameraSettings& settings = pScene.GetProducerCameraSettings();
    // Nothing here gives a node a camera or a switcher: the nodes without
    // are left out from the start, in one pass in list order.
    std::vector<size_t> visits;
    for (size_t i = 0; i < pNodes.size(); ++i)
        if (FbxNode* node = pNodes[i].second; node && (node->GetCamera() || node->GetCameraSwitcher()))
            visits.push_back(i);
    if (pInNameOrder)
        std::stable_sort(visits.begin(), visits.end(), [&](size_t pA, size_t pB) {
            return std::strcmp(pNodes[pA].first.Buffer(), pNodes[pB].first.Buffer()) < 0;
        });
    std::vector<FbxNode*> takenOver;
    for (const size_t i : visits) {
        FbxNode* node = pNodes[i].second;
        if (!node) continue;
        if (FbxCamera* camera = node->GetCamera()) {
            if (settings.SetProducerCameraByName(node->GetNameWithoutNameSpacePrefix(), camera, pKeepSourceObjects))
                takenOver.push_back(node);
        }
        if (FbxCameraSwitcher* switcher = node->GetCameraSwitcher()) {
            FbxCameraSwitcher* previous = settings.CameraSwitcher();
            FbxNode* previousNode = previous ? previous->GetNode() : nullptr;
            if (previousNode && previousNode != node) {
                // The settings destroy the node of the switcher they drop.
                Forget(previousNode, pNodes, pObjects);
                takenOver.erase(std::remove(takenOver.begin(), takenOver.end(), previousNode), takenOver.end());
            }
            settings.AssignCameraSwitcher(switcher);
        }
    }
    // Cameras the settings took over leave the scene, the last one first.
    for (auto it = takenOver.rbegin(); it != takenOver.rend(); ++it) {
        Forget(*it, pNodes, pObjects);
        (*it)->Destroy();
    }
    pNodes.erase(std::remove_if(pNodes.begin(), pNodes.end(), [](const auto& pPair) { return !pPair.second; }),
                 pNodes.end());
}

}  // namespace

void TakeOverProducerCameras(FbxScene& pScene, NodeList& pNodes, ObjectMap& pObjects, bool pKeepSourceObjects,
                             bool pInNameOrder) {
    TakeOver(pScene, pNodes, pObjects, pKeepSourceObjects, pInNameOrder);
}

void TakeOverProducerCameras(FbxScene& pScene, NodeList& pNodes, HashedObjectMap& pObjects, bool pKeepSourceObjects,
                             bool pInNameOrder) {
    TakeOver(pScene, pNodes, pObjects, pKeepSourceObjects, pInNameOrder);
}

void CopyLegacyLightAngles(FbxScene& pScene) {
    for (int i = 0; i < pScene.RootProperty.GetSrcObjectCount<FbxLight>(); ++i) {
        FbxLight* light = pScene.RootProperty.GetSrcObject<FbxLight>(i);
        const FbxProperty hotSpot = light->FindProperty("HotSpot");
        if (hotSpot.IsValid()) light->InnerAngle.AssignValueFrom(hotSpot);
        const FbxProperty cone = light->FindProperty("Cone angle");
        if (cone.IsValid()) light->OuterAngle.AssignValueFrom(cone);
    }
}

void UpgradeLegacyCharacters(FbxScene& pScene) {
    for (int i = 0; i < pScene.RootProperty.GetSrcObjectCount<FbxCharacter>(); ++i) {
        FbxCharacter* character = pScene.RootProperty.GetSrcObject<FbxCharacter>(i);
        character->SetVersionNumber(0);
        character->UpgradeLegacyCharacter();
    }
}

void ReverseConstraintLinks(FbxScene& pScene) {
    for (int i = 0; i < pScene.RootProperty.GetSrcObjectCount<FbxConstraint>(); ++i) {
        FbxConstraint* constraint = pScene.RootProperty.GetSrcObject<FbxConstraint>(i);
        const char* name = nullptr;
        const char* second = nullptr;
        switch (constraint->GetConstraintType()) {
            case FbxConstraint::ePosition:
                if (constraint->Is<FbxConstraintPosition>()) name = "Constrained Object";
                break;
            case FbxConstraint::eRotation:
                if (constraint->Is<FbxConstraintRotation>()) name = "Constrained Object";
                break;
            case FbxConstraint::eScale:
                if (constraint->Is<FbxConstraintScale>()) name = "Constrained Object";
                break;
            case FbxConstraint::eAim:
                if (constraint->Is<FbxConstraintAim>()) name = "Constrained Object";
                break;
            case FbxConstraint::eParent:
                if (constraint->Is<FbxConstraintParent>()) name = "Constrained object (Child)";
                break;
            case FbxConstraint::eSingleChainIK:
                if (constraint->Is<FbxConstraintSingleChainIK>()) name = "First Joint", second = "End Joint";
                break;
            default:
                break;
        }
        for (const char* linked : {name, second}) {
            const FbxProperty property = linked ? constraint->FindProperty(linked) : FbxProperty();
            FbxObject* target = property.IsValid() ? property.GetDstObject(0) : nullptr;
            if (!target) continue;
            property.DisconnectDstObject(target);
            if (!property.AskOwnerBeforeSet()) continue;
            property.DisconnectAllSrcObject();
            property.ConnectSrcObject(target);
            FbxProperty(property).SetValueInheritType(FbxPropertyFlags::eInherit);
            property.NotifyOwnerAfterSet();
        }
    }
}

}  // namespace FbxLegacyScenePasses

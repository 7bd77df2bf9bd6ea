/*
 * Adjusts a scene whose file used older layouts, and moves producer cameras out of the node graph.
 * RunFinishingPasses goes through a table in order and runs the passes whose last version the file
 * does not exceed, with the dialect switching details inside them. TakeOverProducerCameras stands
 * apart from that table: it hands cameras and switchers to the scene's settings and removes the
 * nodes destroyed on the way from the caller's node list and object map.
 */
#include "fbxformat/common/FbxLegacyScenePasses.h"

#include <algorithm>
#include <array>
#include <limits>
#include <cstring>

#include "fbxformat/common/FbxDeformerFields.h"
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

// Must run before the node is destroyed, since both containers hold plain pointers to it. The
// whole map is searched because several keys may lead to one node. List entries are only set to
// null, not erased, because TakeOver still holds indices into the list.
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
    // Sorting the indices leaves the list itself in order, and equal names keep their list order:
    // visits 0, 2, 5 named "b", "a", "b" become 2, 0, 5. The comparison is by bytes, so "Z" comes
    // before "a".
    if (pInNameOrder)
        std::stable_sort(visits.begin(), visits.end(), [&](size_t pA, size_t pB) {
            return std::strcmp(pNodes[pA].first.Buffer(), pNodes[pB].first.Buffer()) < 0;
        });
    std::vector<FbxNode*> takenOver;
    for (const size_t i : visits) {
        FbxNode* node = pNodes[i].second;
        // An earlier switcher in this loop may have had this node forgotten and destroyed.
        if (!node) continue;
        if (FbxCamera* camera = node->GetCamera()) {
            // The node of an accepted camera is only queued here, so that its switcher can still
            // be read below.
            if (settings.SetProducerCameraByName(node->GetNameWithoutNameSpacePrefix(), camera, pKeepSourceObjects))
                takenOver.push_back(node);
        }
        if (FbxCameraSwitcher* switcher = node->GetCameraSwitcher()) {
            FbxCameraSwitcher* previous = settings.CameraSwitcher();
            FbxNode* previousNode = previous ? previous->GetNode() : nullptr;
            if (previousNode && previousNode != node) {
                // The settings destroy the node of the switcher they drop.
                Forget(previousNode, pNodes, pObjects);
                // A node holding both a camera and the dropped switcher may already be queued, and
                // would otherwise be destroyed a second time below.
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
    // The indices are no longer in use, so the emptied entries can go, along with any that were
    // null on arrival.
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

void CopyLegacyLightAngles(FbxScene& pScene, const FinishDialect& pDialect) {
    const auto copy = [&](FbxProperty& pAngle, const FbxProperty& pLegacy) {
        // A light lacking the old property keeps its angle. Where both exist, the old value wins
        // unless mOwnAnglesWin is set and the angle has a value of its own.
        if (pLegacy.IsValid() && !(pDialect.mOwnAnglesWin && pAngle.HasOwnValue())) pAngle.AssignValueFrom(pLegacy);
    };
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxLight>(); ++i) {
        FbxLight* light = pScene.GetSrcObject<FbxLight>(i);
        copy(light->InnerAngle, light->FindProperty("HotSpot"));
        copy(light->OuterAngle, light->FindProperty("Cone angle"));
    }
}

void UpgradeLegacyCharacters(FbxScene& pScene, const FinishDialect& pDialect) {
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxCharacter>(); ++i) {
        FbxCharacter* character = pScene.GetSrcObject<FbxCharacter>(i);
        // Has to come before the upgrade, which then finds version 0 whatever the character held.
        if (pDialect.mCharactersFromOldestLayout) character->SetVersionNumber(0);
        character->UpgradeLegacyCharacter();
    }
}

namespace {

using ConstrainedProperties = std::array<const char*, 2>;

// The properties naming a constraint's constrained objects, by its type.
ConstrainedProperties ConstrainedPropertiesOf(const FbxConstraint& pConstraint, bool pClassMustMatch) {
    // A mismatch gives two null names, which ReverseConstraintLinks skips. A constraint reporting
    // eAim without being an FbxConstraintAim thus yields nothing when pClassMustMatch is set, and
    // "Constrained Object" when it is not.
    const auto names = [&](bool pClassMatches, const char* pFirst, const char* pSecond = nullptr) {
        return pClassMatches || !pClassMustMatch ? ConstrainedProperties{pFirst, pSecond} : ConstrainedProperties{};
    };
    switch (pConstraint.GetConstraintType()) {
        case FbxConstraint::ePosition: return names(pConstraint.Is<FbxConstraintPosition>(), "Constrained Object");
        case FbxConstraint::eRotation: return names(pConstraint.Is<FbxConstraintRotation>(), "Constrained Object");
        case FbxConstraint::eScale: return names(pConstraint.Is<FbxConstraintScale>(), "Constrained Object");
        case FbxConstraint::eAim: return names(pConstraint.Is<FbxConstraintAim>(), "Constrained Object");
        case FbxConstraint::eParent:
            return names(pConstraint.Is<FbxConstraintParent>(), "Constrained object (Child)");
        case FbxConstraint::eSingleChainIK:
            return names(pConstraint.Is<FbxConstraintSingleChainIK>(), "First Joint", "End Joint");
        default: return {};
    }
}

// The object linked as the property's destination becomes its source.
void ReverseLink(const FbxProperty& pProperty, bool pMarkOnlyWhenLinked) {
    FbxObject* target = pProperty.IsValid() ? pProperty.GetDstObject(0) : nullptr;
    if (!target) return;
    pProperty.DisconnectDstObject(target);
    if (!pProperty.AskOwnerBeforeSet()) return;
    // Sources already there are dropped so that the target ends up as the only one.
    pProperty.DisconnectAllSrcObject();
    // With pMarkOnlyWhenLinked unset, the property is marked and its owner notified even when the
    // connection fails.
    if (!pProperty.ConnectSrcObject(target) && pMarkOnlyWhenLinked) return;
    FbxProperty(pProperty).SetValueInheritType(FbxPropertyFlags::eInherit);
    pProperty.NotifyOwnerAfterSet();
}

void TakeChannelTypes(FbxScene& pScene, const FinishDialect&) { fbxdeformerfields::TakeCacheChannelTypes(pScene); }

constexpr int kEveryVersion = std::numeric_limits<int>::max();

struct FinishingPass {
    // The last file version the pass applies to.
    int mLastVersion;
    void (*mRun)(FbxScene& pScene, const FinishDialect& pDialect);
};

// Run from top to bottom, with inclusive bounds: a 7200 file gets all five, 7300 and 7400 files
// skip the first two, and a 7500 file gets only the last two.
constexpr FinishingPass kFinishingPasses[] = {
    {7200, &CopyLegacyLightAngles},
    {7200, &UpgradeLegacyCharacters},
    {7400, &ReverseConstraintLinks},
    {kEveryVersion, &TakeChannelTypes},
    {kEveryVersion, &PlaceProducerCameras},
};

}  // namespace

void ReverseConstraintLinks(FbxScene& pScene, const FinishDialect& pDialect) {
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxConstraint>(); ++i) {
        const FbxConstraint* constraint = pScene.GetSrcObject<FbxConstraint>(i);
        for (const char* name : ConstrainedPropertiesOf(*constraint, pDialect.mConstraintClassMustMatch))
            if (name) ReverseLink(constraint->FindProperty(name), pDialect.mMarkOnlyWhenLinked);
    }
}

void PlaceProducerCameras(FbxScene& pScene, const FinishDialect& pDialect) {
    if (!pDialect.mPlaceProducerCameras) return;
    // A copy, not a shared property: the node outlives the camera when the
    // settings drop it.
    const FbxProducerCameraSettings& producers = pScene.GetProducerCameraSettings();
    for (int i = 0; i < FbxProducerCameraSettings::eProducerCount; ++i) {
        FbxCamera* camera = producers.ProducerCamera(i);
        FbxNode* node = camera ? camera->GetNode() : nullptr;
        // An animated translation is left alone; passing false asks for the curve node without
        // creating one.
        if (node && !node->LclTranslation.GetCurveNode(false)) node->LclTranslation.Set(camera->Position.Get());
    }
}

void RunFinishingPasses(FbxScene& pScene, int pFileVersion, const FinishDialect& pDialect) {
    for (const FinishingPass& pass : kFinishingPasses)
        if (pFileVersion <= pass.mLastVersion) pass.mRun(pScene, pDialect);
}

}  // namespace FbxLegacyScenePasses

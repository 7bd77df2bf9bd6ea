#include "kit/scene/FbxSceneValidator.h"

#include <unordered_map>
#include <vector>

#include "kit/core/FbxObjectMap.h"
#include "kit/core/FbxStatus.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

bool FbxSceneValidator::Validate(int pChecks) {
    if (!mScene) return true;
    if ((pChecks & eCycleCheck) && HasNodeCycle()) {
        if (mStatus) mStatus->SetCode(FbxStatus::eSceneCheckFail, "Cycle(s) detected in the scene graph");
        return false;
    }
    return true;
}

bool FbxSceneValidator::HasNodeCycle() const {
    // Each node's parent chain, walked once: a chain that comes back to a
    // node still being walked is a cycle.
    enum State : uint8_t { eUnseen, eWalking, eDone };
    FbxObjectMap<State> states;
    std::vector<const FbxNode*> chain;
    const int members = mScene->GetSrcObjectCount();
    for (int i = 0; i < members; ++i) {
        const FbxNode* start = FbxCast<FbxNode>(mScene->GetSrcObject(i));
        if (!start) continue;
        chain.clear();
        // A node already known ends the walk (at once for a start walked
        // before): a cycle when its own walk is still going.
        for (const FbxNode* at = start; at; at = at->GetParent()) {
            const auto [state, added] = states.Insert(at, eWalking);
            if (!added) {
                if (*state == eWalking) return true;
                break;
            }
            chain.push_back(at);
        }
        for (const FbxNode* node : chain) states[node] = eDone;
    }
    return false;
}

/*
 * Counts the node links refused because the child already has another parent, and turns the count
 * and the first child's name into one status message.
 */
#include "fbxformat/common/FbxParentLinks.h"

#include "kit/core/FbxStatus.h"
#include "kit/scene/FbxNode.h"

bool FbxParentLinks::DropsLink(FbxObject* pSource, FbxObject* pDestination) {
    const FbxNode* child = FbxCast<FbxNode>(pSource);
    const FbxNode* parent = FbxCast<FbxNode>(pDestination);
    if (!child || !parent) return false;
    const FbxNode* held = child->GetParent();
    // Repeating the link to the parent already held is not a second parent, so it is not counted.
    if (!held || held == parent) return false;
    // The count is still 0 only at the first drop, so later ones leave the name alone.
    if (mDropped++ == 0) mFirstNode = child->GetName();
    return true;
}

void FbxParentLinks::Report(FbxStatus& pStatus) const {
    if (mDropped == 0 || pStatus.Error()) return;
    pStatus.SetCode(FbxStatus::eInvalidParameter,
                    "%d second parent link%s dropped (the first for node \"%s\"): a node keeps its first parent", mDropped,
                    mDropped == 1 ? "" : "s", mFirstNode.Buffer());
}

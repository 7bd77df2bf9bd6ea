#include "fbxformat/common/FbxParentLinks.h"

#include "kit/core/FbxStatus.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

bool FbxParentLinks::DropsLink(FbxObject* pSource, FbxObject* pDestination) {
    const FbxNode* child = FbxCast<FbxNode>(pSource);
    if (!child) return false;
    if (FbxCast<FbxNodeAttribute>(pDestination)) {
        if (mDroppedUnderAttributes++ == 0) mFirstNodeUnderAttribute = child->GetName();
        return true;
    }
    const FbxNode* parent = FbxCast<FbxNode>(pDestination);
    if (!parent) return false;
    const FbxNode* held = child->GetParent();
    if (!held || held == parent) return false;
    if (mDropped++ == 0) mFirstNode = child->GetName();
    return true;
}

void FbxParentLinks::Report(FbxStatus& pStatus) const {
    if ((mDropped == 0 && mDroppedUnderAttributes == 0) || pStatus.Error()) return;
    FbxString text;
    if (mDropped > 0)
        text = FbxString::Format("%d second parent link%s dropped (the first for node \"%s\"): a node keeps its first "
                                 "parent",
                                 mDropped, mDropped == 1 ? "" : "s", mFirstNode.Buffer());
    if (mDroppedUnderAttributes > 0) {
        if (mDropped > 0) text += "; ";
        text += FbxString::Format("%d link%s of a node under a node attribute dropped (the first for node \"%s\"): "
                                  "a node attribute is no parent",
                                  mDroppedUnderAttributes, mDroppedUnderAttributes == 1 ? "" : "s",
                                  mFirstNodeUnderAttribute.Buffer());
    }
    pStatus.SetCode(FbxStatus::eInvalidParameter, "%s", text.Buffer());
}

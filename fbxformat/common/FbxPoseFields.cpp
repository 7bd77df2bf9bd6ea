/*
 * Moves pose entries between an FbxPose and the "PoseNode" blocks of a field container. Both
 * directions lay the matrix out as 16 doubles with the same index rule and leave "Local" out for
 * bind poses, so what one writes the other reads back.
 */
#include "fbxformat/common/FbxPoseFields.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/deformers/FbxPose.h"
#include "kit/scene/FbxNode.h"

namespace fbxposefields {

void ReadPoseNodes(FbxFieldContainer& pContainer, FbxPose& pPose, bool pBindPose,
                   const std::function<FbxNode*(const FbxString&)>& pFindNode) {
    FbxFieldContainer& c = pContainer;
    const int count = c.ReadIntField("NbPoseNodes", 0);
    for (int i = 0; i < count; ++i) {
        const FbxFieldReadScope poseNodeField(c, "PoseNode");
        if (!poseNodeField) break;
        if (FbxBlockReadScope block{c}) {
            const FbxString name = c.ReadStringField("Node", "");
            double values[16];
            const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            c.ReadDoublesField("Matrix", values, identity, 16);
            FbxMatrix matrix;
            // Value k goes to element (k / 4, k % 4): k = 6 gives (1, 2).
            for (int k = 0; k < 16; ++k) matrix.Set(k / 4, k % 4, values[k]);
            // For a bind pose the field is not even looked up, and the entry is added as not
            // local.
            const bool local = !pBindPose && c.ReadIntField("Local", 0) != 0;
            if (FbxNode* node = pFindNode(name)) pPose.Add(node, matrix, local, true);
        }
    }
}

void WritePoseNodes(FbxFieldContainer& pContainer, FbxPose& pPose, bool pBindPose) {
    FbxFieldContainer& c = pContainer;
    // The count is written ahead of the blocks, so it needs a pass of its own. Its test must stay
    // the same as the one in the loop below, or "NbPoseNodes" would disagree with the blocks that
    // follow.
    int count = 0;
    for (int i = 0; i < pPose.GetCount(); ++i)
        if (pPose.GetNode(i)) ++count;
    c.WriteIntField("NbPoseNodes", count);
    for (int i = 0; i < pPose.GetCount(); ++i) {
        const FbxNode* node = pPose.GetNode(i);
        if (!node) continue;
        FbxFieldWriteScope poseNodeField(c, "PoseNode");
        FbxBlockWriteScope poseNodeBlock(c);
        c.WriteStringField("Node", node->GetTypePrefixedName());
        const FbxMatrix& matrix = pPose.GetMatrix(i);
        double values[16];
        for (int k = 0; k < 16; ++k) values[k] = matrix.Get(k / 4, k % 4);
        c.WriteDoublesField("Matrix", values, 16);
        if (!pBindPose) c.WriteIntField("Local", pPose.IsLocalMatrix(i) ? 1 : 0);
    }
}

}  // namespace fbxposefields

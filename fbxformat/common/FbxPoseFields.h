// The node entries of a bind or rest pose as FBX 6 and FBX 5 files hold
// them: "NbPoseNodes", then one "PoseNode" block per entry with the node's
// full name, its matrix and, for rest poses, whether the matrix is local.
#pragma once

#include <functional>

#include "kit/core/FbxString.h"

class FbxFieldContainer;
class FbxNode;
class FbxPose;

namespace fbxposefields {

// The container stands inside the pose's block. The count bounds the
// entries read; the "PoseNode" fields present say the rest, so a count
// larger than the file costs nothing. pFindNode answers the node of a full
// name read before the pose (null for none); entries without one are
// passed over.
void ReadPoseNodes(FbxFieldContainer& pContainer, FbxPose& pPose, bool pBindPose,
                   const std::function<FbxNode*(const FbxString&)>& pFindNode);
// Entries whose node is gone have nothing to name and stay out.
void WritePoseNodes(FbxFieldContainer& pContainer, FbxPose& pPose, bool pBindPose);

}  // namespace fbxposefields

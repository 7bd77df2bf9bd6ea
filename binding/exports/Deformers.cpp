// Deformer and pose exports: skins and clusters, blend shapes, their
// channels and target shapes, bind and rest poses.
#include "binding/Frame.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxNode.h"
#include "kit/deformers/FbxPose.h"

using namespace vx;

using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;

// Makes the two Create exports of one class, which differ in their first argument: the manager, or
// an existing object that serves as container. Both expansions carry their own semicolon, so the
// uses below have none.
#define VX_CREATORS(Class)                                                           \
    VX_EXPORT(Class##_Create__SWIG_0, RHandle, Class::Create(a0, a1), pManager, Text); \
    VX_EXPORT(Class##_Create__SWIG_1, RHandle, Class::Create(a0, a1), pContainer, Text);
VX_CREATORS(FbxDeformer)
VX_CREATORS(FbxSubDeformer)
VX_CREATORS(FbxSkin)
VX_CREATORS(FbxCluster)
VX_CREATORS(FbxBlendShape)
VX_CREATORS(FbxBlendShapeChannel)
VX_CREATORS(FbxPose)

VX_EXPORT(FbxDeformer_GetDeformerType, R<int32_t>, a0->GetDeformerType(), Self<FbxDeformer>);

// Skins and clusters
using Skin = Self<FbxSkin>;
// The bool is the kit's own answer, so a host that ignores it can't tell whether the cluster was
// taken.
VX_EXPORT(FbxSkin_AddCluster, RBool, a0->AddCluster(a1), Skin, Handle<FbxCluster>::As<"pCluster">);
VX_EXPORT(FbxSkin_GetCluster, RHandle, a0->GetCluster(a1), Skin, In<int32_t>);

namespace {
// Entries are read only at an index inside both arrays.
bool IsEntry(const FbxCluster& pCluster, int pIndex) {
    // The index count bounds both arrays, so the weight read relies on there being one weight for
    // each index. With a count of 4, indices 0 to 3 pass, while -1 and 4 are refused.
    if (pIndex >= 0 && pIndex < pCluster.GetControlPointIndicesCount()) return true;
    // This call returns here after noting the bad argument, so the false below is still needed to
    // keep the callers from touching the arrays.
    BadIndexArgument("Index out of range", "index");
    return false;
}
int32_t IndexAt(const FbxCluster& pCluster, int pIndex) {
    // The check comes before the array is fetched. In a cluster with a count of 0 every index is
    // refused, so the array pointer is not followed. The -1 is a filler that goes with the
    // reported error.
    return IsEntry(pCluster, pIndex) ? pCluster.GetControlPointIndexArray()[pIndex] : -1;
}
double WeightAt(const FbxCluster& pCluster, int pIndex) {
    // The same order as for the indices. A stored weight could also be -1.0, so the reported
    // error, not the value, is what marks a bad index.
    return IsEntry(pCluster, pIndex) ? pCluster.GetControlPointWeightArray()[pIndex] : -1.0;
}
}  // namespace

using Cluster = Self<FbxCluster>;
VX_EXPORT(FbxCluster_GetLink, RHandle, a0->GetLink(), Cluster);
VX_EXPORT(FbxCluster_SetLink, RVoid, a0->SetLink(a1), Cluster, Handle<FbxNode>::As<"pNode">);
VX_EXPORT(FbxCluster_GetLinkMode, R<int32_t>, a0->GetLinkMode(), Cluster);
// The setter takes the enum kind directly, while the getter above hands the mode back as a 32-bit
// integer. The host's enum values must therefore match the kit's.
VX_EXPORT(FbxCluster_SetLinkMode, RVoid, a0->SetLinkMode(a1), Cluster, In<FbxCluster::ELinkMode>);
// Index and weight go in together, a1 then a2, which keeps the two arrays in step for the paired
// reads below.
VX_EXPORT(FbxCluster_AddControlPointIndex, RVoid, a0->AddControlPointIndex(a1, a2), Cluster, In<int32_t>, In<double>);
VX_EXPORT(FbxCluster_SetControlPointIWCount, RVoid, a0->SetControlPointIWCount(a1), Cluster, In<int32_t>);
VX_EXPORT(FbxCluster_GetControlPointIndicesCount, R<int32_t>, a0->GetControlPointIndicesCount(), Cluster);
// Goes through the checked helper rather than handing the host the raw array, which carries no
// length of its own.
VX_EXPORT(FbxCluster_GetControlPointIndexAt, R<int32_t>, IndexAt(*a0, a1), Cluster, In<int32_t>);
VX_EXPORT(FbxCluster_GetControlPointWeightAt, R<double>, WeightAt(*a0, a1), Cluster, In<int32_t>);
// The host's matrix a1 is passed as a mutable reference for the kit to fill, and the address of
// the reference the kit returns goes back. No new matrix is made here, so the result is not one
// the host should free.
VX_EXPORT(FbxCluster_GetTransformMatrix, RAddr<FbxAMatrix>, &a0->GetTransformMatrix(a1), Cluster, MRef<FbxAMatrix>);
VX_EXPORT(FbxCluster_SetTransformMatrix, RVoid, a0->SetTransformMatrix(a1), Cluster, CRef<FbxAMatrix>);
VX_EXPORT(FbxCluster_GetTransformLinkMatrix, RAddr<FbxAMatrix>, &a0->GetTransformLinkMatrix(a1), Cluster,
          MRef<FbxAMatrix>);
VX_EXPORT(FbxCluster_SetTransformLinkMatrix, RVoid, a0->SetTransformLinkMatrix(a1), Cluster, CRef<FbxAMatrix>);

// Blend shapes and channels
using BlendShape = Self<FbxBlendShape>;
using pBlendShapeChannel = Handle<FbxBlendShapeChannel>::As<"pBlendShapeChannel">;
VX_EXPORT(FbxBlendShape_SetGeometry, RBool, a0->SetGeometry(a1), BlendShape, Handle<FbxGeometry>::As<"pGeometry">);
VX_EXPORT(FbxBlendShape_GetGeometry, RHandle, a0->GetGeometry(), BlendShape);
VX_EXPORT(FbxBlendShape_AddBlendShapeChannel, RBool, a0->AddBlendShapeChannel(a1), BlendShape, pBlendShapeChannel);
// Returns a handle rather than a bool, so the host gets the channel that the kit reports as
// removed.
VX_EXPORT(FbxBlendShape_RemoveBlendShapeChannel, RHandle, a0->RemoveBlendShapeChannel(a1), BlendShape,
          pBlendShapeChannel);
VX_EXPORT(FbxBlendShape_GetBlendShapeChannelCount, R<int32_t>, a0->GetBlendShapeChannelCount(), BlendShape);
VX_EXPORT(FbxBlendShape_GetBlendShapeChannel, RHandle, a0->GetBlendShapeChannel(a1), BlendShape, In<int32_t>);

using Channel = Self<FbxBlendShapeChannel>;
using pShape = Handle<FbxShape>::As<"pShape">;
VX_EXPORT(FbxBlendShapeChannel_AddTargetShape__SWIG_0, RBool, a0->AddTargetShape(a1, a2), Channel, pShape, In<double>);
// Stands for the shape's default full weight: adding a shape without a weight reaches the kit as
// AddTargetShape(shape, 100.0). Weights here are percentages, so full influence is 100.0 and not
// 1.0.
VX_EXPORT(FbxBlendShapeChannel_AddTargetShape__SWIG_1, RBool, a0->AddTargetShape(a1, 100.0), Channel, pShape);
VX_EXPORT(FbxBlendShapeChannel_RemoveTargetShape, RHandle, a0->RemoveTargetShape(a1), Channel, pShape);
VX_EXPORT(FbxBlendShapeChannel_GetTargetShapeCount, R<int32_t>, a0->GetTargetShapeCount(), Channel);
VX_EXPORT(FbxBlendShapeChannel_GetTargetShape, RHandle, a0->GetTargetShape(a1), Channel, In<int32_t>);
VX_EXPORT(FbxBlendShapeChannel_GetTargetShapeIndex, R<int32_t>, a0->GetTargetShapeIndex(a1), Channel, pShape);
VX_EXPORT(FbxBlendShapeChannel_SetBlendShapeDeformer, RBool, a0->SetBlendShapeDeformer(a1), Channel,
          Handle<FbxBlendShape>::As<"pBlendShape">);
VX_EXPORT(FbxBlendShapeChannel_GetBlendShapeDeformer, RHandle, a0->GetBlendShapeDeformer(), Channel);
// Gives the address of a member inside the channel, cast to the general property type the host
// works with. It stays usable only while the channel lives, and must not be deleted by itself.
VX_EXPORT(FbxBlendShapeChannel_DeformPercent_get, RAddr<FbxProperty>, static_cast<FbxProperty*>(&a0->DeformPercent),
          Channel);

// Poses
using Pose = Self<FbxPose>;
using pNode = Handle<FbxNode>::As<"pNode">;
// The full form, with both flags given by the host. The two shorter exports below fill in false
// for the third argument and true for the fourth, so a changed default has to be changed in both.
VX_EXPORT(FbxPose_Add__SWIG_0, R<int32_t>, a0->Add(a1, a2, a3, a4), Pose, pNode, CRef<FbxMatrix>, Bool, Bool);
VX_EXPORT(FbxPose_Add__SWIG_1, R<int32_t>, a0->Add(a1, a2, a3, true), Pose, pNode, CRef<FbxMatrix>, Bool);
// Adding a node and a matrix alone reaches the kit as Add(node, matrix, false, true).
VX_EXPORT(FbxPose_Add__SWIG_2, R<int32_t>, a0->Add(a1, a2, false, true), Pose, pNode, CRef<FbxMatrix>);
VX_EXPORT(FbxPose_GetCount, R<int32_t>, a0->GetCount(), Pose);
VX_EXPORT(FbxPose_GetNode, RHandle, a0->GetNode(a1), Pose, In<int32_t>);
// The index goes to the kit as given. The result is the address of the matrix the kit refers to,
// not a copy, so the host should read it while the pose still exists and is unchanged.
VX_EXPORT(FbxPose_GetMatrix, RAddr<FbxMatrix>, &a0->GetMatrix(a1), Pose, In<int32_t>);
VX_EXPORT(FbxPose_IsBindPose, RBool, a0->IsBindPose(), Pose);
VX_EXPORT(FbxPose_SetIsBindPose, RVoid, a0->SetIsBindPose(a1), Pose, Bool);

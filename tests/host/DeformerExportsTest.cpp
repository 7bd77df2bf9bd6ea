// Deformer and pose exports as the host calls them: skins and clusters,
// blend shapes and channels, bind and rest poses.
#include <gtest/gtest.h>

#include "HostFixture.h"

using host::Handle;
using host::Report;

namespace {

using host::Vec4;

// The tests call the exports by name through Call on handles from Make, then check two things: the
// returned value and the list in host::Reports(). A report compares as a number, a message and an
// optional parameter name; here 1 goes with null or destroyed objects and 2 with a bad index.
// Reports pile up during a test and compare in call order, so a check for an empty list has to
// come before the calls that are meant to report.
class DeformerExports : public host::ManagerTest {};

// A cluster keeps indices and weights as two arrays with shared positions. A read outside them
// gives -1 or -1.0 and adds a report.
TEST_F(DeformerExports, ClusterEntriesAreReadInsideTheirArraysOnly) {
    Handle* cluster = Make("FbxCluster", "arm");
    // The pair with -3 is dropped whole, weight included. Positions 0 to 2 then hold (4, 0.25),
    // (9, 0.75) and (2, 1.0), which is why the weight at position 1 is 0.75 and not 0.5.
    for (auto [index, weight] : {std::pair{4, 0.25}, std::pair{-3, 0.5}, std::pair{9, 0.75}, std::pair{2, 1.0}})
        Call("FbxCluster_AddControlPointIndex", cluster, index, weight);
    ASSERT_EQ(Call<int32_t>("FbxCluster_GetControlPointIndicesCount", cluster), 3);  // the negative index is not added
    EXPECT_EQ(Call<int32_t>("FbxCluster_GetControlPointIndexAt", cluster, 2), 2);
    EXPECT_EQ(Call<double>("FbxCluster_GetControlPointWeightAt", cluster, 1), 0.75);
    EXPECT_TRUE(host::Reports().empty());

    // With three entries, 3 is the first position past the end and -1 the one before the start, so
    // both edges of the range are tried.
    for (int bad : {3, -1}) {
        EXPECT_EQ(Call<int32_t>("FbxCluster_GetControlPointIndexAt", cluster, bad), -1);
        EXPECT_EQ(Call<double>("FbxCluster_GetControlPointWeightAt", cluster, bad), -1.0);
    }
    // In a cluster without entries even position 0 is out of range.
    Handle* empty = Make("FbxCluster");
    EXPECT_EQ(Call<int32_t>("FbxCluster_GetControlPointIndexAt", empty, 0), -1);
    // Two bad positions times two getters make four reports, and the empty cluster adds the fifth.
    EXPECT_EQ(host::Reports(), std::vector<Report>(5, Report{2, "Index out of range", "index"}));

    host::Reports().clear();
    // Growing from 3 to 5 keeps the old entries, so position 0 still weighs 0.25, and fills the
    // new positions with index 0.
    Call("FbxCluster_SetControlPointIWCount", cluster, 5);
    EXPECT_EQ(Call<int32_t>("FbxCluster_GetControlPointIndexAt", cluster, 4), 0);
    EXPECT_EQ(Call<double>("FbxCluster_GetControlPointWeightAt", cluster, 0), 0.25);
    // A negative count empties the arrays and makes no report: the list checked at the end of this
    // test has no entry for it.
    Call("FbxCluster_SetControlPointIWCount", cluster, -2);
    EXPECT_EQ(Call<int32_t>("FbxCluster_GetControlPointIndicesCount", cluster), 0);

    // The handle is still passed on after its object is destroyed. The cluster was empty by then,
    // so a result of 0 instead of -1 shows that the handle is checked before the position.
    Call("FbxObject_Destroy__SWIG_1", cluster);
    EXPECT_EQ(Call<int32_t>("FbxCluster_GetControlPointIndexAt", cluster, 0), 0);
    EXPECT_EQ(Call<double>("FbxCluster_GetControlPointWeightAt", nullptr, 0), 0.0);
    // For a destroyed object the argument name is part of the message and the parameter is absent;
    // for a null one the name is in the parameter.
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxCluster self", std::nullopt},
                                                   {1, "FbxCluster is null", "self"}}));
}

// The link is a node handle, while matrices go in and out through buffers that the test creates
// and deletes itself.
TEST_F(DeformerExports, ClusterLinksAndMatrices) {
    Handle* cluster = Make("FbxCluster");
    Handle* bone = Make("FbxNode", "bone");
    // A cluster without a link answers null, and this is no error: the list is still empty further
    // down.
    EXPECT_EQ(Call<Handle*>("FbxCluster_GetLink", cluster), nullptr);
    Call("FbxCluster_SetLink", cluster, bone);
    EXPECT_EQ(Call<Handle*>("FbxCluster_GetLink", cluster), bone);
    Call("FbxCluster_SetLinkMode", cluster, 2);
    EXPECT_EQ(Call<int32_t>("FbxCluster_GetLinkMode", cluster), 2);

    void* matrix = Call<void*>("new_FbxAMatrix__SWIG_0");
    Vec4 t{{1, 2, 3, 1}};
    Call("FbxAMatrix_SetT", matrix, &t);
    Call("FbxCluster_SetTransformLinkMatrix", cluster, matrix);
    void* out = Call<void*>("new_FbxAMatrix__SWIG_0");
    // The getter fills the caller's matrix and returns that same pointer.
    EXPECT_EQ(Call<void*>("FbxCluster_GetTransformLinkMatrix", cluster, out), out);
    EXPECT_EQ(Call<Vec4>("FbxAMatrix_GetT", out), (Vec4{{1, 2, 3, 1}}));
    // The same buffer is used again, so a translation of 0, 0, 0 shows both that it was
    // overwritten and that setting the link matrix left this other matrix alone.
    Call<void*>("FbxCluster_GetTransformMatrix", cluster, out);
    EXPECT_EQ(Call<Vec4>("FbxAMatrix_GetT", out), (Vec4{{0, 0, 0, 1}}));
    EXPECT_TRUE(host::Reports().empty());

    // A null matrix is reported by its C++ type with no parameter name, whereas a null node is
    // reported under pNode.
    EXPECT_EQ(Call<void*>("FbxCluster_GetTransformMatrix", cluster, nullptr), nullptr);
    Call("FbxCluster_SetTransformMatrix", cluster, nullptr);
    Call("FbxCluster_SetLink", cluster, nullptr);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "FbxAMatrix & type is null", std::nullopt},
                                                   {1, "FbxAMatrix const & type is null", std::nullopt},
                                                   {1, "FbxNode is null", "pNode"}}));
    Call("delete_FbxAMatrix", matrix);
    Call("delete_FbxAMatrix", out);

    // A released node is no longer the link.
    Call("FbxObject_Destroy__SWIG_1", bone);
    EXPECT_EQ(Call<Handle*>("FbxCluster_GetLink", cluster), nullptr);
}

// A mesh numbers its deformers in the order they were attached, and the getters can count across
// all of them or within one type. The skin goes on first and the blend shape second.
TEST_F(DeformerExports, SkinsAndBlendShapesAreDeformersOfTheirGeometry) {
    Handle* mesh = Make("FbxMesh");
    Handle* skin = Make("FbxSkin");
    Handle* cluster = Make("FbxCluster");
    EXPECT_EQ(Call<int32_t>("FbxDeformer_GetDeformerType", skin), 1);
    EXPECT_EQ(Call<int32_t>("FbxSkin_AddCluster", skin, cluster), 1);
    EXPECT_EQ(Call<Handle*>("FbxSkin_GetCluster", skin, 0), cluster);
    // Unlike the entry reads of a cluster, a bad position here gives null without a report; the
    // list at the end of the test holds one entry, for another call.
    EXPECT_EQ(Call<Handle*>("FbxSkin_GetCluster", skin, 1), nullptr);
    EXPECT_EQ(Call<Handle*>("FbxSkin_GetCluster", skin, -1), nullptr);

    // The result is the position of the added deformer, so 0 means that it became the first.
    EXPECT_EQ(Call<int32_t>("FbxGeometry_AddDeformer", mesh, skin), 0);
    // The mesh has a deformer by now, but this getter counts blend shapes, and there is none yet.
    EXPECT_EQ(Call<Handle*>("FbxGeometry_GetBlendShapeDeformer__SWIG_1", mesh, 0), nullptr);
    Handle* blendShape = Make("FbxBlendShape");
    EXPECT_EQ(Call<int32_t>("FbxDeformer_GetDeformerType", blendShape), 2);
    // Attaching from the blend shape's side has the same effect as adding it to the mesh: the
    // deformer count below is 2.
    EXPECT_EQ(Call<int32_t>("FbxBlendShape_SetGeometry", blendShape, mesh), 1);
    EXPECT_EQ(Call<Handle*>("FbxBlendShape_GetGeometry", blendShape), mesh);
    EXPECT_EQ(Call<int32_t>("FbxGeometry_GetDeformerCount__SWIG_0", mesh), 2);
    EXPECT_EQ(Call<int32_t>("FbxGeometry_GetDeformerCount__SWIG_1", mesh, 2), 1);
    // The blend shape is number 0 among blend shapes but number 1 among all deformers, as the last
    // getter of this group shows.
    EXPECT_EQ(Call<Handle*>("FbxGeometry_GetBlendShapeDeformer__SWIG_1", mesh, 0), blendShape);
    // The arguments are the position and then the type, so this asks for the first deformer of
    // type 1, the skin.
    EXPECT_EQ(Call<Handle*>("FbxGeometry_GetDeformer__SWIG_3", mesh, 0, 1), skin);
    EXPECT_EQ(Call<Handle*>("FbxGeometry_GetDeformer__SWIG_1", mesh, 1), blendShape);

    void* status = Call<void*>("new_FbxStatus__SWIG_0");
    // Position 2 is one past the two deformers. The failure goes to the status object as code 4,
    // and the next call shows that a null status is accepted.
    EXPECT_EQ(Call<Handle*>("FbxGeometry_GetDeformer__SWIG_0", mesh, 2, status), nullptr);
    EXPECT_EQ(Call<int32_t>("FbxStatus_GetCode", status), 4);
    EXPECT_EQ(Call<Handle*>("FbxGeometry_GetBlendShapeDeformer__SWIG_0", mesh, 1, nullptr), nullptr);
    Call("delete_FbxStatus", status);

    Handle* gone = Make("FbxSkin");
    Call("FbxObject_Destroy__SWIG_1", gone);
    // A refused call returns 0, the same value that the first deformer got as its position, so the
    // report is what tells the two apart.
    EXPECT_EQ(Call<int32_t>("FbxGeometry_AddDeformer", mesh, gone), 0);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxDeformer pDeformer", std::nullopt}}));
}

// Channels hang on a blend shape and target shapes on a channel. Both links can be made, read and
// undone from the host.
TEST_F(DeformerExports, BlendShapeChannelsHoldTargetShapes) {
    Handle* blendShape = Make("FbxBlendShape");
    Handle* channel = Make("FbxBlendShapeChannel", "smile");
    EXPECT_EQ(Call<int32_t>("FbxBlendShape_AddBlendShapeChannel", blendShape, channel), 1);
    EXPECT_EQ(Call<int32_t>("FbxBlendShape_GetBlendShapeChannelCount", blendShape), 1);
    EXPECT_EQ(Call<Handle*>("FbxBlendShape_GetBlendShapeChannel", blendShape, 0), channel);
    EXPECT_EQ(Call<Handle*>("FbxBlendShapeChannel_GetBlendShapeDeformer", channel), blendShape);
    EXPECT_EQ(Call<Handle*>("FbxBlendShape_GetBlendShapeChannel", blendShape, 1), nullptr);

    Handle* half = Make("FbxShape", "half");
    Handle* full = Make("FbxShape", "full");
    Handle* stranger = Make("FbxShape", "stranger");
    // The last argument is the percentage at which the shape applies in full; the __SWIG_1 form
    // leaves it to the library's default.
    EXPECT_EQ(Call<int32_t>("FbxBlendShapeChannel_AddTargetShape__SWIG_0", channel, half, 50.0), 1);
    EXPECT_EQ(Call<int32_t>("FbxBlendShapeChannel_AddTargetShape__SWIG_1", channel, full), 1);
    // A shape already in the channel is refused with 0, and the count stays at 2.
    EXPECT_EQ(Call<int32_t>("FbxBlendShapeChannel_AddTargetShape__SWIG_1", channel, full), 0);
    EXPECT_EQ(Call<int32_t>("FbxBlendShapeChannel_GetTargetShapeCount", channel), 2);
    EXPECT_EQ(Call<Handle*>("FbxBlendShapeChannel_GetTargetShape", channel, 1), full);
    EXPECT_EQ(Call<Handle*>("FbxBlendShapeChannel_GetTargetShape", channel, 2), nullptr);
    EXPECT_EQ(Call<int32_t>("FbxBlendShapeChannel_GetTargetShapeIndex", channel, full), 1);
    EXPECT_EQ(Call<int32_t>("FbxBlendShapeChannel_GetTargetShapeIndex", channel, stranger), -1);

    // How far the channel applies is a property the host animates.
    void* percent = Call<void*>("FbxBlendShapeChannel_DeformPercent_get", channel);
    EXPECT_EQ(Lib().Call<double>("FbxPropertyDouble_Get", percent), 0.0);
    Lib().Call<void*>("FbxPropertyDouble_Set", percent, 75.0);
    // The property is fetched anew, so the value read comes from the channel and not from the
    // pointer used to set it.
    EXPECT_EQ(Lib().Call<double>("FbxPropertyDouble_Get", Call<void*>("FbxBlendShapeChannel_DeformPercent_get", channel)), 75.0);

    // Removing a shape that is not a target returns null and changes nothing. Removing half
    // returns it and moves full from position 1 to 0.
    EXPECT_EQ(Call<Handle*>("FbxBlendShapeChannel_RemoveTargetShape", channel, stranger), nullptr);
    EXPECT_EQ(Call<int32_t>("FbxBlendShapeChannel_GetTargetShapeCount", channel), 2);
    EXPECT_EQ(Call<Handle*>("FbxBlendShapeChannel_RemoveTargetShape", channel, half), half);
    EXPECT_EQ(Call<int32_t>("FbxBlendShapeChannel_GetTargetShapeIndex", channel, full), 0);

    EXPECT_EQ(Call<Handle*>("FbxBlendShape_RemoveBlendShapeChannel", blendShape, channel), channel);
    EXPECT_EQ(Call<Handle*>("FbxBlendShape_RemoveBlendShapeChannel", blendShape, channel), nullptr);
    EXPECT_EQ(Call<Handle*>("FbxBlendShapeChannel_GetBlendShapeDeformer", channel), nullptr);
    // The link is made again from the channel's side, and the blend shape counts the channel
    // again.
    EXPECT_EQ(Call<int32_t>("FbxBlendShapeChannel_SetBlendShapeDeformer", channel, blendShape), 1);
    EXPECT_EQ(Call<int32_t>("FbxBlendShape_GetBlendShapeChannelCount", blendShape), 1);
    // None of the refusals so far, such as the duplicate shape, the stranger or the second
    // removal, makes a report.
    EXPECT_TRUE(host::Reports().empty());

    Call<int32_t>("FbxBlendShapeChannel_AddTargetShape__SWIG_1", channel, nullptr);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "FbxShape is null", "pShape"}}));
}

// Each entry of a pose joins a node and a matrix, and Add returns the entry's position, or -1 when
// it refuses.
TEST_F(DeformerExports, PosesPairNodesWithMatrices) {
    Handle* pose = Make("FbxPose", "bind");
    Handle* hip = Make("FbxNode", "hip");
    Handle* knee = Make("FbxNode", "knee");
    EXPECT_EQ(Call<int32_t>("FbxPose_GetCount", pose), 0);
    // A new pose starts as a bind pose, which the refusal of a second matrix for hip further down
    // depends on.
    EXPECT_EQ(Call<int32_t>("FbxPose_IsBindPose", pose), 1);

    void* matrix = Call<void*>("new_FbxMatrix__SWIG_0");
    Call("FbxMatrix_Set", matrix, 3, 0, 5.0);
    EXPECT_EQ(Call<int32_t>("FbxPose_Add__SWIG_2", pose, hip, matrix), 0);
    EXPECT_EQ(Call<int32_t>("FbxPose_GetCount", pose), 1);
    Call("FbxMatrix_Set", matrix, 3, 1, 6.0);
    EXPECT_EQ(Call<int32_t>("FbxPose_Add__SWIG_1", pose, knee, matrix, 1), 1);
    EXPECT_EQ(Call<int32_t>("FbxPose_Add__SWIG_0", pose, hip, matrix, 0, 0), -1);  // one bind matrix per node
    // With the last flag set, hip is accepted again but gets its old position 0, and the count
    // stays at 2.
    EXPECT_EQ(Call<int32_t>("FbxPose_Add__SWIG_0", pose, hip, matrix, 0, 1), 0);
    EXPECT_EQ(Call<int32_t>("FbxPose_GetCount", pose), 2);

    EXPECT_EQ(Call<Handle*>("FbxPose_GetNode", pose, 1), knee);
    EXPECT_EQ(Call<Handle*>("FbxPose_GetNode", pose, 2), nullptr);
    void* stored = Call<void*>("FbxPose_GetMatrix", pose, 1);
    EXPECT_EQ(Call<double>("FbxMatrix_Get", stored, 3, 1), 6.0);
    // Past the end the matrix getter returns an identity matrix, not null: 0 off the diagonal and
    // 1 on it. The node getter returns null there.
    void* fallback = Call<void*>("FbxPose_GetMatrix", pose, 7);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(Call<double>("FbxMatrix_Get", fallback, 3, 1), 0.0);
    EXPECT_EQ(Call<double>("FbxMatrix_Get", fallback, 2, 2), 1.0);

    Call("FbxPose_SetIsBindPose", pose, 0);
    EXPECT_EQ(Call<int32_t>("FbxPose_IsBindPose", pose), 0);
    Call("FbxPose_SetIsBindPose", pose, 1);
    EXPECT_EQ(Call<int32_t>("FbxPose_IsBindPose", pose), 1);

    // A released node leaves its entry without a node.
    Call("FbxObject_Destroy__SWIG_1", knee);
    EXPECT_EQ(Call<Handle*>("FbxPose_GetNode", pose, 1), nullptr);
    // The entry itself stays, so the positions of the other entries do not shift.
    EXPECT_EQ(Call<int32_t>("FbxPose_GetCount", pose), 2);
    EXPECT_TRUE(host::Reports().empty());

    // Both refused calls return 0, which is also a valid position, so a caller has to look at the
    // reports.
    EXPECT_EQ(Call<int32_t>("FbxPose_Add__SWIG_2", pose, knee, matrix), 0);
    EXPECT_EQ(Call<int32_t>("FbxPose_Add__SWIG_2", pose, hip, nullptr), 0);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxNode pNode", std::nullopt},
                                                   {1, "FbxMatrix const & type is null", std::nullopt}}));
    Call("delete_FbxMatrix", matrix);
}

TEST_F(DeformerExports, CreatorsInAContainerConnectTheNewObject) {
    Handle* mesh = Make("FbxMesh");
    for (const char* cls : {"FbxDeformer", "FbxSubDeformer", "FbxSkin", "FbxCluster", "FbxBlendShape", "FbxBlendShapeChannel",
                            "FbxPose"}) {
        // The export name is put together from the class name, and the mesh is passed as the
        // container, which makes the new object one of its sources.
        Handle* object = Call<Handle*>(std::string(cls) + "_Create__SWIG_1", mesh, "inner");
        ASSERT_NE(object, nullptr) << cls;
        EXPECT_EQ(Call<int32_t>("FbxObject_IsConnectedSrcObject", mesh, object), 1) << cls;
    }
    // A plain deformer has type 0, apart from the 1 of a skin and the 2 of a blend shape.
    EXPECT_EQ(Call<int32_t>("FbxDeformer_GetDeformerType", Make("FbxDeformer")), 0);
}

}  // namespace

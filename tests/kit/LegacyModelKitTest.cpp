// What readers and writers of the older model form rely on: the limits
// accessor, the equality that merges duplicates, pivot baking and the
// replacement of NURBS surfaces.
#include <gtest/gtest.h>

#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometryConverter.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/scene/FbxLimitsAccessor.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// These tests fix the behaviour that code handling the older model form depends on, each in a
// scene of its own. Kit creates a manager and a scene, and its destructor destroys the manager,
// which takes the scene and the objects in it along. One test writes through the limits accessor
// and reads the results from the node, another varies a single trait at a time to see which ones
// break merge equality. The others compare a node's matrix before and after pivot baking, carry a
// NURBS surface over into the other NURBS class, and feed control point counts that cannot form a
// grid.
struct Kit {
    FbxManager* mManager = FbxManager::Create();
    // Members are initialised in the order they are declared, so the manager has to stand above
    // the scene that is created from it.
    FbxScene* mScene = FbxScene::Create(mManager, "");
    ~Kit() { mManager->Destroy(); }
};

// Compares the first three components only; the fourth is ignored.
void ExpectXYZ(const FbxVector4& pActual, double pX, double pY, double pZ) {
    EXPECT_NEAR(pActual[0], pX, 1e-9);
    EXPECT_NEAR(pActual[1], pY, 1e-9);
    EXPECT_NEAR(pActual[2], pZ, 1e-9);
}

TEST(LimitsAccessor, MapsTheOlderFieldsOntoTheNode) {
    Kit k;
    FbxNode* node = FbxNode::Create(k.mScene, "n");
    // The accessor works on the node it is given, so what it sets can be read from the node at
    // once.
    FbxLimitsAccessor limits(*node);

    // Auto is the opposite of an active limit: switching it off activates the node's rotation
    // limits and also sets the flag that confines the rotation space to limits. Translation keeps
    // its own state.
    limits.SetAuto(FbxLimitsAccessor::eRotation, false);
    EXPECT_TRUE(node->GetRotationLimits().GetActive());
    EXPECT_TRUE(node->GetRotationSpaceForLimitOnly(FbxNode::eSourcePivot));
    EXPECT_FALSE(limits.GetAuto(FbxLimitsAccessor::eRotation));
    EXPECT_TRUE(limits.GetAuto(FbxLimitsAccessor::eTranslation));

    // Enabling sets all six flags; disabling clears them again.
    limits.SetEnable(FbxLimitsAccessor::eRotation, true);
    // One flag from the minimum side and one from the maximum side stand for all six.
    EXPECT_TRUE(node->GetRotationLimits().GetMinZActive());
    EXPECT_TRUE(node->GetRotationLimits().GetMaxXActive());
    limits.SetEnable(FbxLimitsAccessor::eRotation, false);
    EXPECT_FALSE(node->GetRotationLimits().GetAnyMinMaxActive());
    EXPECT_FALSE(limits.GetEnable(FbxLimitsAccessor::eRotation));

    // Translation and scaling defaults are both bounds; the rotation
    // default is the pre-rotation, the axis the post-rotation.
    limits.SetDefault(FbxLimitsAccessor::eTranslation, FbxVector4(1, 2, 3));
    ExpectXYZ(node->GetTranslationLimits().GetMin(), 1, 2, 3);
    ExpectXYZ(node->GetTranslationLimits().GetMax(), 1, 2, 3);
    // SetDefault wrote (1, 2, 3) into both bounds. Moving only the maximum to (4, 5, 6) leaves the
    // default at (1, 2, 3), so GetDefault reads the minimum.
    limits.SetMax(FbxLimitsAccessor::eTranslation, FbxVector4(4, 5, 6));
    ExpectXYZ(limits.GetDefault(FbxLimitsAccessor::eTranslation), 1, 2, 3);
    ExpectXYZ(limits.GetMax(FbxLimitsAccessor::eTranslation), 4, 5, 6);
    limits.SetDefault(FbxLimitsAccessor::eRotation, FbxVector4(10, 0, 0));
    ExpectXYZ(node->GetPreRotation(FbxNode::eSourcePivot), 10, 0, 0);
    limits.SetRotationAxis(FbxVector4(0, 20, 0));
    ExpectXYZ(node->GetPostRotation(FbxNode::eSourcePivot), 0, 20, 0);

    struct TypeCase {
        int mType;
        EFbxRotationOrder mOrder;
        int mClamp;
    };
    // Type 0 gives the spheric order with clamp type 1, and type 1 gives Euler XYZ with clamp type
    // 0. The value 7 ends up the same as type 1.
    for (const TypeCase& c : {TypeCase{0, eSphericXYZ, 1}, TypeCase{1, eEulerXYZ, 0}, TypeCase{7, eEulerXYZ, 0}}) {
        limits.SetRotationType(c.mType);
        EFbxRotationOrder order;
        node->GetRotationOrder(FbxNode::eSourcePivot, order);
        EXPECT_EQ(order, c.mOrder) << c.mType;
        EXPECT_EQ(limits.GetRotationClampType(), c.mClamp) << c.mType;
    }
    EXPECT_EQ(limits.GetAxisLength(), 1.0);
}

TEST(MergeEquality, ComparesClassNameValuesAndFiles) {
    Kit k;
    // Each call makes a new object, so textures of the same name and file are still distinct
    // objects and the comparison cannot succeed by identity.
    auto texture = [&](const char* pName, const char* pFile) {
        FbxFileTexture* t = FbxFileTexture::Create(k.mScene, pName);
        t->SetFileName(pFile);
        return t;
    };
    FbxFileTexture* a = texture("wood", "wood.png");
    EXPECT_TRUE(a->IsEqualForMerge(*texture("wood", "wood.png")));
    EXPECT_FALSE(a->IsEqualForMerge(*texture("wood", "oak.png")));
    EXPECT_FALSE(a->IsEqualForMerge(*texture("oak", "wood.png")));
    // Scaling and cropping are each changed on a fresh copy, so a failed comparison has just one
    // possible cause.
    FbxFileTexture* scaled = texture("wood", "wood.png");
    scaled->SetScale(2, 2);
    EXPECT_FALSE(a->IsEqualForMerge(*scaled));
    FbxFileTexture* cropped = texture("wood", "wood.png");
    cropped->SetCropping(1, 0, 0, 0);
    EXPECT_FALSE(a->IsEqualForMerge(*cropped));

    FbxSurfacePhong* red = FbxSurfacePhong::Create(k.mScene, "red");
    red->Diffuse.Set(FbxDouble3(1, 0, 0));
    FbxSurfacePhong* same = FbxSurfacePhong::Create(k.mScene, "red");
    same->Diffuse.Set(FbxDouble3(1, 0, 0));
    EXPECT_TRUE(red->IsEqualForMerge(*same));
    // This is the object that compared equal a moment ago, now with another colour only.
    same->Diffuse.Set(FbxDouble3(0, 1, 0));
    EXPECT_FALSE(red->IsEqualForMerge(*same));
    // The name matches but the class does not: a Lambert is not merged with a Phong.
    EXPECT_FALSE(red->IsEqualForMerge(*FbxSurfaceLambert::Create(k.mScene, "red")));
    // A texture on one of them is a difference too.
    FbxSurfacePhong* textured = FbxSurfacePhong::Create(k.mScene, "red");
    // The colour is the same as that of red, which leaves the connected texture as the only
    // difference.
    textured->Diffuse.Set(FbxDouble3(1, 0, 0));
    textured->Diffuse.ConnectSrcObject(a);
    EXPECT_FALSE(red->IsEqualForMerge(*textured));
}

TEST(PivotBake, KeepsTheLocalMatrixWithPlainPivots) {
    Kit k;
    FbxNode* node = FbxNode::Create(k.mScene, "n");
    FbxNode* child = FbxNode::Create(k.mScene, "c");
    k.mScene->GetRootNode()->AddChild(node);
    node->AddChild(child);
    // Both nodes get a pivot away from the origin and a pre-rotation, so the bake has something to
    // fold into the plain translation and rotation.
    for (FbxNode* n : {node, child}) {
        n->LclTranslation.Set(FbxDouble3(1, 2, 3));
        n->LclRotation.Set(FbxDouble3(0, 0, 30));
        n->SetRotationActive(true);
        n->SetRotationPivot(FbxNode::eSourcePivot, FbxVector4(5, 0, 0));
        n->SetPreRotation(FbxNode::eSourcePivot, FbxVector4(0, 90, 0));
    }
    // The matrix has to be taken before the bake, which rewrites the values it is computed from.
    const FbxAMatrix before = node->EvaluateLocalTransform(FBXKIT_TIME_INFINITE, FbxNode::eSourcePivot, false, true);
    // Called on the parent only, yet the child's pivot and pre-rotation are expected to be cleared
    // too.
    node->BakePivotAnimation(nullptr, FbxNode::eDestinationPivot, 0.0, true);
    for (FbxNode* n : {node, child}) {
        ExpectXYZ(n->GetRotationPivot(FbxNode::eSourcePivot), 0, 0, 0);
        ExpectXYZ(n->GetPreRotation(FbxNode::eSourcePivot), 0, 0, 0);
    }
    // Only the parent's matrix is compared; the child is checked for its cleared pivots alone.
    const FbxAMatrix after = node->EvaluateLocalTransform(FBXKIT_TIME_INFINITE, FbxNode::eSourcePivot, false, true);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(after.Get(r, c), before.Get(r, c), 1e-9) << r << c;
}

TEST(GeometryConverter, ReplacesASurfaceByAnEquivalentNurbs) {
    Kit k;
    FbxNode* node = FbxNode::Create(k.mScene, "n");
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(k.mScene, "surface");
    surface->SetOrderUV(3, 2);
    surface->InitControlPoints(3, FbxNurbsSurface::eOpen, 2, FbxNurbsSurface::eOpen);
    // The grid is 3 by 2, so there are six points. Point i lies at (i, 2i, 0), which makes the
    // last one (5, 10, 0) after the conversion.
    for (int i = 0; i < 6; ++i) surface->SetControlPointAt(FbxVector4(i, 2 * i, 0, 1), i);
    // An open direction of order 3 with three points has 3 + 3 = 6 knots. Spaced by a half, the
    // last one is 5 / 2.0 = 2.5.
    for (int i = 0; i < surface->KnotCountU(); ++i) surface->KnotVectorU()[i] = i / 2.0;
    // Two different steps would reveal U and V being swapped.
    surface->SetStepUV(7, 8);
    node->SetNodeAttribute(surface);

    FbxGeometryConverter converter(k.mManager);
    // A node without a surface has nothing to replace, and the converter reports that by returning
    // false.
    EXPECT_FALSE(converter.ReplaceNurbsSurfaceByNurbs(FbxNode::Create(k.mScene, "empty")));
    ASSERT_TRUE(converter.ReplaceNurbsSurfaceByNurbs(node));
    auto* nurbs = FbxCast<FbxNurbs>(node->GetNodeAttribute());
    ASSERT_NE(nurbs, nullptr);
    // The new attribute takes the old one's place instead of being added beside it.
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    EXPECT_STREQ(nurbs->GetName(), "surface");
    EXPECT_EQ(nurbs->GetUCount(), 3);
    EXPECT_EQ(nurbs->GetVCount(), 2);
    EXPECT_EQ(nurbs->GetUOrder(), 3);
    EXPECT_EQ(nurbs->GetVStep(), 8);
    ASSERT_EQ(nurbs->GetControlPointsCount(), 6);
    ExpectXYZ(nurbs->GetControlPoints()[5], 5, 10, 0);
    ASSERT_EQ(nurbs->KnotCountU(), 6);
    EXPECT_EQ(nurbs->KnotVectorU()[5], 2.5);
    EXPECT_EQ(nurbs->MultiplicityU()[2], 1);
    // The old surface must also leave the scene, not only the node.
    EXPECT_EQ(k.mScene->GetSrcObjectCount<FbxNurbsSurface>(), 0);
}

// Counts that make no storable grid (no point, or more than can be counted)
// leave the grid empty both ways: knot vectors and multiplicities are never
// sized for points that are not there.
TEST(NurbsGrid, CountsWithoutAStorableGridLeaveItEmpty) {
    struct Case {
        int u, v;
        int expectU, expectV;
    };
    // The first case is an ordinary grid that must survive, though both counts are below the order
    // of 4. 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits, and -3 * -3 is a positive 9,
    // so testing the product alone would not be enough.
    const Case cases[] = {
        {3, 2, 3, 2}, {2147483647, 0, 0, 0}, {0, 2147483647, 0, 0}, {65536, 65536, 0, 0}, {0, 4, 0, 0}, {-3, -3, 0, 0},
    };
    Kit k;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << " x " << c.v);
        FbxNurbs* nurbs = FbxNurbs::Create(k.mScene, "n");
        nurbs->SetOrderUV(4, 4);
        nurbs->InitControlPoints(c.u, FbxNurbs::ePeriodic, c.v, FbxNurbs::ePeriodic);
        EXPECT_EQ(nurbs->GetUCount(), c.expectU);
        EXPECT_EQ(nurbs->GetVCount(), c.expectV);
        EXPECT_EQ(nurbs->GetControlPointsCount(), c.expectU * c.expectV);
        // An empty grid has no knots at all, so KnotCountFor is asked only when points are
        // expected.
        EXPECT_EQ(nurbs->KnotCountU(), c.expectU ? FbxNurbsGrid::KnotCountFor(FbxNurbs::ePeriodic, 4, c.expectU) : 0);
        EXPECT_EQ(nurbs->KnotCountV(), c.expectV ? FbxNurbsGrid::KnotCountFor(FbxNurbs::ePeriodic, 4, c.expectV) : 0);
        // The surface class has to apply the same rule, and is checked here by its counts.
        FbxNurbsSurface* surface = FbxNurbsSurface::Create(k.mScene, "s");
        surface->SetOrderUV(4, 4);
        surface->InitControlPoints(c.u, FbxNurbsSurface::ePeriodic, c.v, FbxNurbsSurface::ePeriodic);
        EXPECT_EQ(surface->GetUCount(), c.expectU);
        EXPECT_EQ(surface->GetVCount(), c.expectV);
    }
}

}  // namespace

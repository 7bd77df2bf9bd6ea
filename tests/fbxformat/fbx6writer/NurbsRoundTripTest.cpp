// NURBS surfaces of both classes, patches, curves, trimmed surfaces with
// their boundaries and the shapes on them, written by our FBX 6 writer in
// every form for every target and read back by our reader: flips applied
// on the way out, pivots applied to points and shape offsets, and the
// scene left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "Fbx6Written.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// Three encodings, each with three version strings. The first field goes into both the file name
// and the test name, so it must be unique and hold just letters, digits and underscores, as
// GoogleTest demands.
const written6::Form kAllForms[] = {
    {"binary", FbxWriterV6::eBinary, "FBX201000"},         {"ascii", FbxWriterV6::eASCII, "FBX201000"},
    {"enciphered", FbxWriterV6::eEncrypted, "FBX201000"},  {"binary_v7", FbxWriterV6::eBinary, "FBX200900v7"},
    {"ascii_v7", FbxWriterV6::eASCII, "FBX200900v7"},      {"enciphered_v7", FbxWriterV6::eEncrypted, "FBX200900v7"},
    {"binary_2006", FbxWriterV6::eBinary, "FBX200611"},    {"ascii_2006", FbxWriterV6::eASCII, "FBX200611"},
    {"enciphered_2006", FbxWriterV6::eEncrypted, "FBX200611"},
};

// ---- what is built, and what each object must read back as

struct SurfaceRow {
    // The key by which the object is found again in both scenes; a surface held by a node also
    // gives that node its name, with "Node" added.
    const char* mName;
    // True builds an FbxNurbs, which also carries multiplicities and stands without a node; false
    // builds an FbxNurbsSurface under a node.
    bool mOlderClass;
    // In this and the other pairs entry 0 is the U direction and entry 1 is V.
    int mType[2];
    int mOrder[2];
    bool mFlip[2];
    bool mScaledPivot;
};

// Every form in each direction, with and without flips, a pivot on one.
const SurfaceRow kSurfaces[] = {
    {"NurbOpen", true, {FbxNurbsGrid::eOpen, FbxNurbsGrid::eOpen}, {3, 2}, {false, false}, false},
    {"NurbClosedPeriodic", true, {FbxNurbsGrid::eClosed, FbxNurbsGrid::ePeriodic}, {2, 3}, {true, false}, false},
    {"NurbPeriodicClosed", true, {FbxNurbsGrid::ePeriodic, FbxNurbsGrid::eClosed}, {3, 3}, {true, true}, true},
    {"SurfaceOpen", false, {FbxNurbsGrid::eOpen, FbxNurbsGrid::eOpen}, {2, 3}, {false, true}, true},
    {"SurfaceClosedPeriodic", false, {FbxNurbsGrid::eClosed, FbxNurbsGrid::ePeriodic}, {3, 2}, {false, false}, false},
    {"SurfacePeriodicClosed", false, {FbxNurbsGrid::ePeriodic, FbxNurbsGrid::eClosed}, {2, 2}, {true, true}, false},
};
// The two sizes differ so that swapped directions cannot go unnoticed. Point (u, v) lies at index
// v * kU + u, which gives 12 points.
constexpr int kU = 4, kV = 3;

// Every grid point is different, so a reversed or shifted row is caught. The weight alternates
// between 1 and 1.5: point (3, 2) is (3, 2, 1.5) with weight 1.5, as 3 + 2 is odd.
FbxVector4 GridPoint(int pU, int pV) { return FbxVector4(pU, pV, 0.25 * pU * pV, 1.0 + 0.5 * ((pU + pV) % 2)); }

// Scales by 2, then moves by (1, -2, 0.5): the point (1, 1, 0.25) lands on (3, 0, 1).
FbxAMatrix ScaledPivot() {
    FbxAMatrix pivot;
    pivot.SetTRS(FbxVector4(1, -2, 0.5), FbxVector4(0, 0, 0), FbxVector4(2, 2, 2));
    return pivot;
}

// One template fills both NURBS classes, which share these method names. Orders, sizes and forms
// come first because the knot counts read further down follow from them.
template <class Surface>
void FillSurface(Surface& pSurface, const SurfaceRow& pRow) {
    pSurface.SetOrderUV(pRow.mOrder[0], pRow.mOrder[1]);
    pSurface.InitControlPoints(kU, pRow.mType[0], kV, pRow.mType[1]);
    pSurface.SetStepUV(5, 6);
    pSurface.SetSurfaceDisplayMode(2);
    for (int v = 0; v < kV; ++v)
        for (int u = 0; u < kU; ++u) pSurface.GetControlPoints()[v * kU + u] = GridPoint(u, v);
    // The U knots are squares, so their spacing is uneven and reversing the direction changes
    // them. The V knots are evenly spaced, and a reversal gives the same values again.
    for (int i = 0; i < pSurface.KnotCountU(); ++i) pSurface.KnotVectorU()[i] = i * i;
    for (int i = 0; i < pSurface.KnotCountV(); ++i) pSurface.KnotVectorV()[i] = 0.5 * i;
    // This only asks for a flip: the points and knots held here stay in their first order, and the
    // reversal is expected in the file alone.
    pSurface.SetApplyFlip(pRow.mFlip[0], pRow.mFlip[1]);
    if (pRow.mScaledPivot) pSurface.SetPivot(ScaledPivot());
}

// A shape on a base: control point 1 moved by (0, 0, 1), point 2 by (1, 1, 0).
FbxShape* AddShape(FbxScene* pScene, FbxGeometry& pBase, const char* pName) {
    FbxBlendShape* blendShape = FbxBlendShape::Create(pScene, "");
    pBase.AddDeformer(blendShape);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(pScene, "Lift");
    blendShape->AddBlendShapeChannel(channel);
    FbxShape* shape = FbxShape::Create(pScene, pName);
    shape->InitControlPoints(pBase.GetControlPointsCount());
    // Copying the base first leaves every point but 1 and 2 without an offset. The base must
    // therefore have its points before this is called.
    for (int i = 0; i < pBase.GetControlPointsCount(); ++i) shape->GetControlPoints()[i] = pBase.GetControlPointAt(i);
    shape->GetControlPoints()[1][2] += 1;
    shape->GetControlPoints()[2][0] += 1;
    shape->GetControlPoints()[2][1] += 1;
    channel->AddTargetShape(shape, 100);
    return shape;
}

// The patch types 0 to 4, and a code the kit does not know.
const int kPatchTypes[] = {0, 1, 2, 3, 4, 7};

struct CurveRow {
    const char* mName;
    FbxNurbsCurve::EType mType;
    int mOrder;
};
// Each curve form gets an order of its own, so an order read from the wrong curve would be seen.
const CurveRow kCurves[] = {
    {"CurveOpen", FbxNurbsCurve::eOpen, 3},
    {"CurveClosed", FbxNurbsCurve::eClosed, 4},
    {"CurvePeriodic", FbxNurbsCurve::ePeriodic, 2},
};

// The knots are set last, because their number is known only once the order, the point count and
// the form are. Each knot equals its own index, which is what the test compares with.
void FillCurve(FbxNurbsCurve& pCurve, FbxNurbsCurve::EType pType, int pOrder, const std::vector<FbxVector4>& pPoints) {
    pCurve.SetOrder(pOrder);
    pCurve.InitControlPoints(int(pPoints.size()), pType);
    for (size_t i = 0; i < pPoints.size(); ++i) pCurve.GetControlPoints()[i] = pPoints[i];
    for (int k = 0; k < pCurve.GetKnotCount(); ++k) pCurve.GetKnotVector()[k] = k;
}

// The node's name differs from the attribute's, so the test can tell that the link between the two
// came back and not just the object.
FbxNode* Holder(FbxScene* pScene, const char* pName, FbxNodeAttribute* pAttribute) {
    FbxNode* node = FbxNode::Create(pScene, (std::string(pName) + "Node").c_str());
    pScene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(pAttribute);
    return node;
}

// A material element on layer 0 and, when pWithUVs, a UV set by control
// point; both must come back on layer 0 as they were.
void AddLayers(FbxGeometry& pGeometry, bool pWithUVs) {
    if (pGeometry.GetLayerCount() == 0) pGeometry.CreateLayer();
    FbxLayer& layer = *pGeometry.GetLayer(0);
    auto* materials = FbxLayerElementMaterial::Create(&pGeometry, "");
    // One index, 0, stands for the whole geometry, so the count stays 1 however many control
    // points there are.
    materials->SetMappingMode(FbxLayerElement::eAllSame);
    materials->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    materials->GetIndexArray().Add(0);
    layer.SetMaterials(materials);
    // Leaving here keeps the layer's UV pointer null, and ExpectLayers then demands that none
    // appears on reading.
    if (!pWithUVs) return;
    auto* uvs = FbxLayerElementUV::Create(&pGeometry, "map");
    uvs->SetMappingMode(FbxLayerElement::eByControlPoint);
    uvs->SetReferenceMode(FbxLayerElement::eDirect);
    // The coordinates are multiples of a quarter, exact in binary, so they can be compared without
    // a tolerance. V falls below zero from i = 3 on, where the pair is (0.75, -0.5).
    for (int i = 0; i < pGeometry.GetControlPointsCount(); ++i) uvs->GetDirectArray().Add(FbxVector2(0.25 * i, 1 - 0.5 * i));
    layer.SetUVs(uvs);
}

// Order matters: the shapes and layers at the end look up their geometry by name and copy or count
// its points, so the surfaces and patches must already exist and be filled.
void BuildScene(FbxScene* pScene) {
    // NURBS of the older class and patches stand without nodes: with one
    // they go inside their node's "Model" block, which the model writer
    // owns.
    for (const SurfaceRow& row : kSurfaces) {
        if (row.mOlderClass) {
            FbxNurbs* nurbs = FbxNurbs::Create(pScene, row.mName);
            FillSurface(*nurbs, row);
            // U gets 1 to 4 and V gets 5 to 7. The ranges do not overlap, so both a swap of
            // directions and a missed reversal change the values.
            for (int u = 0; u < kU; ++u) nurbs->MultiplicityU()[u] = 1 + u;
            for (int v = 0; v < kV; ++v) nurbs->MultiplicityV()[v] = 5 + v;
        } else {
            FbxNurbsSurface* surface = FbxNurbsSurface::Create(pScene, row.mName);
            FillSurface(*surface, row);
            // The U order decides the flag so that both values occur: true for
            // SurfaceClosedPeriodic, false for the other two surfaces.
            surface->AssignFlipNormals(row.mOrder[0] == 3);
            Holder(pScene, row.mName, surface);
        }
    }
    for (const int type : kPatchTypes) {
        FbxPatch* patch = FbxPatch::Create(pScene, ("Patch" + std::to_string(type)).c_str());
        // The V type runs against the U type: 0 pairs with 4, 1 with 3, 2 with 2, 3 with 1 and 4
        // with 0. Code 7 gets V type 2, so only its U type is unknown. The grid is 3 by 2, hence
        // six points.
        patch->InitControlPoints(3, static_cast<FbxPatch::EType>(type), 2, static_cast<FbxPatch::EType>(4 - type % 5));
        for (int i = 0; i < 6; ++i) patch->GetControlPoints()[i] = FbxVector4(i, -i, 2 * i, 1);
        patch->SetStepUV(3 + type, 4);
        // This covers all four combinations: type 0 is closed both ways, 2 and 4 in U only, 3 in V
        // only, 1 and 7 in neither.
        patch->SetClosedUV(type % 2 == 0, type % 3 == 0);
        patch->SetCappedU(true, type == 1);
        patch->SetCappedV(type == 2, false);
        if (type == 3) patch->SetPivot(ScaledPivot());
    }
    for (const CurveRow& row : kCurves) {
        FbxNurbsCurve* curve = FbxNurbsCurve::Create(pScene, row.mName);
        // The weights 1, 2, 0.5 and 1 are unequal, which makes the curve truly rational; the test
        // expects IsRational after reading.
        FillCurve(*curve, row.mType, row.mOrder, {{0, 0, 0, 1}, {1, 2, 0, 2}, {3, 1, 1, 0.5}, {4, 0, 2, 1}});
        // The open curve is marked 2D although its last two points have a z other than 0. The test
        // still compares all four components, so z must survive the mark.
        curve->SetDimension(row.mType == FbxNurbsCurve::eOpen ? FbxNurbsCurve::e2D : FbxNurbsCurve::e3D);
        Holder(pScene, row.mName, curve);
    }
    // A trimmed surface: its surface, an outer loop and a hole, each
    // boundary of two curves.
    FbxTrimNurbsSurface* trim = FbxTrimNurbsSurface::Create(pScene, "Trim");
    FbxNurbsSurface* trimmed = FbxNurbsSurface::Create(pScene, "Trimmed");
    // Filled from the SurfaceClosedPeriodic row, which has no flips and no pivot. The surface gets
    // no node itself and is reached through the trimmed surface.
    FillSurface(*trimmed, kSurfaces[4]);
    trim->SetNurbsSurface(trimmed);
    trim->SetFlipNormals(true);
    // Within a loop each curve starts where the other ends, so the two close it. The outer loop
    // runs counterclockwise round the unit square, the hole clockwise round the square from 0.2 to
    // 0.4.
    const std::vector<FbxVector4> loops[2][2] = {
        {{{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}}, {{1, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 1}}},
        {{{0.2, 0.2, 0, 1}, {0.2, 0.4, 0, 1}, {0.4, 0.4, 0, 1}}, {{0.4, 0.4, 0, 1}, {0.4, 0.2, 0, 1}, {0.2, 0.2, 0, 1}}},
    };
    for (int b = 0; b < 2; ++b) {
        FbxBoundary* boundary = FbxBoundary::Create(pScene, b == 0 ? "Outer" : "Hole");
        for (int k = 0; k < 2; ++k) {
            FbxNurbsCurve* curve = FbxNurbsCurve::Create(pScene, (std::string(boundary->GetName()) + std::to_string(k)).c_str());
            // Order 2 makes each curve a chain of straight segments through its three points.
            FillCurve(*curve, FbxNurbsCurve::eOpen, 2, loops[b][k]);
            curve->SetDimension(FbxNurbsCurve::e2D);
            boundary->AddCurve(curve);
        }
        trim->AddBoundary(boundary);
    }
    Holder(pScene, "Trim", trim);
    // Shapes on a NURBS surface asking for no flips, one with a pivot, and
    // a patch with a pivot.
    AddShape(pScene, *FbxCast<FbxNurbs>(fixture6::Member(pScene, "NurbOpen")), "NurbOpen.Lift");
    AddShape(pScene, *FbxCast<FbxNurbsSurface>(fixture6::Member(pScene, "SurfaceClosedPeriodic")), "Surface.Lift");
    AddShape(pScene, *FbxCast<FbxPatch>(fixture6::Member(pScene, "Patch3")), "Patch.Lift");
    // And on surfaces written flipped, one with a pivot.
    AddShape(pScene, *FbxCast<FbxNurbs>(fixture6::Member(pScene, "NurbPeriodicClosed")), "Flipped.Lift");
    // Two shapes carry the name "Flipped.Lift" on purpose of the lookup: they are reached through
    // their bases, so each must come back on its own surface despite the shared name.
    AddShape(pScene, *FbxCast<FbxNurbsSurface>(fixture6::Member(pScene, "SurfacePeriodicClosed")), "Flipped.Lift");
    // Layer elements on a surface and a patch held by nodes (materials
    // count only against a node), and a material on a surface written
    // flipped.
    FbxPatch* layered = FbxPatch::Create(pScene, "PatchLayered");
    layered->InitControlPoints(3, FbxPatch::eBSpline, 2, FbxPatch::eLinear);
    for (int i = 0; i < 6; ++i) layered->GetControlPoints()[i] = FbxVector4(i, i, 0, 1);
    Holder(pScene, "PatchLayered", layered);
    AddLayers(*layered, true);
    AddLayers(*FbxCast<FbxNurbsSurface>(fixture6::Member(pScene, "SurfaceClosedPeriodic")), true);
    AddLayers(*FbxCast<FbxNurbsSurface>(fixture6::Member(pScene, "SurfacePeriodicClosed")), false);
}

// The point's position through the pivot (its weight no part of it), the
// weight kept.
FbxVector4 Through(const FbxGeometry& pGeometry, const FbxVector4& pPoint) {
    FbxAMatrix pivot;
    pGeometry.GetPivotMatrix(pivot);
    // A weight of 1 goes in so that the pivot's translation is applied once, whatever the point's
    // own weight. With ScaledPivot, (2, 1, 0.5) of weight 1.5 becomes (5, 0, 1.5), and the weight
    // 1.5 is put back afterwards.
    FbxVector4 moved = pivot.MultT(FbxVector4(pPoint[0], pPoint[1], pPoint[2], 1.0));
    moved[3] = pPoint[3];
    return moved;
}

// With pAxes 4 the weight is compared too; with 3 only the position is, as for shapes. The small
// tolerance leaves room for rounding in the pivot arithmetic.
void ExpectPoint(const FbxVector4& pActual, const FbxVector4& pExpected, int pAxes, const std::string& pWhat) {
    for (int axis = 0; axis < pAxes; ++axis) EXPECT_NEAR(pActual[axis], pExpected[axis], 1e-12) << pWhat << " axis " << axis;
}

// The surface read back: the original's grid through its pivot, reversed
// in each flipped direction with its knots (k -> first + last - k) and
// multiplicities.
template <class Surface>
void ExpectSurface(const Surface& pOriginal, const Surface& pBack, const SurfaceRow& pRow) {
    SCOPED_TRACE(pRow.mName);
    // A failed ASSERT leaves only this helper, not the test that called it. It guards the loops
    // below from indexing a grid of another size.
    ASSERT_EQ(pBack.GetUCount(), kU);
    ASSERT_EQ(pBack.GetVCount(), kV);
    EXPECT_EQ(pBack.GetNurbsUType(), pRow.mType[0]);
    EXPECT_EQ(pBack.GetNurbsVType(), pRow.mType[1]);
    EXPECT_EQ(pBack.GetUOrder(), pRow.mOrder[0]);
    EXPECT_EQ(pBack.GetVOrder(), pRow.mOrder[1]);
    EXPECT_EQ(pBack.GetUStep(), 5);
    EXPECT_EQ(pBack.GetSurfaceDisplayMode(), 2);
    // The reversal is already in the points and knots that were read, so the flags must be off;
    // left on, they would ask for a second flip.
    EXPECT_FALSE(pBack.GetApplyFlipU() || pBack.GetApplyFlipV());
    for (int v = 0; v < kV; ++v)
        for (int u = 0; u < kU; ++u) {
            // With a U flip, u = 0 takes its expected point from u = 3, and u = 1 from u = 2. Each
            // direction is reversed by itself.
            const int fromU = pRow.mFlip[0] ? kU - 1 - u : u, fromV = pRow.mFlip[1] ? kV - 1 - v : v;
            ExpectPoint(pBack.GetControlPointAt(v * kU + u), Through(pOriginal, GridPoint(fromU, fromV)), 4,
                        "point " + std::to_string(u) + "," + std::to_string(v));
        }
    const int counts[2] = {pOriginal.KnotCountU(), pOriginal.KnotCountV()};
    // The first index picks the original (0) or the surface read back (1), the second picks U or
    // V.
    const double* knots[2][2] = {{pOriginal.KnotVectorU(), pOriginal.KnotVectorV()},
                                 {pBack.KnotVectorU(), pBack.KnotVectorV()}};
    ASSERT_EQ(pBack.KnotCountU(), counts[0]);
    ASSERT_EQ(pBack.KnotCountV(), counts[1]);
    for (int d = 0; d < 2; ++d) {
        const int n = counts[d];
        for (int k = 0; k < n; ++k) {
            // Reversal keeps the knots ascending and over the same range. Five knots 0, 1, 4, 9,
            // 16 become 0, 7, 12, 15, 16: for k = 1 this is 0 + 16 - 9 = 7.
            const double expected =
                pRow.mFlip[d] ? knots[0][d][0] + knots[0][d][n - 1] - knots[0][d][n - 1 - k] : knots[0][d][k];
            EXPECT_EQ(knots[1][d][k], expected) << "direction " << d << " knot " << k;
        }
    }
}

// Returns the first object of class T with exactly this name, or null. Each lookup goes through
// the root property of the scene passed in, so the written and the read scene can hold the same
// names.
template <class T>
T* Named(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->RootProperty.GetSrcObjectCount<T>(); ++i) {
        T* object = pScene->RootProperty.GetSrcObject<T>(i);
        if (std::string(object->GetName()) == pName) return object;
    }
    return nullptr;
}

// The target of the base's first channel that has one.
const FbxShape* FirstTarget(const FbxGeometry& pBase) {
    // Channels without a target are passed over, because GetTargetShape(0) gives null for them.
    for (int d = 0; d < pBase.GetDeformerCount(FbxDeformer::eBlendShape); ++d) {
        const auto* blendShape = static_cast<const FbxBlendShape*>(pBase.GetDeformer(d, FbxDeformer::eBlendShape));
        for (int ch = 0; ch < blendShape->GetBlendShapeChannelCount(); ++ch)
            if (const FbxShape* shape = blendShape->GetBlendShapeChannel(ch)->GetTargetShape(0)) return shape;
    }
    return nullptr;
}

// The shape read back is the original shape through its base's pivot,
// its grid flipped as its base's (pFlip).
void ExpectShape(const FbxGeometry& pOriginal, const FbxGeometry& pBack, const bool* pFlip = nullptr) {
    const FbxShape* original = FirstTarget(pOriginal);
    const FbxShape* back = FirstTarget(pBack);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(back, nullptr) << pOriginal.GetName();
    // The shapes live inside the geometry's block alone: no second blend
    // shape made from an object of its own.
    EXPECT_EQ(pBack.GetDeformerCount(FbxDeformer::eBlendShape), 1) << pOriginal.GetName();
    EXPECT_STREQ(back->GetName(), original->GetName());
    ASSERT_EQ(back->GetControlPointsCount(), original->GetControlPointsCount());
    for (int i = 0; i < back->GetControlPointsCount(); ++i) {
        int from = i;
        if (pFlip) {
            // Splits the index into grid coordinates, which holds for kU by kV surfaces only; the
            // 3 by 2 patches are compared without pFlip. With both flips, i = 6 is u = 2, v = 1
            // and comes from 1 * 4 + 1 = 5.
            const int u = i % kU, v = i / kU;
            from = (pFlip[1] ? kV - 1 - v : v) * kU + (pFlip[0] ? kU - 1 - u : u);
        }
        // The pivot scales offsets as well. Point 1 of Patch3 moves from (1, -1, 2) to (1, -1, 3),
        // which reads back as (3, -4, 4.5) on the base and (3, -4, 6.5) on the shape: an offset of
        // 2, not 1.
        ExpectPoint(back->GetControlPointAt(i), Through(pOriginal, original->GetControlPointAt(from)), 3,
                    std::string(back->GetName()) + " point " + std::to_string(i));
    }
}

// The read side comes as a pointer so that a failed lookup is reported here, before anything is
// dereferenced.
void ExpectLayers(const FbxGeometry& pOriginal, const FbxGeometry* pBack) {
    ASSERT_NE(pBack, nullptr) << pOriginal.GetName();
    SCOPED_TRACE(pOriginal.GetName());
    ASSERT_GE(pBack->GetLayerCount(), 1);
    const FbxLayer& original = *pOriginal.GetLayer(0);
    const FbxLayer& back = *pBack->GetLayer(0);
    const FbxLayerElementMaterial* materials = back.GetMaterials();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->GetMappingMode(), FbxLayerElement::eAllSame);
    EXPECT_EQ(materials->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
    ASSERT_EQ(materials->GetIndexArray().GetCount(), 1);
    EXPECT_EQ(materials->GetIndexArray().GetAt(0), 0);
    const FbxLayerElementUV* want = original.GetUVs();
    const FbxLayerElementUV* uvs = back.GetUVs();
    // The original decides what is expected: no UVs on it means that none may come back.
    if (!want) {
        EXPECT_EQ(uvs, nullptr);
        return;
    }
    ASSERT_NE(uvs, nullptr);
    EXPECT_STREQ(uvs->GetName(), "map");
    EXPECT_EQ(uvs->GetMappingMode(), FbxLayerElement::eByControlPoint);
    EXPECT_EQ(uvs->GetReferenceMode(), FbxLayerElement::eDirect);
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), want->GetDirectArray().GetCount());
    for (int i = 0; i < uvs->GetDirectArray().GetCount(); ++i) {
        EXPECT_EQ(uvs->GetDirectArray().GetAt(i)[0], want->GetDirectArray().GetAt(i)[0]) << "uv " << i;
        EXPECT_EQ(uvs->GetDirectArray().GetAt(i)[1], want->GetDirectArray().GetAt(i)[1]) << "uv " << i;
    }
}

// What the scene holds that a write could change.
std::vector<double> Snapshot(FbxScene* pScene) {
    // Everything goes into one flat list, compared position by position, so objects that merely
    // changed places can count as a change too.
    std::vector<double> values;
    for (int i = 0; i < pScene->GetSrcObjectCount(); ++i) {
        const auto* geometry = FbxCast<FbxGeometryBase>(pScene->GetSrcObject(i));
        if (!geometry) continue;
        for (int p = 0; p < geometry->GetControlPointsCount(); ++p)
            for (int axis = 0; axis < 4; ++axis) values.push_back(geometry->GetControlPointAt(p)[axis]);
        if (const auto* nurbs = FbxCast<FbxNurbs>(geometry)) {
            // Packs the two flags into one number from 0 to 3; U flipped and V not gives 1.
            values.push_back(nurbs->GetApplyFlipU() + 2 * nurbs->GetApplyFlipV());
            for (int k = 0; k < nurbs->KnotCountU(); ++k) values.push_back(nurbs->KnotVectorU()[k]);
            for (int m = 0; m < nurbs->GetUCount(); ++m) values.push_back(nurbs->MultiplicityU()[m]);
        }
        if (const auto* surface = FbxCast<FbxNurbsSurface>(geometry)) {
            values.push_back(surface->GetApplyFlipU() + 2 * surface->GetApplyFlipV());
            for (int k = 0; k < surface->KnotCountV(); ++k) values.push_back(surface->KnotVectorV()[k]);
        }
    }
    // The object count catches helpers that a write created in the scene and left there, even when
    // they are not geometry.
    values.push_back(pScene->GetSrcObjectCount());
    return values;
}

class NurbsRoundTrip : public ::testing::TestWithParam<written6::Form> {};

TEST_P(NurbsRoundTrip, EveryParametricKindComesBack) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    BuildScene(scene);
    // Taken after the scene is complete and before the write, so that any difference found later
    // is the writer's doing.
    const std::vector<double> before = Snapshot(scene);
    const fs::path path = readertest::TempDir() / (std::string("nurbs_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    // Flips and pivots are applied on the way out, so this shows that they did not stay behind in
    // the scene's own points, knots or flags.
    EXPECT_EQ(Snapshot(scene), before);

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    // Stricter than the check above it: an import that went through but left another status code
    // fails as well.
    EXPECT_EQ(read.mStatus.GetCode(), FbxStatus::eSuccess) << read.mStatus.GetErrorString();

    for (const SurfaceRow& row : kSurfaces) {
        if (row.mOlderClass) {
            const FbxNurbs* original = Named<FbxNurbs>(scene, row.mName);
            const FbxNurbs* nurbs = Named<FbxNurbs>(back, row.mName);
            ASSERT_NE(nurbs, nullptr) << row.mName;
            ExpectSurface(*original, *nurbs, row);
            // A flipped U reads 4, 3, 2, 1 instead of 1, 2, 3, 4, and a flipped V reads 7, 6, 5
            // instead of 5, 6, 7.
            for (int u = 0; u < kU; ++u) EXPECT_EQ(nurbs->MultiplicityU()[u], row.mFlip[0] ? kU - u : 1 + u);
            for (int v = 0; v < kV; ++v) EXPECT_EQ(nurbs->MultiplicityV()[v], row.mFlip[1] ? 5 + kV - 1 - v : 5 + v);
        } else {
            const FbxNurbsSurface* original = Named<FbxNurbsSurface>(scene, row.mName);
            const FbxNurbsSurface* surface = Named<FbxNurbsSurface>(back, row.mName);
            ASSERT_NE(surface, nullptr) << row.mName;
            ExpectSurface(*original, *surface, row);
            EXPECT_EQ(surface->GetFlipNormals(), row.mOrder[0] == 3);
            ASSERT_NE(surface->GetNode(), nullptr);
            EXPECT_EQ(std::string(surface->GetNode()->GetName()), std::string(row.mName) + "Node");
        }
    }

    for (const int type : kPatchTypes) {
        const std::string name = "Patch" + std::to_string(type);
        SCOPED_TRACE(name);
        const FbxPatch* original = Named<FbxPatch>(scene, name.c_str());
        const FbxPatch* patch = Named<FbxPatch>(back, name.c_str());
        ASSERT_NE(patch, nullptr);
        // The unknown code 7 is expected to come back as linear; the types 0 to 4 return
        // unchanged.
        EXPECT_EQ(patch->GetPatchUType(), type < 5 ? type : FbxPatch::eLinear);
        EXPECT_EQ(patch->GetPatchVType(), 4 - type % 5);
        EXPECT_EQ(patch->GetUStep(), 3 + type);
        EXPECT_EQ(patch->GetClosedU(), type % 2 == 0);
        EXPECT_EQ(patch->GetClosedV(), type % 3 == 0);
        // Each patch was built with its U bottom capped, while the other ends depend on the type,
        // so bottom and top cannot be mixed up unnoticed.
        EXPECT_TRUE(patch->GetCappedUBottom());
        EXPECT_EQ(patch->GetCappedUTop(), type == 1);
        EXPECT_EQ(patch->GetCappedVBottom(), type == 2);
        ASSERT_EQ(patch->GetControlPointsCount(), 6);
        for (int i = 0; i < 6; ++i)
            ExpectPoint(patch->GetControlPointAt(i), Through(*original, original->GetControlPointAt(i)), 4,
                        "point " + std::to_string(i));
    }

    for (const CurveRow& row : kCurves) {
        SCOPED_TRACE(row.mName);
        const FbxNurbsCurve* original = Named<FbxNurbsCurve>(scene, row.mName);
        const FbxNurbsCurve* curve = Named<FbxNurbsCurve>(back, row.mName);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetType(), row.mType);
        EXPECT_EQ(curve->GetOrder(), row.mOrder);
        EXPECT_EQ(curve->GetDimension(), original->GetDimension());
        EXPECT_TRUE(curve->IsRational());
        ASSERT_EQ(curve->GetControlPointsCount(), 4);
        // Curves are compared without Through, as BuildScene gives none of them a pivot.
        for (int i = 0; i < 4; ++i)
            ExpectPoint(curve->GetControlPointAt(i), original->GetControlPointAt(i), 4, "point " + std::to_string(i));
        ASSERT_EQ(curve->GetKnotCount(), original->GetKnotCount());
        for (int k = 0; k < curve->GetKnotCount(); ++k) EXPECT_EQ(curve->GetKnotVector()[k], k);
        ASSERT_NE(curve->GetNode(), nullptr);
    }

    const FbxTrimNurbsSurface* trim = Named<FbxTrimNurbsSurface>(back, "Trim");
    ASSERT_NE(trim, nullptr);
    EXPECT_TRUE(trim->GetFlipNormals());
    ASSERT_NE(trim->GetNurbsSurface(), nullptr);
    EXPECT_STREQ(trim->GetNurbsSurface()->GetName(), "Trimmed");
    // The hole winds the other way: one region of both boundaries.
    ASSERT_EQ(trim->GetTrimRegionCount(), 1);
    ASSERT_EQ(trim->GetBoundaryCount(0), 2);
    const char* boundaries[] = {"Outer", "Hole"};
    for (int b = 0; b < 2; ++b) {
        // The first argument is the boundary within the region, the second the region. The outer
        // loop must come before the hole, as it was added.
        const FbxBoundary* boundary = trim->GetBoundary(b, 0);
        EXPECT_STREQ(boundary->GetName(), boundaries[b]);
        ASSERT_EQ(boundary->GetCurveCount(), 2);
        EXPECT_EQ(boundary->GetCurve(1)->GetControlPointsCount(), 3);
    }

    // These lookups are dereferenced directly because the loops above have already stopped the
    // test if one of the objects was absent from the scene read back.
    ExpectShape(*Named<FbxNurbs>(scene, "NurbOpen"), *Named<FbxNurbs>(back, "NurbOpen"));
    ExpectShape(*Named<FbxNurbsSurface>(scene, "SurfaceClosedPeriodic"),
                *Named<FbxNurbsSurface>(back, "SurfaceClosedPeriodic"));
    ExpectShape(*Named<FbxPatch>(scene, "Patch3"), *Named<FbxPatch>(back, "Patch3"));
    // The flips of the base's row are handed over so that the shape's points are expected in the
    // same reversed order as the surface's.
    ExpectShape(*Named<FbxNurbs>(scene, "NurbPeriodicClosed"), *Named<FbxNurbs>(back, "NurbPeriodicClosed"),
                kSurfaces[2].mFlip);
    ExpectShape(*Named<FbxNurbsSurface>(scene, "SurfacePeriodicClosed"),
                *Named<FbxNurbsSurface>(back, "SurfacePeriodicClosed"), kSurfaces[5].mFlip);

    ExpectLayers(*Named<FbxPatch>(scene, "PatchLayered"), Named<FbxPatch>(back, "PatchLayered"));
    // The second surface carries a material and no UVs, so this loop takes both paths through
    // ExpectLayers.
    for (const char* name : {"SurfaceClosedPeriodic", "SurfacePeriodicClosed"})
        ExpectLayers(*Named<FbxNurbsSurface>(scene, name), Named<FbxNurbsSurface>(back, name));
}

INSTANTIATE_TEST_SUITE_P(Forms, NurbsRoundTrip, ::testing::ValuesIn(kAllForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

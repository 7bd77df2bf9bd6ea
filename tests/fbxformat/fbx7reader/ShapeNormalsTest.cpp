// Normals of legacy-style target shapes made again after a read, on a unit
// quad strip whose middle edge the shape lifts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fbxformat/fbx7/FbxShapeNormals.h"
#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"

namespace {

// Two quads side by side in the z = 0 plane, facing +z:
//   3---4---5
//   | 0 | 1 |
//   0---1---2
struct Strip {
    FbxManager* mManager = FbxManager::Create();
    FbxMesh* mBase = FbxMesh::Create(mManager, "strip");
    FbxShape* mShape = FbxShape::Create(mManager, "lift");
    ~Strip() { mManager->Destroy(); }

    explicit Strip(FbxLayerElement::EMappingMode pMapping, bool pWithNormals) {
        const double points[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
        mBase->InitControlPoints(6);
        for (int i = 0; i < 6; ++i) mBase->SetControlPointAt(FbxVector4(points[i][0], points[i][1], 0, 1), i);
        for (const auto& quad : {std::vector<int>{0, 1, 4, 3}, std::vector<int>{1, 2, 5, 4}}) {
            mBase->BeginPolygon();
            for (int v : quad) mBase->AddPolygon(v);
            mBase->EndPolygon();
        }
        if (pWithNormals) {
            mBase->CreateLayer();
            auto* normals = FbxLayerElementNormal::Create(mBase, "");
            normals->SetMappingMode(pMapping);
            const int count = pMapping == FbxLayerElement::eByControlPoint ? 6 : 8;
            for (int i = 0; i < count; ++i) normals->GetDirectArray().Add(FbxVector4(0, 0, 1, 0));
            mBase->GetLayer(0)->SetNormals(normals);
        }
        // The shape lifts points 1 and 4 (the middle edge) by 1 in z.
        mShape->InitControlPoints(6);
        for (int i = 0; i < 6; ++i) mShape->SetControlPointAt(mBase->GetControlPointAt(i), i);
        for (int i : {1, 4}) {
            FbxVector4 point = mBase->GetControlPointAt(i);
            point[2] = 1;
            mShape->SetControlPointAt(point, i);
            mShape->AddControlPointIndex(i);
        }
    }
    void Offsets(const std::vector<FbxVector4>& pOffsets) {
        mShape->CreateLayer();
        auto* normals = FbxLayerElementNormal::Create(mShape, "");
        for (const FbxVector4& offset : pOffsets) normals->GetDirectArray().Add(offset);
        mShape->GetLayer(0)->SetNormals(normals);
    }
    FbxVector4 Normal(int pIndex) const { return mShape->GetElementNormal(0)->GetDirectArray().GetAt(pIndex); }
};

void ExpectDirection(const FbxVector4& pActual, double x, double y, double z) {
    EXPECT_NEAR(pActual[0], x, 1e-9);
    EXPECT_NEAR(pActual[1], y, 1e-9);
    EXPECT_NEAR(pActual[2], z, 1e-9);
}

const double kHalf = std::sqrt(0.5);

TEST(ShapeNormals, ByPolygonVertexTheBaseExceptAroundMovedPoints) {
    Strip strip(FbxLayerElement::eByPolygonVertex, true);
    FbxShapeNormals::Rebuild(*strip.mBase, *strip.mShape);
    const FbxLayerElementNormal* normals = strip.mShape->GetElementNormal(0);
    ASSERT_EQ(normals->GetMappingMode(), FbxLayerElement::eByPolygonVertex);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 8);
    // The left quad now rises towards +x, the right one falls: their
    // normals tilt; the middle edge's points average both to +z.
    ExpectDirection(strip.Normal(0), -kHalf, 0, kHalf);  // point 0, left quad
    ExpectDirection(strip.Normal(1), 0, 0, 1);           // point 1: the two tilts cancel
    ExpectDirection(strip.Normal(5), kHalf, 0, kHalf);   // point 2, right quad
    // Points 0, 2, 3 and 5 changed normal without moving: they join the
    // shape's indexes after the moved ones.
    std::vector<int> indexes(strip.mShape->GetControlPointIndices(),
                             strip.mShape->GetControlPointIndices() + strip.mShape->GetControlPointIndicesCount());
    ASSERT_EQ(indexes.size(), 6u);
    EXPECT_EQ((std::vector<int>(indexes.begin(), indexes.begin() + 2)), (std::vector<int>{1, 4}));
    std::sort(indexes.begin() + 2, indexes.end());
    EXPECT_EQ((std::vector<int>(indexes.begin() + 2, indexes.end())), (std::vector<int>{0, 2, 3, 5}));
}

TEST(ShapeNormals, ByControlPointWithAndWithoutBaseNormalsAndOffsets) {
    {
        // No base normals: generated ones, by control point.
        Strip strip(FbxLayerElement::eByControlPoint, false);
        FbxShapeNormals::Rebuild(*strip.mBase, *strip.mShape);
        EXPECT_EQ(strip.mShape->GetElementNormal(0)->GetMappingMode(), FbxLayerElement::eByControlPoint);
        ExpectDirection(strip.Normal(0), -kHalf, 0, kHalf);
        ExpectDirection(strip.Normal(4), 0, 0, 1);
        EXPECT_EQ(strip.mShape->GetControlPointIndicesCount(), 2);
    }
    {
        // File offsets apply at the moved points, over the base's normals.
        Strip strip(FbxLayerElement::eByControlPoint, true);
        strip.Offsets({{1, 0, 0, 0}, {0, 0, 0, 0}});
        FbxShapeNormals::Rebuild(*strip.mBase, *strip.mShape);
        ExpectDirection(strip.Normal(1), kHalf, 0, kHalf);
        ExpectDirection(strip.Normal(4), 0, 0, 1);
        ExpectDirection(strip.Normal(5), kHalf, 0, kHalf);
    }
}

}  // namespace

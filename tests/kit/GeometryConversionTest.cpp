// Smoothing by polygon turned into smoothing by edge, and texture layer
// elements keeping their blend mode and alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryConversion.h"
#include "kit/geometry/FbxLayerElement.h"

namespace {

// A unit cube: points 0-3 at the bottom, 4-7 at the top; faces bottom,
// top, then the four sides.
FbxMesh* Cube(FbxManager* pManager) {
    FbxMesh* mesh = FbxMesh::Create(pManager, "cube");
    mesh->InitControlPoints(8);
    // Neighbouring faces run along their shared side in opposite directions: the bottom closes
    // with 1 to 0, the first side face starts with 0 to 1. Matching sides into edges must
    // therefore ignore direction.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& face : faces) {
        mesh->BeginPolygon();
        for (const int index : face) mesh->AddPolygon(index);
        mesh->EndPolygon();
    }
    return mesh;
}

// The fixture's destructor destroys the manager, and with it the meshes that Cube creates, so the
// tests release nothing themselves.
struct GeometryConversion : ::testing::Test {
    FbxManager* mManager = FbxManager::Create();
    ~GeometryConversion() override { mManager->Destroy(); }
};

TEST_F(GeometryConversion, PolygonSmoothingGroupsBecomeSmoothOrHardEdges) {
    FbxMesh* mesh = Cube(mManager);
    auto* smoothing = FbxLayerElementSmoothing::Create(mesh, "");
    // The values are sets of group bits, one per face in the order of Cube. Bottom 3 and side 1
    // share bit 1, so their edges are smooth; top 2 and side 1 share no bit, so those edges are
    // hard.
    smoothing->SetMappingMode(FbxLayerElement::eByPolygon);
    // The bottom shares group 1 with the sides, the top shares none.
    for (const int group : {3, 2, 1, 1, 1, 1}) smoothing->GetDirectArray().Add(group);
    ASSERT_TRUE(FbxGeometryConversion::PolygonToEdgeSmoothing(*mesh, *smoothing));
    EXPECT_EQ(smoothing->GetMappingMode(), FbxLayerElement::eByEdge);
    // The cube starts without edges and the conversion builds them: 6 faces with 4 sides make 24
    // sides, and each edge is shared by two faces, which leaves 12.
    ASSERT_EQ(mesh->GetMeshEdgeCount(), 12);
    ASSERT_EQ(smoothing->GetDirectArray().GetCount(), 12);
    std::set<std::pair<int, int>> edges;
    int hard = 0;
    for (int e = 0; e < 12; ++e) {
        // An edge is stored as the polygon vertex it starts from. Position 7 is polygon 1, corner
        // 3, which is point 7, and the next corner wraps round to point 4. Dividing by 4 works
        // only because every face is a quad.
        const int position = mesh->GetEdgeAt(e);
        const int polygon = position / 4;
        const int from = mesh->GetPolygonVertex(polygon, position % 4);
        const int to = mesh->GetPolygonVertex(polygon, (position % 4 + 1) % 4);
        // Putting the smaller point first makes both directions the same pair, so an edge listed
        // twice would leave fewer than 12 entries.
        edges.insert({std::min(from, to), std::max(from, to)});
        const bool topEdge = from >= 4 && to >= 4;
        EXPECT_EQ(smoothing->GetDirectArray().GetAt(e), topEdge ? 0 : 1) << from << "-" << to;
        hard += topEdge;
    }
    EXPECT_EQ(edges.size(), 12u);
    EXPECT_EQ(hard, 4);
}

TEST_F(GeometryConversion, EdgesAMeshHasAreKept) {
    FbxMesh* mesh = Cube(mManager);
    // Two edges only: the bottom's first side and the top's first side.
    mesh->ResizeEdgeArray(2);
    // Position 0 is the bottom's side from point 0 to 3, and position 4 the top's side from 4 to
    // 5.
    mesh->GetEdgeArray()[0] = 0;
    mesh->GetEdgeArray()[1] = 4;
    auto* smoothing = FbxLayerElementSmoothing::Create(mesh, "");
    smoothing->SetMappingMode(FbxLayerElement::eByPolygon);
    for (const int group : {1, 0, 1, 1, 1, 1}) smoothing->GetDirectArray().Add(group);
    // Existing edges are not rebuilt, so there are two values instead of twelve. The bottom edge
    // gets 1 & 1 = 1 and the top edge 0 & 1 = 0.
    ASSERT_TRUE(FbxGeometryConversion::PolygonToEdgeSmoothing(*mesh, *smoothing));
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 2);
    ASSERT_EQ(smoothing->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(smoothing->GetDirectArray().GetAt(0), 1);
    EXPECT_EQ(smoothing->GetDirectArray().GetAt(1), 0);
}

TEST_F(GeometryConversion, OnlyDirectPolygonSmoothingCoveringThePolygonsConverts) {
    struct Case {
        FbxLayerElement::EMappingMode mMapping;
        FbxLayerElement::EReferenceMode mReference;
        int mValues;
    };
    // Each case breaks one precondition: the mapping is already by edge, the values go through an
    // index, or there are 5 values for 6 polygons.
    for (const Case& test : {Case{FbxLayerElement::eByEdge, FbxLayerElement::eDirect, 6},
                             Case{FbxLayerElement::eByPolygon, FbxLayerElement::eIndexToDirect, 6},
                             Case{FbxLayerElement::eByPolygon, FbxLayerElement::eDirect, 5}}) {
        FbxMesh* mesh = Cube(mManager);
        auto* smoothing = FbxLayerElementSmoothing::Create(mesh, "");
        smoothing->SetMappingMode(test.mMapping);
        smoothing->SetReferenceMode(test.mReference);
        for (int i = 0; i < test.mValues; ++i) smoothing->GetDirectArray().Add(1);
        // A refusal has to leave everything as it was: mapping, values, and a mesh without edges.
        EXPECT_FALSE(FbxGeometryConversion::PolygonToEdgeSmoothing(*mesh, *smoothing));
        EXPECT_EQ(smoothing->GetMappingMode(), test.mMapping);
        EXPECT_EQ(smoothing->GetDirectArray().GetCount(), test.mValues);
        EXPECT_EQ(mesh->GetMeshEdgeCount(), 0);
    }
}

TEST_F(GeometryConversion, TextureElementsKeepBlendModeAndAlphaInCopies) {
    FbxMesh* mesh = Cube(mManager);
    auto* textures = FbxLayerElementTexture::Create(mesh, "t");
    textures->SetBlendMode(12);
    // Alpha is limited to the range 0 to 1. NaN needs its own handling, as it compares false with
    // both limits, and it is kept as 0.
    const std::pair<double, double> alphas[] = {{1.5, 1.0}, {-0.2, 0.0}, {0.25, 0.25}, {std::nan(""), 0.0}};
    for (const auto& [given, kept] : alphas) {
        textures->SetAlpha(given);
        EXPECT_EQ(textures->GetAlpha(), kept) << given;
    }
    textures->SetAlpha(0.75);
    // The blend mode and alpha are not part of the element's arrays, so the copy has to carry them
    // over separately.
    const FbxLayerElementTexture* copy = textures->Duplicate(mesh);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBlendMode(), 12);
    EXPECT_EQ(copy->GetAlpha(), 0.75);
}

}  // namespace

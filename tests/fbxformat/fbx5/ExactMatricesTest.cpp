// Matrices every writer bakes into what it stores come back exact through
// each writer and its reader: a cluster's associate model's matrix is
// stored against the link matrix the file states (also when the cluster
// had none and the file gets the bind pose's), and a weighted NURBS point
// goes through its geometry's pivot as a position, its weight kept, in the
// geometry and in its shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EveryWriter.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/math/FbxAMatrix.h"
#include "kit/scene/FbxNode.h"

namespace fs = std::filesystem;

namespace {

using everywriter::Form;
using everywriter::Writer;

const Form kForms[] = {
    {"FBX 7.7 binary", Writer::eFbx7, true, "FBX202000"}, {"FBX 7.4 ascii", Writer::eFbx7, false, "FBX201400"},
    {"FBX 6 binary", Writer::eFbx6, true, nullptr},       {"FBX 6 ascii", Writer::eFbx6, false, nullptr},
    {"FBX 5 binary", Writer::eFbx5, true, nullptr},       {"FBX 5 ascii", Writer::eFbx5, false, nullptr},
};

fs::path WrittenPath() { return readertest::TempDir() / "exact_matrices.fbx"; }

FbxNode* AddNode(FbxScene* pScene, const char* pName, const FbxDouble3& pTranslation) {
    FbxNode* node = FbxNode::Create(pScene, pName);
    node->LclTranslation.Set(pTranslation);
    pScene->GetRootNode()->AddChild(node);
    return node;
}

FbxAMatrix Translation(double pX, double pY, double pZ) {
    FbxAMatrix matrix;
    matrix.SetT(FbxVector4(pX, pY, pZ));
    return matrix;
}

void ExpectMatrix(const FbxAMatrix& pActual, const FbxAMatrix& pExpected, const char* pWhat) {
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(pActual.Get(r, col), pExpected.Get(r, col), 1e-9) << pWhat << " [" << r << "][" << col << "]";
}

// A mesh skinned to a bone at T(0, 5, 0) by a cluster that states neither
// its transform nor its link's, only its associate model's matrix,
// T(1, 2, 3). Files get the bone's matrix at rest as the link's; the
// associate model's matrix must come back as it was, not moved by it.
TEST(ExactWrittenMatrices, AnAssociateModelsMatrixComesBackAgainstTheWrittenLink) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.mName);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxNode* body = AddNode(scene, "Body", FbxDouble3(0, 0, 0));
        FbxMesh* mesh = FbxMesh::Create(scene, "BodyMesh");
        mesh->InitControlPoints(3);
        for (int i = 0; i < 3; ++i) mesh->SetControlPointAt(FbxVector4(i, i % 2, 0), i);
        mesh->BeginPolygon();
        for (int i = 0; i < 3; ++i) mesh->AddPolygon(i);
        mesh->EndPolygon();
        body->SetNodeAttribute(mesh);
        FbxNode* bone = AddNode(scene, "Bone", FbxDouble3(0, 5, 0));
        FbxNode* helper = AddNode(scene, "Helper", FbxDouble3(1, 2, 3));
        FbxSkin* skin = FbxSkin::Create(scene, "Skin");
        mesh->AddDeformer(skin);
        FbxCluster* cluster = FbxCluster::Create(scene, "Cluster");
        cluster->SetLink(bone);
        cluster->SetAssociateModel(helper);
        cluster->SetTransformAssociateModelMatrix(Translation(1, 2, 3));
        cluster->AddControlPointIndex(0, 1.0);
        skin->AddCluster(cluster);
        ASSERT_FALSE(cluster->IsTransformSet() || cluster->IsTransformLinkSet());

        FbxScene* back = everywriter::WrittenAndReadBack(session, scene, WrittenPath(), form);
        ASSERT_EQ(back->GetSrcObjectCount<FbxCluster>(), 1);
        const FbxCluster* read = back->GetSrcObject<FbxCluster>(0);
        ASSERT_NE(read->GetAssociateModel(), nullptr);
        EXPECT_STREQ(read->GetAssociateModel()->GetName(), "Helper");
        FbxAMatrix matrix;
        ExpectMatrix(read->GetTransformLinkMatrix(matrix), Translation(0, 5, 0), "link");
        ExpectMatrix(read->GetTransformAssociateModelMatrix(matrix), Translation(1, 2, 3), "associate model");
        // The scene's cluster is left as it was.
        EXPECT_FALSE(cluster->IsTransformSet() || cluster->IsTransformLinkSet());
    }
}

// A 4 x 3 open grid whose point 1 is (1, 2, 3) of weight 0.5, under a
// pivot T(10, 0, 0); others of weight 1 or 2.
constexpr int kU = 4, kV = 3;
const FbxVector4 kWeighted(1, 2, 3, 0.5);

FbxVector4 GridPoint(int pIndex) {
    if (pIndex == 1) return kWeighted;
    return FbxVector4(pIndex % kU, pIndex / kU, 0.5 * pIndex, 1.0 + pIndex % 2);
}

template <class Surface>
Surface* AddSurface(FbxScene* pScene, const char* pName) {
    Surface* surface = Surface::Create(pScene, pName);
    surface->SetOrderUV(2, 2);
    surface->InitControlPoints(kU, FbxNurbsGrid::eOpen, kV, FbxNurbsGrid::eOpen);
    for (int i = 0; i < kU * kV; ++i) surface->GetControlPoints()[i] = GridPoint(i);
    for (int i = 0; i < surface->KnotCountU(); ++i) surface->KnotVectorU()[i] = i;
    for (int i = 0; i < surface->KnotCountV(); ++i) surface->KnotVectorV()[i] = i;
    return surface;
}

// A shape moving the weighted point by (0, 0, 1), every weight kept.
void AddShape(FbxScene* pScene, FbxGeometry& pBase) {
    FbxBlendShape* blendShape = FbxBlendShape::Create(pScene, "");
    pBase.AddDeformer(blendShape);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(pScene, "Lift");
    blendShape->AddBlendShapeChannel(channel);
    FbxShape* shape = FbxShape::Create(pScene, "Lift");
    shape->InitControlPoints(pBase.GetControlPointsCount());
    for (int i = 0; i < pBase.GetControlPointsCount(); ++i) shape->GetControlPoints()[i] = pBase.GetControlPointAt(i);
    shape->GetControlPoints()[1][2] += 1;
    channel->AddTargetShape(shape, 100);
}

struct Kind {
    const char* mName;
    FbxGeometry* (*mAdd)(FbxScene*);
    bool mShape;
    bool mFbx5;       // the FBX 5 writer writes it (as a surface of the older class)
    bool mFbx5Shape;  // and its shape
};

const Kind kKinds[] = {
    {"older surface", [](FbxScene* s) -> FbxGeometry* { return AddSurface<FbxNurbs>(s, "Older"); }, true, true, true},
    {"surface", [](FbxScene* s) -> FbxGeometry* { return AddSurface<FbxNurbsSurface>(s, "Surface"); }, true, true, false},
    {"curve",
     [](FbxScene* s) -> FbxGeometry* {
         FbxNurbsCurve* curve = FbxNurbsCurve::Create(s, "Curve");
         curve->SetOrder(2);
         curve->InitControlPoints(4, FbxNurbsCurve::eOpen);
         for (int i = 0; i < 4; ++i) curve->GetControlPoints()[i] = GridPoint(i);
         for (int k = 0; k < curve->GetKnotCount(); ++k) curve->GetKnotVector()[k] = k;
         return curve;
     },
     false, false, false},
};

TEST(ExactWrittenMatrices, AWeightedPointGoesThroughThePivotWithItsWeightKept) {
    for (const Kind& kind : kKinds) {
        for (const Form& form : kForms) {
            if (form.mWriter == Writer::eFbx5 && !kind.mFbx5) continue;
            SCOPED_TRACE(std::string(kind.mName) + ", " + form.mName);
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            FbxGeometry* geometry = kind.mAdd(scene);
            geometry->SetPivot(Translation(10, 0, 0));
            if (kind.mShape) AddShape(scene, *geometry);
            FbxNode* own = AddNode(scene, "Holder", FbxDouble3(0, 0, 0));
            own->SetNodeAttribute(geometry);
            const int count = geometry->GetControlPointsCount();

            FbxScene* back = everywriter::WrittenAndReadBack(session, scene, WrittenPath(), form);
            FbxNode* holder = back->GetRootNode()->FindChild("Holder", true);
            ASSERT_NE(holder, nullptr);
            const auto* read = FbxCast<FbxGeometry>(holder->GetNodeAttribute());
            ASSERT_NE(read, nullptr);
            ASSERT_EQ(read->GetControlPointsCount(), count);
            for (int i = 0; i < count; ++i) {
                const FbxVector4 point = GridPoint(i);
                const FbxVector4 expected(point[0] + 10, point[1], point[2], point[3]);
                for (int axis = 0; axis < 4; ++axis)
                    EXPECT_NEAR(read->GetControlPointAt(i)[axis], expected[axis], 1e-12) << "point " << i << " axis " << axis;
            }
            if (!kind.mShape || (form.mWriter == Writer::eFbx5 && !kind.mFbx5Shape)) continue;
            ASSERT_EQ(read->GetDeformerCount(FbxDeformer::eBlendShape), 1);
            const auto* blendShape = static_cast<const FbxBlendShape*>(read->GetDeformer(0, FbxDeformer::eBlendShape));
            ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
            const FbxShape* shape = blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
            ASSERT_NE(shape, nullptr);
            ASSERT_EQ(shape->GetControlPointsCount(), count);
            for (int i = 0; i < count; ++i) {
                const FbxVector4 point = GridPoint(i);
                const FbxVector4 expected(point[0] + 10, point[1], point[2] + (i == 1 ? 1 : 0));
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(shape->GetControlPointAt(i)[axis], expected[axis], 1e-12)
                        << "shape point " << i << " axis " << axis;
            }
            // The scene's own points stay where they were (the FBX 5 writer
            // puts a surface of the older class in a surface's place).
            const auto* kept = FbxCast<FbxGeometry>(own->GetNodeAttribute());
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->GetControlPointAt(1), kWeighted);
        }
    }
}

}  // namespace

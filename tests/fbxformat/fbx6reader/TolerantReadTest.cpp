// Hand-written FBX 6 text files as other writers leave them: value lists
// ended by comments, attributes that reach their models only through
// "Connections", the IK pole-vector link by the name files use, object
// records without a block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../fbx7reader/ReaderTestSupport.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxSurfaceMaterial.h"

namespace {

// Put in front of each test's text; the version 6100 in it marks the text as FBX 6.
const char* const kHeader = "; FBX 6.1.0 project file\n"
                            "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 6100\n}\n";

// Writes the text to a temporary file and reads it into a new scene. A failed import is reported
// here, but the scene is still returned, so callers assert on the nodes they need before using
// them.
FbxScene* Import(readertest::KitSession& pSession, const char* pName, const std::string& pText) {
    const std::filesystem::path path = readertest::TempDir() / pName;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the import opens it. Binary mode keeps the line ends exactly as the text has
    // them.
    std::ofstream(path, std::ios::binary) << pText;
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(path, scene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    return scene;
}

// Gives the first node of that name, or null when there is none.
FbxNode* NodeNamed(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->GetNodeCount(); ++i)
        if (std::string(pScene->GetNode(i)->GetName()) == pName) return pScene->GetNode(i);
    return nullptr;
}

TEST(Fbx6TolerantRead, CommentsEndingValueLinesAddNoValues) {
    // The vertex list runs over three lines, with a comment after each. The first two lines end in
    // a comma before their comment, so the list goes on; the third has no comma and ends it. In
    // the index list, -3 closes the polygon and stands for vertex 2, as -2 - 1 = -3.
    const std::string text = std::string(kHeader) +
                             "Definitions:  {\n\tVersion: 100\n\tCount: 1\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n}\n"
                             "Objects:  {\n"
                             "\tModel: \"Model::box\", \"Mesh\" {\n"
                             "\t\tVersion: 232\n"
                             "\t\tVertices: 0,0,0, ; first\n"
                             "1,0,0, ; second\n"
                             "\t\t0,1,0 ; third\n"
                             "\t\tPolygonVertexIndex: 0,1,-3 ; one triangle\n"
                             "\t}\n"
                             "}\n"
                             "Connections:  {\n\tConnect: \"OO\", \"Model::box\", \"Model::Scene\"\n}\n";
    readertest::KitSession session;
    FbxScene* scene = Import(session, "comments6.fbx", text);
    FbxNode* box = NodeNamed(scene, "box");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetMesh(), nullptr);
    // Nine numbers make three points. A comment taken for a value, or a list cut short at the
    // first comment, would change this count.
    EXPECT_EQ(box->GetMesh()->GetControlPointsCount(), 3);
    EXPECT_EQ(box->GetMesh()->GetPolygonCount(), 1);
}

TEST(Fbx6TolerantRead, AnAttributeLinkedOnlyThroughConnectionsIsTheNodesDefault) {
    // The model names its kind but carries no curve data; the curve is a separate "Geometry"
    // object, joined to it only by the second "Connect" line. Its eight point values are two
    // points of four numbers each, which fits the four knots less the order of 2.
    const std::string text = std::string(kHeader) +
                             "Definitions:  {\n\tVersion: 100\n\tCount: 2\n"
                             "\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n\tObjectType: \"Geometry\" {\n\t\tCount: 1\n\t}\n}\n"
                             "Objects:  {\n"
                             "\tModel: \"Model::curve1\", \"NurbsCurve\" {\n\t\tVersion: 232\n\t}\n"
                             "\tGeometry: \"Geometry::curve1_shape\", \"NurbsCurve\" {\n"
                             "\t\tGeometryVersion: 124\n\t\tType: \"NurbsCurve\"\n\t\tNurbsCurveVersion: 100\n"
                             "\t\tOrder: 2\n\t\tDimension: 3\n\t\tForm: \"Open\"\n\t\tRational: 0\n"
                             "\t\tPoints: 0,0,0,1,1,0,0,1\n"
                             "\t\tKnotVector: 0,0,1,1\n"
                             "\t}\n"
                             "}\n"
                             "Connections:  {\n"
                             "\tConnect: \"OO\", \"Model::curve1\", \"Model::Scene\"\n"
                             "\tConnect: \"OO\", \"Geometry::curve1_shape\", \"Model::curve1\"\n"
                             "}\n";
    readertest::KitSession session;
    FbxScene* scene = Import(session, "curve6.fbx", text);
    FbxNode* node = NodeNamed(scene, "curve1");
    ASSERT_NE(node, nullptr);
    // A second attribute would mean that the model had been given one for its own "NurbsCurve"
    // kind besides the linked curve.
    ASSERT_EQ(node->GetNodeAttributeCount(), 1) << "no stray attribute";
    ASSERT_NE(node->GetNodeAttribute(), nullptr);
    EXPECT_NE(FbxCast<FbxNurbsCurve>(node->GetNodeAttribute()), nullptr);
    // Being linked is not enough: the curve must also be the one the node treats as its default.
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
}

TEST(Fbx6TolerantRead, TheIkPoleVectorLinkByTheNameFilesUse) {
    // The connection in the text says "Pole Vector Object", while the constraint's property is
    // looked up below as "Pole Vector Objects". The reader has to map the singular to the plural
    // for the link to arrive.
    const std::string text = std::string(kHeader) +
                             "Definitions:  {\n\tVersion: 100\n\tCount: 2\n"
                             "\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n\tObjectType: \"Constraint\" {\n\t\tCount: 1\n\t}\n}\n"
                             "Objects:  {\n"
                             "\tModel: \"Model::pole\", \"Null\" {\n\t\tVersion: 232\n\t}\n"
                             "\tConstraint: \"Constraint::ik\", \"Single Chain IK\" {\n\t\tType: \"Single Chain IK\"\n\t}\n"
                             "}\n"
                             "Connections:  {\n"
                             "\tConnect: \"OO\", \"Model::pole\", \"Model::Scene\"\n"
                             "\tConnect: \"OO\", \"Constraint::ik\", \"Model::Scene\"\n"
                             "\tConnect: \"OP\", \"Model::pole\", \"Constraint::ik\", \"Pole Vector Object\"\n"
                             "}\n";
    readertest::KitSession session;
    FbxScene* scene = Import(session, "ik6.fbx", text);
    ASSERT_EQ(scene->GetSrcObjectCount<FbxConstraintSingleChainIK>(), 1);
    const FbxProperty poles = scene->GetSrcObject<FbxConstraintSingleChainIK>(0)->FindProperty("Pole Vector Objects");
    // Asserted before the first source is taken, so a lost link ends the test here instead of
    // using an object that is not there.
    ASSERT_EQ(poles.GetSrcObjectCount(), 1);
    EXPECT_STREQ(poles.GetSrcObject(0)->GetName(), "pole");
}

TEST(Fbx6TolerantRead, ARecordWithoutABlockIsAnObjectWithDefaults) {
    // Three records end with their own line: "pCube1", "red" and "cubeShape". The record with a
    // block stands right after "pCube1", so a reader that looks ahead for a block could give the
    // cube the fields of "child".
    const std::string text = std::string(kHeader) +
                             "Definitions:  {\n\tVersion: 100\n\tCount: 4\n"
                             "\tObjectType: \"Model\" {\n\t\tCount: 2\n\t}\n\tObjectType: \"Material\" {\n\t\tCount: 1\n\t}\n"
                             "\tObjectType: \"Geometry\" {\n\t\tCount: 1\n\t}\n}\n"
                             "Objects:  {\n"
                             "\tModel: \"Model::pCube1\", \"Mesh\"\n"
                             "\tModel: \"Model::child\", \"Null\" {\n"
                             "\t\tVersion: 232\n"
                             "\t\tProperties60:  {\n"
                             "\t\t\tProperty: \"Lcl Translation\", \"Lcl Translation\", \"A+\",0,5,0\n"
                             "\t\t}\n"
                             "\t}\n"
                             "\tMaterial: \"Material::red\", \"\"\n"
                             "\tGeometry: \"Geometry::cubeShape\", \"Mesh\"\n"
                             "}\n"
                             "Connections:  {\n"
                             "\tConnect: \"OO\", \"Model::pCube1\", \"Model::Scene\"\n"
                             "\tConnect: \"OO\", \"Model::child\", \"Model::pCube1\"\n"
                             "\tConnect: \"OO\", \"Material::red\", \"Model::pCube1\"\n"
                             "\tConnect: \"OO\", \"Geometry::cubeShape\", \"Model::pCube1\"\n"
                             "}\n";
    readertest::KitSession session;
    FbxScene* scene = Import(session, "blockless6.fbx", text);
    FbxNode* cube = NodeNamed(scene, "pCube1");
    ASSERT_NE(cube, nullptr) << "a record without a block is an object";
    // The record has no block, but its connections count all the same: the link to "Model::Scene"
    // puts it under the root.
    EXPECT_EQ(cube->GetParent(), scene->GetRootNode());
    // The translation 0,5,0 belongs to the next record; the cube must keep the default and not
    // pick it up.
    EXPECT_EQ(FbxVector4(cube->LclTranslation.Get()), FbxVector4(0, 0, 0));
    FbxNode* child = NodeNamed(scene, "child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetParent(), cube);
    EXPECT_EQ(FbxVector4(child->LclTranslation.Get()), FbxVector4(0, 5, 0));
    ASSERT_EQ(scene->GetSrcObjectCount<FbxSurfaceMaterial>(), 1) << "a material without a block";
    // The material record has an empty type and no shading model, so its class is the reader's own
    // choice.
    EXPECT_NE(FbxCast<FbxSurfacePhong>(scene->GetSrcObject<FbxSurfaceMaterial>(0)), nullptr) << "Phong by default";
    EXPECT_EQ(cube->GetMaterialCount(), 1);
    ASSERT_NE(cube->GetMesh(), nullptr) << "a geometry without a block";
    // The mesh exists and hangs on the cube, but has no points, since the record gave none.
    EXPECT_EQ(cube->GetMesh()->GetControlPointsCount(), 0);
}

}  // namespace

// Hand-written text files as other writers leave them, read whole: value
// lines ended by comments, no leading version comment, object records
// without a block, object types "Definitions" does not name (or no
// "Definitions" at all), and names that look like escapes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "ReaderTestSupport.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/deformers/FbxPose.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxMediaClip.h"

namespace {

// Writes small FBX text documents to disk, imports each into a fresh scene and checks the objects
// that come out. The mesh cases share one document generator and one set of expectations, and
// differ only in their header or in having a "Definitions" section. Other cases spell out their
// own document, or export a scene as text first and read it back. Each test has its own session
// and file name, so no scene state passes between them. Files are written in binary mode, which
// keeps the line ends as given, and are closed before the path is returned.
std::filesystem::path WriteText(const char* pName, const std::string& pText) {
    const std::filesystem::path path = readertest::TempDir() / pName;
    std::ofstream(path, std::ios::binary) << pText;
    return path;
}

// States the version twice, as 7.4.0 in the leading comment and as 7400 in FBXVersion. The test
// without the leading comment keeps only the second.
const char* const kHeader74 = "; FBX 7.4.0 project file\n"
                              "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n";

// Scans the scene's flat node list rather than the hierarchy, so a node is found whatever its
// parent is. The first match wins, and nullptr means that no node has the name.
FbxNode* NodeNamed(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->GetNodeCount(); ++i)
        if (std::string(pScene->GetNode(i)->GetName()) == pName) return pScene->GetNode(i);
    return nullptr;
}

// A mesh whose point list holds comments and an infinity, under a model.
std::string MeshScene(const char* pHeader, bool pDefinitions) {
    std::string text = pHeader;
    // With pDefinitions false the section is left out altogether, not written empty.
    if (pDefinitions)
        text += "Definitions:  {\n\tVersion: 100\n\tCount: 2\n"
                "\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n\tObjectType: \"Geometry\" {\n\t\tCount: 1\n\t}\n}\n";
    // The twelve values make four points: (0,0,0), (1,0,0), (0,1,0) and (-infinity, 0, NaN). The
    // first two lines end in a comma followed by a comment, so the list has to go on past the
    // comment, and the second line also starts without indentation. In the index list -4 closes
    // the polygon and stands for point 3 (-4 = -3 - 1), which gives one quad. The connections hang
    // model 20 under the root, id 0, and geometry 10 under the model.
    text += "Objects:  {\n"
            "\tGeometry: 10, \"Geometry::g\", \"Mesh\" {\n"
            "\t\tVertices: *12 {\n"
            "\t\t\ta: 0,0,0, ; the first point\n"
            "1,0,0, ; the second\n"
            "\t\t\t0,1,0,-1.#INF,0,1.#IND ; the last two\n"
            "\t\t}\n"
            "\t\tPolygonVertexIndex: *4 {\n\t\t\ta: 0,1,2,-4\n\t\t}\n"
            "\t}\n"
            "\tModel: 20, \"Model::m\", \"Mesh\" {\n"
            "\t\tVersion: 232\n"
            "\t\tProperties70:  {\n"
            "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3 ; placed\n"
            "\t\t}\n"
            "\t}\n"
            "}\n"
            "Connections:  {\n\tC: \"OO\",20,0\n\tC: \"OO\",10,20\n}\n";
    return text;
}

// A failed ASSERT here leaves only this function and not the calling test, so callers make it
// their last step.
void ExpectMeshScene(FbxScene* pScene) {
    FbxNode* node = NodeNamed(pScene, "m");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FbxVector4(node->LclTranslation.Get()), FbxVector4(1, 2, 3));
    FbxMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr);
    // Twelve values at three per point. A list cut short at a comment would give fewer points, and
    // the reads of points 1 and 3 below depend on all four being there.
    ASSERT_EQ(mesh->GetControlPointsCount(), 4);
    EXPECT_EQ(mesh->GetControlPointAt(1)[0], 1.0);
    EXPECT_EQ(mesh->GetControlPointAt(3)[0], -std::numeric_limits<double>::infinity());
    // NaN is unequal even to itself, so it needs isnan where the infinity above can be compared
    // directly.
    EXPECT_TRUE(std::isnan(mesh->GetControlPointAt(3)[2]));
    EXPECT_EQ(mesh->GetPolygonCount(), 1);
}

TEST(TolerantRead, CommentsAndInfinitiesInValueLists) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(WriteText("comments.fbx", MeshScene(kHeader74, true)), scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    ExpectMeshScene(scene);
}

// The document is the same as in the comment test apart from the missing first line, so the
// version can come only from FBXVersion inside the header block.
TEST(TolerantRead, WithoutTheLeadingVersionComment) {
    const std::string header = "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(WriteText("nobanner.fbx", MeshScene(header.c_str(), true)), scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    ExpectMeshScene(scene);
}

TEST(TolerantRead, WithoutDefinitions) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(WriteText("nodefinitions.fbx", MeshScene(kHeader74, false)), scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    ExpectMeshScene(scene);
}

TEST(TolerantRead, TypesDefinitionsDoesNotNameAndRecordsWithoutABlock) {
    // "Definitions" names models only: the pose and the video are read all
    // the same; "pCube1" has no block and is a model with default values,
    // parent of "child".
    const std::string text = std::string(kHeader74) +
                             "Definitions:  {\n\tVersion: 100\n\tCount: 3\n"
                             "\tObjectType: \"Model\" {\n\t\tCount: 3\n\t}\n}\n"
                             "Objects:  {\n"
                             "\tModel: 4, \"Model::pCube1\", \"Mesh\"\n"
                             "\tModel: 5, \"Model::child\", \"Null\" {\n"
                             "\t\tProperties70:  {\n"
                             "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",0,5,0\n"
                             "\t\t}\n"
                             "\t}\n"
                             "\tModel: 6, \"Model::other\", \"Null\" {\n\t}\n"
                             "\tPose: 7, \"Pose::bind\", \"BindPose\" {\n"
                             "\t\tType: \"BindPose\"\n\t\tVersion: 100\n\t\tNbPoseNodes: 1\n"
                             "\t\tPoseNode:  {\n\t\t\tNode: 5\n"
                             "\t\t\tMatrix: *16 {\n\t\t\t\ta: 1,0,0,0,0,1,0,0,0,0,1,0,0,5,0,1\n\t\t\t}\n\t\t}\n"
                             "\t}\n"
                             "\tVideo: 8, \"Video::clip\", \"Clip\" {\n"
                             "\t\tType: \"Clip\"\n\t\tFileName: \"clip.png\"\n\t}\n"
                             "}\n"
                             "Connections:  {\n\tC: \"OO\",4,0\n\tC: \"OO\",5,4\n\tC: \"OO\",6,0\n}\n";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(WriteText("undefined.fbx", text), scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxNode* cube = NodeNamed(scene, "pCube1");
    ASSERT_NE(cube, nullptr) << "a record without a block is an object";
    EXPECT_EQ(cube->GetParent(), scene->GetRootNode());
    FbxNode* child = NodeNamed(scene, "child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetParent(), cube);
    // Nothing in the file gives pCube1 a translation, so zero is the property's default. The child
    // states 0,5,0 in its own block, and that must not end up on the parent.
    EXPECT_EQ(FbxVector4(cube->LclTranslation.Get()), FbxVector4(0, 0, 0));
    ASSERT_EQ(scene->GetPoseCount(), 1) << "a pose Definitions does not name";
    EXPECT_EQ(scene->GetPose(0)->GetCount(), 1);
    EXPECT_EQ(scene->GetSrcObjectCount<FbxVideo>(), 1) << "a video Definitions does not name";
}

// The names form two pairs, each an entity and the character it stands for. If the writer turned a
// plain quote into &quot; but left a literal &quot; untouched, both would read back as one name
// and one of the lookups at the end would fail.
TEST(TolerantRead, NamesThatLookLikeEscapesStayDistinct) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    for (const char* name : {"&quot;", "\"", "&amp;", "&"}) {
        FbxNode* node = FbxNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
    }
    const std::filesystem::path path = readertest::TempDir() / "escapes.fbx";
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    // Format 1 picks the text writer, the form in which a quote inside a name would clash with the
    // quotes around it.
    ASSERT_TRUE(exporter->Initialize(path.string().c_str(), 1, session.Settings()));
    ASSERT_TRUE(exporter->Export(scene));
    exporter->Destroy();
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, back);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    for (const char* name : {"&quot;", "\"", "&amp;", "&"}) EXPECT_NE(NodeNamed(back, name), nullptr) << name;
}

// One constraint is linked through "Pole Vector Object" and the other through "Pole Vector
// Objects". Both links must arrive at the one property called "Pole Vector Objects".
TEST(TolerantRead, TheIkPoleVectorLinkByTheNameFilesUse) {
    const std::string text = std::string(kHeader74) +
                             "Objects:  {\n"
                             "\tModel: 1, \"Model::pole\", \"Null\" {\n\t}\n"
                             "\tModel: 2, \"Model::other\", \"Null\" {\n\t}\n"
                             "\tConstraint: 3, \"Constraint::ik\", \"Single Chain IK\" {\n\t\tType: \"Single Chain IK\"\n\t}\n"
                             "\tConstraint: 4, \"Constraint::ik2\", \"Single Chain IK\" {\n\t\tType: \"Single Chain IK\"\n\t}\n"
                             "}\n"
                             "Connections:  {\n\tC: \"OO\",1,0\n\tC: \"OO\",2,0\n\tC: \"OO\",3,0\n\tC: \"OO\",4,0\n"
                             "\tC: \"OP\",1,3, \"Pole Vector Object\"\n"
                             "\tC: \"OP\",2,4, \"Pole Vector Objects\"\n}\n";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(WriteText("ik.fbx", text), scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    ASSERT_EQ(scene->GetSrcObjectCount<FbxConstraintSingleChainIK>(), 2);
    for (int i = 0; i < 2; ++i) {
        FbxConstraintSingleChainIK* ik = scene->GetSrcObject<FbxConstraintSingleChainIK>(i);
        // The expected pole is chosen by the constraint's name, so the test does not depend on the
        // order in which the two are read: "ik" goes with "pole" and "ik2" with "other".
        const char* expected = std::string(ik->GetName()) == "ik" ? "pole" : "other";
        const FbxProperty poles = ik->FindProperty("Pole Vector Objects");
        // Exactly one source is required before the first is used, which also catches a link that
        // was dropped or attached to the wrong constraint.
        ASSERT_EQ(poles.GetSrcObjectCount(), 1) << ik->GetName();
        EXPECT_STREQ(poles.GetSrcObject(0)->GetName(), expected);
    }
}

}  // namespace

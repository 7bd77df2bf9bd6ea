// FBX 5 geometry: mesh blocks of both layouts, NURBS and patch blocks and
// shapes read from small fixtures, meshes of the corpus files against
// their .obj files and against what the FBX 6 reader gives for the same
// scene, and geometry written by the FBX 5 writer read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../fbx6reader/Fbx6Meshes.h"
#include "../fbx7reader/StatedGeometry.h"
#include "../fbx7reader/WorldPolygons.h"
#include "Fbx5Fixture.h"
#include "GeometryHarness.h"
#include "PeerTool.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

namespace fs = std::filesystem;
using geometry5::GeometryReader;

// The build must define VANTREL_CORPUS_DIR as a string naming the directory of the sample files.
// The corpus tests look there for the .fbx files, and ReadObjBeside for the .obj files next to
// them.
const fs::path kCorpus(VANTREL_CORPUS_DIR);
// One texture channel serves for textures and for UVs: both GetTextures and GetUVs are asked with
// this value, so a UV set read beside a texture is expected under the same channel.
constexpr int kDiffuse = FbxLayerElement::eTextureDiffuse;

// ---------------------------------------------------------------- fixtures

// What the mesh reader made of a block at the top of a fixture's main
// section.
struct ReadBack {
    // Created from the session's manager, not held by this struct, so the session has to outlive
    // the checks that look at the mesh.
    FbxMesh* mMesh = nullptr;
    // What ParseMesh returned. It stays false when the file did not open, because ParseMesh is
    // then not called.
    bool mAccepted = false;
    // The status the reader reported into. It can hold an error while mAccepted is true: a refused
    // shape does just that, so the two are checked apart.
    FbxStatus mStatus;
    std::vector<FbxFileTexture*> mTextures;  // the model's texture list
};

// Puts the header and pBody into a text file and runs the mesh reader with the cursor at the top
// of the main section. The mesh fields therefore stand directly in the body, with no "Model" block
// around them. A file that does not open is a non-fatal test failure and gives back an empty mesh.
ReadBack ReadMeshText(readertest::KitSession& pSession, const std::string& pBody, int pVersion = 5000) {
    // The counter lives as long as the test program, so the calls write mesh1.fbx, mesh2.fbx and
    // so on. A second read in one test, as in RefusedShapeLeavesTheNextOneRead, gets a file of its
    // own.
    static int files = 0;
    const fs::path path = fixture5::WriteText("mesh" + std::to_string(++files) + ".fbx", fixture5::AsciiHeader(pVersion) + pBody);
    ReadBack read;
    read.mMesh = FbxMesh::Create(pSession.Manager(), "mesh");
    // The texture list is copied inside the callback because WithReader destroys the reader before
    // it returns. The mesh can be filled by reference, since it exists outside the reader.
    EXPECT_TRUE(geometry5::WithReader(pSession, path, read.mStatus, [&](GeometryReader& pReader, FbxFieldContainer&) {
        read.mAccepted = pReader.ParseMesh(*read.mMesh);
        read.mTextures = pReader.ModelTextures();
    }));
    return read;
}

// Three triangles over four points, or a quad and three triangles.
const std::string kTriangles = "Vertices: 0,0,0, 1,0,0, 1,1,0, 0,1,0\nPolygonVertexIndex: 0,1,-3, 0,2,-4, 1,2,-4\n";
// A negative index ends a polygon and stands for the point -index - 1. So 0,1,2,-4 is the quad 0 1
// 2 3, and the triangles after it are 1 4 2, 0 1 4 and 2 3 4: four polygons with 13 corners over
// five points.
const std::string kFourPolygons =
    "Vertices: 0,0,0, 1,0,0, 1,1,0, 0,1,0, 2,0,0\nPolygonVertexIndex: 0,1,2,-4, 1,4,-3, 0,1,-5, 2,3,-5\n";

// Writes pCount small blocks whose names end in the field's first letter and a number.
// Repeat("Texture", 2) gives "Texture::T0" and "Texture::T1". Their order in the file is what the
// material and texture ids in the cases count by.
std::string Repeat(const std::string& pField, int pCount) {
    std::string text;
    for (int i = 0; i < pCount; ++i)
        text += pField + ": \"" + pField + "::" + pField[0] + std::to_string(i) + "\" {\n\tVersion: 100\n}\n";
    return text;
}

// Copies the index array into a vector so that one EXPECT_EQ compares length and values together
// and prints both lists when they differ.
std::vector<int> Indices(const FbxLayerElementArrayTemplate<int>& pArray) {
    std::vector<int> values;
    for (int i = 0; i < pArray.GetCount(); ++i) values.push_back(pArray.GetAt(i));
    return values;
}

// One row of the mesh table: the body for ReadMeshText and the check to run on the result. The
// checks return void because ASSERT macros need that, and a failing ASSERT leaves just the check,
// so the remaining cases still run.
struct MeshCase {
    const char* mName;
    std::string mBody;
    std::function<void(const ReadBack&)> mCheck;
};

// The mesh block's cases, ids and counts from the file outside what they
// name among them.
TEST(Fbx5Geometry, MeshBlockCases) {
    // The bodies share the small meshes above, so expected lengths follow from them: kTriangles
    // has 4 points, 3 polygons and 9 corners, kFourPolygons has 4 polygons. An index that names
    // nothing is expected as -1 with its place kept, so later polygons or corners do not shift.
    const MeshCase cases[] = {
        {"materials by polygon", Repeat("Material", 2) + kTriangles + "MaterialAssignation: \"ByPolygon\"\nMaterials: 0,1,0\n",
         [](const ReadBack& r) {
             const FbxLayerElementMaterial* materials = r.mMesh->GetElementMaterial(0);
             ASSERT_NE(materials, nullptr);
             EXPECT_EQ(materials->GetMappingMode(), FbxLayerElement::eByPolygon);
             EXPECT_EQ(materials->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
             // The direct array takes its two materials from the "Material" blocks ahead of the
             // mesh, and the file's 0,1,0 become the index array unchanged.
             EXPECT_EQ(materials->GetDirectArray().GetCount(), 2);
             EXPECT_EQ(Indices(materials->GetIndexArray()), (std::vector<int>{0, 1, 0}));
         }},
        {"material indexes outside the model's materials", Repeat("Material", 2) + kTriangles +
                                                               "MaterialAssignation: \"ByPolygon\"\nMaterials: 1,2,-3\n",
         [](const ReadBack& r) {
             // Two materials leave 0 and 1 as valid indexes. The 1 is kept, while 2 (one past the
             // end) and -3 both become -1, and the array still has one entry for each of the three
             // polygons.
             EXPECT_EQ(Indices(r.mMesh->GetElementMaterial(0)->GetIndexArray()), (std::vector<int>{1, -1, -1}));
         }},
        {"material indexes without materials", kTriangles + "MaterialAssignation: \"AllSame\"\nMaterials: 0\n",
         [](const ReadBack& r) { EXPECT_EQ(r.mMesh->GetElementMaterial(0), nullptr); }},
        {"a texture layer by polygon",
         Repeat("Texture", 4) + kFourPolygons +
             "GeometryLayer:  {\n\tLayerIndex: 0\n\tLayerTextureInfo:  {\n\t\tTextureBlendMode: 4\n\t\tTextureMode: 6\n"
             "\t\tTextureIdCount: 4\n\t\tTextureId: 3,3,1,3\n\t}\n}\n",
         [](const ReadBack& r) {
             ASSERT_EQ(r.mTextures.size(), 4u);
             // The block says LayerIndex 0 but lands on the mesh's layer 1. Layer 0 belongs to
             // what is stated at mesh level, so layers from "GeometryLayer" blocks are counted
             // after it.
             ASSERT_EQ(r.mMesh->GetLayerCount(), 2);
             const FbxLayerElementTexture* textures = r.mMesh->GetLayer(1)->GetTextures(kDiffuse);
             ASSERT_NE(textures, nullptr);
             EXPECT_EQ(textures->GetMappingMode(), FbxLayerElement::eByPolygon);
             EXPECT_EQ(textures->GetBlendMode(), 4);
             // The direct array holds the textures in use, not the model's whole list. Ids 3,3,1,3
             // name two textures, entered in order of first use: list entry 3 becomes direct entry
             // 0 and list entry 1 becomes direct entry 1, which turns the ids into 0,0,1,0.
             ASSERT_EQ(textures->GetDirectArray().GetCount(), 2);
             EXPECT_EQ(textures->GetDirectArray().GetAt(0), r.mTextures[3]);
             EXPECT_EQ(textures->GetDirectArray().GetAt(1), r.mTextures[1]);
             EXPECT_EQ(Indices(textures->GetIndexArray()), (std::vector<int>{0, 0, 1, 0}));
         }},
        {"texture ids outside the model's textures, and missing ones",
         Repeat("Texture", 2) + kFourPolygons +
             "GeometryLayer:  {\n\tLayerTextureInfo:  {\n\t\tTextureMode: 6\n\t\tTextureId: 1,7,-1\n\t}\n}\n",
         [](const ReadBack& r) {
             const FbxLayerElementTexture* textures = r.mMesh->GetLayer(1)->GetTextures(kDiffuse);
             // Four polygons but three ids. Id 1 is the first valid one and becomes direct entry
             // 0. Id 7 is past the two textures and -1 names none, so both give -1, and the
             // polygon with no id is filled up with -1.
             EXPECT_EQ(Indices(textures->GetIndexArray()), (std::vector<int>{0, -1, -1, -1}));
             EXPECT_EQ(textures->GetDirectArray().GetCount(), 1);
         }},
        {"layer UVs whose indexes fall outside them, and a count larger than the values",
         Repeat("Texture", 1) + kTriangles +
             "GeometryLayer:  {\n\tLayerTextureInfo:  {\n\t\tTextureMode: 2\n\t\tTextureId: 0\n\t\tUVMode: 8\n"
             "\t\tUVCount: 1000000\n\t\tUV: 0,0, 1,0, 1,1\n\t\tUVId: 0,1,2, 0,2,3, 1,2,-2\n\t}\n}\n",
         [](const ReadBack& r) {
             const FbxLayerElementUV* uvs = r.mMesh->GetLayer(1)->GetUVs(kDiffuse);
             ASSERT_NE(uvs, nullptr);
             EXPECT_EQ(uvs->GetMappingMode(), FbxLayerElement::eByPolygonVertex);
             // The stated UVCount of 1000000 does not decide the size: the six numbers present
             // make three UVs.
             EXPECT_EQ(uvs->GetDirectArray().GetCount(), 3);
             // With three UVs the valid ids are 0 to 2. The 3 in the second triangle and the -2 at
             // the end become -1, and the other seven keep their places.
             EXPECT_EQ(Indices(uvs->GetIndexArray()), (std::vector<int>{0, 1, 2, 0, 2, -1, 1, 2, -1}));
         }},
        {"UVs by polygon without indexes", "Vertices: 0,0,0, 1,0,0, 1,1,0, 0,1,0\nPolygonVertexIndex: 0,1,2,-4\n"
                                           "GeometryUVInfo:  {\n\tVersion: 240\n\tMappingInformationType: \"ByPolygon\"\n"
                                           "\tTextureUV: 0,0, 1,0, 1,1, 0,1\n}\n",
         [](const ReadBack& r) {
             const FbxLayerElementUV* uvs = r.mMesh->GetElementUV(0);
             ASSERT_NE(uvs, nullptr);
             EXPECT_EQ(uvs->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
             EXPECT_EQ(uvs->GetDirectArray().GetCount(), 4);
             // Without indexes in the file the reader makes them up, counting 0,1,2,3 over the
             // quad's corners. The element is therefore indexed even though the file stated plain
             // values.
             EXPECT_EQ(Indices(uvs->GetIndexArray()), (std::vector<int>{0, 1, 2, 3}));
         }},
        {"UV indexes outside the UVs", kTriangles + "GeometryUVInfo:  {\n\tMappingInformationType: \"ByPolygon\"\n"
                                                    "\tTextureUV: 0,0, 1,0\n\tTextureUVVerticeIndex: 0,1,2, 1,0,1, 0,0,9\n}\n",
         [](const ReadBack& r) {
             // Two UVs, so 2 and 9 are outside and become -1. The nine indexes for three triangles
             // show that "ByPolygon" in a UV block means one entry per polygon corner, unlike the
             // same word for materials.
             EXPECT_EQ(Indices(r.mMesh->GetElementUV(0)->GetIndexArray()), (std::vector<int>{0, 1, -1, 1, 0, 1, 0, 0, -1}));
         }},
        {"colours fewer than the points", kTriangles + "VertexColorInfo:  {\n\tVersion: 100\n\tMappingInformationType: "
                                                       "\"ByVertice\"\n\tColors: 1,0,0,1, 0,1,0,1\n}\n",
         [](const ReadBack& r) {
             const FbxLayerElementVertexColor* colors = r.mMesh->GetLayer(0)->GetVertexColors();
             ASSERT_NE(colors, nullptr);
             // Two colours cannot cover four points. The element itself is still made, as the
             // check before this one states, but it is left empty and not partly filled.
             EXPECT_EQ(colors->GetDirectArray().GetCount(), 0);
             EXPECT_EQ(colors->GetIndexArray().GetCount(), 0);
         }},
        {"colour indexes by polygon vertex, one outside the colours",
         kTriangles + "VertexColorInfo:  {\n\tMappingInformationType: \"ByPolygonVertex\"\n\tColors: 1,0,0,1, 0,1,0,1\n"
                      "\tColorIndex: 0,1,0, 1,1,0, 0,0,2\n}\n",
         [](const ReadBack& r) {
             const FbxLayerElementVertexColor* colors = r.mMesh->GetLayer(0)->GetVertexColors();
             EXPECT_EQ(colors->GetMappingMode(), FbxLayerElement::eByPolygonVertex);
             EXPECT_EQ(colors->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
             // Two colours make 0 and 1 valid, so the closing 2 becomes -1 while the other eight
             // indexes pass through.
             EXPECT_EQ(Indices(colors->GetIndexArray()), (std::vector<int>{0, 1, 0, 1, 1, 0, 0, 0, -1}));
         }},
        {"normals, one per polygon vertex", kTriangles + "Normals: 0,0,1, 0,0,1, 0,0,1, 0,0,1, 0,0,1, 0,0,1, 0,0,1, 0,0,1, 0,0,-1\n",
         [](const ReadBack& r) {
             const FbxLayerElementNormal* normals = r.mMesh->GetElementNormal(0);
             ASSERT_NE(normals, nullptr);
             // The "Normals" field states no mapping, so the reader tells it from the count. Nine
             // normals match the nine corners of the three triangles here. Four would match the
             // points, and a number matching neither gives no element at all, as the next two
             // cases show.
             EXPECT_EQ(normals->GetMappingMode(), FbxLayerElement::eByPolygonVertex);
             // Entry 8 is the last corner and the one normal pointing down, so this fails if the
             // list is cut short or put in another order.
             EXPECT_EQ(normals->GetDirectArray().GetAt(8)[2], -1.0);
         }},
        {"normals, one per point", kTriangles + "Normals: 0,0,1, 0,0,1, 0,1,0, 1,0,0\n",
         [](const ReadBack& r) {
             // Four normals for four points. Entry 3 is the one along X, which shows that the last
             // point got its own value.
             EXPECT_EQ(r.mMesh->GetElementNormal(0)->GetMappingMode(), FbxLayerElement::eByControlPoint);
             EXPECT_EQ(r.mMesh->GetElementNormal(0)->GetDirectArray().GetAt(3)[0], 1.0);
         }},
        {"normals of neither count", kTriangles + "Normals: 0,0,1, 0,0,1, 0,1,0\n",
         [](const ReadBack& r) { EXPECT_EQ(r.mMesh->GetElementNormal(0), nullptr); }},
        {"polygon groups, one per polygon", kTriangles + "PolygonGroup: 2,0,5\n",
         [](const ReadBack& r) {
             EXPECT_EQ(r.mMesh->GetPolygonGroup(2), 5);
             // The groups are kept as an element of layer 0, one index per polygon. They are
             // numbers in their own right and not positions in a list, so 5 stands even with three
             // polygons.
             EXPECT_EQ(Indices(r.mMesh->GetLayer(0)->GetPolygonGroups()->GetIndexArray()), (std::vector<int>{2, 0, 5}));
         }},
        {"polygon groups of another count", kTriangles + "PolygonGroup: 2,0\n",
         [](const ReadBack& r) {
             EXPECT_EQ(r.mMesh->GetPolygonGroup(0), 0);
             // Two groups for three polygons are dropped whole. A layer count of 0 shows that not
             // even an empty layer is made for them.
             EXPECT_EQ(r.mMesh->GetLayerCount(), 0);
         }},
        {"a polygon naming a point the mesh lacks", "Vertices: 0,0,0, 1,0,0, 1,1,0\nPolygonVertexIndex: 0,1,-4\n",
         [](const ReadBack& r) {
             // The closing -4 stands for point 3, and the mesh has points 0 to 2. This refuses the
             // whole mesh, unlike a bad material, texture or UV index, which costs just its own
             // entry.
             EXPECT_FALSE(r.mAccepted);
             EXPECT_EQ(r.mMesh->GetPolygonCount(), 0);
         }},
    };
    // A new session for each case keeps meshes, materials and textures of one case out of the
    // next.
    for (const MeshCase& c : cases) {
        SCOPED_TRACE(c.mName);
        readertest::KitSession session;
        const ReadBack read = ReadMeshText(session, c.mBody);
        // The one case that expects a refusal is picked out by its name, so the text here and in
        // the table must be changed together. Its own check tests that mAccepted is false.
        if (std::string(c.mName) != "a polygon naming a point the mesh lacks") { EXPECT_TRUE(read.mAccepted); }
        c.mCheck(read);
    }
}

// A 5.8-layout mesh reads six element kinds, by their FBX 5 names.
TEST(Fbx5Geometry, NewerLayoutMeshTakesItsSixElementKinds) {
    // The newer layout nests the mesh in "Objects" and "Model", keeps each element in a block of
    // its own, and ties them together in "Layer", where an entry names an element by type and
    // index. Some elements carry something the reader is expected to pass over: normal indexes, a
    // smoothing element and a mapping by edge.
    const std::string body =
        "Definitions:  {\n\tVersion: 100\n\tCount: 1\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n}\n"
        "Objects:  {\n\tModel: \"Model::M\", \"Mesh\" {\n" + kTriangles +
        "\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 101\n\t\t\tMappingInformationType: \"ByVertice\"\n"
        "\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tNormals: 0,0,1, 0,0,1, 0,0,1, 0,0,1\n"
        "\t\t\tNormalsIndex: 0,1,2,3\n\t\t}\n"
        "\t\tLayerElementSmoothing: 0 {\n\t\t\tVersion: 102\n\t\t\tMappingInformationType: \"ByPolygon\"\n"
        "\t\t\tSmoothing: 1,1,1\n\t\t}\n"
        "\t\tLayerElementColor: 0 {\n\t\t\tMappingInformationType: \"ByEdge\"\n\t\t\tColors: 1,1,1,1\n\t\t}\n"
        "\t\tLayerElementTexture: 0 {\n\t\t\tMappingInformationType: \"AllSame\"\n"
        "\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tBlendMode: \"Over\"\n\t\t\tTextureId: 0\n\t\t}\n"
        "\t\tLayerElementUV: 0 {\n\t\t\tMappingInformationType: \"ByVertice\"\n\t\t\tUV: 0,0, 1,0, 1,1, 0,1\n\t\t}\n"
        "\t\tLayer: 0 {\n\t\t\tVersion: 100\n"
        "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementNormal\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
        "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementSmoothing\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
        "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementColor\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
        "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementTexture\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
        "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementUV\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
        "\t\t}\n\t}\n}\n";
    readertest::KitSession session;
    const fs::path path = fixture5::WriteText("mesh58.fbx", fixture5::AsciiHeader(5800) + body);
    FbxStatus status;
    FbxMesh* mesh = FbxMesh::Create(session.Manager(), "mesh");
    bool accepted = false;
    ASSERT_TRUE(geometry5::WithReader(session, path, status, [&](GeometryReader& pReader, FbxFieldContainer& c) {
        // The version does not settle the layout. This file says 5800 and is of the newer layout,
        // while ReadModels requires the older one of b_blob_5800_binary.fbx.
        EXPECT_FALSE(c.IsOldLayout());
        // ParseMesh expects the cursor inside the model's block, hence the two steps down. A
        // failing ASSERT leaves just the callback, so accepted stays false and the check after it
        // fails too. The blocks need no ExitBlock here because WithReader closes the file next.
        ASSERT_TRUE(c.FindField("Objects") && c.EnterBlock());
        ASSERT_TRUE(c.FindField("Model") && c.EnterBlock());
        accepted = pReader.ParseMesh(*mesh);
    }));
    EXPECT_TRUE(accepted);
    ASSERT_EQ(mesh->GetPolygonCount(), 3);
    const FbxLayer* layer = mesh->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->GetNormals(), nullptr);
    EXPECT_EQ(layer->GetNormals()->GetIndexArray().GetCount(), 0) << "normal indexes are no FBX 5 field";
    // The smoothing element is complete and listed in the "Layer" block, so its absence from the
    // layer means the reader passes over the kind, not that the reference was lost.
    EXPECT_EQ(layer->GetSmoothing(), nullptr);
    ASSERT_NE(layer->GetVertexColors(), nullptr);
    EXPECT_EQ(layer->GetVertexColors()->GetMappingMode(), FbxLayerElement::eNone) << "no mapping by edge";
    // The element is made although the model has no "Texture" field for its id 0 to name.
    ASSERT_NE(layer->GetTextures(kDiffuse), nullptr);
    // The newer layout states the blend mode as a word. "Over" gives 4, the same number that the
    // older layout's TextureBlendMode states directly in MeshBlockCases.
    EXPECT_EQ(layer->GetTextures(kDiffuse)->GetBlendMode(), 4);
    ASSERT_NE(layer->GetUVs(kDiffuse), nullptr);
    EXPECT_EQ(layer->GetUVs(kDiffuse)->GetDirectArray().GetCount(), 4);
}

// Ids, counts and dimensions no sound file holds: every block is read to
// its end without reaching outside what the kit holds.
TEST(Fbx5Geometry, HostileBlocksAreReadWithinBounds) {
    // Three models in one text: a mesh, a NURBS surface and a patch. Each mixes valid values with
    // ids past the end, negative ids and counts far above the data present. The raw string's own
    // delimiter lets the text hold quotes and brackets without escapes.
    const std::string text = fixture5::AsciiHeader(5000) + R"fbx5(Model: "Model::Mesh" {
	Version: 194
	Material: "Material::Red" {
		Version: 100
	}
	Texture: "Texture::Wood" {
		TextureName: "Texture::Wood"
	}
	Shape: "Shape::Face.Bad" {
		Indexes: 1,99
		Vertices: 0,0,1, 0,0,1
	}
	GeometryLayer:  {
		LayerIndex: 0
		LayerTextureInfo:  {
			TextureMode: 6
			TextureId: 7,0,-5
			UVMode: 8
			UVCount: 2147483647
			UV: 0,0, 1,1
			UVId: 5,0,1,-9
		}
	}
	GeometryVersion: 123
	Vertices: 0,0,0, 1,0,0, 1,1,0, 0,1,0
	Normals: 0,0,1, 0,0,1
	MaterialAssignation: "ByPolygon"
	Materials: 4,-2
	TextureMode: "ByPolygon"
	TextureId: 3,0
	PolygonVertexIndex: 0,1,-3, 0,2,-4
	PolygonGroup: 1
	GeometryUVInfo:  {
		MappingInformationType: "ByPolygon"
		TextureUV: 0,0, 1,0
		TextureUVVerticeIndex: 0,9,-1, 2147483647
	}
	VertexColorInfo:  {
		MappingInformationType: "ByPolygonVertex"
		Colors: 1,0,0,1
		ColorIndex: 0,3,0,0,0,-7
	}
}
Model: "Model::Surface" {
	Type: "Nurb"
	NurbVersion: 101
	NurbOrder: 2147483647,2
	Form: "Closed","Bent"
	Dimensions: 65536,65536
	Points: 0,0,0,1
	KnotVectorU: 0,1
}
Model: "Model::Patch" {
	Type: "Patch"
	PatchType: "Bezier","Nothing"
	Dimensions: 2147483647,3
	Points: 0,0,0
}
)fbx5";
    readertest::KitSession session;
    const fs::path path = fixture5::WriteText("hostile.fbx", text);
    FbxStatus status;
    FbxMesh* mesh = FbxMesh::Create(session.Manager(), "mesh");
    FbxNurbs* nurbs = FbxNurbs::Create(session.Manager(), "nurbs");
    FbxPatch* patch = FbxPatch::Create(session.Manager(), "patch");
    ASSERT_TRUE(geometry5::WithReader(session, path, status, [&](GeometryReader& pReader, FbxFieldContainer& c) {
        // Runs a reader inside the model block of the given position and then undoes the two steps
        // in reverse order. Without ExitBlock and CloseField the next FindFieldOccurrence would
        // not start from the main section, where the models are.
        const auto inModel = [&](int pIndex, const std::function<void()>& pRead) {
            ASSERT_TRUE(c.FindFieldOccurrence("Model", pIndex) && c.EnterBlock());
            pRead();
            c.ExitBlock();
            c.CloseField();
        };
        inModel(0, [&] { EXPECT_TRUE(pReader.ParseMesh(*mesh)); });
        // The surface states 65536 by 65536 points and gives one. That product is 4294967296,
        // which is 0 in 32 bits, so a size worked out in an int could look harmless. The reader
        // has to refuse it and leave the surface without points.
        inModel(1, [&] { EXPECT_FALSE(pReader.ParseNurb(*nurbs)); });
        // The patch differs from the surface: ParsePatch returns true for 2147483647 by 3 points
        // with one present, yet the patch ends up with none. The return value alone does not say
        // that points were read.
        inModel(2, [&] { EXPECT_TRUE(pReader.ParsePatch(*patch)); });
    }));
    EXPECT_EQ(nurbs->GetControlPointsCount(), 0);
    EXPECT_EQ(patch->GetControlPointsCount(), 0);
    // The polygons are sound, so both survive: bad ids in the layers around them do not cost the
    // mesh its shape.
    EXPECT_EQ(mesh->GetPolygonCount(), 2);
    for (int l = 0; l < mesh->GetLayerCount(); ++l) {
        const FbxLayer* layer = mesh->GetLayer(l);
        // An index may be -1 for "none" or a position below the direct array's count. Anything
        // else would make a later lookup read outside the array.
        const auto within = [](const FbxLayerElementArrayTemplate<int>& pIndices, int pCount) {
            for (int i = 0; i < pIndices.GetCount(); ++i)
                if (pIndices.GetAt(i) < -1 || pIndices.GetAt(i) >= pCount) return false;
            return true;
        };
        if (const auto* e = layer->GetMaterials()) { EXPECT_TRUE(within(e->GetIndexArray(), e->GetDirectArray().GetCount())); }
        if (const auto* e = layer->GetTextures(kDiffuse)) { EXPECT_TRUE(within(e->GetIndexArray(), e->GetDirectArray().GetCount())); }
        if (const auto* e = layer->GetUVs(kDiffuse)) {
            // Both UV blocks of the mesh hold two UVs, so more than two would mean that the stated
            // UVCount of 2147483647 was believed.
            EXPECT_LE(e->GetDirectArray().GetCount(), 2);
            EXPECT_TRUE(within(e->GetIndexArray(), e->GetDirectArray().GetCount()));
        }
        if (const auto* e = layer->GetVertexColors()) { EXPECT_TRUE(within(e->GetIndexArray(), e->GetDirectArray().GetCount())); }
    }
    EXPECT_EQ(mesh->GetDeformerCount(), 0) << "the only shape is refused";
}

// ------------------------------------------------------- NURBS and shapes

struct NurbCase {
    // A row feeds the form text and the number of U knots into an otherwise fixed 2 by 2 surface.
    // The error text is compared just when a code is set.
    const char* mName;
    int mVersion;
    // The file's text for both directions, U then V, with its quotes and comma. The test looks at
    // its end to find out whether V is closed.
    std::string mForm;
    // How many U knots are written, which need not be the number the form asks for.
    int mKnotsU;
    int mErrorCode;  // 0: none
    const char* mError;
    // The expected U form, or -1 to leave it unchecked. The unknown form states one although it
    // fails, because the reader still sets the U form to periodic there.
    int mTypeU;
};

// Gives the numbers from 0 up, separated by commas: Knots(4) is "0,1,2,3". The values rise, so
// what the cases test is the count.
std::string Knots(int pCount) {
    std::string text;
    for (int i = 0; i < pCount; ++i) text += (i ? "," : "") + std::to_string(i);
    return text;
}

// Two points by two of order 2: open forms take 4 knots per direction,
// closed and periodic 5.
TEST(Fbx5Geometry, NurbFormsKnotsAndMessages) {
    const NurbCase cases[] = {
        {"closed before version 101 is periodic", 100, "\"Closed\",\"Closed\"", 5, 0, "", FbxNurbsGrid::ePeriodic},
        {"closed from version 101", 101, "\"Closed\",\"Closed\"", 5, 0, "", FbxNurbsGrid::eClosed},
        {"open in any letter case", 100, "\"oPEN\",\"Closed\"", 4, 0, "", FbxNurbsGrid::eOpen},
        {"an unknown form", 101, "\"Bent\",\"Open\"", 5, FbxStatus::eInvalidParameter, "Type of nurb unknown",
         FbxNurbsGrid::ePeriodic},
        {"more knots than the form needs", 101, "\"Open\",\"Open\"", 5, FbxStatus::eFailure,
         "U knot vector definition error (wrong number of data)", -1},
        {"fewer knots", 101, "\"Open\",\"Open\"", 3, FbxStatus::eFailure,
         "U knot vector definition error (wrong number of data)", -1},
    };
    for (const NurbCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // True when the form text ends in Closed" (7 characters). In "Closed","Closed" the text is
        // 17 long and the last match starts at 10, which is 17 - 7. With "Open" last, rfind finds
        // the word elsewhere or not at all and the two differ.
        const bool closedV = c.mForm.rfind("Closed\"") == c.mForm.size() - 7;
        // V gets the knot count that its form needs, 5 when closed and 4 when open, so a complaint
        // about knots can come from U alone. The messages in the table name U for that reason.
        const std::string body = "NurbVersion: " + std::to_string(c.mVersion) + "\nNurbOrder: 2,2\nForm: " + c.mForm +
                                 "\nDimensions: 2,2\nPoints: 0,0,0,1, 1,0,0,1, 0,1,0,1, 1,1,0,1\n"
                                 "MultiplicityU: 1,1\nMultiplicityV: 1,1\nKnotVectorU: " + Knots(c.mKnotsU) +
                                 "\nKnotVectorV: " + Knots(closedV ? 5 : 4) + "\n";
        readertest::KitSession session;
        const fs::path path = fixture5::WriteText("nurb.fbx", fixture5::AsciiHeader(5000) + body);
        FbxStatus status;
        FbxNurbs* nurbs = FbxNurbs::Create(session.Manager(), "nurb");
        bool ok = false;
        ASSERT_TRUE(geometry5::WithReader(session, path, status,
                                          [&](GeometryReader& pReader, FbxFieldContainer&) { ok = pReader.ParseNurb(*nurbs); }));
        // The return value and the status must agree: a row with code 0 expects true, one with an
        // error expects false.
        EXPECT_EQ(ok, c.mErrorCode == 0);
        EXPECT_EQ(status.GetCode(), c.mErrorCode) << status.GetErrorString();
        if (c.mErrorCode) { EXPECT_STREQ(status.GetErrorString(), c.mError); }
        if (c.mTypeU >= 0) { EXPECT_EQ(nurbs->GetNurbsUType(), c.mTypeU); }
    }

    // A weight too small is told without a closing full stop.
    readertest::KitSession session;
    // The second point's weight is 0.00001. It is above zero and still refused, so the smallest
    // weight the reader takes is higher than the message suggests.
    const fs::path path = fixture5::WriteText(
        "weight.fbx", fixture5::AsciiHeader(5000) +
                          "NurbOrder: 2,2\nForm: \"Open\",\"Open\"\nDimensions: 2,2\nPoints: 0,0,0,1, 1,0,0,0.00001, "
                          "0,1,0,1, 1,1,0,1\nKnotVectorU: 0,0,1,1\nKnotVectorV: 0,0,1,1\n");
    FbxStatus status;
    FbxNurbs* nurbs = FbxNurbs::Create(session.Manager(), "nurb");
    ASSERT_TRUE(geometry5::WithReader(session, path, status,
                                      [&](GeometryReader& pReader, FbxFieldContainer&) { EXPECT_FALSE(pReader.ParseNurb(*nurbs)); }));
    EXPECT_STREQ(status.GetErrorString(), "Weight must be greater than 0 (invalid data)");
}

// The body has one "Material" block and no field that assigns it, so the mapping has to come from
// the reader: the material covers the surface as a whole and is held directly, without indexes.
TEST(Fbx5Geometry, OlderLayoutNurbMaterialsStandForTheWholeSurface) {
    readertest::KitSession session;
    const fs::path path = fixture5::WriteText(
        "nurbmaterial.fbx", fixture5::AsciiHeader(5000) + Repeat("Material", 1) +
                                "NurbOrder: 2,2\nForm: \"Open\",\"Open\"\nDimensions: 2,2\nPoints: 0,0,0,1, 1,0,0,1, "
                                "0,1,0,1, 1,1,0,1\nKnotVectorU: 0,0,1,1\nKnotVectorV: 0,0,1,1\n");
    FbxStatus status;
    FbxNurbs* nurbs = FbxNurbs::Create(session.Manager(), "nurb");
    ASSERT_TRUE(geometry5::WithReader(session, path, status,
                                      [&](GeometryReader& pReader, FbxFieldContainer&) { EXPECT_TRUE(pReader.ParseNurb(*nurbs)); }));
    // The reader makes two layers for the surface. The material goes on the first, and the last
    // check makes sure it is not repeated on the second.
    ASSERT_EQ(nurbs->GetLayerCount(), 2);
    const FbxLayerElementMaterial* materials = nurbs->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->GetMappingMode(), FbxLayerElement::eAllSame);
    EXPECT_EQ(materials->GetReferenceMode(), FbxLayerElement::eDirect);
    EXPECT_EQ(nurbs->GetLayer(1)->GetMaterials(), nullptr);
}

// A shape with an index outside its base is refused with code 3, the next
// one still read; shapes and channels are named after their fields.
TEST(Fbx5Geometry, RefusedShapeLeavesTheNextOneRead) {
    // kTriangles has points 0 to 3, so index 4 in the first shape is one past the end. The shapes
    // stand ahead of the mesh's own "Vertices" in the body, so the reader has to cope with shapes
    // that come before the points they move.
    const std::string shapes =
        "Shape: \"Shape::Face.Bad\" {\n\tIndexes: 1,4\n\tVertices: 0,0,1, 0,0,1\n}\n"
        "Shape: \"Shape::Face.Smile\" {\n\tIndexes: 2\n\tVertices: 0,0,2\n\tNormals: 1,0,0\n}\n";
    readertest::KitSession session;
    const ReadBack read = ReadMeshText(session, shapes + kTriangles);
    // A refused shape does not refuse the mesh. ParseMesh returns true while the status holds the
    // error, so a caller that looks at the return value alone would miss it.
    EXPECT_TRUE(read.mAccepted);
    EXPECT_EQ(read.mStatus.GetCode(), FbxStatus::eInvalidParameter);
    EXPECT_STREQ(read.mStatus.GetErrorString(), "Invalid parameter while reading shape indices");
    ASSERT_EQ(read.mMesh->GetDeformerCount(FbxDeformer::eBlendShape), 1);
    auto* blendShape = static_cast<FbxBlendShape*>(read.mMesh->GetDeformer(0, FbxDeformer::eBlendShape));
    // The name "Face.Smile" is split at the dot: the first part names the blend shape, the second
    // the channel, and the shape itself keeps the whole name.
    EXPECT_STREQ(blendShape->GetName(), "Face");
    ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
    EXPECT_STREQ(blendShape->GetBlendShapeChannel(0)->GetName(), "Smile");
    const FbxShape* shape = blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
    ASSERT_NE(shape, nullptr);
    EXPECT_STREQ(shape->GetName(), "Face.Smile");
    EXPECT_EQ(shape->GetControlPointAt(2)[2], 2.0);
    // Point 1 is not named in the shape's indexes, so it keeps the height of the mesh's own point,
    // 0. Point 2 is named and moves by 2.
    EXPECT_EQ(shape->GetControlPointAt(1)[2], 0.0);
    EXPECT_EQ(shape->GetElementNormal(0), nullptr) << "FBX 5 shape normals are not applied";

    // Without "Shape" fields no blend shape is made.
    const ReadBack plain = ReadMeshText(session, kTriangles);
    // The same session reads the triangles again from a second file, which shows that the blend
    // shape came from the "Shape" fields and not from the mesh text.
    EXPECT_EQ(plain.mMesh->GetDeformerCount(), 0);
}

}  // namespace

// ------------------------------------------------------------ corpus files

namespace {

// A model of an older-layout file as the file states it: its mesh as read
// by the mesh reader, and its transform's default values and children.
struct Model5 {
    // The name without its "Model::" prefix. SceneOf finds parents, and the corpus tests find
    // meshes, by this name.
    std::string mName;
    // Stays null for a model that holds no mesh. Such a model is still kept, since its transform
    // may carry others below it.
    FbxMesh* mMesh = nullptr;
    bool mAccepted = false;
    // Rows are translation, rotation and scaling, columns X, Y and Z. The start values leave a
    // model in place, so a channel the file does not state has no effect.
    double mTRS[3][3] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
    // Names and not pointers, because a child may stand later in the file than its parent. SceneOf
    // links them once all nodes exist.
    std::vector<std::string> mChildren;
};

// "Model::Box01" gives "Box01". A name without "::" is kept up to its first null character, or
// whole if it has none.
std::string BareName(const std::string& pName) {
    const size_t colons = pName.find("::");
    if (colons != std::string::npos) return pName.substr(colons + 2);
    return pName.substr(0, pName.find('\0'));
}

// "Channel" "Transform" { "Channel" T|R|S { "Channel" X|Y|Z { "Default" } } }
void ReadStatedTransform(FbxFieldContainer& c, Model5& pModel) {
    // Walks three nested levels that are all called "Channel" and are told apart by their first
    // value. On each level the number of fields is taken first and the fields are then found by
    // position. A block entered is left again and a field found is closed, also when its name is
    // not wanted, so the next search starts on the right level.
    for (int i = 0, n = c.CountFieldOccurrences("Channel"); i < n; ++i) {
        if (!c.FindFieldOccurrence("Channel", i)) break;
        if (std::string(c.NextString()) == "Transform" && c.EnterBlock()) {
            for (int k = 0, m = c.CountFieldOccurrences("Channel"); k < m && c.FindFieldOccurrence("Channel", k); ++k) {
                const std::string part = c.NextString();
                // The channel's letter picks the row in mTRS, and -1 skips channels of other names
                // without entering them.
                const int which = part == "T" ? 0 : part == "R" ? 1 : part == "S" ? 2 : -1;
                if (which >= 0 && c.EnterBlock()) {
                    for (int a = 0, axes = c.CountFieldOccurrences("Channel"); a < axes && c.FindFieldOccurrence("Channel", a); ++a) {
                        const std::string axis = c.NextString();
                        if (axis.size() == 1 && axis[0] >= 'X' && axis[0] <= 'Z' && c.EnterBlock()) {
                            // The axis letter picks the column: channel "R", axis "Y" writes
                            // mTRS[1][1]. The value already held is passed as the fallback, so a
                            // missing "Default" changes nothing. That lets ReadModels run this
                            // twice on a model, the take replacing just what it states.
                            pModel.mTRS[which][axis[0] - 'X'] = c.ReadDoubleField("Default", pModel.mTRS[which][axis[0] - 'X']);
                            c.ExitBlock();
                        }
                        c.CloseField();
                    }
                    c.ExitBlock();
                }
                c.CloseField();
            }
            c.ExitBlock();
        }
        c.CloseField();
    }
}

// Collects the models in file order, with name, children, transform and, where there is one, the
// mesh. A second pass then lets the first take override the transforms. The meshes belong to the
// session's manager, so the result is good for as long as the session.
std::vector<Model5> ReadModels(readertest::KitSession& pSession, const fs::path& pPath, FbxStatus& pStatus) {
    std::vector<Model5> models;
    EXPECT_TRUE(geometry5::WithReader(pSession, pPath, pStatus, [&](GeometryReader& pReader, FbxFieldContainer& c) {
        // Both passes rely on models standing directly in the main section, which is how the older
        // layout has them. In the newer one they are inside "Objects". A failure here leaves the
        // callback and gives back an empty list.
        ASSERT_TRUE(c.IsOldLayout());
        for (int i = 0, n = c.CountFieldOccurrences("Model"); i < n && c.FindFieldOccurrence("Model", i); ++i) {
            Model5 model;
            model.mName = BareName(c.NextString());
            if (c.EnterBlock()) {
                if (c.FindField("Children")) {
                    for (int k = 0, count = c.GetValueCount(); k < count; ++k) model.mChildren.push_back(BareName(c.NextString()));
                    c.CloseField();
                }
                ReadStatedTransform(c, model);
                // Reading the children and the transform has moved the cursor on through the
                // block. ParseMesh is meant to see the block from its top, so it is rewound first.
                c.RewindBlock();
                // In these files a mesh model has "Vertices" and no "Type" field, whereas the
                // surface and patch blocks in this test's fixtures state a "Type". Models failing
                // this test keep a null mesh.
                if (c.CountFieldOccurrences("Type") == 0 && c.CountFieldOccurrences("Vertices") > 0) {
                    model.mMesh = FbxMesh::Create(pSession.Manager(), model.mName.c_str());
                    model.mAccepted = pReader.ParseMesh(*model.mMesh);
                }
                c.ExitBlock();
            }
            c.CloseField();
            models.push_back(model);
        }
        // Files that animate their models state the transforms in their
        // first take instead.
        c.RewindBlock();
        // FindField stops at the first "Take", so later takes play no part. The models inside it
        // are matched to the ones already read by bare name, and ReadStatedTransform overwrites
        // the values that the take states.
        if (c.FindField("Takes") && c.EnterBlock()) {
            if (c.FindField("Take") && c.EnterBlock()) {
                for (int i = 0, n = c.CountFieldOccurrences("Model"); i < n && c.FindFieldOccurrence("Model", i); ++i) {
                    const std::string name = BareName(c.NextString());
                    for (Model5& model : models)
                        if (model.mName == name && c.EnterBlock()) {
                            ReadStatedTransform(c, model);
                            c.ExitBlock();
                        }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.ExitBlock();
        }
    }));
    return models;
}

// A scene of the models: nodes with their stated transforms under their
// stated parents, the meshes on them.
FbxScene* SceneOf(readertest::KitSession& pSession, const std::vector<Model5>& pModels) {
    // The scene and its nodes are made through the session's manager, and the meshes are attached
    // as they are, not copied.
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    // Nodes are looked up by name, so the models' names have to differ: a second model of the same
    // name would replace the first one's entry.
    std::map<std::string, FbxNode*> nodes;
    for (const Model5& model : pModels) {
        FbxNode* node = FbxNode::Create(scene, model.mName.c_str());
        node->LclTranslation.Set(FbxDouble3(model.mTRS[0][0], model.mTRS[0][1], model.mTRS[0][2]));
        node->LclRotation.Set(FbxDouble3(model.mTRS[1][0], model.mTRS[1][1], model.mTRS[1][2]));
        node->LclScaling.Set(FbxDouble3(model.mTRS[2][0], model.mTRS[2][1], model.mTRS[2][2]));
        // A mesh that the reader refused is left off, and its node stays so that children below it
        // keep their placement.
        if (model.mMesh && model.mAccepted) node->SetNodeAttribute(model.mMesh);
        nodes[model.mName] = node;
    }
    for (const Model5& model : pModels) {
        // A model is a child if some model lists its name. The rest go under the root node, since
        // a node outside the tree would be missing from the scene's world polygons.
        bool child = false;
        for (const Model5& parent : pModels)
            for (const std::string& name : parent.mChildren) child = child || name == model.mName;
        if (!child) scene->GetRootNode()->AddChild(nodes[model.mName]);
        // A listed child that is not among the models is passed over. The count check comes first
        // because looking up an unknown name with [] would add an empty entry to the map.
        for (const std::string& name : model.mChildren)
            if (nodes.count(name)) nodes[model.mName]->AddChild(nodes[name]);
    }
    return scene;
}

// The .obj beside a corpus file, and what its first line says is not to
// be compared.
struct ObjBeside {
    stated::ObjFile mObj;
    // Both start as true, so an .obj whose first line says nothing is compared in full.
    bool mUVsComparable = true, mNormalsComparable = true;
};

ObjBeside ReadObjBeside(const std::string& pFile) {
    ObjBeside beside;
    // Cuts the file name at "_5", where the version begins: b_cube_normals_5000_binary.fbx is
    // compared with b_cube_normals.obj. A new corpus file has to follow this pattern to find its
    // .obj.
    const fs::path path = kCorpus / (pFile.substr(0, pFile.find("_5")) + ".obj");
    EXPECT_TRUE(stated::ReadObj(path, beside.mObj)) << path;
    // The file is opened a second time for its first line, which may hold the marks bad_uvs and
    // bad_normals. These are looked for in the text itself and are not part of what ReadObj gives
    // back.
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    beside.mUVsComparable = first.find("bad_uvs") == std::string::npos;
    beside.mNormalsComparable = first.find("bad_normals") == std::string::npos;
    return beside;
}

// Used by both tests that compare with an .obj: once with the scene built by SceneOf and once with
// the scene of a whole import.
const char* const kMeshFiles[] = {"b_cube_5000_binary.fbx", "b_cube_normals_5000_binary.fbx", "b_blob_5800_binary.fbx"};

}  // namespace

// Placed by their models' transforms, the meshes give the .obj's
// polygons, with its UVs and normals where the .obj holds comparable ones.
TEST(Fbx5GeometryCorpus, MeshesPlacedByTheirModelsGiveTheObjPolygons) {
    using namespace worldpolygons;
    for (const char* name : kMeshFiles) {
        SCOPED_TRACE(name);
        readertest::KitSession session;
        FbxStatus status;
        const std::vector<Model5> models = ReadModels(session, kCorpus / name, status);
        // Stricter than accepted meshes alone: a refused shape would set the status while
        // ParseMesh still returned true.
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
        for (const Model5& model : models)
            if (model.mMesh) { EXPECT_TRUE(model.mAccepted) << model.mName; }
        FbxScene* scene = SceneOf(session, models);
        const ObjBeside beside = ReadObjBeside(name);
        std::vector<Polygon> faces;
        // Turns the .obj's faces from indexes into positions, the form MatchPolygons takes. The
        // at() call throws on an index outside the positions instead of reading past them.
        for (const auto& face : beside.mObj.mFaces) {
            Polygon polygon;
            for (const int index : face) polygon.push_back(beside.mObj.mPositions.at(size_t(index)));
            faces.push_back(std::move(polygon));
        }
        // Guards the comparisons below, which would pass with nothing on either side.
        ASSERT_FALSE(faces.empty());
        const std::vector<Corners> world = WorldPolygons(scene);
        // Equal counts rule out extra polygons in the scene, and the match count after it rules
        // out missing ones. Neither check is enough by itself.
        EXPECT_EQ(world.size(), faces.size());
        const Matches matches = MatchPolygons(world, beside.mObj, faces);
        EXPECT_EQ(matches.mPolygons, int(faces.size()));
        if (beside.mUVsComparable) {
            // Asks that at least one UV was compared, because 0 matches out of 0 would satisfy the
            // next line.
            EXPECT_GT(matches.mUVsCompared, 0);
            EXPECT_EQ(matches.mUVs, matches.mUVsCompared);
        }
        if (beside.mNormalsComparable) {
            EXPECT_GT(matches.mNormalsCompared, 0);
            EXPECT_EQ(matches.mNormals, matches.mNormalsCompared);
        }
    }
}

namespace {

// The allowed difference grows with pB but does not shrink below 1e-6: against 1000 it is 0.001,
// against 0.01 it is still 0.000001. The floor keeps values near zero from failing over tiny
// rounding.
bool Near(double pA, double pB) { return std::fabs(pA - pB) <= 1e-6 * std::max(1.0, std::fabs(pB)); }

// The value a polygon corner gets from an element, under its mapping.
template <class E, class V>
bool CornerValue(const FbxMesh& pMesh, const E* pElement, int pPolygon, int pCorner, V& pValue) {
    // A missing element gives false and leaves pValue alone. The callers compare this result
    // between two meshes, so an element that both lack counts as equal.
    if (!pElement) return false;
    int entry = -1;
    // Works out which entry of the element belongs to the corner. By polygon vertex it is the
    // polygon's first corner position plus the corner: in a mesh of triangles, corner 2 of polygon
    // 1 is 3 + 2 = 5. A mapping outside these four gives false.
    switch (pElement->GetMappingMode()) {
        case FbxLayerElement::eByControlPoint: entry = pMesh.GetPolygonVertex(pPolygon, pCorner); break;
        case FbxLayerElement::eByPolygonVertex: entry = pMesh.GetPolygonVertexIndex(pPolygon) + pCorner; break;
        case FbxLayerElement::eByPolygon: entry = pPolygon; break;
        case FbxLayerElement::eAllSame: entry = 0; break;
        default: return false;
    }
    return pElement->GetMappedValue(entry, pValue);
}

// The material index of a polygon (-1: none).
int PolygonMaterial(const FbxMesh& pMesh, int pPolygon) {
    // Takes entry 0 for a mapping other than by polygon, which suits one material for the whole
    // mesh. It reads the index array alone, so an element that has no indexes gives -1, as does a
    // missing element.
    const FbxLayerElementMaterial* materials = pMesh.GetElementMaterial(0);
    if (!materials) return -1;
    const int entry = materials->GetMappingMode() == FbxLayerElement::eByPolygon ? pPolygon : 0;
    return materials->GetIndexArray().IsValidIndex(entry) ? materials->GetIndexArray().GetAt(entry) : -1;
}

}  // namespace

// The older-layout blob holds what the FBX 6 file of the same scene holds:
// points, polygons, and at every corner the same normal and UV, and on
// every polygon the same material.
TEST(Fbx5GeometryCorpus, BlobEqualsItsFbx6Twin) {
    readertest::KitSession session;
    FbxStatus status;
    const std::vector<Model5> models = ReadModels(session, kCorpus / "b_blob_5800_binary.fbx", status);
    const auto twins = meshes6::ReadMeshes(session, (kCorpus / "b_blob_6100_ascii.fbx").string(), status);
    // With no meshes from the FBX 6 file the loop would not run, so this stops the test early with
    // a clear cause.
    ASSERT_FALSE(twins.empty());
    int compared = 0;
    for (const meshes6::ReadMesh& twin : twins) {
        SCOPED_TRACE(twin.mName);
        // Models are paired by name, because the two files need not list them in the same order.
        const Model5* model = nullptr;
        for (const Model5& m : models)
            if (m.mName == twin.mName) model = &m;
        ASSERT_TRUE(model && model->mMesh);
        const FbxMesh& five = *model->mMesh;
        const FbxMesh& six = *twin.mMesh;
        // The FBX 6 file holds one point per polygon corner: corners are
        // compared by where they are.
        ASSERT_EQ(five.GetPolygonCount(), six.GetPolygonCount());
        // Polygons and their corners must come in the same order in both files, as they are
        // compared by position. Point indexes may differ, so they are turned into coordinates
        // first.
        for (int p = 0; p < six.GetPolygonCount(); ++p) {
            ASSERT_EQ(five.GetPolygonSize(p), six.GetPolygonSize(p));
            ASSERT_EQ(PolygonMaterial(five, p), PolygonMaterial(six, p)) << "polygon " << p;
            for (int k = 0; k < six.GetPolygonSize(p); ++k) {
                const FbxVector4 at5 = five.GetControlPointAt(five.GetPolygonVertex(p, k));
                const FbxVector4 at6 = six.GetControlPointAt(six.GetPolygonVertex(p, k));
                for (int a = 0; a < 3; ++a) ASSERT_TRUE(Near(at5[a], at6[a])) << "corner at polygon " << p;
                FbxVector4 n5, n6;
                // Compares whether both meshes have a normal here, not yet its value. The loop
                // after it compares the components within the tolerance of Near.
                ASSERT_EQ(CornerValue(five, five.GetElementNormal(0), p, k, n5), CornerValue(six, six.GetElementNormal(0), p, k, n6));
                for (int a = 0; a < 3; ++a) ASSERT_TRUE(Near(n5[a], n6[a])) << "normal at polygon " << p;
                FbxVector2 uv5, uv6;
                ASSERT_EQ(CornerValue(five, five.GetElementUV(0), p, k, uv5), CornerValue(six, six.GetElementUV(0), p, k, uv6));
                ASSERT_TRUE(Near(uv5[0], uv6[0]) && Near(uv5[1], uv6[1])) << "UV at polygon " << p;
            }
        }
        ++compared;
    }
    // The number of meshes in this scene. It catches an FBX 6 read that lost some of them, which
    // the loop cannot notice because it follows that list.
    EXPECT_EQ(compared, 17);
}

// ------------------------------------------------------------ round trips

namespace {

// The round trip tests run once per form. The text goes into the trace and into the file names, so
// the binary file and the text file of one test do not overwrite each other.
const std::pair<int, const char*> kFileModes[] = {{FbxWriterV5::eBinary, "binary"}, {FbxWriterV5::eASCII, "ascii"}};

// Two triangles over four points, with normals, UVs and colours by polygon
// vertex, the UVs and colours through indexes, and two polygon groups.
FbxMesh* LayeredMesh(FbxManager* pManager) {
    // The mesh has no node, so a caller that wants materials has to attach one, as
    // MeshLayersComeBack does.
    FbxMesh* mesh = FbxMesh::Create(pManager, "mesh");
    mesh->InitControlPoints(4);
    const double points[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}};
    for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(FbxVector4(points[i][0], points[i][1], points[i][2], 1), i);
    // start picks both the points and the polygon group. With 0 the points are 0,1,2 in group 0,
    // and with 2 they are (k + 2) % 4, that is 2,3,0, in group 2. The round trip test expects
    // group 2 on polygon 1 for this reason.
    for (const int start : {0, 2}) {
        mesh->BeginPolygon(-1, -1, start);
        for (const int k : {0, 1, 2}) mesh->AddPolygon(start == 0 ? k : (k + 2) % 4);
        mesh->EndPolygon();
    }
    FbxLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(FbxLayerElement::eByPolygonVertex);
    // The six normals alternate between (0,0,1) and (0,1,1). The second is not of unit length, so
    // the exact comparison after a round trip would also show a step that normalised them.
    for (int i = 0; i < 6; ++i) normals->GetDirectArray().Add(FbxVector4(0, i % 2, 1, 0));
    FbxLayerElementUV* uvs = mesh->CreateElementUV("uv");
    uvs->SetMappingMode(FbxLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    // Steps of a quarter give (0,1), (0.25,0.75), (0.5,0.5) and (0.75,0.25). These are exact in
    // binary, so they can be compared with == even after going through text.
    for (int i = 0; i < 4; ++i) uvs->GetDirectArray().Add(FbxVector2(i * 0.25, 1 - i * 0.25));
    // Corners 2 and 3 share UV 2, and corners 0 and 5 share UV 0. With six corners on four UVs, a
    // writer that mixed up indexes and values would be noticed.
    for (const int index : {0, 1, 2, 2, 3, 0}) uvs->GetIndexArray().Add(index);
    FbxLayerElementVertexColor* colors = mesh->CreateElementVertexColor();
    colors->SetMappingMode(FbxLayerElement::eByPolygonVertex);
    colors->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    colors->GetDirectArray().Add(FbxColor(1, 0, 0, 1));
    colors->GetDirectArray().Add(FbxColor(0, 0.5, 1, 0.25));
    for (const int index : {0, 1, 1, 0, 0, 1}) colors->GetIndexArray().Add(index);
    return mesh;
}

// Lists the values of an element in corner order, polygon after polygon, so that two meshes can be
// compared whatever their mapping or indexing. V does not appear in the parameters and cannot be
// deduced, so callers name the types. A corner without a value fails the test but still adds a
// default one, which keeps the positions aligned.
template <class E, class V>
std::vector<V> CornerValues(const FbxMesh& pMesh, const E* pElement) {
    std::vector<V> values;
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p)
        for (int k = 0; k < pMesh.GetPolygonSize(p); ++k) {
            V value{};
            EXPECT_TRUE(CornerValue(pMesh, pElement, p, k, value)) << "corner " << k << " of polygon " << p;
            values.push_back(value);
        }
    return values;
}

// Reads the geometry at the top of a written file's main section.
template <class G>
bool ReadBackGeometry(readertest::KitSession& pSession, const fs::path& pPath, G& pGeometry, FbxStatus& pStatus,
                      bool (FbxReaderV5::*pParse)(G&)) {
    // The parse function is passed as a member pointer, so one helper serves ParseMesh, ParseNurb
    // and ParsePatch. The result stays false if the file does not open.
    bool ok = false;
    EXPECT_TRUE(geometry5::WithReader(pSession, pPath, pStatus, [&](GeometryReader& pReader, FbxFieldContainer& c) {
        EXPECT_TRUE(c.IsOldLayout());
        ok = (pReader.*pParse)(pGeometry);
    }));
    return ok;
}

}  // namespace

TEST(Fbx5GeometryRoundTrip, MeshLayersComeBack) {
    for (const auto& [mode, form] : kFileModes) {
        SCOPED_TRACE(form);
        readertest::KitSession session;
        FbxMesh* mesh = LayeredMesh(session.Manager());
        // Two materials of the node, by polygon.
        FbxNode* node = FbxNode::Create(session.Manager(), "node");
        // The materials are added to the node and the element below holds just indexes, which
        // count into the node's list: 0 is "Red" and 1 is "Blue".
        node->SetNodeAttribute(mesh);
        node->AddMaterial(FbxSurfacePhong::Create(session.Manager(), "Red"));
        node->AddMaterial(FbxSurfacePhong::Create(session.Manager(), "Blue"));
        FbxLayerElementMaterial* materials = mesh->CreateElementMaterial();
        materials->SetMappingMode(FbxLayerElement::eByPolygon);
        materials->SetReferenceMode(FbxLayerElement::eIndexToDirect);
        // Polygon 0 takes material 1 and polygon 1 takes material 0. The reversed order makes a
        // writer that ignored the indexes fail, since the names are expected as "Blue", then
        // "Red".
        materials->GetIndexArray().Add(1);
        materials->GetIndexArray().Add(0);
        const fs::path path = readertest::TempDir() / (std::string("layered_") + form + ".fbx");
        ASSERT_TRUE(geometry5::WriteGeometryFile(session, path, mode, [&](FbxWriterV5& w) { w.EmitMesh(*mesh); }));
        FbxMesh* back = FbxMesh::Create(session.Manager(), "back");
        FbxStatus status;
        ASSERT_TRUE(ReadBackGeometry(session, path, *back, status, &FbxReaderV5::ParseMesh)) << status.GetErrorString();
        ASSERT_EQ(back->GetControlPointsCount(), 4);
        EXPECT_EQ(back->GetControlPointAt(3)[2], 1.0);
        ASSERT_EQ(worldpolygons::MeshPolygons(*back), worldpolygons::MeshPolygons(*mesh));
        EXPECT_EQ(back->GetPolygonGroup(1), 2);
        const FbxLayerElementMaterial* backMaterials = back->GetElementMaterial(0);
        ASSERT_NE(backMaterials, nullptr);
        EXPECT_EQ(backMaterials->GetMappingMode(), FbxLayerElement::eByPolygon);
        for (int p = 0; p < 2; ++p) {
            FbxSurfaceMaterial* material = nullptr;
            // The mesh read back is on no node, so the materials have to come from the element's
            // own direct array, filled by the reader.
            ASSERT_TRUE(backMaterials->GetMappedValue(p, material) && material);
            EXPECT_STREQ(material->GetName(), p == 0 ? "Blue" : "Red");
        }

        const auto normals = CornerValues<FbxLayerElementNormal, FbxVector4>(*back, back->GetElementNormal(0));
        const auto expectedNormals = CornerValues<FbxLayerElementNormal, FbxVector4>(*mesh, mesh->GetElementNormal(0));
        // The sizes are asserted before the loop because it indexes both lists with one counter.
        ASSERT_EQ(normals.size(), expectedNormals.size());
        for (size_t i = 0; i < normals.size(); ++i)
            for (int a = 0; a < 3; ++a) EXPECT_EQ(normals[i][a], expectedNormals[i][a]);
        const auto uvs = CornerValues<FbxLayerElementUV, FbxVector2>(*back, back->GetElementUV(0));
        const auto expectedUVs = CornerValues<FbxLayerElementUV, FbxVector2>(*mesh, mesh->GetElementUV(0));
        ASSERT_EQ(uvs.size(), expectedUVs.size());
        for (size_t i = 0; i < uvs.size(); ++i) EXPECT_TRUE(uvs[i][0] == expectedUVs[i][0] && uvs[i][1] == expectedUVs[i][1]);
        const FbxLayerElementVertexColor* colors = back->GetLayer(0)->GetVertexColors();
        ASSERT_NE(colors, nullptr);
        const auto backColors = CornerValues<FbxLayerElementVertexColor, FbxColor>(*back, colors);
        const auto expectedColors = CornerValues<FbxLayerElementVertexColor, FbxColor>(*mesh, mesh->GetLayer(0)->GetVertexColors());
        ASSERT_EQ(backColors.size(), expectedColors.size());
        for (size_t i = 0; i < backColors.size(); ++i) EXPECT_TRUE(backColors[i] == expectedColors[i]) << i;
    }
}

// Closed surfaces come back closed (the writer says version 101), patches
// with their types, flags and points.
TEST(Fbx5GeometryRoundTrip, ClosedNurbsAndPatchesComeBack) {
    for (const auto& [mode, form] : kFileModes) {
        SCOPED_TRACE(form);
        readertest::KitSession session;
        FbxNurbs* nurbs = FbxNurbs::Create(session.Manager(), "nurbs");
        nurbs->SetOrderUV(3, 2);
        // Three points in U by two in V gives the six points set below. U is closed and V open, so
        // a mix-up of the two directions shows in the form checks.
        nurbs->InitControlPoints(3, FbxNurbsGrid::eClosed, 2, FbxNurbsGrid::eOpen);
        // The weights alternate between 1 and 1.5, so the comparison of all four components would
        // catch a weight that was dropped or reset to 1.
        for (int i = 0; i < 6; ++i) nurbs->SetControlPointAt(FbxVector4(i, i % 3, i / 3, 1.0 + 0.5 * (i % 2)), i);
        for (int i = 0; i < nurbs->KnotCountU(); ++i) nurbs->KnotVectorU()[i] = i;
        // Integer division makes the V knots come in equal pairs, 0,0,1,1, while the U knots rise
        // by one. Repeated knots have to survive the trip as well.
        for (int i = 0; i < nurbs->KnotCountV(); ++i) nurbs->KnotVectorV()[i] = i / 2;
        const fs::path nurbPath = readertest::TempDir() / (std::string("nurb_") + form + ".fbx");
        ASSERT_TRUE(geometry5::WriteGeometryFile(session, nurbPath, mode, [&](FbxWriterV5& w) { w.EmitNurb(*nurbs); }));
        FbxNurbs* back = FbxNurbs::Create(session.Manager(), "back");
        FbxStatus status;
        EXPECT_TRUE(ReadBackGeometry(session, nurbPath, *back, status, &FbxReaderV5::ParseNurb)) << status.GetErrorString();
        EXPECT_EQ(back->GetNurbsUType(), FbxNurbsGrid::eClosed);
        EXPECT_EQ(back->GetNurbsVType(), FbxNurbsGrid::eOpen);
        EXPECT_EQ(back->GetUOrder(), 3);
        ASSERT_EQ(back->GetControlPointsCount(), 6);
        for (int i = 0; i < 6; ++i)
            for (int a = 0; a < 4; ++a) EXPECT_EQ(back->GetControlPointAt(i)[a], nurbs->GetControlPointAt(i)[a]);
        ASSERT_EQ(back->KnotCountU(), nurbs->KnotCountU());
        EXPECT_EQ(back->KnotVectorU()[back->KnotCountU() - 1], nurbs->KnotVectorU()[nurbs->KnotCountU() - 1]);

        FbxPatch* patch = FbxPatch::Create(session.Manager(), "patch");
        // Four by three points with a different type per direction, so swapped types or dimensions
        // do not go unnoticed.
        patch->InitControlPoints(4, FbxPatch::eBSpline, 3, FbxPatch::eCardinal);
        for (int i = 0; i < 12; ++i) patch->SetControlPointAt(FbxVector4(i, -i, 2 * i, 1), i);
        // Closed in U and not in V, capped at one end of U and not the other: the flags differ so
        // that one written in place of another is caught.
        patch->SetClosedUV(true, false);
        patch->SetCappedU(false, true);
        const fs::path patchPath = readertest::TempDir() / (std::string("patch_") + form + ".fbx");
        ASSERT_TRUE(geometry5::WriteGeometryFile(session, patchPath, mode, [&](FbxWriterV5& w) { w.EmitPatch(*patch); }));
        FbxPatch* patchBack = FbxPatch::Create(session.Manager(), "back");
        EXPECT_TRUE(ReadBackGeometry(session, patchPath, *patchBack, status, &FbxReaderV5::ParsePatch));
        EXPECT_EQ(patchBack->GetPatchUType(), FbxPatch::eBSpline);
        EXPECT_EQ(patchBack->GetPatchVType(), FbxPatch::eCardinal);
        EXPECT_TRUE(patchBack->GetClosedU());
        EXPECT_FALSE(patchBack->GetClosedV());
        EXPECT_TRUE(patchBack->GetCappedUTop());
        ASSERT_EQ(patchBack->GetControlPointsCount(), 12);
        // Point 11 was set to (11, -11, 22), so this checks the last point.
        EXPECT_EQ(patchBack->GetControlPointAt(11)[2], 22.0);
    }
}

// A mesh's shape comes back with its moved points; its normal offsets go
// out as zeros where the normals cannot be compared point by point.
TEST(Fbx5GeometryRoundTrip, ShapesComeBack) {
    for (const auto& [mode, form] : kFileModes) {
        SCOPED_TRACE(form);
        readertest::KitSession session;
        FbxMesh* mesh = LayeredMesh(session.Manager());
        FbxShape* shape = FbxShape::Create(session.Manager(), "Face.Smile");
        shape->InitControlPoints(4);
        // A target shape holds full positions, not offsets. Here it copies the mesh's points and
        // lifts point 2 by 3, from (2,2,0) to (2,2,3).
        for (int i = 0; i < 4; ++i) shape->SetControlPointAt(mesh->GetControlPointAt(i) + FbxVector4(0, 0, i == 2 ? 3 : 0, 0), i);
        FbxBlendShape* blendShape = FbxBlendShape::Create(session.Manager(), "Face");
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(session.Manager(), "Smile");
        // The chain runs from mesh to blend shape to channel to shape. The first two are named
        // "Face" and "Smile", the halves of the shape's name, because that one name is all the
        // reader has to rebuild them from.
        mesh->AddDeformer(blendShape);
        blendShape->AddBlendShapeChannel(channel);
        channel->AddTargetShape(shape);
        const fs::path path = readertest::TempDir() / (std::string("shape_") + form + ".fbx");
        ASSERT_TRUE(geometry5::WriteGeometryFile(session, path, mode, [&](FbxWriterV5& w) { w.EmitMesh(*mesh); }));

        // The written offsets, from the file's own records.
        FbxStatus status;
        std::vector<double> normalOffsets;
        // Looks at the records directly, since the reader does not apply shape normals and a read
        // mesh would not show them. If the file does not open the list stays empty, and the
        // comparison after it fails.
        geometry5::WithReader(session, path, status, [&](GeometryReader&, FbxFieldContainer& c) {
            ASSERT_TRUE(c.FindField("Shape"));
            EXPECT_STREQ(c.NextString(), "Face.Smile");
            ASSERT_TRUE(c.EnterBlock());
            // Point 2 is the one that moved, and its index comes first in the field: unmoved
            // points are not written ahead of it.
            EXPECT_EQ(c.ReadIntField("Indexes", -1), 2);
            ASSERT_TRUE(c.FindField("Normals"));
            for (int i = 0, n = c.GetValueCount(); i < n; ++i) normalOffsets.push_back(c.NextDouble());
            c.CloseField();
            c.ExitBlock();
            c.CloseField();
        });
        // Three zeros are one offset, for the single moved point. The mesh has its normals by
        // polygon vertex, so there is no normal per point to take a difference from.
        EXPECT_EQ(normalOffsets, (std::vector<double>{0, 0, 0}));

        FbxMesh* back = FbxMesh::Create(session.Manager(), "back");
        ASSERT_TRUE(ReadBackGeometry(session, path, *back, status, &FbxReaderV5::ParseMesh));
        ASSERT_EQ(back->GetDeformerCount(FbxDeformer::eBlendShape), 1);
        auto* backBlend = static_cast<FbxBlendShape*>(back->GetDeformer(0, FbxDeformer::eBlendShape));
        ASSERT_EQ(backBlend->GetBlendShapeChannelCount(), 1);
        EXPECT_STREQ(backBlend->GetName(), "Face");
        EXPECT_STREQ(backBlend->GetBlendShapeChannel(0)->GetName(), "Smile");
        const FbxShape* backShape = backBlend->GetBlendShapeChannel(0)->GetTargetShape(0);
        ASSERT_NE(backShape, nullptr);
        // All four points are compared as full positions, so the reader must have added the
        // written offset back to point 2 and copied the other three from the mesh.
        for (int i = 0; i < 4; ++i)
            for (int a = 0; a < 3; ++a) EXPECT_EQ(backShape->GetControlPointAt(i)[a], shape->GetControlPointAt(i)[a]);
    }
}

// ------------------------------------------------------ FBX 7 and the peer

namespace {

// Finds a line that starts with pName, a colon and a number, so "Faces" does not match a longer
// title that ends in that word. The leading line break means that the first line of the output is
// not searched. With no match the result is -1, which no real count equals.
int Statistic(const std::string& pInfo, const char* pName) {
    std::smatch match;
    const std::regex line(std::string("\n") + pName + ":\\s+([0-9]+)");
    return std::regex_search(pInfo, match, line) ? std::stoi(match[1]) : -1;
}

// Gives the first mesh on a node of that name, looking at all of the node's attributes and not
// just the first. Attributes of other kinds are passed over, and null means that no such mesh was
// found.
FbxMesh* MeshNamed(FbxScene* pScene, const std::string& pName) {
    for (int i = 0; i < pScene->GetNodeCount(); ++i)
        if (pScene->GetNode(i)->GetName() == pName)
            for (int a = 0; a < pScene->GetNode(i)->GetNodeAttributeCount(); ++a)
                if (auto* mesh = FbxCast<FbxMesh>(pScene->GetNode(i)->GetNodeAttributeByIndex(a))) return mesh;
    return nullptr;
}

}  // namespace

// Each corpus FBX 5 file's meshes, written as an FBX 7 file by our writer,
// read back the same through our FBX 7 reader and give the peer as many
// vertices (polygon corners) and faces.
TEST(Fbx5GeometryCorpus, MeshesWrittenAsFbx7ReadBackAndReachThePeer) {
    // Runs the tool once through the shell just to see that it is there. A missing tool fails the
    // test with a hint and does not skip it.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    for (const char* name : {"b_blob_5800_binary.fbx", "b_cube_5000_binary.fbx", "b_cube_anim_5800_ascii.fbx",
                             "b_cube_normals_5000_binary.fbx", "b_skin_5000_binary.fbx"}) {
        SCOPED_TRACE(name);
        readertest::KitSession session;
        FbxStatus status;
        const std::vector<Model5> models = ReadModels(session, kCorpus / name, status);
        FbxScene* scene = SceneOf(session, models);
        int faces = 0, corners = 0;
        for (const Model5& model : models) {
            if (!model.mMesh) continue;
            ASSERT_TRUE(model.mAccepted) << model.mName;
            // Deformers are the deformer area's: only the geometry goes out.
            while (model.mMesh->GetDeformerCount() > 0) model.mMesh->GetDeformer(0)->Destroy();
            // The totals run over all meshes of the file, because the peer reports one number for
            // the whole scene.
            faces += model.mMesh->GetPolygonCount();
            corners += model.mMesh->GetPolygonVertexCount();
        }
        // Makes sure the file yielded some geometry, so the comparisons below are not between
        // empty scenes.
        ASSERT_GT(faces, 0);

        const fs::path written = readertest::TempDir() / (std::string("fbx7_") + name);
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(written.string().c_str(), 0, session.Settings()));
        // The version is chosen after Initialize and before Export, which writes the file. It is
        // set explicitly so that the test does not depend on the exporter's default.
        ASSERT_TRUE(exporter->SetFileExportVersion("FBX201400"));
        ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(written, back).mImported);
        for (const Model5& model : models) {
            if (!model.mMesh) continue;
            SCOPED_TRACE(model.mName);
            const FbxMesh* read = MeshNamed(back, model.mName);
            ASSERT_NE(read, nullptr);
            // Points are compared exactly and in order, with no tolerance: the coordinates are
            // expected to pass through the FBX 7 file unchanged.
            ASSERT_EQ(read->GetControlPointsCount(), model.mMesh->GetControlPointsCount());
            for (int i = 0; i < read->GetControlPointsCount(); ++i)
                for (int a = 0; a < 3; ++a) ASSERT_EQ(read->GetControlPointAt(i)[a], model.mMesh->GetControlPointAt(i)[a]);
            EXPECT_EQ(worldpolygons::MeshPolygons(*read), worldpolygons::MeshPolygons(*model.mMesh));
            // Compares just whether the elements exist on both sides. Their values are not looked
            // at here.
            EXPECT_EQ(read->GetElementNormal(0) != nullptr, model.mMesh->GetElementNormal(0) != nullptr);
            EXPECT_EQ(read->GetElementUV(0) != nullptr, model.mMesh->GetElementUV(0) != nullptr);
        }

        // The -r option asks for a raw import without post-processing, which could join equal
        // vertices and change the count. The quotes keep a path with spaces in one piece.
        const std::string info = peertool::RunCommand("assimp info '" + written.string() + "' -r");
        EXPECT_EQ(Statistic(info, "Faces"), faces) << info;
        EXPECT_EQ(Statistic(info, "Vertices"), corners) << info;
    }
}

// A mesh with two texture layers: the first at mesh level, the second in
// one "GeometryLayer"; the model's texture list holds both layers'
// textures in layer order, and every id is a position in it.
TEST(Fbx5GeometryRoundTrip, SecondTextureLayerGoesToAGeometryLayer) {
    for (const auto& [mode, form] : kFileModes) {
        SCOPED_TRACE(form);
        readertest::KitSession session;
        FbxMesh* mesh = LayeredMesh(session.Manager());
        // LayeredMesh puts its elements on layer 0. This adds layer 1, which gets a texture
        // element and nothing else.
        mesh->CreateLayer();
        FbxFileTexture* textures[4];
        for (int t = 0; t < 4; ++t) textures[t] = FbxFileTexture::Create(session.Manager(), ("t" + std::to_string(t)).c_str());
        for (int l = 0; l < 2; ++l) {
            FbxLayerElementTexture* element = FbxLayerElementTexture::Create(mesh, "");
            element->SetMappingMode(FbxLayerElement::eByPolygon);
            element->SetReferenceMode(FbxLayerElement::eIndexToDirect);
            element->SetBlendMode(l + 1);
            // Layer 0 holds t0 and t1, layer 1 holds t2 and t3. Laid end to end they are the
            // model's list, so a layer's own index 1 becomes 1 for the first layer and 2 + 1 = 3
            // for the second.
            element->GetDirectArray().Add(textures[2 * l]);
            element->GetDirectArray().Add(textures[2 * l + 1]);
            element->GetIndexArray().Add(1);
            element->GetIndexArray().Add(l == 0 ? 0 : 5);  // 5 names none of the layer's textures
            mesh->GetLayer(l)->SetTextures(kDiffuse, element);
        }
        const fs::path path = readertest::TempDir() / (std::string("textures_") + form + ".fbx");
        ASSERT_TRUE(geometry5::WriteGeometryFile(session, path, mode, [&](FbxWriterV5& w) { w.EmitMesh(*mesh); }));

        FbxStatus status;
        geometry5::WithReader(session, path, status, [&](GeometryReader&, FbxFieldContainer& c) {
            EXPECT_EQ(c.ReadStringField("TextureMode", ""), std::string("ByPolygon"));
            ASSERT_TRUE(c.FindField("TextureId"));
            EXPECT_EQ(c.GetValueCount(), 2);
            // The first layer's indexes 1 and 0 go out as they are, because its textures open the
            // list.
            EXPECT_EQ(c.NextInt(), 1);
            EXPECT_EQ(c.NextInt(), 0);
            c.CloseField();
            EXPECT_EQ(c.CountFieldOccurrences("GeometryLayer"), 1);
            ASSERT_TRUE(c.FindField("GeometryLayer") && c.EnterBlock());
            // The second layer of the mesh is written as 0: "GeometryLayer" blocks are counted
            // from the layer after the one at mesh level. MeshBlockCases checks the way back.
            EXPECT_EQ(c.ReadIntField("LayerIndex", -1), 0);
            ASSERT_TRUE(c.FindField("LayerTextureInfo") && c.EnterBlock());
            EXPECT_EQ(c.ReadIntField("TextureBlendMode", -1), 2);
            EXPECT_EQ(c.ReadIntField("TextureMode", -1), 6);
            ASSERT_TRUE(c.FindField("TextureId"));
            EXPECT_EQ(c.NextInt(), 3) << "the second texture of the second layer is the list's fourth";
            EXPECT_EQ(c.NextInt(), 0);
            c.CloseField();
            // Layer 1 was given no UVs, and UVMode 0 says so. The UVs of the mesh are on layer 0.
            EXPECT_EQ(c.ReadIntField("UVMode", -1), 0);
            c.ExitBlock();
            c.CloseField();
            c.ExitBlock();
            c.CloseField();
        });

        // Read back, each polygon of each layer shows the texture it did.
        FbxMesh* back = FbxMesh::Create(session.Manager(), "back");
        ASSERT_TRUE(ReadBackGeometry(session, path, *back, status, &FbxReaderV5::ParseMesh));
        ASSERT_EQ(back->GetLayerCount(), 2);
        // The second layer's index that named none of its textures went out
        // as the list's first.
        const char* const shown[2][2] = {{"t1", "t0"}, {"t3", "t0"}};
        for (int l = 0; l < 2; ++l) {
            const FbxLayerElementTexture* element = back->GetLayer(l)->GetTextures(kDiffuse);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->GetMappingMode(), FbxLayerElement::eByPolygon);
            for (int p = 0; p < 2; ++p) {
                FbxTexture* texture = nullptr;
                // Asks for the texture itself and not the index, since the reader builds a new
                // direct array in order of first use and its indexes need not equal the ones
                // written.
                ASSERT_TRUE(element->GetMappedValue(p, texture) && texture) << "layer " << l << " polygon " << p;
                EXPECT_STREQ(texture->GetName(), shown[l][p]);
            }
        }
    }
}

// Read whole, the files' meshes sit on their nodes, placed as the .obj
// places them, each polygon with the material the FBX 6 file of the same
// scene gives it.
TEST(Fbx5GeometryCorpus, WholeReadsPlaceTheMeshesOnTheirNodes) {
    using namespace worldpolygons;
    for (const char* name : kMeshFiles) {
        SCOPED_TRACE(name);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        // Goes through the session's import, so the placing of nodes and meshes is the reader's
        // work and not that of SceneOf in this test.
        const auto result = session.Import(kCorpus / name, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        const ObjBeside beside = ReadObjBeside(name);
        std::vector<Polygon> faces;
        for (const auto& face : beside.mObj.mFaces) {
            Polygon polygon;
            for (const int index : face) polygon.push_back(beside.mObj.mPositions.at(size_t(index)));
            faces.push_back(std::move(polygon));
        }
        const std::vector<Corners> world = WorldPolygons(scene);
        EXPECT_EQ(world.size(), faces.size());
        // UVs and normals are left to the other .obj test. Here the question is whether each
        // polygon ends up where it should.
        EXPECT_EQ(MatchPolygons(world, beside.mObj, faces).mPolygons, int(faces.size()));
    }
    // The blob's box keeps its seven materials on its node, named as the
    // FBX 6 file names them, in the order its polygons use them.
    readertest::KitSession session;
    // Both scenes share one session and are kept side by side, so the box of one can be compared
    // with the box of the other.
    FbxScene* five = FbxScene::Create(session.Manager(), "");
    FbxScene* six = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(kCorpus / "b_blob_5800_binary.fbx", five).mImported);
    ASSERT_TRUE(session.Import(kCorpus / "b_blob_6100_ascii.fbx", six).mImported);
    const FbxMesh* box5 = MeshNamed(five, "Box01");
    const FbxMesh* box6 = MeshNamed(six, "Box01");
    ASSERT_TRUE(box5 && box6);
    const FbxNode* node5 = box5->GetNode();
    const FbxNode* node6 = box6->GetNode();
    ASSERT_EQ(node5->GetMaterialCount(), node6->GetMaterialCount());
    ASSERT_EQ(box5->GetPolygonCount(), box6->GetPolygonCount());
    for (int p = 0; p < box6->GetPolygonCount(); ++p) {
        // The index says where a material sits in its own node's list, so the two files are
        // compared by the name found there and not by the number.
        const int m5 = PolygonMaterial(*box5, p), m6 = PolygonMaterial(*box6, p);
        // Rules out -1, the answer for "no material", before the indexes are used on the nodes.
        ASSERT_TRUE(m5 >= 0 && m6 >= 0);
        ASSERT_STREQ(node5->GetMaterial(m5)->GetName(), node6->GetMaterial(m6)->GetName()) << "polygon " << p;
    }
}

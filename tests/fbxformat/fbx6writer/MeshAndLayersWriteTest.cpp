// Meshes, subdivisions and layer elements written by the FBX 6 writer's
// geometry emitters, in every file form and for the three targets, and read
// back by the FBX 6 reader: the same mesh, each written element on its own
// layer, left-out elements never standing for written ones, smoothing in
// the target's form, and the scene as it was before the write. Then the
// same elements written by the writer of every generation, whose records,
// read through the container alone, show what each generation writes in
// its own way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "Fbx6Meshes.h"
#include "ReaderTestSupport.h"
#include "StatedFbx.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryConversion.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSubDiv.h"
#include "kit/shading/FbxTexture.h"

namespace {

namespace fs = std::filesystem;

// Tests how meshes, subdivisions and layer elements are written, along two paths. The
// Fbx6MeshWrite tests let one engine call fill a "Geometry" object through WriteAndRead, import
// the file and compare the result with the source, mostly through ExpectSame. The
// LayerElementDialects test sends a whole scene through the exporter and reads the file back as
// bare LayerRecord trees, which ExpectDialect checks against a table of lists and the traits in a
// Generation row. Cube and LayeredCube supply the source for both, so their counts and their order
// of faces are built into many expected numbers.
struct Target {
    const char* mName;
    // What the test expects. The engine gets its setting from
    // FbxWriterV6Engine::WritesBooleanSmoothing instead, so a disagreement between the two shows
    // up as a failed smoothing check.
    bool mBooleanSmoothing;
};
// WriteAndRead compares with the second name to choose the newer property blocks, so a change of
// that text has to be made there as well. The corpus test takes the first target, which keeps
// smoothing groups.
constexpr Target kTargets[] = {{"FBX201000", false}, {"FBX200900v7", false}, {"FBX200611", true}};
constexpr readertest::FileForm kForms[] = {{true, false, 6100}, {false, false, 6100}, {true, true, 6100}};

// Encryption is asked for first, because the enciphered form has both flags set and would
// otherwise be called "binary".
std::string FormName(const readertest::FileForm& pForm) {
    return pForm.mEncrypted ? "enciphered" : pForm.mBinary ? "binary" : "ascii";
}

// A file whose "Objects" hold one "Geometry" object of the sub-type,
// whose fields pEmit writes through an engine for the target.
FbxScene* WriteAndRead(readertest::KitSession& pSession, const readertest::FileForm& pForm, const Target& pTarget,
                       const char* pSubType, const std::function<void(FbxWriterV6Engine&)>& pEmit) {
    // The name holds the form alone, so each target and each test writes over the file of the one
    // before. The import at the end of this function must be done before the next call.
    const fs::path path = readertest::TempDir() / ("geometry_" + FormName(pForm) + ".fbx");
    readertest::WriteFbx(path, pForm, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Geometry"});
        readertest::StartBlockField(c, "Objects");
        FbxStatus status;
        FbxWriterV6Engine::Settings settings;
        // The one target that makes the engine write the newer kind of property block.
        settings.mProperties70 = std::string(pTarget.mName) == "FBX200900v7";
        settings.mBooleanSmoothing = FbxWriterV6Engine::WritesBooleanSmoothing(pTarget.mName);
        FbxWriterV6Engine engine(c, status, settings);
        // The container wants this nesting: the field, its values, then the block that the
        // engine's fields go into. pEmit must leave the container at the same level, or the
        // closing calls would end the wrong block.
        c.StartField("Geometry");
        // The part after "::" is the name by which ReadMesh and the subdivision test find the
        // object after the import.
        c.PutString("Geometry::M");
        c.PutString(pSubType);
        c.StartBlock();
        pEmit(engine);
        c.FinishBlock();
        c.FinishField();
        readertest::EndBlockField(c);
        // The engine reports through this status, so it is checked once the block is closed and
        // before it goes out of scope.
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    });
    // The scene belongs to the session's manager, so callers may use it just as long as their
    // session lives. It is returned even after a failed import; callers have to check the object
    // they look up in it.
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(path, scene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    return scene;
}

// A unit cube: points 0-3 at the bottom, 4-7 at the top.
FbxMesh* Cube(FbxManager* pManager) {
    FbxMesh* mesh = FbxMesh::Create(pManager, "M");
    mesh->InitControlPoints(8);
    // The bits of the index are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z. Point 5,
    // binary 101, lies at (1, 0, 1).
    for (int i = 0; i < 8; ++i) mesh->SetControlPointAt(FbxVector4(i & 1, (i >> 1) & 1, i >> 2, 1), i);
    // The bottom, the top, then four sides, all winding outward. The top has to stay at index 1,
    // where LayeredCube gives it a smoothing group of its own, and the edge checks rely on every
    // face having four corners.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    for (const auto& face : faces) {
        mesh->BeginPolygon();
        for (const int index : face) mesh->AddPolygon(index);
        mesh->EndPolygon();
    }
    return mesh;
}

// Lists the point indices face by face, so two meshes compare equal when their faces run through
// the same points in the same order from the same first corner.
std::vector<std::vector<int>> Polygons(const FbxMesh& pMesh) {
    std::vector<std::vector<int>> polygons;
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
        polygons.emplace_back();
        for (int k = 0; k < pMesh.GetPolygonSize(p); ++k) polygons.back().push_back(pMesh.GetPolygonVertex(p, k));
    }
    return polygons;
}

// An entry is a position in the running list of polygon corners, not a pair of points. Equal
// arrays therefore mean equal edges just when the polygons are equal too, which the tests compare
// beside it.
std::vector<int> Edges(const FbxMesh& pMesh) {
    return std::vector<int>(pMesh.GetEdgeArray(), pMesh.GetEdgeArray() + pMesh.GetMeshEdgeCount());
}

// Gives null when the object is not a mesh, so callers assert on the result before using it.
FbxMesh* ReadMesh(FbxScene* pScene) { return FbxCast<FbxMesh>(fixture6::Member(pScene, "M")); }

// Runs the check for the nine pairs of form and target. A fatal assertion inside leaves the
// callback alone, so the remaining pairs still run, and the trace names the pair that failed.
template <class Check>
void ForEveryFormAndTarget(Check&& pCheck) {
    for (const auto& form : kForms)
        for (const Target& target : kTargets) {
            SCOPED_TRACE(FormName(form) + " " + target.mName);
            pCheck(form, target);
        }
}

TEST(Fbx6MeshWrite, MeshesWithSubdivisionSettingsEdgesAndPivotComeBack) {
    ForEveryFormAndTarget([](const readertest::FileForm& pForm, const Target& pTarget) {
        readertest::KitSession session;
        FbxMesh* mesh = Cube(session.Manager());
        mesh->AssignSmoothnessLevel(FbxMesh::eFine);
        mesh->AssignPreviewDivisionLevels(2);
        mesh->AssignRenderDivisionLevels(4);
        mesh->AssignDisplaySubdivisions(true);
        mesh->AssignBoundaryRule(FbxMesh::eCreaseEdge);
        mesh->AssignPreserveHardEdges(true);
        // Cube makes no edges, so they are built here to have some to compare after the import.
        FbxGeometryConversion::BuildMeshEdges(*mesh);
        FbxAMatrix pivot;
        // The engine has no pivot to hand on in the geometry read back, so it shows up in the
        // points: each x comes back greater by 1.
        pivot.SetT(FbxVector4(1, 0, 0));
        mesh->SetPivot(pivot);
        FbxScene* scene = WriteAndRead(session, pForm, pTarget, "Mesh", [&](FbxWriterV6Engine& e) { e.EmitMesh(*mesh); });
        const FbxMesh* read = ReadMesh(scene);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetControlPointsCount(), 8);
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(read->GetControlPointAt(i)[k], mesh->GetControlPointAt(i)[k] + (k == 0 ? 1.0 : 0.0));
        EXPECT_EQ(Polygons(*read), Polygons(*mesh));
        EXPECT_EQ(Edges(*read), Edges(*mesh));
        EXPECT_EQ(read->GetSmoothnessLevel(), FbxMesh::eFine);
        EXPECT_EQ(read->GetPreviewDivisionLevels(), 2);
        EXPECT_EQ(read->GetRenderDivisionLevels(), 4);
        EXPECT_TRUE(read->GetDisplaySubdivisions());
        EXPECT_EQ(read->GetBoundaryRule(), FbxMesh::eCreaseEdge);
        // Never set above, so it must not come back switched on along with the hard edges.
        EXPECT_FALSE(read->GetPreserveBorders());
        EXPECT_TRUE(read->GetPreserveHardEdges());
        // The scene keeps its points where they were.
        EXPECT_EQ(mesh->GetControlPointAt(1)[0], 1.0);
    });
}

TEST(Fbx6MeshWrite, SubdivisionsComeBackWithTheirLevels) {
    ForEveryFormAndTarget([](const readertest::FileForm& pForm, const Target& pTarget) {
        readertest::KitSession session;
        FbxSubDiv* subdiv = FbxSubDiv::Create(session.Manager(), "M");
        subdiv->InitLevels(3);
        // The current level differs from the number of levels, so that one written in place of the
        // other would show.
        subdiv->AssignCurrentLevel(2);
        subdiv->AssignDisplaySmoothness(FbxSubDiv::eMedium);
        FbxScene* scene =
            WriteAndRead(session, pForm, pTarget, "Subdiv", [&](FbxWriterV6Engine& e) { e.EmitSubdivFields(*subdiv); });
        const auto* read = FbxCast<FbxSubDiv>(fixture6::Member(scene, "M"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->LevelCount(), 3);
        EXPECT_EQ(read->CurrentLevel(), 2);
        EXPECT_EQ(read->DisplaySmoothness(), FbxSubDiv::eMedium);
    });
}

// Makes an element on the mesh with both modes set but its arrays empty, and puts it on no layer;
// the caller does both. Creases and user data do not come this way, since their Create takes
// further arguments.
template <class E>
E* Make(FbxMesh* pMesh, FbxLayerElement::EMappingMode pMapping, FbxLayerElement::EReferenceMode pReference,
        const char* pName = "") {
    E* element = E::Create(pMesh, pName);
    element->SetMappingMode(pMapping);
    element->SetReferenceMode(pReference);
    return element;
}

// Layer 0: normals, UVs, materials, smoothing, colours; layer 1 empty;
// layer 2: a second normal set and UV set, creases, holes, visibility, user
// data, polygon groups, binormals, tangents, textures with their bump UVs,
// and two elements the file cannot hold (colours by index, materials by
// direct reference).
struct LayeredCube {
    FbxScene* mScene;
    FbxNode* mNode;
    FbxMesh* mMesh;
    // Connected to the node in this order, so "second" is texture 1 of the node. The number the
    // file gives for the texture element rests on that.
    FbxFileTexture* mTextures[2];

    explicit LayeredCube(FbxManager* pManager) {
        mScene = FbxScene::Create(pManager, "source");
        mNode = FbxNode::Create(mScene, "cube");
        mScene->GetRootNode()->AddChild(mNode);
        mMesh = Cube(pManager);
        // The node is what makes the material and texture elements count: a mesh that no node
        // holds has them written in a general form, as a later test shows.
        mNode->SetNodeAttribute(mMesh);
        for (int i = 0; i < 2; ++i) {
            mTextures[i] = FbxFileTexture::Create(mScene, i ? "second" : "first");
            mNode->RootProperty.ConnectSrcObject(mTextures[i]);
        }
        // Nothing is put on the middle layer, to show that an empty layer is dropped and layer 2
        // of the source is read as layer 1.
        for (int i = 0; i < 3; ++i) mMesh->CreateLayer();
        FbxLayer& first = *mMesh->GetLayer(0);
        FbxLayer& third = *mMesh->GetLayer(2);

        auto* normals = Make<FbxLayerElementNormal>(mMesh, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect);
        // Two directions shared by 24 corners, six faces of four, so the direct and the index
        // array have clearly different lengths.
        for (const double z : {1.0, -1.0}) normals->GetDirectArray().Add(FbxVector4(0, 0, z, 0));
        for (int i = 0; i < 24; ++i) normals->GetIndexArray().Add(i % 2);
        first.SetNormals(normals);
        auto* uvs = Make<FbxLayerElementUV>(mMesh, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect, "map");
        for (int i = 0; i < 4; ++i) uvs->GetDirectArray().Add(FbxVector2(i & 1, i >> 1));
        for (int i = 0; i < 24; ++i) uvs->GetIndexArray().Add(i % 4);
        first.SetUVs(uvs);
        auto* materials = Make<FbxLayerElementMaterial>(mMesh, FbxLayerElement::eAllSame, FbxLayerElement::eIndexToDirect);
        // One index would do for a mapping that is the same for all. The two extra ones show that
        // the file keeps the first alone.
        for (int i = 0; i < 3; ++i) materials->GetIndexArray().Add(0);
        first.SetMaterials(materials);
        // The top shares no group with the sides.
        auto* smoothing = Make<FbxLayerElementSmoothing>(mMesh, FbxLayerElement::eByPolygon, FbxLayerElement::eDirect);
        // One group per face in the order of Cube, the 2 being the top. Groups 1 and 2 have no bit
        // in common, so the edges round the top are hard when groups are turned into hard and
        // smooth edges.
        for (const int group : {1, 2, 1, 1, 1, 1}) smoothing->GetDirectArray().Add(group);
        first.SetSmoothing(smoothing);
        auto* colors = Make<FbxLayerElementVertexColor>(mMesh, FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect);
        for (int i = 0; i < 8; ++i) colors->GetDirectArray().Add(FbxColor(i / 8.0, 0.5, 1, 0.25));
        first.SetVertexColors(colors);

        auto* normals2 = Make<FbxLayerElementNormal>(mMesh, FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect, "second");
        for (int i = 0; i < 8; ++i) normals2->GetDirectArray().Add(FbxVector4(i, 0, 1, 0));
        third.SetNormals(normals2);
        auto* binormals = Make<FbxLayerElementBinormal>(mMesh, FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect);
        auto* tangents = Make<FbxLayerElementTangent>(mMesh, FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect);
        for (int i = 0; i < 8; ++i) {
            binormals->GetDirectArray().Add(FbxVector4(0, 1, i, 0));
            tangents->GetDirectArray().Add(FbxVector4(1, 0, -i, 0));
        }
        third.SetBinormals(binormals);
        third.SetTangents(tangents);
        auto* uvs2 = Make<FbxLayerElementUV>(mMesh, FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect, "second");
        for (int i = 0; i < 8; ++i) uvs2->GetDirectArray().Add(FbxVector2(i, -i));
        third.SetUVs(uvs2);
        auto* bump = Make<FbxLayerElementUV>(mMesh, FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect, "bump");
        for (int i = 0; i < 8; ++i) bump->GetDirectArray().Add(FbxVector2(0.5, i));
        // The bump channel lets the layer hold this set beside the one above. The file counts bump
        // UVs apart from the plain ones, so this is number 0 of its kind while the set above is
        // number 1.
        third.SetUVs(bump, FbxLayerElement::eTextureBump);
        // The last argument chooses the kind: true for creases on points, false for creases on
        // edges.
        auto* vertexCrease = FbxLayerElementCrease::Create(mMesh, "", true);
        vertexCrease->SetMappingMode(FbxLayerElement::eByControlPoint);
        for (int i = 0; i < 8; ++i) vertexCrease->GetDirectArray().Add(i * 0.125);
        third.SetVertexCrease(vertexCrease);
        auto* edgeCrease = FbxLayerElementCrease::Create(mMesh, "", false);
        edgeCrease->SetMappingMode(FbxLayerElement::eByEdge);
        // The remainder is taken first, giving 0, 0.5, 1, 0, 0.5, 1 and so on over the twelve
        // edges. The mesh has no edges of its own at this point; the count is that of a cube.
        for (int i = 0; i < 12; ++i) edgeCrease->GetDirectArray().Add(i % 3 * 0.5);
        third.SetEdgeCrease(edgeCrease);
        auto* holes = Make<FbxLayerElementHole>(mMesh, FbxLayerElement::eByPolygon, FbxLayerElement::eDirect);
        // A hole at face 4 alone, so a shift of the values by one place would be noticed.
        for (int i = 0; i < 6; ++i) holes->GetDirectArray().Add(i == 4);
        third.SetHole(holes);
        auto* visibility = Make<FbxLayerElementVisibility>(mMesh, FbxLayerElement::eByEdge, FbxLayerElement::eDirect);
        for (int i = 0; i < 12; ++i) visibility->GetDirectArray().Add(i % 2 == 0);
        third.SetVisibility(visibility);
        auto* groups = Make<FbxLayerElementPolygonGroup>(mMesh, FbxLayerElement::eByPolygon, FbxLayerElement::eIndexToDirect);
        // Gives the groups 0, 0, 1, 1, 2, 2. They stand in the index array itself, and the direct
        // array stays empty.
        for (int i = 0; i < 6; ++i) groups->GetIndexArray().Add(i / 2);
        third.SetPolygonGroups(groups);
        FbxArray<FbxDataType> types;
        types.Add(FbxDoubleDT);
        types.Add(FbxBoolDT);
        FbxArray<const char*> names;
        names.Add("weight");
        names.Add("flag");
        // The two arrays run in step: "weight" holds doubles and "flag" holds bools. 5 is the id
        // expected after the import.
        auto* data = FbxLayerElementUserData::Create(mMesh, "", 5, types, names);
        data->SetMappingMode(FbxLayerElement::eByControlPoint);
        data->GetDirectArrayVoid(0)->SetCount(8);
        // Shorter than the first array on purpose, so that each array has to come back with its
        // own length.
        data->GetDirectArrayVoid(1)->SetCount(3);
        // The arrays are reached as untyped memory, so the cast has to match the type given at the
        // same place in the types array, and SetCount has to come before the values.
        for (int i = 0; i < 8; ++i) static_cast<double*>(data->GetDirectArrayVoid(0)->GetData())[i] = i * 1.5;
        static_cast<bool*>(data->GetDirectArrayVoid(1)->GetData())[1] = true;
        third.SetUserData(data);
        auto* textures = Make<FbxLayerElementTexture>(mMesh, FbxLayerElement::eAllSame, FbxLayerElement::eIndexToDirect);
        textures->GetDirectArray().Add(mTextures[1]);
        // Index 0 points into the element's own direct array, which holds the node's second
        // texture. The file counts the node's textures instead, so this comes back as 1.
        textures->GetIndexArray().Add(0);
        textures->SetBlendMode(FbxTexture::eHardLight);
        textures->SetAlpha(0.5);
        third.SetTextures(FbxLayerElement::eTextureDiffuse, textures);
        // Not in the file's forms: left out.
        auto* indexedColors = Make<FbxLayerElementVertexColor>(mMesh, FbxLayerElement::eByControlPoint, FbxLayerElement::eIndex);
        indexedColors->GetDirectArray().Add(FbxColor(1, 0, 0, 1));
        third.SetVertexColors(indexedColors);
        auto* directMaterials = Make<FbxLayerElementMaterial>(mMesh, FbxLayerElement::eAllSame, FbxLayerElement::eDirect);
        third.SetMaterials(directMaterials);
    }
};

// Compares modes, name and both arrays of two elements exactly, without a tolerance. The counts
// are asserted before the loops, so neither loop runs past the shorter array. A fatal failure
// leaves just this function, and the caller goes on with the next element.
template <class E>
void ExpectSame(const E* pRead, const E* pWritten, const char* pWhat) {
    SCOPED_TRACE(pWhat);
    ASSERT_NE(pRead, nullptr);
    ASSERT_NE(pWritten, nullptr);
    EXPECT_EQ(pRead->GetMappingMode(), pWritten->GetMappingMode());
    EXPECT_EQ(pRead->GetReferenceMode(), pWritten->GetReferenceMode());
    EXPECT_STREQ(pRead->GetName(), pWritten->GetName());
    ASSERT_EQ(pRead->GetDirectArray().GetCount(), pWritten->GetDirectArray().GetCount());
    for (int i = 0; i < pRead->GetDirectArray().GetCount(); ++i)
        EXPECT_TRUE(pRead->GetDirectArray().GetAt(i) == pWritten->GetDirectArray().GetAt(i)) << "value " << i;
    ASSERT_EQ(pRead->GetIndexArray().GetCount(), pWritten->GetIndexArray().GetCount());
    for (int i = 0; i < pRead->GetIndexArray().GetCount(); ++i)
        EXPECT_EQ(pRead->GetIndexArray().GetAt(i), pWritten->GetIndexArray().GetAt(i)) << "index " << i;
}

TEST(Fbx6MeshWrite, ElementsComeBackEachOnItsOwnLayer) {
    ForEveryFormAndTarget([](const readertest::FileForm& pForm, const Target& pTarget) {
        readertest::KitSession session;
        LayeredCube cube(session.Manager());
        FbxMesh* mesh = cube.mMesh;
        // Taken before the write: the checks at the end look at this same element to see that a
        // change to edge smoothing was not made in the source.
        const FbxLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
        FbxScene* scene = WriteAndRead(session, pForm, pTarget, "Mesh", [&](FbxWriterV6Engine& e) { e.EmitMesh(*mesh); });
        const FbxMesh* read = ReadMesh(scene);
        ASSERT_NE(read, nullptr);
        // The empty layer is gone; the others keep their order.
        ASSERT_EQ(read->GetLayerCount(), 2);
        const FbxLayer& first = *read->GetLayer(0);
        const FbxLayer& second = *read->GetLayer(1);
        const FbxLayer& written0 = *mesh->GetLayer(0);
        // Layer 2 of the source is compared with layer 1 of the mesh read, because the empty layer
        // between them is not written.
        const FbxLayer& written2 = *mesh->GetLayer(2);
        ExpectSame(first.GetNormals(), written0.GetNormals(), "normals");
        ExpectSame(first.GetUVs(), written0.GetUVs(), "UVs");
        // Materials the same for all keep their first index only.
        const FbxLayerElementMaterial* materials = first.GetMaterials();
        ASSERT_NE(materials, nullptr);
        EXPECT_EQ(materials->GetMappingMode(), FbxLayerElement::eAllSame);
        EXPECT_EQ(materials->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
        // Three indices went in and one comes back, which is why ExpectSame is not used here.
        ASSERT_EQ(materials->GetIndexArray().GetCount(), 1);
        EXPECT_EQ(materials->GetIndexArray().GetAt(0), 0);
        ExpectSame(first.GetVertexColors(), written0.GetVertexColors(), "colours");
        ExpectSame(second.GetNormals(), written2.GetNormals(), "second normals");
        ExpectSame(second.GetBinormals(), written2.GetBinormals(), "binormals");
        ExpectSame(second.GetTangents(), written2.GetTangents(), "tangents");
        ExpectSame(second.GetUVs(), written2.GetUVs(), "second UVs");
        ExpectSame(second.GetUVs(FbxLayerElement::eTextureBump), written2.GetUVs(FbxLayerElement::eTextureBump), "bump UVs");
        ExpectSame(second.GetVertexCrease(), written2.GetVertexCrease(), "vertex creases");
        ExpectSame(second.GetHole(), written2.GetHole(), "holes");
        ExpectSame(second.GetVisibility(), written2.GetVisibility(), "visibility");
        ExpectSame(second.GetPolygonGroups(), written2.GetPolygonGroups(), "polygon groups");
        // Edge creases come back whatever smoothing the target takes.
        ASSERT_NE(second.GetEdgeCrease(), nullptr);
        EXPECT_EQ(second.GetEdgeCrease()->GetDirectArray().GetCount(), 12);
        // Edge 2 was given 2 % 3 * 0.5, which is 1.
        EXPECT_EQ(second.GetEdgeCrease()->GetDirectArray().GetAt(2), 1.0);

        // Left out, and standing for nothing written.
        EXPECT_EQ(second.GetVertexColors(), nullptr);
        EXPECT_EQ(second.GetMaterials(), nullptr);

        // Texture indices count the node's textures.
        const FbxLayerElementTexture* textures = second.GetTextures(FbxLayerElement::eTextureDiffuse);
        ASSERT_NE(textures, nullptr);
        EXPECT_EQ(textures->GetBlendMode(), FbxTexture::eHardLight);
        EXPECT_EQ(textures->GetAlpha(), 0.5);
        ASSERT_EQ(textures->GetIndexArray().GetCount(), 1);
        // The source says 0, counted in the element's own array; the file says 1, the place of
        // "second" among the node's textures.
        EXPECT_EQ(textures->GetIndexArray().GetAt(0), 1);

        auto* data = const_cast<FbxLayerElementUserData*>(second.GetUserData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetId(), 5);
        EXPECT_STREQ(data->GetDataName(0), "weight");
        EXPECT_EQ(data->GetDataType(1).ToEnum(), eFbxBool);
        ASSERT_EQ(data->GetDirectArrayVoid(0)->GetCount(), 8);
        ASSERT_EQ(data->GetDirectArrayVoid(1)->GetCount(), 3);
        // The last of the eight weights, 7 * 1.5.
        EXPECT_EQ(static_cast<const double*>(data->GetDirectArrayVoid(0)->GetData())[7], 10.5);
        EXPECT_TRUE(static_cast<const bool*>(data->GetDirectArrayVoid(1)->GetData())[1]);

        const FbxLayerElementSmoothing* readSmoothing = first.GetSmoothing();
        ASSERT_NE(readSmoothing, nullptr);
        if (!pTarget.mBooleanSmoothing) {
            ExpectSame(readSmoothing, smoothing, "smoothing");
        } else {
            // By edge: the top's four edges hard, the others smooth, along
            // the edges written with the mesh.
            EXPECT_EQ(readSmoothing->GetMappingMode(), FbxLayerElement::eByEdge);
            // The source mesh has no edges, as checked at the end, so these twelve were made for
            // the file, which needs them to hang the values on.
            ASSERT_EQ(read->GetMeshEdgeCount(), 12);
            ASSERT_EQ(readSmoothing->GetDirectArray().GetCount(), 12);
            int hard = 0;
            for (int e = 0; e < 12; ++e) {
                // An edge is given by the polygon corner it starts at. With four corners to a
                // face, position 7 is corner 3 of face 1, which is point 6; the next corner wraps
                // round to 0, point 4, so the edge runs 6-4.
                const int position = read->GetEdgeAt(e);
                const int polygon = position / 4;
                const int from = read->GetPolygonVertex(polygon, position % 4);
                const int to = read->GetPolygonVertex(polygon, (position % 4 + 1) % 4);
                // Points 4 to 7 are the top, so an edge with both ends there borders it. This
                // holds whether the edge was recorded from the top face or from the side.
                const bool top = from >= 4 && to >= 4;
                // 0 means hard and 1 smooth. The top's group 2 shares nothing with the sides'
                // group 1, while the bottom and the sides are all in group 1.
                EXPECT_EQ(readSmoothing->GetDirectArray().GetAt(e), top ? 0 : 1) << from << "-" << to;
                hard += top;
            }
            // Without the count, a top edge missing from the list could go unnoticed.
            EXPECT_EQ(hard, 4);
        }
        // The scene's mesh is as it was.
        EXPECT_EQ(mesh->GetMeshEdgeCount(), 0);
        EXPECT_EQ(mesh->GetLayerCount(), 3);
        // The element must still hold one group per face; a writer that turned it into edge values
        // in place would leave twelve values by edge.
        EXPECT_EQ(smoothing->GetMappingMode(), FbxLayerElement::eByPolygon);
        EXPECT_EQ(smoothing->GetDirectArray().GetCount(), 6);
        EXPECT_EQ(smoothing->GetDirectArray().GetAt(1), 2);
    });
}

// Materials and textures of a geometry no node holds, and left-out ones
// when none of their kind is written, come back as one element for the
// whole geometry.
TEST(Fbx6MeshWrite, LeftOutMaterialsAndTexturesStandForTheWholeGeometry) {
    ForEveryFormAndTarget([](const readertest::FileForm& pForm, const Target& pTarget) {
        readertest::KitSession session;
        // The mesh is not given to a node, so there are no node materials or textures that an
        // index could count.
        FbxMesh* mesh = Cube(session.Manager());
        mesh->CreateLayer();
        auto* materials = Make<FbxLayerElementMaterial>(mesh, FbxLayerElement::eByPolygon, FbxLayerElement::eIndexToDirect);
        for (int i = 0; i < 6; ++i) materials->GetIndexArray().Add(i % 2);
        mesh->GetLayer(0)->SetMaterials(materials);
        auto* textures = Make<FbxLayerElementTexture>(mesh, FbxLayerElement::eAllSame, FbxLayerElement::eIndexToDirect);
        textures->GetIndexArray().Add(0);
        mesh->GetLayer(0)->SetTextures(FbxLayerElement::eTextureSpecular, textures);
        FbxScene* scene = WriteAndRead(session, pForm, pTarget, "Mesh", [&](FbxWriterV6Engine& e) { e.EmitMesh(*mesh); });
        const FbxMesh* read = ReadMesh(scene);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetLayerCount(), 1);
        const FbxLayerElementMaterial* readMaterials = read->GetLayer(0)->GetMaterials();
        ASSERT_NE(readMaterials, nullptr);
        EXPECT_EQ(readMaterials->GetMappingMode(), FbxLayerElement::eAllSame);
        // The six indices by polygon are gone, since they would point at nothing; what is left
        // says that the whole geometry is treated alike.
        EXPECT_EQ(readMaterials->GetIndexArray().GetCount(), 0);
        const FbxLayerElementTexture* readTextures = read->GetLayer(0)->GetTextures(FbxLayerElement::eTextureSpecular);
        ASSERT_NE(readTextures, nullptr);
        EXPECT_EQ(readTextures->GetMappingMode(), FbxLayerElement::eAllSame);
        // Even an element that was already the same for all loses its index.
        EXPECT_EQ(readTextures->GetIndexArray().GetCount(), 0);
    });
}

// Meshes of corpus files with many layers and element kinds, read and
// written again: every element of every layer comes back as it was read.
TEST(Fbx6MeshWrite, CorpusMeshesComeBackWithTheirElements) {
    const char* const files[] = {"a_color_sets_6100_binary.fbx", "a_texture_layers_6100_ascii.fbx",
                                 "b_edge_visibility_6100_ascii.fbx", "a_vertex_crease_6100_binary.fbx",
                                 "a_polygon_hole_6100_binary.fbx", "d_uv_sets_6100_ascii.fbx"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        readertest::KitSession session;
        FbxStatus status;
        // The meshes belong to the session, so a fresh one per file also clears away the last
        // file's objects.
        const auto meshes = meshes6::ReadMeshes(session, (fs::path(VANTREL_CORPUS_DIR) / file).string(), status);
        ASSERT_FALSE(meshes.empty());
        FbxMesh* mesh = meshes[0].mMesh;
        // One form and one target are enough here, and the target has to keep smoothing groups:
        // with edge smoothing, groups by polygon would not come back as they were read.
        FbxScene* scene = WriteAndRead(session, kForms[0], kTargets[0], "Mesh", [&](FbxWriterV6Engine& e) { e.EmitMesh(*mesh); });
        const FbxMesh* read = ReadMesh(scene);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Polygons(*read), Polygons(*mesh));
        EXPECT_EQ(Edges(*read), Edges(*mesh));
        ASSERT_EQ(read->GetLayerCount(), mesh->GetLayerCount());
        for (int i = 0; i < mesh->GetLayerCount(); ++i) {
            SCOPED_TRACE("layer " + std::to_string(i));
            const FbxLayer& a = *read->GetLayer(i);
            const FbxLayer& b = *mesh->GetLayer(i);
            // A kind that neither mesh has is passed over. When just one of them has it,
            // ExpectSame fails on the null pointer, so lost and added elements are both caught.
            auto same = [](const auto* pRead, const auto* pWritten, const char* pWhat) {
                if (pRead || pWritten) ExpectSame(pRead, pWritten, pWhat);
            };
            same(a.GetNormals(), b.GetNormals(), "normals");
            same(a.GetBinormals(), b.GetBinormals(), "binormals");
            same(a.GetTangents(), b.GetTangents(), "tangents");
            same(a.GetVertexColors(), b.GetVertexColors(), "colours");
            same(a.GetSmoothing(), b.GetSmoothing(), "smoothing");
            same(a.GetVertexCrease(), b.GetVertexCrease(), "vertex creases");
            same(a.GetEdgeCrease(), b.GetEdgeCrease(), "edge creases");
            same(a.GetHole(), b.GetHole(), "holes");
            same(a.GetVisibility(), b.GetVisibility(), "visibility");
            // UV sets hang on texture channels, so each channel is asked in turn, not just the
            // diffuse one.
            for (int channel = FbxLayerElement::sTypeTextureStartIndex; channel <= FbxLayerElement::sTypeTextureEndIndex;
                 ++channel)
                same(a.GetUVs(channel), b.GetUVs(channel), "UVs");
        }
    }
}

// ---- the layer element records of every generation

// A record as the container gives it: the letter of its first value's type
// and how many values it holds (elements of its arrays counted), its text
// values, and the records of its block.
struct LayerRecord {
    std::string mName;
    // Upper case for single values and lower case for arrays, so the letter alone tells how a list
    // was written; 0 when the record has no values.
    char mForm = 0;
    int mCount = 0;
    std::vector<std::string> mTexts;
    std::vector<LayerRecord> mChildren;

    // The second argument chooses among blocks of one name by their first value, which for element
    // blocks is their number: ("LayerElementNormal", "1") finds the second set of normals. The
    // pointer leads into this record's own children and is good just as long as they stay
    // unchanged.
    const LayerRecord* Child(const std::string& pName, const char* pFirstText = nullptr) const {
        for (const LayerRecord& child : mChildren)
            if (child.mName == pName && (!pFirstText || (!child.mTexts.empty() && child.mTexts[0] == pFirstText)))
                return &child;
        return nullptr;
    }
    // The first record at any depth that holds a child of that name.
    const LayerRecord* Holder(const std::string& pName) const {
        // Depth first, and the result is the record around the name, not the named one. This finds
        // the geometry without knowing which kind of object it lies in.
        if (Child(pName)) return this;
        for (const LayerRecord& child : mChildren)
            if (const LayerRecord* found = child.Holder(pName)) return found;
        return nullptr;
    }
};

// Takes the values of the open field one after another. Each call has to match the type just
// peeked, as that is what moves the loop on. A list of 24 single integers and one array of 24 both
// give a count of 24; the letter, 'I' or 'i', is what differs. Single numbers are also kept as
// text so that versions and element numbers can be compared as strings, while array contents are
// just counted.
void ReadValues(FbxFieldContainer& c, LayerRecord& pRecord) {
    while (c.GetRemainingValueCount() > 0) {
        const char type = c.PeekValueType();
        if (!pRecord.mForm) pRecord.mForm = type;
        int count = 1;
        switch (type) {
            case 'd': c.NextDoubleArray(&count); break;
            case 'f': c.NextFloatArray(&count); break;
            case 'i': c.NextIntArray(&count); break;
            case 'l': c.NextLongArray(&count); break;
            case 'b': c.NextBoolArray(&count); break;
            case 'I': pRecord.mTexts.push_back(std::to_string(c.NextInt())); break;
            case 'L': pRecord.mTexts.push_back(std::to_string(c.NextLong())); break;
            case 'D': pRecord.mTexts.push_back(std::to_string(c.NextDouble())); break;
            default: pRecord.mTexts.push_back(c.NextString()); break;
        }
        pRecord.mCount += count;
    }
}

// Reads the fields with the given names and, through itself, what lies in their blocks. The inner
// loop takes every field of a name before the next name comes up, so children stand grouped by
// name, in file order within a name. The names must not repeat. An entered block has to be left
// before the field is closed, or the search would go on at the wrong level; the depth limit bounds
// the recursion.
void ReadRecords(FbxFieldContainer& c, LayerRecord& pParent, const std::vector<std::string>& pNames, int pDepth) {
    for (const std::string& name : pNames) {
        while (c.FindField(name.c_str())) {
            LayerRecord record;
            record.mName = name;
            ReadValues(c, record);
            if (pDepth < 32 && c.FieldHasBlock() && c.EnterBlock()) {
                std::vector<std::string> names;
                // Collects each name once, in the order of first appearance. A name listed twice
                // would be searched for again after its fields had been taken.
                for (int i = 0; i < c.GetFieldCount(); ++i)
                    if (std::find(names.begin(), names.end(), c.GetFieldName(i)) == names.end())
                        names.push_back(c.GetFieldName(i));
                ReadRecords(c, record, names, pDepth + 1);
                c.ExitBlock();
            }
            c.CloseField();
            pParent.mChildren.push_back(std::move(record));
        }
    }
}

struct Generation {
    const char* mName;
    int mFormat;  // exporter entry: 0 FBX binary, 3 FBX 6 binary
    const char* mVersion;
    bool mArrays;              // lists as arrays (else one value each)
    bool mW;                   // vectors with their "W" values, "Version" 102
    bool mBooleanSmoothing;    // hard or smooth per edge, "Version" 101
    bool mNearestForm;         // elements the file cannot hold written in the nearest form (else left out)
    bool mTextureBlocks;       // texture elements in blocks of their own
};
// Neighbouring rows differ in few traits: 7.3 lacks the "W" values of 7.4, and the 2006 target
// differs from plain 6.1 in its smoothing. A failure in one row alone thus points to the trait
// behind it.
constexpr Generation kGenerations[] = {
    {"FBX 7.4", 0, "FBX201400", true, true, false, true, false},
    {"FBX 7.3", 0, "FBX201300", true, false, false, true, false},
    {"FBX 6.1", 3, "FBX201000", false, false, false, false, true},
    {"FBX 6.1 for 2006", 3, "FBX200611", false, false, true, false, true},
};

// The steps run in this order and stop at the first that fails: the version can be set just after
// Initialize has chosen the format. The exporter is destroyed on success and on failure alike.
bool WriteGeneration(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath,
                     const Generation& pGeneration) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    const bool ok = exporter->Initialize(pPath.string().c_str(), pGeneration.mFormat, pSession.Settings()) &&
                    exporter->SetFileExportVersion(pGeneration.mVersion) && exporter->Export(pScene);
    exporter->Destroy();
    return ok;
}

// Reads the "Objects" of the file into a nameless top record. FBX 7 files are opened by a helper
// that hands over the container, FBX 6 files directly. When the file does not open, the record
// stays empty and the caller's search for a geometry finds nothing.
LayerRecord ReadGeneration(const fs::path& pPath, const Generation& pGeneration) {
    LayerRecord top;
    if (pGeneration.mFormat == 0) {
        stated::WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
            ReadRecords(c, top, {"Objects"}, 0);
        });
        return top;
    }
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    if (!c.OpenFile(pPath.string().c_str())) return top;
    ReadRecords(c, top, {"Objects"}, 0);
    c.CloseFile();
    return top;
}

// One list of an element block: its form in array files and in the
// others, and how many values it holds.
struct ListRow {
    const char* mBlock;
    // Counts the blocks of one kind, not the layers: the normals of the source's third layer are
    // number 1, because the second layer has none.
    const char* mNumber;
    const char* mField;
    char mArrayForm;
    char mValueForm;
    int mCount;
};
// The counts follow from LayeredCube and count components: 2 normals of 3 give 6, 8 vectors of 3
// give 24, 8 colours of 4 give 32, 4 UVs of 2 give 8. Index lists have one value for each of the
// 24 corners, edge lists 12, face lists 6. The single material index is what remains of three. A
// change to the cube has to be carried over here.
constexpr ListRow kLists[] = {
    {"LayerElementNormal", "0", "Normals", 'd', 'D', 6},
    {"LayerElementNormal", "0", "NormalsIndex", 'i', 'I', 24},
    {"LayerElementNormal", "1", "Normals", 'd', 'D', 24},
    {"LayerElementBinormal", "0", "Binormals", 'd', 'D', 24},
    {"LayerElementTangent", "0", "Tangents", 'd', 'D', 24},
    {"LayerElementPolygonGroup", "0", "PolygonGroup", 'i', 'I', 6},
    {"LayerElementColor", "0", "Colors", 'd', 'D', 32},
    {"LayerElementUV", "0", "UV", 'd', 'D', 8},
    {"LayerElementUV", "0", "UVIndex", 'i', 'I', 24},
    {"LayerElementUV", "1", "UV", 'd', 'D', 16},
    {"LayerElementVisibility", "0", "Visibility", 'b', 'I', 12},
    {"LayerElementEdgeCrease", "0", "EdgeCrease", 'd', 'D', 12},
    {"LayerElementVertexCrease", "0", "VertexCrease", 'd', 'D', 8},
    {"LayerElementHole", "0", "Hole", 'b', 'I', 6},
    {"LayerElementMaterial", "0", "Materials", 'i', 'I', 1},
};

// The "Version" of each kind's block.
int ExpectedVersion(const std::string& pBlock, const Generation& pGeneration) {
    // The "W" values are what raises these three kinds to 102, so just the 7.4 row expects it.
    if (pBlock == "LayerElementNormal" || pBlock == "LayerElementBinormal" || pBlock == "LayerElementTangent")
        return pGeneration.mW ? 102 : 101;
    if (pBlock == "LayerElementSmoothing") return pGeneration.mBooleanSmoothing ? 101 : 102;
    if (pBlock == "LayerElementEdgeCrease" || pBlock == "LayerElementVertexCrease" || pBlock == "LayerElementHole")
        return 100;
    return 101;
}

// Gives a marker in place of a missing block, field or value, so the comparison fails with a
// readable message and the caller need not test for null.
std::string Text(const LayerRecord* pBlock, const char* pField) {
    const LayerRecord* field = pBlock ? pBlock->Child(pField) : nullptr;
    return field && !field->mTexts.empty() ? field->mTexts[0] : std::string("(none)");
}

// The entries of a "Layer" block as "Type TypedIndex" lines.
std::vector<std::string> Entries(const LayerRecord& pLayer) {
    // An entry naming the second set of normals becomes "LayerElementNormal 1". All these records
    // have one name, so they keep the order they have in the file.
    std::vector<std::string> entries;
    for (const LayerRecord& entry : pLayer.mChildren)
        if (entry.mName == "LayerElement") entries.push_back(Text(&entry, "Type") + " " + Text(&entry, "TypedIndex"));
    return entries;
}

void ExpectDialect(const LayerRecord& pGeometry, const Generation& pGeneration) {
    for (const ListRow& row : kLists) {
        SCOPED_TRACE(std::string(row.mBlock) + " " + row.mNumber + " " + row.mField);
        const LayerRecord* block = pGeometry.Child(row.mBlock, row.mNumber);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Text(block, "Version"), std::to_string(ExpectedVersion(row.mBlock, pGeneration)));
        const LayerRecord* list = block->Child(row.mField);
        ASSERT_NE(list, nullptr);
        // The letter changes with the generation while the count below stays the same: arrays and
        // single values hold equally many numbers.
        EXPECT_EQ(list->mForm, pGeneration.mArrays ? row.mArrayForm : row.mValueForm);
        EXPECT_EQ(list->mCount, row.mCount);
    }
    // The "W" of each vector beside it.
    const LayerRecord* normals = pGeometry.Child("LayerElementNormal", "0");
    ASSERT_NE(normals, nullptr);
    const LayerRecord* w = normals->Child("NormalsW");
    EXPECT_EQ(w != nullptr, pGeneration.mW);
    if (w) {
        // One "W" for each of the two directions, beside the six numbers of the vectors
        // themselves.
        EXPECT_EQ(w->mCount, 2);
    }
    // Smoothing groups by polygon, or hard and smooth by edge.
    const LayerRecord* smoothing = pGeometry.Child("LayerElementSmoothing", "0");
    ASSERT_NE(smoothing, nullptr);
    EXPECT_EQ(Text(smoothing, "Version"), pGeneration.mBooleanSmoothing ? "101" : "102");
    EXPECT_EQ(Text(smoothing, "MappingInformationType"), pGeneration.mBooleanSmoothing ? "ByEdge" : "ByPolygon");
    ASSERT_NE(smoothing->Child("Smoothing"), nullptr);
    // Twelve edges or six faces, depending on what the values are mapped to.
    EXPECT_EQ(smoothing->Child("Smoothing")->mCount, pGeneration.mBooleanSmoothing ? 12 : 6);
    // Colours by index and materials by direct reference: converted or
    // left out.
    for (const char* block : {"LayerElementColor", "LayerElementMaterial"}) {
        // Number 1, because layer 0 of the source already wrote a block of the same kind as number
        // 0.
        const LayerRecord* converted = pGeometry.Child(block, "1");
        EXPECT_EQ(converted != nullptr, pGeneration.mNearestForm) << block;
        if (converted) {
            EXPECT_EQ(Text(converted, "ReferenceInformationType"), "IndexToDirect") << block;
        }
    }
    // Texture elements: their own block, indices counting the node's
    // textures, or none.
    const LayerRecord* textures = pGeometry.Child("LayerElementTexture", "0");
    EXPECT_EQ(textures != nullptr, pGeneration.mTextureBlocks);
    if (textures) {
        EXPECT_EQ(Text(textures, "Version"), "101");
        // The node's second texture, though the element's own index is 0.
        EXPECT_EQ(Text(textures, "TextureId"), "1");
    }
    // The layers list the same entries in every generation: a left-out
    // element under one past the last written one of its kind.
    std::vector<const LayerRecord*> layers;
    for (const LayerRecord& child : pGeometry.mChildren)
        if (child.mName == "Layer") layers.push_back(&child);
    // Two and not three: the empty layer of the source is left out in each generation.
    ASSERT_EQ(layers.size(), 2u);
    // The order of the entries is checked as well as their numbers. "LayerElementColor 1" and
    // "LayerElementMaterial 1" stand here even where no such block was written, so a reader finds
    // nothing under them and does not take number 0 by mistake.
    EXPECT_EQ(Entries(*layers[1]),
              (std::vector<std::string>{"LayerElementNormal 1", "LayerElementBinormal 0", "LayerElementTangent 0",
                                        "LayerElementMaterial 1", "LayerElementPolygonGroup 0",
                                        "LayerElementColor 1", "LayerElementVertexCrease 0",
                                        "LayerElementEdgeCrease 0", "LayerElementHole 0", "LayerElementUserData 0",
                                        "LayerElementVisibility 0", "LayerElementTexture 0", "LayerElementUV 1",
                                        "LayerElementBumpUV 0"}));
}

TEST(LayerElementDialects, EveryGenerationWritesEachKindInItsOwnForm) {
    for (const Generation& generation : kGenerations) {
        SCOPED_TRACE(generation.mName);
        readertest::KitSession session;
        LayeredCube cube(session.Manager());
        // The edges are built in the source this time, so the lists by edge have real edges beside
        // them in every generation.
        FbxGeometryConversion::BuildMeshEdges(*cube.mMesh);
        const fs::path path = readertest::TempDir() / (std::string("dialect_") + generation.mVersion + ".fbx");
        ASSERT_TRUE(WriteGeneration(session, cube.mScene, path, generation));
        const LayerRecord file = ReadGeneration(path, generation);
        // Any block that holds normals will do: the cube is the one mesh in the scene.
        const LayerRecord* geometry = file.Holder("LayerElementNormal");
        ASSERT_NE(geometry, nullptr) << "no element blocks";
        // An assertion that fails in there leaves just that function, so the generations after
        // this one are still checked.
        ExpectDialect(*geometry, generation);
    }
}

}  // namespace

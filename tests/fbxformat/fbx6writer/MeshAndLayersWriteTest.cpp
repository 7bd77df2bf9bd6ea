// Meshes, subdivisions and layer elements written by the FBX 6 writer's
// geometry emitters, in every file form and for the three targets, and read
// back by the FBX 6 reader: the same mesh, each written element on its own
// layer, left-out elements never standing for written ones, smoothing in
// the target's form, and the scene as it was before the write.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "Fbx6Meshes.h"
#include "ReaderTestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryConversion.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSubDiv.h"
#include "kit/shading/FbxTexture.h"

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* mName;
    bool mBooleanSmoothing;
};
constexpr Target kTargets[] = {{"FBX201000", false}, {"FBX200900v7", false}, {"FBX200611", true}};
constexpr readertest::FileForm kForms[] = {{true, false, 6100}, {false, false, 6100}, {true, true, 6100}};

std::string FormName(const readertest::FileForm& pForm) {
    return pForm.mEncrypted ? "enciphered" : pForm.mBinary ? "binary" : "ascii";
}

// A file whose "Objects" hold one "Geometry" object of the sub-type,
// whose fields pEmit writes through an engine for the target.
FbxScene* WriteAndRead(readertest::KitSession& pSession, const readertest::FileForm& pForm, const Target& pTarget,
                       const char* pSubType, const std::function<void(FbxWriterV6Engine&)>& pEmit) {
    const fs::path path = readertest::TempDir() / ("geometry_" + FormName(pForm) + ".fbx");
    readertest::WriteFbx(path, pForm, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Geometry"});
        readertest::StartBlockField(c, "Objects");
        FbxStatus status;
        FbxWriterV6Engine::Settings settings;
        settings.mProperties70 = std::string(pTarget.mName) == "FBX200900v7";
        settings.mBooleanSmoothing = FbxWriterV6Engine::WritesBooleanSmoothing(pTarget.mName);
        FbxWriterV6Engine engine(c, status, settings);
        c.StartField("Geometry");
        c.PutString("Geometry::M");
        c.PutString(pSubType);
        c.StartBlock();
        pEmit(engine);
        c.FinishBlock();
        c.FinishField();
        readertest::EndBlockField(c);
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    });
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(path, scene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    return scene;
}

// A unit cube: points 0-3 at the bottom, 4-7 at the top.
FbxMesh* Cube(FbxManager* pManager) {
    FbxMesh* mesh = FbxMesh::Create(pManager, "M");
    mesh->InitControlPoints(8);
    for (int i = 0; i < 8; ++i) mesh->SetControlPointAt(FbxVector4(i & 1, (i >> 1) & 1, i >> 2, 1), i);
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    for (const auto& face : faces) {
        mesh->BeginPolygon();
        for (const int index : face) mesh->AddPolygon(index);
        mesh->EndPolygon();
    }
    return mesh;
}

std::vector<std::vector<int>> Polygons(const FbxMesh& pMesh) {
    std::vector<std::vector<int>> polygons;
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
        polygons.emplace_back();
        for (int k = 0; k < pMesh.GetPolygonSize(p); ++k) polygons.back().push_back(pMesh.GetPolygonVertex(p, k));
    }
    return polygons;
}

std::vector<int> Edges(const FbxMesh& pMesh) {
    return std::vector<int>(pMesh.GetEdgeArray(), pMesh.GetEdgeArray() + pMesh.GetMeshEdgeCount());
}

FbxMesh* ReadMesh(FbxScene* pScene) { return FbxCast<FbxMesh>(fixture6::Member(pScene, "M")); }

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
        FbxGeometryConversion::BuildMeshEdges(*mesh);
        FbxAMatrix pivot;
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
    FbxFileTexture* mTextures[2];

    explicit LayeredCube(FbxManager* pManager) {
        mScene = FbxScene::Create(pManager, "source");
        mNode = FbxNode::Create(mScene, "cube");
        mScene->GetRootNode()->AddChild(mNode);
        mMesh = Cube(pManager);
        mNode->SetNodeAttribute(mMesh);
        for (int i = 0; i < 2; ++i) {
            mTextures[i] = FbxFileTexture::Create(mScene, i ? "second" : "first");
            mNode->RootProperty.ConnectSrcObject(mTextures[i]);
        }
        for (int i = 0; i < 3; ++i) mMesh->CreateLayer();
        FbxLayer& first = *mMesh->GetLayer(0);
        FbxLayer& third = *mMesh->GetLayer(2);

        auto* normals = Make<FbxLayerElementNormal>(mMesh, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect);
        for (const double z : {1.0, -1.0}) normals->GetDirectArray().Add(FbxVector4(0, 0, z, 0));
        for (int i = 0; i < 24; ++i) normals->GetIndexArray().Add(i % 2);
        first.SetNormals(normals);
        auto* uvs = Make<FbxLayerElementUV>(mMesh, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect, "map");
        for (int i = 0; i < 4; ++i) uvs->GetDirectArray().Add(FbxVector2(i & 1, i >> 1));
        for (int i = 0; i < 24; ++i) uvs->GetIndexArray().Add(i % 4);
        first.SetUVs(uvs);
        auto* materials = Make<FbxLayerElementMaterial>(mMesh, FbxLayerElement::eAllSame, FbxLayerElement::eIndexToDirect);
        for (int i = 0; i < 3; ++i) materials->GetIndexArray().Add(0);
        first.SetMaterials(materials);
        // The top shares no group with the sides.
        auto* smoothing = Make<FbxLayerElementSmoothing>(mMesh, FbxLayerElement::eByPolygon, FbxLayerElement::eDirect);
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
        third.SetUVs(bump, FbxLayerElement::eTextureBump);
        auto* vertexCrease = FbxLayerElementCrease::Create(mMesh, "", true);
        vertexCrease->SetMappingMode(FbxLayerElement::eByControlPoint);
        for (int i = 0; i < 8; ++i) vertexCrease->GetDirectArray().Add(i * 0.125);
        third.SetVertexCrease(vertexCrease);
        auto* edgeCrease = FbxLayerElementCrease::Create(mMesh, "", false);
        edgeCrease->SetMappingMode(FbxLayerElement::eByEdge);
        for (int i = 0; i < 12; ++i) edgeCrease->GetDirectArray().Add(i % 3 * 0.5);
        third.SetEdgeCrease(edgeCrease);
        auto* holes = Make<FbxLayerElementHole>(mMesh, FbxLayerElement::eByPolygon, FbxLayerElement::eDirect);
        for (int i = 0; i < 6; ++i) holes->GetDirectArray().Add(i == 4);
        third.SetHole(holes);
        auto* visibility = Make<FbxLayerElementVisibility>(mMesh, FbxLayerElement::eByEdge, FbxLayerElement::eDirect);
        for (int i = 0; i < 12; ++i) visibility->GetDirectArray().Add(i % 2 == 0);
        third.SetVisibility(visibility);
        auto* groups = Make<FbxLayerElementPolygonGroup>(mMesh, FbxLayerElement::eByPolygon, FbxLayerElement::eIndexToDirect);
        for (int i = 0; i < 6; ++i) groups->GetIndexArray().Add(i / 2);
        third.SetPolygonGroups(groups);
        FbxArray<FbxDataType> types;
        types.Add(FbxDoubleDT);
        types.Add(FbxBoolDT);
        FbxArray<const char*> names;
        names.Add("weight");
        names.Add("flag");
        auto* data = FbxLayerElementUserData::Create(mMesh, "", 5, types, names);
        data->SetMappingMode(FbxLayerElement::eByControlPoint);
        data->GetDirectArrayVoid(0)->SetCount(8);
        data->GetDirectArrayVoid(1)->SetCount(3);
        for (int i = 0; i < 8; ++i) static_cast<double*>(data->GetDirectArrayVoid(0)->GetData())[i] = i * 1.5;
        static_cast<bool*>(data->GetDirectArrayVoid(1)->GetData())[1] = true;
        third.SetUserData(data);
        auto* textures = Make<FbxLayerElementTexture>(mMesh, FbxLayerElement::eAllSame, FbxLayerElement::eIndexToDirect);
        textures->GetDirectArray().Add(mTextures[1]);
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
        const FbxLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
        FbxScene* scene = WriteAndRead(session, pForm, pTarget, "Mesh", [&](FbxWriterV6Engine& e) { e.EmitMesh(*mesh); });
        const FbxMesh* read = ReadMesh(scene);
        ASSERT_NE(read, nullptr);
        // The empty layer is gone; the others keep their order.
        ASSERT_EQ(read->GetLayerCount(), 2);
        const FbxLayer& first = *read->GetLayer(0);
        const FbxLayer& second = *read->GetLayer(1);
        const FbxLayer& written0 = *mesh->GetLayer(0);
        const FbxLayer& written2 = *mesh->GetLayer(2);
        ExpectSame(first.GetNormals(), written0.GetNormals(), "normals");
        ExpectSame(first.GetUVs(), written0.GetUVs(), "UVs");
        // Materials the same for all keep their first index only.
        const FbxLayerElementMaterial* materials = first.GetMaterials();
        ASSERT_NE(materials, nullptr);
        EXPECT_EQ(materials->GetMappingMode(), FbxLayerElement::eAllSame);
        EXPECT_EQ(materials->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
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
        EXPECT_EQ(textures->GetIndexArray().GetAt(0), 1);

        auto* data = const_cast<FbxLayerElementUserData*>(second.GetUserData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetId(), 5);
        EXPECT_STREQ(data->GetDataName(0), "weight");
        EXPECT_EQ(data->GetDataType(1).ToEnum(), eFbxBool);
        ASSERT_EQ(data->GetDirectArrayVoid(0)->GetCount(), 8);
        ASSERT_EQ(data->GetDirectArrayVoid(1)->GetCount(), 3);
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
            ASSERT_EQ(read->GetMeshEdgeCount(), 12);
            ASSERT_EQ(readSmoothing->GetDirectArray().GetCount(), 12);
            int hard = 0;
            for (int e = 0; e < 12; ++e) {
                const int position = read->GetEdgeAt(e);
                const int polygon = position / 4;
                const int from = read->GetPolygonVertex(polygon, position % 4);
                const int to = read->GetPolygonVertex(polygon, (position % 4 + 1) % 4);
                const bool top = from >= 4 && to >= 4;
                EXPECT_EQ(readSmoothing->GetDirectArray().GetAt(e), top ? 0 : 1) << from << "-" << to;
                hard += top;
            }
            EXPECT_EQ(hard, 4);
        }
        // The scene's mesh is as it was.
        EXPECT_EQ(mesh->GetMeshEdgeCount(), 0);
        EXPECT_EQ(mesh->GetLayerCount(), 3);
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
        EXPECT_EQ(readMaterials->GetIndexArray().GetCount(), 0);
        const FbxLayerElementTexture* readTextures = read->GetLayer(0)->GetTextures(FbxLayerElement::eTextureSpecular);
        ASSERT_NE(readTextures, nullptr);
        EXPECT_EQ(readTextures->GetMappingMode(), FbxLayerElement::eAllSame);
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
        const auto meshes = meshes6::ReadMeshes(session, (fs::path(VANTREL_CORPUS_DIR) / file).string(), status);
        ASSERT_FALSE(meshes.empty());
        FbxMesh* mesh = meshes[0].mMesh;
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
            for (int channel = FbxLayerElement::sTypeTextureStartIndex; channel <= FbxLayerElement::sTypeTextureEndIndex;
                 ++channel)
                same(a.GetUVs(channel), b.GetUVs(channel), "UVs");
        }
    }
}

}  // namespace

// Meshes, subdivisions and layer elements of small FBX 6 files: polygon
// decoding, subdivision settings, each element kind's fields, the "Layer"
// blocks and their numbering, and the refusal of indices that point
// outside what they index.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Fbx6Fixture.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/scene/FbxSubDiv.h"

namespace {

namespace fs = std::filesystem;
using fixture6::Body;
using fixture6::Member;
using fixture6::Object;

// Writes a field with one separate value per number, the way FBX 6 files hold lists. The Values
// overloads further down choose between this and a single array value. An empty list gives a field
// without values.
void Ints(FbxFieldContainer& c, const char* pName, const std::vector<int>& pValues) {
    c.StartField(pName);
    for (const int value : pValues) c.PutInt(value);
    c.FinishField();
}

// The counterpart of Ints for floating point lists such as points, normals and UVs.
void Doubles(FbxFieldContainer& c, const char* pName, const std::vector<double>& pValues) {
    c.StartField(pName);
    for (const double value : pValues) c.PutDouble(value);
    c.FinishField();
}

// A layer element block with its common fields, then what pFill writes.
void Element(FbxFieldContainer& c, const char* pField, int pVersion, const char* pMapping, const char* pReference,
             const Body& pFill = {}, const char* pName = "") {
    // The number behind the field name is 0 for every block, even when several of one kind are
    // written. Tests can still name the second block as 1, because layers refer to elements by
    // their position among the blocks of their kind and not by this value.
    c.StartField(pField);
    c.PutInt(0);
    c.StartBlock();
    c.WriteIntField("Version", pVersion);
    c.WriteStringField("Name", pName);
    c.WriteStringField("MappingInformationType", pMapping);
    c.WriteStringField("ReferenceInformationType", pReference);
    // Kind-specific fields follow the common ones. An empty pFill leaves an element with only its
    // header fields.
    if (pFill) pFill(c);
    c.FinishBlock();
    c.FinishField();
}

using Entries = std::vector<std::pair<const char*, int>>;

// Writes one "Layer" block. Each entry pairs an element kind with the index of the block meant
// among those of that kind. Entries are written unchecked, so tests can name kinds that do not
// exist, negative indices and layer numbers with gaps.
void Layer(FbxFieldContainer& c, int pNumber, const Entries& pEntries) {
    c.StartField("Layer");
    c.PutInt(pNumber);
    c.StartBlock();
    c.WriteIntField("Version", 100);
    for (const auto& [type, index] : pEntries) {
        c.StartField("LayerElement");
        c.StartBlock();
        c.WriteStringField("Type", type);
        c.WriteIntField("TypedIndex", index);
        c.FinishBlock();
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
}

// A quad over four points, then what pFill writes.
void Quad(FbxFieldContainer& c, const Body& pFill = {}) {
    Doubles(c, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // The last vertex of a polygon is stored as minus the index minus one, which also marks the
    // end: -4 stands for point 3. The four values thus make one polygon {0, 1, 2, 3}.
    Ints(c, "PolygonVertexIndex", {0, 1, 2, -4});
    if (pFill) pFill(c);
}

// The outcome of one import. The scene is created by the session's manager, so it is to be used
// only while that session lives. The status is kept beside the flag because an import can succeed
// and still report a refused object.
struct Read {
    FbxScene* mScene = nullptr;
    bool mImported = false;
    FbxStatus mStatus;
    // Null when the scene has no object of that name, which is how tests see that a geometry was
    // refused.
    FbxMesh* Mesh(const char* pName) const { return FbxCast<FbxMesh>(Member(mScene, pName)); }
};

// The file of geometry objects pBody writes, in the form, imported.
Read Import(readertest::KitSession& pSession, const readertest::FileForm& pForm, const Body& pBody) {
    // Each form has its own file name, and repeated imports of one form overwrite the same file.
    // It is written and read within a single call, so nothing depends on an earlier content.
    const fs::path path = readertest::TempDir() /
                          (pForm.mVersion >= 7000 ? "geometry_7.fbx" : pForm.mBinary ? "geometry_binary.fbx" : "geometry_ascii.fbx");
    readertest::WriteFbx(path, pForm, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Geometry"});
        readertest::StartBlockField(c, "Objects");
        pBody(c);
        readertest::EndBlockField(c);
    });
    Read read;
    read.mScene = FbxScene::Create(pSession.Manager(), "");
    // Success is not asserted here. Callers check it themselves, some together with a status that
    // reports an error.
    const auto result = pSession.Import(path, read.mScene);
    read.mImported = result.mImported;
    read.mStatus = result.mStatus;
    return read;
}

// Adds the "Geometry::" prefix to the name; tests look the object up later by the bare name, such
// as "M".
void Mesh(FbxFieldContainer& c, const char* pName, const Body& pFill) {
    Object(c, "Geometry", (std::string("Geometry::") + pName).c_str(), "Mesh", pFill);
}

// Turns the polygons of a mesh into plain lists of point indices. The end marks are already
// decoded, so one comparison covers the number of polygons, their sizes and their vertices.
std::vector<std::vector<int>> Polygons(const FbxMesh& pMesh) {
    std::vector<std::vector<int>> polygons;
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
        polygons.emplace_back();
        for (int k = 0; k < pMesh.GetPolygonSize(p); ++k) polygons.back().push_back(pMesh.GetPolygonVertex(p, k));
    }
    return polygons;
}

// The two FBX 6 forms. Tests that loop over them expect the same result from the binary and the
// ASCII file.
constexpr readertest::FileForm kForms[] = {fixture6::kBinary, fixture6::kAscii};

// ---- meshes

struct PolygonCase {
    const char* mWhat;
    std::vector<double> mVertices;
    std::vector<int> mIndices;
    std::vector<int> mEdges;
    // The number of points expected after the read: complete triples only. Seven values give two
    // points, and the seventh is left.
    int mPoints;
    std::vector<std::vector<int>> mPolygons;
    // The edges expected after the read, where they can differ from the ones written. An edge is
    // an index into the list of polygon vertices. With three of those, {2, 3, -1, 1} reads as {2,
    // 0, 0, 1}: 3 and -1 fall outside 0 to 2 and become 0, but keep their place so the number of
    // edges stays.
    std::vector<int> mReadEdges;
};

TEST(Fbx6Mesh, PolygonsPointsAndEdgesReadAsTheirListsSay) {
    const std::vector<double> four = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // In the first case -3 decodes to point 2 and closes the first triangle, and -1 decodes to
    // point 0 and closes the second, giving {0, 1, 2} and {2, 3, 0}. A list that ends without a
    // mark still yields its last polygon, and a single -1 is a polygon of the one point 0.
    const PolygonCase cases[] = {
        {"two triangles", four, {0, 1, -3, 2, 3, -1}, {0, 1, 2}, 4, {{0, 1, 2}, {2, 3, 0}}, {0, 1, 2}},
        {"no end mark keeps the last polygon", four, {0, 1, 2}, {}, 4, {{0, 1, 2}}, {}},
        {"a lone end mark is one polygon", four, {-1}, {}, 4, {{0}}, {}},
        {"trailing point values are left", {0, 0, 0, 1, 0, 0, 5}, {0, -2}, {}, 2, {{0, 1}}, {}},
        {"edges past the polygon vertices start at 0", four, {0, 1, -3}, {2, 3, -1, 1}, 4, {{0, 1, 2}}, {2, 0, 0, 1}},
        {"edges without polygons all start at 0", four, {}, {1, 2}, 4, {}, {0, 0}},
    };
    for (const auto& form : kForms)
        for (const PolygonCase& test : cases) {
            SCOPED_TRACE(std::string(test.mWhat) + (form.mBinary ? " binary" : " ascii"));
            readertest::KitSession session;
            const Read read = Import(session, form, [&](FbxFieldContainer& c) {
                Mesh(c, "M", [&](FbxFieldContainer& b) {
                    Doubles(b, "Vertices", test.mVertices);
                    // Empty lists are left out of the file altogether, so these cases test a
                    // missing field and not an empty one.
                    if (!test.mIndices.empty()) Ints(b, "PolygonVertexIndex", test.mIndices);
                    if (!test.mEdges.empty()) Ints(b, "Edges", test.mEdges);
                });
            });
            ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
            const FbxMesh* mesh = read.Mesh("M");
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->GetControlPointsCount(), test.mPoints);
            // The point with index 1 has x = 1 in every case, which shows that the values were
            // grouped in threes from the start of the list.
            EXPECT_EQ(mesh->GetControlPointAt(1)[0], 1.0);
            EXPECT_EQ(Polygons(*mesh), test.mPolygons);
            // Copied from pointer and count. A mesh without edges gives an empty range, which
            // matches the empty lists expected.
            std::vector<int> edges(mesh->GetEdgeArray(), mesh->GetEdgeArray() + mesh->GetMeshEdgeCount());
            EXPECT_EQ(edges, test.mReadEdges);
        }
}

// Writes the same subdivision fields twice, with and without "Smoothness". Without it the other
// settings are expected to stay at 0 or false even though the file states them.
TEST(Fbx6Mesh, SubdivisionSettingsAreReadOnlyWithSmoothness) {
    for (const bool withSmoothness : {true, false}) {
        SCOPED_TRACE(withSmoothness ? "with Smoothness" : "without");
        readertest::KitSession session;
        const Read read = Import(session, fixture6::kAscii, [&](FbxFieldContainer& c) {
            Mesh(c, "M", [&](FbxFieldContainer& b) {
                if (withSmoothness) b.WriteIntField("Smoothness", 2);
                b.WriteIntField("PreviewDivisionLevels", 3);
                // A negative level is expected to read as 0, so the render level is 0 in both
                // passes while the preview level changes from 3 to 0.
                b.WriteIntField("RenderDivisionLevels", -2);
                b.WriteIntField("DisplaySubdivisions", 1);
                b.WriteIntField("BoundaryRule", 2);
                b.WriteIntField("PreserveBorders", 1);
                b.WriteIntField("PreserveHardEdges", 1);
                b.WriteIntField("PropagateEdgeHardness", 1);
                Quad(b);
            });
        });
        const FbxMesh* mesh = read.Mesh("M");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetSmoothnessLevel(), withSmoothness ? 2 : 0);
        EXPECT_EQ(mesh->GetPreviewDivisionLevels(), withSmoothness ? 3 : 0);
        EXPECT_EQ(mesh->GetRenderDivisionLevels(), 0);
        EXPECT_EQ(mesh->GetDisplaySubdivisions(), withSmoothness);
        EXPECT_EQ(mesh->GetBoundaryRule(), withSmoothness ? 2 : 0);
        EXPECT_EQ(mesh->GetPreserveBorders(), withSmoothness);
        EXPECT_EQ(mesh->GetPreserveHardEdges(), withSmoothness);
        EXPECT_EQ(mesh->GetPropagateEdgeHardness(), withSmoothness);
    }
}

// Two subdivisions that differ only in name and level count. The one with 2 levels is read, the
// one with 0 yields no object, and the import succeeds all the same.
TEST(Fbx6Mesh, SubdivisionsNeedALevel) {
    readertest::KitSession session;
    const Read read = Import(session, fixture6::kBinary, [&](FbxFieldContainer& c) {
        for (const auto& [name, levels] : {std::pair{"Geometry::S", 2}, std::pair{"Geometry::None", 0}}) {
            // A name from a structured binding cannot be captured implicitly in C++17, so levels
            // is copied into a capture of its own. The name needs no capture because it is used
            // outside the inner lambda.
            Object(c, "Geometry", name, "Subdiv", [&, levels = levels](FbxFieldContainer& b) {
                b.WriteIntField("GeometryVersion", 100);
                b.WriteIntField("LevelCount", levels);
                b.WriteIntField("CurrentLevel", 1);
                b.WriteIntField("Smoothness", 3);
            });
        }
    });
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    const auto* subdiv = FbxCast<FbxSubDiv>(Member(read.mScene, "S"));
    ASSERT_NE(subdiv, nullptr);
    EXPECT_EQ(subdiv->LevelCount(), 2);
    EXPECT_EQ(subdiv->CurrentLevel(), 1);
    EXPECT_EQ(subdiv->DisplaySmoothness(), 3);
    // No member at all under that name, rather than an object with zero levels.
    EXPECT_EQ(Member(read.mScene, "None"), nullptr);
}

// ---- hostile indices: the geometry or element goes, the read goes on

TEST(Fbx6Mesh, IndicesOutsideWhatTheyIndexAreRefused) {
    // One broken geometry and what becomes of it. The message is compared in full and names the
    // geometry, so the body has to be written under the name "Bad".
    struct Case {
        const char* mWhat;
        Body mBad;           // fields of the geometry "Bad"
        bool mMeshRefused;   // else only its element is dropped
        const char* mMessage;
    };
    // The mark -1000001 decodes to point 1000000 where only three points exist, and 2147483647 is
    // the largest 32-bit value with a single point to index. In the element cases three doubles
    // are one normal, so index 1 is already past the end. A UV index of -1 is no end mark but
    // simply out of range. Without colours even index 0 has nothing to point to.
    const Case cases[] = {
        {"polygon vertex past the points",
         [](FbxFieldContainer& b) {
             Doubles(b, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0});
             Ints(b, "PolygonVertexIndex", {0, 1, 2, -1000001});
         },
         true, "Polygon vertex index out of range in geometry \"Bad\""},
        {"positive polygon vertex past the points",
         [](FbxFieldContainer& b) {
             Doubles(b, "Vertices", {0, 0, 0});
             Ints(b, "PolygonVertexIndex", {0, 2147483647, -1});
         },
         true, "Polygon vertex index out of range in geometry \"Bad\""},
        {"normal index past the normals",
         [](FbxFieldContainer& b) {
             Quad(b);
             Element(b, "LayerElementNormal", 101, "ByPolygonVertex", "IndexToDirect", [](FbxFieldContainer& e) {
                 Doubles(e, "Normals", {0, 0, 1});
                 Ints(e, "NormalsIndex", {0, 0, 1, 0});
             });
             Layer(b, 0, {{"LayerElementNormal", 0}});
         },
         false, "Layer element index out of range in geometry \"Bad\""},
        {"negative UV index",
         [](FbxFieldContainer& b) {
             Quad(b);
             Element(b, "LayerElementUV", 101, "ByPolygonVertex", "IndexToDirect", [](FbxFieldContainer& e) {
                 Doubles(e, "UV", {0, 0, 1, 1});
                 Ints(e, "UVIndex", {0, 1, -1, 0});
             });
             Layer(b, 0, {{"LayerElementUV", 0}});
         },
         false, "Layer element index out of range in geometry \"Bad\""},
        {"colour index with no colours",
         [](FbxFieldContainer& b) {
             Quad(b);
             Element(b, "LayerElementColor", 101, "ByPolygonVertex", "IndexToDirect",
                     [](FbxFieldContainer& e) { Ints(e, "ColorIndex", {0, 0, 0, 0}); });
             Layer(b, 0, {{"LayerElementColor", 0}});
         },
         false, "Layer element index out of range in geometry \"Bad\""},
    };
    for (const auto& form : kForms)
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.mWhat) + (form.mBinary ? " binary" : " ascii"));
            readertest::KitSession session;
            const Read read = Import(session, form, [&](FbxFieldContainer& c) {
                // The broken mesh comes first in the file. Finding "Good" afterwards shows that
                // the read went on past the refusal.
                Mesh(c, "Bad", test.mBad);
                Mesh(c, "Good", [](FbxFieldContainer& b) { Quad(b); });
            });
            ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
            // The import as a whole succeeds while its status carries the failure, so a caller
            // that looks only at the success flag would miss the refused data.
            EXPECT_EQ(read.mStatus.GetCode(), FbxStatus::eFailure);
            EXPECT_STREQ(read.mStatus.GetErrorString(), test.mMessage);
            ASSERT_NE(read.Mesh("Good"), nullptr);
            const FbxMesh* bad = read.Mesh("Bad");
            // Bad polygon indices cost the whole mesh, so there is no layer left to check.
            if (test.mMeshRefused) {
                EXPECT_EQ(bad, nullptr);
                continue;
            }
            ASSERT_NE(bad, nullptr);
            // A bad element index leaves the geometry alone: the quad still has its four vertices.
            EXPECT_EQ(Polygons(*bad), (std::vector<std::vector<int>>{{0, 1, 2, 3}}));
            // The layer named in the file is still made, only without the element. Each case
            // writes a single kind, so all three accessors must return null.
            const FbxLayer* layer = bad->GetLayer(0);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->GetNormals(), nullptr);
            EXPECT_EQ(layer->GetUVs(), nullptr);
            EXPECT_EQ(layer->GetVertexColors(), nullptr);
        }
}

// ---- layer elements

Read ImportQuad(readertest::KitSession& pSession, const readertest::FileForm& pForm, const Body& pFill) {
    // Imports one mesh "M" made of the standard quad, with pFill adding element and layer blocks
    // behind its points and polygons.
    return Import(pSession, pForm, [&](FbxFieldContainer& c) { Mesh(c, "M", [&](FbxFieldContainer& b) { Quad(b, pFill); }); });
}

// Writes elements in one order and names them from the layers in another, then tells them apart by
// value. The two numbers involved are the position of a block among those of its kind and the
// number of the layer.
TEST(Fbx6Layers, ElementsLandOnTheLayersThatNameThemByTheirNumberInTheFile) {
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.mBinary ? "binary" : "ascii");
        readertest::KitSession session;
        const Read read = ImportQuad(session, form, [](FbxFieldContainer& b) {
            // The first block has z = 1 and takes number 0, the second has z = -1 and takes number
            // 1. Layer 0 names number 1 and layer 1 names number 0, so swapped or ignored numbers
            // show in the sign of z.
            for (const double z : {1.0, -1.0})
                Element(b, "LayerElementNormal", 101, "ByVertice", "Direct",
                        [z](FbxFieldContainer& e) { Doubles(e, "Normals", {0, 0, z, 0, 0, z, 0, 0, z, 0, 0, z}); });
            // A texture element without indices takes no number.
            Element(b, "LayerElementTexture", 101, "AllSame", "Direct", [](FbxFieldContainer& e) {
                e.WriteStringField("BlendMode", "Add");
                Ints(e, "TextureId", {3});
            });
            Element(b, "LayerElementTexture", 101, "AllSame", "IndexToDirect", [](FbxFieldContainer& e) {
                // The tab is part of the name. This spelling is expected to read as blend mode 12,
                // the bare "Screen" of the next block as 5, so names are compared exactly and not
                // trimmed.
                e.WriteStringField("BlendMode", "Screen\t");
                // Alpha is limited to the range 0 to 1: 1.5 is expected to read as 1.0, and -0.2
                // in the next block as 0.0.
                e.WriteDoubleField("TextureAlpha", 1.5);
                Ints(e, "TextureId", {1});
            });
            Element(b, "LayerElementTexture", 101, "AllSame", "IndexToDirect", [](FbxFieldContainer& e) {
                e.WriteStringField("BlendMode", "Screen");
                e.WriteDoubleField("TextureAlpha", -0.2);
                Ints(e, "TextureId", {2});
            });
            Element(b, "LayerElementUV", 101, "ByPolygonVertex", "Direct",
                    [](FbxFieldContainer& e) { Doubles(e, "UV", {0, 0, 1, 0, 1, 1, 0, 1}); }, "UVChannel::main");
            Element(b, "LayerElementBumpUV", 100, "ByPolygonVertex", "Direct",
                    [](FbxFieldContainer& e) { Doubles(e, "UV", {0, 0, 1, 0, 1, 1, 0, 1}); }, "UVChannel::bump");
            // Texture 0 is the block with index value 1, since the "Direct" block before it is not
            // counted. The material entry has no block behind it and is still expected to give the
            // layer a material element.
            Layer(b, 0, {{"LayerElementNormal", 1}, {"LayerElementTexture", 0}, {"LayerElementUV", 0},
                         {"LayerElementMaterial", 0}});
            // The unknown kind and the index -1 are passed over. The second normal entry in
            // particular must not replace or remove the normals set by the first.
            Layer(b, 1, {{"LayerElementNormal", 0}, {"LayerElementTexture", 1}, {"LayerElementBumpUV", 0},
                         {"LayerElementUnknown", 0}, {"LayerElementNormal", -1}});
            // Past the next layer: one empty layer per entry, nothing installed.
            Layer(b, 7, {{"LayerElementNormal", 0}});
        });
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        const FbxMesh* mesh = read.Mesh("M");
        ASSERT_NE(mesh, nullptr);
        // Layers 0 and 1 are filled, and the block numbered 7 adds a single empty layer at index
        // 2. The gap is not filled up to 7.
        ASSERT_EQ(mesh->GetLayerCount(), 3);
        const FbxLayer& first = *mesh->GetLayer(0);
        const FbxLayer& second = *mesh->GetLayer(1);
        ASSERT_NE(first.GetNormals(), nullptr);
        ASSERT_NE(second.GetNormals(), nullptr);
        EXPECT_EQ(first.GetNormals()->GetDirectArray().GetAt(0)[2], -1.0);
        EXPECT_EQ(second.GetNormals()->GetDirectArray().GetAt(0)[2], 1.0);
        // A normal from an FBX 6 file has no w of its own; the fourth component is 0.
        EXPECT_EQ(second.GetNormals()->GetDirectArray().GetAt(0)[3], 0.0);

        const FbxLayerElementTexture* screen = first.GetTextures(FbxLayerElement::eTextureDiffuse);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetBlendMode(), 12);
        EXPECT_EQ(screen->GetAlpha(), 1.0);
        // The stored index tells the texture blocks apart: 1 comes from the first counted block, 2
        // from the second. The skipped block had 3.
        EXPECT_EQ(screen->GetIndexArray().GetAt(0), 1);
        const FbxLayerElementTexture* normal = second.GetTextures(FbxLayerElement::eTextureDiffuse);
        ASSERT_NE(normal, nullptr);
        EXPECT_EQ(normal->GetBlendMode(), 5);
        EXPECT_EQ(normal->GetAlpha(), 0.0);
        EXPECT_EQ(normal->GetIndexArray().GetAt(0), 2);

        ASSERT_NE(first.GetUVs(), nullptr);
        // The "UVChannel::" prefix is dropped from the name.
        EXPECT_STREQ(first.GetUVs()->GetName(), "main");
        const FbxLayerElementUV* bump = second.GetUVs(FbxLayerElement::eTextureBump);
        ASSERT_NE(bump, nullptr);
        // The bump UVs were written with version 100, where the name is not taken over, although
        // their values are read.
        EXPECT_STREQ(bump->GetName(), "");
        // Eight doubles make four UV pairs.
        EXPECT_EQ(bump->GetDirectArray().GetCount(), 4);

        // Named without a block of its kind: one material for everything.
        const FbxLayerElementMaterial* material = first.GetMaterials();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetMappingMode(), FbxLayerElement::eAllSame);
        EXPECT_EQ(material->GetIndexArray().GetCount(), 0);
        // Layer 1 names no material, so the element made for layer 0 is not handed to it.
        EXPECT_EQ(second.GetMaterials(), nullptr);
        // The layer added for number 7 exists but stays empty, although its entry names a valid
        // block of normals.
        EXPECT_EQ(mesh->GetLayer(2)->GetNormals(), nullptr);
    }
}

// One file with many element kinds, to pin down where their readers differ: which reference modes
// read indices, from which version a value is taken as written, and which header fields are
// ignored.
TEST(Fbx6Layers, EachKindReadsItsOwnFields) {
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.mBinary ? "binary" : "ascii");
        readertest::KitSession session;
        const Read read = ImportQuad(session, form, [](FbxFieldContainer& b) {
            // Ten values: three normals, the tenth left.
            Element(b, "LayerElementNormal", 101, "ByVertice", "Index", [](FbxFieldContainer& e) {
                Doubles(e, "Normals", {0, 0, 1, 0, 1, 0, 1, 0, 0, 9});
                Ints(e, "NormalsIndex", {0, 1, 2, 2});
            });
            // "Index" reads no colour indices.
            Element(b, "LayerElementColor", 101, "ByVertice", "Index", [](FbxFieldContainer& e) {
                // Eight values are two RGBA colours, the second with alpha 0.5. The next block
                // repeats the same data as "IndexToDirect", so the two results differ only through
                // the reference mode.
                Doubles(e, "Colors", {1, 0, 0, 1, 0, 1, 0, 0.5});
                Ints(e, "ColorIndex", {0, 1, 0, 1});
            });
            Element(b, "LayerElementColor", 101, "ByVertice", "IndexToDirect", [](FbxFieldContainer& e) {
                Doubles(e, "Colors", {1, 0, 0, 1, 0, 1, 0, 0.5});
                Ints(e, "ColorIndex", {0, 1, 0, 1});
            });
            // The same value 5 under two versions. Number 0, version 102, keeps 5; number 1,
            // version 101, is expected to read as 1, so older smoothing acts as an on/off flag.
            for (const int version : {102, 101})
                Element(b, "LayerElementSmoothing", version, "ByPolygon", "Direct",
                        [](FbxFieldContainer& e) { Ints(e, "Smoothing", {5}); });
            // Written as "Index", yet expected to stay direct. Version 100 is also below the 101
            // of most blocks here, and the name is still expected.
            Element(b, "LayerElementVertexCrease", 100, "ByVertice", "Index",
                    [](FbxFieldContainer& e) { Doubles(e, "VertexCrease", {0.25, 0, 0, 1}); }, "creases");
            Element(b, "LayerElementHole", 100, "ByPolygon", "Direct", [](FbxFieldContainer& e) { Ints(e, "Hole", {1}); });
            // Spelled in lower case on purpose. The mapping is not recognised and becomes eNone,
            // while the four values are read regardless.
            Element(b, "LayerElementVisibility", 101, "byedge", "Direct",
                    [](FbxFieldContainer& e) { Ints(e, "Visibility", {0, 1, 1, 0}); });
            Element(b, "LayerElementPolygonGroup", 101, "ByPolygon", "Direct",
                    [](FbxFieldContainer& e) { Ints(e, "PolygonGroup", {4}); });
            Layer(b, 0, {{"LayerElementNormal", 0}, {"LayerElementColor", 0}, {"LayerElementSmoothing", 0},
                         {"LayerElementVertexCrease", 0}, {"LayerElementHole", 0}, {"LayerElementVisibility", 0},
                         {"LayerElementPolygonGroup", 0}});
            // The second colour and smoothing blocks go on a layer of their own, because a layer
            // offers one element of these kinds through its accessors.
            Layer(b, 1, {{"LayerElementColor", 1}, {"LayerElementSmoothing", 1}});
        });
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        const FbxMesh* mesh = read.Mesh("M");
        ASSERT_NE(mesh, nullptr);
        const FbxLayer& first = *mesh->GetLayer(0);
        const FbxLayer& second = *mesh->GetLayer(1);
        // Ten values give three complete normals, and the four indices 0, 1, 2, 2 all stay within
        // them.
        EXPECT_EQ(first.GetNormals()->GetDirectArray().GetCount(), 3);
        EXPECT_EQ(first.GetNormals()->GetReferenceMode(), FbxLayerElement::eIndex);
        EXPECT_EQ(first.GetNormals()->GetIndexArray().GetCount(), 4);
        // The file holds four colour indices for this block too, but they are not read in "Index"
        // mode. Normals in the same mode do read theirs, as checked just above.
        EXPECT_EQ(first.GetVertexColors()->GetIndexArray().GetCount(), 0);
        EXPECT_EQ(second.GetVertexColors()->GetIndexArray().GetCount(), 4);
        EXPECT_EQ(second.GetVertexColors()->GetDirectArray().GetAt(1).mAlpha, 0.5);
        EXPECT_EQ(first.GetSmoothing()->GetDirectArray().GetAt(0), 5);
        EXPECT_EQ(second.GetSmoothing()->GetDirectArray().GetAt(0), 1);
        // Creases and holes keep the reference mode they were made with,
        // and read "Name" whatever their version.
        const FbxLayerElementCrease* crease = first.GetVertexCrease();
        ASSERT_NE(crease, nullptr);
        EXPECT_EQ(crease->GetReferenceMode(), FbxLayerElement::eDirect);
        EXPECT_STREQ(crease->GetName(), "creases");
        EXPECT_EQ(crease->GetDirectArray().GetAt(0), 0.25);
        EXPECT_TRUE(first.GetHole()->GetDirectArray().GetAt(0));
        // Mapping names are matched with their case.
        EXPECT_EQ(first.GetVisibility()->GetMappingMode(), FbxLayerElement::eNone);
        EXPECT_EQ(first.GetVisibility()->GetDirectArray().GetCount(), 4);
        // Polygon groups arrive in the index array, even though the block says "Direct".
        EXPECT_EQ(first.GetPolygonGroups()->GetIndexArray().GetAt(0), 4);
    }
}

// User data: a block with a column of a type files cannot hold is left out
// and takes no number; every column keeps its own length.
TEST(Fbx6Layers, UserDataColumnsKeepTheirOwnLengths) {
    // Writes one user data column: its name, its type and then the values pValues adds. The type
    // is plain text next to the values, so a test can state one that does not fit.
    auto column = [](FbxFieldContainer& e, const char* pName, const char* pType, const Body& pValues) {
        e.StartField("UserDataArray");
        e.StartBlock();
        e.WriteStringField("UserDataName", pName);
        e.WriteStringField("UserDataType", pType);
        pValues(e);
        e.FinishBlock();
        e.FinishField();
    };
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.mBinary ? "binary" : "ascii");
        readertest::KitSession session;
        const Read read = ImportQuad(session, form, [&](FbxFieldContainer& b) {
            // Holds one valid column and one of type "KString". The second makes the whole block
            // drop out, including the valid column and the id 7.
            Element(b, "LayerElementUserData", 101, "ByVertice", "Direct", [&](FbxFieldContainer& e) {
                e.WriteIntField("UserDataId", 7);
                column(e, "d", "double", [](FbxFieldContainer& v) { Doubles(v, "UserData", {1}); });
                column(e, "t", "KString", [](FbxFieldContainer& v) { Ints(v, "UserData", {1}); });
            });
            Element(b, "LayerElementUserData", 101, "ByVertice", "Direct", [&](FbxFieldContainer& e) {
                e.WriteIntField("UserDataId", 8);
                column(e, "weights", "double", [](FbxFieldContainer& v) { Doubles(v, "UserData", {0.5, 1, 2, 3}); });
                column(e, "flags", "bool", [](FbxFieldContainer& v) { Ints(v, "UserData", {1, 0}); });
                column(e, "ids", "int", [](FbxFieldContainer& v) { Ints(v, "UserData", {4, 5, 6}); });
            });
            // Stands behind the user data blocks, so finding it on the layer shows that the
            // dropped block did not stop the read.
            Element(b, "LayerElementVisibility", 101, "ByPolygon", "Direct",
                    [](FbxFieldContainer& e) { Ints(e, "Visibility", {1}); });
            // Entry 0 has to reach the block with id 8, since the one before it was dropped and
            // takes no number.
            Layer(b, 0, {{"LayerElementUserData", 0}, {"LayerElementVisibility", 0}});
        });
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        const FbxLayer& layer = *read.Mesh("M")->GetLayer(0);
        ASSERT_NE(layer.GetVisibility(), nullptr);
        // The const is cast away only to call the accessors; nothing is changed through this
        // pointer.
        auto* data = const_cast<FbxLayerElementUserData*>(layer.GetUserData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetId(), 8);
        // The quad has four points, but the columns hold 4, 2 and 3 values. They are neither
        // padded nor cut to a common length.
        ASSERT_EQ(data->GetDirectArrayCount(), 3);
        EXPECT_STREQ(data->GetDataName(1), "flags");
        EXPECT_EQ(data->GetDirectArrayVoid(0)->GetCount(), 4);
        EXPECT_EQ(data->GetDirectArrayVoid(1)->GetCount(), 2);
        EXPECT_EQ(data->GetDirectArrayVoid(2)->GetCount(), 3);
        // The arrays come back untyped, so the cast has to match the type stated for the column:
        // double, bool and int in this order. The indices read are the last of four weights, the
        // first of two flags and the last of three ids.
        EXPECT_EQ(static_cast<const double*>(data->GetDirectArrayVoid(0)->GetData())[3], 3.0);
        EXPECT_TRUE(static_cast<const bool*>(data->GetDirectArrayVoid(1)->GetData())[0]);
        EXPECT_EQ(static_cast<const int*>(data->GetDirectArrayVoid(2)->GetData())[2], 6);
    }
}

// ---- what FBX 6 and FBX 7 files say differently in the same records

// The values of a field, one each as FBX 6 files hold them or as one
// array as FBX 7 files do.
void Values(FbxFieldContainer& c, const char* pName, const std::vector<double>& pValues, bool pArray) {
    // For FBX 6 the numbers become separate values of the field, otherwise one array value that
    // holds its own count. Readers have to deal with both, which lets one test body serve both
    // generations.
    if (!pArray) return Doubles(c, pName, pValues);
    c.StartField(pName);
    c.PutDoubleArray(static_cast<int64_t>(pValues.size()), pValues.data());
    c.FinishField();
}
// The same choice for integers. The overload follows from the element type, so callers pass an
// explicit std::vector<int> or std::vector<double> instead of a bare list.
void Values(FbxFieldContainer& c, const char* pName, const std::vector<int>& pValues, bool pArray) {
    if (!pArray) return Ints(c, pName, pValues);
    c.StartField(pName);
    c.PutIntArray(static_cast<int64_t>(pValues.size()), pValues.data());
    c.FinishField();
}

// A file of one quad mesh whose body pFill ends, as the generation writes
// it: FBX 7 objects by id, FBX 6 ones by name.
Read ImportGenerationQuad(readertest::KitSession& pSession, int pVersion,
                          const std::function<void(FbxFieldContainer&, bool)>& pFill) {
    // Below 7000 the usual quad helper is enough. The flag handed to pFill says whether lists are
    // to be written as arrays, here false.
    if (pVersion < 7000) return ImportQuad(pSession, fixture6::kBinary, [&](FbxFieldContainer& b) { pFill(b, false); });
    readertest::FileForm form;
    form.mVersion = pVersion;
    return Import(pSession, form, [&](FbxFieldContainer& c) {
        // An FBX 7 object starts with a numeric id, followed by its full name and its class. The
        // id only has to be unique, and this is the only object in the file.
        c.StartField("Geometry");
        c.PutLong(100);
        c.PutString("Geometry::M");
        c.PutString("Mesh");
        c.StartBlock();
        // The same quad as in Quad, with its lists as arrays.
        Values(c, "Vertices", std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, true);
        Values(c, "PolygonVertexIndex", std::vector<int>{0, 1, 2, -4}, true);
        pFill(c, true);
        c.FinishBlock();
        c.FinishField();
    });
}

// Runs one mesh body through both generations. Each case reduces the mesh to a short string, and
// the two expected strings differ, so a reader that applied the rules of one generation to the
// other would fail.
TEST(LayerDialects, SameRecordsReadAsEachGenerationSays) {
    using Fill = std::function<void(FbxFieldContainer&, bool)>;
    using Outcome = std::function<std::string(const FbxMesh&)>;
    // mFill writes the body and gets the array flag of the generation, mOutcome sums up the mesh
    // that was read, and the two strings are what it must return for each version.
    struct Case {
        const char* mWhat;
        Fill mFill;
        Outcome mOutcome;
        std::string mFbx6;
        std::string mFbx7;
    };
    auto layerCount = [](const FbxMesh& m) { return std::to_string(m.GetLayerCount()); };
    const Case cases[] = {
        // Vectors carry their w from version 102 in FBX 7 files only.
        {"normals with their w",
         [](FbxFieldContainer& b, bool pArray) {
             // One normal with w stored in a list of its own. Version 102 is the same in both
             // files, so the generation alone decides whether w is read as 0.5 or stays 0.
             Element(b, "LayerElementNormal", 102, "AllSame", "Direct", [&](FbxFieldContainer& e) {
                 Values(e, "Normals", std::vector<double>{0, 0, 1}, pArray);
                 Values(e, "NormalsW", std::vector<double>{0.5}, pArray);
             });
             Layer(b, 0, {{"LayerElementNormal", 0}});
         },
         [](const FbxMesh& m) {
             const FbxLayerElementNormal* n = m.GetLayer(0) ? m.GetLayer(0)->GetNormals() : nullptr;
             // Component 3 is the w. Both the result and the expected text go through
             // std::to_string, so they are formatted alike. A missing element gives "none" instead
             // of a null access.
             return n && n->GetDirectArray().GetCount() == 1 ? std::to_string(n->GetDirectArray().GetAt(0)[3]) : "none";
         },
         std::to_string(0.0), std::to_string(0.5)},
        // Texture elements have blocks in FBX 6 files; FBX 7 ones name one
        // texture for all.
        {"texture element block",
         [](FbxFieldContainer& b, bool pArray) {
             // Mapping "ByPolygon" and alpha 0.5 were chosen to differ from the "AllSame" and 1.0
             // expected for FBX 7, where the contents of this block are not used.
             Element(b, "LayerElementTexture", 101, "ByPolygon", "IndexToDirect", [&](FbxFieldContainer& e) {
                 e.WriteStringField("BlendMode", "Translucent");
                 e.WriteDoubleField("TextureAlpha", 0.5);
                 Values(e, "TextureId", std::vector<int>{0}, pArray);
             });
             Layer(b, 0, {{"LayerElementTexture", 0}});
         },
         [](const FbxMesh& m) {
             const FbxLayerElementTexture* t =
                 m.GetLayer(0) ? m.GetLayer(0)->GetTextures(FbxLayerElement::eTextureDiffuse) : nullptr;
             return t ? std::to_string(t->GetMappingMode()) + " " + std::to_string(t->GetAlpha()) : "none";
         },
         std::to_string(FbxLayerElement::eByPolygon) + " " + std::to_string(0.5),
         std::to_string(FbxLayerElement::eAllSame) + " " + std::to_string(1.0)},
        // FBX 6 layer numbers are layer indices (a number past the next
        // adds a layer and finds none); FBX 7 ones are ranked.
        {"layer numbered past the next",
         [](FbxFieldContainer& b, bool pArray) {
             Element(b, "LayerElementUV", 101, "ByVertice", "Direct",
                     [&](FbxFieldContainer& e) { Values(e, "UV", std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1}, pArray); });
             // The only layer in the file is numbered 3. As an index it lies past the next free
             // layer, 0, so FBX 6 gives one empty layer. By rank it is the first, so FBX 7 puts
             // the UVs on layer 0.
             Layer(b, 3, {{"LayerElementUV", 0}});
         },
         [=](const FbxMesh& m) {
             return layerCount(m) + (m.GetLayer(0) && m.GetLayer(0)->GetUVs() ? " with UVs" : " without UVs");
         },
         "1 without UVs", "1 with UVs"},
        // FBX 6 elements indexing past their values are kept from the
        // layers; FBX 7 ones are kept.
        {"normal index past the normals",
         [](FbxFieldContainer& b, bool pArray) {
             Element(b, "LayerElementNormal", 101, "ByPolygonVertex", "IndexToDirect", [&](FbxFieldContainer& e) {
                 // One normal but an index list that names 1. FBX 6 checks this and drops the
                 // element; for FBX 7 the element is expected to stay, so code that follows its
                 // indices cannot rely on them being in range.
                 Values(e, "Normals", std::vector<double>{0, 0, 1}, pArray);
                 Values(e, "NormalsIndex", std::vector<int>{0, 0, 1, 0}, pArray);
             });
             Layer(b, 0, {{"LayerElementNormal", 0}});
         },
         [](const FbxMesh& m) { return m.GetLayer(0) && m.GetLayer(0)->GetNormals() ? "normals" : "no normals"; },
         "no normals", "normals"},
    };
    for (const Case& test : cases)
        for (const int version : {6100, 7500}) {
            SCOPED_TRACE(std::string(test.mWhat) + " " + std::to_string(version));
            readertest::KitSession session;
            // A new session per case and version keeps scenes and status apart.
            const Read read = ImportGenerationQuad(session, version, test.mFill);
            ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
            // The mesh is fetched by type and position, so the count is checked first to be sure
            // there is exactly one.
            ASSERT_EQ(read.mScene->GetMemberCount<FbxMesh>(), 1);
            EXPECT_EQ(test.mOutcome(*read.mScene->GetMember<FbxMesh>(0)), version < 7000 ? test.mFbx6 : test.mFbx7);
        }
}

}  // namespace

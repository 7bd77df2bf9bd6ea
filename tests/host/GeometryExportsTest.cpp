// Geometry, layer and mesh exports as the host calls them: a cube built
// through the exports reads back its polygons, normals, UVs and material
// indices under each mapping and reference mode.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "HostFixture.h"

using host::Handle;
using host::Report;

namespace {

using host::Vec2;
using host::Vec4;

// Kit codes of the modes.
enum Mapping { eNone = 0, eByControlPoint = 1, eByPolygonVertex = 2, eByPolygon = 3, eByEdge = 4, eAllSame = 5 };
// The reading tests expect the same values from eIndex and eIndexToDirect: in both, the index
// array picks the entry in the direct array.
enum Reference { eDirect = 0, eIndex = 1, eIndexToDirect = 2 };

// A unit cube: corner i has x, y, z from bits 0, 1, 2; each face lists four corners.
constexpr std::array<std::array<int, 4>, 6> kFaces{{{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}};
// In the order of kFaces. Face 0 lists the corners with bit 2 clear, so it lies at z = 0 and
// points to -z. The two tables must be changed together.
const Vec4 kFaceNormals[6] = {{{0, 0, -1, 0}}, {{0, 0, 1, 0}}, {{0, -1, 0, 0}}, {{0, 1, 0, 0}}, {{-1, 0, 0, 0}}, {{1, 0, 0, 0}}};
// Corner 5 is binary 101, which gives x = 1, y = 0, z = 1 and the point (1, 0, 1, 1).
Vec4 Corner(int i) { return {{double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1), 1}}; }
// Points from the cube's middle out through the corner, with a length other than one: corner 5
// gives (1, -1, 1, 0). No corner's normal equals a face's, so a wrong mapping cannot read the
// right value by chance.
Vec4 CornerNormal(int i) { return {{i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0, 0}}; }
// One UV for each place around a face, so vertex v of any face uses entry v.
const Vec2 kUVs[4] = {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}};

// Objects such as meshes are Handles made by Make. Layers, elements and arrays are bare pointers
// got from the library, and these tests never release them.
class GeometryExports : public host::ManagerTest {
protected:
    // The modes go through as plain integers, so a test may also pass codes that the enums do not
    // have.
    static void SetModes(void* pElement, int pMapping, int pReference) {
        Call("FbxLayerElement_SetMappingMode", pElement, pMapping);
        Call("FbxLayerElement_SetReferenceMode", pElement, pReference);
    }
    // The number after SWIG picks the overload: 4 takes a Vec4 by address, 1 takes an int, and 3,
    // used further down, takes a Vec2. The export is found by its name, so the compiler cannot
    // notice a number that does not fit the value.
    static void AddVec4(void* pArray, const Vec4& pValue) { Call<int32_t>("FbxLayerElementArray_Add__SWIG_4", pArray, &pValue); }
    static void AddInt(void* pArray, int pValue) { Call<int32_t>("FbxLayerElementArray_Add__SWIG_1", pArray, pValue); }

    // Control points, then six polygons with material index face % 2 and
    // UV indices 0 to 3 around each face.
    Handle* BuildCube(const std::function<void(Handle*)>& pBeforePolygons = {}) {
        Handle* mesh = Make("FbxMesh", "cube");
        Call("FbxGeometryBase_InitControlPoints", mesh, 8);
        // The point is passed by address, so each one needs a local variable to live in during the
        // call.
        for (int i = 0; i < 8; ++i) {
            Vec4 corner = Corner(i);
            Call("FbxGeometryBase_SetControlPointAt", mesh, &corner, i);
        }
        // Runs before the first polygon because indices are recorded while polygons are built.
        // Elements made or switched to their modes later would miss them.
        if (pBeforePolygons) pBeforePolygons(mesh);
        for (int f = 0; f < 6; ++f) {
            // Faces 0, 2 and 4 get material 0 and faces 1, 3 and 5 get material 1.
            Call("FbxMesh_BeginPolygonUnchecked", mesh, f % 2, -1, -1, 0);
            // The last argument is the UV index, here the vertex's place in the face.
            for (int v = 0; v < 4; ++v) Call("FbxMesh_AddPolygonUnchecked", mesh, kFaces[f][v], v);
            Call("FbxMesh_EndPolygonUnchecked", mesh);
        }
        return mesh;
    }
    // Gives null for an index outside the layers, so a layer has to exist before its result is
    // used.
    static void* Layer(Handle* pMesh, int pIndex) { return Call<void*>("FbxLayerContainer_GetLayer", pMesh, pIndex); }
    // The export checks no bounds, so callers assert the count first.
    static int32_t IntAt(void* pArray, int pIndex) { return Call<int32_t>("FbxLayerElementArrayTemplateInt_GetAtUnchecked", pArray, pIndex); }
    static int32_t CountOf(void* pArray) { return Call<int32_t>("FbxLayerElementArray_GetCount", pArray); }
};

TEST_F(GeometryExports, CubeReadsBackItsPolygons) {
    Handle* mesh = BuildCube();
    EXPECT_EQ(Call<int32_t>("FbxGeometryBase_GetControlPointsCount", mesh), 8);
    EXPECT_EQ(Call<Vec4>("FbxGeometryBase_GetControlPointAt", mesh, 7), Corner(7));
    ASSERT_EQ(Call<int32_t>("FbxMesh_GetPolygonCount", mesh), 6);
    // Counts the vertices of all polygons together, 6 faces of 4, and not the 8 control points
    // that they share.
    EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertexCount", mesh), 24);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonSize", mesh, f), 4);
        for (int v = 0; v < 4; ++v) EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertex", mesh, f, v), kFaces[f][v]);
        // The valid places are 0 to 3. One step past either end gives -1, which no control point
        // can have as its index.
        EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertex", mesh, f, 4), -1);
        EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertex", mesh, f, -1), -1);
    }
    for (int bad : {-1, 6}) {
        EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonSize", mesh, bad), -1);
        EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertex", mesh, bad, 0), -1);
    }
    // A mesh without polygons answers 0 for both counts, not -1.
    Handle* empty = Make("FbxMesh");
    EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonCount", empty), 0);
    EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertexCount", empty), 0);
    // Indices out of range are answered with -1 and not reported to the host.
    EXPECT_TRUE(host::Reports().empty());
}

// Normals under each mapping and reference mode, filled as a file would.
struct NormalCase {
    const char* name;
    int mapping;
    int reference;
    // Is given both arrays empty and adds what the modes need; the direct cases leave the index
    // array alone.
    std::function<void(void* direct, void* index)> fill;
    bool byControlPoint;  // expected: the corner's normal, else the face's
};

TEST_F(GeometryExports, CubeNormalsReadBackUnderEveryMode) {
    // The direct array is filled backwards, so slot 0 holds corner 7. Corner 2 has index 5, and
    // slot 5 holds its normal. A reader that skipped the index array would take slot 2, which is
    // corner 5's normal, and fail.
    auto reversedCorners = [](void* direct, void* index) {
        for (int i = 7; i >= 0; --i) AddVec4(direct, CornerNormal(i));
        for (int i = 0; i < 8; ++i) AddInt(index, 7 - i);
    };
    const NormalCase cases[] = {
        {"by control point, direct", eByControlPoint, eDirect,
         [](void* direct, void*) { for (int i = 0; i < 8; ++i) AddVec4(direct, CornerNormal(i)); }, true},
        {"by control point, index to direct", eByControlPoint, eIndexToDirect, reversedCorners, true},
        {"by control point, index", eByControlPoint, eIndex, reversedCorners, true},
        {"by polygon vertex, direct", eByPolygonVertex, eDirect,
         [](void* direct, void*) { for (int pv = 0; pv < 24; ++pv) AddVec4(direct, kFaceNormals[pv / 4]); }, false},
        {"by polygon vertex, index to direct", eByPolygonVertex, eIndexToDirect,
         [](void* direct, void* index) {
             for (const Vec4& n : kFaceNormals) AddVec4(direct, n);
             // One index per polygon vertex: vertex 13 gets 13 / 4 = 3, the normal of face 3.
             for (int pv = 0; pv < 24; ++pv) AddInt(index, pv / 4);
         }, false},
        {"by polygon, direct", eByPolygon, eDirect, [](void* direct, void*) { for (const Vec4& n : kFaceNormals) AddVec4(direct, n); },
         false},
        {"by polygon, index", eByPolygon, eIndex,
         [](void* direct, void* index) {
             // Backwards again: face 1 has index 4, and slot 4 holds the normal of face 1. Reading
             // slot 1 directly would give face 4's.
             for (int f = 5; f >= 0; --f) AddVec4(direct, kFaceNormals[f]);
             for (int f = 0; f < 6; ++f) AddInt(index, 5 - f);
         }, false},
    };
    Handle* mesh = BuildCube();
    void* normals = Call<void*>("FbxGeometryBase_CreateElementNormal", mesh);
    // The element is made after the polygons, which does no harm here: normals are filled by the
    // test and not recorded while polygons are built.
    ASSERT_EQ(Call<void*>("FbxLayer_GetNormals", Layer(mesh, 0)), normals);
    // Both arrays are fetched once and used for every case, so a change of mode must not replace
    // them.
    void* direct = Call<void*>("FbxLayerElementTemplateFbxVector4_GetDirectArray", normals);
    void* index = Call<void*>("FbxLayerElementTemplateFbxVector4_GetIndexArray", normals);
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding appends, so entries left from the case before would shift every index of this
        // one.
        Call("FbxLayerElementArray_SetCount", direct, 0);
        Call("FbxLayerElementArray_SetCount", index, 0);
        SetModes(normals, c.mapping, c.reference);
        c.fill(direct, index);
        for (int f = 0; f < 6; ++f)
            for (int v = 0; v < 4; ++v) {
                // Filled with a value that no case expects, so an output left unwritten shows up.
                Vec4 normal{{9, 9, 9, 9}};
                EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertexNormal", mesh, f, v, &normal), 1);
                EXPECT_EQ(normal, c.byControlPoint ? CornerNormal(kFaces[f][v]) : kFaceNormals[f]) << f << "/" << v;
            }
    }

    Call("FbxLayerElementArray_SetCount", direct, 0);
    Call("FbxLayerElementArray_SetCount", index, 0);
    SetModes(normals, eAllSame, eDirect);
    // A single entry serves every vertex. It is face 3's normal read at face 4, so a result taken
    // by polygon would not match.
    AddVec4(direct, kFaceNormals[3]);
    Vec4 normal{};
    EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertexNormal", mesh, 4, 2, &normal), 1);
    EXPECT_EQ(normal, kFaceNormals[3]);

    // No normal per vertex by edge, and none outside the mesh or the arrays.
    for (auto [mapping, polygon, vertex] : {std::tuple{eByEdge, 0, 0}, std::tuple{eNone, 0, 0}, std::tuple{eAllSame, 6, 0},
                                            std::tuple{eAllSame, 0, 4}}) {
        // The array still holds the one normal from above. The last two rows are therefore refused
        // for their polygon or vertex, not for want of data.
        SetModes(normals, mapping, eDirect);
        // Refilled each time, because a refusal must set the output to zeros as well as return 0.
        normal = Vec4{{9, 9, 9, 9}};
        EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertexNormal", mesh, polygon, vertex, &normal), 0);
        EXPECT_EQ(normal, (Vec4{{0, 0, 0, 0}}));
    }
    SetModes(normals, eByPolygon, eIndexToDirect);  // an index array too short for the polygons
    // The index array was emptied above and now holds one entry, which serves polygon 0. Polygon 3
    // finds none and is refused.
    AddInt(index, 0);
    EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertexNormal", mesh, 3, 0, &normal), 0);

    // A mesh with no normal element at all is refused in the same way, with a zeroed output and no
    // report.
    Handle* bare = BuildCube();
    normal = Vec4{{9, 9, 9, 9}};
    EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonVertexNormal", bare, 0, 0, &normal), 0);
    EXPECT_EQ(normal, (Vec4{{0, 0, 0, 0}}));
    EXPECT_TRUE(host::Reports().empty());
}

// Material and UV indices given while polygons are built land in layer 0's
// elements when these map through indices per polygon (materials) or per
// polygon vertex (UVs).
TEST_F(GeometryExports, CubeMaterialAndUVIndicesFollowTheirModes) {
    // Two elements are tested in each row, each with its own modes and its own expected outcome.
    struct Case {
        int materialMapping, materialReference, uvMapping, uvReference;
        bool materialsRecorded, uvsRecorded;
    };
    // The first two rows record indices. The third fails on its direct reference mode, the fourth
    // on mappings that are neither per polygon nor per polygon vertex, though its reference mode
    // would fit.
    for (const Case& c : {Case{eByPolygon, eIndexToDirect, eByPolygonVertex, eIndexToDirect, true, true},
                          Case{eByPolygon, eIndex, eByPolygonVertex, eIndex, true, true},
                          Case{eByPolygon, eDirect, eByPolygonVertex, eDirect, false, false},
                          Case{eAllSame, eIndexToDirect, eByControlPoint, eIndexToDirect, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.materialMapping << "/" << c.materialReference);
        void* materials = nullptr;
        void* uvs = nullptr;
        // The elements are made and given their modes inside the callback, before the first
        // polygon. Their pointers are kept for the checks that follow.
        Handle* mesh = BuildCube([&](Handle* m) {
            materials = Call<void*>("FbxGeometryBase_CreateElementMaterial", m);
            uvs = Call<void*>("FbxGeometryBase_CreateElementUV__SWIG_1", m, "map1");
            SetModes(materials, c.materialMapping, c.materialReference);
            SetModes(uvs, c.uvMapping, c.uvReference);
            void* uvDirect = Call<void*>("FbxLayerElementTemplateFbxVector2_GetDirectArray", uvs);
            for (const Vec2& uv : kUVs) Call<int32_t>("FbxLayerElementArray_Add__SWIG_3", uvDirect, &uv);
        });
        EXPECT_EQ(Call<void*>("FbxLayer_GetMaterials", Layer(mesh, 0)), materials);
        EXPECT_EQ(Call<void*>("FbxLayer_GetUVs__SWIG_1", Layer(mesh, 0)), uvs);

        void* materialIndices = Call<void*>("FbxLayerElementTemplateFbxSurfaceMaterial_GetIndexArray", materials);
        // One index per polygon, or none at all. Asserted because the reads below are unchecked.
        ASSERT_EQ(CountOf(materialIndices), c.materialsRecorded ? 6 : 0);
        // The flag in the loop condition skips the reads when nothing was recorded.
        for (int f = 0; c.materialsRecorded && f < 6; ++f) EXPECT_EQ(IntAt(materialIndices, f), f % 2);

        void* uvIndices = Call<void*>("FbxLayerElementTemplateFbxVector2_GetIndexArray", uvs);
        void* uvDirect = Call<void*>("FbxLayerElementTemplateFbxVector2_GetDirectArray", uvs);
        ASSERT_EQ(CountOf(uvIndices), c.uvsRecorded ? 24 : 0);
        // Follows each index into the direct array and compares the UV itself. Vertex 13 is place
        // 1 of face 3 and must read kUVs[1], which is (1, 0).
        for (int pv = 0; c.uvsRecorded && pv < 24; ++pv)
            EXPECT_EQ(Call<Vec2>("FbxLayerElementArrayTemplateFbxVector2_GetAtUnchecked", uvDirect, IntAt(uvIndices, pv)),
                      kUVs[pv % 4]);
    }
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(GeometryExports, ElementCreationFillsFreeLayersFirst) {
    Handle* mesh = Make("FbxMesh");
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_0", mesh), 0);
    // A mesh starts without layers, so the first element also makes layer 0.
    void* first = Call<void*>("FbxGeometryBase_CreateElementNormal", mesh);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_0", mesh), 1);
    void* second = Call<void*>("FbxGeometryBase_CreateElementNormal", mesh);  // every layer has one: a new layer
    EXPECT_NE(second, first);
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_0", mesh), 2);
    EXPECT_EQ(Call<void*>("FbxLayer_GetNormals", Layer(mesh, 1)), second);

    // Returns the index of the new layer, not the new count.
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_CreateLayer", mesh), 2);
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_CreateLayer", mesh), 3);
    void* filled = Call<void*>("FbxGeometryBase_CreateElementNormal", mesh);  // lands on layers 2 and 3
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_0", mesh), 4);
    // One call filled both empty layers, and the pointer it returned is the element of the last
    // one.
    EXPECT_EQ(Call<void*>("FbxLayer_GetNormals", Layer(mesh, 3)), filled);
    EXPECT_NE(Call<void*>("FbxLayer_GetNormals", Layer(mesh, 2)), nullptr);
    // This overload counts the layers that hold a given type of element. Code 1 finds the normals
    // on all four layers; code 2 finds nothing, since only normals have been made so far.
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_2", mesh, 1), 4);
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_2", mesh, 2), 0);
    // Valid indices run from 0 to 3; the count itself and -1 both give null.
    EXPECT_EQ(Call<void*>("FbxLayerContainer_GetLayer", mesh, 4), nullptr);
    EXPECT_EQ(Call<void*>("FbxLayerContainer_GetLayer", mesh, -1), nullptr);

    // None of these kinds is on any layer yet, so each finds room on the existing four and the
    // count stays the same.
    for (const char* kind : {"Binormal", "Tangent", "Material", "VertexColor"}) {
        void* element = Call<void*>(std::string("FbxGeometryBase_CreateElement") + kind, mesh);
        EXPECT_NE(element, nullptr) << kind;
    }
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_0", mesh), 4);
    // Every layer now has vertex colours, so a second call has to add a layer. That makes them the
    // only kind present on five layers, which is what code 7 counts below.
    EXPECT_NE(Call<void*>("FbxGeometryBase_CreateElementVertexColor", mesh), nullptr);
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_0", mesh), 5);
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_2", mesh, 7), 5);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(GeometryExports, UVSetsAreNamedPerChannel) {
    Handle* mesh = Make("FbxMesh");
    void* map1 = Call<void*>("FbxGeometryBase_CreateElementUV__SWIG_1", mesh, "map1");
    ASSERT_NE(map1, nullptr);
    // A name already in use is refused with null, and no second element is made. The next line
    // shows that the same name is refused for another channel too.
    EXPECT_EQ(Call<void*>("FbxGeometryBase_CreateElementUV__SWIG_1", mesh, "map1"), nullptr);
    EXPECT_EQ(Call<void*>("FbxGeometryBase_CreateElementUV__SWIG_0", mesh, "map1", 16), nullptr);
    // The name is free, but code 5 is not accepted as a UV channel.
    EXPECT_EQ(Call<void*>("FbxGeometryBase_CreateElementUV__SWIG_0", mesh, "nothing", 5), nullptr);
    // Channel 16 is still free on layer 0, so the element goes there beside map1 and no layer is
    // added.
    void* emissive = Call<void*>("FbxGeometryBase_CreateElementUV__SWIG_0", mesh, "glow", 16);
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_0", mesh), 1);
    EXPECT_EQ(Call<void*>("FbxLayer_GetUVs__SWIG_0", Layer(mesh, 0), 16), emissive);
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_1", mesh, 16, 1), 1);
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_1", mesh, 16, 0), 0);  // texture elements: none
    // The default channel of layer 0 is taken by map1, so this one needs a second layer.
    void* map2 = Call<void*>("FbxGeometryBase_CreateElementUV__SWIG_1", mesh, "map2");
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_0", mesh), 2);
    EXPECT_EQ(Call<void*>("FbxLayer_GetUVs__SWIG_1", Layer(mesh, 1)), map2);

    void* layer = Layer(mesh, 0);
    // Codes that are not UV channels give null, inside the range of codes as well as below it.
    for (int code : {13, 31, -1}) EXPECT_EQ(Call<void*>("FbxLayer_GetUVs__SWIG_0", layer, code), nullptr) << code;
    Call("FbxLayer_SetUVs__SWIG_0", layer, map2, 31);  // no such channel: nothing changes
    EXPECT_EQ(Call<void*>("FbxLayer_GetUVs__SWIG_1", layer), map1);
    // Replaces map1 on layer 0 while map2 also stays on layer 1, so one element can sit on two
    // layers.
    Call("FbxLayer_SetUVs__SWIG_1", layer, map2);
    EXPECT_EQ(Call<void*>("FbxLayer_GetUVs__SWIG_1", layer), map2);
    // Setting null empties the slot.
    Call("FbxLayer_SetUVs__SWIG_1", layer, nullptr);
    EXPECT_EQ(Call<void*>("FbxLayer_GetUVs__SWIG_1", layer), nullptr);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(GeometryExports, ElementsMadeForAContainerWaitToBeInstalled) {
    Handle* mesh = Make("FbxMesh");
    const char* kinds[] = {"Normal", "Binormal", "Tangent", "UV", "VertexColor", "Material"};
    for (const char* kind : kinds) {
        // Creating an element only gives it an owner. It starts with mapping mode 0, eNone, and
        // belongs to no layer, so the layer count below is still 0.
        void* element = Call<void*>(std::string("FbxLayerElement") + kind + "_Create", mesh, "made");
        ASSERT_NE(element, nullptr) << kind;
        EXPECT_EQ(Call<int32_t>("FbxLayerElement_GetMappingMode", element), 0);
    }
    EXPECT_EQ(Call<int32_t>("FbxLayerContainer_GetLayerCount__SWIG_0", mesh), 0);

    void* normal = Call<void*>("FbxLayerElementNormal_Create", mesh, "n");
    // The layer has to be made first, as Layer(mesh, 0) would otherwise be null.
    Call<int32_t>("FbxLayerContainer_CreateLayer", mesh);
    Call("FbxLayer_SetNormals", Layer(mesh, 0), normal);
    EXPECT_EQ(Call<void*>("FbxLayer_GetNormals", Layer(mesh, 0)), normal);
    // The mode is stored as given, without a check against the known codes.
    Call("FbxLayerElement_SetMappingMode", normal, 77);
    EXPECT_EQ(Call<int32_t>("FbxLayerElement_GetMappingMode", normal), 77);

    Handle* gone = Make("FbxMesh");
    Call("FbxObject_Destroy__SWIG_1", gone);
    EXPECT_EQ(Call<void*>("FbxLayerElementUV_Create", nullptr, "x"), nullptr);
    EXPECT_EQ(Call<void*>("FbxLayerElementUV_Create", gone, "x"), nullptr);
    // Compares the whole list, so it also shows that nothing earlier in the test reported. The
    // messages name the parameter's type, FbxLayerContainer, although the destroyed object is a
    // mesh.
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "FbxLayerContainer is null", "pOwner"},
                                                   {1, "Attempt to use destroyed FbxLayerContainer pOwner", std::nullopt}}));
}

TEST_F(GeometryExports, ControlPointIndexesFollowTheirOwnRules) {
    Handle* mesh = Make("FbxMesh");
    Call("FbxGeometryBase_InitControlPoints", mesh, 2);
    // The two ends differ: below 0 gives the origin with weight 1, past the last point gives four
    // zeros. Neither is reported.
    EXPECT_EQ(Call<Vec4>("FbxGeometryBase_GetControlPointAt", mesh, -1), (Vec4{{0, 0, 0, 1}}));
    EXPECT_EQ(Call<Vec4>("FbxGeometryBase_GetControlPointAt", mesh, 2), (Vec4{{0, 0, 0, 0}}));
    EXPECT_TRUE(host::Reports().empty());

    Vec4 point{{1, 2, 3, 1}};
    // Writing is stricter than reading: a negative index is reported with code 2, an empty message
    // and the parameter's name, and the points stay as they were.
    Call("FbxGeometryBase_SetControlPointAt", mesh, &point, -1);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{2, "", "pIndex"}}));
    EXPECT_EQ(Call<int32_t>("FbxGeometryBase_GetControlPointsCount", mesh), 2);
    // Writing past the end is allowed and grows the array, here from 2 points to 3.
    Call("FbxGeometryBase_SetControlPointAt", mesh, &point, 2);
    EXPECT_EQ(Call<int32_t>("FbxGeometryBase_GetControlPointsCount", mesh), 3);
    EXPECT_EQ(Call<Vec4>("FbxGeometryBase_GetControlPointAt", mesh, 2), point);

    // Cleared so that the final count covers only the two calls on the destroyed mesh.
    host::Reports().clear();
    Call("FbxObject_Destroy__SWIG_1", mesh);
    // The destroyed object is noticed before the index is looked at: the answer is zeros, not the
    // (0, 0, 0, 1) that -1 gives on a live mesh. The polygon size is likewise 0 and not -1.
    EXPECT_EQ(Call<Vec4>("FbxGeometryBase_GetControlPointAt", mesh, -1), (Vec4{{0, 0, 0, 0}}));
    EXPECT_EQ(Call<int32_t>("FbxMesh_GetPolygonSize", mesh, -1), 0);
    EXPECT_EQ(host::Reports().size(), 2u);
}

TEST_F(GeometryExports, NurbsCurveKnotsAreBoundChecked) {
    Handle* curve = Make("FbxNurbsCurve", "curve");
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_GetOrder", curve), 4);
    // With order 4, five points need 5 + 4 = 9 knots and form 5 - 4 + 1 = 2 spans.
    Call("FbxNurbsCurve_InitControlPoints", curve, 5, 0);
    const int32_t knots = Call<int32_t>("FbxNurbsCurve_GetKnotCount", curve);
    EXPECT_EQ(knots, 9);
    EXPECT_EQ(Call<int32_t>("FbxGeometryBase_GetControlPointsCount", curve), 5);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_GetSpanCount", curve), 2);
    // Index 8 is the last valid one, so this checks the upper edge from the inside.
    Call("FbxNurbsCurve_SetKnotVectorAt", curve, knots - 1, 3.5);
    EXPECT_EQ(Call<double>("FbxNurbsCurve_GetKnotVectorAt", curve, knots - 1), 3.5);
    EXPECT_TRUE(host::Reports().empty());

    // Reading out of range gives -1.0 and a report. Writing out of range only reports, so the list
    // below holds two equal entries, one from each call.
    EXPECT_EQ(Call<double>("FbxNurbsCurve_GetKnotVectorAt", curve, knots), -1.0);
    Call("FbxNurbsCurve_SetKnotVectorAt", curve, -1, 7.0);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{2, "Index out of range", "pIndex"}, {2, "Index out of range", "pIndex"}}));

    // Order 2 makes the curve a polyline. The knots stay at 9 although 5 + 2 would be 7; they are
    // sized by InitControlPoints, not by SetOrder.
    Call("FbxNurbsCurve_SetOrder", curve, 2);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_IsPolyline", curve), 1);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_GetKnotCount", curve), knots);  // not resized
    Call("FbxNurbsCurve_SetOrder", curve, 4);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_IsPolyline", curve), 0);
    Call("FbxNurbsCurve_SetDimension", curve, 2);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_GetDimension", curve), 2);
    Call("FbxNurbsCurve_SetStep", curve, 8);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_GetStep", curve), 8);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_IsRational", curve), 0);
    // One point with a weight other than 1 is enough to make the whole curve rational.
    Vec4 weighted{{0, 0, 0, 0.5}};
    Call("FbxGeometryBase_SetControlPointAt", curve, &weighted, 1);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_IsRational", curve), 1);

    // A cubic Bezier: one span, end knots of multiplicity four.
    Handle* bezier = Make("FbxNurbsCurve");
    Call("FbxNurbsCurve_InitControlPoints", bezier, 4, 0);
    // Four points of order 4 have 8 knots, set here to 0, 0, 0, 0, 1, 1, 1, 1.
    for (int i = 0; i < 8; ++i) Call("FbxNurbsCurve_SetKnotVectorAt", bezier, i, i < 4 ? 0.0 : 1.0);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_IsBezier", bezier), 1);
    // Leaves only three equal knots at the start, so the curve no longer counts as a Bezier.
    Call("FbxNurbsCurve_SetKnotVectorAt", bezier, 3, 0.5);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_IsBezier", bezier), 0);

    // An order no knot vector fits makes none rather than a huge one.
    Handle* wild = Make("FbxNurbsCurve");
    // The largest int32_t: adding the 4 points to it for the knot count would overflow.
    Call("FbxNurbsCurve_SetOrder", wild, 0x7fffffff);
    Call("FbxNurbsCurve_InitControlPoints", wild, 4, 2);
    EXPECT_EQ(Call<int32_t>("FbxNurbsCurve_GetKnotCount", wild), 0);
}

TEST_F(GeometryExports, ShapesAreGeometryBases) {
    Handle* shape = Make("FbxShape", "smile");
    Vec4 point{{0, 1, 0, 1}};
    // Index 0 is past the end of an empty shape, so the shape grows to one point, by the same rule
    // as for a mesh.
    Call("FbxGeometryBase_SetControlPointAt", shape, &point, 0);
    EXPECT_EQ(Call<int32_t>("FbxGeometryBase_GetControlPointsCount", shape), 1);
    // The three classes share the geometry exports but keep their own attribute types: 17, 4 and
    // 13.
    EXPECT_EQ(Call<int32_t>("FbxNodeAttribute_GetAttributeType", shape), 17);
    Handle* mesh = Make("FbxMesh");
    EXPECT_EQ(Call<int32_t>("FbxNodeAttribute_GetAttributeType", mesh), 4);
    Handle* curve = Make("FbxNurbsCurve");
    EXPECT_EQ(Call<int32_t>("FbxNodeAttribute_GetAttributeType", curve), 13);
    // An object made with another as its container is connected to it as a source at once, without
    // a further call.
    Handle* inContainer = Call<Handle*>("FbxShape_Create__SWIG_1", mesh, "inner");
    EXPECT_EQ(Call<int32_t>("FbxObject_IsConnectedSrcObject", mesh, inContainer), 1);
}

}  // namespace

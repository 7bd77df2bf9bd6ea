// A skinned and blend-shaped mesh built through the exports, written in FBX
// 7 forms and read back through the exports: cluster weights and matrices,
// channel percentages and shape positions come back as built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "SharedInputs.h"

using host::Handle;
using host::Text;
using host::Vec4;

namespace {

// Both tests bring a scene in from a file on disk and inspect it through the exports. The first
// builds the scene, exports it and imports it into a second scene; the second imports a prepared
// copy of a corpus file. Handles of a built scene say nothing about the imported one, so objects
// there are found again by name or by position.
class DeformerFileExports : public host::ManagerTest {
protected:
    // Goes through the direct children in order and returns the first with this name. Deeper nodes
    // are not searched, and the result is null if no name matches, so callers check it before use.
    Handle* Child(Handle* pParent, const char* pName) {
        for (int i = 0; i < Call<int32_t>("FbxNode_GetChildCount__SWIG_1", pParent); ++i) {
            Handle* child = Call<Handle*>("FbxNode_GetChild", pParent, i);
            if (Text(Call<void*>("FbxObject_GetName", child)) == pName) return child;
        }
        return nullptr;
    }
    // The row comes first and row 3 holds the translation, so At(m, 3, 1) is the shift along y.
    static double At(void* pMatrix, int pRow, int pColumn) {
        return Call<double>("FbxAMatrix_Get", pMatrix, pRow, pColumn);
    }
};

// The corners of a unit square at z = 0, listed around its edge, so that the indices 0 to 3 in
// order make one polygon. The test also uses them as the expected positions of the shape.
const Vec4 kCorners[4] = {{{0, 0, 0, 1}}, {{1, 0, 0, 1}}, {{1, 1, 0, 1}}, {{0, 1, 0, 1}}};

TEST_F(DeformerFileExports, ASkinnedBlendShapedMeshReadsBackAsBuilt) {
    Handle* settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", manager, "IOSRoot");
    Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "built");
    Handle* root = Call<Handle*>("FbxScene_GetRootNode", scene);
    // The objects are created with the scene as their container, which makes them part of what the
    // exporter is given.
    Handle* body = Call<Handle*>("FbxNode_Create__SWIG_1", scene, "Body");
    Handle* bone = Call<Handle*>("FbxNode_Create__SWIG_1", scene, "Bone");
    Call<int32_t>("FbxNode_AddChild", root, body);
    Call<int32_t>("FbxNode_AddChild", root, bone);
    Handle* mesh = Call<Handle*>("FbxMesh_Create__SWIG_1", scene, "BodyMesh");
    Call<Handle*>("FbxNode_SetNodeAttribute", body, mesh);
    // The array gets its size first, since the loop then sets points by position.
    Call("FbxGeometryBase_InitControlPoints", mesh, 4);
    for (int i = 0; i < 4; ++i) Call("FbxGeometryBase_SetControlPointAt", mesh, &kCorners[i], i);
    // Corners can be added between Begin and End, and the four calls make a single polygon.
    Call("FbxMesh_BeginPolygonUnchecked", mesh, -1, -1, -1, 0);
    for (int i = 0; i < 4; ++i) Call("FbxMesh_AddPolygonUnchecked", mesh, i, -1);
    Call("FbxMesh_EndPolygonUnchecked", mesh);

    Handle* skin = Call<Handle*>("FbxSkin_Create__SWIG_1", scene, "Skin");
    Handle* cluster = Call<Handle*>("FbxCluster_Create__SWIG_1", scene, "BoneCluster");
    Call("FbxCluster_SetLink", cluster, bone);
    Call("FbxCluster_SetLinkMode", cluster, 1);
    // Control points 2 and 3 get the weights 0.75 and 0.25. Both fractions are exact in binary, so
    // the values read back can be compared for equality, from the text form too.
    Call("FbxCluster_AddControlPointIndex", cluster, 2, 0.75);
    Call("FbxCluster_AddControlPointIndex", cluster, 3, 0.25);
    void* link = Call<void*>("new_FbxAMatrix__SWIG_0");
    // A shift of 2 along y, which comes back as row 3, column 1 of the link matrix.
    const Vec4 up{{0, 2, 0, 1}};
    Call("FbxAMatrix_SetT", link, &up);
    Call("FbxCluster_SetTransformLinkMatrix", cluster, link);
    ASSERT_TRUE(Call<int32_t>("FbxSkin_AddCluster", skin, cluster));
    // This call returns a position, where 0 is a success, so it is compared with 0 and not tested
    // for truth like the calls around it.
    ASSERT_GE(Call<int32_t>("FbxGeometry_AddDeformer", mesh, skin), 0);

    Handle* blendShape = Call<Handle*>("FbxBlendShape_Create__SWIG_1", scene, "Faces");
    ASSERT_TRUE(Call<int32_t>("FbxBlendShape_SetGeometry", blendShape, mesh));
    Handle* channel = Call<Handle*>("FbxBlendShapeChannel_Create__SWIG_1", scene, "Raise");
    ASSERT_TRUE(Call<int32_t>("FbxBlendShape_AddBlendShapeChannel", blendShape, channel));
    Handle* shape = Call<Handle*>("FbxShape_Create__SWIG_1", scene, "Raised");
    Call("FbxGeometryBase_InitControlPoints", shape, 4);
    for (int i = 0; i < 4; ++i) {
        Vec4 point = kCorners[i];
        // Corners 2 and 3 are raised to z = 0.5, so corner 2 becomes (1, 1, 0.5). The shape holds
        // whole positions for all four points, not just the moved ones.
        if (i >= 2) point.v[2] = 0.5;
        Call("FbxGeometryBase_SetControlPointAt", shape, &point, i);
    }
    ASSERT_TRUE(Call<int32_t>("FbxBlendShapeChannel_AddTargetShape__SWIG_0", channel, shape, 80.0));

    // One round in binary (form 0) and one in ASCII (form 1), each with another file version. Both
    // rounds write the same file name, so the second replaces the first.
    for (const auto& [form, version] : {std::pair{0, "FBX201400"}, std::pair{1, "FBX202000"}}) {
        SCOPED_TRACE(version);
        const std::string file = ::testing::TempDir() + "vantrel-deformers.fbx";
        Handle* exporter = Call<Handle*>("FbxExporter_Create__SWIG_0", manager, "");
        ASSERT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", exporter, file.c_str(), form, settings));
        // The version is set after the exporter has its file and form and before the export that
        // uses it.
        ASSERT_TRUE(Call<int32_t>("FbxExporter_SetFileExportVersion", exporter, version));
        ASSERT_TRUE(Call<int32_t>("FbxExporter_Export", exporter, scene));

        // Each round imports into a new scene, so nothing from the round before can satisfy the
        // checks.
        Handle* back = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "back");
        Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "");
        // A form of -1 leaves it to the importer to detect the file's format.
        ASSERT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, file.c_str(), -1, settings));
        ASSERT_TRUE(Call<int32_t>("FbxImporter_Import", importer, back));
        Handle* backRoot = Call<Handle*>("FbxScene_GetRootNode", back);
        Handle* backBody = Child(backRoot, "Body");
        ASSERT_NE(backBody, nullptr);
        Handle* backMesh = Call<Handle*>("FbxNode_GetMesh", backBody);
        ASSERT_NE(backMesh, nullptr);

        // The first deformer of type 1, which is the skin, whatever place it has among all
        // deformers of the mesh.
        Handle* backSkin = Call<Handle*>("FbxGeometry_GetDeformer__SWIG_3", backMesh, 0, 1);
        ASSERT_NE(backSkin, nullptr);
        Handle* backCluster = Call<Handle*>("FbxSkin_GetCluster", backSkin, 0);
        ASSERT_NE(backCluster, nullptr);
        // The link has to lead to a node of the imported scene, so it is compared by name and not
        // with the handle of the built bone.
        EXPECT_EQ(Text(Call<void*>("FbxObject_GetName", Call<Handle*>("FbxCluster_GetLink", backCluster))), "Bone");
        EXPECT_EQ(Call<int32_t>("FbxCluster_GetLinkMode", backCluster), 1);
        ASSERT_EQ(Call<int32_t>("FbxCluster_GetControlPointIndicesCount", backCluster), 2);
        EXPECT_EQ(Call<int32_t>("FbxCluster_GetControlPointIndexAt", backCluster, 1), 3);
        EXPECT_EQ(Call<double>("FbxCluster_GetControlPointWeightAt", backCluster, 0), 0.75);
        void* matrix = Call<void*>("new_FbxAMatrix__SWIG_0");
        Call<void*>("FbxCluster_GetTransformLinkMatrix", backCluster, matrix);
        EXPECT_EQ(At(matrix, 3, 1), 2.0);
        // A diagonal of 1 beside the shift shows that the matrix came back without scaling.
        EXPECT_EQ(At(matrix, 0, 0), 1.0);
        Call("delete_FbxAMatrix", matrix);

        Handle* backBlend = Call<Handle*>("FbxGeometry_GetBlendShapeDeformer__SWIG_1", backMesh, 0);
        ASSERT_NE(backBlend, nullptr);
        ASSERT_EQ(Call<int32_t>("FbxBlendShape_GetBlendShapeChannelCount", backBlend), 1);
        Handle* backChannel = Call<Handle*>("FbxBlendShape_GetBlendShapeChannel", backBlend, 0);
        ASSERT_EQ(Call<int32_t>("FbxBlendShapeChannel_GetTargetShapeCount", backChannel), 1);
        Handle* backShape = Call<Handle*>("FbxBlendShapeChannel_GetTargetShape", backChannel, 0);
        // The count is asserted first because the loop reads all four positions.
        ASSERT_EQ(Call<int32_t>("FbxGeometryBase_GetControlPointsCount", backShape), 4);
        for (int i = 0; i < 4; ++i) {
            const Vec4 point = Call<Vec4>("FbxGeometryBase_GetControlPointAt", backShape, i);
            // Point 2 is expected at z = 0.5 and point 1 at z = 0; x and y stay those of the
            // corners. The fourth component is not compared.
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(point.v[axis], axis == 2 && i >= 2 ? 0.5 : kCorners[i].v[axis]) << i;
        }
    }
    // This matrix is made once before the loop, while the one used for reading is made and deleted
    // in each round.
    Call("delete_FbxAMatrix", link);
}

// A corpus file whose vertex caches name their descriptions
// "<file>_fpc\<shape>.xml": with a real cache folder copied to that name
// (a normals channel added), each deformer the host reaches has the
// channel type its channel's description gives; on Windows the system's
// XML reader reads the description.
TEST_F(DeformerFileExports, VertexCachesTakeTheirChannelTypesFromTheCacheFile) {
    namespace fs = std::filesystem;
    const char* name = "a_cache_sine_7500_ascii.fbx";
    const fs::path source = fs::path(VANTREL_CORPUS) / name;
    const fs::path cacheFolder = fs::path(VANTREL_CORPUS) / "caches" / "sine_mxsf_regular";
    ASSERT_TRUE(sharedinputs::Present(source));
    ASSERT_TRUE(sharedinputs::Present(cacheFolder));
    const fs::path folder = fs::path(::testing::TempDir()) / "vantrel-cache-host";
    // The copies keep the corpus files' read-only mark, which Windows will
    // not delete.
    auto clear = [&folder] {
        // With an error code, a missing folder ends the loop at once instead of throwing, so the
        // function can also run before the folder exists.
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
        fs::remove_all(folder, error);
    };
    // A failed assertion leaves the test before its last line, so an earlier run may have left
    // files behind.
    clear();
    fs::create_directories(folder);
    fs::copy_file(source, folder / name);
    // Binary mode keeps the bytes as they are, which the searches by position below rely on.
    auto bytesOf = [](const fs::path& pPath) {
        std::ifstream in(pPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string description = bytesOf(cacheFolder / "cache.xml");
    const size_t close = description.find("</Channels>");
    ASSERT_NE(close, std::string::npos);
    // The new element goes just before the closing tag and so becomes one more channel. It names
    // pCubeShape2_normals; pCubeShape1_normals gets no such entry.
    description.insert(close, "<channel2 ChannelName=\"pCubeShape2_normals\" ChannelInterpretation=\"normals\"/>\n");
    // The names as the file's own bytes give them.
    const std::string bytes = bytesOf(source);
    int described = 0;
    // Each match is the underscore before "fpc". In "ab_fpc\c.xml" at is 2 and end is 8, so the
    // folder is the 6 characters "ab_fpc" from 0, and the description is the 5 characters "c.xml"
    // from 7.
    for (size_t at = bytes.find("_fpc\\"); at != std::string::npos; at = bytes.find("_fpc\\", at + 1)) {
        size_t begin = at;
        // Steps back over letters, digits and underscores to the start of the folder name and
        // stops at any other byte or at the start of the data. The cast is needed because isalnum
        // is undefined for negative char values.
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(bytes[begin - 1])) || bytes[begin - 1] == '_'))
            --begin;
        const size_t end = bytes.find(".xml", at);
        ASSERT_NE(end, std::string::npos);
        const fs::path target = folder / bytes.substr(begin, at + 4 - begin);
        fs::create_directories(target);
        fs::copy(cacheFolder, target, fs::copy_options::overwrite_existing);
        std::ofstream(target / bytes.substr(at + 5, end + 4 - at - 5), std::ios::binary) << description;
        ++described;
    }
    // Without a match the loop would do nothing, so an input that names no description fails here
    // and not in a later check.
    ASSERT_GT(described, 0);

    Handle* settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", manager, "IOSRoot");
    Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "");
    Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "");
    // The copy is opened and not the corpus file, since the cache folders made above lie next to
    // the copy.
    const std::string file = (folder / name).string();
    ASSERT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, file.c_str(), -1, settings));
    ASSERT_TRUE(Call<int32_t>("FbxImporter_Import", importer, scene));
    Handle* root = Call<Handle*>("FbxScene_GetRootNode", scene);
    std::vector<std::string> types;
    for (const char* nodeName : {"pCube2", "pCube1"}) {
        Handle* node = Call<Handle*>("FbxNode_FindChild__SWIG_2", root, nodeName);
        ASSERT_NE(node, nullptr) << nodeName;
        Handle* geometry = Call<Handle*>("FbxNode_GetGeometry", node);
        ASSERT_NE(geometry, nullptr) << nodeName;
        // Type 3 selects the vertex caches, so other deformers on the geometry are not counted.
        // The loop passes the same type, which keeps its positions in step with this count.
        const int count = Call<int32_t>("FbxGeometry_GetDeformerCount__SWIG_1", geometry, 3);
        for (int i = 0; i < count; ++i) {
            Handle* deformer = Call<Handle*>("FbxGeometry_GetDeformer__SWIG_3", geometry, i, 3);
            void* channel = Call<void*>("FbxObject_FindProperty__SWIG_1", deformer, "ChannelName");
            void* type = Call<void*>("FbxObject_FindProperty__SWIG_1", deformer, "ChannelType");
            // Name and type become one string, for example "pCubeShape2_normals 1", so a single
            // comparison covers both.
            types.push_back(Text(Call<void*>("FbxProperty_GetString", channel)) + " " +
                            std::to_string(Call<int32_t>("FbxProperty_GetInt", type)));
        }
    }
    // Sorting makes the result independent of the order of nodes and deformers; pCube2 is visited
    // first, but its entries come last in the expected list.
    std::sort(types.begin(), types.end());
    // pCubeShape1_normals has type 0 despite its name: the type follows the description, where the
    // added normals channel belongs to pCubeShape2.
    EXPECT_EQ(types, (std::vector<std::string>{"pCubeShape1 0", "pCubeShape1_normals 0", "pCubeShape2 0",
                                               "pCubeShape2_normals 1"}));
    clear();
}

}  // namespace

// Meshes of the FBX 7 corpus on read: each holds what its file's own
// "Geometry" records state (read here through the container), binary and
// ASCII twins agree, and where a .obj stands beside a file the meshes placed
// by their nodes give the .obj's polygons in world space, with its UVs and
// normals at each corner.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "StatedGeometry.h"
#include "WorldPolygons.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/math/FbxAMatrix.h"
#include "kit/scene/FbxNode.h"

namespace {

namespace fs = std::filesystem;
using namespace worldpolygons;

// Files whose .obj is not the file's meshes placed by their nodes at rest,
// and why. Every other FBX 7 file with a .obj must match it.
const std::map<std::string, const char*> kObjNotComparable = {
    {"a_advanced_skinned_pivot_7700_binary.fbx", "skinned: the .obj is the deformed mesh"},
    {"a_nurbs_low_sphere_7500_ascii.fbx", "the .obj tessellates a NURBS surface"},
    {"a_subsurf_cube_7500_ascii.fbx", "the .obj is the subdivided surface"},
    {"a_subsurf_plane_7700_ascii.fbx", "the .obj is the subdivided surface"},
    {"d_half_skinned_7400_binary.fbx", "skinned: the .obj is the deformed mesh"},
    {"d_ngon_subsurf_7400_binary.fbx", "the .obj is the subdivided surface"},
    {"d_suzanne_subsurf_uv_7400_binary.fbx", "the .obj is the subdivided surface"},
    {"d_static_blend_shape_7400_binary.fbx", "the .obj applies the blend shape"},
    {"a_vertex_crease_7700_ascii.fbx", "the .obj is the subdivided surface"},
    {"a_vertex_crease_single_7700_ascii.fbx", "the .obj is the subdivided surface"},
    {"d_vertex_crease_7400_binary.fbx", "the .obj is the subdivided surface"},
    {"a_poses_7700_ascii.fbx", "the .obj holds the meshes at a stored pose, not at rest"},
    {"b_geometry_transform_types_7700_ascii.fbx", "the .obj holds points only, no faces"},
    {"b_geometry_transform_types_7700_binary.fbx", "the .obj holds points only, no faces"},
    {"d_y_up_7400_binary.fbx", "the .obj was written in another axis system than the file"},
    {"d_z_up_7400_binary.fbx", "the .obj was written in another axis system and holds one mesh of two"},
};

// Files whose .obj places the polygons as the file does but whose normals
// are not the file's, and why.
const std::map<std::string, const char*> kObjNormalsNotComparable = {
    {"s_color_suzanne_7500_binary.fbx", "the .obj has one normal per face, the file one per vertex"},
    {"e_d20_7500_ascii.fbx", "the .obj's normals are made again from the faces, not the file's per vertex"},
    {"s_geometry_transform_inherit_mode_7700_ascii.fbx",
     "the .obj turns normals by the nodes' rotations without their non-uniform scales"},
};

// The list keeps the scene's member order. The test pairs mesh i with stated record i, so this
// order has to be the order of the "Geometry" records in the file.
std::vector<FbxMesh*> SceneMeshes(FbxScene* pScene) {
    std::vector<FbxMesh*> meshes;
    for (int i = 0; i < pScene->GetMemberCount<FbxMesh>(); ++i) meshes.push_back(pScene->GetMember<FbxMesh>(i));
    return meshes;
}

// The values are compared exactly, without a tolerance, since both sides were read from the same
// file. A failed ASSERT leaves only this helper, so the calling test goes on with the next mesh.
void ExpectMeshAsStated(const FbxMesh& pMesh, const stated::StatedMesh& pStated, const std::string& pWhere) {
    SCOPED_TRACE(pWhere + " mesh " + pStated.mName);
    // Three doubles make one point. This has to be an ASSERT, because the loop below indexes the
    // stated values by the mesh's own point count.
    ASSERT_EQ(pMesh.GetControlPointsCount(), int(pStated.mVertices.size() / 3));
    for (int i = 0; i < pMesh.GetControlPointsCount(); ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(pMesh.GetControlPointAt(i)[k], pStated.mVertices[size_t(3 * i + k)]) << "point " << i;
    EXPECT_EQ(MeshPolygons(pMesh), stated::StatedPolygons(pStated.mPolygonVertexIndex));
    // Only the number of edges is compared here, not the edge values themselves.
    EXPECT_EQ(pMesh.GetMeshEdgeCount(), int(pStated.mEdges.size()));
    const FbxLayerElementNormal* normals = pMesh.GetElementNormal(0);
    // Both sides must agree on whether normals exist. After this line a non-null pointer also
    // means that stated normals are there to compare with.
    ASSERT_EQ(normals != nullptr, pStated.mHasNormals);
    if (normals) {
        const auto& values = normals->GetDirectArray();
        ASSERT_EQ(values.GetCount(), int(pStated.mNormals.mValues.size() / 3));
        for (int i = 0; i < values.GetCount(); ++i)
            for (int k = 0; k < 3; ++k) ASSERT_EQ(values.GetAt(i)[k], pStated.mNormals.mValues[size_t(3 * i + k)]);
        // Normals are checked by the number of their indices alone, while the UV indices further
        // down are compared one by one.
        EXPECT_EQ(normals->GetIndexArray().GetCount(), int(pStated.mNormals.mIndices.size()));
    }
    const FbxLayerElementUV* uvs = pMesh.GetElementUV(0);
    ASSERT_EQ(uvs != nullptr, pStated.mHasUVs);
    if (uvs) {
        const auto& values = uvs->GetDirectArray();
        // A UV takes two doubles where a normal takes three, hence the other divisor and the
        // stride of 2 below.
        ASSERT_EQ(values.GetCount(), int(pStated.mUVs.mValues.size() / 2));
        for (int i = 0; i < values.GetCount(); ++i)
            for (int k = 0; k < 2; ++k) ASSERT_EQ(values.GetAt(i)[k], pStated.mUVs.mValues[size_t(2 * i + k)]);
        const auto& indices = uvs->GetIndexArray();
        ASSERT_EQ(indices.GetCount(), int(pStated.mUVs.mIndices.size()));
        for (int i = 0; i < indices.GetCount(); ++i) ASSERT_EQ(indices.GetAt(i), pStated.mUVs.mIndices[size_t(i)]);
    }
}

// Every polygon of every mesh, in the mesh's own space.
std::vector<Polygon> LocalPolygons(const std::vector<FbxMesh*>& pMeshes) {
    // Polygons are appended mesh by mesh and in polygon order. The twin check compares two such
    // lists position by position, so a change of order here would show up there as a difference.
    std::vector<Polygon> polygons;
    for (const FbxMesh* mesh : pMeshes)
        for (const auto& indices : MeshPolygons(*mesh)) {
            Polygon polygon;
            for (const int index : indices) {
                // The fourth component of the control point is left out, as a Polygon corner takes
                // x, y and z only.
                const FbxVector4 p = mesh->GetControlPointAt(index);
                polygon.push_back({p[0], p[1], p[2]});
            }
            polygons.push_back(std::move(polygon));
        }
    return polygons;
}

TEST(GeometryCorpus, MeshesHoldWhatTheirRecordsStateAndPlaceLikeTheirObj) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    const auto files = stated::Fbx7CorpusFiles(VANTREL_CORPUS_DIR);
    // The groups are the scene, the version and the form: "a_poses_7700_ascii.fbx" gives
    // "a_poses", "7700" and "ascii".
    const std::regex scenePattern(R"(^(.*)_(7\d\d\d)_(ascii|binary)\.fbx$)");
    // Per scene and version, the polygons of each form, for the twins.
    std::map<std::string, std::map<std::string, std::vector<Polygon>>> twins;
    int statedMeshes = 0, objFiles = 0, uvCorners = 0, normalCorners = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        // This comes before the import, which the test requires to succeed, and such files add
        // nothing to the totals checked at the end.
        if (corpusfiles::IsFailFile(name)) continue;
        SCOPED_TRACE(name);
        std::vector<stated::StatedMesh> stated;
        // An ASSERT in the test body ends the whole test, so a file that cannot be read or
        // imported stops the walk before the files after it.
        ASSERT_TRUE(stated::ReadStatedMeshes(path, stated));
        // The session lives for one file only. What outlasts the iteration, the lists in twins,
        // therefore holds copied coordinates and no mesh pointers.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();

        const std::vector<FbxMesh*> meshes = SceneMeshes(scene);
        // The sizes must agree before the loop below may use one index for both lists.
        ASSERT_EQ(meshes.size(), stated.size());
        for (size_t i = 0; i < meshes.size(); ++i) ExpectMeshAsStated(*meshes[i], stated[i], name);
        statedMeshes += int(stated.size());

        const std::vector<Corners> world = WorldPolygons(scene);
        std::smatch parts;
        // The key joins scene and version, so 7500 and 7700 files of one scene are not taken for
        // twins. It is filled before the .obj checks, so files without a comparable .obj still
        // take part.
        if (std::regex_match(name, parts, scenePattern))
            twins[parts[1].str() + "_" + parts[2].str()][parts[3].str()] = LocalPolygons(meshes);

        // The .obj is named by the scene alone, so one .obj serves the files of that scene in
        // different versions and forms.
        const fs::path objPath = fs::path(VANTREL_CORPUS_DIR) / (parts[1].str() + ".obj");
        if (!fs::exists(objPath) || kObjNotComparable.count(name)) continue;
        stated::ObjFile obj;
        ASSERT_TRUE(stated::ReadObj(objPath, obj));
        std::vector<Polygon> objPolygons;
        for (const auto& face : obj.mFaces) {
            Polygon polygon;
            // at() throws on an index outside the positions, so a bad face fails the test instead
            // of reading past the array.
            for (const int index : face) polygon.push_back(obj.mPositions.at(size_t(index)));
            objPolygons.push_back(std::move(polygon));
        }
        // Matches are counted against the .obj's polygons, so the two sizes are compared as well:
        // a surplus polygon in the scene would not lower the match count.
        EXPECT_EQ(world.size(), objPolygons.size());
        const Matches matches = MatchPolygons(world, obj, objPolygons);
        EXPECT_EQ(matches.mPolygons, int(objPolygons.size()));
        // If no UV was compared, 0 equals 0 and this passes. The total in uvCorners is what shows
        // that comparisons took place.
        EXPECT_EQ(matches.mUVs, matches.mUVsCompared) << "corners whose UV differs from the .obj's";
        uvCorners += matches.mUVsCompared;
        // A file listed for its normals is still held to its polygons and UVs above.
        if (!kObjNormalsNotComparable.count(name)) {
            EXPECT_EQ(matches.mNormals, matches.mNormalsCompared) << "corners whose normal differs from the .obj's";
            normalCorners += matches.mNormalsCompared;
        }
        ++objFiles;
    }
    for (const auto& [scene, forms] : twins) {
        // A scene that came in one form only has no twin to compare with.
        if (forms.size() < 2) continue;
        SCOPED_TRACE(scene);
        // The pattern admits no forms but "ascii" and "binary", so with two entries both lookups
        // succeed.
        const auto& ascii = forms.at("ascii");
        const auto& binary = forms.at("binary");
        ASSERT_EQ(ascii.size(), binary.size());
        for (size_t i = 0; i < ascii.size(); ++i) EXPECT_TRUE(SamePolygon(ascii[i], binary[i])) << "polygon " << i;
    }
    // The walk is only as good as what it finds.
    EXPECT_GT(statedMeshes, 150);
    // These lower bounds catch a corpus walk that skips nearly everything, in which case the
    // comparisons above would pass for want of data.
    EXPECT_GT(objFiles, 30);
    EXPECT_GT(uvCorners, 1000);
    EXPECT_GT(normalCorners, 1000);
}

}  // namespace

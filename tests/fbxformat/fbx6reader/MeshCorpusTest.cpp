// Meshes of the FBX 6 corpus files: placed by their nodes they give the
// polygons of the .obj beside the file, with its UVs and normals at each
// corner; and their layer elements equal what the FBX 7 reader gives for
// the same scene written as an FBX 7 file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "../fbx7reader/ReaderTestSupport.h"
#include "../fbx7reader/StatedGeometry.h"
#include "../fbx7reader/WorldPolygons.h"
#include "Fbx6Meshes.h"
#include "StatedFbx6.h"
#include "fbxformat/fbx7/FbxLayerFileNames.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;
using namespace worldpolygons;

// The name is appended to the corpus directory that the build passes in as a macro, so the tables
// below hold bare file names.
fs::path Corpus(const std::string& pName) { return fs::path(VANTREL_CORPUS_DIR) / pName; }

// Scans the scene's nodes in index order and returns the first whose name matches; when names
// repeat, the later nodes are not reached. A name with no node gives null, which NodeMesh accepts.
FbxNode* FindNode(FbxScene* pScene, const std::string& pName) {
    for (int i = 0; i < pScene->GetNodeCount(); ++i)
        if (pScene->GetNode(i)->GetName() == pName) return pScene->GetNode(i);
    return nullptr;
}

// The loop condition tests the node itself, so a null node gives null and the result of FindNode
// can be passed straight in. If a node carries several meshes, the one with the lowest attribute
// index is returned.
FbxMesh* NodeMesh(FbxNode* pNode) {
    for (int a = 0; pNode && a < pNode->GetNodeAttributeCount(); ++a)
        if (auto* mesh = FbxCast<FbxMesh>(pNode->GetNodeAttributeByIndex(a))) return mesh;
    return nullptr;
}

// The file's scene, with each mesh read by the mesh reader on its node
// (where the scene read gave the node none).
FbxScene* SceneWithMeshes(readertest::KitSession& pSession, const fs::path& pPath, int& pMeshes) {
    // The scene is created under the session's manager, so callers keep the session alive for as
    // long as they use the returned pointer.
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(pPath, scene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxStatus status;
    pMeshes = 0;
    // This reads the file a second time, apart from the import above. The loop needs no early exit
    // on failure, since the status is checked once it has ended.
    for (const meshes6::ReadMesh& read : meshes6::ReadMeshes(pSession, pPath.string(), status)) {
        EXPECT_TRUE(read.mAccepted) << read.mName;
        FbxNode* node = FindNode(scene, read.mName);
        // A mesh whose name matches no node is passed over and not counted, so pMeshes tells how
        // many meshes found their node, not how many were read.
        if (!node) continue;
        ++pMeshes;
        // Attaching a second mesh to a node that already has one would put its polygons in the
        // world list twice and upset the face counts. The mesh is counted either way.
        if (!NodeMesh(node)) node->AddNodeAttribute(read.mMesh);
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return scene;
}

// The files with a .obj beside them that holds their meshes at rest
// (the others' .obj holds a deformed, tessellated or subdivided surface).
const char* const kObjFiles[] = {
    "a_cube_6100_ascii.fbx",          "a_cube_6100_binary.fbx",          "a_null_pivots_6100_ascii.fbx",
    "a_null_pivots_6100_binary.fbx",  "a_pivot_offset_6100_binary.fbx",  "a_post_rotate_order_6100_binary.fbx",
    "a_rotation_order_6100_ascii.fbx", "a_rotation_order_6100_binary.fbx", "a_split_pivot_6100_ascii.fbx",
    "a_zero_scale_pivot_6100_ascii.fbx", "b_blob_6100_ascii.fbx",         "b_geometry_transform_instances_6100_ascii.fbx",
    "e_d20_6100_binary.fbx",
};

// Runs the command through the shell and returns what it printed, with the error stream folded in
// so that a failing tool's message shows up in the test output. The exit status is dropped:
// callers judge by the text. If the pipe can't be opened, the result is empty.
std::string RunCommand(const std::string& pCommand) {
    std::string output;
    // The deleter is pclose, so the pipe is closed and the child waited for on every way out of
    // the function.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((pCommand + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return output;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
    return output;
}

// Picks the number after "name:" at the start of a line: "\nFaces:   12" gives 12 for "Faces". The
// leading newline keeps a longer label that merely ends in the name from matching. A missing
// statistic gives -1, which no real count equals, so the caller's comparison fails.
int Statistic(const std::string& pInfo, const char* pName) {
    std::smatch match;
    const std::regex line(std::string("\n") + pName + ":\\s+([0-9]+)");
    return std::regex_search(pInfo, match, line) ? std::stoi(match[1]) : -1;
}

// Each step runs only if the one before succeeded, and the target version is set between
// Initialize and Export.
bool ExportFbx7(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, FbxStatus& pStatus) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), 0, pSession.Settings());
    if (ok) ok = exporter->SetFileExportVersion("FBX201400");
    if (ok) ok = exporter->Export(pScene);
    // The status is copied out before Destroy, as the exporter that holds it is gone afterwards.
    pStatus = exporter->GetStatus();
    exporter->Destroy();
    return ok;
}

// Files whose .obj places the polygons as the file does but whose normals
// are not the file's.
const std::map<std::string, const char*> kObjNormalsNotComparable = {
    {"b_blob_6100_ascii.fbx", "the .obj is marked as holding bad normals"},
    {"e_d20_6100_binary.fbx", "the .obj's normals are made again from the faces, not the file's per vertex"},
};

// Files whose models share one geometry ("NodeAttributeName" names the same
// object in each): the peer counts the shared mesh once.
const std::map<std::string, int> kModelsPerGeometry = {
    {"b_geometry_transform_instances_6100_ascii.fbx", 4},
};

// Placed by their nodes, the meshes give the .obj's polygons; written as
// an FBX 7 file by our writer, an independent reader finds the .obj's
// faces and corners in it.
TEST(Fbx6MeshCorpus, MeshesPlacedByTheirNodesGiveTheObjPolygons) {
    // The shell returns nonzero when the tool can't be found, which ends the test here with a hint
    // instead of failing later on every file's missing statistics.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    for (const char* name : kObjFiles) {
        SCOPED_TRACE(name);
        const std::string file = name;
        readertest::KitSession session;
        int meshes = 0;
        FbxScene* scene = SceneWithMeshes(session, Corpus(file), meshes);
        EXPECT_GT(meshes, 0);
        stated::ObjFile obj;
        // Cutting the name at "_6100_" gives the stem shared by the text and binary forms:
        // "a_cube_6100_ascii.fbx" and "a_cube_6100_binary.fbx" both lead to "a_cube.obj".
        ASSERT_TRUE(stated::ReadObj(Corpus(file.substr(0, file.find("_6100_")) + ".obj"), obj));
        // The .obj's faces are expanded from indices to positions, since polygons are matched by
        // where their corners lie and not by vertex numbering. The corner total is kept for the
        // peer check: six quads would make 24.
        std::vector<Polygon> faces;
        int corners = 0;
        for (const auto& face : obj.mFaces) {
            Polygon polygon;
            for (const int index : face) polygon.push_back(obj.mPositions.at(size_t(index)));
            corners += int(face.size());
            faces.push_back(std::move(polygon));
        }
        // With no faces, the comparisons below could hold without having tested anything.
        ASSERT_FALSE(faces.empty());
        const std::vector<Corners> world = WorldPolygons(scene);
        // Both checks are needed: equal totals rule out surplus polygons in the scene, and the
        // match count rules out .obj faces that found no partner.
        EXPECT_EQ(world.size(), faces.size());
        const Matches matches = MatchPolygons(world, obj, faces);
        EXPECT_EQ(matches.mPolygons, int(faces.size()));
        // The target is the number of corners at which a UV was compared, not the number of all
        // corners, so an .obj without UVs does not fail here.
        EXPECT_EQ(matches.mUVs, matches.mUVsCompared) << "corners whose UV differs from the .obj's";
        if (!kObjNormalsNotComparable.count(file)) {
            EXPECT_EQ(matches.mNormals, matches.mNormalsCompared) << "corners whose normal differs from the .obj's";
        }

        const fs::path written = readertest::TempDir() / ("peer_" + file);
        FbxStatus status;
        ASSERT_TRUE(ExportFbx7(session, scene, written, status)) << status.GetErrorString();
        // With -r the tool imports without post-processing. Otherwise, equal vertices could be
        // joined and the count would no longer be one per face corner, which the Vertices check
        // relies on. The quotes keep a path with spaces in one piece.
        const std::string info = RunCommand("assimp info '" + written.string() + "' -r");
        const auto shared = kModelsPerGeometry.find(file);
        // The .obj repeats a shared mesh for each model that places it, while the peer counts it
        // once. If 4 models place a mesh of 6 faces, the .obj has 24 and the peer is expected to
        // report 24 / 4 = 6.
        const int instances = shared == kModelsPerGeometry.end() ? 1 : shared->second;
        EXPECT_EQ(Statistic(info, "Faces"), int(faces.size()) / instances) << info;
        EXPECT_EQ(Statistic(info, "Vertices"), corners / instances) << info;
    }
}

// ---- layer elements against the FBX 7 twins

// Text twins print 15 significant digits.
bool Near(double pA, double pB) { return std::fabs(pA - pB) <= 1e-9 * std::max(1.0, std::fabs(pB)); }
// Takes doubles away from the exact template below. Near's tolerance is relative above 1 and
// absolute under it: a difference of 5e-7 passes at 1000 but not at 1.
bool SameValue(double pA, double pB) { return Near(pA, pB); }
bool SameValue(const FbxVector4& pA, const FbxVector4& pB) {
    // FBX 6 vectors carry no w.
    return Near(pA[0], pB[0]) && Near(pA[1], pB[1]) && Near(pA[2], pB[2]);
}
bool SameValue(const FbxVector2& pA, const FbxVector2& pB) { return Near(pA[0], pB[0]) && Near(pA[1], pB[1]); }
bool SameValue(const FbxColor& pA, const FbxColor& pB) {
    return Near(pA[0], pB[0]) && Near(pA[1], pB[1]) && Near(pA[2], pB[2]) && Near(pA[3], pB[3]);
}
// Catches the remaining value types, such as int and bool, and compares them exactly. For an int
// the template is a better match than the double overload, which would need a conversion, so
// integers never get a tolerance.
template <class T>
bool SameValue(const T& pA, const T& pB) {
    return pA == pB;
}

// Compares two elements of the same type, where absent on both sides counts as equal. A failed
// ASSERT leaves this function alone, so the caller goes on to the next element and one run can
// report several differing kinds.
template <class E>
void ExpectSameElement(const E* pSix, const E* pSeven, const std::string& pWhat) {
    SCOPED_TRACE(pWhat);
    // Presence has to agree first; past this line, a null pSix means that pSeven is null too, so
    // one test is enough before either is dereferenced.
    ASSERT_EQ(pSix != nullptr, pSeven != nullptr);
    if (!pSix) return;
    EXPECT_EQ(pSix->GetMappingMode(), pSeven->GetMappingMode());
    EXPECT_EQ(pSix->GetReferenceMode(), pSeven->GetReferenceMode());
    EXPECT_STREQ(pSix->GetName(), pSeven->GetName());
    const auto& six = pSix->GetDirectArray();
    const auto& seven = pSeven->GetDirectArray();
    // The loop indexes both arrays by one counter, so the counts must agree before it starts.
    // Inside, ASSERT stops at the first differing value instead of reporting thousands.
    ASSERT_EQ(six.GetCount(), seven.GetCount());
    for (int i = 0; i < six.GetCount(); ++i) ASSERT_TRUE(SameValue(six.GetAt(i), seven.GetAt(i))) << "value " << i;
    // Indices are compared as stored, not resolved to values: {a, b} with indices 0, 1 and {b, a}
    // with indices 1, 0 describe the same corners yet count as different.
    const auto& sixIndices = pSix->GetIndexArray();
    const auto& sevenIndices = pSeven->GetIndexArray();
    ASSERT_EQ(sixIndices.GetCount(), sevenIndices.GetCount());
    for (int i = 0; i < sixIndices.GetCount(); ++i) ASSERT_EQ(sixIndices.GetAt(i), sevenIndices.GetAt(i)) << "index " << i;
}

void ExpectSameLayers(const FbxMesh& pSix, const FbxMesh& pSeven) {
    // Must be an ASSERT, because the loop dereferences the layer at each index on both meshes.
    ASSERT_EQ(pSix.GetLayerCount(), pSeven.GetLayerCount());
    for (int i = 0; i < pSix.GetLayerCount(); ++i) {
        const FbxLayer& six = *pSix.GetLayer(i);
        const FbxLayer& seven = *pSeven.GetLayer(i);
        const std::string layer = "layer " + std::to_string(i) + " ";
        ExpectSameElement(six.GetNormals(), seven.GetNormals(), layer + "normals");
        ExpectSameElement(six.GetBinormals(), seven.GetBinormals(), layer + "binormals");
        ExpectSameElement(six.GetTangents(), seven.GetTangents(), layer + "tangents");
        ExpectSameElement(six.GetVertexColors(), seven.GetVertexColors(), layer + "colours");
        ExpectSameElement(six.GetSmoothing(), seven.GetSmoothing(), layer + "smoothing");
        ExpectSameElement(six.GetVertexCrease(), seven.GetVertexCrease(), layer + "vertex creases");
        ExpectSameElement(six.GetEdgeCrease(), seven.GetEdgeCrease(), layer + "edge creases");
        ExpectSameElement(six.GetHole(), seven.GetHole(), layer + "holes");
        ExpectSameElement(six.GetVisibility(), seven.GetVisibility(), layer + "visibility");
        ExpectSameElement(six.GetPolygonGroups(), seven.GetPolygonGroups(), layer + "polygon groups");
        // The end index is inclusive. A channel that neither mesh uses is null on both sides and
        // passes.
        for (int channel = FbxLayerElement::sTypeTextureStartIndex; channel <= FbxLayerElement::sTypeTextureEndIndex;
             ++channel)
            ExpectSameElement(six.GetUVs(channel), seven.GetUVs(channel), layer + "UVs of channel " + std::to_string(channel));
    }
}

// FBX 6 files and their FBX 7 twins (the same scene from the same tool).
const std::pair<const char*, const char*> kTwins[] = {
    {"a_color_sets_6100_ascii.fbx", "a_color_sets_7500_binary.fbx"},
    {"a_color_sets_6100_binary.fbx", "a_color_sets_7500_binary.fbx"},
    {"a_uv_and_color_sets_6100_ascii.fbx", "a_uv_and_color_sets_7500_binary.fbx"},
    {"a_uv_set_tangent_w_6100_ascii.fbx", "a_uv_set_tangent_w_7700_binary.fbx"},
    {"a_polygon_hole_6100_binary.fbx", "a_polygon_hole_7700_ascii.fbx"},
    {"b_edge_visibility_6100_ascii.fbx", "b_edge_visibility_7500_ascii.fbx"},
    {"a_vertex_crease_6100_ascii.fbx", "a_vertex_crease_7700_ascii.fbx"},
    {"a_vertex_crease_6100_binary.fbx", "a_vertex_crease_7700_ascii.fbx"},
};

TEST(Fbx6MeshCorpus, LayerElementsEqualThoseOfTheFbx7Twin) {
    for (const auto& [six, seven] : kTwins) {
        SCOPED_TRACE(six);
        readertest::KitSession session;
        FbxScene* twin = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(Corpus(seven), twin).mImported);
        FbxStatus status;
        const auto meshes = meshes6::ReadMeshes(session, Corpus(six).string(), status);
        // An empty list would skip the loop and let the pair pass with nothing compared.
        ASSERT_FALSE(meshes.empty());
        for (const meshes6::ReadMesh& read : meshes) {
            SCOPED_TRACE(read.mName);
            // Null here means either that the twin has no node of that name or that the node has
            // no mesh; the assertion below stops on both.
            const FbxMesh* other = NodeMesh(FindNode(twin, read.mName));
            ASSERT_NE(other, nullptr);
            ASSERT_EQ(read.mMesh->GetControlPointsCount(), other->GetControlPointsCount());
            ASSERT_EQ(read.mMesh->GetPolygonVertexCount(), other->GetPolygonVertexCount());
            EXPECT_EQ(read.mMesh->GetMeshEdgeCount(), other->GetMeshEdgeCount());
            ExpectSameLayers(*read.mMesh, *other);
        }
    }
}

// The tangents each mesh of the file states: mapping text and values, by
// the model's name.
std::map<std::string, std::pair<std::string, std::vector<double>>> StatedTangents(const fs::path& pPath) {
    std::map<std::string, std::pair<std::string, std::vector<double>>> tangents;
    // Takes the expected values straight from the file's fields, so they don't depend on the mesh
    // reader under test. The container works as a cursor: each block entered is left again and
    // each field closed, or the next FindField would search from the wrong place.
    stated6::WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        while (c.FindField("Model")) {
            std::string name = c.NextString();
            // Drops the class prefix: in "Model::Box" the "::" is found at 5, so the name starts
            // at 7 and is "Box". This is the key the mesh's name is looked up by.
            name = name.substr(name.find("::") + 2);
            // The type is the value after the name, so it has to be read second. The block is
            // entered just for meshes; other models go straight to CloseField.
            if (std::string(c.NextString()) == "Mesh" && c.EnterBlock()) {
                if (c.FindField("LayerElementTangent") && c.EnterBlock()) {
                    // The entry is created here, so a mesh without a tangent element does not
                    // appear in the map at all.
                    auto& [mapping, values] = tangents[name];
                    mapping = c.ReadStringField("MappingInformationType", "");
                    if (c.FindField("Tangents")) {
                        while (c.GetRemainingValueCount() > 0) values.push_back(c.NextDouble());
                        c.CloseField();
                    }
                    c.ExitBlock();
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
    });
    return tangents;
}

// Tangents pointing both ways along the same axis stay as the file has
// them.
TEST(Fbx6MeshCorpus, TangentSignsReadAsTheFileStates) {
    for (const char* name : {"a_tangent_sign_6100_ascii.fbx", "a_tangent_sign_6100_binary.fbx"}) {
        SCOPED_TRACE(name);
        const auto stated = StatedTangents(Corpus(name));
        ASSERT_FALSE(stated.empty());
        readertest::KitSession session;
        FbxStatus status;
        const auto meshes = meshes6::ReadMeshes(session, Corpus(name).string(), status);
        // The map holds only meshes that state tangents, so equal sizes also require that every
        // mesh read from these files has them.
        ASSERT_EQ(meshes.size(), stated.size());
        // Declared per file, so the text and the binary form must each show both directions.
        std::set<double> signs;
        for (const meshes6::ReadMesh& read : meshes) {
            SCOPED_TRACE(read.mName);
            const auto& [mapping, values] = stated.at(read.mName);
            const FbxLayerElementTangent* tangents = read.mMesh->GetLayer(0)->GetTangents();
            ASSERT_NE(tangents, nullptr);
            EXPECT_EQ(FbxLayerFileNames::kMappingModes[tangents->GetMappingMode()], mapping);
            const auto& array = tangents->GetDirectArray();
            // The file lists three numbers per tangent in one flat run, so 24 tangents need 72
            // values. The y of the second tangent (i = 1, k = 1) is value 4.
            ASSERT_EQ(array.GetCount() * 3, int(values.size()));
            for (int i = 0; i < array.GetCount(); ++i)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(array.GetAt(i)[k], values[size_t(3 * i + k)]);
            signs.insert(array.GetAt(0)[0]);
        }
        // One sign per mesh is collected, the x of its first tangent. Requiring exactly -1 and 1
        // shows that the file does hold opposite directions, so a reader that folded them into one
        // would be noticed.
        EXPECT_EQ(signs, (std::set<double>{-1.0, 1.0}));
    }
}

}  // namespace

// Interoperability with an independent FBX implementation (assimp, run as a
// black box): it reads what we write, and we read what it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"

namespace {

namespace fs = std::filesystem;

// The exit status of the shell is zero only if the command was found and ran, and the redirection
// keeps its output out of the test log.
bool HaveAssimp() { return std::system("assimp version >/dev/null 2>&1") == 0; }
constexpr const char* kNoAssimp = "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";

// Folds the error stream into the output, so that what the tool complains about ends up in the
// failure messages. The exit status is dropped when the deleter calls pclose. If the pipe cannot
// be opened the result is empty, which Statistic then turns into -1.
std::string RunCommand(const std::string& pCommand) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((pCommand + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return output;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
    return output;
}

// Takes the number from a line such as "Meshes:   1". The newline in the pattern ties the name to
// the start of a line, so a longer label that merely ends in it does not match. The name goes into
// the pattern unescaped and must be plain text. Without a match the result is -1, which no
// expected count equals.
int Statistic(const std::string& pInfo, const char* pName) {
    std::smatch match;
    const std::regex line(std::string("\n") + pName + ":\\s+([0-9]+)");
    return std::regex_search(pInfo, match, line) ? std::stoi(match[1]) : -1;
}

// A cube with edges of length 2 around the origin. Whole numbers come through a text form
// unchanged, which lets the tests compare them exactly.
const double kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Each row is a face, given as four indices into kCorners. Every corner belongs to three faces,
// which makes 24 face corners from 8 points.
const int kQuads[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {4, 0, 3, 7}};

// The least document a reader takes for a mesh: a geometry, a model and the
// connections between them and the scene.
void WriteCubeDocument(FbxFieldContainer& w) {
    std::vector<int> polygonVertices;
    // The last index of a polygon is stored as its complement, which marks where the polygon ends:
    // the first face becomes 0, 1, 2, -4. A plain minus sign could not mark index 0, while ~0 is
    // -1.
    for (const auto& quad : kQuads)
        for (int k = 0; k < 4; ++k) polygonVertices.push_back(k == 3 ? ~quad[k] : quad[k]);
    // Values go in before the block of their field, and blocks and fields are finished in the
    // reverse order of their starts.
    w.StartField("Objects");
    w.StartBlock();
    w.StartField("Geometry");
    w.PutLong(1001);
    w.PutString("Geometry::Cube");
    w.PutString("Mesh");
    w.StartBlock();
    w.StartField("Vertices");
    // Eight items of three doubles each, read straight through from the first element, since the
    // rows of kCorners lie next to each other in memory.
    w.PutDoubleArray(8, &kCorners[0][0], 3);
    w.FinishField();
    w.StartField("PolygonVertexIndex");
    w.PutIntArray(int64_t(polygonVertices.size()), polygonVertices.data());
    w.FinishField();
    w.WriteIntField("GeometryVersion", 124);
    w.FinishBlock();
    w.FinishField();
    w.StartField("Model");
    w.PutLong(1002);
    w.PutString("Model::Cube");
    w.PutString("Mesh");
    w.StartBlock();
    w.WriteIntField("Version", 232);
    w.FinishBlock();
    w.FinishField();
    w.FinishBlock();
    w.FinishField();
    w.StartField("Connections");
    w.StartBlock();
    // The ids are those put into the two objects above: model 1002 hangs under 0, the scene root,
    // and geometry 1001 under model 1002.
    for (const auto& [child, parent] : {std::pair<int64_t, int64_t>{1002, 0}, {1001, 1002}}) {
        w.StartField("C");
        w.PutString("OO");
        w.PutLong(child);
        w.PutLong(parent);
        w.FinishField();
    }
    w.FinishBlock();
    w.FinishField();
}

// The name becomes part of both a file name and a test name, so it must be unique and hold only
// letters, digits and underscores.
struct OurForm {
    const char* name;
    int version;
    bool binary;
    bool compress;
};

class OursReadByAssimp : public ::testing::TestWithParam<OurForm> {};

TEST_P(OursReadByAssimp, WithTheRightCounts) {
    ASSERT_TRUE(HaveAssimp()) << kNoAssimp;
    const OurForm& form = GetParam();
    const fs::path path = testsupport::TempDir() / (std::string("ours_") + form.name + ".fbx");
    // The status lives outside the block because the container is given its address. The block
    // ends the container's life before the status is checked and assimp opens the file.
    FbxStatus status;
    {
        // From version 7500 on, binary files use 64-bit record offsets instead of 32-bit ones, so
        // the width has to follow the version.
        FbxFieldContainer w(&status, form.version >= 7500);
        w.SetFbx7Mode(true);
        w.SetCompressArrays(form.compress);
        // The cube's arrays are small; a minimum of zero keeps their size from ruling out
        // compression in the compressed forms.
        w.SetCompressMinSize(0);
        FbxIOFileHeaderInfo info;
        info.mFileVersion = form.version;
        ASSERT_TRUE(w.CreateFile(path.string().c_str(), nullptr, form.binary, false, &info));
        WriteCubeDocument(w);
    }
    ASSERT_EQ(status.GetCode(), FbxStatus::eSuccess) << status.GetErrorString();
    // The -r flag asks for a raw import without postprocessing, so assimp does not join equal
    // vertices before it counts them.
    const std::string info = RunCommand("assimp info " + path.string() + " -r");
    EXPECT_EQ(Statistic(info, "Meshes"), 1) << info;
    EXPECT_EQ(Statistic(info, "Faces"), 6) << info;
    // The importer gives each face corner a vertex of its own: 6 faces of 4 corners make 24, not
    // the 8 points in the file.
    EXPECT_EQ(Statistic(info, "Vertices"), 24) << info;
}

INSTANTIATE_TEST_SUITE_P(Forms, OursReadByAssimp,
                         ::testing::Values(OurForm{"binary7400_raw", 7400, true, false},
                                           OurForm{"binary7400_compressed", 7400, true, true},
                                           OurForm{"binary7500_raw", 7500, true, false},
                                           OurForm{"binary7500_compressed", 7500, true, true},
                                           OurForm{"ascii7400", 7400, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The opened flag tells a file that could not be opened from one that opened but lacked the
// arrays.
struct Arrays {
    std::vector<double> vertices;
    std::vector<int> polygonVertices;
    int version = 0;
    bool opened = false;
};

// Tries 64-bit offsets first and then 32-bit ones, each with a fresh container, and keeps the
// first that opens the file.
Arrays ReadArrays(const fs::path& pPath) {
    Arrays arrays;
    FbxStatus status;
    for (bool wide : {true, false}) {
        FbxFieldContainer r(&status, wide);
        r.SetFbx7Mode(true);
        if (!r.OpenFile(pPath.string().c_str())) continue;
        arrays.opened = true;
        arrays.version = r.GetFileVersion();
        // Each step runs only if the one before it succeeded, so a missing field or block leaves
        // the arrays empty. The values are copied out because the container is destroyed at the
        // end of this pass.
        if (r.FindField("Objects") && r.EnterBlock() && r.FindField("Geometry") && r.EnterBlock()) {
            int n = 0;
            if (r.FindField("Vertices"))
                if (const double* v = r.NextDoubleArray(&n)) arrays.vertices.assign(v, v + n);
            if (r.FindField("PolygonVertexIndex"))
                if (const int* p = r.NextIntArray(&n)) arrays.polygonVertices.assign(p, p + n);
        }
        break;
    }
    return arrays;
}

TEST(AssimpReadByUs, BinaryAndAsciiExportsGiveTheSameArrays) {
    ASSERT_TRUE(HaveAssimp()) << kNoAssimp;
    const fs::path dir = testsupport::TempDir();
    {
        // Leaving the block flushes and closes the stream, so assimp finds the whole file.
        std::ofstream obj(dir / "peer_cube.obj");
        for (const auto& c : kCorners) obj << "v " << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
        // OBJ counts vertices from 1, so the first face is written as "f 1 2 3 4".
        for (const auto& q : kQuads) obj << "f " << q[0] + 1 << ' ' << q[1] + 1 << ' ' << q[2] + 1 << ' ' << q[3] + 1 << '\n';
    }
    const std::string obj = (dir / "peer_cube.obj").string();
    // The format id fbx selects the binary form and fbxa the text form.
    RunCommand("assimp export " + obj + " " + (dir / "peer_binary.fbx").string() + " -ffbx");
    RunCommand("assimp export " + obj + " " + (dir / "peer_ascii.fbx").string() + " -ffbxa");
    const Arrays binary = ReadArrays(dir / "peer_binary.fbx");
    const Arrays ascii = ReadArrays(dir / "peer_ascii.fbx");
    ASSERT_TRUE(binary.opened) << "nested lists without null records, footer constants";
    ASSERT_TRUE(ascii.opened);
    EXPECT_EQ(binary.version, 7500);
    EXPECT_EQ(binary.vertices.size(), 72u);
    EXPECT_EQ(binary.polygonVertices.size(), 24u);
    EXPECT_EQ(binary.vertices, ascii.vertices);
    EXPECT_EQ(binary.polygonVertices, ascii.polygonVertices);
    // Every corner of the source shows up, in the order of its faces.
    for (size_t p = 0; p < binary.polygonVertices.size(); ++p) {
        int index = binary.polygonVertices[p];
        // Undoes the end-of-polygon mark: -4 becomes 3 again.
        if (index < 0) index = ~index;
        // With four corners to a face, p = 6 is corner 2 of face 1, which is kQuads[1][2] = 6.
        // Coordinates are compared rather than indices, because the peer may number the vertices
        // differently.
        const int corner = kQuads[p / 4][p % 4];
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(binary.vertices[size_t(index) * 3 + size_t(axis)], kCorners[corner][axis]);
    }
}

}  // namespace

// Arrays decoded straight into the kit's storage: points, polygon vertices
// and layer elements come out alike from raw and compressed payloads of both
// record widths, and a compressed payload that claims far more than its
// stream gives is refused with a message, without taking memory for the
// claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "ReaderTestSupport.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayerElement.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;

using readertest::Doubles;
using readertest::Ints;

// One mesh: its points, polygon vertices and the normal and UV elements.
void WriteMesh(const std::filesystem::path& pPath, int pVersion, bool pCompress, const std::vector<double>& pPoints,
               const std::vector<int>& pPolygonVertices, const std::vector<double>& pNormals,
               const std::vector<double>& pUVs, const std::vector<int>& pUVIndex) {
    // The raw and compressed forms differ only in what goes through this callback, so a test can
    // write one mesh twice and compare the imports against the same source vectors.
    readertest::WriteFbx(pPath, {true, false, pVersion}, [&](FbxFieldContainer& c) {
        c.SetCompressArrays(pCompress);
        // With the minimum at zero, pCompress alone decides the form of an array.
        // EditCompressedArray depends on this, since it looks for headers marked as compressed.
        c.SetCompressMinSize(0);
        readertest::WriteObjectTypes(c, {"Geometry"});
        StartBlockField(c, "Objects");
        readertest::WriteObjectRecord(c, "Geometry", 10, "Mesh", "Mesh", [&](FbxFieldContainer& g) {
            Doubles(g, "Vertices", pPoints);
            // An empty list leaves the record out altogether, which gives a mesh of bare points
            // for the memory test.
            if (!pPolygonVertices.empty()) Ints(g, "PolygonVertexIndex", pPolygonVertices);
            g.WriteIntField("GeometryVersion", 124);
            // No normals means no UVs and no layer either, whatever pUVs holds. The return leaves
            // only the inner callback, so the Objects block is still ended below.
            if (pNormals.empty()) return;
            g.StartField("LayerElementNormal");
            g.PutInt(0);
            g.StartBlock();
            g.WriteIntField("Version", 101);
            // One normal per polygon corner, stored in corner order: pNormals needs three doubles
            // for each entry of pPolygonVertices.
            g.WriteStringField("MappingInformationType", "ByPolygonVertex");
            g.WriteStringField("ReferenceInformationType", "Direct");
            Doubles(g, "Normals", pNormals);
            EndBlockField(g);
            g.StartField("LayerElementUV");
            g.PutInt(0);
            g.StartBlock();
            g.WriteIntField("Version", 101);
            g.WriteStringField("MappingInformationType", "ByPolygonVertex");
            // Here UVIndex holds one entry per polygon corner, and each entry picks a pair of
            // doubles from UV.
            g.WriteStringField("ReferenceInformationType", "IndexToDirect");
            Doubles(g, "UV", pUVs);
            Ints(g, "UVIndex", pUVIndex);
            EndBlockField(g);
            g.StartField("Layer");
            g.PutInt(0);
            g.StartBlock();
            // The layer refers to each element by type and number. The 0 must match the number put
            // after LayerElementNormal and LayerElementUV above, or GetLayer(0) would not lead to
            // them.
            for (const char* type : {"LayerElementNormal", "LayerElementUV"}) {
                g.StartField("LayerElement");
                g.StartBlock();
                g.WriteStringField("Type", type);
                g.WriteIntField("TypedIndex", 0);
                EndBlockField(g);
            }
            EndBlockField(g);
        });
        EndBlockField(c);
    });
}

// Null stands for no mesh as well as for several, so the callers' check for null also fails a
// scene that gained an extra one.
FbxMesh* OnlyMesh(FbxScene* pScene) {
    return pScene->GetMemberCount<FbxMesh>() == 1 ? pScene->GetMember<FbxMesh>(0) : nullptr;
}

// Writes one mesh in four forms, imports each in a session of its own and compares every value
// with the source vectors. Version 7400 has 32-bit record headers and 7500 has 64-bit ones. The
// comparisons are exact, because decoding has no reason to round.
TEST(ArrayDecode, RawAndCompressedArraysFillTheKitAlike) {
    // A hundred triangles over 300 points, every array large enough to be
    // compressed, with values that differ in every byte.
    constexpr int kPoints = 300, kTriangles = 100, kUVs = 150;
    std::vector<double> points, normals, uvs;
    std::vector<int> polygonVertices, uvIndex;
    for (int i = 0; i < kPoints; ++i) points.insert(points.end(), {i + 0.125, -i - 0.5, i * 1e10 + 3});
    // The last corner of a polygon is stored as its bitwise complement, which makes it negative.
    // Triangle 1 is 3, 5, ~4, that is 3, 5, -5. The largest point used is 3 * 99 + 2 = 299, the
    // last of the 300.
    for (int t = 0; t < kTriangles; ++t) polygonVertices.insert(polygonVertices.end(), {3 * t, 3 * t + 2, ~(3 * t + 1)});
    for (int i = 0; i < 3 * kTriangles; ++i) {
        normals.insert(normals.end(), {i * 0.25, 1.0 - i, -0.0625 * i});
        // 7 and 150 share no factor, so the 300 corners use each UV pair exactly twice and in a
        // scattered order: corner 22 takes pair 154 % 150 = 4.
        uvIndex.push_back((i * 7) % kUVs);
    }
    for (int i = 0; i < kUVs; ++i) uvs.insert(uvs.end(), {i * 0.2, 1 - i * 0.3});
    struct Case {
        int version;
        bool compress;
    };
    for (const Case& form : {Case{7400, false}, Case{7400, true}, Case{7500, false}, Case{7500, true}}) {
        SCOPED_TRACE(std::to_string(form.version) + (form.compress ? " compressed" : " raw"));
        const auto path = readertest::TempDir() / "decoded.fbx";
        WriteMesh(path, form.version, form.compress, points, polygonVertices, normals, uvs, uvIndex);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        FbxMesh* mesh = OnlyMesh(scene);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetControlPointsCount(), kPoints);
        // The file gives three coordinates per point while the kit keeps four; the fourth is
        // expected to be 1. For the normals further down it is expected to be 0.
        for (int i = 0; i < kPoints; ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(mesh->GetControlPoints()[i][k], k < 3 ? points[size_t(i) * 3 + size_t(k)] : 1.0) << i;
        ASSERT_EQ(mesh->GetPolygonCount(), kTriangles);
        ASSERT_EQ(mesh->GetPolygonVertexCount(), 3 * kTriangles);
        // The mesh hands out plain point numbers, so the end mark has to be undone before
        // comparing: a stated -5 is expected as 4.
        for (int v = 0; v < 3 * kTriangles; ++v)
            EXPECT_EQ(mesh->GetPolygonVertices()[v], polygonVertices[size_t(v)] < 0 ? ~polygonVertices[size_t(v)]
                                                                                   : polygonVertices[size_t(v)]);
        EXPECT_EQ(mesh->GetPolygonSize(kTriangles - 1), 3);
        // This is the position in the vertex list where the polygon starts: 3 * 100 - 3 = 297 for
        // the last triangle.
        EXPECT_EQ(mesh->GetPolygonVertexIndex(kTriangles - 1), 3 * kTriangles - 3);
        const FbxLayerElementNormal* normalElement = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetNormals() : nullptr;
        ASSERT_NE(normalElement, nullptr);
        const auto& normalArray = normalElement->GetDirectArray();
        ASSERT_EQ(normalArray.GetCount(), 3 * kTriangles);
        for (int i = 0; i < 3 * kTriangles; ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(normalArray.GetAt(i)[k], k < 3 ? normals[size_t(i) * 3 + size_t(k)] : 0.0) << i;
        const FbxLayerElementUV* uvElement = mesh->GetElementUV(0);
        ASSERT_NE(uvElement, nullptr);
        ASSERT_EQ(uvElement->GetDirectArray().GetCount(), kUVs);
        for (int i = 0; i < kUVs; ++i) {
            EXPECT_EQ(uvElement->GetDirectArray().GetAt(i)[0], uvs[size_t(i) * 2]);
            EXPECT_EQ(uvElement->GetDirectArray().GetAt(i)[1], uvs[size_t(i) * 2 + 1]);
        }
        // The index is checked apart from the pairs it picks from, so a fault in either array
        // shows up under its own line.
        ASSERT_EQ(uvElement->GetIndexArray().GetCount(), 3 * kTriangles);
        for (int i = 0; i < 3 * kTriangles; ++i) EXPECT_EQ(uvElement->GetIndexArray().GetAt(i), uvIndex[size_t(i)]);
    }
}

// Finds the one compressed array whose header is the letter and count given
// and lets pEdit change the file's bytes, given the header's place; writes
// them back when it answers true.
template <class Edit>
bool EditCompressedArray(const std::filesystem::path& pPath, char pLetter, uint32_t pCount, const Edit& pEdit) {
    std::ifstream in(pPath, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the same path is opened again for writing below.
    in.close();
    // A compressed array starts with its type letter, a 4-byte element count, a 4-byte encoding (1
    // for deflated) and the 4-byte length of the stream, then the stream itself. The first nine
    // bytes are rebuilt here as the search pattern; copying the integers as they lie in memory
    // takes a little-endian host, like the file.
    char header[9] = {pLetter};
    std::memcpy(header + 1, &pCount, 4);
    const uint32_t deflated = 1;
    std::memcpy(header + 5, &deflated, 4);
    auto at = std::search(bytes.begin(), bytes.end(), header, header + 9);
    // A second match means the header does not single out one array, so nothing is changed. Two
    // arrays of the same letter and count in one file therefore cannot be edited through this
    // function.
    if (at == bytes.end() || std::search(at + 1, bytes.end(), header, header + 9) != bytes.end()) return false;
    if (!pEdit(bytes, size_t(at - bytes.begin()))) return false;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // import that follows reads the edited bytes.
    std::ofstream(pPath, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return true;
}

// Spoils the check word (the last byte) of the one compressed stream whose
// array header is the letter and count given.
bool DamageStream(const std::filesystem::path& pPath, char pLetter, uint32_t pCount) {
    return EditCompressedArray(pPath, pLetter, pCount, [](std::vector<char>& pBytes, size_t pAt) {
        uint32_t stored = 0;
        std::memcpy(&stored, &pBytes[pAt + 9], 4);
        // The stream length sits at offset 9 and the stream begins at offset 13. With a length of
        // 100 the last byte is at pAt + 112.
        const size_t last = pAt + 13 + stored - 1;
        if (last >= pBytes.size()) return false;
        // XOR with a nonzero value changes the byte whatever it was. As only the closing checksum
        // is hit, the data before it still inflates and the damage shows at the very end of the
        // stream.
        pBytes[last] = char(pBytes[last] ^ 0x5a);
        return true;
    });
}

// Runs the same mesh clean and with chosen streams damaged, and checks for each array whether it
// is complete or empty. An array that failed must not take its intact neighbours with it, except
// that polygons cannot outlive the points they refer to.
TEST(ArrayDecode, LargeArraysFillTheKitAsSmallOnesDo) {
    // Arrays large enough to be filled in parts on several threads (raw) or
    // inflated side by side (compressed); a damaged stream among them empties
    // its array and is reported as it would be had it been found at once.
    constexpr int kPoints = 301000, kTriangles = 100000, kUVs = 300000;
    std::vector<double> points, normals, uvs;
    std::vector<int> polygonVertices, uvIndex;
    std::mt19937_64 random(7);
    // Keeps 53 random bits and scales them to the range from 0 up to but not including 1, which a
    // double holds exactly. Such values hardly compress, so the streams stay large; the fixed seed
    // makes each run write the same data.
    auto noise = [&] { return double(random() >> 11) * 0x1p-53; };
    for (int i = 0; i < kPoints; ++i) points.insert(points.end(), {noise(), -noise(), i + noise()});
    for (int t = 0; t < kTriangles; ++t) polygonVertices.insert(polygonVertices.end(), {3 * t, 3 * t + 2, ~(3 * t + 1)});
    for (int i = 0; i < 3 * kTriangles; ++i) {
        normals.insert(normals.end(), {noise(), 1.0 - noise(), -noise()});
        uvIndex.push_back((i * 7) % kUVs);
    }
    for (int i = 0; i < kUVs; ++i) uvs.insert(uvs.end(), {noise(), 1 - noise()});
    struct Case {
        const char* what;
        bool compress;
        // Letter and element count of each array whose stream is to be spoiled.
        std::vector<std::pair<char, uint32_t>> damaged;
        bool pointsKept, normalsKept, uvsKept;
        // The whole error text expected after the import, empty when nothing was damaged.
        const char* status;
    };
    // Counts in doubles, as the array headers state them: 903000, 900000 and 600000. They have to
    // stay distinct for DamageStream to find its array.
    const uint32_t pointDoubles = 3 * kPoints, normalDoubles = 9 * kTriangles, uvDoubles = 2 * kUVs;
    // The status holds the later of two failures. With the points gone, every polygon vertex is
    // out of range, and that message is the one left; with normals and UVs both damaged, the one
    // for UV remains, which comes second in the file.
    for (const Case& c :
         {Case{"raw", false, {}, true, true, true, ""}, Case{"compressed", true, {}, true, true, true, ""},
          Case{"points damaged", true, {{'d', pointDoubles}}, false, true, true,
               "Polygon vertex index out of range (invalid data)"},
          Case{"normals damaged", true, {{'d', normalDoubles}}, true, false, true,
               "Array Normals could not be decoded (invalid data)"},
          Case{"normals and UVs damaged", true, {{'d', normalDoubles}, {'d', uvDoubles}}, true, false, false,
               "Array UV could not be decoded (invalid data)"}}) {
        SCOPED_TRACE(c.what);
        const auto path = readertest::TempDir() / "large-decoded.fbx";
        WriteMesh(path, 7500, c.compress, points, polygonVertices, normals, uvs, uvIndex);
        // Asserted, since a file left undamaged would test something other than the case says.
        for (const auto& [letter, count] : c.damaged) ASSERT_TRUE(DamageStream(path, letter, count));
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        EXPECT_STREQ(result.mStatus.GetErrorString(), c.status);
        FbxMesh* mesh = OnlyMesh(scene);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetControlPointsCount(), c.pointsKept ? kPoints : 0);
        // One flag for all the loops avoids a separate expectation for each of over a million
        // values. It is not reset, so after a mismatch in the points the later checks fail too,
        // and the first message is the one to read. An emptied array runs no loop and leaves the
        // flag as it is.
        bool same = true;
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
            for (int k = 0; k < 4; ++k)
                same = same && mesh->GetControlPoints()[i][k] == (k < 3 ? points[size_t(i) * 3 + size_t(k)] : 1.0);
        EXPECT_TRUE(same) << "points";
        ASSERT_EQ(mesh->GetPolygonCount(), c.pointsKept ? kTriangles : 0);
        const FbxLayerElementNormal* normalElement = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetNormals() : nullptr;
        ASSERT_NE(normalElement, nullptr);
        const auto& normalArray = normalElement->GetDirectArray();
        ASSERT_EQ(normalArray.GetCount(), c.normalsKept ? 3 * kTriangles : 0);
        for (int i = 0; i < normalArray.GetCount(); ++i)
            for (int k = 0; k < 4; ++k)
                same = same && normalArray.GetAt(i)[k] == (k < 3 ? normals[size_t(i) * 3 + size_t(k)] : 0.0);
        EXPECT_TRUE(same) << "normals";
        const FbxLayerElementUV* uvElement = mesh->GetElementUV(0);
        ASSERT_NE(uvElement, nullptr);
        ASSERT_EQ(uvElement->GetDirectArray().GetCount(), c.uvsKept ? kUVs : 0);
        for (int i = 0; i < uvElement->GetDirectArray().GetCount(); ++i)
            same = same && uvElement->GetDirectArray().GetAt(i)[0] == uvs[size_t(i) * 2] &&
                   uvElement->GetDirectArray().GetAt(i)[1] == uvs[size_t(i) * 2 + 1];
        EXPECT_TRUE(same) << "UVs";
        // The UV index is an array of its own and is expected complete in every case, even when
        // the pairs it refers to were lost.
        ASSERT_EQ(uvElement->GetIndexArray().GetCount(), 3 * kTriangles);
    }
}

TEST(ArrayDecode, PolygonVerticesBecomeTheirPolygonsHoweverTheyAreReadIn) {
    // Polygons of one to seven vertices, enough of them that a raw list is
    // read from its file in several pieces with polygons across their
    // borders: every polygon comes out as the list states it, the last one
    // also without its end marker; a vertex past the points, only near the
    // list's end, leaves the mesh with its points and no polygons.
    constexpr int kPoints = 1000;
    std::vector<double> points;
    for (int i = 0; i < kPoints; ++i) points.insert(points.end(), {double(i), 0.5, -1.0});
    std::vector<int> stated;
    // The sizes run 1, 6, 4, 2, 7, 5, 3 and repeat, 28 vertices per seven polygons. Only whole
    // polygons are added, so the list ends at 300003 entries, with a last polygon of four.
    for (int p = 0; stated.size() < 300000; ++p) {
        const int size = 1 + (p * 5) % 7;
        for (int k = 0; k < size; ++k) {
            const int point = (p * 13 + k * 101) % kPoints;
            // The complement, unlike a minus sign, can also mark point 0: ~0 is -1.
            stated.push_back(k + 1 == size ? ~point : point);
        }
    }
    struct Case {
        const char* what;
        bool openLast, outside;
    };
    for (const bool compress : {false, true}) {
        for (const Case& c : {Case{"every polygon ended", false, false}, Case{"last polygon open", true, false},
                              Case{"a vertex outside the points", false, true}}) {
            SCOPED_TRACE(std::string(c.what) + (compress ? ", compressed" : ", raw"));
            std::vector<int> list = stated;
            // A second complement takes the mark off again, so the list ends on a plain point
            // number.
            if (c.openLast) list.back() = ~list.back();
            // 1000 is the first number past the points 0 to 999. Entry 299993 opens a polygon of
            // six, so no end mark is overwritten and the range is the only thing wrong.
            if (c.outside) list[list.size() - 10] = kPoints;
            // The polygons as the list states them: each one's first vertex
            // and size; each vertex's point.
            std::vector<std::pair<int, int>> polygons;
            std::vector<int> vertices;
            for (size_t v = 0, first = 0; v < list.size(); ++v) {
                vertices.push_back(list[v] < 0 ? ~list[v] : list[v]);
                // A polygon ends at a negative entry or at the end of the list. From 5, 6, ~7, 8
                // come the pairs (0, 3) and (3, 1), the second one without a mark.
                if (list[v] < 0 || v + 1 == list.size()) {
                    polygons.emplace_back(int(first), int(v + 1 - first));
                    first = v + 1;
                }
            }
            const auto path = readertest::TempDir() / "polygons.fbx";
            WriteMesh(path, 7500, compress, points, list, {}, {}, {});
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(path, scene);
            EXPECT_STREQ(result.mStatus.GetErrorString(),
                         c.outside ? "Polygon vertex index out of range (invalid data)" : "");
            FbxMesh* mesh = OnlyMesh(scene);
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->GetControlPointsCount(), kPoints);
            // One bad vertex costs all the polygons, not just its own, so there is nothing to
            // compare with the stated list.
            if (c.outside) {
                EXPECT_EQ(mesh->GetPolygonCount(), 0);
                EXPECT_EQ(mesh->GetPolygonVertexCount(), 0);
                continue;
            }
            ASSERT_EQ(mesh->GetPolygonCount(), int(polygons.size()));
            // Has to hold before std::equal below, which reads that many entries through the
            // mesh's bare pointer.
            ASSERT_EQ(mesh->GetPolygonVertexCount(), int(vertices.size()));
            bool same = true;
            for (size_t p = 0; p < polygons.size() && same; ++p)
                same = mesh->GetPolygonVertexIndex(int(p)) == polygons[p].first &&
                       mesh->GetPolygonSize(int(p)) == polygons[p].second;
            EXPECT_TRUE(same) << "polygons";
            EXPECT_TRUE(std::equal(vertices.begin(), vertices.end(), mesh->GetPolygonVertices())) << "vertices";
        }
    }
}

#if !defined(_WIN32)
// A growth of -1 means the child gave no complete answer; the caller checks for it before using
// the other fields.
struct ChildImport {
    long grownKilobytes = -1;
    bool imported = false;
    std::string status;
};

// Imports the file in a process of its own: how far its memory grew, and
// what the import answered.
ChildImport ImportInChild(const std::filesystem::path& pPath) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    // Peak memory is kept per process and does not fall again, so two imports in one process would
    // hide each other's figures. If fork fails, the code below runs as the parent, finds the pipe
    // at its end and returns -1.
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        rusage before{};
        // Taken before the session exists, so the kit's own start-up counts as growth. Both
        // imports carry that share, and it drops out when they are compared.
        getrusage(RUSAGE_SELF, &before);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(pPath, scene);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const long grown = after.ru_maxrss - before.ru_maxrss;
        const char imported = result.mImported ? 1 : 0;
        const std::string text = result.mStatus.GetErrorString();
        // The order is fixed by the reading side: growth, flag, then the text. The text needs no
        // length because it runs to the end of the pipe.
        bool sent = write(channel[1], &grown, sizeof grown) == sizeof grown && write(channel[1], &imported, 1) == 1;
        sent = sent && write(channel[1], text.data(), text.size()) == ssize_t(text.size());
        // Leaves at once, without exit handlers or a flush of output buffers inherited from the
        // test runner. Returning instead would let the child carry on with the remaining tests.
        _exit(sent ? 0 : 1);
    }
    // The parent's copy of the write end must go first: while it is open, the reading loop below
    // would wait for an end that does not come.
    close(channel[1]);
    ChildImport got;
    char imported = 0;
    // A child that died early leaves the pipe short. The growth is then set back to -1, as a
    // partial read may have changed it.
    if (read(channel[0], &got.grownKilobytes, sizeof got.grownKilobytes) != sizeof got.grownKilobytes ||
        read(channel[0], &imported, 1) != 1)
        got.grownKilobytes = -1;
    got.imported = imported != 0;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) got.status.append(buffer, size_t(n));
    close(channel[0]);
    int exitStatus = 0;
    // Collects the ended child. It comes after the pipe is drained, so a child still writing is
    // not waited for while nobody reads.
    waitpid(child, &exitStatus, 0);
    return got;
}

// Rewrites the element count of the one compressed array whose header is
// the letter and count given.
bool PatchArrayCount(const std::filesystem::path& pPath, char pLetter, uint32_t pCount, uint32_t pNewCount) {
    // Only the count after the letter changes; the stream and its stated length stay as written.
    return EditCompressedArray(pPath, pLetter, pCount, [pNewCount](std::vector<char>& pBytes, size_t pAt) {
        std::memcpy(&pBytes[pAt + 1], &pNewCount, 4);
        return true;
    });
}

// Imports two files that differ only in the claimed count, each in its own child, and compares the
// growth. The allowance of 64 MB over the plain import is far below the 2 GiB claimed, so taking
// memory for the claim would exceed it.
TEST(ArrayDecode, CompressedClaimBeyondItsStreamIsRefusedWithoutTakingTheClaimedMemory) {
    // 4 MB of points that do not compress; the patched file claims the most
    // doubles an array may hold (2 GiB) for the same stream.
    constexpr uint32_t kPoints = 4 * 1024 * 1024 / 8 / 3 * 3;
    std::mt19937_64 random(52);
    std::vector<double> points(kPoints);
    for (double& p : points) p = double(random() >> 11) * 0x1p-53;
    const auto plain = readertest::TempDir() / "plain-claim.fbx";
    const auto hostile = readertest::TempDir() / "hostile-claim.fbx";
    for (const auto& path : {plain, hostile}) WriteMesh(path, 7500, true, points, {}, {}, {}, {});
    // 268435455 doubles take 2147483640 bytes, eight short of 2 GiB. The number is a multiple of
    // three, so the claim still reads as whole points.
    ASSERT_TRUE(PatchArrayCount(hostile, 'd', kPoints, 268435455));

    const ChildImport base = ImportInChild(plain);
    ASSERT_GE(base.grownKilobytes, 0);
    // The plain file has to import, or its growth would be no measure for the other one.
    ASSERT_TRUE(base.imported) << base.status;
    const ChildImport claim = ImportInChild(hostile);
    ASSERT_GE(claim.grownKilobytes, 0);
    EXPECT_NE(claim.status.find("Array Vertices could not be decoded"), std::string::npos) << claim.status;
    // Under the address sanitizer its own bookkeeping of a large reservation
    // is not the reader's memory: the figure is checked in plain builds only.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(claim.grownKilobytes, base.grownKilobytes + 64 * 1024)
        << "the refused claim took " << claim.grownKilobytes / 1024 << " MB, a plain import "
        << base.grownKilobytes / 1024 << " MB";
#endif
}
#endif

}  // namespace

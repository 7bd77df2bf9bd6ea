// How fast the container walks a large binary file, against inflating its
// compressed arrays with zlib alone. Writes a mesh of one million vertices
// (compressed and raw arrays) into memory, then reads every record and value.
//   containerparsebench [vertex count]
#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxAlloc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point pStart) { return std::chrono::duration<double>(Clock::now() - pStart).count(); }

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Mesh {
    std::vector<double> positions, normals, uvs;
    std::vector<int> polygonVertices, materials;
};

Mesh MakeMesh(int pVertices) {
    Mesh mesh;
    for (int i = 0; i < pVertices; ++i) {
        const double a = i * 0.001, b = i * 0.0007;
        for (double v : {std::cos(a) * 10, std::sin(b) * 10, double(i % 1000) * 0.01}) mesh.positions.push_back(v);
        for (double v : {std::cos(a), std::sin(a), 0.0}) mesh.normals.push_back(v);
        for (double v : {std::fmod(a, 1.0), std::fmod(b, 1.0)}) mesh.uvs.push_back(v);
    }
    for (int q = 0; q + 3 < pVertices; q += 4)
        for (int k : {q, q + 1, q + 2, ~(q + 3)}) mesh.polygonVertices.push_back(k);
    mesh.materials.assign(mesh.polygonVertices.size() / 4, 0);
    return mesh;
}

std::vector<uint8_t> WriteFile(const Mesh& pMesh) {
    FbxStatus status;
    FbxFieldContainer w(&status, true);
    w.SetFbx7Mode(true);
    w.SetCompressArrays(true);
    FbxIOFileHeaderInfo info;
    info.mFileVersion = 7500;
    w.CreateOnMemory(FbxMalloc(1), 1, nullptr, true, false, &info);
    w.StartField("Objects");
    w.StartBlock();
    for (int copy = 0; copy < 2; ++copy) {
        w.SetCompressArrays(copy == 0);  // one compressed mesh, one raw
        w.StartField("Geometry");
        w.PutLong(1000 + copy);
        w.PutString("Geometry::Mesh");
        w.PutString("Mesh");
        w.StartBlock();
        w.StartField("Vertices");
        w.PutDoubleArray(int64_t(pMesh.positions.size()), pMesh.positions.data());
        w.FinishField();
        w.StartField("PolygonVertexIndex");
        w.PutIntArray(int64_t(pMesh.polygonVertices.size()), pMesh.polygonVertices.data());
        w.FinishField();
        w.StartField("LayerElementNormal");
        w.PutInt(0);
        w.StartBlock();
        w.WriteStringField("MappingInformationType", "ByVertice");
        w.StartField("Normals");
        w.PutDoubleArray(int64_t(pMesh.normals.size()), pMesh.normals.data());
        w.FinishField();
        w.FinishBlock();
        w.FinishField();
        w.StartField("UV");
        w.PutDoubleArray(int64_t(pMesh.uvs.size()), pMesh.uvs.data());
        w.FinishField();
        w.StartField("Materials");
        w.PutIntArray(int64_t(pMesh.materials.size()), pMesh.materials.data());
        w.FinishField();
        for (int p = 0; p < 2000; ++p) {
            w.StartField("P");
            w.PutString("Property");
            w.PutString("double");
            w.PutString("Number");
            w.PutString("A");
            w.PutDouble(p * 0.5);
            w.FinishField();
        }
        w.FinishBlock();
        w.FinishField();
    }
    w.FinishBlock();
    w.FinishField();
    void* data;
    size_t size;
    w.CloseFile(&data, &size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    FbxFree(data);
    if (status.Error()) std::fprintf(stderr, "write failed: %s\n", status.GetErrorString());
    return bytes;
}

struct Totals {
    long records = 0, values = 0, elements = 0;
};

void Walk(FbxFieldContainer& c, Totals& t) {
    for (int i = 0; i < c.GetFieldCount(); ++i) {
        const char* name = c.GetFieldName(i);
        const int occurrences = c.CountFieldOccurrences(name);
        for (int o = 0; o < occurrences; ++o) {
            c.SelectFieldAt(i, o);
            ++t.records;
            while (c.GetRemainingValueCount() > 0) {
                int n = 0;
                switch (c.PeekValueType()) {
                case 'd': c.TakeDoubleArray(&n); break;
                case 'i': c.TakeIntArray(&n); break;
                case 'S': c.TakeString(); break;
                default: c.TakeDouble(); break;
                }
                t.elements += n;
                ++t.values;
            }
            if (c.FieldHasBlock() && c.EnterBlock()) {
                Walk(c, t);
                c.ExitBlock();
            }
        }
    }
}

// zlib alone over the same compressed payloads, for the reference speed.
double InflateAlone(const Mesh& pMesh, int pRounds) {
    std::vector<std::vector<uint8_t>> streams;
    std::vector<size_t> sizes;
    auto deflateAll = [&](const void* pData, size_t pBytes) {
        uLongf bound = compressBound(uLong(pBytes));
        std::vector<uint8_t> out(bound);
        compress2(out.data(), &bound, static_cast<const Bytef*>(pData), uLong(pBytes), 3);
        out.resize(bound);
        streams.push_back(std::move(out));
        sizes.push_back(pBytes);
    };
    deflateAll(pMesh.positions.data(), pMesh.positions.size() * 8);
    deflateAll(pMesh.polygonVertices.data(), pMesh.polygonVertices.size() * 4);
    deflateAll(pMesh.normals.data(), pMesh.normals.size() * 8);
    deflateAll(pMesh.uvs.data(), pMesh.uvs.size() * 8);
    deflateAll(pMesh.materials.data(), pMesh.materials.size() * 4);
    const auto start = Clock::now();
    for (int round = 0; round < pRounds; ++round) {
        for (size_t i = 0; i < streams.size(); ++i) {
            std::vector<uint8_t> out(sizes[i]);
            uLongf size = uLongf(sizes[i]);
            uncompress(out.data(), &size, streams[i].data(), uLong(streams[i].size()));
        }
    }
    return Seconds(start) / pRounds;
}

}  // namespace

int main(int argc, char** argv) {
    const int vertices = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const Mesh mesh = MakeMesh(vertices);
    auto start = Clock::now();
    const std::vector<uint8_t> file = WriteFile(mesh);
    const double writeSeconds = Seconds(start);
    const double megabytes = double(file.size()) / 1e6;

    const int rounds = 3;
    Totals totals;
    double openSeconds = 0, parseSeconds = 0;
    for (int round = 0; round < rounds; ++round) {
        FbxStatus status;
        FbxFieldContainer r(&status, true);
        r.SetFbx7Mode(true);
        void* copy = FbxMalloc(file.size());
        std::memcpy(copy, file.data(), file.size());
        const auto openStart = Clock::now();
        if (!r.OpenMemoryBuffer(copy, file.size())) {
            std::fprintf(stderr, "open failed: %s\n", status.GetErrorString());
            return 1;
        }
        openSeconds += Seconds(openStart);
        totals = Totals();
        Walk(r, totals);
        parseSeconds += Seconds(openStart);
    }
    parseSeconds /= rounds;
    const double inflateSeconds = InflateAlone(mesh, rounds);

    std::printf("file: %.1f MB, %ld records, %ld values, %ld array elements\n", megabytes, totals.records,
                totals.values, totals.elements);
    std::printf("write: %.1f MB/s\n", megabytes / writeSeconds);
    std::printf("parse and take every value: %.3f s, %.1f MB/s (open %.3f s)\n", parseSeconds, megabytes / parseSeconds,
                openSeconds / rounds);
    std::printf("zlib inflate of the compressed half alone: %.3f s (parse takes %.2fx that)\n", inflateSeconds,
                parseSeconds / inflateSeconds);
    std::printf("peak memory: %.1f MB\n", double(PeakKilobytes()) / 1024.0);
    return 0;
}

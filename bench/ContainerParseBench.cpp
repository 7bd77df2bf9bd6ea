// How fast the container walks a large file, binary and ASCII. Writes a mesh
// of one million vertices (a compressed and a raw copy) in both forms, then
// reads every record and value; the binary walk is set against its floor --
// reading the file's bytes plus inflating its compressed arrays alone with
// the array codec -- and the ASCII walk against the binary one.
// Peak memory of a walk is measured in a fresh process that reads the file
// from disk. Two tables show that the cost grows linearly: ASCII walks of
// files nested deeper and deeper, up to the nesting limit, at two sizes, and
// opening files (through the container and through the importer) with more
// and more distinct field names.
//   containerparsebench [vertex count]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessUsage.h"
#include "fbxformat/container/FbxDeflate.h"
#include "fbxformat/container/FbxFieldBlock.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldFile.h"
#include "fbxformat/container/FbxPluginEntries.h"
#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxImporter.h"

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

std::vector<uint8_t> Written(FbxFieldContainer& w, FbxStatus& pStatus) {
    void* data;
    size_t size;
    w.CloseFile(&data, &size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    FbxFree(data);
    if (pStatus.Error()) std::fprintf(stderr, "write failed: %s\n", pStatus.GetErrorString());
    return bytes;
}

// Writes a file of the given form through pBody; 7.5 binary, 7.4 ASCII.
template <class Body>
std::vector<uint8_t> WriteFile(bool pBinary, Body pBody) {
    FbxStatus status;
    FbxFieldContainer w(&status, pBinary);
    w.SetFbx7Mode(true);
    FbxIOFileHeaderInfo info;
    info.mFileVersion = pBinary ? 7500 : 7400;
    w.CreateOnMemory(FbxMalloc(1), 1, nullptr, pBinary, false, &info);
    pBody(w);
    return Written(w, status);
}

std::vector<uint8_t> WriteScene(const Mesh& pMesh, bool pBinary) {
    return WriteFile(pBinary, [&](FbxFieldContainer& w) {
        w.StartField("Objects");
        w.StartBlock();
        for (int copy = 0; copy < 2; ++copy) {
            w.SetCompressArrays(copy == 0);  // binary: one compressed mesh, one raw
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
    });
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
            // In text the elements of an array are the block of its value,
            // taken with the value as a reader takes them.
            bool textArray = false;
            while (c.GetRemainingValueCount() > 0) {
                int n = 0;
                switch (c.PeekValueType()) {
                case 'a': textArray = true; c.NextDoubleArray(&n); break;
                case 'd': c.NextDoubleArray(&n); break;
                case 'i': c.NextIntArray(&n); break;
                case 'S': c.NextString(); break;
                default: c.NextDouble(); break;
                }
                t.elements += n;
                ++t.values;
            }
            if (!textArray && c.FieldHasBlock() && c.EnterBlock()) {
                Walk(c, t);
                c.ExitBlock();
            }
        }
    }
}

// Opens a copy of the bytes and walks everything; the seconds of the open
// alone go to pOpenSeconds.
double OpenAndWalk(const std::vector<uint8_t>& pFile, bool pWide, Totals& pTotals, double* pOpenSeconds = nullptr) {
    FbxStatus status;
    FbxFieldContainer r(&status, pWide);
    r.SetFbx7Mode(true);
    void* copy = FbxMalloc(pFile.size());
    std::memcpy(copy, pFile.data(), pFile.size());
    const auto start = Clock::now();
    if (!r.OpenMemoryBuffer(copy, pFile.size())) {
        std::fprintf(stderr, "open failed: %s\n", status.GetErrorString());
        std::exit(1);
    }
    if (pOpenSeconds) *pOpenSeconds += Seconds(start);
    pTotals = Totals();
    Walk(r, pTotals);
    return Seconds(start);
}

// The best of a few walks, which hides the noise of a shared machine.
double BestWalk(const std::vector<uint8_t>& pFile, bool pWide, Totals& pTotals, int pRounds, double* pOpen = nullptr) {
    double best = 1e30, bestOpen = 1e30;
    for (int round = 0; round < pRounds; ++round) {
        double open = 0;
        best = std::min(best, OpenAndWalk(pFile, pWide, pTotals, &open));
        bestOpen = std::min(bestOpen, open);
    }
    if (pOpen) *pOpen = bestOpen;
    return best;
}

// The array codec alone over the same compressed payloads, into fresh
// memory: the inflating half of the floor.
double InflateAlone(const Mesh& pMesh, int pRounds) {
    std::vector<std::vector<uint8_t>> streams;
    std::vector<size_t> sizes;
    auto deflateAll = [&](const void* pData, size_t pBytes) {
        std::vector<uint8_t> out(fbxdeflate::CompressBound(pBytes));
        out.resize(fbxdeflate::Compress(3, pData, pBytes, out.data(), out.size()));
        streams.push_back(std::move(out));
        sizes.push_back(pBytes);
    };
    deflateAll(pMesh.positions.data(), pMesh.positions.size() * 8);
    deflateAll(pMesh.polygonVertices.data(), pMesh.polygonVertices.size() * 4);
    deflateAll(pMesh.normals.data(), pMesh.normals.size() * 8);
    deflateAll(pMesh.uvs.data(), pMesh.uvs.size() * 8);
    deflateAll(pMesh.materials.data(), pMesh.materials.size() * 4);
    double best = 1e30;
    for (int round = 0; round < pRounds; ++round) {
        const auto start = Clock::now();
        for (size_t i = 0; i < streams.size(); ++i) {
            void* out = std::malloc(sizes[i]);
            if (!out || !fbxdeflate::InflateExactly(streams[i].data(), streams[i].size(), out, sizes[i]))
                std::fprintf(stderr, "a payload did not inflate\n");
            std::free(out);
        }
        best = std::min(best, Seconds(start));
    }
    return best;
}

volatile uint8_t gReadBack = 0;

// The other half: the file's bytes copied into fresh memory.
double ReadAlone(const std::vector<uint8_t>& pFile, int pRounds) {
    double best = 1e30;
    for (int round = 0; round < pRounds; ++round) {
        const auto start = Clock::now();
        auto* copy = static_cast<uint8_t*>(std::malloc(pFile.size()));
        if (copy) {
            std::memcpy(copy, pFile.data(), pFile.size());
            // Read back, so that the copy cannot be left out.
            gReadBack = copy[pFile.size() / 2];
        }
        std::free(copy);
        best = std::min(best, Seconds(start));
    }
    return best;
}

// ---- peak memory, in a process of its own

// Child: opens the file from disk, walks it, prints the memory it took
// beyond what the process held before.
int WalkFileAndReport(const char* pPath, bool pWide) {
    const long before = benchusage::CurrentKilobytes();
    FbxStatus status;
    FbxFieldContainer r(&status, pWide);
    r.SetFbx7Mode(true);
    if (!r.OpenFile(pPath)) {
        std::fprintf(stderr, "open failed: %s\n", status.GetErrorString());
        return 1;
    }
    Totals totals;
    Walk(r, totals);
    std::printf("%ld\n", PeakKilobytes() - before);
    return 0;
}

// Peak kilobytes a walk of the file takes, measured by a fresh copy of this
// program; -1 when that fails.
long PeakOfWalk(const std::string& pPath, bool pWide) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl("/proc/self/exe", "containerparsebench", "--walk-file", pPath.c_str(), pWide ? "wide" : "narrow",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char text[64] = {};
    const ssize_t got = read(out[0], text, sizeof text - 1);
    close(out[0]);
    int state = 0;
    waitpid(child, &state, 0);
    return got > 0 && WIFEXITED(state) && WEXITSTATUS(state) == 0 ? std::atol(text) : -1;
}

std::string SaveTemporary(const std::vector<uint8_t>& pBytes, const char* pName) {
    const std::string path = (std::filesystem::temp_directory_path() / pName).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pBytes.data()), std::streamsize(pBytes.size()));
    return path;
}

// ---- linearity tables

// A file of about pBytes of ASCII text made of chains of blocks nested
// pDepth deep, each level holding a few fields. Written without indentation,
// so that every level takes the same bytes at any depth.
std::vector<uint8_t> NestedFile(int pDepth, size_t pBytes) {
    std::string text = "; FBX 7.4.0 project file\n";
    while (text.size() < pBytes) {
        for (int d = 0; d < pDepth; ++d)
            text += "Level: " + std::to_string(d % 10) + ", \"Model::Chain\" {\nVersion: 232\nWeight: 0.25\n"
                    "Name: \"a level of the chain\"\n";
        for (int d = 0; d < pDepth; ++d) text += "}\n";
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A file whose main section holds pNames fields of distinct names.
std::vector<uint8_t> ManyNamesFile(int pNames, bool pBinary) {
    return WriteFile(pBinary, [&](FbxFieldContainer& w) {
        char name[16];
        for (int i = 0; i < pNames; ++i) {
            std::snprintf(name, sizeof name, "N%x", i);
            w.StartField(name);
            w.FinishField();
        }
    });
}

double ImporterInitialisation(const std::string& pPath) {
    FbxManager* manager = FbxManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    const auto start = Clock::now();
    const bool opened = importer->Initialize(pPath.c_str());
    const double seconds = Seconds(start);
    if (!opened) std::fprintf(stderr, "importer: %s\n", importer->GetStatus().GetErrorString());
    manager->Destroy();
    return opened ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--walk-file") == 0)
        return WalkFileAndReport(argv[2], std::strcmp(argv[3], "wide") == 0);
    InstallFbxPluginEntries();
    const int vertices = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = 3;
    std::string binaryPath, asciiPath;
    double binaryWalk = 0, asciiWalk = 0, binaryMegabytes = 0, asciiMegabytes = 0;
    {
        const Mesh mesh = MakeMesh(vertices);
        auto start = Clock::now();
        const std::vector<uint8_t> binary = WriteScene(mesh, true);
        const double writeSeconds = Seconds(start);
        binaryMegabytes = double(binary.size()) / 1e6;

        Totals totals;
        double open = 0;
        binaryWalk = BestWalk(binary, true, totals, rounds, &open);
        const double inflateSeconds = InflateAlone(mesh, rounds);
        std::printf("binary file: %.1f MB, %ld records, %ld values, %ld array elements\n", binaryMegabytes,
                    totals.records, totals.values, totals.elements);
        std::printf("  write: %.1f MB/s\n", binaryMegabytes / writeSeconds);
        std::printf("  parse and take every value: %.3f s, %.1f MB/s (open %.3f s)\n", binaryWalk,
                    binaryMegabytes / binaryWalk, open);
        const double readSeconds = ReadAlone(binary, rounds);
        std::printf("  floor: the bytes read %.3f s + the compressed half inflated alone %.3f s = %.3f s (the walk\n"
                    "  takes %.2fx that)\n", readSeconds, inflateSeconds, readSeconds + inflateSeconds,
                    binaryWalk / (readSeconds + inflateSeconds));
        binaryPath = SaveTemporary(binary, "containerparsebench-binary.fbx");

        start = Clock::now();
        const std::vector<uint8_t> ascii = WriteScene(mesh, false);
        const double asciiWriteSeconds = Seconds(start);
        asciiMegabytes = double(ascii.size()) / 1e6;
        asciiWalk = BestWalk(ascii, false, totals, rounds, &open);
        std::printf("ASCII file of the same scene: %.1f MB, %ld records, %ld values, %ld array elements\n",
                    asciiMegabytes, totals.records, totals.values, totals.elements);
        std::printf("  write: %.1f MB/s\n", asciiMegabytes / asciiWriteSeconds);
        std::printf("  parse and take every value: %.3f s, %.1f MB/s (open %.3f s)\n", asciiWalk,
                    asciiMegabytes / asciiWalk, open);
        std::printf("  the ASCII walk takes %.2fx the binary walk of the same scene\n", asciiWalk / binaryWalk);
        asciiPath = SaveTemporary(ascii, "containerparsebench-ascii.fbx");
    }
    const long binaryPeak = PeakOfWalk(binaryPath, true), asciiPeak = PeakOfWalk(asciiPath, false);
    std::printf("peak memory of a walk from disk, beyond the program itself:\n");
    std::printf("  binary: %.1f MB (%.2fx the file)\n", binaryPeak / 1024.0, binaryPeak / 1024.0 / (binaryMegabytes / 1.048576));
    std::printf("  ASCII:  %.1f MB (%.2fx the file)\n", asciiPeak / 1024.0, asciiPeak / 1024.0 / (asciiMegabytes / 1.048576));
    std::filesystem::remove(binaryPath);
    std::filesystem::remove(asciiPath);

    std::printf("ASCII walks of files nested deeper and deeper, at two sizes (linear: twice the size, twice the\n"
                "time, and the cost per record does not grow with the depth):\n");
    std::printf("  %6s %10s %10s %12s %12s %12s\n", "depth", "records", "MB", "ns/record", "twice the MB", "time ratio");
    for (const int depth : {1, 10, 50, 100, FbxFieldBlock::kMaxDepth - 1}) {
        double perRecord[2] = {}, seconds[2] = {};
        long records = 0;
        double megabytes = 0;
        for (int size = 0; size < 2; ++size) {
            const std::vector<uint8_t> file = NestedFile(depth, size_t(10 + 10 * size) << 20);
            Totals totals;
            seconds[size] = BestWalk(file, false, totals, rounds);
            perRecord[size] = seconds[size] * 1e9 / double(totals.records);
            if (size == 0) {
                records = totals.records;
                megabytes = file.size() / 1e6;
            }
        }
        std::printf("  %6d %10ld %10.1f %12.1f %12.1f %12.2f\n", depth, records, megabytes, perRecord[0], perRecord[1],
                    seconds[1] / seconds[0]);
    }

    std::printf("opening files of more and more distinct names (a linear cost keeps us/name flat):\n");
    std::printf("  %8s %6s %8s %12s %10s %14s %10s\n", "names", "form", "MB", "open (s)", "us/name", "importer (s)",
                "us/name");
    for (const bool binary : {false, true}) {
        for (const int names : {100000, 200000, 400000, 800000}) {
            const std::vector<uint8_t> file = ManyNamesFile(names, binary);
            Totals totals;
            double open = 0;
            BestWalk(file, binary, totals, rounds, &open);
            const std::string path = SaveTemporary(file, "containerparsebench-names.fbx");
            double importer = 1e30;
            for (int round = 0; round < rounds; ++round) importer = std::min(importer, ImporterInitialisation(path));
            std::filesystem::remove(path);
            std::printf("  %8d %6s %8.1f %12.3f %10.3f %14.3f %10.3f\n", names, binary ? "binary" : "ASCII",
                        file.size() / 1e6, open, open * 1e6 / names, importer, importer * 1e6 / names);
        }
    }
    return 0;
}

// How fast a large mesh goes into a scene and out again. Writes the
// benchmarks' grid (GridMeshFile.h: side x side quads, default 1,000 x 1,000)
// as a binary FBX 7.5 file, raw and with compressed arrays, then for each
// measures the floor an import is held against -- reading the file's bytes,
// and inflating its arrays alone with the array codec -- walks the file's
// geometry with the field container alone, imports it into a scene through
// the importer, and exports the scene again in the same form. Times are the
// best of five warm runs, after one unmeasured import; the imports' processor
// time (user and system) is printed beside their wall time. Also prints the
// peak memory of an import (in a fresh process) against the memory of the
// scene it imported.
//   geometryimportbench [side]     (default 1000)
//   geometryimportbench --gate [side] [rounds]   the import against its floor
//                                                (bests and medians)
//   geometryimportbench --import FILE [rounds]   imports one after the other
//                                                (default one), for profiling
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "GridMeshFile.h"
#include "ImportMemory.h"
#include "ProcessUsage.h"
#include "fbxformat/container/FbxDeflate.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "fbxformat/fbx6/writer/FbxWriterV6.h"
#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::time_point pStart) { return std::chrono::duration<double>(Clock::now() - pStart).count(); }

using benchusage::Usage;

// Wall time and processor time (user and system) of one step; the best of
// several is the least of each.
struct Timing {
    double wall = 1e9, processor = 1e9;
    void KeepBest(const Timing& pOther) {
        wall = std::min(wall, pOther.wall);
        processor = std::min(processor, pOther.processor);
    }
};

template <class Step>
Timing Timed(const Step& pStep) {
    const Usage before = Usage::Now();
    const auto start = Clock::now();
    pStep();
    const double wall = Seconds(start);
    const Usage used = Usage::Now() - before;
    return {wall, used.user + used.system};
}

// The floor: the file's bytes read into fresh memory. Floor memory comes
// from the kit's allocator, as the import's arrays do, so that both take
// their pages the same way.
double ReadBytes(const fs::path& pPath) {
    const auto start = Clock::now();
    const size_t size = fs::file_size(pPath);
    FILE* f = std::fopen(pPath.string().c_str(), "rb");
    if (!f) return -1;
    void* bytes = size ? FbxMalloc(size) : nullptr;
    const size_t got = bytes ? std::fread(bytes, 1, size, f) : 0;
    std::fclose(f);
    FbxFree(bytes);
    if (got != size) return -1;
    return Seconds(start);
}

// The floor's other half: the arrays' streams inflated alone into fresh memory.
struct Streams {
    std::vector<std::vector<uint8_t>> stored;
    std::vector<size_t> sizes;
};

Streams CompressArrays(const benchgrid::Grid& pGrid) {
    Streams streams;
    auto add = [&](const void* pData, size_t pBytes) {
        std::vector<uint8_t> out(fbxdeflate::CompressBound(pBytes));
        out.resize(fbxdeflate::Compress(3, pData, pBytes, out.data(), out.size()));
        streams.stored.push_back(std::move(out));
        streams.sizes.push_back(pBytes);
    };
    add(pGrid.points.data(), pGrid.points.size() * sizeof(double));
    add(pGrid.polygonVertices.data(), pGrid.polygonVertices.size() * sizeof(int));
    add(pGrid.normals.data(), pGrid.normals.size() * sizeof(double));
    add(pGrid.uvs.data(), pGrid.uvs.size() * sizeof(double));
    return streams;
}

double InflateAlone(const Streams& pStreams) {
    const auto start = Clock::now();
    bool good = true;
    for (size_t i = 0; i < pStreams.stored.size(); ++i) {
        void* out = FbxMalloc(pStreams.sizes[i]);
        good = out && fbxdeflate::InflateExactly(pStreams.stored[i].data(), pStreams.stored[i].size(), out,
                                                 pStreams.sizes[i]) && good;
        FbxFree(out);
    }
    if (!good) std::fprintf(stderr, "an array did not inflate\n");
    return Seconds(start);
}

// What the reader takes of the file, through the container alone.
double WalkGeometry(const fs::path& pPath) {
    const auto start = Clock::now();
    FbxStatus status;
    FbxFieldContainer c(&status, true);
    c.SetFbx7Mode(true);
    FbxIOFileHeaderInfo info;
    long elements = 0;
    if (!c.OpenFile(pPath.string().c_str(), nullptr, false, true, &info)) return -1;
    auto take = [&](const char* pName, bool pDoubles) {
        if (!c.FindField(pName)) return;
        int n = 0;
        if (pDoubles) c.NextDoubleArray(&n);
        else c.NextIntArray(&n);
        elements += n;
        c.CloseField();
    };
    if (c.FindField("Objects") && c.EnterBlock()) {
        if (c.FindField("Geometry") && c.EnterBlock()) {
            take("Vertices", true);
            take("PolygonVertexIndex", false);
            for (const auto& [block, field] : {std::pair{"LayerElementNormal", "Normals"}, {"LayerElementUV", "UV"}}) {
                if (c.FindField(block) && c.EnterBlock()) {
                    take(field, true);
                    c.ExitBlock();
                }
            }
            c.ExitBlock();
        }
        c.ExitBlock();
    }
    c.CloseFile();
    if (elements == 0) std::fprintf(stderr, "the walk found no arrays\n");
    return Seconds(start);
}

// The grid's scene, imported from pSource, written again as a binary FBX 6.1
// file through our FBX 6 writer (whose files hold each array element as a
// value of its own).
bool WriteFbx6File(const fs::path& pSource, const fs::path& pPath) {
    FbxManager* manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    FbxScene* scene = FbxScene::Create(manager, "");
    FbxImporter* importer = FbxImporter::Create(manager, "");
    bool ok = importer->Initialize(pSource.string().c_str(), -1, settings) && importer->Import(scene);
    importer->Destroy();
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    FbxStatus status;
    if (ok) {
        FbxWriterV6 writer(*manager, *exporter, 3 + FbxWriterV6::eBinary, status);
        writer.SetOptionSettings(settings);
        writer.SetFileMode(FbxWriterV6::eBinary);
        writer.SetTargetVersion("FBX200611");
        ok = writer.CreateByName(pPath.string().c_str()) && writer.WriteDocument(scene);
        writer.CloseFile();
    }
    exporter->Destroy();
    manager->Destroy();
    if (!ok) std::fprintf(stderr, "the FBX 6 file was not written: %s\n", status.GetErrorString());
    return ok;
}

// What each floor is, and what the import may do that the floor does not.
constexpr const char* kFloorText =
    "The floor: raw file, reading the file's bytes into fresh memory from the kit's allocator; compressed file,\n"
    "reading its bytes and inflating its arrays one after the other on one thread into fresh memory from the\n"
    "kit's allocator. The import runs on the calling thread alone; its processor time (user + system) is\n"
    "printed beside its wall time.";

// One import of the file into a fresh scene; pPoints < 0 checks nothing of
// the mesh. With GEOMETRYBENCH_VERBOSE set, prints its processor time and
// page faults.
Timing ImportTiming(const fs::path& pPath, int pPoints, bool& pOk) {
    FbxManager* manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    FbxScene* scene = FbxScene::Create(manager, "");
    const Usage before = Usage::Now();
    const auto start = Clock::now();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    const bool imported = importer->Initialize(pPath.string().c_str(), -1, settings) && importer->Import(scene);
    const double seconds = Seconds(start);
    const Usage used = Usage::Now() - before;
    if (std::getenv("GEOMETRYBENCH_VERBOSE"))
        std::printf("  import %.4fs (processor %.3fs user, %.3fs system; %ld page faults)\n", seconds, used.user,
                    used.system, used.faults);
    pOk = pOk && imported &&
          (pPoints < 0 || (scene->GetMemberCount<FbxMesh>() == 1 &&
                           scene->GetMember<FbxMesh>(0)->GetControlPointsCount() == pPoints));
    if (!imported) std::fprintf(stderr, "import failed: %s\n", importer->GetStatus().GetErrorString());
    manager->Destroy();
    return {seconds, used.user + used.system};
}

// The middle of the values (the mean of the middle two for an even count).
double Median(std::vector<double> pValues) {
    if (pValues.empty()) return 0;
    std::sort(pValues.begin(), pValues.end());
    const size_t half = pValues.size() / 2;
    return pValues.size() % 2 ? pValues[half] : (pValues[half - 1] + pValues[half]) / 2;
}

constexpr int kUnmeasuredGateRounds = 3;

int GateTable(int pSide, int pRounds) {
    InstallFbxPluginEntries();
    const fs::path dir = fs::temp_directory_path() / ("geometrybench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const benchgrid::Grid grid = benchgrid::MakeGrid(pSide);
    const int points = (pSide + 1) * (pSide + 1);
    const Streams streams = CompressArrays(grid);
    bool ok = true;
    std::printf("grid of %d x %d quads; %d warm rounds after %d unmeasured, each the floor then the import. %s\n",
                pSide, pSide, pRounds, kUnmeasuredGateRounds, kFloorText);
    for (const bool compress : {false, true}) {
        const fs::path path = dir / (compress ? "compressed.fbx" : "raw.fbx");
        ok = benchgrid::WriteGridFile(path, grid, compress) && ok;
        std::vector<double> ratios, floors, imports;
        Timing bestFloor, bestImport;
        // Rounds unmeasured first, as the measured ones: the file just
        // written, the allocator and the system's pool of large pages not
        // yet settled (the first rounds after the write swing either way).
        for (int round = 0; round < kUnmeasuredGateRounds; ++round) {
            ReadBytes(path);
            if (compress) InflateAlone(streams);
            ImportTiming(path, points, ok);
        }
        for (int round = 0; round < pRounds; ++round) {
            const Timing floor = Timed([&] {
                ReadBytes(path);
                if (compress) InflateAlone(streams);
            });
            if (std::getenv("GEOMETRYBENCH_VERBOSE")) std::printf("  floor %.4fs\n", floor.wall);
            const Timing import = ImportTiming(path, points, ok);
            bestFloor.KeepBest(floor);
            bestImport.KeepBest(import);
            floors.push_back(floor.wall);
            imports.push_back(import.wall);
            ratios.push_back(import.wall / floor.wall);
        }
        const double floorMedian = Median(floors), importMedian = Median(imports);
        std::printf("%-11s floor %.3fs (processor %.3fs) import %.3fs (processor %.3fs) (bests) x floor %.2f; medians:"
                    " floor %.3fs import %.3fs x floor %.2f; rounds:",
                    compress ? "compressed" : "raw", bestFloor.wall, bestFloor.processor, bestImport.wall,
                    bestImport.processor, bestImport.wall / bestFloor.wall, floorMedian, importMedian,
                    importMedian / floorMedian);
        for (const double ratio : ratios) std::printf(" %.2f", ratio);
        std::printf("\n");
    }
    fs::remove_all(dir);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // geometryimportbench --import FILE [rounds]: imports alone, one after
    // the other, for profiling (the later ones warm); prints the best.
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--import") {
        InstallFbxPluginEntries();
        bool imported = true;
        Timing best;
        for (int round = 0, rounds = argc == 4 ? std::max(std::atoi(argv[3]), 1) : 1; round < rounds; ++round)
            best.KeepBest(ImportTiming(argv[2], -1, imported));
        std::printf("import %s: %.3fs (processor %.3fs)\n", imported ? "done" : "failed", best.wall, best.processor);
        return imported ? 0 : 1;
    }
    // geometryimportbench --gate [side] [rounds]: the import against its
    // floor alone, each round's floor and import taken one after the other.
    if (argc >= 2 && std::string(argv[1]) == "--gate") return GateTable(argc > 2 ? std::atoi(argv[2]) : 1000,
                                                                         argc > 3 ? std::atoi(argv[3]) : 5);
    const int side = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = 5;
    bool ok = true;
    InstallFbxPluginEntries();
    const fs::path dir = fs::temp_directory_path() / ("geometrybench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const benchgrid::Grid grid = benchgrid::MakeGrid(side);
    const int points = (side + 1) * (side + 1);
    const Streams streams = CompressArrays(grid);
    std::printf("grid of %d x %d quads (%d points): points, polygon vertex indexes, normals by polygon vertex, UVs by\n"
                "point; best of %d warm runs. %s\n", side, side, points, rounds, kFloorText);
    std::printf("%-11s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "file", "MB", "read", "inflate",
                "floor", "walk", "x floor", "import", "cpu", "x floor", "export", "MB/s", "peak MB", "scene MB",
                "x scene");
    for (const bool compress : {false, true}) {
        const fs::path path = dir / (compress ? "compressed.fbx" : "raw.fbx");
        ok = benchgrid::WriteGridFile(path, grid, compress) && ok;
        const double megabytes = fs::file_size(path) / 1e6;
        double read = 1e9, inflate = 0, walk = 1e9, exportSeconds = 1e9;
        Timing import;
        // One import unmeasured first: the file just written, the allocator
        // and the system's pool of large pages not yet settled.
        ImportTiming(path, points, ok);
        for (int round = 0; round < rounds; ++round) read = std::min(read, ReadBytes(path));
        if (compress) {
            inflate = 1e9;
            for (int round = 0; round < rounds; ++round) inflate = std::min(inflate, InflateAlone(streams));
        }
        for (int round = 0; round < rounds; ++round) walk = std::min(walk, WalkGeometry(path));
        // The imports one after the other, as the floors are taken; then the
        // exports, each of a scene imported unmeasured just before.
        for (int round = 0; round < rounds; ++round) import.KeepBest(ImportTiming(path, points, ok));
        double written = 0;
        for (int round = 0; round < rounds; ++round) {
            FbxManager* manager = FbxManager::Create();
            FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
            manager->SetIOSettings(settings);
            FbxScene* scene = FbxScene::Create(manager, "");
            FbxImporter* importer = FbxImporter::Create(manager, "");
            const bool imported = importer->Initialize(path.string().c_str(), -1, settings) && importer->Import(scene);
            ok = ok && imported;
            if (!imported) std::fprintf(stderr, "import failed: %s\n", importer->GetStatus().GetErrorString());
            importer->Destroy();

            // The scene goes out in the form it came in.
            settings->SetBoolProp("Export|AdvOptGrp|Fbx|Compress_Arrays", compress);
            const auto start = Clock::now();
            FbxExporter* exporter = FbxExporter::Create(manager, "");
            const fs::path out = dir / "written.fbx";
            const bool exported = exporter->Initialize(out.string().c_str(), 0, settings) && exporter->Export(scene);
            exporter->Destroy();
            exportSeconds = std::min(exportSeconds, Seconds(start));
            ok = ok && exported;
            if (!exported) std::fprintf(stderr, "export failed\n");
            written = fs::file_size(out) / 1e6;
            manager->Destroy();
        }
        const benchmemory::ImportMemory memory = benchmemory::ImportMemoryOf(path.string());
        const double floor = read + inflate;
        std::printf("%-11s %8.1f %7.3fs %7.3fs %7.3fs %7.3fs %8.2f %7.3fs %7.3fs %8.2f %7.3fs %8.1f %8.1f %8.1f %8.2f\n",
                    compress ? "compressed" : "raw", megabytes, read, inflate, floor, walk, walk / floor, import.wall,
                    import.processor, import.wall / floor, exportSeconds, written / exportSeconds,
                    memory.grown / 1024.0, memory.scene / 1024.0, double(memory.grown) / double(memory.scene));
    }
    {
        // FBX 6.1 binary: no arrays, every element a value of its own.
        const fs::path path = dir / "fbx6.fbx";
        ok = WriteFbx6File(dir / "raw.fbx", path) && ok;
        double read = 1e9;
        Timing import;
        for (int round = 0; round < rounds; ++round) read = std::min(read, ReadBytes(path));
        for (int round = 0; round < rounds; ++round) import.KeepBest(ImportTiming(path, points, ok));
        std::printf("%-11s %8.1f %7.3fs %7.3fs %7.3fs %8s %8s %7.3fs %7.3fs %8.2f\n", "fbx6 binary",
                    fs::file_size(path) / 1e6, read, 0.0, read, "-", "-", import.wall, import.processor,
                    import.wall / read);
    }
    if (!std::getenv("GEOMETRYBENCH_KEEP")) fs::remove_all(dir);
    else std::printf("files kept in %s\n", dir.string().c_str());
    return ok ? 0 : 1;
}

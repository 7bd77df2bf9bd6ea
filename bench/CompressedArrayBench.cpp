// The memory an honest compressed array takes to import: a mesh one of
// whose int arrays is stored as about a megabyte of zlib that inflates to a
// gibibyte, its count telling the truth (every element 0; polygon vertex
// indexes end with the index that closes the polygon). An array must occupy
// its decoded size once, so the import's peak resident memory is printed
// beside the decoded size and the aim of 1.3 times that size, for each of
// the arrays a mesh reads. Prints figures and asserts nothing.
//   compressedarraybench [MiB]     (decoded size of the array, default 1024)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GridMeshFile.h"
#include "ImportMemory.h"
#include "fbxformat/entries/FbxPluginEntries.h"

namespace fs = std::filesystem;

namespace {

// Where the large array goes: a field of the mesh, or of a layer element
// block of it.
struct Placement {
    const char* mName;
    const char* mBlock;  // null: a field of the mesh itself
    const char* mField;
};

void IntArrayField(FbxFieldContainer& w, const char* pName, const std::vector<int>& pValues) {
    w.StartField(pName);
    w.PutIntArray(int64_t(pValues.size()), pValues.data());
    w.FinishField();
}

// One triangle under one model, the large array placed as asked.
bool WriteFile(const fs::path& pPath, const Placement& pPlace, const std::vector<int>& pLarge) {
    FbxStatus status;
    FbxFieldContainer w(&status, true);
    if (!benchgrid::StartMeshFile(w, pPath, true, "Geometry::Large")) return false;
    const std::vector<double> points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    w.StartField("Vertices");
    w.PutDoubleArray(int64_t(points.size()), points.data());
    w.FinishField();
    const bool largeIndexes = !pPlace.mBlock && std::string(pPlace.mField) == "PolygonVertexIndex";
    IntArrayField(w, "PolygonVertexIndex", largeIndexes ? pLarge : std::vector<int>{0, 1, ~2});
    if (!pPlace.mBlock && !largeIndexes) IntArrayField(w, pPlace.mField, pLarge);
    if (pPlace.mBlock) {
        w.StartField(pPlace.mBlock);
        w.PutInt(0);
        w.StartBlock();
        w.WriteIntField("Version", 102);
        w.WriteStringField("MappingInformationType", "ByPolygonVertex");
        w.WriteStringField("ReferenceInformationType", "IndexToDirect");
        IntArrayField(w, pPlace.mField, pLarge);
        w.FinishBlock();
        w.FinishField();
    }
    w.FinishBlock();
    w.FinishField();
    benchgrid::FinishWithModel(w, "Model::Large");
    w.CloseFile();
    if (status.Error()) std::fprintf(stderr, "write failed: %s\n", status.GetErrorString());
    return !status.Error();
}

}  // namespace

int main(int argc, char** argv) {
    const long mebibytes = argc > 1 ? std::atol(argv[1]) : 1024;
    const size_t count = size_t(mebibytes) * 1024 * 1024 / sizeof(int);
    const double arrayGibibytes = double(count * sizeof(int)) / double(1 << 30);
    InstallFbxPluginEntries();
    const fs::path dir = fs::temp_directory_path() / ("compressedarraybench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const Placement places[] = {
        {"polygon vertex indexes", nullptr, "PolygonVertexIndex"},
        {"edges", nullptr, "Edges"},
        {"smoothing", "LayerElementSmoothing", "Smoothing"},
        {"material indexes", "LayerElementMaterial", "Materials"},
        {"UV indexes", "LayerElementUV", "UVIndex"},
    };
    std::printf("one int array of %zu elements (%.3f GiB decoded), all 0; peak resident memory of its import in a\n"
                "fresh process; aim: under %.2f GiB\n", count, arrayGibibytes, 1.3 * arrayGibibytes);
    std::printf("%-24s %10s %12s %12s  %s\n", "array", "file MB", "peak GiB", "x decoded", "import");
    bool ok = true;
    for (const Placement& place : places) {
        const fs::path path = dir / "large.fbx";
        {
            // The array goes before the measure: the child must not inherit it.
            std::vector<int> large(count, 0);
            if (std::string(place.mField) == "PolygonVertexIndex") large.back() = ~0;
            if (!WriteFile(path, place, large)) return 1;
        }
        const benchmemory::ImportMemory memory = benchmemory::ImportMemoryOf(path.string());
        const double peak = double(memory.peak) / double(1 << 20);
        std::printf("%-24s %10.2f %12.3f %12.2f  %s\n", place.mName, double(fs::file_size(path)) / 1e6, peak,
                    peak / arrayGibibytes, memory.imported ? "done" : "FAILED");
        ok = ok && memory.imported;
    }
    fs::remove_all(dir);
    return ok ? 0 : 1;
}

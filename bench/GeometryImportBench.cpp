// How fast a large mesh goes into a scene and out again. Writes a binary
// FBX 7 file holding one mesh (points, polygon vertex indexes, normals and
// one UV set, all by polygon vertex) of a million vertices, raw and with
// compressed arrays, then for each: walks the file's geometry with the
// field container alone (taking every array the reader takes), imports it
// into a scene, and exports the scene again in the same form. Prints MB/s,
// each time as a ratio to the container walk, and the peak memory of an
// import (in a fresh process) against the file's uncompressed array bytes.
//   geometryimportbench [vertex count]     (default 1000000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxPluginEntries.h"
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

long CurrentKilobytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Imports the file in a child process; answers how far its memory grew.
long ImportPeakKilobytes(const fs::path& pPath) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const long start = CurrentKilobytes();
        FbxManager* manager = FbxManager::Create();
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        manager->SetIOSettings(settings);
        FbxScene* scene = FbxScene::Create(manager, "");
        FbxImporter* importer = FbxImporter::Create(manager, "");
        if (importer->Initialize(pPath.string().c_str(), -1, settings)) importer->Import(scene);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long grown = usage.ru_maxrss - start;
        if (write(channel[1], &grown, sizeof grown) != sizeof grown) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    long grown = -1;
    if (read(channel[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return grown;
}

void PutDoubles(FbxFieldContainer& w, const char* pName, const std::vector<double>& pValues) {
    w.StartField(pName);
    w.PutDoubleArray(int64_t(pValues.size()), pValues.data());
    w.FinishField();
}

void PutInts(FbxFieldContainer& w, const char* pName, const std::vector<int>& pValues) {
    w.StartField(pName);
    w.PutIntArray(int64_t(pValues.size()), pValues.data());
    w.FinishField();
}

// The file: one model holding one mesh of quads. Answers its array bytes.
size_t WriteMeshFile(const fs::path& pPath, int pVertices, bool pCompress) {
    std::vector<double> points, normals, uvs;
    std::vector<int> index;
    for (int i = 0; i < pVertices; ++i) {
        const double a = i * 0.001, b = i * 0.0007;
        points.insert(points.end(), {std::cos(a) * 10, std::sin(b) * 10, double(i % 1000) * 0.01});
    }
    for (int q = 0; q + 3 < pVertices; q += 4) index.insert(index.end(), {q, q + 1, q + 2, ~(q + 3)});
    for (size_t k = 0; k < index.size(); ++k) {
        const double a = k * 0.001;
        normals.insert(normals.end(), {std::cos(a), std::sin(a), 0.0});
        uvs.insert(uvs.end(), {std::fmod(a, 1.0), std::fmod(a * 0.7, 1.0)});
    }
    FbxStatus status;
    FbxFieldContainer w(&status, true);
    w.SetFbx7Mode(true);
    w.SetCompressArrays(pCompress);
    FbxIOFileHeaderInfo info;
    info.mFileVersion = 7500;
    w.CreateFile(pPath.string().c_str(), nullptr, true, false, &info);
    w.StartField("Definitions");
    w.StartBlock();
    for (const char* type : {"Model", "Geometry"}) {
        w.StartField("ObjectType");
        w.PutString(type);
        w.StartBlock();
        w.WriteIntField("Count", 1);
        w.FinishBlock();
        w.FinishField();
    }
    w.FinishBlock();
    w.FinishField();
    w.StartField("Objects");
    w.StartBlock();
    w.StartField("Geometry");
    w.PutLong(10);
    w.PutString("Geometry::Big");
    w.PutString("Mesh");
    w.StartBlock();
    PutDoubles(w, "Vertices", points);
    PutInts(w, "PolygonVertexIndex", index);
    w.WriteIntField("GeometryVersion", 124);
    for (const auto& [block, field, values] :
         {std::tuple{"LayerElementNormal", "Normals", &normals}, std::tuple{"LayerElementUV", "UV", &uvs}}) {
        w.StartField(block);
        w.PutInt(0);
        w.StartBlock();
        w.WriteIntField("Version", 101);
        w.WriteStringField("MappingInformationType", "ByPolygonVertex");
        w.WriteStringField("ReferenceInformationType", "Direct");
        PutDoubles(w, field, *values);
        w.FinishBlock();
        w.FinishField();
    }
    w.StartField("Layer");
    w.PutInt(0);
    w.StartBlock();
    for (const char* type : {"LayerElementNormal", "LayerElementUV"}) {
        w.StartField("LayerElement");
        w.StartBlock();
        w.WriteStringField("Type", type);
        w.WriteIntField("TypedIndex", 0);
        w.FinishBlock();
        w.FinishField();
    }
    w.FinishBlock();
    w.FinishField();
    w.FinishBlock();
    w.FinishField();
    w.StartField("Model");
    w.PutLong(20);
    w.PutString("Model::Big");
    w.PutString("Mesh");
    w.StartBlock();
    w.WriteIntField("Version", 232);
    w.FinishBlock();
    w.FinishField();
    w.FinishBlock();
    w.FinishField();
    w.StartField("Connections");
    w.StartBlock();
    for (const auto& [source, destination] : {std::pair<int64_t, int64_t>{10, 20}, {20, 0}}) {
        w.StartField("C");
        w.PutString("OO");
        w.PutLong(source);
        w.PutLong(destination);
        w.FinishField();
    }
    w.FinishBlock();
    w.FinishField();
    w.CloseFile();
    if (status.Error()) std::fprintf(stderr, "write failed: %s\n", status.GetErrorString());
    return (points.size() + normals.size() + uvs.size()) * sizeof(double) + index.size() * sizeof(int);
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
        if (pDoubles) c.TakeDoubleArray(&n);
        else c.TakeIntArray(&n);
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

}  // namespace

int main(int argc, char** argv) {
    const int vertices = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bool ok = true;
    InstallFbxPluginEntries();
    const fs::path dir = fs::temp_directory_path() / ("geometrybench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf("mesh of %d vertices: points, polygon vertex indexes, normals and one UV set\n", vertices);
    std::printf("%-11s %9s %9s %8s %9s %8s %9s %8s %10s\n", "file", "MB", "walk MB/s", "import", "MB/s", "x walk",
                "export", "x walk", "peak/array");
    for (const bool compress : {false, true}) {
        const fs::path path = dir / (compress ? "compressed.fbx" : "raw.fbx");
        const size_t arrayBytes = WriteMeshFile(path, vertices, compress);
        const double megabytes = fs::file_size(path) / 1e6;
        double walk = 1e9;
        for (int round = 0; round < 3; ++round) walk = std::min(walk, WalkGeometry(path));

        FbxManager* manager = FbxManager::Create();
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        manager->SetIOSettings(settings);
        FbxScene* scene = FbxScene::Create(manager, "");
        auto start = Clock::now();
        FbxImporter* importer = FbxImporter::Create(manager, "");
        const bool imported = importer->Initialize(path.string().c_str(), -1, settings) && importer->Import(scene);
        const double import = Seconds(start);
        ok = ok && imported && scene->GetMemberCount<FbxMesh>() == 1 &&
             scene->GetMember<FbxMesh>(0)->GetControlPointsCount() == vertices;
        if (!imported) std::fprintf(stderr, "import failed: %s\n", importer->GetStatus().GetErrorString());
        importer->Destroy();

        // The scene goes out in the form it came in.
        settings->SetBoolProp("Export|AdvOptGrp|Fbx|Compress_Arrays", compress);
        start = Clock::now();
        FbxExporter* exporter = FbxExporter::Create(manager, "");
        const fs::path out = dir / "written.fbx";
        const bool exported =
            exporter->Initialize(out.string().c_str(), 0, settings) && exporter->Export(scene);
        const double exportSeconds = Seconds(start);
        ok = ok && exported;
        if (!exported) std::fprintf(stderr, "export failed: %s\n", exporter->GetStatus().GetErrorString());
        exporter->Destroy();
        manager->Destroy();
        const long peak = ImportPeakKilobytes(path);

        std::printf("%-11s %9.1f %9.1f %7.3fs %9.1f %8.2f %8.3fs %8.2f %10.2f\n", compress ? "compressed" : "raw",
                    megabytes, megabytes / walk, import, megabytes / import, import / walk, exportSeconds,
                    exportSeconds / walk, peak * 1024.0 / double(arrayBytes));
    }
    fs::remove_all(dir);
    return ok ? 0 : 1;
}

// What a scene of many small objects costs to write and to read: a scene of
// null nodes (each a node with its null attribute, translated, under the
// root) exported to a binary FBX 7 file, and that file imported into a
// fresh scene, at 10,000, 100,000 and 400,000 nodes: the cost per node
// should stay flat. Each figure is the best of several rounds, taken in
// turn over the sizes so that each size's best comes from the same stretch
// of time, printed as wall time and as processor time (user + system) per
// node, beside its floors: the time to read the file's bytes and to create
// as many plain nodes with the same allocator.
//   nodefilebench                          (10k, 100k and 400k nodes, 5 rounds)
//   nodefilebench count [rounds [copy of the file]]   (one size, 3 rounds)
//   nodefilebench --only export|import count [rounds]
//                                          (one step repeated: for a profiler)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessUsage.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxScene.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Wall and processor time of one step, in seconds; a failed step is negative.
struct Cost {
    double wall = 1e9, cpu = 1e9;
    bool Failed() const { return wall < 0; }
    void KeepBest(const Cost& pOther) {
        wall = std::min(wall, pOther.wall);
        cpu = std::min(cpu, pOther.cpu);
    }
};

// Times a step from its construction to Stop().
class Stopwatch {
public:
    Cost Stop(bool pOk = true) const {
        const benchusage::Usage used = benchusage::Usage::Now() - mUsage;
        if (!pOk) return {-1, -1};
        return {std::chrono::duration<double>(Clock::now() - mStart).count(), used.user + used.system};
    }

private:
    Clock::time_point mStart = Clock::now();
    benchusage::Usage mUsage = benchusage::Usage::Now();
};

FbxManager* NewManager(FbxIOSettings** pSettings) {
    FbxManager* manager = FbxManager::Create();
    *pSettings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(*pSettings);
    return manager;
}

void FillScene(FbxScene* pScene, int pCount) {
    FbxNode* root = pScene->GetRootNode();
    for (int i = 0; i < pCount; ++i) {
        const std::string name = "Null" + std::to_string(i);
        FbxNode* node = FbxNode::Create(pScene, name.c_str());
        node->SetNodeAttribute(FbxNull::Create(pScene, name.c_str()));
        node->LclTranslation.Set(FbxDouble3(i * 0.01, 1.0, -2.0));
        root->AddChild(node);
    }
}

// The export alone; the scene is built beforehand.
Cost Export(const fs::path& pPath, int pCount) {
    FbxIOSettings* settings = nullptr;
    FbxManager* manager = NewManager(&settings);
    FbxScene* scene = FbxScene::Create(manager, "");
    FillScene(scene, pCount);
    const Stopwatch watch;
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    const bool ok = exporter->Initialize(pPath.string().c_str(), 0, settings) && exporter->Export(scene);
    const Cost cost = watch.Stop(ok);
    if (!ok) std::fprintf(stderr, "export failed: %s\n", exporter->GetStatus().GetErrorString());
    manager->Destroy();
    return cost;
}

// The import alone (manager and scene made beforehand, gone after).
Cost Import(const fs::path& pPath, int pCount) {
    FbxIOSettings* settings = nullptr;
    FbxManager* manager = NewManager(&settings);
    FbxScene* scene = FbxScene::Create(manager, "");
    const Stopwatch watch;
    FbxImporter* importer = FbxImporter::Create(manager, "");
    bool ok = importer->Initialize(pPath.string().c_str(), -1, settings) && importer->Import(scene);
    Cost cost = watch.Stop(ok);
    if (!ok) std::fprintf(stderr, "import failed: %s\n", importer->GetStatus().GetErrorString());
    const int children = scene->GetRootNode()->GetChildCount();
    if (ok && children != pCount) {
        std::fprintf(stderr, "import read %d nodes of %d\n", children, pCount);
        cost = {-1, -1};
    }
    manager->Destroy();
    return cost;
}

// Floors: the file's bytes read into memory, and plain nodes created (no
// scene, no attribute, nothing set).
Cost ReadBytes(const fs::path& pPath) {
    const Stopwatch watch;
    std::ifstream in(pPath, std::ios::binary);
    std::vector<char> bytes(fs::file_size(pPath));
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return watch.Stop();
}

Cost CreatePlainNodes(int pCount) {
    FbxIOSettings* settings = nullptr;
    FbxManager* manager = NewManager(&settings);
    FbxNode::Create(manager, "first");  // the class's layout is made once
    const Stopwatch watch;
    for (int i = 0; i < pCount; ++i) FbxNode::Create(manager, "n");
    const Cost cost = watch.Stop();
    manager->Destroy();
    return cost;
}

// The best figures of one size over the rounds.
struct SizeRun {
    int count = 0;
    fs::path file;
    Cost exported, imported, read, plain;
};

bool RunRound(SizeRun& pRun) {
    const Cost exported = Export(pRun.file, pRun.count);
    if (exported.Failed()) return false;
    const Cost imported = Import(pRun.file, pRun.count);
    if (imported.Failed()) return false;
    pRun.exported.KeepBest(exported);
    pRun.imported.KeepBest(imported);
    pRun.read.KeepBest(ReadBytes(pRun.file));
    pRun.plain.KeepBest(CreatePlainNodes(pRun.count));
    return true;
}

void PrintRun(const SizeRun& pRun) {
    const double megabytes = double(fs::file_size(pRun.file)) / 1e6;
    const auto perNode = [&pRun](double pSeconds) { return pSeconds * 1e6 / pRun.count; };
    const auto line = [&](const char* pStep, const Cost& pCost) {
        std::printf("  %-7s %8.3f s wall %7.2f us/node   %8.3f s cpu %7.2f us/node  %7.1f MB/s\n", pStep, pCost.wall,
                    perNode(pCost.wall), pCost.cpu, perNode(pCost.cpu), megabytes / pCost.wall);
    };
    std::printf("%d null nodes, binary FBX 7 file of %.1f MB\n", pRun.count, megabytes);
    line("export", pRun.exported);
    line("import", pRun.imported);
    std::printf("  floors: file bytes read %.3f s (%.2f us/node); plain nodes created %.3f s (%.2f us/node)\n",
                pRun.read.wall, perNode(pRun.read.wall), pRun.plain.wall, perNode(pRun.plain.wall));
    std::printf("  import / (bytes read + plain nodes) = %.2fx\n", pRun.imported.wall / (pRun.read.wall + pRun.plain.wall));
}

double LoadAverage() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

// One step over and over, nothing else measured: for a profiler.
int RunOnly(const char* pStep, int pCount, int pRounds, const fs::path& pPath) {
    const bool import = std::strcmp(pStep, "import") == 0;
    if (!import && std::strcmp(pStep, "export") != 0) {
        std::fprintf(stderr, "--only takes export or import, not %s\n", pStep);
        return 2;
    }
    if (import && Export(pPath, pCount).Failed()) return 1;
    Cost best;
    for (int round = 0; round < pRounds; ++round) {
        const Cost cost = import ? Import(pPath, pCount) : Export(pPath, pCount);
        if (cost.Failed()) return 1;
        best.KeepBest(cost);
    }
    std::printf("%s of %d null nodes: %.3f s wall (%.2f us/node), %.3f s cpu (best of %d)\n", pStep, pCount, best.wall,
                best.wall * 1e6 / pCount, best.cpu, pRounds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    InstallFbxPluginEntries();
    const fs::path dir = fs::temp_directory_path() / ("nodefilebench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    if (argc > 2 && std::strcmp(argv[1], "--only") == 0) {
        const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000;
        const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
        const int result = RunOnly(argv[2], count, rounds, dir / "nodes.fbx");
        fs::remove_all(dir);
        return result;
    }
    std::vector<SizeRun> runs;
    for (const int count : argc > 1 ? std::vector<int>{std::max(1, std::atoi(argv[1]))}
                                    : std::vector<int>{10000, 100000, 400000})
        runs.push_back({count, dir / ("nodes-" + std::to_string(count) + ".fbx"), {}, {}, {}, {}});
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : argc > 1 ? 3 : 5;
    const double load = LoadAverage();
    for (int round = 0; round < rounds; ++round)
        for (SizeRun& run : runs)
            if (!RunRound(run)) return 1;
    std::printf("best of %d rounds (load average %.2f at the start)\n", rounds, load);
    for (const SizeRun& run : runs) PrintRun(run);
    if (argc > 3) fs::copy_file(runs.front().file, argv[3], fs::copy_options::overwrite_existing);
    fs::remove_all(dir);
    return 0;
}

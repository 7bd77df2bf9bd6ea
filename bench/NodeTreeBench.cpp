// How export and import time grow with the shape of a node tree: chains of
// nested models (each the only child of the one before) and wide fans (every
// model a child of the root), from 5,000 to 40,000 models, each written as
// binary FBX 7 and FBX 6 and read back. A pass over a scene must cost the
// same per node whatever the depth or fan-out: each doubling should about
// double the time. Prints the seconds and each ratio to the size before,
// then the largest ratio of the chains (how export and import grow with
// depth) and of all trees, and the load average the bench started under: a
// busy machine makes the ratios say less.
//
// The seconds are processor time, the best of a few runs taken in turn over
// the sizes, so that other work on the machine weighs as little as it can on
// the ratios. Each run measures every size once, in an order of its own, so
// that no disturbance that comes back at a steady beat meets one size in
// every run. The best is taken of single measurements, and every size has
// as many: on a machine whose cores slow down at times for a while (a
// virtual machine sharing its cores), an average over a run's repeats is
// sound only when all of them were, and the smaller trees with their many
// repeats seldom were. An FBX 7 tree takes a tenth of the time of an FBX 6
// one, and its shortest measurements (10 ms) are the ones a spell of other
// work sways most: FBX 7 gets three times as many runs.
//
// Each tree is measured in a child process of its own, so that every size
// starts from the same memory: it neither reuses pages an earlier tree took
// and freed nor pays for handing back pages an earlier tree left. Before it
// measures, a child touches and hands back more memory than its tree will
// take: where the system passes its free memory back to a host (a virtual
// machine that reports free pages), the tree's pages are then ones the
// system holds, as they are on a machine of its own, and a busy host weighs
// on no size more than on another. NODETREEBENCH_NO_PRIME=1 leaves that out,
// to compare.
//
//   nodetreebench [largest count [runs]]   (default 40000, 9 runs; FBX 7
//                                            three times as many)
//   nodetreebench --one chain|fan 7|6 count
//                                     (one tree, one form: for a profiler;
//                                      prints each step's user and system
//                                      time and page faults as well)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ProcessUsage.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// Processor time of the whole process: waiting for a core does not count.
double CpuNow() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
double Seconds(double pStart) { return CpuNow() - pStart; }

// With --one, each step prints how its processor time splits.
using benchusage::Usage;
bool gVerbose = false;
void PrintUsage(const char* pStep, const Usage& pUsed) {
    if (gVerbose)
        std::printf("  %s: %.3fs user, %.3fs system, %ld page faults\n", pStep, pUsed.user, pUsed.system, pUsed.faults);
}

struct Form {
    const char* mName;
    int mWriter;  // the writer's index in the registry
};
const Form kForms[] = {{"FBX 7 binary", 0}, {"FBX 6 binary", 3}};

// Builds the tree, writes it in the form, reads it back; answers the two
// times, or false when either step fails or the models do not all come back.
bool Measure(bool pChain, int pCount, const Form& pForm, const fs::path& pPath, double* pExport, double* pImport) {
    FbxManager* manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    FbxScene* scene = FbxScene::Create(manager, "");
    FbxNode* parent = scene->GetRootNode();
    for (int i = 0; i < pCount; ++i) {
        FbxNode* node = FbxNode::Create(scene, ("model" + std::to_string(i)).c_str());
        parent->AddChild(node);
        if (pChain) parent = node;
    }
    Usage before = Usage::Now();
    double start = CpuNow();
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    bool ok = exporter->Initialize(pPath.string().c_str(), pForm.mWriter, settings) && exporter->Export(scene);
    *pExport = Seconds(start);
    PrintUsage("export", Usage::Now() - before);
    if (!ok) std::fprintf(stderr, "export failed: %s\n", exporter->GetStatus().GetErrorString());
    exporter->Destroy();
    manager->Destroy();
    if (!ok) return false;

    manager = FbxManager::Create();
    settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    scene = FbxScene::Create(manager, "");
    before = Usage::Now();
    start = CpuNow();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    ok = importer->Initialize(pPath.string().c_str(), -1, settings) && importer->Import(scene);
    *pImport = Seconds(start);
    PrintUsage("import", Usage::Now() - before);
    if (!ok) std::fprintf(stderr, "import failed: %s\n", importer->GetStatus().GetErrorString());
    importer->Destroy();
    // The root and every model.
    if (ok && scene->GetNodeCount() != pCount + 1) {
        std::fprintf(stderr, "%d models came back of %d\n", scene->GetNodeCount() - 1, pCount);
        ok = false;
    }
    manager->Destroy();
    return ok;
}

// Touches pBytes of fresh memory and hands them back.
void PrimeFreeMemory(size_t pBytes) {
    void* block = ::mmap(nullptr, pBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    const long page = ::sysconf(_SC_PAGESIZE);
    for (size_t at = 0; at < pBytes; at += static_cast<size_t>(page)) static_cast<volatile char*>(block)[at] = 1;
    ::munmap(block, pBytes);
}

// Measure() in a child process: the child's processor time starts at zero
// and its memory is the parent's, untouched by the runs before it.
bool MeasureApart(bool pChain, int pCount, const Form& pForm, const fs::path& pPath, double* pExport,
                  double* pImport) {
    int channel[2];
    if (::pipe(channel) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return false;
    }
    if (child == 0) {
        ::close(channel[0]);
        double times[2] = {0, 0};
        // More than the largest tree here takes (an FBX 6 import, about 7 KB a model).
        if (!std::getenv("NODETREEBENCH_NO_PRIME")) PrimeFreeMemory((size_t(pCount) << 13) + (size_t(32) << 20));
        const bool ok = Measure(pChain, pCount, pForm, pPath, &times[0], &times[1]);
        const bool sent = ::write(channel[1], times, sizeof times) == ssize_t(sizeof times);
        ::_exit(ok && sent ? 0 : 1);
    }
    ::close(channel[1]);
    double times[2] = {0, 0};
    const bool got = ::read(channel[0], times, sizeof times) == ssize_t(sizeof times);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    *pExport = times[0];
    *pImport = times[1];
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--one") {
        const bool chain = std::string(argv[2]) == "chain";
        const Form& form = kForms[std::string(argv[3]) == "6" ? 1 : 0];
        const int count = std::atoi(argv[4]);
        if (count < 1) return 2;
        gVerbose = true;
        InstallFbxPluginEntries();
        const fs::path path = fs::temp_directory_path() / ("nodetreebench-" + std::to_string(::getpid()) + ".fbx");
        double exportSeconds = 0, importSeconds = 0;
        const bool ok = Measure(chain, count, form, path, &exportSeconds, &importSeconds);
        std::printf("%s %s %d: export %.3fs import %.3fs\n", chain ? "chain" : "fan", form.mName, count,
                    exportSeconds, importSeconds);
        fs::remove(path);
        return ok ? 0 : 1;
    }
    const int largest = argc > 1 ? std::atoi(argv[1]) : 40000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    if (largest < 8 || runs < 1) {
        std::fprintf(stderr, "usage: nodetreebench [largest count, at least 8 [runs, at least 1]]\n");
        return 2;
    }
    InstallFbxPluginEntries();
    const fs::path dir = fs::temp_directory_path() / ("nodetreebench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<int> counts;
    for (int count = largest; count >= largest / 8; count /= 2) counts.insert(counts.begin(), count);
    bool ok = true;
    double worst = 0, worstChain = 0;
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3) std::printf("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%-6s %-13s %7s %9s %7s %9s %7s\n", "shape", "form", "models", "export", "x prev", "import", "x prev");
    for (const bool chain : {true, false}) {
        for (const Form& form : kForms) {
            // The runs go round the sizes, so that every size is measured
            // across the same stretch of time: a spell of other work on the
            // machine weighs on all sizes alike, not on one size's runs.
            // Each run takes the sizes in an order of its own (drawn from a
            // fixed seed): a disturbance that comes back at a steady beat
            // cannot fall on the same size in every run, as it could when
            // every run took the sizes in one order and about as long.
            std::vector<double> exportBest(counts.size()), importBest(counts.size());
            const int formRuns = form.mWriter == kForms[0].mWriter ? runs * 3 : runs;
            std::mt19937 order(20261217u);
            std::vector<size_t> plan(counts.size());
            for (size_t i = 0; i < counts.size(); ++i) plan[i] = i;
            for (int run = 0; run < formRuns; ++run) {
                std::shuffle(plan.begin(), plan.end(), order);
                for (const size_t i : plan) {
                    double exportOnce = 0, importOnce = 0;
                    ok = MeasureApart(chain, counts[i], form, dir / "tree.fbx", &exportOnce, &importOnce) && ok;
                    exportBest[i] = run == 0 ? exportOnce : std::min(exportBest[i], exportOnce);
                    importBest[i] = run == 0 ? importOnce : std::min(importBest[i], importOnce);
                }
            }
            double lastExport = 0, lastImport = 0;
            for (size_t i = 0; i < counts.size(); ++i) {
                const int count = counts[i];
                const double exportSeconds = exportBest[i], importSeconds = importBest[i];
                if (lastExport > 0) {
                    const double exportRatio = exportSeconds / lastExport, importRatio = importSeconds / lastImport;
                    worst = std::max({worst, exportRatio, importRatio});
                    if (chain) worstChain = std::max({worstChain, exportRatio, importRatio});
                    std::printf("%-6s %-13s %7d %8.3fs %7.2f %8.3fs %7.2f\n", chain ? "chain" : "fan", form.mName,
                                count, exportSeconds, exportRatio, importSeconds, importRatio);
                } else {
                    std::printf("%-6s %-13s %7d %8.3fs %7s %8.3fs %7s\n", chain ? "chain" : "fan", form.mName, count,
                                exportSeconds, "", importSeconds, "");
                }
                lastExport = exportSeconds;
                lastImport = importSeconds;
            }
        }
    }
    std::printf("largest growth per doubling: chains %.2fx, all trees %.2fx\n", worstChain, worst);
    fs::remove_all(dir);
    return ok ? 0 : 1;
}

// What kit objects cost through the host's exports: libVantrel loaded by name,
// its callbacks registered and its allocation hooks installed as the managed
// host does, one handle taken and released per object the host receives.
// Prints per-object costs at growing object counts, so that growth shows.
//   kitobjectbench [largest count] [seconds allowed per step] [sections]
// Sections (all by default), joined by commas: create, connect, class,
// destroy, transform.
// A size whose step took longer than allowed ends that section's growth.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "../tests/host/HostLibrary.h"

// Every allocation of the process, counted: the kit's hooks call the C
// runtime, and the program's definitions stand in for it.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
long long gAllocations = 0;
long long gLiveBytes = 0;
}  // namespace

extern "C" {
void* malloc(size_t pSize) {
    void* block = __libc_malloc(pSize);
    if (block) {
        ++gAllocations;
        gLiveBytes += static_cast<long long>(malloc_usable_size(block));
    }
    return block;
}
void* calloc(size_t pCount, size_t pSize) {
    void* block = __libc_calloc(pCount, pSize);
    if (block) {
        ++gAllocations;
        gLiveBytes += static_cast<long long>(malloc_usable_size(block));
    }
    return block;
}
void* realloc(void* pBlock, size_t pSize) {
    const long long before = pBlock ? static_cast<long long>(malloc_usable_size(pBlock)) : 0;
    void* block = __libc_realloc(pBlock, pSize);
    if (block) {
        ++gAllocations;
        gLiveBytes += static_cast<long long>(malloc_usable_size(block)) - before;
    }
    return block;
}
void free(void* pBlock) {
    if (pBlock) gLiveBytes -= static_cast<long long>(malloc_usable_size(pBlock));
    __libc_free(pBlock);
}
}

namespace {

using Clock = std::chrono::steady_clock;
using host::Handle;

host::Vantrel& Lib() {
    static host::Vantrel lib;
    return lib;
}

// Exports are looked up once per name (the host binds each once): what a
// step measures is the export's own work, not the look-up of its name.
template <class R = void, class... A>
R Call(const char* pShortName, A... pArgs) {
    using Proc = R (*)(A...);
    static std::unordered_map<const char*, Proc> resolved;  // by the name's address: the names are literals
    Proc& proc = resolved[pShortName];
    if (!proc) proc = Lib().Function<R(A...)>(host::Vantrel::FullName(pShortName));
    return proc(pArgs...);
}

// A handle the host received and gives back at once.
void Drop(Handle* pHandle) {
    static auto* release = Lib().Function<void(void*)>("CSharp_Globals_Release_WeakPointerHandle");
    if (pHandle) release(pHandle);
}

struct Measure {
    Clock::time_point mStart = Clock::now();
    long long mAllocations = gAllocations;
    long long mBytes = gLiveBytes;
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - mStart).count(); }
    double Micros(long long pCount) const { return Seconds() * 1e6 / double(pCount); }
    double Allocations(long long pCount) const { return double(gAllocations - mAllocations) / double(pCount); }
    double Bytes(long long pCount) const { return double(gLiveBytes - mBytes) / double(pCount); }
};

struct World {
    Handle* mManager;
    Handle* mScene;
    Handle* mRoot;
    World() {
        mManager = Call<Handle*>("FbxManager_Create");
        mScene = Call<Handle*>("FbxScene_Create__SWIG_0", mManager, "Scene");
        mRoot = Call<Handle*>("FbxScene_GetRootNode", mScene);
    }
    ~World() {
        Drop(mRoot);
        Drop(mScene);
        Call("FbxManager_Destroy", mManager);
        Drop(mManager);
    }
};

std::vector<int> gSizes;
double gBudget = 30;

// Runs a step at each size until one takes longer than the budget.
void Grow(const char* pTitle, const char* pColumns, const std::function<double(int)>& pStep) {
    std::printf("\n%s\n%10s %s\n", pTitle, "objects", pColumns);
    for (int size : gSizes) {
        const auto start = Clock::now();
        pStep(size);
        std::fflush(stdout);
        if (std::chrono::duration<double>(Clock::now() - start).count() > gBudget) {
            std::printf("%10s (larger sizes skipped: the last step took over %.0f s)\n", "", gBudget);
            break;
        }
    }
}

void NodeCreation() {
    Grow("Node created in a scene (FbxNode_Create in the scene, handle released)",
         "   us/node  allocs/node  bytes/node (live after)   floor: us/block, fresh pages  (same blocks again)",
         [](int pCount) {
             World world;
             const Measure measure;
             for (int i = 0; i < pCount; ++i) Drop(Call<Handle*>("FbxNode_Create__SWIG_1", world.mScene, "node"));
             const double micros = measure.Micros(pCount), allocations = measure.Allocations(pCount);
             const double bytes = measure.Bytes(pCount);
             // The floor: as many plain blocks of the bytes a node keeps,
             // from the allocator the installed hooks call, kept alive like
             // the nodes. Kept blocks take fresh pages, whose first touch
             // (a page fault each) is most of their cost; the same blocks
             // taken again once freed show the allocator alone (the last
             // block stays, so that the heap keeps the freed pages).
             std::vector<void*> blocks(size_t(pCount), nullptr);
             const size_t blockSize = size_t(std::max(bytes, 1.0));
             double floorMicros[2];
             for (double& pass : floorMicros) {
                 const Measure floor;
                 for (void*& block : blocks)
                     if (!block) block = std::malloc(blockSize);
                 pass = floor.Micros(&pass == floorMicros ? pCount : std::max(pCount - 1, 1));
                 for (size_t i = 0; i + 1 < blocks.size(); ++i) {
                     std::free(blocks[i]);
                     blocks[i] = nullptr;
                 }
             }
             std::free(blocks.back());
             std::printf("%10d %10.2f %12.1f %11.0f %41.3f %20.3f\n", pCount, micros, allocations, bytes, floorMicros[0],
                         floorMicros[1]);
             return 0.0;
         });
}

void Connections() {
    Grow("Objects connected to a document holding those before them (asked first, as readers do)",
         "  us/connect  us/IsConnectedSrc  us/IsConnectedDst", [](int pCount) {
             World world;
             Handle* document = Call<Handle*>("FbxDocument_Create__SWIG_0", world.mManager, "Document");
             std::vector<Handle*> objects;
             objects.reserve(pCount);
             for (int i = 0; i < pCount; ++i) objects.push_back(Call<Handle*>("FbxObject_Create__SWIG_0", world.mManager, "o"));
             const Measure connect;
             for (Handle* object : objects) {
                 if (!Call<int32_t>("FbxObject_IsConnectedSrcObject", document, object))
                     Call<int32_t>("FbxObject_ConnectSrcObject__SWIG_1", document, object);
             }
             const double connectMicros = connect.Micros(pCount);
             // Queries against the full document, spread over the whole list.
             const Measure src;
             long long found = 0;
             for (int i = 0; i < pCount; ++i)
                 found += Call<int32_t>("FbxObject_IsConnectedSrcObject", document, objects[size_t(i * 7919LL % pCount)]);
             const double srcMicros = src.Micros(pCount);
             const Measure dst;
             for (int i = 0; i < pCount; ++i)
                 found += Call<int32_t>("FbxObject_IsConnectedDstObject", objects[size_t(i * 7919LL % pCount)], document);
             const double dstMicros = dst.Micros(pCount);
             std::printf("%10d %11.3f %17.3f %17.3f%s\n", pCount, connectMicros, srcMicros, dstMicros,
                         found == 2LL * pCount ? "" : "  (WRONG ANSWERS)");
             for (Handle* object : objects) Drop(object);
             Drop(document);
             return 0.0;
         });
}

void SourcesOfClass() {
    Grow("i-th child of the root node (i-th source object of a class; attributes and materials beside)",
         "  us/GetChild  us/GetMaterial(scene)", [](int pCount) {
             World world;
             std::vector<Handle*> nodes;
             nodes.reserve(pCount);
             for (int i = 0; i < pCount; ++i) {
                 Handle* node = Call<Handle*>("FbxNode_Create__SWIG_0", world.mManager, "n");
                 Call<int32_t>("FbxNode_AddChild", world.mRoot, node);
                 nodes.push_back(node);
                 if (i % 10 == 0) {
                     Handle* material = Call<Handle*>("FbxSurfaceLambert_Create__SWIG_1", world.mScene, "m");
                     Drop(material);
                 }
             }
             long long wrong = 0;
             const Measure children;
             for (int i = 0; i < pCount; ++i) {
                 Handle* child = Call<Handle*>("FbxNode_GetChild", world.mRoot, i);
                 wrong += child != nodes[size_t(i)];
                 Drop(child);
             }
             const double childMicros = children.Micros(pCount);
             const int materials = (pCount + 9) / 10;
             const Measure material;
             for (int i = 0; i < materials; ++i) Drop(Call<Handle*>("FbxScene_GetMaterial__SWIG_0", world.mScene, i));
             std::printf("%10d %12.3f %21.3f%s\n", pCount, childMicros, material.Micros(materials), wrong ? "  (WRONG ANSWERS)" : "");
             for (Handle* node : nodes) Drop(node);
             return 0.0;
         });
}

void SceneDestruction() {
    Grow("Scene of N nodes (under the root) destroyed with its members", "  us/object  (whole scene, ms)", [](int pCount) {
        Handle* manager = Call<Handle*>("FbxManager_Create");
        Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "Scene");
        Handle* root = Call<Handle*>("FbxScene_GetRootNode", scene);
        for (int i = 0; i < pCount; ++i) {
            Handle* node = Call<Handle*>("FbxNode_Create__SWIG_1", scene, "n");
            Call<int32_t>("FbxNode_AddChild", root, node);
            Drop(node);
        }
        Drop(root);
        const Measure measure;
        Call("FbxObject_Destroy__SWIG_0", scene, int32_t{1});
        const double seconds = measure.Seconds();
        Drop(scene);
        const Measure managerMeasure;
        Call("FbxManager_Destroy", manager);
        Drop(manager);
        std::printf("%10d %10.3f %12.1f   (manager then: %.1f ms)\n", pCount, seconds * 1e6 / pCount, seconds * 1e3,
                    managerMeasure.Seconds() * 1e3);
        return 0.0;
    });
}

// Nodes in hierarchy order, parents first; every node translated and rotated.
std::vector<Handle*> BuildHierarchy(const World& pWorld, int pCount, int pChainLength) {
    std::vector<Handle*> order;
    order.reserve(pCount);
    Handle* parent = pWorld.mRoot;
    for (int i = 0; i < pCount; ++i) {
        if (pChainLength > 0 && i % pChainLength == 0) parent = pWorld.mRoot;
        Handle* node = Call<Handle*>("FbxNode_Create__SWIG_1", pWorld.mScene, "n");
        Handle* under = pChainLength > 0 ? parent : i == 0 ? pWorld.mRoot : order[size_t((i - 1) / 16)];
        Call<int32_t>("FbxNode_AddChild", under, node);
        const double t[3] = {1.0, 0.5, 0.25}, r[3] = {1.0, 2.0, 3.0};
        Call<void*>("FbxPropertyDouble3_Set", Call<void*>("FbxNode_LclTranslation_get", node), t);
        Call<void*>("FbxPropertyDouble3_Set", Call<void*>("FbxNode_LclRotation_get", node), r);
        order.push_back(node);
        if (pChainLength > 0) parent = node;
    }
    return order;
}

void GlobalTransforms() {
    for (int chain : {100, 0}) {
        Grow(chain ? "Global transform of every node, hierarchy order: chains of 100 under the root"
                   : "Global transform of every node, hierarchy order: wide tree (16 children per node)",
             "   us/node (first pass)   us/node (second pass, nothing changed)", [chain](int pCount) {
                 World world;
                 std::vector<Handle*> nodes = BuildHierarchy(world, pCount, chain);
                 double passes[2];
                 for (double& pass : passes) {
                     const Measure measure;
                     for (Handle* node : nodes) Call<void*>("FbxNode_EvaluateGlobalTransform__SWIG_4", node);
                     pass = measure.Micros(pCount);
                 }
                 std::printf("%10d %22.3f %40.3f\n", pCount, passes[0], passes[1]);
                 for (Handle* node : nodes) Drop(node);
                 return 0.0;
             });
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 200000;
    if (argc > 2) gBudget = std::atof(argv[2]);
    for (int size : {2000, 20000, 200000})
        if (size <= largest) gSizes.push_back(size);
    if (gSizes.empty() || gSizes.back() != largest) gSizes.push_back(std::max(largest, 1));
    const std::string sections = argc > 3 ? argv[3] : "create,connect,class,destroy,transform";
    const auto wanted = [&](const char* pName) { return sections.find(pName) != std::string::npos; };
    Lib();
    std::printf("Kit objects through the exports (hooks installed; times in microseconds per object)\n");
    if (wanted("create")) NodeCreation();
    if (wanted("connect")) Connections();
    if (wanted("class")) SourcesOfClass();
    if (wanted("destroy")) SceneDestruction();
    if (wanted("transform")) GlobalTransforms();
    return 0;
}

// What a scene of many small objects costs to write and to read: a scene of
// null nodes (each a node with its null attribute, translated, under the
// root) exported to a binary FBX 7 file, and that file imported into a
// fresh scene. Each figure is printed beside its floor: the export beside
// the time to write the file's bytes, the import beside the time to read
// them and to create as many plain nodes with the same allocator.
//   nodefilebench [node count] [rounds] [copy of the file]
//                                   (default 100000 nodes, 3 rounds, no copy)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

double Seconds(Clock::time_point pStart) { return std::chrono::duration<double>(Clock::now() - pStart).count(); }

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

// Seconds to export; the scene is built beforehand.
double Export(const fs::path& pPath, int pCount) {
    FbxIOSettings* settings = nullptr;
    FbxManager* manager = NewManager(&settings);
    FbxScene* scene = FbxScene::Create(manager, "");
    FillScene(scene, pCount);
    const auto start = Clock::now();
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    const bool ok = exporter->Initialize(pPath.string().c_str(), 0, settings) && exporter->Export(scene);
    const double seconds = Seconds(start);
    if (!ok) std::fprintf(stderr, "export failed: %s\n", exporter->GetStatus().GetErrorString());
    manager->Destroy();
    return ok ? seconds : -1;
}

// Seconds to import (manager and scene made beforehand, gone after).
double Import(const fs::path& pPath, int pCount) {
    FbxIOSettings* settings = nullptr;
    FbxManager* manager = NewManager(&settings);
    FbxScene* scene = FbxScene::Create(manager, "");
    const auto start = Clock::now();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    const bool ok = importer->Initialize(pPath.string().c_str(), -1, settings) && importer->Import(scene);
    const double seconds = Seconds(start);
    if (!ok) std::fprintf(stderr, "import failed: %s\n", importer->GetStatus().GetErrorString());
    const int children = scene->GetRootNode()->GetChildCount();
    if (children != pCount) std::fprintf(stderr, "import read %d nodes of %d\n", children, pCount);
    manager->Destroy();
    return ok && children == pCount ? seconds : -1;
}

// Floors: the file's bytes read into memory, and plain nodes created (no
// scene, no attribute, nothing set).
double ReadBytes(const fs::path& pPath) {
    const auto start = Clock::now();
    std::ifstream in(pPath, std::ios::binary);
    std::vector<char> bytes(fs::file_size(pPath));
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return Seconds(start);
}

double CreatePlainNodes(int pCount) {
    FbxIOSettings* settings = nullptr;
    FbxManager* manager = NewManager(&settings);
    FbxNode::Create(manager, "first");  // the class's layout is made once
    const auto start = Clock::now();
    for (int i = 0; i < pCount; ++i) FbxNode::Create(manager, "n");
    const double seconds = Seconds(start);
    manager->Destroy();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    InstallFbxPluginEntries();
    const fs::path dir = fs::temp_directory_path() / ("nodefilebench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "nodes.fbx";

    double exportSeconds = 1e9, importSeconds = 1e9, readSeconds = 1e9, plainSeconds = 1e9;
    for (int round = 0; round < rounds; ++round) {
        exportSeconds = std::min(exportSeconds, Export(path, count));
        if (exportSeconds < 0) return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        const double seconds = Import(path, count);
        if (seconds < 0) return 1;
        importSeconds = std::min(importSeconds, seconds);
        readSeconds = std::min(readSeconds, ReadBytes(path));
        plainSeconds = std::min(plainSeconds, CreatePlainNodes(count));
    }
    const double megabytes = double(fs::file_size(path)) / 1e6;
    const auto perNode = [count](double pSeconds) { return pSeconds * 1e6 / count; };
    std::printf("binary FBX 7 file of %d null nodes: %.1f MB (best of %d)\n", count, megabytes, rounds);
    std::printf("  export  %8.3f s  %7.2f us/node  %7.1f MB/s\n", exportSeconds, perNode(exportSeconds),
                megabytes / exportSeconds);
    std::printf("  import  %8.3f s  %7.2f us/node  %7.1f MB/s\n", importSeconds, perNode(importSeconds),
                megabytes / importSeconds);
    std::printf("  floors: file bytes read %.3f s (%.2f us/node); plain nodes created %.3f s (%.2f us/node)\n",
                readSeconds, perNode(readSeconds), plainSeconds, perNode(plainSeconds));
    std::printf("  import / (bytes read + plain nodes) = %.2fx\n", importSeconds / (readSeconds + plainSeconds));
    if (argc > 3) fs::copy_file(path, argv[3], fs::copy_options::overwrite_existing);
    fs::remove_all(dir);
    return 0;
}

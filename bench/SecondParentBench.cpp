// How long files whose nodes hang under second parents take to import: a
// loop closed through a second parent (10 -> 0, 11 -> 10, 12 -> 11,
// 10 -> 12) and forty levels of "diamonds" (each node under both nodes of
// the level above), each as an FBX 7 and an FBX 6 file. Prints the import's
// time, its status and the root's recursive child count; asserts nothing.
//   secondparentbench
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace fs = std::filesystem;

namespace {

// Nodes 1..n by number and links (child, parent); parent 0 is the root.
struct Graph {
    // Node numbers start at 1, because 0 in a link stands for the root.
    int mNodes = 0;
    std::vector<std::pair<int, int>> mLinks;
};

// Node 1 hangs under the root first. The last link puts it under node 3 as well, which closes the
// ring 1, 3, 2, 1 while all three stay reachable from the root.
Graph Loop() { return {3, {{1, 0}, {2, 1}, {3, 2}, {1, 3}}}; }

// Level L holds nodes 2L+1 and 2L+2. Each level doubles the number of paths down from the root, so
// 40 levels make only 80 nodes and 158 links, but a node on the last level is reached by 2^39
// paths. A walk that follows every path instead of visiting each node once would not finish in
// reasonable time.
Graph Diamonds(int pLevels) {
    Graph graph{2 * pLevels, {}};
    for (int level = 0; level < pLevels; ++level)
        for (int side = 1; side <= 2; ++side) {
            const int node = 2 * level + side;
            // The first level has only the root above it. Further down, both nodes of the level
            // above become parents: at level 1, nodes 3 and 4 each link to 1 and 2.
            if (level == 0) graph.mLinks.push_back({node, 0});
            else
                for (int above = 2 * level - 1; above <= 2 * level; ++above) graph.mLinks.push_back({node, above});
        }
    return graph;
}

void Block(FbxFieldContainer& w, const char* pName) {
    w.StartField(pName);
    w.StartBlock();
}

// Closes in the reverse order of Block(): the block first, then the field that holds it.
void EndBlock(FbxFieldContainer& w) {
    w.FinishBlock();
    w.FinishField();
}

// FBX 7 links nodes by id, FBX 6 by name ("Model::Scene" the root).
bool WriteGraph(const fs::path& pPath, const Graph& pGraph, bool pFbx7) {
    // The writer keeps reporting here through the pointer it is given, so one check at the end
    // covers the calls in between.
    FbxStatus status;
    FbxFieldContainer w(&status, pFbx7);
    w.SetFbx7Mode(pFbx7);
    FbxIOFileHeaderInfo info;
    info.mFileVersion = pFbx7 ? 7500 : 6100;
    if (!w.CreateFile(pPath.string().c_str(), nullptr, true, false, &info)) return false;
    auto name = [&](int pNode) { return pNode == 0 ? std::string("Model::Scene") : "Model::n" + std::to_string(pNode); };
    Block(w, "Objects");
    for (int node = 1; node <= pGraph.mNodes; ++node) {
        w.StartField("Model");
        // Ids are the node number plus 100, which keeps them apart from 0, the root's id in the
        // links below.
        if (pFbx7) w.PutLong(100 + node);
        w.PutString(name(node).c_str());
        w.PutString("Null");
        w.StartBlock();
        // The model has no properties; this closes its empty block and the Model field opened
        // above.
        EndBlock(w);
    }
    EndBlock(w);
    Block(w, "Connections");
    for (const auto& [child, parent] : pGraph.mLinks) {
        w.StartField(pFbx7 ? "C" : "Connect");
        // An object-to-object link: the child comes first, then the parent.
        w.PutString("OO");
        if (pFbx7) {
            w.PutLong(100 + child);
            w.PutLong(parent == 0 ? 0 : 100 + parent);
        } else {
            w.PutString(name(child).c_str());
            w.PutString(name(parent).c_str());
        }
        w.FinishField();
    }
    EndBlock(w);
    w.CloseFile();
    // Read only after closing, so that an error recorded while the file is finished counts too.
    return !status.Error();
}

}  // namespace

int main() {
    InstallFbxPluginEntries();
    const fs::path dir = fs::temp_directory_path() / ("secondparentbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::pair<const char*, Graph> graphs[] = {{"loop through a second parent", Loop()},
                                                    {"40 levels of diamonds", Diamonds(40)}};
    std::printf("%-30s %-6s %10s %12s  %s\n", "file", "form", "import", "descendants", "status");
    bool ok = true;
    for (const auto& [title, graph] : graphs) {
        for (const bool fbx7 : {true, false}) {
            // One path serves all four files: each is imported before the next overwrites it.
            const fs::path path = dir / "graph.fbx";
            if (!WriteGraph(path, graph, fbx7)) return 1;
            FbxManager* manager = FbxManager::Create();
            FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
            manager->SetIOSettings(settings);
            FbxScene* scene = FbxScene::Create(manager, "");
            // The clock covers creating the importer, opening the file and importing; the manager
            // and the scene are made beforehand.
            const auto start = std::chrono::steady_clock::now();
            FbxImporter* importer = FbxImporter::Create(manager, "");
            const bool imported = importer->Initialize(path.string().c_str(), -1, settings) && importer->Import(scene);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const int descendants = scene->GetRootNode()->GetChildCount(true);
            std::printf("%-30s %-6s %9.4fs %12d  %s%s\n", title, fbx7 ? "FBX 7" : "FBX 6", seconds, descendants,
                        imported ? "" : "refused: ", importer->GetStatus().GetErrorString());
            // A refused import does not stop the run: the remaining files are still measured, and
            // only the exit code tells.
            ok = ok && imported;
            manager->Destroy();
        }
    }
    fs::remove_all(dir);
    return ok ? 0 : 1;
}

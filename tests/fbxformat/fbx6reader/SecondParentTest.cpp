// Files that link a node under a second parent, in FBX 7 and FBX 6 form:
// the first link of each node stays, the others are dropped with a
// warning, the cycle check then sees every loop, and the hierarchy can be
// walked.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Fbx6Fixture.h"
#include "kit/scene/FbxNode.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;

constexpr const char* kRelaxedOption = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
constexpr const char* kRoot = "";  // the scene's root node in a link

// Nodes and "OO" links (child, parent), in file order.
struct Graph {
    std::vector<std::string> mNodes;
    std::vector<std::pair<std::string, std::string>> mLinks;
};

// The loop 10 -> 0, 11 -> 10, 12 -> 11, 10 -> 12: the last link is a's second parent.
Graph LoopThroughSecondParent() { return {{"a", "b", "c"}, {{"a", kRoot}, {"b", "a"}, {"c", "b"}, {"a", "c"}}}; }

// pLevels levels of two nodes, each under both nodes of the level above.
Graph Diamonds(int pLevels) {
    Graph graph;
    for (int level = 0; level < pLevels; ++level) {
        for (const char* side : {"a", "b"}) {
            const std::string name = side + std::to_string(level);
            graph.mNodes.push_back(name);
            if (level == 0) graph.mLinks.push_back({name, kRoot});
            for (const char* above : {"a", "b"})
                if (level > 0) graph.mLinks.push_back({name, above + std::to_string(level - 1)});
        }
    }
    return graph;
}

// The same link twice, and links in an order where the child comes before
// its parent's own link: nothing is a second parent.
Graph RepeatedLink() { return {{"p", "q"}, {{"q", "p"}, {"q", "p"}, {"p", kRoot}}}; }

void WriteFbx7(const std::filesystem::path& pPath, const Graph& pGraph) {
    std::map<std::string, int64_t> ids{{kRoot, 0}};
    for (const std::string& name : pGraph.mNodes) ids[name] = int64_t(100 + ids.size());
    readertest::WriteFbx(pPath, {}, [&](FbxFieldContainer& c) {
        readertest::WriteObjectTypes(c, {"Model"});
        StartBlockField(c, "Objects");
        for (const std::string& name : pGraph.mNodes)
            readertest::WriteObjectRecord(c, "Model", ids[name], name.c_str(), "Null", {});
        EndBlockField(c);
        StartBlockField(c, "Connections");
        for (const auto& [child, parent] : pGraph.mLinks) {
            c.StartField("C");
            c.PutString("OO");
            c.PutLong(ids[child]);
            c.PutLong(ids[parent]);
            c.FinishField();
        }
        EndBlockField(c);
    });
}

void WriteFbx6(const std::filesystem::path& pPath, const Graph& pGraph) {
    auto full = [](const std::string& pName) { return "Model::" + (pName.empty() ? std::string("Scene") : pName); };
    readertest::WriteFbx(pPath, fixture6::kBinary, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Model"});
        StartBlockField(c, "Objects");
        for (const std::string& name : pGraph.mNodes) fixture6::Model(c, full(name).c_str());
        EndBlockField(c);
        std::vector<std::vector<std::string>> links;
        for (const auto& [child, parent] : pGraph.mLinks) links.push_back({"OO", full(child), full(parent)});
        fixture6::Connections(c, links);
    });
}

// What the file's links say each node's parent is: its first link.
std::map<std::string, std::string> FirstParents(const Graph& pGraph, int& pSecondLinks) {
    std::map<std::string, std::string> parents;
    pSecondLinks = 0;
    for (const auto& [child, parent] : pGraph.mLinks) {
        const auto [at, made] = parents.emplace(child, parent);
        if (!made && at->second != parent) ++pSecondLinks;
    }
    return parents;
}

struct Case {
    const char* mName;
    Graph mGraph;
};

TEST(SecondParent, TheFirstParentStaysAndTheOthersAreDroppedWithAWarning) {
    const Case cases[] = {
        {"a loop closed through a second parent", LoopThroughSecondParent()},
        {"forty levels of diamonds", Diamonds(40)},
        {"a link repeated", RepeatedLink()},
    };
    using Writer = void (*)(const std::filesystem::path&, const Graph&);
    const std::pair<const char*, Writer> forms[] = {{"FBX 7", WriteFbx7}, {"FBX 6", WriteFbx6}};
    for (const Case& test : cases) {
        for (const auto& [form, write] : forms) {
            for (const bool relaxed : {false, true}) {
                SCOPED_TRACE(std::string(test.mName) + ", " + form + (relaxed ? ", relaxed" : ""));
                const auto path = readertest::TempDir() / "second-parent.fbx";
                write(path, test.mGraph);
                readertest::KitSession session;
                session.Settings()->SetBoolProp(kRelaxedOption, relaxed);
                FbxScene* scene = FbxScene::Create(session.Manager(), "");
                const auto result = session.Import(path, scene);
                ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
                int secondLinks = 0;
                const auto parents = FirstParents(test.mGraph, secondLinks);
                if (secondLinks == 0) {
                    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eSuccess) << result.mStatus.GetErrorString();
                } else {
                    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eInvalidParameter);
                    const std::string expected = std::to_string(secondLinks) + " second parent link" +
                                                 (secondLinks == 1 ? "" : "s") + " dropped";
                    EXPECT_EQ(std::string(result.mStatus.GetErrorString()).rfind(expected, 0), 0u)
                        << result.mStatus.GetErrorString();
                }
                FbxNode* root = scene->GetRootNode();
                EXPECT_EQ(root->GetChildCount(true), int(test.mGraph.mNodes.size()));
                for (const auto& [child, parent] : parents) {
                    FbxNode* node = root->FindChild(child.c_str());
                    ASSERT_NE(node, nullptr) << child;
                    EXPECT_EQ(node->GetDstObjectCount<FbxNode>(), 1) << child;
                    ASSERT_NE(node->GetParent(), nullptr) << child;
                    EXPECT_EQ(node->GetParent(), parent == kRoot ? root : root->FindChild(parent.c_str())) << child;
                }
            }
        }
    }
}

// With the second parent dropped the loop is gone; a loop of first
// parents is still seen and refused, wherever it hangs.
TEST(SecondParent, ALoopOfFirstParentsIsStillRefused) {
    const Graph loops[] = {
        {{"a", "b"}, {{"a", "b"}, {"b", "a"}}},
        {{"a", "b", "c"}, {{"a", kRoot}, {"b", "c"}, {"c", "b"}}},
    };
    using Writer = void (*)(const std::filesystem::path&, const Graph&);
    for (const Writer write : {Writer(WriteFbx7), Writer(WriteFbx6)}) {
        for (const Graph& graph : loops) {
            SCOPED_TRACE(graph.mNodes.size());
            const auto path = readertest::TempDir() / "first-parent-loop.fbx";
            write(path, graph);
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(path, scene);
            EXPECT_FALSE(result.mImported);
            EXPECT_STREQ(result.mStatus.GetErrorString(), "Cycle(s) detected in the scene graph");
        }
    }
}

}  // namespace

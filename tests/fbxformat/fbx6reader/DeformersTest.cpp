// Skins, clusters, vertex-cache deformers and caches of FBX 6 files: the
// skinned corpus scenes read as their FBX 7 twins do and as their own
// records state; old "Link" clusters; caches found beside the file; and
// hostile counts and indexes refused without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "Fbx6Fixture.h"
#include "../fbx7writer/PeerTool.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"
#include "fbxformat/fbx6/FbxDeformerFields.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxPathProbe.h"
#include "kit/scene/FbxNode.h"

namespace {

using fixture6::Connections;
using fixture6::Definitions;
using fixture6::Model;
using fixture6::Object;

using Matrix = std::vector<double>;

// Lays the matrix out row after row, element (r, c) at r * 4 + c, the same layout that
// StatedMatrix and Product use, so the lists can be compared index by index. A translation sits in
// the last row, at 12 to 14.
Matrix Values(const FbxAMatrix& pMatrix) {
    Matrix values;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) values.push_back(pMatrix.Get(r, c));
    return values;
}

// Node names without the clash suffix that FBX 6 writers add.
std::string Plain(const char* pName) {
    // A null name counts as empty. "Bone_ncl1_3" becomes "Bone", so names from FBX 6 and FBX 7
    // files can serve as the same map key.
    static const std::regex clash(R"(_ncl1_\d+$)");
    return std::regex_replace(std::string(pName ? pName : ""), clash, "");
}

// A copy of a cluster's values that stays valid without the scene. StateOf fills it from the kit
// and StatedClusters from the file's records, so one comparison serves both. Entry i of the
// weights belongs to entry i of the indexes.
struct ClusterState {
    int mMode = 0;
    std::vector<int> mIndexes;
    std::vector<double> mWeights;
    Matrix mTransform, mLink, mAssociate, mParent;
    // Kept apart from the matrix, because an identity parent transform that was set and one that
    // was never set would otherwise look alike.
    bool mParentSet = false;
};

struct SkinState {
    // The node holding the skin's geometry, empty while the geometry has
    // none: FBX 6 files keep most meshes inside their model's block.
    std::string mNode;
    double mAccuracy = 0;
    // By the name of the cluster's link node.
    std::map<std::string, ClusterState> mClusters;
};

// Takes both arrays by the index count, so indexes and weights come out equally long, and a
// cluster without points gives two empty lists.
ClusterState StateOf(FbxCluster& pCluster) {
    ClusterState state;
    state.mMode = pCluster.GetLinkMode();
    state.mIndexes.assign(pCluster.GetControlPointIndices(),
                          pCluster.GetControlPointIndices() + pCluster.GetControlPointIndicesCount());
    state.mWeights.assign(pCluster.GetControlPointWeights(),
                          pCluster.GetControlPointWeights() + pCluster.GetControlPointIndicesCount());
    // One matrix serves all four getters; Values copies its content before the next call fills it
    // again.
    FbxAMatrix m;
    state.mTransform = Values(pCluster.GetTransformMatrix(m));
    state.mLink = Values(pCluster.GetTransformLinkMatrix(m));
    state.mAssociate = Values(pCluster.GetTransformAssociateModelMatrix(m));
    state.mParent = Values(pCluster.GetTransformParentMatrix(m));
    state.mParentSet = pCluster.IsTransformParentSet();
    return state;
}

// Looks at the first geometry the deformer is connected to and at that geometry's first node. If
// either is missing the result is empty, which the tests take as "not known" on the FBX 6 side and
// do not compare.
std::string NodeOfGeometry(FbxObject* pDeformer) {
    auto* geometry = pDeformer->GetDstObject<FbxGeometry>(0);
    FbxNode* node = geometry ? geometry->GetNode(0) : nullptr;
    return node ? Plain(node->GetName()) : "";
}

// The skins of a scene by the names of their clusters' links, which the
// writers of both versions keep (the skins' own names differ).
std::map<std::string, SkinState> Skins(FbxScene* pScene) {
    // A skin's key is its link names in sorted order, each followed by a space: clusters linked to
    // Tip and Bone give "Bone Tip ". Two skins with the same set of links would share one entry,
    // the later one staying.
    std::map<std::string, SkinState> skins;
    for (int s = 0; s < pScene->GetSrcObjectCount<FbxSkin>(); ++s) {
        FbxSkin* skin = pScene->GetSrcObject<FbxSkin>(s);
        SkinState state;
        state.mNode = NodeOfGeometry(skin);
        state.mAccuracy = skin->GetDeformAccuracy();
        for (int k = 0; k < skin->GetClusterCount(); ++k) {
            FbxCluster* cluster = skin->GetCluster(k);
            // Clusters without a link all go under "?", so one entry stands for them however many
            // there are.
            state.mClusters[cluster->GetLink() ? Plain(cluster->GetLink()->GetName()) : "?"] = StateOf(*cluster);
        }
        // The key is built from the finished map and not while clusters are read, so the order of
        // the clusters within a skin does not change it.
        std::string key;
        for (const auto& entry : state.mClusters) key += entry.first + " ";
        skins[key] = state;
    }
    return skins;
}

// Serves weights as well as matrices. The sizes are asserted first because the loop indexes both
// lists; the tolerance is 1e-9, scaled by the expected value where that is above 1.
void ExpectNear(const Matrix& pRead, const Matrix& pExpected, const std::string& pWhat) {
    ASSERT_EQ(pRead.size(), pExpected.size()) << pWhat;
    for (size_t i = 0; i < pRead.size(); ++i)
        EXPECT_NEAR(pRead[i], pExpected[i], 1e-9 * std::max(1.0, std::fabs(pExpected[i]))) << pWhat << " value " << i;
}

// Indexes and mode must match exactly, the rest within the tolerance of ExpectNear. Pass false for
// the last argument when the expected side comes from StatedClusters, which fills neither the
// associate-model nor the parent transform.
void ExpectSameCluster(const ClusterState& pRead, const ClusterState& pExpected, const std::string& pWhat,
                       bool pWithAssociateAndParent = true) {
    // The mode is compared in both uses. StatedClusters leaves it at 0, so against a file's
    // records the cluster has to report mode 0.
    EXPECT_EQ(pRead.mMode, pExpected.mMode) << pWhat;
    EXPECT_EQ(pRead.mIndexes, pExpected.mIndexes) << pWhat;
    ExpectNear(pRead.mWeights, pExpected.mWeights, pWhat + " weights");
    ExpectNear(pRead.mTransform, pExpected.mTransform, pWhat + " transform");
    ExpectNear(pRead.mLink, pExpected.mLink, pWhat + " link transform");
    if (!pWithAssociateAndParent) return;
    ExpectNear(pRead.mAssociate, pExpected.mAssociate, pWhat + " associate-model transform");
    EXPECT_EQ(pRead.mParentSet, pExpected.mParentSet) << pWhat;
    ExpectNear(pRead.mParent, pExpected.mParent, pWhat + " parent transform");
}

// A failed import is reported but the scene is still returned, so callers check for themselves
// that it holds what they need. The scene is created under the session's manager and must not be
// used after the session ends.
FbxScene* ImportInto(readertest::KitSession& pSession, const std::filesystem::path& pPath) {
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(pPath, scene);
    EXPECT_TRUE(result.mImported) << pPath << ": " << result.mStatus.GetErrorString();
    return scene;
}

// ---- what a file states, read through the container alone

// A matrix field of the current block, row after row; identity when absent.
Matrix StatedMatrix(FbxFieldContainer& c, const char* pName) {
    // The sixteen starting values are the result when the field is absent; a field that is found
    // replaces all of them. Only a found field is open and has to be closed.
    Matrix values = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (c.FindField(pName)) {
        for (double& value : values) value = c.NextDouble();
        c.CloseField();
    }
    return values;
}

// Row-by-column product of two matrices stored row after row.
Matrix Product(const Matrix& pA, const Matrix& pB) {
    // With translations in the last row, the left matrix applies first and the right one after it.
    // For translations by (1, 2, 3) and (4, 5, 6), value 12 is 1 * 1 + 2 * 0 + 3 * 0 + 1 * 4 = 5.
    Matrix product(16, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) product[size_t(i * 4 + j)] += pA[size_t(i * 4 + k)] * pB[size_t(k * 4 + j)];
    return product;
}

// The clusters of an FBX 6 file by full name, as their records state them,
// with their stored transforms multiplied back by the link.
std::map<std::string, ClusterState> StatedClusters(const std::filesystem::path& pPath) {
    // Stays empty when the file has no "Objects" block, so the callers assert that something was
    // found before they compare.
    std::map<std::string, ClusterState> clusters;
    stated6::WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        // Each search goes on to the next "Deformer" record, which therefore has to be closed at
        // the end of each pass, whatever its kind.
        while (c.FindField("Deformer")) {
            const std::string name = c.NextString();
            // The values are read in their stored order, full name and then kind. The block is
            // entered only for clusters, because the test for the kind comes first; records of
            // other kinds, such as skins, are just closed.
            if (std::string(c.NextString()) == "Cluster" && c.EnterBlock()) {
                ClusterState state;
                // Reads as many values as the field holds and not a count given elsewhere, so the
                // state shows the record's own lengths.
                if (c.FindField("Indexes")) {
                    while (c.GetRemainingValueCount() > 0) state.mIndexes.push_back(c.NextInt());
                    c.CloseField();
                }
                if (c.FindField("Weights")) {
                    while (c.GetRemainingValueCount() > 0) state.mWeights.push_back(c.NextDouble());
                    c.CloseField();
                }
                state.mLink = StatedMatrix(c, "TransformLink");
                // The file stores the transform relative to the link, while the kit's cluster
                // gives it in full, so the stored matrix times the link matrix is what the cluster
                // has to return. The link is read first because the product needs it.
                state.mTransform = Product(StatedMatrix(c, "Transform"), state.mLink);
                clusters[name] = state;
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
    });
    return clusters;
}

// ---- corpus

struct Twin {
    const char* mFile;
    // Several FBX 6 files may share a twin: the ASCII and the binary "spin" scenes are both
    // compared with the one ASCII FBX 7 file.
    const char* mTwin;
};

// FBX 6 files with an FBX 7 twin that stores the same skins.
constexpr Twin kSkinnedTwins[] = {
    {"a_game_sausage_6100_ascii_deform.fbx", "a_game_sausage_7500_binary_deform.fbx"},
    {"a_game_sausage_6100_ascii_spin.fbx", "a_game_sausage_7500_ascii_spin.fbx"},
    {"a_game_sausage_6100_binary_spin.fbx", "a_game_sausage_7500_ascii_spin.fbx"},
    {"a_game_sausage_6100_ascii_wiggle.fbx", "a_game_sausage_7500_ascii.fbx"},
    {"a_game_sausage_6100_binary_combined.fbx", "a_game_sausage_7500_ascii.fbx"},
    {"a_advanced_skinned_pivot_6100_ascii.fbx", "a_advanced_skinned_pivot_7700_binary.fbx"},
    {"a_advanced_skinned_pivot_6100_binary.fbx", "a_advanced_skinned_pivot_7700_binary.fbx"},
    {"s_sausage_wiggle_no_bind_6100_ascii.fbx", "s_sausage_wiggle_no_bind_7500_ascii.fbx"},
};

// Reads each pair into two scenes of one session and compares their skins through the plain copies
// that Skins makes. The twin is the expected side, and its reading goes through the FBX 7 reader
// of the same kit.
TEST(Fbx6Deformers, SkinnedCorpusScenesReadAsTheirTwins) {
    for (const Twin& twin : kSkinnedTwins) {
        SCOPED_TRACE(twin.mFile);
        const auto file = sharedinputs::CorpusFile(twin.mFile);
        const auto other = sharedinputs::CorpusFile(twin.mTwin);
        ASSERT_TRUE(sharedinputs::Present(file));
        ASSERT_TRUE(sharedinputs::Present(other));
        readertest::KitSession session;
        const auto read = Skins(ImportInto(session, file));
        const auto expected = Skins(ImportInto(session, other));
        // Without this a twin that yields no skins would let the loop below pass with nothing
        // compared.
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(read.size(), expected.size());
        // The key called node here is the joined link names that Skins builds, not the name of a
        // node; the geometry's node is compared separately as mNode.
        for (const auto& [node, skin] : expected) {
            ASSERT_TRUE(read.count(node)) << node;
            const SkinState& mine = read.at(node);
            // Compared only when the FBX 6 side has a node for its geometry, which most meshes
            // kept inside a model's block do not.
            if (!mine.mNode.empty()) {
                EXPECT_EQ(mine.mNode, skin.mNode) << node;
            }
            EXPECT_EQ(mine.mAccuracy, skin.mAccuracy) << node;
            ASSERT_EQ(mine.mClusters.size(), skin.mClusters.size()) << node;
            for (const auto& [link, cluster] : skin.mClusters) {
                ASSERT_TRUE(mine.mClusters.count(link)) << node << " " << link;
                ExpectSameCluster(mine.mClusters.at(link), cluster, node + " " + link);
            }
        }
    }
}

// Every cluster of the skinned FBX 6 files holds what its record states,
// the transform multiplied back by the link.
TEST(Fbx6Deformers, ClustersHoldWhatTheirRecordsState) {
    std::set<std::string> files;
    for (const Twin& twin : kSkinnedTwins) files.insert(twin.mFile);
    // These scenes join the list although they have no entry in the twin table: this test needs
    // nothing but the file's own records.
    files.insert("a_instanced_skin_6100_ascii.fbx");
    files.insert("a_instanced_skin_6100_binary.fbx");
    files.insert("b_transformed_skin_6100_ascii.fbx");
    files.insert("s_sausage_wiggle_no_link_6100_ascii.fbx");
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const auto file = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(file));
        const auto stated = StatedClusters(file);
        ASSERT_FALSE(stated.empty());
        readertest::KitSession session;
        FbxScene* scene = ImportInto(session, file);
        std::set<std::string> seen;
        for (int k = 0; k < scene->GetSrcObjectCount<FbxCluster>(); ++k) {
            FbxCluster* cluster = scene->GetSrcObject<FbxCluster>(k);
            // The kit's cluster name lacks the class prefix that the record carries, so the prefix
            // is put back before the lookup.
            const std::string full = std::string("SubDeformer::") + cluster->GetName();
            const auto found = stated.find(full);
            ASSERT_NE(found, stated.end()) << full;
            seen.insert(full);
            ExpectSameCluster(StateOf(*cluster), found->second, full, false);
        }
        // The lookup above proves that each cluster has a record, and this count that each record
        // gave a cluster. As seen is a set, two clusters with one name would count once and leave
        // it short.
        EXPECT_EQ(seen.size(), stated.size());
    }
}


// Converted to FBX 7 by our writer, the skinned scenes give the peer tool
// a bone per cluster with points, named after the cluster's link as the
// file links them, with the weights the file states.
TEST(Fbx6Deformers, SkinnedCorpusScenesConvertedToFbx7GiveThePeerTheirBonesAndWeights) {
    // The command's exit status tells whether the tool is there. A missing tool fails the test at
    // once, before a scene is read, and does not skip it.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    std::set<std::string> files;
    for (const Twin& twin : kSkinnedTwins) files.insert(twin.mFile);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const auto file = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(file));
        // Per linked model, the weights of its cluster.
        const auto clusters = StatedClusters(file);
        stated6::Stated stated;
        ASSERT_TRUE(stated6::ReadStated(file, stated));
        // A set for each bone holds the distinct weights only: 0.5, 0.5, 0 and 1 become {0.5, 1}.
        // How often a weight occurs and which point it belongs to are not part of this comparison.
        std::map<std::string, std::set<double>> expected;
        // A cluster's bone is the model connected to it, so a link counts when its destination is
        // a known cluster, its source is a "Model::" object and the cluster has points. Clusters
        // without points are left out of the expected bones.
        for (const auto& [source, destination] : stated.mLinks) {
            const auto cluster = clusters.find(destination);
            if (cluster == clusters.end() || source.rfind("Model::", 0) != 0 || cluster->second.mIndexes.empty())
                continue;
            // Zero weights are left out. Clusters linked to the same plain model name add to one
            // set.
            for (double weight : cluster->second.mWeights)
                if (weight > 0) expected[Plain(stated6::AfterPrefix(source).c_str())].insert(weight);
        }
        ASSERT_FALSE(expected.empty());

        readertest::KitSession session;
        FbxScene* scene = ImportInto(session, file);
        // Both output names carry the input's name, so the scenes of this loop do not overwrite
        // each other's files.
        const auto written = readertest::TempDir() / ("skin_" + name);
        const auto dump = readertest::TempDir() / ("skin_" + name + ".xml");
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(written.string().c_str(), 0, session.Settings()));
        EXPECT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
        // The exporter is destroyed before the peer tool opens the file, so that the file is
        // finished by then.
        exporter->Destroy();
        // The quotes keep a path with spaces together as one argument; a nonzero exit status means
        // the tool could not read what was written.
        ASSERT_EQ(std::system(("assimp dump '" + written.string() + "' '" + dump.string() + "' >/dev/null 2>&1").c_str()),
                  0);
        // The peer's bones are gathered as the expected ones were, by plain name and as sets, so a
        // bone that it lists more than once adds to one entry.
        std::map<std::string, std::set<double>> bones;
        for (const auto& [bone, weights] : peertool::PeerBoneWeights(dump))
            for (double weight : weights) bones[Plain(bone.c_str())].insert(weight);
        ASSERT_EQ(bones.size(), expected.size());
        for (const auto& [bone, weights] : expected) {
            ASSERT_TRUE(bones.count(bone)) << bone;
            // The peer prints weights to six or more digits.
            const std::set<double>& peer = bones.at(bone);
            ASSERT_EQ(peer.size(), weights.size()) << bone;
            // Sets iterate in ascending order, so stepping through both together pairs the
            // smallest with the smallest. The equal sizes asserted above keep this iterator within
            // its set.
            auto at = peer.begin();
            for (double weight : weights) EXPECT_NEAR(*at++, weight, 1e-5) << bone;
        }
    }
}

// ---- vertex caches

struct VertexCacheState {
    // mNode as for skins.
    bool mActive = false;
    // mCache is the name of the cache the deformer uses and stays empty when it has none.
    std::string mCacheSet, mNode, mCache;
    int mType = 0, mFileType = 0;
};

// The vertex-cache deformers of a scene by channel name.
std::map<std::string, VertexCacheState> VertexCaches(FbxScene* pScene) {
    // The state is written through a reference into the map, so deformers with the same channel
    // name would share an entry, the later one overwriting it. The sizes the test asserts would
    // then come out too small.
    std::map<std::string, VertexCacheState> deformers;
    for (int d = 0; d < pScene->GetSrcObjectCount<FbxVertexCacheDeformer>(); ++d) {
        FbxVertexCacheDeformer* deformer = pScene->GetSrcObject<FbxVertexCacheDeformer>(d);
        VertexCacheState& state = deformers[deformer->Channel.Get().Buffer()];
        state.mActive = deformer->Active.Get();
        state.mCacheSet = deformer->CacheSet.Get().Buffer();
        state.mType = deformer->Type.Get();
        state.mNode = NodeOfGeometry(deformer);
        // A deformer without a cache keeps the empty name and file type 0, so a cache missing on
        // one side only shows up as a different name.
        if (FbxCache* cache = deformer->GetCache()) {
            state.mCache = Plain(cache->GetName());
            state.mFileType = cache->GetCacheFileFormat();
        }
    }
    return deformers;
}

// The cache file names each "Cache" record of an FBX 6 file states, by the
// cache's name.
std::map<std::string, std::pair<std::string, std::string>> StatedCacheFileNames(const std::filesystem::path& pPath) {
    // In each pair the first string is the relative name and the second the absolute one, the
    // order in which GetCacheFileName returns them.
    std::map<std::string, std::pair<std::string, std::string>> names;
    stated6::WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        while (c.FindField("Cache")) {
            const std::string name = stated6::AfterPrefix(c.NextString());
            if (c.EnterBlock()) {
                // The names are properties of the record and lie two blocks deep. Every field
                // found and every block entered is closed again on the way out, so the search for
                // the next "Cache" continues in the "Objects" block.
                if (c.FindField("Properties60")) {
                    if (c.EnterBlock()) {
                        while (c.FindField("Property")) {
                            const std::string property = c.NextString();
                            // Two strings stand between a property's name and its value, as in the
                            // records WriteCacheFile makes ("KString" and an empty one). They must
                            // be read past before the value can be taken.
                            c.NextString(), c.NextString();
                            // At most one of the two conditions holds for a property, so its value
                            // is read once at most.
                            if (property == "CacheFileName") names[name].first = c.NextString();
                            if (property == "CacheAbsoluteFileName") names[name].second = c.NextString();
                            c.CloseField();
                        }
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
    });
    return names;
}

// Two comparisons in one: the deformers against those of the FBX 7 twin, matched by channel name,
// and the caches' file names against the text of the FBX 6 file itself. File names are not
// compared with the twin's.
TEST(Fbx6Deformers, VertexCachesReadAsTheTwinsAndCachesKeepTheirStatedFiles) {
    const auto file = sharedinputs::CorpusFile("a_cache_sine_6100_binary.fbx");
    const auto twin = sharedinputs::CorpusFile("a_cache_sine_7500_ascii.fbx");
    ASSERT_TRUE(sharedinputs::Present(file));
    ASSERT_TRUE(sharedinputs::Present(twin));
    readertest::KitSession session;
    FbxScene* scene = ImportInto(session, file);
    const auto read = VertexCaches(scene);
    const auto expected = VertexCaches(ImportInto(session, twin));
    // The expected number is fixed as well, so that both readers losing the same deformers would
    // not go unnoticed.
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_EQ(read.size(), expected.size());
    // The files name the cache set the deformers were exported with.
    EXPECT_EQ(expected.begin()->second.mCacheSet, "FbxCacheExport");
    for (const auto& [channel, state] : expected) {
        SCOPED_TRACE(channel);
        ASSERT_TRUE(read.count(channel));
        const VertexCacheState& mine = read.at(channel);
        EXPECT_EQ(mine.mActive, state.mActive);
        EXPECT_EQ(mine.mCacheSet, state.mCacheSet);
        EXPECT_EQ(mine.mType, state.mType);
        // As with skins, the node is compared only when the FBX 6 side has one.
        if (!mine.mNode.empty()) {
            EXPECT_EQ(mine.mNode, state.mNode);
        }
        EXPECT_EQ(mine.mCache, state.mCache);
        EXPECT_EQ(mine.mFileType, state.mFileType);
    }
    // The cache files are nowhere near the corpus: the names stay as stated.
    const auto stated = StatedCacheFileNames(file);
    ASSERT_EQ(stated.size(), 2u);
    ASSERT_EQ(scene->GetSrcObjectCount<FbxCache>(), 2);
    for (int i = 0; i < scene->GetSrcObjectCount<FbxCache>(); ++i) {
        FbxCache* cache = scene->GetSrcObject<FbxCache>(i);
        ASSERT_TRUE(stated.count(Plain(cache->GetName()))) << cache->GetName();
        FbxString relative, absolute;
        // Fills both strings; they are compared below with std::string values, so it is the text
        // that counts and not the pointers.
        cache->GetCacheFileName(relative, absolute);
        EXPECT_EQ(relative.Buffer(), stated.at(Plain(cache->GetName())).first);
        EXPECT_EQ(absolute.Buffer(), stated.at(Plain(cache->GetName())).second);
    }
}

// ---- cache file repair

void WriteCacheFile(const std::filesystem::path& pPath, const char* pRelative, const char* pAbsolute) {
    // Writes an ASCII FBX 6 file with a single cache object and stores both names exactly as
    // given, so a case can state a name of any form, including one no exporter on this system
    // would write.
    readertest::WriteFbx(pPath, fixture6::kAscii, [&](FbxFieldContainer& c) {
        Definitions(c, {"Cache"});
        readertest::StartBlockField(c, "Objects");
        Object(c, "Cache", "Cache::Points", "", [&](FbxFieldContainer& b) {
            b.WriteIntField("Version", 100);
            fixture6::Properties(b, [&](FbxFieldContainer& p) {
                fixture6::StartProperty(p, "CacheFileName", "KString", "");
                p.PutString(pRelative);
                p.FinishField();
                fixture6::StartProperty(p, "CacheAbsoluteFileName", "KString", "");
                p.PutString(pAbsolute);
                p.FinishField();
            });
        });
        readertest::EndBlockField(c);
    });
}

// The observer callback: pLog is the vector handed over on registration. The path is copied into a
// string, so the log does not depend on the buffer it came in.
void LogProbe(const char* pPath, void* pLog) { static_cast<std::vector<std::string>*>(pLog)->push_back(pPath); }

// Imports a file with one cache for each pair of names and checks two things: which names the
// cache ends up with, and which paths the reader looked at on the way. Only the first case changes
// a name; in the others the stated absolute name stays.
TEST(Fbx6Deformers, CacheFileRepairLooksOnlyAtLocalPaths) {
    const auto folder = readertest::TempDir() / "cache_repair";
    std::filesystem::create_directories(folder / "caches");
    // The stream is a temporary that closes at the end of this statement, so the file exists with
    // its content before the first import looks for it.
    std::ofstream(folder / "caches" / "anim.mc") << "points";
    // Normalised, because the repaired name is compared as text and has to be free of "." and ".."
    // steps.
    const std::string beside = (folder / "caches" / "anim.mc").lexically_normal().string();
    // Enough steps up to reach the root from the temporary folder.
    std::string up;
    // Steps beyond the root stay at the root, so forty are enough for any folder less deep than
    // that. With "dev/null" added, a relative name that looks harmless resolves to "/dev/null".
    for (int i = 0; i < 40; ++i) up += "../";
    struct Case {
        const char* mName;
        std::string mRelative, mAbsolute;
        std::string mExpectedAbsolute;  // empty: the absolute name stays
    };
    const Case cases[] = {
        {"beside the file, other system's separators", "caches\\anim.mc", "D:\\gone\\anim.mc", beside},
        {"absolute name exists", "caches\\anim.mc", beside, ""},
        {"nowhere", "caches\\missing.mc", "/gone/anim.mc", ""},
        {"network share as absolute name", "caches\\missing.mc", "\\\\cache-host\\share\\anim.mc", ""},
        {"network share as relative name", "\\\\cache-host\\share\\anim.mc", "/gone/anim.mc", ""},
        {"forward-slash share", "//cache-host/share/anim.mc", "/gone/anim.mc", ""},
        {"device path reached by climbing", up + "dev/null", "/gone/anim.mc", ""},
        {"device path as absolute name", "caches\\missing.mc", "/dev/null", ""},
        {"Windows device name", "caches\\COM1.mc", "C:\\gone\\NUL", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.mName);
        const auto path = folder / "scene.fbx";
        // In the first case the absolute name does not exist here, but the relative one, with its
        // backslashes read as separators, leads from the folder of scene.fbx to caches/anim.mc.
        // That full path becomes the absolute name, while the relative name stays as written.
        WriteCacheFile(path, t.mRelative.c_str(), t.mAbsolute.c_str());
        std::vector<std::string> probes;
        // The observer holds a pointer to this iteration's vector, so it is taken off right after
        // the import. ImportInto reports failures without ending the test, so that line is reached
        // even after a failed import.
        FbxSetPathProbeObserver(&LogProbe, &probes);
        readertest::KitSession session;
        FbxScene* scene = ImportInto(session, path);
        FbxSetPathProbeObserver(nullptr, nullptr);
        ASSERT_EQ(scene->GetSrcObjectCount<FbxCache>(), 1);
        FbxString relative, absolute;
        scene->GetSrcObject<FbxCache>(0)->GetCacheFileName(relative, absolute);
        EXPECT_EQ(relative.Buffer(), t.mRelative);
        EXPECT_EQ(absolute.Buffer(), t.mExpectedAbsolute.empty() ? t.mAbsolute : t.mExpectedAbsolute);
        // The resulting names alone would not show that a share or device had been touched, so
        // each path the reader probed is tested as well.
        for (const std::string& probe : probes) EXPECT_FALSE(FbxPathIsNetworkOrDevice(probe.c_str())) << probe;
    }
}

// The cases mark out the rule. Reserved Windows names count in either letter case, in any folder
// and with an extension, but only as the whole stem: "nul.txt" is one, "COM10.mc" is not. Dot
// steps are resolved, so "/tmp/../dev/zero" counts, while "/tmp/devices" merely resembles a device
// folder. A drive path behind the "\\?\" prefix counts too, and an empty path does not.
TEST(Fbx6Deformers, NetworkAndDevicePathsAreRecognised) {
    const struct {
        const char* mPath;
        bool mRemote;
    } cases[] = {
        {"\\\\host\\share\\a.mc", true}, {"//host/share/a.mc", true}, {"\\\\?\\C:\\a.mc", true},
        {"\\\\.\\PhysicalDrive0", true}, {"/dev/null", true},        {"/tmp/../dev/zero", true},
        {"/proc/self/mem", true},        {"C:\\dir\\nul.txt", true}, {"caches/LPT1", true},
        {"caches/con", true},            {"C:\\caches\\a.mc", false}, {"caches/anim.mc", false},
        {"/tmp/devices/a.mc", false},    {"caches/COM10.mc", false}, {"", false},
    };
    for (const auto& t : cases) EXPECT_EQ(FbxPathIsNetworkOrDevice(t.mPath), t.mRemote) << t.mPath;
}

// ---- old "Link" clusters inside a geometry

void PutMatrix(FbxFieldContainer& c, const char* pName, const Matrix& pValues) {
    c.StartField(pName);
    for (double value : pValues) c.PutDouble(value);
    c.FinishField();
}

const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A translation by (1, 2, 3) whose last column holds stray values, which the
// affine products count as 0, 0, 0, 1.
const Matrix kLinkWithStrays = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 1, 2, 3, 5};
// What kLinkWithStrays becomes once its last column is taken as 0, 0, 0, 1; the expected result of
// each product with that link.
const Matrix kTranslation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};

// A geometry block with two "Link" fields, read by the shared link reader on
// a container opened on it.
void WriteLinks(const std::filesystem::path& pPath) {
    // The geometry stands at the top level, without an "Objects" block, because ReadLinks goes
    // straight to it. The first link has every field, the second only a mode and a weight.
    readertest::WriteFbx(pPath, fixture6::kAscii, [&](FbxFieldContainer& c) {
        Object(c, "Geometry", "Geometry::Body", "Mesh", [&](FbxFieldContainer& b) {
            b.StartField("Link");
            b.PutString("Model::Bone");
            b.StartBlock();
            // Written in lower case here and capitalised in the second link; the reader has to
            // recognise both.
            b.WriteStringField("Mode", "additive");
            b.StartField("Indexes"), b.PutInt(0), b.PutInt(2), b.FinishField();
            // The third weight has no index to belong to, so the reader drops the 9 and reports it
            // in the status.
            b.StartField("Weights"), b.PutDouble(0.5), b.PutDouble(0.25), b.PutDouble(9), b.FinishField();
            PutMatrix(b, "Transform", kIdentity);
            PutMatrix(b, "TransformLink", kLinkWithStrays);
            // Here the associate model is a name followed by a block with its own transform; the
            // test further down uses the short form, a name alone.
            b.StartField("AssociateModel");
            b.PutString("Model::Holder");
            b.StartBlock();
            PutMatrix(b, "Transform", kIdentity);
            b.FinishBlock();
            b.FinishField();
            PutMatrix(b, "TransformParent", kTranslation);
            b.FinishBlock();
            b.FinishField();
            b.StartField("Link");
            b.PutString("Model::Tip");
            b.StartBlock();
            b.WriteStringField("Mode", "Normalize");
            b.StartField("Weights"), b.PutDouble(1), b.FinishField();
            b.FinishBlock();
            b.FinishField();
        });
    });
}

// The link reader expects a container that stands inside the geometry's block, so it is opened and
// left here. The assertions end only the lambda; the geometry then has no skin and the caller's
// own assertion on the skin count stops the test.
void ReadLinks(const std::filesystem::path& pPath, FbxGeometry& pGeometry, FbxScene* pScene, FbxStatus& pStatus) {
    stated6::WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        ASSERT_TRUE(c.FindField("Geometry"));
        ASSERT_TRUE(c.EnterBlock());
        fbxdeformerfields::ReadGeometryLinks(c, pGeometry, pScene, pStatus);
        c.ExitBlock();
        c.CloseField();
    });
}

// Runs the shared link reader by itself, once on a mesh without a skin and once on a mesh that has
// one with a cluster. Both links must end up in a single skin, which is the existing one if there
// is one. Names turn into nodes in a second step, LinkLegacyClusters.
TEST(Fbx6Deformers, LinkFieldsBecomeClustersOfOneSkin) {
    const auto path = readertest::TempDir() / "links6.fbx";
    WriteLinks(path);
    for (const bool withSkin : {false, true}) {
        SCOPED_TRACE(withSkin ? "geometry with a skin" : "geometry without a skin");
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxMesh* mesh = FbxMesh::Create(scene, "Body");
        FbxSkin* existing = nullptr;
        if (withSkin) {
            existing = FbxSkin::Create(scene, "Existing");
            mesh->AddDeformer(existing);
            // With this cluster in place the two new ones have to be added behind it, which moves
            // them from positions 0 and 1 to 1 and 2.
            existing->AddCluster(FbxCluster::Create(scene, "Earlier"));
        }
        FbxStatus status;
        ReadLinks(path, *mesh, scene, status);
        ASSERT_EQ(mesh->GetDeformerCount(FbxDeformer::eSkin), 1);
        auto* skin = static_cast<FbxSkin*>(mesh->GetDeformer(0, FbxDeformer::eSkin));
        if (withSkin) {
            EXPECT_EQ(skin, existing);
        }
        ASSERT_EQ(skin->GetClusterCount(), withSkin ? 3 : 2);
        FbxCluster* bone = skin->GetCluster(withSkin ? 1 : 0);
        FbxCluster* tip = skin->GetCluster(withSkin ? 2 : 1);
        EXPECT_STREQ(bone->GetName(), "");
        // No models exist at this point, so the cluster keeps the names without their "Model::"
        // prefix until they can be looked up.
        EXPECT_EQ(bone->GetLegacyLinkName(), "Bone");
        EXPECT_EQ(bone->GetLegacyAssociateModelName(), "Holder");
        EXPECT_EQ(bone->GetLinkMode(), FbxCluster::eAdditive);
        EXPECT_EQ(tip->GetLinkMode(), FbxCluster::eNormalize);
        EXPECT_EQ(tip->GetControlPointIndicesCount(), 0) << "weights without indexes give none";
        ClusterState state = StateOf(*bone);
        EXPECT_EQ(state.mIndexes, (std::vector<int>{0, 2}));
        EXPECT_EQ(state.mWeights, (std::vector<double>{0.5, 0.25}));
        // The stored transform is the identity, so multiplying it by the link gives the link
        // itself, with its last column counted as 0, 0, 0, 1: a translation by (1, 2, 3). The
        // associate-model transform comes out the same way, while the link matrix below keeps its
        // stray 7, 8, 9 and 5.
        ExpectNear(state.mTransform, kTranslation, "transform");
        ExpectNear(state.mLink, kLinkWithStrays, "link transform as stated");
        ExpectNear(state.mAssociate, kTranslation, "associate-model transform");
        ExpectNear(state.mParent, kTranslation, "parent transform");
        EXPECT_TRUE(state.mParentSet);
        // Three indexes' worth of weights for two indexes: said, not fatal.
        EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidParameter);

        // The names find their nodes once the scene's models are known.
        FbxNode* boneNode = FbxNode::Create(scene, "Bone");
        FbxNode* holder = FbxNode::Create(scene, "Holder");
        // The caller supplies the lookup from name to node, and a null result means that no such
        // model is known.
        fbxdeformerfields::LinkLegacyClusters(*scene, [&](const FbxString& pName) -> FbxNode* {
            return pName == "Bone" ? boneNode : pName == "Holder" ? holder : nullptr;
        });
        EXPECT_EQ(bone->GetLink(), boneNode);
        EXPECT_EQ(bone->GetAssociateModel(), holder);
        // The lookup knows no "Tip", so that cluster is left without a link.
        EXPECT_EQ(tip->GetLink(), nullptr);
    }
}

// Through the reader: a mesh's "Link" fields become its skin's clusters,
// linked to the models they name once the scene is read; an index outside
// the mesh's points is dropped with its weight. With the "Link" option off
// they are passed over.
TEST(Fbx6Deformers, MeshLinkFieldsReadIntoTheSceneLinkedToTheirModels) {
    const auto path = readertest::TempDir() / "mesh_links6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        Definitions(c, {"Model", "Geometry"});
        readertest::StartBlockField(c, "Objects");
        Model(c, "Model::Body");
        Model(c, "Model::Bone", 1);
        Model(c, "Model::Holder", 2);
        Object(c, "Geometry", "Geometry::Body", "Mesh", [&](FbxFieldContainer& b) {
            // Twelve values make four points, each at (1, 0, 0); only their number matters here,
            // as it sets which indexes are valid.
            b.StartField("Vertices");
            for (int i = 0; i < 12; ++i) b.PutDouble(i % 3 == 0 ? 1.0 : 0.0);
            b.FinishField();
            // A negative value ends a polygon and stands for its last index as -index - 1, so -4
            // is point 3 and the face is the quad 0, 1, 2, 3.
            b.StartField("PolygonVertexIndex"), b.PutInt(0), b.PutInt(1), b.PutInt(2), b.PutInt(-4), b.FinishField();
            b.StartField("Link");
            b.PutString("Model::Bone");
            b.StartBlock();
            // With four points the valid indexes are 0 to 3. The 7 is dropped together with its
            // weight 0.75, which leaves {3, 1} with {0.5, 1}.
            b.StartField("Indexes"), b.PutInt(3), b.PutInt(7), b.PutInt(1), b.FinishField();
            b.StartField("Weights"), b.PutDouble(0.5), b.PutDouble(0.75), b.PutDouble(1), b.FinishField();
            b.StartField("AssociateModel");
            b.PutString("Model::Holder");
            b.FinishField();
            b.FinishBlock();
            b.FinishField();
        });
        readertest::EndBlockField(c);
        Connections(c, {{"OO", "Model::Body", "Model::Scene"},
                        {"OO", "Model::Bone", "Model::Scene"},
                        {"OO", "Model::Holder", "Model::Scene"},
                        {"OO", "Geometry::Body", "Model::Body"}});
    });
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "links on" : "links off");
        readertest::KitSession session;
        // Set before the import, since the reader consults the option while it reads the mesh.
        session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Link", links);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ASSERT_EQ(scene->GetSrcObjectCount<FbxMesh>(), 1);
        FbxMesh* mesh = scene->GetSrcObject<FbxMesh>(0);
        ASSERT_EQ(mesh->GetControlPointsCount(), 4);
        // With the option off the mesh itself is still read, with all four points, but neither a
        // skin nor a cluster is made.
        if (!links) {
            EXPECT_EQ(mesh->GetDeformerCount(), 0);
            EXPECT_EQ(scene->GetSrcObjectCount<FbxCluster>(), 0);
            continue;
        }
        ASSERT_EQ(mesh->GetDeformerCount(FbxDeformer::eSkin), 1);
        auto* skin = static_cast<FbxSkin*>(mesh->GetDeformer(0, FbxDeformer::eSkin));
        ASSERT_EQ(skin->GetClusterCount(), 1);
        FbxCluster* cluster = skin->GetCluster(0);
        EXPECT_EQ(scene->GetSrcObjectCount<FbxSkin>(), 1) << "the skin belongs to the scene";
        EXPECT_EQ(scene->GetSrcObjectCount<FbxCluster>(), 1) << "the cluster belongs to the scene";
        ASSERT_NE(cluster->GetLink(), nullptr);
        EXPECT_STREQ(cluster->GetLink()->GetName(), "Bone");
        ASSERT_NE(cluster->GetAssociateModel(), nullptr);
        EXPECT_STREQ(cluster->GetAssociateModel()->GetName(), "Holder");
        const ClusterState state = StateOf(*cluster);
        EXPECT_EQ(state.mIndexes, (std::vector<int>{3, 1}));
        EXPECT_EQ(state.mWeights, (std::vector<double>{0.5, 1}));
        // Dropping an index does not make the import fail: it succeeds, and the status tells of
        // the index.
        EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eIndexOutOfRange) << result.mStatus.GetErrorString();
    }
}

// ---- hostile counts and indexes

TEST(Fbx6Deformers, HostileClusterCountsAreCut) {
    struct Case {
        const char* mName;
        std::vector<int> mIndexes;
        std::vector<double> mWeights;
        // Tells an absent "Indexes" field from one that is present. An empty weight list, in
        // contrast, is written as no "Weights" field at all.
        bool mHasIndexes;
        std::vector<double> mExpectedWeights;
        // Whether the status must carry eInvalidParameter after the import, which succeeds in each
        // case.
        bool mReported;
    };
    const Case cases[] = {
        {"more weights than indexes", {0, 1, 2}, {0.1, 0.2, 0.3, 0.4, 0.5}, true, {0.1, 0.2, 0.3}, true},
        {"fewer weights than indexes", {0, 1, 2}, {0.1}, true, {0.1, 0, 0}, true},
        {"weights without indexes", {}, {0.1, 0.2}, false, {}, false},
        {"indexes without weights", {4, 5}, {}, true, {0, 0}, true},
        {"matching", {1, 0}, {0.5, 0.5}, true, {0.5, 0.5}, false},
    };
    // Each case runs in both file forms, as the ASCII and the binary form store field values
    // differently.
    for (const auto& form : {fixture6::kAscii, fixture6::kBinary}) {
        for (const Case& t : cases) {
            SCOPED_TRACE(std::string(t.mName) + (form.mBinary ? " (binary)" : " (ASCII)"));
            const auto path = readertest::TempDir() / "hostile_cluster6.fbx";
            readertest::WriteFbx(path, form, [&](FbxFieldContainer& c) {
                Definitions(c, {"Deformer"});
                readertest::StartBlockField(c, "Objects");
                Object(c, "Deformer", "SubDeformer::Cluster Bone", "Cluster", [&](FbxFieldContainer& b) {
                    b.WriteIntField("Version", 100);
                    if (t.mHasIndexes) {
                        b.StartField("Indexes");
                        for (int index : t.mIndexes) b.PutInt(index);
                        b.FinishField();
                    }
                    if (!t.mWeights.empty()) {
                        b.StartField("Weights");
                        for (double weight : t.mWeights) b.PutDouble(weight);
                        b.FinishField();
                    }
                    // Sixteen values are a matrix; three leave the rest 0.
                    b.StartField("Transform"), b.PutDouble(1), b.PutDouble(2), b.PutDouble(3), b.FinishField();
                });
                readertest::EndBlockField(c);
            });
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(path, scene);
            EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
            // Tests both directions: a mismatch must be reported, and a matching file or one
            // without indexes must not give this code.
            EXPECT_EQ(result.mStatus.GetCode() == FbxStatus::eInvalidParameter, t.mReported)
                << result.mStatus.GetErrorString();
            ASSERT_EQ(scene->GetSrcObjectCount<FbxCluster>(), 1);
            const ClusterState state = StateOf(*scene->GetSrcObject<FbxCluster>(0));
            // The index count decides the length: surplus weights are cut and missing ones become
            // 0, so {0.1} for three indexes gives {0.1, 0, 0}. Indexes 4 and 5 stay because the
            // file has no geometry to check them against.
            EXPECT_EQ(state.mIndexes, t.mIndexes);
            EXPECT_EQ(state.mWeights, t.mExpectedWeights);
            ExpectNear(state.mTransform, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "short transform");
        }
    }
}

// Calls the cleaning step directly on a scene built by hand, where the mesh has three points and
// so the valid indexes are 0 to 2.
TEST(Fbx6Deformers, ClusterIndexesOutsideTheGeometryAreDropped) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxMesh* mesh = FbxMesh::Create(scene, "Body");
    mesh->InitControlPoints(3);
    FbxSkin* skin = FbxSkin::Create(scene, "Skin");
    mesh->AddDeformer(skin);
    FbxCluster* inside = FbxCluster::Create(scene, "Inside");
    FbxCluster* outside = FbxCluster::Create(scene, "Outside");
    skin->AddCluster(inside);
    skin->AddCluster(outside);
    inside->AddControlPointIndex(0, 0.5);
    inside->AddControlPointIndex(2, 0.5);
    // The bad indexes are the first one past the end, a negative one and the largest int. Valid
    // entries stand between and behind them, so the remaining entries have to close up with index
    // and weight still paired.
    const std::pair<int, double> entries[] = {{3, 0.1}, {1, 0.2}, {-5, 0.3}, {2147483647, 0.4}, {0, 0.5}};
    // Sets the size of both arrays and then fills them through their pointers, so that the entries
    // are stored as they are and not one by one through AddControlPointIndex.
    outside->SetControlPointIWCount(5);
    for (int i = 0; i < 5; ++i) {
        outside->GetControlPointIndices()[i] = entries[i].first;
        outside->GetControlPointWeights()[i] = entries[i].second;
    }
    FbxStatus status;
    fbxdeformerfields::DropClusterIndexesOutsideGeometry(*scene, status);
    // This cluster uses 2, the last valid index, and must come through unchanged.
    EXPECT_EQ(StateOf(*inside).mIndexes, (std::vector<int>{0, 2}));
    const ClusterState kept = StateOf(*outside);
    // The kept entries hold their order, 1 before 0, and each keeps its own weight.
    EXPECT_EQ(kept.mIndexes, (std::vector<int>{1, 0}));
    EXPECT_EQ(kept.mWeights, (std::vector<double>{0.2, 0.5}));
    EXPECT_EQ(status.GetCode(), FbxStatus::eIndexOutOfRange);
    // The message has to name the cluster concerned, so that a user can find it in the scene.
    EXPECT_NE(std::string(status.GetErrorString()).find("Outside"), std::string::npos) << status.GetErrorString();
}

}  // namespace

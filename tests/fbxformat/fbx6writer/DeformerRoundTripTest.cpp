// Skins, clusters, vertex-cache deformers and caches written by our FBX 6
// writer in every form and for both targets come back through our reader
// as they were, and the write leaves the scene as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Fbx6Written.h"
#include "StatedFbx6.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// The three angles differ, so a mix-up of axes changes the matrix: 30 gives rotations of 30, 15
// and -30 degrees. The scale is the same on each axis.
FbxAMatrix Transform(double pX, double pY, double pZ, double pRotation, double pScale) {
    return FbxAMatrix(FbxVector4(pX, pY, pZ), FbxVector4(pRotation, pRotation / 2, -pRotation), FbxVector4(pScale, pScale, pScale));
}

struct ClusterRow {
    const char* mName;
    const char* mLink;
    FbxCluster::ELinkMode mMode;
    // The two lists run in parallel and must have the same length, because BuildScene walks the
    // indexes and takes the weight at the same position. Indexes must stay below the 4 control
    // points of the mesh.
    std::vector<int> mIndexes;
    std::vector<double> mWeights;
    const char* mAssociate;  // null: none
    bool mParent;
};

// The rows differ in link mode and in which optional matrices they set. The last one has no points
// at all, and two rows share a link, so a reader that identified clusters by their bone would be
// caught.
const ClusterRow kClusters[] = {
    {"HipCluster", "Hip", FbxCluster::eAdditive, {0, 1, 3}, {0.25, 0.5, 1}, "Holder", true},
    {"KneeCluster", "Knee", FbxCluster::eTotalOne, {2}, {0.75}, nullptr, false},
    {"EmptyCluster", "Knee", FbxCluster::eNormalize, {}, {}, nullptr, true},
};

// Builds a scene with a skinned mesh that also has a vertex-cache deformer, plus a second cache
// that is not to be saved. The names are unique within each type, which StateOf relies on, as it
// files objects by name.
void BuildScene(FbxScene* pScene) {
    FbxNode* root = pScene->GetRootNode();
    for (const char* name : {"Hip", "Knee", "Holder"}) root->AddChild(FbxNode::Create(pScene, name));
    // Moves Knee from the root to Hip. The links below are therefore looked up with a recursive
    // search; a search of the root's own children would no longer find Knee.
    root->FindChild("Hip", false)->AddChild(root->FindChild("Knee", false));
    FbxNode* body = FbxNode::Create(pScene, "Body");
    root->AddChild(body);
    FbxMesh* mesh = FbxMesh::Create(pScene, "BodyMesh");
    mesh->InitControlPoints(4);
    body->SetNodeAttribute(mesh);
    FbxSkin* skin = FbxSkin::Create(pScene, "BodySkin");
    // 37.5 has an exact binary form, as have the weights in kClusters, so these numbers can be
    // compared without a tolerance after the round trip.
    skin->SetDeformAccuracy(37.5);
    mesh->AddDeformer(skin);
    double shift = 0;
    for (const ClusterRow& row : kClusters) {
        FbxCluster* cluster = FbxCluster::Create(pScene, row.mName);
        skin->AddCluster(cluster);
        cluster->SetLink(root->FindChild(row.mLink, true));
        cluster->SetLinkMode(row.mMode);
        // The comma and the quotes are characters the text form itself uses to separate and
        // enclose values, so this string shows whether they are escaped and restored.
        cluster->SetUserData((std::string(row.mName) + " id").c_str(), "user, \"text\"");
        for (size_t i = 0; i < row.mIndexes.size(); ++i) cluster->AddControlPointIndex(row.mIndexes[i], row.mWeights[i]);
        // Gives each cluster matrices of its own, so that swapped clusters are noticed: the first
        // is moved to x = 1 and turned by 10, the second to x = 2 and turned by 20.
        shift += 1;
        cluster->SetTransformMatrix(Transform(shift, 2, -3, 10 * shift, 1));
        cluster->SetTransformLinkMatrix(Transform(-1, shift, 4, 30, 0.5 * shift));
        if (row.mAssociate) {
            cluster->SetAssociateModel(root->FindChild(row.mAssociate, true));
            cluster->SetTransformAssociateModelMatrix(Transform(0, 0, shift, 45, 2));
        }
        // Set for some rows only, because whether a parent matrix was set at all is recorded
        // beside its values and has to survive too.
        if (row.mParent) cluster->SetTransformParentMatrix(Transform(7, 8, 9, -20, 3));
    }
    FbxCache* cache = FbxCache::Create(pScene, "PointCache");
    cache->SetCacheFileName("caches\\body.mc", "C:\\work\\caches\\body.mc");
    cache->SetCacheFileFormat(FbxCache::eMayaCache);
    FbxVertexCacheDeformer* points = FbxVertexCacheDeformer::Create(pScene, "Points");
    points->Active.Set(true);
    points->Channel.Set(FbxString("BodyShape"));
    points->CacheSet.Set(FbxString("Set A"));
    points->Type.Set(FbxVertexCacheDeformer::eNormals);
    points->SetCache(cache);
    mesh->AddDeformer(points);
    // A cache the scene keeps to itself.
    FbxCache* hidden = FbxCache::Create(pScene, "HiddenCache");
    // Without this flag the writer leaves the cache out. It still counts in the scene's own state,
    // so the test removes it from what it expects to read back.
    hidden->SetObjectFlags(FbxObject::eSavable, false);
}

using Matrix = std::vector<double>;

// Lists the sixteen numbers row by row, so matrices can be compared with == or number by number
// with a tolerance.
Matrix Values(const FbxAMatrix& pMatrix) {
    Matrix values;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) values.push_back(pMatrix.Get(r, c));
    return values;
}

// Other objects are recorded by name and not by pointer, because the state of the written scene is
// compared with that of another scene holding different objects.
struct ClusterState {
    std::string mLink, mAssociate, mSkin, mUserId, mUserText;
    int mMode = 0;
    std::vector<int> mIndexes;
    std::vector<double> mWeights;
    Matrix mTransform, mLinkTransform, mAssociateTransform, mParent;
    bool mParentSet = false;
};

// Maps keyed by name make the comparison independent of the order in which a scene lists its
// objects. Two objects of one type with the same name would fall into one entry.
struct State {
    std::map<std::string, ClusterState> mClusters;
    // Skin name to its accuracy and its geometry's node.
    std::map<std::string, std::pair<double, std::string>> mSkins;
    // Vertex-cache deformer name to its fields and cache.
    std::map<std::string, std::vector<std::string>> mVertexCaches;
    std::map<std::string, std::vector<std::string>> mCaches;
};

// A missing object becomes a text of its own, so losing a link shows up as a plain difference
// between two strings.
std::string NameOf(const FbxObject* pObject) { return pObject ? pObject->GetName() : "(none)"; }

// Takes the deformer's first geometry and the first node that holds it. A deformer without
// geometry gets a different text from one whose geometry has no node.
std::string NodeOfGeometry(const FbxObject& pDeformer) {
    const auto* geometry = pDeformer.GetDstObject<FbxGeometry>(0);
    return geometry ? NameOf(geometry->GetNode(0)) : "(no geometry)";
}

State StateOf(FbxScene* pScene) {
    State state;
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxCluster>(); ++i) {
        FbxCluster* cluster = pScene->GetSrcObject<FbxCluster>(i);
        ClusterState& c = state.mClusters[cluster->GetName()];
        c.mLink = NameOf(cluster->GetLink());
        c.mAssociate = NameOf(cluster->GetAssociateModel());
        c.mSkin = NameOf(cluster->GetDstObject<FbxSkin>(0));
        c.mUserId = cluster->GetUserDataID().Buffer();
        c.mUserText = cluster->GetUserData().Buffer();
        c.mMode = cluster->GetLinkMode();
        const int count = cluster->GetControlPointIndicesCount();
        // For a cluster without points the count is 0, so both ends of the range are the same
        // pointer and the lists come out empty.
        c.mIndexes.assign(cluster->GetControlPointIndices(), cluster->GetControlPointIndices() + count);
        c.mWeights.assign(cluster->GetControlPointWeights(), cluster->GetControlPointWeights() + count);
        FbxAMatrix m;
        // The same matrix serves as the buffer for the four getters; Values copies its numbers out
        // before the next call fills it again.
        c.mTransform = Values(cluster->GetTransformMatrix(m));
        c.mLinkTransform = Values(cluster->GetTransformLinkMatrix(m));
        c.mAssociateTransform = Values(cluster->GetTransformAssociateModelMatrix(m));
        c.mParent = Values(cluster->GetTransformParentMatrix(m));
        c.mParentSet = cluster->IsTransformParentSet();
    }
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxSkin>(); ++i) {
        FbxSkin* skin = pScene->GetSrcObject<FbxSkin>(i);
        state.mSkins[skin->GetName()] = {skin->GetDeformAccuracy(), NodeOfGeometry(*skin)};
    }
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxVertexCacheDeformer>(); ++i) {
        FbxVertexCacheDeformer* d = pScene->GetSrcObject<FbxVertexCacheDeformer>(i);
        // The node of the geometry has to stay the last field: the round-trip test replaces the
        // last element when the mesh did not come back.
        state.mVertexCaches[d->GetName()] = {std::to_string(d->Active.Get()), d->Channel.Get().Buffer(),
                                             d->CacheSet.Get().Buffer(), std::to_string(d->Type.Get()),
                                             NameOf(d->GetCache()), NodeOfGeometry(*d)};
    }
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxCache>(); ++i) {
        FbxCache* cache = pScene->GetSrcObject<FbxCache>(i);
        FbxString relative, absolute;
        cache->GetCacheFileName(relative, absolute);
        state.mCaches[cache->GetName()] = {relative.Buffer(), absolute.Buffer(),
                                           std::to_string(cache->GetCacheFileFormat())};
    }
    return state;
}

// The tolerance is relative for values above 1 and absolute below: 10 may be off by 0.00000001.
// The single values are checked with EXPECT, so one run lists all that are off.
void ExpectNear(const Matrix& pRead, const Matrix& pExpected, const std::string& pWhat) {
    ASSERT_EQ(pRead.size(), pExpected.size()) << pWhat;
    for (size_t i = 0; i < pRead.size(); ++i)
        EXPECT_NEAR(pRead[i], pExpected[i], 1e-9 * std::max(1.0, std::fabs(pExpected[i]))) << pWhat << " value " << i;
}

// Compares two states. pExact is for a scene compared with itself before and after a write, where
// nothing may change; without it the two matrices that are recomputed on reading get a small
// tolerance.
void ExpectSame(const State& pRead, const State& pExpected, bool pExact) {
    EXPECT_EQ(pRead.mSkins, pExpected.mSkins);
    EXPECT_EQ(pRead.mVertexCaches, pExpected.mVertexCaches);
    EXPECT_EQ(pRead.mCaches, pExpected.mCaches);
    // Equal sizes, together with finding each expected name, mean that both sides hold the same
    // clusters. The check for the name must come before at(), which would throw.
    ASSERT_EQ(pRead.mClusters.size(), pExpected.mClusters.size());
    for (const auto& [name, expected] : pExpected.mClusters) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(pRead.mClusters.count(name));
        const ClusterState& read = pRead.mClusters.at(name);
        EXPECT_EQ(read.mLink, expected.mLink);
        EXPECT_EQ(read.mAssociate, expected.mAssociate);
        EXPECT_EQ(read.mSkin, expected.mSkin);
        EXPECT_EQ(read.mUserId, expected.mUserId);
        EXPECT_EQ(read.mUserText, expected.mUserText);
        EXPECT_EQ(read.mMode, expected.mMode);
        EXPECT_EQ(read.mIndexes, expected.mIndexes);
        EXPECT_EQ(read.mWeights, expected.mWeights);
        EXPECT_EQ(read.mParentSet, expected.mParentSet);
        if (pExact) {
            EXPECT_EQ(read.mTransform, expected.mTransform);
            EXPECT_EQ(read.mAssociateTransform, expected.mAssociateTransform);
        } else {
            // Stored relative to the link's transform and multiplied back.
            ExpectNear(read.mTransform, expected.mTransform, "transform");
            ExpectNear(read.mAssociateTransform, expected.mAssociateTransform, "associate-model transform");
        }
        // Link and parent matrices get no tolerance in either case, so they have to come back bit
        // for bit.
        EXPECT_EQ(read.mLinkTransform, expected.mLinkTransform);
        EXPECT_EQ(read.mParent, expected.mParent);
    }
}

class DeformerRoundTrip : public ::testing::TestWithParam<written6::Form> {};

TEST_P(DeformerRoundTrip, SkinsClustersAndVertexCachesComeBack) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    BuildScene(scene);
    // Taken before the write, as it serves twice: to show that the write left the scene alone, and
    // as the base of what should be read back.
    const State before = StateOf(scene);
    // Makes sure the state sees the whole scene, the unsaved cache included; otherwise two equally
    // empty states would pass.
    ASSERT_EQ(before.mClusters.size(), 3u);
    ASSERT_EQ(before.mCaches.size(), 2u);
    const fs::path path = readertest::TempDir() / (std::string("deformers_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    ExpectSame(StateOf(scene), before, true);

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    // Works on a copy, adjusted for what the file cannot give back.
    State expected = before;
    expected.mCaches.erase("HiddenCache");
    // The file links the deformers to the model that holds their geometry.
    stated6::Stated stated;
    // Reads the links from the file itself, so they are checked even where the imported scene has
    // no geometry for the deformers.
    ASSERT_TRUE(stated6::ReadStated(path, stated));
    for (const char* deformer : {"Deformer::BodySkin", "Deformer::Points"})
        EXPECT_NE(std::find(stated.mLinks.begin(), stated.mLinks.end(), std::make_pair(std::string(deformer),
                                                                                     std::string("Model::Body"))),
                  stated.mLinks.end())
            << deformer;
    // A mesh inside its model's block comes back with the readers of node
    // attributes; until then the deformers have no geometry to stand on.
    FbxNode* body = back->GetRootNode()->FindChild("Body", false);
    // Has to be an ASSERT, because the next line follows the pointer.
    ASSERT_NE(body, nullptr);
    if (!body->GetNodeAttribute()) {
        // Relaxes the name of the geometry's node and nothing else; accuracy, channel, cache and
        // the remaining fields are still compared.
        for (auto& entry : expected.mSkins) entry.second.second = "(no geometry)";
        for (auto& entry : expected.mVertexCaches) entry.second.back() = "(no geometry)";
    }
    ExpectSame(StateOf(back), expected, false);
}

// The form's name becomes the end of the test's name, so a failure tells which form and target it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Forms, DeformerRoundTrip, ::testing::ValuesIn(written6::kForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });


// ---- what the written file holds, read through the container alone

struct WrittenDeformer {
    std::string mName, mSubType;
    std::set<std::string> mFields;
    std::vector<double> mTransform;
};

// Returns the Deformer records in the order in which the file holds them, which is what the layout
// test checks. Clusters are found here as well, since they are stored under the same record name.
std::vector<WrittenDeformer> WrittenDeformers(const fs::path& pPath) {
    std::vector<WrittenDeformer> deformers;
    stated6::WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        // This return leaves the lambda alone. The list then stays empty and the caller's
        // comparison of the order fails.
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        // The count is taken once, before the first record is opened, because entering blocks
        // moves the container's position.
        for (int i = 0, count = c.CountFieldOccurrences("Deformer"); i < count; ++i) {
            if (!c.FindFieldOccurrence("Deformer", i)) continue;
            WrittenDeformer deformer;
            // The two calls must stay in this order: values are read one after the other, first
            // the name with its class prefix, then the sub type.
            deformer.mName = c.NextString();
            deformer.mSubType = c.NextString();
            if (c.EnterBlock()) {
                // A set keeps the names without their order or number, enough to check which
                // fields are there.
                for (int f = 0; f < c.GetFieldCount(); ++f) deformer.mFields.insert(c.GetFieldName(f));
                if (c.FindField("Transform")) {
                    while (c.GetRemainingValueCount() > 0) deformer.mTransform.push_back(c.NextDouble());
                    c.CloseField();
                }
                // Every block entered is left and every field found is closed before the next
                // search, so that the search runs at the level of the Deformer records again.
                c.ExitBlock();
            }
            c.CloseField();
            deformers.push_back(deformer);
        }
        c.ExitBlock();
    });
    return deformers;
}

TEST(WrittenDeformers6, SkinsThenClustersThenVertexCachesWithTheirFields) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* bone = FbxNode::Create(scene, "Bone");
    scene->GetRootNode()->AddChild(bone);
    // Made in an order the file does not keep: deformers go out by kind.
    FbxCluster* first = FbxCluster::Create(scene, "First");
    FbxVertexCacheDeformer::Create(scene, "Points");
    FbxSkin* left = FbxSkin::Create(scene, "Left");
    FbxCluster* second = FbxCluster::Create(scene, "Second");
    FbxSkin* right = FbxSkin::Create(scene, "Right");
    FbxCluster* third = FbxCluster::Create(scene, "Third");
    // The clusters are shared out so that grouping shows: the file lists both skins before any
    // cluster, not each skin followed by its own clusters.
    left->AddCluster(first);
    left->AddCluster(second);
    right->AddCluster(third);
    for (FbxCluster* cluster : {first, second, third}) cluster->SetLink(bone);
    // Link translated by (1, 2, 3), transform the identity: stored relative
    // to the link, the transform is the translation back.
    first->SetTransformLinkMatrix(FbxAMatrix(FbxVector4(1, 2, 3), FbxVector4(), FbxVector4(1, 1, 1)));
    // The second cluster has the settings the first lacks, so the checks below see both sides:
    // First leaves Mode and TransformParent out, Second has them.
    second->SetLinkMode(FbxCluster::eAdditive);
    // An identity matrix still counts as set, so the field must be written; being set is what
    // decides, not the value.
    second->SetTransformParentMatrix(FbxAMatrix());
    for (const written6::Form& form : written6::kForms) {
        SCOPED_TRACE(form.mName);
        const fs::path path = readertest::TempDir() / (std::string("deformer_layout_") + form.mName + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, form);
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        const auto deformers = WrittenDeformers(path);
        std::vector<std::string> order;
        for (const WrittenDeformer& deformer : deformers) order.push_back(deformer.mName + " " + deformer.mSubType);
        EXPECT_EQ(order, (std::vector<std::string>{"Deformer::Left Skin", "Deformer::Right Skin",
                                                   "SubDeformer::First Cluster", "SubDeformer::Second Cluster",
                                                   "SubDeformer::Third Cluster",
                                                   "Deformer::Points VertexCacheDeformer"}));
        // The comparison above is an EXPECT and lets the test go on, so the size has to be
        // asserted before the list is indexed.
        ASSERT_EQ(deformers.size(), 6u);
        EXPECT_TRUE(deformers[0].mFields.count("Link_DeformAcuracy"));
        const WrittenDeformer& cluster = deformers[2];
        // Compares the full set, so a field too many fails just as a missing one does. The name of
        // the properties block depends on the target: "Properties70" for FBX200900v7,
        // "Properties60" for the others.
        EXPECT_EQ(cluster.mFields, (std::set<std::string>{"Version", form.mTarget == std::string("FBX200900v7")
                                                                             ? "Properties70"
                                                                             : "Properties60",
                                                          "UserData", "Indexes", "Weights", "Transform",
                                                          "TransformLink"}))
            << "mode 0, no associate model and no parent leave their fields out; empty lists stay";
        // The translation is in the last row: undoing a link at (1, 2, 3) leaves -1, -2, -3 there,
        // and the rest stays the identity.
        EXPECT_EQ(cluster.mTransform,
                  (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}));
        EXPECT_TRUE(deformers[3].mFields.count("Mode"));
        EXPECT_TRUE(deformers[3].mFields.count("TransformParent"));
    }
}
}  // namespace

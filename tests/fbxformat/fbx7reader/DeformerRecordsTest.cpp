// Deformers, shapes, constraints and caches on read: the corpus files that
// carry them read with what their own records state (read here through the
// container alone), and hand-made records with inconsistent counts or
// indexes come back with a status, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "StatedFbx.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxLayeredTexture.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using readertest::StartP;
using Matrix = std::array<double, 16>;

// Row-wise 4x4. It serves as the matrix of a record that states none, and ClusterModesAndMatrices
// expects the reader to fall back to the same value when a cluster has no "TransformLink".
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One deformer, shape or constraint record as the file states it.
struct StatedRecord {
    // Names are kept without their "Type::" prefix. A field that the record leaves out keeps the
    // default given here, so an empty vector can mean either an absent field or an empty array.
    std::string mType, mName, mSubClass;
    std::vector<int> mIndexes;
    // mVertices is flat: the offset of the point mIndexes[k] sits at k * 3, k * 3 + 1 and k * 3 +
    // 2. mFullWeights belongs to blend shape channels, with one percentage per target.
    std::vector<double> mWeights, mVertices, mNormals, mFullWeights;
    bool mHasTransform = false, mHasLink = false;
    Matrix mTransform = kIdentity, mLink = kIdentity;
    std::string mMode;
    // Numeric "P" records of the property block, by name.
    std::map<std::string, std::vector<double>> mNumbers;
};

// Cuts at the first "::", so "Deformer::skin" becomes "skin" and a name that holds a second "::"
// keeps it. A name without a prefix comes back unchanged, which lets the tests use this on names
// from the scene as well as on names from the file.
std::string StripPrefix(const std::string& pName) {
    const size_t at = pName.find("::");
    return at == std::string::npos ? pName : pName.substr(at + 2);
}

// Reads the next value of the open field as one array and copies it out. A null array gives an
// empty vector, so callers can loop over the result without a check of their own.
std::vector<double> NextDoubles(FbxFieldContainer& c) {
    int count = 0;
    const double* values = c.NextDoubleArray(&count);
    return values ? std::vector<double>(values, values + count) : std::vector<double>();
}

// Values that are not stated stay zero rather than identity: twelve values fill the first three
// rows and leave the last row, its corner 1 included, at zero. Values past the sixteenth are
// ignored.
Matrix ToMatrix(const std::vector<double>& pValues) {
    Matrix m{};
    for (size_t i = 0; i < pValues.size() && i < 16; ++i) m[i] = pValues[i];
    return m;
}

// Expects the container to stand inside the record's block and leaves it there, so the caller
// still has to call ExitBlock. Each field that is found is closed again before the next search.
// The same routine serves object records and the "Shape" fields nested in a mesh, because both use
// the same field names.
void ReadRecordBody(FbxFieldContainer& c, StatedRecord& r) {
    if (c.FindField("Properties70")) {
        if (c.EnterBlock()) {
            while (c.FindField("P")) {
                const std::string name = c.NextString();
                // A "P" record opens with four strings: name, type, subtype and flags. The name is
                // already read, so the other three have to be skipped before the numbers begin.
                for (int i = 0; i < 3; ++i) c.NextString();
                std::vector<double> values;
                // Only the weight and offset records are compared, all numbers.
                while (c.GetRemainingValueCount() > 0) values.push_back(c.NextDouble());
                // Records without values are left out, so whoever finds a name in mNumbers can
                // read its first value without checking the size. A name that occurs twice keeps
                // the later values.
                if (!values.empty()) r.mNumbers[name] = values;
                c.CloseField();
            }
            c.ExitBlock();
        }
        c.CloseField();
    }
    if (c.FindField("Indexes")) {
        int count = 0;
        const int* values = c.NextIntArray(&count);
        if (values) r.mIndexes.assign(values, values + count);
        c.CloseField();
    }
    // Binds each field name to the vector it fills, so the four double arrays share one read path.
    // Absent fields are skipped and leave their vector empty.
    for (auto [name, target] : {std::pair{"Weights", &r.mWeights}, std::pair{"Vertices", &r.mVertices},
                                std::pair{"Normals", &r.mNormals}, std::pair{"FullWeights", &r.mFullWeights}}) {
        if (!c.FindField(name)) continue;
        *target = NextDoubles(c);
        c.CloseField();
    }
    // The assignment inside the condition is intended: it notes whether the field is there and
    // then guards the read. Without the field, the matrix stays identity instead of becoming all
    // zero through ToMatrix.
    if ((r.mHasTransform = c.FindField("Transform"))) {
        r.mTransform = ToMatrix(NextDoubles(c));
        c.CloseField();
    }
    if ((r.mHasLink = c.FindField("TransformLink"))) {
        r.mLink = ToMatrix(NextDoubles(c));
        c.CloseField();
    }
    if (c.FindField("Mode")) {
        r.mMode = c.NextString();
        c.CloseField();
    }
}

// The records of the given types in "Objects", in file order.
std::vector<StatedRecord> ReadStatedRecords(const std::filesystem::path& pPath) {
    std::vector<StatedRecord> records;
    stated::WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        c.RewindBlock();
        if (!c.FindField("Objects")) return;
        if (c.EnterBlock()) {
            // Runs type by type, so the result holds the deformers first, then the geometries,
            // then the constraints, and file order holds within a type. The tests pair the n-th
            // stated record of a kind with the n-th scene object of that kind and depend on this
            // order.
            for (const char* type : {"Deformer", "Geometry", "Constraint"}) {
                while (c.FindField(type)) {
                    StatedRecord r;
                    r.mType = type;
                    // An object record states its id, its name and its subclass in that order, the
                    // same order in which Fixture writes them. The id is not compared, but it must
                    // be consumed to reach the name.
                    c.NextLong();
                    r.mName = StripPrefix(c.NextString());
                    r.mSubClass = c.NextString();
                    // A record without a block is still added, with default contents, so the
                    // counts that the tests compare cover it too.
                    if (c.EnterBlock()) {
                        ReadRecordBody(c, r);
                        c.ExitBlock();
                    }
                    records.push_back(r);
                    c.CloseField();
                }
            }
            c.ExitBlock();
        }
        c.CloseField();
    });
    return records;
}

// The result points into pRecords, so that vector has to outlive it and must not grow meanwhile.
// Type and subclass must both match exactly, and the order of pRecords is kept.
std::vector<const StatedRecord*> OfKind(const std::vector<StatedRecord>& pRecords, const char* pType,
                                        const char* pSubClass) {
    std::vector<const StatedRecord*> found;
    for (const StatedRecord& r : pRecords)
        if (r.mType == pType && r.mSubClass == pSubClass) found.push_back(&r);
    return found;
}

// The kit stores a transform row-wise for row vectors, so the transform
// that applies b first and then a is stored as b's rows times a's.
Matrix Product(const Matrix& a, const Matrix& b) {
    // Starts at zero because the innermost loop adds up. With a a move by (5, 6, 7) and b a scale
    // by 2, the last row comes out as 5, 6, 7, 1, since the scale goes first; swapping the
    // arguments would give 10, 12, 14, 1.
    Matrix m{};
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            for (int k = 0; k < 4; ++k) m[r * 4 + col] += b[r * 4 + k] * a[k * 4 + col];
    return m;
}

// The tolerance grows with the expected value, from 1e-9 at zero to about 1e-6 at 1000, so large
// translations don't fail on rounding. A failure names the matrix through pWhat along with the row
// and column.
void ExpectMatrix(const FbxAMatrix& pActual, const Matrix& pExpected, const std::string& pWhat) {
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(pActual.Get(r, col), pExpected[r * 4 + col], 1e-9 * (1 + std::fabs(pExpected[r * 4 + col])))
                << pWhat << " [" << r << "][" << col << "]";
}

template <class T>
std::vector<T*> SceneObjects(FbxScene* pScene) {
    // The index counts objects of type T, not all scene objects. The order is the one the scene
    // gives, and the corpus tests demand that it matches the order of the records in the file.
    std::vector<T*> objects;
    for (int i = 0; i < pScene->GetSrcObjectCount<T>(); ++i) objects.push_back(pScene->GetSrcObject<T>(i));
    return objects;
}

struct Imported {
    // Declared first so that it exists before the constructor creates the scene from its manager.
    // The scene pointer is used along with this session, so the whole Imported object has to stay
    // alive while a test looks at scene objects.
    readertest::KitSession mSession;
    FbxScene* mScene = nullptr;
    readertest::KitSession::Result mResult;
    // A failed import doesn't throw; it is left in mResult. Tests therefore assert mImported
    // before they touch the scene.
    explicit Imported(const std::filesystem::path& pPath) {
        mScene = FbxScene::Create(mSession.Manager(), "");
        mResult = mSession.Import(pPath, mScene);
    }
};

// The directory comes from a macro that the build has to define.
std::filesystem::path Corpus(const char* pName) { return std::filesystem::path(VANTREL_CORPUS_DIR) / pName; }

// ------------------------------------------------------------- corpus

TEST(DeformerRecords, CorpusClustersCarryTheirIndexesWeightsAndMatrices) {
    // Each file is read twice: once through the container alone, to learn what it states, and once
    // through the importer. The second result is then checked against the first, so no expected
    // numbers are written down here.
    for (const char* file : {"a_advanced_skinned_pivot_7700_binary.fbx", "d_half_skinned_7400_binary.fbx",
                             "a_game_sausage_7500_binary_deform.fbx"}) {
        SCOPED_TRACE(file);
        const auto records = ReadStatedRecords(Corpus(file));
        const auto stated = OfKind(records, "Deformer", "Cluster");
        // Without this, a file in which no cluster was found would pass with nothing compared.
        ASSERT_FALSE(stated.empty());
        Imported read(Corpus(file));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const auto clusters = SceneObjects<FbxCluster>(read.mScene);
        // An assertion rather than an expectation, because the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(clusters.size(), stated.size());
        EXPECT_EQ(SceneObjects<FbxSkin>(read.mScene).size(), OfKind(records, "Deformer", "Skin").size());
        for (size_t i = 0; i < stated.size(); ++i) {
            const StatedRecord& r = *stated[i];
            FbxCluster* cluster = clusters[i];
            SCOPED_TRACE(r.mName);
            EXPECT_EQ(StripPrefix(cluster->GetName()), r.mName);
            ASSERT_EQ(cluster->GetControlPointIndicesCount(), static_cast<int>(r.mIndexes.size()));
            // Indexes and weights are compared exactly, since nothing should be computed on the
            // way in. The loop takes one weight per index; unequal counts are covered by
            // ClusterFieldsWithTheirDefaultsAndCountMismatches.
            for (size_t k = 0; k < r.mIndexes.size(); ++k) {
                EXPECT_EQ(cluster->GetControlPointIndexArray()[static_cast<int>(k)], r.mIndexes[k]);
                EXPECT_EQ(cluster->GetControlPointWeightArray()[static_cast<int>(k)], r.mWeights[k]);
            }
            FbxAMatrix transform, link;
            // The link matrix is expected as stated. The file's "Transform" is relative to the
            // link, while the cluster reports it with the link applied afterwards, hence the
            // product on the next line.
            ExpectMatrix(cluster->GetTransformLinkMatrix(link), r.mLink, "link");
            ExpectMatrix(cluster->GetTransformMatrix(transform), Product(r.mLink, r.mTransform), "transform");
            // A skinned cluster hangs on its skin and drives from a node.
            EXPECT_NE(cluster->GetDstObject<FbxSkin>(0), nullptr);
            EXPECT_NE(cluster->GetLink(), nullptr);
        }
    }
}

// The control points the file states for its first mesh geometry.
std::vector<FbxVector4> StatedMeshPoints(const std::filesystem::path& pPath) {
    std::vector<FbxVector4> points;
    stated::WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        c.RewindBlock();
        if (!c.FindField("Objects")) return;
        if (c.EnterBlock()) {
            // The emptiness test comes first, so the search ends at the first mesh that gave
            // points. A mesh without usable "Vertices" doesn't end it.
            while (points.empty() && c.FindField("Geometry")) {
                c.NextLong();
                c.NextString();
                // Blend targets are "Geometry" records too, with the subclass "Shape". Checking
                // the subclass keeps their offsets from being taken for mesh points, and the block
                // of such a record is not entered at all.
                if (std::string(c.NextString()) == "Mesh" && c.EnterBlock()) {
                    if (c.FindField("Vertices")) {
                        const std::vector<double> values = NextDoubles(c);
                        // Takes full triples and drops a remainder: seven values give two points.
                        // The fourth component is 1, so that the points take part in translations.
                        for (size_t i = 0; i + 2 < values.size(); i += 3)
                            points.emplace_back(values[i], values[i + 1], values[i + 2], 1.0);
                        c.CloseField();
                    }
                    c.ExitBlock();
                }
                c.CloseField();
            }
            c.ExitBlock();
        }
        c.CloseField();
    });
    return points;
}

// The tag is read as a whole word, so "vt" and "vn" lines don't count as positions. A file that
// can't be opened gives an empty list, which the callers notice when they compare its size with
// that of the non-empty mesh. Positions are matched to control points by their order alone.
std::vector<FbxVector4> ObjPositions(const std::filesystem::path& pPath) {
    std::vector<FbxVector4> positions;
    std::ifstream in(pPath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        double x = 0, y = 0, z = 0;
        if (fields >> tag && tag == "v" && fields >> x >> y >> z) positions.emplace_back(x, y, z, 1.0);
    }
    return positions;
}

// Linear skinning over what the reader gives: each point moved by its
// clusters' links from where they were bound to where they stand, weighted.
TEST(DeformerRecords, LinearSkinningOfTheReadClustersGivesTheSceneBesideTheFile) {
    for (const auto& [name, obj] :
         {std::pair{"a_advanced_skinned_pivot_7700_binary.fbx", "a_advanced_skinned_pivot.obj"},
          std::pair{"d_half_skinned_7400_binary.fbx", "d_half_skinned.obj"}}) {
        SCOPED_TRACE(name);
        const auto file = Corpus(name);
        // Taken through the container and not from the imported mesh, so that an error in reading
        // the geometry can't hide one in the clusters.
        const std::vector<FbxVector4> bind = StatedMeshPoints(file);
        const std::vector<FbxVector4> expected = ObjPositions(Corpus(obj));
        ASSERT_FALSE(bind.empty());
        ASSERT_EQ(bind.size(), expected.size());
        Imported read(file);
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        // Sums of weighted positions, one per control point. The division by the summed weight
        // comes after the last cluster, because a point's clusters are visited one at a time.
        std::vector<FbxVector4> skinned(bind.size(), FbxVector4(0, 0, 0, 0));
        std::vector<double> total(bind.size(), 0.0);
        // How far apart the clusters move each point: where the stated
        // weights fall short of 1, the missing part may go to any of them.
        std::vector<std::vector<FbxVector4>> moves(bind.size());
        std::vector<double> spread(bind.size(), 0.0);
        for (FbxCluster* cluster : SceneObjects<FbxCluster>(read.mScene)) {
            ASSERT_NE(cluster->GetLink(), nullptr);
            // The later division by the total weight is right for this mode alone; an additive
            // cluster would need other arithmetic.
            ASSERT_EQ(cluster->GetLinkMode(), FbxCluster::eNormalize);
            FbxAMatrix bound, link;
            cluster->GetTransformMatrix(bound);
            cluster->GetTransformLinkMatrix(link);
            // Reads from right to left: bound places a mesh point in the world at bind time, the
            // inverse of link expresses it in the bone's space at that moment, and the bone's
            // present global transform brings it back to the world. The result is a world
            // position, so the mesh's own transform must not be applied again.
            const FbxAMatrix move = cluster->GetLink()->EvaluateGlobalTransform() * link.Inverse() * bound;
            for (int k = 0; k < cluster->GetControlPointIndicesCount(); ++k) {
                // Converted to size_t before the range check, so a negative index turns into a
                // huge number and fails the assertion as well.
                const size_t at = static_cast<size_t>(cluster->GetControlPointIndexArray()[k]);
                ASSERT_LT(at, bind.size());
                const double weight = cluster->GetControlPointWeightArray()[k];
                const FbxVector4 moved = move.MultT(bind[at]);
                // Compares this cluster's position with those already noted for the point and
                // keeps the largest difference along a single axis. A point with one cluster keeps
                // a spread of 0 and so gets no extra tolerance.
                for (const FbxVector4& other : moves[at])
                    for (int axis = 0; axis < 3; ++axis)
                        spread[at] = std::max(spread[at], std::fabs(other[axis] - moved[axis]));
                moves[at].push_back(moved);
                for (int axis = 0; axis < 3; ++axis) skinned[at][axis] += weight * moved[axis];
                total[at] += weight;
            }
        }
        // The clusters normalise: each point's weights are taken as parts of
        // their sum; a point of no cluster stays where its mesh puts it.
        const auto skins = SceneObjects<FbxSkin>(read.mScene);
        // With exactly one skin, all clusters gathered above belong to it, and the geometry it
        // deforms is the mesh that places the unskinned points.
        ASSERT_EQ(skins.size(), 1u);
        const auto* mesh = skins[0]->GetDstObject<FbxGeometry>(0);
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->GetNode(), nullptr);
        const FbxAMatrix meshWorld = mesh->GetNode()->EvaluateGlobalTransform();
        for (size_t i = 0; i < bind.size(); ++i) {
            // First assumes that no cluster moves the point and puts it where the mesh node
            // stands. If there is any weight, the three axes are then replaced by the weighted
            // mean, which is already in world space.
            FbxVector4 placed = meshWorld.MultT(bind[i]);
            if (total[i] > 0)
                for (int axis = 0; axis < 3; ++axis) placed[axis] = skinned[i][axis] / total[i];
            // For example, weights that add up to 0.98 with clusters 2 units apart allow 0.001 +
            // 0.02 * 2 = 0.041. A point whose weights add up to 1 gets the plain 0.001.
            const double tolerance = 1e-3 + (total[i] > 0 ? std::fabs(1.0 - total[i]) * spread[i] : 0.0);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(placed[axis], expected[i][axis], tolerance) << "point " << i << " axis " << axis;
        }
    }
}

// Blending over what the reader gives: each channel adds, at its
// percentage, the difference of its targets from the base, between the two
// in-between targets whose full weights enclose the percentage.
TEST(DeformerRecords, BlendingTheReadShapesGivesTheSceneBesideTheFile) {
    const auto file = Corpus("d_static_blend_shape_7400_binary.fbx");
    const std::vector<FbxVector4> base = StatedMeshPoints(file);
    const std::vector<FbxVector4> expected = ObjPositions(Corpus("d_static_blend_shape.obj"));
    ASSERT_FALSE(base.empty());
    ASSERT_EQ(base.size(), expected.size());
    Imported read(file);
    ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
    // Starts as a copy of the base, and the channels then add their differences to it. The effects
    // of several channels sum up this way, whatever order they come in.
    std::vector<FbxVector4> blended = base;
    const auto channels = SceneObjects<FbxBlendShapeChannel>(read.mScene);
    ASSERT_FALSE(channels.empty());
    for (FbxBlendShapeChannel* channel : channels) {
        const double percent = channel->DeformPercent.Get();
        // Targets by full weight, with the base itself at 0.
        std::vector<std::pair<double, const FbxShape*>> targets = {{0.0, nullptr}};
        for (int t = 0; t < channel->GetTargetShapeCount(); ++t)
            targets.emplace_back(channel->GetTargetShapeFullWeight(t), channel->GetTargetShape(t));
        // Puts the targets in rising order of full weight, as the search below requires. It
        // compares the weights alone and not the shape pointers.
        std::sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Starts at 1 so that upper - 1 is valid. With targets at 0, 50 and 100 and a percentage
        // of 75, upper moves on to the target at 100, because 50 is less than 75. It stops at the
        // last target, so a percentage beyond that one is extrapolated from the last two.
        size_t upper = 1;
        while (upper + 1 < targets.size() && targets[upper].first < percent) ++upper;
        const auto& [fromWeight, from] = targets[upper - 1];
        const auto& [toWeight, to] = targets[upper];
        // The position between the two enclosing targets: 75 between 50 and 100 gives 0.5, and 120
        // gives 1.4. Below the first target the lower weight is 0, which makes this the plain
        // share of that target's full weight.
        const double along = (percent - fromWeight) / (toWeight - fromWeight);
        for (size_t i = 0; i < base.size(); ++i) {
            const int at = static_cast<int>(i);
            ASSERT_EQ(to->GetControlPointsCount(), static_cast<int>(base.size()));
            // A null lower target stands for the base itself. Shapes hold complete positions, not
            // offsets, so the base is subtracted below: with base 0, start 1, end 3 and half the
            // way along, the channel adds 1 + 0.5 * 2 = 2.
            const FbxVector4 start = from ? from->GetControlPointAt(at) : base[i];
            const FbxVector4 end = to->GetControlPointAt(at);
            for (int axis = 0; axis < 3; ++axis)
                blended[i][axis] += start[axis] - base[i][axis] + along * (end[axis] - start[axis]);
        }
    }
    // The mesh is taken to hang on the first child of the root.
    FbxNode* node = read.mScene->GetRootNode()->GetChild(0);
    ASSERT_NE(node, nullptr);
    const FbxAMatrix world = node->EvaluateGlobalTransform();
    for (size_t i = 0; i < base.size(); ++i) {
        // The node's transform comes last because the shapes are given in the mesh's own space,
        // while the expected positions are in world space.
        const FbxVector4 placed = world.MultT(blended[i]);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(placed[axis], expected[i][axis], 1e-3) << "point " << i << " axis " << axis;
    }
}

// Checks channels and shapes against the stated records in separate passes. The shape pass also
// rebuilds every control point from the base and the stated offsets, so both the index list and
// the expanded positions are covered.
TEST(DeformerRecords, CorpusBlendShapesCarryChannelsWeightsAndShapes) {
    for (const char* file : {"a_blend_shape_cube_7700_ascii.fbx", "a_blend_inbetween_7500_binary.fbx",
                             "d_static_blend_shape_7400_binary.fbx", "s_blend_shape_order_7500_ascii.fbx",
                             "d_shape_weight_anim_7400_binary.fbx"}) {
        SCOPED_TRACE(file);
        const auto records = ReadStatedRecords(Corpus(file));
        const auto statedChannels = OfKind(records, "Deformer", "BlendShapeChannel");
        const auto statedShapes = OfKind(records, "Geometry", "Shape");
        ASSERT_FALSE(statedShapes.empty());
        Imported read(Corpus(file));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        // Success is checked in addition to mImported, because an import can go through and still
        // report a status, as the tests on mismatched counts show.
        EXPECT_EQ(read.mResult.mStatus.GetCode(), FbxStatus::eSuccess) << read.mResult.mStatus.GetErrorString();
        EXPECT_EQ(SceneObjects<FbxBlendShape>(read.mScene).size(), OfKind(records, "Deformer", "BlendShape").size());

        const auto channels = SceneObjects<FbxBlendShapeChannel>(read.mScene);
        ASSERT_EQ(channels.size(), statedChannels.size());
        for (size_t i = 0; i < channels.size(); ++i) {
            const StatedRecord& r = *statedChannels[i];
            SCOPED_TRACE(r.mName);
            EXPECT_EQ(StripPrefix(channels[i]->GetName()), r.mName);
            // Some writers state more full weights than the channel has targets.
            EXPECT_EQ(channels[i]->GetFullWeightsCount(), static_cast<int>(r.mFullWeights.size()));
            // Guards the index into mFullWeights just below. Surplus full weights are kept by the
            // channel but have no target to belong to.
            ASSERT_GE(r.mFullWeights.size(), static_cast<size_t>(channels[i]->GetTargetShapeCount()));
            for (int k = 0; k < channels[i]->GetTargetShapeCount(); ++k)
                EXPECT_EQ(channels[i]->GetTargetShapeFullWeight(k), r.mFullWeights[static_cast<size_t>(k)]);
            EXPECT_NE(channels[i]->GetBlendShapeDeformer(), nullptr);
        }

        const auto shapes = SceneObjects<FbxShape>(read.mScene);
        ASSERT_EQ(shapes.size(), statedShapes.size());
        for (size_t i = 0; i < shapes.size(); ++i) {
            const StatedRecord& r = *statedShapes[i];
            FbxShape* shape = shapes[i];
            SCOPED_TRACE(r.mName);
            EXPECT_EQ(StripPrefix(shape->GetName()), r.mName);
            ASSERT_NE(shape->GetBaseGeometry(), nullptr);
            // The stated indexes first; a legacy-style shape may add the
            // points around them whose normals its new points changed.
            const int count = shape->GetControlPointIndicesCount();
            if (shape->IsLegacyStyle())
                ASSERT_GE(count, static_cast<int>(r.mIndexes.size()));
            else
                ASSERT_EQ(count, static_cast<int>(r.mIndexes.size()));
            // The stated indexes must come first and in their stated order, even when a
            // legacy-style shape has added more behind them.
            for (size_t k = 0; k < r.mIndexes.size(); ++k)
                EXPECT_EQ(shape->GetControlPointIndexArray()[static_cast<int>(k)], r.mIndexes[k]);
            const FbxGeometry* base = shape->GetBaseGeometry();
            // Runs over the added points only and does nothing for a shape that has none. An added
            // index has to lie within the base and must not repeat a stated one.
            for (int k = static_cast<int>(r.mIndexes.size()); k < count; ++k) {
                const int added = shape->GetControlPointIndexArray()[k];
                EXPECT_TRUE(added >= 0 && added < base->GetControlPointsCount()) << added;
                EXPECT_EQ(std::count(r.mIndexes.begin(), r.mIndexes.end(), added), 0) << added;
            }
            // A weight kept on the base under the shape's name moves to the channel.
            for (const StatedRecord& g : records) {
                // Looks for a numeric property on a geometry that bears the shape's name. Records
                // of other types take the end iterator, so one comparison below skips both these
                // and geometries without such a property.
                const auto weight = g.mType == "Geometry" ? g.mNumbers.find(r.mName) : g.mNumbers.end();
                if (weight == g.mNumbers.end()) continue;
                // The property is moved, not copied: it has to be gone from the base, while its
                // first number shows up as the channel's percentage.
                EXPECT_FALSE(base->FindProperty(r.mName.c_str()).IsValid());
                EXPECT_EQ(shape->GetBlendShapeChannel()->DeformPercent.Get(), weight->second[0]);
            }
            if (base->GetControlPointsCount() == 0) continue;  // base points not read: shape stays as stated
            // A complete copy of the base with the stated offsets applied.
            ASSERT_EQ(shape->GetControlPointsCount(), base->GetControlPointsCount());
            // Maps a control point to its place in the record, because the offsets are stored in
            // record order and the loop below walks the base in point order. An index that is
            // stated twice would keep its later offset.
            std::map<int, size_t> moved;
            for (size_t k = 0; k < r.mIndexes.size(); ++k) moved[r.mIndexes[k]] = k;
            for (int p = 0; p < base->GetControlPointsCount(); ++p) {
                const FbxVector4 expectedBase = base->GetControlPointAt(p);
                const auto at = moved.find(p);
                for (int axis = 0; axis < 3; ++axis) {
                    double expected = expectedBase[axis];
                    if (at != moved.end()) {
                        const double offset = r.mVertices[at->second * 3 + static_cast<size_t>(axis)];
                        // An offset of at most 1e-6 counts as no movement. Since the comparison
                        // allows just 1e-9, an offset of 0.0000005 that the reader applied after
                        // all would fail here.
                        expected += std::fabs(offset) <= 1e-6 ? 0.0 : offset;
                    }
                    EXPECT_NEAR(shape->GetControlPointAt(p)[axis], expected, 1e-9) << "point " << p;
                }
            }
        }
    }
}

// Files of 7100 hold a mesh's targets as "Shape" fields of its own record:
// one blend shape, one channel per target named after it.
TEST(DeformerRecords, CorpusShapeFieldsInsideTheirMesh) {
    const auto file = Corpus("a_blend_shape_cube_7100_binary.fbx");
    std::vector<StatedRecord> stated;
    stated::WithOpenFbx7(file, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        c.RewindBlock();
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        while (c.FindField("Geometry")) {
            // The targets sit one level below the geometry, so the geometry's block has to be
            // entered before the search for "Shape" and left before its field is closed.
            if (c.EnterBlock()) {
                while (c.FindField("Shape")) {
                    StatedRecord r;
                    // These nested fields begin with the name; there is no id to skip as there is
                    // in an object record.
                    r.mName = StripPrefix(c.NextString());
                    if (c.EnterBlock()) {
                        ReadRecordBody(c, r);
                        c.ExitBlock();
                    }
                    stated.push_back(r);
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
        c.CloseField();
    });
    // Fixed at two so that a container walk which finds nothing can't pass, and so that the
    // channel count checked below has a known value.
    ASSERT_EQ(stated.size(), 2u);
    const std::vector<FbxVector4> base = StatedMeshPoints(file);
    Imported read(file);
    ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
    const auto blendShapes = SceneObjects<FbxBlendShape>(read.mScene);
    ASSERT_EQ(blendShapes.size(), 1u);
    ASSERT_NE(blendShapes[0]->GetGeometry(), nullptr);
    ASSERT_EQ(blendShapes[0]->GetBlendShapeChannelCount(), 2);
    for (size_t i = 0; i < stated.size(); ++i) {
        const StatedRecord& r = stated[i];
        SCOPED_TRACE(r.mName);
        FbxBlendShapeChannel* channel = blendShapes[0]->GetBlendShapeChannel(static_cast<int>(i));
        // The scene name is compared without StripPrefix, so it must not carry a prefix of its
        // own. The target shape is held to the same rule.
        EXPECT_STREQ(channel->GetName(), r.mName.c_str());
        ASSERT_EQ(channel->GetTargetShapeCount(), 1);
        // A channel made from a nested field has one target, and that target is expected to be
        // fully applied at 100 percent.
        EXPECT_EQ(channel->GetTargetShapeFullWeight(0), 100.0);
        const FbxShape* shape = channel->GetTargetShape(0);
        EXPECT_STREQ(shape->GetName(), r.mName.c_str());
        ASSERT_EQ(shape->GetControlPointsCount(), static_cast<int>(base.size()));
        std::vector<FbxVector4> expected = base;
        // Adds each stated offset to its base point; the points that aren't named keep the base
        // position. The index comes from the file and is used directly on a vector that has one
        // entry per base point.
        for (size_t k = 0; k < r.mIndexes.size(); ++k)
            for (int axis = 0; axis < 3; ++axis)
                expected[static_cast<size_t>(r.mIndexes[k])][axis] += r.mVertices[k * 3 + static_cast<size_t>(axis)];
        for (size_t p = 0; p < base.size(); ++p)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(shape->GetControlPointAt(static_cast<int>(p))[axis], expected[p][axis], 1e-9) << p;
    }
}

// Constraints are checked against their records for name, kind, connections and per-source
// numbers. The cache file is compared with fixed values instead, as ReadStatedRecords doesn't
// collect cache records.
TEST(DeformerRecords, CorpusConstraintsAndCachesReadWithTheirKinds) {
    for (const char* file : {"a_constraint_zoo_7500_binary.fbx", "a_constraint_multi_7500_ascii.fbx"}) {
        SCOPED_TRACE(file);
        const auto records = ReadStatedRecords(Corpus(file));
        Imported read(Corpus(file));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const auto constraints = SceneObjects<FbxConstraint>(read.mScene);
        std::vector<const StatedRecord*> stated;
        // "Character" records share the record type but are left out on the stated side, so the
        // number of constraints in the scene has to match without them.
        for (const StatedRecord& r : records)
            if (r.mType == "Constraint" && r.mSubClass != "Character") stated.push_back(&r);
        ASSERT_FALSE(stated.empty());
        ASSERT_EQ(constraints.size(), stated.size());
        for (size_t i = 0; i < stated.size(); ++i) {
            SCOPED_TRACE(stated[i]->mName);
            EXPECT_EQ(StripPrefix(constraints[i]->GetName()), stated[i]->mName);
            // The class may have no subtype name. It is then compared as an empty string, which
            // avoids handing a null pointer on as text.
            const char* subClass = constraints[i]->GetClassId().GetFbxFileSubTypeName();
            EXPECT_STREQ(subClass ? subClass : "", stated[i]->mSubClass.c_str());
            EXPECT_NE(constraints[i]->GetConstrainedObject(), nullptr);
            EXPECT_GT(constraints[i]->GetConstraintSourceCount(), 0);
            // Per-source weights and offsets as the record states them.
            int perSource = 0;
            for (const auto& [name, values] : stated[i]->mNumbers) {
                // The property name starts with the source's name, so only its ending tells what
                // it holds: a source named "a" gives "a.Weight", "a.Offset T" and "a.Offset R". A
                // weight is a single number and an offset has three. Other numeric properties are
                // passed over.
                const bool weight = name.ends_with(".Weight");
                if (!weight && !name.ends_with(".Offset T") && !name.ends_with(".Offset R")) continue;
                ++perSource;
                const FbxProperty property = constraints[i]->FindProperty(name.c_str());
                ASSERT_TRUE(property.IsValid()) << name;
                if (weight) {
                    EXPECT_EQ(property.Get<FbxDouble>(), values[0]) << name;
                } else {
                    const FbxDouble3 offset = property.Get<FbxDouble3>();
                    for (int k = 0; k < 3; ++k) EXPECT_EQ(offset[k], values[static_cast<size_t>(k)]) << name;
                }
            }
            // Makes sure that the loop above compared something. The single chain IK is exempt,
            // since it need not state any per-source numbers.
            if (stated[i]->mSubClass != "Single Chain IK") { EXPECT_GT(perSource, 0); }
        }
    }
    {
        Imported read(Corpus("a_cache_sine_7500_ascii.fbx"));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const auto deformers = SceneObjects<FbxVertexCacheDeformer>(read.mScene);
        const auto caches = SceneObjects<FbxCache>(read.mScene);
        ASSERT_EQ(deformers.size(), 4u);
        ASSERT_EQ(caches.size(), 2u);
        // The first and the last deformer are enough to show that the order of the file is kept.
        EXPECT_STREQ(deformers[0]->Channel.Get().Buffer(), "pCubeShape2");
        EXPECT_STREQ(deformers[3]->Channel.Get().Buffer(), "pCubeShape1_normals");
        for (FbxVertexCacheDeformer* deformer : deformers) EXPECT_NE(deformer->GetCache(), nullptr);
        FbxString relative, absolute;
        caches[0]->GetCacheFileName(relative, absolute);
        // The relative name keeps the backslash from the file; it must not be rewritten to suit
        // the platform that runs the test.
        EXPECT_STREQ(relative.Buffer(), "maya_cache_sine_7500_ascii_fpc\\pCubeShape2.xml");
        EXPECT_EQ(caches[0]->GetCacheFileFormat(), FbxCache::eMayaCache);
    }
}

// ------------------------------------------------------------- fixtures

// A scene of hand-made object records: each record's body and the links
// between them (source id, destination id; 0 is the root node).
struct FixtureRecord {
    // Used both as the field name and as the prefix of the object name. mId is what the link list
    // refers to.
    const char* mType;
    int64_t mId;
    const char* mName;
    const char* mSubClass;
    // Writes the fields inside the record's block. An empty function is allowed and leaves the
    // block empty.
    std::function<void(FbxFieldContainer&)> mBody;
};

// Writes all values as one array. Tests that need the older form, with a row of single values in
// the field, call PutDouble themselves.
void PutDoubles(FbxFieldContainer& c, const char* pName, const std::vector<double>& pValues) {
    c.StartField(pName);
    c.PutDoubleArray(static_cast<int64_t>(pValues.size()), pValues.data());
    c.FinishField();
}

void PutInts(FbxFieldContainer& c, const char* pName, const std::vector<int>& pValues) {
    c.StartField(pName);
    c.PutIntArray(static_cast<int64_t>(pValues.size()), pValues.data());
    c.FinishField();
}

struct Fixture {
    readertest::KitSession mSession;
    FbxScene* mScene = nullptr;
    readertest::KitSession::Result mResult;

    // Does the whole round trip: it writes the records and links to a file, then imports that file
    // into a new scene. The record bodies run during the write, inside this constructor, so a body
    // may capture the caller's locals by reference.
    Fixture(const std::vector<FixtureRecord>& pRecords, const std::vector<std::pair<int64_t, int64_t>>& pLinks,
            bool pBinary = true, int pVersion = 7500) {
        // The name depends on the form alone, so later fixtures of the same form reuse it. The
        // import below finishes within the constructor, before another fixture can write there.
        const auto path = readertest::TempDir() / (pBinary ? "deformers.fbx" : "deformers-ascii.fbx");
        readertest::FileForm form;
        form.mBinary = pBinary;
        form.mVersion = pVersion;
        readertest::WriteFbx(path, form, [&](FbxFieldContainer& c) {
            // Declares every object type the fixtures use, with a count of 1 whatever the records
            // hold. The tests therefore don't depend on the counts being right.
            StartBlockField(c, "Definitions");
            for (const char* type :
                 {"Model", "Geometry", "Deformer", "Constraint", "Cache", "Texture", "LayeredTexture"}) {
                c.StartField("ObjectType");
                c.PutString(type);
                c.StartBlock();
                c.WriteIntField("Count", 1);
                c.FinishBlock();
                c.FinishField();
            }
            EndBlockField(c);
            StartBlockField(c, "Objects");
            for (const FixtureRecord& r : pRecords) {
                c.StartField(r.mType);
                c.PutLong(r.mId);
                // Gives names such as "Deformer::skin", so the reader has the usual prefix to
                // remove.
                c.PutString((std::string(r.mType) + "::" + r.mName).c_str());
                c.PutString(r.mSubClass);
                c.StartBlock();
                if (r.mBody) r.mBody(c);
                c.FinishBlock();
                c.FinishField();
            }
            EndBlockField(c);
            StartBlockField(c, "Connections");
            // "OO" links object to object, with the child first and its parent second: {21, 20}
            // hangs the cluster 21 on the skin 20.
            for (const auto& [source, destination] : pLinks) {
                c.StartField("C");
                c.PutString("OO");
                c.PutLong(source);
                c.PutLong(destination);
                c.FinishField();
            }
            EndBlockField(c);
        });
        // The import can start here because WriteFbx has returned. Its result is stored and not
        // checked, so that a test can also look at the status of an import with odd records.
        mScene = FbxScene::Create(mSession.Manager(), "");
        mResult = mSession.Import(path, mScene);
    }
    template <class T>
    T* First() const {
        // Gives null when the scene has no such object; the shape test uses this to tell that a
        // record was dropped.
        return mScene->GetSrcObject<T>(0);
    }
};

// The index list decides how many points a cluster has. Missing weights become 0, surplus ones are
// cut off, and the import goes on with a status that names the cluster. Weights without any
// indexes give an empty cluster and no complaint.
TEST(DeformerRecords, ClusterFieldsWithTheirDefaultsAndCountMismatches) {
    struct Case {
        const char* mWhat;
        std::vector<int> mIndexes;  // empty: no field
        std::vector<double> mWeights;
        // Keeps a missing "Weights" field apart from one that is there.
        bool mWriteWeights;
        // Its length is also the number of points expected in the cluster. With three indexes and
        // two weights it is 0.5, 0.25, 0.
        std::vector<double> mExpectedWeights;
        bool mMismatch;
    };
    const Case cases[] = {
        {"equal counts", {0, 1, 2}, {0.5, 0.25, 1}, true, {0.5, 0.25, 1}, false},
        {"fewer weights", {0, 1, 2}, {0.5, 0.25}, true, {0.5, 0.25, 0}, true},
        {"more weights", {0, 1}, {1, 0.5, 0.25}, true, {1, 0.5}, true},
        {"no weights", {4}, {}, false, {0}, true},
        {"weights without indexes", {}, {1, 1}, true, {}, false},
    };
    for (const Case& at : cases) {
        SCOPED_TRACE(at.mWhat);
        Fixture read({{"Deformer", 20, "skin", "Skin", nullptr},
                      {"Deformer", 21, "cluster", "Cluster",
                       [&](FbxFieldContainer& c) {
                           c.WriteIntField("Version", 100);
                           if (!at.mIndexes.empty()) PutInts(c, "Indexes", at.mIndexes);
                           if (at.mWriteWeights) PutDoubles(c, "Weights", at.mWeights);
                       }}},
                     {{21, 20}});
        // Holds for the mismatched cases too: a wrong count is reported through the status but
        // doesn't stop the import.
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        FbxCluster* cluster = read.First<FbxCluster>();
        ASSERT_NE(cluster, nullptr);
        EXPECT_EQ(cluster->GetDstObject<FbxSkin>(0), read.First<FbxSkin>());
        ASSERT_EQ(cluster->GetControlPointIndicesCount(), static_cast<int>(at.mExpectedWeights.size()));
        for (int k = 0; k < cluster->GetControlPointIndicesCount(); ++k) {
            EXPECT_EQ(cluster->GetControlPointIndexArray()[k], at.mIndexes[static_cast<size_t>(k)]);
            EXPECT_EQ(cluster->GetControlPointWeightArray()[k], at.mExpectedWeights[static_cast<size_t>(k)]);
        }
        if (at.mMismatch) {
            EXPECT_EQ(read.mResult.mStatus.GetCode(), FbxStatus::eInvalidParameter);
            // The message has to quote the object's name without its prefix, so that a user can
            // find the record in question.
            EXPECT_NE(std::string(read.mResult.mStatus.GetErrorString()).find("\"cluster\""), std::string::npos)
                << read.mResult.mStatus.GetErrorString();
        } else {
            EXPECT_EQ(read.mResult.mStatus.GetCode(), FbxStatus::eSuccess) << read.mResult.mStatus.GetErrorString();
        }
    }
}

// Runs each mode in binary and in ASCII. A mode that isn't stated has to read as eNormalize, and a
// link that isn't stated as identity.
TEST(DeformerRecords, ClusterModesAndMatrices) {
    // The translation sits in the last row, as the file stores matrices for row vectors.
    const std::vector<double> translate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const std::vector<double> scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    struct Case {
        const char* mMode;  // null: no field
        FbxCluster::ELinkMode mExpected;
        bool mWithLink;
    };
    const Case cases[] = {{"Additive", FbxCluster::eAdditive, true},
                          {"TOTAL1", FbxCluster::eTotalOne, false},
                          {"Normalize", FbxCluster::eNormalize, true},
                          {nullptr, FbxCluster::eNormalize, false}};
    for (const Case& at : cases) {
        SCOPED_TRACE(at.mMode ? at.mMode : "no mode");
        for (const bool binary : {true, false}) {
            Fixture read({{"Deformer", 21, "cluster", "Cluster",
                           [&](FbxFieldContainer& c) {
                               if (at.mMode) c.WriteStringField("Mode", at.mMode);
                               // One field with two strings, which must arrive separately as the
                               // id and the text.
                               c.StartField("UserData");
                               c.PutString("id");
                               c.PutString("text");
                               c.FinishField();
                               // Twelve values: the last row stays zero.
                               PutDoubles(c, "Transform", std::vector<double>(scale.begin(), scale.begin() + 12));
                               if (at.mWithLink) PutDoubles(c, "TransformLink", translate);
                               // This block holds a "Transform" of its own, inside the cluster's
                               // record. It differs from the outer one in its last row, so the
                               // checks below would notice if the reader mixed the two up.
                               c.StartField("AssociateModel");
                               c.StartBlock();
                               PutDoubles(c, "Transform", scale);
                               c.FinishBlock();
                               c.FinishField();
                               PutDoubles(c, "TransformParent", translate);
                           }}},
                         {}, binary);
            ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
            FbxCluster* cluster = read.First<FbxCluster>();
            ASSERT_NE(cluster, nullptr);
            EXPECT_EQ(cluster->GetLinkMode(), at.mExpected);
            EXPECT_STREQ(cluster->GetUserDataID().Buffer(), "id");
            EXPECT_STREQ(cluster->GetUserData().Buffer(), "text");
            // The transform starts as all zero, not identity, because the record states twelve
            // values and the remaining four are expected to be zero.
            Matrix transform{}, link = kIdentity, associate{}, parent{};
            for (int i = 0; i < 12; ++i) transform[i] = scale[static_cast<size_t>(i)];
            if (at.mWithLink) std::copy(translate.begin(), translate.end(), link.begin());
            std::copy(scale.begin(), scale.end(), associate.begin());
            std::copy(translate.begin(), translate.end(), parent.begin());
            FbxAMatrix m;
            ExpectMatrix(cluster->GetTransformLinkMatrix(m), link, "link");
            // The transform and the associate matrix are both expected with the link applied
            // afterwards. Without a link this product changes nothing. The parent matrix further
            // down is compared as stated, with no link in it.
            ExpectMatrix(cluster->GetTransformMatrix(m), Product(link, transform), "transform");
            ExpectMatrix(cluster->GetTransformAssociateModelMatrix(m), Product(link, associate), "associate");
            ASSERT_TRUE(cluster->IsTransformParentSet());
            ExpectMatrix(cluster->GetTransformParentMatrix(m), parent, "parent");
        }
    }
}

// The version decides whether the skinning type counts: the same "Blend" gives a rigid skin at 100
// and a blended one at 101. The lower-case "dualquaternion" is recognised, and an unknown type
// such as "Spline" falls back to rigid.
TEST(DeformerRecords, SkinTypesAndBlendWeightsByVersion) {
    struct Case {
        int mVersion;
        const char* mType;
        FbxSkin::EType mExpected;
        // Every case writes two indexes and two blend weights, but they are expected in the skin
        // only when its type reads as eBlend.
        int mBlendCount;
    };
    const Case cases[] = {{100, "Blend", FbxSkin::eRigid, 0},
                          {101, "Blend", FbxSkin::eBlend, 2},
                          {101, "dualquaternion", FbxSkin::eDualQuaternion, 0},
                          {101, "Linear", FbxSkin::eLinear, 0},
                          {101, "Spline", FbxSkin::eRigid, 0}};
    for (const Case& at : cases) {
        SCOPED_TRACE(std::to_string(at.mVersion) + " " + at.mType);
        Fixture read({{"Deformer", 20, "skin", "Skin",
                       [&](FbxFieldContainer& c) {
                           c.WriteIntField("Version", at.mVersion);
                           c.WriteDoubleField("Link_DeformAcuracy", 25);
                           c.WriteStringField("SkinningType", at.mType);
                           PutInts(c, "Indexes", {3, 1});
                           PutDoubles(c, "BlendWeights", {0.75, 0.5});
                       }}},
                     {});
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        FbxSkin* skin = read.First<FbxSkin>();
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->GetDeformAccuracy(), 25);
        EXPECT_EQ(skin->GetSkinningType(), at.mExpected);
        ASSERT_EQ(skin->GetControlPointIndicesCount(), at.mBlendCount);
        if (at.mBlendCount == 2) {
            EXPECT_EQ(skin->GetControlPointIndexArray()[0], 3);
            EXPECT_EQ(skin->GetControlPointBlendWeightArray()[1], 0.5);
        }
    }
}

// A shape with more points than indexes is reported in either case, but what becomes of it depends
// on the normals: without them it is dropped, and with them it stays in the scene.
TEST(DeformerRecords, ShapeRecordsKeptDroppedOrRefused) {
    struct Case {
        const char* mWhat;
        std::vector<int> mIndexes;
        std::vector<double> mVertices;
        bool mNormals;
        // Separate from mRefused because the third case sets both: the vertices are refused while
        // the shape itself stays.
        bool mKept;
        bool mRefused;
    };
    const Case cases[] = {
        {"points and normals", {2, 5}, {1, 0.0000005, 0, 0, -2, 0}, true, true, false},
        {"more points than indexes, no normals", {2}, {1, 0, 0, 0, 1, 0}, false, false, true},
        {"more points than indexes, with normals", {2}, {1, 0, 0, 0, 1, 0}, true, true, true},
    };
    for (const Case& at : cases) {
        SCOPED_TRACE(at.mWhat);
        Fixture read({{"Geometry", 30, "target", "Shape",
                       [&](FbxFieldContainer& c) {
                           c.WriteIntField("Version", 100);
                           PutInts(c, "Indexes", at.mIndexes);
                           PutDoubles(c, "Vertices", at.mVertices);
                           // Two normals in every case that has them, which fits the two points of
                           // the first case.
                           if (at.mNormals) PutDoubles(c, "Normals", {0, 0, 1, 0, 1, 0});
                       }}},
                     {});
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        FbxShape* shape = read.First<FbxShape>();
        ASSERT_EQ(shape != nullptr, at.mKept);
        if (at.mRefused) {
            EXPECT_EQ(read.mResult.mStatus.GetCode(), FbxStatus::eInvalidParameter);
            EXPECT_STREQ(read.mResult.mStatus.GetErrorString(), "Invalid parameter while reading shape vertices");
        } else {
            EXPECT_EQ(read.mResult.mStatus.GetCode(), FbxStatus::eSuccess) << read.mResult.mStatus.GetErrorString();
        }
        // The contents of a shape are compared only if its vertices were accepted.
        if (!shape || at.mRefused) continue;
        // No base geometry is connected here, so the shape holds just its own two points in record
        // order: position 1 belongs to index 5. With a base it would be a complete copy, as the
        // corpus test checks.
        ASSERT_EQ(shape->GetControlPointsCount(), 2);
        EXPECT_EQ(shape->GetControlPointIndexArray()[1], 5);
        EXPECT_EQ(shape->GetControlPointAt(0)[1], 0.0);  // within 1e-6 of zero
        EXPECT_EQ(shape->GetControlPointAt(1)[1], -2.0);
        const FbxLayerElementNormal* normals = shape->GetElementNormal(0);
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), FbxLayerElement::eByControlPoint);
        ASSERT_EQ(normals->GetDirectArray().GetCount(), 2);
        EXPECT_EQ(normals->GetDirectArray().GetAt(1)[1], 1.0);
    }
}

// From version 101 on, the record's "Offset" field fills the offset properties of the source; at
// version 100 the properties keep what they state themselves.
TEST(DeformerRecords, ParentConstraintOffsetsOfVersion101) {
    struct Case {
        const char* mWhat;
        // The properties to write, in this order. The lone "R" in the last case must not be taken
        // for the rotation offset just because it comes first.
        std::vector<const char*> mProperties;
        int mVersion;
        FbxDouble3 mRotation, mTranslation;
    };
    const Case cases[] = {
        {"both offsets", {"src.Offset R", "src.Offset T"}, 101, {10, 20, 30}, {1, 2, 3}},
        {"version 100 keeps the properties", {"src.Offset R", "src.Offset T"}, 100, {0, 0, 0}, {0, 0, 0}},
        {"only the rotation", {"src.Offset R"}, 101, {10, 20, 30}, {0, 0, 0}},
        {"short names first", {"R", "src.Offset R", "src.Offset T"}, 101, {10, 20, 30}, {1, 2, 3}},
    };
    for (const Case& at : cases) {
        SCOPED_TRACE(at.mWhat);
        Fixture read({{"Constraint", 40, "parent", "Parent-Child",
                       [&](FbxFieldContainer& c) {
                           c.WriteIntField("Version", at.mVersion);
                           StartBlockField(c, "Properties70");
                           for (const char* name : at.mProperties) {
                               StartP(c, name, "Vector3D", "Vector", "AU");
                               // Written as zeros, so any other value read back must have come
                               // from the "Offset" field.
                               for (int i = 0; i < 3; ++i) c.PutDouble(0);
                               c.FinishField();
                           }
                           EndBlockField(c);
                           c.StartField("Offset");
                           // The rotation comes first and the translation second, so the expected
                           // values are 10, 20, 30 for "Offset R" and 1, 2, 3 for "Offset T".
                           for (double v : {10.0, 20.0, 30.0, 1.0, 2.0, 3.0}) c.PutDouble(v);
                           c.FinishField();
                       }}},
                     {});
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        auto* constraint = read.First<FbxConstraintParent>();
        ASSERT_NE(constraint, nullptr);
        const FbxProperty rotation = constraint->FindProperty("src.Offset R");
        ASSERT_TRUE(rotation.IsValid());
        EXPECT_EQ(rotation.Get<FbxDouble3>(), at.mRotation);
        const FbxProperty translation = constraint->FindProperty("src.Offset T");
        // The case with only the rotation writes no translation property. The reader may leave it
        // out or hold it at zero, and both are accepted.
        if (translation.IsValid()) { EXPECT_EQ(translation.Get<FbxDouble3>(), at.mTranslation); }
    }
}

// Places the weight on the geometry, on its node or nowhere. The first two must give the channel
// 42 percent and remove the property; the third leaves the channel at 0.
TEST(DeformerRecords, ShapeWeightNamedAfterTheShapeMovesToItsChannel) {
    enum Holder { eGeometry, eNode, eNeither };
    for (const Holder holder : {eGeometry, eNode, eNeither}) {
        SCOPED_TRACE(holder);
        // Writes a property with the same name as the shape below; the shared name is all that
        // ties the weight to it.
        auto weight = [](FbxFieldContainer& c) {
            StartBlockField(c, "Properties70");
            StartP(c, "smile", "Number", "", "AU");
            c.PutDouble(42);
            c.FinishField();
            EndBlockField(c);
        };
        using Body = std::function<void(FbxFieldContainer&)>;
        // A default-made Body is empty and writes nothing, so at most one of the two records
        // carries the weight. The links form one chain from the shape through channel, blend shape
        // and geometry to the node, which is how the reader can get from the shape to either
        // holder.
        Fixture read({{"Model", 10, "head", "Mesh", holder == eNode ? Body(weight) : Body()},
                      {"Geometry", 11, "headMesh", "Mesh", holder == eGeometry ? Body(weight) : Body()},
                      {"Geometry", 30, "smile", "Shape",
                       [](FbxFieldContainer& c) {
                           PutInts(c, "Indexes", {0});
                           PutDoubles(c, "Vertices", {1, 0, 0});
                       }},
                      {"Deformer", 20, "blend", "BlendShape", nullptr},
                      {"Deformer", 21, "smile", "BlendShapeChannel", nullptr}},
                     {{10, 0}, {11, 10}, {20, 11}, {21, 20}, {30, 21}});
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        FbxShape* shape = read.First<FbxShape>();
        ASSERT_NE(shape, nullptr);
        ASSERT_NE(shape->GetBaseGeometry(), nullptr);
        EXPECT_EQ(shape->GetBlendShapeChannel()->DeformPercent.Get(), holder == eNeither ? 0.0 : 42.0);
        EXPECT_FALSE(shape->GetBaseGeometry()->FindProperty("smile").IsValid());
        FbxNode* node = read.mScene->GetRootNode()->FindChild("head", true);
        ASSERT_NE(node, nullptr);
        // Checked for all three holders: the node must not keep the weight, and the geometry must
        // not have received it.
        EXPECT_FALSE(node->FindProperty("smile").IsValid());
    }
}

// Here the mesh record names its bones itself, in "Link" fields, and no deformer records or links
// to them exist. One skin must come out, with a cluster per field in the order of the fields.
TEST(DeformerRecords, OldLinkFieldsOfAMeshBecomeClustersOfItsSkin) {
    const std::vector<double> link = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1};
    auto mesh = [&](FbxFieldContainer& c) {
        PutDoubles(c, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
        // The last corner of a polygon is stored as -(index + 1), so -4 closes the quad with point
        // 3.
        PutInts(c, "PolygonVertexIndex", {0, 1, 2, -4});
        for (const char* bone : {"Model::upper", "Model::lower"}) {
            c.StartField("Link");
            c.PutString(bone);
            c.StartBlock();
            c.WriteStringField("Mode", "Additive");
            c.StartField("Indexes");
            // Put as single values rather than as one array, so that the reader has to accept this
            // form for indexes and weights too.
            for (int i : {1, 2}) c.PutInt(i);
            c.FinishField();
            c.StartField("Weights");
            for (double w : {0.5, 0.25}) c.PutDouble(w);
            c.FinishField();
            PutDoubles(c, "TransformLink", link);
            // Names its model by text, just as the link does, and holds the matrix in a block of
            // its own.
            c.StartField("AssociateModel");
            c.PutString("Model::quad");
            c.StartBlock();
            PutDoubles(c, "Transform", link);
            c.FinishBlock();
            c.FinishField();
            c.FinishBlock();
            c.FinishField();
        }
    };
    for (const bool binary : {true, false}) {
        Fixture read({{"Model", 10, "quad", "Mesh", nullptr},
                      {"Model", 12, "upper", "LimbNode", nullptr},
                      {"Model", 13, "lower", "LimbNode", nullptr},
                      {"Geometry", 11, "quadMesh", "Mesh", mesh}},
                     {{10, 0}, {11, 10}, {12, 0}, {13, 12}}, binary);
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const auto skins = SceneObjects<FbxSkin>(read.mScene);
        ASSERT_EQ(skins.size(), 1u);
        ASSERT_NE(skins[0]->GetDstObject<FbxMesh>(0), nullptr);
        ASSERT_EQ(skins[0]->GetClusterCount(), 2);
        int k = 0;
        for (const char* bone : {"upper", "lower"}) {
            FbxCluster* cluster = skins[0]->GetCluster(k++);
            SCOPED_TRACE(bone);
            ASSERT_NE(cluster->GetLink(), nullptr);
            // The bone is found by name, and the "Model::" in the field must not get in the way of
            // the match.
            EXPECT_STREQ(cluster->GetLink()->GetName(), bone);
            ASSERT_NE(cluster->GetAssociateModel(), nullptr);
            EXPECT_STREQ(cluster->GetAssociateModel()->GetName(), "quad");
            EXPECT_EQ(cluster->GetLinkMode(), FbxCluster::eAdditive);
            ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
            EXPECT_EQ(cluster->GetControlPointIndexArray()[1], 2);
            EXPECT_EQ(cluster->GetControlPointWeightArray()[1], 0.25);
            FbxAMatrix m;
            ExpectMatrix(cluster->GetTransformLinkMatrix(m), ToMatrix(link), "link");
            // The same matrix serves as link and as associate transform, so the expected product
            // moves by (0, 2, 0) twice, which makes (0, 4, 0).
            ExpectMatrix(cluster->GetTransformAssociateModelMatrix(m), Product(ToMatrix(link), ToMatrix(link)),
                         "associate");
        }
    }
}

// The mesh has three points, so 0 to 2 are valid. Entries outside that range are left out while
// the rest of the deformer is kept, and the import succeeds with eIndexOutOfRange as its status.
TEST(DeformerRecords, IndexesOutsideTheirGeometryAreRefused) {
    auto mesh = [](FbxFieldContainer& c) {
        PutDoubles(c, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0});
        PutInts(c, "PolygonVertexIndex", {0, 1, -3});
    };
    Fixture read({{"Model", 10, "tri", "Mesh", nullptr},
                  {"Geometry", 11, "triMesh", "Mesh", mesh},
                  {"Deformer", 20, "skin", "Skin", nullptr},
                  {"Deformer", 21, "cluster", "Cluster",
                   [](FbxFieldContainer& c) {
                       // The indexes 7 and -2 fall away, which leaves 0 and 2.
                       PutInts(c, "Indexes", {0, 7, -2, 2});
                       PutDoubles(c, "Weights", {1, 0.5, 0.5, 0.25});
                   }},
                  {"Deformer", 30, "blend", "BlendShape", nullptr},
                  {"Deformer", 31, "lift", "BlendShapeChannel", nullptr},
                  {"Geometry", 32, "lift", "Shape",
                   [](FbxFieldContainer& c) {
                       // Only point 1 is valid; 3 lies just past the end and -1 below the start.
                       // All offsets are one unit along z, so an offset that landed on a wrong
                       // point would show.
                       PutInts(c, "Indexes", {1, 3, -1});
                       PutDoubles(c, "Vertices", {0, 0, 1, 0, 0, 1, 0, 0, 1});
                   }}},
                 {{10, 0}, {11, 10}, {20, 11}, {21, 20}, {30, 11}, {31, 30}, {32, 31}});
    ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
    EXPECT_EQ(read.mResult.mStatus.GetCode(), FbxStatus::eIndexOutOfRange);
    FbxCluster* cluster = read.First<FbxCluster>();
    ASSERT_NE(cluster, nullptr);
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(cluster->GetControlPointIndexArray()[1], 2);
    // The weight must go together with its index: point 2 keeps its 0.25 and doesn't slide onto
    // the 0.5 of a removed entry.
    EXPECT_EQ(cluster->GetControlPointWeightArray()[1], 0.25);
    FbxShape* shape = read.First<FbxShape>();
    ASSERT_NE(shape, nullptr);
    // The shape covers the whole base, not just the one valid index. Its base is flat at z = 0, so
    // the moved point reads 1 and the others 0.
    ASSERT_EQ(shape->GetControlPointsCount(), 3);
    EXPECT_EQ(shape->GetControlPointAt(1)[2], 1.0);
    EXPECT_EQ(shape->GetControlPointAt(0)[2], 0.0);
    EXPECT_EQ(shape->GetControlPointAt(2)[2], 0.0);
}

// When the stated absolute path leads nowhere, the relative one is tried from the folder of the
// FBX file. If that finds nothing either, the absolute name stays as stated.
TEST(DeformerRecords, ACacheMovedBesideTheFileIsFoundThere) {
    // The fixture file lands in the test folder; its cache beside it.
    const std::filesystem::path folder = readertest::TempDir() / "caches";
    std::filesystem::create_directories(folder);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the import looks for it.
    std::ofstream(folder / "wobble.xml") << "<cache/>";
    for (const char* relative : {"caches\\wobble.xml", "caches/missing.xml"}) {
        SCOPED_TRACE(relative);
        Fixture read({{"Cache", 50, "wobble", "",
                       [&](FbxFieldContainer& c) {
                           c.WriteIntField("Version", 100);
                           StartBlockField(c, "Properties70");
                           StartP(c, "CacheFileName", "KString", "", "");
                           c.PutString(relative);
                           c.FinishField();
                           StartP(c, "CacheAbsoluteFileName", "KString", "", "");
                           // Meant not to exist, so the absolute name can't be what finds the
                           // cache. In the second case it must come back unchanged.
                           c.PutString("/nowhere/caches/wobble.xml");
                           c.FinishField();
                           EndBlockField(c);
                       }}},
                     {});
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        FbxCache* cache = read.First<FbxCache>();
        ASSERT_NE(cache, nullptr);
        FbxString relativeName, absoluteName;
        cache->GetCacheFileName(relativeName, absoluteName);
        // The relative name is kept as stated whether or not the cache is found, backslash
        // included; only the absolute name may change.
        EXPECT_STREQ(relativeName.Buffer(), relative);
        const bool found = std::string(relative).find("missing") == std::string::npos;
        // Compares the files rather than the spelling of the paths, since the resolved name may
        // use other separators or another form of the same folder.
        if (found)
            EXPECT_TRUE(std::filesystem::equivalent(absoluteName.Buffer(), folder / "wobble.xml"))
                << absoluteName.Buffer();
        else
            EXPECT_STREQ(absoluteName.Buffer(), "/nowhere/caches/wobble.xml");
    }
}

// The same records are written as 7100 and as 7200. Below 7200 the alphas 0.5 and 1.0 of the
// connected textures win; from 7200 on, the layered texture's own 0.25 does.
TEST(DeformerRecords, LayeredTexturesOfFilesBefore72TakeTheirTexturesAlphas) {
    auto texture = [](double pAlpha) {
        // Captures the alpha by value, because the parameter is gone by the time the fixture runs
        // the returned body.
        return [pAlpha](FbxFieldContainer& c) {
            StartBlockField(c, "Properties70");
            StartP(c, "Texture alpha", "Number", "", "A");
            c.PutDouble(pAlpha);
            c.FinishField();
            EndBlockField(c);
        };
    };
    // One blend mode and one alpha per layer. Both alphas are 0.25, a value neither texture has,
    // so the result shows which source was used.
    auto layered = [](FbxFieldContainer& c) {
        c.StartField("BlendModes");
        c.PutInt(0);
        c.PutInt(0);
        c.FinishField();
        c.StartField("Alphas");
        c.PutDouble(0.25);
        c.PutDouble(0.25);
        c.FinishField();
    };
    for (const int version : {7100, 7200}) {
        SCOPED_TRACE(version);
        Fixture read({{"Texture", 60, "first", "", texture(0.5)},
                      {"Texture", 61, "second", "", texture(1.0)},
                      {"LayeredTexture", 62, "stack", "", layered}},
                     {{60, 62}, {61, 62}}, true, version);
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        FbxLayeredTexture* stack = read.First<FbxLayeredTexture>();
        ASSERT_NE(stack, nullptr);
        // The textures become entries in the order of their links: "first" is entry 0 and "second"
        // is entry 1.
        ASSERT_EQ(stack->GetEntryCount(), 2);
        double first = 0, second = 0;
        ASSERT_TRUE(stack->GetTextureAlpha(0, first));
        ASSERT_TRUE(stack->GetTextureAlpha(1, second));
        EXPECT_EQ(first, version < 7200 ? 0.5 : 0.25);
        EXPECT_EQ(second, version < 7200 ? 1.0 : 0.25);
    }
}

}  // namespace

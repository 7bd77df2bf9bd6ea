// Deformers, shapes, constraints and caches on read: the corpus files that
// carry them read with what their own records state (read here through the
// container alone), and hand-made records with inconsistent counts or
// indexes come back with a status, never a crash.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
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

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using readertest::StartP;
using Matrix = std::array<double, 16>;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One deformer, shape or constraint record as the file states it.
struct StatedRecord {
    std::string mType, mName, mSubClass;
    std::vector<int> mIndexes;
    std::vector<double> mWeights, mVertices, mNormals, mFullWeights;
    bool mHasTransform = false, mHasLink = false;
    Matrix mTransform = kIdentity, mLink = kIdentity;
    std::string mMode;
};

std::string StripPrefix(const std::string& pName) {
    const size_t at = pName.find("::");
    return at == std::string::npos ? pName : pName.substr(at + 2);
}

std::vector<double> TakeDoubles(FbxFieldContainer& c) {
    int count = 0;
    const double* values = c.TakeDoubleArray(&count);
    return values ? std::vector<double>(values, values + count) : std::vector<double>();
}

Matrix ToMatrix(const std::vector<double>& pValues) {
    Matrix m{};
    for (size_t i = 0; i < pValues.size() && i < 16; ++i) m[i] = pValues[i];
    return m;
}

void ReadRecordBody(FbxFieldContainer& c, StatedRecord& r) {
    if (c.FindField("Indexes")) {
        int count = 0;
        const int* values = c.TakeIntArray(&count);
        if (values) r.mIndexes.assign(values, values + count);
        c.CloseField();
    }
    for (auto [name, target] : {std::pair{"Weights", &r.mWeights}, std::pair{"Vertices", &r.mVertices},
                                std::pair{"Normals", &r.mNormals}, std::pair{"FullWeights", &r.mFullWeights}}) {
        if (!c.FindField(name)) continue;
        *target = TakeDoubles(c);
        c.CloseField();
    }
    if ((r.mHasTransform = c.FindField("Transform"))) {
        r.mTransform = ToMatrix(TakeDoubles(c));
        c.CloseField();
    }
    if ((r.mHasLink = c.FindField("TransformLink"))) {
        r.mLink = ToMatrix(TakeDoubles(c));
        c.CloseField();
    }
    if (c.FindField("Mode")) {
        r.mMode = c.TakeString();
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
            for (const char* type : {"Deformer", "Geometry", "Constraint"}) {
                while (c.FindField(type)) {
                    StatedRecord r;
                    r.mType = type;
                    c.TakeLong();
                    r.mName = StripPrefix(c.TakeString());
                    r.mSubClass = c.TakeString();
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
    Matrix m{};
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            for (int k = 0; k < 4; ++k) m[r * 4 + col] += b[r * 4 + k] * a[k * 4 + col];
    return m;
}

void ExpectMatrix(const FbxAMatrix& pActual, const Matrix& pExpected, const std::string& pWhat) {
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(pActual.Get(r, col), pExpected[r * 4 + col], 1e-9 * (1 + std::fabs(pExpected[r * 4 + col])))
                << pWhat << " [" << r << "][" << col << "]";
}

template <class T>
std::vector<T*> SceneObjects(FbxScene* pScene) {
    std::vector<T*> objects;
    for (int i = 0; i < pScene->GetSrcObjectCount<T>(); ++i) objects.push_back(pScene->GetSrcObject<T>(i));
    return objects;
}

struct Imported {
    readertest::KitSession mSession;
    FbxScene* mScene = nullptr;
    readertest::KitSession::Result mResult;
    explicit Imported(const std::filesystem::path& pPath) {
        mScene = FbxScene::Create(mSession.Manager(), "");
        mResult = mSession.Import(pPath, mScene);
    }
};

std::filesystem::path Corpus(const char* pName) { return std::filesystem::path(VANTREL_CORPUS_DIR) / pName; }

// ------------------------------------------------------------- corpus

TEST(DeformerRecords, CorpusClustersCarryTheirIndexesWeightsAndMatrices) {
    for (const char* file : {"a_advanced_skinned_pivot_7700_binary.fbx", "d_half_skinned_7400_binary.fbx",
                             "a_game_sausage_7500_binary_deform.fbx"}) {
        SCOPED_TRACE(file);
        const auto records = ReadStatedRecords(Corpus(file));
        const auto stated = OfKind(records, "Deformer", "Cluster");
        ASSERT_FALSE(stated.empty());
        Imported read(Corpus(file));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const auto clusters = SceneObjects<FbxCluster>(read.mScene);
        ASSERT_EQ(clusters.size(), stated.size());
        EXPECT_EQ(SceneObjects<FbxSkin>(read.mScene).size(), OfKind(records, "Deformer", "Skin").size());
        for (size_t i = 0; i < stated.size(); ++i) {
            const StatedRecord& r = *stated[i];
            FbxCluster* cluster = clusters[i];
            SCOPED_TRACE(r.mName);
            EXPECT_EQ(StripPrefix(cluster->GetName()), r.mName);
            ASSERT_EQ(cluster->GetControlPointIndicesCount(), static_cast<int>(r.mIndexes.size()));
            for (size_t k = 0; k < r.mIndexes.size(); ++k) {
                EXPECT_EQ(cluster->GetControlPointIndexArray()[static_cast<int>(k)], r.mIndexes[k]);
                EXPECT_EQ(cluster->GetControlPointWeightArray()[static_cast<int>(k)], r.mWeights[k]);
            }
            FbxAMatrix transform, link;
            ExpectMatrix(cluster->GetTransformLinkMatrix(link), r.mLink, "link");
            ExpectMatrix(cluster->GetTransformMatrix(transform), Product(r.mLink, r.mTransform), "transform");
            // A skinned cluster hangs on its skin and drives from a node.
            EXPECT_NE(cluster->GetDstObject<FbxSkin>(0), nullptr);
            EXPECT_NE(cluster->GetLink(), nullptr);
        }
    }
}

TEST(DeformerRecords, CorpusBlendShapesCarryChannelsWeightsAndShapes) {
    for (const char* file : {"a_blend_shape_cube_7700_ascii.fbx",
                             "a_blend_inbetween_7500_binary.fbx", "d_static_blend_shape_7400_binary.fbx",
                             "s_blend_shape_order_7500_ascii.fbx", "d_shape_weight_anim_7400_binary.fbx"}) {
        SCOPED_TRACE(file);
        const auto records = ReadStatedRecords(Corpus(file));
        const auto statedChannels = OfKind(records, "Deformer", "BlendShapeChannel");
        const auto statedShapes = OfKind(records, "Geometry", "Shape");
        ASSERT_FALSE(statedShapes.empty());
        Imported read(Corpus(file));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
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
            ASSERT_EQ(shape->GetControlPointIndicesCount(), static_cast<int>(r.mIndexes.size()));
            for (size_t k = 0; k < r.mIndexes.size(); ++k)
                EXPECT_EQ(shape->GetControlPointIndexArray()[static_cast<int>(k)], r.mIndexes[k]);
            const FbxGeometry* base = shape->GetBaseGeometry();
            if (base->GetControlPointsCount() == 0) continue;  // base points not read: shape stays as stated
            // A complete copy of the base with the stated offsets applied.
            ASSERT_EQ(shape->GetControlPointsCount(), base->GetControlPointsCount());
            std::map<int, size_t> moved;
            for (size_t k = 0; k < r.mIndexes.size(); ++k) moved[r.mIndexes[k]] = k;
            for (int p = 0; p < base->GetControlPointsCount(); ++p) {
                const FbxVector4 expectedBase = base->GetControlPointAt(p);
                const auto at = moved.find(p);
                for (int axis = 0; axis < 3; ++axis) {
                    double expected = expectedBase[axis];
                    if (at != moved.end()) {
                        const double offset = r.mVertices[at->second * 3 + static_cast<size_t>(axis)];
                        expected += std::fabs(offset) <= 1e-6 ? 0.0 : offset;
                    }
                    EXPECT_NEAR(shape->GetControlPointAt(p)[axis], expected, 1e-9) << "point " << p;
                }
            }
        }
    }
}

TEST(DeformerRecords, CorpusConstraintsAndCachesReadWithTheirKinds) {
    {
        const auto records = ReadStatedRecords(Corpus("a_constraint_zoo_7500_binary.fbx"));
        Imported read(Corpus("a_constraint_zoo_7500_binary.fbx"));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const auto constraints = SceneObjects<FbxConstraint>(read.mScene);
        std::vector<const StatedRecord*> stated;
        for (const StatedRecord& r : records)
            if (r.mType == "Constraint" && r.mSubClass != "Character") stated.push_back(&r);
        ASSERT_FALSE(stated.empty());
        ASSERT_EQ(constraints.size(), stated.size());
        for (size_t i = 0; i < stated.size(); ++i) {
            SCOPED_TRACE(stated[i]->mName);
            EXPECT_EQ(StripPrefix(constraints[i]->GetName()), stated[i]->mName);
            const char* subClass = constraints[i]->GetClassId().GetFbxFileSubTypeName();
            EXPECT_STREQ(subClass ? subClass : "", stated[i]->mSubClass.c_str());
            EXPECT_NE(constraints[i]->GetConstrainedObject(), nullptr);
            EXPECT_GT(constraints[i]->GetConstraintSourceCount(), 0);
        }
    }
    {
        Imported read(Corpus("a_cache_sine_7500_ascii.fbx"));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const auto deformers = SceneObjects<FbxVertexCacheDeformer>(read.mScene);
        const auto caches = SceneObjects<FbxCache>(read.mScene);
        ASSERT_EQ(deformers.size(), 4u);
        ASSERT_EQ(caches.size(), 2u);
        EXPECT_STREQ(deformers[0]->Channel.Get().Buffer(), "pCubeShape2");
        EXPECT_STREQ(deformers[3]->Channel.Get().Buffer(), "pCubeShape1_normals");
        for (FbxVertexCacheDeformer* deformer : deformers) EXPECT_NE(deformer->GetCache(), nullptr);
        FbxString relative, absolute;
        caches[0]->GetCacheFileName(relative, absolute);
        EXPECT_STREQ(relative.Buffer(), "maya_cache_sine_7500_ascii_fpc\\pCubeShape2.xml");
        EXPECT_EQ(caches[0]->GetCacheFileFormat(), FbxCache::eMayaCache);
    }
}

}  // namespace

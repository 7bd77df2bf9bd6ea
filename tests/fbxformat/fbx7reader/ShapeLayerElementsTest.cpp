// The reduced form of a target shape's layer elements: expanded against
// the base mesh after a read, reduced against it before a write, and the
// two undoing each other.
#include <gtest/gtest.h>

#include <vector>

#include "fbxformat/fbx7/FbxShapeLayerElements.h"
#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"

namespace {

using Vectors = std::vector<FbxVector4>;

// Owns the manager for one test. Destroying the manager also destroys the meshes, shapes and
// elements made through it, so the raw pointers handed out here must not outlive the session.
struct Session {
    FbxManager* mManager = FbxManager::Create();
    ~Session() { mManager->Destroy(); }
    FbxMesh* Base() { return FbxMesh::Create(mManager, "base"); }
    // The two properties are set as opposites. A relative shape stores differences from the base,
    // an absolute one stores the values themselves, and the cases below run both.
    FbxShape* Shape(bool pAbsolute) {
        FbxShape* shape = FbxShape::Create(mManager, "shape");
        shape->LegacyStyle.Set(!pAbsolute);
        shape->AbsoluteMode.Set(pAbsolute);
        return shape;
    }
};

// An element of kind E on the container's first layer.
template <class E>
E* Put(FbxLayerContainer* pOwner, const std::vector<typename E::ValueType>& pValues, const std::vector<int>& pIndexes,
       FbxLayerElement::EMappingMode pMapping = FbxLayerElement::eByControlPoint,
       FbxLayerElement::EReferenceMode pReference = FbxLayerElement::eDirect) {
    // The layer is made only when there is none, so several calls for one owner put their elements
    // side by side on layer 0.
    if (pOwner->GetLayerCount() == 0) pOwner->CreateLayer();
    E* element = E::Create(pOwner, "");
    element->SetMappingMode(pMapping);
    // Giving indexes is enough to select index-to-direct mode. A reference mode other than direct
    // passed by the caller then wins, even when the index list is empty.
    element->SetReferenceMode(pIndexes.empty() ? pReference : FbxLayerElement::eIndexToDirect);
    if (pReference != FbxLayerElement::eDirect) element->SetReferenceMode(pReference);
    for (const auto& value : pValues) element->GetDirectArray().Add(value);
    for (int index : pIndexes) element->GetIndexArray().Add(index);
    FbxLayer* layer = pOwner->GetLayer(0);
    // The setter is picked at compile time from the element type. A further element kind needs its
    // own line here, otherwise its element is created but never placed on the layer.
    if constexpr (std::is_same_v<E, FbxLayerElementNormal>) layer->SetNormals(element);
    if constexpr (std::is_same_v<E, FbxLayerElementVertexColor>) layer->SetVertexColors(element);
    if constexpr (std::is_same_v<E, FbxLayerElementUV>) layer->SetUVs(element);
    return element;
}

// Copies the array out so that a test can compare it with a plain vector in one expectation.
template <class T>
std::vector<T> All(const FbxLayerElementArrayTemplate<T>& pArray) {
    std::vector<T> values;
    for (int i = 0; i < pArray.GetCount(); ++i) values.push_back(pArray.GetAt(i));
    return values;
}

// Three different unit axes, so an entry taken from the wrong place shows up as a different
// vector.
const Vectors kBaseNormals = {{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}};

// Index -1 keeps the base's normal and index 0 takes the only stored value. For the middle entry
// the relative shape adds, (0, 1, 0) + (0, 0, -1) = (0, 1, -1), while the absolute one replaces it
// with (0, 0, -1).
TEST(ShapeLayerElements, NormalsExpandRelativeOrAbsolute) {
    struct Case {
        bool mAbsolute;
        FbxVector4 mMiddle;
    };
    for (const Case& at : {Case{false, {0, 1, -1, 0}}, Case{true, {0, 0, -1, 0}}}) {
        Session s;
        FbxMesh* base = s.Base();
        Put<FbxLayerElementNormal>(base, kBaseNormals, {});
        FbxShape* shape = s.Shape(at.mAbsolute);
        auto* element = Put<FbxLayerElementNormal>(shape, {{0, 0, -1, 0}}, {-1, 0, -1},
                                                   FbxLayerElement::eByPolygon);
        // The result counts the indexes that miss the stored values, and here there are none.
        EXPECT_EQ(FbxShapeLayerElements::Expand(FbxLayerElement::eNormal, *base, *shape), 0);
        // The shape's element started out mapped by polygon. Expansion gives it the base's mapping
        // and, as the base is direct, direct mode with no indexes left.
        EXPECT_EQ(element->GetMappingMode(), FbxLayerElement::eByControlPoint);
        EXPECT_EQ(element->GetReferenceMode(), FbxLayerElement::eDirect);
        EXPECT_EQ(All(element->GetDirectArray()), (Vectors{kBaseNormals[0], at.mMiddle, kBaseNormals[2]}));
        EXPECT_EQ(element->GetIndexArray().GetCount(), 0);
    }
}

TEST(ShapeLayerElements, ExpansionKeepsOrRefusesWhatDoesNotFit) {
    Session s;
    FbxMesh* base = s.Base();
    // An indexed base: one entry per base index, indexes 0 to n - 1.
    Put<FbxLayerElementNormal>(base, kBaseNormals, {2, 2, 0, 1}, FbxLayerElement::eByPolygonVertex);
    FbxShape* shape = s.Shape(false);
    // The base's indexes 2, 2, 0, 1 make four entries, so the shape needs four indexes as well.
    // Entry 1 becomes (1, 0, 0) + (1, 0, 0) = (2, 0, 0), and the two entries marked -1 keep what
    // the base has there.
    auto* normals = Put<FbxLayerElementNormal>(shape, {{1, 0, 0, 0}}, {-1, 0, 7, -1});
    EXPECT_EQ(FbxShapeLayerElements::Expand(FbxLayerElement::eNormal, *base, *shape), 1);
    EXPECT_EQ(normals->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
    // The expanded values stand one per base entry, no longer shared, so the indexes simply count
    // up from 0.
    EXPECT_EQ(All(normals->GetIndexArray()), (std::vector<int>{0, 1, 2, 3}));
    // Index 7 misses the values: that entry keeps the base's value.
    EXPECT_EQ(All(normals->GetDirectArray()),
              (Vectors{kBaseNormals[2], {2, 0, 0, 0}, kBaseNormals[0], kBaseNormals[1]}));

    // Counts that disagree leave the element as read.
    FbxShape* other = s.Shape(false);
    // Two indexes stand against the four entries of the base, so they cannot be paired up.
    auto* short_ = Put<FbxLayerElementNormal>(other, {{1, 0, 0, 0}}, {0, -1});
    // Zero also comes back when the element is left alone, so this result does not tell whether an
    // expansion took place. The index and value arrays do.
    EXPECT_EQ(FbxShapeLayerElements::Expand(FbxLayerElement::eNormal, *base, *other), 0);
    EXPECT_EQ(All(short_->GetIndexArray()), (std::vector<int>{0, -1}));
    EXPECT_EQ(short_->GetDirectArray().GetCount(), 1);
}

// For colours, -1 keeps all four channels of the base, alpha included, and a stored value is
// added: (0, 1, 0, 0.5) + (0, 0, 0.5, 0) keeps alpha 0.5. For UVs, (0.5, 0.25) + (0.25, -0.5) =
// (0.75, -0.25). These fractions are exact in binary, so plain equality holds.
TEST(ShapeLayerElements, UnchangedColoursAreTheBaseColoursAndUVsAddTwoComponents) {
    Session s;
    FbxMesh* base = s.Base();
    Put<FbxLayerElementVertexColor>(base, {{1, 0, 0, 1}, {0, 1, 0, 0.5}}, {});
    Put<FbxLayerElementUV>(base, {{0.5, 0.25}, {1, 1}}, {});
    FbxShape* shape = s.Shape(false);
    auto* colors = Put<FbxLayerElementVertexColor>(shape, {{0, 0, 0.5, 0}}, {-1, 0});
    auto* uvs = Put<FbxLayerElementUV>(shape, {{0.25, -0.5}}, {0, -1});
    FbxShapeLayerElements::Expand(FbxLayerElement::eVertexColor, *base, *shape);
    FbxShapeLayerElements::Expand(FbxLayerElement::eUV, *base, *shape);
    const auto colorValues = All(colors->GetDirectArray());
    ASSERT_EQ(colorValues.size(), 2u);
    EXPECT_EQ(colorValues[0].mRed, 1.0);
    EXPECT_EQ(colorValues[0].mAlpha, 1.0);
    EXPECT_EQ(colorValues[1].mBlue, 0.5);
    EXPECT_EQ(colorValues[1].mAlpha, 0.5);
    EXPECT_EQ(All(uvs->GetDirectArray()), (std::vector<FbxVector2>{{0.75, -0.25}, {1, 1}}));
}

// Reduction gives each entry -1 where it equals the base, otherwise the position of its value in a
// new direct array. The table covers normals. The block after the loop covers a mapping that is
// refused and the comparison of colours and UVs.
TEST(ShapeLayerElements, ReductionLeavesOutOnlyWhatEqualsTheBase) {
    struct Case {
        const char* mWhat;
        Vectors mShape;
        bool mAbsolute;
        std::vector<int> mIndexes;
        Vectors mValues;
    };
    // The second case is off by 5e-7 and still counts as equal. In the last two the first normal
    // turns from (0, 0, 1) to (0, 1, 0): a relative shape stores the difference (0, 1, -1), an
    // absolute one stores (0, 1, 0) itself.
    const Case cases[] = {
        {"all equal", kBaseNormals, false, {-1, -1, -1}, {}},
        {"within tolerance", {{0, 0, 1.0000005, 0}, kBaseNormals[1], kBaseNormals[2]}, false, {-1, -1, -1}, {}},
        {"relative", {{0, 1, 0, 0}, kBaseNormals[1], kBaseNormals[2]}, false, {0, -1, -1}, {{0, 1, -1, 0}}},
        {"absolute", {{0, 1, 0, 0}, kBaseNormals[1], kBaseNormals[2]}, true, {0, -1, -1}, {{0, 1, 0, 0}}},
    };
    for (const Case& at : cases) {
        SCOPED_TRACE(at.mWhat);
        Session s;
        FbxMesh* base = s.Base();
        Put<FbxLayerElementNormal>(base, kBaseNormals, {});
        FbxShape* shape = s.Shape(at.mAbsolute);
        auto* normals = Put<FbxLayerElementNormal>(shape, at.mShape, {});
        // A shape equal to the base is still reduced with success, ending with nothing but -1
        // indexes and no values.
        EXPECT_TRUE(FbxShapeLayerElements::Reduce(FbxLayerElement::eNormal, *base, *shape));
        EXPECT_EQ(normals->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
        EXPECT_EQ(All(normals->GetIndexArray()), at.mIndexes);
        EXPECT_EQ(All(normals->GetDirectArray()), at.mValues);
    }
    Session s;
    FbxMesh* base = s.Base();
    Put<FbxLayerElementNormal>(base, kBaseNormals, {}, FbxLayerElement::eByPolygon);
    Put<FbxLayerElementVertexColor>(base, {{1, 0, 0, 1}}, {});
    // This differs from the shape's UV by only 1e-8, far less than the 5e-7 accepted for normals
    // above. UVs are therefore held to a stricter comparison than normals.
    Put<FbxLayerElementUV>(base, {{0.5, 0.25000001}}, {});
    FbxShape* shape = s.Shape(false);
    Put<FbxLayerElementNormal>(shape, kBaseNormals, {}, FbxLayerElement::eByPolygon);
    auto* colors = Put<FbxLayerElementVertexColor>(shape, {{0, 0, 0, 0}}, {});
    auto* uvs = Put<FbxLayerElementUV>(shape, {{0.5, 0.25}}, {});
    // Normals by polygon cannot take the form.
    EXPECT_FALSE(FbxShapeLayerElements::Reduce(FbxLayerElement::eNormal, *base, *shape));
    // Transparent black over red is a change, and so is the smallest UV step.
    EXPECT_TRUE(FbxShapeLayerElements::Reduce(FbxLayerElement::eVertexColor, *base, *shape));
    EXPECT_TRUE(FbxShapeLayerElements::Reduce(FbxLayerElement::eUV, *base, *shape));
    // Index 0 means the entry was kept as a change, where -1 would have meant equal to the base.
    EXPECT_EQ(All(colors->GetIndexArray()), (std::vector<int>{0}));
    EXPECT_EQ(All(uvs->GetIndexArray()), (std::vector<int>{0}));
}

// Runs relative and absolute shapes against a direct and an indexed base, since both choices
// change how values are stored and looked up.
TEST(ShapeLayerElements, ReducedThenExpandedIsTheShapeAgain) {
    for (const bool absolute : {false, true}) {
        for (const bool indexedBase : {false, true}) {
            SCOPED_TRACE(std::to_string(absolute) + std::to_string(indexedBase));
            Session s;
            FbxMesh* base = s.Base();
            // The indexes 1, 0, 2, 2 make four base entries out of three values, which is why n
            // below is 4 for the indexed base and 3 for the direct one.
            const std::vector<int> baseIndexes = indexedBase ? std::vector<int>{1, 0, 2, 2} : std::vector<int>{};
            Put<FbxLayerElementNormal>(base, kBaseNormals, baseIndexes, FbxLayerElement::eByPolygonVertex);
            Put<FbxLayerElementVertexColor>(base, {{1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}}, baseIndexes,
                                            FbxLayerElement::eByPolygonVertex);
            FbxShape* shape = s.Shape(absolute);
            // With the indexed base only the third of these normals differs, so changed and
            // unchanged entries mix. With the direct base the three in use all differ.
            const Vectors shapeNormals = {{0, 1, 0, 0}, {0, 0, 1, 0}, {0.6, 0.8, 0, 0}, {1, 0, 0, 0}};
            const std::vector<FbxColor> shapeColors = {{1, 0, 0, 1}, {0, 0, 0, 0}, {0.5, 1, 1, 1}, {1, 1, 1, 1}};
            const size_t n = indexedBase ? 4 : 3;
            auto* normals = Put<FbxLayerElementNormal>(shape, Vectors(shapeNormals.begin(), shapeNormals.begin() + n),
                                                       {}, FbxLayerElement::eByPolygonVertex);
            auto* colors = Put<FbxLayerElementVertexColor>(
                shape, std::vector<FbxColor>(shapeColors.begin(), shapeColors.begin() + n), {},
                FbxLayerElement::eByPolygonVertex);
            // Each kind is reduced before the first one is expanded, so expansion starts from the
            // reduced form.
            for (const int kind : FbxShapeLayerElements::kKinds)
                EXPECT_TRUE(FbxShapeLayerElements::Reduce(kind, *base, *shape));
            for (const int kind : FbxShapeLayerElements::kKinds)
                EXPECT_EQ(FbxShapeLayerElements::Expand(kind, *base, *shape), 0);
            // Read back: one value per base entry, the shape's.
            for (size_t u = 0; u < n; ++u) {
                FbxVector4 normal;
                FbxColor color;
                // The value is asked for through the mapping rather than from the direct array,
                // because against an indexed base the expanded element is itself indexed.
                ASSERT_TRUE(normals->GetMappedValue(static_cast<int>(u), normal));
                ASSERT_TRUE(colors->GetMappedValue(static_cast<int>(u), color));
                // The relative form subtracts the base and adds it again, which may leave rounding
                // in the last digits, hence a tolerance instead of equality.
                for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(normal[axis], shapeNormals[u][axis], 1e-12);
                EXPECT_NEAR(color.mRed, shapeColors[u].mRed, 1e-12);
                EXPECT_NEAR(color.mAlpha, shapeColors[u].mAlpha, 1e-12);
            }
        }
    }
}

}  // namespace

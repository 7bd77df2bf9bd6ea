// "Shape" fields of FBX 6 geometry blocks read into a blend shape: names,
// complete target shapes with the offsets applied, refused indexes,
// surplus offsets, the shape option, and the weights kept under the
// shapes' names moving into the channels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "SharedInputs.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxNode.h"

namespace {

// One "Shape" field to write: an index for each moved control point and three offset values for
// each index. The lengths are not checked against each other, because a test writes surplus
// offsets on purpose.
struct ShapeField {
    std::string mName;
    std::vector<int> mIndexes;
    std::vector<double> mVertices;
};

// Writes the numbers as one field without a count in front. An empty vector still writes the
// field, with no values in it, as for the shape "Other.Blink".
void Values(FbxFieldContainer& c, const char* pName, const std::vector<double>& pValues) {
    c.StartField(pName);
    for (const double value : pValues) c.PutDouble(value);
    c.FinishField();
}

// A linear 3 x 2 patch "Geometry::Base" whose control point i is (i, 0, 0),
// with the shape fields, held by model "Model::Holder" whose property block
// has a number "Weighed" of 40.
std::filesystem::path WritePatchWithShapes(const std::vector<ShapeField>& pShapes) {
    const auto path = readertest::TempDir() / "shapes.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Model", "Geometry"});
        readertest::StartBlockField(c, "Objects");
        fixture6::Object(c, "Model", "Model::Holder", "Patch", [](FbxFieldContainer& b) {
            fixture6::Properties(b, [](FbxFieldContainer& p) {
                // A shape of the same name finds its weight here. The shapes of the other tests
                // have different names, so the number concerns only the test that names its shape
                // "Weighed".
                fixture6::StartProperty(p, "Weighed", "Number", "AU");
                p.PutDouble(40);
                p.FinishField();
            });
        });
        fixture6::Object(c, "Geometry", "Geometry::Base", "Patch", [&](FbxFieldContainer& b) {
            b.StartField("Dimensions");
            // Three by two gives the six control points written below, so the valid shape indexes
            // run from 0 to 5.
            b.PutInt(3), b.PutInt(2);
            b.FinishField();
            std::vector<double> points;
            // The x of a point equals its index, so a point that lands in the wrong place shows at
            // once in a comparison.
            for (int i = 0; i < 6; ++i) points.insert(points.end(), {double(i), 0, 0});
            Values(b, "Points", points);
            for (const ShapeField& shape : pShapes) {
                // The shape's name is a value of the field itself, and its indexes and offsets
                // follow in the block. Several shapes become several fields of the same name, in
                // the order given.
                b.StartField("Shape");
                b.PutString(shape.mName.c_str());
                b.StartBlock();
                b.StartField("Indexes");
                for (const int index : shape.mIndexes) b.PutInt(index);
                b.FinishField();
                Values(b, "Vertices", shape.mVertices);
                b.FinishBlock();
                b.FinishField();
            }
        });
        readertest::EndBlockField(c);
        // The second link hangs the patch under "Holder", which is how the weight test gets from
        // the geometry to the node with the property.
        fixture6::Connections(c, {{"OO", "Model::Holder", "Model::Scene"}, {"OO", "Geometry::Base", "Model::Holder"}});
    });
    return path;
}

// What one import gave. The pointers are to objects made under the session's manager, so the
// struct must not be used after its session is gone.
struct Imported {
    FbxScene* mScene = nullptr;
    FbxPatch* mBase = nullptr;
    FbxBlendShape* mBlendShape = nullptr;
    FbxStatus mStatus;
};

// Writes the patch, imports it into a new scene and looks up the objects the tests need. A session
// may call it repeatedly: the file is overwritten, but each result has its own scene.
Imported Import(readertest::KitSession& pSession, const std::vector<ShapeField>& pShapes) {
    Imported imported;
    imported.mScene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(WritePatchWithShapes(pShapes), imported.mScene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    // Kept because an import can succeed and still carry an error code, as it does when a shape is
    // refused.
    imported.mStatus = result.mStatus;
    // The model's own (empty) patch block makes a patch too; the shapes
    // belong to the geometry object "Base".
    for (int i = 0; i < imported.mScene->RootProperty.GetSrcObjectCount<FbxPatch>(); ++i)
        if (FbxPatch* patch = imported.mScene->RootProperty.GetSrcObject<FbxPatch>(i); std::string(patch->GetName()) == "Base")
            imported.mBase = patch;
    EXPECT_NE(imported.mBase, nullptr);
    // Exactly one blend shape is accepted. None or several leave the pointer null, so a test's
    // null check also catches shapes spread over more than one blend shape.
    if (imported.mBase && imported.mBase->GetDeformerCount(FbxDeformer::eBlendShape) == 1)
        imported.mBlendShape = static_cast<FbxBlendShape*>(imported.mBase->GetDeformer(0, FbxDeformer::eBlendShape));
    return imported;
}

// The points the base's control points become under offsets by index.
std::vector<FbxVector4> Expected(const std::vector<std::pair<int, FbxVector4>>& pMoves) {
    // Starts from the base points (i, 0, 0, 1) and adds the offsets on x, y and z only: index 2
    // with (0, 0, 1) turns (2, 0, 0, 1) into (2, 0, 1, 1). No moves give the base itself.
    std::vector<FbxVector4> points;
    for (int i = 0; i < 6; ++i) points.emplace_back(i, 0, 0, 1);
    for (const auto& [index, offset] : pMoves)
        for (int axis = 0; axis < 3; ++axis) points[size_t(index)][axis] += offset[axis];
    return points;
}

// Compares exactly, which holds because the tests use small whole numbers that doubles represent
// without rounding. The ASSERT on the count leaves only this helper, and it keeps the loop from
// running past the expected points.
void ExpectPoints(const FbxShape& pShape, const std::vector<FbxVector4>& pExpected) {
    ASSERT_EQ(pShape.GetControlPointsCount(), int(pExpected.size())) << pShape.GetName();
    for (int i = 0; i < pShape.GetControlPointsCount(); ++i)
        for (int axis = 0; axis < 4; ++axis)
            EXPECT_EQ(pShape.GetControlPointAt(i)[axis], pExpected[size_t(i)][axis]) << pShape.GetName() << " " << i;
}

// Three shapes with two different first name parts, one of them also prefixed, must end as three
// channels in file order under a single blend shape.
TEST(Fbx6ShapesRead, ShapesBecomeChannelsOfOneBlendShape) {
    readertest::KitSession session;
    const Imported read = Import(session, {{"Shape::Face.Smile", {2, 5}, {0, 0, 1, 0, 1, 0}},
                                           {"Face.Frown", {0}, {-1, -1, -1}},
                                           {"Other.Blink", {}, {}}});
    ASSERT_NE(read.mBlendShape, nullptr);
    // The blend shape is named after the part before the dot, "Face". "Other.Blink" neither
    // changes that name nor opens a second blend shape.
    EXPECT_STREQ(read.mBlendShape->GetName(), "Face");
    ASSERT_EQ(read.mBlendShape->GetBlendShapeChannelCount(), 3);
    // A channel takes the part after the dot, while its target shape keeps the full name without
    // the "Shape::" prefix.
    const char* channels[] = {"Smile", "Frown", "Blink"};
    const char* shapes[] = {"Face.Smile", "Face.Frown", "Other.Blink"};
    // A target shape holds the whole set of control points, not only the moved ones: "Blink" has
    // no index and is still expected to have the six points of the base.
    const std::vector<FbxVector4> points[] = {Expected({{2, {0, 0, 1}}, {5, {0, 1, 0}}}),
                                              Expected({{0, {-1, -1, -1}}}), Expected({})};
    for (int i = 0; i < 3; ++i) {
        FbxBlendShapeChannel* channel = read.mBlendShape->GetBlendShapeChannel(i);
        EXPECT_STREQ(channel->GetName(), channels[i]);
        ASSERT_EQ(channel->GetTargetShapeCount(), 1);
        EXPECT_EQ(channel->GetTargetShapeFullWeight(0), 100.0);
        FbxShape* shape = channel->GetTargetShape(0);
        EXPECT_STREQ(shape->GetName(), shapes[i]);
        ExpectPoints(*shape, points[i]);
    }
}

// Covers the two small ends of the input: a shape name that has no dot to split at, and a geometry
// block with no "Shape" field.
TEST(Fbx6ShapesRead, NamesWithoutDotsAndBlocksWithoutShapes) {
    readertest::KitSession session;
    const Imported single = Import(session, {{"Blink", {1}, {0, 2, 0}}});
    ASSERT_NE(single.mBlendShape, nullptr);
    EXPECT_STREQ(single.mBlendShape->GetName(), "");
    ASSERT_EQ(single.mBlendShape->GetBlendShapeChannelCount(), 1);
    // With no dot the whole shape name goes to the channel.
    EXPECT_STREQ(single.mBlendShape->GetBlendShapeChannel(0)->GetName(), "Blink");

    // The second import has a scene of its own, so the blend shape of the first does not count in
    // the checks for zero below.
    const Imported none = Import(session, {});
    EXPECT_EQ(none.mBase->GetDeformerCount(), 0);
    EXPECT_EQ(none.mScene->RootProperty.GetSrcObjectCount<FbxBlendShape>(), 0);
}

// One bad index drops its whole shape but not the shapes after it, and the import still succeeds
// with an error in its status.
TEST(Fbx6ShapesRead, IndexesOutsideTheBaseDropTheirShapeAndSurplusOffsetsAreIgnored) {
    readertest::KitSession session;
    // One below the range, one just past the last index 5, and one so large that three times its
    // value no longer fits a 32-bit int, which would defeat a check made after multiplying.
    for (const int bad : {-1, 6, 1 << 30}) {
        SCOPED_TRACE(bad);
        // "Bad" also has the valid index 1, so a reader that skipped only the bad entry would
        // leave a second channel. "Extra" has one index and three triples: (0, 0, 4) moves point 3
        // and the rest are ignored.
        const Imported read = Import(session, {{"Face.Bad", {1, bad}, {1, 1, 1, 1, 1, 1}},
                                               {"Face.Extra", {3}, {0, 0, 4, 9, 9, 9, 9, 9, 9}}});
        EXPECT_EQ(read.mStatus.GetCode(), FbxStatus::eInvalidParameter);
        EXPECT_STREQ(read.mStatus.GetErrorString(), "Invalid parameter while reading shape indices");
        ASSERT_NE(read.mBlendShape, nullptr);
        ASSERT_EQ(read.mBlendShape->GetBlendShapeChannelCount(), 1);
        FbxShape* kept = read.mBlendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
        EXPECT_STREQ(kept->GetName(), "Face.Extra");
        ExpectPoints(*kept, Expected({{3, {0, 0, 4}}}));
        // Counts shapes in the whole scene, so a refused shape may not linger as an object outside
        // the blend shape.
        EXPECT_EQ(read.mScene->RootProperty.GetSrcObjectCount<FbxShape>(), 1);
    }
}

// Uses a shape that would otherwise read well, so only the option can account for its absence; the
// base patch itself must still be there.
TEST(Fbx6ShapesRead, ShapeOptionOffReadsNoShapes) {
    readertest::KitSession session;
    // Must come before the import, which runs inside the helper on the next line.
    session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Shape", false);
    const Imported read = Import(session, {{"Face.Smile", {2}, {0, 0, 1}}});
    EXPECT_EQ(read.mBase->GetDeformerCount(), 0);
    EXPECT_EQ(read.mScene->RootProperty.GetSrcObjectCount<FbxShape>(), 0);
}

// The model's property "Weighed" and the shape share a name, so the property's 40 becomes the
// channel's percentage and the property leaves the node.
TEST(Fbx6ShapesRead, WeightKeptUnderTheShapeNameMovesIntoTheChannel) {
    readertest::KitSession session;
    const Imported read = Import(session, {{"Weighed", {2}, {0, 0, 1}}});
    ASSERT_NE(read.mBlendShape, nullptr);
    FbxBlendShapeChannel* channel = read.mBlendShape->GetBlendShapeChannel(0);
    EXPECT_EQ(channel->DeformPercent.Get(), 40.0);
    FbxNode* holder = read.mBase->GetNode(0);
    ASSERT_NE(holder, nullptr);
    // The weight is moved, not copied: a property left behind would hold the same value in two
    // places.
    EXPECT_FALSE(holder->FindProperty("Weighed").IsValid());
}

}  // namespace

namespace {

// Two triangles (0, 1, 2) and (2, 1, 3) with normals on layer 0 under a
// mapping and reference, and a shape moving point 1 (normal offset
// (0, 0.5, 0)) and point 3 (normal offset (1, 0, 0)).
FbxShape* ReadMeshShape(readertest::KitSession& pSession, const char* pMapping, const char* pReference,
                        const std::vector<double>& pNormals, const std::vector<int>& pIndexes) {
    // The file has no model and no connections. The mesh stands alone, so it is looked up among
    // the scene's objects below and not through a node.
    const auto path = readertest::TempDir() / "mesh_shape.fbx";
    readertest::WriteFbx(path, fixture6::kBinary, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Geometry"});
        readertest::StartBlockField(c, "Objects");
        fixture6::Object(c, "Geometry", "Geometry::Mesh", "Mesh", [&](FbxFieldContainer& b) {
            Values(b, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
            b.StartField("PolygonVertexIndex");
            // A negative entry closes a polygon and holds the point as -(point) - 1: -3 is point 2
            // and -4 is point 3. The six polygon vertices thus use points 0, 1, 2, 2, 1, 3.
            for (const int value : {0, 1, -3, 2, 1, -4}) b.PutInt(value);
            b.FinishField();
            b.StartField("LayerElementNormal");
            b.PutInt(0);
            b.StartBlock();
            b.WriteIntField("Version", 101);
            b.WriteStringField("Name", "");
            b.WriteStringField("MappingInformationType", pMapping);
            b.WriteStringField("ReferenceInformationType", pReference);
            Values(b, "Normals", pNormals);
            // Direct normals have no index list, so an empty vector leaves the field out instead
            // of writing an empty one.
            if (!pIndexes.empty()) {
                b.StartField("NormalsIndex");
                for (const int index : pIndexes) b.PutInt(index);
                b.FinishField();
            }
            b.FinishBlock();
            b.FinishField();
            // The layer names the element by type and number. "TypedIndex" 0 must match the 0
            // written after "LayerElementNormal" above, or the layer would not point to these
            // normals.
            b.StartField("Layer");
            b.PutInt(0);
            b.StartBlock();
            b.WriteIntField("Version", 100);
            b.StartField("LayerElement");
            b.StartBlock();
            b.WriteStringField("Type", "LayerElementNormal");
            b.WriteIntField("TypedIndex", 0);
            b.FinishBlock();
            b.FinishField();
            b.FinishBlock();
            b.FinishField();
            b.StartField("Shape");
            b.PutString("Bend");
            b.StartBlock();
            b.StartField("Indexes");
            b.PutInt(1), b.PutInt(3);
            b.FinishField();
            // Point 1 moves by 1 along z and point 3 by 2, in the order of the indexes above. The
            // two amounts differ so that swapped offsets would show.
            Values(b, "Vertices", {0, 0, 1, 0, 0, 2});
            // A surplus triple past the two indexes.
            Values(b, "Normals", {0, 0.5, 0, 1, 0, 0, 9, 9, 9});
            b.FinishBlock();
            b.FinishField();
        });
        readertest::EndBlockField(c);
    });
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(path, scene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxMesh* mesh = scene->RootProperty.GetSrcObject<FbxMesh>(0);
    // Null tells the caller that the shape was not read, and it keeps the lookup below from
    // reaching into a missing deformer.
    if (!mesh || mesh->GetDeformerCount(FbxDeformer::eBlendShape) != 1) return nullptr;
    auto* blendShape = static_cast<FbxBlendShape*>(mesh->GetDeformer(0, FbxDeformer::eBlendShape));
    return blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
}

// The normal an element gives a polygon vertex (of control point pPoint).
FbxVector4 NormalOf(const FbxLayerElementNormal& pElement, int pVertex, int pPoint) {
    // Picks the position by mapping first, then sends it through the index list unless the values
    // are direct. With indexes {0, 0, 0, 0, 1, 0}, polygon vertex 4 leads to value 1. This lets
    // the test compare normals however the shape stores them.
    int at = pElement.GetMappingMode() == FbxLayerElement::eByControlPoint ? pPoint : pVertex;
    if (pElement.GetReferenceMode() != FbxLayerElement::eDirect) at = pElement.GetIndexArray().GetAt(at);
    return pElement.GetDirectArray().GetAt(at);
}

// Lays the same shape over three ways of storing normals and checks the result at each polygon
// vertex, so an offset for a control point must reach each place where that point is used.
TEST(Fbx6ShapesRead, NormalOffsetsLandOnEveryNormalOfTheirControlPoint) {
    readertest::KitSession session;
    // The control point of each polygon vertex, in the order the mesh above lists them. Points 1
    // and 2 occur twice, so the offset of point 1 must land on vertices 1 and 4.
    const std::vector<int> vertexPoints = {0, 1, 2, 2, 1, 3};
    // In the indexed row, value 0 serves vertices 0, 1, 2, 3 and 5. Vertex 1 moves along y, vertex
    // 5 along x and the others stay, so the shape's normals can no longer share that value.
    const struct {
        const char* mCase;
        const char* mMapping;
        const char* mReference;
        std::vector<double> mNormals;
        std::vector<int> mIndexes;
        // The base's normal at each polygon vertex, z only (x, y are 0).
        std::vector<double> mBaseZ;
    } cases[] = {
        {"by polygon vertex, direct", "ByPolygonVertex", "Direct",
         {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 1}, {}, {1, 1, 1, 1, -1, 1}},
        // Two vertices share a value that only one of them moves with.
        {"by polygon vertex, indexed", "ByPolygonVertex", "IndexToDirect", {0, 0, 1, 0, 0, -1}, {0, 0, 0, 0, 1, 0},
         {1, 1, 1, 1, -1, 1}},
        {"by control point", "ByVertice", "Direct", {0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 2}, {}, {1, -1, 1, 1, -1, 2}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.mCase);
        // The session outlives the loop, and the shape returned stays usable because its scene
        // belongs to the session's manager.
        FbxShape* shape = ReadMeshShape(session, row.mMapping, row.mReference, row.mNormals, row.mIndexes);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetControlPointAt(1)[2], 1.0);
        EXPECT_EQ(shape->GetControlPointAt(3)[2], 2.0);
        const FbxLayerElementNormal* normals = shape->GetElementNormal(0);
        ASSERT_NE(normals, nullptr);
        for (int v = 0; v < 6; ++v) {
            const int point = vertexPoints[size_t(v)];
            // Begins with the base normal and adds the offset of the vertex's point. In the first
            // row vertex 4, of point 1, expects (0, 0.5, -1), and vertex 5, of point 3, expects
            // (1, 0, 1).
            FbxVector4 expected(0, 0, row.mBaseZ[size_t(v)]);
            if (point == 1) expected[1] += 0.5;
            if (point == 3) expected[0] += 1;
            const FbxVector4 normal = NormalOf(*normals, v, point);
            for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(normal[axis], expected[axis]) << "vertex " << v;
        }
    }
}

}  // namespace

namespace {

// The target shapes of the blend shapes on the geometry of a named node, in
// channel order.
std::vector<FbxShape*> TargetsOf(FbxScene& pScene, const char* pNode) {
    // A missing node or geometry gives an empty list instead of a crash, which the size checks of
    // the caller then report. Only the first target of a channel is taken.
    std::vector<FbxShape*> targets;
    FbxNode* node = pScene.GetRootNode()->FindChild(pNode, true);
    FbxGeometry* geometry = node ? node->GetGeometry() : nullptr;
    if (!geometry) return targets;
    for (int d = 0; d < geometry->GetDeformerCount(FbxDeformer::eBlendShape); ++d) {
        auto* blendShape = static_cast<FbxBlendShape*>(geometry->GetDeformer(d, FbxDeformer::eBlendShape));
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c)
            if (FbxShape* shape = blendShape->GetBlendShapeChannel(c)->GetTargetShape(0)) targets.push_back(shape);
    }
    return targets;
}

// Different point counts mean unequal at once, which also keeps the loop within both shapes.
// Otherwise x, y and z may differ by up to 1e-5; the fourth coordinate is not compared.
bool SamePoints(const FbxShape& pA, const FbxShape& pB) {
    if (pA.GetControlPointsCount() != pB.GetControlPointsCount()) return false;
    for (int i = 0; i < pA.GetControlPointsCount(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            if (std::abs(pA.GetControlPointAt(i)[axis] - pB.GetControlPointAt(i)[axis]) > 1e-5) return false;
    return true;
}

}  // namespace

// e_d20's FBX 6 file holds the shapes of "PolyMesh3D1" twice over ("Morph",
// "Back", "Morph", "Back" in its model block), its FBX 7 twin once: each
// shape read equals the twin's shape of its name, and the repeats equal the
// first ones (the two programs round the points differently in the last
// digits).
TEST(Fbx6ShapesRead, CorpusShapesEqualTheTwinsShapes) {
    readertest::KitSession session;
    // Both scenes are made in one session, so the shapes of the two files are alive together and
    // can be compared directly.
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxScene* twin = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(sharedinputs::CorpusFile("e_d20_6100_binary.fbx"), scene).mImported);
    ASSERT_TRUE(session.Import(sharedinputs::CorpusFile("e_d20_7500_ascii.fbx"), twin).mImported);
    const std::vector<FbxShape*> read = TargetsOf(*scene, "PolyMesh3D1"), expected = TargetsOf(*twin, "PolyMesh3D1");
    // The sizes are fixed before the loop: it takes the twin's shapes by number, and the repeats
    // must be read as four targets, not merged into two.
    ASSERT_EQ(expected.size(), 2u);
    ASSERT_EQ(read.size(), 4u);
    for (size_t i = 0; i < read.size(); ++i) {
        // The remainder pairs the repeats with the twin: shapes 0 and 2 go with its first, 1 and 3
        // with its second.
        const FbxShape& twinShape = *expected[i % 2];
        SCOPED_TRACE(twinShape.GetName());
        // Asks only that the name read contains the twin's name without its prefix, so text around
        // it is allowed.
        EXPECT_NE(std::string(read[i]->GetName()).find(FbxObject::StripPrefixCopy(twinShape.GetName()).Buffer()),
                  std::string::npos)
            << read[i]->GetName();
        EXPECT_TRUE(SamePoints(*read[i], twinShape));
    }
}

// "Geometry" records on read, from small files written field by field:
// polygon and line index decoding, the checks of surfaces and curves and
// their messages, layer elements in every mapping and reference form, the
// "Layer" entries that install them, and hostile counts and indices.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using Body = std::function<void(FbxFieldContainer&)>;

using readertest::Doubles;
using readertest::Ints;

// A std::vector<bool> packs its values and has no bool array to point at, so they are first copied
// to bytes of 0 or 1.
void Bools(FbxFieldContainer& c, const char* pName, const std::vector<bool>& pValues) {
    std::vector<char> bytes(pValues.begin(), pValues.end());
    c.StartField(pName);
    c.PutBoolArray(static_cast<int64_t>(bytes.size()), reinterpret_cast<const bool*>(bytes.data()));
    c.FinishField();
}

// Both numbers belong to one field. Writing two fields of the same name would be another record
// layout.
void Pair(FbxFieldContainer& c, const char* pName, int pA, int pB) {
    c.StartField(pName);
    c.PutInt(pA);
    c.PutInt(pB);
    c.FinishField();
}

// The words share one field, as for "Form" and "PatchType", which hold one word for U and then one
// for V.
void Texts(FbxFieldContainer& c, const char* pName, std::initializer_list<const char*> pWords) {
    c.StartField(pName);
    for (const char* word : pWords) c.PutString(word);
    c.FinishField();
}

// A layer element block with its common fields; pData adds the rest.
void Element(FbxFieldContainer& c, const char* pBlock, int pVersion, const char* pMapping, const char* pReference,
             const Body& pData, const char* pName = "") {
    // The number is 0 for every element, even when a mesh gets two of one type. The layer entry
    // tests reach the second UV element with typed index 1, so elements are told apart by their
    // order in the file and not by this number.
    c.StartField(pBlock);
    c.PutInt(0);
    c.StartBlock();
    c.WriteIntField("Version", pVersion);
    c.WriteStringField("Name", pName);
    c.WriteStringField("MappingInformationType", pMapping);
    c.WriteStringField("ReferenceInformationType", pReference);
    // The data goes inside the block, after the mapping and reference words. An empty Body is
    // false and leaves the block with its common fields alone.
    if (pData) pData(c);
    c.FinishBlock();
    c.FinishField();
}

// A "Layer" block of entries (type, typed index).
void Layer(FbxFieldContainer& c, int pIndex, const std::vector<std::pair<const char*, int>>& pEntries) {
    c.StartField("Layer");
    // This is the layer's number in the file, which may leave gaps. The mesh numbers its layers
    // anew from 0, as LayerEntriesInstallElements checks.
    c.PutInt(pIndex);
    c.StartBlock();
    c.WriteIntField("Version", 100);
    for (const auto& [type, typed] : pEntries) {
        StartBlockField(c, "LayerElement");
        c.WriteStringField("Type", type);
        c.WriteIntField("TypedIndex", typed);
        EndBlockField(c);
    }
    c.FinishBlock();
    c.FinishField();
}

// A file whose objects are "Geometry" records of the given sub-classes,
// each block filled by its body, imported in binary or ASCII.
struct GeometryFile {
    // The session owns the manager with which the scene is created, so mScene and the pointers
    // that Get returns are for use only while this object lives.
    readertest::KitSession mSession;
    FbxScene* mScene = nullptr;
    readertest::KitSession::Result mResult;

    // The constructor writes the file and then imports it, and it asserts nothing. Many tests
    // expect the import to report an error, so the outcome is kept in mResult for them to inspect.
    // The bodies run before the constructor returns, so they may capture the caller's locals by
    // reference.
    GeometryFile(bool pBinary, const std::vector<std::pair<const char*, Body>>& pRecords) {
        const auto path = readertest::TempDir() / (pBinary ? "geometry.fbx" : "geometry-ascii.fbx");
        readertest::FileForm form;
        form.mBinary = pBinary;
        readertest::WriteFbx(path, form, [&](FbxFieldContainer& c) {
            StartBlockField(c, "Definitions");
            c.StartField("ObjectType");
            c.PutString("Geometry");
            c.StartBlock();
            // The definitions state as many "Geometry" objects as the loop below writes.
            c.WriteIntField("Count", static_cast<int>(pRecords.size()));
            c.FinishBlock();
            c.FinishField();
            EndBlockField(c);
            StartBlockField(c, "Objects");
            int64_t id = 100;
            for (const auto& [subClass, body] : pRecords) {
                c.StartField("Geometry");
                c.PutLong(id++);
                // The id was already raised in the line above, so the name carries the next
                // number: the first record has id 100 and the name "Geometry::g101".
                c.PutString((std::string("Geometry::g") + std::to_string(id)).c_str());
                c.PutString(subClass);
                c.StartBlock();
                body(c);
                c.FinishBlock();
                c.FinishField();
            }
            EndBlockField(c);
        });
        mScene = FbxScene::Create(mSession.Manager(), "");
        mResult = mSession.Import(path, mScene);
    }
    template <class T>
    T* Get(int pIndex = 0) const {
        // An index past the last member gives null, so a test can ask for an object that the
        // reader should have dropped and compare the result with nullptr.
        return pIndex < mScene->GetMemberCount<T>() ? mScene->GetMember<T>(pIndex) : nullptr;
    }
    // A code of 0 stands for an import without error, and the tables below use 0 in that sense.
    int Code() const { return mResult.mStatus.GetCode(); }
    std::string Text() const { return mResult.mStatus.GetErrorString(); }
};

// The polygons are read back through the mesh's own getters, with end markers already decoded. A
// mesh without polygons gives an empty list.
std::vector<std::vector<int>> Polygons(const FbxMesh& pMesh) {
    std::vector<std::vector<int>> polygons;
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
        polygons.emplace_back();
        for (int k = 0; k < pMesh.GetPolygonSize(p); ++k) polygons.back().push_back(pMesh.GetPolygonVertex(p, k));
    }
    return polygons;
}

// True is the binary form and false the ASCII form. Tests that loop over this expect the same
// result from both.
constexpr bool kForms[] = {true, false};

TEST(GeometryRecords, MeshPolygonsEdgesAndPoints) {
    // mIndex and mEdges are what the file holds, while mPoints, mPolygons and mReadEdges are what
    // the mesh must hold after the read. mCode is the expected status, 0 for none.
    struct Case {
        const char* mWhat;
        std::vector<double> mVertices;
        std::vector<int> mIndex;
        std::vector<int> mEdges;
        int mPoints;
        std::vector<std::vector<int>> mPolygons;
        std::vector<int> mReadEdges;
        int mCode;
    };
    // Twelve values make four points. They all lie at (1, 1, 1), since only their number matters
    // to the index checks.
    const std::vector<double> four(12, 1.0);
    // The last corner of a polygon is stored as -(index + 1): in {0, 1, -3, 2, 3, -1} the -3 is
    // point 2 and the -1 is point 0. With four points the valid indices are 0 to 3, so -5, which
    // is point 4, is just outside, and INT_MIN decodes to INT_MAX. An edge value that points
    // outside the three polygon corners, such as 7 or -4, reads as 0 while the edge count stays 5.
    const Case cases[] = {
        {"two triangles", four, {0, 1, -3, 2, 3, -1}, {}, 4, {{0, 1, 2}, {2, 3, 0}}, {}, 0},
        {"last polygon without its end marker is closed", four, {0, 1, -3, 1, 2, 3}, {}, 4, {{0, 1, 2}, {1, 2, 3}}, {}, 0},
        {"no polygons", four, {}, {}, 4, {}, {}, 0},
        {"ten values give three points", std::vector<double>(10, 2.0), {0, 1, -3}, {}, 3, {{0, 1, 2}}, {}, 0},
        {"index past the control points", four, {0, 1, -5}, {}, 4, {}, {}, FbxStatus::eIndexOutOfRange},
        {"end marker past the control points", four, {0, 1, INT_MIN}, {}, 4, {}, {}, FbxStatus::eIndexOutOfRange},
        {"edges more than polygons are kept", four, {0, 1, -3}, {0, 1, 2, 7, -4}, 4, {{0, 1, 2}}, {0, 1, 2, 0, 0}, 0},
    };
    for (const bool binary : kForms) {
        for (const Case& at : cases) {
            SCOPED_TRACE(std::string(at.mWhat) + (binary ? " binary" : " ascii"));
            GeometryFile file(binary, {{"Mesh", [&](FbxFieldContainer& c) {
                                            c.WriteIntField("GeometryVersion", 124);
                                            Doubles(c, "Vertices", at.mVertices);
                                            Ints(c, "PolygonVertexIndex", at.mIndex);
                                            // With no edges the field is left out altogether,
                                            // whereas "PolygonVertexIndex" is written even when it
                                            // is empty.
                                            if (!at.mEdges.empty()) Ints(c, "Edges", at.mEdges);
                                        }}});
            const FbxMesh* mesh = file.Get<FbxMesh>();
            // The mesh is expected in the failing cases too: a bad index costs it its polygons but
            // not its control points.
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(file.Code(), at.mCode) << file.Text();
            if (at.mCode) { EXPECT_EQ(file.Text(), "Polygon vertex index out of range (invalid data)"); }
            EXPECT_EQ(mesh->GetControlPointsCount(), at.mPoints);
            EXPECT_EQ(Polygons(*mesh), at.mPolygons);
            // The edges are copied out by pointer and count, so a mesh without edges gives an
            // empty vector.
            EXPECT_EQ(std::vector<int>(mesh->GetEdgeArray(), mesh->GetEdgeArray() + mesh->GetMeshEdgeCount()),
                      at.mReadEdges);
        }
    }
}

TEST(GeometryRecords, SubdivisionSettingsOnlyWithSmoothness) {
    for (const bool withSmoothness : {true, false}) {
        GeometryFile file(true, {{"Mesh", [&](FbxFieldContainer& c) {
                                      // This field alone decides whether the settings after it
                                      // count. The others are written in both runs, and without it
                                      // they must leave the mesh at 0 or false.
                                      if (withSmoothness) c.WriteIntField("Smoothness", 3);
                                      c.WriteIntField("PreviewDivisionLevels", 2);
                                      c.WriteIntField("RenderDivisionLevels", 4);
                                      c.WriteIntField("DisplaySubdivisions", 1);
                                      c.WriteIntField("BoundaryRule", 2);
                                      c.WriteIntField("PreserveBorders", 1);
                                      c.WriteIntField("PreserveHardEdges", 1);
                                      c.WriteIntField("PropagateEdgeHardness", 1);
                                  }}});
        const FbxMesh* mesh = file.Get<FbxMesh>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetSmoothnessLevel(), withSmoothness ? 3 : 0);
        // Preview and render levels are written as 2 and 4, so a reader that swapped the two would
        // fail here.
        EXPECT_EQ(mesh->GetPreviewDivisionLevels(), withSmoothness ? 2 : 0);
        EXPECT_EQ(mesh->GetRenderDivisionLevels(), withSmoothness ? 4 : 0);
        // The flags are written as 1 in both runs, so withSmoothness is itself the expected value.
        EXPECT_EQ(mesh->GetDisplaySubdivisions(), withSmoothness);
        EXPECT_EQ(mesh->GetBoundaryRule(), withSmoothness ? 2 : 0);
        EXPECT_EQ(mesh->GetPreserveBorders(), withSmoothness);
        EXPECT_EQ(mesh->GetPreserveHardEdges(), withSmoothness);
        EXPECT_EQ(mesh->GetPropagateEdgeHardness(), withSmoothness);
    }
}

// A 2 × 2 surface of order 2 in both directions, open: 4 knots each way.
Body Surface(const char* pSubClass, int pVersion, std::initializer_list<const char*> pForm,
             std::vector<double> pPoints, std::vector<double> pKnotsU, std::vector<int> pDimensions = {2, 2}) {
    // The two sub-classes state the same surface under different field names. The older one adds
    // multiplicities, the newer one adds "FlipNormals".
    const bool older = std::string(pSubClass) == "Nurb";
    // The captures are copies because the body runs after this function has returned. Copying an
    // initializer_list does not copy its words, however, so the array behind pForm has to outlive
    // the returned Body.
    return [=](FbxFieldContainer& c) {
        c.WriteIntField(older ? "NurbVersion" : "NurbsSurfaceVersion", pVersion);
        Pair(c, older ? "NurbOrder" : "NurbsSurfaceOrder", 2, 2);
        // An empty list writes no "Form" field at all.
        if (pForm.size()) Texts(c, "Form", pForm);
        c.StartField("SurfaceDisplay");
        // The three numbers are the display mode, the U step and the V step. They differ so that
        // the checks can tell them apart after the read.
        c.PutInt(4), c.PutInt(5), c.PutInt(6);
        c.FinishField();
        Pair(c, "Dimensions", pDimensions[0], pDimensions[1]);
        // The points are written as they are given, four doubles each with the weight last. Their
        // number need not agree with the dimensions, which the failing cases rely on.
        Doubles(c, "Points", pPoints);
        if (older) Ints(c, "MultiplicityU", {1, 1}), Ints(c, "MultiplicityV", {1, 1});
        Doubles(c, "KnotVectorU", pKnotsU);
        // The V knots are fixed at four, which is right for an open direction with 2 points of
        // order 2. Another V dimension or V form therefore makes V disagree.
        Doubles(c, "KnotVectorV", {0, 0, 1, 1});
        if (!older) c.WriteIntField("FlipNormals", 1);
    };
}

std::vector<double> Grid(double pWeight) {
    std::vector<double> points;
    // Only the last point takes the given weight: i = 3 gives (3, 6, 0.5, pWeight). The weight
    // check must therefore get as far as the last point to find a bad one.
    for (int i = 0; i < 4; ++i) points.insert(points.end(), {double(i), double(i * 2), 0.5, i == 3 ? pWeight : 1.0});
    return points;
}

TEST(GeometryRecords, NurbsSurfacesOfBothClasses) {
    const std::vector<double> knots{0, 0, 1, 1};
    // A case is either kept, with mError null and mUType the expected U type, or refused with the
    // message in mError, and then mUType is not looked at.
    struct Case {
        const char* mWhat;
        const char* mSubClass;
        int mVersion;
        std::initializer_list<const char*> mForm;
        std::vector<double> mPoints;
        std::vector<double> mKnotsU;
        std::vector<int> mDimensions;
        const char* mError;  // null: the surface is kept
        int mUType;
    };
    // Two points of order 2 need 2 + 2 = 4 knots when open and 5 when closed or periodic, hence
    // the extra knot 2 in those cases. In the {3, 2} case both the 4 knots and the 4 points are
    // wrong, and the message is about the knots. When both directions disagree, as with the
    // negative and the huge dimensions, the message names V. The product of two dimensions of 1 <<
    // 30 is 2 to the 60th and does not fit an int.
    const Case cases[] = {
        {"older class, open", "Nurb", 200, {"Open", "Open"}, Grid(1), knots, {2, 2}, nullptr, FbxNurbsGrid::eOpen},
        {"older class: closed reads as periodic below 101", "Nurb", 100, {"Closed", "Open"}, Grid(1),
         {0, 0, 1, 1, 2}, {2, 2}, nullptr, FbxNurbsGrid::ePeriodic},
        {"surface: closed is closed", "NurbsSurface", 100, {"Closed", "Open"}, Grid(1), {0, 0, 1, 1, 2}, {2, 2},
         nullptr, FbxNurbsGrid::eClosed},
        {"weight at the limit", "NurbsSurface", 100, {"Open", "Open"}, Grid(1e-5), knots, {2, 2},
         "Weight must be greater than 0 (invalid data)", 0},
        {"weight just above the limit", "Nurb", 200, {"Open", "Open"}, Grid(1.00001e-5), knots, {2, 2}, nullptr,
         FbxNurbsGrid::eOpen},
        // An unknown direction type has no knots: the U knots then disagree.
        {"unknown form word", "NurbsSurface", 100, {"Twisted", "Open"}, Grid(1), knots, {2, 2},
         "U knot vector definition error (wrong number of data)", 0},
        {"unknown form word only", "NurbsSurface", 100, {"Open", "Twisted"}, Grid(1), knots, {2, 2},
         "V knot vector definition error (wrong number of data)", 0},
        {"older class: an unknown form word reads as periodic", "Nurb", 200, {"Twisted", "Open"}, Grid(1),
         {0, 0, 1, 1, 2}, {2, 2}, "Type of nurb unknown (invalid data)", 0},
        {"points for another grid", "NurbsSurface", 100, {"Open", "Open"}, Grid(1), knots, {3, 2},
         "U knot vector definition error (wrong number of data)", 0},
        {"points count wrong", "Nurb", 200, {"Open", "Open"}, std::vector<double>(15, 1.0), knots, {2, 2},
         "Control point definition error (wrong number of data)", 0},
        {"knots count wrong", "Nurb", 200, {"Open", "Open"}, Grid(1), {0, 1}, {2, 2},
         "U knot vector definition error (wrong number of data)", 0},
        {"negative dimensions", "NurbsSurface", 100, {"Open", "Open"}, Grid(1), knots, {-2, -2},
         "V knot vector definition error (wrong number of data)", 0},
        {"dimensions beyond any array", "Nurb", 200, {"Open", "Open"}, Grid(1), knots, {1 << 30, 1 << 30},
         "V knot vector definition error (wrong number of data)", 0},
    };
    for (const bool binary : kForms) {
        for (const Case& at : cases) {
            SCOPED_TRACE(std::string(at.mWhat) + (binary ? " binary" : " ascii"));
            GeometryFile file(binary, {{at.mSubClass, Surface(at.mSubClass, at.mVersion, at.mForm, at.mPoints,
                                                              at.mKnotsU, at.mDimensions)}});
            const bool older = std::string(at.mSubClass) == "Nurb";
            // The getters for control points come from the common base, so one pointer serves both
            // classes. A null result stays null through the cast, which the failing cases depend
            // on.
            FbxGeometryBase* surface = older ? static_cast<FbxGeometryBase*>(file.Get<FbxNurbs>())
                                             : static_cast<FbxGeometryBase*>(file.Get<FbxNurbsSurface>());
            if (at.mError) {
                EXPECT_EQ(surface, nullptr) << "a surface that fails is not kept";
                EXPECT_EQ(file.Code(), FbxStatus::eFailure);
                EXPECT_EQ(file.Text(), at.mError);
                // Nothing was kept, so there is no surface for the checks below to read.
                continue;
            }
            ASSERT_NE(surface, nullptr) << file.Text();
            EXPECT_EQ(file.Code(), 0) << file.Text();
            ASSERT_EQ(surface->GetControlPointsCount(), 4);
            // All four components are compared exactly, so the weight just above the limit must
            // come back unchanged.
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < 4; ++k) EXPECT_EQ(surface->GetControlPointAt(i)[k], at.mPoints[size_t(4 * i + k)]);
            // The two classes are checked by getters of the same names, so a generic lambda covers
            // both without repeating the list.
            auto check = [&](const auto& pSurface) {
                EXPECT_EQ(pSurface.GetNurbsUType(), at.mUType);
                EXPECT_EQ(pSurface.GetUOrder(), 2);
                EXPECT_EQ(pSurface.GetSurfaceDisplayMode(), 4);
                EXPECT_EQ(pSurface.GetUStep(), 5);
                EXPECT_EQ(pSurface.GetVStep(), 6);
                // The length comes from the surface itself, so a wrong knot count fails this
                // comparison as well as a wrong value.
                EXPECT_EQ(std::vector<double>(pSurface.KnotVectorU(), pSurface.KnotVectorU() + pSurface.KnotCountU()),
                          at.mKnotsU);
            };
            if (older) check(*file.Get<FbxNurbs>());
            else {
                check(*file.Get<FbxNurbsSurface>());
                // The flag is written for the newer class only and is therefore checked only
                // there.
                EXPECT_TRUE(file.Get<FbxNurbsSurface>()->GetFlipNormals());
            }
        }
    }
}

TEST(GeometryRecords, NurbsCurvesPatchesLinesAndTrimmedSurfaces) {
    // Curves: the type words, the weight check, the knot count, a hostile order.
    struct CurveCase {
        // A case with mError set expects no curve, and its mType is then not used. mKnots is the
        // number of knots to write, as their values play no part.
        const char* mWhat;
        const char* mForm;
        int mOrder;
        std::vector<double> mPoints;
        int mKnots;
        const char* mError;
        int mType;
    };
    // These are three points of four values each: (0, 0, 0, 1), (1, 0, 0, 1) and (2, 1, 0, 1).
    const std::vector<double> three{0, 0, 0, 1, 1, 0, 0, 1, 2, 1, 0, 1};
    // With 3 points of order 3 an open curve needs 3 + 3 = 6 knots, a closed one 7 and a periodic
    // one 8. Order 2 needs 5 when open, so 6 knots are refused. An order of 1 << 30 must end in
    // the same message. The lower-case "closed" shows that the case of the word does not matter.
    const CurveCase curves[] = {
        {"open", "Open", 3, three, 6, nullptr, FbxNurbsCurve::eOpen},
        {"closed", "closed", 3, three, 7, nullptr, FbxNurbsCurve::eClosed},
        {"periodic", "Periodic", 3, three, 8, nullptr, FbxNurbsCurve::ePeriodic},
        {"unknown form", "Spiral", 3, three, 6, "Type of nurbs curve unknown (invalid data)", 0},
        {"points not in fours", "Open", 3, std::vector<double>(7, 1.0), 6,
         "Control point definition error (wrong number of data)", 0},
        {"knots for another order", "Open", 2, three, 6, "Knot vector definition error (wrong number of data)", 0},
        {"hostile order", "Open", 1 << 30, three, 6, "Knot vector definition error (wrong number of data)", 0},
    };
    for (const CurveCase& at : curves) {
        SCOPED_TRACE(at.mWhat);
        GeometryFile file(true, {{"NurbsCurve", [&](FbxFieldContainer& c) {
                                      c.WriteIntField("Order", at.mOrder);
                                      c.WriteIntField("Dimension", 2);
                                      c.WriteStringField("Form", at.mForm);
                                      c.WriteIntField("Rational", 0);
                                      Doubles(c, "Points", at.mPoints);
                                      // The knots all have the same value, as only their count is
                                      // tested.
                                      Doubles(c, "KnotVector", std::vector<double>(size_t(at.mKnots), 0.5));
                                  }}});
        const FbxNurbsCurve* curve = file.Get<FbxNurbsCurve>();
        // A refused curve is recognised by its absence and its message. The status code is not
        // compared here.
        if (at.mError) {
            EXPECT_EQ(curve, nullptr);
            EXPECT_EQ(file.Text(), at.mError);
            continue;
        }
        ASSERT_NE(curve, nullptr) << file.Text();
        EXPECT_EQ(curve->GetType(), at.mType);
        EXPECT_EQ(curve->GetDimension(), FbxNurbsCurve::e2D);
        EXPECT_EQ(curve->GetControlPointsCount(), 3);
        EXPECT_EQ(curve->GetKnotCount(), at.mKnots);
        // The third point starts at the ninth value, so this also shows that the values were taken
        // in fours.
        EXPECT_EQ(curve->GetControlPointAt(2)[0], 2.0);
    }

    // Patches: fewer points than the grid are padded; a grid beyond any
    // padding is refused.
    for (const int u : {2, 1 << 20}) {
        GeometryFile file(true, {{"Patch", [&](FbxFieldContainer& c) {
                                      // The first word is for U and the second for V. Neither the
                                      // lower-case nor the capitalised spelling may keep a type
                                      // from being recognised.
                                      Texts(c, "PatchType", {"bspline", "Cardinal"});
                                      // The first pass asks for 2 × 2 = 4 points, the second for
                                      // 1048576 × 2 = 2097152, while both supply the same ten
                                      // values.
                                      Pair(c, "Dimensions", u, 2);
                                      Pair(c, "Closed", 1, 0);
                                      // The pair holds the bottom cap first and the top cap
                                      // second: 0, 1 for U must read as open at the bottom and
                                      // capped at the top.
                                      Pair(c, "UCapped", 0, 1);
                                      Pair(c, "VCapped", 1, 1);
                                      // Patch points have three values and no weight. Ten values
                                      // are three whole points, and the tenth value is dropped.
                                      Doubles(c, "Points", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
                                  }}});
        const FbxPatch* patch = file.Get<FbxPatch>();
        if (u != 2) {
            EXPECT_EQ(patch, nullptr);
            // The large grid must be refused outright and not filled up with two million padding
            // points.
            EXPECT_EQ(file.Text(), "Control point definition error (wrong number of data)");
            continue;
        }
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->GetPatchUType(), FbxPatch::eBSpline);
        EXPECT_EQ(patch->GetPatchVType(), FbxPatch::eCardinal);
        EXPECT_TRUE(patch->GetClosedU());
        EXPECT_FALSE(patch->GetClosedV());
        EXPECT_TRUE(patch->GetCappedUTop() && !patch->GetCappedUBottom());
        EXPECT_TRUE(patch->GetCappedVTop() && patch->GetCappedVBottom());
        ASSERT_EQ(patch->GetControlPointsCount(), 4);
        // The third point takes values 7, 8 and 9 and is given the weight 1. The fourth, checked
        // next, is padding at the origin with the same weight.
        EXPECT_EQ(patch->GetControlPointAt(2), FbxVector4(7, 8, 9, 1));
        EXPECT_EQ(patch->GetControlPointAt(3), FbxVector4(0, 0, 0, 1));
    }

    // Lines: segment ends, an index outside the points, points not in threes.
    struct LineCase {
        // mRead is the expected index list and mEnds the expected segment ends. An empty mRead
        // means that no line is kept.
        std::vector<double> mPoints;
        std::vector<int> mIndex;
        std::vector<int> mRead;
        std::vector<int> mEnds;
        const char* mText;
    };
    // A negative index ends a segment and is stored as -(index + 1): {0, -2, 1, -3} reads as
    // points 0, 1, 1, 2. The ends 1 and 3 are positions in that list, not point numbers. In the
    // second case 9 and the decoded INT_MIN lie outside the three points and read as -1, yet the
    // last entry still ends a segment and the line is kept. In the third case 7 values are no
    // whole number of points, so no line results.
    const LineCase lines[] = {
        {{0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, -2, 1, -3}, {0, 1, 1, 2}, {1, 3}, ""},
        {{0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 9, INT_MIN}, {0, -1, -1}, {2}, "Line point index out of range (invalid data)"},
        {std::vector<double>(7, 0.0), {0}, {}, {}, "Control point definition error (wrong number of data)"},
    };
    for (const LineCase& at : lines) {
        GeometryFile file(false, {{"Line", [&](FbxFieldContainer& c) {
                                       Doubles(c, "Points", at.mPoints);
                                       Ints(c, "PointsIndex", at.mIndex);
                                   }}});
        // The first case expects an empty text, which is how an import without error reports.
        EXPECT_EQ(file.Text(), at.mText);
        const FbxLine* line = file.Get<FbxLine>();
        if (at.mRead.empty()) {
            EXPECT_EQ(line, nullptr);
            continue;
        }
        ASSERT_NE(line, nullptr);
        std::vector<int> read, ends;
        // Both lists are read back entry by entry, so a wrong length fails the comparison just as
        // a wrong entry does.
        for (int i = 0; i < line->GetIndexArraySize(); ++i) read.push_back(line->GetPointIndexAt(i));
        for (int i = 0; i < line->GetEndPointCount(); ++i) ends.push_back(line->GetEndPointAt(i));
        EXPECT_EQ(read, at.mRead);
        EXPECT_EQ(ends, at.mEnds);
    }

    // A trimmed surface needs its "FlipNormals"; a boundary always reads.
    GeometryFile trims(true, {{"TrimNurbsSurface", [](FbxFieldContainer& c) { c.WriteIntField("FlipNormals", 1); }},
                              {"TrimNurbsSurface", [](FbxFieldContainer& c) { c.WriteStringField("Type", "x"); }},
                              {"Boundary", [](FbxFieldContainer& c) { c.WriteIntField("BoundaryVersion", 100); }}});
    // Two trimmed surfaces were written and the second lacks the flag, so exactly one may remain.
    // That also makes it index 0 for the next check.
    ASSERT_EQ(trims.mScene->GetMemberCount<FbxTrimNurbsSurface>(), 1);
    EXPECT_TRUE(trims.Get<FbxTrimNurbsSurface>()->GetFlipNormals());
    EXPECT_EQ(trims.mScene->GetMemberCount<FbxBoundary>(), 1);
}

// A mesh of one triangle whose body adds layer elements and layers.
GeometryFile LayeredMesh(bool pBinary, const Body& pLayers) {
    // The object is built directly in the caller's variable, so the session is neither copied nor
    // moved. The triangle has three points, three polygon corners and one polygon, which the
    // element arrays in the tests are sized against. The layers follow the polygon indices in the
    // block.
    return GeometryFile(pBinary, {{"Mesh", [&](FbxFieldContainer& c) {
                                       Doubles(c, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
                                       Ints(c, "PolygonVertexIndex", {0, 1, -3});
                                       pLayers(c);
                                   }}});
}

TEST(GeometryRecords, LayerElementsInEveryForm) {
    // The element blocks come first and the "Layer" block that refers to them last. Between them
    // they cover several versions, mappings and reference words, so that each rule of the reader
    // shows up in one element below.
    const Body data = [](FbxFieldContainer& c) {
        Element(c, "LayerElementNormal", 102, "ByPolygonVertex", "Index", [](FbxFieldContainer& b) {
            Doubles(b, "Normals", {0, 0, 1, 0, 1, 0, 1, 0, 0, 9});  // 10 values: 3 vectors
            // Two w values for three vectors are a mismatch on purpose, and this is the source of
            // the error that the test expects.
            Doubles(b, "NormalsW", {0.5, 0.25});
            Ints(b, "NormalsIndex", {2, 1, 0});
        }, "Normal::Smooth");
        Element(c, "LayerElementBinormal", 101, "ByVertice", "Direct", [](FbxFieldContainer& b) {
            Doubles(b, "Binormals", {1, 2, 3});
            Doubles(b, "BinormalsW", {7});  // ignored below 102
        });
        Element(c, "LayerElementTangent", 100, "ByVertice", "IndexToDirect", [](FbxFieldContainer& b) {
            Doubles(b, "Tangents", {4, 5, 6});
            Ints(b, "TangentsIndex", {0, 0, 0});
        }, "kept out below 101");
        Element(c, "LayerElementColor", 101, "ByPolygonVertex", "Index", [](FbxFieldContainer& b) {
            // A colour has four values, so these eight make two colours, the second with an alpha
            // of 0.5.
            Doubles(b, "Colors", {1, 0, 0, 1, 0, 1, 0, 0.5});
            Ints(b, "ColorIndex", {1, 1, 1});  // read only for IndexToDirect
        });
        Element(c, "LayerElementUV", 101, "ByPolygonVertex", "IndexToDirect", [](FbxFieldContainer& b) {
            Doubles(b, "UV", {0, 0, 1, 0, 0, 1});
            Ints(b, "UVIndex", {0, 1, 2});
        }, "map1");
        // The block has its own name, but its values are in the same "UV" field. It must land in
        // the emissive slot of the layer and leave the ordinary UV set alone.
        Element(c, "LayerElementEmissiveUV", 101, "ByVertice", "Direct",
                [](FbxFieldContainer& b) { Doubles(b, "UV", {0.5, 0.5}); }, "glow");
        // The block says IndexToDirect but brings no indices, and the checks below expect it to
        // read as direct. The same holds for the edge crease.
        Element(c, "LayerElementSmoothing", 101, "ByPolygon", "IndexToDirect",
                [](FbxFieldContainer& b) { Bools(b, "Smoothing", {true, false, true}); });
        Element(c, "LayerElementMaterial", 101, "AllSame", "IndexToDirect",
                [](FbxFieldContainer& b) { Ints(b, "Materials", {3}); });
        Element(c, "LayerElementPolygonGroup", 101, "ByPolygon", "IndexToDirect",
                [](FbxFieldContainer& b) { Ints(b, "PolygonGroup", {4}); });
        Element(c, "LayerElementVisibility", 101, "ByEdge", "Direct",
                [](FbxFieldContainer& b) { Bools(b, "Visibility", {true, false, true}); });
        Element(c, "LayerElementEdgeCrease", 100, "ByEdge", "IndexToDirect",
                [](FbxFieldContainer& b) { Doubles(b, "EdgeCrease", {0.25, 0, 1}); }, "edges");
        Element(c, "LayerElementVertexCrease", 100, "ByVertice", "Direct",
                [](FbxFieldContainer& b) { Doubles(b, "VertexCrease", {1, 0.5, 0}); });
        Element(c, "LayerElementHole", 100, "ByPolygon", "Direct",
                [](FbxFieldContainer& b) { Bools(b, "Hole", {true}); });
        // The last entry names bump textures although no such block was written. The layer must
        // get an element for it all the same.
        Layer(c, 0, {{"LayerElementNormal", 0}, {"LayerElementBinormal", 0}, {"LayerElementTangent", 0},
                     {"LayerElementColor", 0}, {"LayerElementUV", 0}, {"LayerElementSmoothing", 0},
                     {"LayerElementMaterial", 0}, {"LayerElementPolygonGroup", 0}, {"LayerElementVisibility", 0},
                     {"LayerElementEdgeCrease", 0}, {"LayerElementVertexCrease", 0}, {"LayerElementHole", 0},
                     {"LayerElementEmissiveUV", 0}, {"LayerElementBumpTextures", 0}});
    };
    for (const bool binary : kForms) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        GeometryFile file = LayeredMesh(binary, data);
        // The error is reported, yet the mesh, its layer and its elements are all kept, so the
        // checks go on after it.
        EXPECT_EQ(file.Code(), FbxStatus::eInvalidParameter);
        EXPECT_EQ(file.Text(), "Data array size mismatch (NormalsW)");
        const FbxMesh* mesh = file.Get<FbxMesh>();
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetLayerCount(), 1);
        const FbxLayer& layer = *mesh->GetLayer(0);

        const FbxLayerElementNormal* normals = layer.GetNormals();
        ASSERT_NE(normals, nullptr);
        // The part of the name before "::" is dropped: "Normal::Smooth" becomes "Smooth".
        EXPECT_STREQ(normals->GetName(), "Smooth");
        EXPECT_EQ(normals->GetMappingMode(), FbxLayerElement::eByPolygonVertex);
        // The word "Index" must stay apart from "IndexToDirect", which the tangents below use.
        EXPECT_EQ(normals->GetReferenceMode(), FbxLayerElement::eIndex);
        ASSERT_EQ(normals->GetDirectArray().GetCount(), 3);
        // The two w values that exist are still applied, the first of them here. Ten values give
        // only three normals, so the trailing 9 is not used.
        EXPECT_EQ(normals->GetDirectArray().GetAt(0), FbxVector4(0, 0, 1, 0.5));
        EXPECT_EQ(normals->GetDirectArray().GetAt(2), FbxVector4(1, 0, 0, 0)) << "no w for it: w stays 0";
        EXPECT_EQ(normals->GetIndexArray().GetCount(), 3);

        ASSERT_NE(layer.GetBinormals(), nullptr);
        // The written w of 7 must not appear, as the block's version is 101.
        EXPECT_EQ(layer.GetBinormals()->GetDirectArray().GetAt(0), FbxVector4(1, 2, 3, 0));
        ASSERT_NE(layer.GetTangents(), nullptr);
        // The block does carry a name, but at version 100 it must not be taken over.
        EXPECT_STREQ(layer.GetTangents()->GetName(), "");
        EXPECT_EQ(layer.GetTangents()->GetReferenceMode(), FbxLayerElement::eIndexToDirect);

        const FbxLayerElementVertexColor* colors = layer.GetVertexColors();
        ASSERT_NE(colors, nullptr);
        EXPECT_EQ(colors->GetDirectArray().GetCount(), 2);
        EXPECT_EQ(colors->GetDirectArray().GetAt(1).mAlpha, 0.5);
        // The three written indices must be passed over because the block says "Index" and not
        // "IndexToDirect".
        EXPECT_EQ(colors->GetIndexArray().GetCount(), 0);

        const FbxLayerElementUV* uvs = layer.GetUVs();
        ASSERT_NE(uvs, nullptr);
        EXPECT_STREQ(uvs->GetName(), "map1");
        EXPECT_EQ(uvs->GetDirectArray().GetCount(), 3);
        EXPECT_EQ(uvs->GetIndexArray().GetAt(2), 2);
        // The emissive set is fetched by its texture type, while the call without an argument
        // returned "map1".
        const FbxLayerElementUV* glow = layer.GetUVs(FbxLayerElement::eTextureEmissive);
        ASSERT_NE(glow, nullptr);
        EXPECT_STREQ(glow->GetName(), "glow");

        const FbxLayerElementSmoothing* smoothing = layer.GetSmoothing();
        ASSERT_NE(smoothing, nullptr);
        EXPECT_EQ(smoothing->GetReferenceMode(), FbxLayerElement::eDirect);
        ASSERT_EQ(smoothing->GetDirectArray().GetCount(), 3);
        // Smoothing was written as booleans but is stored as integers, so true reads as 1 and
        // false as 0.
        EXPECT_EQ(smoothing->GetDirectArray().GetAt(0), 1);
        EXPECT_EQ(smoothing->GetDirectArray().GetAt(1), 0);

        ASSERT_NE(layer.GetMaterials(), nullptr);
        // Material numbers are kept in the index array, not in the direct array. Polygon groups
        // are checked the same way below.
        EXPECT_EQ(layer.GetMaterials()->GetIndexArray().GetAt(0), 3);
        ASSERT_NE(layer.GetPolygonGroups(), nullptr);
        EXPECT_EQ(layer.GetPolygonGroups()->GetIndexArray().GetAt(0), 4);
        ASSERT_NE(layer.GetVisibility(), nullptr);
        EXPECT_FALSE(layer.GetVisibility()->GetDirectArray().GetAt(1));
        ASSERT_NE(layer.GetEdgeCrease(), nullptr);
        EXPECT_STREQ(layer.GetEdgeCrease()->GetName(), "edges");
        EXPECT_EQ(layer.GetEdgeCrease()->GetReferenceMode(), FbxLayerElement::eDirect);
        EXPECT_EQ(layer.GetEdgeCrease()->GetDirectArray().GetAt(0), 0.25);
        ASSERT_NE(layer.GetVertexCrease(), nullptr);
        EXPECT_TRUE(layer.GetVertexCrease()->IsVertexCrease());
        ASSERT_NE(layer.GetHole(), nullptr);
        EXPECT_TRUE(layer.GetHole()->GetDirectArray().GetAt(0));
        const FbxLayerElementTexture* bump = layer.GetTextures(FbxLayerElement::eTextureBump);
        ASSERT_NE(bump, nullptr);
        // An element made from the entry alone has no mapping word to read, and it is expected to
        // apply to the whole mesh.
        EXPECT_EQ(bump->GetMappingMode(), FbxLayerElement::eAllSame);
    }
}

TEST(GeometryRecords, LayerEntriesInstallElements) {
    // Materials named without a block; a texture entry past 0; typed
    // indices past the list or negative; layer numbers with gaps and out of
    // order, each element on its own layer and no layer for nothing.
    GeometryFile file = LayeredMesh(true, [](FbxFieldContainer& c) {
        // Both blocks carry the number 0, so "first" and "second" can be reached as 0 and 1 only
        // by their order.
        for (const char* name : {"first", "second"})
            Element(c, "LayerElementUV", 101, "ByVertice", "Direct",
                    [](FbxFieldContainer& b) { Doubles(b, "UV", {0, 0}); }, name);
        // The highest layer number is written first, so the result below also shows that layers
        // are sorted by number and not by their place in the file. Texture entry 1 must install
        // nothing.
        Layer(c, 7, {{"LayerElementUV", 1}, {"LayerElementTexture", 1}});
        Layer(c, 2, {{"LayerElementUV", 0}, {"LayerElementMaterial", 0}, {"LayerElementTexture", 0}});
        // A layer without entries leaves no layer in the mesh, not even an empty one.
        Layer(c, 5, {});
        // None of these entries finds an element, but because the layer has entries it still takes
        // a place in the mesh.
        Layer(c, 4, {{"LayerElementUV", 5}, {"LayerElementMaterial", -1}, {"LayerElementSomethingElse", 0}});
    });
    const FbxMesh* mesh = file.Get<FbxMesh>();
    ASSERT_NE(mesh, nullptr);
    // File layers 2, 4 and 7 become mesh layers 0, 1 and 2, and layer 5 is gone.
    ASSERT_EQ(mesh->GetLayerCount(), 3);
    const FbxLayer* first = mesh->GetLayer(0);   // layer 2 of the file
    const FbxLayer* empty = mesh->GetLayer(1);   // layer 4: names nothing that exists
    const FbxLayer* second = mesh->GetLayer(2);  // layer 7
    ASSERT_NE(first->GetUVs(), nullptr);
    EXPECT_STREQ(first->GetUVs()->GetName(), "first");
    ASSERT_NE(first->GetMaterials(), nullptr);
    // The material element was made from its entry alone, so it applies to the whole mesh and, as
    // checked next, has no indices.
    EXPECT_EQ(first->GetMaterials()->GetMappingMode(), FbxLayerElement::eAllSame);
    EXPECT_EQ(first->GetMaterials()->GetIndexArray().GetCount(), 0);
    EXPECT_NE(first->GetTextures(FbxLayerElement::eTextureDiffuse), nullptr);
    EXPECT_EQ(empty->GetUVs(), nullptr);
    EXPECT_EQ(empty->GetMaterials(), nullptr);
    ASSERT_NE(second->GetUVs(), nullptr);
    EXPECT_STREQ(second->GetUVs()->GetName(), "second");
    // A texture entry makes an element without a block only for typed index 0, as on the first
    // layer. The entry here had index 1.
    EXPECT_EQ(second->GetTextures(FbxLayerElement::eTextureDiffuse), nullptr);
}

TEST(GeometryRecords, BooleanArraysHoldAnyByte) {
    // Any byte but 0 is true; none is read as a bool of another value.
    const char bytes[] = {2, 0, 1, char(0xff)};
    GeometryFile file = LayeredMesh(true, [&](FbxFieldContainer& c) {
        Element(c, "LayerElementVisibility", 101, "ByEdge", "Direct", [&](FbxFieldContainer& b) {
            b.StartField("Visibility");
            // The raw bytes are passed straight through, since the Bools helper could only write 0
            // and 1 and the values 2 and 0xff would be lost.
            b.PutBoolArray(4, reinterpret_cast<const bool*>(bytes));
            b.FinishField();
        });
        Layer(c, 0, {{"LayerElementVisibility", 0}});
    });
    const FbxMesh* mesh = file.Get<FbxMesh>();
    ASSERT_NE(mesh, nullptr);
    const FbxLayerElementVisibility* visibility = mesh->GetLayer(0)->GetVisibility();
    ASSERT_NE(visibility, nullptr);
    // The stored bytes are looked at directly. Read as bool, a leftover 2 could pass for true and
    // go unnoticed.
    const auto* stored = static_cast<const unsigned char*>(visibility->GetDirectArray().GetData());
    // Four bytes go in as 2, 0, 1, 0xff and must be stored as 1, 0, 1, 1, so anything but 0 has
    // been turned into exactly 1.
    EXPECT_EQ(std::vector<int>(stored, stored + visibility->GetDirectArray().GetCount()), (std::vector<int>{1, 0, 1, 1}));
}

// One column is a block of its own inside the element, with its name, its type word and then its
// values. Passing nullptr for the values writes a column that holds none.
void UserDataColumn(FbxFieldContainer& c, const char* pName, const char* pType, const Body& pValues) {
    StartBlockField(c, "UserDataArray");
    c.WriteStringField("UserDataName", pName);
    c.WriteStringField("UserDataType", pType);
    if (pValues) pValues(c);
    EndBlockField(c);
}

TEST(GeometryRecords, UserDataColumns) {
    // A block with a text column is skipped and takes no number; columns
    // keep their own lengths.
    GeometryFile file = LayeredMesh(false, [](FbxFieldContainer& c) {
        Element(c, "LayerElementUserData", 101, "ByVertice", "Direct", [](FbxFieldContainer& b) {
            b.WriteIntField("UserDataId", 1);
            // This text column is what makes the reader pass over the whole first block.
            UserDataColumn(b, "label", "KString", nullptr);
        });
        Element(c, "LayerElementUserData", 101, "ByVertice", "IndexToDirect", [](FbxFieldContainer& b) {
            b.WriteIntField("UserDataId", 2);
            UserDataColumn(b, "weight", "float", [](FbxFieldContainer& u) {
                const float values[] = {0.5f, 1.5f, 2.5f, 3.5f};
                // The values are written as a float array to agree with the column's type word,
                // and there are four of them for a triangle of three points.
                u.StartField("UserData");
                u.PutFloatArray(4, values);
                u.FinishField();
            });
            UserDataColumn(b, "count", "int", [](FbxFieldContainer& u) { Ints(u, "UserData", {7, 8, 9}); });
            UserDataColumn(b, "flag", "bool", nullptr);
            Ints(b, "UserDataIndex", {0, 1, 2});
        }, "extra");
        // Typed index 0 must find the block named "extra", although it is the second one in the
        // file. Index 1 then finds nothing.
        Layer(c, 0, {{"LayerElementUserData", 0}});
        Layer(c, 1, {{"LayerElementUserData", 1}});
    });
    const FbxMesh* mesh = file.Get<FbxMesh>();
    ASSERT_NE(mesh, nullptr);
    // The second layer exists because it has an entry, even though that entry leads to no element.
    ASSERT_EQ(mesh->GetLayerCount(), 2);
    FbxLayerElementUserData* data = mesh->GetLayer(0)->GetUserData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(mesh->GetLayer(1)->GetUserData(), nullptr);
    // An id of 2 proves that the element came from the second block.
    EXPECT_EQ(data->GetId(), 2);
    EXPECT_STREQ(data->GetName(), "extra");
    // The column without values counts as well, so there are three.
    ASSERT_EQ(data->GetDirectArrayCount(), 3);
    EXPECT_STREQ(data->GetDataName(1), "count");
    // The columns have 4, 3 and 0 values. They must not be cut or filled up to a common length.
    EXPECT_EQ(data->GetDirectArrayVoid(0)->GetCount(), 4);
    EXPECT_EQ(data->GetDirectArrayVoid(1)->GetCount(), 3);
    EXPECT_EQ(data->GetDirectArrayVoid(2)->GetCount(), 0);
    float second = 0;
    // The array is reached without its value type, so the caller names the type to copy as.
    // Element 1 is 1.5, which a float holds exactly, so it can be compared without a tolerance.
    data->GetDirectArrayVoid(0)->CopyElementAt(1, &second, eFbxFloat);
    EXPECT_EQ(second, 1.5f);
    EXPECT_EQ(data->GetIndexArray().GetCount(), 3);
}

}  // namespace

// NURBS surfaces of both classes, patches, NURBS curves, trimmed surfaces
// and boundaries read from FBX 6 files: the corpus files against what they
// state and against their FBX 7 twins, small files for every refusal, and
// hostile counts refused without allocating for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "StatedFbx6.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/scene/FbxNode.h"

namespace {

using Body = fixture6::Body;

// Collects the objects of class T that are connected to the scene's root property, so a geometry
// is found even when no node holds it. T may be a base class: the refusal test asks for
// FbxGeometry to catch every geometry sub-type at once. The pointers are borrowed, so the session
// must outlive the vector.
template <class T>
std::vector<T*> All(FbxScene* pScene) {
    std::vector<T*> found;
    for (int i = 0; i < pScene->RootProperty.GetSrcObjectCount<T>(); ++i)
        found.push_back(pScene->RootProperty.GetSrcObject<T>(i));
    return found;
}

// Writes one field whose values follow each other in the order of the vector. The name is given by
// the caller, so a body that replaces a field in Surface must repeat the field's name here.
void Ints(FbxFieldContainer& c, const char* pName, std::vector<int> pValues) {
    c.StartField(pName);
    for (const int value : pValues) c.PutInt(value);
    c.FinishField();
}

void Doubles(FbxFieldContainer& c, const char* pName, std::vector<double> pValues) {
    c.StartField(pName);
    for (const double value : pValues) c.PutDouble(value);
    c.FinishField();
}

// For fields with one word per direction, such as "Form" with U first and V second. Fields with a
// single word use WriteStringField instead.
void Texts(FbxFieldContainer& c, const char* pName, std::vector<const char*> pValues) {
    c.StartField(pName);
    for (const char* value : pValues) c.PutString(value);
    c.FinishField();
}

// n points of four doubles, weight pWeight.
std::vector<double> Points(int pCount, double pWeight = 1.0) {
    // The first coordinate is the index of the point, so a test can tell which point it got back.
    // Point 19 is (19, 1, 9.5, weight), from 19 % 3 = 1 and 0.5 * 19 = 9.5. Twenty points give 80
    // values.
    std::vector<double> values;
    for (int i = 0; i < pCount; ++i) values.insert(values.end(), {double(i), double(i % 3), 0.5 * i, pWeight});
    return values;
}

// Knots 0, 1, 2 and so on, strictly rising. The last one is pCount - 1, which lets a test check
// that the vector was read to its end.
std::vector<double> Knots(int pCount) {
    std::vector<double> knots;
    for (int i = 0; i < pCount; ++i) knots.push_back(i);
    return knots;
}

// One geometry object of a sub-type, named "Geometry::G", in a file of the
// form, imported into a new scene.
struct Read {
    // Created under the session's manager, so the session has to stay alive for as long as this
    // pointer is used.
    FbxScene* mScene = nullptr;
    readertest::KitSession::Result mResult;
};

// Writes a file with a single geometry and no model, imports it and hands back both the scene and
// the status. It expects the import as a whole to succeed even when the object is refused, because
// a refusal is seen only in the status and in the missing object.
Read ReadGeometry(readertest::KitSession& pSession, const char* pSubType, const Body& pBody,
                  const readertest::FileForm& pForm = fixture6::kBinary) {
    // The name is the same for each call, so a call overwrites the file of the one before. Earlier
    // scenes are already imported by then and do not need it.
    const auto path = readertest::TempDir() / "parametric.fbx";
    readertest::WriteFbx(path, pForm, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Geometry"});
        readertest::StartBlockField(c, "Objects");
        fixture6::Object(c, "Geometry", "Geometry::G", pSubType, pBody);
        readertest::EndBlockField(c);
    });
    Read read;
    // A new scene per call keeps the object counts of one case apart from those of the next,
    // although the session is shared.
    read.mScene = FbxScene::Create(pSession.Manager(), "");
    read.mResult = pSession.Import(path, read.mScene);
    EXPECT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
    return read;
}

// A well-formed open 4 x 5 surface of order 3 x 4 with the fields of a
// class; a field named in pChanged is written by its body instead.
using Changed = std::map<std::string, Body>;
// The sizes depend on each other: 4 x 5 needs 20 points, 4 + 3 = 7 knots in U and 5 + 4 = 9 in V.
// A caller that changes one field must change the others that follow from it, or expect a refusal.
// An empty body leaves its field out of the file.
void Surface(FbxFieldContainer& c, bool pOlderClass, const Changed& pChanged = {}) {
    // Writes the replacement if the map has one under this name and the default otherwise. A key
    // that matches no field name written here is silently ignored, so a misspelt key leaves the
    // surface well-formed.
    const auto put = [&](const char* pName, const Body& pDefault) {
        const auto found = pChanged.find(pName);
        (found != pChanged.end() ? found->second : pDefault)(c);
    };
    // The two classes name this field differently, so a changed order must be keyed by the name
    // that fits pOlderClass.
    const char* order = pOlderClass ? "NurbOrder" : "NurbsSurfaceOrder";
    put(order, [&](FbxFieldContainer& f) { Ints(f, order, {3, 4}); });
    put("Form", [](FbxFieldContainer& f) { Texts(f, "Form", {"Open", "Open"}); });
    // Written before the points, knots and multiplicities, whose expected lengths come from it.
    // The refusal rows show that knots and multiplicities met before the dimensions are turned
    // down.
    put("Dimensions", [](FbxFieldContainer& f) { Ints(f, "Dimensions", {4, 5}); });
    put("Points", [](FbxFieldContainer& f) { Doubles(f, "Points", Points(20)); });
    put("KnotVectorU", [](FbxFieldContainer& f) { Doubles(f, "KnotVectorU", Knots(7)); });
    put("KnotVectorV", [](FbxFieldContainer& f) { Doubles(f, "KnotVectorV", Knots(9)); });
    if (pOlderClass) {
        // One multiplicity per control point of the direction: four in U and five in V. Only the
        // older class has these fields.
        put("MultiplicityU", [](FbxFieldContainer& f) { Ints(f, "MultiplicityU", {1, 1, 1, 1}); });
        put("MultiplicityV", [](FbxFieldContainer& f) { Ints(f, "MultiplicityV", {1, 1, 1, 1, 1}); });
    }
}

// ---------------------------------------------------------------- corpus

struct StatedSurface {
    // Index 0 is U and index 1 is V. The values start at zero or empty, so a field that is missing
    // from the file shows up as a mismatch in the comparisons.
    int mOrder[2] = {0, 0}, mCount[2] = {0, 0};
    std::vector<std::string> mForm;
    std::vector<double> mPoints, mKnots[2];
};

// Goes through each file twice: first field by field with the bare container, then with the
// importer, and compares the two. Both sides come from the same file, so numbers are compared
// exactly, without a tolerance.
TEST(Fbx6NurbsRead, CorpusNurbsSurfaceReadsAsItsFileStates) {
    for (const char* name : {"a_nurbs_surface_plane_6100_ascii.fbx", "a_nurbs_surface_plane_6100_binary.fbx"}) {
        const auto path = std::filesystem::path(VANTREL_CORPUS_DIR) / name;
        StatedSurface stated;
        // An ASSERT in this lambda leaves only the lambda, not the test. That is why the form and
        // the points are checked again after the call.
        ASSERT_TRUE(stated6::WithOpenFbx6(path, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
            ASSERT_TRUE(c.FindField("Objects") && c.EnterBlock());
            // Each turn goes on to the next "Geometry" field. Every turn must end in CloseField,
            // also for sub-types that are skipped, or the search would not continue from the right
            // place.
            while (c.FindField("Geometry")) {
                // The first string is the object's name and is dropped; the second is the sub-type
                // tested on the next line. Without this call the name would be compared with the
                // sub-type.
                c.NextString();
                // The block is entered only when the sub-type matches, so the ExitBlock inside
                // this branch is always paired with an EnterBlock.
                if (std::string(c.NextString()) == "NurbsSurface" && c.EnterBlock()) {
                    // The comma operator runs from left to right, so U is read before V and the
                    // field is closed last.
                    const auto pair = [&](const char* pField, int* pOut) {
                        if (c.FindField(pField)) pOut[0] = c.NextInt(), pOut[1] = c.NextInt(), c.CloseField();
                    };
                    pair("NurbsSurfaceOrder", stated.mOrder);
                    pair("Dimensions", stated.mCount);
                    if (c.FindField("Form")) {
                        // A braced list evaluates its elements in order, so the U word is certain
                        // to come first. Arguments of an ordinary function call would not give
                        // that guarantee.
                        stated.mForm = {c.NextString(), c.NextString()};
                        c.CloseField();
                    }
                    // Reads until the field has no values left instead of reading an expected
                    // number, so the length of the field is itself part of what is compared.
                    const auto doubles = [&](const char* pField, std::vector<double>& pOut) {
                        if (!c.FindField(pField)) return;
                        while (c.GetRemainingValueCount() > 0) pOut.push_back(c.NextDouble());
                        c.CloseField();
                    };
                    doubles("Points", stated.mPoints);
                    doubles("KnotVectorU", stated.mKnots[0]);
                    doubles("KnotVectorV", stated.mKnots[1]);
                    c.ExitBlock();
                }
                c.CloseField();
            }
        }));
        ASSERT_EQ(stated.mForm.size(), 2u);
        // An empty list would let the point comparison below pass without comparing anything.
        ASSERT_GT(stated.mPoints.size(), 0u);

        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, scene).mImported) << name;
        const auto surfaces = All<FbxNurbsSurface>(scene);
        ASSERT_EQ(surfaces.size(), 1u) << name;
        const FbxNurbsSurface& s = *surfaces[0];
        EXPECT_EQ(s.GetUOrder(), stated.mOrder[0]);
        EXPECT_EQ(s.GetVOrder(), stated.mOrder[1]);
        EXPECT_EQ(s.GetUCount(), stated.mCount[0]);
        EXPECT_EQ(s.GetVCount(), stated.mCount[1]);
        // Turns the file's word into the number of the enum value: 0 for "Periodic", 1 for
        // "Closed" and 2 for any other word, which covers "Open".
        const auto type = [](const std::string& pWord) {
            return pWord == "Periodic" ? 0 : pWord == "Closed" ? 1 : 2;
        };
        EXPECT_EQ(s.GetNurbsUType(), type(stated.mForm[0]));
        EXPECT_EQ(s.GetNurbsVType(), type(stated.mForm[1]));
        // Four stated values make one control point: value 11 is component 3 of point 2, since 4 *
        // 2 + 3 = 11. Stopping here on a difference keeps the loop below from reading past the
        // stated values.
        ASSERT_EQ(size_t(s.GetControlPointsCount()) * 4, stated.mPoints.size());
        for (int i = 0; i < s.GetControlPointsCount(); ++i)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(s.GetControlPointAt(i)[k], stated.mPoints[size_t(4 * i + k)]);
        // Must hold before the knot loops run, because they are bounded by the importer's count
        // and index the stated vectors.
        ASSERT_EQ(size_t(s.KnotCountU()), stated.mKnots[0].size());
        ASSERT_EQ(size_t(s.KnotCountV()), stated.mKnots[1].size());
        for (int i = 0; i < s.KnotCountU(); ++i) EXPECT_EQ(s.KnotVectorU()[i], stated.mKnots[0][size_t(i)]);
        for (int i = 0; i < s.KnotCountV(); ++i) EXPECT_EQ(s.KnotVectorV()[i], stated.mKnots[1][size_t(i)]);
        // The surface is its model's attribute.
        ASSERT_NE(s.GetNode(), nullptr);
        EXPECT_STREQ(s.GetNode()->GetName(), "nurbsPlane1");
    }
}

// Text files keep 15 significant digits.
bool Close(double pA, double pB) { return std::fabs(pA - pB) <= 1e-13 * std::max(1.0, std::fabs(pB)); }

TEST(Fbx6NurbsRead, CorpusNurbsCurvesEqualTheirFbx7Twins) {
    const std::pair<const char*, const char*> twins[] = {
        {"a_nurbs_curve_form_6100_binary.fbx", "a_nurbs_curve_form_7700_binary.fbx"},
        {"a_nurbs_curve_multiplicity_6100_ascii.fbx", "a_nurbs_curve_multiplicity_7500_binary.fbx"},
        {"b_nurbs_curve_rational_6100_ascii.fbx", "b_nurbs_curve_rational_7500_ascii.fbx"},
    };
    // Both scenes live in one session. The curves are paired by position, so the twins have to
    // list them in the same order; the node names compared at the end would reveal a different
    // order.
    for (const auto& [six, seven] : twins) {
        readertest::KitSession session;
        FbxScene* scenes[2] = {FbxScene::Create(session.Manager(), ""), FbxScene::Create(session.Manager(), "")};
        ASSERT_TRUE(session.Import(std::filesystem::path(VANTREL_CORPUS_DIR) / six, scenes[0]).mImported) << six;
        ASSERT_TRUE(session.Import(std::filesystem::path(VANTREL_CORPUS_DIR) / seven, scenes[1]).mImported) << seven;
        const auto mine = All<FbxNurbsCurve>(scenes[0]), theirs = All<FbxNurbsCurve>(scenes[1]);
        ASSERT_EQ(mine.size(), theirs.size()) << six;
        ASSERT_GT(mine.size(), 0u) << six;
        for (size_t i = 0; i < mine.size(); ++i) {
            const FbxNurbsCurve& a = *mine[i];
            const FbxNurbsCurve& b = *theirs[i];
            SCOPED_TRACE(std::string(six) + " " + b.GetName());
            EXPECT_EQ(a.GetOrder(), b.GetOrder());
            EXPECT_EQ(a.GetType(), b.GetType());
            EXPECT_EQ(a.GetDimension(), b.GetDimension());
            EXPECT_EQ(a.IsRational(), b.IsRational());
            ASSERT_EQ(a.GetControlPointsCount(), b.GetControlPointsCount());
            // Close allows an absolute difference of 1e-13 up to a magnitude of 1 and a relative
            // one beyond it: around 1000 the values may differ by 1e-10.
            for (int p = 0; p < a.GetControlPointsCount(); ++p)
                for (int k = 0; k < 4; ++k) EXPECT_PRED2(Close, a.GetControlPointAt(p)[k], b.GetControlPointAt(p)[k]);
            ASSERT_EQ(a.GetKnotCount(), b.GetKnotCount());
            for (int k = 0; k < a.GetKnotCount(); ++k) EXPECT_PRED2(Close, a.GetKnotVector()[k], b.GetKnotVector()[k]);
            ASSERT_NE(a.GetNode(), nullptr);
            ASSERT_NE(b.GetNode(), nullptr);
            EXPECT_STREQ(a.GetNode()->GetName(), b.GetNode()->GetName());
        }
    }
}

// ------------------------------------------------------- well-formed blocks

TEST(Fbx6NurbsRead, EveryKindReadsItsFields) {
    // One session serves all the blocks below. Each block reads its own small file into its own
    // scene, so expecting exactly one object is valid in each of them.
    readertest::KitSession session;
    for (const auto& form : {fixture6::kBinary, fixture6::kAscii}) {
        {
            const Read read = ReadGeometry(session, "Nurb", [](FbxFieldContainer& c) {
                // A "KnotVectorU" longer than the knot count: the first
                // values are taken.
                Surface(c, true,
                        {{"MultiplicityU", [](FbxFieldContainer& f) { Ints(f, "MultiplicityU", {1, 2, 1, 3}); }},
                         {"KnotVectorU",
                          [](FbxFieldContainer& f) { Doubles(f, "KnotVectorU", {0, 1, 2, 3, 4, 5, 6, 7, 8}); }}});
                // The checks below show the order of the values: display mode, then U step, then V
                // step.
                Ints(c, "SurfaceDisplay", {2, 7, 8});
            }, form);
            const auto nurbs = All<FbxNurbs>(read.mScene);
            ASSERT_EQ(nurbs.size(), 1u);
            const FbxNurbs& n = *nurbs[0];
            EXPECT_EQ(n.GetUCount(), 4);
            EXPECT_EQ(n.GetVCount(), 5);
            EXPECT_EQ(n.GetUOrder(), 3);
            EXPECT_EQ(n.GetSurfaceDisplayMode(), 2);
            EXPECT_EQ(n.GetUStep(), 7);
            EXPECT_EQ(n.GetVStep(), 8);
            EXPECT_EQ(n.MultiplicityU()[3], 3);
            // Four points and order 3 make 7 knots, so of the nine values written the last two, 7
            // and 8, are left out. The newer class is stricter: the refusal rows expect an error
            // when it gets 8 knots for 7.
            ASSERT_EQ(n.KnotCountU(), 7);
            EXPECT_EQ(n.KnotVectorU()[6], 6.0);
            EXPECT_EQ(n.GetControlPointAt(19)[0], 19.0);
        }
        {
            const Read read = ReadGeometry(session, "NurbsSurface", [](FbxFieldContainer& c) {
                Surface(c, false);
                c.WriteIntField("FlipNormals", 1);
            }, form);
            const auto surfaces = All<FbxNurbsSurface>(read.mScene);
            ASSERT_EQ(surfaces.size(), 1u);
            EXPECT_TRUE(surfaces[0]->GetFlipNormals());
            EXPECT_EQ(surfaces[0]->GetControlPointsCount(), 20);
        }
        {
            const Read read = ReadGeometry(session, "Patch", [](FbxFieldContainer& c) {
                // One word per direction. The first is written in lower case and the second with a
                // capital, and both must be recognised.
                Texts(c, "PatchType", {"bspline", "Cardinal"});
                Ints(c, "Dimensions", {2, 3});
                Ints(c, "Closed", {1, 0});
                // The first value is 0 and the second is 1, and the top cap is expected to be on,
                // so the second value of the pair is the top.
                Ints(c, "UCapped", {0, 1});
                Ints(c, "VCapped", {1, 1});
                // A patch point has three values, not four: 2 x 3 points take 18 values. The file
                // holds no weight, so the fourth component is expected to come back as 1.
                Doubles(c, "Points", {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 5});
            }, form);
            const auto patches = All<FbxPatch>(read.mScene);
            ASSERT_EQ(patches.size(), 1u);
            const FbxPatch& p = *patches[0];
            EXPECT_EQ(p.GetPatchUType(), FbxPatch::eBSpline);
            EXPECT_EQ(p.GetPatchVType(), FbxPatch::eCardinal);
            EXPECT_TRUE(p.GetClosedU());
            EXPECT_FALSE(p.GetClosedV());
            EXPECT_TRUE(p.GetCappedUTop());
            EXPECT_TRUE(p.GetCappedVBottom());
            ASSERT_EQ(p.GetControlPointsCount(), 6);
            EXPECT_EQ(p.GetControlPointAt(5)[2], 5.0);
            EXPECT_EQ(p.GetControlPointAt(5)[3], 1.0);
        }
        {
            // Without "PatchType" both directions are linear.
            const Read read = ReadGeometry(session, "Patch", [](FbxFieldContainer& c) {
                Ints(c, "Dimensions", {1, 1});
                Doubles(c, "Points", {1, 2, 3});
            }, form);
            const auto patches = All<FbxPatch>(read.mScene);
            ASSERT_EQ(patches.size(), 1u);
            EXPECT_EQ(patches[0]->GetPatchUType(), FbxPatch::eLinear);
            EXPECT_EQ(patches[0]->GetPatchVType(), FbxPatch::eLinear);
        }
        {
            // "FlipNormals" has to be present for the trimmed surface to be made at all. Its value
            // does not decide that: the trim region test writes 0 and still gets its surface.
            const Read with = ReadGeometry(session, "TrimNurbsSurface", [](FbxFieldContainer& c) {
                c.WriteIntField("TrimmedNurbVersion", 100);
                c.WriteIntField("FlipNormals", 1);
            }, form);
            ASSERT_EQ(All<FbxTrimNurbsSurface>(with.mScene).size(), 1u);
            EXPECT_TRUE(All<FbxTrimNurbsSurface>(with.mScene)[0]->GetFlipNormals());
            // The same block without "FlipNormals": the import succeeds, but no trimmed surface is
            // in the scene.
            const Read without = ReadGeometry(session, "TrimNurbsSurface",
                                              [](FbxFieldContainer& c) { c.WriteIntField("TrimmedNurbVersion", 100); },
                                              form);
            EXPECT_EQ(All<FbxTrimNurbsSurface>(without.mScene).size(), 0u);
            // A boundary needs no curves to be made; its version field is enough.
            const Read boundary = ReadGeometry(session, "Boundary", [](FbxFieldContainer& c) {
                c.WriteIntField("BoundaryVersion", 100);
            }, form);
            EXPECT_EQ(All<FbxBoundary>(boundary.mScene).size(), 1u);
        }
    }
}

// Order plus points gives the open count, 4 + 5 = 9. The closed form takes one knot more and the
// periodic form three more here.
TEST(Fbx6NurbsRead, CurveKnotCountsFollowTheForm) {
    // Order 4 and 5 control points: open 9 knots, closed 10, periodic 12;
    // letter case does not matter.
    const struct {
        const char* mForm;
        int mKnots;
        FbxNurbsCurve::EType mType;
    } cases[] = {{"Open", 9, FbxNurbsCurve::eOpen},
                 {"cLoSeD", 10, FbxNurbsCurve::eClosed},
                 {"PERIODIC", 12, FbxNurbsCurve::ePeriodic}};
    readertest::KitSession session;
    for (const auto& row : cases) {
        const Read read = ReadGeometry(session, "NurbsCurve", [&](FbxFieldContainer& c) {
            c.WriteIntField("Order", 4);
            c.WriteStringField("Form", row.mForm);
            c.WriteIntField("Dimension", 2);
            // Order, form and points are written before the knots because the number of knots is
            // worked out from them. The weight of 2 on every point makes the curve rational,
            // although the weights are all equal.
            Doubles(c, "Points", Points(5, 2.0));
            Doubles(c, "KnotVector", Knots(row.mKnots));
        });
        const auto curves = All<FbxNurbsCurve>(read.mScene);
        ASSERT_EQ(curves.size(), 1u) << row.mForm;
        EXPECT_EQ(curves[0]->GetType(), row.mType);
        EXPECT_EQ(curves[0]->GetDimension(), FbxNurbsCurve::e2D);
        ASSERT_EQ(curves[0]->GetKnotCount(), row.mKnots);
        // Knots are numbered from 0, so the last of 9 must be 8. This shows that the vector was
        // read to its end.
        EXPECT_EQ(curves[0]->GetKnotVector()[row.mKnots - 1], row.mKnots - 1.0);
        EXPECT_TRUE(curves[0]->IsRational());
    }
}

// ------------------------------------------------------------- refusals

struct Refusal {
    // Labels the row in the output of a failing test and has no part in the check.
    const char* mCase;
    const char* mSubType;
    Body mBody;
    const char* mMessage;  // the status message; the object is dropped
};

// The table is built once, on the first call. The bodies run later, when ReadGeometry writes the
// file of their row. Messages are compared as whole strings, so punctuation counts: the weight
// message of the older class ends with a full stop and those of the other classes do not.
const std::vector<Refusal>& Refusals() {
    static const std::vector<Refusal> rows = {
        {"nurb bad form", "Nurb",
         [](FbxFieldContainer& c) {
             // No knot vectors: a bad form's type would need others.
             Surface(c, true, {{"Form", [](FbxFieldContainer& f) { Texts(f, "Form", {"Open", "Twisted"}); }},
                               {"KnotVectorU", [](FbxFieldContainer&) {}},
                               {"KnotVectorV", [](FbxFieldContainer&) {}}});
         },
         "Type of nurb unknown (invalid data)"},
        {"surface bad form", "NurbsSurface",
         [](FbxFieldContainer& c) {
             // The bad word is in U here and in V in the row above, so a check of only one
             // direction would fail one of the two rows.
             Surface(c, false, {{"Form", [](FbxFieldContainer& f) { Texts(f, "Form", {"Bent", "Open"}); }},
                                {"KnotVectorU", [](FbxFieldContainer&) {}},
                                {"KnotVectorV", [](FbxFieldContainer&) {}}});
         },
         "Type of nurb unknown (invalid data)"},
        {"curve bad form reads no points", "NurbsCurve",
         [](FbxFieldContainer& c) {
             c.WriteStringField("Form", "Spiral");
             // Three values do not make a whole point, so reading them would give the control
             // point message. Getting the form message shows that the refusal came first.
             Doubles(c, "Points", {1, 2, 3});
         },
         "Type of nurbs curve unknown (invalid data)"},
        {"nurb 4x4 with 63 values", "Nurb",
         [](FbxFieldContainer& c) {
             // 4 x 4 points take 64 values; dropping one leaves 63, one short of the last weight.
             std::vector<double> points = Points(16);
             points.pop_back();
             // The inner body refers to the local vector. That is valid because Surface calls it
             // before it returns.
             Surface(c, true, {{"Dimensions", [](FbxFieldContainer& f) { Ints(f, "Dimensions", {4, 4}); }},
                               {"Points", [&](FbxFieldContainer& f) { Doubles(f, "Points", points); }}});
         },
         "Control point definition error (wrong number of data)"},
        {"surface points short", "NurbsSurface",
         [](FbxFieldContainer& c) {
             // 19 points give 76 values where 4 x 5 needs 80. The count is a multiple of four, so
             // only the comparison with the dimensions can catch it.
             Surface(c, false, {{"Points", [](FbxFieldContainer& f) { Doubles(f, "Points", Points(19)); }}});
         },
         "Control point definition error (wrong number of data)"},
        {"curve points not in fours", "NurbsCurve",
         [](FbxFieldContainer& c) {
             c.WriteStringField("Form", "Open");
             // Five values are one whole point and one left over. A curve states no dimensions, so
             // divisibility by four is the test that applies.
             Doubles(c, "Points", {1, 2, 3, 1, 5});
         },
         "Control point definition error (wrong number of data)"},
        {"nurb weight at the limit", "Nurb",
         [](FbxFieldContainer& c) {
             std::vector<double> points = Points(20);
             // Index 3 is the weight of the first point. The limit itself is refused; the test
             // after this table shows that 0.0000101 is accepted.
             points[3] = 0.00001;
             Surface(c, true, {{"Points", [&](FbxFieldContainer& f) { Doubles(f, "Points", points); }}});
         },
         "Weight must be greater than 0 (invalid data)."},
        {"surface weight zero", "NurbsSurface",
         [](FbxFieldContainer& c) {
             Surface(c, false, {{"Points", [](FbxFieldContainer& f) { Doubles(f, "Points", Points(20, 0.0)); }}});
         },
         "Weight must be greater than 0 (invalid data)"},
        {"curve weight negative", "NurbsCurve",
         [](FbxFieldContainer& c) {
             c.WriteIntField("Order", 2);
             c.WriteStringField("Form", "Open");
             Doubles(c, "Points", Points(3, -1.0));
             // Three points and order 2 need 5 knots, so the knots are right and the weight is the
             // only fault.
             Doubles(c, "KnotVector", Knots(5));
         },
         "Weight must be greater than 0 (invalid data)"},
        {"multiplicity u short", "Nurb",
         [](FbxFieldContainer& c) {
             Surface(c, true, {{"MultiplicityU", [](FbxFieldContainer& f) { Ints(f, "MultiplicityU", {1, 1, 1}); }}});
         },
         "Multiplicity U definition error (wrong number of data)"},
        {"multiplicity v long", "Nurb",
         [](FbxFieldContainer& c) {
             // Six values for five control points. Extra multiplicities are refused, whereas the
             // same class accepts extra knots.
             Surface(c, true, {{"MultiplicityV",
                                [](FbxFieldContainer& f) { Ints(f, "MultiplicityV", {1, 1, 1, 1, 1, 1}); }}});
         },
         "Multiplicity V definition error (wrong number of data)"},
        {"nurb knots u short", "Nurb",
         [](FbxFieldContainer& c) {
             Surface(c, true, {{"KnotVectorU", [](FbxFieldContainer& f) { Doubles(f, "KnotVectorU", Knots(6)); }}});
         },
         "U knot vector definition error (wrong number of data)"},
        {"surface knots u long", "NurbsSurface",
         [](FbxFieldContainer& c) {
             // Eight knots where 4 + 3 = 7 are needed. For this class a longer vector is an error
             // too.
             Surface(c, false, {{"KnotVectorU", [](FbxFieldContainer& f) { Doubles(f, "KnotVectorU", Knots(8)); }}});
         },
         "U knot vector definition error (wrong number of data)"},
        {"nurb knots v short", "Nurb",
         [](FbxFieldContainer& c) {
             Surface(c, true, {{"KnotVectorV", [](FbxFieldContainer& f) { Doubles(f, "KnotVectorV", Knots(8)); }}});
         },
         "V knot vector definition error (wrong number of data)"},
        {"surface knots v long", "NurbsSurface",
         [](FbxFieldContainer& c) {
             Surface(c, false, {{"KnotVectorV", [](FbxFieldContainer& f) { Doubles(f, "KnotVectorV", Knots(10)); }}});
         },
         "V knot vector definition error (wrong number of data)"},
        {"curve knots short", "NurbsCurve",
         [](FbxFieldContainer& c) {
             c.WriteIntField("Order", 4);
             c.WriteStringField("Form", "Open");
             Doubles(c, "Points", Points(5));
             // Five points and order 4 need 9 knots in the open form, so 8 is one short.
             Doubles(c, "KnotVector", Knots(8));
         },
         "Knot vector definition error (wrong number of data)"},
        // Hostile counts: refused before anything is sized for them.
        {"nurb dimensions without points", "Nurb",
         [](FbxFieldContainer& c) { Ints(c, "Dimensions", {100000, 100000}); },
         "Control point definition error (wrong number of data)"},
        {"surface dimensions without points", "NurbsSurface",
         [](FbxFieldContainer& c) { Ints(c, "Dimensions", {100000, 100000}); },
         "Control point definition error (wrong number of data)"},
        {"patch dimensions without points", "Patch",
         [](FbxFieldContainer& c) { Ints(c, "Dimensions", {100000, 100000}); },
         "Control point definition error (wrong number of data)"},
        {"surface dimensions overflowing", "NurbsSurface",
         [](FbxFieldContainer& c) {
             // 65536 * 65536 is 2 to the power 32, which becomes 0 when cut to 32 bits. A product
             // taken in that width would hide the size, so the count must be refused on its true
             // value.
             Ints(c, "Dimensions", {65536, 65536});
             Doubles(c, "Points", Points(1));
         },
         "Control point definition error (wrong number of data)"},
        {"nurb negative dimensions", "Nurb",
         [](FbxFieldContainer& c) {
             // -4 * -5 is 20, exactly the number of points written. A check of the product alone
             // would let this pass, so the sign of each dimension matters.
             Ints(c, "Dimensions", {-4, -5});
             Doubles(c, "Points", Points(20));
         },
         "Control point definition error (wrong number of data)"},
        {"surface huge order", "NurbsSurface",
         [](FbxFieldContainer& c) {
             // 1 << 30 is 1073741824, and twice that is one more than a 32-bit int can hold. Sums
             // built on such an order must not overflow into a number that happens to match.
             Surface(c, false,
                     {{"NurbsSurfaceOrder", [](FbxFieldContainer& f) { Ints(f, "NurbsSurfaceOrder", {1 << 30, 4}); }},
                      {"Form", [](FbxFieldContainer& f) { Texts(f, "Form", {"Periodic", "Open"}); }}});
         },
         "U knot vector definition error (wrong number of data)"},
        {"curve huge order", "NurbsCurve",
         [](FbxFieldContainer& c) {
             // No "KnotVector" follows, so the row expects the missing knots to be reported as a
             // wrong number of data.
             c.WriteIntField("Order", 1 << 30);
             c.WriteStringField("Form", "Periodic");
             Doubles(c, "Points", Points(2));
         },
         "Knot vector definition error (wrong number of data)"},
        {"nurb knots before dimensions", "Nurb",
         [](FbxFieldContainer& c) { Doubles(c, "KnotVectorU", Knots(7)); },
         "U knot vector definition error (wrong number of data)"},
        {"surface knots before dimensions", "NurbsSurface",
         [](FbxFieldContainer& c) { Doubles(c, "KnotVectorV", Knots(9)); },
         "V knot vector definition error (wrong number of data)"},
        {"nurb multiplicities before dimensions", "Nurb",
         [](FbxFieldContainer& c) { Ints(c, "MultiplicityU", {1, 1}); },
         "Multiplicity U definition error (wrong number of data)"},
        {"curve knots before points", "NurbsCurve",
         [](FbxFieldContainer& c) {
             // The form is known but no points have been read, so there is no count yet that the
             // eight knots could match.
             c.WriteStringField("Form", "Open");
             Doubles(c, "KnotVector", Knots(8));
         },
         "Knot vector definition error (wrong number of data)"},
    };
    return rows;
}

// The object must be gone and the status must carry the reason, while the import itself still
// counts as done, as ReadGeometry expects. Counting FbxGeometry covers every sub-type in the
// table.
TEST(Fbx6NurbsRead, EveryRefusalNamesItsFaultAndDropsTheObject) {
    readertest::KitSession session;
    for (const Refusal& row : Refusals()) {
        SCOPED_TRACE(row.mCase);
        const Read read = ReadGeometry(session, row.mSubType, row.mBody);
        EXPECT_EQ(read.mResult.mStatus.GetCode(), FbxStatus::eFailure);
        EXPECT_STREQ(read.mResult.mStatus.GetErrorString(), row.mMessage);
        EXPECT_EQ(All<FbxGeometry>(read.mScene).size(), 0u);
    }
}

TEST(Fbx6NurbsRead, WeightJustAboveTheLimitIsAccepted) {
    readertest::KitSession session;
    const Read read = ReadGeometry(session, "Nurb", [](FbxFieldContainer& c) {
        std::vector<double> points = Points(20);
        // Just over the limit of 0.00001, which the table expects to be refused. Together the two
        // cases fix the comparison as strictly greater.
        points[3] = 0.0000101;
        Surface(c, true, {{"Points", [&](FbxFieldContainer& f) { Doubles(f, "Points", points); }}});
    });
    EXPECT_EQ(read.mResult.mStatus.GetCode(), FbxStatus::eSuccess);
    ASSERT_EQ(All<FbxNurbs>(read.mScene).size(), 1u);
}

// ------------------------------------------------------------- trim regions

TEST(Fbx6NurbsRead, TrimRegionsAreMadeAgainFromTheBoundaries) {
    // Boundary loops in the surface's u, v plane: an outer loop
    // (counter-clockwise), a hole in it (clockwise), a second outer loop.
    const auto loop = [](FbxFieldContainer& c, bool pCounterClockwise, double pAt) {
        // Four points of u, v, 0 and weight 1, visited as (0,0), (1,0), (1,1), (0,1), which is
        // counter-clockwise. The other square visits the same corners as (0,0), (0,1), (1,1),
        // (1,0).
        std::vector<double> square = {0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1};
        if (!pCounterClockwise) square = {0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1};
        // Steps by four so that only u is moved. With the offsets used below the loops cover u
        // from 0 to 1, from 0.25 to 1.25 and from 5 to 6.
        for (size_t i = 0; i < square.size(); i += 4) square[i] += pAt;
        c.WriteIntField("Order", 2);
        c.WriteStringField("Form", "Closed");
        Doubles(c, "Points", square);
        // A closed curve of 4 points and order 2 needs 4 + 2 + 1 = 7 knots.
        Doubles(c, "KnotVector", Knots(7));
    };
    const auto path = readertest::TempDir() / "trim.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Geometry"});
        readertest::StartBlockField(c, "Objects");
        // "FlipNormals" is written even though it is 0, because without the field no trimmed
        // surface would be made.
        fixture6::Object(c, "Geometry", "Geometry::Trim", "TrimNurbsSurface",
                         [](FbxFieldContainer& b) { b.WriteIntField("FlipNormals", 0); });
        fixture6::Object(c, "Geometry", "Geometry::Surface", "NurbsSurface", [](FbxFieldContainer& b) {
            Surface(b, false);
        });
        const char* curves[] = {"Geometry::C0", "Geometry::C1", "Geometry::C2"};
        const bool ccw[] = {true, false, true};
        const double at[] = {0, 0.25, 5};
        for (int i = 0; i < 3; ++i) {
            // Makes the names "Geometry::B0" to "Geometry::B2". They must match the names in the
            // connections below, since the objects are linked by name.
            fixture6::Object(c, "Geometry", (std::string("Geometry::B") + char('0' + i)).c_str(), "Boundary",
                             [](FbxFieldContainer& b) { b.WriteIntField("BoundaryVersion", 100); });
            fixture6::Object(c, "Geometry", curves[i], "NurbsCurve",
                             [&](FbxFieldContainer& b) { loop(b, ccw[i], at[i]); });
        }
        readertest::EndBlockField(c);
        // In each row the object named second holds the one named first: the trimmed surface holds
        // the surface and the three boundaries, and each boundary holds its own curve.
        fixture6::Connections(c, {{"OO", "Geometry::Surface", "Geometry::Trim"},
                                  {"OO", "Geometry::B0", "Geometry::Trim"},
                                  {"OO", "Geometry::B1", "Geometry::Trim"},
                                  {"OO", "Geometry::B2", "Geometry::Trim"},
                                  {"OO", "Geometry::C0", "Geometry::B0"},
                                  {"OO", "Geometry::C1", "Geometry::B1"},
                                  {"OO", "Geometry::C2", "Geometry::B2"}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    const auto trims = All<FbxTrimNurbsSurface>(scene);
    ASSERT_EQ(trims.size(), 1u);
    const FbxTrimNurbsSurface& trim = *trims[0];
    ASSERT_NE(trim.GetNurbsSurface(), nullptr);
    // The file states no regions. The two counter-clockwise loops each open one, and the clockwise
    // loop joins the region of the first, so the regions have two boundaries and one.
    ASSERT_EQ(trim.GetTrimRegionCount(), 2);
    ASSERT_EQ(trim.GetBoundaryCount(0), 2);
    ASSERT_EQ(trim.GetBoundaryCount(1), 1);
    EXPECT_STREQ(trim.GetBoundary(0, 0)->GetName(), "B0");
    // The first argument is the boundary within the region and the second is the region: (1, 0) is
    // the hole of the first region, while (0, 1) is the outer loop of the second.
    EXPECT_STREQ(trim.GetBoundary(1, 0)->GetName(), "B1");
    EXPECT_STREQ(trim.GetBoundary(0, 1)->GetName(), "B2");
    // Region 2 is one past the last, and the call is expected to answer with null.
    EXPECT_EQ(trim.GetBoundary(0, 2), nullptr);
    EXPECT_EQ(trim.GetBoundary(0, 0)->GetCurveCount(), 1);
}

}  // namespace

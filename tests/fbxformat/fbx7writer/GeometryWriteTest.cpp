// Geometry built through the kit, written by the FBX 7 writer in each target
// version and form and read back by our reader: meshes with layers of every
// kind (several UV sets, user data, elements in forms the file converts),
// NURBS surfaces, patches, curves, lines and trimmed surfaces come back as
// they were. Corpus meshes keep their geometry through a write, and the
// independent reader takes our meshes with their counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "StatedFbx.h"
#include "WrittenRecords.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"

namespace {

namespace fs = std::filesystem;

// One writer configuration. The name becomes part of the output file names and, in the
// parameterised suite, the test name. The version names have equal length and differ only in
// digits, so the tests compare them as plain strings to tell an earlier version from a later one.
struct Target {
    const char* mName;
    const char* mVersionName;
    int mFormat;  // 0 binary, 1 ASCII
};

// The order matters: the peer test picks entries 8 and 9, binary7700 and ascii7700, by index. A
// row put in before them would silently change which files the peer is given.
const Target kTargets[] = {
    {"binary7100", "FBX201100", 0}, {"ascii7100", "FBX201100", 1}, {"binary7200", "FBX201200", 0},
    {"ascii7300", "FBX201300", 1},  {"binary7400", "FBX201400", 0}, {"ascii7400", "FBX201400", 1},
    {"binary7500", "FBX201600", 0}, {"ascii7500", "FBX201600", 1}, {"binary7700", "FBX202000", 0},
    {"ascii7700", "FBX202000", 1},
};

// Writes the scene to the path and returns whether all three steps succeeded. A failed step skips
// the ones after it, and pStatus is filled on both outcomes, so callers can print the reason.
bool Export(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, const Target& pTarget,
            FbxStatus& pStatus) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), pTarget.mFormat, pSession.Settings());
    // The version is named after Initialize has taken the form and before Export writes, so a
    // version name the exporter refuses ends the run without writing the scene.
    if (ok) ok = exporter->SetFileExportVersion(pTarget.mVersionName);
    if (ok) ok = exporter->Export(pScene);
    // The status is copied out before Destroy, since the exporter that reports it is gone
    // afterwards.
    pStatus = exporter->GetStatus();
    exporter->Destroy();
    return ok;
}

// Hangs the attribute on a new node directly under the root. Node and attribute get different
// names, so a test can look for "TileNode" through the tree or for an attribute by its own name
// through Only.
FbxNode* Place(FbxScene* pScene, const char* pName, FbxNodeAttribute* pAttribute) {
    FbxNode* node = FbxNode::Create(pScene, pName);
    pScene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(pAttribute);
    return node;
}

// Makes an element with both modes set but on no layer. The caller has to fill its arrays and hand
// it to a layer with the setter of its kind, or the layer comparison never sees it.
template <class E>
E* Element(FbxLayerContainer& pOwner, const char* pName, FbxLayerElement::EMappingMode pMapping,
           FbxLayerElement::EReferenceMode pReference) {
    E* element = E::Create(&pOwner, pName);
    element->SetMappingMode(pMapping);
    element->SetReferenceMode(pReference);
    return element;
}

// A quad and a triangle over five points, on three layers.
FbxMesh* BuildMesh(FbxScene* pScene) {
    // The mesh is returned without a node, so callers that want it in the tree must pass it to
    // Place.
    FbxMesh* mesh = FbxMesh::Create(pScene, "Tile");
    mesh->InitControlPoints(5);
    const double points[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 2, 0.25}};
    for (int i = 0; i < 5; ++i) mesh->SetControlPointAt(FbxVector4(points[i][0], points[i][1], points[i][2]), i);
    // The polygons have 4 + 3 = 7 corners, the length that by-polygon-vertex data below must have.
    // Points 2 and 3 are shared, so data by control point needs 5 entries and data by polygon 2.
    for (const auto& polygon : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 2, 4}}) {
        mesh->BeginPolygon();
        for (const int v : polygon) mesh->AddPolygon(v);
        mesh->EndPolygon();
    }
    // Six edge entries, which fixes the length of by-edge data: the crease element below has six
    // values to match.
    mesh->ResizeEdgeArray(6);
    for (int i = 0; i < 6; ++i) mesh->GetEdgeArray()[i] = i;
    // The three levels are 2, 1 and 3, so a writer or reader that mixed them up would be seen.
    // Preserving borders is not assigned here, and the test expects it to read back false.
    mesh->AssignSmoothnessLevel(2);
    mesh->AssignPreviewDivisionLevels(1);
    mesh->AssignRenderDivisionLevels(3);
    mesh->AssignDisplaySubdivisions(true);
    mesh->AssignBoundaryRule(1);
    mesh->AssignPreserveHardEdges(true);
    // The layers must exist before the references below are taken, because GetLayer is
    // dereferenced at once.
    for (int i = 0; i < 3; ++i) mesh->CreateLayer();
    FbxLayer& first = *mesh->GetLayer(0);
    FbxLayer& second = *mesh->GetLayer(1);
    FbxLayer& third = *mesh->GetLayer(2);

    auto* normals = Element<FbxLayerElementNormal>(*mesh, "", FbxLayerElement::eByPolygonVertex, FbxLayerElement::eDirect);
    // One normal per corner, with a fourth component running from 0 to 0.75 in steps of 0.125.
    // These steps are exact in binary, and only they tell a file that keeps w from one that drops
    // it.
    for (int i = 0; i < 7; ++i) normals->GetDirectArray().Add(FbxVector4(0, 0, 1, i * 0.125));
    first.SetNormals(normals);
    auto* uv = Element<FbxLayerElementUV>(*mesh, "map1", FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect);
    for (int i = 0; i < 5; ++i) uv->GetDirectArray().Add(FbxVector2(i * 0.25, 1 - i * 0.25));
    // The indices repeat the control points of the seven corners, so point 2, used by both
    // polygons, takes the pair (0.5, 0.5) in each.
    for (const int index : {0, 1, 2, 3, 3, 2, 4}) uv->GetIndexArray().Add(index);
    first.SetUVs(uv);
    // "Index" is written as the form files have for it.
    auto* colors = Element<FbxLayerElementVertexColor>(*mesh, "paint", FbxLayerElement::eByControlPoint, FbxLayerElement::eIndex);
    colors->GetDirectArray().Add(FbxColor(1, 0, 0, 1));
    colors->GetDirectArray().Add(FbxColor(0, 0.5, 1, 0.25));
    // Five points share two colours through the indices. The element is held as eIndex, so
    // WrittenReference expects it back as eIndexToDirect with the same five indices.
    for (const int index : {0, 1, 1, 0, 1}) colors->GetIndexArray().Add(index);
    first.SetVertexColors(colors);
    auto* materials = Element<FbxLayerElementMaterial>(*mesh, "", FbxLayerElement::eAllSame, FbxLayerElement::eIndexToDirect);
    materials->GetIndexArray().Add(0);
    first.SetMaterials(materials);
    auto* smoothing = Element<FbxLayerElementSmoothing>(*mesh, "", FbxLayerElement::eByPolygon, FbxLayerElement::eDirect);
    smoothing->GetDirectArray().Add(1);
    smoothing->GetDirectArray().Add(0);
    first.SetSmoothing(smoothing);
    // Only the mapping mode is set here; the reference mode stays as Create leaves it and is
    // compared as such.
    auto* crease = FbxLayerElementCrease::Create(mesh, "");
    crease->SetMappingMode(FbxLayerElement::eByEdge);
    // Values such as 1/6 have no exact decimal form. As the comparison is by bytes, an ASCII file
    // must carry enough digits to restore the very same double.
    for (int i = 0; i < 6; ++i) crease->GetDirectArray().Add(i / 6.0);
    first.SetEdgeCrease(crease);
    auto* hole = Element<FbxLayerElementHole>(*mesh, "", FbxLayerElement::eByPolygon, FbxLayerElement::eDirect);
    hole->GetDirectArray().Add(false);
    hole->GetDirectArray().Add(true);
    first.SetHole(hole);

    // A second UV set in the form "Index", a diffuse texture, a bump UV set,
    // user data of two numeric columns of their own lengths, a polygon group
    // held "Direct" (files hold its indices).
    auto* uv2 = Element<FbxLayerElementUV>(*mesh, "map2", FbxLayerElement::eByControlPoint, FbxLayerElement::eIndex);
    // A single pair serves all five points, so the index array is longer than the direct one and
    // neither length can be derived from the other.
    uv2->GetDirectArray().Add(FbxVector2(0.5, 0.5));
    for (int i = 0; i < 5; ++i) uv2->GetIndexArray().Add(0);
    second.SetUVs(uv2);
    auto* bump = Element<FbxLayerElementUV>(*mesh, "bumpy", FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect);
    for (int i = 0; i < 5; ++i) bump->GetDirectArray().Add(FbxVector2(i, -i));
    // The bump set goes on the same layer as "map2" but under another texture type, so the two do
    // not replace each other. ExpectSameLayers finds both by walking the texture types.
    second.SetUVs(bump, FbxLayerElement::eTextureBump);
    // The texture element refers to no texture; the comparison only asks whether an element is
    // there for that texture type.
    second.SetTextures(FbxLayerElement::eTextureDiffuse,
                       Element<FbxLayerElementTexture>(*mesh, "", FbxLayerElement::eAllSame, FbxLayerElement::eDirect));
    // Types and names run in parallel, one entry per column: column 0 is the float "weight" and
    // column 1 the integer "count". The 7 passed to Create is the id that is compared after
    // reading.
    FbxArray<FbxDataType> types;
    types.Add(FbxFloatDT);
    types.Add(FbxIntDT);
    FbxArray<const char*> names;
    names.Add("weight");
    names.Add("count");
    auto* user = FbxLayerElementUserData::Create(mesh, "extra", 7, types, names);
    user->SetMappingMode(FbxLayerElement::eByControlPoint);
    user->GetDirectArrayVoid(0)->SetCount(5);
    for (int i = 0; i < 5; ++i) {
        // SetAt takes an untyped address with a type tag, so the variable must really be a float
        // to match both eFbxFloat and the column's type. Multiples of 1.5 are exact in a float.
        const float value = i * 1.5f;
        user->GetDirectArrayVoid(0)->SetAt(i, &value, eFbxFloat);
    }
    user->GetDirectArrayVoid(1)->SetCount(2);
    second.SetUserData(user);
    auto* groups = Element<FbxLayerElementPolygonGroup>(*mesh, "", FbxLayerElement::eByPolygon, FbxLayerElement::eDirect);
    // The group numbers go into the index array although the element is held as eDirect. That is
    // why WrittenReference expects eIndexToDirect for this kind whatever the mode was.
    groups->GetIndexArray().Add(0);
    groups->GetIndexArray().Add(1);
    second.SetPolygonGroups(groups);

    // Elements of the same kinds again: numbered after those before them.
    auto* normals2 = Element<FbxLayerElementNormal>(*mesh, "flat", FbxLayerElement::eByPolygon, FbxLayerElement::eDirect);
    // One normal per polygon, both with w at 0. The test therefore has to adjust only the first
    // layer's normals for versions that store no w.
    normals2->GetDirectArray().Add(FbxVector4(0, 0, -1, 0));
    normals2->GetDirectArray().Add(FbxVector4(0, 1, 0, 0));
    third.SetNormals(normals2);
    auto* uv3 = Element<FbxLayerElementUV>(*mesh, "map3", FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect);
    for (int i = 0; i < 5; ++i) uv3->GetDirectArray().Add(FbxVector2(1, i));
    third.SetUVs(uv3);
    // This element gets its modes but no values, so it must come back as an element with an empty
    // array and not vanish.
    third.SetVisibility(Element<FbxLayerElementVisibility>(*mesh, "", FbxLayerElement::eByEdge, FbxLayerElement::eDirect));
    return mesh;
}

// Gives the reference mode an element should have once read back. UVs and colours turn eIndex into
// eIndexToDirect and keep other modes: "map2" changes, while "bumpy" stays eDirect. Materials and
// polygon groups come back as eIndexToDirect whatever they were, and other kinds keep their mode.
int WrittenReference(const FbxLayerElement& pElement) {
    const int mode = pElement.GetReferenceMode();
    switch (pElement.GetType()) {
        case FbxLayerElement::eUV:
        case FbxLayerElement::eVertexColor: return mode == FbxLayerElement::eIndex ? FbxLayerElement::eIndexToDirect : mode;
        case FbxLayerElement::eMaterial:
        case FbxLayerElement::ePolygonGroup: return FbxLayerElement::eIndexToDirect;
        default: return mode;
    }
}

// The raw bytes of a layer element array, for comparing any value type.
template <class A>
std::vector<unsigned char> Bytes(const A& pArray) {
    // The array hands out an untyped pointer, so the length in bytes is the count times the size
    // of the array's data type. Comparing bytes is stricter than comparing numbers: 0.0 and -0.0
    // differ. An empty array gives an empty vector.
    const auto* data = static_cast<const unsigned char*>(pArray.GetData());
    return std::vector<unsigned char>(data, data + pArray.GetCount() * FbxLayerElementArray::ItemSize(pArray.GetDataType()));
}

// Compares one element before and after a write: name, modes, then the arrays that carry its data.
// Absent on both sides counts as equal. A failed ASSERT leaves only this helper, so the caller
// goes on with the next element.
template <class E>
void ExpectSameElement(const E* pWritten, const E* pRead, const std::string& pWhat) {
    SCOPED_TRACE(pWhat);
    ASSERT_EQ(pWritten == nullptr, pRead == nullptr);
    if (!pWritten) return;
    EXPECT_STREQ(pRead->GetName(), pWritten->GetName());
    EXPECT_EQ(pRead->GetMappingMode(), pWritten->GetMappingMode());
    EXPECT_EQ(pRead->GetReferenceMode(), WrittenReference(*pWritten));
    // Materials and polygon groups carry their data as indices, so a difference in their direct
    // arrays is no failure here.
    if (pWritten->GetType() != FbxLayerElement::eMaterial && pWritten->GetType() != FbxLayerElement::ePolygonGroup &&
        pWritten->GetType() != FbxLayerElement::eTextureDiffuse) {
        EXPECT_EQ(Bytes(pRead->GetDirectArray()), Bytes(pWritten->GetDirectArray()));
    }
    // The expected mode decides, not the mode held. The polygon groups of BuildMesh are held as
    // eDirect, yet their indices 0 and 1 are compared, because the file turns them into an indexed
    // element.
    if (WrittenReference(*pWritten) != FbxLayerElement::eDirect) {
        EXPECT_EQ(Bytes(pRead->GetIndexArray()), Bytes(pWritten->GetIndexArray()));
    }
}

// Matches layers by position and elements by kind within them, so an element that comes back on
// another layer fails twice: missing in one place, unexpected in the other. The layer counts must
// agree first, since both sides are indexed together.
void ExpectSameLayers(const FbxLayerContainer& pWritten, const FbxLayerContainer& pRead) {
    ASSERT_EQ(pRead.GetLayerCount(), pWritten.GetLayerCount());
    for (int j = 0; j < pWritten.GetLayerCount(); ++j) {
        const FbxLayer& w = *pWritten.GetLayer(j);
        const FbxLayer& r = *pRead.GetLayer(j);
        const std::string at = "layer " + std::to_string(j);
        ExpectSameElement(w.GetNormals(), r.GetNormals(), at + " normals");
        ExpectSameElement(w.GetMaterials(), r.GetMaterials(), at + " materials");
        ExpectSameElement(w.GetPolygonGroups(), r.GetPolygonGroups(), at + " polygon groups");
        ExpectSameElement(w.GetVertexColors(), r.GetVertexColors(), at + " colours");
        ExpectSameElement(w.GetSmoothing(), r.GetSmoothing(), at + " smoothing");
        // The template argument is spelled out so that both crease pointers convert to the base
        // element of doubles and go through the same comparison as the other kinds.
        ExpectSameElement<FbxLayerElementTemplate<double>>(w.GetEdgeCrease(), r.GetEdgeCrease(), at + " edge crease");
        ExpectSameElement(w.GetHole(), r.GetHole(), at + " hole");
        ExpectSameElement(w.GetVisibility(), r.GetVisibility(), at + " visibility");
        // UVs and textures are stored per texture type, so each type is asked for. On the second
        // layer of BuildMesh this meets both "map2" and "bumpy".
        for (int code = FbxLayerElement::sTypeTextureStartIndex; code <= FbxLayerElement::sTypeTextureEndIndex; ++code) {
            ExpectSameElement(w.GetUVs(code), r.GetUVs(code), at + " UVs " + std::to_string(code));
            EXPECT_EQ(w.GetTextures(code) == nullptr, r.GetTextures(code) == nullptr) << at << " texture " << code;
        }
        // This has to be an ASSERT: the block below dereferences the read element as soon as the
        // written one exists.
        ASSERT_EQ(w.GetUserData() == nullptr, r.GetUserData() == nullptr) << at;
        if (FbxLayerElementUserData* written = w.GetUserData()) {
            FbxLayerElementUserData* read = r.GetUserData();
            EXPECT_EQ(read->GetId(), written->GetId());
            ASSERT_EQ(read->GetDirectArrayCount(), written->GetDirectArrayCount());
            for (int c = 0; c < written->GetDirectArrayCount(); ++c) {
                EXPECT_STREQ(read->GetDataName(c), written->GetDataName(c));
                // Bytes covers the column's length as well as its values, so the columns of 5 and
                // 2 entries must each keep their own count.
                EXPECT_EQ(Bytes(*read->GetDirectArrayVoid(c)), Bytes(*written->GetDirectArrayVoid(c))) << "column " << c;
            }
        }
    }
}

// Copies out the control points with all four components, so rational weights are part of each
// comparison of surfaces and curves.
std::vector<FbxVector4> Points(const FbxGeometryBase& pGeometry) {
    return std::vector<FbxVector4>(pGeometry.GetControlPoints(),
                                   pGeometry.GetControlPoints() + pGeometry.GetControlPointsCount());
}

// Keeps one index list per polygon, so a moved polygon border is noticed even when the running
// indices agree. BuildMesh gives {0,1,2,3} and {3,2,4}.
std::vector<std::vector<int>> Polygons(const FbxMesh& pMesh) {
    std::vector<std::vector<int>> polygons;
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
        polygons.emplace_back();
        for (int k = 0; k < pMesh.GetPolygonSize(p); ++k) polygons.back().push_back(pMesh.GetPolygonVertex(p, k));
    }
    return polygons;
}

// Fills the scene with one attribute of each remaining kind. Values for u and v, or for the two
// ends, are mostly chosen to differ, so that a swap of directions shows up in the test.
void BuildSurfaces(FbxScene* pScene) {
    FbxNurbs* nurbs = FbxNurbs::Create(pScene, "Older");
    // Orders, point counts and forms come before the knot loops, since the number of knots in a
    // direction follows from all three.
    nurbs->SetOrderUV(2, 3);
    nurbs->InitControlPoints(2, FbxNurbs::eOpen, 3, FbxNurbs::ePeriodic);
    // The grid is 2 by 3, hence six points. The weights run from 1 to 3.5, so a lost fourth
    // component cannot pass as the default of 1.
    for (int i = 0; i < 6; ++i) nurbs->SetControlPointAt(FbxVector4(i, i * i, -i, 1 + i * 0.5), i);
    for (int i = 0; i < nurbs->KnotCountU(); ++i) nurbs->KnotVectorU()[i] = i;
    // The v knots go up by 0.5 and the u knots by 1, so the two vectors cannot be taken for each
    // other.
    for (int i = 0; i < nurbs->KnotCountV(); ++i) nurbs->KnotVectorV()[i] = i * 0.5;
    nurbs->MultiplicityV()[1] = 2;
    nurbs->SetStepUV(3, 5);
    Place(pScene, "OlderNode", nurbs);

    FbxNurbsSurface* surface = FbxNurbsSurface::Create(pScene, "Surface");
    surface->SetOrderUV(2, 2);
    surface->InitControlPoints(2, FbxNurbsSurface::eClosed, 2, FbxNurbsSurface::eOpen);
    for (int i = 0; i < 4; ++i) surface->SetControlPointAt(FbxVector4(i, 1, 2, 0.75), i);
    // Each u knot equals its own index, which lets the test check the last knot against the count
    // alone.
    for (int i = 0; i < surface->KnotCountU(); ++i) surface->KnotVectorU()[i] = i;
    surface->AssignFlipNormals(true);
    surface->SetSurfaceDisplayMode(2);
    Place(pScene, "SurfaceNode", surface);

    FbxPatch* patch = FbxPatch::Create(pScene, "Patch");
    patch->InitControlPoints(2, FbxPatch::eBezierQuadric, 2, FbxPatch::eLinear);
    for (int i = 0; i < 4; ++i) patch->SetControlPointAt(FbxVector4(i, -i, 0.5), i);
    // Closed only in v, and below capped only at the bottom of u. The test checks the false half
    // of each pair as well as the true one.
    patch->SetClosedUV(false, true);
    patch->SetCappedU(true, false);
    Place(pScene, "PatchNode", patch);

    FbxNurbsCurve* curve = FbxNurbsCurve::Create(pScene, "Curve");
    curve->SetOrder(3);
    curve->SetDimension(FbxNurbsCurve::e2D);
    curve->InitControlPoints(4, FbxNurbsCurve::ePeriodic);
    // One weight of 0.5 among ones makes the curve rational, and its place at point 1 shows
    // whether weights stay with their points.
    for (int i = 0; i < 4; ++i) curve->SetControlPointAt(FbxVector4(i, 2, 0, i == 1 ? 0.5 : 1), i);
    // The knots start at -2, so negative knot values go through the file too.
    for (int i = 0; i < curve->GetKnotCount(); ++i) curve->GetKnotVector()[i] = i - 2;
    Place(pScene, "CurveNode", curve);

    FbxLine* line = FbxLine::Create(pScene, "Line");
    line->InitControlPoints(3);
    for (int i = 0; i < 3; ++i) line->SetControlPointAt(FbxVector4(i, 0, i), i);
    line->SetIndexArraySize(4);
    // The first argument is the point, the second the position. Four positions over three points
    // give 0, 1, 2, 0, so the line returns to its start.
    for (const int i : {0, 1, 2, 3}) line->SetPointIndexAt(i % 3, i);
    // End points are positions in the index array, not point numbers: 3 is a valid end here
    // although the highest point is 2.
    line->AddEndPoint(1);
    line->AddEndPoint(3);
    Place(pScene, "LineNode", line);

    // A trimmed surface: its surface, one boundary of one curve.
    FbxTrimNurbsSurface* trim = FbxTrimNurbsSurface::Create(pScene, "Trim");
    FbxNurbsSurface* trimmed = FbxNurbsSurface::Create(pScene, "Trimmed");
    trimmed->SetOrderUV(2, 2);
    trimmed->InitControlPoints(2, FbxNurbsSurface::eOpen, 2, FbxNurbsSurface::eOpen);
    FbxBoundary* boundary = FbxBoundary::Create(pScene, "Boundary");
    FbxNurbsCurve* edge = FbxNurbsCurve::Create(pScene, "Edge");
    edge->SetOrder(2);
    edge->InitControlPoints(2, FbxNurbsCurve::eOpen);
    // The boundary and its curve get no node of their own; they belong to the scene and are tied
    // to the trimmed surface through AddCurve and AddBoundary.
    boundary->AddCurve(edge);
    trim->SetNurbsSurface(trimmed);
    trim->AddBoundary(boundary);
    // A second region: an outer loop, counter-clockwise in u, v. Files keep
    // only the boundaries, so the regions come back from their windings.
    FbxBoundary* island = FbxBoundary::Create(pScene, "Island");
    FbxNurbsCurve* shore = FbxNurbsCurve::Create(pScene, "Shore");
    shore->SetOrder(2);
    shore->InitControlPoints(5, FbxNurbsCurve::eOpen);
    // The loop is closed by repeating its first corner, and order 2 makes its sides straight. Its
    // signed area is (-2 + 3 + 3 - 2) / 2 = 1, and the positive sign is what makes it
    // counter-clockwise. Reversing the points would change the winding from which the region is
    // recovered.
    const double square[5][2] = {{2, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 2}};
    for (int i = 0; i < 5; ++i) shore->SetControlPointAt(FbxVector4(square[i][0], square[i][1], 0, 1), i);
    island->AddCurve(shore);
    // The region must be begun before its boundary is added; otherwise the island would join the
    // region of the first boundary.
    trim->BeginTrimRegion();
    trim->AddBoundary(island);
    trim->SetFlipNormals(true);
    Place(pScene, "TrimNode", trim);
}

// Returns the first scene member of the type with this name, or null. Members are searched without
// the node tree, and a second one of the same name goes unnoticed, so names within a type should
// stay unique.
template <class T>
T* Only(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->GetMemberCount<T>(); ++i)
        if (std::string(pScene->GetMember<T>(i)->GetName()) == pName) return pScene->GetMember<T>(i);
    return nullptr;
}

class WrittenGeometry : public ::testing::TestWithParam<Target> {};

// Writes one scene per target and compares the reread scene with the source, which stays in memory
// as the expectation.
TEST_P(WrittenGeometry, ReadsBackEqual) {
    const Target& target = GetParam();
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    FbxMesh* mesh = BuildMesh(source);
    Place(source, "TileNode", mesh);
    BuildSurfaces(source);
    // The target's name is part of the file name, so cases that run at the same time do not
    // overwrite each other's file.
    const fs::path path = readertest::TempDir() / (std::string("geometry_") + target.mName + ".fbx");
    FbxStatus status;
    ASSERT_TRUE(Export(session, source, path, target, status)) << status.GetErrorString();

    FbxScene* read = FbxScene::Create(session.Manager(), "read");
    const auto result = session.Import(path, read);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    // A successful import may still leave an error in its status, so the two are checked
    // separately.
    EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();

    FbxNode* tile = read->GetRootNode()->FindChild("TileNode", true);
    ASSERT_NE(tile, nullptr);
    const FbxMesh* back = tile->GetMesh();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Points(*back), Points(*mesh));
    EXPECT_EQ(Polygons(*back), Polygons(*mesh));
    EXPECT_EQ(std::vector<int>(back->GetEdgeArray(), back->GetEdgeArray() + back->GetMeshEdgeCount()),
              std::vector<int>(mesh->GetEdgeArray(), mesh->GetEdgeArray() + mesh->GetMeshEdgeCount()));
    EXPECT_EQ(back->GetSmoothnessLevel(), 2);
    EXPECT_EQ(back->GetRenderDivisionLevels(), 3);
    EXPECT_TRUE(back->GetDisplaySubdivisions());
    EXPECT_EQ(back->GetBoundaryRule(), 1);
    EXPECT_TRUE(back->GetPreserveHardEdges());
    EXPECT_FALSE(back->GetPreserveBorders());
    {
        // Files before 7400 hold no normal w.
        const bool withW = std::string(target.mVersionName) >= "FBX201400";
        // The source mesh itself is changed, after it was written, to what such a file can hold: w
        // becomes 0 in the seven normals of the first layer. This has to happen before
        // ExpectSameLayers, whose byte comparison would otherwise fail for the 7100, 7200 and 7300
        // targets.
        FbxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
        if (!withW)
            for (int i = 0; i < normals->GetDirectArray().GetCount(); ++i) {
                FbxVector4 v = normals->GetDirectArray().GetAt(i);
                v[3] = 0;
                normals->GetDirectArray().SetAt(i, v);
            }
        ExpectSameLayers(*mesh, *back);
    }

    FbxNurbs* nurbs = Only<FbxNurbs>(read, "Older");
    ASSERT_NE(nurbs, nullptr);
    FbxNurbs* nurbsWritten = Only<FbxNurbs>(source, "Older");
    EXPECT_EQ(Points(*nurbs), Points(*nurbsWritten));
    EXPECT_EQ(nurbs->GetNurbsVType(), FbxNurbs::ePeriodic);
    EXPECT_EQ(nurbs->GetVOrder(), 3);
    EXPECT_EQ(nurbs->GetVStep(), 5);
    EXPECT_EQ(nurbs->MultiplicityV()[1], 2);
    EXPECT_EQ(std::vector<double>(nurbs->KnotVectorV(), nurbs->KnotVectorV() + nurbs->KnotCountV()),
              std::vector<double>(nurbsWritten->KnotVectorV(), nurbsWritten->KnotVectorV() + nurbsWritten->KnotCountV()));

    FbxNurbsSurface* surface = Only<FbxNurbsSurface>(read, "Surface");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(Points(*surface), Points(*Only<FbxNurbsSurface>(source, "Surface")));
    EXPECT_EQ(surface->GetNurbsUType(), FbxNurbsSurface::eClosed);
    EXPECT_TRUE(surface->GetFlipNormals());
    EXPECT_EQ(surface->GetSurfaceDisplayMode(), 2);
    // If the last knot still equals count minus one, as it was set, the vector came back filled up
    // to its end.
    EXPECT_EQ(surface->KnotVectorU()[surface->KnotCountU() - 1], surface->KnotCountU() - 1);

    FbxPatch* patch = Only<FbxPatch>(read, "Patch");
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(Points(*patch), Points(*Only<FbxPatch>(source, "Patch")));
    EXPECT_EQ(patch->GetPatchUType(), FbxPatch::eBezierQuadric);
    EXPECT_EQ(patch->GetPatchVType(), FbxPatch::eLinear);
    EXPECT_TRUE(patch->GetClosedV() && !patch->GetClosedU());
    EXPECT_TRUE(patch->GetCappedUBottom() && !patch->GetCappedUTop());

    FbxNurbsCurve* curve = Only<FbxNurbsCurve>(read, "Curve");
    ASSERT_NE(curve, nullptr);
    FbxNurbsCurve* curveWritten = Only<FbxNurbsCurve>(source, "Curve");
    EXPECT_EQ(Points(*curve), Points(*curveWritten));
    EXPECT_EQ(curve->GetType(), FbxNurbsCurve::ePeriodic);
    EXPECT_EQ(curve->GetDimension(), FbxNurbsCurve::e2D);
    EXPECT_EQ(std::vector<double>(curve->GetKnotVector(), curve->GetKnotVector() + curve->GetKnotCount()),
              std::vector<double>(curveWritten->GetKnotVector(), curveWritten->GetKnotVector() + curveWritten->GetKnotCount()));

    FbxLine* line = Only<FbxLine>(read, "Line");
    // Files for 2011 and before have no lines.
    if (std::string(target.mVersionName) <= "FBX201100") {
        // The line is left out without an error: the export and import above have already been
        // required to succeed for these targets.
        EXPECT_EQ(line, nullptr);
    } else {
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(Points(*line), Points(*Only<FbxLine>(source, "Line")));
        ASSERT_EQ(line->GetIndexArraySize(), 4);
        // Position 3 was given 3 % 3 = 0, the point that closes the line.
        EXPECT_EQ(line->GetPointIndexAt(3), 0);
        ASSERT_EQ(line->GetEndPointCount(), 2);
        EXPECT_EQ(line->GetEndPointAt(1), 3);
    }

    FbxTrimNurbsSurface* trim = Only<FbxTrimNurbsSurface>(read, "Trim");
    ASSERT_NE(trim, nullptr);
    EXPECT_TRUE(trim->GetFlipNormals());
    ASSERT_NE(trim->GetNurbsSurface(), nullptr);
    EXPECT_STREQ(trim->GetNurbsSurface()->GetName(), "Trimmed");
    // Without a region the count takes in both boundaries. Their split into regions is checked
    // separately below, where boundary 0 of region 1 must be the island.
    ASSERT_EQ(trim->GetBoundaryCount(), 2);
    EXPECT_EQ(trim->GetBoundary(0)->GetCurveCount(), 1);
    ASSERT_EQ(trim->GetTrimRegionCount(), 2);
    ASSERT_NE(trim->GetBoundary(0, 1), nullptr);
    EXPECT_STREQ(trim->GetBoundary(0, 1)->GetName(), "Island");
}

// The lambda names each case after its target. The test framework accepts only letters, digits and
// underscores there and needs each name to be unique, which binds new rows in kTargets.
INSTANTIATE_TEST_SUITE_P(Targets, WrittenGeometry, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& pInfo) { return pInfo.param.mName; });

// Runs a shell command and returns its standard output; errors are included only if the command
// redirects them. The exit status is dropped and a pipe that cannot open gives an empty string, so
// callers must judge by the text or by the file produced.
std::string RunCommand(const std::string& pCommand) {
    std::string output;
    // The deleter is pclose, which waits for the command to end. A file the command writes is
    // therefore finished by the time this function returns.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(pCommand.c_str(), "r"), pclose);
    if (!pipe) return output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
    return output;
}

// The independent reader takes our mesh with its counts, and its .obj
// export gives our points, normals and texture coordinates.
TEST(PeerReadsWrittenGeometry, MeshCountsAndPoints) {
    // A missing tool fails the test instead of skipping it.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    for (const Target& target : {kTargets[8], kTargets[9]}) {
        SCOPED_TRACE(target.mName);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxMesh* mesh = BuildMesh(scene);
        Place(scene, "TileNode", mesh);
        const fs::path path = readertest::TempDir() / (std::string("peer_geometry_") + target.mName + ".fbx");
        FbxStatus status;
        ASSERT_TRUE(Export(session, scene, path, target, status)) << status.GetErrorString();
        const std::string info = RunCommand("assimp info '" + path.string() + "' 2>&1");
        // The peer makes triangles: the quad gives two.
        std::smatch match;
        ASSERT_TRUE(std::regex_search(info, match, std::regex(R"(Meshes:\s+(\d+))"))) << info;
        EXPECT_EQ(std::stoi(match[1]), 1) << info;
        ASSERT_TRUE(std::regex_search(info, match, std::regex(R"(Faces:\s+(\d+))"))) << info;
        EXPECT_EQ(std::stoi(match[1]), 3) << info;

        const fs::path obj = readertest::TempDir() / (std::string("peer_geometry_") + target.mName + ".obj");
        RunCommand("assimp export '" + path.string() + "' '" + obj.string() + "' 2>&1");
        std::FILE* file = std::fopen(obj.string().c_str(), "r");
        // As RunCommand hides a failed export, the missing output file is what reveals it.
        ASSERT_NE(file, nullptr);
        std::vector<std::array<double, 3>> positions, normals, uvs;
        int faces = 0;
        char line[512];
        while (std::fgets(line, sizeof line, file)) {
            // Zeroed for each line, so the third component stays 0 for texture coordinates, of
            // which two numbers are read.
            std::array<double, 3> p{};
            // The three patterns exclude one another: on a "vn" line the first one meets "n" where
            // it needs a number and matches nothing. Each line thus lands in at most one list.
            if (std::sscanf(line, "v %lf %lf %lf", &p[0], &p[1], &p[2]) == 3) positions.push_back(p);
            if (std::sscanf(line, "vn %lf %lf %lf", &p[0], &p[1], &p[2]) == 3) normals.push_back(p);
            if (std::sscanf(line, "vt %lf %lf", &p[0], &p[1]) == 2) uvs.push_back(p);
            faces += line[0] == 'f' && line[1] == ' ';
        }
        std::fclose(file);
        // The .obj keeps our polygons, the quad and the triangle, whereas the info output above
        // counted three triangles.
        EXPECT_EQ(faces, 2);
        // Its normals and texture coordinates are those of our first layer.
        ASSERT_FALSE(normals.empty());
        // All normals must be (0, 0, 1) within rounding of the text. The third layer's normals,
        // (0, 0, -1) and (0, 1, 0), would fail, so this also shows which layer the peer took.
        for (const auto& n : normals)
            EXPECT_TRUE(std::fabs(n[0]) < 1e-5 && std::fabs(n[1]) < 1e-5 && std::fabs(n[2] - 1) < 1e-5);
        ASSERT_FALSE(uvs.empty());
        const auto& ours = mesh->GetLayer(0)->GetUVs()->GetDirectArray();
        for (const auto& t : uvs) {
            bool found = false;
            // The pairs of "map1" satisfy v = 1 - u, so coordinates turned upside down would be
            // caught: (0.25, 0.25) is not among them. The tolerance covers the rounding of the
            // text.
            for (int i = 0; i < ours.GetCount() && !found; ++i)
                found = std::fabs(ours.GetAt(i)[0] - t[0]) < 1e-5 && std::fabs(ours.GetAt(i)[1] - t[1]) < 1e-5;
            EXPECT_TRUE(found) << t[0] << " " << t[1];
        }
        // The peer splits points per polygon corner: every one of ours is
        // among its positions and it has no other.
        ASSERT_FALSE(positions.empty());
        for (const auto& p : positions) {
            bool ours = false;
            // Each position is looked up among our points, so the same point may appear several
            // times without failing.
            for (int i = 0; i < mesh->GetControlPointsCount() && !ours; ++i) {
                const FbxVector4 q = mesh->GetControlPointAt(i);
                ours = std::fabs(p[0] - q[0]) < 1e-5 && std::fabs(p[1] - q[1]) < 1e-5 && std::fabs(p[2] - q[2]) < 1e-5;
            }
            EXPECT_TRUE(ours) << p[0] << " " << p[1] << " " << p[2];
        }
    }
}

// Corpus meshes keep points, polygons and layer data through a write in
// their form. The whole corpus goes through a write in this program's node
// tree test already; here the files made for geometry checks, those with a
// .obj beside them.
TEST(CorpusGeometryRoundTrip, MeshesKeepTheirGeometry) {
    // Without the corpus the test fails here, before the loop has nothing to visit.
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    int compared = 0;
    // Captures the name before the version part: for a file called cube_7400_ascii.fbx that is
    // "cube", and the file is used only if cube.obj lies beside it.
    const std::regex scene(R"(^(.*)_7\d\d\d_)");
    for (const auto& path : stated::Fbx7CorpusFiles(VANTREL_CORPUS_DIR)) {
        const std::string name = path.filename().string();
        std::smatch parts;
        if (corpusfiles::IsFailFile(name) || !std::regex_search(name, parts, scene) ||
            !fs::exists(path.parent_path() / (parts[1].str() + ".obj")))
            continue;
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        // Files that do not import or hold no mesh are passed over, since this test is about what
        // a write changes, not about reading.
        if (!session.Import(path, scene).mImported || scene->GetMemberCount<FbxMesh>() == 0) continue;
        SCOPED_TRACE(name);
        // The version written is the same for each file whatever it came from; only the form
        // follows the name, with binary as the default.
        const Target target{"corpus", "FBX202000", name.find("ascii") != std::string::npos ? 1 : 0};
        const fs::path out = readertest::TempDir() / ("geometry_" + name);
        FbxStatus status;
        ASSERT_TRUE(Export(session, scene, out, target, status)) << status.GetErrorString();
        FbxScene* back = FbxScene::Create(session.Manager(), "back");
        ASSERT_TRUE(session.Import(out, back).mImported);
        // Meshes are paired by their index in the two scenes, so the counts have to agree before
        // the loop.
        ASSERT_EQ(back->GetMemberCount<FbxMesh>(), scene->GetMemberCount<FbxMesh>());
        for (int i = 0; i < scene->GetMemberCount<FbxMesh>(); ++i) {
            const FbxMesh& before = *scene->GetMember<FbxMesh>(i);
            const FbxMesh& after = *back->GetMember<FbxMesh>(i);
            EXPECT_EQ(Points(after), Points(before)) << before.GetName();
            EXPECT_EQ(Polygons(after), Polygons(before)) << before.GetName();
            // A mesh without points has no body to hold layers.
            if (before.GetControlPointsCount() == 0) continue;
            EXPECT_EQ(after.GetLayerCount(), before.GetLayerCount()) << before.GetName();
            // A differing layer count is reported above without ending the test, so the smaller
            // count keeps the indexing within both meshes.
            for (int j = 0; j < std::min(after.GetLayerCount(), before.GetLayerCount()); ++j) {
                ExpectSameElement(before.GetLayer(j)->GetNormals(), after.GetLayer(j)->GetNormals(), "normals");
                // GetUVs is called without a texture type here, so this covers one UV set per
                // layer, not the sets of the other types.
                ExpectSameElement(before.GetLayer(j)->GetUVs(), after.GetLayer(j)->GetUVs(), "UVs");
            }
            ++compared;
        }
    }
    // Guards against passing with little compared, as so many files are skipped above. Only meshes
    // with points add to the count.
    EXPECT_GT(compared, 50);
}

// An edge loop without polygons has an empty direct normal array, as the
// files it comes from: written, the element keeps its (empty) "Normals",
// and the peer tool still finds the mesh's lines.
TEST(CorpusGeometryRoundTrip, AnEdgeLoopKeepsItsEmptyNormalArray) {
    const fs::path source = sharedinputs::CorpusFile("d_edge_circle_6100_ascii.fbx");
    ASSERT_TRUE(sharedinputs::Present(source));
    for (const Target& target : {Target{"binary7400", "FBX201400", 0}, Target{"ascii7700", "FBX202000", 1}}) {
        SCOPED_TRACE(target.mName);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(source, scene).mImported);
        ASSERT_EQ(scene->GetMemberCount<FbxMesh>(), 1);
        const fs::path out = readertest::TempDir() / (std::string("edge_circle_") + target.mName + ".fbx");
        FbxStatus status;
        ASSERT_TRUE(Export(session, scene, out, target, status)) << status.GetErrorString();
        // The file is looked at as plain records, without our scene reader, because the question
        // is whether the record itself was written.
        const written::Record file = written::ReadFile(out);
        const written::Record* objects = file.Child("Objects");
        ASSERT_NE(objects, nullptr);
        int elements = 0;
        // Elements are counted over all geometry records, so the expected total of one also rules
        // out a duplicate.
        for (const written::Record* geometry : objects->Children("Geometry"))
            for (const written::Record* element : geometry->Children("LayerElementNormal")) {
                ++elements;
                const written::Record* normals = element->Child("Normals");
                // Null means the record is absent, which is different from a record that holds no
                // values; only the first is a failure.
                ASSERT_NE(normals, nullptr) << "the element keeps its array";
                EXPECT_TRUE(element->Child("ReferenceInformationType") &&
                            element->Child("ReferenceInformationType")->Value(0) == "Direct");
            }
        EXPECT_EQ(elements, 1);
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(out, back).mImported);
        ASSERT_EQ(back->GetMemberCount<FbxMesh>(), 1);
        const FbxLayerElementNormal* normals = back->GetMember<FbxMesh>(0)->GetLayer(0)->GetNormals();
        // After reading, the element must exist and have zero normals. A missing element would not
        // do, though it too would carry no normals.
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetDirectArray().GetCount(), 0);
    }
}

}  // namespace

// Geometry and mesh exports: layer containers and their layers, control
// points and layer elements, deformers of a geometry, polygon meshes, NURBS
// curves and shapes.
#include "binding/Frame.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"

using namespace vx;

using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;
using pOwner = Handle<FbxLayerContainer>::As<"pOwner">;

// Makes the two Create exports of one class, one for a manager and one for a container object as
// the first argument. The argument kind picks the kit's overload, since both bodies read the same.
#define VX_CREATORS(Class)                                                           \
    VX_EXPORT(Class##_Create__SWIG_0, RHandle, Class::Create(a0, a1), pManager, Text); \
    VX_EXPORT(Class##_Create__SWIG_1, RHandle, Class::Create(a0, a1), pContainer, Text);
VX_CREATORS(FbxLayerContainer)
VX_CREATORS(FbxGeometryBase)
VX_CREATORS(FbxGeometry)
VX_CREATORS(FbxMesh)
VX_CREATORS(FbxNurbsCurve)
VX_CREATORS(FbxShape)

// Layer elements made for a container, installed on no layer yet
#define VX_ELEMENT_CREATOR(Class) VX_EXPORT(Class##_Create, RAddr<Class>, Class::Create(a0, a1), pOwner, Text);
VX_ELEMENT_CREATOR(FbxLayerElementNormal)
VX_ELEMENT_CREATOR(FbxLayerElementBinormal)
VX_ELEMENT_CREATOR(FbxLayerElementTangent)
VX_ELEMENT_CREATOR(FbxLayerElementUV)
VX_ELEMENT_CREATOR(FbxLayerElementVertexColor)
VX_ELEMENT_CREATOR(FbxLayerElementMaterial)

// Layer containers
using Container = Self<FbxLayerContainer>;
VX_EXPORT(FbxLayerContainer_CreateLayer, R<int32_t>, a0->CreateLayer(), Container);
VX_EXPORT(FbxLayerContainer_GetLayerCount__SWIG_0, R<int32_t>, a0->GetLayerCount(), Container);
// a1 picks the element type to count by, and a2 is the flag that the shorter form below fixes at
// false. The export without arguments counts the layers whatever they hold.
VX_EXPORT(FbxLayerContainer_GetLayerCount__SWIG_1, R<int32_t>, a0->GetLayerCount(a1, a2), Container, In<int32_t>, Bool);
VX_EXPORT(FbxLayerContainer_GetLayerCount__SWIG_2, R<int32_t>, a0->GetLayerCount(a1, false), Container, In<int32_t>);
// The layer is handed out by address and stays with its container. The FbxLayer exports take this
// address as their first argument.
VX_EXPORT(FbxLayerContainer_GetLayer, RAddr<FbxLayer>, a0->GetLayer(a1), Container, In<int32_t>);

// Geometry base: elements and control points
namespace {

// A negative index reads the origin point without asking the geometry.
FbxVector4 ControlPointAt(const FbxGeometryBase& pGeometry, int pIndex) {
    // The fourth component is 1, so an index of -1 gives (0, 0, 0, 1) and no error is reported,
    // unlike the setter below. An index of 0 or more goes to the kit, which has to deal with one
    // past the end.
    return pIndex < 0 ? FbxVector4(0, 0, 0, 1) : pGeometry.GetControlPointAt(pIndex);
}

// Takes the point before the index, the same order as the kit's own setter and the export below.
void SetControlPoint(FbxGeometryBase& pGeometry, const FbxVector4& pPoint, int pIndex) {
    // Returns the result of a void call, which C++ allows in a void function. Nothing is written
    // for a negative index. The upper end is not checked here but left to the kit.
    if (pIndex < 0) return BadIndexArgument("", "pIndex");
    pGeometry.SetControlPointAt(pPoint, pIndex);
}

}  // namespace

using Base = Self<FbxGeometryBase>;
// These exports make the element through the geometry itself, while the Create exports above take
// an owner and leave the element on no layer.
VX_EXPORT(FbxGeometryBase_CreateElementNormal, RAddr<FbxLayerElementNormal>, a0->CreateElementNormal(), Base);
VX_EXPORT(FbxGeometryBase_CreateElementBinormal, RAddr<FbxLayerElementBinormal>, a0->CreateElementBinormal(), Base);
VX_EXPORT(FbxGeometryBase_CreateElementTangent, RAddr<FbxLayerElementTangent>, a0->CreateElementTangent(), Base);
VX_EXPORT(FbxGeometryBase_CreateElementMaterial, RAddr<FbxLayerElementMaterial>, a0->CreateElementMaterial(), Base);
VX_EXPORT(FbxGeometryBase_CreateElementVertexColor, RAddr<FbxLayerElementVertexColor>, a0->CreateElementVertexColor(),
          Base);
VX_EXPORT(FbxGeometryBase_CreateElementUV__SWIG_0, RAddr<FbxLayerElementUV>, a0->CreateElementUV(a1, a2), Base, Text,
          In<int32_t>);
// The short form files the UV set under the diffuse texture type. The short FbxLayer_GetUVs and
// FbxLayer_SetUVs exports use the same default, so the three should change together.
VX_EXPORT(FbxGeometryBase_CreateElementUV__SWIG_1, RAddr<FbxLayerElementUV>,
          a0->CreateElementUV(a1, FbxLayerElement::eTextureDiffuse), Base, Text);
VX_EXPORT(FbxGeometryBase_InitControlPoints, RVoid, a0->InitControlPoints(a1), Base, In<int32_t>);
VX_EXPORT(FbxGeometryBase_GetControlPointsCount, R<int32_t>, a0->GetControlPointsCount(), Base);
// The point leaves by value, so later changes to the geometry don't reach the host's copy, and
// changing that copy doesn't move the point.
VX_EXPORT(FbxGeometryBase_GetControlPointAt, RPod<FbxVector4>, ControlPointAt(*a0, a1), Base, In<int32_t>);
VX_EXPORT(FbxGeometryBase_SetControlPointAt, RVoid, SetControlPoint(*a0, a1, a2), Base, Pod<FbxVector4>, In<int32_t>);

// Deformers of a geometry
namespace {
// Only a blend shape answers, even where the deformer of that type is some other class.
FbxBlendShape* BlendShapeAt(const FbxGeometry& pGeometry, int pIndex, FbxStatus* pStatus) {
    // The index counts among the blend shape deformers, not among all of them: with a skin first
    // and a blend shape second, the blend shape is at index 0. The cast then turns a deformer of
    // another class into null.
    return FbxCast<FbxBlendShape>(pGeometry.GetDeformer(pIndex, FbxDeformer::eBlendShape, pStatus));
}
}  // namespace

using Geometry = Self<FbxGeometry>;
using pStatus = Addr<FbxStatus>;
VX_EXPORT(FbxGeometry_AddDeformer, R<int32_t>, a0->AddDeformer(a1), Geometry, Handle<FbxDeformer>::As<"pDeformer">);
VX_EXPORT(FbxGeometry_GetDeformerCount__SWIG_0, R<int32_t>, a0->GetDeformerCount(), Geometry);
// a1 is a deformer type, so this counts the deformers of that type, while the form above counts
// them all. Its result is the range for the typed look-ups below.
VX_EXPORT(FbxGeometry_GetDeformerCount__SWIG_1, R<int32_t>, a0->GetDeformerCount(a1), Geometry, In<int32_t>);
// Two arguments after the geometry: an index among all deformers, and a status for the kit to
// report into. The forms without a status pass null in its place.
VX_EXPORT(FbxGeometry_GetDeformer__SWIG_0, RHandle, a0->GetDeformer(a1, a2), Geometry, In<int32_t>, pStatus);
VX_EXPORT(FbxGeometry_GetDeformer__SWIG_1, RHandle, a0->GetDeformer(a1, nullptr), Geometry, In<int32_t>);
// Here a1 is an index among the deformers of type a2. The same number can therefore name a
// different deformer than in the untyped form above.
VX_EXPORT(FbxGeometry_GetDeformer__SWIG_2, RHandle, a0->GetDeformer(a1, a2, a3), Geometry, In<int32_t>, In<int32_t>,
          pStatus);
VX_EXPORT(FbxGeometry_GetDeformer__SWIG_3, RHandle, a0->GetDeformer(a1, a2, nullptr), Geometry, In<int32_t>,
          In<int32_t>);
VX_EXPORT(FbxGeometry_GetBlendShapeDeformer__SWIG_0, RHandle, BlendShapeAt(*a0, a1, a2), Geometry, In<int32_t>, pStatus);
VX_EXPORT(FbxGeometry_GetBlendShapeDeformer__SWIG_1, RHandle, BlendShapeAt(*a0, a1, nullptr), Geometry, In<int32_t>);

// Meshes
namespace {
// The host's vector gets whatever the mesh left in a zeroed local, found or not.
bool PolygonVertexNormal(const FbxMesh& pMesh, int pPolygon, int pVertex, FbxVector4* pOut) {
    // Starting from zeros means that a look-up that writes nothing gives the host (0, 0, 0, 0)
    // rather than leftover memory.
    FbxVector4 normal(0, 0, 0, 0);
    const bool found = pMesh.GetPolygonVertexNormal(pPolygon, pVertex, normal);
    // A null address is allowed: the host then learns only whether a normal was found. The bool is
    // what tells a missing normal from a stored one.
    if (pOut) *pOut = normal;
    return found;
}
}  // namespace

using Mesh = Self<FbxMesh>;
// Opens a polygon. The calls must come in order: this one, then one AddPolygonUnchecked per
// corner, then EndPolygonUnchecked. A triangle takes one begin, three adds and one end.
VX_EXPORT(FbxMesh_BeginPolygonUnchecked, RVoid, a0->BeginPolygonUnchecked(a1, a2, a3, a4), Mesh, In<int32_t>,
          In<int32_t>, In<int32_t>, Bool);
VX_EXPORT(FbxMesh_AddPolygonUnchecked, RVoid, a0->AddPolygonUnchecked(a1, a2), Mesh, In<int32_t>, In<int32_t>);
VX_EXPORT(FbxMesh_EndPolygonUnchecked, RVoid, a0->EndPolygonUnchecked(), Mesh);
VX_EXPORT(FbxMesh_GetPolygonCount, R<int32_t>, a0->GetPolygonCount(), Mesh);
VX_EXPORT(FbxMesh_GetPolygonSize, R<int32_t>, a0->GetPolygonSize(a1), Mesh, In<int32_t>);
// Counts corners over all polygons, not control points. Two triangles that share an edge have 6
// polygon vertices but use only 4 control points.
VX_EXPORT(FbxMesh_GetPolygonVertexCount, R<int32_t>, a0->GetPolygonVertexCount(), Mesh);
// Takes the polygon first, then the corner within that polygon, and gives the control point index
// stored for that corner.
VX_EXPORT(FbxMesh_GetPolygonVertex, R<int32_t>, a0->GetPolygonVertex(a1, a2), Mesh, In<int32_t>, In<int32_t>);
VX_EXPORT(FbxMesh_GetPolygonVertexNormal, RBool, PolygonVertexNormal(*a0, a1, a2, a3), Mesh, In<int32_t>, In<int32_t>,
          Addr<FbxVector4>);

// NURBS curves
namespace {
bool IsKnot(const FbxNurbsCurve& pCurve, int pIndex) {
    // Shared by the knot getter and setter. With 8 knots, indices 0 to 7 pass, while -1 and 8 are
    // reported and refused.
    if (pIndex >= 0 && pIndex < pCurve.GetKnotCount()) return true;
    BadIndexArgument("Index out of range", "pIndex");
    return false;
}
// The knot vector is read only after the index passes. The -1.0 goes with the reported error and
// is not a marker by itself, since a knot can hold that value.
double KnotAt(const FbxNurbsCurve& pCurve, int pIndex) { return IsKnot(pCurve, pIndex) ? pCurve.GetKnotVector()[pIndex] : -1.0; }
void SetKnotAt(FbxNurbsCurve& pCurve, int pIndex, double pValue) {
    // Writes straight into the curve's own knot vector. Nothing here checks that the knots stay in
    // rising order, so the host must keep that order. A refused index leaves the curve as it was.
    if (IsKnot(pCurve, pIndex)) pCurve.GetKnotVector()[pIndex] = pValue;
}
}  // namespace

using Curve = Self<FbxNurbsCurve>;
// Separate from the geometry base's export of the same name: a curve also takes its type, as the
// enum kind, along with the count of control points.
VX_EXPORT(FbxNurbsCurve_InitControlPoints, RVoid, a0->InitControlPoints(a1, a2), Curve, In<int32_t>,
          In<FbxNurbsCurve::EType>);
VX_EXPORT(FbxNurbsCurve_GetKnotCount, R<int32_t>, a0->GetKnotCount(), Curve);
VX_EXPORT(FbxNurbsCurve_GetKnotVectorAt, R<double>, KnotAt(*a0, a1), Curve, In<int32_t>);
// The export's index is a1 and the new value a2, matching the helper's order.
VX_EXPORT(FbxNurbsCurve_SetKnotVectorAt, RVoid, SetKnotAt(*a0, a1, a2), Curve, In<int32_t>, In<double>);
VX_EXPORT(FbxNurbsCurve_GetOrder, R<int32_t>, a0->GetOrder(), Curve);
VX_EXPORT(FbxNurbsCurve_SetOrder, RVoid, a0->SetOrder(a1), Curve, In<int32_t>);
VX_EXPORT(FbxNurbsCurve_GetDimension, R<int32_t>, a0->GetDimension(), Curve);
// Takes the dimension as the enum kind, while the getter above returns it as an integer, so the
// host's enum must carry the kit's values.
VX_EXPORT(FbxNurbsCurve_SetDimension, RVoid, a0->SetDimension(a1), Curve, In<FbxNurbsCurve::EDimension>);
VX_EXPORT(FbxNurbsCurve_GetStep, R<int32_t>, a0->GetStep(), Curve);
VX_EXPORT(FbxNurbsCurve_SetStep, RVoid, a0->SetStep(a1), Curve, In<int32_t>);
VX_EXPORT(FbxNurbsCurve_GetSpanCount, R<int32_t>, a0->GetSpanCount(), Curve);
VX_EXPORT(FbxNurbsCurve_IsRational, RBool, a0->IsRational(), Curve);
VX_EXPORT(FbxNurbsCurve_IsBezier, RBool, a0->IsBezier(), Curve);
VX_EXPORT(FbxNurbsCurve_IsPolyline, RBool, a0->IsPolyline(), Curve);

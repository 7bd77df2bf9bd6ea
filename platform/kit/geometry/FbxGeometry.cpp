/*
 * Holds the data of the geometry classes: control points, layer elements, connected deformers,
 * polygons and knots. A polygon is a start and a size within one flat list of control-point
 * indices, and a position in that list is also the entry number of per-polygon-vertex layer data.
 * Polygons are built by BeginPolygon, AddPolygon for each vertex, then EndPolygon; layer elements
 * must exist with their modes set beforehand if their indices are to be filled on the way.
 * CopyFrom runs from the base class down, each level adding its own fields once the level below it
 * has succeeded.
 */
#include "kit/geometry/FbxGeometry.h"

#include <algorithm>
#include <climits>

#include "kit/deformers/FbxDeformer.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxStatus.h"

FBXKIT_OBJECT_IMPLEMENT(FbxGeometryBase, "Geometry", nullptr, "Geometry::")
FBXKIT_OBJECT_IMPLEMENT(FbxGeometry, "Geometry", nullptr, "Geometry::")
FBXKIT_OBJECT_IMPLEMENT(FbxMesh, "Geometry", "Mesh", "Geometry::")
FBXKIT_OBJECT_IMPLEMENT(FbxNurbsCurve, "Geometry", "NurbsCurve", "Geometry::")
FBXKIT_OBJECT_IMPLEMENT(FbxShape, "Geometry", "Shape", "Geometry::")

// ------------------------------------------------------------ geometry base

FbxGeometryBase::FbxGeometryBase(FbxManager& pManager, const char* pName) : FbxLayerContainer(pManager, pName) {}

void FbxGeometryBase::InitControlPoints(int pCount) {
    // Resize alone would keep the old points that fit the new count; clearing first makes every
    // point a new one.
    mControlPoints.Clear();
    mControlPoints.Resize(pCount);
}

FbxVector4 FbxGeometryBase::GetControlPointAt(int pIndex) const {
    return mControlPoints.IsValidIndex(pIndex) ? mControlPoints[pIndex] : FbxVector4(0, 0, 0, 0);
}

void FbxGeometryBase::SetControlPointAt(const FbxVector4& pControlPoint, int pIndex) {
    if (pIndex < 0) return;
    // With 2 points, setting index 5 makes 6 of them, and points 2 to 4 stay as Resize made them.
    if (pIndex >= mControlPoints.GetCount()) mControlPoints.Resize(pIndex + 1);
    mControlPoints[pIndex] = pControlPoint;
}

// Works in two passes. The first only asks whether some layer lacks the element, and a layer is
// added when none does, which covers a geometry without layers. The second fills every gap with an
// element of its own, all under the same name. If layers 0 and 2 of three are free, two elements
// are made and layer 2's is returned.
template <class E, class Install>
E* FbxGeometryBase::CreateOnFreeLayers(int pType, bool pIsUV, Install&& pInstall, const char* pName) {
    bool anyFree = false;
    for (int i = 0; i < GetLayerCount(); ++i) anyFree = anyFree || !GetLayer(i)->GetLayerElementOfType(pType, pIsUV);
    if (!anyFree) CreateLayer();
    E* last = nullptr;
    // The layer count is read afresh here, so a layer just created is visited as well.
    for (int i = 0; i < GetLayerCount(); ++i) {
        FbxLayer* layer = GetLayer(i);
        if (layer->GetLayerElementOfType(pType, pIsUV)) continue;
        last = E::Create(this, pName);
        pInstall(*layer, last);
    }
    return last;
}

FbxLayerElementNormal* FbxGeometryBase::CreateElementNormal() {
    return CreateOnFreeLayers<FbxLayerElementNormal>(
        FbxLayerElement::eNormal, false, [](FbxLayer& l, FbxLayerElementNormal* e) { l.SetNormals(e); }, "");
}

FbxLayerElementBinormal* FbxGeometryBase::CreateElementBinormal() {
    return CreateOnFreeLayers<FbxLayerElementBinormal>(
        FbxLayerElement::eBinormal, false, [](FbxLayer& l, FbxLayerElementBinormal* e) { l.SetBinormals(e); }, "");
}

FbxLayerElementTangent* FbxGeometryBase::CreateElementTangent() {
    return CreateOnFreeLayers<FbxLayerElementTangent>(
        FbxLayerElement::eTangent, false, [](FbxLayer& l, FbxLayerElementTangent* e) { l.SetTangents(e); }, "");
}

FbxLayerElementMaterial* FbxGeometryBase::CreateElementMaterial() {
    return CreateOnFreeLayers<FbxLayerElementMaterial>(
        FbxLayerElement::eMaterial, false, [](FbxLayer& l, FbxLayerElementMaterial* e) { l.SetMaterials(e); }, "");
}

FbxLayerElementVertexColor* FbxGeometryBase::CreateElementVertexColor() {
    return CreateOnFreeLayers<FbxLayerElementVertexColor>(
        FbxLayerElement::eVertexColor, false, [](FbxLayer& l, FbxLayerElementVertexColor* e) { l.SetVertexColors(e); }, "");
}

FbxLayerElementUV* FbxGeometryBase::CreateElementUV(const char* pUVSetName, int pTypeIdentifier) {
    if (!FbxLayerElement::IsTextureChannel(pTypeIdentifier)) return nullptr;
    const FbxString name(pUVSetName);
    // The name has to be unused in all texture channels of all layers, not just in the channel
    // asked for, and the check comes before anything is created.
    for (int i = 0; i < GetLayerCount(); ++i)
        for (int channel = FbxLayerElement::sTypeTextureStartIndex; channel <= FbxLayerElement::sTypeTextureEndIndex; ++channel)
            if (const FbxLayerElementUV* uv = GetLayer(i)->GetUVs(channel); uv && name == uv->GetName()) return nullptr;
    // UV sets are kept per texture channel, so the installer has to carry the channel code along
    // with the element.
    return CreateOnFreeLayers<FbxLayerElementUV>(
        pTypeIdentifier, true, [pTypeIdentifier](FbxLayer& l, FbxLayerElementUV* e) { l.SetUVs(e, pTypeIdentifier); },
        name.Buffer());
}

FbxLayerElementNormal* FbxGeometryBase::GetElementNormal(int pLayerIndex) const {
    FbxLayer* layer = GetLayer(pLayerIndex);
    return layer ? layer->GetNormals() : nullptr;
}

FbxLayerElementUV* FbxGeometryBase::GetElementUV(int pLayerIndex, int pTypeIdentifier) const {
    FbxLayer* layer = GetLayer(pLayerIndex);
    return layer ? layer->GetUVs(pTypeIdentifier) : nullptr;
}

FbxLayerElementMaterial* FbxGeometryBase::GetElementMaterial(int pLayerIndex) const {
    FbxLayer* layer = GetLayer(pLayerIndex);
    return layer ? layer->GetMaterials() : nullptr;
}

// ----------------------------------------------------------------- geometry

FbxGeometry::FbxGeometry(FbxManager& pManager, const char* pName) : FbxGeometryBase(pManager, pName) {}

// Adding a deformer that is already connected makes no second connection and returns the index it
// has.
int FbxGeometry::AddDeformer(FbxDeformer* pDeformer) {
    if (!pDeformer) return -1;
    if (!IsConnectedSrcObject(pDeformer) && !ConnectSrcObject(pDeformer)) return -1;
    // The index returned counts deformers only, so it fits GetDeformer even when the geometry has
    // source objects of other kinds.
    for (int i = 0, count = GetDeformerCount(); i < count; ++i)
        if (GetDeformer(i) == pDeformer) return i;
    return -1;
}

int FbxGeometry::GetDeformerCount() const { return GetSrcObjectCount<FbxDeformer>(); }

int FbxGeometry::GetDeformerCount(int pType) const {
    int count = 0;
    for (int i = 0, all = GetDeformerCount(); i < all; ++i)
        if (GetDeformer(i)->GetDeformerType() == pType) ++count;
    return count;
}

namespace {
// Shared failure path of both lookups; a lookup that succeeds leaves the status as the caller
// passed it.
FbxDeformer* NoDeformer(FbxStatus* pStatus) {
    if (pStatus) pStatus->SetCode(FbxStatus::eIndexOutOfRange);
    return nullptr;
}
}  // namespace

FbxDeformer* FbxGeometry::GetDeformer(int pIndex, FbxStatus* pStatus) const {
    FbxDeformer* deformer = pIndex >= 0 ? GetSrcObject<FbxDeformer>(pIndex) : nullptr;
    return deformer ? deformer : NoDeformer(pStatus);
}

// The index counts only deformers of the given type. With types A, B, A, index 1 of type A is the
// deformer at overall position 2.
FbxDeformer* FbxGeometry::GetDeformer(int pIndex, int pType, FbxStatus* pStatus) const {
    for (int i = 0, found = 0, all = GetDeformerCount(); pIndex >= 0 && i < all; ++i) {
        FbxDeformer* deformer = GetDeformer(i);
        // The type test has to come first: found goes up only for a matching deformer, because the
        // right side is skipped for the others.
        if (deformer->GetDeformerType() == pType && found++ == pIndex) return deformer;
    }
    return NoDeformer(pStatus);
}

// --------------------------------------------------------------------- mesh

FbxMesh::FbxMesh(FbxManager& pManager, const char* pName) : FbxGeometry(pManager, pName) {}

namespace {
// Writes an index array entry, growing the array to reach it.
void SetIndexAt(FbxLayerElementArrayTemplate<int>& pIndices, int pAt, int pValue) {
    if (pAt < 0) return;
    if (pAt >= pIndices.GetCount()) pIndices.SetCount(pAt + 1);
    pIndices.SetAt(pAt, pValue);
}
// An element in direct mode takes its values without indices, so writing an index for it would
// have no meaning; callers skip it.
bool MapsThroughIndices(const FbxLayerElement& pElement, FbxLayerElement::EMappingMode pMapping) {
    return pElement.GetMappingMode() == pMapping && pElement.GetReferenceMode() != FbxLayerElement::eDirect;
}
}  // namespace

void FbxMesh::BeginPolygon(int pMaterial, int pTexture, int pGroup, bool /*pLegacy*/) {
    // The polygon starts at the current end of the vertex list with size 0, and AddPolygon
    // lengthens it. Its number is also its entry in by-polygon layer data.
    const int polygon = mPolygons.Add(Polygon{mPolygonVertices.GetCount(), 0, pGroup});
    mBuilding = true;
    FbxLayer* layer = GetLayer(0);
    // The polygon is already recorded at this point; without a layer only the material and texture
    // indices are dropped.
    if (!layer) return;
    // A polygon begun with -1 writes no entry. If polygons 0 and 1 had none and polygon 2 gets a
    // material, the index array grows to 3 at that moment.
    if (FbxLayerElementMaterial* materials = layer->GetMaterials();
        pMaterial >= 0 && materials && MapsThroughIndices(*materials, FbxLayerElement::eByPolygon))
        SetIndexAt(materials->GetIndexArray(), polygon, pMaterial);
    if (FbxLayerElementTexture* textures = layer->GetTextures(FbxLayerElement::eTextureDiffuse);
        pTexture >= 0 && textures && MapsThroughIndices(*textures, FbxLayerElement::eByPolygon))
        SetIndexAt(textures->GetIndexArray(), polygon, pTexture);
}

// The vertex goes to the end of the flat list and is counted to the last polygon, which holds
// together only while that polygon's range ends where the list ends. Growing vertices or polygons
// in bulk between BeginPolygon and EndPolygon would break this.
void FbxMesh::AddPolygon(int pIndex, int pTextureUVIndex) {
    if (!mBuilding || mPolygons.IsEmpty()) return;
    const int polygonVertex = mPolygonVertices.Add(pIndex);
    ++mPolygons.GetLast().mSize;
    FbxLayerElementUV* uvs = GetElementUV(0);
    // The UV index is stored at the vertex's position in the flat list, not its position in the
    // polygon, so vertex 1 of a polygon that starts at 4 uses entry 5.
    if (pTextureUVIndex >= 0 && uvs && MapsThroughIndices(*uvs, FbxLayerElement::eByPolygonVertex))
        SetIndexAt(uvs->GetIndexArray(), polygonVertex, pTextureUVIndex);
}

// Only stops further AddPolygon calls. A polygon that got no vertices stays in the list with size
// 0.
void FbxMesh::EndPolygon() { mBuilding = false; }

// The pointer leads into the vertex array itself, so it must be used before the list grows again,
// which can move the array.
int* FbxMesh::GrowPolygonVertices(int pCount) {
    const int first = mPolygonVertices.GetCount();
    mPolygonVertices.ResizeUninitialized(first + std::max(pCount, 0));
    return mPolygonVertices.GetArray() + first;
}

int FbxMesh::GetPolygonSize(int pPolygonIndex) const {
    return mPolygons.IsValidIndex(pPolygonIndex) ? mPolygons[pPolygonIndex].mSize : -1;
}

int FbxMesh::GetPolygonGroup(int pPolygonIndex) const {
    return mPolygons.IsValidIndex(pPolygonIndex) ? mPolygons[pPolygonIndex].mGroup : -1;
}

int FbxMesh::GetPolygonVertexIndex(int pPolygonIndex) const {
    return mPolygons.IsValidIndex(pPolygonIndex) ? mPolygons[pPolygonIndex].mIndex : -1;
}

// The last test matters for polygons set by AddPolygonOver or SetPolygonOver, whose ranges are
// stored unchecked, and after TrimPolygonVertices has shortened the list under a polygon.
bool FbxMesh::IsPolygonVertex(int pPolygonIndex, int pPositionInPolygon) const {
    return mPolygons.IsValidIndex(pPolygonIndex) && pPositionInPolygon >= 0 &&
           pPositionInPolygon < mPolygons[pPolygonIndex].mSize &&
           mPolygonVertices.IsValidIndex(mPolygons[pPolygonIndex].mIndex + pPositionInPolygon);
}

int FbxMesh::GetPolygonVertex(int pPolygonIndex, int pPositionInPolygon) const {
    if (!IsPolygonVertex(pPolygonIndex, pPositionInPolygon)) return -1;
    return mPolygonVertices[mPolygons[pPolygonIndex].mIndex + pPositionInPolygon];
}

// Turns the polygon vertex into an entry number that depends on the mapping mode, then lets the
// element look the value up. For position 2 of a polygon that starts at 4, by polygon vertex gives
// entry 6, and by control point gives the control-point index stored at 6.
bool FbxMesh::GetPolygonVertexNormal(int pPolyIndex, int pVertexIndex, FbxVector4& pNormal) const {
    const FbxLayerElementNormal* normals = GetElementNormal(0);
    if (!normals || !IsPolygonVertex(pPolyIndex, pVertexIndex)) return false;
    int entry = -1;
    switch (normals->GetMappingMode()) {
        case FbxLayerElement::eByControlPoint: entry = GetPolygonVertex(pPolyIndex, pVertexIndex); break;
        case FbxLayerElement::eByPolygonVertex: entry = mPolygons[pPolyIndex].mIndex + pVertexIndex; break;
        case FbxLayerElement::eByPolygon: entry = pPolyIndex; break;
        case FbxLayerElement::eAllSame: entry = 0; break;
        default: return false;  // no mapping, or by edge: no normal per vertex
    }
    return normals->GetMappedValue(entry, pNormal);
}

// -------------------------------------------------------------- NURBS curve

FbxNurbsCurve::FbxNurbsCurve(FbxManager& pManager, const char* pName) : FbxGeometry(pManager, pName) {}

// For 7 control points and order 4 an open curve has 7 + 4 = 11 knots, a closed one 12 and a
// periodic one 7 + 8 - 1 = 14.
int FbxNurbsCurve::KnotCountFor(EType pType, int pOrder, int pControlPointCount) {
    if (pControlPointCount <= 0) return 0;
    // The sums are made in 64 bits because points plus twice the order can exceed an int before
    // the range is checked.
    const long long points = pControlPointCount, order = pOrder;
    long long knots = points + order;
    if (pType == eClosed) knots = points + order + 1;
    if (pType == ePeriodic) knots = points + 2 * order - 1;
    // An order that makes no knot vector of int size makes none at all.
    return knots < 0 || knots > INT_MAX ? 0 : static_cast<int>(knots);
}

// The knot count comes from the order held now, and SetOrder does not resize the knots, so the
// order has to be set before this call.
void FbxNurbsCurve::InitControlPoints(int pCount, EType pType) {
    // The qualified name is needed: the one-argument override of this class calls back into this
    // function and would recurse without end.
    FbxGeometryBase::InitControlPoints(pCount);
    mCurveType = pType;
    mKnots.Clear();
    mKnots.Resize(std::max(KnotCountFor(pType, mOrder, pCount), 0));
}

// An open curve of 7 points and order 4 has 4 spans, while closed and periodic curves have one per
// point. Too few points, such as 2 at order 4, would give -1 and count as 0.
int FbxNurbsCurve::GetSpanCount() const {
    const int points = GetControlPointsCount();
    const int spans = mCurveType == eOpen ? points - mOrder + 1 : points;
    return std::max(spans, 0);
}

bool FbxNurbsCurve::IsRational() const {
    // The weight is the fourth component and is compared exactly; a curve without points is not
    // rational.
    for (int i = 0, count = GetControlPointsCount(); i < count; ++i)
        if (GetControlPointAt(i)[3] != 1.0) return true;
    return false;
}

// Walks the knots as runs of equal values and checks the length of each. At order 4 the knots 0 0
// 0 0 1 1 1 2 2 2 2 form runs of 4, 3 and 4 and pass; a single inner 1 would fail.
bool FbxNurbsCurve::IsBezier() const {
    const int count = mKnots.GetCount();
    // The count test makes room for two full end runs. Without it a vector of just one run of
    // order length would pass, as the loop below would never start.
    if (mCurveType != eOpen || mOrder < 2 || count < 2 * mOrder) return false;
    auto runEnd = [this, count](int pStart) {
        int end = pStart;
        while (end < count && mKnots[end] == mKnots[pStart]) ++end;
        return end;
    };
    int at = runEnd(0);
    if (at != mOrder) return false;
    while (at < count) {
        int end = runEnd(at);
        // A run that reaches the end of the vector is the closing one and needs the full order;
        // the runs before it need one less.
        bool last = end == count;
        if (end - at != (last ? mOrder : mOrder - 1)) return false;
        at = end;
    }
    return true;
}


// ---------------------------------------------------------------- copies

bool FbxGeometryBase::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    const FbxGeometryBase* source = FbxCast<FbxGeometryBase>(&pSource);
    // A source that is no geometry is refused before the layers are copied, so this object stays
    // as it was.
    if (!source || !FbxLayerContainer::CopyFrom(pSource)) return false;
    mControlPoints = source->mControlPoints;
    return true;
}

bool FbxGeometry::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometryBase::CopyFrom(pSource)) return false;
    // A source that is geometry of another kind, such as a shape, has no pivot to give, so this
    // one keeps its own. The shape take lists are not copied in either case.
    if (const FbxGeometry* source = FbxCast<FbxGeometry>(&pSource)) {
        mPivot = source->mPivot;
        mHasPivot = source->mHasPivot;
    }
    return true;
}

bool FbxMesh::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometry::CopyFrom(pSource)) return false;
    if (const FbxMesh* source = FbxCast<FbxMesh>(&pSource)) {
        mPolygons = source->mPolygons;
        mPolygonVertices = source->mPolygonVertices;
        mEdges = source->mEdges;
        mSubdivision = source->mSubdivision;
    } else {
        // The control points have just been replaced by those of a source without polygons, so the
        // old polygons and edges would refer to points that are no longer theirs. The subdivision
        // settings do not depend on points and stay.
        mPolygons.Clear();
        mPolygonVertices.Clear();
        mEdges.Clear();
    }
    // A polygon left open before the copy is gone, so AddPolygon must not append to the last
    // copied one; a new BeginPolygon is needed.
    mBuilding = false;
    return true;
}

bool FbxNurbsCurve::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxGeometry::CopyFrom(pSource)) return false;
    if (const FbxNurbsCurve* source = FbxCast<FbxNurbsCurve>(&pSource)) {
        // The knot values are taken over directly, since sizing them through InitControlPoints
        // would clear them and the points copied above.
        mKnots = source->mKnots;
        mOrder = source->mOrder;
        mDimension = source->mDimension;
        mStep = source->mStep;
        mCurveType = source->mCurveType;
    }
    return true;
}

FbxProperty FbxGeometry::EnsureShapeWeightProperty(const FbxShape* pShape) {
    if (!pShape) return FbxProperty();
    const char* name = pShape->GetName();
    if (!name || !*name) return FbxProperty();
    // The shape's name is the only link, so shapes of equal name on this geometry share one
    // property. One found here is returned as it is, with its type and flags unchanged.
    FbxProperty property = FindProperty(name);
    if (property.IsValid()) return property;
    property = FbxProperty::Create(this, FbxDoubleDT, name);
    if (property.IsValid()) property.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
    return property;
}

// Geometry: control points over a layer container (FbxGeometryBase), with
// deformers (FbxGeometry); polygon meshes, NURBS curves and blend-shape
// target shapes.
#pragma once

#include "kit/geometry/FbxLayerContainer.h"
#include "kit/math/FbxAMatrix.h"
#include "kit/math/FbxVector4.h"

class FbxBlendShapeChannel;
class FbxDeformer;
class FbxShape;
class FbxStatus;
class FbxSurfaceMaterial;

class FbxGeometryBase : public FbxLayerContainer {
    FBXKIT_OBJECT_DECLARE(FbxGeometryBase, FbxLayerContainer)
public:
    // Sizes the control points; new ones are points at the origin.
    virtual void InitControlPoints(int pCount);
    virtual int GetControlPointsCount() const { return mControlPoints.GetCount(); }
    // (0, 0, 0, 0) outside the control points.
    virtual FbxVector4 GetControlPointAt(int pIndex) const;
    // Grows the control points to pIndex + 1 when needed; a negative index
    // changes nothing.
    virtual void SetControlPointAt(const FbxVector4& pControlPoint, int pIndex);
    FbxVector4* GetControlPoints() { return mControlPoints.GetArray(); }
    const FbxVector4* GetControlPoints() const { return mControlPoints.GetArray(); }
    // Sizes the control points keeping those there; new ones are points at
    // the origin. A negative count empties them.
    void SetControlPointCount(int pCount) { mControlPoints.Resize(pCount); }
    // As SetControlPointCount, but new points are left unwritten: for a
    // reader about to write every one of them.
    void SetControlPointCountUninitialized(int pCount) { mControlPoints.ResizeUninitialized(pCount); }
    bool CopyFrom(const FbxObject& pSource) override;

    // Each installs a new element on every layer that has none of its kind
    // (on a new layer when all have one) and answers the last one made.
    FbxLayerElementNormal* CreateElementNormal();
    FbxLayerElementBinormal* CreateElementBinormal();
    FbxLayerElementTangent* CreateElementTangent();
    FbxLayerElementMaterial* CreateElementMaterial();
    FbxLayerElementVertexColor* CreateElementVertexColor();
    // The same for the UV set of a texture channel, named pUVSetName; null
    // when a UV set of that name exists or the code is no texture channel.
    FbxLayerElementUV* CreateElementUV(const char* pUVSetName, int pTypeIdentifier = FbxLayerElement::eTextureDiffuse);

    // The element of a kind on layer pLayerIndex, or null.
    FbxLayerElementNormal* GetElementNormal(int pLayerIndex = 0) const;
    FbxLayerElementUV* GetElementUV(int pLayerIndex = 0, int pTypeIdentifier = FbxLayerElement::eTextureDiffuse) const;
    FbxLayerElementMaterial* GetElementMaterial(int pLayerIndex = 0) const;

    // Layer 0's data in the form older files give it, layer 0 and the
    // element made when missing. Normals: pCount entries of direct values
    // (new ones zero) under pMapping.
    FbxLayerElementNormal* SizeNormalElement(int pCount,
                                             FbxLayerElement::EMappingMode pMapping = FbxLayerElement::eByControlPoint);
    // Layer 0's normal values; null without a normal element.
    FbxLayerElementArrayTemplate<FbxVector4>* NormalArray() const;
    // The UV set of a texture channel under pMapping: direct by control
    // point, index to direct by polygon vertex, direct otherwise. Null for
    // a code that is no texture channel.
    FbxLayerElementUV* InitTextureUVMapping(FbxLayerElement::EMappingMode pMapping,
                                            int pChannel = FbxLayerElement::eTextureDiffuse);
    // Empties the channel's UV values and sizes them to pCount (0, 0)s;
    // nothing without a UV set there.
    void InitTextureUV(int pCount, int pChannel = FbxLayerElement::eTextureDiffuse);
    int TextureUVCount(int pChannel = FbxLayerElement::eTextureDiffuse) const;
    // Null without UV values.
    FbxVector2* TextureUVArray(int pChannel = FbxLayerElement::eTextureDiffuse) const;
    // Layer 0's material indices; null without a material element.
    FbxLayerElementArrayTemplate<int>* MaterialIndexArray() const;
    // How many entries a mapping asks of this geometry (1 for all same, 0
    // for a mapping it cannot have).
    int MappedEntryCount(FbxLayerElement::EMappingMode pMapping) const;

private:
    template <class E, class Install>
    E* CreateOnFreeLayers(int pType, bool pIsUV, Install&& pInstall, const char* pName);

    FbxArray<FbxVector4> mControlPoints;
};

class FbxGeometry : public FbxGeometryBase {
    FBXKIT_OBJECT_DECLARE(FbxGeometry, FbxGeometryBase)
public:
    // Deformers are source objects of the geometry; answers the new
    // deformer's index, or -1 when it cannot be added.
    int AddDeformer(FbxDeformer* pDeformer);
    int GetDeformerCount() const;
    int GetDeformerCount(int pType) const;
    // Null (and eIndexOutOfRange in pStatus) when there is no such deformer.
    FbxDeformer* GetDeformer(int pIndex, FbxStatus* pStatus = nullptr) const;
    FbxDeformer* GetDeformer(int pIndex, int pType, FbxStatus* pStatus = nullptr) const;

    // The animatable double property named after the shape that weighs it
    // on this geometry (older files keep blend-shape weights there), made
    // when missing; invalid for a null or unnamed shape.
    FbxProperty EnsureShapeWeightProperty(const FbxShape* pShape);

    // Material and texture indices of older files: layer 0's element (made
    // when missing) maps by pMapping through indices into its own objects,
    // with one index 0 per mapped entry. Null for a code that is no texture
    // channel.
    FbxLayerElementMaterial* InitMaterialIndices(FbxLayerElement::EMappingMode pMapping);
    FbxLayerElementTexture* InitTextureIndices(FbxLayerElement::EMappingMode pMapping,
                                               int pChannel = FbxLayerElement::eTextureDiffuse);
    // The materials of the node holding the geometry (its first); 0 and
    // null without a node or outside its materials.
    int NodeMaterialCount() const;
    FbxSurfaceMaterial* NodeMaterial(int pIndex) const;

    // Per take, the blend-shape channels whose weights a take of an older
    // file animates: writers list each take's channels before writing the
    // takes and take them away afterwards.
    void ResetShapeTakeLists() { mShapeTakes.Clear(); }
    // One entry named pTakeName per blend-shape channel of the geometry;
    // nothing for a null name.
    void AddShapeChannelTakes(const char* pTakeName);
    // The entries of pTakeName.
    void RemoveShapeChannelTakes(const char* pTakeName);
    int GetShapeTakeCount() const { return mShapeTakes.GetCount(); }
    // The channels listed under pTakeName, in the order they were added.
    void GetShapeTakeChannels(const char* pTakeName, FbxArray<FbxBlendShapeChannel*>& pChannels) const;

    // A pivot that files get the geometry's points (and its shapes'
    // offsets) transformed by; the points in the kit stay as they are.
    void SetPivot(const FbxAMatrix& pPivot) { mPivot = pPivot, mHasPivot = true; }
    void ClearPivot() { mPivot = FbxAMatrix(), mHasPivot = false; }
    bool HasPivot() const { return mHasPivot; }
    // The pivot, or identity when there is none; answers pMatrix.
    FbxAMatrix& GetPivotMatrix(FbxAMatrix& pMatrix) const {
        pMatrix = mHasPivot ? mPivot : FbxAMatrix();
        return pMatrix;
    }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    struct ShapeTake {
        FbxString mTake;
        FbxBlendShapeChannel* mChannel;
    };
    FbxAMatrix mPivot;
    bool mHasPivot = false;
    FbxArray<ShapeTake> mShapeTakes;
};

class FbxMesh : public FbxGeometry {
    FBXKIT_OBJECT_DECLARE(FbxMesh, FbxGeometry)
public:
    EType GetAttributeType() const override { return eMesh; }

    // Starts a polygon. A material index of 0 or more goes to layer 0's
    // material element, and a texture index to its first channel's texture
    // element, when that element maps by polygon.
    void BeginPolygon(int pMaterial = -1, int pTexture = -1, int pGroup = -1, bool pLegacy = true);
    // Appends a vertex to the polygon begun last (nothing without one). A
    // UV index of 0 or more goes to layer 0's first UV set when it maps by
    // polygon vertex through indices.
    void AddPolygon(int pIndex, int pTextureUVIndex = -1);
    void EndPolygon();
    void BeginPolygonUnchecked(int pMaterial, int pTexture, int pGroup, bool pLegacy) {
        BeginPolygon(pMaterial, pTexture, pGroup, pLegacy);
    }
    void AddPolygonUnchecked(int pIndex, int pTextureUVIndex) { AddPolygon(pIndex, pTextureUVIndex); }
    void EndPolygonUnchecked() { EndPolygon(); }

    int GetPolygonCount() const { return mPolygons.GetCount(); }
    // -1 for a polygon index outside the polygons.
    int GetPolygonSize(int pPolygonIndex) const;
    int GetPolygonGroup(int pPolygonIndex) const;
    // Nothing for a polygon index outside the polygons.
    void SetPolygonGroup(int pPolygonIndex, int pGroup) {
        if (mPolygons.IsValidIndex(pPolygonIndex)) mPolygons[pPolygonIndex].mGroup = pGroup;
    }
    int GetPolygonVertexCount() const { return mPolygonVertices.GetCount(); }
    // Control point of a polygon's vertex; -1 outside.
    int GetPolygonVertex(int pPolygonIndex, int pPositionInPolygon) const;
    // Where the polygon's vertices begin in the polygon-vertex list; -1 outside.
    int GetPolygonVertexIndex(int pPolygonIndex) const;
    int* GetPolygonVertices() { return mPolygonVertices.GetArray(); }
    const int* GetPolygonVertices() const { return mPolygonVertices.GetArray(); }
    // Bulk building: pCount more polygon vertices at the end (0 for a
    // negative count), left unwritten for the caller to write before adding
    // their polygons; answers where they begin.
    int* GrowPolygonVertices(int pCount);
    // Drops polygon vertices past the first pCount (those no polygon uses yet).
    void TrimPolygonVertices(int pCount) {
        if (pCount >= 0 && pCount < mPolygonVertices.GetCount()) mPolygonVertices.Resize(pCount);
    }
    // A polygon over pSize polygon vertices already in place from pFirst.
    void AddPolygonOver(int pFirst, int pSize, int pGroup = -1) { mPolygons.Add(Polygon{pFirst, pSize, pGroup}); }
    // Bulk building: pCount more polygons at the end (none for a negative
    // count), each left unset until SetPolygonOver sets it, which the caller
    // does for every one of them before anything else reads the mesh.
    void GrowPolygons(int pCount) { mPolygons.ResizeUninitialized(mPolygons.GetCount() + std::max(pCount, 0)); }
    // Drops polygons past the first pCount.
    void TrimPolygons(int pCount) {
        if (pCount >= 0 && pCount < mPolygons.GetCount()) mPolygons.Resize(pCount);
    }
    void SetPolygonOver(int pPolygonIndex, int pFirst, int pSize, int pGroup = -1) {
        mPolygons[pPolygonIndex] = Polygon{pFirst, pSize, pGroup};
    }
    // Room for polygons and polygon vertices about to be added.
    void ReservePolygonCount(int pCount) { mPolygons.Reserve(pCount); }
    void ReservePolygonVertexCount(int pCount) { mPolygonVertices.Reserve(pCount); }

    // The normal of a polygon vertex from layer 0's normals, under their
    // mapping and reference modes; false when there is none.
    bool GetPolygonVertexNormal(int pPolyIndex, int pVertexIndex, FbxVector4& pNormal) const;

    // Edges: one entry per edge, the polygon-vertex position it starts at.
    void ResizeEdgeArray(int pCount) { mEdges.Resize(pCount); }
    int GetMeshEdgeCount() const { return mEdges.GetCount(); }
    int* GetEdgeArray() { return mEdges.GetArray(); }
    const int* GetEdgeArray() const { return mEdges.GetArray(); }
    // -1 outside the edges.
    int GetEdgeAt(int pEdgeIndex) const { return mEdges.IsValidIndex(pEdgeIndex) ? mEdges[pEdgeIndex] : -1; }

    // How the mesh is shown and rendered subdivided; the codes are kept as
    // given so that a file's values are written back unchanged.
    enum ESmoothness : int { eHull = 0, eRough = 1, eMedium = 2, eFine = 3 };
    enum EBoundaryRule : int { eLegacy = 0, eCreaseAll = 1, eCreaseEdge = 2 };
    void AssignSmoothnessLevel(int pLevel) { mSubdivision.mSmoothness = pLevel; }
    void AssignPreviewDivisionLevels(int pLevels) { mSubdivision.mPreviewLevels = pLevels; }
    void AssignRenderDivisionLevels(int pLevels) { mSubdivision.mRenderLevels = pLevels; }
    void AssignDisplaySubdivisions(bool pDisplay) { mSubdivision.mDisplaySubdivisions = pDisplay; }
    void AssignBoundaryRule(int pRule) { mSubdivision.mBoundaryRule = pRule; }
    void AssignPreserveBorders(bool pPreserve) { mSubdivision.mPreserveBorders = pPreserve; }
    void AssignPreserveHardEdges(bool pPreserve) { mSubdivision.mPreserveHardEdges = pPreserve; }
    void AssignPropagateEdgeHardness(bool pPropagate) { mSubdivision.mPropagateEdgeHardness = pPropagate; }
    int GetSmoothnessLevel() const { return mSubdivision.mSmoothness; }
    int GetPreviewDivisionLevels() const { return mSubdivision.mPreviewLevels; }
    int GetRenderDivisionLevels() const { return mSubdivision.mRenderLevels; }
    bool GetDisplaySubdivisions() const { return mSubdivision.mDisplaySubdivisions; }
    int GetBoundaryRule() const { return mSubdivision.mBoundaryRule; }
    bool GetPreserveBorders() const { return mSubdivision.mPreserveBorders; }
    bool GetPreserveHardEdges() const { return mSubdivision.mPreserveHardEdges; }
    bool GetPropagateEdgeHardness() const { return mSubdivision.mPropagateEdgeHardness; }

    // A mesh takes the polygons of a mesh source besides what any geometry copies.
    bool CopyFrom(const FbxObject& pSource) override;

private:
    struct Subdivision {
        int mSmoothness = eHull;
        int mPreviewLevels = 0;
        int mRenderLevels = 0;
        bool mDisplaySubdivisions = false;
        int mBoundaryRule = eLegacy;
        bool mPreserveBorders = false;
        bool mPreserveHardEdges = false;
        bool mPropagateEdgeHardness = false;
    };
    struct Polygon {
        int mIndex;  // first vertex in mPolygonVertices
        int mSize;
        int mGroup;
    };
    bool IsPolygonVertex(int pPolygonIndex, int pPositionInPolygon) const;

    FbxArray<Polygon> mPolygons;
    FbxArray<int> mPolygonVertices;
    FbxArray<int> mEdges;
    Subdivision mSubdivision;
    bool mBuilding = false;
};

class FbxNurbsCurve : public FbxGeometry {
    FBXKIT_OBJECT_DECLARE(FbxNurbsCurve, FbxGeometry)
public:
    enum EDimension : int { e2D = 2, e3D = 3 };
    enum EType : int { eOpen = 0, eClosed = 1, ePeriodic = 2 };

    FbxNodeAttribute::EType GetAttributeType() const override { return eNurbsCurve; }

    // Sizes the control points and the knot vector for the curve's type and
    // current order.
    void InitControlPoints(int pCount, EType pType);
    void InitControlPoints(int pCount) override { InitControlPoints(pCount, mCurveType); }
    int GetKnotCount() const { return mKnots.GetCount(); }
    double* GetKnotVector() { return mKnots.GetArray(); }
    const double* GetKnotVector() const { return mKnots.GetArray(); }
    int GetOrder() const { return mOrder; }
    // The knot vector keeps its size.
    void SetOrder(int pOrder) { mOrder = pOrder; }
    EDimension GetDimension() const { return mDimension; }
    void SetDimension(EDimension pDimension) { mDimension = pDimension; }
    int GetStep() const { return mStep; }
    void SetStep(int pStep) { mStep = pStep; }
    EType GetType() const { return mCurveType; }
    int GetSpanCount() const;
    // Some control point has a weight other than 1.
    bool IsRational() const;
    // Open, with end knots of the order's multiplicity and every inner knot
    // of multiplicity order - 1.
    bool IsBezier() const;
    bool IsPolyline() const { return mOrder == 2; }

    // Knot count of a curve of a type, order and control-point count.
    static int KnotCountFor(EType pType, int pOrder, int pControlPointCount);
    bool CopyFrom(const FbxObject& pSource) override;

private:
    FbxArray<double> mKnots;
    int mOrder = 4;
    EDimension mDimension = e3D;
    int mStep = 16;
    EType mCurveType = eOpen;
};

// A target of a blend-shape channel: control points (and layers) that
// replace its base geometry's when fully applied.
class FbxBlendShapeChannel;
class FbxShape : public FbxGeometryBase {
    FBXKIT_OBJECT_DECLARE(FbxShape, FbxGeometryBase)
public:
    EType GetAttributeType() const override { return eShape; }

    // Files store a shape as the base's control points it moves, by index.
    void SetControlPointIndicesCount(int pCount);
    void AddControlPointIndex(int pIndex) { mIndices.Add(pIndex); }
    int GetControlPointIndicesCount() const { return mIndices.GetCount(); }
    int* GetControlPointIndices() { return mIndices.GetArray(); }
    const FbxArray<int>& GetControlPointIndexArray() const { return mIndices; }

    // A legacy-style shape's normals are regenerated from its points after
    // a read; otherwise its own layer elements hold what differs from the
    // base. Absolute mode (only without legacy style): the moved points are
    // stored as positions, not as offsets.
    FbxPropertyT<FbxBool> LegacyStyle;
    FbxPropertyT<FbxBool> AbsoluteMode;
    bool IsLegacyStyle() const { return LegacyStyle.Get(); }
    bool IsAbsoluteMode() const { return !LegacyStyle.Get() && AbsoluteMode.Get(); }

    // The channel of which the shape is a target, and the geometry of that
    // channel's blend shape; null when not connected so.
    FbxBlendShapeChannel* GetBlendShapeChannel() const;
    FbxGeometry* GetBaseGeometry() const;

    bool CopyFrom(const FbxObject& pSource) override;

private:
    FbxArray<int> mIndices;
};

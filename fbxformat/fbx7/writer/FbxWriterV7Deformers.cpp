// Records of what deforms geometry: skins and their clusters, blend shapes
// with their channels and target shapes, vertex-cache deformers and their
// caches. A target shape goes out as its difference from its base geometry,
// which readers complete again.

#include <cmath>
#include <optional>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/common/FbxGeometryWriting.h"
#include "fbxformat/fbx7/FbxShapeLayerElements.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/scene/FbxNode.h"

namespace {

// Largest difference per axis at which two control points still count as equal, in the geometry's
// own units.
constexpr double kTolerance = 1e-6;

void PutInts(FbxFieldContainer& c, const char* pName, int pCount, const int* pValues) {
    FbxFieldWriteScope field(c, pName);
    c.PutIntArray(pCount, pValues);
}

void PutDoubles(FbxFieldContainer& c, const char* pName, int pCount, const double* pValues) {
    FbxFieldWriteScope field(c, pName);
    c.PutDoubleArray(pCount, pValues);
}

// The fourth component is set to 1, so whatever the control point carries there has no influence
// on the result.
FbxVector4 PointThrough(const FbxAMatrix& pPivot, const FbxVector4& pPoint) {
    return pPivot.MultT(FbxVector4(pPoint[0], pPoint[1], pPoint[2], 1.0));
}

// Compares the axes one by one, not the distance, and ignores the fourth component.
bool DiffersXYZ(const FbxVector4& a, const FbxVector4& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(a[axis] - b[axis]) > kTolerance) return true;
    return false;
}

}  // namespace

// The clusters are not written here; they are objects with records of their own from EmitCluster.
bool FbxWriterV7Engine::EmitSkin(FbxObject& pObject) {
    auto& skin = static_cast<FbxSkin&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(skin, "Deformer", "Skin")) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 101);
        EmitObjectPropertiesWithProgress(skin);
        c.WriteDoubleField("Link_DeformAcuracy", skin.GetDeformAccuracy());
        const FbxSkin::EType type = skin.GetSkinningType();
        // Rigid skinning is never named, and 7100 files and older do not get the field for any
        // type.
        if (FileVersion() > 7100 && type != FbxSkin::eRigid)
            c.WriteStringField("SkinningType", FbxSkin::SkinningTypeName(type));
        // Both arrays have one entry per index and use the same count. Weights go out for blended
        // skinning alone, while the indexes go out for every type that has them.
        const int count = skin.GetControlPointIndicesCount();
        if (count > 0) {
            PutInts(c, "Indexes", count, skin.GetControlPointIndexArray().GetArray());
            if (type == FbxSkin::eBlend)
                PutDoubles(c, "BlendWeights", count, skin.GetControlPointBlendWeightArray().GetArray());
        }
    }
    return true;
}

// Indexes and weights are asked for in array form, the layout this writer uses for its other lists
// too.
bool FbxWriterV7Engine::EmitCluster(FbxObject& pObject) {
    auto& cluster = static_cast<FbxCluster&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(cluster, "Deformer", "Cluster")) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectPropertiesWithProgress(cluster);
        fbxdeformerfields::WriteClusterFields(c, cluster, fbxdeformerfields::ListForm::eArrays);
    }
    return true;
}

// Each target shape has its full weight at the same position, so the weight data must hold at
// least as many values as there are targets. A channel without targets writes no array.
bool FbxWriterV7Engine::EmitBlendShapeChannel(FbxObject& pObject) {
    auto& channel = static_cast<FbxBlendShapeChannel&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(channel, "Deformer", "BlendShapeChannel")) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectPropertiesWithProgress(channel);
        c.WriteDoubleField("DeformPercent", channel.DeformPercent.Get());
        const int targets = channel.GetTargetShapeCount();
        if (targets > 0) PutDoubles(c, "FullWeights", targets, channel.FullWeightsData());
    }
    return true;
}

// The record's subtype comes from the object's class, which lets one method serve each deformer
// whose content is nothing but its properties.
bool FbxWriterV7Engine::EmitVersionedDeformer(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(pObject, "Deformer", pObject.GetClassId().GetFbxFileSubTypeName())) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectPropertiesWithProgress(pObject);
    }
    return true;
}

bool FbxWriterV7Engine::EmitCache(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(pObject, "Cache", "")) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectPropertiesWithProgress(pObject);
    }
    return true;
}

// Writes a shape as an object of its own; EmitShapesInside is the other way to EmitShape, for
// shapes nested in their base's record.
bool FbxWriterV7Engine::EmitShapeRecord(FbxObject& pObject) {
    auto& shape = static_cast<FbxShape&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(shape, "Geometry", "Shape")) {
        FbxBlockWriteScope block(c);
        EmitObjectPropertiesWithProgress(shape);
        EmitShape(shape, false);
    }
    return true;
}

namespace {
// A shape still in the form files hold it: one point (offset, or position
// in absolute mode) per index, its base not completed into it.
bool IsInFileForm(const FbxShape& pShape) {
    // Three indexes with three points are in file form. Completed against a base of eight points,
    // the same shape has eight points and still three indexes, and no longer matches.
    const int count = pShape.GetControlPointIndicesCount();
    return count > 0 && count == pShape.GetControlPointsCount();
}
}  // namespace

// Chooses between three outputs: the stored points as they are, the newest layout with layer
// elements, or the older layout with offsets and normals. A shape without a base geometry gets
// none of them.
void FbxWriterV7Engine::EmitShape(FbxShape& pShape, bool pInsideBase) {
    const FbxGeometry* base = pShape.GetBaseGeometry();
    if (!base) return;
    FbxFieldContainer& c = mContainer;
    // One reason is enough for the older layout: the target version, a shape marked as legacy, or
    // its place inside the base's record.
    const bool latest = WritesNewestShapes(TargetVersion()) && !pShape.IsLegacyStyle() && !pInsideBase;
    std::vector<int> changed;
    // The older layout holds offsets only, so stored absolute positions cannot be passed through
    // to it. Such a shape goes on to the comparison below, which warns and leaves it equal to its
    // base.
    if (base->GetControlPointsCount() != pShape.GetControlPointsCount() && IsInFileForm(pShape) &&
        (latest || !pShape.IsAbsoluteMode())) {
        // Its base's points unknown here, the shape goes out as it stands.
        EmitShapeAsStored(pShape, latest, pInsideBase);
        return;
    }
    // When the point counts differ the list stays empty, and EmitShapeVertices then writes its
    // entry for an unchanged shape.
    const bool comparable = CollectChangedControlPoints(*base, pShape, changed);
    if (latest) {
        c.WriteIntField("Version", 101);
        EmitShapeVertices(*base, pShape, changed, pShape.IsAbsoluteMode());
        // Layer elements are compared with the base's as well, which makes sense only when both
        // have the same points.
        if (comparable) EmitShapeLayerElements(*base, pShape);
        return;
    }
    // Inside its base a shape is a "Shape" field of its own, ended on the
    // way out.
    std::optional<FbxFieldWriteScope> shapeField;
    // Declared after the field so that it is destroyed first: the block has to close before the
    // field that contains it.
    std::optional<FbxBlockWriteScope> shapeBlock;
    if (pInsideBase) {
        shapeField.emplace(c, "Shape");
        c.PutString(pShape.GetName());
        shapeBlock.emplace(c);
    } else {
        c.WriteIntField("Version", 100);
    }
    // Offsets are written here even for a shape in absolute mode, as the older layout has no other
    // form.
    EmitShapeVertices(*base, pShape, changed, false);
    EmitShapeNormals(*base, pShape, changed);
}

// Fills the list with the indexes of points that moved, in rising order, and returns false when
// the two cannot be compared. The points are compared as stored, before any pivot is applied.
bool FbxWriterV7Engine::CollectChangedControlPoints(const FbxGeometry& pBase, const FbxShape& pShape,
                                                    std::vector<int>& pChanged) {
    const int count = pBase.GetControlPointsCount();
    if (pShape.GetControlPointsCount() != count) {
        // A shape is written as its difference from its base: one of
        // another point count has none. It goes out equal to its base, the
        // rest of the file whole, and the status says so.
        Warn(FbxStatus::eInvalidParameter,
             "Shape \"%s\" has %d control points and its base geometry %d: it was written equal to its base",
             pShape.GetName(), pShape.GetControlPointsCount(), count);
        return false;
    }
    for (int i = 0; i < count; ++i)
        if (DiffersXYZ(pBase.GetControlPointAt(i), pShape.GetControlPointAt(i))) pChanged.push_back(i);
    return true;
}

// Writes two parallel arrays, one index and three coordinates for each changed point. The index
// list is taken as valid for both geometries, which CollectChangedControlPoints ensures by
// comparing equal counts only.
void FbxWriterV7Engine::EmitShapeVertices(const FbxGeometry& pBase, const FbxShape& pShape,
                                          const std::vector<int>& pChanged, bool pAbsolute) {
    FbxFieldContainer& c = mContainer;
    // An unchanged shape still gets one entry so that the arrays are not empty. As an offset, zero
    // on point 0 changes nothing; as an absolute position it would put that point at the origin,
    // so index -1 is used to name no point.
    if (pChanged.empty()) {
        const int unchanged = pAbsolute ? -1 : 0;
        const double zero[3] = {0, 0, 0};
        PutInts(c, "Indexes", 1, &unchanged);
        PutDoubles(c, "Vertices", 3, zero);
        return;
    }
    PutInts(c, "Indexes", static_cast<int>(pChanged.size()), pChanged.data());
    // The base's points go out through its pivot: offsets are taken between
    // the moved points, and absolute positions are moved alike.
    FbxAMatrix pivot;
    // With a pivot that only shifts by (0, 1, 0), a base point (1, 0, 0) and a shape point (1, 2,
    // 0) become (1, 1, 0) and (1, 3, 0). The offset written is (0, 2, 0), the absolute position
    // (1, 3, 0).
    pBase.GetPivotMatrix(pivot);
    std::vector<double> values;
    values.reserve(pChanged.size() * 3);
    for (const int at : pChanged) {
        const FbxVector4 point = PointThrough(pivot, pShape.GetControlPointAt(at));
        const FbxVector4 from = PointThrough(pivot, pBase.GetControlPointAt(at));
        for (int axis = 0; axis < 3; ++axis) values.push_back(pAbsolute ? point[axis] : point[axis] - from[axis]);
    }
    PutDoubles(c, "Vertices", static_cast<int>(values.size()), values.data());
}

// Used by the older layout alone; the newest one carries normals among its layer elements. Nothing
// is written when the base is no mesh or has no normals to differ from.
void FbxWriterV7Engine::EmitShapeNormals(const FbxGeometry& pBase, const FbxShape& pShape,
                                         const std::vector<int>& pChanged) {
    const auto* mesh = FbxCast<FbxMesh>(&pBase);
    if (!mesh || !FbxGeometryWriting::HasNormals(*mesh)) return;
    std::vector<double> values;
    for (const FbxVector4& offset : FbxGeometryWriting::ShapeNormalOffsets(*mesh, pShape, pChanged))
        values.insert(values.end(), {offset[0], offset[1], offset[2]});
    // One zero offset matches the single index that EmitShapeVertices writes for an unchanged
    // shape.
    if (values.empty()) values.assign(3, 0.0);
    PutDoubles(mContainer, "Normals", static_cast<int>(values.size()), values.data());
}

// Copies indexes and points without comparing them or applying a pivot, since both would need the
// base's points. The caller has checked with IsInFileForm that there is one point per index, which
// the loop over the points relies on.
void FbxWriterV7Engine::EmitShapeAsStored(const FbxShape& pShape, bool pLatest, bool pInsideBase) {
    FbxFieldContainer& c = mContainer;
    std::optional<FbxFieldWriteScope> shapeField;
    std::optional<FbxBlockWriteScope> shapeBlock;
    if (pInsideBase) {
        shapeField.emplace(c, "Shape");
        c.PutString(pShape.GetName());
        shapeBlock.emplace(c);
    } else {
        // A nested shape carries its name instead of a version number.
        c.WriteIntField("Version", pLatest ? 101 : 100);
    }
    const int count = pShape.GetControlPointIndicesCount();
    PutInts(c, "Indexes", count, pShape.GetControlPointIndexArray().GetArray());
    // Point i belongs to the i-th index and not to control point i of the base: two indexes give
    // six values.
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        for (int axis = 0; axis < 3; ++axis) values.push_back(pShape.GetControlPointAt(i)[axis]);
    PutDoubles(c, "Vertices", static_cast<int>(values.size()), values.data());
    if (!pLatest) {
        const FbxLayer* layer = pShape.GetLayer(0);
        const FbxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
        // Normals start as zeros and are filled in only when there is exactly one per index. The
        // array therefore has three values per index in either case, in step with the vertices.
        values.assign(static_cast<size_t>(count) * 3, 0.0);
        if (normals && normals->GetDirectArray().GetCount() == count)
            for (int i = 0; i < count; ++i)
                for (int axis = 0; axis < 3; ++axis)
                    values[static_cast<size_t>(i) * 3 + static_cast<size_t>(axis)] =
                        normals->GetDirectArray().GetAt(i)[axis];
        PutDoubles(c, "Normals", static_cast<int>(values.size()), values.data());
    }
}

// Returns whether layer blocks were written. Bases other than meshes have none to compare with.
bool FbxWriterV7Engine::EmitShapeLayerElements(const FbxGeometry& pBase, const FbxShape& pShape) {
    if (!pBase.Is<FbxMesh>()) return false;
    // The scene's shape stays as it is: a copy takes the reduced form.
    FbxObject* copy = pShape.MakeClone(FbxObject::eDeepClone);
    auto* shape = FbxCast<FbxShape>(copy);
    // A clone of an unexpected kind is still owned here and has to be destroyed before leaving.
    if (!shape) {
        if (copy) copy->Destroy();
        return false;
    }
    // Each kind is reduced to its difference from the base while the copy's layers are still
    // complete; the other kinds are taken off afterwards.
    for (const int kind : FbxShapeLayerElements::kKinds) FbxShapeLayerElements::Reduce(kind, pBase, *shape);
    // Only the kinds a shape holds in that form go out.
    for (int i = 0; i < shape->GetLayerCount(); ++i) {
        FbxLayer* layer = shape->GetLayer(i);
        layer->SetMaterials(nullptr);
        layer->SetPolygonGroups(nullptr);
        layer->SetSmoothing(nullptr);
        layer->SetVertexCrease(nullptr);
        layer->SetEdgeCrease(nullptr);
        layer->SetHole(nullptr);
        layer->SetUserData(nullptr);
        layer->SetVisibility(nullptr);
        // Texture elements have one type code per channel, and the end code is itself a valid
        // channel, so the range includes it.
        for (int code = FbxLayerElement::sTypeTextureStartIndex; code <= FbxLayerElement::sTypeTextureEndIndex; ++code)
            layer->SetTextures(code, nullptr);
    }
    // The layers name the copy's elements, which are the ones written.
    const bool written = EmitLayerBlocks(*shape, true);
    // The copy has to outlive EmitLayerBlocks, which reads its elements.
    shape->Destroy();
    return written;
}

// Passing true to EmitShape nests each shape as a field and rules out the newest layout, so the
// record being written must be the base's own and its block still open.
void FbxWriterV7Engine::EmitShapesInside(FbxGeometry& pGeometry) {
    // The oldest form has no shape objects: the first target of each channel
    // stands in its base's own record.
    for (int d = 0, count = pGeometry.GetDeformerCount(FbxDeformer::eBlendShape); d < count; ++d) {
        // The null check in the inner loop skips a deformer that is not there. A channel without
        // targets gives no shape and is passed over, and targets after the first are not written.
        const auto* blendShape = static_cast<FbxBlendShape*>(pGeometry.GetDeformer(d, FbxDeformer::eBlendShape));
        for (int k = 0; blendShape && k < blendShape->GetBlendShapeChannelCount(); ++k)
            if (FbxShape* shape = blendShape->GetBlendShapeChannel(k)->GetTargetShape(0)) EmitShape(*shape, true);
    }
}

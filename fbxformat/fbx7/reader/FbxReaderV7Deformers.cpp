// Records that deform geometry or constrain nodes: skins and clusters,
// blend shapes with their channels and target shapes, vertex-cache
// deformers, caches and constraints; and the old link and shape bodies a
// geometry record may carry itself.

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxConstraintFields.h"
#include "fbxformat/common/FbxLegacyShapeWeight.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/common/FbxGeometryFields.h"
#include "fbxformat/fbx7/FbxShapeLayerElements.h"
#include "fbxformat/fbx7/FbxShapeNormals.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/io/FbxPath.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/io/FbxImporter.h"

namespace {

constexpr const char* kShapeOption = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr const char* kConstraintOption = "Import|AdvOptGrp|FileFormat|Fbx|Constraint";
constexpr const char* kLinkOption = "Import|AdvOptGrp|FileFormat|Fbx|Link";
// Shared by Snapped, which cleans values as they are read, and by FinishShapeImport, which uses it
// to recognise a shape that moves nothing.
constexpr double kZeroTolerance = 1e-6;

// The bound is inclusive and works on the magnitude, so 1e-6 and -1e-6 both become 0.0 while 2e-6
// passes unchanged. A NaN fails the comparison and comes back as it was.
double Snapped(double pValue) { return std::fabs(pValue) <= kZeroTolerance ? 0.0 : pValue; }

// A weights array shorter than its indexes leaves the rest at 0, a longer
// one is cut; either way the file is inconsistent and says so.
void ReportCountMismatch(FbxStatus& pStatus, const char* pWhat, const char* pName, int pIndexes, int pValues) {
    // Only the status changes here: the caller carries on with the values it has and its parse
    // still succeeds.
    pStatus.SetCode(FbxStatus::eInvalidParameter, "%s \"%s\": %d indexes but %d values", pWhat, pName, pIndexes,
                    pValues);
}

}  // namespace

// ---------------------------------------------------------------- skins

bool FbxReaderV7Engine::ParseSkin(FbxSkin& pSkin) {
    FbxFieldContainer& c = Active();
    // A skin without a Version field counts as version 100, which ends the parse before any
    // skinning type is set.
    const int version = c.ReadIntField("Version", 100);
    ParseObjectProperties(&pSkin);
    if (FbxFieldReadScope linkDeformAcuracyField{c, "Link_DeformAcuracy"}) {
        pSkin.SetDeformAccuracy(c.NextDouble());
    }
    if (version <= 100) return true;
    // Rigid is set before the field is looked up, so a newer skin without a SkinningType field
    // ends up rigid instead of keeping whatever type the object was created with.
    pSkin.SetSkinningType(FbxSkin::eRigid);
    if (FbxFieldReadScope skinningTypeField{c, "SkinningType"}) {
        pSkin.SetSkinningType(FbxSkin::SkinningTypeCode(c.NextString()));
    }
    // Indexes and blend weights are read for blend skins alone; the type must therefore be settled
    // by this point.
    if (pSkin.GetSkinningType() != FbxSkin::eBlend) return true;
    const int count = fbxdeformerfields::ReadControlPointIndexes(c, pSkin);
    // The scope starts without a field and opens one only through Find, so BlendWeights is not
    // even looked for when there are no indexes to match it.
    FbxFieldReadScope weightsField(c);
    if (count > 0 && weightsField.Find("BlendWeights")) {
        const int taken = fbxdeformerfields::NextDoublesInto(c, pSkin.GetControlPointBlendWeights(), count);
        if (taken != count) ReportCountMismatch(mStatus, "Skin blend weights", pSkin.GetName(), count, taken);
    }
    return true;
}

bool FbxReaderV7Engine::ParseCluster(FbxCluster& pCluster) {
    FbxFieldContainer& c = Active();
    // The value is dropped: clusters of every version take the same path.
    c.ReadIntField("Version", 100);
    ParseObjectProperties(&pCluster);
    fbxdeformerfields::ReadClusterFields(c, pCluster, mStatus);
    return true;
}

bool FbxReaderV7Engine::ParseLinkCluster(FbxCluster& pCluster) {
    fbxdeformerfields::ReadLinkClusterFields(Active(), pCluster, mStatus);
    return true;
}

// ---------------------------------------------------------- blend shapes

bool FbxReaderV7Engine::ParseBlendShapeChannel(FbxBlendShapeChannel& pChannel) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("Version", 100);
    ParseObjectProperties(&pChannel);
    // Without the field the channel keeps the weights it has; a field that holds no array empties
    // them instead.
    if (FbxFieldReadScope fullWeightsField{c, "FullWeights"}) {
        int count = 0;
        const double* weights = c.NextDoubleArray(&count);
        if (!weights) count = 0;
        pChannel.SetFullWeightsCount(count);
        // The pointer is taken after the count is set, because resizing the list may move its
        // storage.
        double* data = pChannel.FullWeightsData();
        for (int i = 0; i < count; ++i) data[i] = weights[i];
    }
    return true;
}

bool FbxReaderV7Engine::ParseShapeVertices(FbxShape& pShape) {
    FbxFieldContainer& c = Active();
    // Indexes must be read before Vertices: it sizes the control points that the vertex check
    // below measures against. A record with Vertices alone is held to the number of points the
    // shape already had.
    if (FbxFieldReadScope indexesField{c, "Indexes"}) {
        int count = 0;
        const int* indexes = c.NextIntArray(&count);
        if (!indexes) count = 0;
        pShape.SetControlPointIndicesCount(count);
        for (int i = 0; i < count; ++i) pShape.GetControlPointIndices()[i] = indexes[i];
        pShape.InitControlPoints(count);
    }
    if (FbxFieldReadScope verticesField{c, "Vertices"}) {
        int count = 0;
        const double* values = c.NextDoubleArray(&count);
        if (!values) count = 0;
        // Integer division drops an incomplete last point: 10 values make 3 points and the tenth
        // is ignored.
        const int points = count / 3;
        // Too many points refuse the whole array before anything is written. With 4 indexes, 15
        // values make 5 points and fail, while 9 values make 3 and leave the fourth as
        // InitControlPoints set it. The indexes read above stay in the shape either way.
        if (pShape.GetControlPointsCount() < points) {
            mStatus.SetCode(FbxStatus::eInvalidParameter, "Invalid parameter while reading shape vertices");
            return false;
        }
        for (int i = 0; i < points; ++i)
            pShape.SetControlPointAt(
                FbxVector4(Snapped(values[3 * i]), Snapped(values[3 * i + 1]), Snapped(values[3 * i + 2]), 0.0), i);
    }
    return true;
}

namespace {
// Layer 0's normal element of a shape, made (by control point, direct) when
// it has none.
FbxLayerElementNormal* ShapeNormalElement(FbxShape& pShape) {
    // Both shape readers come through here for normals, so a shape without layers gets its first
    // one now and GetLayer(0) has something to return.
    if (pShape.GetLayerCount() == 0) pShape.CreateLayer();
    FbxLayer* layer = pShape.GetLayer(0);
    FbxLayerElementNormal* normals = layer->GetNormals();
    if (!normals) {
        normals = FbxLayerElementNormal::Create(&pShape, "");
        layer->SetNormals(normals);
    }
    // The modes are set on an element that already existed as well, since the callers fill the
    // direct array with one entry per index and use no index array.
    normals->SetMappingMode(FbxLayerElement::eByControlPoint);
    normals->SetReferenceMode(FbxLayerElement::eDirect);
    return normals;
}
}  // namespace

bool FbxReaderV7Engine::ParseShapeNormals(FbxShape& pShape) {
    FbxFieldContainer& c = Active();
    FbxFieldReadScope normalsField(c, "Normals");
    // False means that there were no normals at all, which ParseShapeGeometry weighs against the
    // result of the vertices. An empty Normals field still counts as read.
    if (!normalsField) return false;
    // The values are appended below, not written over existing entries, so their positions match
    // the shape's indexes only when the element starts out empty.
    FbxLayerElementNormal* normals = ShapeNormalElement(pShape);
    int count = 0;
    const double* values = c.NextDoubleArray(&count);
    if (!values) count = 0;
    for (int i = 0; i < count / 3; ++i)
        normals->GetDirectArray().Add(
            FbxVector4(Snapped(values[3 * i]), Snapped(values[3 * i + 1]), Snapped(values[3 * i + 2]), 0.0));
    return true;
}

bool FbxReaderV7Engine::ParseShapeGeometry(FbxShape& pShape) {
    FbxFieldContainer& c = Active();
    // Version 100, also assumed when the field is missing, keeps plain Normals in the record;
    // anything above it keeps layer elements.
    const int version = c.ReadIntField("Version", 100);
    ParseObjectProperties(&pShape);
    // The result is held back instead of returned at once, so that normals or layers are still
    // read after the vertices were refused.
    const bool vertices = ParseShapeVertices(pShape);
    bool second = false;
    if (version > 100)
        second = ParseShapeLayers(pShape);
    else
        second = ParseShapeNormals(pShape);
    // One good part is enough to keep the shape. ParseShapeVertices also answers true when there
    // is no Vertices field, so a failure takes refused vertices together with a failed second
    // part, and ReadShapeRecord then destroys the shape.
    return vertices || second;
}

bool FbxReaderV7Engine::ParseShapeLayers(FbxShape& pShape) { return ParseLayers(pShape); }

bool FbxReaderV7Engine::ParseShape(FbxShape& pShape) {
    FbxFieldContainer& c = Active();
    // Reads the body of a shape stored inside a geometry record. A field without a block leaves
    // the shape untouched and is no error.
    FbxBlockReadScope block(c);
    if (!block) return true;
    // Declared outside the Indexes scope because the normals further down are padded to this
    // count; it stays 0 when the field is missing.
    int count = 0;
    if (FbxFieldReadScope indexesField{c, "Indexes"}) {
        const int* indexes = c.NextIntArray(&count);
        if (!indexes) count = 0;
        pShape.SetControlPointIndicesCount(count);
        for (int i = 0; i < count; ++i) pShape.GetControlPointIndices()[i] = indexes[i];
        pShape.InitControlPoints(count);
    }
    bool tooMany = false;
    if (FbxFieldReadScope verticesField{c, "Vertices"}) {
        int values = 0;
        const double* array = c.NextDoubleArray(&values);
        if (!array) values = 0;
        // Unlike ParseShapeVertices, surplus points are cut off instead of refusing the array, and
        // small values are kept as they are. Only three components are replaced, so the fourth
        // stays as InitControlPoints left it.
        for (int i = 0; i < values / 3 && i < pShape.GetControlPointsCount(); ++i) {
            FbxVector4 point = pShape.GetControlPointAt(i);
            point[0] = array[3 * i], point[1] = array[3 * i + 1], point[2] = array[3 * i + 2];
            pShape.SetControlPointAt(point, i);
        }
        // With 2 indexes and 9 values, points 0 and 1 are written and the third sets the flag,
        // since 3 exceeds 2.
        tooMany = values / 3 > pShape.GetControlPointsCount();
    }
    if (FbxFieldReadScope normalsField{c, "Normals"}) {
        FbxLayerElementNormal* normals = ShapeNormalElement(pShape);
        // The array is first padded with zero normals to one per index, so a short Normals field
        // leaves zero offsets for the remaining points.
        auto& direct = normals->GetDirectArray();
        while (direct.GetCount() < count) direct.Add(FbxVector4(0, 0, 0, 0));
        int values = 0;
        const double* array = c.NextDoubleArray(&values);
        if (!array) values = 0;
        // One normal offset per moved point: values past the indexes have
        // no point to belong to.
        for (int i = 0; i < values / 3 && i < direct.GetCount(); ++i) {
            FbxVector4 normal = direct.GetAt(i);
            normal[0] = array[3 * i], normal[1] = array[3 * i + 1], normal[2] = array[3 * i + 2];
            direct.SetAt(i, normal);
        }
        tooMany = tooMany || values / 3 > direct.GetCount();
    }
    // Surplus vertices and surplus normals share this one report, and the shape is kept with what
    // did fit.
    if (tooMany) mStatus.SetCode(FbxStatus::eInvalidParameter, "Invalid parameter while reading shape vertices");
    return true;
}

// ------------------------------------------ old fields of geometry records

template <class T>
T* FbxReaderV7Engine::CreateInDocument(const char* pName) {
    // The document becomes the container of the new object when the read has one; otherwise the
    // object is created directly under the manager.
    return mDocument ? T::Create(mDocument, pName) : T::Create(&mManager, pName);
}

bool FbxReaderV7Engine::ParseGeometryLinks(FbxGeometry& pGeometry) {
    // A switched-off option counts as success, so leaving the links out does not look like a
    // failed read.
    if (!ReadOption(kLinkOption, true)) return true;
    fbxdeformerfields::ReadGeometryLinks(Active(), pGeometry, mDocument, mStatus);
    return true;
}

bool FbxReaderV7Engine::ParseGeometryShapes(FbxGeometry& pGeometry) {
    if (!ReadOption(kShapeOption, true)) return true;
    // The shared reader calls back into ParseShape for a shape's body, so that body is read
    // through this engine's active container and reports to its status.
    return FbxGeometryFields::ReadGeometryShapes(Active(), pGeometry, mDocument, mManager,
                                                 [this](FbxShape& pShape) { return ParseShape(pShape); });
}

// ------------------------------------------------------------ constraints

bool FbxReaderV7Engine::ParseConstraint(FbxConstraint& pConstraint) {
    // False here makes ReadConstraintRecord destroy the constraint it has just created, so with
    // the option off none of them reaches the document.
    if (!ReadOption(kConstraintOption, true)) return false;
    FbxFieldContainer& c = Active();
    ParseObjectProperties(&pConstraint);
    // The type is tested first, so Version is read for parent constraints only. Of these just
    // version 101 goes on to the offset fields; a missing field reads as 0 and stops here.
    if (pConstraint.GetConstraintType() != FbxConstraint::eParent || c.ReadIntField("Version", 0) != 101) return true;
    const char* rotationSuffix = FbxConstraintParent::sRotationOffsetSuffix;
    const size_t suffixLength = std::strlen(rotationSuffix);
    FbxProperty rotation;
    // The search stops at the first property whose name ends in the rotation suffix; its name then
    // leads to the matching translation property.
    for (FbxProperty at = pConstraint.GetFirstProperty(); at.IsValid(); at = pConstraint.GetNextProperty(at)) {
        const char* name = at.GetName();
        const size_t length = name ? std::strlen(name) : 0;
        // A name shorter than the suffix cannot end with it.
        if (length >= suffixLength && std::strcmp(name + length - suffixLength, rotationSuffix) == 0) {
            rotation = at;
            break;
        }
    }
    if (!rotation.IsValid()) return true;
    FbxString name = rotation.GetName();
    // The part before the suffix is what the pair shares: if the suffixes were R and T, a rotation
    // named BoxR would give BoxT.
    name = name.Left(name.GetLen() - suffixLength) + FbxConstraintParent::sTranslationOffsetSuffix;
    FbxProperty translation = pConstraint.FindProperty(name.Buffer());
    fbxconstraintfields::ReadParentOffsets(c, rotation, translation);
    return true;
}

// ---------------------------------------------------------------- caches

bool FbxReaderV7Engine::ParseCache(FbxCache& pCache) {
    FbxFieldContainer& c = Active();
    c.ReadIntField("Version", 100);
    ParseObjectProperties(&pCache);
    // Runs after the properties are read, because it works on the file name they may have set.
    fbxdeformerfields::RepairCacheFileName(c, pCache);
    return true;
}

// ------------------------------------------------------------ dispatch

bool FbxReaderV7Engine::ReadDeformerRecord(const FbxObjectRecord& pRecord) {
    // Deformers belong to scenes; elsewhere the record is passed over.
    if (!pRecord.mInScene) return true;
    // True means that the record is dealt with, even when no object could be created; false is
    // kept for subclasses not known here. In each branch the object is filled before it is
    // registered under its id.
    const FbxString& sub = pRecord.mSubClass;
    if (sub == "Skin") {
        if (FbxSkin* skin = CreateTypedObject<FbxSkin>(pRecord)) {
            ParseSkin(*skin);
            RegisterObjectInDocument(pRecord.mId, skin, pRecord.mOwner);
        }
        return true;
    }
    if (sub == "Cluster") {
        if (FbxCluster* cluster = CreateTypedObject<FbxCluster>(pRecord)) {
            ParseCluster(*cluster);
            RegisterObjectInDocument(pRecord.mId, cluster, pRecord.mOwner);
        }
        return true;
    }
    if (sub == "VertexCacheDeformer") {
        if (auto* deformer = CreateTypedObject<FbxVertexCacheDeformer>(pRecord)) {
            Active().ReadIntField("Version", 100);
            ReadPropertiesAndRegister(deformer, pRecord);
        }
        return true;
    }
    if (sub == "BlendShape" || sub == "BlendShapeChannel") {
        // With shapes switched off the record is still claimed as handled, whereas ReadShapeRecord
        // answers false for the same option.
        if (!ReadOption(kShapeOption, true)) return true;
        if (sub == "BlendShape") {
            if (auto* blendShape = CreateTypedObject<FbxBlendShape>(pRecord)) {
                Active().ReadIntField("Version", 100);
                ReadPropertiesAndRegister(blendShape, pRecord);
            }
        } else if (auto* channel = CreateTypedObject<FbxBlendShapeChannel>(pRecord)) {
            ParseBlendShapeChannel(*channel);
            RegisterObjectInDocument(pRecord.mId, channel, pRecord.mOwner);
        }
        return true;
    }
    return false;
}

bool FbxReaderV7Engine::ReadShapeRecord(const FbxObjectRecord& pRecord) {
    if (!ReadOption(kShapeOption, true)) return false;
    FbxShape* shape = CreateTypedObject<FbxShape>(pRecord);
    if (!shape) return true;
    // The id is registered only for a shape that was kept, so no later look-up by id can reach the
    // destroyed one.
    if (ParseShapeGeometry(*shape))
        RegisterObjectInDocument(pRecord.mId, shape, pRecord.mOwner);
    else
        shape->Destroy();
    return true;
}

bool FbxReaderV7Engine::ReadConstraintRecord(const FbxObjectRecord& pRecord) {
    if (pRecord.mSubClass == "Character") return false;
    // The kinds the kit defines apart from the common ones, named here so
    // that every program with this reader has their classes registered.
    static const FbxClassId* const kKitKinds[] = {&FbxConstraintSingleChainIK::ClassId};
    // The manager's own registry is asked first; the table above only fills in when that finds
    // nothing.
    FbxClassId kind = mManager.FindClassTagByFbxType("Constraint", pRecord.mSubClass);
    for (const FbxClassId* known : kKitKinds)
        if (!kind.IsValid() && pRecord.mSubClass == known->GetFbxFileSubTypeName()) kind = *known;
    if (!kind.IsValid()) return false;
    FbxObject* object = mManager.CreateObjectByClassTag(kind, pRecord.mName);
    // The class found by name need not be a constraint. If the cast fails, the object just created
    // is destroyed here, as nothing else holds it yet.
    auto* constraint = FbxCast<FbxConstraint>(object);
    if (!constraint) {
        if (object) object->Destroy();
        return false;
    }
    // A constraint that was not wanted is destroyed, yet the record still counts as handled.
    if (ParseConstraint(*constraint))
        RegisterObjectInDocument(pRecord.mId, constraint, pRecord.mOwner);
    else
        constraint->Destroy();
    return true;
}

bool FbxReaderV7Engine::ReadCacheRecord(const FbxObjectRecord& pRecord) {
    // Outside a scene this answers false, where ReadDeformerRecord answers true for the same case.
    if (!pRecord.mInScene) return false;
    if (FbxCache* cache = CreateTypedObject<FbxCache>(pRecord)) {
        ParseCache(*cache);
        RegisterObjectInDocument(pRecord.mId, cache, pRecord.mOwner);
    }
    return true;
}

// ------------------------------------------------------ after the read

void FbxReaderV7Engine::CheckClusterIndexes(FbxDocument* pDocument) {
    if (!pDocument) return;
    // Clusters of old "Link" fields name their nodes instead of linking them.
    // The names are looked up only when some cluster names its node: the
    // table is made then, the node read first winning a shared name.
    std::unordered_map<std::string_view, FbxNode*> byName;
    // Kept apart from the table itself, so that a table that turned out empty is not built again
    // for every cluster.
    bool indexed = false;
    fbxdeformerfields::LinkLegacyClusters(*pDocument, [&](const FbxString& pName) -> FbxNode* {
        if (!indexed) {
            indexed = true;
            // The keys are views that do not own their text, so the model names and mModels must
            // stay unchanged while clusters are being linked.
            byName.reserve(mModels.size());
            for (const ModelEntry& entry : mModels)
                if (entry.mNode) byName.try_emplace(ModelNameOf(entry), entry.mNode);
        }
        const auto found = byName.find(std::string_view(pName.Buffer()));
        return found == byName.end() ? nullptr : found->second;
    });
    // Runs once the old clusters have been linked to their nodes, and covers the whole document,
    // whether or not any names had to be looked up.
    fbxdeformerfields::DropClusterIndexesOutsideGeometry(*pDocument, mStatus);
}

void FbxReaderV7Engine::FinishShapeImport(FbxDocument* pDocument) {
    if (!pDocument) return;
    for (int s = 0, shapes = pDocument->GetSrcObjectCount<FbxShape>(); s < shapes; ++s) {
        FbxShape* shape = pDocument->GetSrcObject<FbxShape>(s);
        FbxGeometry* base = shape ? shape->GetBaseGeometry() : nullptr;
        if (!base) continue;
        // Done before the test for an empty base, so the weight moves even when the points cannot
        // be worked out.
        MoveLegacyShapeWeight(*pDocument, *base, *shape);
        // A base whose points were not read leaves the shape as read.
        if (base->GetControlPointsCount() == 0) continue;
        const bool absolute = shape->IsAbsoluteMode();
        const int n = shape->GetControlPointIndicesCount();
        // The values read from the file are copied out first, because InitControlPoints below
        // gives the shape a new set of points, sized for the base.
        std::vector<FbxVector4> offsets(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) offsets[static_cast<size_t>(k)] = shape->GetControlPointAt(k);
        const int c = base->GetControlPointsCount();
        // From here on the shape holds one point for every point of its base and starts as an
        // exact copy of it; only the indexed points are changed afterwards.
        shape->InitControlPoints(c);
        for (int i = 0; i < c; ++i) shape->SetControlPointAt(base->GetControlPointAt(i), i);

        // One zero entry (index -1 in absolute mode, else 0) stands for a
        // shape that changes nothing.
        int* indexes = shape->GetControlPointIndices();
        // With no indexes a default vector takes the place of the first offset, and the test of n
        // below keeps both it and the index list from being consulted.
        const FbxVector4& first = n > 0 ? offsets[0] : FbxVector4();
        const bool unchanged = n == 1 && indexes[0] == (absolute ? -1 : 0) && std::fabs(first[0]) <= kZeroTolerance &&
                               std::fabs(first[1]) <= kZeroTolerance && std::fabs(first[2]) <= kZeroTolerance;
        if (unchanged) {
            // In absolute mode the -1 entry names no real point, so it is removed quietly instead
            // of being reported as out of range below. In the other mode the entry for point 0 is
            // valid and stays.
            if (absolute) shape->SetControlPointIndicesCount(0);
        } else {
            // The index list is compacted in place. kept cannot run ahead of k, so no index is
            // overwritten before it is read. With a base of 8 points, the indexes 2, 9, 5 become
            // 2, 5 and one is reported.
            int kept = 0;
            for (int k = 0; k < n; ++k) {
                const int at = indexes[k];
                if (at < 0 || at >= c) continue;
                FbxVector4 point = shape->GetControlPointAt(at);
                const FbxVector4& offset = offsets[static_cast<size_t>(k)];
                // For a base coordinate of 1 and a stored 0.5, absolute mode gives 0.5 and the
                // other gives 1.5. When an index is repeated, the last value wins in absolute
                // mode, while in the other mode the offsets add up.
                for (int axis = 0; axis < 3; ++axis) point[axis] = absolute ? offset[axis] : point[axis] + offset[axis];
                shape->SetControlPointAt(point, at);
                indexes[kept++] = at;
            }
            if (kept != n) {
                // Cuts off the stale tail that compaction left behind the kept entries.
                shape->SetControlPointIndicesCount(kept);
                mStatus.SetCode(FbxStatus::eIndexOutOfRange,
                                "Shape \"%s\": %d of its indexes lie outside the %d control points of its base",
                                shape->GetName(), n - kept, c);
            }
        }
        // Normals and layer elements come last because they need the finished points and the final
        // index list. Bases that are not meshes get the points alone.
        if (auto* mesh = FbxCast<FbxMesh>(base)) {
            if (shape->IsLegacyStyle())
                FbxShapeNormals::Rebuild(*mesh, *shape);
            else
                ApplyShapeElements(*base, *shape);
        }
    }
}

void FbxReaderV7Engine::ApplyShapeElements(FbxGeometry& pBase, FbxShape& pShape) {
    // Counted over all element kinds, so a shape gives one report however many of its elements
    // have stray indexes.
    int outside = 0;
    for (const int kind : FbxShapeLayerElements::kKinds) outside += FbxShapeLayerElements::Expand(kind, pBase, pShape);
    if (outside > 0)
        mStatus.SetCode(FbxStatus::eIndexOutOfRange, "Shape \"%s\": %d layer element indexes lie outside its values",
                        pShape.GetName(), outside);
}


void FbxReaderV7Engine::ApplyLegacyTextureAlphas(FbxDocument* pDocument) {
    if (!pDocument) return;
    // Files before 7.2 keep each layer's alpha on its texture alone.
    int major = 0, minor = 0, revision = 0;
    mImporter.GetFileVersion(major, minor, revision);
    // Versions 7.0 and 7.1 go on, as does anything below 7, while 7.2 and 8.0 stop here. If the
    // importer leaves the numbers at 0, the file is treated as an old one.
    if (major > 7 || (major == 7 && minor >= 2)) return;
    ApplyConnectedTextureAlphas(*pDocument);
}

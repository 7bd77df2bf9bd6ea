/*
 * Moves cluster, cache and weighted-map data between FBX fields and objects, and settles across a
 * whole document what one field cannot. Stored transforms are relative to the link: readers form
 * link * stored, the writer forms the link's inverse * transform, so both sides must keep the same
 * order of factors. Names from old "Link" fields wait on the cluster until LinkLegacyClusters
 * looks up their nodes, so that pass comes after the nodes are read.
 * DropClusterIndexesOutsideGeometry likewise needs the control points in place.
 */
#include "fbxformat/common/FbxDeformerFields.h"

#include <string>

#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxPose.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/io/FbxPathProbe.h"
#include "kit/math/FbxAMatrix.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace fbxdeformerfields {

namespace {

// Case is ignored, so "additive" and "ADDITIVE" give the same mode. A null, empty or unknown text
// falls through to eNormalize.
int LinkModeCode(const char* pText) {
    const FbxString text(pText ? pText : "");
    if (text.CompareNoCase("Additive") == 0) return FbxCluster::eAdditive;
    if (text.CompareNoCase("Total1") == 0) return FbxCluster::eTotalOne;
    return FbxCluster::eNormalize;
}

// The matrix of the current field: its first values (at most 16) row after
// row, every element past them 0.
FbxAMatrix NextMatrix(FbxFieldContainer& c) {
    double values[16];
    // All 16 elements are filled whatever the field holds, so the array needs no initial values. A
    // field of 12 values leaves the last row 0, 0, 0, 0, with no 1 in the corner.
    NextDoublesInto(c, values, 16);
    FbxAMatrix matrix;
    for (int row = 0; row < 4; ++row)
        matrix.SetRow(row, FbxVector4(values[row * 4], values[row * 4 + 1], values[row * 4 + 2], values[row * 4 + 3]));
    return matrix;
}

// A matrix field of the current block; identity when it is absent.
FbxAMatrix ReadMatrixField(FbxFieldContainer& c, const char* pName, bool* pPresent = nullptr) {
    FbxAMatrix matrix;
    const FbxFieldReadScope field(c, pName);
    if (field) matrix = NextMatrix(c);
    // The flag lets a caller tell a missing field from one that holds the identity; the returned
    // matrix is the same for both.
    if (pPresent) *pPresent = static_cast<bool>(field);
    return matrix;
}

// The matrix as an affine transform: the last value of each row counted as
// 0, 0, 0, 1.
FbxAMatrix Affine(const FbxAMatrix& pMatrix) {
    // Works on a copy, so the caller's matrix keeps its last column. A row 3 of 5, 6, 7, 0 becomes
    // 5, 6, 7, 1: the translation stays and only the fourth value is replaced.
    FbxAMatrix affine = pMatrix;
    for (int row = 0; row < 4; ++row) {
        FbxVector4 values = affine.GetRow(row);
        values[3] = row == 3 ? 1.0 : 0.0;
        affine.SetRow(row, values);
    }
    return affine;
}

// "Mode" and "UserData", which a cluster and an old link share.
void ReadLinkModeAndUserData(FbxFieldContainer& c, FbxCluster& pCluster) {
    // Set before the field is looked for, so that a cluster without "Mode" ends up normalized.
    // WriteClusterFields relies on this and writes no "Mode" for that case.
    pCluster.SetLinkMode(FbxCluster::eNormalize);
    if (FbxFieldReadScope modeField{c, "Mode"}) {
        pCluster.SetLinkMode(static_cast<FbxCluster::ELinkMode>(LinkModeCode(c.NextString())));
    }
    if (FbxFieldReadScope userDataField{c, "UserData"}) {
        // The first string is stored before the second is read: C++ does not fix the order in
        // which arguments are evaluated, so two NextString calls in one argument list could swap
        // the ID and the data.
        const FbxString id = c.NextString();
        pCluster.SetUserData(id, c.NextString());
    }
}

// "Indexes" and "Weights": one weight per index. A weights list shorter
// than the indexes leaves the rest at 0, a longer one is cut; either way
// the file is inconsistent and says so.
void ReadIndexesAndWeights(FbxFieldContainer& c, FbxCluster& pCluster, FbxStatus& pStatus) {
    // Must come before the weights: it sizes the cluster's index and weight lists, and the weights
    // are then written straight into that storage.
    const int count = ReadControlPointIndexes(c, pCluster);
    // Without indexes there is nothing to weight, so a "Weights" field standing alone is neither
    // read nor reported.
    if (count <= 0) return;
    int taken = 0;
    if (FbxFieldReadScope weightsField{c, "Weights"}) {
        taken = NextDoublesInto(c, pCluster.GetControlPointWeights(), count);
    }
    // taken is what the field held, not what was stored. With 5 indexes, 3 weights are followed by
    // two zeros and 8 weights are cut to the first 5; both are reported, and so is a missing
    // field, which leaves taken at 0.
    if (taken != count)
        pStatus.SetCode(FbxStatus::eInvalidParameter, "Cluster weights \"%s\": %d indexes but %d values",
                        pCluster.GetName(), count, taken);
}

// In the document, like every deformer read, so that it is found and
// written with it.
template <class T>
T* CreateUnnamed(FbxGeometry& pGeometry, FbxDocument* pDocument) {
    return pDocument ? T::Create(pDocument, "") : T::Create(pGeometry.GetFbxManager(), "");
}

// The matrix is set only when the field exists, because WriteClusterFields asks
// IsTransformParentSet before it writes "TransformParent". Setting the identity here would add the
// field to files that never had it.
void ReadParentTransform(FbxFieldContainer& c, FbxCluster& pCluster) {
    bool present = false;
    const FbxAMatrix parent = ReadMatrixField(c, "TransformParent", &present);
    if (present) pCluster.SetTransformParentMatrix(parent);
}

}  // namespace

int NextDoublesInto(FbxFieldContainer& c, double* pValues, int pCount) {
    int count = 0;
    if (IsArrayValue(c.PeekValueType())) {
        const double* array = c.NextDoubleArray(&count);
        // With a null array the count drops to 0, so the loop below never touches the pointer and
        // fills the target with zeros.
        if (!array) count = 0;
        for (int i = 0; i < pCount; ++i) pValues[i] = i < count ? array[i] : 0.0;
        return count;
    }
    // Taken before the loop, since reading values lowers the remaining count. The result may
    // exceed pCount: asked for 16 values of a field with 18, it stores 16 and answers 18, which is
    // how callers notice a mismatch.
    count = c.GetRemainingValueCount();
    for (int i = 0; i < pCount; ++i) pValues[i] = i < count ? c.NextDouble() : 0.0;
    return count;
}

void ReadClusterFields(FbxFieldContainer& c, FbxCluster& pCluster, FbxStatus& pStatus) {
    ReadLinkModeAndUserData(c, pCluster);
    ReadIndexesAndWeights(c, pCluster, pStatus);
    // Files keep the transforms relative to the link's: multiplied back here.
    // One missing matrix is the identity; a cluster without either has
    // none, which is not the identity (the identity in use all the same).
    bool hasTransform = false, hasLink = false;
    const FbxAMatrix transform = ReadMatrixField(c, "Transform", &hasTransform);
    const FbxAMatrix link = ReadMatrixField(c, "TransformLink", &hasLink);
    if (hasTransform || hasLink) {
        // The link stands on the left. For pure translations, a stored transform of 1, 0, 0 under
        // a link at 10, 0, 0 gives 11, 0, 0.
        pCluster.SetTransformMatrix(link * transform);
        pCluster.SetTransformLinkMatrix(link);
    }
    if (FbxFieldReadScope associateModelField{c, "AssociateModel"}) {
        // The block has to be entered first: its "Transform" has the same name as the cluster's
        // own field and is found only inside "AssociateModel".
        if (FbxBlockReadScope block{c}) {
            bool present = false;
            const FbxAMatrix associate = ReadMatrixField(c, "Transform", &present);
            if (present) pCluster.SetTransformAssociateModelMatrix(link * associate);
        }
    }
    ReadParentTransform(c, pCluster);
}

void ReadLinkClusterFields(FbxFieldContainer& c, FbxCluster& pCluster, FbxStatus& pStatus, LinkProduct pProduct) {
    // The name stands ahead of the block and is taken first, so a "Link" without a block still
    // leaves a name for LinkLegacyClusters.
    pCluster.SetLegacyLinkName(FbxObject::StripPrefixCopy(c.NextString()));
    FbxBlockReadScope block(c);
    if (!block) return;
    ReadLinkModeAndUserData(c, pCluster);
    ReadIndexesAndWeights(c, pCluster, pStatus);
    const FbxAMatrix transform = ReadMatrixField(c, "Transform");
    bool hasLink = false;
    const FbxAMatrix link = ReadMatrixField(c, "TransformLink", &hasLink);
    // In the affine case a missing "TransformLink" leaves the cluster's link matrix unset; in the
    // full case the identity is stored and counts as set.
    if (hasLink || pProduct == LinkProduct::eFull) pCluster.SetTransformLinkMatrix(link);
    FbxAMatrix linkMatrix;
    // Read back from the cluster rather than taken from link, so that the products below use
    // whatever the cluster answers when nothing was set.
    pCluster.GetTransformLinkMatrix(linkMatrix);
    // The order of product and cut is the whole difference. The full case multiplies the matrices
    // as read and cuts the link afterwards, for the associate model only, so a corner value of 2
    // in the link reaches the product. The affine case turns that 2 into 1 first. Either way the
    // link matrix stored in the cluster stays uncut.
    if (pProduct == LinkProduct::eFull) {
        pCluster.SetTransformMatrix(linkMatrix * transform);
        linkMatrix = Affine(linkMatrix);
    } else {
        linkMatrix = Affine(linkMatrix);
        pCluster.SetTransformMatrix(linkMatrix * Affine(transform));
    }
    if (FbxFieldReadScope associateModelField{c, "AssociateModel"}) {
        pCluster.SetLegacyAssociateModelName(FbxObject::StripPrefixCopy(c.NextString()));
        if (FbxBlockReadScope block{c}) {
            bool present = false;
            const FbxAMatrix associate = ReadMatrixField(c, "Transform", &present);
            if (present) pCluster.SetTransformAssociateModelMatrix(linkMatrix * Affine(associate));
        }
    }
    ReadParentTransform(c, pCluster);
}

void ReadGeometryLinks(FbxFieldContainer& c, FbxGeometry& pGeometry, FbxDocument* pDocument, FbxStatus& pStatus,
                       const std::function<bool(FbxCluster&)>& pReadCluster, LinkProduct pProduct) {
    FbxSkin* skin = nullptr;
    const int count = c.CountFieldOccurrences("Link");
    for (int i = 0; i < count; ++i) {
        const FbxFieldReadScope link(c, "Link", i);
        if (!link) break;
        if (FbxCluster* cluster = CreateUnnamed<FbxCluster>(pGeometry, pDocument)) {
            if (!pReadCluster) {
                ReadLinkClusterFields(c, *cluster, pStatus, pProduct);
            } else if (!pReadCluster(*cluster)) {
                // Destroyed before it joins a skin, and before a skin is made for it: a geometry
                // whose links are all refused gets no new skin.
                cluster->Destroy();
                continue;
            }
            // A geometry that has a skin already takes the clusters into it.
            if (!skin) skin = static_cast<FbxSkin*>(pGeometry.GetDeformer(0, FbxDeformer::eSkin));
            // The skin is made with the first accepted cluster; later links of the same geometry
            // reuse the pointer.
            if (!skin) {
                skin = CreateUnnamed<FbxSkin>(pGeometry, pDocument);
                if (skin) pGeometry.AddDeformer(skin);
            }
            if (skin) skin->AddCluster(cluster);
        }
    }
}

void RepairCacheFileName(FbxFieldContainer& c, FbxCache& pCache) {
    FbxString relative, absolute;
    pCache.GetCacheFileName(relative, absolute);
    // An absolute name that works is left alone, and without a relative name there is nothing to
    // try in its place.
    if (FbxPathExistsLocally(absolute.Buffer()) || relative.IsEmpty()) return;
    // A "relative" name may well be a share or a device itself.
    if (FbxPathIsNetworkOrDevice(relative.Buffer())) return;
    // Caches named on another system carry its separators.
    FbxString name = relative;
    // Only the copy used for the lookup is changed. A relative name "caches\a.xml" is searched as
    // "caches/a.xml" but goes back into the cache as it was written.
    name.ReplaceAll('\\', '/');
    const FbxString beside = c.MakeAbsolutePath(name.Buffer());
    // The names are replaced only once the file is found; otherwise the cache keeps both as read.
    if (FbxPathExistsLocally(beside.Buffer())) pCache.SetCacheFileName(relative.Buffer(), beside.Buffer());
}

void TakeCacheChannelTypes(FbxDocument& pDocument) {
    for (int i = 0, count = pDocument.GetSrcObjectCount<FbxVertexCacheDeformer>(); i < count; ++i) {
        FbxVertexCacheDeformer* deformer = pDocument.GetSrcObject<FbxVertexCacheDeformer>(i);
        FbxCache* cache = deformer->GetCache();
        // Skipping here needs no CloseFile, as nothing was opened. Past this line the loop must
        // reach the CloseFile at its end, so an early continue in between would leave the file
        // open.
        if (!cache || !cache->OpenFileForRead()) continue;
        const int channel = cache->GetChannelIndex(deformer->Channel.Get().Buffer());
        FbxString interpretation;
        if (channel >= 0 && cache->GetChannelInterpretation(channel, interpretation)) {
            // Lowered in a copy so that "Position" and "POSITION" match the words below; only the
            // letters A to Z are changed.
            std::string text = interpretation.Buffer();
            for (char& letter : text)
                if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
            auto has = [&](const char* pWord) { return text.find(pWord) != std::string::npos; };
            // The first rule that would change the type sets it.
            const int type = deformer->Type.Get();
            using Deformer = FbxVertexCacheDeformer;
            // "binormal" contains "normal", so without this flag the normal rule would claim
            // binormal channels before their own rule is reached.
            const bool binormal = has("binormal");
            if (has("position") && type != Deformer::ePositions) deformer->Type.Set(Deformer::ePositions);
            else if (has("normal") && !binormal && type != Deformer::eNormals) deformer->Type.Set(Deformer::eNormals);
            else if (has("uv") && type != Deformer::eUVs) deformer->Type.Set(Deformer::eUVs);
            else if (has("tangent") && type != Deformer::eTangents) deformer->Type.Set(Deformer::eTangents);
            else if (binormal && type != Deformer::eBinormals) deformer->Type.Set(Deformer::eBinormals);
        }
        cache->CloseFile();
    }
}

// A link or associate node that is already set wins over the stored name, and a name without a
// node leaves the cluster unlinked. pModelNamed must hold a function, since it is called for the
// first name that needs a node.
void LinkLegacyClusters(FbxDocument& pDocument, const std::function<FbxNode*(const FbxString&)>& pModelNamed) {
    for (int k = 0, clusters = pDocument.GetSrcObjectCount<FbxCluster>(); k < clusters; ++k) {
        FbxCluster* cluster = pDocument.GetSrcObject<FbxCluster>(k);
        if (!cluster->GetLink() && !cluster->GetLegacyLinkName().IsEmpty())
            if (FbxNode* node = pModelNamed(cluster->GetLegacyLinkName())) cluster->SetLink(node);
        if (!cluster->GetAssociateModel() && !cluster->GetLegacyAssociateModelName().IsEmpty())
            if (FbxNode* node = pModelNamed(cluster->GetLegacyAssociateModelName())) cluster->SetAssociateModel(node);
    }
}

void DropClusterIndexesOutsideGeometry(FbxDocument& pDocument, FbxStatus& pStatus) {
    for (int s = 0, skins = pDocument.GetSrcObjectCount<FbxSkin>(); s < skins; ++s) {
        FbxSkin* skin = pDocument.GetSrcObject<FbxSkin>(s);
        const auto* geometry = skin ? skin->GetDstObject<FbxGeometryBase>(0) : nullptr;
        const int points = geometry ? geometry->GetControlPointsCount() : 0;
        // Zero also stands for a skin that deforms no geometry; with no range to check against,
        // its clusters are skipped.
        if (points <= 0) continue;
        for (int k = 0, clusters = skin->GetClusterCount(); k < clusters; ++k) {
            FbxCluster* cluster = skin->GetCluster(k);
            const int count = cluster->GetControlPointIndicesCount();
            int kept = 0;
            int* indexes = cluster->GetControlPointIndices();
            double* weights = cluster->GetControlPointWeights();
            for (int i = 0; i < count; ++i) {
                // Kept pairs move forward in place, index and weight together, which is possible
                // because kept never passes i. With 8 points, the indexes 0, 9, 3, -1 become 0, 3
                // and kept ends at 2. An index equal to the number of points is already outside.
                if (indexes[i] < 0 || indexes[i] >= points) continue;
                indexes[kept] = indexes[i];
                weights[kept] = weights[i];
                ++kept;
            }
            if (kept == count) continue;
            // Cut only after the pairs have moved, so that the entries dropped from the end are
            // leftovers.
            cluster->SetControlPointIWCount(kept);
            pStatus.SetCode(FbxStatus::eIndexOutOfRange,
                            "Cluster \"%s\": %d of its indexes lie outside the %d control points of its geometry",
                            cluster->GetName(), count - kept, points);
        }
    }
}

namespace {

// Flattens the matrix row after row, the order in which NextMatrix takes it apart; element row 3,
// column 0 is value 12. Both list forms write all 16 values.
void PutMatrix(FbxFieldContainer& c, const char* pName, const FbxAMatrix& pMatrix, ListForm pForm) {
    double values[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) values[row * 4 + col] = pMatrix.Get(row, col);
    FbxFieldWriteScope field(c, pName);
    if (pForm == ListForm::eArrays)
        c.PutDoubleArray(16, values);
    else
        for (double value : values) c.PutDouble(value);
}

}  // namespace

namespace {

// Where the scene's bind pose holds the node with a global matrix, that
// matrix; else the node's global transform at rest.
FbxAMatrix BindMatrixOf(FbxNode* pNode) {
    // A missing node counts as the identity, so callers can pass a link or deformed node without
    // checking it.
    if (!pNode) return FbxAMatrix();
    if (FbxScene* scene = pNode->GetScene())
        for (int i = 0, count = scene->GetPoseCount(); i < count; ++i) {
            FbxPose* pose = scene->GetPose(i);
            const int at = pose && pose->IsBindPose() ? pose->Find(pNode) : -1;
            // A pose that holds the node with a local matrix does not end the search; a later bind
            // pose may still hold a global one.
            if (at >= 0 && !pose->IsLocalMatrix(at)) return pose->GetMatrix(at).ToAMatrix();
        }
    return pNode->EvaluateGlobalTransform();
}

// The node whose geometry the cluster's skin deforms.
FbxNode* DeformedNode(const FbxCluster& pCluster) {
    // Null as soon as one step of the chain is missing: the cluster without a skin, the skin
    // without a geometry, or the geometry without a node.
    const auto* skin = pCluster.GetDstObject<FbxSkin>();
    const auto* geometry = skin ? skin->GetDstObject<FbxGeometry>() : nullptr;
    return geometry ? geometry->GetNode() : nullptr;
}

}  // namespace

void ClusterFileMatrices(const FbxCluster& pCluster, FbxAMatrix& pTransform, FbxAMatrix& pLink) {
    // One matrix set is enough to use the cluster's own values. With neither, a link bound at 10,
    // 0, 0 and a deformed node at 11, 0, 0 give a transform of 1, 0, 0.
    if (!pCluster.IsTransformSet() && !pCluster.IsTransformLinkSet()) {
        pLink = BindMatrixOf(pCluster.GetLink());
        pTransform = pLink.Inverse() * BindMatrixOf(DeformedNode(pCluster));
        return;
    }
    pCluster.GetTransformLinkMatrix(pLink);
    // pLink must be filled by now. pTransform first serves as the buffer for the cluster's matrix
    // and is then overwritten with the product.
    pTransform = pLink.Inverse() * pCluster.GetTransformMatrix(pTransform);
}

void WriteClusterFields(FbxFieldContainer& c, const FbxCluster& pCluster, ListForm pForm,
                        const char* pAssociateName) {
    if (pCluster.GetLinkMode() == FbxCluster::eAdditive) c.WriteStringField("Mode", "Additive");
    if (pCluster.GetLinkMode() == FbxCluster::eTotalOne) c.WriteStringField("Mode", "Total1");
    {
        // Written even when both strings are empty. The braces end the field before the next one
        // starts.
        FbxFieldWriteScope userDataField(c, "UserData");
        c.PutString(pCluster.GetUserDataID().Buffer());
        c.PutString(pCluster.GetUserData().Buffer());
    }
    const int count = pCluster.GetControlPointIndicesCount();
    const int* indexes = pCluster.GetControlPointIndexArray().GetArray();
    const double* weights = pCluster.GetControlPointWeightArray().GetArray();
    if (pForm == ListForm::eArrays) {
        if (count > 0) {
            {
                // The inner scope closes "Indexes" before "Weights" opens; without it the second
                // field would start inside the first.
                FbxFieldWriteScope indexesField(c, "Indexes");
                c.PutIntArray(count, indexes);
            }
            FbxFieldWriteScope weightsField(c, "Weights");
            c.PutDoubleArray(count, weights);
        }
    } else {
        {
            FbxFieldWriteScope indexesField(c, "Indexes");
            for (int i = 0; i < count; ++i) c.PutInt(indexes[i]);
        }
        FbxFieldWriteScope weightsField(c, "Weights");
        for (int i = 0; i < count; ++i) c.PutDouble(weights[i]);
    }
    // Files hold the transforms relative to the link's: the one written,
    // which readers multiply them back by.
    FbxAMatrix transform, link, associate, parent;
    // Fills link as well, and the inverse below is taken from it. For a cluster with no matrices
    // of its own, the associate transform is thus relative to the bind matrix that is written.
    ClusterFileMatrices(pCluster, transform, link);
    PutMatrix(c, "Transform", transform, pForm);
    PutMatrix(c, "TransformLink", link, pForm);
    const FbxAMatrix toLink = link.Inverse();
    if (pCluster.GetAssociateModel()) {
        FbxFieldWriteScope associateModelField(c, "AssociateModel");
        // The name is a value of the field itself, so it goes out before the block opens, where
        // ReadLinkClusterFields expects it.
        if (pAssociateName) c.PutString(pAssociateName);
        FbxBlockWriteScope associateModelBlock(c);
        PutMatrix(c, "Transform", toLink * pCluster.GetTransformAssociateModelMatrix(associate), pForm);
    }
    if (pCluster.IsTransformParentSet())
        PutMatrix(c, "TransformParent", pCluster.GetTransformParentMatrix(parent), pForm);
}

void WriteWeightedMapFields(FbxFieldContainer& c, const FbxIndexWeightTable* pTable) {
    c.WriteIntField("Version", 100);
    // Both sizes are written as 0 without a table, so the field is present either way.
    c.WriteIntField("SourceCount", pTable ? pTable->ElementCount(FbxIndexWeightTable::eSource) : 0);
    c.WriteIntField("DestinationCount", pTable ? pTable->ElementCount(FbxIndexWeightTable::eDestination) : 0);
    if (!pTable) return;
    for (const int source : pTable->SourcesWithRelations()) {
        const int count = pTable->RelationCount(source);
        if (count <= 0) continue;
        // One field per source: the source, its relation count, then index and weight in turn.
        // Source 4 related to 7 by 0.5 and to 9 by 0.25 gives 4, 2, 7, 0.5, 9, 0.25.
        FbxFieldWriteScope indexMappingField(c, "IndexMapping");
        c.PutInt(source);
        c.PutInt(count);
        for (int k = 0; k < count; ++k) {
            const FbxIndexWeightTable::Relation* relation = pTable->RelationAt(source, k);
            c.PutInt(relation->mIndex);
            c.PutDouble(relation->mWeight);
        }
    }
}

}  // namespace fbxdeformerfields

#pragma once

// The fields of skins, clusters, old "Link" clusters and caches, laid out
// alike in FBX 6 and FBX 7 files, and the checks both readers run on them
// once a scene is read.

#include <algorithm>
#include <functional>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxString.h"

class FbxAMatrix;
class FbxCache;
class FbxCluster;
class FbxDocument;
class FbxGeometry;
class FbxIndexWeightTable;
class FbxNode;
class FbxStatus;

namespace fbxdeformerfields {

// True for a value that holds a whole array (binary letters in lower case,
// text arrays written "*n { a: ... }").
inline bool IsArrayValue(char pType) { return pType >= 'a' && pType <= 'z'; }

// The "Indexes" field of a skin or cluster onto its control-point list,
// stored as one array or as plain values; the number of indexes read (0
// without the field). Every index the list gets stands in the file, so the
// list is never sized past the file's own data.
template <class T>
int ReadControlPointIndexes(FbxFieldContainer& c, T& pTarget) {
    FbxFieldReadScope indexesField(c, "Indexes");
    if (!indexesField) return 0;
    int count = 0;
    if (IsArrayValue(c.PeekValueType())) {
        const int* indexes = c.NextIntArray(&count);
        if (!indexes) count = 0;
        pTarget.SetControlPointIWCount(count);
        if (count > 0) std::copy_n(indexes, count, pTarget.GetControlPointIndices());
    } else {
        count = c.GetRemainingValueCount();
        pTarget.SetControlPointIWCount(count);
        int* data = pTarget.GetControlPointIndices();
        for (int i = 0; i < count; ++i) data[i] = c.NextInt();
    }
    return count;
}

// The current field's doubles, as one array or as plain values, into
// pCount values: the first ones the field holds, the rest 0. Answers how
// many the field held.
int NextDoublesInto(FbxFieldContainer& c, double* pValues, int pCount);

// A cluster's fields after its version and properties: mode, user data,
// indexes, weights, the stored transforms multiplied back by the link and
// the parent transform. Weights that do not match the indexes in number
// are reported in pStatus (the read goes on).
void ReadClusterFields(FbxFieldContainer& c, FbxCluster& pCluster, FbxStatus& pStatus);

// How an old "Link" field's transform is multiplied back by its link's:
// FBX 6 files take both as affine transforms, FBX 5 files the whole 4x4
// matrices (a link stated without "TransformLink" then counts as identity).
enum class LinkProduct { eAffine, eFull };

// One old "Link" field (the current one) of a geometry: the linked model's
// and associate model's names (type prefixes cut), and the cluster fields of
// its block; the associate model's transform is always an affine product.
void ReadLinkClusterFields(FbxFieldContainer& c, FbxCluster& pCluster, FbxStatus& pStatus,
                          LinkProduct pProduct = LinkProduct::eAffine);

// Every "Link" field of the current geometry block as a cluster of the
// geometry's first skin, made when it has none. New clusters and skins go
// into pDocument when there is one. pReadCluster, when given, reads each
// field's cluster in place of ReadLinkClusterFields; a cluster it refuses
// is destroyed.
void ReadGeometryLinks(FbxFieldContainer& c, FbxGeometry& pGeometry, FbxDocument* pDocument, FbxStatus& pStatus,
                       const std::function<bool(FbxCluster&)>& pReadCluster = {},
                       LinkProduct pProduct = LinkProduct::eAffine);

// Repairs a cache whose absolute file name leads nowhere: the relative
// name, taken beside the file being read, becomes the absolute name when a
// file stands there. Network and device paths are never looked at.
void RepairCacheFileName(FbxFieldContainer& c, FbxCache& pCache);

// Each vertex-cache deformer of the document takes its channel type from
// the interpretation its cache file gives its channel, when the file opens
// and names the channel; otherwise the type stays as read.
void TakeCacheChannelTypes(FbxDocument& pDocument);

// Old "Link" clusters name their link and associate model; pModelNamed
// gives the node of a name (or null), which the cluster is then linked to.
void LinkLegacyClusters(FbxDocument& pDocument, const std::function<FbxNode*(const FbxString&)>& pModelNamed);

// Drops the cluster indexes that lie outside their skin's geometry, with
// their weights, and reports each cluster that had such indexes. A
// geometry without points is left alone: its points may not have been read.
void DropClusterIndexesOutsideGeometry(FbxDocument& pDocument, FbxStatus& pStatus);

// How numbers lists go out: FBX 7 files hold each list as one array value
// and leave empty lists out; FBX 6 files hold plain values and write
// "Indexes" and "Weights" even when the cluster has none.
enum class ListForm { eArrays, ePlainValues };

// A cluster's fields after its version and properties, the way
// ReadClusterFields reads them back: the transform and the associate
// model's stored relative to the link's, "AssociateModel" only for a
// cluster with an associate node (with pAssociateName as its value when one
// is given: old "Link" fields name it), "TransformParent" only once set.
void WriteClusterFields(FbxFieldContainer& c, const FbxCluster& pCluster, ListForm pForm,
                        const char* pAssociateName = nullptr);

// The "Transform" and "TransformLink" matrices a file gets for the cluster:
// its own, the transform relative to the link's (one never set counting as
// the identity). A cluster that has neither (read from a file without
// them) gets what readers take in their place:
// the deformed node's and the link node's matrices in the scene's bind
// pose, or their global transforms at rest where no bind pose holds them.
void ClusterFileMatrices(const FbxCluster& pCluster, FbxAMatrix& pTransform, FbxAMatrix& pLink);

// A geometry weighted map's fields: its version and the sizes of its two
// sides, then per source element with relations its destination elements
// and weights ("IndexMapping"). A map without a table has empty sides.
void WriteWeightedMapFields(FbxFieldContainer& c, const FbxIndexWeightTable* pTable);

}  // namespace fbxdeformerfields

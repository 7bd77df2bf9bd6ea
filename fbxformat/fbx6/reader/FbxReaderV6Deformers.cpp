// Deformers and caches of FBX 6 files: skins, clusters, vertex-cache
// deformers and caches as objects of their own, and the older clusters
// that a geometry carries as "Link" fields. Their fields are laid out as in
// FBX 7 files and read through the same helpers.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

constexpr const char* kLinkOption = "Import|AdvOptGrp|FileFormat|Fbx|Link";

}  // namespace

bool FbxReaderV6::ReadSkinRow(const ObjectHeader& pHeader) {
    auto* skin = static_cast<FbxSkin*>(CreateObject(FbxSkin::ClassId, pHeader));
    if (!skin) return true;
    FbxFieldContainer& c = *Active();
    c.ReadIntField("Version", 100);
    ParseObjectProperties(skin, true);
    // The field's name is misspelt in every file that has it.
    if (FbxFieldReadScope linkDeformAcuracyField{c, "Link_DeformAcuracy"}) {
        skin->SetDeformAccuracy(c.NextDouble());
    }
    Record(skin, pHeader);
    return true;
}

bool FbxReaderV6::ReadClusterRow(const ObjectHeader& pHeader) {
    auto* cluster = static_cast<FbxCluster*>(CreateObject(FbxCluster::ClassId, pHeader));
    if (!cluster) return true;
    ParseCluster(*cluster);
    Record(cluster, pHeader);
    return true;
}

bool FbxReaderV6::ReadVertexCacheDeformerRow(const ObjectHeader& pHeader) {
    FbxObject* deformer = CreateObject(FbxVertexCacheDeformer::ClassId, pHeader);
    if (!deformer) return true;
    Active()->ReadIntField("Version", 100);
    ParseObjectProperties(deformer, true);
    Record(deformer, pHeader);
    return true;
}

bool FbxReaderV6::ReadCacheRow(const ObjectHeader& pHeader) {
    auto* cache = static_cast<FbxCache*>(CreateObject(FbxCache::ClassId, pHeader));
    if (!cache) return true;
    ParseCache(*cache);
    Record(cache, pHeader);
    return true;
}

bool FbxReaderV6::ParseCluster(FbxCluster& pCluster) {
    FbxFieldContainer& c = *Active();
    c.ReadIntField("Version", 100);
    ParseObjectProperties(&pCluster, true);
    fbxdeformerfields::ReadClusterFields(c, pCluster, GetStatus());
    return true;
}

bool FbxReaderV6::ParseGeometryLinks(FbxGeometry& pGeometry) {
    if (!ReadOption(kLinkOption, true)) return true;
    // The geometry joins its document only once read; its link clusters
    // follow it there when the scene is finished.
    fbxdeformerfields::ReadGeometryLinks(*Active(), pGeometry, nullptr, GetStatus());
    return true;
}

bool FbxReaderV6::ParseLinkCluster(FbxCluster& pCluster) {
    fbxdeformerfields::ReadLinkClusterFields(*Active(), pCluster, GetStatus());
    return true;
}

bool FbxReaderV6::ParseCache(FbxCache& pCache) {
    FbxFieldContainer& c = *Active();
    c.ReadIntField("Version", 100);
    ParseObjectProperties(&pCache, true);
    fbxdeformerfields::RepairCacheFileName(c, pCache);
    return true;
}

void FbxReaderV6::FinishDeformers(FbxScene& pScene) {
    // Skins and clusters made for "Link" fields belong to the scene of
    // their geometry, like every deformer read.
    for (int g = 0, geometries = pScene.GetSrcObjectCount<FbxGeometry>(); g < geometries; ++g) {
        FbxGeometry* geometry = pScene.GetSrcObject<FbxGeometry>(g);
        for (int d = 0, skins = geometry->GetDeformerCount(FbxDeformer::eSkin); d < skins; ++d) {
            auto* skin = static_cast<FbxSkin*>(geometry->GetDeformer(d, FbxDeformer::eSkin));
            // Asked of the skin, whose links are few, not of the scene.
            if (skin->RootProperty.IsConnectedDstObject(&pScene)) continue;
            pScene.ConnectSrcObject(skin);
            for (int k = 0, clusters = skin->GetClusterCount(); k < clusters; ++k)
                if (!skin->GetCluster(k)->RootProperty.IsConnectedDstObject(&pScene))
                    pScene.ConnectSrcObject(skin->GetCluster(k));
        }
    }
    // Clusters of old "Link" fields name their nodes instead of linking them.
    fbxdeformerfields::LinkLegacyClusters(pScene, [&](const FbxString& pName) -> FbxNode* {
        for (const auto& [name, node] : mNodeList)
            if (node && name == pName) return node;
        return nullptr;
    });
    fbxdeformerfields::DropClusterIndexesOutsideGeometry(pScene, GetStatus());
}

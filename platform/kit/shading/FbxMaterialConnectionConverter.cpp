/*
 * Gives layer elements their own object lists in place of indices into the node, and moves texture
 * assignments between geometry layers and material properties. Each pass walks the scene's nodes
 * and works on one node's geometry at a time. The three FbxScene passes rewrite only the elements,
 * while the two converter passes also change the connections of materials and nodes.
 * LayersToConnections first gathers what each property shows, then connects it, and only then
 * detaches textures from the node.
 */
#include "kit/shading/FbxMaterialConnectionConverter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// Channel 14 + i shows through property i.
const char* const* ChannelProperties() {
    // The order has to follow the channel numbers, since ChannelProperty picks a name by position
    // alone: channel 14 takes position 0, sDiffuse, and channel 23 takes position 9, sNormalMap.
    static const char* const properties[] = {
        FbxSurfaceMaterial::sDiffuse,           FbxSurfaceMaterial::sDiffuseFactor,
        FbxSurfaceMaterial::sEmissive,          FbxSurfaceMaterial::sEmissiveFactor,
        FbxSurfaceMaterial::sAmbient,           FbxSurfaceMaterial::sAmbientFactor,
        FbxSurfaceMaterial::sSpecular,          FbxSurfaceMaterial::sSpecularFactor,
        FbxSurfaceMaterial::sShininess,         FbxSurfaceMaterial::sNormalMap,
        FbxSurfaceMaterial::sBump,              FbxSurfaceMaterial::sTransparentColor,
        FbxSurfaceMaterial::sTransparencyFactor, FbxSurfaceMaterial::sReflection,
        FbxSurfaceMaterial::sReflectionFactor,  FbxSurfaceMaterial::sDisplacementColor,
        FbxSurfaceMaterial::sVectorDisplacementColor,
    };
    // This catches a missing or surplus name at compile time, but not two names that have changed
    // places.
    static_assert(sizeof properties / sizeof properties[0] == FbxLayerElement::sTypeTextureCount);
    return properties;
}

template <class Visit>
void ForEachNodeGeometry(FbxScene& pScene, Visit&& pVisit) {
    // The count is read once before the loop, so a visitor must not add nodes to the scene or
    // remove them. Nodes without a geometry are passed over.
    for (int i = 0, count = pScene.GetSrcObjectCount<FbxNode>(); i < count; ++i) {
        FbxNode* node = pScene.GetSrcObject<FbxNode>(i);
        if (FbxGeometry* geometry = node->GetGeometry()) pVisit(*node, *geometry);
    }
}

// Indices into the node's objects become indices into the element's own
// list of them, which gains each object the first time it is named.
template <class Element, class ObjectAt>
void IndexesToDirect(Element& pElement, int pObjectCount, ObjectAt&& pObjectAt) {
    auto& direct = pElement.GetDirectArray();
    auto& indexes = pElement.GetIndexArray();
    for (int i = 0, count = indexes.GetCount(); i < count; ++i) {
        const int index = indexes.GetAt(i);
        if (index < 0 || index >= pObjectCount) {
            // The entry is kept as -1 rather than removed, because its position is what ties it to
            // a polygon; removing it would shift all later entries.
            indexes.SetAt(i, -1);
            continue;
        }
        const auto object = pObjectAt(index);
        // Node indices 2, 0, 2 with an empty direct list become 0, 1, 0: object 2 is added at
        // place 0, object 0 at place 1, and the second 2 is found again at place 0. Objects
        // already in the list keep their places.
        int at = -1;
        for (int d = 0; d < direct.GetCount() && at < 0; ++d)
            if (direct.GetAt(d) == object) at = d;
        if (at < 0) at = direct.Add(object);
        indexes.SetAt(i, at);
    }
    // The mode is switched last, once every index refers to the element's own list.
    pElement.SetReferenceMode(FbxLayerElement::eIndexToDirect);
}

// Polygons of a mesh; other geometries have one face for the mapping.
int PolygonCount(const FbxGeometry& pGeometry) {
    const auto* mesh = FbxCast<FbxMesh>(&pGeometry);
    return mesh ? mesh->GetPolygonCount() : 1;
}

// The entry of an element that polygon pPolygon reads: by polygon, its own;
// all the same, the first; other mappings name no polygon's texture.
int EntryOfPolygon(const FbxLayerElement& pElement, int pPolygon) {
    switch (pElement.GetMappingMode()) {
        case FbxLayerElement::eByPolygon: return pPolygon;
        case FbxLayerElement::eAllSame: return 0;
        default: return -1;
    }
}

}  // namespace

const char* FbxMaterialConnectionConverter::ChannelProperty(int pChannel) {
    // The range test has to come before the subtraction below, which would otherwise index outside
    // the table.
    if (!FbxLayerElement::IsTextureChannel(pChannel)) return nullptr;
    return ChannelProperties()[pChannel - FbxLayerElement::sTypeTextureStartIndex];
}

void FbxScene::ConvertMaterialLayerIndexes() {
    ForEachNodeGeometry(*this, [](FbxNode& pNode, FbxGeometry& pGeometry) {
        for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
            FbxLayerElementMaterial* element = pGeometry.GetLayer(l)->GetMaterials();
            // Only plain index elements are taken. The conversion leaves them in index-to-direct
            // mode, so a second run skips them instead of reading their new indices as places in
            // the node.
            if (!element || element->GetReferenceMode() != FbxLayerElement::eIndex) continue;
            IndexesToDirect(*element, pNode.GetMaterialCount(), [&](int pIndex) { return pNode.GetMaterial(pIndex); });
        }
    });
}

void FbxScene::ConvertMaterialLayersToNodeMaterials() {
    ForEachNodeGeometry(*this, [](FbxNode& pNode, FbxGeometry& pGeometry) {
        const int materials = pNode.GetMaterialCount();
        for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
            FbxLayerElementMaterial* element = pGeometry.GetLayer(l)->GetMaterials();
            if (!element) continue;
            if (element->GetReferenceMode() == FbxLayerElement::eDirect) {
                auto& direct = element->GetDirectArray();
                // The list is topped up by position, and what it already holds is not compared
                // with the node's materials. With one material in the list and three on the node,
                // the node's materials 1 and 2 are appended.
                for (int m = direct.GetCount(); m < materials; ++m) direct.Add(pNode.GetMaterial(m));
                continue;
            }
            IndexesToDirect(*element, materials, [&](int pIndex) { return pNode.GetMaterial(pIndex); });
        }
    });
}

void FbxScene::ConvertTextureLayerIndexes() {
    ForEachNodeGeometry(*this, [](FbxNode& pNode, FbxGeometry& pGeometry) {
        // The indices count the textures connected to the node, so this number is the upper bound
        // for a valid one.
        const int textures = pNode.GetSrcObjectCount<FbxTexture>();
        for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
            for (int c = FbxLayerElement::sTypeTextureStartIndex; c <= FbxLayerElement::sTypeTextureEndIndex; ++c) {
                FbxLayerElementTexture* element = pGeometry.GetLayer(l)->GetTextures(c);
                if (!element || element->GetReferenceMode() == FbxLayerElement::eDirect) continue;
                // A filled direct list means that the indices already refer to it; converting
                // again would look them up among the node's textures.
                if (element->GetDirectArray().GetCount() > 0) continue;
                IndexesToDirect(*element, textures, [&](int pIndex) { return pNode.GetSrcObject<FbxTexture>(pIndex); });
            }
        }
    });
}

bool FbxMaterialConnectionConverter::LayersToConnections(FbxScene* pScene) {
    if (!pScene) return false;
    // Gathered once for the whole scene, since every node's properties are matched against the
    // same list.
    std::vector<FbxLayeredTexture*> layeredTextures;
    for (int i = 0, count = pScene->GetSrcObjectCount<FbxLayeredTexture>(); i < count; ++i)
        layeredTextures.push_back(pScene->GetSrcObject<FbxLayeredTexture>(i));
    ForEachNodeGeometry(*pScene, [&](FbxNode& pNode, FbxGeometry& pGeometry) {
        // The textures each material property shows, over all layers.
        std::vector<std::pair<FbxProperty, std::vector<FbxTexture*>>> shown;
        // Groups textures by property in the order they are first met and keeps each texture once
        // per property, so a thousand polygons sharing a texture and a material still lead to one
        // connection.
        auto show = [&](const FbxProperty& pProperty, FbxTexture* pTexture) {
            for (auto& [property, textures] : shown) {
                if (property != pProperty) continue;
                if (std::find(textures.begin(), textures.end(), pTexture) == textures.end()) textures.push_back(pTexture);
                return;
            }
            shown.push_back({pProperty, {pTexture}});
        };
        std::vector<FbxTexture*> moved;
        // Used only inside the loop below, which runs only when there is at least one layer.
        const FbxLayer* first = pGeometry.GetLayer(0);
        for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
            FbxLayer* layer = pGeometry.GetLayer(l);
            // A layer without materials of its own shows the first layer's.
            const FbxLayerElementMaterial* materials = layer->GetMaterials() ? layer->GetMaterials() : first->GetMaterials();
            // Finds the material a polygon wears. Without any material element this is the node's
            // first material; a mapping that is neither by polygon nor all the same gives null,
            // and the polygon is then skipped.
            auto materialOf = [&](int pPolygon) -> FbxSurfaceMaterial* {
                if (!materials) return pNode.GetMaterial(0);
                const int entry = EntryOfPolygon(*materials, pPolygon);
                if (entry < 0) return nullptr;
                // Elements read from files hold indices into the node's
                // materials and no materials of their own.
                if (materials->GetDirectArray().GetCount() == 0) {
                    const auto& indexes = materials->GetIndexArray();
                    return indexes.IsValidIndex(entry) ? pNode.GetMaterial(indexes.GetAt(entry)) : nullptr;
                }
                FbxSurfaceMaterial* material = nullptr;
                return materials->GetMappedValue(entry, material) ? material : nullptr;
            };
            for (int c = FbxLayerElement::sTypeTextureStartIndex; c <= FbxLayerElement::sTypeTextureEndIndex; ++c) {
                FbxLayerElementTexture* textures = layer->GetTextures(c);
                if (!textures) continue;
                // One pass is enough only when neither side varies by polygon. If one texture
                // covers everything but the materials go by polygon, each of 6 polygons reads
                // texture entry 0 with its own material, so the texture reaches every material in
                // use.
                const bool byPolygon = textures->GetMappingMode() == FbxLayerElement::eByPolygon ||
                                       (materials && materials->GetMappingMode() == FbxLayerElement::eByPolygon);
                const int polygons = byPolygon ? PolygonCount(pGeometry) : 1;
                for (int p = 0; p < polygons; ++p) {
                    const int entry = EntryOfPolygon(*textures, p);
                    FbxTexture* texture = nullptr;
                    FbxSurfaceMaterial* material = materialOf(p);
                    // A polygon adds nothing unless it has both a texture and a material.
                    if (entry < 0 || !material || !textures->GetMappedValue(entry, texture) || !texture) continue;
                    const FbxProperty property = material->FindProperty(ChannelProperty(c));
                    // A material need not have a property for every channel; a texture in such a
                    // channel is not recorded as moved.
                    if (!property.IsValid()) continue;
                    show(property, texture);
                    // The same texture may be listed many times. The connection test before the
                    // disconnect at the end makes repeats harmless.
                    moved.push_back(texture);
                }
                // The element is taken off only after all its polygons have been read.
                layer->SetTextures(c, nullptr);
            }
        }
        for (const auto& [property, textures] : shown) {
            // Textures stacked in layers that are the inputs of a layered
            // texture stand for it.
            FbxTexture* layeredSource = nullptr;
            for (FbxLayeredTexture* layered : layeredTextures) {
                // A single texture is connected directly, even if it is also an input of a layered
                // texture.
                if (textures.size() < 2) break;
                bool all = true;
                // Every shown texture has to be an input, but the layered texture may have further
                // inputs, and the first one that fits is used. If A and B are both inputs of L,
                // the property gets L alone instead of A and B.
                for (FbxTexture* texture : textures) all = all && layered->IsConnectedSrcObject(texture);
                if (all) {
                    layeredSource = layered;
                    break;
                }
            }
            if (layeredSource) {
                // Testing first avoids a second connection when the property already has this
                // source.
                if (!property.IsConnectedSrcObject(layeredSource)) property.ConnectSrcObject(layeredSource);
                continue;
            }
            for (FbxTexture* texture : textures)
                if (!property.IsConnectedSrcObject(texture)) property.ConnectSrcObject(texture);
        }
        // This waits until all properties are connected. Only textures that reached a property
        // leave the node; the others stay connected to it.
        for (FbxTexture* texture : moved)
            if (pNode.RootProperty.IsConnectedSrcObject(texture)) pNode.RootProperty.DisconnectSrcObject(texture);
    });
    return true;
}

bool FbxMaterialConnectionConverter::ConnectionsToLayers(FbxScene* pScene) {
    if (!pScene) return false;
    ForEachNodeGeometry(*pScene, [](FbxNode& pNode, FbxGeometry& pGeometry) {
        const int materialCount = pNode.GetMaterialCount();
        // Leaving before the layer is created keeps a geometry without materials unchanged.
        if (materialCount == 0) return;
        // The texture elements need a layer to go into, so layer 0 has to exist before it is
        // fetched below.
        if (pGeometry.GetLayerCount() == 0) pGeometry.CreateLayer();
        FbxLayer* layer = pGeometry.GetLayer(0);
        const FbxLayerElementMaterial* materials = layer->GetMaterials();
        const bool byPolygon = materials && materials->GetMappingMode() == FbxLayerElement::eByPolygon;
        const int polygons = byPolygon ? PolygonCount(pGeometry) : 1;
        for (int c = FbxLayerElement::sTypeTextureStartIndex; c <= FbxLayerElement::sTypeTextureEndIndex; ++c) {
            // The texture each material shows in this channel, if any.
            std::vector<FbxTexture*> ofMaterial(size_t(materialCount), nullptr);
            bool any = false;
            for (int m = 0; m < materialCount; ++m) {
                const FbxProperty property = pNode.GetMaterial(m)->FindProperty(ChannelProperty(c));
                if (!property.IsValid()) continue;
                // A layer element gives one texture per polygon, so only the first texture
                // connected to the property is used.
                ofMaterial[size_t(m)] = property.GetSrcObject<FbxTexture>(0);
                any = any || ofMaterial[size_t(m)];
            }
            // A channel that already has an element keeps it, so a second run does not replace the
            // result of the first.
            if (!any || layer->GetTextures(c)) continue;
            FbxLayerElementTexture* element = FbxLayerElementTexture::Create(&pGeometry, "");
            if (!element) continue;
            // The textures vary just as the materials do: one index per polygon when the materials
            // go by polygon, otherwise a single index for the whole geometry.
            element->SetMappingMode(byPolygon ? FbxLayerElement::eByPolygon : FbxLayerElement::eAllSame);
            element->SetReferenceMode(FbxLayerElement::eIndexToDirect);
            for (int p = 0; p < polygons; ++p) {
                // Without a material element the whole geometry uses the node's first material.
                int material = 0;
                if (materials) {
                    const int entry = EntryOfPolygon(*materials, p);
                    const auto& indexes = materials->GetIndexArray();
                    material = entry >= 0 && indexes.IsValidIndex(entry) ? indexes.GetAt(entry) : -1;
                }
                // A material number outside the node's list gives no texture instead of reading
                // past the vector.
                FbxTexture* texture = material >= 0 && material < materialCount ? ofMaterial[size_t(material)] : nullptr;
                // Each texture is stored once and shared through its place in the list. Polygons
                // with materials 0, 1, 0, where only material 0 has a texture A, give the indices
                // 0, -1, 0 and a direct list holding just A.
                int at = -1;
                auto& direct = element->GetDirectArray();
                for (int d = 0; texture && d < direct.GetCount() && at < 0; ++d)
                    if (direct.GetAt(d) == texture) at = d;
                if (texture && at < 0) at = direct.Add(texture);
                // An index is added even when there is no texture, as -1, so that index p keeps
                // belonging to polygon p.
                element->GetIndexArray().Add(at);
                // Several polygons, channels or materials can lead to the same texture, so the
                // test keeps it from being connected to the node again.
                if (texture && !pNode.RootProperty.IsConnectedSrcObject(texture)) pNode.RootProperty.ConnectSrcObject(texture);
            }
            layer->SetTextures(c, element);
        }
    });
    return true;
}

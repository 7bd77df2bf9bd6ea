// The words FBX 7 files use for layer elements: block and "Layer" entry
// names of each element kind, per texture channel the names of its texture
// element and of its UV set, and the mapping and reference mode names.
// Reader and writer share them.
#pragma once

#include "kit/geometry/FbxLayerElement.h"

namespace FbxLayerFileNames {

// By element kind code; index 0 and the texture channels have none here.
inline constexpr const char* kBlockNames[] = {
    "",
    "LayerElementNormal",
    "LayerElementBinormal",
    "LayerElementTangent",
    "LayerElementMaterial",
    "LayerElementPolygonGroup",
    "LayerElementUV",
    "LayerElementColor",
    "LayerElementSmoothing",
    "LayerElementVertexCrease",
    "LayerElementEdgeCrease",
    "LayerElementHole",
    "LayerElementUserData",
    "LayerElementVisibility",
};

inline const char* BlockName(int pType) {
    return pType > 0 && pType <= FbxLayerElement::eVisibility ? kBlockNames[pType] : "";
}

// By texture channel (kind code minus the first channel's).
inline constexpr const char* kTextureNames[FbxLayerElement::sTypeTextureCount] = {
    "LayerElementTexture",
    "LayerElementDiffuseFactorTextures",
    "LayerElementEmissive_Textures",
    "LayerElementEmissiveFactorTextures",
    "LayerElementAmbientTextures",
    "LayerElementAmbientFactorTextures",
    "LayerElementSpecularTextures",
    "LayerElementSpecularFactorTextures",
    "LayerElementShininessTextures",
    "LayerElementNormalMapTextures",
    "LayerElementBumpTextures",
    "LayerElementTransparentTextures",
    "LayerElementTransparencyFactorTextures",
    "LayerElementReflectionTextures",
    "LayerElementReflectionFactorTextures",
    "LayerElementDisplacementTextures",
    "LayerElementVectorDisplacementTextures",
};

inline constexpr const char* kUVNames[FbxLayerElement::sTypeTextureCount] = {
    "LayerElementUV",
    "LayerElementDiffuseFactorUV",
    "LayerElementEmissiveUV",
    "LayerElementEmissiveFactorUV",
    "LayerElementAmbientUV",
    "LayerElementAmbientFactorUV",
    "LayerElementSpecularUV",
    "LayerElementSpecularFactorUV",
    "LayerElementShininessUV",
    "LayerElementNormalMapUV",
    "LayerElementBumpUV",
    "LayerElementTransparentUV",
    "LayerElementTransparencyFactorUV",
    "LayerElementReflectionUV",
    "LayerElementReflectionFactorUV",
    "LayerElementDisplacementUV",
    "LayerElementVectorDisplacementUV",
};

inline constexpr int kMappingModeCount = 6;
inline constexpr const char* kMappingModes[kMappingModeCount] = {
    "NoMappingInformation", "ByVertice", "ByPolygonVertex", "ByPolygon", "ByEdge", "AllSame"};
inline constexpr const char* kReferenceModes[] = {"Direct", "Index", "IndexToDirect"};

}  // namespace FbxLayerFileNames

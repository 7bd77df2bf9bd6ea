// The words FBX 7 files use for layer elements: block and "Layer" entry
// names of each element kind, per texture channel the names of its texture
// element and of its UV set, and the mapping and reference mode names.
// Reader and writer share them.
#pragma once

#include <cstring>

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

// Exact, case-sensitive names; any other text (or none) gives no mapping.
inline int MappingModeFromName(const char* pName) {
    for (int code = 0; pName && code < kMappingModeCount; ++code)
        if (std::strcmp(pName, kMappingModes[code]) == 0) return code;
    return FbxLayerElement::eNone;
}

// Any text but "Index" and "IndexToDirect" means direct.
inline int ReferenceModeFromName(const char* pName) {
    if (pName && std::strcmp(pName, "Index") == 0) return FbxLayerElement::eIndex;
    if (pName && std::strcmp(pName, "IndexToDirect") == 0) return FbxLayerElement::eIndexToDirect;
    return FbxLayerElement::eDirect;
}

// The name written for a code; "NoMappingInformation" and "Direct" for
// codes outside the tables.
inline const char* MappingModeName(int pMode) {
    return pMode >= 0 && pMode < kMappingModeCount ? kMappingModes[pMode] : kMappingModes[0];
}
inline const char* ReferenceModeName(int pMode) {
    return pMode >= 0 && pMode <= FbxLayerElement::eIndexToDirect ? kReferenceModes[pMode] : kReferenceModes[0];
}

}  // namespace FbxLayerFileNames

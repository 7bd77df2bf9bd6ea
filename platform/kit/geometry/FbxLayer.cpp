/*
 * Reads, sets and empties the element slots of a layer. Texture channel codes go through
 * ChannelSlot to index the UV and texture arrays, while the other kinds have a pointer each. Only
 * pointers change hands here; no element is created or destroyed.
 */
#include "kit/geometry/FbxLayer.h"

namespace {
// Turns a channel code into an array index, or -1 for other codes, which callers must test before
// indexing. With channels 14 to 30, code 14 gives 0 and 30 gives 16.
int ChannelSlot(int pType) {
    return FbxLayerElement::IsTextureChannel(pType) ? pType - FbxLayerElement::sTypeTextureStartIndex : -1;
}
}  // namespace

FbxLayerElementUV* FbxLayer::GetUVs(int pTypeIdentifier) const {
    int slot = ChannelSlot(pTypeIdentifier);
    return slot < 0 ? nullptr : mUVs[slot];
}

FbxLayerElementTexture* FbxLayer::GetTextures(int pType) const {
    int slot = ChannelSlot(pType);
    return slot < 0 ? nullptr : mTextures[slot];
}

void FbxLayer::SetUVs(FbxLayerElementUV* pElement, int pTypeIdentifier) {
    int slot = ChannelSlot(pTypeIdentifier);
    if (slot >= 0) mUVs[slot] = pElement;
}

void FbxLayer::SetTextures(int pType, FbxLayerElementTexture* pElement) {
    int slot = ChannelSlot(pType);
    if (slot >= 0) mTextures[slot] = pElement;
}

FbxLayerElement* FbxLayer::GetLayerElementOfType(int pType, bool pIsUV) const {
    // Channel codes are handled before the switch, which has no cases for them; pIsUV matters only
    // here. The cast gives both branches a common type.
    if (FbxLayerElement::IsTextureChannel(pType)) return pIsUV ? static_cast<FbxLayerElement*>(GetUVs(pType)) : GetTextures(pType);
    switch (pType) {
        case FbxLayerElement::eNormal: return mNormals;
        case FbxLayerElement::eBinormal: return mBinormals;
        case FbxLayerElement::eTangent: return mTangents;
        case FbxLayerElement::eMaterial: return mMaterials;
        case FbxLayerElement::ePolygonGroup: return mPolygonGroups;
        // eUV has no slot of its own, so pIsUV plays no part in this case.
        case FbxLayerElement::eUV: return GetUVs(FbxLayerElement::eTextureDiffuse);
        case FbxLayerElement::eVertexColor: return mVertexColors;
        case FbxLayerElement::eSmoothing: return mSmoothing;
        case FbxLayerElement::eVertexCrease: return mVertexCrease;
        case FbxLayerElement::eEdgeCrease: return mEdgeCrease;
        case FbxLayerElement::eHole: return mHole;
        case FbxLayerElement::eUserData: return mUserData;
        case FbxLayerElement::eVisibility: return mVisibility;
        default: return nullptr;
    }
}

// Checks every slot without stopping at a match, since one element may sit in several. A slot
// added to the class needs a line here and in CopySlotsFrom.
void FbxLayer::Forget(const FbxLayerElement* pElement) {
    // The parameter is a reference to the slot pointer itself, so the assignment empties the
    // member and not a copy.
    auto clear = [pElement](auto*& pSlot) {
        if (pSlot == pElement) pSlot = nullptr;
    };
    clear(mNormals), clear(mBinormals), clear(mTangents), clear(mMaterials), clear(mPolygonGroups);
    clear(mVertexColors), clear(mSmoothing), clear(mVertexCrease), clear(mEdgeCrease), clear(mHole);
    clear(mUserData), clear(mVisibility);
    for (auto& uv : mUVs) clear(uv);
    for (auto& texture : mTextures) clear(texture);
}

// One layer of a geometry: at most one element of each kind (one UV set and
// one texture element per texture channel). The layer points at elements
// that its container owns; setting null empties a slot.
#pragma once

#include "kit/core/FbxAlloc.h"
#include "kit/geometry/FbxLayerElement.h"

#include <type_traits>

class FbxLayer {
    FBXKIT_ALLOCATED_CLASS
public:
    FbxLayer() = default;
    FbxLayer(const FbxLayer&) = delete;
    FbxLayer& operator=(const FbxLayer&) = delete;

    FbxLayerElementNormal* GetNormals() const { return mNormals; }
    FbxLayerElementBinormal* GetBinormals() const { return mBinormals; }
    FbxLayerElementTangent* GetTangents() const { return mTangents; }
    FbxLayerElementMaterial* GetMaterials() const { return mMaterials; }
    FbxLayerElementPolygonGroup* GetPolygonGroups() const { return mPolygonGroups; }
    FbxLayerElementVertexColor* GetVertexColors() const { return mVertexColors; }
    FbxLayerElementSmoothing* GetSmoothing() const { return mSmoothing; }
    FbxLayerElementCrease* GetVertexCrease() const { return mVertexCrease; }
    FbxLayerElementCrease* GetEdgeCrease() const { return mEdgeCrease; }
    FbxLayerElementHole* GetHole() const { return mHole; }
    FbxLayerElementUserData* GetUserData() const { return mUserData; }
    FbxLayerElementVisibility* GetVisibility() const { return mVisibility; }
    // The UV set / texture element of a texture channel (14 to 30); null
    // for any other code.
    FbxLayerElementUV* GetUVs(int pTypeIdentifier = FbxLayerElement::eTextureDiffuse) const;
    FbxLayerElementTexture* GetTextures(int pType) const;

    void SetNormals(FbxLayerElementNormal* pElement) { mNormals = pElement; }
    void SetBinormals(FbxLayerElementBinormal* pElement) { mBinormals = pElement; }
    void SetTangents(FbxLayerElementTangent* pElement) { mTangents = pElement; }
    void SetMaterials(FbxLayerElementMaterial* pElement) { mMaterials = pElement; }
    void SetPolygonGroups(FbxLayerElementPolygonGroup* pElement) { mPolygonGroups = pElement; }
    void SetVertexColors(FbxLayerElementVertexColor* pElement) { mVertexColors = pElement; }
    void SetSmoothing(FbxLayerElementSmoothing* pElement) { mSmoothing = pElement; }
    // A crease element takes the kind of the slot it is put in.
    void SetVertexCrease(FbxLayerElementCrease* pElement) {
        if (pElement) pElement->SetVertexCrease(true);
        mVertexCrease = pElement;
    }
    void SetEdgeCrease(FbxLayerElementCrease* pElement) {
        if (pElement) pElement->SetVertexCrease(false);
        mEdgeCrease = pElement;
    }
    void SetHole(FbxLayerElementHole* pElement) { mHole = pElement; }
    void SetUserData(FbxLayerElementUserData* pElement) { mUserData = pElement; }
    void SetVisibility(FbxLayerElementVisibility* pElement) { mVisibility = pElement; }
    // A code outside the texture channels changes nothing.
    void SetUVs(FbxLayerElementUV* pElement, int pTypeIdentifier = FbxLayerElement::eTextureDiffuse);
    void SetTextures(int pType, FbxLayerElementTexture* pElement);

    // The names the file readers use for the same slots.
    void SetPolygonGroupElement(FbxLayerElementPolygonGroup* pElement) { SetPolygonGroups(pElement); }
    void SetSmoothingElement(FbxLayerElementSmoothing* pElement) { SetSmoothing(pElement); }
    void SetVertexCreaseElement(FbxLayerElementCrease* pElement) { SetVertexCrease(pElement); }
    void SetEdgeCreaseElement(FbxLayerElementCrease* pElement) { SetEdgeCrease(pElement); }
    void SetHoleElement(FbxLayerElementHole* pElement) { SetHole(pElement); }
    void SetUserDataElement(FbxLayerElementUserData* pElement) { SetUserData(pElement); }
    void SetVisibilityElement(FbxLayerElementVisibility* pElement) { SetVisibility(pElement); }
    void SetTexturesOfChannel(int pType, FbxLayerElementTexture* pElement) { SetTextures(pType, pElement); }

    // The element of a kind; for a texture channel, its UV set when pIsUV,
    // else its texture element. eUV stands for the first channel's UV set.
    FbxLayerElement* GetLayerElementOfType(int pType, bool pIsUV = false) const;
    // Empties every slot that points at pElement.
    void Forget(const FbxLayerElement* pElement);
    // Fills every slot with the counterpart (pCopyOf) of pOther's element there.
    template <class Map>
    void CopySlotsFrom(const FbxLayer& pOther, Map&& pCopyOf) {
        auto copy = [&](auto*& pMine, auto* pTheirs) {
            pMine = pTheirs ? static_cast<std::remove_reference_t<decltype(pMine)>>(pCopyOf(pTheirs)) : nullptr;
        };
        copy(mNormals, pOther.mNormals), copy(mBinormals, pOther.mBinormals), copy(mTangents, pOther.mTangents);
        copy(mMaterials, pOther.mMaterials), copy(mPolygonGroups, pOther.mPolygonGroups);
        copy(mVertexColors, pOther.mVertexColors), copy(mSmoothing, pOther.mSmoothing);
        copy(mVertexCrease, pOther.mVertexCrease), copy(mEdgeCrease, pOther.mEdgeCrease), copy(mHole, pOther.mHole);
        copy(mUserData, pOther.mUserData), copy(mVisibility, pOther.mVisibility);
        for (int i = 0; i < FbxLayerElement::sTypeTextureCount; ++i) {
            copy(mUVs[i], pOther.mUVs[i]);
            copy(mTextures[i], pOther.mTextures[i]);
        }
    }

private:
    FbxLayerElementNormal* mNormals = nullptr;
    FbxLayerElementBinormal* mBinormals = nullptr;
    FbxLayerElementTangent* mTangents = nullptr;
    FbxLayerElementMaterial* mMaterials = nullptr;
    FbxLayerElementPolygonGroup* mPolygonGroups = nullptr;
    FbxLayerElementVertexColor* mVertexColors = nullptr;
    FbxLayerElementSmoothing* mSmoothing = nullptr;
    FbxLayerElementCrease* mVertexCrease = nullptr;
    FbxLayerElementCrease* mEdgeCrease = nullptr;
    FbxLayerElementHole* mHole = nullptr;
    FbxLayerElementUserData* mUserData = nullptr;
    FbxLayerElementVisibility* mVisibility = nullptr;
    FbxLayerElementUV* mUVs[FbxLayerElement::sTypeTextureCount] = {};
    FbxLayerElementTexture* mTextures[FbxLayerElement::sTypeTextureCount] = {};
};

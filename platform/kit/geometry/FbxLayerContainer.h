// Node attributes that carry layers: the container owns its layers and every
// layer element created for it, and releases them with itself.
#pragma once

#include "kit/geometry/FbxLayer.h"
#include "kit/scene/FbxNodeAttribute.h"

class FbxLayerContainer : public FbxNodeAttribute {
    FBXKIT_OBJECT_DECLARE(FbxLayerContainer, FbxNodeAttribute)
public:
    // Appends an empty layer; answers its index.
    int CreateLayer();
    // Drops the layers from pCount on (their elements stay with the
    // container until it goes).
    void TruncateLayers(int pCount);
    int GetLayerCount() const { return mLayers.GetCount(); }
    // Layers holding an element of a kind; for a texture channel with
    // pUVCount, layers holding a UV set of that channel.
    int GetLayerCount(int pType, bool pUVCount = false) const;
    // Null outside the layers.
    FbxLayer* GetLayer(int pIndex) const { return mLayers.IsValidIndex(pIndex) ? mLayers[pIndex] : nullptr; }
    // The first layer holding an element of a kind, and its index (-1).
    FbxLayer* GetLayer(int pIndex, int pType, bool pIsUV = false) const;
    int GetLayerIndex(int pIndex, int pType, bool pIsUV = false) const;

    // Called by the element creators: the container keeps the element.
    void AdoptLayerElement(FbxLayerElement* pElement) { mElements.Add(pElement); }
    int GetLayerElementCount() const { return mElements.GetCount(); }
    // Takes an element of this container out of every layer and deletes
    // it; false (nothing done) for one the container does not keep.
    bool ReleaseLayerElement(FbxLayerElement* pElement);

    // Objects in the direct values of a layer's elements, as older files
    // give them: the material element, or the texture element of a
    // channel, is made when missing (all same, index to direct) and the
    // object appended unless it is there. False for null, a layer that is
    // not there or a code that is no texture channel.
    bool AddMaterialToLayer(FbxSurfaceMaterial* pMaterial, int pLayerIndex = 0);
    bool AddTextureToLayer(FbxTexture* pTexture, int pChannel = FbxLayerElement::eTextureDiffuse, int pLayerIndex = 0);
    // The textures a layer's channel holds; 0 and null outside them.
    int TextureCountInLayer(int pChannel = FbxLayerElement::eTextureDiffuse, int pLayerIndex = 0) const;
    FbxTexture* TextureInLayer(int pIndex, int pChannel = FbxLayerElement::eTextureDiffuse, int pLayerIndex = 0) const;

    // Replaces the layers and elements by copies of another container's.
    bool CopyFrom(const FbxObject& pSource) override;

protected:
    ~FbxLayerContainer() override;

private:
    FbxArray<FbxLayer*> mLayers;
    FbxArray<FbxLayerElement*> mElements;
};

// Textures made of other textures: the layered texture stacks its source
// textures, each blended over the ones below by its own mode and alpha; the
// procedural texture computes its image from its properties.
#pragma once

#include <vector>

#include "kit/shading/FbxTexture.h"

class FbxLayeredTexture : public FbxTexture {
    FBXKIT_OBJECT_DECLARE(FbxLayeredTexture, FbxTexture)
public:
    // How one layer is blended; codes as FbxTexture::EBlendMode.
    struct InputData {
        int mBlendMode = FbxTexture::eNormal;
        double mAlpha = 1.0;
        bool operator==(const InputData&) const = default;
    };

    // The entries, one per layer, in layer order; resizing fills new
    // entries with "Normal" at full alpha. A count beyond what a texture can
    // hold is refused and leaves the list as it was.
    int GetEntryCount() const { return static_cast<int>(mInputData.size()); }
    bool ResizeEntries(int pCount);
    const InputData* EntryAt(int pIndex) const;
    InputData* EntryAt(int pIndex);

    bool SetTextureBlendMode(int pIndex, EBlendMode pMode);
    bool GetTextureBlendMode(int pIndex, EBlendMode& pMode) const;
    // Kept in [0, 1].
    bool SetTextureAlpha(int pIndex, double pAlpha);
    bool GetTextureAlpha(int pIndex, double& pAlpha) const;
    // The same as SetTextureAlpha, for readers taking an alpha from a file.
    bool AssignTextureAlpha(int pIndex, double pAlpha) { return SetTextureAlpha(pIndex, pAlpha); }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    static constexpr int kMostEntries = 1 << 16;
    std::vector<InputData> mInputData;
};

class FbxProceduralTexture : public FbxTexture {
    FBXKIT_OBJECT_DECLARE(FbxProceduralTexture, FbxTexture)
public:
    FbxPropertyT<FbxBlob> BlobProperty;

    void SetBlob(const FbxBlob& pBlob) { BlobProperty.Set(pBlob); }
    FbxBlob GetBlob() const { return BlobProperty.Get(); }
};

/*
 * Keeps a blend mode and an alpha for each layer of a layered texture, and sets up the blob
 * property of a procedural texture. The list changes size through ResizeEntries or a copy; the
 * setters refuse an index outside it and do not grow it.
 */
#include "kit/shading/FbxLayeredTexture.h"

#include <algorithm>

FBXKIT_OBJECT_IMPLEMENT(FbxLayeredTexture, "LayeredTexture", "", "Texture::")
FBXKIT_OBJECT_IMPLEMENT(FbxProceduralTexture, "ProceduralTexture", "", "Texture::")

FbxLayeredTexture::FbxLayeredTexture(FbxManager& pManager, const char* pName) : FbxTexture(pManager, pName) {}

bool FbxLayeredTexture::ResizeEntries(int pCount) {
    // Counts from 0 to 65536 are accepted. Shrinking drops the entries at the end, and growing
    // keeps the existing ones.
    if (pCount < 0 || pCount > kMostEntries) return false;
    mInputData.resize(size_t(pCount));
    return true;
}

const FbxLayeredTexture::InputData* FbxLayeredTexture::EntryAt(int pIndex) const {
    // The pointer leads into the vector's storage, so a later ResizeEntries or CopyFrom can leave
    // it dangling.
    return pIndex >= 0 && pIndex < GetEntryCount() ? &mInputData[size_t(pIndex)] : nullptr;
}

FbxLayeredTexture::InputData* FbxLayeredTexture::EntryAt(int pIndex) {
    return pIndex >= 0 && pIndex < GetEntryCount() ? &mInputData[size_t(pIndex)] : nullptr;
}

bool FbxLayeredTexture::SetTextureBlendMode(int pIndex, EBlendMode pMode) {
    InputData* entry = EntryAt(pIndex);
    if (!entry || pMode < 0 || pMode >= eBlendModeCount) return false;
    entry->mBlendMode = pMode;
    return true;
}

bool FbxLayeredTexture::GetTextureBlendMode(int pIndex, EBlendMode& pMode) const {
    const InputData* entry = EntryAt(pIndex);
    // On failure the caller's pMode keeps the value it had.
    if (!entry) return false;
    pMode = static_cast<EBlendMode>(entry->mBlendMode);
    return true;
}

bool FbxLayeredTexture::SetTextureAlpha(int pIndex, double pAlpha) {
    InputData* entry = EntryAt(pIndex);
    if (!entry) return false;
    // An alpha of 1.7 is stored as 1 and one of -0.2 as 0, and the call still returns true.
    entry->mAlpha = std::clamp(pAlpha, 0.0, 1.0);
    return true;
}

bool FbxLayeredTexture::GetTextureAlpha(int pIndex, double& pAlpha) const {
    const InputData* entry = EntryAt(pIndex);
    if (!entry) return false;
    pAlpha = entry->mAlpha;
    return true;
}

bool FbxLayeredTexture::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxTexture::CopyFrom(pSource)) return false;
    // A source that is not a layered texture leaves the entries here as they were, and the copy
    // still reports success.
    if (const auto* source = FbxCast<FbxLayeredTexture>(&pSource)) mInputData = source->mInputData;
    return true;
}

FbxProceduralTexture::FbxProceduralTexture(FbxManager& pManager, const char* pName) : FbxTexture(pManager, pName) {
    BlobProperty.StaticInit(this, "dynamicBlob", FbxBlobDT, FbxBlob());
}

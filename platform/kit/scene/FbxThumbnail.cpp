/*
 * Stores a preview as a format code, a size code and a byte buffer whose length follows from both.
 * Only SetSizeCode computes that length, so the format and any custom sides have to be set before
 * it, and the pixels after it.
 */
#include "kit/scene/FbxThumbnail.h"

#include <algorithm>
#include <cstring>

FBXKIT_OBJECT_IMPLEMENT(FbxThumbnail, "Thumbnail", "", "Thumbnail::")

FbxThumbnail::FbxThumbnail(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    CustomHeight.StaticInit(this, "CustomHeight", FbxIntDT, 0);
    CustomWidth.StaticInit(this, "CustomWidth", FbxIntDT, 0);
}

void FbxThumbnail::SetPixelFormatCode(int pCode) {
    if (pCode != eRGB_24 && pCode != eRGBA_32) return;
    mFormat = pCode;
}

void FbxThumbnail::SetSizeCode(int pCode) {
    int width = 0, height = 0;
    if (pCode == e64x64 || pCode == e128x128) {
        width = height = pCode;
    } else if (pCode == eCustomSize) {
        width = CustomWidth.Get();
        height = CustomHeight.Get();
    }
    const bool usable = width > 0 && height > 0 && width <= kLongestSide && height <= kLongestSide;
    mSize = usable ? pCode : eNotSet;
    // A 64 square takes 12288 bytes at three per pixel and 16384 at four. The side limit caps the
    // buffer at 67108864 bytes, which fits the int of PixelByteCount.
    mPixels.assign(usable ? size_t(width) * size_t(height) * (mFormat == eRGBA_32 ? 4 : 3) : 0, 0);
}

bool FbxThumbnail::SetThumbnailImage(const uint8_t* pImage, int pLength) {
    if (mPixels.empty()) return false;
    // A null image or a length below 1 gives 0, so the fill clears the whole buffer.
    const size_t n = pImage && pLength > 0 ? std::min(mPixels.size(), size_t(pLength)) : 0;
    if (n) std::memcpy(mPixels.data(), pImage, n);
    std::fill(mPixels.begin() + std::ptrdiff_t(n), mPixels.end(), uint8_t(0));
    return true;
}

bool FbxThumbnail::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxObject::CopyFrom(pSource)) return false;
    if (const auto* source = FbxCast<FbxThumbnail>(&pSource)) {
        mFormat = source->mFormat;
        mSize = source->mSize;
        // Copied whole, since SetSizeCode would zero the pixels.
        mPixels = source->mPixels;
    }
    return true;
}

// A small preview image of a scene or an animation stack: 64 or 128 pixels
// square, or of a custom size, with three or four bytes per pixel.
#pragma once

#include <vector>

#include "kit/core/FbxObject.h"

class FbxThumbnail : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxThumbnail, FbxObject)
public:
    // Codes as files store them.
    enum EDataFormat : int { eRGB_24 = 0, eRGBA_32 = 1 };
    enum EImageSize : int { eNotSet = 0, e64x64 = 64, e128x128 = 128, eCustomSize = -1 };

    FbxPropertyInt CustomHeight;
    FbxPropertyInt CustomWidth;

    // Ignores codes other than the two formats; keeps the image's size.
    void SetPixelFormatCode(int pCode);
    int PixelFormatCode() const { return mFormat; }
    // Sizes the pixel buffer (zeroed) for the current format: 64 and 128
    // square, -1 the custom width by height; any other code removes the image.
    void SetSizeCode(int pCode);
    // 0 when there is no image.
    int SizeCode() const { return mSize; }
    int PixelByteCount() const { return static_cast<int>(mPixels.size()); }
    uint8_t* PixelData() { return mPixels.empty() ? nullptr : mPixels.data(); }
    const uint8_t* PixelData() const { return mPixels.empty() ? nullptr : mPixels.data(); }

    // Kit-style names of the same.
    EDataFormat GetDataFormat() const { return static_cast<EDataFormat>(mFormat); }
    void SetDataFormat(EDataFormat pFormat) { SetPixelFormatCode(pFormat); }
    EImageSize GetSize() const { return static_cast<EImageSize>(mSize); }
    void SetSize(EImageSize pSize) { SetSizeCode(pSize); }
    // Copies as many bytes as the image holds (the rest zero); false without an image.
    bool SetThumbnailImage(const uint8_t* pImage, int pLength);

    bool CopyFrom(const FbxObject& pSource) override;

private:
    // Largest custom side; a larger one is refused rather than allocated.
    static constexpr int kLongestSide = 4096;
    int mFormat = eRGB_24;
    int mSize = eNotSet;
    std::vector<uint8_t> mPixels;
};

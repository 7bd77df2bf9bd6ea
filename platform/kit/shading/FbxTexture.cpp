/*
 * Sets up textures, puts them back to their defaults, copies them, and turns blend-mode codes into
 * names and back. A texture's state lives in two places: properties created in the constructor,
 * and plain members for cropping, alpha source, planar normal and model UV placement. Reset covers
 * both, while CopyFrom copies the plain members itself after calling the base class. The file
 * texture follows the same pattern on top of this, adding its file names and clip name.
 */
#include "kit/shading/FbxTexture.h"

#include <algorithm>

FBXKIT_OBJECT_IMPLEMENT(FbxTexture, "Texture", nullptr, "Texture::")
FBXKIT_OBJECT_IMPLEMENT(FbxFileTexture, "Texture", nullptr, "Texture::")

const char* FbxTexture::sVectorSpace = "VectorSpace";
const char* FbxTexture::sVectorSpaceWorld = "World";
const char* FbxTexture::sVectorSpaceObject = "Object";
const char* FbxTexture::sVectorSpaceTangent = "Tangent";
const char* FbxTexture::sVectorEncoding = "VectorEncoding";
const char* FbxTexture::sVectorEncodingFP = "Floating-point Absolute";
const char* FbxTexture::sVectorEncodingSE = "Signed Encoding";

namespace {
constexpr auto kAnimatable = FbxPropertyFlags::eAnimatable;
const FbxDouble3 kZero(0.0, 0.0, 0.0);
const FbxDouble3 kOne(1.0, 1.0, 1.0);
}  // namespace

// The plain members get their defaults from initialisers in the class, so a default changed here
// or there has to be changed in Reset as well.
FbxTexture::FbxTexture(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    TextureTypeUse.StaticInit(this, "TextureTypeUse", FbxEnumDT, eStandard);
    // This name contains a space and differs from the member's name; a lookup by name needs the
    // exact text.
    Alpha.StaticInit(this, "Texture alpha", FbxDoubleDT, 1.0, kAnimatable);
    CurrentMappingType.StaticInit(this, "CurrentMappingType", FbxEnumDT, eNull);
    WrapModeU.StaticInit(this, "WrapModeU", FbxEnumDT, eRepeat);
    WrapModeV.StaticInit(this, "WrapModeV", FbxEnumDT, eRepeat);
    UVSwap.StaticInit(this, "UVSwap", FbxBoolDT, false);
    PremultiplyAlpha.StaticInit(this, "PremultiplyAlpha", FbxBoolDT, true);
    Translation.StaticInit(this, "Translation", FbxDouble3DT, kZero, kAnimatable);
    Rotation.StaticInit(this, "Rotation", FbxDouble3DT, kZero, kAnimatable);
    Scaling.StaticInit(this, "Scaling", FbxDouble3DT, kOne, kAnimatable);
    RotationPivot.StaticInit(this, "TextureRotationPivot", FbxDouble3DT, kZero);
    ScalingPivot.StaticInit(this, "TextureScalingPivot", FbxDouble3DT, kZero);
    CurrentTextureBlendMode.StaticInit(this, "CurrentTextureBlendMode", FbxEnumDT, eAdditive);
    UVSet.StaticInit(this, "UVSet", FbxStringDT, FbxString("default"));
}

void FbxTexture::Reset() {
    SetTextureUse(eStandard);
    SetDefaultAlpha(1.0);
    SetMappingType(eNull);
    SetWrapMode(eRepeat, eRepeat);
    SetSwapUV(false);
    SetPremultiplyAlpha(true);
    Translation.Set(kZero);
    Rotation.Set(kZero);
    Scaling.Set(kOne);
    RotationPivot.Set(kZero);
    ScalingPivot.Set(kZero);
    SetBlendMode(eAdditive);
    UVSet.Set(FbxString("default"));
    // From here on these are plain members, which setting the properties above doesn't touch.
    mAlphaSource = eNone;
    mPlanarMappingNormal = ePlanarNormalX;
    SetCropping(0, 0, 0, 0);
    mModelUVTranslation = FbxVector2(0.0, 0.0);
    mModelUVScaling = FbxVector2(1.0, 1.0);
}

// The order is left, top, right, bottom, and the getters rely on it for their indices. Values are
// stored as given.
void FbxTexture::SetCropping(int pLeft, int pTop, int pRight, int pBottom) {
    mCropping[0] = pLeft, mCropping[1] = pTop, mCropping[2] = pRight, mCropping[3] = pBottom;
}

// Input outside the range moves to the nearer end: 1.5 is stored as 1.0 and -0.2 as 0.0.
void FbxTexture::SetDefaultAlpha(double pAlpha) { Alpha.Set(std::clamp(pAlpha, 0.0, 1.0)); }

void FbxTexture::SetWrapMode(EWrapMode pU, EWrapMode pV) {
    WrapModeU.Set(pU);
    WrapModeV.Set(pV);
}

// Reads the current value first because the property holds three numbers and two are given: (0, 0,
// 5) with U 1 and V 2 becomes (1, 2, 5).
void FbxTexture::SetTranslation(double pU, double pV) {
    FbxDouble3 value = Translation.Get();
    Translation.Set(FbxDouble3(pU, pV, value[2]));
}

// Replaces all three numbers. A caller who leaves out W sets it to 0.0 through the default
// argument, whereas SetTranslation keeps its third number.
void FbxTexture::SetRotation(double pU, double pV, double pW) { Rotation.Set(FbxDouble3(pU, pV, pW)); }

// Keeps the third number, which is 1.0 in a new texture.
void FbxTexture::SetScale(double pU, double pV) {
    FbxDouble3 value = Scaling.Get();
    Scaling.Set(FbxDouble3(pU, pV, value[2]));
}

FbxFileTexture::FbxFileTexture(FbxManager& pManager, const char* pName) : FbxTexture(pManager, pName) {
    UseMaterial.StaticInit(this, "UseMaterial", FbxBoolDT, false);
    UseMipMap.StaticInit(this, "UseMipMap", FbxBoolDT, false);
}

// The base call resets the shared placement settings; afterwards the texture names neither a file
// nor a clip.
void FbxFileTexture::Reset() {
    FbxTexture::Reset();
    UseMaterial.Set(false);
    UseMipMap.Set(false);
    mFileName.Clear();
    mRelativeFileName.Clear();
    mMediaName.Clear();
}

// Null is stored as an empty name, and the result is true in either case.
bool FbxFileTexture::SetFileName(const char* pName) {
    mFileName = pName ? pName : "";
    return true;
}

// Independent of the absolute name: setting one leaves the other as it was.
bool FbxFileTexture::SetRelativeFileName(const char* pName) {
    mRelativeFileName = pName ? pName : "";
    return true;
}

namespace {
// Indexed by EBlendMode code, so the order must follow the enum: 32 texts for codes 0 to 31, the
// last one standing for the count.
constexpr const char* kBlendModeNames[] = {
    "Translucent", "Add", "Modulate", "Modulate2", "Over", "Normal", "Dissolve", "Darken",
    "Colorburn", "Linearburn", "Darkercolor", "Lighten", "Screen\t", "Colordodge", "Lineardodge", "Lightercolor",
    "Softlight", "Hardlight\t", "Vividlight", "Linearlight", "Pinlight", "Hardmix", "Difference", "Exclusion",
    "Subtract", "Divide", "Hue", "Saturation", "Color", "Luminosity", "Overlay", "MaxBlend",
};
}  // namespace

const char* FbxTexture::BlendModeName(int pMode) {
    // The upper bound is inclusive because the table has an entry for eBlendModeCount: 31 gives
    // "MaxBlend", while 32 and -1 give null.
    return pMode >= 0 && pMode <= eBlendModeCount ? kBlendModeNames[pMode] : nullptr;
}

int FbxTexture::BlendModeFromName(const char* pName) {
    if (!pName) return -1;
    // "Add" gives 1, and "Screen" without its tab gives -1. "MaxBlend" gives 31, so a result of 31
    // is the count and not a blend mode.
    for (int i = 0; i <= eBlendModeCount; ++i)
        if (FbxString(kBlendModeNames[i]) == pName) return i;
    return -1;
}

bool FbxTexture::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxObject::CopyFrom(pSource)) return false;
    // A source that isn't a texture still succeeds: the base class has done its part and these
    // members keep their values.
    if (const FbxTexture* source = FbxCast<FbxTexture>(&pSource)) {
        mAlphaSource = source->mAlphaSource;
        mPlanarMappingNormal = source->mPlanarMappingNormal;
        for (int i = 0; i < 4; ++i) mCropping[i] = source->mCropping[i];
        mModelUVTranslation = source->mModelUVTranslation;
        mModelUVScaling = source->mModelUVScaling;
    }
    return true;
}

bool FbxFileTexture::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    // The texture part goes first; if it fails, the names here stay as they were.
    if (!FbxTexture::CopyFrom(pSource)) return false;
    if (const FbxFileTexture* source = FbxCast<FbxFileTexture>(&pSource)) {
        mFileName = source->mFileName;
        mRelativeFileName = source->mRelativeFileName;
        mMediaName = source->mMediaName;
    }
    return true;
}

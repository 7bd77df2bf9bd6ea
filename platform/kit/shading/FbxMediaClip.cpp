/*
 * Sets up media clips: a common base with paths, timing and playback properties, and the video and
 * audio clips that add their own. A video passes each new file name on to the first file texture
 * that uses it, after storing the name in the clip. Copying runs from the base class down, and
 * each level that overrides it adds the plain fields the property set does not cover.
 */
#include "kit/shading/FbxMediaClip.h"

#include "kit/shading/FbxTexture.h"

FBXKIT_OBJECT_IMPLEMENT(FbxMediaClip, nullptr, nullptr, nullptr)
FBXKIT_OBJECT_IMPLEMENT(FbxVideo, "Video", "Clip", "Video::")
FBXKIT_OBJECT_IMPLEMENT(FbxAudio, "Audio", "Clip", "Audio::")

namespace {
// Passed only to the audio volume; the other properties here are set up without it.
constexpr auto kAnimatable = FbxPropertyFlags::eAnimatable;
}  // namespace

FbxMediaClip::FbxMediaClip(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    Path.StaticInit(this, "Path", FbxXRefUrlDT, FbxString(""));
    RelPath.StaticInit(this, "RelPath", FbxXRefUrlDT, FbxString(""));
    Color.StaticInit(this, "Color", FbxColor3DT, FbxDouble3(0.8, 0.8, 0.8));
    ClipIn.StaticInit(this, "ClipIn", FbxTimeDT, FbxTime(0));
    ClipOut.StaticInit(this, "ClipOut", FbxTimeDT, FbxTime(0));
    Offset.StaticInit(this, "Offset", FbxTimeDT, FbxTime(0));
    PlaySpeed.StaticInit(this, "PlaySpeed", FbxDoubleDT, 0.0);
    FreeRunning.StaticInit(this, "FreeRunning", FbxBoolDT, false);
    Loop.StaticInit(this, "Loop", FbxBoolDT, false);
    Mute.StaticInit(this, "Mute", FbxBoolDT, false);
    AccessMode.StaticInit(this, "AccessMode", FbxEnumDT, eDisk);
}

bool FbxMediaClip::SetFileName(const char* pName) {
    // A null name is stored as empty text, which clears the path. The result is true in every
    // case, though the video's override still tests it.
    Path.Set(FbxString(pName ? pName : ""));
    return true;
}

bool FbxMediaClip::SetRelativeFileName(const char* pName) {
    RelPath.Set(FbxString(pName ? pName : ""));
    return true;
}

bool FbxMediaClip::CopyFrom(const FbxObject& pSource) {
    // Copying an object onto itself succeeds without doing any work.
    if (&pSource == this) return true;
    if (!FbxObject::CopyFrom(pSource)) return false;
    // The original format and file name are not among the properties registered in the
    // constructor, so they are copied by hand. A source that is not a media clip leaves them
    // unchanged.
    if (const auto* source = FbxCast<FbxMediaClip>(&pSource)) {
        mOriginalFormat = source->mOriginalFormat;
        mOriginalFileName = source->mOriginalFileName;
    }
    return true;
}

FbxVideo::FbxVideo(FbxManager& pManager, const char* pName) : FbxMediaClip(pManager, pName) {
    ImageSequence.StaticInit(this, "ImageSequence", FbxBoolDT, false);
    ImageSequenceOffset.StaticInit(this, "ImageSequenceOffset", FbxIntDT, 0);
    FrameRate.StaticInit(this, "FrameRate", FbxDoubleDT, 0.0);
    LastFrame.StaticInit(this, "LastFrame", FbxIntDT, 0);
    Width.StaticInit(this, "Width", FbxIntDT, 0);
    Height.StaticInit(this, "Height", FbxIntDT, 0);
    StartFrame.StaticInit(this, "StartFrame", FbxIntDT, 0);
    StopFrame.StaticInit(this, "StopFrame", FbxIntDT, 0);
    InterlaceMode.StaticInit(this, "InterlaceMode", FbxEnumDT, eNone);
}

namespace {
// Looks through the objects this video is a source of, in connection order, and passes over those
// that are not file textures. Null means that no such texture is connected.
FbxFileTexture* FirstTextureShowing(const FbxVideo& pVideo) {
    for (int i = 0, count = pVideo.GetDstObjectCount(); i < count; ++i)
        if (auto* texture = FbxCast<FbxFileTexture>(pVideo.GetDstObject(i))) return texture;
    return nullptr;
}
}  // namespace

bool FbxVideo::SetFileName(const char* pName) {
    if (!FbxMediaClip::SetFileName(pName)) return false;
    // Only the first texture follows the change; other textures using the same video keep their
    // names. It is handed pName itself, not the text stored in Path.
    if (FbxFileTexture* texture = FirstTextureShowing(*this)) texture->SetFileName(pName);
    return true;
}

bool FbxVideo::SetRelativeFileName(const char* pName) {
    if (!FbxMediaClip::SetRelativeFileName(pName)) return false;
    // The relative name follows the same path as the full one, and setting one does not update the
    // other.
    if (FbxFileTexture* texture = FirstTextureShowing(*this)) texture->SetRelativeFileName(pName);
    return true;
}

bool FbxVideo::CopyFrom(const FbxObject& pSource) {
    if (&pSource == this) return true;
    if (!FbxMediaClip::CopyFrom(pSource)) return false;
    // This flag is a plain field of the video, so the base class copy does not reach it.
    if (const auto* source = FbxCast<FbxVideo>(&pSource)) mUseMipMap = source->mUseMipMap;
    return true;
}

FbxAudio::FbxAudio(FbxManager& pManager, const char* pName) : FbxMediaClip(pManager, pName) {
    BitRate.StaticInit(this, "BitRate", FbxIntDT, 0);
    SampleRate.StaticInit(this, "SampleRate", FbxIntDT, 0);
    Channels.StaticInit(this, "Channels", FbxUCharDT, FbxUChar(0));
    Duration.StaticInit(this, "Duration", FbxTimeDT, FbxTime(0));
    // The compound has to be set up before the volume, which is created beneath it rather than
    // directly on the clip.
    AnimFX.StaticInit(this, "AnimFX", FbxCompoundDT);
    Volume.StaticInit(AnimFX, "Volume", FbxDoubleDT, 0.0, kAnimatable);
}

// Media clips: files a scene uses by name (images and movies for textures,
// sounds for the timeline). A clip keeps the file's absolute name and its
// name relative to the folder of the scene's file, and remembers the name it
// was first read with.
#pragma once

#include "kit/core/FbxObject.h"
#include "kit/math/FbxTime.h"

class FbxMediaClip : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxMediaClip, FbxObject)
public:
    enum EAccessMode : int { eDisk = 0, eMemory = 1, eDiskAsync = 2 };

    FbxPropertyString Path;
    FbxPropertyString RelPath;
    FbxPropertyDouble3 Color;
    FbxPropertyT<FbxTime> ClipIn;
    FbxPropertyT<FbxTime> ClipOut;
    FbxPropertyT<FbxTime> Offset;
    FbxPropertyDouble PlaySpeed;
    FbxPropertyBool FreeRunning;
    FbxPropertyBool Loop;
    FbxPropertyBool Mute;
    FbxPropertyT<EAccessMode> AccessMode;

    FbxString GetFileName() const { return Path.Get(); }
    FbxString GetRelativeFileName() const { return RelPath.Get(); }
    // Store the names; a clip kind may hand them on to what shows it.
    virtual bool SetFileName(const char* pName);
    virtual bool SetRelativeFileName(const char* pName);

    // Whether the clip came from a file, and the name it had there before
    // any extraction moved it.
    bool GetOriginalFormat() const { return mOriginalFormat; }
    void AssignOriginalFormat(bool pValue) { mOriginalFormat = pValue; }
    const FbxString& GetOriginalFileName() const { return mOriginalFileName; }
    void AssignOriginalFileName(const char* pName) { mOriginalFileName = pName ? pName : ""; }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    bool mOriginalFormat = false;
    FbxString mOriginalFileName;
};

// An image or a movie. A texture shows it: the names set here go to the
// first file texture the clip feeds as well.
class FbxVideo : public FbxMediaClip {
    FBXKIT_OBJECT_DECLARE(FbxVideo, FbxMediaClip)
public:
    enum EInterlaceMode : int { eNone = 0, eFields, eHalfEven, eHalfOdd, eFullEven, eFullOdd, eFullEvenOdd, eFullOddEven };

    FbxPropertyBool ImageSequence;
    FbxPropertyInt ImageSequenceOffset;
    FbxPropertyDouble FrameRate;
    FbxPropertyInt LastFrame;
    FbxPropertyInt Width;
    FbxPropertyInt Height;
    FbxPropertyInt StartFrame;
    FbxPropertyInt StopFrame;
    FbxPropertyT<EInterlaceMode> InterlaceMode;

    bool SetFileName(const char* pName) override;
    bool SetRelativeFileName(const char* pName) override;

    bool UseMipMapFlag() const { return mUseMipMap; }
    void AssignUseMipMap(bool pValue) { mUseMipMap = pValue; }
    bool IsImageSequence() const { return ImageSequence.Get(); }

    bool CopyFrom(const FbxObject& pSource) override;

private:
    bool mUseMipMap = false;
};

// A sound clip.
class FbxAudio : public FbxMediaClip {
    FBXKIT_OBJECT_DECLARE(FbxAudio, FbxMediaClip)
public:
    FbxPropertyInt BitRate;
    FbxPropertyInt SampleRate;
    FbxPropertyT<FbxUChar> Channels;
    FbxPropertyT<FbxTime> Duration;
    FbxProperty AnimFX;
    FbxPropertyDouble Volume;
};

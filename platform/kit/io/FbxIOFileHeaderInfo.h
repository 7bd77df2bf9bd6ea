// The header of an FBX file as it travels between the file layer, the readers
// and writers and the host: creator, file version, default camera resolution.
#pragma once

#include "kit/core/FbxString.h"

class FbxFieldContainer;

// A calendar time of the local clock, as file headers store it.
struct FbxLocalDateTime {
    int mYear = 0;
    int mMonth = 0;
    int mDay = 0;
    int mHour = 0;
    int mMinute = 0;
    int mSecond = 0;
    int mMillisecond = 0;
};

// The scene's default camera resolution, when a file names one.
struct FbxHeaderCameraResolution {
    bool mIsSet = false;
    FbxString mCameraName;
    FbxString mCameraResolutionMode;
    double mCameraResolutionW = 0.0;
    double mCameraResolutionH = 0.0;

    void Clear() { *this = FbxHeaderCameraResolution(); }
};

class FbxIOFileHeaderInfo {
public:
    FbxIOFileHeaderInfo() = default;
    FbxIOFileHeaderInfo(const FbxIOFileHeaderInfo&) = default;
    FbxIOFileHeaderInfo& operator=(const FbxIOFileHeaderInfo&) = default;
    virtual ~FbxIOFileHeaderInfo() = default;

    // Every field back to its initial value.
    virtual void Clear();
    // Called by the header reader inside "FBXHeaderExtension" after the
    // standard fields; a false answer makes the open fail.
    virtual bool AcceptExtraHeaderFields(FbxFieldContainer* pContainer) { return true; }

    FbxHeaderCameraResolution mCurrentCameraResolution;
    int mFileVersion = 0;
    bool mCreationTimeStampPresent = false;
    FbxLocalDateTime mCreationTimeStamp;
    FbxString mCreator;
    bool mFlagIOPlugin = false;
    bool mFlagPLE = false;
};

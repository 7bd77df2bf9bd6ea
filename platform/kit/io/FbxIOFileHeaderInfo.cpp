/*
 * Resets the header record field by field; fields of a derived class stay untouched.
 */
#include "kit/io/FbxIOFileHeaderInfo.h"

void FbxIOFileHeaderInfo::Clear() {
    mCurrentCameraResolution.Clear();
    mFileVersion = 0;
    mCreationTimeStampPresent = false;
    mCreationTimeStamp = FbxLocalDateTime();
    mCreator.Clear();
    mFlagIOPlugin = false;
    mFlagPLE = false;
}

// A point cache on disk: the file named relative to the scene's file and
// absolutely, and the form its data take. Opened for reading, it tells its
// channels: from the XML description of the "mcc" and "mcx" kinds, or from
// the header of a point-cache ("pc2") file.
#pragma once

#include <vector>

#include "kit/core/FbxObject.h"
#include "kit/core/FbxProperty.h"
#include "kit/math/FbxTime.h"

class FbxStatus;

class FbxCache : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxCache, FbxObject)
public:
    enum EFileFormat : int { eUnknownFileFormat = 0, eMaxPointCacheV2 = 1, eMayaCache = 2, eAlembic = 3 };

    FbxPropertyString CacheFileName;
    FbxPropertyString CacheAbsoluteFileName;
    FbxPropertyT<FbxInt> CacheFileType;

    void SetCacheFileName(const char* pRelativeFileName, const char* pAbsoluteFileName);
    void GetCacheFileName(FbxString& pRelativeFileName, FbxString& pAbsoluteFileName) const;
    void SetCacheFileFormat(EFileFormat pFormat) { CacheFileType.Set(pFormat); }
    EFileFormat GetCacheFileFormat() const { return static_cast<EFileFormat>(CacheFileType.Get()); }

    // How a description spreads the data over files.
    enum EDataDistribution : int { eUnknownDistribution = 0, eOneFile = 1, eOneFilePerFrame = 2 };
    enum EChannelDataType : int {
        eUnknownData = 0,
        eDoubleArray = 1,
        eDoubleVectorArray = 2,
        eInt32Array = 3,
        eFloatArray = 4,
        eFloatVectorArray = 5
    };
    enum ESamplingType : int { eUnknownSampling = 0, eRegular = 1, eIrregular = 2 };

    // Opens the cache file for reading: the absolute name when something is
    // there, else the relative one (from the current folder). The file
    // format says the kind; without one, the extension does (".xml" a
    // description, ".pc2" a point cache). A cache already open is closed
    // first. False, with the reason in pStatus, when the file is missing,
    // unreadable or not of its kind.
    bool OpenFileForRead(FbxStatus* pStatus = nullptr);
    bool IsOpen() const { return mOpen; }
    // Forgets what the open file told; false when nothing was open.
    bool CloseFile(FbxStatus* pStatus = nullptr);

    // The channels of the open file, by index (0 when nothing is open).
    int GetChannelCount() const;
    // The index of the channel of that name (exact), or -1.
    int GetChannelIndex(const char* pChannelName, FbxStatus* pStatus = nullptr) const;
    bool GetChannelName(int pChannelIndex, FbxString& pChannelName, FbxStatus* pStatus = nullptr) const;
    // What the data stand for ("positions", "normals", ...), as written.
    bool GetChannelInterpretation(int pChannelIndex, FbxString& pInterpretation, FbxStatus* pStatus = nullptr) const;
    bool GetChannelDataType(int pChannelIndex, EChannelDataType& pType, FbxStatus* pStatus = nullptr) const;
    bool GetChannelSamplingType(int pChannelIndex, ESamplingType& pType, FbxStatus* pStatus = nullptr) const;
    // Time between two samples; false when the file does not say.
    bool GetChannelSamplingRate(int pChannelIndex, FbxTime& pRate, FbxStatus* pStatus = nullptr) const;
    // First and last sample times; false when the file does not say.
    bool GetAnimationRange(int pChannelIndex, FbxTime& pStart, FbxTime& pStop, FbxStatus* pStatus = nullptr) const;
    // Points per sample: known from a point cache's header, -1 otherwise.
    int GetChannelPointCount(int pChannelIndex, FbxStatus* pStatus = nullptr) const;

    // Of the whole open file: how the data are spread, their format ("mcc",
    // "mcx", "pc2"; empty when unknown), the time of one frame (false when
    // not said) and the description's version text.
    EDataDistribution GetDataDistribution() const { return mDistribution; }
    FbxString GetDataFormat() const { return mDataFormat; }
    bool GetCacheTimePerFrame(FbxTime& pTime) const;
    FbxString GetDescriptionVersion() const { return mVersion; }

private:
    struct ChannelInfo {
        FbxString mName;
        FbxString mInterpretation;
        EChannelDataType mType = eUnknownData;
        ESamplingType mSampling = eUnknownSampling;
        bool mHasRate = false;
        bool mHasRange = false;
        FbxTime mRate;
        FbxTime mStart;
        FbxTime mStop;
        int mPointCount = -1;
    };
    bool ReadDescription(const char* pPath, FbxStatus& pStatus);
    bool ReadPointCacheHeader(const char* pPath, FbxStatus& pStatus);
    const ChannelInfo* Channel(int pChannelIndex, FbxStatus* pStatus) const;
    void ForgetFile();

    bool mOpen = false;
    EDataDistribution mDistribution = eUnknownDistribution;
    FbxString mDataFormat;
    FbxString mVersion;
    bool mHasTimePerFrame = false;
    FbxTime mTimePerFrame;
    std::vector<ChannelInfo> mChannels;
};

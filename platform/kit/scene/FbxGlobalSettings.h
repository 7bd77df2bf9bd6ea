// A scene's global settings, kept as the properties files store them: axis
// system, unit, time mode and span, ambient colour, default camera.
#pragma once

#include <vector>

#include "kit/scene/FbxAxisSystem.h"
#include "kit/core/FbxObject.h"
#include "kit/scene/FbxSystemUnit.h"
#include "kit/math/FbxTime.h"
#include "kit/core/FbxTypes.h"

// A named moment of the timeline; a looping marker replays from it.
struct FbxTimeMarkerRecord {
    FbxString mName;
    FbxTime mTime;
    bool mLoop = false;
};

class FbxGlobalSettings : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxGlobalSettings, FbxObject)
public:
    void SetAxisSystem(const FbxAxisSystem& pAxisSystem);
    FbxAxisSystem GetAxisSystem() const;
    void SetOriginalUpAxis(const FbxAxisSystem& pAxisSystem);
    int GetOriginalUpAxis() const;

    void SetSystemUnit(const FbxSystemUnit& pOther);
    FbxSystemUnit GetSystemUnit() const;
    void SetOriginalSystemUnit(const FbxSystemUnit& pOther);
    FbxSystemUnit GetOriginalSystemUnit() const;

    void SetTimeMode(FbxTime::EMode pTimeMode) { TimeMode.Set(pTimeMode); }
    FbxTime::EMode GetTimeMode() const { return TimeMode.Get(); }
    void SetCustomFrameRate(double pCustomFrameRate) { CustomFrameRate.Set(pCustomFrameRate); }
    double GetCustomFrameRate() const { return CustomFrameRate.Get(); }
    void SetTimelineDefaultTimeSpan(const FbxTimeSpan& pTimeSpan);
    void GetTimelineDefaultTimeSpan(FbxTimeSpan& pTimeSpan) const;

    void SetTimeProtocol(int pTimeProtocol) { TimeProtocol.Set(pTimeProtocol); }
    int GetTimeProtocol() const { return TimeProtocol.Get(); }
    void SetSnapOnFrameMode(int pSnapOnFrameMode) { SnapOnFrameMode.Set(pSnapOnFrameMode); }
    int GetSnapOnFrameMode() const { return SnapOnFrameMode.Get(); }

    // Time markers, in the order added. Removing them all leaves no current
    // marker (-1); a current index must be -1 or name a marker, else the
    // previous one stays and the answer is false.
    void AddTimeMarker(const FbxTimeMarkerRecord& pMarker) { mTimeMarkers.push_back(pMarker); }
    void RemoveAllTimeMarkers();
    int GetTimeMarkerCount() const { return static_cast<int>(mTimeMarkers.size()); }
    const FbxTimeMarkerRecord* TimeMarkerAt(int pIndex) const;
    bool SetCurrentTimeMarker(int pIndex);
    int GetCurrentTimeMarker() const { return CurrentTimeMarker.Get(); }

    void SetAmbientColor(const FbxColor& pAmbientColor);
    FbxColor GetAmbientColor() const;

    // A null name changes nothing and answers false.
    bool SetDefaultCamera(const char* pCameraName);
    FbxString GetDefaultCamera() const { return DefaultCamera.Get(); }

    FbxPropertyT<FbxInt> UpAxis, UpAxisSign, FrontAxis, FrontAxisSign, CoordAxis, CoordAxisSign;
    FbxPropertyT<FbxInt> OriginalUpAxis, OriginalUpAxisSign;
    FbxPropertyT<FbxDouble> UnitScaleFactor, OriginalUnitScaleFactor;
    FbxPropertyT<FbxDouble3> AmbientColor;
    FbxPropertyT<FbxString> DefaultCamera;
    FbxPropertyT<FbxTime::EMode> TimeMode;
    FbxPropertyT<FbxInt> TimeProtocol;  // FbxTime's protocol codes
    FbxPropertyT<FbxInt> SnapOnFrameMode;
    FbxPropertyT<FbxTime> TimeSpanStart, TimeSpanStop;
    FbxPropertyT<FbxDouble> CustomFrameRate;
    FbxProperty TimeMarker;
    FbxPropertyT<FbxInt> CurrentTimeMarker;
    // The name of the scene's current animation stack, as files store it.
    FbxPropertyT<FbxString> ActiveAnimStackName;

private:
    // The unit multiplier has no property of its own in files.
    double mUnitMultiplier = 1.0;
    double mOriginalUnitMultiplier = 1.0;
    std::vector<FbxTimeMarkerRecord> mTimeMarkers;
};

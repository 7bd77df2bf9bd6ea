// The kit's time: a signed 64-bit count of ticks, 141,120,000 per second, a
// rate at which every frame rate the kit names has a whole number of ticks
// per frame. Frame-based members read and write times in a time mode (a
// frame rate); the default mode stands for the process-wide global one.
#pragma once

#include "kit/core/FbxString.h"
#include "kit/core/FbxTypes.h"

constexpr FbxLongLong FBXKIT_TC_ZERO = 0;
constexpr FbxLongLong FBXKIT_TC_EPSILON = 1;
constexpr FbxLongLong FBXKIT_TC_MILLISECOND = 141120;
constexpr FbxLongLong FBXKIT_TC_SECOND = FBXKIT_TC_MILLISECOND * 1000;
constexpr FbxLongLong FBXKIT_TC_MINUTE = FBXKIT_TC_SECOND * 60;
constexpr FbxLongLong FBXKIT_TC_HOUR = FBXKIT_TC_MINUTE * 60;
constexpr FbxLongLong FBXKIT_TC_DAY = FBXKIT_TC_HOUR * 24;
constexpr FbxLongLong FBXKIT_TC_INFINITY = 0x7fffffffffffffffLL;
constexpr FbxLongLong FBXKIT_TC_MINFINITY = -0x7fffffffffffffffLL;

constexpr int FBXKIT_TIME_FORWARD = 1;
constexpr int FBXKIT_TIME_BACKWARD = -1;

class FbxTime {
public:
    // Values as FBX files store them ("TimeMode").
    enum EMode : int {
        eDefaultMode,
        eFrames120,
        eFrames100,
        eFrames60,
        eFrames50,
        eFrames48,
        eFrames30,
        eFrames30Drop,
        eNTSCDropFrame,
        eNTSCFullFrame,
        ePAL,
        eFrames24,
        eFrames1000,
        eFilmFullFrame,
        eCustom,
        eFrames96,
        eFrames72,
        eFrames59dot94,
        eFrames119dot88,
        eModesCount
    };
    enum EProtocol : int { eSMPTE, eFrameCount, eDefaultProtocol };
    // The parts of a time text, in order.
    enum EElement : int { eHours, eMinutes, eSeconds, eFrames, eField, eResidual };

    constexpr FbxTime(FbxLongLong pTime = 0) : mTime(pTime) {}

    void Set(FbxLongLong pTime) { mTime = pTime; }
    FbxLongLong Get() const { return mTime; }

    // Times too large for the count stop at FBXKIT_TC_INFINITY or
    // FBXKIT_TC_MINFINITY.
    void SetMilliSeconds(FbxLongLong pMilliSeconds);
    // Truncated toward zero.
    FbxLongLong GetMilliSeconds() const { return mTime / FBXKIT_TC_MILLISECOND; }
    // Rounded to the nearest tick; NaN gives 0.
    void SetSecondDouble(double pSeconds);
    double GetSecondDouble() const { return static_cast<double>(mTime) / static_cast<double>(FBXKIT_TC_SECOND); }

    // From hours, minutes, seconds, frames, fields (two per frame) and
    // residual ticks. Hours, minutes and seconds are real time and frames
    // count on from the second, except in drop-frame modes, where the first
    // four are a timecode label whose skipped numbers shift the frame count.
    void SetTime(int pHour, int pMinute, int pSecond, int pFrame = 0, int pField = 0, EMode pTimeMode = eDefaultMode);
    void SetTime(int pHour, int pMinute, int pSecond, int pFrame, int pField, int pResidual, EMode pTimeMode);
    // The inverse split; a negative time gives every part negated.
    bool GetTime(int& pHour, int& pMinute, int& pSecond, int& pFrame, int& pField, int& pResidual,
                 EMode pTimeMode = eDefaultMode) const;

    // This time on a frame of the global mode: the nearest one, or the one
    // at or before it toward zero.
    FbxTime GetFramedTime(bool pRound = true) const;

    void SetFrame(FbxLongLong pFrames, EMode pTimeMode = eDefaultMode);
    void SetFramePrecise(FbxDouble pFrames, EMode pTimeMode = eDefaultMode);

    // Whole hours, minutes and seconds in this time (truncated toward zero).
    int GetHourCount() const;
    int GetMinuteCount() const;
    int GetSecondCount() const;
    // Whole frames and fields in this time, truncated toward zero.
    FbxLongLong GetFrameCount(EMode pTimeMode = eDefaultMode) const;
    FbxDouble GetFrameCountPrecise(EMode pTimeMode = eDefaultMode) const;
    FbxLongLong GetFieldCount(EMode pTimeMode = eDefaultMode) const;
    // Ticks past the last whole field.
    int GetResidual(EMode pTimeMode = eDefaultMode) const;

    static bool IsDropFrame(EMode pTimeMode = eDefaultMode);
    // ';' in drop-frame modes, else ':'.
    char GetFrameSeparator(EMode pTimeMode = eDefaultMode) const;

    // "hh:mm:ss:ff.f*r" (SMPTE) or "frames.f*r" (frame count), from pStart
    // to pEnd; a negative time starts with '-'.
    FbxString GetTimeString(EElement pStart = eHours, EElement pEnd = eResidual, EMode pTimeMode = eDefaultMode,
                            EProtocol pTimeFormat = eDefaultProtocol) const;
    // Reads the forms GetTimeString writes; in SMPTE fewer than four numbers
    // count from the frames upward ("ss:ff"). False, and the time unchanged,
    // for a text that is not a time.
    bool SetTimeString(const char* pTime, EMode pTimeMode = eDefaultMode, EProtocol pTimeFormat = eDefaultProtocol);

    static FbxTime FromRaw(FbxLongLong pRaw) { return FbxTime(pRaw); }
    static FbxTime FromMilliSeconds(FbxLongLong pMilliSeconds);
    static FbxTime FromSecondDouble(double pSeconds);
    static FbxTime FromFrame(FbxLongLong pFrames, EMode pTimeMode = eDefaultMode);
    static FbxTime FromFramePrecise(FbxDouble pFrames, EMode pTimeMode = eDefaultMode);

    // The global mode starts as eFrames30 and the protocol as eSMPTE. A
    // custom mode takes pFrameRate when it lies between 1e-6 and one frame
    // per tick, else keeps the custom rate it had (initially 30). The default mode and values out of
    // range leave the global mode as it is.
    static void SetGlobalTimeMode(EMode pTimeMode, double pFrameRate = 0.0);
    static EMode GetGlobalTimeMode();
    static double GetGlobalCustomFrameRate();
    static void SetGlobalTimeProtocol(EProtocol pTimeProtocol);
    static EProtocol GetGlobalTimeProtocol();

    // The default mode and values out of range stand for the global mode.
    static double GetFrameRate(EMode pTimeMode);
    static FbxLongLong GetOneFrameValue(EMode pTimeMode = eDefaultMode);
    // The mode whose rate lies within pPrecision of pFrameRate, non-drop
    // modes first; eDefaultMode when none does.
    static EMode ConvertFrameRateToTimeMode(double pFrameRate, double pPrecision = 0.00000001);

    // The frame-rate table: every mode has a short name ("30", "29.97 drop")
    // and a long one ("30 fps", "NTSC Drop"). The default mode stands for
    // the global mode; the custom mode's name is "custom".
    static const char* TimeModeFrameRateName(EMode pTimeMode);
    static const char* TimeModeLongName(EMode pTimeMode);
    // The mode either name designates; any other text is the custom mode,
    // and then *pCustomRate (when given) receives the text's number when it
    // is a rate of at least 1 frame per second that divides a second into a
    // whole number of ticks, else stays as it was.
    static EMode TimeModeFromFrameRateText(const char* pText, double* pCustomRate = nullptr);
    // Older files number the modes differently; a number the older table
    // does not hold is 30 frames per second.
    static EMode ConvertLegacyTimeMode(int pLegacyMode);
    static int ToLegacyTimeMode(EMode pTimeMode);

    // Arithmetic stops at FBXKIT_TC_INFINITY and FBXKIT_TC_MINFINITY instead
    // of wrapping, so infinite times stay infinite; a quotient by zero is 0.
    FbxTime operator+(const FbxTime& o) const;
    FbxTime operator-(const FbxTime& o) const;
    FbxTime operator-() const;
    FbxTime operator*(int pFactor) const;
    FbxTime operator*(const FbxTime& o) const;
    FbxTime operator/(const FbxTime& o) const;
    FbxTime& operator+=(const FbxTime& o) { return *this = *this + o; }
    FbxTime& operator-=(const FbxTime& o) { return *this = *this - o; }
    auto operator<=>(const FbxTime& o) const = default;
    bool operator==(const FbxTime& o) const = default;

private:
    // The count with its one value that has no negation moved inward.
    FbxLongLong Clamped() const { return mTime < -FBXKIT_TC_INFINITY ? -FBXKIT_TC_INFINITY : mTime; }

    FbxLongLong mTime;
};

inline constexpr FbxTime FBXKIT_TIME_INFINITE(FBXKIT_TC_INFINITY);
inline constexpr FbxTime FBXKIT_TIME_MINUS_INFINITE(FBXKIT_TC_MINFINITY);
inline constexpr FbxTime FBXKIT_TIME_ZERO(FBXKIT_TC_ZERO);
inline constexpr FbxTime FBXKIT_TIME_EPSILON(FBXKIT_TC_EPSILON);
inline constexpr FbxTime FBXKIT_TIME_ONE_SECOND(FBXKIT_TC_SECOND);

// An interval from a start to a stop time; the stop may lie before the
// start (a backward span).
class FbxTimeSpan {
public:
    FbxTimeSpan() = default;
    FbxTimeSpan(FbxTime pStart, FbxTime pStop) : mStart(pStart), mStop(pStop) {}

    void Set(FbxTime pStart, FbxTime pStop) { mStart = pStart, mStop = pStop; }
    void SetStart(FbxTime pStart) { mStart = pStart; }
    void SetStop(FbxTime pStop) { mStop = pStop; }
    FbxTime GetStart() const { return mStart; }
    FbxTime GetStop() const { return mStop; }

    // The larger time minus the smaller.
    FbxTime GetDuration() const { return mStop >= mStart ? mStop - mStart : mStart - mStop; }
    FbxTime GetSignedDuration() const { return mStop - mStart; }
    // FBXKIT_TIME_BACKWARD when the stop lies before the start.
    int GetDirection() const { return mStop >= mStart ? FBXKIT_TIME_FORWARD : FBXKIT_TIME_BACKWARD; }
    // Between the two ends, both included, whatever the direction.
    bool IsInside(FbxTime pTime) const;
    // The times both spans cover, in this span's direction; an empty span
    // (0, 0) when they do not meet.
    FbxTimeSpan Intersect(const FbxTimeSpan& pTime) const;
    // Widens this span to cover pSpan as well, running in pDirection.
    void UnionAssignment(const FbxTimeSpan& pSpan, int pDirection = FBXKIT_TIME_FORWARD);

    bool operator==(const FbxTimeSpan& o) const { return mStart == o.mStart && mStop == o.mStop; }
    bool operator!=(const FbxTimeSpan& o) const { return !(*this == o); }

private:
    FbxTime mStart, mStop;
};

// The names under which files and hosts give frame rates, and the older
// numbering of the time modes.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/math/FbxTime.h"

namespace {

struct FrameRateName {
    FbxTime::EMode mode;
    const char* shortName;
    const char* longName;
    int legacy;  // -1: the older table has no such mode
};

// In mode order; the older numbering counted the rates of its day in its
// own order.
constexpr FrameRateName kNames[] = {
    {FbxTime::eDefaultMode, "0.0", "Default", 0},
    {FbxTime::eFrames120, "120", "120 fps", 8},
    {FbxTime::eFrames100, "100", "100 fps", 7},
    {FbxTime::eFrames60, "60", "60 fps", 6},
    {FbxTime::eFrames50, "50", "50 fps", 5},
    {FbxTime::eFrames48, "48", "48 fps", -1},
    {FbxTime::eFrames30, "30", "30 fps", 3},
    {FbxTime::eFrames30Drop, "30 drop", "30 fps drop", 10},
    {FbxTime::eNTSCDropFrame, "29.97 drop", "NTSC Drop", 4},
    {FbxTime::eNTSCFullFrame, "29.97", "NTSC Full Frame", 9},
    {FbxTime::ePAL, "25", "PAL", 2},
    {FbxTime::eFrames24, "24", "Film", 1},
    {FbxTime::eFrames1000, "1000", "1000 fps", 11},
    {FbxTime::eFilmFullFrame, "23.976", "Film Full Frame", -1},
    {FbxTime::eCustom, "custom", "Custom", -1},
    {FbxTime::eFrames96, "96", "96 fps", -1},
    {FbxTime::eFrames72, "72", "72 fps", -1},
    {FbxTime::eFrames59dot94, "59.94", "59.94 fps", -1},
    {FbxTime::eFrames119dot88, "119.88", "119.88 fps", -1},
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == FbxTime::eModesCount);

FbxTime::EMode Named(FbxTime::EMode pMode) {
    if (pMode == FbxTime::eDefaultMode) pMode = FbxTime::GetGlobalTimeMode();
    return pMode > FbxTime::eDefaultMode && pMode < FbxTime::eModesCount ? pMode : FbxTime::eFrames30;
}

}  // namespace

const char* FbxTime::TimeModeFrameRateName(EMode pTimeMode) { return kNames[Named(pTimeMode)].shortName; }

const char* FbxTime::TimeModeLongName(EMode pTimeMode) { return kNames[Named(pTimeMode)].longName; }

FbxTime::EMode FbxTime::TimeModeFromFrameRateText(const char* pText, double* pCustomRate) {
    if (!pText) return eCustom;
    for (const FrameRateName& name : kNames) {
        if (name.mode == eDefaultMode || name.mode == eCustom) continue;
        if (std::strcmp(pText, name.shortName) == 0 || std::strcmp(pText, name.longName) == 0) return name.mode;
    }
    char* end = nullptr;
    const double rate = std::strtod(pText, &end);
    if (pCustomRate && end != pText && *end == '\0' && std::isfinite(rate) && rate >= 1.0) {
        // A rate that leaves a fraction of a tick per frame cannot be kept
        // exactly; such a text is no rate.
        const double ticksPerFrame = 1000.0 / rate * 141120.0;
        if (std::fabs(ticksPerFrame - std::round(ticksPerFrame)) < 1e-6) *pCustomRate = rate;
    }
    return eCustom;
}

FbxTime::EMode FbxTime::ConvertLegacyTimeMode(int pLegacyMode) {
    for (const FrameRateName& name : kNames)
        if (name.legacy == pLegacyMode) return name.mode;
    return eFrames30;
}

int FbxTime::ToLegacyTimeMode(EMode pTimeMode) {
    if (pTimeMode < eDefaultMode || pTimeMode >= eModesCount) return kNames[eFrames30].legacy;
    const int legacy = kNames[pTimeMode].legacy;
    return legacy >= 0 ? legacy : kNames[eFrames30].legacy;
}

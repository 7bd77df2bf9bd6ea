// Time modes, frame arithmetic, drop-frame timecode and time texts.
#include "kit/math/FbxTime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each row with a rate keeps rate × oneFrame at 141,120,000 ticks a second, so the two must change
// together. The 1001-based rates stay whole too: 30000/1001 × 4,708,704 gives exactly that figure.
struct ModeInfo {
    double rate;             // frames per second
    // Zero in the default and custom rows. The value serves as a divisor, so callers take it from
    // GetOneFrameValue, which never returns those zeros.
    FbxLongLong oneFrame;    // ticks per frame
    // Affects only how frames are labelled; a drop-frame mode has the same frame length as its
    // full-count twin.
    bool dropFrame;
};

// Indexed by FbxTime::EMode; the default and custom rows are looked up
// elsewhere.
constexpr ModeInfo kModes[FbxTime::eModesCount] = {
    {0.0, 0, false},                       // eDefaultMode
    {120.0, 1176000, false},               // eFrames120
    {100.0, 1411200, false},               // eFrames100
    {60.0, 2352000, false},                // eFrames60
    {50.0, 2822400, false},                // eFrames50
    {48.0, 2940000, false},                // eFrames48
    {30.0, 4704000, false},                // eFrames30
    {30.0, 4704000, true},                 // eFrames30Drop
    {30000.0 / 1001.0, 4708704, true},     // eNTSCDropFrame
    {30000.0 / 1001.0, 4708704, false},    // eNTSCFullFrame
    {25.0, 5644800, false},                // ePAL
    {24.0, 5880000, false},                // eFrames24
    {1000.0, 141120, false},               // eFrames1000
    {24000.0 / 1001.0, 5885880, false},    // eFilmFullFrame
    {0.0, 0, false},                       // eCustom
    {96.0, 1470000, false},                // eFrames96
    {72.0, 1960000, false},                // eFrames72
    {60000.0 / 1001.0, 2354352, false},    // eFrames59dot94
    {120000.0 / 1001.0, 1177176, false},   // eFrames119dot88
};

// Drop-frame timecode counts 30 frames a second and skips the labels 0 and
// 1 of every minute but each tenth.
constexpr FbxLongLong kDropNominalRate = 30;
constexpr FbxLongLong kDropPerMinute = 2;
// 1800 - 2 = 1798 real frames in a minute that skips labels.
constexpr FbxLongLong kDropFramesPerMinute = 60 * kDropNominalRate - kDropPerMinute;
// 18000 - 18 = 17982 real frames in ten minutes, nine of which skip two labels.
constexpr FbxLongLong kDropFramesPer10Minutes = 10 * 60 * kDropNominalRate - 9 * kDropPerMinute;

// Stands in for a default or out-of-range mode. The setter admits concrete modes only, so Resolve
// never yields eDefaultMode. Changing it alters how later calls read a time, not the ticks already
// stored.
FbxTime::EMode gGlobalMode = FbxTime::eFrames30;
// Stays between kMinCustomRate and one frame per tick, so it can be divided by.
double gGlobalCustomRate = 30.0;
FbxTime::EProtocol gGlobalProtocol = FbxTime::eSMPTE;

constexpr FbxLongLong kMax = FBXKIT_TC_INFINITY;
// Slower custom rates would need frames longer than the count can hold.
constexpr double kMinCustomRate = 1.0e-6;

// The result is a valid index into kModes. eCustom passes through, so callers must handle it
// before using that row's zeros.
FbxTime::EMode Resolve(FbxTime::EMode pMode) {
    return pMode <= FbxTime::eDefaultMode || pMode >= FbxTime::eModesCount ? gGlobalMode : pMode;
}

FbxTime::EProtocol Resolve(FbxTime::EProtocol pProtocol) {
    return pProtocol == FbxTime::eSMPTE || pProtocol == FbxTime::eFrameCount ? pProtocol : gGlobalProtocol;
}

// NaN is tested first because it fails both comparisons and would reach llround, whose result for
// it is unspecified. The limits use >= and <= because converting kMax to double may round it up to
// a value the integer cannot hold.
FbxLongLong Saturate(double pValue) {
    if (std::isnan(pValue)) return 0;
    if (pValue >= static_cast<double>(kMax)) return kMax;
    if (pValue <= -static_cast<double>(kMax)) return -kMax;
    return static_cast<FbxLongLong>(std::llround(pValue));
}

// Products and sums that stop at the ends of the count instead of wrapping.
FbxLongLong SatMul(FbxLongLong a, FbxLongLong b) {
    // Also keeps ub from being zero in the division below.
    if (a == 0 || b == 0) return 0;
    const bool negative = (a < 0) != (b < 0);
    // The magnitude is formed in unsigned arithmetic because the lowest 64-bit value has no
    // positive signed counterpart.
    const unsigned long long ua = a < 0 ? 0ULL - static_cast<unsigned long long>(a) : static_cast<unsigned long long>(a);
    const unsigned long long ub = b < 0 ? 0ULL - static_cast<unsigned long long>(b) : static_cast<unsigned long long>(b);
    // Dividing the limit tests for overflow before the multiplication happens.
    if (ua > static_cast<unsigned long long>(kMax) / ub) return negative ? -kMax : kMax;
    const auto product = static_cast<FbxLongLong>(ua * ub);
    return negative ? -product : product;
}
FbxLongLong SatAdd(FbxLongLong a, FbxLongLong b) {
    // The test is rearranged so that it cannot overflow itself: with b positive, kMax - b stays in
    // range, and the mirrored test below works the same way for negative b.
    if (b > 0 && a > kMax - b) return kMax;
    if (b < 0 && a < -kMax - b) return -kMax;
    return a + b;
}

int ClampToInt(FbxLongLong pValue) {
    if (pValue > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (pValue < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(pValue);
}

// Hours, minutes, seconds, frames, fields and residual ticks of a time.
struct Split {
    // Indexed 0 to 5 in the order above. GetTimeString indexes it with EElement values, so both
    // orders must agree.
    FbxLongLong part[6]{};
};

// In the frame-count protocol the frames are the whole count of the time
// and only the field and residual come from what is left.
enum class Count { kTimecode, kFrames };

// Splits the magnitude and then gives every part the sign of the time, so -1.5 seconds at 30
// frames a second becomes -1 second and -15 frames.
Split SplitTime(FbxLongLong pTime, FbxTime::EMode pMode, Count pCount = Count::kTimecode) {
    const FbxLongLong oneFrame = FbxTime::GetOneFrameValue(pMode);
    // A one-tick custom frame would halve to zero and break the division for the field.
    const FbxLongLong halfFrame = oneFrame / 2 > 0 ? oneFrame / 2 : 1;
    const bool negative = pTime < 0;
    // The lowest value cannot be negated, so it is taken as kMax.
    FbxLongLong t = negative ? (pTime == std::numeric_limits<FbxLongLong>::min() ? kMax : -pTime) : pTime;
    Split s;
    if (pCount == Count::kFrames) {
        // Hours, minutes and seconds stay zero here.
        s.part[3] = t / oneFrame;
        t -= s.part[3] * oneFrame;
    } else if (FbxTime::IsDropFrame(pMode)) {
        const FbxLongLong frames = t / oneFrame;
        t -= frames * oneFrame;
        const FbxLongLong tens = frames / kDropFramesPer10Minutes, rest = frames % kDropFramesPer10Minutes;
        // Converts a real frame index to its label by adding back the skipped numbers, 18 for each
        // full ten minutes. Frame 17982 has tens 1 and rest 0, giving label 18000, or 0:10:00;00.
        FbxLongLong label = frames + 9 * kDropPerMinute * tens;
        // The first minute of each ten keeps all 1800 labels, so two frames are taken off before
        // dividing by 1798. Frame 1800 gives 1798 / 1798 = 1, hence label 1802, which reads
        // 0:01:00;02.
        if (rest >= kDropPerMinute) label += kDropPerMinute * ((rest - kDropPerMinute) / kDropFramesPerMinute);
        s.part[3] = label % kDropNominalRate;
        s.part[2] = (label / kDropNominalRate) % 60;
        s.part[1] = (label / (60 * kDropNominalRate)) % 60;
        // Hours do not wrap at 24.
        s.part[0] = label / (3600 * kDropNominalRate);
    } else {
        // Seconds here are real seconds, and frames count anew within each. In eNTSCFullFrame,
        // frame 30 begins 141,120 ticks after the first second, so it splits into 1 second, 0
        // frames and that remainder.
        s.part[0] = t / FBXKIT_TC_HOUR;
        t -= s.part[0] * FBXKIT_TC_HOUR;
        s.part[1] = t / FBXKIT_TC_MINUTE;
        t -= s.part[1] * FBXKIT_TC_MINUTE;
        s.part[2] = t / FBXKIT_TC_SECOND;
        t -= s.part[2] * FBXKIT_TC_SECOND;
        s.part[3] = t / oneFrame;
        t -= s.part[3] * oneFrame;
    }
    s.part[4] = t / halfFrame;
    s.part[5] = t - s.part[4] * halfFrame;
    if (negative)
        for (auto& p : s.part) p = -p;
    return s;
}

// Digits that the largest frame number of a second needs, at least two.
int FrameDigits(FbxTime::EMode pMode) {
    // Frame numbers start at 0, so the last one is the rounded-up rate less one: 29.97 gives 29
    // and two digits, 120 gives 119 and three.
    const auto lastFrame = static_cast<long long>(std::ceil(FbxTime::GetFrameRate(pMode))) - 1;
    int digits = 1;
    for (long long v = lastFrame; v >= 10; v /= 10) ++digits;
    return digits < 2 ? 2 : digits;
}

// A run of decimal digits as a number, or false.
bool ParseNumber(const std::string& pText, FbxLongLong& pValue) {
    // Eighteen digits always fit in 64 bits, so stoll below cannot throw. Signs and inner spaces
    // fail the digit test.
    if (pText.empty() || pText.size() > 18) return false;
    for (char c : pText)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    pValue = std::stoll(pText);
    return true;
}

}  // namespace

// ------------------------------------------------------------------ modes

void FbxTime::SetGlobalTimeMode(EMode pTimeMode, double pFrameRate) {
    if (pTimeMode <= eDefaultMode || pTimeMode >= eModesCount) return;
    // A rate outside the range, or NaN, is ignored, but the mode still becomes eCustom and uses
    // the earlier rate.
    if (pTimeMode == eCustom && pFrameRate >= kMinCustomRate && pFrameRate <= static_cast<double>(FBXKIT_TC_SECOND))
        gGlobalCustomRate = pFrameRate;
    gGlobalMode = pTimeMode;
}
FbxTime::EMode FbxTime::GetGlobalTimeMode() { return gGlobalMode; }
double FbxTime::GetGlobalCustomFrameRate() { return gGlobalCustomRate; }
void FbxTime::SetGlobalTimeProtocol(EProtocol pTimeProtocol) {
    if (pTimeProtocol == eSMPTE || pTimeProtocol == eFrameCount) gGlobalProtocol = pTimeProtocol;
}
FbxTime::EProtocol FbxTime::GetGlobalTimeProtocol() { return gGlobalProtocol; }

double FbxTime::GetFrameRate(EMode pTimeMode) {
    const EMode mode = Resolve(pTimeMode);
    return mode == eCustom ? gGlobalCustomRate : kModes[mode].rate;
}

FbxLongLong FbxTime::GetOneFrameValue(EMode pTimeMode) {
    const EMode mode = Resolve(pTimeMode);
    if (mode != eCustom) return kModes[mode].oneFrame;
    // Rounded to whole ticks, so a custom rate of 29.97 gives 4,708,709 ticks, not the 4,708,704
    // of the exact 30000/1001 modes.
    const FbxLongLong ticks = std::llround(static_cast<double>(FBXKIT_TC_SECOND) / gGlobalCustomRate);
    return ticks > 0 ? ticks : 1;
}

// The custom row is not drop-frame, whatever its rate.
bool FbxTime::IsDropFrame(EMode pTimeMode) { return kModes[Resolve(pTimeMode)].dropFrame; }

char FbxTime::GetFrameSeparator(EMode pTimeMode) const { return IsDropFrame(pTimeMode) ? ';' : ':'; }

FbxTime::EMode FbxTime::ConvertFrameRateToTimeMode(double pFrameRate, double pPrecision) {
    // Full-count modes are tried first, so 30 gives eFrames30 and not eFrames30Drop. With a wide
    // precision the first match in table order wins, not the nearest. eCustom is passed over
    // because its rate of 0 is only a placeholder.
    for (bool drop : {false, true})
        for (int mode = eFrames120; mode < eModesCount; ++mode)
            if (mode != eCustom && kModes[mode].dropFrame == drop && std::fabs(kModes[mode].rate - pFrameRate) <= pPrecision)
                return static_cast<EMode>(mode);
    return eDefaultMode;
}

// ------------------------------------------------------------ conversions

void FbxTime::SetMilliSeconds(FbxLongLong pMilliSeconds) { mTime = SatMul(pMilliSeconds, FBXKIT_TC_MILLISECOND); }

void FbxTime::SetSecondDouble(double pSeconds) { mTime = Saturate(pSeconds * static_cast<double>(FBXKIT_TC_SECOND)); }

void FbxTime::SetFrame(FbxLongLong pFrames, EMode pTimeMode) { mTime = SatMul(pFrames, GetOneFrameValue(pTimeMode)); }

// Goes through double and rounds to the nearest tick, whereas SetFrame stays in integers and is
// exact until it saturates.
void FbxTime::SetFramePrecise(FbxDouble pFrames, EMode pTimeMode) {
    mTime = Saturate(pFrames * static_cast<double>(GetOneFrameValue(pTimeMode)));
}

FbxTime FbxTime::FromMilliSeconds(FbxLongLong pMilliSeconds) {
    FbxTime t;
    t.SetMilliSeconds(pMilliSeconds);
    return t;
}
FbxTime FbxTime::FromSecondDouble(double pSeconds) {
    FbxTime t;
    t.SetSecondDouble(pSeconds);
    return t;
}
FbxTime FbxTime::FromFrame(FbxLongLong pFrames, EMode pTimeMode) {
    FbxTime t;
    t.SetFrame(pFrames, pTimeMode);
    return t;
}
FbxTime FbxTime::FromFramePrecise(FbxDouble pFrames, EMode pTimeMode) {
    FbxTime t;
    t.SetFramePrecise(pFrames, pTimeMode);
    return t;
}

void FbxTime::SetTime(int pHour, int pMinute, int pSecond, int pFrame, int pField, EMode pTimeMode) {
    SetTime(pHour, pMinute, pSecond, pFrame, pField, 0, pTimeMode);
}

// Parts are not range-checked; excess carries over, so 90 minutes counts as an hour and a half.
void FbxTime::SetTime(int pHour, int pMinute, int pSecond, int pFrame, int pField, int pResidual, EMode pTimeMode) {
    const FbxLongLong oneFrame = GetOneFrameValue(pTimeMode);
    FbxLongLong t;
    if (IsDropFrame(pTimeMode)) {
        // Widened before multiplying, so large int arguments cannot overflow.
        const FbxLongLong minutes = FbxLongLong{pHour} * 60 + pMinute;
        const FbxLongLong label = (minutes * 60 + pSecond) * kDropNominalRate + pFrame;
        // Reverses the labelling in SplitTime: two labels are removed per minute except each
        // tenth. For 0:01:00;02 the label is 1802 and 1802 - 2 × (1 - 0) = 1800 frames.
        const FbxLongLong frames = label - kDropPerMinute * (minutes - minutes / 10);
        t = SatMul(frames, oneFrame);
    } else {
        t = SatAdd(SatAdd(SatMul(pHour, FBXKIT_TC_HOUR), SatMul(pMinute, FBXKIT_TC_MINUTE)),
                   SatAdd(SatMul(pSecond, FBXKIT_TC_SECOND), SatMul(pFrame, oneFrame)));
    }
    mTime = SatAdd(SatAdd(t, SatMul(pField, oneFrame / 2)), pResidual);
}

bool FbxTime::GetTime(int& pHour, int& pMinute, int& pSecond, int& pFrame, int& pField, int& pResidual,
                      EMode pTimeMode) const {
    const Split s = SplitTime(mTime, pTimeMode);
    int* out[6] = {&pHour, &pMinute, &pSecond, &pFrame, &pField, &pResidual};
    // For a negative time each non-zero part comes out negative.
    for (int i = 0; i < 6; ++i) *out[i] = ClampToInt(s.part[i]);
    return true;
}

FbxTime FbxTime::GetFramedTime(bool pRound) const {
    const FbxLongLong oneFrame = GetOneFrameValue();
    FbxLongLong frames = mTime / oneFrame;
    const FbxLongLong rest = mTime % oneFrame;
    // The remainder has the sign of the time, so an exact half rounds away from zero: -1.5 frames
    // becomes -2. Without pRound the division truncates toward zero and gives -1.
    if (pRound && 2 * (rest < 0 ? -rest : rest) >= oneFrame) frames += rest < 0 ? -1 : 1;
    return SatMul(frames, oneFrame);
}

// These three are totals, not clock parts: 90 minutes counts as 1 hour, 90 minutes or 5400
// seconds. Fractions are cut toward zero.
int FbxTime::GetHourCount() const { return ClampToInt(mTime / FBXKIT_TC_HOUR); }
int FbxTime::GetMinuteCount() const { return ClampToInt(mTime / FBXKIT_TC_MINUTE); }
int FbxTime::GetSecondCount() const { return ClampToInt(mTime / FBXKIT_TC_SECOND); }

// Counts real frames, so drop-frame modes skip nothing here.
FbxLongLong FbxTime::GetFrameCount(EMode pTimeMode) const { return mTime / GetOneFrameValue(pTimeMode); }

FbxDouble FbxTime::GetFrameCountPrecise(EMode pTimeMode) const {
    return static_cast<double>(mTime) / static_cast<double>(GetOneFrameValue(pTimeMode));
}

FbxLongLong FbxTime::GetFieldCount(EMode pTimeMode) const {
    const FbxLongLong halfFrame = GetOneFrameValue(pTimeMode) / 2;
    return mTime / (halfFrame > 0 ? halfFrame : 1);
}

int FbxTime::GetResidual(EMode pTimeMode) const { return ClampToInt(SplitTime(mTime, pTimeMode).part[5]); }

// -------------------------------------------------------------- arithmetic

FbxTime FbxTime::operator+(const FbxTime& o) const { return SatAdd(mTime, o.mTime); }
FbxTime FbxTime::operator-(const FbxTime& o) const { return SatAdd(mTime, -o.Clamped()); }
FbxTime FbxTime::operator-() const { return -Clamped(); }
FbxTime FbxTime::operator*(int pFactor) const { return SatMul(mTime, pFactor); }
// Multiplies raw tick counts, so one operand normally acts as a plain number. Division likewise
// returns the quotient as ticks: 2 seconds by 1 second is a time of 2 ticks.
FbxTime FbxTime::operator*(const FbxTime& o) const { return SatMul(mTime, o.mTime); }
FbxTime FbxTime::operator/(const FbxTime& o) const {
    if (o.mTime == 0) return 0;
    // The lowest 64-bit value divided by -1 would overflow, so this case becomes a negation.
    if (o.mTime == -1) return -Clamped();
    return mTime / o.mTime;
}

// ------------------------------------------------------------------ texts

FbxString FbxTime::GetTimeString(EElement pStart, EElement pEnd, EMode pTimeMode, EProtocol pTimeFormat) const {
    if (pStart < eHours) pStart = eHours;
    if (pEnd > eResidual) pEnd = eResidual;
    if (pStart > pEnd) return FbxString();
    const bool frameCount = Resolve(pTimeFormat) == eFrameCount;
    const Split s = SplitTime(mTime, pTimeMode, frameCount ? Count::kFrames : Count::kTimecode);
    auto magnitude = [](FbxLongLong v) { return v < 0 ? -v : v; };

    // The sign is written once, in front, and the parts follow as magnitudes. It comes from the
    // whole time, so it appears even when the requested parts are all zero.
    std::string text = mTime < 0 ? "-" : "";
    int first = pStart;
    // One total replaces everything from hours to frames, even if pEnd lies before eFrames. At 30
    // frames a second, 1.5 seconds gives 45, followed by .0 if the field is asked for.
    if (frameCount && first <= eFrames) {
        text += std::to_string(magnitude(s.part[eFrames]));
        first = eField;
    }
    // Indexed by element; the frames entry is unused because that separator depends on the mode.
    static constexpr char kLeadingSeparator[] = {0, ':', ':', 0, '.', '*'};
    for (int e = first; e <= pEnd; ++e) {
        if (e > pStart) text += e == eFrames ? GetFrameSeparator(pTimeMode) : kLeadingSeparator[e];
        const FbxLongLong v = magnitude(s.part[e]);
        // A minimum width only: 120 hours prints all three digits.
        const int width = e == eFrames ? FrameDigits(pTimeMode) : e < eFrames ? 2 : 1;
        std::string digits = std::to_string(v);
        if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
        text += digits;
    }
    return FbxString(text.c_str());
}

// Parses into locals and assigns mTime last, so a failed parse leaves the time unchanged.
bool FbxTime::SetTimeString(const char* pTime, EMode pTimeMode, EProtocol pTimeFormat) {
    if (!pTime) return false;
    std::string text(pTime);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    text.erase(0, pos);

    // Main part, then ".field" and "*residual", each optional.
    std::string main = text, field, residual;
    // The residual is cut off first because it follows the field: 10.1*5 leaves 10.1 for the next
    // step. A marker with nothing after it fails, unlike one that is absent.
    if (size_t star = main.find('*'); star != std::string::npos) {
        residual = main.substr(star + 1);
        main.erase(star);
        if (residual.empty()) return false;
    }
    if (size_t dot = main.find('.'); dot != std::string::npos) {
        field = main.substr(dot + 1);
        main.erase(dot);
        if (field.empty()) return false;
    }
    std::vector<FbxLongLong> numbers;
    for (size_t start = 0;;) {
        // Both separators are treated alike; pTimeMode, not a semicolon, decides whether
        // drop-frame counting applies.
        const size_t end = main.find_first_of(":;", start);
        FbxLongLong value;
        if (!ParseNumber(main.substr(start, end == std::string::npos ? std::string::npos : end - start), value)) return false;
        numbers.push_back(value);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    FbxLongLong fieldValue = 0, residualValue = 0;
    if (!field.empty() && !ParseNumber(field, fieldValue)) return false;
    if (!residual.empty() && !ParseNumber(residual, residualValue)) return false;
    if (numbers.size() > 4 || fieldValue > std::numeric_limits<int>::max() || residualValue > std::numeric_limits<int>::max())
        return false;

    FbxTime parsed;
    // A lone number is a total of real frames and may exceed the int range. Several numbers are
    // read as timecode even under eFrameCount.
    if (Resolve(pTimeFormat) == eFrameCount && numbers.size() == 1) {
        const FbxLongLong oneFrame = GetOneFrameValue(pTimeMode);
        parsed = SatAdd(SatAdd(SatMul(numbers[0], oneFrame), SatMul(fieldValue, oneFrame / 2)), residualValue);
    } else {
        FbxLongLong parts[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (numbers[i] > std::numeric_limits<int>::max()) return false;
            // Numbers align to the right, so the last is always frames: 1:15 means 1 second and 15
            // frames.
            parts[4 - numbers.size() + i] = numbers[i];
        }
        parsed.SetTime(static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]),
                       static_cast<int>(parts[3]), static_cast<int>(fieldValue), static_cast<int>(residualValue), pTimeMode);
    }
    mTime = negative ? -parsed.Get() : parsed.Get();
    return true;
}

// ------------------------------------------------------------------- spans

bool FbxTimeSpan::IsInside(FbxTime pTime) const {
    // Both ends belong to the span, in either direction.
    return GetDirection() == FBXKIT_TIME_FORWARD ? mStart <= pTime && pTime <= mStop : mStop <= pTime && pTime <= mStart;
}

FbxTimeSpan FbxTimeSpan::Intersect(const FbxTimeSpan& pTime) const {
    const FbxTime low = std::max(std::min(mStart, mStop), std::min(pTime.mStart, pTime.mStop));
    const FbxTime high = std::min(std::max(mStart, mStop), std::max(pTime.mStart, pTime.mStop));
    // Spans that merely touch have low equal to high and give a zero-length span at that point;
    // only disjoint ones give the default span.
    if (high < low) return FbxTimeSpan();
    // Direction follows this span, not pTime: 10 to 0 intersected with 5 to 20 gives 10 to 5.
    return GetDirection() == FBXKIT_TIME_FORWARD ? FbxTimeSpan(low, high) : FbxTimeSpan(high, low);
}

// Produces one covering span, including any gap: 0 to 10 with 20 to 30 gives 0 to 30. The
// direction comes from pDirection alone, and a zero-length span still contributes its position.
void FbxTimeSpan::UnionAssignment(const FbxTimeSpan& pSpan, int pDirection) {
    const FbxTime low = std::min({mStart, mStop, pSpan.mStart, pSpan.mStop});
    const FbxTime high = std::max({mStart, mStop, pSpan.mStart, pSpan.mStop});
    if (pDirection == FBXKIT_TIME_BACKWARD)
        Set(high, low);
    else
        Set(low, high);
}

// Time modes, frame arithmetic, drop-frame timecode, time texts and spans.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kit/math/FbxTime.h"

namespace {

// Compares times with tick counts worked out by hand, one second being 141120000 ticks. The checks
// go from the length of a frame in each mode, through splitting and rebuilding a time, to writing
// it as text and reading it back, and end with spans between two times. Calls that name no mode or
// protocol use global ones, so the tests that change these share a fixture that restores them.
// Expected values at the edges show where results truncate, round or stop at infinity.
constexpr FbxLongLong kSecond = 141120000;

// Tests that change the global mode or protocol put them back.
class Time : public ::testing::Test {
protected:
    // The first call puts the custom rate back to 30, the second leaves the 30-frame mode as the
    // global one. In the opposite order eCustom would stay global for the next test.
    void TearDown() override {
        FbxTime::SetGlobalTimeMode(FbxTime::eCustom, 30.0);
        FbxTime::SetGlobalTimeMode(FbxTime::eFrames30);
        FbxTime::SetGlobalTimeProtocol(FbxTime::eSMPTE);
    }
    static std::string Text(FbxLongLong pRaw, FbxTime::EElement pStart, FbxTime::EElement pEnd, FbxTime::EMode pMode,
                            FbxTime::EProtocol pProtocol) {
        // Mode and protocol are passed on explicitly, so the text does not depend on the global
        // settings.
        return FbxTime(pRaw).GetTimeString(pStart, pEnd, pMode, pProtocol).ToStd();
    }
};

TEST_F(Time, ModeTable) {
    struct Case {
        FbxTime::EMode mode;
        double rate;
        FbxLongLong oneFrame;
        bool drop;
        char separator;
    };
    // A frame's ticks are 141120000 divided by the rate: for 30000 / 1001 that is 4704 * 1001 =
    // 4708704, still whole. A drop-frame mode has the same frame length as the full-frame mode of
    // its rate; what differs is the labelling and the separator.
    const Case cases[] = {
        {FbxTime::eFrames120, 120, 1176000, false, ':'},
        {FbxTime::eFrames100, 100, 1411200, false, ':'},
        {FbxTime::eFrames60, 60, 2352000, false, ':'},
        {FbxTime::eFrames50, 50, 2822400, false, ':'},
        {FbxTime::eFrames48, 48, 2940000, false, ':'},
        {FbxTime::eFrames30, 30, 4704000, false, ':'},
        {FbxTime::eFrames30Drop, 30, 4704000, true, ';'},
        {FbxTime::eNTSCDropFrame, 30000.0 / 1001, 4708704, true, ';'},
        {FbxTime::eNTSCFullFrame, 30000.0 / 1001, 4708704, false, ':'},
        {FbxTime::ePAL, 25, 5644800, false, ':'},
        {FbxTime::eFrames24, 24, 5880000, false, ':'},
        {FbxTime::eFrames1000, 1000, 141120, false, ':'},
        {FbxTime::eFilmFullFrame, 24000.0 / 1001, 5885880, false, ':'},
        {FbxTime::eFrames96, 96, 1470000, false, ':'},
        {FbxTime::eFrames72, 72, 1960000, false, ':'},
        {FbxTime::eFrames59dot94, 60000.0 / 1001, 2354352, false, ':'},
        {FbxTime::eFrames119dot88, 120000.0 / 1001, 1177176, false, ':'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_DOUBLE_EQ(FbxTime::GetFrameRate(c.mode), c.rate);
        EXPECT_EQ(FbxTime::GetOneFrameValue(c.mode), c.oneFrame);
        EXPECT_EQ(FbxTime::IsDropFrame(c.mode), c.drop);
        EXPECT_EQ(FbxTime().GetFrameSeparator(c.mode), c.separator);
        // Whole frames, both ways.
        for (FbxLongLong frames : {0LL, 1LL, 29LL, 12345LL, -7LL}) {
            const FbxTime t = FbxTime::FromFrame(frames, c.mode);
            EXPECT_EQ(t.Get(), frames * c.oneFrame);
            EXPECT_EQ(t.GetFrameCount(c.mode), frames);
            EXPECT_DOUBLE_EQ(t.GetFrameCountPrecise(c.mode), static_cast<double>(frames));
        }
        // A second holds the rate's frames, one frame's ticks short of rounding up.
        EXPECT_EQ(FbxTime(kSecond).GetFrameCount(c.mode), static_cast<FbxLongLong>(std::floor(c.rate + 1e-9)));
    }
}

TEST_F(Time, FramesInAnHour) {
    const FbxTime hour(3600 * kSecond);
    // Partial frames are cut off: 3600 * 141120000 / 4708704 is about 107892.1, which gives
    // 107892.
    const std::vector<std::pair<FbxTime::EMode, FbxLongLong>> cases = {
        {FbxTime::eFrames30, 108000}, {FbxTime::eNTSCFullFrame, 107892}, {FbxTime::eNTSCDropFrame, 107892},
        {FbxTime::ePAL, 90000},      {FbxTime::eFilmFullFrame, 86313},  {FbxTime::eFrames1000, 3600000},
        {FbxTime::eFrames119dot88, 431568},
    };
    for (auto [mode, frames] : cases) EXPECT_EQ(hour.GetFrameCount(mode), frames) << mode;
}

// Drop-frame timecode skips labels ;00 and ;01 of every minute but each tenth.
TEST_F(Time, DropFrameLabels) {
    // Frame 1800 would be 00:01:00;00, but two labels are skipped there, so it reads ;02. Ten
    // minutes take 18000 - 9 * 2 = 17982 frames, because the tenth minute skips nothing, and an
    // hour takes 108000 - 54 * 2 = 107892. A negative frame gets the label of its positive twin
    // with a minus sign.
    const std::vector<std::pair<FbxLongLong, const char*>> cases = {
        {0, "00:00:00;00"},     {29, "00:00:00;29"},    {1799, "00:00:59;29"},   {1800, "00:01:00;02"},
        {3597, "00:01:59;29"},  {3598, "00:02:00;02"},  {17981, "00:09:59;29"},  {17982, "00:10:00;00"},
        {17983, "00:10:00;01"}, {19782, "00:11:00;02"}, {107892, "01:00:00;00"}, {-1800, "-00:01:00;02"},
    };
    // The labels depend on the frame number and not on the rate, so one table serves both modes.
    for (auto mode : {FbxTime::eNTSCDropFrame, FbxTime::eFrames30Drop}) {
        for (auto [frame, label] : cases) {
            SCOPED_TRACE(std::to_string(mode) + " frame " + std::to_string(frame));
            const FbxTime t = FbxTime::FromFrame(frame, mode);
            EXPECT_EQ(t.GetTimeString(FbxTime::eHours, FbxTime::eFrames, mode, FbxTime::eSMPTE).ToStd(), label);
            FbxTime parsed;
            // Reading must undo the skipping, and a failed parse ends the test here because the
            // comparison after it would mean nothing.
            ASSERT_TRUE(parsed.SetTimeString(label, mode, FbxTime::eSMPTE));
            EXPECT_EQ(parsed.Get(), t.Get());
            int h, m, s, f, field, residual;
            ASSERT_TRUE(t.GetTime(h, m, s, f, field, residual, mode));
            FbxTime rebuilt;
            // SetTime has to take the parts as drop-frame labels, just as GetTime hands them out,
            // or the rebuilt time would be off by the skipped frames.
            rebuilt.SetTime(h, m, s, f, field, residual, mode);
            EXPECT_EQ(rebuilt.Get(), t.Get());
        }
    }
}

TEST_F(Time, SplitIntoParts) {
    struct Case {
        FbxTime::EMode mode;
        int parts[6];  // hours, minutes, seconds, frames, field, residual
    };
    // A field is half a frame and the residual is the ticks left after it. For ePAL half a frame
    // is 2822400 ticks, so 2822399 is the largest residual possible, as 70559 is for eFrames1000.
    // Hours are not wrapped at 24. The drop-frame case uses frame 2 because minute 1 has no frames
    // 0 and 1.
    const Case cases[] = {
        {FbxTime::eFrames30, {1, 2, 3, 15, 1, 7}},
        {FbxTime::eNTSCFullFrame, {0, 59, 59, 29, 0, 123}},
        {FbxTime::ePAL, {25, 0, 0, 24, 1, 2822399}},
        {FbxTime::eFrames1000, {0, 0, 0, 999, 1, 70559}},
        {FbxTime::eNTSCDropFrame, {0, 1, 0, 2, 1, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FbxTime t;
        t.SetTime(c.parts[0], c.parts[1], c.parts[2], c.parts[3], c.parts[4], c.parts[5], c.mode);
        int parts[6];
        EXPECT_TRUE(t.GetTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], c.mode));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(parts[i], c.parts[i]) << "part " << i;
        EXPECT_EQ(t.GetResidual(c.mode), c.parts[5]);
        // A negative time splits into the same parts, negated.
        FbxTime(-t.Get()).GetTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], c.mode);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(parts[i], -c.parts[i]) << "part " << i;
    }
    FbxTime t;
    t.SetTime(1, 2, 3, 15, 1, FbxTime::eFrames30);  // the residual defaults to 0
    // 1:02:03 is 3723 seconds; 15 frames add 15 * 4704000 ticks and field 1 adds half a frame,
    // 2352000.
    EXPECT_EQ(t.Get(), 3723 * kSecond + 15 * 4704000 + 2352000);
    // Three frames are six fields and the half frame is a seventh; the 5 ticks left over are
    // dropped.
    EXPECT_EQ(FbxTime(3 * 4704000 + 2352000 + 5).GetFieldCount(FbxTime::eFrames30), 7);
}

TEST_F(Time, WholeUnitCounts) {
    // The counts are totals and not clock parts: 3723.5 seconds contain 62 whole minutes, where a
    // clock would show 2.
    const FbxTime t(3723 * kSecond + kSecond / 2);
    EXPECT_EQ(t.GetHourCount(), 1);
    EXPECT_EQ(t.GetMinuteCount(), 62);
    EXPECT_EQ(t.GetSecondCount(), 3723);
    EXPECT_DOUBLE_EQ(t.GetSecondDouble(), 3723.5);
    // Negative counts are cut towards zero, so -3723.5 seconds gives -3723 and not -3724.
    const FbxTime negative(-t.Get());
    EXPECT_EQ(negative.GetHourCount(), -1);
    EXPECT_EQ(negative.GetMinuteCount(), -62);
    EXPECT_EQ(negative.GetSecondCount(), -3723);
    // The count is an int, so a value too large for it stops at the int maximum.
    EXPECT_EQ(FBXKIT_TIME_INFINITE.GetSecondCount(), std::numeric_limits<int>::max());
}

TEST_F(Time, ConversionsRoundAndSaturate) {
    EXPECT_EQ(FbxTime::FromMilliSeconds(1).Get(), 141120);
    // One tick short of a millisecond below zero counts as 0, since the cut goes towards zero.
    EXPECT_EQ(FbxTime(-141119).GetMilliSeconds(), 0);
    EXPECT_EQ(FbxTime(-141120).GetMilliSeconds(), -1);
    // 65358361939163 is the largest millisecond count whose ticks fit in 64 bits; one more must
    // give infinity rather than wrap round.
    EXPECT_EQ(FbxTime::FromMilliSeconds(65358361939163LL).Get(), 65358361939163LL * 141120);
    EXPECT_EQ(FbxTime::FromMilliSeconds(65358361939164LL).Get(), FBXKIT_TC_INFINITY);
    EXPECT_EQ(FbxTime::FromMilliSeconds(-65358361939164LL).Get(), FBXKIT_TC_MINFINITY);
    EXPECT_EQ(FbxTime::FromSecondDouble(1.0 / 30).Get(), 4704000);  // nearest tick, not truncated
    EXPECT_EQ(FbxTime::FromSecondDouble(-2.5).Get(), -5 * kSecond / 2);
    // A value that is not a number has no tick count, so it becomes 0.
    EXPECT_EQ(FbxTime::FromSecondDouble(std::nan("")).Get(), 0);
    EXPECT_EQ(FbxTime::FromSecondDouble(1e300).Get(), FBXKIT_TC_INFINITY);
    EXPECT_EQ(FbxTime::FromFramePrecise(1.5, FbxTime::eFrames30).Get(), 7056000);
    // 0.1 * 4708704 = 470870.4, which goes to the nearest tick, 470870.
    EXPECT_EQ(FbxTime::FromFramePrecise(0.1, FbxTime::eNTSCFullFrame).Get(), 470870);
    EXPECT_DOUBLE_EQ(FbxTime(7056000).GetFrameCountPrecise(FbxTime::eFrames30), 1.5);
    // The frame count itself fits in 64 bits, but multiplying it by 5880000 ticks per frame does
    // not.
    EXPECT_EQ(FbxTime::FromFrame(std::numeric_limits<FbxLongLong>::max() / 1000, FbxTime::eFrames24).Get(), FBXKIT_TC_INFINITY);
}

TEST_F(Time, ArithmeticStopsAtInfinity) {
    EXPECT_EQ((FbxTime(5) + FbxTime(7)).Get(), 12);
    EXPECT_EQ((FbxTime(5) - FbxTime(7)).Get(), -2);
    EXPECT_EQ((FbxTime(5) * 3).Get(), 15);
    // Dividing times is whole-number division: 15 / 4 gives 3.
    EXPECT_EQ((FbxTime(15) / FbxTime(4)).Get(), 3);
    EXPECT_EQ(FBXKIT_TIME_INFINITE + FbxTime(1), FBXKIT_TIME_INFINITE);
    EXPECT_EQ(FBXKIT_TIME_INFINITE - FBXKIT_TIME_MINUS_INFINITE, FBXKIT_TIME_INFINITE);
    EXPECT_EQ(FBXKIT_TIME_MINUS_INFINITE - FbxTime(1), FBXKIT_TIME_MINUS_INFINITE);
    // Scaling infinity by a negative number changes its sign but keeps it at the limit.
    EXPECT_EQ(FBXKIT_TIME_INFINITE * -2, FBXKIT_TIME_MINUS_INFINITE);
    // The lowest 64-bit value has no positive counterpart, so negating it or dividing it by -1
    // would overflow with plain integers. Both must give infinity instead.
    const FbxTime lowest(std::numeric_limits<FbxLongLong>::min());
    EXPECT_EQ(-lowest, FBXKIT_TIME_INFINITE);
    EXPECT_EQ((lowest / FbxTime(-1)), FBXKIT_TIME_INFINITE);
    // Division by a zero time gives 0 instead of the undefined result of an integer division.
    EXPECT_EQ((FbxTime(5) / FbxTime(0)).Get(), 0);
    FbxTime sum(1);
    sum += FbxTime(2);
    sum -= FbxTime(5);
    EXPECT_EQ(sum.Get(), -2);
    // The distance between the two infinities does not fit in 64 bits either and stops at
    // infinity.
    EXPECT_EQ(FbxTimeSpan(FBXKIT_TIME_MINUS_INFINITE, FBXKIT_TIME_INFINITE).GetDuration(), FBXKIT_TIME_INFINITE);
}

TEST_F(Time, FramedTime) {
    // GetFramedTime takes no mode, so the frame length comes from the global one.
    FbxTime::SetGlobalTimeMode(FbxTime::eFrames30);
    const FbxLongLong frame = 4704000;
    struct Case {
        FbxLongLong raw, rounded, truncated;
    };
    // Exactly half a frame rounds away from zero: 2.5 frames become 3 and -2.5 become -3, while
    // one tick less than 2.5 goes down to 2. Without rounding, the fraction is cut towards zero.
    const Case cases[] = {
        {2 * frame + frame / 2, 3 * frame, 2 * frame},
        {2 * frame + frame / 2 - 1, 2 * frame, 2 * frame},
        {-(2 * frame + frame / 2), -3 * frame, -2 * frame},
        {5 * frame, 5 * frame, 5 * frame},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FbxTime(c.raw).GetFramedTime().Get(), c.rounded) << c.raw;
        EXPECT_EQ(FbxTime(c.raw).GetFramedTime(false).Get(), c.truncated) << c.raw;
    }
}

TEST_F(Time, GlobalModeStandsForTheDefault) {
    // These values hold at the start because the fixture restores them after each of its tests.
    EXPECT_EQ(FbxTime::GetGlobalTimeMode(), FbxTime::eFrames30);
    EXPECT_EQ(FbxTime::GetGlobalTimeProtocol(), FbxTime::eSMPTE);
    FbxTime::SetGlobalTimeMode(FbxTime::ePAL);
    EXPECT_EQ(FbxTime::GetOneFrameValue(), 5644800);
    EXPECT_EQ(FbxTime::GetFrameRate(FbxTime::eDefaultMode), 25.0);
    EXPECT_EQ(FbxTime::FromFrame(2).Get(), 2 * 5644800);
    EXPECT_EQ(FbxTime::GetOneFrameValue(static_cast<FbxTime::EMode>(99)), 5644800);  // out of range: the global mode
    EXPECT_EQ(FbxTime::GetOneFrameValue(static_cast<FbxTime::EMode>(-3)), 5644800);

    FbxTime::SetGlobalTimeMode(FbxTime::eCustom, 12.5);
    EXPECT_EQ(FbxTime::GetGlobalTimeMode(), FbxTime::eCustom);
    EXPECT_EQ(FbxTime::GetFrameRate(FbxTime::eCustom), 12.5);
    // 141120000 / 12.5 = 11289600 ticks.
    EXPECT_EQ(FbxTime::GetOneFrameValue(FbxTime::eCustom), 11289600);
    for (double unusable : {0.0, -5.0, 1e-9, 1e300, std::nan("")}) {
        FbxTime::SetGlobalTimeMode(FbxTime::eCustom, unusable);  // keeps the custom rate
        EXPECT_EQ(FbxTime::GetFrameRate(FbxTime::eDefaultMode), 12.5);
    }
    // The default mode stands for the global one and cannot itself be made global, and 40 is no
    // mode at all. Both calls leave eCustom in place.
    FbxTime::SetGlobalTimeMode(FbxTime::eDefaultMode);  // no mode to set
    FbxTime::SetGlobalTimeMode(static_cast<FbxTime::EMode>(40));
    EXPECT_EQ(FbxTime::GetGlobalTimeMode(), FbxTime::eCustom);

    FbxTime::SetGlobalTimeProtocol(FbxTime::eFrameCount);
    // The protocol is left out here, so the global one decides, and three frames are written as a
    // plain count although the hours are asked for.
    EXPECT_EQ(FbxTime(4704000 * 3).GetTimeString(FbxTime::eHours, FbxTime::eFrames, FbxTime::eFrames30).ToStd(), "3");
    FbxTime::SetGlobalTimeProtocol(FbxTime::eDefaultProtocol);
    EXPECT_EQ(FbxTime::GetGlobalTimeProtocol(), FbxTime::eFrameCount);
}

TEST_F(Time, FrameRateToMode) {
    // The precision decides whether a rounded rate matches: 29.97 is about 0.00003 away from 30000
    // / 1001, too far for 1e-8 but within 0.001. A rate with no match, such as 31, gives
    // eDefaultMode.
    const std::vector<std::tuple<double, double, FbxTime::EMode>> cases = {
        {24, 1e-8, FbxTime::eFrames24},
        {30, 1e-8, FbxTime::eFrames30},  // not the drop-frame mode of the same rate
        {30000.0 / 1001, 1e-8, FbxTime::eNTSCFullFrame},
        {29.97, 1e-8, FbxTime::eDefaultMode},
        {29.97, 0.001, FbxTime::eNTSCFullFrame},
        {23.976, 0.001, FbxTime::eFilmFullFrame},
        {119.88, 0.001, FbxTime::eFrames119dot88},
        {1000, 1e-8, FbxTime::eFrames1000},
        {31, 1e-8, FbxTime::eDefaultMode},
    };
    for (auto [rate, precision, mode] : cases) EXPECT_EQ(FbxTime::ConvertFrameRateToTimeMode(rate, precision), mode) << rate;
}

TEST_F(Time, TextForms) {
    using T = FbxTime;
    const FbxLongLong sample = 3723 * kSecond + 15 * 4704000;  // 01:02:03 and 15 frames at 30 fps
    struct Case {
        FbxLongLong raw;
        T::EElement start, end;
        T::EMode mode;
        T::EProtocol protocol;
        const char* text;
    };
    // Separators stand between printed parts only, so a text that starts at the field has no
    // leading dot. A start after the end gives an empty text. The frame part widens with the rate:
    // half a second at 120 frames per second is 060. In the frame-count form the whole time
    // becomes one number, with field and residual after it.
    const Case cases[] = {
        {sample, T::eHours, T::eFrames, T::eFrames30, T::eSMPTE, "01:02:03:15"},
        {sample + 2352000 + 7, T::eHours, T::eResidual, T::eFrames30, T::eSMPTE, "01:02:03:15.1*7"},
        {sample, T::eMinutes, T::eSeconds, T::eFrames30, T::eSMPTE, "02:03"},
        {sample, T::eSeconds, T::eSeconds, T::eFrames30, T::eSMPTE, "03"},
        {sample + 2352000 + 7, T::eField, T::eResidual, T::eFrames30, T::eSMPTE, "1*7"},
        {sample, T::eFrames, T::eHours, T::eFrames30, T::eSMPTE, ""},
        {-(kSecond + kSecond / 2), T::eHours, T::eFrames, T::eFrames30, T::eSMPTE, "-00:00:01:15"},
        {kSecond + kSecond / 2, T::eHours, T::eFrames, T::eFrames1000, T::eSMPTE, "00:00:01:500"},
        {kSecond + kSecond / 2, T::eHours, T::eFrames, T::eFrames120, T::eSMPTE, "00:00:01:060"},
        {25 * 3600 * kSecond, T::eHours, T::eFrames, T::ePAL, T::eSMPTE, "25:00:00:00"},
        {1800LL * 4708704, T::eHours, T::eFrames, T::eNTSCDropFrame, T::eSMPTE, "00:01:00;02"},
        {45 * 5880000, T::eHours, T::eFrames, T::eFrames24, T::eFrameCount, "45"},
        {45 * 5880000 + 2940000 + 3, T::eHours, T::eResidual, T::eFrames24, T::eFrameCount, "45.1*3"},
        {-45 * 5880000, T::eHours, T::eFrames, T::eFrames24, T::eFrameCount, "-45"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.raw, c.start, c.end, c.mode, c.protocol), c.text) << c.text;
}

TEST_F(Time, ParseTexts) {
    using T = FbxTime;
    struct Case {
        const char* text;
        T::EMode mode;
        T::EProtocol protocol;
        FbxLongLong raw;
    };
    // Missing parts are the leading ones: "03:15" is 3 seconds and 15 frames, and "15" is frames
    // alone. A leading minus negates the whole time, field and residual included. Parts need no
    // leading zeros, and surrounding blanks are ignored.
    const Case cases[] = {
        {"01:02:03:15", T::eFrames30, T::eSMPTE, 3723 * kSecond + 15 * 4704000},
        {"1:2:3:15", T::eFrames30, T::eSMPTE, 3723 * kSecond + 15 * 4704000},
        {"03:15", T::eFrames30, T::eSMPTE, 3 * kSecond + 15 * 4704000},
        {"15", T::eFrames30, T::eSMPTE, 15 * 4704000},
        {" 12 ", T::eFrames30, T::eSMPTE, 12 * 4704000},
        {"-00:00:01:15", T::eFrames30, T::eSMPTE, -(kSecond + kSecond / 2)},
        {"01:02:03:15.1*7", T::eFrames30, T::eSMPTE, 3723 * kSecond + 15 * 4704000 + 2352000 + 7},
        {"00:01:00;02", T::eNTSCDropFrame, T::eSMPTE, 1800LL * 4708704},
        {"45", T::eFrames24, T::eFrameCount, 45 * 5880000},
        {"45.1*3", T::eFrames24, T::eFrameCount, 45 * 5880000 + 2940000 + 3},
        {"-45", T::eFrames24, T::eFrameCount, -45 * 5880000},
        {"01:00:00:00", T::eFrames24, T::eFrameCount, 3600 * kSecond},  // a timecode read as one
    };
    for (const auto& c : cases) {
        // The time starts at 99 so that a call which reports success without storing anything is
        // noticed.
        FbxTime t(99);
        EXPECT_TRUE(t.SetTimeString(c.text, c.mode, c.protocol)) << c.text;
        EXPECT_EQ(t.Get(), c.raw) << c.text;
    }
    // Each text breaks one rule, such as too many parts, an empty part, a mark with no number
    // after it, trailing letters or a number beyond 64 bits. A refused text must leave the time at
    // 99, so nothing may be stored before the whole text is accepted.
    for (const char* bad : {"", "abc", "1:2:3:4:5", "1.", "1*", "1..2", "1::2", "-", "12a", "1.2.3", "99999999999999999999"}) {
        FbxTime t(99);
        EXPECT_FALSE(t.SetTimeString(bad, T::eFrames30, T::eSMPTE)) << bad;
        EXPECT_EQ(t.Get(), 99) << bad;
    }
    FbxTime t(99);
    EXPECT_FALSE(t.SetTimeString(nullptr));
    EXPECT_EQ(t.Get(), 99);
}

TEST_F(Time, TextRoundTripInEveryMode) {
    // The loop below takes in eCustom, which needs a usable rate first. At 7.5 a frame is 18816000
    // ticks.
    FbxTime::SetGlobalTimeMode(FbxTime::eCustom, 7.5);
    // Values such as 1, -5 and 3600 seconds plus 17 ticks do not fall on frame boundaries, so they
    // come back only if the residual is written and read.
    const FbxLongLong raws[] = {0, 1, -5, 123456789, 3600 * kSecond + 17, -987654321, 5 * 3600 * kSecond + 12345, 86 * kSecond};
    for (int mode = FbxTime::eFrames120; mode < FbxTime::eModesCount; ++mode)
        for (auto protocol : {FbxTime::eSMPTE, FbxTime::eFrameCount})
            for (FbxLongLong raw : raws) {
                const auto m = static_cast<FbxTime::EMode>(mode);
                // Printing down to the residual keeps each tick; stopping at the frames would lose
                // the remainder.
                const FbxString text = FbxTime(raw).GetTimeString(FbxTime::eHours, FbxTime::eResidual, m, protocol);
                FbxTime back;
                EXPECT_TRUE(back.SetTimeString(text, m, protocol)) << text.Buffer();
                EXPECT_EQ(back.Get(), raw) << "mode " << mode << " text " << text.Buffer();
            }
}

TEST(TimeSpan, DirectionAndDurations) {
    struct Case {
        FbxLongLong start, stop;
        int direction;
        FbxLongLong signedDuration, duration;
    };
    // A span whose ends are equal counts as forward, so its direction is 1 and not 0.
    const Case cases[] = {{10, 5, -1, -5, 5}, {5, 10, 1, 5, 5}, {7, 7, 1, 0, 0}, {-3, 4, 1, 7, 7}};
    for (const auto& c : cases) {
        const FbxTimeSpan span(c.start, c.stop);
        EXPECT_EQ(span.GetDirection(), c.direction);
        EXPECT_EQ(span.GetSignedDuration().Get(), c.signedDuration);
        EXPECT_EQ(span.GetDuration().Get(), c.duration);
    }
    EXPECT_EQ(FbxTimeSpan(), FbxTimeSpan(0, 0));
    EXPECT_NE(FbxTimeSpan(1, 2), FbxTimeSpan(1, 3));
}

TEST(TimeSpan, InsideIntersectAndUnion) {
    const FbxTimeSpan forward(10, 20), backward(20, 10);
    // Both ends belong to the span, whichever way it runs.
    for (const auto& span : {forward, backward}) {
        EXPECT_TRUE(span.IsInside(10));
        EXPECT_TRUE(span.IsInside(15));
        EXPECT_TRUE(span.IsInside(20));
        EXPECT_FALSE(span.IsInside(9));
        EXPECT_FALSE(span.IsInside(21));
    }
    // The result runs in the direction of the span the call is made on; the direction of the
    // argument does not matter.
    EXPECT_EQ(forward.Intersect(FbxTimeSpan(15, 30)), FbxTimeSpan(15, 20));
    EXPECT_EQ(forward.Intersect(FbxTimeSpan(30, 15)), FbxTimeSpan(15, 20));
    EXPECT_EQ(backward.Intersect(FbxTimeSpan(15, 30)), FbxTimeSpan(20, 15));
    // Spans that touch share a single moment, which gives a span of zero length at 20. Spans that
    // do not meet give the default span from 0 to 0.
    EXPECT_EQ(forward.Intersect(FbxTimeSpan(20, 25)), FbxTimeSpan(20, 20));
    EXPECT_EQ(forward.Intersect(FbxTimeSpan(21, 25)), FbxTimeSpan());

    FbxTimeSpan widened = forward;
    // The union covers the gap between 20 and 25 as well, since a span has just one start and one
    // stop.
    widened.UnionAssignment(FbxTimeSpan(25, 30));
    EXPECT_EQ(widened, FbxTimeSpan(10, 30));
    // The direction argument decides how the union runs: the outer ends are -5 and 30, and
    // backward puts 30 first.
    widened.UnionAssignment(FbxTimeSpan(-5, 0), FBXKIT_TIME_BACKWARD);
    EXPECT_EQ(widened, FbxTimeSpan(30, -5));
    // Without a direction the union comes out forward, even though the span was backward before
    // the call. 12 to 13 already lies inside, so the ends stay the same.
    widened.UnionAssignment(FbxTimeSpan(12, 13));
    EXPECT_EQ(widened, FbxTimeSpan(-5, 30));
}

}  // namespace

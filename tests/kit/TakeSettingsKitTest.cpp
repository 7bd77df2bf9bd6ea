// The frame-rate names, the light settings' limits, time markers and the
// time shift of keys.
#include <gtest/gtest.h>

#include <string>

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveFilters.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"

namespace {

// Checks the mapping of rate texts to time modes, the clamping of fog and shadow settings, the
// index of the current time marker, and the shifting of curve keys. The name checks call static
// functions and the light checks use a plain local object, while the marker and key checks create
// a manager and a scene first and destroy the manager last. Within the light, marker and key
// checks each step starts from the state the previous one left, so their order matters.
TEST(FrameRateNames, EveryModeComesBackFromBothNames) {
    // By hand: the rates files name, with the modes they stand for.
    const std::pair<const char*, FbxTime::EMode> stated[] = {
        {"24", FbxTime::eFrames24},          {"30", FbxTime::eFrames30},         {"29.97 drop", FbxTime::eNTSCDropFrame},
        {"25", FbxTime::ePAL},               {"120", FbxTime::eFrames120},       {"NTSC Drop", FbxTime::eNTSCDropFrame},
        {"30 fps", FbxTime::eFrames30},      {"23.976", FbxTime::eFilmFullFrame}, {"59.94", FbxTime::eFrames59dot94},
    };
    for (const auto& [text, mode] : stated) EXPECT_EQ(FbxTime::TimeModeFromFrameRateText(text), mode) << text;
    for (int mode = FbxTime::eFrames120; mode < FbxTime::eModesCount; ++mode) {
        if (mode == FbxTime::eCustom) continue;
        const auto m = static_cast<FbxTime::EMode>(mode);
        EXPECT_EQ(FbxTime::TimeModeFromFrameRateText(FbxTime::TimeModeFrameRateName(m)), m) << mode;
        EXPECT_EQ(FbxTime::TimeModeFromFrameRateText(FbxTime::TimeModeLongName(m)), m) << mode;
        const int legacy = FbxTime::ToLegacyTimeMode(m);
        // A mode that survives the trip through the older numbering needs no further check.
        if (FbxTime::ConvertLegacyTimeMode(legacy) == m) continue;
        // Modes the older numbering lacks go out as 30 frames per second.
        EXPECT_EQ(legacy, FbxTime::ToLegacyTimeMode(FbxTime::eFrames30)) << mode;
    }
    // A number outside the older numbering falls back to 30 frames per second.
    EXPECT_EQ(FbxTime::ConvertLegacyTimeMode(12345), FbxTime::eFrames30);
}

TEST(FrameRateNames, CustomRatesTakeOnlyWholeTickFrames) {
    struct Case {
        const char* mText;
        double mRate;  // what the custom rate becomes; 7 stands for "unchanged"
    };
    // At 12.5 a frame is 141120000 / 12.5 = 11289600 ticks, a whole number, while 7.3 leaves a
    // fraction. "1000" names a fixed mode, so the rate stays untouched. "0.5" is refused although
    // its frame would be whole, and "15 " because of the trailing space.
    const Case cases[] = {{"12.5", 12.5}, {"1000", 7}, {"7.3", 7}, {"0.5", 7}, {"abc", 7}, {"15 ", 7}, {"2", 2}};
    for (const Case& c : cases) {
        double rate = 7;
        // Refused texts return eCustom too, so the mode alone does not tell whether a rate was
        // taken; the check of the rate does.
        EXPECT_EQ(FbxTime::TimeModeFromFrameRateText(c.mText, &rate), c.mText == std::string("1000") ? FbxTime::eFrames1000
                                                                                                    : FbxTime::eCustom)
            << c.mText;
        EXPECT_EQ(rate, c.mRate) << c.mText;
    }
}

TEST(SceneLightSettings, FogNeverEndsBeforeItStarts) {
    FbxSceneLightSettings light;
    // Raising the start above the end, 0 by default, pulls the end up with it.
    light.AssignFogStart(500.0);
    EXPECT_EQ(light.FogEnd(), 500.0);
    // An end of 100 lies before the start at 500 and is held there.
    light.AssignFogEnd(100.0);
    EXPECT_EQ(light.FogEnd(), 500.0);
    light.AssignFogEnd(900.0);
    EXPECT_EQ(light.FogEnd(), 900.0);
    light.AssignFogStart(-3.0);
    EXPECT_EQ(light.FogStart(), 0.0);
    light.AssignFogDensity(-1.0);
    EXPECT_EQ(light.FogDensity(), 0.0);
    light.AssignShadowIntensity(250.0);
    EXPECT_EQ(light.ShadowIntensity(), 100.0);
    light.AddShadowPlane({});
    light.RestoreDefaults();
    EXPECT_EQ(light.ShadowPlaneCount(), 0);
    EXPECT_EQ(light.FogEnd(), 0.0);
}

TEST(GlobalSettingsMarkers, TheCurrentMarkerMustNameOne) {
    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "");
    FbxGlobalSettings& settings = scene->GetGlobalSettings();
    EXPECT_FALSE(settings.SetCurrentTimeMarker(0));
    settings.AddTimeMarker({"A", FbxTime(1), false});
    settings.AddTimeMarker({"B", FbxTime(2), true});
    EXPECT_TRUE(settings.SetCurrentTimeMarker(1));
    // With two markers the valid indexes are 0 and 1. A refused index leaves the current marker as
    // it was.
    EXPECT_FALSE(settings.SetCurrentTimeMarker(2));
    EXPECT_FALSE(settings.SetCurrentTimeMarker(-2));
    EXPECT_EQ(settings.GetCurrentTimeMarker(), 1);
    settings.RemoveAllTimeMarkers();
    EXPECT_EQ(settings.GetCurrentTimeMarker(), -1);
    EXPECT_EQ(settings.TimeMarkerAt(0), nullptr);
    manager->Destroy();
}

TEST(TimeShiftAndScale, KeysInTheRangeMoveOnce) {
    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "");
    FbxAnimCurveNode* node = FbxAnimCurveNode::Create(manager, "n");
    node->AddChannel<double>("X", 0.0);
    node->AddChannel<double>("Y", 0.0);
    FbxAnimCurve* shared = FbxAnimCurve::Create(scene, "shared");
    for (FbxLongLong t : {10, 20, 30}) shared->KeyAdd(FbxTime(t));
    node->ConnectToChannel(shared, 0);
    node->ConnectToChannel(shared, 1);
    FbxTimeShiftAndScaleFilter filter;
    filter.SetShift(FbxTime(5));
    // Two channels and a node listed twice give four ways to reach the same curve. Shifted once,
    // the first key goes from 10 to 15; a second shift would make it 20.
    FbxAnimCurveNode* nodes[] = {node, node};
    EXPECT_TRUE(filter.ApplyToAll(nodes, 2));
    ASSERT_EQ(shared->KeyGetCount(), 3);
    EXPECT_EQ(shared->KeyGetTime(0), FbxTime(15)) << "a curve on two channels of two listed nodes moves once";
    EXPECT_EQ(shared->KeyGetTime(2), FbxTime(35));
    filter.Reset();
    // The keys now stand at 15, 25 and 35, so the first lies before the range and stays.
    filter.SetStartTime(FbxTime(20));
    filter.SetStopTime(FbxTime(40));
    filter.SetScale(2.0);
    filter.Apply(*shared);
    EXPECT_EQ(shared->KeyGetTime(0), FbxTime(15));
    EXPECT_EQ(shared->KeyGetTime(1), FbxTime(30)) << "20 + (25 - 20) * 2";
    // 20 + (35 - 20) * 2 = 50: the stop time selects keys by their old time and does not cap the
    // new one.
    EXPECT_EQ(shared->KeyGetTime(2), FbxTime(50));
    manager->Destroy();
}

}  // namespace

// FBX 5 takes and scene settings: small fixtures of both layouts and round
// trips through our FBX 5 writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Fbx5Fixture.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"

namespace {

namespace fs = std::filesystem;

// Settings blocks as a file of each layout keeps them: at the top level
// (older layout) or in "Version5" (5.8 layout, announced by "Definitions").
std::string SettingsFile(bool pLayout58, const std::string& pBlocks) {
    std::string text = fixture5::AsciiHeader(pLayout58 ? 5800 : 5000);
    if (!pLayout58) return text + pBlocks;
    return text + "Definitions:  {\n\tVersion: 100\n\tCount: 0\n}\nObjects:  {\n}\nVersion5:  {\n" + pBlocks + "}\n";
}

const char* const kLightBlocks =
    "AmbientRenderSettings:  {\n\tVersion: 101\n\tAmbientLightColor: 0.25,0.5,0.75,1\n}\n"
    "FogOptions:  {\n\tFlogEnable: 1\n\tFogMode: 2\n\tFogDensity: 0.5\n\tFogStart: 3\n\tFogEnd: 40\n"
    "\tFogColor: 0.1,0.2,0.3,0.5\n}\n"
    "ShadowPlanes:  {\n\tVersion: 108\n\tCount: 2\n\tPlane: 1,2,3,0,1,0,1\n\tPlane: 4,5,6,0,0,1,0\n"
    "\tUseShadow: 1\n\tShadowIntensity: 0.75\n}\n";

const char* const kRendererAndTimeline =
    "RendererSetting:  {\n\tDefaultCamera: \"Model::Producer Top\"\n\tDefaultViewingMode: 1\n}\n"
    "Settings:  {\n\tFrameRate: \"24\"\n\tTimeFormat: 2\n\tSnapOnFrames: 1\n\tReferenceTimeIndex: 1\n"
    "\tTimeMarker: \"Marker::Start\" {\n\t\tTime: 0\n\t\tLoop: 0\n\t}\n"
    "\tTimeMarker: \"Marker::End\" {\n\t\tTime: 46186158000\n\t\tLoop: 1\n\t}\n}\n";

struct Read {
    readertest::KitSession mSession;
    FbxScene* mScene = FbxScene::Create(mSession.Manager(), "");
    readertest::KitSession::Result mResult;
    Read(const std::string& pName, const std::string& pText) {
        mResult = fixture5::ReadAscii(mSession, pName, pText, mScene);
    }
};

TEST(Fbx5Settings, BothPlacementsGiveLightTimelineAndDefaultCamera) {
    for (const bool layout58 : {false, true}) {
        SCOPED_TRACE(layout58 ? "5.8 layout" : "older layout");
        Read read(layout58 ? "settings58.fbx" : "settings50.fbx",
                  SettingsFile(layout58, std::string(kLightBlocks) + kRendererAndTimeline));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const FbxScene& scene = *read.mScene;
        const FbxSceneLightSettings& light = scene.GetSceneLightSettings();
        EXPECT_DOUBLE_EQ(light.AmbientLightColor().mGreen, 0.5);
        EXPECT_DOUBLE_EQ(scene.GetGlobalSettings().GetAmbientColor().mBlue, 0.75);
        EXPECT_TRUE(light.FogEnable());
        EXPECT_EQ(light.FogMode(), 2);
        EXPECT_DOUBLE_EQ(light.FogDensity(), 0.5);
        EXPECT_DOUBLE_EQ(light.FogStart(), 3.0);
        EXPECT_DOUBLE_EQ(light.FogEnd(), 40.0);
        EXPECT_DOUBLE_EQ(light.FogColor().mRed, 0.1);
        // The file's fourth fog value is not the colour's alpha.
        EXPECT_DOUBLE_EQ(light.FogColor().mAlpha, 1.0);
        ASSERT_EQ(light.ShadowPlaneCount(), 2);
        EXPECT_DOUBLE_EQ(light.ShadowPlaneAt(1)->mOrigin[2], 6.0);
        EXPECT_DOUBLE_EQ(light.ShadowPlaneAt(0)->mNormal[1], 1.0);
        EXPECT_TRUE(light.ShadowPlaneAt(0)->mEnable);
        EXPECT_FALSE(light.ShadowPlaneAt(1)->mEnable);
        EXPECT_TRUE(light.UseShadow());
        EXPECT_DOUBLE_EQ(light.ShadowIntensity(), 0.75);

        const FbxGlobalSettings& settings = scene.GetGlobalSettings();
        EXPECT_EQ(settings.GetTimeMode(), FbxTime::eFrames24);
        EXPECT_EQ(settings.GetTimeProtocol(), 2);
        EXPECT_EQ(settings.GetSnapOnFrameMode(), 1);
        ASSERT_EQ(settings.GetTimeMarkerCount(), 2);
        EXPECT_STREQ(settings.TimeMarkerAt(1)->mName.Buffer(), "End");
        EXPECT_EQ(settings.TimeMarkerAt(1)->mTime, FbxTime::FromSecondDouble(1.0));  // the file counts 46186158000 a second
        EXPECT_TRUE(settings.TimeMarkerAt(1)->mLoop);
        EXPECT_EQ(settings.GetCurrentTimeMarker(), 1);
        const FbxProducerCameraSettings& producers = scene.GetProducerCameraSettings();
        EXPECT_STREQ(producers.DefaultCameraName(), "Producer Top");
        EXPECT_EQ(producers.DefaultViewingMode(), 1);
        // Only the 5.8 layout names the global settings' default camera.
        EXPECT_STREQ(settings.GetDefaultCamera().Buffer(), layout58 ? "Producer Top" : "Producer Perspective");
    }
}

TEST(Fbx5Settings, FrameRateTextOrTheOlderTimeModeCode) {
    // Legacy code 3 is 30 frames a second: the corpus files state both.
    struct Case {
        const char* mName;
        const char* mFields;
        FbxTime::EMode mMode;
    } const cases[] = {
        {"rate 0.0 takes the code", "\tFrameRate: \"0.0\"\n\tTimeMode: 3\n", FbxTime::eFrames30},
        {"no rate takes the code", "\tTimeMode: 3\n", FbxTime::eFrames30},
        {"a rate text wins over the code", "\tFrameRate: \"24\"\n\tTimeMode: 3\n", FbxTime::eFrames24},
        {"a long rate text", "\tFrameRate: \"50\"\n", FbxTime::eFrames50},
    };
    for (const Case& test : cases) {
        for (const bool layout58 : {false, true}) {
            SCOPED_TRACE(std::string(test.mName) + (layout58 ? ", 5.8 layout" : ", older layout"));
            Read read("rate.fbx", SettingsFile(layout58, std::string("Settings:  {\n") + test.mFields + "}\n"));
            ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
            EXPECT_EQ(read.mScene->GetGlobalSettings().GetTimeMode(), test.mMode);
        }
    }
}

TEST(Fbx5Settings, ShadowPlanesReadOnlyThePlanesPresent) {
    // A count far above the planes present returns at once with the one
    // there is.
    const std::string blocks = "ShadowPlanes:  {\n\tCount: 2147483647\n\tPlane: 1,1,1,0,0,1,1\n\tUseShadow: 1\n}\n";
    for (const bool layout58 : {false, true}) {
        Read read("planes.fbx", SettingsFile(layout58, blocks));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const FbxSceneLightSettings& light = read.mScene->GetSceneLightSettings();
        ASSERT_EQ(light.ShadowPlaneCount(), 1);
        EXPECT_DOUBLE_EQ(light.ShadowPlaneAt(0)->mNormal[2], 1.0);
        EXPECT_TRUE(light.UseShadow());
    }
}

// The settings blocks our writer puts at the top level of a whole file,
// read through the container.
struct WrittenBlocks {
    std::vector<std::string> mTopLevel;
    std::string mTimeMode, mFrameRate;
    bool mShadowPlanes = false;
};

WrittenBlocks ReadWrittenBlocks(const fs::path& pPath) {
    WrittenBlocks written;
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    EXPECT_TRUE(c.OpenFile(pPath.string().c_str(), nullptr, false, true));
    for (const char* name : {"Version5", "AmbientRenderSettings", "FogOptions", "ShadowPlanes", "RendererSetting", "Settings"})
        if (c.CountFieldOccurrences(name) > 0) written.mTopLevel.emplace_back(name);
    if (c.FindField("Settings") && c.EnterBlock()) {
        written.mTimeMode = std::to_string(c.ReadIntField("TimeMode", -1));
        written.mFrameRate = c.ReadStringField("FrameRate", "");
        c.ExitBlock();
    }
    c.CloseField();
    c.CloseFile();
    return written;
}

TEST(Fbx5Settings, WrittenAtTheTopLevelAndReadBack) {
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    FbxGlobalSettings& settings = source->GetGlobalSettings();
    settings.SetTimeMode(FbxTime::eFrames30);
    settings.SetAmbientColor(FbxColor(0.5, 0.25, 0.125, 1.0));
    settings.SetSnapOnFrameMode(2);
    settings.AddTimeMarker({"Hit", FbxTime::FromSecondDouble(2.0), true});
    settings.AddTimeMarker({"Rest", FbxTime::FromSecondDouble(3.0), false});
    settings.SetCurrentTimeMarker(1);
    FbxSceneLightSettings& light = source->GetSceneLightSettings();
    light.AssignFogEnable(true);
    light.AssignFogEnd(250.0);
    light.AssignFogColor(FbxColor(0.2, 0.4, 0.6, 0.5));

    for (const bool planes : {false, true}) {
        SCOPED_TRACE(planes ? "with a shadow plane" : "without shadow planes");
        if (planes) {
            FbxShadowPlaneRecord plane;
            plane.mEnable = true;
            plane.mOrigin = FbxVector4(0, 5, 0, 0);
            plane.mNormal = FbxVector4(0, 1, 0, 0);
            light.AddShadowPlane(plane);
            light.AssignShadowIntensity(0.5);
        }
        const fs::path path = readertest::TempDir() / "settings_written.fbx";
        FbxStatus status;
        ASSERT_TRUE(fixture5::WriteWholeFile(session, source, path, FbxWriterV5::eBinary, &status))
            << status.GetErrorString();
        const WrittenBlocks written = ReadWrittenBlocks(path);
        std::vector<std::string> expected = {"AmbientRenderSettings", "FogOptions", "RendererSetting", "Settings"};
        if (planes) expected.insert(expected.begin() + 2, "ShadowPlanes");
        EXPECT_EQ(written.mTopLevel, expected);
        // The corpus files state 30 frames a second both ways.
        EXPECT_EQ(written.mTimeMode, "3");
        EXPECT_EQ(written.mFrameRate, "30");

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        const FbxGlobalSettings& backSettings = back->GetGlobalSettings();
        EXPECT_EQ(backSettings.GetTimeMode(), FbxTime::eFrames30);
        EXPECT_EQ(backSettings.GetSnapOnFrameMode(), 2);
        EXPECT_DOUBLE_EQ(backSettings.GetAmbientColor().mGreen, 0.25);
        ASSERT_EQ(backSettings.GetTimeMarkerCount(), 2);
        EXPECT_EQ(backSettings.TimeMarkerAt(0)->mTime, FbxTime::FromSecondDouble(2.0));
        EXPECT_EQ(backSettings.GetCurrentTimeMarker(), 1);
        const FbxSceneLightSettings& backLight = back->GetSceneLightSettings();
        EXPECT_TRUE(backLight.FogEnable());
        EXPECT_DOUBLE_EQ(backLight.FogEnd(), 250.0);
        EXPECT_DOUBLE_EQ(backLight.FogColor().mBlue, 0.6);
        EXPECT_EQ(backLight.ShadowPlaneCount(), planes ? 1 : 0);
        if (planes) {
            EXPECT_DOUBLE_EQ(backLight.ShadowPlaneAt(0)->mOrigin[1], 5.0);
            EXPECT_DOUBLE_EQ(backLight.ShadowIntensity(), 0.5);
        }
    }
}

}  // namespace

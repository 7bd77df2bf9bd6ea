// The "Version5" block of FBX 6 files on small files: light settings, shadow
// planes, the timeline with its frame rate and markers, the default camera.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "Fbx6Fixture.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxSceneLightSettings.h"

namespace {

using fixture6::Body;

// A file with one node and the "Version5" block the body fills.
FbxScene* ReadVersion5(readertest::KitSession& pSession, const Body& pVersion5) {
    // Each call overwrites the same file. That works because the import below ends before the
    // function returns, so a scene does not need its file afterwards.
    const auto path = readertest::TempDir() / "version5.fbx";
    readertest::WriteFbx(path, fixture6::kBinary, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"Model"});
        readertest::StartBlockField(c, "Objects");
        // The node is more than filler: the default camera test names "Model::Cam" as a camera the
        // file really has.
        fixture6::Model(c, "Model::Cam");
        readertest::EndBlockField(c);
        fixture6::Connections(c, {{"OO", "Model::Cam", "Model::Scene"}});
        readertest::StartBlockField(c, "Version5");
        pVersion5(c);
        readertest::EndBlockField(c);
    });
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    const auto result = pSession.Import(path, scene);
    // A fatal ASSERT needs a function returning void, so a failed import is only recorded here and
    // the scene is returned all the same.
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    return scene;
}

// Runs the body between the opening and the closing of a named block, so that nested blocks in the
// tests cannot be left open.
void Block(FbxFieldContainer& c, const char* pName, const Body& pBody) {
    readertest::StartBlockField(c, pName);
    pBody(c);
    readertest::EndBlockField(c);
}

// One field of seven values: origin (pX, 0, 0), normal (0, 1, 0), then the enabled flag as an
// integer. The differing x tells the planes apart after the read.
void Plane(FbxFieldContainer& c, double pX, bool pEnabled) {
    c.StartField("Plane");
    for (double v : {pX, 0.0, 0.0, 0.0, 1.0, 0.0}) c.PutDouble(v);
    c.PutInt(pEnabled ? 1 : 0);
    c.FinishField();
}

// The stated count and the planes really written vary apart from each other. The planes read are
// the smaller of the two, with a negative count taken as none.
TEST(Fbx6Settings, ShadowPlaneCountsTurnOnlyOverThePlanesPresent) {
    struct PlaneCase {
        int mCount;
        int mPlanesWritten;
        int mPlanesRead;
        bool mShadowsRead;
    };
    // Count 3 over two planes reads two, count 1 over two planes reads only the first, and -5 over
    // one plane reads none. The largest 32-bit count checks that the loop ends with the planes.
    const PlaneCase cases[] = {{0, 2, 0, false}, {3, 2, 2, true}, {1, 2, 1, true}, {2147483647, 2, 2, true}, {-5, 1, 0, false}};
    for (const PlaneCase& planes : cases) {
        SCOPED_TRACE(planes.mCount);
        readertest::KitSession session;
        // The clock starts before the file is written, so the two seconds below cover both writing
        // and reading.
        const auto start = std::chrono::steady_clock::now();
        FbxScene* scene = ReadVersion5(session, [&](FbxFieldContainer& c) {
            Block(c, "ShadowPlanes", [&](FbxFieldContainer& b) {
                b.WriteIntField("Version", 108);
                b.WriteIntField("Count", planes.mCount);
                // Plane i has its origin at x = i + 1 and only plane 0 is enabled, so a plane read
                // twice or out of order shows in the checks below.
                for (int i = 0; i < planes.mPlanesWritten; ++i) Plane(b, i + 1.0, i == 0);
                // Both shadow fields are written in each case. With a count of 0 or -5 the test
                // still expects shadows off and intensity 0, so the fields take effect only along
                // with a positive count.
                b.WriteIntField("UseShadow", 1);
                b.WriteDoubleField("ShadowIntensity", 40.0);
            });
        });
        // A count of two billion must not mean two billion turns.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        const FbxSceneLightSettings& light = scene->GetSceneLightSettings();
        ASSERT_EQ(light.ShadowPlaneCount(), planes.mPlanesRead);
        for (int i = 0; i < planes.mPlanesRead; ++i) {
            EXPECT_EQ(light.ShadowPlaneAt(i)->mOrigin[0], i + 1.0);
            EXPECT_EQ(light.ShadowPlaneAt(i)->mOrigin[3], 0.0);
            EXPECT_EQ(light.ShadowPlaneAt(i)->mNormal[1], 1.0);
            EXPECT_EQ(light.ShadowPlaneAt(i)->mEnable, i == 0);
        }
        EXPECT_EQ(light.UseShadow(), planes.mShadowsRead);
        EXPECT_EQ(light.ShadowIntensity(), planes.mShadowsRead ? 40.0 : 0.0);
    }
}

TEST(Fbx6Settings, AmbientAndFogAsStated) {
    readertest::KitSession session;
    FbxScene* scene = ReadVersion5(session, [](FbxFieldContainer& c) {
        // The block states a version and no colour, which separates a block that lacks its colour
        // from a file that lacks the block.
        Block(c, "AmbientRenderSettings", [](FbxFieldContainer& b) { b.WriteIntField("Version", 101); });
        Block(c, "FogOptions", [](FbxFieldContainer& b) {
            b.WriteIntField("FlogEnable", 1);
            b.WriteIntField("FogMode", 2);
            b.WriteDoubleField("FogDensity", 0.25);
            // Start beyond the default end: read first, it stands.
            b.WriteDoubleField("FogStart", 500.0);
            b.WriteDoubleField("FogEnd", 900.0);
            b.StartField("FogColor");
            for (double v : {0.2, 0.3, 0.4, 0.0}) b.PutDouble(v);
            b.FinishField();
        });
    });
    const FbxSceneLightSettings& light = scene->GetSceneLightSettings();
    const FbxColor& ambient = light.AmbientLightColor();
    EXPECT_EQ(ambient.mRed + ambient.mGreen + ambient.mBlue + ambient.mAlpha, 0.0)
        << "a block without a colour stands for 0, 0, 0, 0";
    EXPECT_TRUE(light.FogEnable());
    EXPECT_EQ(light.FogMode(), 2);
    EXPECT_EQ(light.FogDensity(), 0.25);
    EXPECT_EQ(light.FogStart(), 500.0);
    EXPECT_EQ(light.FogEnd(), 900.0);
    EXPECT_EQ(light.FogColor().mRed, 0.2);
    EXPECT_EQ(light.FogColor().mBlue, 0.4);
    // The file's fourth colour value is 0, yet the alpha read is 1: only red, green and blue come
    // from the field.
    EXPECT_EQ(light.FogColor().mAlpha, 1.0);
    // This file has no "ShadowPlanes" block, so no plane may appear from the other light settings.
    EXPECT_EQ(light.ShadowPlaneCount(), 0);
}

// The rate can come from the "FrameRate" text or from the older "TimeMode" number. The cases give
// one, the other or both, and fix which of them decides.
TEST(Fbx6Settings, FrameRatesByNameByOlderNumberAndCustom) {
    struct RateCase {
        const char* mFrameRate;  // null: no field
        int mTimeMode;           // -1: no field
        FbxTime::EMode mExpected;
        double mCustomRate;  // 0: not looked at
    };
    // A usable text gives the mode. "0.0" or a missing text falls back to the number: "0.0" with 2
    // reads as PAL. The unknown number 99 ends at 30 frames. "12.5" matches no named mode and
    // becomes a custom rate of 12.5.
    const RateCase cases[] = {
        {"24", 1, FbxTime::eFrames24, 0},        {"30 fps", -1, FbxTime::eFrames30, 0},
        {"NTSC Drop", -1, FbxTime::eNTSCDropFrame, 0}, {"29.97", -1, FbxTime::eNTSCFullFrame, 0},
        {"0.0", 2, FbxTime::ePAL, 0},            {nullptr, 1, FbxTime::eFrames24, 0},
        {"0.0", 99, FbxTime::eFrames30, 0},      {"12.5", -1, FbxTime::eCustom, 12.5},
    };
    for (const RateCase& rate : cases) {
        SCOPED_TRACE(rate.mFrameRate ? rate.mFrameRate : "none");
        readertest::KitSession session;
        FbxScene* scene = ReadVersion5(session, [&](FbxFieldContainer& c) {
            Block(c, "Settings", [&](FbxFieldContainer& b) {
                // A null text leaves the field out altogether, which is a different input from the
                // text "0.0".
                if (rate.mFrameRate) b.WriteStringField("FrameRate", rate.mFrameRate);
                if (rate.mTimeMode >= 0) b.WriteIntField("TimeMode", rate.mTimeMode);
            });
        });
        const FbxGlobalSettings& settings = scene->GetGlobalSettings();
        EXPECT_EQ(settings.GetTimeMode(), rate.mExpected);
        if (rate.mCustomRate > 0) { EXPECT_EQ(settings.GetCustomFrameRate(), rate.mCustomRate); }
        // The stop time is expected to be the same in each case, custom rate included, so the
        // frame rate read must not scale it.
        FbxTimeSpan timeline;
        settings.GetTimelineDefaultTimeSpan(timeline);
        EXPECT_EQ(timeline.GetStop().Get(), 141120000) << "raw ticks, as no field states otherwise";
    }
}

// Writes a varying number of markers and a reference index that may be missing or out of range,
// together with a timeline and a default camera that must read the same in each case.
TEST(Fbx6Settings, MarkersTheirReferenceIndexAndTheTimeline) {
    struct MarkerCase {
        int mMarkers;
        int mReference;  // -2: no field
        int mExpected;
    };
    // An index holds only from 0 to the marker count less one: with two markers 1 stands, while 5
    // becomes -1. With no markers 1 becomes -1 as well, and so does a missing field.
    const MarkerCase cases[] = {{2, 1, 1}, {0, 1, -1}, {2, 5, -1}, {3, -2, -1}, {1, 0, 0}};
    for (const MarkerCase& markers : cases) {
        // Builds one number to label the case: two markers with reference 1 give 21, three markers
        // with no field give 28. The five labels differ.
        SCOPED_TRACE(markers.mMarkers * 10 + markers.mReference);
        readertest::KitSession session;
        FbxScene* scene = ReadVersion5(session, [&](FbxFieldContainer& c) {
            Block(c, "Settings", [&](FbxFieldContainer& b) {
                b.WriteStringField("FrameRate", "24");
                b.WriteIntField("TimeFormat", 1);
                b.WriteIntField("SnapOnFrames", 2);
                if (markers.mReference != -2) b.WriteIntField("ReferenceTimeIndex", markers.mReference);
                for (int i = 0; i < markers.mMarkers; ++i) {
                    // The marker's name must stand between the field's start and its block, so the
                    // field is opened by hand here instead of with StartBlockField.
                    b.StartField("TimeMarker");
                    b.PutString(("Marker::M" + std::to_string(i)).c_str());
                    b.StartBlock();
                    b.WriteTimeField("Time", FbxTime(FBXKIT_TC_SECOND * (i + 1)));
                    // The flag alternates, so marker 0 reads false and marker 1 reads true; a flag
                    // stored with the wrong marker would show.
                    b.WriteIntField("Loop", i % 2);
                    readertest::EndBlockField(b);
                }
                // A marker without its block adds nothing.
                b.WriteStringField("TimeMarker", "Lost");
                // Five ticks are far less than a frame at 24 frames a second, so a reader that
                // rounded the start to a frame would lose the value.
                b.WriteLongField("TimeLineStartTime", 5);
                b.WriteLongField("TimeLineStopTime", 46186158000LL);
            });
            Block(c, "RendererSetting", [](FbxFieldContainer& b) {
                // The prefix stands twice and both are dropped: the name read is "Camera
                // Switcher", and it must arrive in the global settings as well as in the producer
                // camera settings.
                b.WriteStringField("DefaultCamera", "Model::Model::Camera Switcher");
                b.WriteIntField("DefaultViewingMode", 1);
            });
        });
        const FbxGlobalSettings& settings = scene->GetGlobalSettings();
        ASSERT_EQ(settings.GetTimeMarkerCount(), markers.mMarkers);
        for (int i = 0; i < markers.mMarkers; ++i) {
            EXPECT_EQ(std::string(settings.TimeMarkerAt(i)->mName.Buffer()), "M" + std::to_string(i));
            EXPECT_EQ(settings.TimeMarkerAt(i)->mTime.Get(), FBXKIT_TC_SECOND * (i + 1));
            EXPECT_EQ(settings.TimeMarkerAt(i)->mLoop, i % 2 == 1);
        }
        EXPECT_EQ(settings.GetCurrentTimeMarker(), markers.mExpected);
        EXPECT_EQ(settings.GetTimeProtocol(), 1);
        EXPECT_EQ(settings.GetSnapOnFrameMode(), 2);
        FbxTimeSpan timeline;
        settings.GetTimelineDefaultTimeSpan(timeline);
        EXPECT_EQ(timeline.GetStart().Get(), 5);
        EXPECT_EQ(timeline.GetStop().Get(), 46186158000LL) << "raw ticks, unconverted";
        EXPECT_EQ(std::string(settings.GetDefaultCamera().Buffer()), "Camera Switcher");
        EXPECT_STREQ(scene->GetProducerCameraSettings().DefaultCameraName(), "Camera Switcher");
        EXPECT_EQ(scene->GetProducerCameraSettings().DefaultViewingMode(), 1);
    }
}

// A producer camera's name and the name of a node in the file are taken without their prefix. A
// name that matches neither gives way to "Producer Perspective".
TEST(Fbx6Settings, DefaultCameraNamesTheSettingsRefuse) {
    const std::pair<const char*, const char*> cases[] = {
        {"Model::Producer Top", "Producer Top"}, {"Model::Cam", "Cam"}, {"Model::Nobody", "Producer Perspective"}};
    for (const auto& oneCase : cases) {
        // Named apart: a lambda may not capture a structured binding under clang 14.
        const char* stated = oneCase.first;
        const char* expected = oneCase.second;
        SCOPED_TRACE(stated);
        readertest::KitSession session;
        FbxScene* scene = ReadVersion5(session, [&](FbxFieldContainer& c) {
            Block(c, "RendererSetting", [&](FbxFieldContainer& b) { b.WriteStringField("DefaultCamera", stated); });
        });
        EXPECT_STREQ(scene->GetProducerCameraSettings().DefaultCameraName(), expected);
    }
}

}  // namespace

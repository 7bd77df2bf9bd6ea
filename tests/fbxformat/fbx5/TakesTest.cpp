// FBX 5 takes and scene settings: small fixtures of both layouts and round
// trips through our FBX 5 writer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Fbx5Fixture.h"
#include "WrittenRecords.h"
#include "../fbx6reader/TakesAndSettingsChecks.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/animation/FbxTakeTimeWarpSet.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxImporter.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"
#include "kit/shading/FbxSurfaceMaterial.h"

namespace {

namespace fs = std::filesystem;

// The first lines of an ASCII FBX file of that version.
std::string Header(int pVersion) {
    // The number does not settle the layout by itself: some tests below write 5800 above a
    // top-level Model block with no Definitions. A test that needs the 5.8 layout has to add the
    // Definitions block too.
    return "; FBX project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: " +
           std::to_string(pVersion) + "\n}\n";
}

using takecheck::ExpectSameAnimation;
using takecheck::NodeNamed;
using takecheck::StackNamed;

// Settings blocks as a file of each layout keeps them: at the top level
// (older layout) or in "Version5" (5.8 layout, announced by "Definitions").
std::string SettingsFile(bool pLayout58, const std::string& pBlocks) {
    std::string text = Header(pLayout58 ? 5800 : 5000);
    // A file of the older layout without any model is a malformed scene.
    if (!pLayout58) return text + "Model: \"Model::Cube\" {\n\tVersion: 194\n}\n" + pBlocks;
    // The blocks are nested inside the braces of Version5, closed here, so the text passed in must
    // consist of whole blocks ending in a line break. The empty Objects block is enough for this
    // layout, which reads without any model.
    return text + "Definitions:  {\n\tVersion: 100\n\tCount: 0\n}\nObjects:  {\n}\nVersion5:  {\n" + pBlocks + "}\n";
}

// A Plane holds seven numbers: three for the origin, three for the normal and a switch. The first,
// 1,2,3,0,1,0,1, is a plane through (1, 2, 3) facing up Y and enabled; the second ends in 0 and is
// disabled. The fog switch is spelled FlogEnable in the file, and that spelling is what must turn
// the fog on.
const char* const kLightBlocks =
    "AmbientRenderSettings:  {\n\tVersion: 101\n\tAmbientLightColor: 0.25,0.5,0.75,1\n}\n"
    "FogOptions:  {\n\tFlogEnable: 1\n\tFogMode: 2\n\tFogDensity: 0.5\n\tFogStart: 3\n\tFogEnd: 40\n"
    "\tFogColor: 0.1,0.2,0.3,0.5\n}\n"
    "ShadowPlanes:  {\n\tVersion: 108\n\tCount: 2\n\tPlane: 1,2,3,0,1,0,1\n\tPlane: 4,5,6,0,0,1,0\n"
    "\tUseShadow: 1\n\tShadowIntensity: 0.75\n}\n";

// Names carry a class prefix, "Model::" or "Marker::", which the reader has to strip. The markers
// differ in time and loop flag, and ReferenceTimeIndex 1 picks the second, so an index that is off
// by one shows.
const char* const kRendererAndTimeline =
    "RendererSetting:  {\n\tDefaultCamera: \"Model::Producer Top\"\n\tDefaultViewingMode: 1\n}\n"
    "Settings:  {\n\tFrameRate: \"24\"\n\tTimeFormat: 2\n\tSnapOnFrames: 1\n\tReferenceTimeIndex: 1\n"
    "\tTimeMarker: \"Marker::Start\" {\n\t\tTime: 0\n\t\tLoop: 0\n\t}\n"
    "\tTimeMarker: \"Marker::End\" {\n\t\tTime: 46186158000\n\t\tLoop: 1\n\t}\n}\n";

struct Read {
    // The session must stay the first member: members are initialised in the order they are
    // declared, and the scene is created from the session's manager. The scene is then usable for
    // as long as this object lives.
    readertest::KitSession mSession;
    FbxScene* mScene = FbxScene::Create(mSession.Manager(), "");
    readertest::KitSession::Result mResult;
    Read(const std::string& pName, const std::string& pText) {
        // The file is read during construction and the outcome kept, so a test must check mResult
        // before it looks at the scene.
        mResult = fixture5::ReadAscii(mSession, pName, pText, mScene);
    }
};

TEST(Fbx5Settings, BothPlacementsGiveLightTimelineAndDefaultCamera) {
    for (const bool layout58 : {false, true}) {
        SCOPED_TRACE(layout58 ? "5.8 layout" : "older layout");
        // Both layouts get the very same blocks and, apart from the last check, the same
        // expectations, so a difference in a result comes from where the blocks stand.
        Read read(layout58 ? "settings58.fbx" : "settings50.fbx",
                  SettingsFile(layout58, std::string(kLightBlocks) + kRendererAndTimeline));
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        const FbxScene& scene = *read.mScene;
        const FbxSceneLightSettings& light = scene.GetSceneLightSettings();
        EXPECT_DOUBLE_EQ(light.AmbientLightColor().mGreen, 0.5);
        // The one ambient colour of the file is stored in two places, the light settings and the
        // global settings; different components are checked so that the colour's order is covered
        // as well.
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
        // The protocol comes from the field TimeFormat, not from FrameRate, which gives the mode
        // checked just before.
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
        // The name labels a failure and mFields is the inside of a Settings block. In the first
        // two rows no usable rate is given, "0.0" counting as none, so the code 3 decides; in the
        // third both are present and disagree, 24 against 30, and the text wins.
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
            // The braces of the Settings block are added here, so a case lists bare fields and
            // works unchanged in either layout.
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
    // The count is the largest 32-bit signed number. A reader that reserved or looped by it would
    // run out of memory or time, so the planes found have to end the work. UseShadow stands after
    // the planes and must still be read.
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
    // Both are kept as text, as the file states them. A TimeMode that is not there becomes "-1"
    // and a FrameRate that is not there an empty string, neither of which a test expects.
    std::string mTimeMode, mFrameRate;
    bool mShadowPlanes = false;
};

// Reads the file through the container rather than the FBX 5 reader, so a mistake shared by our
// writer and reader cannot hide in the result.
WrittenBlocks ReadWrittenBlocks(const fs::path& pPath) {
    WrittenBlocks written;
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    EXPECT_TRUE(c.OpenFile(pPath.string().c_str(), nullptr, false, true));
    // The names found are stored in the order of this list, not in that of the file, so a
    // comparison tells which blocks exist but not where they stand. "Version5" is asked for as
    // well, so settings nested in it would show up as an unexpected name.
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
    source->GetRootNode()->AddChild(FbxNode::Create(source, "Cube"));
    FbxGlobalSettings& settings = source->GetGlobalSettings();
    settings.SetTimeMode(FbxTime::eFrames30);
    settings.SetAmbientColor(FbxColor(0.5, 0.25, 0.125, 1.0));
    settings.SetSnapOnFrameMode(2);
    // Two markers with different times and loop flags, the second made current, so index 1 coming
    // back cannot be mistaken for a default of 0.
    settings.AddTimeMarker({"Hit", FbxTime::FromSecondDouble(2.0), true});
    settings.AddTimeMarker({"Rest", FbxTime::FromSecondDouble(3.0), false});
    settings.SetCurrentTimeMarker(1);
    FbxSceneLightSettings& light = source->GetSceneLightSettings();
    light.AssignFogEnable(true);
    light.AssignFogEnd(250.0);
    light.AssignFogColor(FbxColor(0.2, 0.4, 0.6, 0.5));

    // The order of the two passes matters: the same source scene serves both, and the plane added
    // in the second one is not taken away again. Run the other way round, the pass without planes
    // would still have one.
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
        // Position 2 lies between FogOptions and RendererSetting, matching the order in which
        // ReadWrittenBlocks asks for the names. Without planes the writer leaves the block out
        // entirely instead of writing a count of 0.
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
        // In the first pass there is no block to read, and the scene read back must then have no
        // plane.
        EXPECT_EQ(backLight.ShadowPlaneCount(), planes ? 1 : 0);
        if (planes) {
            EXPECT_DOUBLE_EQ(backLight.ShadowPlaneAt(0)->mOrigin[1], 5.0);
            EXPECT_DOUBLE_EQ(backLight.ShadowIntensity(), 0.5);
        }
    }
}

}  // namespace

namespace {

// Keys (seconds, value) of one channel of a property in a layer.
using Keys = std::vector<std::pair<double, float>>;

// Gives a channel its keys, creating the curve node and the curve where they do not exist yet. It
// returns the scene's own curve, which lets a test look at it again after writing or shifting.
// Linear keys keep the values between two keys easy to work out.
FbxAnimCurve* Animate(FbxProperty pProperty, FbxAnimLayer* pLayer, int pChannel, const Keys& pKeys) {
    FbxAnimCurveNode* curveNode = pProperty.GetCurveNode(pLayer, true);
    FbxAnimCurve* curve = curveNode->GetCurve(pChannel);
    if (!curve) curve = curveNode->CreateCurve(nullptr, pChannel);
    for (const auto& [seconds, value] : pKeys) {
        const int key = curve->KeyAdd(FbxTime::FromSecondDouble(seconds));
        curve->KeySet(key, FbxTime::FromSecondDouble(seconds), value, FbxAnimCurveDef::eInterpolationLinear);
    }
    return curve;
}

// A stack made without a layer has no layer 0, so Animate cannot be used on it; it stands for a
// take that has nothing to write.
FbxAnimStack* AddStack(FbxScene* pScene, const char* pName, bool pWithLayer) {
    FbxAnimStack* stack = FbxAnimStack::Create(pScene, pName);
    if (pWithLayer) stack->AddMember(FbxAnimLayer::Create(pScene, "Layer0"));
    return stack;
}

// The scene shared by the tests that write takes. As in Read, the session comes before the scene
// that is created from it. The shininess curve is kept so that a test can see whether writing
// changed it.
struct TakesScene {
    readertest::KitSession mSession;
    FbxScene* mScene = FbxScene::Create(mSession.Manager(), "");
    FbxAnimCurve* mShininess = nullptr;

    // Cube (moving) with a still child Ball and a shiny material, in a take
    // whose name holds a blank and a tab; "Default", a take without a
    // layer and one without keys beside it.
    TakesScene() {
        FbxNode* cube = FbxNode::Create(mScene, "Cube");
        FbxNode* ball = FbxNode::Create(mScene, "Ball");
        mScene->GetRootNode()->AddChild(cube);
        cube->AddChild(ball);
        FbxSurfacePhong* material = FbxSurfacePhong::Create(mScene, "Shiny");
        cube->AddMaterial(material);
        // The keys of this take run from 2 s to 3 s, away from zero, so a time span that was
        // computed from them differs from one that was left at a default.
        FbxAnimStack* run = AddStack(mScene, "Run Fast\tNow", true);
        Animate(cube->LclTranslation, run->GetLayer(0), 0, {{2.0, 1.0f}, {3.0, 4.0f}});
        mShininess = Animate(material->Shininess, run->GetLayer(0), 0, {{2.0, 0.5f}});
        // "Default" has a layer and a key, so a writer that skipped only empty takes would write
        // it; it has to be left out by its name.
        Animate(cube->LclScaling, AddStack(mScene, "Default", true)->GetLayer(0), 0, {{0.0, 1.0f}});
        AddStack(mScene, "Hollow", false);
        AddStack(mScene, "Still", true);
        // The active stack's name is what the writer puts in the Current field of the takes, tab
        // included.
        mScene->GetGlobalSettings().ActiveAnimStackName.Set("Run Fast\tNow");
    }
};

// Searches the record and everything below it, stopping at the first hit. The name must be exactly
// "Key": KeyVer and KeyCount are no proof of a key.
bool HoldsKeys(const written::Record& pRecord) {
    if (pRecord.mName == "Key") return true;
    for (const written::Record& child : pRecord.mChildren)
        if (HoldsKeys(child)) return true;
    return false;
}

// Loads the Takes block alone into a tree of records. The record returned has no name of its own
// and just holds what was found, so a test first asks it for the child "Takes".
written::Record ReadWrittenTakes(const fs::path& pPath) {
    written::Record top;
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    EXPECT_TRUE(c.OpenFile(pPath.string().c_str(), nullptr, false, true));
    written::ReadFields(c, top, 0, {"Takes"});
    c.CloseFile();
    return top;
}

TEST(Fbx5TakesWritten, EveryNodeMaterialAndTextureByTakeWithShininessInHundredths) {
    TakesScene built;
    const fs::path path = readertest::TempDir() / "takes_written.fbx";
    FbxStatus status;
    ASSERT_TRUE(fixture5::WriteWholeFile(built.mSession, built.mScene, path, FbxWriterV5::eASCII, &status))
        << status.GetErrorString();
    const written::Record file = ReadWrittenTakes(path);
    const written::Record* takes = file.Child("Takes");
    ASSERT_NE(takes, nullptr);
    // A file without a Current field gives an empty string, which fails the comparison instead of
    // reading through a null pointer.
    EXPECT_EQ(takes->Child("Current") ? takes->Child("Current")->Value(0) : "", "Run Fast\tNow");
    std::vector<std::string> names, fileNames;
    for (const written::Record* take : takes->Children("Take")) {
        names.push_back(take->Value(0));
        fileNames.push_back(take->Child("FileName") ? take->Child("FileName")->Value(0) : "");
    }
    // Four stacks went in and two takes come out: "Default" is left out by name and "Hollow" for
    // want of a layer, while "Still" has a layer and is kept though it has no key. The file name
    // turns the blank and the tab into underscores; the take name keeps them.
    EXPECT_EQ(names, (std::vector<std::string>{"Run Fast\tNow", "Still"}));
    EXPECT_EQ(fileNames, (std::vector<std::string>{"Run_Fast_Now.tak", "Still.tak"}));

    const written::Record* run = takes->Child("Take", "Run Fast\tNow");
    ASSERT_NE(run, nullptr);
    std::vector<std::string> models;
    for (const written::Record* model : run->Children("Model")) models.push_back(model->Value(0));
    // The parent comes before its child, and the root node gets no entry.
    EXPECT_EQ(models, (std::vector<std::string>{"Model::Cube", "Model::Ball"}));
    const written::Record* ball = run->Child("Model", "Model::Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_FALSE(HoldsKeys(*ball)) << "a still node has its entry, with no key";
    const written::Record* material = run->Child("Material", "Material::Shiny");
    ASSERT_NE(material, nullptr);
    const written::Record* shininess = material->Child("Channel", "Shininess");
    ASSERT_NE(shininess, nullptr);
    ASSERT_NE(shininess->Child("KeyVer"), nullptr);
    EXPECT_EQ(shininess->Child("KeyVer")->Value(0), "4004");
    ASSERT_NE(shininess->Child("Key"), nullptr);
    // Value 0 of a Key field is the time and value 1 the key's value. The scene holds 0.5 and the
    // file must hold 0.5 * 100 = 50.
    EXPECT_EQ(std::stod(shininess->Child("Key")->Value(1)), 50.0);
    // The scene's curve keeps its value.
    EXPECT_FLOAT_EQ(built.mShininess->KeyGetValue(0), 0.5f);

    // The spans computed for a take without them stay in its description.
    const FbxTakeDescriptor* still = built.mScene->GetTakeDescriptor("Still");
    ASSERT_NE(still, nullptr);
    // A take without keys has nothing to compute a span from, and its span is then expected to end
    // at 1 s.
    EXPECT_EQ(still->mLocalTimeSpan.GetStop(), FbxTime::FromSecondDouble(1.0));
    const FbxTakeDescriptor* runTake = built.mScene->GetTakeDescriptor("Run Fast\tNow");
    ASSERT_NE(runTake, nullptr);
    // The spans of this take follow its keys, the first at 2 s and the last at 3 s; the local and
    // the reference span are checked at one end each.
    EXPECT_EQ(runTake->mLocalTimeSpan.GetStart(), FbxTime::FromSecondDouble(2.0));
    EXPECT_EQ(runTake->mReferenceTimeSpan.GetStop(), FbxTime::FromSecondDouble(3.0));

    // The blocks around the take left out stay balanced: the file reads.
    FbxScene* back = FbxScene::Create(built.mSession.Manager(), "");
    const auto read = built.mSession.Import(path, back);
    EXPECT_TRUE(read.mImported) << read.mStatus.GetErrorString();
}

}  // namespace

namespace {

// Reads a file with our FBX 5 reader, its take list being the named takes.
struct DirectRead {
    // Holds a copy-out of one read. The status lives here, outside the reader, so the error text
    // can still be shown after the reader is gone.
    bool mRead = false;
    FbxStatus mStatus;
};

// Drives the reader directly instead of going through an import, which lets a test choose the
// takes by name and see the result and the status of a damaged file. The scene is filled even when
// the read fails, so callers may check what came through.
DirectRead ReadWithTakes(readertest::KitSession& pSession, const fs::path& pPath, FbxScene* pScene,
                         const std::vector<std::string>& pTakes) {
    DirectRead result;
    FbxImporter* importer = FbxImporter::Create(pSession.Manager(), "");
    importer->SetIOSettings(pSession.Settings());
    {
        // The reader refers to both the importer and the status, so it lives in a scope of its own
        // that ends before the importer is destroyed.
        FbxReaderV5 reader(*pSession.Manager(), *importer, 0, result.mStatus);
        EXPECT_TRUE(reader.OpenByName(pPath.string().c_str())) << result.mStatus.GetErrorString();
        for (const std::string& name : pTakes) {
            // The descriptor is put in the reader's list as a raw pointer and is not deleted here.
            // The name to import under is set to the take's own name, so the stack can be looked
            // up by the name passed in.
            auto* take = new FbxTakeDescriptor(name.c_str());
            take->mImportName = take->mName;
            reader.PeekTakeList()->Add(take);
        }
        result.mRead = reader.ReadDocument(pScene);
        reader.CloseFile();
    }
    importer->Destroy();
    return result;
}

// A time warp with one key, in the older key form.
std::string TimeWarps(int pId) {
    // The id is the sole difference between two such texts, so it tells which file a time warp
    // came from. The key 0,1,L means time 0, value 1, linear.
    return "TimeWarps:  {\n\tVersion: 100\n\tTW: " + std::to_string(pId) +
           " {\n\t\tChannel: \"Warp\" {\n\t\t\tDefault: 0\n\t\t\tKeyVer: 4004\n\t\t\tKeyCount: 1\n"
           "\t\t\tKey: 0,1,L\n\t\t}\n\t}\n}\n";
}

TEST(Fbx5TakesRead, TakeFilesOpenOnlyUnderABareNameBesideTheFile) {
    // Every take file named holds the time warp 7; the main file's own
    // "Take" block holds the time warp 1, read when no take file is.
    const fs::path dir = readertest::TempDir() / "takefiles";
    // The main file goes into "inner", which gives it both a parent folder and a sub-folder to
    // point at. A file evil.tak is put in each, so those names fail because of the path and not
    // because there is nothing to open.
    fs::create_directories(dir / "inner" / "sub");
    const std::string takeFile = Header(5000) + TimeWarps(7);
    for (const fs::path& at : {dir / "inner" / "good.tak", dir / "inner" / "Run Fast\tNow.tak", dir / "evil.tak",
                               dir / "inner" / "sub" / "evil.tak"})
        std::ofstream(at, std::ios::binary) << takeFile;
    struct Case {
        const char* mName;
        std::string mFileName;
        // The warp expected: 7 when the take file was opened, 1 when the reader fell back on the
        // take's own block. The back-slashed name holds a single backslash once compiled, and must
        // be turned down even on a system where that is an ordinary character in a file name.
        int mWarp;
    } const cases[] = {
        {"a bare name beside the file", "good.tak", 7},
        {"blanks and tabs in a bare name", "Run Fast\tNow.tak", 7},
        {"the parent folder", "../evil.tak", 1},
        {"a sub-folder", "sub/evil.tak", 1},
        {"a back-slashed sub-folder", "sub\\evil.tak", 1},
        {"an absolute path", (dir / "evil.tak").string(), 1},
        {"a bare name of no file", "none.tak", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        const fs::path main = dir / "inner" / "main.fbx";
        // The main file is rewritten for each case with its own FileName. The stream is a
        // temporary that ends with the statement, so the text is on disk before the reader opens
        // it.
        std::ofstream(main, std::ios::binary)
            << Header(5000) + "Model: \"Model::Cube\" {\n\tVersion: 194\n}\n" + "Takes:  {\n\tCurrent: \"T\"\n\tTake: \"T\" {\n\t\tFileName: \"" +
                   test.mFileName + "\"\n" + TimeWarps(1) + "\t}\n}\n";
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const DirectRead read = ReadWithTakes(session, main, scene, {"T"});
        // A take file that is turned down or not found is no error: the read succeeds, the status
        // stays clear and the take is read from the main file.
        EXPECT_TRUE(read.mRead) << read.mStatus.GetErrorString();
        EXPECT_FALSE(read.mStatus.Error()) << read.mStatus.GetErrorString();
        const FbxTakeTimeWarpSet* warps = scene->GetTakeTimeWarpSet("T");
        ASSERT_NE(warps, nullptr);
        // Exactly one warp means the two sources are not merged: the take file replaces the block
        // of the main file, or is not used at all.
        EXPECT_EQ(warps->GetCount(), 1);
        EXPECT_NE(warps->Find(test.mWarp), nullptr);
        EXPECT_NE(StackNamed(*scene, "T"), nullptr);
        EXPECT_NE(scene->GetTakeDescriptor("T"), nullptr);
    }
}

TEST(Fbx5TakesRead, TimeShiftAbsoluteOrRelative) {
    // Keys at 2 s and 3 s, an import offset of 10 s: the first key lands on
    // 10 s (absolute), or every key moves by 10 s (relative).
    struct Case {
        // Type 0 is the absolute shift and type 1 the relative one; mFirst is where the key at 2 s
        // must end up.
        int mType;
        double mFirst;
    } const cases[] = {{0, 10.0}, {1, 12.0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mType);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxNode* cube = FbxNode::Create(scene, "Cube");
        scene->GetRootNode()->AddChild(cube);
        FbxAnimStack* stack = AddStack(scene, "T", true);
        FbxAnimCurve* curve = Animate(cube->LclTranslation, stack->GetLayer(0), 0, {{2.0, 1.0f}, {3.0, 2.0f}});
        FbxTakeDescriptor take("T");
        // The span's start is the point that an absolute shift moves to the offset. With a start
        // of 2 s and an offset of 10 s everything moves by 8 s, so the keys go to 10 s and 11 s;
        // the relative shift adds the full 10 s and gives 12 s and 13 s.
        take.mLocalTimeSpan.Set(FbxTime::FromSecondDouble(2.0), FbxTime::FromSecondDouble(3.0));
        take.mImportOffset = FbxTime::FromSecondDouble(10.0);
        take.mImportOffsetType = test.mType;
        FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
        FbxStatus status;
        {
            FbxReaderV5 reader(*session.Manager(), *importer, 0, status);
            EXPECT_TRUE(reader.ApplyTakeTimeShift(*scene, take));
        }
        importer->Destroy();
        ASSERT_EQ(curve->KeyGetCount(), 2);
        EXPECT_EQ(curve->KeyGetTime(0), FbxTime::FromSecondDouble(test.mFirst));
        EXPECT_EQ(curve->KeyGetTime(1), FbxTime::FromSecondDouble(test.mFirst + 1.0));
        // The shift also has to move the spans, or the take would play a range its keys have left.
        // The descriptor's span is checked at its start and the stack's, which this test did not
        // set, at its stop.
        EXPECT_EQ(take.mLocalTimeSpan.GetStart(), FbxTime::FromSecondDouble(test.mFirst));
        EXPECT_EQ(stack->GetLocalTimeSpan().GetStop(), FbxTime::FromSecondDouble(test.mFirst + 1.0));
    }
}

// The record of that name (its length byte before it), after pAfter, made
// to claim an end past the file: its block no longer parses.
void DamageRecord(const fs::path& pPath, const std::string& pName, const std::string& pAfter) {
    // The file is opened for reading and writing without truncation, changed in memory and written
    // back at the same length, so other offsets in it stay true. A failed assertion leaves this
    // helper only; the calling test runs on.
    std::fstream file(pPath, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t after = bytes.find(pAfter);
    ASSERT_NE(after, std::string::npos) << pAfter;
    // Searching for the length byte together with the name finds a whole record name and not the
    // tail of a longer one: "LocalTime" is looked for as the byte 9 and its nine letters. Starting
    // after pAfter picks the right one among several records of that name.
    const size_t at = bytes.find(char(pName.size()) + pName, after);
    ASSERT_NE(at, std::string::npos) << pName;
    const uint32_t past = uint32_t(bytes.size() + 1000);
    // The record's end offset is a 32-bit number standing 12 bytes before the length byte of the
    // name. It is set to 1000 bytes past the end of the file, which no valid record can reach.
    std::memcpy(&bytes[at - 12], &past, sizeof past);
    // Reading through stream buffer iterators does not set the stream's end-of-file flag, so
    // seeking back and writing work without clearing the state first.
    file.seekp(0);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(Fbx5TakesRead, ACorruptTakeOrSettingsBlockIsReportedAndTheRestRead) {
    struct Case {
        const char* mName;
        // The first case starts at the byte 4 followed by "Take", which skips the enclosing
        // "Takes" record whose length byte is 5, and so damages the first take written. The two
        // flags say what must still be there afterwards: the damaged take is lost while the fog
        // stays, and the other way round.
        std::string mRecord, mAfter;
        bool mFirstTake, mFog;
    } const cases[] = {
        {"a take", "LocalTime", std::string("\x04Take", 5), false, true},
        {"the fog", "FogColor", "FogOptions", true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        // The scene and the file are made anew for each case, so the damage of the first does not
        // carry over to the second.
        TakesScene built;
        built.mScene->GetSceneLightSettings().AssignFogEnable(true);
        built.mScene->GetGlobalSettings().SetTimeMode(FbxTime::eFrames24);
        const fs::path path = readertest::TempDir() / "damaged.fbx";
        FbxStatus status;
        ASSERT_TRUE(fixture5::WriteWholeFile(built.mSession, built.mScene, path, FbxWriterV5::eBinary, &status))
            << status.GetErrorString();
        DamageRecord(path, test.mRecord, test.mAfter);
        FbxScene* back = FbxScene::Create(built.mSession.Manager(), "");
        const DirectRead read = ReadWithTakes(built.mSession, path, back, {"Run Fast\tNow", "Still"});
        // The damage must be reported even though the reader carries on past it; a caller sees the
        // failure and still gets the rest of the scene.
        EXPECT_FALSE(read.mRead);
        EXPECT_EQ(read.mStatus.GetCode(), FbxStatus::eInvalidFile);
        EXPECT_EQ(StackNamed(*back, "Run Fast\tNow") != nullptr, test.mFirstTake);
        // The second take follows the damaged one, so finding it shows that the reader went on to
        // the next block and did not give up on the takes.
        EXPECT_NE(StackNamed(*back, "Still"), nullptr);
        // Only the colour record is damaged, yet the fog switch is expected to stay off too: a fog
        // block that does not parse is not applied in part.
        EXPECT_EQ(back->GetSceneLightSettings().FogEnable(), test.mFog);
        // Twenty-four frames a second was set above and must come back in both cases, so the
        // settings block survives damage to its neighbours.
        EXPECT_EQ(back->GetGlobalSettings().GetTimeMode(), FbxTime::eFrames24);
    }
}

}  // namespace

namespace {

std::string Channel(const char* pName, const char* pKeys) {
    // The indentation fits the depth at which TakeOf inserts it. The key text is copied as it
    // stands and must state a KeyCount that agrees with its keys.
    return std::string("\t\t\t\t\tChannel: \"") + pName + "\" {\n\t\t\t\t\t\tDefault: 0\n\t\t\t\t\t\tKeyVer: 4004\n" +
           "\t\t\t\t\t\t" + pKeys + "\n\t\t\t\t\t}\n";
}

// A take animating the X translation of whatever its "Model" entry names:
// 1 at 0 s, 4 at 1 s.
std::string TakeOf(const std::string& pEntry) {
    // The entry name is inserted unchanged, so it may come with or without its "Model::" prefix. A
    // second is 46186158000 units, which makes the spans 0 s to 1 s. Y and Z get one key of 0
    // each, leaving X as the sole moving component.
    return "Takes:  {\n\tCurrent: \"T\"\n\tTake: \"T\" {\n\t\tLocalTime: 0,46186158000\n"
           "\t\tReferenceTime: 0,46186158000\n\t\tModel: \"" +
           pEntry +
           "\" {\n\t\t\tVersion: 1.1\n\t\t\tChannel: \"Transform\" {\n\t\t\t\tChannel: \"T\" {\n" +
           Channel("X", "KeyCount: 2\n\t\t\t\t\t\tKey: 0,1,L,46186158000,4,L") +
           Channel("Y", "KeyCount: 1\n\t\t\t\t\t\tKey: 0,0,L") + Channel("Z", "KeyCount: 1\n\t\t\t\t\t\tKey: 0,0,L") +
           "\t\t\t\t\tLayerType: 1\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
}

TEST(Fbx5TakesRead, ModelEntriesFindTheirNodeInEitherLayout) {
    struct Case {
        // The older layout finds the node with or without the prefix. The 5.8 layout wants the
        // prefix, accepts it doubled, and does not match a bare "Cube". "Model::Ball" names a node
        // that the file does not have.
        bool mLayout58;
        const char* mEntry;
        bool mAnimated;
    } const cases[] = {
        {false, "Model::Cube", true},       {false, "Cube", true},
        {true, "Model::Cube", true},        {true, "Model::Model::Cube", true},
        {true, "Model::Ball", false},       {true, "Cube", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.mLayout58 ? "5.8 layout, " : "older layout, ") + test.mEntry);
        std::string text = Header(test.mLayout58 ? 5800 : 5000);
        if (test.mLayout58)
            text += "Definitions:  {\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n}\n"
                    "Objects:  {\n\tModel: \"Model::Cube\", \"Null\" {\n\t\tVersion: 196\n\t}\n}\n";
        else
            text += "Model: \"Model::Cube\" {\n\tVersion: 194\n}\n";
        const fs::path path = fixture5::WriteText("entries.fbx", text + TakeOf(test.mEntry));
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const DirectRead read = ReadWithTakes(session, path, scene, {"T"});
        // An entry whose node is not found does not fail the read; the take is still made, just
        // without a curve on the cube.
        ASSERT_TRUE(read.mRead) << read.mStatus.GetErrorString();
        const FbxNode* cube = NodeNamed(*scene, "Cube");
        const FbxAnimStack* stack = StackNamed(*scene, "T");
        ASSERT_NE(cube, nullptr);
        ASSERT_NE(stack, nullptr);
        const FbxAnimCurveNode* curveNode = cube->LclTranslation.GetCurveNode(stack->GetLayer(0));
        FbxAnimCurve* curve = curveNode ? curveNode->GetCurve(0) : nullptr;
        // Two keys mark the X curve of the take, so the check holds in both directions: a matched
        // entry must give them, and an unmatched one must not reach the cube by another way.
        EXPECT_EQ(curve != nullptr && curve->KeyGetCount() == 2, test.mAnimated);
        if (!test.mAnimated || !curve || curve->KeyGetCount() != 2) continue;
        EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 4.0f);
        EXPECT_EQ(curve->KeyGetTime(1), FbxTime::FromSecondDouble(1.0));
    }
}

TEST(Fbx5TakesRoundTrip, CurvesComeBackAndDefaultStaysOut) {
    // Goes through the binary form, whereas the test of the written records looks at the ASCII
    // form of the same scene.
    TakesScene built;
    const fs::path path = readertest::TempDir() / "takes_round_trip.fbx";
    FbxStatus status;
    ASSERT_TRUE(fixture5::WriteWholeFile(built.mSession, built.mScene, path, FbxWriterV5::eBinary, &status))
        << status.GetErrorString();
    FbxScene* back = FbxScene::Create(built.mSession.Manager(), "");
    const DirectRead read = ReadWithTakes(built.mSession, path, back, {"Run Fast\tNow", "Still"});
    ASSERT_TRUE(read.mRead) << read.mStatus.GetErrorString();
    // No stack of that name may appear, neither from the file, where the writer leaves it out, nor
    // made up by the reader.
    EXPECT_EQ(StackNamed(*back, "Default"), nullptr);
    const FbxAnimStack* run = StackNamed(*back, "Run Fast\tNow");
    ASSERT_NE(run, nullptr);
    const FbxNode* cube = NodeNamed(*back, "Cube");
    ASSERT_NE(cube, nullptr);
    const FbxAnimCurveNode* moved = cube->LclTranslation.GetCurveNode(run->GetLayer(0));
    FbxAnimCurve* x = moved ? moved->GetCurve(0) : nullptr;
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->KeyGetCount(), 2);
    EXPECT_EQ(x->KeyGetTime(0), FbxTime::FromSecondDouble(2.0));
    EXPECT_FLOAT_EQ(x->KeyGetValue(1), 4.0f);
}

TEST(Fbx5TakesRead, ShininessKeptInHundredthsReadsBackAsWritten) {
    // The keys are 50 at 0 s and 25 at 1 s, in hundredths as our writer puts them. The reader has
    // to divide by 100, giving 0.5 and 0.25; two different values rule out a fixed result.
    const std::string text =
        Header(5800) +
        "Definitions:  {\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n\tObjectType: \"Material\" {\n"
        "\t\tCount: 1\n\t}\n}\nObjects:  {\n\tModel: \"Model::Cube\", \"Null\" {\n\t\tVersion: 196\n\t}\n"
        "\tMaterial: \"Material::Shiny\", \"\" {\n\t\tVersion: 102\n\t\tShadingModel: \"phong\"\n\t}\n}\n"
        "Takes:  {\n\tCurrent: \"T\"\n\tTake: \"T\" {\n\t\tMaterial: \"Material::Shiny\" {\n\t\t\tVersion: 1.1\n"
        "\t\t\tChannel: \"Shininess\" {\n\t\t\t\tDefault: 50\n\t\t\t\tKeyVer: 4004\n\t\t\t\tKeyCount: 2\n"
        "\t\t\t\tKey: 0,50,L,46186158000,25,L\n\t\t\t}\n\t\t}\n\t}\n}\n";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const DirectRead read = ReadWithTakes(session, fixture5::WriteText("shininess.fbx", text), scene, {"T"});
    ASSERT_TRUE(read.mRead) << read.mStatus.GetErrorString();
    const FbxSurfaceMaterial* material = nullptr;
    // The material is looked up by name, so the test does not depend on how many materials the
    // scene has or on their order.
    for (int i = 0; i < scene->GetSrcObjectCount<FbxSurfaceMaterial>(); ++i)
        if (std::string(scene->GetSrcObject<FbxSurfaceMaterial>(i)->GetName()) == "Shiny")
            material = scene->GetSrcObject<FbxSurfaceMaterial>(i);
    ASSERT_NE(material, nullptr);
    const FbxAnimStack* stack = StackNamed(*scene, "T");
    ASSERT_NE(stack, nullptr);
    const FbxAnimCurveNode* shine = material->FindProperty(FbxSurfaceMaterial::sShininess).GetCurveNode(stack->GetLayer(0));
    FbxAnimCurve* curve = shine ? shine->GetCurve(0) : nullptr;
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 0.25f);
}

}  // namespace

namespace {

fs::path Corpus(const char* pName) { return fs::path(VANTREL_CORPUS_DIR) / pName; }

// A field's doubles as the file states them, read through the container.
std::vector<double> Doubles(FbxFieldContainer& c, const char* pName) {
    // A field that is not there gives an empty list, which the callers' size checks turn into a
    // failure. The count is taken before the values are read, and the field is closed so that the
    // next search starts outside it.
    std::vector<double> values;
    if (!c.FindField(pName)) return values;
    for (int i = 0, n = c.GetValueCount(); i < n; ++i) values.push_back(c.NextDouble());
    c.CloseField();
    return values;
}

struct StatedCamera {
    // What the file states for one camera, gathered through the container and not through the FBX
    // 5 reader, so it can serve as the expectation for that reader.
    std::vector<double> mPosition, mUp, mLookAt;
    double mNear = 0, mFar = 0, mFocalLength = 0;
};

// The top-level settings blocks of an older-layout file: the producer
// "Camera" entries of "Settings", its "FrameRate", fog and ambient colour.
struct StatedSettings {
    std::map<std::string, StatedCamera> mCameras;
    std::string mFrameRate;
    std::vector<double> mAmbient, mFogColor;
    double mFogStart = 0, mFogEnd = 0, mFogDensity = 0;
};

// Walks three blocks in turn and leaves the members of a block that is not there empty or zero.
// Each block entered is left again before its field is closed, or the next search would run inside
// it.
StatedSettings ReadStated(const fs::path& pPath) {
    StatedSettings stated;
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    EXPECT_TRUE(c.OpenFile(pPath.string().c_str(), nullptr, false, true)) << pPath;
    if (c.FindField("AmbientRenderSettings") && c.EnterBlock()) {
        stated.mAmbient = Doubles(c, "AmbientLightColor");
        c.ExitBlock();
    }
    c.CloseField();
    if (c.FindField("FogOptions") && c.EnterBlock()) {
        stated.mFogColor = Doubles(c, "FogColor");
        stated.mFogStart = c.ReadDoubleField("FogStart");
        stated.mFogEnd = c.ReadDoubleField("FogEnd");
        stated.mFogDensity = c.ReadDoubleField("FogDensity");
        c.ExitBlock();
    }
    c.CloseField();
    if (c.FindField("Settings") && c.EnterBlock()) {
        stated.mFrameRate = c.ReadStringField("FrameRate", "");
        // The Camera records repeat, and each search goes on to the next. The name is a value of
        // the record and is read before its block is entered; it becomes the key under which the
        // camera is stored.
        while (c.FindField("Camera")) {
            const std::string name = c.NextString();
            if (c.EnterBlock()) {
                StatedCamera& camera = stated.mCameras[name];
                camera.mPosition = Doubles(c, "Position");
                camera.mUp = Doubles(c, "Up");
                camera.mLookAt = Doubles(c, "LookAt");
                camera.mNear = c.ReadDoubleField("NearPlane");
                camera.mFar = c.ReadDoubleField("FarPlane");
                camera.mFocalLength = c.ReadDoubleField("FocalLength");
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
    c.CloseFile();
    return stated;
}

void ExpectTriple(const FbxDouble3& pRead, const std::vector<double>& pStated, const std::string& pWhere) {
    // The size has to be asserted before the loop, which would otherwise index an empty list when
    // the file lacks the field.
    ASSERT_EQ(pStated.size(), 3u) << pWhere;
    for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(pRead[i], pStated[i]) << pWhere << "[" << i << "]";
}

TEST(Fbx5Settings, CorpusProducerCamerasFrameRateFogAndAmbientAsStated) {
    for (const char* file : {"b_cube_5000_binary.fbx", "b_cube_normals_5000_binary.fbx", "b_skin_5000_binary.fbx"}) {
        SCOPED_TRACE(file);
        const StatedSettings stated = ReadStated(Corpus(file));
        // Without this count the loop over the cameras could run zero times and pass with nothing
        // compared.
        ASSERT_EQ(stated.mCameras.size(), 7u);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(Corpus(file), scene);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();

        const FbxProducerCameraSettings& producers = scene->GetProducerCameraSettings();
        for (const auto& [name, camera] : stated.mCameras) {
            // The name stated in the file leads to the producer's index and from there to the
            // camera in the scene, so a camera stored under the wrong producer shows wrong values.
            // This inner name hides the import result declared above.
            const FbxCamera* read = producers.ProducerCamera(FbxProducerCameraSettings::FindProducer(name.c_str()));
            ASSERT_NE(read, nullptr) << name;
            ExpectTriple(read->Position.Get(), camera.mPosition, name + " Position");
            ExpectTriple(read->UpVector.Get(), camera.mUp, name + " Up");
            ExpectTriple(read->InterestPosition.Get(), camera.mLookAt, name + " LookAt");
            EXPECT_DOUBLE_EQ(read->NearPlane.Get(), camera.mNear) << name;
            EXPECT_DOUBLE_EQ(read->FarPlane.Get(), camera.mFar) << name;
            EXPECT_DOUBLE_EQ(read->FocalLength.Get(), camera.mFocalLength) << name;
        }
        // The rate text of the file is turned into a mode by a helper of the tests, so the
        // expectation does not come from the scene that is being checked.
        EXPECT_EQ(int(scene->GetGlobalSettings().GetTimeMode()), takecheck::ModeOfFrameRate(stated.mFrameRate));
        const FbxSceneLightSettings& light = scene->GetSceneLightSettings();
        ASSERT_EQ(stated.mAmbient.size(), 4u);
        EXPECT_DOUBLE_EQ(light.AmbientLightColor().mRed, stated.mAmbient[0]);
        EXPECT_DOUBLE_EQ(light.AmbientLightColor().mAlpha, stated.mAmbient[3]);
        EXPECT_DOUBLE_EQ(scene->GetGlobalSettings().GetAmbientColor().mAlpha, stated.mAmbient[3]);
        // The file states four fog numbers, but the fourth is not compared, as the reader does not
        // take it for the alpha. The ambient colour differs here: its fourth number is checked as
        // alpha in both places above.
        ASSERT_EQ(stated.mFogColor.size(), 4u);
        EXPECT_DOUBLE_EQ(light.FogColor().mGreen, stated.mFogColor[1]);
        EXPECT_DOUBLE_EQ(light.FogStart(), stated.mFogStart);
        EXPECT_DOUBLE_EQ(light.FogEnd(), stated.mFogEnd);
        EXPECT_DOUBLE_EQ(light.FogDensity(), stated.mFogDensity);
    }
}

// Every animated curve of the scene evaluated at every frame of its stack
// gives what the other scene's curve gives.
int ExpectSameAtEveryFrame(const FbxScene& pA, const FbxScene& pB, const std::string& pName) {
    // Counts the channels compared. Stacks, nodes and curves without a counterpart are passed over
    // in silence, so the caller has to check this number, or a scene that lost its animation would
    // pass.
    int compared = 0;
    for (int s = 0; s < pA.GetSrcObjectCount<FbxAnimStack>(); ++s) {
        const FbxAnimStack* stack = pA.GetSrcObject<FbxAnimStack>(s);
        const FbxAnimStack* other = StackNamed(pB, stack->GetName());
        if (!other) continue;
        const FbxTimeSpan span = stack->GetLocalTimeSpan();
        for (int i = 0; i < pA.GetSrcObjectCount<FbxNode>(); ++i) {
            const FbxNode* node = pA.GetSrcObject<FbxNode>(i);
            const FbxNode* otherNode = NodeNamed(pB, node->GetName());
            if (!otherNode) continue;
            for (FbxProperty p = node->GetFirstProperty(); p.IsValid(); p = node->GetNextProperty(p)) {
                const FbxAnimCurveNode* curves = p.GetCurveNode(stack->GetLayer(0));
                const FbxAnimCurveNode* otherCurves =
                    otherNode->FindProperty(p.GetName()).GetCurveNode(other->GetLayer(0));
                // Layer 0 is the sole layer looked at, and a curve node that is not animated in
                // the first scene is skipped, so the count covers animated ones only.
                if (!curves || !otherCurves || !curves->IsAnimated()) continue;
                for (int channel = 0; channel < int(curves->GetChannelsCount()); ++channel) {
                    FbxAnimCurve* a = curves->GetCurve(channel);
                    FbxAnimCurve* b = otherCurves->GetCurve(channel);
                    if (!a || !b) continue;
                    FbxTime frame;
                    // Runs from time 0, not from the start of the span, up to and including its
                    // stop: a span that ends at 1 s gives the frames 0 to 30, so 31 comparisons.
                    // The values must be equal to the last bit, which works because both sides
                    // evaluate curves of the same kind.
                    for (FbxLongLong f = 0; (frame = FbxTime::FromFrame(f, FbxTime::eFrames30)) <= span.GetStop(); ++f)
                        EXPECT_EQ(a->Evaluate(frame), b->Evaluate(frame))
                            << pName << " " << node->GetName() << "." << p.GetName() << "[" << channel << "] frame " << f;
                    ++compared;
                }
            }
        }
    }
    return compared;
}

TEST(Fbx5Takes, CorpusCurvesEqualWhatTheFbx6ReaderGivesForTheTwin) {
    readertest::KitSession session;
    FbxScene* five = FbxScene::Create(session.Manager(), "");
    FbxScene* six = FbxScene::Create(session.Manager(), "");
    const auto read5 = session.Import(Corpus("b_cube_anim_5800_ascii.fbx"), five);
    ASSERT_TRUE(read5.mImported) << read5.mStatus.GetErrorString();
    ASSERT_TRUE(session.Import(Corpus("b_cube_anim_6100_binary.fbx"), six).mImported);
    // The FBX 6 scene comes first, so its animation sets what is looked for in the other. Nine
    // channels are expected from both comparisons, the keys and the values at each frame; a curve
    // the FBX 5 reader dropped would lower the number.
    EXPECT_EQ(ExpectSameAnimation(*six, *five, "b_cube_anim"), 9);
    EXPECT_EQ(ExpectSameAtEveryFrame(*six, *five, "b_cube_anim"), 9);
}

bool ExportFbx7(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath) {
    // The error text is read before the exporter is destroyed, since the status belongs to it, and
    // the exporter is destroyed on failure as well. The result is returned so that a test can stop
    // before it reads a file that was not written.
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), 0, pSession.Settings());
    if (ok) ok = exporter->Export(pScene);
    EXPECT_TRUE(ok) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    return ok;
}

TEST(Fbx5Takes, CorpusCurvesSurviveOurFbx7WriterAndReader) {
    readertest::KitSession session;
    FbxScene* five = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(Corpus("b_cube_anim_5800_ascii.fbx"), five).mImported);
    const fs::path path = readertest::TempDir() / "cube_anim_5_to_7.fbx";
    ASSERT_TRUE(ExportFbx7(session, five, path));
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    // The original scene sets what is looked for, so a channel lost on the way through FBX 7 makes
    // the count fall below nine.
    EXPECT_EQ(ExpectSameAnimation(*five, *back, "b_cube_anim 5 to 7"), 9);
}

}  // namespace

namespace {

TEST(Fbx5Settings, ProducerCamerasWrittenHiddenAndReadBack) {
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    source->GetRootNode()->AddChild(FbxNode::Create(source, "Cube"));
    // A pattern camera that belongs to the manager and not to the scene, so it does not end up
    // among the cameras the scene itself writes.
    FbxCamera* model = FbxCamera::Create(session.Manager(), "model");
    model->Position.Set(FbxDouble3(1.0, 2.0, 3.0));
    model->FarPlane.Set(1234.0);
    FbxProducerCameraSettings& producers = source->GetProducerCameraSettings();
    ASSERT_TRUE(producers.SetProducerCameraByName("Producer Top", model, false));
    ASSERT_TRUE(producers.SetProducerCameraByName("Producer Bottom", model, false));
    // The pattern is destroyed before the scene is written. The producer settings therefore must
    // have taken over its values and not a pointer to it, for both producers set from it.
    model->Destroy();
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto read = fixture5::RoundTrip(session, source, back, "producers.fbx");
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    for (const int producer : {FbxProducerCameraSettings::eTop, FbxProducerCameraSettings::eBottom}) {
        SCOPED_TRACE(FbxProducerCameraSettings::ProducerName(producer));
        // The written scene's producer nodes stay hidden and unshaded.
        const FbxNode* node = producers.ProducerCamera(producer)->GetNode();
        // Checked on the source scene after writing: the writer must not leave the producer nodes
        // shown or with another shading mode.
        EXPECT_FALSE(node->Show.Get());
        EXPECT_EQ(node->GetShadingMode(), FbxNode::eWireFrame);
        const FbxCamera* camera = back->GetProducerCameraSettings().ProducerCamera(producer);
        ASSERT_NE(camera, nullptr);
        EXPECT_DOUBLE_EQ(camera->Position.Get()[2], 3.0);
        EXPECT_DOUBLE_EQ(camera->FarPlane.Get(), 1234.0);
    }
    // The front producer was not set in the source, so reading must leave it null and not invent a
    // camera for it.
    EXPECT_EQ(back->GetProducerCameraSettings().ProducerCamera(FbxProducerCameraSettings::eFront), nullptr);
}

}  // namespace

namespace {

TEST(Fbx5TakesRead, OlderLayoutShapeWeightsAnimateTheirBlendShapeChannel) {
    // A take may name the weight with the mesh's name in front or by the bare shape name; both
    // must reach the one shape, which the model block calls "Shape::Face.Smile".
    for (const char* entry : {"Face.Smile", "Smile"}) {
        SCOPED_TRACE(entry);
        // The shape moves one vertex, number 2, by 2 along Z. In the polygon list a negative index
        // ends a polygon and stands for its bitwise complement, so 0,1,-3 is the triangle 0, 1, 2;
        // the list holds three triangles over four vertices.
        const std::string text =
            Header(5000) +
            "Model: \"Model::Face\" {\n\tVersion: 194\n"
            "\tShape: \"Shape::Face.Smile\" {\n\t\tIndexes: 2\n\t\tVertices: 0,0,2\n\t}\n"
            "\tVertices: 0,0,0, 1,0,0, 1,1,0, 0,1,0\n\tPolygonVertexIndex: 0,1,-3, 0,2,-4, 1,2,-4\n}\n"
            "Takes:  {\n\tCurrent: \"T\"\n\tTake: \"T\" {\n\t\tModel: \"Model::Face\" {\n\t\t\tVersion: 1.1\n"
            "\t\t\tChannel: \"" +
            std::string(entry) +
            "\" {\n\t\t\t\tDefault: 0\n\t\t\t\tKeyVer: 4004\n\t\t\t\tKeyCount: 2\n"
            "\t\t\t\tKey: 0,0,L,46186158000,100,L\n\t\t\t}\n\t\t}\n\t}\n}\n";
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const DirectRead read = ReadWithTakes(session, fixture5::WriteText("shapetake.fbx", text), scene, {"T"});
        ASSERT_TRUE(read.mRead) << read.mStatus.GetErrorString();
        const FbxNode* face = NodeNamed(*scene, "Face");
        ASSERT_NE(face, nullptr);
        auto* mesh = FbxCast<FbxGeometry>(face->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        // Asserting the deformer count by type first is what makes the static cast below valid.
        ASSERT_EQ(mesh->GetDeformerCount(FbxDeformer::eBlendShape), 1);
        auto* blendShape = static_cast<FbxBlendShape*>(mesh->GetDeformer(0, FbxDeformer::eBlendShape));
        ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
        const FbxAnimStack* stack = StackNamed(*scene, "T");
        ASSERT_NE(stack, nullptr);
        const FbxAnimCurveNode* weights =
            blendShape->GetBlendShapeChannel(0)->DeformPercent.GetCurveNode(stack->GetLayer(0));
        FbxAnimCurve* curve = weights ? weights->GetCurve(0) : nullptr;
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyGetCount(), 2);
        // Weights are percentages in both the file and the scene, so unlike the shininess they are
        // not scaled: 100 stays 100.
        EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 100.0f);
    }
}

}  // namespace

namespace {

TEST(Fbx5TakesRead, ShapeWeightChannelsMarkedAsShapesAnimateTheirBlendShapeChannel) {
    // Files name the weight channel "<shape> (Shape)".
    for (const int version : {5000, 5800}) {
        // Four combinations, as the marker is put behind both forms of the shape name and each is
        // read under both version numbers. Neither file has a Definitions block, so the model
        // stands at the top level in both.
        for (const char* entry : {"Face.Smile (Shape)", "Smile (Shape)"}) {
            SCOPED_TRACE(std::string(entry) + " in " + std::to_string(version));
            // The default is 25 while the keys are 0 and 100, so the static weight checked at the
            // end can have come from the Default field alone and not from the first or the last
            // key.
            const std::string text =
                Header(version) +
                "Model: \"Model::Face\" {\n\tVersion: 194\n"
                "\tShape: \"Shape::Face.Smile\" {\n\t\tIndexes: 2\n\t\tVertices: 0,0,2\n\t}\n"
                "\tVertices: 0,0,0, 1,0,0, 1,1,0, 0,1,0\n\tPolygonVertexIndex: 0,1,-3, 0,2,-4, 1,2,-4\n}\n"
                "Takes:  {\n\tCurrent: \"T\"\n\tTake: \"T\" {\n\t\tModel: \"Model::Face\" {\n\t\t\tVersion: 1.1\n"
                "\t\t\tChannel: \"" +
                std::string(entry) +
                "\" {\n\t\t\t\tDefault: 25\n\t\t\t\tKeyVer: 4004\n\t\t\t\tKeyCount: 2\n"
                "\t\t\t\tKey: 0,0,L,46186158000,100,L\n\t\t\t}\n\t\t}\n\t}\n}\n";
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            const DirectRead read = ReadWithTakes(session, fixture5::WriteText("shapemark.fbx", text), scene, {"T"});
            ASSERT_TRUE(read.mRead) << read.mStatus.GetErrorString();
            const FbxNode* face = NodeNamed(*scene, "Face");
            ASSERT_NE(face, nullptr);
            auto* mesh = FbxCast<FbxGeometry>(face->GetNodeAttribute());
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->GetDeformerCount(FbxDeformer::eBlendShape), 1);
            auto* blendShape = static_cast<FbxBlendShape*>(mesh->GetDeformer(0, FbxDeformer::eBlendShape));
            ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
            const FbxAnimStack* stack = StackNamed(*scene, "T");
            ASSERT_NE(stack, nullptr);
            FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(0);
            const FbxAnimCurveNode* weights = channel->DeformPercent.GetCurveNode(stack->GetLayer(0));
            FbxAnimCurve* curve = weights ? weights->GetCurve(0) : nullptr;
            ASSERT_NE(curve, nullptr);
            ASSERT_EQ(curve->KeyGetCount(), 2);
            EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 100.0f);
            EXPECT_DOUBLE_EQ(channel->DeformPercent.Get(), 25.0) << "the channel's default is the weight";
        }
    }
}

// Every node's global transform in both scenes at the time given.
void ExpectSamePlacement(FbxScene& pExpected, FbxScene& pActual, const FbxTime& pTime, const std::string& pWhere) {
    // Goes through the nodes of the expected scene and finds each by name in the other, so names
    // must be unique, and a node that only the second scene has is not noticed. A node not found
    // ends this helper, not the test that called it.
    for (int i = 0; i < pExpected.GetNodeCount(); ++i) {
        FbxNode* expected = pExpected.GetNode(i);
        FbxNode* actual = NodeNamed(pActual, expected->GetName());
        ASSERT_NE(actual, nullptr) << pWhere << " " << expected->GetName();
        // Global transforms depend on the parents, pivots and rotation orders as well as on the
        // local values, so a loss in any of these shows here even when the local values agree.
        const FbxAMatrix a = expected->EvaluateGlobalTransform(pTime);
        const FbxAMatrix b = actual->EvaluateGlobalTransform(pTime);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-6) << pWhere << " " << expected->GetName() << " " << r << c;
    }
}

TEST(Fbx5Takes, CorpusFileConvertedToFbx7PlacesEveryNodeAsBefore) {
    readertest::KitSession session;
    FbxScene* five = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(Corpus("b_cube_anim_5800_ascii.fbx"), five).mImported);
    const fs::path path = readertest::TempDir() / "cube_anim_placed_5_to_7.fbx";
    ASSERT_TRUE(ExportFbx7(session, five, path));
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    FbxNode* box = NodeNamed(*five, "Box01");
    ASSERT_NE(box, nullptr);
    // The file keeps the box's placement in its take alone: turned and
    // scaled at rest, not at the origin.
    EXPECT_DOUBLE_EQ(box->LclRotation.Get()[2], -146.25);
    EXPECT_NEAR(box->LclScaling.Get()[0], 1.95312476158142, 1e-12);
    // This time stands for the resting pose: what the nodes hold themselves, with no point of a
    // take evaluated.
    ExpectSamePlacement(*five, *back, FBXKIT_TIME_INFINITE, "at rest");
    ASSERT_GT(five->GetSrcObjectCount<FbxAnimStack>(), 0);
    FbxAnimStack* fiveStack = five->GetSrcObject<FbxAnimStack>(0);
    FbxAnimStack* backStack = StackNamed(*back, fiveStack->GetName());
    ASSERT_NE(backStack, nullptr);
    // The curve nodes the take made carry the take's values as their own,
    // for readers that evaluate a curve node's values where no curve speaks.
    for (FbxScene* scene : {five, back}) {
        FbxAnimStack* stack = scene == five ? fiveStack : backStack;
        FbxNode* node = NodeNamed(*scene, "Box01");
        ASSERT_NE(node, nullptr);
        FbxAnimCurveNode* rotation = node->LclRotation.GetCurveNode(stack->GetLayer(0));
        FbxAnimCurveNode* scaling = node->LclScaling.GetCurveNode(stack->GetLayer(0));
        ASSERT_TRUE(rotation && scaling);
        // The fallback of 0 differs from the expected angle, so a curve node without a value for
        // the channel fails. Channel 2 is the rotation about Z, and channel 0 in the next line the
        // scaling along X.
        EXPECT_DOUBLE_EQ(rotation->GetChannelValue<double>(2, 0.0), -146.25);
        EXPECT_NEAR(scaling->GetChannelValue<double>(0, 0.0), 1.95312476158142, 1e-12);
    }
    // Each scene evaluates its current stack, so both have to be set to the matching take before
    // times within it are compared.
    five->SetCurrentAnimationStack(fiveStack);
    back->SetCurrentAnimationStack(backStack);
    const FbxTimeSpan span = fiveStack->GetLocalTimeSpan();
    const FbxLongLong start = span.GetStart().Get(), stop = span.GetStop().Get();
    // Both ends of the take and a point a third of the way in, in whole time units. The inner
    // point falls between the ends, where the curve's interpolation has its say and not just the
    // end keys.
    for (const FbxLongLong at : {start, start + (stop - start) / 3, stop}) {
        FbxTime time;
        time.Set(at);
        ExpectSamePlacement(*five, *back, time, "at " + std::to_string(at));
    }
    // Without animation import, the nodes still take the take's values.
    session.Settings()->SetBoolProp("Import|IncludeGrp|Animation", false);
    FbxScene* still = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(Corpus("b_cube_anim_5800_ascii.fbx"), still).mImported);
    // The option belongs to the session and would hold for any later import through it, so it is
    // put back as soon as the file has been read.
    session.Settings()->SetBoolProp("Import|IncludeGrp|Animation", true);
    EXPECT_EQ(still->GetSrcObjectCount<FbxAnimStack>(), 0);
    // No stack exists in this scene, yet the nodes must rest where those of the animated one do:
    // the take's defaults have to be applied to the nodes even when its curves are not wanted.
    ExpectSamePlacement(*five, *still, FBXKIT_TIME_INFINITE, "without animation");
}

}  // namespace

namespace {

TEST(Fbx5TakesRead, CurveNodesOfATakeCarryTheChannelValues) {
    // "T" has no keys at all, "R" keys one component: every curve node the
    // take makes holds the channel's values.
    const std::string text =
        Header(5800) +
        "Model: \"Model::Box\" {\n\tVersion: 194\n}\n"
        "Takes:  {\n\tCurrent: \"T\"\n\tTake: \"T\" {\n\t\tModel: \"Model::Box\" {\n\t\t\tVersion: 1.1\n"
        "\t\t\tChannel: \"Transform\" {\n"
        "\t\t\t\tChannel: \"T\" {\n"
        "\t\t\t\t\tChannel: \"X\" {\n\t\t\t\t\t\tDefault: 5\n\t\t\t\t\t}\n"
        "\t\t\t\t\tChannel: \"Y\" {\n\t\t\t\t\t\tDefault: 6\n\t\t\t\t\t}\n"
        "\t\t\t\t\tChannel: \"Z\" {\n\t\t\t\t\t\tDefault: 7\n\t\t\t\t\t}\n"
        "\t\t\t\t}\n"
        "\t\t\t\tChannel: \"R\" {\n"
        "\t\t\t\t\tChannel: \"X\" {\n\t\t\t\t\t\tDefault: 10\n\t\t\t\t\t}\n"
        "\t\t\t\t\tChannel: \"Y\" {\n\t\t\t\t\t\tDefault: 20\n\t\t\t\t\t}\n"
        "\t\t\t\t\tChannel: \"Z\" {\n\t\t\t\t\t\tDefault: 30\n\t\t\t\t\t\tKeyVer: 4004\n\t\t\t\t\t\tKeyCount: 2\n"
        "\t\t\t\t\t\tKey: 0,30,L,46186158000,60,L\n\t\t\t\t\t}\n"
        "\t\t\t\t}\n"
        "\t\t\t}\n\t\t}\n\t}\n}\n";
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const DirectRead read = ReadWithTakes(session, fixture5::WriteText("curvenodevalues.fbx", text), scene, {"T"});
    ASSERT_TRUE(read.mRead) << read.mStatus.GetErrorString();
    FbxNode* box = NodeNamed(*scene, "Box");
    ASSERT_NE(box, nullptr);
    // The model block itself states no transform, so these local values can have come only from
    // the Default fields of the take's channels.
    EXPECT_EQ(box->LclTranslation.Get(), FbxDouble3(5, 6, 7));
    EXPECT_EQ(box->LclRotation.Get(), FbxDouble3(10, 20, 30));
    const FbxAnimStack* stack = StackNamed(*scene, "T");
    ASSERT_NE(stack, nullptr);
    for (const auto& [property, values] : {std::pair{&box->LclTranslation, FbxDouble3(5, 6, 7)},
                                           std::pair{&box->LclRotation, FbxDouble3(10, 20, 30)}}) {
        const FbxAnimCurveNode* node = property->GetCurveNode(stack->GetLayer(0));
        // The translation has no keys, so the take may leave it without a curve node and that is
        // accepted; if there is one, it must hold the values. The rotation gets no such leave, as
        // the last assertion of the test shows.
        if (!node) continue;
        // The fallback of -1 is none of the expected values, so a channel that the curve node does
        // not have cannot pass. For the rotation the X and Y components have no key, and their 10
        // and 20 must be there all the same.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(node->GetChannelValue<double>(k, -1.0), values[k]) << property->GetName() << k;
    }
    ASSERT_NE(box->LclRotation.GetCurveNode(stack->GetLayer(0)), nullptr);
}

}  // namespace

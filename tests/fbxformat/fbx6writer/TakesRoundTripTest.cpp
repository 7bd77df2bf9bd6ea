// Takes and scene settings written by our FBX 6 writer in every form and
// for both targets come back through our reader: stacks with their layers,
// curves and time warps, and the "Version5" settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Fbx6Written.h"
#include "fbxformat/common/FbxCurveNodeFields.h"
#include "TakesAndSettingsChecks.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/animation/FbxTakeTimeWarpSet.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"

namespace {

namespace fs = std::filesystem;
using takecheck::NodeNamed;
using takecheck::StackNamed;

// Keys (seconds, value) of one curve.
using Keys = std::vector<std::pair<double, float>>;

// Keys are given in seconds and all become linear. The curve node is created in the layer on
// demand, and a curve already on the channel is extended, not replaced.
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

// Layers are named L0, L1 and so on in order, so GetLayer(0) is L0. A count of 0 gives a stack
// with no layers at all, which the "Hollow" case needs.
FbxAnimStack* AddStack(FbxScene* pScene, const char* pName, int pLayers) {
    FbxAnimStack* stack = FbxAnimStack::Create(pScene, pName);
    for (int l = 0; l < pLayers; ++l)
        stack->AddMember(FbxAnimLayer::Create(pScene, (std::string("L") + std::to_string(l)).c_str()));
    return stack;
}

struct Built {
    FbxScene* mScene;
    FbxAnimCurve* mWarp;
};

// Four stacks: "Run Fast" with two layers and a time warp, "Walk" with a
// rotation and a generic node's channel, "Default" (never written) and
// "Still" without keys or a take descriptor.
void BuildScene(FbxScene* pScene) {
    FbxNode* cube = FbxNode::Create(pScene, "Cube");
    FbxNode* ball = FbxNode::Create(pScene, "Ball");
    pScene->GetRootNode()->AddChild(cube);
    pScene->GetRootNode()->AddChild(ball);
    // The generic node is created in the scene and not attached to the node tree, so the test
    // later searches for it by type.
    FbxGenericNode* generic = FbxGenericNode::Create(pScene, "Knob");
    FbxProperty turn = FbxProperty::Create(generic, FbxDoubleDT, "Turn");
    turn.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
    turn.ModifyFlag(FbxPropertyFlags::eUserDefined, true);

    FbxAnimStack* run = AddStack(pScene, "Run Fast", 2);
    // The two layers animate different channels of the same property with different key counts:
    // three keys on channel 0 in the lower layer, two on channel 1 in the upper. Keys that end up
    // in the wrong layer or channel are thus caught.
    Animate(cube->LclTranslation, run->GetLayer(0), 0, {{0.0, 1.0f}, {1.0, 2.0f}, {2.0, -3.0f}});
    Animate(cube->LclTranslation, run->GetLayer(1), 1, {{0.5, 10.0f}, {1.5, 20.0f}});
    // The warp has two linear keys, value 0 at 0 seconds and 1 at 2 seconds, the same stretch that
    // the translation keys of the lower layer cover.
    FbxAnimCurve* warp = FbxAnimCurve::Create(pScene, "Slow");
    warp->KeySet(warp->KeyAdd(FbxTime(0)), FbxTime(0), 0.0f, FbxAnimCurveDef::eInterpolationLinear);
    warp->KeySet(warp->KeyAdd(FbxTime::FromSecondDouble(2.0)), FbxTime::FromSecondDouble(2.0), 1.0f,
                 FbxAnimCurveDef::eInterpolationLinear);
    // The set is filed under the stack's name and the curve under id 12. The test asks for both
    // again after the read, so the strings and the id must match there.
    pScene->AddTakeTimeWarpSet("Run Fast")->Add(12, warp);
    // Besides being in the set, the warp is connected to the curve node it drives. This link is
    // what the test compares with the set's curve after reading.
    cube->LclTranslation.GetCurveNode(run->GetLayer(0))->ConnectSrcObject(warp);

    FbxAnimStack* walk = AddStack(pScene, "Walk", 1);
    Animate(ball->LclRotation, walk->GetLayer(0), 2, {{0.0, 0.0f}, {3.0, 90.0f}});
    Animate(turn, walk->GetLayer(0), 0, {{1.0, 0.25f}, {2.0, 0.75f}});
    // Only "Walk" gets a descriptor. It carries the description and the 0 to 3 second span, while
    // "Run Fast" has none so that its span must be derived from its keys.
    FbxTakeDescriptor walkTake("Walk");
    walkTake.mDescription = "a walk";
    walkTake.mLocalTimeSpan.Set(FbxTime(0), FbxTime::FromSecondDouble(3.0));
    walkTake.mReferenceTimeSpan = walkTake.mLocalTimeSpan;
    pScene->StoreTakeDescriptor(walkTake);

    // "Default" is given real keys, so its absence from the file can't be put down to its being
    // empty.
    FbxAnimStack* other = AddStack(pScene, "Default", 1);
    Animate(cube->LclScaling, other->GetLayer(0), 0, {{0.0, 1.0f}, {1.0, 2.0f}});
    AddStack(pScene, "Still", 1);
    // A stack without layers has no take to write: it is left out whole.
    AddStack(pScene, "Hollow", 0);
    pScene->GetGlobalSettings().ActiveAnimStackName.Set("Walk");
}

// The parameter is the file form. The fixture holds no state: each test creates its own session
// and scenes.
class TakesRoundTrip : public ::testing::TestWithParam<written6::Form> {};

TEST_P(TakesRoundTrip, StacksLayersCurvesAndTimeWarpsComeBack) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    BuildScene(scene);
    // Counted after BuildScene, so the stored "Walk" descriptor is included and a descriptor the
    // writer adds for another stack would show as a difference.
    const int descriptorsBefore = scene->GetTakeDescriptorCount();
    const fs::path path = readertest::TempDir() / (std::string("takes_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    EXPECT_EQ(scene->GetTakeDescriptorCount(), descriptorsBefore) << "the document's take descriptors stay as they were";
    EXPECT_EQ(scene->GetTakeDescriptor("Walk")->mLocalTimeSpan.GetStop(), FbxTime::FromSecondDouble(3.0));
    // The lookup is static, so a warp left registered would outlive this write and could be picked
    // up by later work under the same id. It is checked before the import below runs.
    EXPECT_EQ(KeyCurveNode::TimeWarpById(12), nullptr) << "no time warp stays current after the write";

    // The file itself: the take file names and the stacks written.
    const written::Record file = written6::ReadFile(path);
    const written::Record* takes = file.Child("Takes");
    ASSERT_NE(takes, nullptr);
    std::vector<std::string> names, fileNames;
    for (const written::Record& take : takes->mChildren) {
        // Records of other kinds inside "Takes" are passed over, so only real takes count.
        if (take.mName != "Take") continue;
        names.push_back(take.Value(0));
        const written::Record* fileName = take.Child("FileName");
        // A take without a file name adds an empty string, which keeps the two lists in step and
        // makes the comparison fail at the right entry.
        fileNames.push_back(fileName ? fileName->Value(0) : "");
    }
    // Five stacks go in and three come out, in the order they were created: "Default" is dropped
    // by name and "Hollow" for its lack of layers.
    EXPECT_EQ(names, (std::vector<std::string>{"Run Fast", "Walk", "Still"}));
    // The space in "Run Fast" becomes an underscore in the file name only; the take's own name
    // above keeps it.
    EXPECT_EQ(fileNames, (std::vector<std::string>{"Run_Fast.tak", "Walk.tak", "Still.tak"}));

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    EXPECT_FALSE(read.mStatus.Error()) << read.mStatus.GetErrorString();
    EXPECT_EQ(std::string(back->GetGlobalSettings().ActiveAnimStackName.Get().Buffer()), "Walk");
    EXPECT_EQ(StackNamed(*back, "Default"), nullptr);

    const FbxAnimStack* run = StackNamed(*back, "Run Fast");
    ASSERT_NE(run, nullptr);
    // Has to be an assertion that stops the test, since GetLayer(1) is used further down.
    ASSERT_EQ(run->GetLayerCount(), 2) << "the second layer comes back from the layer channels";
    const FbxNode* cube = NodeNamed(*back, "Cube");
    ASSERT_NE(cube, nullptr);
    const FbxAnimCurveNode* base = cube->LclTranslation.GetCurveNode(run->GetLayer(0));
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->GetCurve(0), nullptr);
    EXPECT_EQ(base->GetCurve(0)->KeyGetCount(), 3);
    // Key 2 is the last of the three, the one set to -3 at 2 seconds. Together with the count and
    // the time of key 1, this pins the order of the keys.
    EXPECT_EQ(base->GetCurve(0)->KeyGetValue(2), -3.0f);
    EXPECT_EQ(base->GetCurve(0)->KeyGetTime(1), FbxTime::FromSecondDouble(1.0));
    EXPECT_EQ(base->GetCurve(0)->KeyGetInterpolation(0), FbxAnimCurveDef::eInterpolationLinear);
    const FbxAnimCurveNode* upper = cube->LclTranslation.GetCurveNode(run->GetLayer(1));
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(upper->GetCurve(1), nullptr);
    // Channel 1 of the upper layer: its second key, set to 20 at 1.5 seconds.
    EXPECT_EQ(upper->GetCurve(1)->KeyGetValue(1), 20.0f);
    const FbxTakeTimeWarpSet* warps = back->GetTakeTimeWarpSet("Run Fast");
    ASSERT_NE(warps, nullptr);
    ASSERT_NE(warps->Find(12), nullptr) << "the warp keeps its id";
    EXPECT_EQ(warps->Find(12)->KeyGetCount(), 2);
    // Compares pointers, not keys: the curve connected to the node must be the very object the set
    // holds under id 12. A separate copy with equal keys would fail.
    EXPECT_EQ(base->GetSrcObject<FbxAnimCurve>(0), warps->Find(12)) << "and still drives the translation";
    // The computed span of a take without descriptor: its keys.
    EXPECT_EQ(run->GetLocalTimeSpan().GetStop(), FbxTime::FromSecondDouble(2.0));

    const FbxAnimStack* walk = StackNamed(*back, "Walk");
    ASSERT_NE(walk, nullptr);
    // The text was set on the take descriptor and is read here from the stack's own Description
    // property, so it has to travel from one to the other.
    EXPECT_EQ(std::string(walk->Description.Get().Buffer()), "a walk");
    const FbxAnimCurveNode* rotation = NodeNamed(*back, "Ball")->LclRotation.GetCurveNode(walk->GetLayer(0));
    ASSERT_NE(rotation, nullptr);
    ASSERT_NE(rotation->GetCurve(2), nullptr);
    // The second of the two rotation keys, 90 at 3 seconds on channel 2.
    EXPECT_EQ(rotation->GetCurve(2)->KeyGetValue(1), 90.0f);
    const FbxObject* knob = nullptr;
    for (int i = 0; i < back->GetSrcObjectCount<FbxGenericNode>(); ++i)
        if (std::string(back->GetSrcObject<FbxGenericNode>(i)->GetName()) == "Knob") knob = back->GetSrcObject<FbxGenericNode>(i);
    ASSERT_NE(knob, nullptr);
    const FbxAnimCurveNode* turn = knob->FindProperty("Turn").GetCurveNode(walk->GetLayer(0));
    ASSERT_NE(turn, nullptr) << "a generic node's channel";
    ASSERT_NE(turn->GetCurve(0), nullptr);
    EXPECT_EQ(turn->GetCurve(0)->KeyGetValue(1), 0.75f);

    const FbxAnimStack* still = StackNamed(*back, "Still");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetLocalTimeSpan().GetStart(), FbxTime(0));
    EXPECT_EQ(still->GetLocalTimeSpan().GetStop(), FbxTime::FromSecondDouble(1.0)) << "no keys span 0 to 1 second";
}

TEST_P(TakesRoundTrip, SettingsComeBack) {
    const written6::Form& form = GetParam();
    // Runs once without shadow planes and once with three, because the other shadow fields depend
    // on there being a plane. Each pass has its own session, and SCOPED_TRACE puts the plane count
    // into failure messages.
    for (const int planes : {0, 3}) {
        SCOPED_TRACE(planes);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
        FbxSceneLightSettings& light = scene->GetSceneLightSettings();
        light.AssignFogEnable(true);
        light.AssignFogMode(1);
        light.AssignFogDensity(0.5);
        light.AssignFogStart(10.0);
        light.AssignFogEnd(250.0);
        // The alpha of 0.5 is deliberately not what comes back: the check below expects 1.0, so
        // only the three colour components survive the file.
        light.AssignFogColor(FbxColor(0.1, 0.2, 0.3, 0.5));
        for (int i = 0; i < planes; ++i) {
            FbxShadowPlaneRecord plane;
            // Planes 0 and 2 are enabled and plane 1 is not, and the origins are (0,0,0), (1,2,0)
            // and (2,4,0), so planes read back in another order would be noticed.
            plane.mEnable = i != 1;
            plane.mOrigin = FbxVector4(i, 2.0 * i, 0.0, 0.0);
            plane.mNormal = FbxVector4(0.0, 1.0, 0.0, 0.0);
            light.AddShadowPlane(plane);
        }
        // Set in both passes, also when there are no planes. In that pass the values are expected
        // to be lost, and false and 0 come back instead of true and 60.
        light.AssignUseShadow(true);
        light.AssignShadowIntensity(60.0);
        FbxGlobalSettings& settings = scene->GetGlobalSettings();
        settings.SetAmbientColor(FbxColor(0.25, 0.5, 0.75));
        settings.SetTimeMode(FbxTime::ePAL);
        settings.SetTimeProtocol(1);
        settings.SetSnapOnFrameMode(3);
        // Gives Mark0, Mark1 and Mark2 at raw times 0, 1000 and 2000, with the loop flag on the
        // last alone. The current marker is set to 2 afterwards, when that marker exists.
        for (int i = 0; i < 3; ++i) settings.AddTimeMarker({FbxString("Mark") + FbxString(i), FbxTime(1000 * i), i == 2});
        settings.SetCurrentTimeMarker(2);
        // Raw time units. A start as small as 7 would be lost if the span were rounded to frames
        // or passed through coarse seconds.
        settings.SetTimelineDefaultTimeSpan(FbxTimeSpan(FbxTime(7), FbxTime(46186158000LL)));
        scene->GetProducerCameraSettings().AssignDefaultViewingMode(2);
        settings.SetDefaultCamera("Producer Front");

        // Both passes of a form use the same path. The second write replaces the first file, which
        // has been read back by then.
        const fs::path path = readertest::TempDir() / (std::string("settings_") + form.mName + ".fbx");
        ASSERT_TRUE(written6::Write(session, scene, path, form).mOk);
        FbxScene* back = FbxScene::Create(session.Manager(), "Back");
        ASSERT_TRUE(session.Import(path, back).mImported);
        const FbxSceneLightSettings& lightBack = back->GetSceneLightSettings();
        EXPECT_TRUE(lightBack.FogEnable());
        EXPECT_EQ(lightBack.FogMode(), 1);
        EXPECT_EQ(lightBack.FogDensity(), 0.5);
        EXPECT_EQ(lightBack.FogStart(), 10.0);
        EXPECT_EQ(lightBack.FogEnd(), 250.0);
        // Exact comparison of a double that has no finite binary form: the file must keep enough
        // digits, and a detour through float would fail here.
        EXPECT_EQ(lightBack.FogColor().mGreen, 0.2);
        EXPECT_EQ(lightBack.FogColor().mAlpha, 1.0);
        // Stops the test on a wrong count, as the loop below dereferences the plane at each index.
        ASSERT_EQ(lightBack.ShadowPlaneCount(), planes);
        for (int i = 0; i < planes; ++i) {
            EXPECT_EQ(lightBack.ShadowPlaneAt(i)->mEnable, i != 1);
            EXPECT_EQ(lightBack.ShadowPlaneAt(i)->mOrigin[1], 2.0 * i);
            EXPECT_EQ(lightBack.ShadowPlaneAt(i)->mNormal[1], 1.0);
        }
        // Without planes the shadow fields are not written; the reader's
        // defaults stand.
        EXPECT_EQ(lightBack.UseShadow(), planes > 0);
        EXPECT_EQ(lightBack.ShadowIntensity(), planes > 0 ? 60.0 : 0.0);
        const FbxGlobalSettings& back5 = back->GetGlobalSettings();
        EXPECT_EQ(back5.AmbientColor.Get()[1], 0.5);
        // The ambient colour was set once, on the global settings, and is expected in both places
        // after the read: there and in the scene's light settings.
        EXPECT_EQ(lightBack.AmbientLightColor().mBlue, 0.75);
        EXPECT_EQ(back5.GetTimeMode(), FbxTime::ePAL);
        EXPECT_EQ(back5.GetTimeProtocol(), 1);
        EXPECT_EQ(back5.GetSnapOnFrameMode(), 3);
        ASSERT_EQ(back5.GetTimeMarkerCount(), 3);
        EXPECT_EQ(std::string(back5.TimeMarkerAt(2)->mName.Buffer()), "Mark2");
        EXPECT_EQ(back5.TimeMarkerAt(2)->mTime, FbxTime(2000));
        EXPECT_TRUE(back5.TimeMarkerAt(2)->mLoop);
        EXPECT_EQ(back5.GetCurrentTimeMarker(), 2);
        FbxTimeSpan timeline;
        // The span is returned through the argument, so it starts as a default one and is filled
        // by the call.
        back5.GetTimelineDefaultTimeSpan(timeline);
        EXPECT_EQ(timeline.GetStart(), FbxTime(7));
        EXPECT_EQ(timeline.GetStop(), FbxTime(46186158000LL));
        EXPECT_EQ(std::string(back5.GetDefaultCamera().Buffer()), "Producer Front");
        EXPECT_EQ(back->GetProducerCameraSettings().DefaultViewingMode(), 2);
    }
}

TEST(TakesRoundTripRates, EveryFrameRateByItsShortNameAndACustomOne) {
    readertest::KitSession session;
    // Walks through the modes by their numeric values, from eFrames120 up to but not including
    // eModesCount, so a mode added before the end marker is tested without a change here.
    for (int mode = FbxTime::eFrames120; mode < FbxTime::eModesCount; ++mode) {
        SCOPED_TRACE(mode);
        FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
        scene->GetGlobalSettings().SetTimeMode(static_cast<FbxTime::EMode>(mode));
        // Only the custom mode needs a rate of its own; for the others the mode alone determines
        // it.
        if (mode == FbxTime::eCustom) scene->GetGlobalSettings().SetCustomFrameRate(12.5);
        // One path serves all modes. This works because each pass has read the file back before
        // the next one overwrites it.
        const fs::path path = readertest::TempDir() / "rates6.fbx";
        ASSERT_TRUE(written6::Write(session, scene, path, FbxWriterV6::eASCII, "").mOk);
        const written::Record file = written6::ReadFile(path);
        const written::Record* version5 = file.Child("Version5");
        ASSERT_NE(version5, nullptr);
        const written::Record* settings = version5->Child("Settings");
        ASSERT_NE(settings, nullptr);
        ASSERT_NE(settings->Child("FrameRate"), nullptr);
        // With no "TimeMode" record in these settings, the reader has nothing but "FrameRate" here
        // to recover the mode from, which is what the comparison below relies on.
        EXPECT_EQ(settings->Child("TimeMode"), nullptr);
        FbxScene* back = FbxScene::Create(session.Manager(), "Back");
        ASSERT_TRUE(session.Import(path, back).mImported);
        EXPECT_EQ(back->GetGlobalSettings().GetTimeMode(), mode) << settings->Child("FrameRate")->Value(0);
        if (mode == FbxTime::eCustom) { EXPECT_EQ(back->GetGlobalSettings().GetCustomFrameRate(), 12.5); }
        // The session spans the whole loop, so both scenes are destroyed at the end of a pass;
        // otherwise they would pile up in its manager, two for each mode.
        scene->Destroy();
        back->Destroy();
    }
}

// Every test of the fixture runs once for each form. The form's name becomes the test's suffix, so
// it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Forms, TakesRoundTrip, ::testing::ValuesIn(written6::kForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

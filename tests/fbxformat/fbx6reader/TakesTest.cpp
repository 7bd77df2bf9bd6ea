// Takes of FBX 6 files: the animated corpus scenes against their FBX 7
// twins, and small files for layer channels, time warps, take-file names,
// time offsets and damaged channel blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "Fbx6Fixture.h"
#include "SharedInputs.h"
#include "TakesAndSettingsChecks.h"
#include "fbxformat/common/FbxCurveNodeFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/animation/FbxTakeTimeWarpSet.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxLight.h"

namespace {

using fixture6::Connections;
using fixture6::Definitions;
using fixture6::Model;
using takecheck::NodeNamed;
using takecheck::StackNamed;

// ---- corpus twins

// The FBX 6 file and the FBX 7 file of the same scene.
constexpr std::pair<const char*, const char*> kTwins[] = {
    {"a_transform_animation_6100_binary.fbx", "a_transform_animation_7500_binary.fbx"},
    {"a_anim_light_6100_binary.fbx", "a_anim_light_7500_ascii.fbx"},
    {"a_interpolation_modes_6100_ascii.fbx", "a_interpolation_modes_7500_ascii.fbx"},
    {"a_interpolation_modes_6100_binary.fbx", "a_interpolation_modes_7500_ascii.fbx"},
    {"a_long_keyframes_6100_binary.fbx", "a_long_keyframes_7700_ascii.fbx"},
    {"a_game_sausage_6100_ascii_spin.fbx", "a_game_sausage_7500_ascii_spin.fbx"},
    {"a_game_sausage_6100_binary_spin.fbx", "a_game_sausage_7500_ascii_spin.fbx"},
    {"a_game_sausage_6100_ascii_deform.fbx", "a_game_sausage_7500_binary_deform.fbx"},
    {"a_game_sausage_6100_ascii_wiggle.fbx", "a_game_sausage_7500_ascii.fbx"},
    {"a_game_sausage_6100_binary_combined.fbx", "a_game_sausage_7500_ascii.fbx"},
};

// The curves of two curve nodes: same keys (time, value, interpolation) and
// the same course between and beyond the keys. The two files come from
// different exporters, which store a key's tangents differently (FBX 6 files
// as user tangents with the slopes of their day, some flat, FBX 7 files as
// automatic ones), so the course agrees within a share of the curve's range;
// the tangents as the FBX 6 file states them are checked exactly by the
// corpus read test.
void ExpectSameCurves(const FbxAnimCurveNode& pRead, const FbxAnimCurveNode& pTwin, const std::string& pWhere) {
    // A failed ASSERT returns from this helper only. The calling test carries on with its next
    // property and still counts the curve node.
    ASSERT_EQ(pRead.GetChannelsCount(), pTwin.GetChannelsCount()) << pWhere;
    for (int channel = 0; channel < int(pTwin.GetChannelsCount()); ++channel) {
        const FbxAnimCurve* twin = pTwin.GetCurve(channel);
        const FbxAnimCurve* read = pRead.GetCurve(channel);
        const std::string where = pWhere + "[" + std::to_string(channel) + "]";
        // The twin decides what is required. Where it has no curve or no keys, the read side may
        // hold anything, including no curve at all.
        if (!twin || twin->KeyGetCount() == 0) continue;
        ASSERT_NE(read, nullptr) << where;
        ASSERT_EQ(read->KeyGetCount(), twin->KeyGetCount()) << where;
        // The range starts from the first key, which exists because empty curves were skipped
        // above.
        float low = twin->KeyGetValue(0), high = low;
        for (int k = 0; k < twin->KeyGetCount(); ++k) {
            EXPECT_EQ(read->KeyGetTime(k), twin->KeyGetTime(k)) << where << " key " << k;
            // The tolerance is relative for large values and absolute for small ones: a key of 200
            // may differ by 0.002, a key of 0.01 by 0.00001.
            EXPECT_NEAR(read->KeyGetValue(k), twin->KeyGetValue(k), 1e-5 * std::max(1.0f, std::fabs(twin->KeyGetValue(k))))
                << where << " key " << k;
            EXPECT_EQ(read->KeyGetInterpolation(k), twin->KeyGetInterpolation(k)) << where << " key " << k;
            low = std::min(low, twin->KeyGetValue(k));
            high = std::max(high, twin->KeyGetValue(k));
        }
        // Allows 15 percent of the range of the key values: a curve running from 0 to 10 may
        // differ by 1.5. The range is taken as at least 0.001, so that a flat curve doesn't end up
        // with a tolerance of zero.
        const double tolerance = 0.15 * std::max(1e-3f, high - low);
        FbxTimeSpan span;
        twin->GetTimeInterval(span);
        // Divides the span into about 37 steps, which makes most samples fall between keys. The
        // added 1 keeps the step above zero when start and stop coincide, as with a single key;
        // otherwise the loop below would not end.
        const FbxLongLong step = (span.GetStop().Get() - span.GetStart().Get()) / 37 + 1;
        // Starts one step before the first key and goes up to one step past the last, so the
        // extrapolation on both sides is sampled too.
        for (FbxLongLong t = span.GetStart().Get() - step; t <= span.GetStop().Get() + step; t += step)
            EXPECT_NEAR(const_cast<FbxAnimCurve*>(read)->Evaluate(FbxTime(t)),
                        const_cast<FbxAnimCurve*>(twin)->Evaluate(FbxTime(t)), tolerance)
                << where << " at " << t;
    }
}

// Imports both files of each pair and walks the FBX 7 scene, looking up each animated property by
// name in the FBX 6 scene. What only the FBX 6 scene has goes unnoticed here.
TEST(Fbx6Takes, AnimatedCorpusScenesReadTheCurvesOfTheirFbx7Twins) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    const std::filesystem::path corpus(VANTREL_CORPUS_DIR);
    int comparedNodes = 0;
    for (const auto& [six, seven] : kTwins) {
        SCOPED_TRACE(six);
        // Each pair gets a session of its own, so nothing from one import can reach the scenes of
        // the next pair.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxScene* twin = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(corpus / six, scene);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        // A successful import can still leave an error in its status, so the two are checked
        // separately.
        EXPECT_FALSE(read.mStatus.Error()) << read.mStatus.GetErrorString();
        ASSERT_TRUE(session.Import(corpus / seven, twin).mImported);
        for (int s = 0; s < twin->GetSrcObjectCount<FbxAnimStack>(); ++s) {
            const FbxAnimStack* twinStack = twin->GetSrcObject<FbxAnimStack>(s);
            const FbxAnimStack* stack = StackNamed(*scene, twinStack->GetName());
            // A stack or node of the twin that the FBX 6 scene lacks is skipped, since the two
            // files need not hold the same takes. The count at the end makes up for this leniency.
            if (!stack) continue;
            EXPECT_EQ(stack->GetLocalTimeSpan(), twinStack->GetLocalTimeSpan()) << twinStack->GetName();
            FbxAnimLayer* twinLayer = twinStack->GetLayer(0);
            FbxAnimLayer* layer = stack->GetLayer(0);
            ASSERT_NE(layer, nullptr);
            for (int i = 0; i < twin->GetSrcObjectCount<FbxNode>(); ++i) {
                const FbxNode* twinNode = twin->GetSrcObject<FbxNode>(i);
                const FbxNode* node = NodeNamed(*scene, twinNode->GetName());
                if (!node) continue;
                for (FbxProperty p = twinNode->GetFirstProperty(); p.IsValid(); p = twinNode->GetNextProperty(p)) {
                    const FbxAnimCurveNode* twinCurves = p.GetCurveNode(twinLayer);
                    if (!twinCurves || !twinCurves->IsAnimated()) continue;
                    const FbxProperty mine = node->FindProperty(p.GetName());
                    // Unlike a missing node, a missing property is a failure once the node has
                    // been found. ASSERT stands in the test body here, so it also ends the
                    // remaining pairs.
                    ASSERT_TRUE(mine.IsValid()) << twinNode->GetName() << "." << p.GetName();
                    const FbxAnimCurveNode* curves = mine.GetCurveNode(layer);
                    ASSERT_NE(curves, nullptr) << twinNode->GetName() << "." << p.GetName();
                    ExpectSameCurves(*curves, *twinCurves, std::string(twinNode->GetName()) + "." + p.GetName());
                    ++comparedNodes;
                }
            }
        }
    }
    // Guards against a run in which names don't match and the skips above leave nothing to
    // compare. The count adds up curve nodes, not single curves, over all pairs.
    EXPECT_GT(comparedNodes, 30);
}

// ---- small files

// A take block with one channel field per entry of pChannels (written by
// the body) for "Model::Cube", under a take named like pTake.
void WriteTakeFile(const std::filesystem::path& pPath, const readertest::FileForm& pForm, const char* pTake,
                   const char* pFileName, const fixture6::Body& pTakeBody, const fixture6::Body& pExtra = {}) {
    readertest::WriteFbx(pPath, pForm, [&](FbxFieldContainer& c) {
        Definitions(c, {"Model"});
        // One cube, connected to the scene root below, is all the take needs: the blocks written
        // by the body find their target by the name "Model::Cube".
        readertest::StartBlockField(c, "Objects");
        Model(c, "Model::Cube");
        readertest::EndBlockField(c);
        Connections(c, {{"OO", "Model::Cube", "Model::Scene"}});
        readertest::StartBlockField(c, "Takes");
        c.WriteStringField("Current", pTake);
        // The take name is the value of the field and must be put before the block is opened,
        // which is why this field is started by hand and not with StartBlockField.
        c.StartField("Take");
        c.PutString(pTake);
        c.StartBlock();
        // With nullptr the take has no "FileName" field at all, which is not the same as an empty
        // one.
        if (pFileName) c.WriteStringField("FileName", pFileName);
        // Both spans run from 0 to one second, independent of the keys the body writes. Tests that
        // look at the local span rely on the start being 0.
        c.WriteTimeSpanField("LocalTime", FbxTime(0), FbxTime(46186158000LL));
        c.WriteTimeSpanField("ReferenceTime", FbxTime(0), FbxTime(46186158000LL));
        pTakeBody(c);
        readertest::EndBlockField(c);
        readertest::EndBlockField(c);
        // Runs after the "Takes" block is closed, so whatever it writes stands at the top level of
        // the file. The default is an empty function, which must not be called.
        if (pExtra) pExtra(c);
    });
}

// A key curve with keys at the given times and values, linear.
KeyCurveNode* Channel(const char* pName, std::initializer_list<std::pair<FbxLongLong, float>> pKeys) {
    // The node is created with new and handed to the caller, who either adds it to a parent or
    // keeps it in a unique_ptr.
    auto* node = new KeyCurveNode(pName);
    auto* curve = KFCurve::Create();
    KFCurveKeyAttr linear;
    linear.mFlags = KFCurveFlag::kLinear;
    for (const auto& [time, value] : pKeys) curve->KeyInsert(time, value, linear);
    // The static value follows the first key. An empty list has no first element to read, so such
    // a curve keeps the value it was created with.
    if (pKeys.size() > 0) curve->SetValue(pKeys.begin()->second);
    node->SetKeyCurve(curve);
    return node;
}

// "Lcl Translation" as written in a take: T with X, Y and Z.
KeyCurveNode* Translation(float pX) {
    auto* t = new KeyCurveNode("T", KeyCurveNodeType::eLocalTranslation);
    // Key 0 is 0 at time 0 and key 1 is pX at one second. The tests recognise which translation
    // they got by reading the value of key 1.
    t->AddChild(Channel("X", {{0, 0.0f}, {FBXKIT_TC_SECOND, pX}}));
    // Y and Z are written without keys, so T has its three channels but only X is animated.
    t->AddChild(Channel("Y", {}));
    t->AddChild(Channel("Z", {}));
    t->SetLayerTypeNumber(eLayerTranslation);
    return t;
}

// A "Model" channel block whose "Transform" holds the translation.
void WriteTransformModel(FbxFieldContainer& c, const char* pModel, const KeyCurveNode& pTranslation) {
    c.StartField("Model");
    c.PutString(pModel);
    c.StartBlock();
    c.WriteDoubleField("Version", 1.1);
    // T may not stand directly in the "Model" block: it is taken as "Lcl Translation" only inside
    // a channel called "Transform".
    c.StartField("Channel");
    c.PutString("Transform");
    c.StartBlock();
    CurveNodeStore(pTranslation, c, false, true, false, "Channel", false, 4005);
    // The two ends close the "Transform" channel and then the "Model" field, in the reverse order
    // of their opening.
    readertest::EndBlockField(c);
    readertest::EndBlockField(c);
}

// Follows stack, node, layer and curve node down to channel 0, which is X. Answers nullptr as soon
// as one of them is missing, so a test can check the whole path with one ASSERT_NE.
const FbxAnimCurve* TranslationX(FbxScene* pScene, const char* pStack, int pLayer = 0) {
    const FbxAnimStack* stack = StackNamed(*pScene, pStack);
    const FbxNode* cube = NodeNamed(*pScene, "Cube");
    if (!stack || !cube || !stack->GetLayer(pLayer)) return nullptr;
    const FbxAnimCurveNode* curves = cube->LclTranslation.GetCurveNode(stack->GetLayer(pLayer));
    return curves ? curves->GetCurve(0) : nullptr;
}

// The main file holds 5 as the last X value and the take file holds 99, so the value read tells
// which of the two was used.
TEST(Fbx6Takes, TakeFileNamesThatLeaveTheFolderAreNeverOpened) {
    // The extra "inner" folder gives the names with ".." a parent folder that belongs to this
    // test.
    const auto dir = readertest::TempDir() / "takefiles6" / "inner";
    std::filesystem::create_directories(dir);
    // Take files with other keys wherever the names point.
    const auto otherKeys = [](const std::filesystem::path& pPath) {
        readertest::WriteFbx(pPath, fixture6::kBinary, [](FbxFieldContainer& c) {
            std::unique_ptr<KeyCurveNode> t(Translation(99.0f));
            WriteTransformModel(c, "Model::Cube", *t);
        });
    };
    // Only this one take file is written, and the relative and absolute names lead to it. Nothing
    // is put at the share and drive names; for them the import has to succeed with the keys of the
    // main file.
    otherKeys(dir.parent_path() / "x.tak");
    const std::string absolute = (dir.parent_path() / "x.tak").string();
    const std::string names[] = {"..\\x.tak", "../x.tak", absolute, "\\\\server\\share\\x.tak", "//server/share/x.tak",
                                 "C:\\x.tak"};
    for (const std::string& fileName : names) {
        SCOPED_TRACE(fileName);
        // The same file is rewritten for each name, and SCOPED_TRACE tells which name a failure
        // belongs to.
        const auto path = dir / "take.fbx";
        WriteTakeFile(path, fixture6::kAscii, "Walk", fileName.c_str(), [](FbxFieldContainer& c) {
            std::unique_ptr<KeyCurveNode> t(Translation(5.0f));
            WriteTransformModel(c, "Model::Cube", *t);
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
        const FbxAnimCurve* x = TranslationX(scene, "Walk");
        ASSERT_NE(x, nullptr);
        // Two keys must be there before key 1 may be read.
        ASSERT_EQ(x->KeyGetCount(), 2);
        EXPECT_EQ(x->KeyGetValue(1), 5.0f) << "the keys of the main file, not of the take file";
    }
}

// The take names a file beside the main one that this test doesn't write. The keys must then come
// from the main file's own block, and looking for the file must not leave an error in the status.
TEST(Fbx6Takes, WriterTakeFileNamesReadFromTheMainBlockWithNoErrorLeft) {
    for (const auto& form : {fixture6::kBinary, fixture6::kAscii}) {
        const auto path = readertest::TempDir() / "walkcycle6.fbx";
        WriteTakeFile(path, form, "Walk Cycle", "Walk_Cycle.tak", [](FbxFieldContainer& c) {
            std::unique_ptr<KeyCurveNode> t(Translation(3.0f));
            WriteTransformModel(c, "Model::Cube", *t);
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported);
        EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
        const FbxAnimCurve* x = TranslationX(scene, "Walk Cycle");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->KeyGetValue(1), 3.0f);
        // The active stack comes from the "Current" field and keeps the space of the take name,
        // unlike the file name with its underscore.
        EXPECT_EQ(std::string(scene->GetGlobalSettings().ActiveAnimStackName.Get().Buffer()), "Walk Cycle");
    }
}

// Writes a translation with two nested layer channels and a time warp, and expects three layers
// and a warp curve shared between the warp set and the base layer's node.
TEST(Fbx6Takes, LayerChannelsFillLayersAndTimeWarpsComeWithTheirIds) {
    const auto path = readertest::TempDir() / "layers6.fbx";
    WriteTakeFile(path, fixture6::kBinary, "Run", nullptr, [](FbxFieldContainer& c) {
        // A time warp of id 7 that the translation refers to.
        readertest::StartBlockField(c, "TimeWarps");
        c.WriteIntField("Version", 100);
        c.StartField("TW");
        // The id is the value of the "TW" field, so it is put before the block opens. It is the
        // number that the warp is registered under below and looked up by after the import.
        c.PutInt(7);
        c.StartBlock();
        std::unique_ptr<KeyCurveNode> warp(Channel("Warp", {{0, 0.0f}, {FBXKIT_TC_SECOND, 2.0f}}));
        CurveNodeStore(*warp, c, false, false, false, "Channel", false, 4005);
        readertest::EndBlockField(c);
        readertest::EndBlockField(c);
        // The registry belongs to the class, not to a node. The warp is entered before the
        // translation is stored, so that its id is known when the reference to it is written.
        KeyCurveNode::RegisterTimeWarp(7, warp.get());
        std::unique_ptr<KeyCurveNode> t(Translation(1.0f));
        // The translation only refers to the warp, which the unique_ptr above keeps. Since t is
        // declared later it is destroyed first, so it doesn't outlive the warp it points to.
        t->SetTimeWarp(warp.get());
        // Two layers below the base one.
        KeyCurveNode* layer1 = Translation(10.0f);
        // Layers form a chain and not a list: the base holds the layer with 10, which in turn
        // holds the one with 100. The depth in this chain becomes the layer index.
        layer1->SetLayerChannel(Translation(100.0f));
        t->SetLayerChannel(layer1);
        WriteTransformModel(c, "Model::Cube", *t);
        // The registry must be emptied before warp is destroyed at the end of this function, or it
        // would keep a pointer to a dead node. It also ensures that the import can't find id 7
        // left over from the writing.
        KeyCurveNode::ClearTimeWarps();
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    const FbxAnimStack* stack = StackNamed(*scene, "Run");
    ASSERT_NE(stack, nullptr);
    // The base layer and the two nested ones make 3.
    ASSERT_EQ(stack->GetLayerCount(), 3);
    EXPECT_STREQ(stack->GetLayer(0)->GetName(), "Layer0");
    EXPECT_STREQ(stack->GetLayer(1)->GetName(), "Layer1");
    EXPECT_STREQ(stack->GetLayer(2)->GetName(), "Layer2");
    // Each layer has its own last value, so swapped or merged layers would show up.
    const float expected[] = {1.0f, 10.0f, 100.0f};
    for (int l = 0; l < 3; ++l) {
        const FbxAnimCurve* x = TranslationX(scene, "Run", l);
        ASSERT_NE(x, nullptr) << l;
        EXPECT_EQ(x->KeyGetValue(1), expected[l]) << l;
    }
    // Time warps are kept by the scene under the take's name, since an id has a meaning only
    // within its take.
    const FbxTakeTimeWarpSet* warps = scene->GetTakeTimeWarpSet("Run");
    ASSERT_NE(warps, nullptr);
    ASSERT_EQ(warps->GetCount(), 1);
    const FbxAnimCurve* warp = warps->Find(7);
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(warp->KeyGetCount(), 2);
    // The node can be used without a test here, because TranslationX has already found the cube in
    // the loop above.
    const FbxAnimCurveNode* translation = NodeNamed(*scene, "Cube")->LclTranslation.GetCurveNode(stack->GetLayer(0));
    ASSERT_NE(translation, nullptr);
    // Compares pointers, not keys: the curve node must be connected to the very curve in the warp
    // set, and a copy with equal keys would fail.
    EXPECT_EQ(translation->GetSrcObject<FbxAnimCurve>(0), warp) << "the warp drives the base layer's node";
    // A warp left in the class-wide registry could be picked up by the next file that uses the
    // same id.
    EXPECT_EQ(KeyCurveNode::TimeWarpById(7), nullptr) << "no time warp stays current after the read";
}

// One broken channel must be reported in the status without costing the good channels beside it.
TEST(Fbx6Takes, EmptyChannelNameReportsIncompleteDataAndTheReadGoesOn) {
    const auto path = readertest::TempDir() / "emptychannel6.fbx";
    WriteTakeFile(path, fixture6::kAscii, "Take", nullptr, [](FbxFieldContainer& c) {
        c.StartField("Model");
        c.PutString("Model::Cube");
        c.StartBlock();
        c.StartField("Channel");
        c.PutString("Transform");
        c.StartBlock();
        // A channel without a name among T's channels, then X as usual.
        std::unique_ptr<KeyCurveNode> t(Translation(4.0f));
        // The nameless channel has a key of its own, so the missing name is the only thing that
        // sets it apart from its siblings.
        t->AddChild(Channel("", {{0, 1.0f}}));
        CurveNodeStore(*t, c, false, true, false, "Channel", false, 4005);
        readertest::EndBlockField(c);
        readertest::EndBlockField(c);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    // Both the text and the code are checked, so another failure with the same general code
    // wouldn't pass for this one.
    EXPECT_EQ(std::string(result.mStatus.GetErrorString()), "Incomplete Animation data.");
    EXPECT_EQ(result.mStatus.GetCode(), FbxStatus::eFailure);
    const FbxAnimCurve* x = TranslationX(scene, "Take");
    ASSERT_NE(x, nullptr) << "the channels beside the empty one are read";
    EXPECT_EQ(x->KeyGetValue(1), 4.0f);
}

// Sets an offset on the take description between opening and reading a file, and checks how far
// the keys and the start of the local span move.
TEST(Fbx6Takes, ImportOffsetsMoveKeysAndTheLocalSpan) {
    struct OffsetCase {
        // Kind 0 brings the first key to the offset: keys at 2 and 3 seconds with an offset of 10
        // move by 10 - 2 = 8, to 10 and 11. Kind 1 adds the offset as it is, which gives 12 and
        // 13.
        int mKind;
        double mOffsetSeconds;
        // The expected movement, the same for the keys and for the start of the span.
        double mShiftSeconds;
        // Without keys, kind 0 has no first key to measure from, and the expected shift is 0
        // whatever the offset.
        bool mKeys;
    };
    // Keys at 2 and 3 seconds.
    const OffsetCase cases[] = {{0, 10.0, 8.0, true}, {1, 10.0, 10.0, true}, {0, 10.0, 0.0, false}};
    for (const OffsetCase& offset : cases) {
        SCOPED_TRACE(offset.mKind);
        const auto path = readertest::TempDir() / "offset6.fbx";
        WriteTakeFile(path, fixture6::kBinary, "Take", nullptr, [&](FbxFieldContainer& c) {
            // Leaves the take with its names and spans but no "Model" block.
            if (!offset.mKeys) return;
            // Built by hand because Translation puts its keys at 0 and 1 second, and with a first
            // key at 0 the two kinds would give the same shift.
            auto* t = new KeyCurveNode("T", KeyCurveNodeType::eLocalTranslation);
            t->AddChild(Channel("X", {{2 * FBXKIT_TC_SECOND, 1.0f}, {3 * FBXKIT_TC_SECOND, 2.0f}}));
            t->AddChild(Channel("Y", {}));
            t->AddChild(Channel("Z", {}));
            std::unique_ptr<KeyCurveNode> owner(t);
            WriteTransformModel(c, "Model::Cube", *t);
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        // The reader is driven directly and not through the session's Import, which would leave no
        // moment to change the take description before the document is read.
        FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
        importer->SetIOSettings(session.Settings());
        FbxStatus status;
        {
            // The reader is given references to the importer and the status, so it gets a block of
            // its own and is gone before the importer is destroyed.
            FbxReaderV6 reader(*session.Manager(), *importer, 0, status);
            ASSERT_TRUE(reader.OpenByNameWithFlags(path.string().c_str(), 0)) << status.GetErrorString();
            ASSERT_TRUE(reader.LoadReadSettings(true));
            FbxArray<FbxTakeDescriptor*>* takes = reader.PeekTakeList();
            ASSERT_TRUE(takes && takes->GetCount() == 1);
            // The list holds pointers, so the offset is written into the reader's own description
            // and takes effect in ReadDocument. It has to be set before that call.
            FbxTakeDescriptor* take = (*takes)[0];
            take->mImportOffsetType = offset.mKind;
            take->mImportOffset = FbxTime::FromSecondDouble(offset.mOffsetSeconds);
            ASSERT_TRUE(reader.ReadDocument(scene)) << status.GetErrorString();
            reader.CloseFile();
        }
        importer->Destroy();
        const FbxAnimStack* stack = StackNamed(*scene, "Take");
        ASSERT_NE(stack, nullptr);
        const FbxLongLong shift = FbxTime::FromSecondDouble(offset.mShiftSeconds).Get();
        // The file states a span starting at 0, so after the import the start equals the shift
        // itself.
        EXPECT_EQ(stack->GetLocalTimeSpan().GetStart().Get(), shift);
        if (!offset.mKeys) continue;
        const FbxAnimCurve* x = TranslationX(scene, "Take");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->KeyGetTime(0).Get(), 2 * FBXKIT_TC_SECOND + shift);
        EXPECT_EQ(x->KeyGetTime(1).Get(), 3 * FBXKIT_TC_SECOND + shift);
    }
}

// Writes four animated blocks, of which two have a target and two have none, and expects the first
// two to arrive and the others to do no harm.
TEST(Fbx6Takes, ChannelsReachMaterialsAndNodes) {
    const auto path = readertest::TempDir() / "kinds6.fbx";
    readertest::WriteFbx(path, fixture6::kBinary, [](FbxFieldContainer& c) {
        Definitions(c, {"Model", "Material"});
        readertest::StartBlockField(c, "Objects");
        Model(c, "Model::Lamp");
        // The material states an "Opacity" property, so the channel of that name has something to
        // attach to.
        fixture6::Object(c, "Material", "Material::Red", "", [](FbxFieldContainer& b) {
            b.WriteIntField("Version", 102);
            b.WriteStringField("ShadingModel", "phong");
            fixture6::Properties(b, [](FbxFieldContainer& p) {
                fixture6::StartProperty(p, "Opacity", "double", "A");
                p.PutDouble(1.0);
                p.FinishField();
            });
        });
        readertest::EndBlockField(c);
        Connections(c, {{"OO", "Model::Lamp", "Model::Scene"}, {"OO", "Material::Red", "Model::Lamp"}});
        readertest::StartBlockField(c, "Takes");
        c.StartField("Take");
        c.PutString("Take");
        c.StartBlock();
        // The last two entries lead nowhere: "NoSuch" isn't a property the lamp has, and
        // "Model::Lamp" is named in a "Material" block though it is no material.
        for (const auto& [kind, name, property, value] :
             {std::tuple{"Model", "Model::Lamp", "Visibility", 0.25f},
              std::tuple{"Material", "Material::Red", "Opacity", 0.5f}, std::tuple{"Model", "Model::Lamp", "NoSuch", 1.0f},
              std::tuple{"Material", "Model::Lamp", "Opacity", 1.0f}}) {
            c.StartField(kind);
            c.PutString(name);
            c.StartBlock();
            // The channel stands directly in the block with no "Transform" around it, so its name
            // is taken as the property name and its keys go to channel 0.
            std::unique_ptr<KeyCurveNode> channel(Channel(property, {{0, 0.0f}, {FBXKIT_TC_SECOND, value}}));
            CurveNodeStore(*channel, c, false, false, false, "Channel", false, 4005);
            readertest::EndBlockField(c);
        }
        readertest::EndBlockField(c);
        readertest::EndBlockField(c);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    // The import has to succeed in spite of the two entries without a target.
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    const FbxAnimStack* stack = StackNamed(*scene, "Take");
    ASSERT_NE(stack, nullptr);
    const FbxNode* lamp = NodeNamed(*scene, "Lamp");
    ASSERT_NE(lamp, nullptr);
    const FbxAnimCurveNode* visibility = lamp->FindProperty("Visibility").GetCurveNode(stack->GetLayer(0));
    ASSERT_NE(visibility, nullptr);
    ASSERT_NE(visibility->GetCurve(0), nullptr);
    // The values 0.25 and 0.5 differ from the 1 used by the entries without a target, so a curve
    // that landed on the wrong property would be noticed.
    EXPECT_EQ(visibility->GetCurve(0)->KeyGetValue(1), 0.25f);
    // NodeNamed looks through nodes only, so the material has to be found among the scene's other
    // members.
    const FbxObject* red = fixture6::Member(scene, "Red");
    ASSERT_NE(red, nullptr);
    const FbxAnimCurveNode* opacity = red->FindProperty("Opacity").GetCurveNode(stack->GetLayer(0));
    ASSERT_NE(opacity, nullptr) << "a material that is no node";
    ASSERT_NE(opacity->GetCurve(0), nullptr);
    EXPECT_EQ(opacity->GetCurve(0)->KeyGetValue(1), 0.5f);
}

}  // namespace

// What other FBX 6 readers look for in our FBX 6 files: the transform
// channels of a take named "T", "R" and "S" whatever the curve nodes are
// called; every key kind and extrapolation mode the per-key list holds,
// evaluating as before the write; one video per texture however often a
// scene is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Fbx6Written.h"
#include "SharedInputs.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

namespace fs = std::filesystem;
using namespace KFCurveFlag;

// The two forms differ in their writer mode and share one version string. The first field labels
// failures through SCOPED_TRACE and goes into the output file names, so the two writes of one test
// end in separate files.
const written6::Form kBinary{"binary", FbxWriterV6::eBinary, "FBX201000"};
const written6::Form kAscii{"ascii", FbxWriterV6::eASCII, "FBX201000"};

// Creating the node in the scene does not place it in the hierarchy, so it is also hung under the
// root node.
FbxNode* AddNode(FbxScene* pScene, const char* pName) {
    FbxNode* node = FbxNode::Create(pScene, pName);
    pScene->GetRootNode()->AddChild(node);
    return node;
}

// Hands back the layer rather than the stack, because curve nodes are fetched per layer. After
// reading, the tests go the other way: they find the stack by name and take its layer 0.
FbxAnimLayer* AddStack(FbxScene* pScene, const char* pName) {
    FbxAnimStack* stack = FbxAnimStack::Create(pScene, pName);
    FbxAnimLayer* layer = FbxAnimLayer::Create(pScene, "Layer0");
    stack->AddMember(layer);
    return layer;
}

// Linear search among the scene's objects of one type, so an object of another type with the same
// name cannot be returned. The first match wins, and nullptr means no match.
template <class T>
T* Named(FbxScene* pScene, const std::string& pName) {
    for (int i = 0; i < pScene->GetSrcObjectCount<T>(); ++i)
        if (pName == pScene->GetSrcObject<T>(i)->GetName()) return pScene->GetSrcObject<T>(i);
    return nullptr;
}

// ---- transform channels

TEST(Fbx6PeerReadable, TransformChannelsAreNamedTRS) {
    for (const written6::Form& form : {kBinary, kAscii}) {
        SCOPED_TRACE(form.mName);
        // Each form gets its own session and scene, so nothing set up or read for one form can
        // influence the other.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxNode* box = AddNode(scene, "Box");
        FbxAnimLayer* layer = AddStack(scene, "Take 001");
        // Curve nodes named as the FBX 7 form names them.
        FbxAnimCurveNode* move = box->LclTranslation.GetCurveNode(layer, true);
        move->SetName("T");
        // Only channel 0 of the translation gets a curve. The other translation channels, the
        // rotation and the scaling have none, yet the Take is still expected to list T, R and S.
        FbxAnimCurve* x = move->CreateCurve(nullptr, 0);
        // KeyAdd returns the index that KeySet needs, and the time is passed to both. The keys are
        // added in ascending time, so the one at 1 second with value 4 has index 1, the index read
        // back at the end.
        x->KeySet(x->KeyAdd(FbxTime(0)), FbxTime(0), 1.0f, FbxAnimCurveDef::eInterpolationLinear);
        x->KeySet(x->KeyAdd(FbxTime::FromSecondDouble(1.0)), FbxTime::FromSecondDouble(1.0), 4.0f,
                  FbxAnimCurveDef::eInterpolationLinear);
        // The three scale factors differ, so the Default checked under Z below can only be 4.0 if
        // the right component was written there.
        box->LclScaling.Set(FbxDouble3(2.0, 3.0, 4.0));

        const fs::path path = readertest::TempDir() / (std::string("trs_") + form.mName + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, form);
        // An ASSERT leaves the test body at once, so a failed write in the first form also skips
        // the second.
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        const written::Record file = written6::ReadFile(path);
        // The Takes record is looked up before its child is asked for, so a file without it ends
        // in the ASSERT below instead of a null dereference.
        const written::Record* take = file.Child("Takes") ? file.Child("Takes")->Child("Take", "Take 001") : nullptr;
        ASSERT_NE(take, nullptr);
        const written::Record* model = take->Child("Model", "Model::Box");
        ASSERT_NE(model, nullptr);
        const written::Record* transform = model->Child("Channel", "Transform");
        ASSERT_NE(transform, nullptr);
        std::vector<std::string> names;
        // Names are collected in file order and compared as a whole vector, so a missing, extra,
        // repeated or reordered channel fails the check.
        for (const written::Record* channel : transform->Children("Channel")) names.push_back(channel->Value(0));
        EXPECT_EQ(names, (std::vector<std::string>{"T", "R", "S"})) << "all three, by their short names";
        const written::Record* s = transform->Child("Channel", "S");
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->Child("Channel", "Z"), nullptr);
        ASSERT_NE(s->Child("Channel", "Z")->Child("Default"), nullptr);
        // Record values are text, so the number is parsed before comparing. The binary and ASCII
        // forms can then be checked alike, whatever digits were printed.
        EXPECT_DOUBLE_EQ(std::stod(s->Child("Channel", "Z")->Child("Default")->Value(0)), 4.0) << "the value of S";
        ASSERT_NE(s->Child("LayerType"), nullptr);
        EXPECT_EQ(s->Child("LayerType")->Value(0), "3");

        // The file is read into a second, empty scene of the same manager, so what is found there
        // comes from the file and not from the scene that was written.
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, back).mImported);
        FbxAnimStack* stack = Named<FbxAnimStack>(back, "Take 001");
        ASSERT_NE(stack, nullptr);
        const FbxAnimCurveNode* node = Named<FbxNode>(back, "Box")->LclTranslation.GetCurveNode(stack->GetLayer(0));
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetCurve(0), nullptr);
        // Exact comparison is fine here, as 4.0 has an exact float representation.
        EXPECT_EQ(node->GetCurve(0)->KeyGetValue(1), 4.0f);
    }
}

// ---- keys and extrapolation

struct KeySpec {
    double mSeconds;
    // Value before scaling; FillCurve multiplies it by pScale.
    float mValue;
    // Interpolation and tangent flags ORed together. The weight flags are left out, since
    // FillCurve adds them from the two weight fields.
    uint32_t mFlags;
    // Slots 0 and 1 are stored for each key. The third number is used only for TCB keys, because
    // slot 2 otherwise holds the weights.
    float mData[3];
    // The second weight is stored on this key but belongs to the left side of the key after it.
    // Both must stay 0 for TCB keys, whose third parameter occupies the same slot.
    float mRightWeight, mNextLeftWeight;  // 0: not weighted
};

// A curve with every key kind the per-key list holds: automatic (flat and
// with stored slopes, clamped or not, broken), TCB, user (broken and
// weighted on either side), constant (standard and next) and linear.
void FillCurve(KFCurve& pCurve, float pScale) {
    // Twelve keys, half a second apart from 0 to 5.5 s, so the curve spans 5.5 s. SampleTimes is
    // laid out around this span; changing the times here changes which samples fall inside it.
    const KeySpec keys[] = {
        {0.0, 1.0f, kCubic | kAuto, {0, 0, 0}, 0, 0},
        {0.5, 3.0f, kCubic | kAuto | kClamp, {0, 0, 0}, 0, 0},
        {1.0, 2.0f, kCubic | kTCB, {0.5f, -0.3f, 0.2f}, 0, 0},
        {1.5, 5.0f, kCubic | kTCB, {-0.4f, 0.6f, -0.1f}, 0, 0},
        {2.0, 4.0f, kCubic | kUser, {2.0f, -1.0f, 0}, 0.5f, 0.2f},
        {2.5, 6.0f, kCubic | kUser | kBreak, {3.0f, -4.0f, 0}, 0, 0.6f},
        {3.0, 5.5f, kCubic | kAuto | kBreak, {1.0f, 2.0f, 0}, 0.7f, 0},
        {3.5, 7.0f, kConstant, {0, 0, 0}, 0, 0},
        {4.0, 8.0f, kConstant | kConstantNext, {0, 0, 0}, 0, 0},
        {4.5, 2.0f, kLinear, {0, 0, 0}, 0, 0},
        {5.0, 3.5f, kCubic | kAuto, {1.5f, 1.5f, 0}, 0, 0},
        {5.5, 1.0f, kCubic | kUser, {0, 0, 0}, 0, 0},
    };
    for (const KeySpec& key : keys) {
        KFCurveKeyAttr attr;
        // Plain assignment has to come before the weight steps, which OR their bits into these
        // flags.
        attr.mFlags = key.mFlags;
        attr.SetFloat(0, key.mData[0]);
        attr.SetFloat(1, key.mData[1]);
        // Writing slot 2 for other keys would be pointless at best, as the weight fractions below
        // go into the same slot.
        if (key.mFlags & kTCB) attr.SetFloat(2, key.mData[2]);
        // A weight needs both its flag and its fraction. The key at 2.0 s sets both sides, 0.5 and
        // 0.2, as two fractions of slot 2; the key at 2.5 s sets only the next left side, 0.6.
        if (key.mRightWeight > 0) {
            attr.mFlags |= kWeightedRight;
            attr.SetFraction(2, false, key.mRightWeight);
        }
        if (key.mNextLeftWeight > 0) {
            attr.mFlags |= kWeightedNextLeft;
            attr.SetFraction(2, true, key.mNextLeftWeight);
        }
        // Only the value is scaled, while slopes, TCB parameters and weights stay the same. With a
        // scale of 2 the key at 1.5 s gets value 10 instead of 5.
        pCurve.KeyInsert(FbxTime::FromSecondDouble(key.mSeconds).Get(), key.mValue * pScale, attr);
    }
}

// 20 times from well before the first key to well after the last.
std::vector<FbxTime> SampleTimes() {
    std::vector<FbxTime> times;
    // Runs from -7.3 s to -7.3 + 19 * 1.03 = 12.27 s. Samples 0 to 7 lie before the first key, 8
    // to 12 between the keys (0.94 to 5.06 s) and 13 to 19 after the last. Both outer stretches
    // are longer than the 5.5 s key span, so repeating modes are also sampled beyond their first
    // repeat.
    for (int i = 0; i < 20; ++i) times.push_back(FbxTime::FromSecondDouble(-7.3 + i * 1.03));
    return times;
}

// Sampling at the fixed SampleTimes lets the values of two curves be compared index by index.
std::vector<float> Evaluated(FbxAnimCurve& pCurve) {
    std::vector<float> values;
    for (const FbxTime& time : SampleTimes()) values.push_back(pCurve.Evaluate(time));
    return values;
}

// The sizes must match before the loop indexes both vectors. The tolerance is 1e-4 absolute for
// magnitudes up to 1 and relative above: a value of 12 may be off by 0.0012. EXPECT inside the
// loop reports each differing sample, not just the first.
void ExpectSameValues(const std::vector<float>& pBack, const std::vector<float>& pBefore, const std::string& pWhat) {
    ASSERT_EQ(pBack.size(), pBefore.size()) << pWhat;
    for (size_t i = 0; i < pBefore.size(); ++i)
        EXPECT_NEAR(pBack[i], pBefore[i], 1e-4 * std::max(1.0f, std::fabs(pBefore[i])))
            << pWhat << " at sample " << i << " (" << SampleTimes()[i].GetSecondDouble() << " s)";
}

// Builds 5 nodes with 3 curves each, samples all 15 before writing, then samples the curves read
// back at the same times. Comparing values rather than key attributes lets the file store a key
// differently as long as the curve's shape holds.
TEST(Fbx6PeerReadable, EveryKeyKindAndExtrapolationEvaluatesAsBefore) {
    // Both the set-up and the checks pick modes by index from this array, so its order may change
    // but its length must stay 5 to match the loops and the modulo.
    const int modes[] = {KFCURVE_EXTRAPOLATION_CONST, KFCURVE_EXTRAPOLATION_REPETITION,
                         KFCURVE_EXTRAPOLATION_MIRROR_REPETITION, KFCURVE_EXTRAPOLATION_KEEP_SLOPE,
                         KFCURVE_EXTRAPOLATION_RELATIVE_REPETITION};
    for (const written6::Form& form : {kBinary, kAscii}) {
        SCOPED_TRACE(form.mName);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxAnimLayer* layer = AddStack(scene, "Keys");
        // One node per pre-extrapolation mode, each of its three translation
        // channels with another post-extrapolation mode and count.
        std::vector<std::vector<float>> before;
        for (int pre = 0; pre < 5; ++pre) {
            FbxNode* node = AddNode(scene, ("Keyed" + std::to_string(pre)).c_str());
            FbxAnimCurveNode* curveNode = node->LclTranslation.GetCurveNode(layer, true);
            for (int channel = 0; channel < 3; ++channel) {
                FbxAnimCurve* curve = curveNode->CreateCurve(nullptr, channel);
                // Scales of 1, 1.5 and 2 keep the three channels apart, so curves swapped between
                // channels would show up in the values.
                FillCurve(*curve->GetKFCurve(), 1.0f + 0.5f * static_cast<float>(channel));
                curve->GetKFCurve()->SetPreExtrapolation(modes[pre]);
                // The constant mode at index 0 gets count 0, and the others get 3, 4, 5 and 6.
                curve->GetKFCurve()->SetPreExtrapolationCount(pre == 0 ? 0 : 2 + pre);
                // The offset channel + 1 is 1 to 3, so the post mode never equals the pre mode of
                // the same curve. For pre = 3 the channels take indexes 4, 0 and 1. Over all nodes
                // each mode serves three times as post-extrapolation.
                curve->GetKFCurve()->SetPostExtrapolation(modes[(pre + channel + 1) % 5]);
                // Channel 2 has a count of 1 and the other two have 0, so both a set and a zero
                // count go through the file.
                curve->GetKFCurve()->SetPostExtrapolationCount(channel == 2 ? 1 : 0);
                // Sampled before the write, in node-then-channel order. The reading loop has to
                // walk in the same order for its running index to match.
                before.push_back(Evaluated(*curve));
            }
        }

        const fs::path path = readertest::TempDir() / (std::string("keys_") + form.mName + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, form);
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        // Being imported is not enough: the import status must carry no error either.
        EXPECT_FALSE(read.mStatus.Error()) << read.mStatus.GetErrorString();
        FbxAnimStack* stack = Named<FbxAnimStack>(back, "Keys");
        ASSERT_NE(stack, nullptr);
        size_t index = 0;
        for (int pre = 0; pre < 5; ++pre) {
            FbxNode* node = Named<FbxNode>(back, "Keyed" + std::to_string(pre));
            ASSERT_NE(node, nullptr);
            FbxAnimCurveNode* curveNode = node->LclTranslation.GetCurveNode(stack->GetLayer(0));
            ASSERT_NE(curveNode, nullptr);
            // The index is not reset per node, so it equals pre * 3 + channel and runs from 0 to
            // 14, in step with the order in which the samples were stored.
            for (int channel = 0; channel < 3; ++channel, ++index) {
                FbxAnimCurve* curve = curveNode->GetCurve(channel);
                ASSERT_NE(curve, nullptr);
                const std::string what = "pre mode " + std::to_string(modes[pre]) + " channel " + std::to_string(channel);
                // The modes are compared directly; the counts are covered only through the sampled
                // values below.
                EXPECT_EQ(curve->GetKFCurve()->GetPreExtrapolation(), modes[pre]) << what;
                EXPECT_EQ(curve->GetKFCurve()->GetPostExtrapolation(), modes[(pre + channel + 1) % 5]) << what;
                ExpectSameValues(Evaluated(*curve), before[index], what);
            }
        }
    }
}

// ---- one video per texture

TEST(Fbx6PeerReadable, TexturesKeepOneVideoWrittenTwice) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* node = AddNode(scene, "Holder");
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(scene, "Paint");
    node->AddMaterial(phong);
    // A texture with its video of the same name, as files give them, and one
    // without a video.
    FbxFileTexture* clouds = FbxFileTexture::Create(scene, "Clouds");
    clouds->SetFileName("/pictures/clouds.png");
    clouds->AssignMediaName("Clouds");
    FbxVideo* video = FbxVideo::Create(scene, "Clouds");
    video->SetFileName("/pictures/clouds.png");
    // This connection is what gives the texture its video. The second texture below gets none, so
    // the writer has to supply one in the file.
    clouds->ConnectSrcObject(video);
    clouds->ConnectDstProperty(phong->FindProperty(FbxSurfaceMaterial::sDiffuse));
    FbxFileTexture* stone = FbxFileTexture::Create(scene, "Stone");
    stone->SetFileName("/pictures/stone.png");
    stone->ConnectDstProperty(phong->FindProperty(FbxSurfaceMaterial::sAmbient));

    // The same scene is written twice on purpose. A video added to the scene by the first write
    // would make the counts below wrong, either right after that write or in the second round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("write " + std::to_string(round + 1));
        const fs::path path = readertest::TempDir() / ("videos_" + std::to_string(round) + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, kAscii);
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        EXPECT_EQ(scene->GetSrcObjectCount<FbxVideo>(), 1) << "the scene keeps its one video";
        EXPECT_EQ(clouds->GetSrcObjectCount<FbxVideo>(), 1);

        const written::Record file = written6::ReadFile(path);
        const written::Record* objects = file.Child("Objects");
        ASSERT_NE(objects, nullptr);
        std::vector<std::string> videoNames;
        for (const written::Record* record : objects->Children("Video")) videoNames.push_back(record->Value(0));
        // One video comes from the scene and one stands for the texture that has none, although
        // the scene itself still counts a single video.
        ASSERT_EQ(videoNames.size(), 2u) << "one video per texture";
        // Each texture names one of the written videos, each its own.
        std::vector<std::string> media;
        // A texture without a Media field adds nothing here, so the size check below catches it.
        for (const written::Record* record : objects->Children("Texture"))
            if (const written::Record* field = record->Child("Media")) media.push_back(field->Value(0));
        ASSERT_EQ(media.size(), 2u);
        // Two different names, each found among the two written videos, mean that no video is
        // shared between the textures and none is left unused.
        EXPECT_NE(media[0], media[1]);
        for (const std::string& name : media)
            EXPECT_NE(std::find(videoNames.begin(), videoNames.end(), name), videoNames.end()) << name;

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, back).mImported);
        // The supplied video becomes a real object on reading, so the new scene holds two where
        // the written scene had one.
        EXPECT_EQ(back->GetSrcObjectCount<FbxVideo>(), 2);
        for (int i = 0; i < back->GetSrcObjectCount<FbxFileTexture>(); ++i)
            EXPECT_EQ(back->GetSrcObject<FbxFileTexture>(i)->GetSrcObjectCount<FbxVideo>(), 1)
                << back->GetSrcObject<FbxFileTexture>(i)->GetName();
    }
}

// ---- lines

TEST(Fbx6PeerReadable, LinesComeBackWithTheirPoints) {
    for (const written6::Form& form : {kAscii, kBinary}) {
        SCOPED_TRACE(form.mName);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxNode* node = AddNode(scene, "Wire");
        FbxLine* line = FbxLine::Create(scene, "WireShape");
        // The coordinates, including 0.5 and 2.25, are exact in binary floating point, which
        // allows the exact comparison after reading.
        const double points[][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-3, 0.5, 4}, {2.25, -1, 8}};
        line->SetControlPointCount(5);
        for (int i = 0; i < 5; ++i) line->GetControlPoints()[i] = FbxVector4(points[i][0], points[i][1], points[i][2]);
        // Two runs: 0-1-2 and 3-4-0.
        const int indexes[] = {0, 1, 2, 3, 4, 0};
        // Six indexes refer to five points, because point 0 is used again at the end. Index
        // positions and point numbers therefore differ.
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(line->SetPointIndexAt(indexes[i], i));
        // End points are positions in the index array, not point numbers: position 2 holds point
        // 2, but position 5 holds point 0.
        ASSERT_TRUE(line->AddEndPoint(2));
        ASSERT_TRUE(line->AddEndPoint(5));
        node->SetNodeAttribute(line);

        const fs::path path = readertest::TempDir() / (std::string("line_") + form.mName + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, form);
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        const written::Record file = written6::ReadFile(path);
        const written::Record* model = written6::Object(file, "Model", "Model::Wire");
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->Value(1), "Line");
        ASSERT_NE(model->Child("Points"), nullptr);
        // Five points with three coordinates each; the fourth component of the control points is
        // not written.
        EXPECT_EQ(model->Child("Points")->mValues.size(), 15u);
        ASSERT_NE(model->Child("PointsIndex"), nullptr);
        // The last index of a run is stored as -index - 1, so 2 becomes -3 and 0 becomes -1. Plain
        // negation could not mark an end at point 0, which is why the second run ends there.
        EXPECT_EQ(model->Child("PointsIndex")->mValues,
                  (std::vector<std::string>{"0", "1", "-3", "3", "4", "-1"}));

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        FbxNode* wire = Named<FbxNode>(back, "Wire");
        ASSERT_NE(wire, nullptr);
        auto* backLine = FbxCast<FbxLine>(wire->GetNodeAttribute());
        ASSERT_NE(backLine, nullptr);
        // The count must be right before the loop below indexes the control points.
        ASSERT_EQ(backLine->GetControlPointsCount(), 5);
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(backLine->GetControlPoints()[i][k], points[i][k]) << i;
        ASSERT_EQ(backLine->GetIndexArraySize(), 6);
        // The indexes must come back in their plain form, with the run ends held separately as end
        // points 2 and 5.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(backLine->GetPointIndexAt(i), indexes[i]) << i;
        ASSERT_EQ(backLine->GetEndPointCount(), 2);
        EXPECT_EQ(backLine->GetEndPointAt(0), 2);
        EXPECT_EQ(backLine->GetEndPointAt(1), 5);
        // Looks at the source line, not the one read back: writing must leave its savable flag
        // set.
        EXPECT_EQ(line->GetObjectFlags(FbxObject::eSavable), true) << "the scene's line stays as it was";
    }
}

}  // namespace

namespace {

// ---- NURBS models

// The type of each "Model" of the file, by name.
std::map<std::string, std::string> ModelTypes(const written::Record& pFile) {
    // Keys carry the "Model::" prefix, as in the file. Models that share a name share one entry,
    // where the last one wins, and a file without an Objects record gives an empty map.
    std::map<std::string, std::string> types;
    if (const written::Record* objects = pFile.Child("Objects"))
        for (const written::Record* model : objects->Children("Model")) types[model->Value(0)] = model->Value(1);
    return types;
}

TEST(Fbx6PeerReadable, NurbsModelsKeepTheirTypeWhereverTheirAttributeComesFrom) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    // One curve made the node's own attribute, one surface and one curve
    // connected to their nodes alone, as some readers leave them.
    FbxNode* own = AddNode(scene, "OwnCurve");
    FbxNurbsCurve* ownCurve = FbxNurbsCurve::Create(scene, "OwnCurveShape");
    // Here the curve is set through the node's attribute call, while the next two shapes are
    // joined by a bare object connection. The written type must not depend on which way was used.
    own->SetNodeAttribute(ownCurve);
    FbxNode* linked = AddNode(scene, "LinkedCurve");
    linked->ConnectSrcObject(FbxNurbsCurve::Create(scene, "LinkedCurveShape"));
    FbxNode* surface = AddNode(scene, "LinkedSurface");
    surface->ConnectSrcObject(FbxNurbsSurface::Create(scene, "LinkedSurfaceShape"));
    // A node with no attribute at all, to show that the NURBS types are given only where a shape
    // is present; it must come out as Null.
    FbxNode* empty = AddNode(scene, "Empty");
    (void)empty;

    const fs::path path = readertest::TempDir() / "nurbs_models.fbx";
    const written6::Result written = written6::Write(session, scene, path, kAscii);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    const std::map<std::string, std::string> types = ModelTypes(written6::ReadFile(path));
    // The whole map is compared, so a surplus Model record fails as well as a wrong type.
    EXPECT_EQ(types, (std::map<std::string, std::string>{{"Model::OwnCurve", "NurbsCurve"},
                                                          {"Model::LinkedCurve", "NurbsCurve"},
                                                          {"Model::LinkedSurface", "NurbsSurface"},
                                                          {"Model::Empty", "Null"}}));

    // NURBS files of the corpus, read and written again: every model holding
    // a curve or surface is of its type.
    for (const char* name : {"a_nurbs_curve_form_6100_binary.fbx", "a_nurbs_surface_plane_6100_ascii.fbx",
                             "a_nurbs_curve_form_7700_ascii.fbx"}) {
        SCOPED_TRACE(name);
        FbxScene* read = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(fs::path(VANTREL_CORPUS_DIR) / name, read).mImported);
        // The new file goes to the temporary directory under a prefixed name, leaving the corpus
        // file untouched.
        const fs::path again = readertest::TempDir() / (std::string("again_") + name);
        ASSERT_TRUE(written6::Write(session, read, again, kAscii).mOk);
        const std::map<std::string, std::string> written = ModelTypes(written6::ReadFile(again));
        // Counts the NURBS attributes met, so that a file in which none are found fails at the end
        // instead of passing without a single check.
        int nurbs = 0;
        for (int i = 0; i < read->GetNodeCount(); ++i) {
            FbxNode* node = read->GetNode(i);
            if (node == read->GetRootNode()) continue;
            // Goes through all attributes of the node, since the shape need not be the first one.
            for (int a = 0; a < node->GetNodeAttributeCount(); ++a) {
                const FbxNodeAttribute* attribute = node->GetNodeAttributeByIndex(a);
                if (!attribute->Is<FbxNurbsCurve>() && !attribute->Is<FbxNurbsSurface>()) continue;
                ++nurbs;
                // The prefix is added because the map is keyed by the names as written, while the
                // node's own name lacks it.
                const auto found = written.find(std::string("Model::") + node->GetName());
                ASSERT_NE(found, written.end()) << node->GetName();
                EXPECT_EQ(found->second, attribute->Is<FbxNurbsCurve>() ? "NurbsCurve" : "NurbsSurface")
                    << node->GetName();
            }
        }
        EXPECT_GT(nurbs, 0);
    }
}

// ---- empty layer elements

TEST(Fbx6PeerReadable, AnEmptyLayerElementKeepsItsArrayRecord) {
    for (const written6::Form& form : {kAscii, kBinary}) {
        SCOPED_TRACE(form.mName);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxNode* node = AddNode(scene, "Tri");
        FbxMesh* mesh = FbxMesh::Create(scene, "TriShape");
        mesh->SetControlPointCount(3);
        // Point 0 is not set, as only the other two corners need a position away from the origin.
        mesh->GetControlPoints()[1] = FbxVector4(1, 0, 0);
        mesh->GetControlPoints()[2] = FbxVector4(0, 1, 0);
        // Corners can only be added between BeginPolygon and EndPolygon; the three calls make one
        // triangle from points 0, 1 and 2.
        mesh->BeginPolygon();
        for (int i = 0; i < 3; ++i) mesh->AddPolygon(i);
        mesh->EndPolygon();
        // Normals by polygon vertex that hold no values yet, and tangents by
        // index that hold neither values nor indexes.
        FbxLayerElementNormal* normals = mesh->CreateElementNormal();
        // This mapping calls for one normal per corner, three here, but the array is deliberately
        // left without values.
        normals->SetMappingMode(FbxLayerElement::eByPolygonVertex);
        normals->SetReferenceMode(FbxLayerElement::eDirect);
        FbxLayerElementTangent* tangents = mesh->CreateElementTangent();
        tangents->SetMappingMode(FbxLayerElement::eByPolygonVertex);
        // By-index reference uses two arrays, values and indexes, so two records are expected in
        // the file for the tangents, against one for the direct normals.
        tangents->SetReferenceMode(FbxLayerElement::eIndexToDirect);
        node->SetNodeAttribute(mesh);

        const fs::path path = readertest::TempDir() / (std::string("empty_normals_") + form.mName + ".fbx");
        const written6::Result written = written6::Write(session, scene, path, form);
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        const written::Record file = written6::ReadFile(path);
        const written::Record* model = written6::Object(file, "Model", "Model::Tri");
        ASSERT_NE(model, nullptr);
        const written::Record* element = model->Child("LayerElementNormal");
        ASSERT_NE(element, nullptr);
        const written::Record* array = element->Child("Normals");
        ASSERT_NE(array, nullptr) << "the element's array, with no values";
        // Two separate conditions: the record must exist, and it must hold nothing. Looking only
        // at the values would not tell an empty array from a missing one.
        EXPECT_TRUE(array->mValues.empty());
        const written::Record* byIndex = model->Child("LayerElementTangent");
        ASSERT_NE(byIndex, nullptr);
        ASSERT_NE(byIndex->Child("Tangents"), nullptr);
        ASSERT_NE(byIndex->Child("TangentsIndex"), nullptr) << "and its index array";
        EXPECT_TRUE(byIndex->Child("TangentsIndex")->mValues.empty());

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, back).mImported);
        FbxNode* tri = Named<FbxNode>(back, "Tri");
        ASSERT_NE(tri, nullptr);
        // The empty elements must not cost the node its mesh when the file is read; the single
        // triangle is then counted.
        ASSERT_NE(tri->GetMesh(), nullptr) << "the mesh stays";
        EXPECT_EQ(tri->GetMesh()->GetPolygonCount(), 1);
    }
}

}  // namespace

// Animation, poses and selections through our writer and back through our
// reader: stacks, layers, curve nodes with their targets and curves with
// every key setting come back equal in every FBX 7 version and form, and so
// do the values animated properties take; the independent peer reads the
// written animation with its channels and keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "StatedFbx.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/deformers/FbxPose.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxSelectionNode.h"
#include "kit/scene/FbxSelectionSet.h"

namespace {

namespace fs = std::filesystem;

// Sends animation through export and import and compares the scenes before and after as text. A
// scene is either built in code with many key settings or read from the corpus, written once per
// target, read back, and both sides are turned into strings by the same describing functions, so
// any difference in order, name or printed value fails the comparison. The 7.1 targets are
// compared without key flags and data, leaving sampled motion to show the tangents. A last group
// hands exported files to the assimp command line tool and counts elements in its XML dump.
struct Target {
    // Becomes part of the test name and of the output file name, so it has to be unique and made
    // of letters, digits or underscores.
    const char* mName;
    // Handed to SetFileExportVersion, and also compared with "FBX201100" to pick out the 7.1
    // targets.
    const char* mVersionName;
    bool mAscii;
};

// Six versions, each in binary and text form. The peer tests pick rows 0 and 11 by position, so
// adding or reordering rows changes which targets they cover.
const Target kTargets[] = {
    {"binary7100", "FBX201100", false}, {"ascii7100", "FBX201100", true}, {"binary7200", "FBX201200", false},
    {"ascii7200", "FBX201200", true},   {"binary7300", "FBX201300", false}, {"ascii7300", "FBX201300", true},
    {"binary7400", "FBX201400", false}, {"ascii7400", "FBX201400", true}, {"binary7500", "FBX201600", false},
    {"ascii7500", "FBX201600", true},   {"binary7700", "FBX202000", false}, {"ascii7700", "FBX202000", true},
};

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as Target.
// Failures then show the target's name instead of its raw bytes.
void PrintTo(const Target& pTarget, std::ostream* pOut) { *pOut << pTarget.mName; }

FbxTime Sec(double pSeconds) {
    FbxTime time;
    time.SetSecondDouble(pSeconds);
    return time;
}

// Each step runs only if the one before succeeded, so the status handed back belongs to the first
// step that failed. The version is set between Initialize and Export.
bool Export(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, const Target& pTarget,
            FbxStatus& pStatus) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), pTarget.mAscii ? 1 : 0, pSession.Settings());
    if (ok) ok = exporter->SetFileExportVersion(pTarget.mVersionName);
    if (ok) ok = exporter->Export(pScene);
    // Copied out before Destroy, because the exporter and its status are gone afterwards.
    pStatus = exporter->GetStatus();
    exporter->Destroy();
    return ok;
}

// ---- what a scene's animation is, as text to compare

// pKeySettings: with every key's flags and data words; without them, a key
// is its time and value (7.1 files keep clamped progressive tangents as the
// user slopes they give, so only the motion shows them).
void DescribeCurve(std::ostream& pOut, const FbxAnimCurve& pCurve, bool pKeySettings) {
    const KFCurve& curve = *pCurve.GetKFCurve();
    pOut << "      curve default " << curve.GetValue() << " pre " << curve.GetPreExtrapolation() << "/"
         << curve.GetPreExtrapolationCount() << " post " << curve.GetPostExtrapolation() << "/"
         << curve.GetPostExtrapolationCount() << "\n";
    // Keys are listed by index, so their count and order are compared as well as their contents.
    // Values print with the stream's default six significant digits, and smaller differences do
    // not show.
    for (int k = 0; k < curve.KeyGetCount(); ++k) {
        const KFCurveKeyAttr& attr = curve.KeyGetAttr(k);
        pOut << "        key " << curve.KeyGetTime(k) << " " << curve.KeyGetValue(k);
        if (!pKeySettings) {
            pOut << "\n";
            continue;
        }
        // The stream stays in hexadecimal until std::dec resets it. Without that reset, the
        // integers printed after the first key would come out in hexadecimal too.
        pOut << " flags " << std::hex
             << attr.mFlags << " data " << attr.mData[0] << " " << attr.mData[1] << " " << attr.mData[2] << " "
             << attr.mData[3] << std::dec << "\n";
    }
}

// Walks from stacks to layers, curve nodes, channels and curves in connection order, indenting
// each level further. Two scenes holding the same objects in another order therefore give
// different text.
std::string DescribeAnimation(FbxScene* pScene, bool pKeySettings = true) {
    std::ostringstream out;
    // A scene without a current stack prints an empty name instead of dereferencing null.
    out << "current " << (pScene->GetCurrentAnimationStack() ? pScene->GetCurrentAnimationStack()->GetName() : "")
        << "\n";
    for (int s = 0; s < pScene->GetSrcObjectCount<FbxAnimStack>(); ++s) {
        const FbxAnimStack* stack = pScene->GetSrcObject<FbxAnimStack>(s);
        // The second Get takes the raw integer time, so start and stop are compared exactly and
        // not as rounded seconds.
        out << "stack " << stack->GetName() << " " << stack->LocalStart.Get().Get() << " "
            << stack->LocalStop.Get().Get() << " '" << stack->Description.Get().Buffer() << "'\n";
        for (int l = 0; l < stack->GetLayerCount(); ++l) {
            FbxAnimLayer* layer = stack->GetLayer(l);
            out << "  layer " << layer->GetName() << " weight " << layer->Weight.Get() << " mute " << layer->Mute.Get()
                << " solo " << layer->Solo.Get() << " lock " << layer->Lock.Get() << " blend "
                << layer->BlendMode.Get() << " rotation " << layer->RotationAccumulationMode.Get() << " scale "
                << layer->ScaleAccumulationMode.Get() << "\n";
            for (int n = 0; n < layer->GetMemberCount<FbxAnimCurveNode>(); ++n) {
                const FbxAnimCurveNode* node = layer->GetMember<FbxAnimCurveNode>(n);
                out << "    node " << node->GetName();
                // Lists every property the curve node drives, as owner and property name. This
                // shows whether a curve node came back attached to the right object, which its own
                // name would not tell.
                for (int d = 0; d < node->GetDstPropertyCount(); ++d) {
                    const FbxProperty target = node->GetDstProperty(d);
                    out << " -> " << (target.GetFbxObject() ? target.GetFbxObject()->GetName() : "?") << "."
                        << target.GetName();
                }
                out << "\n";
                // The channel's own value is printed beside its curve count, so a channel that has
                // a value but no curve is still compared.
                for (unsigned c = 0; c < node->GetChannelsCount(); ++c) {
                    out << "     channel " << node->GetChannelName(c).Buffer() << " "
                        << node->GetChannelValue<double>(static_cast<int>(c), 0.0) << " curves "
                        << node->GetCurveCount(static_cast<int>(c)) << "\n";
                    for (int k = 0; k < node->GetCurveCount(static_cast<int>(c)); ++k)
                        DescribeCurve(out, *node->GetCurve(static_cast<int>(c), k), pKeySettings);
                }
            }
        }
    }
    return out.str();
}

// The animated values of every node's transform at times across the
// current stack.
std::string DescribeMotion(FbxScene* pScene) {
    std::ostringstream out;
    out.precision(6);
    for (int n = 0; n < pScene->GetNodeCount(); ++n) {
        FbxNode* node = pScene->GetNode(n);
        // Steps of 0.25 are exact in binary, so the loop reaches 5.0 and takes 23 samples per
        // node. The range goes beyond the 0 to 4 seconds of the "Walk" stack on both sides, which
        // makes the extrapolation before the first key and after the last one visible.
        for (double t = -0.5; t <= 5.0; t += 0.25) {
            const FbxDouble3 values[] = {node->LclTranslation.EvaluateValue(Sec(t)),
                                         node->LclRotation.EvaluateValue(Sec(t)), node->LclScaling.EvaluateValue(Sec(t))};
            out << node->GetName() << " " << t;
            for (const FbxDouble3& v : values) out << " " << v[0] << " " << v[1] << " " << v[2];
            out << "\n";
        }
    }
    return out.str();
}

std::string DescribePosesAndSelections(FbxScene* pScene) {
    std::ostringstream out;
    for (int p = 0; p < pScene->GetSrcObjectCount<FbxPose>(); ++p) {
        FbxPose* pose = pScene->GetSrcObject<FbxPose>(p);
        out << "pose " << pose->GetName() << (pose->IsBindPose() ? " bind" : " rest") << "\n";
        for (int i = 0; i < pose->GetCount(); ++i) {
            FbxNode* node = pose->GetNode(i);
            // The root is printed under a fixed label, so its own name plays no part in the
            // comparison, and an entry without a node is told apart from both.
            out << "  " << (node == pScene->GetRootNode() ? "<root>" : node ? node->GetName() : "<none>")
                << (pose->IsLocalMatrix(i) ? " local" : " global");
            // k runs row by row: k = 6 gives row 1, column 2.
            for (int k = 0; k < 16; ++k) out << " " << pose->GetMatrix(i).Get(k / 4, k % 4);
            out << "\n";
        }
    }
    for (int s = 0; s < pScene->GetSrcObjectCount<FbxSelectionSet>(); ++s) {
        FbxSelectionSet* set = pScene->GetSrcObject<FbxSelectionSet>(s);
        out << "set " << set->GetName() << " '" << set->SelectionSetAnnotation.Get().Buffer() << "'\n";
        for (int m = 0; m < set->GetSrcObjectCount(); ++m) {
            FbxObject* member = set->GetSrcObject(m);
            out << "  member " << member->GetName() << "\n";
            // A set may hold plain objects as well as selection nodes. Both print their name, and
            // only a selection node goes on to its picked object and index lists, in stored order.
            if (auto* selection = FbxCast<FbxSelectionNode>(member)) {
                out << "    picks " << (selection->GetSelectionObject() ? selection->GetSelectionObject()->GetName() : "")
                    << " in set " << selection->mIsTheNodeInSet << " vertices";
                for (int i = 0; i < selection->mVertexIndexArray.GetCount(); ++i) out << " " << selection->mVertexIndexArray[i];
                out << " edges";
                for (int i = 0; i < selection->mEdgeIndexArray.GetCount(); ++i) out << " " << selection->mEdgeIndexArray[i];
                out << " polygons";
                for (int i = 0; i < selection->mPolygonIndexArray.GetCount(); ++i)
                    out << " " << selection->mPolygonIndexArray[i];
                out << "\n";
            }
        }
    }
    return out.str();
}

// ---- a scene with every kind of key

FbxAnimCurveNode* Animate(FbxScene* pScene, FbxAnimLayer* pLayer, FbxProperty pProperty) {
    (void)pScene;
    // The true creates the curve node when the layer has none for the property yet. Callers use
    // the result at once without a null check.
    return pProperty.GetCurveNode(pLayer, true);
}

// Fills an empty scene with two stacks, two poses and a selection set. Creation order matters to
// the callers: "Walk" is stack 0 and "Base" its layer 0, and the 7.1 branch of the round-trip test
// reaches them by those indices.
void BuildAnimatedScene(FbxScene* pScene) {
    FbxNode* mover = FbxNode::Create(pScene, "Mover");
    FbxNode* child = FbxNode::Create(pScene, "Child");
    pScene->GetRootNode()->AddChild(mover);
    mover->AddChild(child);

    FbxAnimStack* walk = FbxAnimStack::Create(pScene, "Walk");
    walk->SetLocalTimeSpan(FbxTimeSpan(Sec(0), Sec(4)));
    walk->Description.Set(FbxString("two layers"));
    FbxAnimLayer* base = FbxAnimLayer::Create(pScene, "Base");
    FbxAnimLayer* extra = FbxAnimLayer::Create(pScene, "Extra");
    walk->AddMember(base);
    walk->AddMember(extra);
    extra->Weight.Set(40.0);
    extra->Lock.Set(true);
    extra->BlendMode.Set(FbxAnimLayer::eBlendOverridePassthrough);
    extra->RotationAccumulationMode.Set(FbxAnimLayer::eRotationByChannel);
    extra->ScaleAccumulationMode.Set(FbxAnimLayer::eScaleAdditive);
    FbxAnimStack* run = FbxAnimStack::Create(pScene, "Run");
    FbxAnimLayer* runBase = FbxAnimLayer::Create(pScene, "Run Base");
    run->AddMember(runBase);
    runBase->Mute.Set(false);
    runBase->Solo.Set(true);

    using Def = FbxAnimCurveDef;
    FbxAnimCurveNode* translation = Animate(pScene, base, mover->LclTranslation);
    FbxAnimCurve* x = translation->CreateCurve(translation->GetName(), "X");
    x->KeyModifyBegin();
    // KeyAdd returns the index of the new key and KeySet then fills it in, so the same time is
    // given to both. Keys are added in rising time, which makes their indices 0 to 6 for 0, 1, 2,
    // 2.5, 3, 3.5 and 4 seconds.
    x->KeySet(x->KeyAdd(Sec(0)), Sec(0), 0.0f, Def::eInterpolationCubic, Def::eTangentBreak, 2.0f, -1.5f);
    x->KeySet(x->KeyAdd(Sec(1)), Sec(1), 3.0f, Def::eInterpolationCubic, Def::eTangentUser, 0.5f, 0.25f,
              Def::eWeightedAll, 0.2f, 0.6f);
    // The default weights only fill the places in front of the velocities 0.3 and 0.7, as the key
    // itself is unweighted.
    x->KeySet(x->KeyAdd(Sec(2)), Sec(2), -1.0f, Def::eInterpolationCubic, Def::eTangentUser, 1.0f, 1.0f,
              Def::eWeightedNone, Def::sDEFAULT_WEIGHT, Def::sDEFAULT_WEIGHT, 0.3f, 0.7f);
    // Index 2 is the key at 2 seconds. This mode puts the two velocities given above into effect,
    // and a key inserted earlier in the curve would shift the index.
    x->KeySetTangentVelocityMode(2, Def::eVelocityAll);
    // The last three numbers are tension, continuity and bias, not slopes.
    x->KeySetTCB(x->KeyAdd(Sec(2.5)), Sec(2.5), 4.0f, 0.5f, -0.25f, 0.75f);
    x->KeySet(x->KeyAdd(Sec(3)), Sec(3), 2.0f, Def::eInterpolationConstant);
    // Index 4 is the constant key at 3 seconds. With the next-value mode it holds the 5 of the key
    // at 3.5 seconds instead of its own 2.
    x->KeySetConstantMode(4, Def::eConstantNext);
    x->KeySet(x->KeyAdd(Sec(3.5)), Sec(3.5), 5.0f, Def::eInterpolationLinear);
    x->KeySet(x->KeyAdd(Sec(4)), Sec(4), 1.0f, Def::eInterpolationCubic, Def::eTangentAuto);
    x->KeyModifyEnd();
    x->SetPreExtrapolation(FbxAnimCurveBase::eMirrorRepetition);
    x->SetPreExtrapolationCount(2);
    // This is the setting that 7.1 key curves cannot hold, so the round-trip test replaces it on
    // the source before comparing those targets.
    x->SetPostExtrapolation(FbxAnimCurveBase::eRelativeRepetition);
    // A curve without keys answers its default value.
    FbxAnimCurve* y = translation->CreateCurve(translation->GetName(), "Y");
    y->SetDefaultValue(3.5f);
    // Z gets a value and no curve. Together the three channels cover a keyed curve, a curve
    // without keys and no curve at all.
    translation->SetChannelValue("Z", 7.0);

    FbxAnimCurveNode* extraRotation = Animate(pScene, extra, mover->LclRotation);
    FbxAnimCurve* rz = extraRotation->CreateCurve(extraRotation->GetName(), "Z");
    rz->KeySet(rz->KeyAdd(Sec(0)), Sec(0), 0.0f, Def::eInterpolationLinear);
    rz->KeySet(rz->KeyAdd(Sec(2)), Sec(2), 90.0f, Def::eInterpolationLinear);
    // The weight has both the fixed value 40 set earlier and this curve falling from 100 to 0 over
    // 4 seconds. At 2 seconds the layer's rotation has reached 90 degrees while its weight is down
    // to 50, so the sampled motion depends on both curves.
    FbxAnimCurve* weight = extra->Weight.GetCurve(extra, true);
    weight->KeySet(weight->KeyAdd(Sec(0)), Sec(0), 100.0f, Def::eInterpolationLinear);
    weight->KeySet(weight->KeyAdd(Sec(4)), Sec(4), 0.0f, Def::eInterpolationLinear);

    FbxAnimCurveNode* runScaling = Animate(pScene, runBase, child->LclScaling);
    FbxAnimCurve* sy = runScaling->CreateCurve(runScaling->GetName(), "Y");
    // Combining two enumerators with | gives an integer, hence the cast back to the tangent mode
    // type.
    sy->KeySet(sy->KeyAdd(Sec(0)), Sec(0), 1.0f, Def::eInterpolationCubic, static_cast<Def::ETangentMode>(Def::eTangentAuto | Def::eTangentGenericClamp));
    sy->KeySet(sy->KeyAdd(Sec(1)), Sec(1), 2.0f, Def::eInterpolationCubic, Def::eTangentAuto);
    sy->KeySet(sy->KeyAdd(Sec(2)), Sec(2), 0.5f, Def::eInterpolationCubic, Def::eTangentAuto);
    pScene->SetCurrentAnimationStack(run);
    // The last call wins, so "Walk" is current and is what DescribeMotion samples. The scaling
    // curve in "Run" is compared only through DescribeAnimation.
    pScene->SetCurrentAnimationStack(walk);

    FbxPose* bind = FbxPose::Create(pScene, "Bind");
    bind->SetIsBindPose(true);
    FbxMatrix m;
    // The sixteen cells run from -3 to 4.5 in steps of 0.5, all different, so a transposed matrix
    // or a swapped pair of cells changes the text.
    for (int k = 0; k < 16; ++k) m.Set(k / 4, k % 4, k * 0.5 - 3);
    bind->Add(mover, m);
    bind->Add(pScene->GetRootNode(), FbxMatrix());
    FbxPose* rest = FbxPose::Create(pScene, "Rest");
    rest->SetIsBindPose(false);
    // The last argument marks the matrix as local. This pose holds one local and one global entry,
    // so the flag has to survive for each entry and not just for the pose.
    rest->Add(child, m, true);
    rest->Add(mover, FbxMatrix(), false);
    pScene->AddPose(bind);
    pScene->AddPose(rest);

    FbxSelectionSet* set = FbxSelectionSet::Create(pScene, "Picked");
    set->SelectionSetAnnotation.Set(FbxString("a few parts"));
    FbxSelectionNode* selection = FbxSelectionNode::Create(pScene, "Mover parts");
    selection->SetSelectionObject(mover);
    selection->mIsTheNodeInSet = true;
    // Deliberately unsorted indices: the text keeps their order, so sorting them on the way
    // through would fail. No edges are added, which leaves one of the three lists empty.
    for (int v : {4, 0, 9}) selection->mVertexIndexArray.Add(v);
    selection->mPolygonIndexArray.Add(2);
    set->ConnectSrcObject(selection);
    // A plain node beside the selection node, so the set holds both kinds of member that
    // DescribePosesAndSelections tells apart.
    set->ConnectSrcObject(child);
}

class AnimatedScene : public ::testing::TestWithParam<Target> {};

TEST_P(AnimatedScene, ReadsBackEqual) {
    const Target& target = GetParam();
    readertest::KitSession session;
    FbxScene* source = FbxScene::Create(session.Manager(), "");
    BuildAnimatedScene(source);
    // The target's name in the path keeps the parameterised instances from overwriting each
    // other's files.
    const fs::path path = readertest::TempDir() / (std::string("animated_") + target.mName + ".fbx");
    FbxStatus status;
    ASSERT_TRUE(Export(session, source, path, target, status)) << status.GetErrorString();
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, back);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
    // False only for the two 7.1 targets. It then drops key flags and data from both descriptions
    // while times, values and sampled motion are still compared.
    const bool settings = std::strcmp(target.mVersionName, "FBX201100") != 0;
    if (!settings) {
        // The key curves of 7.1 files know no relative repetition.
        FbxNode* mover = source->GetRootNode()->FindChild("Mover");
        FbxAnimLayer* base = source->GetSrcObject<FbxAnimStack>(0)->GetLayer(0);
        // Done after the export, so the file is still written from a curve with relative
        // repetition. Only the expectation changes: such a curve is to come back with constant
        // extrapolation.
        mover->LclTranslation.GetCurve(base, "X")->SetPostExtrapolation(FbxAnimCurveBase::eConstant);
    }
    EXPECT_EQ(DescribeAnimation(back, settings), DescribeAnimation(source, settings));
    EXPECT_EQ(DescribeMotion(back), DescribeMotion(source));
    EXPECT_EQ(DescribePosesAndSelections(back), DescribePosesAndSelections(source));
}

INSTANTIATE_TEST_SUITE_P(Targets, AnimatedScene, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.mName); });

// The animated corpus files, read, written in every target and read again.
TEST(AnimatedCorpus, CurvesAndMotionSurviveEveryTarget) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    // Files whose curves repeat relatively, which 7.1 key curves cannot say,
    // skip that target.
    const std::pair<const char*, bool> files[] = {
        {"a_anim_layers_7500_ascii.fbx", true},        {"a_anim_layers_over_acc_orders_7500_binary.fbx", true},
        {"a_tangent_spline_7700_binary.fbx", true},    {"c_tangent_weight_split_7700_ascii.fbx", true},
        {"c_tangent_velocity_split_7700_ascii.fbx", true}, {"a_auto_clamp_7700_binary.fbx", true},
        {"a_anim_extrapolation_7700_ascii.fbx", false}, {"d_sausage_7400_binary.fbx", true}};
    for (const auto& [file, legacyToo] : files) {
        readertest::KitSession session;
        FbxScene* first = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(fs::path(VANTREL_CORPUS_DIR) / file, first);
        ASSERT_TRUE(read.mImported) << file;
        // Both forms are taken once, before the first export. If writing altered the scene, later
        // targets would still be compared with what was originally read.
        const std::string animation = DescribeAnimation(first), legacyAnimation = DescribeAnimation(first, false);
        const std::string motion = DescribeMotion(first);
        for (const Target& target : kTargets) {
            const bool settings = std::strcmp(target.mVersionName, "FBX201100") != 0;
            // The extrapolation file thus runs against ten targets and the others against all
            // twelve.
            if (!settings && !legacyToo) continue;
            // The name holds the target but not the corpus file, so each corpus file overwrites
            // the output of the one before. That works because every export is read back before
            // the next one starts.
            const fs::path path = readertest::TempDir() / (std::string("corpus_") + target.mName + ".fbx");
            FbxStatus status;
            ASSERT_TRUE(Export(session, first, path, target, status)) << file << " " << target.mName;
            FbxScene* back = FbxScene::Create(session.Manager(), "");
            const auto again = session.Import(path, back);
            ASSERT_TRUE(again.mImported) << file << " " << target.mName;
            EXPECT_EQ(DescribeAnimation(back, settings), settings ? animation : legacyAnimation)
                << file << " " << target.mName;
            EXPECT_EQ(DescribeMotion(back), motion) << file << " " << target.mName;
            // The session lives for all targets of one corpus file, so without this up to twelve
            // imported scenes would pile up in its manager.
            back->Destroy();
        }
    }
}

// ---- the peer

std::string RunPeer(const std::string& pCommand) {
    std::string output;
    // Error output is merged into the captured text, so the caller can show it when something
    // fails. The pipe is closed through pclose, which waits for the command to end, so its output
    // file is complete when this returns. If the pipe cannot be opened, the result is an empty
    // string.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((pCommand + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return output;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
    return output;
}

// The counts in the peer's XML dump: channels per animation and keys per
// channel kind.
int CountMatches(const std::string& pText, const std::regex& pPattern) {
    // Counts matches that do not overlap. A default-constructed iterator marks the end, so text
    // without a match gives 0.
    return static_cast<int>(std::distance(std::sregex_iterator(pText.begin(), pText.end(), pPattern), std::sregex_iterator()));
}

class PeerReadsAnimation : public ::testing::TestWithParam<Target> {};

TEST_P(PeerReadsAnimation, WithItsChannelsAndKeys) {
    // A missing tool fails the test instead of skipping it, so a machine without the peer cannot
    // pass unnoticed.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0)
        << "the peer tool assimp is not installed (package assimp-utils): run scripts/install-deps";
    const Target& target = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto read = session.Import(fs::path(VANTREL_CORPUS_DIR) / "a_transform_animation_7500_binary.fbx", scene);
    ASSERT_TRUE(read.mImported);
    const fs::path path = readertest::TempDir() / (std::string("peer_anim_") + target.mName + ".fbx");
    // The extension tells assimp which format to export, here its XML dump.
    const fs::path dump = readertest::TempDir() / (std::string("peer_anim_") + target.mName + ".assxml");
    FbxStatus status;
    ASSERT_TRUE(Export(session, scene, path, target, status)) << status.GetErrorString();
    const std::string log = RunPeer("assimp export '" + path.string() + "' '" + dump.string() + "'");
    std::ifstream in(dump);
    const std::string xml((std::istreambuf_iterator<char>(in)), {});
    // A dump that was not written reads as an empty string, so this stops the test and prints the
    // tool's own output as the reason.
    ASSERT_FALSE(xml.empty()) << log;
    // The file holds one stack animating one node's translation, rotation
    // and scaling with three keys each.
    EXPECT_EQ(CountMatches(xml, std::regex("<Animation name=\"Take 001\"")), 1) << xml;
    // The count has to be exactly 1, so a node split over several animation channels fails just as
    // a missing one does.
    EXPECT_EQ(CountMatches(xml, std::regex("<NodeAnim node=\"pCube1\">")), 1) << xml;
    for (const char* list : {"PositionKeyList", "RotationKeyList", "ScalingKeyList"})
        EXPECT_EQ(CountMatches(xml, std::regex(std::string("<") + list + " num=\"3\">")), 1) << list << "\n" << xml;
}

// The peer reads 7.1 to 7.7 files alike; two targets show it.
INSTANTIATE_TEST_SUITE_P(Targets, PeerReadsAnimation, ::testing::Values(kTargets[0], kTargets[11]),
                         [](const auto& info) { return std::string(info.param.mName); });

}  // namespace

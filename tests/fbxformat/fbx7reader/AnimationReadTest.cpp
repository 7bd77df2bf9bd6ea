// Animation and poses of FBX 7 files: curves read with the keys the file
// stores, node properties that follow them, and pose matrices as stored.
// Expected values come from the files' own records read through the
// container and a small evaluator of plain key segments.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <set>

#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "StatedAnimation.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/deformers/FbxPose.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"

namespace {

using namespace stated;

// The animated FBX 7 files of the corpus.
std::vector<std::filesystem::path> AnimatedFiles() {
    std::vector<std::filesystem::path> files;
    // The words may stand anywhere in the file name, so c_extrapolation_mirror_7700_ascii.fbx is
    // taken for its "extrapolat". The search is case-sensitive.
    const std::regex animated("anim|tangent|sausage|layers|euler|rotation|keyframe|extrapolat|clamp|interpolation");
    for (const auto& path : Fbx7CorpusFiles(VANTREL_CORPUS_DIR))
        if (std::regex_search(path.filename().string(), animated)) files.push_back(path);
    return files;
}

// Takes the bits of a stored word as a float. A cast would convert the number instead: the word
// 0x3f800000 has to become 1.0, not 1065353216.
float AsFloat(uint32_t pWord) {
    float value;
    std::memcpy(&value, &pWord, 4);
    return value;
}

// Goes by name and answers the first match in the scene's node order, so of two nodes with one
// name the later is out of reach. Null means that no node has the name.
FbxNode* FindNode(FbxScene* pScene, const std::string& pName) {
    for (int i = 0; i < pScene->GetNodeCount(); ++i)
        if (pName == pScene->GetNode(i)->GetName()) return pScene->GetNode(i);
    return nullptr;
}

struct Imported {
    // The session stands first because members are built in this order and destroyed in reverse:
    // the manager exists before the scene is made from it. The scene pointer is good for as long
    // as this object lives.
    readertest::KitSession mSession;
    FbxScene* mScene = nullptr;
    readertest::KitSession::Result mResult;
    explicit Imported(const std::filesystem::path& pPath) {
        mScene = FbxScene::Create(mSession.Manager(), "");
        // The result is only stored; the tests decide what counts as a failure, since some of them
        // expect a status with an error beside a successful import.
        mResult = mSession.Import(pPath, mScene);
    }
};

TEST(AnimationRead, CorpusCurvesHoldTheKeysTheFileStores) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    // Counts of what was really compared. The minimums at the end keep the test from passing when
    // the file list is short or the conditions below skip too much.
    int files = 0, keys = 0, slopes = 0;
    for (const auto& path : AnimatedFiles()) {
        const std::string name = path.filename().string();
        StatedAnimation stated;
        ASSERT_TRUE(ReadStatedAnimation(path, stated)) << name;
        Imported imported(path);
        ASSERT_TRUE(imported.mResult.mImported) << name << ": " << imported.mResult.mStatus.GetErrorString();
        // Being imported is not enough here: an import can succeed and still report an error, as
        // the malformed arrays further down do.
        EXPECT_FALSE(imported.mResult.mStatus.Error()) << name << ": " << imported.mResult.mStatus.GetErrorString();
        FbxScene* scene = imported.mScene;
        // Curves are members of the scene in the order of their records.
        ASSERT_EQ(scene->GetSrcObjectCount<FbxAnimCurve>(), static_cast<int>(stated.mCurves.size())) << name;
        ++files;
        for (size_t i = 0; i < stated.mCurves.size(); ++i) {
            const StatedCurve& want = stated.mCurves[i];
            const FbxAnimCurve* curve = scene->GetSrcObject<FbxAnimCurve>(static_cast<int>(i));
            // The file's default is kept as a double and the curve answers a float, so the
            // expected value is narrowed before the comparison.
            EXPECT_FLOAT_EQ(curve->GetDefaultValue(), static_cast<float>(want.mDefault)) << name << " curve " << i;
            // The key count is settled before the loop, because the curve's count also bounds the
            // reads from the file's arrays.
            ASSERT_EQ(curve->KeyGetCount(), static_cast<int>(want.mTimes.size())) << name << " curve " << i;
            for (int k = 0; k < curve->KeyGetCount(); ++k, ++keys) {
                EXPECT_EQ(curve->KeyGetTime(k).Get(), want.mTimes[k]) << name << " curve " << i << " key " << k;
                // Times and values are compared exactly: reading may not round a key.
                EXPECT_EQ(curve->KeyGetValue(k), want.mValues[k]) << name << " curve " << i << " key " << k;
                const uint32_t flags = want.mFlags[k];
                EXPECT_EQ(static_cast<uint32_t>(curve->KeyGetInterpolation(k)), flags & 0x0e)
                    << name << " curve " << i << " key " << k;
                // Slopes are compared only where the interpolation bits are 0x08, bit 0x400 is set
                // and bit 0x200 is clear. Flags of 0x408 pass; 0x404 and 0x608 are skipped. The
                // key still counts, as the loop header advances both counters.
                if ((flags & 0x0e) != 0x08 || !(flags & 0x400) || (flags & 0x200)) continue;
                // User and broken tangents keep their stored slopes.
                EXPECT_EQ(curve->KeyGetDataFloat(k, FbxAnimCurveDef::eRightSlope), AsFloat(want.mData[k][0]))
                    << name << " curve " << i << " key " << k;
                EXPECT_EQ(curve->KeyGetDataFloat(k, FbxAnimCurveDef::eNextLeftSlope), AsFloat(want.mData[k][1]))
                    << name << " curve " << i << " key " << k;
                ++slopes;
            }
        }
    }
    EXPECT_GT(files, 20);
    EXPECT_GT(keys, 1000);
    EXPECT_GT(slopes, 10);
}

// Files with one stack of one layer: every animated node property takes,
// at the keys and within plain segments, the values its curves give.
TEST(AnimationRead, NodePropertiesFollowTheirCurves) {
    int compared = 0;
    for (const auto& path : AnimatedFiles()) {
        const std::string name = path.filename().string();
        StatedAnimation stated;
        ASSERT_TRUE(ReadStatedAnimation(path, stated)) << name;
        // With several layers the property would be a blend, and with several stacks it would
        // depend on the current one; only with one of each does a single curve state the expected
        // value.
        if (stated.mStacks.size() != 1 || stated.mLayers.size() != 1) continue;
        Imported imported(path);
        ASSERT_TRUE(imported.mResult.mImported) << name;
        for (const auto& [id, node] : stated.mCurveNodes) {
            const auto model = stated.mModels.find(node.mTarget);
            // Curve nodes can drive objects other than models; those have no node to evaluate and
            // are passed over.
            if (model == stated.mModels.end()) continue;
            FbxNode* target = FindNode(imported.mScene, model->second);
            ASSERT_NE(target, nullptr) << name << " " << model->second;
            const FbxProperty property = target->FindProperty(node.mTargetProperty.c_str());
            ASSERT_TRUE(property.IsValid()) << name << " " << node.mTargetProperty;
            // The comparison below reads three doubles, so properties of other types, such as
            // single numbers, are left out.
            if (property.GetPropertyDataType().ToEnum() != eFbxDouble3) continue;
            // Times: every key of the node's curves and the middles between them.
            std::set<int64_t> times;
            for (const auto& [channel, curveId] : node.mCurveOfChannel) {
                const StatedCurve& curve = stated.mCurves[stated.mCurveIndex.at(curveId)];
                for (size_t k = 0; k < curve.mTimes.size(); ++k) {
                    times.insert(curve.mTimes[k]);
                    // The middle is a whole number of ticks: keys at 0 and 46186158000 add
                    // 23093079000. The last key has no successor, hence the check.
                    if (k + 1 < curve.mTimes.size()) times.insert((curve.mTimes[k] + curve.mTimes[k + 1]) / 2);
                }
            }
            const char* const channels[] = {"X", "Y", "Z"};
            for (const int64_t t : times) {
                FbxDouble3 value;
                property.EvaluateValue(FbxTime(t), &value, eFbxDouble3);
                for (int axis = 0; axis < 3; ++axis) {
                    double want = 0;
                    const auto curveId = node.mCurveOfChannel.find(channels[axis]);
                    if (curveId != node.mCurveOfChannel.end()) {
                        const StatedCurve& curve = stated.mCurves[stated.mCurveIndex.at(curveId->second)];
                        // Before the first and after the last key the extrapolation decides, which
                        // is not compared here. The test for emptiness comes first because front
                        // and back need an element.
                        const bool inside = !curve.mTimes.empty() && t >= curve.mTimes.front() && t <= curve.mTimes.back();
                        // The small evaluator may decline a segment it does not cover; such a
                        // point is skipped rather than counted as wrong.
                        if (!inside || !EvaluateStated(curve, t, want)) continue;
                    } else {
                        // An axis without a curve has to hold the constant stored with the curve
                        // node. If the file states neither, nothing is expected of the axis.
                        const auto channel = node.mChannels.find(channels[axis]);
                        if (channel == node.mChannels.end()) continue;
                        want = channel->second;
                    }
                    // The tolerance is 0.001 up to a size of 1 and grows with the value beyond
                    // that: for an expected 500 it is 0.5.
                    EXPECT_NEAR(value[axis], want, 1e-3 * std::max(1.0, std::fabs(want)))
                        << name << " " << model->second << " " << node.mTargetProperty << " " << channels[axis]
                        << " at " << t;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 500);
}

// Nodes that transform by translation, rotation in XYZ order and scaling
// alone, under the root: their global transform at a time is T * Rz * Ry *
// Rx * S of the values their curves (or their own records) give.
TEST(AnimationRead, NodeTransformsFollowTheirCurves) {
    int compared = 0;
    for (const auto& path : AnimatedFiles()) {
        const std::string name = path.filename().string();
        StatedAnimation stated;
        ASSERT_TRUE(ReadStatedAnimation(path, stated)) << name;
        if (stated.mStacks.size() != 1 || stated.mLayers.size() != 1) continue;
        Imported imported(path);
        for (const auto& [modelId, model] : stated.mModelRecords) {
            // The times come from the file's records for this model. A model whose transform is
            // not plain is dropped here or by the check inside the loop.
            for (const int64_t t : PlainNodeTimes(stated, modelId)) {
                M4 want;
                // This check comes before the node lookup, so a node is demanded only where there
                // is a transform to compare it with.
                if (!PlainNodeTransform(stated, modelId, t, want)) continue;
                FbxNode* node = FindNode(imported.mScene, model.mName);
                ASSERT_NE(node, nullptr) << name << " " << model.mName;
                const FbxAMatrix& global = node->EvaluateGlobalTransform(FbxTime(t));
                // The kit's matrices hold vectors in rows: its element (r, c)
                // is this one's (c, r).
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        EXPECT_NEAR(global.Get(c, r), want[r][c], 1e-3 * std::max(1.0, std::fabs(want[r][c])))
                            << name << " " << model.mName << " at " << t << " element " << r << "," << c;
                // Counts a node at one time, not its sixteen matrix elements.
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 30);
    // Prints the count because models and times can be skipped silently above; it shows how much
    // the pass really covers.
    std::printf("compared %d node transforms\n", compared);
}

TEST(AnimationRead, TheStackTheFileNamesIsCurrentAndEveryStackHasALayer) {
    int stacks = 0;
    for (const auto& path : AnimatedFiles()) {
        const std::string name = path.filename().string();
        StatedAnimation stated;
        Stated settings;
        ASSERT_TRUE(ReadStatedAnimation(path, stated) && ReadStated(path, settings)) << name;
        Imported imported(path);
        FbxScene* scene = imported.mScene;
        ASSERT_EQ(scene->GetSrcObjectCount<FbxAnimStack>(), static_cast<int>(stated.mStacks.size())) << name;
        // The inner loop also adds to the total, so the minimum at the end counts stacks over the
        // whole list of files.
        for (int i = 0; i < scene->GetSrcObjectCount<FbxAnimStack>(); ++i, ++stacks)
            EXPECT_GE(scene->GetSrcObject<FbxAnimStack>(i)->GetLayerCount(), 1) << name;
        // Without a stack there is nothing that could be current, so the remaining checks do not
        // apply.
        if (stated.mStacks.empty()) continue;
        ASSERT_NE(scene->GetCurrentAnimationStack(), nullptr) << name;
        // The file's own statement: the global settings' active stack name.
        const FbxProperty active = scene->GetGlobalSettings().FindProperty("ActiveAnimStackName");
        std::string expected = stated.mStacks.begin()->second;
        bool named = false;
        for (const auto& [id, stackName] : stated.mStacks)
            if (active.IsValid() && stackName == active.Get<FbxString>().Buffer()) expected = stackName, named = true;
        // Without a usable name the choice of the reader is left open; the check above still
        // demands that some stack is current.
        if (named) {
            EXPECT_EQ(std::string(scene->GetCurrentAnimationStack()->GetName()), expected) << name;
        }
    }
    EXPECT_GT(stacks, 20);
}

TEST(AnimationRead, PoseMatricesAreTheStoredOnes) {
    int entries = 0;
    for (const auto& path : Fbx7CorpusFiles(VANTREL_CORPUS_DIR)) {
        const std::string name = path.filename().string();
        if (name.find("fail") != std::string::npos) continue;
        StatedAnimation stated;
        ASSERT_TRUE(ReadStatedAnimation(path, stated)) << name;
        // A pose is expected only if the file both holds one and lists the type among its
        // definitions.
        if (stated.mPoses.empty() || !stated.mDefinedTypes.count("Pose")) continue;
        Imported imported(path);
        FbxScene* scene = imported.mScene;
        // Poses are paired by index below, so their number has to agree first.
        ASSERT_EQ(scene->GetSrcObjectCount<FbxPose>(), static_cast<int>(stated.mPoses.size())) << name;
        for (size_t p = 0; p < stated.mPoses.size(); ++p) {
            const StatedPose& want = stated.mPoses[p];
            FbxPose* pose = scene->GetSrcObject<FbxPose>(static_cast<int>(p));
            EXPECT_EQ(pose->IsBindPose(), want.mSubClass == "BindPose") << name;
            for (const StatedPoseEntry& entry : want.mEntries) {
                const auto model = stated.mModels.find(entry.mNode);
                // An entry may point to an object that is not among the file's models; it has no
                // node to look for.
                if (model == stated.mModels.end()) continue;
                FbxNode* node = FindNode(scene, model->second);
                // The matrix is found through the node and not by position, so the order of
                // entries within a pose does not matter.
                const int index = pose->Find(node);
                ASSERT_GE(index, 0) << name << " " << model->second;
                const FbxMatrix& matrix = pose->GetMatrix(index);
                // Element i stands at row i / 4 and column i % 4, so the seventh number, i = 6, is
                // row 1, column 2. If the file stores fewer than sixteen, the rest are expected to
                // be zero. The comparison is exact because nothing is computed.
                for (int i = 0; i < 16; ++i)
                    EXPECT_EQ(matrix.Get(i / 4, i % 4), i < static_cast<int>(entry.mMatrix.size()) ? entry.mMatrix[i] : 0.0)
                        << name << " " << model->second << " " << i;
                ++entries;
            }
        }
    }
    EXPECT_GT(entries, 20);
}

// ---- hand-written files

struct KeyArrays {
    // Names the case in failure messages only; it is not written to the file.
    const char* mCase;
    // Times and values are kept apart, so a case can give them different lengths.
    std::vector<int64_t> mTimes;
    std::vector<float> mValues;
    // Tells whether the import should end without an error, and whether the curve is then checked
    // for its exact keys.
    bool mSound;
};

// Writes a small file with one node and one curve, and no connection between them. The node is
// there to show that bad keys do not cost the other objects. Fields and blocks have to be closed
// in the reverse of the order they were opened.
void WriteCurveFile(const std::filesystem::path& pPath, const KeyArrays& pKeys, bool pBinary) {
    readertest::FileForm form;
    form.mBinary = pBinary;
    form.mVersion = 7500;
    readertest::WriteFbx(pPath, form, [&](FbxFieldContainer& c) {
        readertest::StartBlockField(c, "Definitions");
        c.WriteIntField("Version", 100);
        // The definitions announce one object of each type, matching the two records written
        // below.
        for (const char* type : {"AnimationCurve", "Model"}) {
            c.StartField("ObjectType");
            c.PutString(type);
            c.StartBlock();
            c.WriteIntField("Count", 1);
            c.FinishBlock();
            c.FinishField();
        }
        readertest::EndBlockField(c);
        readertest::StartBlockField(c, "Objects");
        c.StartField("Model");
        // The ids, 10 here and 20 for the curve, have to differ, as they identify the objects in
        // the file.
        c.PutLong(10);
        c.PutString("Model::Box");
        c.PutString("Null");
        c.StartBlock();
        c.WriteIntField("Version", 232);
        c.FinishBlock();
        c.FinishField();
        c.StartField("AnimationCurve");
        c.PutLong(20);
        c.PutString("AnimCurve::");
        c.PutString("");
        c.StartBlock();
        c.WriteDoubleField("Default", 0.0);
        c.WriteIntField("KeyVer", 4009);
        c.StartField("KeyTime");
        // Each array is written with its own length, so a mismatch between times and values
        // reaches the file unchanged.
        c.PutLongArray(static_cast<int64_t>(pKeys.mTimes.size()), pKeys.mTimes.data());
        c.FinishField();
        c.StartField("KeyValueFloat");
        c.PutFloatArray(static_cast<int64_t>(pKeys.mValues.size()), pKeys.mValues.data());
        c.FinishField();
        // One set of flags serves the whole curve. Its interpolation bits, 0x4, give straight
        // segments, on which the value checked at half a second depends.
        const int flags[] = {0x4 | 0x2000};
        c.StartField("KeyAttrFlags");
        c.PutIntArray(1, flags);
        c.FinishField();
        const float data[] = {0, 0, 0, 0};
        c.StartField("KeyAttrDataFloat");
        c.PutFloatArray(4, data);
        c.FinishField();
        // The count says how many keys share the one set of attributes: three times give 3. It
        // follows the times, so where the values are fewer or more, it agrees with the times
        // alone.
        const int counts[] = {static_cast<int>(pKeys.mTimes.size())};
        c.StartField("KeyAttrRefCount");
        c.PutIntArray(1, counts);
        c.FinishField();
        c.FinishBlock();
        c.FinishField();
        readertest::EndBlockField(c);
    });
}

TEST(AnimationRead, MalformedKeyArraysAreReportedAndTheFileReads) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first case is correct and each other one breaks a single rule: equal lengths, strictly
    // rising times or finite values. The times are in ticks, 46186158000 to the second, so the
    // sound keys lie at 0, 1 and 2 seconds.
    const KeyArrays cases[] = {
        {"sound", {0, 46186158000, 92372316000}, {1, 2, 3}, true},
        {"fewer values than times", {0, 46186158000, 92372316000}, {1, 2}, false},
        {"more values than times", {0, 46186158000}, {1, 2, 3}, false},
        {"times going backwards", {46186158000, 0, 92372316000}, {1, 2, 3}, false},
        {"a repeated time", {0, 0, 92372316000}, {1, 2, 3}, false},
        {"a value that is no number", {0, 46186158000, 92372316000}, {1, nan, 3}, false},
        {"an infinite value", {0, 46186158000}, {1, std::numeric_limits<float>::infinity()}, false},
    };
    const auto dir = readertest::TempDir();
    for (const KeyArrays& keys : cases) {
        for (const bool binary : {true, false}) {
            // The name depends only on the form, so each case overwrites the file of the one
            // before.
            const auto path = dir / (std::string("curve_") + (binary ? "b" : "a") + ".fbx");
            WriteCurveFile(path, keys, binary);
            // A new session for each file, so neither objects nor an error of the previous case
            // can be mistaken for this one's.
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(path, scene);
            EXPECT_TRUE(result.mImported) << keys.mCase;
            // The import succeeds in every case; the status alone tells a sound file from a
            // malformed one.
            EXPECT_EQ(result.mStatus.Error(), !keys.mSound) << keys.mCase << ": " << result.mStatus.GetErrorString();
            // A curve with bad keys still becomes an object of the scene, and the lines below rely
            // on it being there.
            ASSERT_EQ(scene->GetSrcObjectCount<FbxAnimCurve>(), 1) << keys.mCase;
            EXPECT_NE(FindNode(scene, "Box"), nullptr) << keys.mCase << ": the rest of the file reads";
            FbxAnimCurve* curve = scene->GetSrcObject<FbxAnimCurve>(0);
            // Whatever was kept evaluates without harm.
            for (double t = -1; t <= 3; t += 0.25) {
                FbxTime time;
                time.SetSecondDouble(t);
                curve->Evaluate(time);
            }
            if (keys.mSound) {
                ASSERT_EQ(curve->KeyGetCount(), 3);
                FbxTime half;
                half.SetSecondDouble(0.5);
                // Half a second lies midway between the keys at 0 and 1 seconds, whose values are
                // 1 and 2, so a straight segment gives 1.5.
                EXPECT_FLOAT_EQ(curve->Evaluate(half), 1.5f);
            }
        }
    }
}

}  // namespace

namespace {

// The binary and text forms of one scene read to the same curves.
TEST(AnimationRead, BinaryAndTextTwinsAgree) {
    const char* const twins[] = {"a_anim_layers_over_acc_orders_7500", "a_auto_clamp_7700", "c_extrapolation_mirror_7700"};
    for (const char* stem : twins) {
        const auto dir = std::filesystem::path(VANTREL_CORPUS_DIR);
        // Each twin gets a session of its own, so both scenes are alive together without sharing a
        // manager.
        Imported ascii(dir / (std::string(stem) + "_ascii.fbx"));
        Imported binary(dir / (std::string(stem) + "_binary.fbx"));
        ASSERT_TRUE(ascii.mResult.mImported && binary.mResult.mImported) << stem;
        const int count = ascii.mScene->GetSrcObjectCount<FbxAnimCurve>();
        // Two empty scenes would agree as well, so at least one curve is required.
        ASSERT_GT(count, 0) << stem;
        ASSERT_EQ(binary.mScene->GetSrcObjectCount<FbxAnimCurve>(), count) << stem;
        // Curves are paired by index, which relies on both forms listing them in the same order.
        for (int i = 0; i < count; ++i) {
            // The comparison goes one level below the public curve, where the flags and attribute
            // data of a key can be read directly.
            const KFCurve& a = *ascii.mScene->GetSrcObject<FbxAnimCurve>(i)->GetKFCurve();
            const KFCurve& b = *binary.mScene->GetSrcObject<FbxAnimCurve>(i)->GetKFCurve();
            // Unequal counts end the test here, because the loop below uses one index for both
            // curves.
            ASSERT_EQ(a.KeyGetCount(), b.KeyGetCount()) << stem << " " << i;
            EXPECT_EQ(a.GetValue(), b.GetValue()) << stem << " " << i;
            EXPECT_EQ(a.GetPreExtrapolation(), b.GetPreExtrapolation()) << stem << " " << i;
            EXPECT_EQ(a.GetPostExtrapolationCount(), b.GetPostExtrapolationCount()) << stem << " " << i;
            for (int k = 0; k < a.KeyGetCount(); ++k) {
                EXPECT_EQ(a.KeyGetTime(k), b.KeyGetTime(k)) << stem << " " << i << " " << k;
                EXPECT_EQ(a.KeyGetValue(k), b.KeyGetValue(k)) << stem << " " << i << " " << k;
                EXPECT_EQ(a.KeyGetFlags(k), b.KeyGetFlags(k)) << stem << " " << i << " " << k;
                // The four data entries are compared one by one and exactly, so a text form that
                // loses digits on the way would show here.
                for (int w = 0; w < 4; ++w)
                    EXPECT_EQ(a.KeyGetAttr(k).mData[w], b.KeyGetAttr(k).mData[w]) << stem << " " << i << " " << k;
            }
        }
    }
}

}  // namespace

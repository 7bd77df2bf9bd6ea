// Files whose curves use every form of automatic tangent (end keys, smooth
// keys, biases and absolute biases, velocities) and a repetition count,
// written by each of our writers and read back: the animated nodes move as
// in the file itself, at the reference table's times and between them. The
// per-key lists of FBX 6 and FBX 5 files cannot hold every form; their
// writers give such keys user tangents that evaluate alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "ReferenceSamples.h"
#include "SharedInputs.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"

namespace {

namespace fs = std::filesystem;

using Writer = std::function<bool(readertest::KitSession&, FbxScene*, const fs::path&, std::string&)>;

// Exports through the public exporter, where pFormat picks the file writer and pVersion the file
// version. The two have to belong together: kForms pairs 0 and 1 with FBX202000, and 3 and 4 with
// FBX201000.
bool ExportAs(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, int pFormat,
              const char* pVersion, std::string& pError) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    // The chain stops at the first step that fails, so nothing is exported unless the path was
    // opened and the version accepted.
    bool ok = exporter->Initialize(pPath.string().c_str(), pFormat, pSession.Settings()) &&
              exporter->SetFileExportVersion(pVersion) && exporter->Export(pScene);
    // The text is copied out before Destroy, because the status it comes from belongs to the
    // exporter.
    pError = exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    return ok;
}

// Drives the FBX 5 writer directly instead of going through an export format number. The exporter
// is still needed, since the writer takes it as an argument, but its own Initialize and Export are
// not called.
bool WriteFbx5(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, std::string& pError) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    exporter->SetIOSettings(pSession.Settings());
    FbxStatus status;
    bool ok;
    {
        // The inner block ends the writer's life before the exporter and the status it refers to
        // are used again or destroyed.
        FbxWriterV5 writer(*pSession.Manager(), *exporter, 0, status);
        writer.SetTargetVersion("FBX53_MB55");
        writer.SetFileMode(FbxWriterV5::eBinary);
        ok = writer.CreateByName(pPath.string().c_str()) && writer.WriteDocument(pScene);
        // CloseFile stands first in the expression so that it runs even when writing has failed;
        // with the operands swapped, a failed write would leave the file open here. A failure to
        // close also turns the result to false.
        ok = writer.CloseFile() && ok;
    }
    pError = status.GetErrorString();
    exporter->Destroy();
    return ok;
}

// One way of writing a scene. mName becomes part of the output file's name as well as the trace
// text, so it must be fit for a file name and differ from the other forms.
struct Form {
    const char* mName;
    Writer mWrite;
};

// WriteFbx5 already has the signature of Writer; the lambdas bind a format number and version to
// ExportAs to get the same shape.
const Form kForms[] = {
    {"fbx7_binary", [](auto& s, auto* c, const auto& p, auto& e) { return ExportAs(s, c, p, 0, "FBX202000", e); }},
    {"fbx6_binary", [](auto& s, auto* c, const auto& p, auto& e) { return ExportAs(s, c, p, 3, "FBX201000", e); }},
    {"fbx5_binary", WriteFbx5},
    {"fbx7_ascii", [](auto& s, auto* c, const auto& p, auto& e) { return ExportAs(s, c, p, 1, "FBX202000", e); }},
    {"fbx6_ascii", [](auto& s, auto* c, const auto& p, auto& e) { return ExportAs(s, c, p, 4, "FBX201000", e); }},
};

// The folder in mFile serves to find the corpus file. The reference tables are keyed by the bare
// file name, so SamplesOf strips it before looking up the rows.
struct Source {
    const char* mTable;
    const char* mFile;  // in the corpus
};

const Source kSources[] = {
    {"evaluated-curves.tsv", "curves/a_linear_spline_7700_ascii.fbx"},
    {"evaluated-curves.tsv", "curves/c_tangent_smooth_7700_ascii.fbx"},
    {"evaluated-curves.tsv", "curves/c_tangent_auto_bias_7700_ascii.fbx"},
    {"evaluated-curves.tsv", "curves/c_tangent_auto_bias_absolute_7700_ascii.fbx"},
    {"evaluated-curves.tsv", "curves/c_tangent_auto_bias_absolute_sign_7700_ascii.fbx"},
    {"evaluated-curves.tsv", "curves/c_extrapolation_repeat_count_7700_ascii.fbx"},
    {"evaluated-translations.tsv", "c_tangent_velocity_7700_ascii.fbx"},
    {"evaluated-translations.tsv", "c_tangent_velocity_split_7700_ascii.fbx"},
    {"evaluated-translations.tsv", "a_auto_clamp_7700_ascii.fbx"},
};

// A place to compare. The node is held by name, not by pointer, because the same samples are
// evaluated in the original scene and again in each scene read back.
struct Sample {
    std::string mNode;
    FbxTime mTime;
};

// The table's times for the file, and as many again spread over the keys.
std::vector<Sample> SamplesOf(const Source& pSource, FbxScene* pScene) {
    int rowCount = 0;
    const auto table = referencesamples::ReadTable(std::string(VANTREL_REFERENCE_DIR "/") + pSource.mTable, rowCount);
    const std::string name = fs::path(pSource.mFile).filename().string();
    const auto found = table.find(name);
    // An ASSERT would not compile in a function that returns a value. The failure is recorded here
    // and an empty list returned, which leaves the caller with nothing to compare.
    EXPECT_NE(found, table.end()) << name << " has no rows";
    std::vector<Sample> samples;
    if (found == table.end()) return samples;
    const FbxAnimStack& stack = *pScene->GetSrcObject<FbxAnimStack>(0);
    // The times come back in the order of the rows, so index i joins a time to its node in the
    // loop below.
    const std::vector<FbxTime> times = referencesamples::SampleTimes(stack, found->second);
    for (size_t i = 0; i < times.size(); ++i) samples.push_back({found->second[i].mNode, times[i]});
    const FbxTimeSpan span = stack.GetLocalTimeSpan();
    // Both numbers are in ticks. The caller must have checked that the scene has an animation
    // stack.
    const FbxLongLong begin = span.GetStart().Get(), length = span.GetStop().Get() - begin;
    // From a quarter span before the stack to a quarter span past it.
    const std::string& node = found->second.front().mNode;
    // Gives 201 times for the first row's node in steps of 0.0075 of the length: i = 0 lies at
    // begin - length / 4, i = 100 at the middle of the span and i = 200 at begin + length * 5 / 4.
    // Multiplying by i before dividing by 200 keeps the steps even in whole ticks.
    for (int i = 0; i <= 200; ++i) samples.push_back({node, FbxTime(begin - length / 4 + length * 3 / 2 * i / 200)});
    return samples;
}

std::vector<FbxVector4> Evaluate(FbxScene* pScene, const std::vector<Sample>& pSamples) {
    // The evaluation follows the scene's current stack, so the first one is selected before any
    // node is asked for its transform.
    pScene->SetCurrentAnimationStack(pScene->GetSrcObject<FbxAnimStack>(0));
    std::vector<FbxVector4> values;
    for (const Sample& sample : pSamples) {
        FbxNode* node = pScene->GetRootNode()->FindChild(sample.mNode.c_str());
        EXPECT_NE(node, nullptr) << sample.mNode;
        // A missing node still adds an entry, a default vector, so that values and samples keep
        // the same indices in the comparison.
        values.push_back(node ? node->EvaluateLocalTransform(sample.mTime).GetT() : FbxVector4());
    }
    return values;
}

// The expected motion is what the kit evaluates from the imported original, not the translations
// in the table; the table supplies nodes and times. What is measured is therefore the loss between
// writing and reading back.
TEST(CurveRoundTrip, EveryWriterKeepsTheMotionOfEveryTangentForm) {
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.mFile);
        const fs::path path = sharedinputs::CorpusFile(source.mFile);
        ASSERT_TRUE(sharedinputs::Present(path));
        readertest::KitSession session;
        FbxScene* original = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, original);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        ASSERT_GT(original->GetSrcObjectCount<FbxAnimStack>(), 0);
        const std::vector<Sample> samples = SamplesOf(source, original);
        // Evaluated once, before any writer has handled the scene, and then used for all the
        // forms.
        const std::vector<FbxVector4> expected = Evaluate(original, samples);
        for (const Form& form : kForms) {
            SCOPED_TRACE(form.mName);
            // Source and form both enter the name, as in
            // a_linear_spline_7700_ascii_fbx7_binary.fbx, so no output replaces another.
            const fs::path written = readertest::TempDir() / (fs::path(source.mFile).stem().string() + "_" + form.mName + ".fbx");
            std::string error;
            ASSERT_TRUE(form.mWrite(session, original, written, error)) << error;
            FbxScene* back = FbxScene::Create(session.Manager(), "");
            const auto again = session.Import(written, back);
            ASSERT_TRUE(again.mImported) << again.mStatus.GetErrorString();
            ASSERT_GT(back->GetSrcObjectCount<FbxAnimStack>(), 0);
            const std::vector<FbxVector4> values = Evaluate(back, samples);
            int differing = 0;
            for (size_t i = 0; i < samples.size(); ++i)
                for (int axis = 0; axis < 3; ++axis)
                    if (referencesamples::RelativeError(values[i][axis], expected[i][axis]) > 1e-5 && ++differing <= 5)
                        ADD_FAILURE() << samples[i].mNode << " at tick " << samples[i].mTime.Get() << ", axis "
                                      << "xyz"[axis] << ": " << values[i][axis] << " where the file gives "
                                      << expected[i][axis];
            EXPECT_EQ(differing, 0);
            // The scene read back is done with after one form, while the original stays for the
            // next writer.
            back->Destroy();
        }
    }
}


// Keys at the far ends of the 64-bit tick range, whose spans no 64-bit count
// holds, on three curves (time-independent automatic keys, which the FBX 6
// writer states as user keys with the slopes they evaluate with; smooth
// automatic keys; linear keys), read from an FBX 7 file and written as FBX
// 6: the keys come back with their times and slopes. Keys in descending
// order are reported by the readers; what is kept of them still writes and
// evaluates.
TEST(CurveRoundTrip, KeysAtTheEndsOfTimeKeepTheirSlopesThroughFbx6) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    struct Keyset {
        const char* mName;
        std::vector<std::pair<int64_t, float>> mKeys;  // in the file's order
    };
    // From -kMax to kMax is 2 * kMax ticks, about twice what a signed 64-bit number holds, so a
    // plain subtraction of the key times would overflow.
    const Keyset keysets[] = {
        {"one from each end", {{-kMax, 0.0f}, {kMax, 10.0f}}},
        {"the least, zero and the greatest", {{kMin, 0.0f}, {0, 10.0f}, {kMax, 30.0f}}},
        {"descending", {{kMax, 30.0f}, {0, 10.0f}, {kMin, 0.0f}}},
    };
    // Indexed by channel: translation x, y and z get one kind each.
    const uint32_t kinds[3] = {KFCurveFlag::kCubic | KFCurveFlag::kAuto | KFCurveFlag::kTimeIndependent,
                               KFCurveFlag::kCubic | KFCurveFlag::kAuto, KFCurveFlag::kLinear};
    // Walks from the scene to the curve of one channel and gives null if a link on the way is
    // absent, which the caller asserts against.
    const auto curveOf = [](FbxScene* pScene, int pChannel) -> FbxAnimCurve* {
        FbxNode* node = pScene->GetRootNode()->FindChild("Cube");
        FbxAnimStack* stack = pScene->GetSrcObject<FbxAnimStack>(0);
        if (!node || !stack || !stack->GetLayer(0)) return nullptr;
        FbxAnimCurveNode* curves = node->LclTranslation.GetCurveNode(stack->GetLayer(0));
        return curves ? curves->GetCurve(pChannel) : nullptr;
    };
    for (const Keyset& keyset : keysets) {
        SCOPED_TRACE(keyset.mName);
        const bool ascending = std::is_sorted(keyset.mKeys.begin(), keyset.mKeys.end());
        readertest::KitSession session;
        FbxScene* built = FbxScene::Create(session.Manager(), "");
        FbxNode* cube = FbxNode::Create(built, "Cube");
        built->GetRootNode()->AddChild(cube);
        FbxAnimStack* stack = FbxAnimStack::Create(built, "Take");
        FbxAnimLayer* layer = FbxAnimLayer::Create(built, "Base");
        stack->AddMember(layer);
        FbxAnimCurveNode* curves = cube->LclTranslation.GetCurveNode(layer, true);
        for (int c = 0; c < 3; ++c) {
            FbxAnimCurve* curve = curves->GetCurve(c);
            if (!curve) curve = curves->CreateCurve(nullptr, c);
            ASSERT_NE(curve, nullptr);
            KFCurveKeyAttr attr;
            attr.mFlags = kinds[c];
            // The keys go straight into the inner curve in the listed order, which is how the
            // descending set reaches the file unsorted.
            for (const auto& [ticks, value] : keyset.mKeys) curve->GetKFCurve()->KeyAppend(ticks, value, attr);
        }
        // Two of the sets have three keys, so the count alone would give them the same file names;
        // the suffix tells them apart.
        const fs::path stem = readertest::TempDir() / (std::string("ends_of_time_") + std::to_string(keyset.mKeys.size()) +
                                                       (ascending ? "" : "_descending"));
        std::string error;
        ASSERT_TRUE(ExportAs(session, built, stem.string() + "_7.fbx", 1, "FBX202000", error)) << error;
        FbxScene* read = FbxScene::Create(session.Manager(), "");
        const auto first = session.Import(stem.string() + "_7.fbx", read);
        ASSERT_TRUE(first.mImported) << first.mStatus.GetErrorString();
        // Descending keys are an error in the status but do not make the import fail, so both
        // results are checked.
        EXPECT_EQ(first.mStatus.Error(), !ascending) << first.mStatus.GetErrorString();
        for (const auto& [format, suffix] : {std::pair{3, "_6b.fbx"}, std::pair{4, "_6a.fbx"}}) {
            SCOPED_TRACE(suffix);
            const fs::path written = stem.string() + suffix;
            // The scene written is the one read from FBX 7, so the FBX 6 writer works on what that
            // reader kept.
            ASSERT_TRUE(ExportAs(session, read, written, format, "FBX201000", error)) << error;
            FbxScene* back = FbxScene::Create(session.Manager(), "");
            const auto again = session.Import(written, back);
            ASSERT_TRUE(again.mImported) << again.mStatus.GetErrorString();
            for (int c = 0; c < 3; ++c) {
                SCOPED_TRACE(c);
                FbxAnimCurve* before = curveOf(read, c);
                FbxAnimCurve* after = curveOf(back, c);
                ASSERT_NE(before, nullptr);
                ASSERT_NE(after, nullptr);
                // How many descending keys survive is left open here; what remains must give
                // finite slopes and values.
                if (!ascending) {
                    for (int k = 0; k < after->KeyGetCount(); ++k) {
                        EXPECT_TRUE(std::isfinite(after->KeyGetLeftDerivative(k)));
                        EXPECT_TRUE(std::isfinite(after->KeyGetRightDerivative(k)));
                    }
                    EXPECT_TRUE(std::isfinite(after->Evaluate(FbxTime(0))));
                    continue;
                }
                ASSERT_EQ(after->KeyGetCount(), static_cast<int>(keyset.mKeys.size()));
                for (int k = 0; k < after->KeyGetCount(); ++k) {
                    SCOPED_TRACE(k);
                    // Files state the least tick as minus infinity, the
                    // greatest negated.
                    const int64_t stated = keyset.mKeys[k].first == kMin ? -kMax : keyset.mKeys[k].first;
                    EXPECT_EQ(before->KeyGetTime(k).Get(), stated);
                    EXPECT_EQ(after->KeyGetTime(k).Get(), stated);
                    EXPECT_EQ(after->KeyGetValue(k), keyset.mKeys[k].second);
                    // The values rise with time, and so do the slopes on
                    // both sides of every key.
                    for (const float slope : {before->KeyGetLeftDerivative(k), before->KeyGetRightDerivative(k)})
                        EXPECT_GT(slope, 0.0f);
                    // The tolerance is relative because these slopes are minute, a rise of 10 or
                    // so over almost the whole tick range; a fixed one could accept a slope of
                    // zero.
                    EXPECT_NEAR(after->KeyGetLeftDerivative(k), before->KeyGetLeftDerivative(k),
                                1e-5 * std::fabs(before->KeyGetLeftDerivative(k)));
                    EXPECT_NEAR(after->KeyGetRightDerivative(k), before->KeyGetRightDerivative(k),
                                1e-5 * std::fabs(before->KeyGetRightDerivative(k)));
                }
                // The times lie inside the key range of both ascending sets, the last one a single
                // tick before the final key.
                for (const int64_t ticks : {kMin / 2, -kMax / 4, int64_t{0}, kMax / 3, kMax - 1})
                    EXPECT_NEAR(after->Evaluate(FbxTime(ticks)), before->Evaluate(FbxTime(ticks)), 1e-4) << ticks;
            }
        }
    }
}

}  // namespace

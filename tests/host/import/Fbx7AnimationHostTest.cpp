// Animated FBX 7 files imported through the exports: the global transforms
// the host evaluates at a time follow the file's curves. Expected matrices
// are built from the file's own records, read through the container.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "ImportHost.h"
#include "SharedInputs.h"
#include "StatedAnimation.h"

namespace {

using host::Handle;

using importhost::Call;
using importhost::Lib;

// The layout in which Call hands back one matrix row: four doubles in column order. Size and field
// order are part of the call, so neither may change alone.
struct V4 {
    double v[4];
};

TEST(Fbx7AnimationHost, GlobalTransformsAtATimeFollowTheCurves) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    // Counts pairs of node and time whose matrices were checked. The filters below can skip a
    // great deal without an error, so the bound at the end keeps the test from passing on nothing.
    int compared = 0;
    // The animated files whose one stack has one layer.
    const std::regex animated("anim|tangent|sausage|keyframe|extrapolat|clamp|interpolation");
    for (const auto& file : stated::Fbx7CorpusFiles(VANTREL_CORPUS_DIR)) {
        if (!std::regex_search(file.filename().string(), animated)) continue;
        SCOPED_TRACE(file.filename().string());
        const std::string path = file.string();
        stated::StatedAnimation stated;
        ASSERT_TRUE(stated::ReadStatedAnimation(path, stated));
        // This skip comes before the manager is created, so leaving the iteration here has no
        // handles to release.
        if (stated.mStacks.size() != 1 || stated.mLayers.size() != 1) continue;
        Handle* manager = Call<Handle*>("FbxManager_Create");
        Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "");
        Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "");
        ASSERT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, path.c_str(), -1, nullptr));
        ASSERT_TRUE(Call<int32_t>("FbxImporter_Import", importer, scene));
        Handle* root = Call<Handle*>("FbxScene_GetRootNode", scene);
        for (const auto& [id, model] : stated.mModelRecords) {
            // Models without times are passed over before the lookup, while there is still no node
            // handle to release.
            const auto times = stated::PlainNodeTimes(stated, id);
            if (times.empty()) continue;
            Handle* node = Call<Handle*>("FbxNode_FindChild__SWIG_2", root, model.mName.c_str());
            ASSERT_NE(node, nullptr) << model.mName;
            for (const int64_t t : times) {
                stated::M4 want;
                // A false return means there is no expected matrix for this time; the skip stands
                // before the time object is made, which would otherwise need deleting.
                if (!stated::PlainNodeTransform(stated, id, t, want)) continue;
                void* time = Call<void*>("FbxTime_FromRaw", t);
                void* global = Call<void*>("FbxNode_EvaluateGlobalTransform__SWIG_3", node, time);
                ASSERT_NE(global, nullptr);
                // The host reads vectors in rows: its row r is this column r.
                for (int32_t row = 0; row < 4; ++row) {
                    // The indices are swapped in the comparison: the translation in row 3, column
                    // 0 of the host's matrix is held against want[0][3].
                    const V4 read = Call<V4>("FbxAMatrix_GetRow", global, row);
                    // The tolerance is absolute up to a magnitude of 1 and relative above it: an
                    // expected 0.2 allows 0.001, an expected 250 allows 0.25.
                    for (int column = 0; column < 4; ++column)
                        EXPECT_NEAR(read.v[column], want[column][row], 1e-3 * std::max(1.0, std::fabs(want[column][row])))
                            << model.mName << " at " << t << " row " << row << " column " << column;
                }
                Call<void>("delete_FbxTime", time);
                ++compared;
            }
            Lib().Release(node);
        }
        Lib().Release(root);
        Call<void>("FbxManager_Destroy", manager);
        for (Handle* handle : {scene, importer, manager}) Lib().Release(handle);
    }
    EXPECT_GT(compared, 30);
}

}  // namespace

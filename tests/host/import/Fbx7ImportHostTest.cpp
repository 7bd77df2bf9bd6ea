// Every FBX 7 file of the corpus imported as the host imports it: manager,
// settings, importer, scene, through the exports of the library loaded by
// name. The header, the global settings and the takes the exports answer
// are what the file states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CorpusFiles.h"
#include "ImportHost.h"
#include "SharedInputs.h"
#include "StatedFbx.h"

namespace {

using host::Handle;
using host::Text;

using importhost::Call;
using importhost::Lib;

// The axis as the exports answer it: the axis (1 X, 2 Y, 3 Z) with the sign.
int SignedAxis(const stated::Stated& pStated, const char* pAxis, const char* pSign, int pDefaultAxis) {
    // A setting the file leaves out is not an error: the axis falls back to the caller's default
    // and the sign to positive.
    const auto axis = pStated.mSettings.find(pAxis);
    const auto sign = pStated.mSettings.find(pSign);
    // The file counts axes from 0, so 1 is added before the sign is applied; otherwise X could not
    // carry one. UpAxis 2 with sign -1 gives -3, and with neither setting present a default of 1
    // gives 2, which is Y.
    const int index = axis == pStated.mSettings.end() ? pDefaultAxis : static_cast<int>(axis->second);
    const int direction = sign == pStated.mSettings.end() || sign->second >= 0 ? 1 : -1;
    return direction * (index + 1);
}

// Right-handed when the coordinate axis, the up axis and the front axis, each
// with its sign, make a frame of positive orientation.
bool RightHanded(const stated::Stated& pStated) {
    // Looks a setting up by name and falls back to the default, so that a file with no axis
    // settings at all still yields a full frame.
    auto value = [&](const char* pName, double pDefault) {
        const auto found = pStated.mSettings.find(pName);
        return found == pStated.mSettings.end() ? pDefault : found->second;
    };
    // Starts at zero because the loop sets a single entry in each row.
    double axes[3][3] = {};
    const std::pair<const char*, const char*> names[3] = {
        {"CoordAxis", "CoordAxisSign"}, {"UpAxis", "UpAxisSign"}, {"FrontAxis", "FrontAxisSign"}};
    // With all settings absent these defaults give X, Y, Z in order, the identity matrix with
    // determinant 1, hence right-handed.
    const double defaults[3] = {0, 1, 2};
    for (int row = 0; row < 3; ++row) {
        const int axis = static_cast<int>(value(names[row].first, defaults[row]));
        // An index outside 0 to 2 names no axis and would write outside the row, so the answer is
        // right-handed without computing anything.
        if (axis < 0 || axis > 2) return true;
        axes[row][axis] = value(names[row].second, 1) >= 0 ? 1 : -1;
    }
    // Expansion along the first row. Coordinate axis X, up Z and front -Y give rows (1,0,0),
    // (0,0,1), (0,-1,0) and determinant 1; with front +Y it is -1, left-handed. Two settings
    // naming the same axis give 0, which counts as not right-handed.
    const double determinant = axes[0][0] * (axes[1][1] * axes[2][2] - axes[1][2] * axes[2][1]) -
                               axes[0][1] * (axes[1][0] * axes[2][2] - axes[1][2] * axes[2][0]) +
                               axes[0][2] * (axes[1][0] * axes[2][1] - axes[1][1] * axes[2][0]);
    return determinant > 0;
}

TEST(Fbx7ImportHost, EveryCorpusFileImportsWithWhatItStates) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS));
    const auto files = stated::Fbx7CorpusFiles(VANTREL_CORPUS);
    // Pins the number of files, so that a corpus with files missing or added is noticed instead of
    // silently changing what is covered.
    EXPECT_EQ(int(files.size()), corpusfiles::kFbx7Files);
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        Handle* manager = Call<Handle*>("FbxManager_Create");
        Handle* settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", manager, "IOSRoot");
        Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "");
        Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "");
        const bool initialized = Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, path.string().c_str(), -1, settings);
        // Import runs only after a successful Initialize; the status read next therefore belongs
        // to whichever of the two calls came last.
        const bool imported = initialized && Call<int32_t>("FbxImporter_Import", importer, scene);
        void* status = Call<void*>("FbxIOBase_GetStatus", importer);
        const int code = Call<int32_t>("FbxStatus_GetCode", status);
        const std::string text = Text(Call<void*>("FbxStatus_GetErrorString", status));
        const corpusfiles::FailFile* fail = corpusfiles::FindFailFile(name);
        // Being listed is not enough to expect a failure: an entry whose import.Read() is true
        // goes through the full comparison below, like a file that is not listed.
        if (fail && !fail->import.Read()) {
            EXPECT_FALSE(imported);
            EXPECT_EQ(code, fail->import.code);
            EXPECT_EQ(corpusfiles::Slashed(text), corpusfiles::Slashed(fail->import.Message(path)));
        } else {
            EXPECT_TRUE(imported) << text;
            // The pair holds the expected code and text. A code of 0 means no warning, and then
            // the text is not compared.
            const auto warning = corpusfiles::ImportWarning(name);
            EXPECT_EQ(code, warning.first) << text;
            if (warning.first) {
                EXPECT_EQ(text, warning.second);
            }
            stated::Stated file;
            ASSERT_TRUE(stated::ReadStated(path, file));
            void* header = Call<void*>("FbxImporter_GetFileHeaderInfo", importer);
            EXPECT_EQ(Text(Call<void*>("FbxIOFileHeaderInfo_mCreator_get", header)), file.mCreator);
            EXPECT_EQ(Call<int32_t>("FbxIOFileHeaderInfo_mFileVersion_get", header), file.mVersion);

            Handle* globals = Call<Handle*>("FbxScene_GetGlobalSettings", scene);
            void* axes = Call<void*>("FbxGlobalSettings_GetAxisSystem", globals);
            // The default of 1 is Y, so a file that states no up axis is expected to answer 2.
            EXPECT_EQ(Call<int32_t>("FbxAxisSystem_GetUpVector", axes), SignedAxis(file, "UpAxis", "UpAxisSign", 1));
            // Only the direction of the front vector is compared, not its number, and only where
            // the file states a sign.
            const auto front = file.mSettings.find("FrontAxisSign");
            if (front != file.mSettings.end()) {
                EXPECT_EQ(Call<int32_t>("FbxAxisSystem_GetFrontVector", axes) > 0, front->second > 0);
            }
            // The export answers 0 for a right-handed system and 1 for a left-handed one.
            EXPECT_EQ(Call<int32_t>("FbxAxisSystem_GetCoorSystem", axes), RightHanded(file) ? 0 : 1);
            // The axis system and the unit are deleted through their own exports, whereas the
            // global settings are a Handle and go back through Release.
            Call<void>("delete_FbxAxisSystem", axes);
            void* unit = Call<void*>("FbxGlobalSettings_GetSystemUnit", globals);
            const auto scale = file.mSettings.find("UnitScaleFactor");
            if (scale != file.mSettings.end()) {
                // The tolerance scales with the value: a factor of 2.54 allows a difference of
                // 2.54e-9.
                EXPECT_NEAR(Call<double>("FbxSystemUnit_GetScaleFactor", unit), scale->second, 1e-9 * scale->second);
            }
            Call<void>("delete_FbxSystemUnit", unit);
            const auto mode = file.mSettings.find("TimeMode");
            if (mode != file.mSettings.end()) {
                EXPECT_EQ(Call<int32_t>("FbxGlobalSettings_GetTimeMode", globals), static_cast<int>(mode->second));
            }
            Lib().Release(globals);

            EXPECT_EQ(Call<int32_t>("FbxImporter_GetAnimStackCount", importer), static_cast<int>(file.mTakes.size()));
            const std::string active = Text(Call<void*>("FbxImporter_GetActiveAnimStackName", importer));
            // With takes present, any stated take name is accepted as the active one; which of
            // them the file marks as current is not checked. Without takes the name must be empty.
            if (file.mTakes.empty()) EXPECT_EQ(active, "");
            else EXPECT_TRUE(std::any_of(file.mTakes.begin(), file.mTakes.end(),
                                         [&](const stated::StatedTake& t) { return t.mName == active; }))
                << active;
        }
        // The handles are released after the manager is destroyed, the manager's own handle last.
        // The strings compared above are already held as std::string by then.
        Call<void>("FbxManager_Destroy", manager);
        for (Handle* handle : {scene, importer, settings, manager}) Lib().Release(handle);
    }
}

}  // namespace

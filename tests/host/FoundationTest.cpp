// Handles, the export frame and the library-level exports, through the
// library as the host loads it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "HostFixture.h"

using host::Handle;
using host::Report;
using host::Text;

namespace {

// Adds two shortcuts to the manager fixture. Handles made through CreateObject are not recorded
// for teardown, so every test that makes one must end by releasing it.
class Foundation : public host::ManagerTest {
protected:
    // Handles these tests release themselves, to watch the counts.
    Handle* CreateObject(const char* pName) { return Lib().Call<Handle*>("FbxObject_Create__SWIG_0", manager, pName); }
    // For a live object only. On a destroyed one the export gives null and files a report, so that
    // case calls the export directly.
    std::string Name(Handle* pObject) { return Text(Lib().Call<void*>("FbxObject_GetName", pObject)); }
};

TEST_F(Foundation, EveryListedExportResolves) {
    auto names = host::ReadExportList(VANTREL_EXPORT_LIST);
    // An empty list would let the loop pass without looking up a single name.
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) EXPECT_NE(Lib().Symbol(name), nullptr) << name;
}

TEST_F(Foundation, ListedNamesAreKnownExports) {
    std::ifstream reference(VANTREL_REFERENCE_EXPORTS);
    ASSERT_TRUE(reference.is_open()) << "missing reference list " VANTREL_REFERENCE_EXPORTS;
    std::set<std::string> known;
    // Each name ends at the first tab. On a line without one, find gives npos and substr keeps the
    // whole line.
    for (std::string line; std::getline(reference, line);) {
        std::string name = line.substr(0, line.find('\t'));
        // Two families of names are already complete in the reference list. The others are short
        // there and are expanded, so that they match the full names in the export list.
        known.insert(name.starts_with("SWIGRegister") || name.starts_with("CSharp_Globals_") ? name : host::Vantrel::FullName(name));
    }
    // The check runs one way: a listed name must be known, but a known name that is not listed is
    // no failure.
    for (const auto& name : host::ReadExportList(VANTREL_EXPORT_LIST)) EXPECT_TRUE(known.count(name)) << name;
}

TEST_F(Foundation, SetAndGetNameThroughHandles) {
    Handle* object = CreateObject("first");
    Lib().Call<void>("FbxObject_SetName", object, "renamed");
    EXPECT_EQ(Name(object), "renamed");
    // Renaming leaves the initial name as it was given at creation.
    EXPECT_EQ(Text(Lib().Call<void*>("FbxObject_GetInitialName", object)), "first");
    Lib().Release(object);
}

TEST_F(Foundation, DestroyedObjectReportsAndReleasesCleanly) {
    Handle* object = CreateObject("doomed");
    EXPECT_EQ(Name(object), "doomed");
    Lib().Call<void>("FbxObject_Destroy__SWIG_1", object);
    // Destroying clears the object pointer and leaves the handle itself with its one reference, so
    // the host can still hold it and must still release it.
    EXPECT_EQ(object->mObject, nullptr);
    EXPECT_EQ(object->mRefCount, 1);

    EXPECT_EQ(Lib().Call<void*>("FbxObject_GetName", object), nullptr);
    // Asserted, since the next line indexes the list. One report also shows that the destroy
    // itself filed none.
    ASSERT_EQ(host::Reports().size(), 1u);
    EXPECT_EQ(host::Reports()[0], (Report{1, "Attempt to use destroyed FbxObject self", std::nullopt}));
    Lib().Release(object);
}

TEST_F(Foundation, ManagerDestroyTurnsItsObjectsDestroyed) {
    // A second manager, so that the fixture's own one is still alive when its teardown runs.
    Handle* other = Lib().Call<Handle*>("FbxManager_Create");
    Handle* a = Lib().Call<Handle*>("FbxObject_Create__SWIG_0", other, "a");
    // Made inside a, not directly in the manager, so the test covers an object one step further
    // down.
    Handle* b = Lib().Call<Handle*>("FbxObject_Create__SWIG_1", a, "b");
    Lib().Call<void>("FbxManager_Destroy", other);
    EXPECT_EQ(other->mObject, nullptr);
    EXPECT_EQ(a->mObject, nullptr);
    EXPECT_EQ(b->mObject, nullptr);
    // A second destroy through the same handle does no harm: it files a report and returns.
    Lib().Call<void>("FbxManager_Destroy", other);
    EXPECT_EQ(host::Reports().back(), (Report{1, "Attempt to use destroyed FbxManager self", std::nullopt}));
    for (Handle* h : {other, a, b}) Lib().Release(h);
}

TEST_F(Foundation, RecursiveDestroyTakesSources) {
    Handle* parent = CreateObject("parent");
    // The child is made with the parent as its container and goes with it. The object below
    // belongs to the manager alone and must survive.
    Handle* child = Lib().Call<Handle*>("FbxObject_Create__SWIG_1", parent, "child");
    Handle* keep = CreateObject("keep");
    Lib().Call<void>("FbxObject_Destroy__SWIG_0", parent, int32_t{7});  // any nonzero is true
    EXPECT_EQ(parent->mObject, nullptr);
    EXPECT_EQ(child->mObject, nullptr);
    EXPECT_NE(keep->mObject, nullptr);
    for (Handle* h : {parent, child, keep}) Lib().Release(h);
}

TEST_F(Foundation, ArgumentChecksReportOnceAndReturnNeutral) {
    Handle* object = CreateObject("o");
    Handle* gone = CreateObject("gone");
    Lib().Call<void>("FbxObject_Destroy__SWIG_1", gone);
    host::Reports().clear();

    // One misuse per row. The call returns true when the export gave its neutral result; a void
    // export has none, so its row just returns true.
    struct Case {
        const char* what;
        std::function<bool()> call;  // true when the result is the neutral one
        Report expected;
    };
    // The two kinds of misuse report differently. A null argument gives "is null" with the
    // parameter's name in the third field; a destroyed one has the parameter's name inside the
    // message and an empty third field. The null colour names its type only.
    const std::vector<Case> cases = {
        {"null self", [&] { return Lib().Call<void*>("FbxObject_GetName", nullptr) == nullptr; },
         {1, "FbxObject is null", "self"}},
        {"destroyed self", [&] { return Lib().Call<void*>("FbxObject_GetInitialName", gone) == nullptr; },
         {1, "Attempt to use destroyed FbxObject self", std::nullopt}},
        {"null manager", [&] { return Lib().Call<Handle*>("FbxObject_Create__SWIG_0", nullptr, "n") == nullptr; },
         {1, "FbxManager is null", "pManager"}},
        {"null container", [&] { return Lib().Call<Handle*>("FbxObject_Create__SWIG_1", nullptr, "n") == nullptr; },
         {1, "FbxObject is null", "pContainer"}},
        {"destroyed container", [&] { return Lib().Call<Handle*>("FbxObject_Create__SWIG_1", gone, "n") == nullptr; },
         {1, "Attempt to use destroyed FbxObject pContainer", std::nullopt}},
        {"void result", [&] { Lib().Call<void>("FbxObject_SetName", gone, "n"); return true; },
         {1, "Attempt to use destroyed FbxObject self", std::nullopt}},
        {"null colour", [&] { return Lib().Call<int32_t>("IsValidColor", nullptr) == 0; },
         {1, "FbxColor const & type is null", std::nullopt}},
    };
    for (const auto& c : cases) {
        // Cleared for every row, so that a size of 1 means this call reported exactly once.
        host::Reports().clear();
        EXPECT_TRUE(c.call()) << c.what;
        ASSERT_EQ(host::Reports().size(), 1u) << c.what;
        EXPECT_EQ(host::Reports()[0], c.expected) << c.what;
    }
    // A null name is not tested and gives the empty name.
    Lib().Call<void>("FbxObject_SetName", object, static_cast<const char*>(nullptr));
    EXPECT_EQ(Name(object), "");
    Lib().Release(object);
    Lib().Release(gone);
}

TEST_F(Foundation, LibraryConstants) {
    // The colour channels share their texts with the axes: red is "X", green is "Y" and blue is
    // "Z".
    const std::vector<std::pair<const char*, const char*>> texts = {
        {"FBXSDK_CAMERA_PERSPECTIVE_get", "Producer Perspective"},
        {"FBXSDK_CURVENODE_COMPONENT_X_get", "X"}, {"FBXSDK_CURVENODE_COLOR_RED_get", "X"},
        {"FBXSDK_CURVENODE_COMPONENT_Y_get", "Y"}, {"FBXSDK_CURVENODE_COLOR_GREEN_get", "Y"},
        {"FBXSDK_CURVENODE_COMPONENT_Z_get", "Z"}, {"FBXSDK_CURVENODE_COLOR_BLUE_get", "Z"},
        {"FBXSDK_CURVENODE_COLOR_get", "Color"}, {"FBXSDK_CURVENODE_TRANSLATION_get", "T"},
        {"FBXSDK_CURVENODE_ROTATION_get", "R"}, {"FBXSDK_CURVENODE_SCALING_get", "S"},
        {"FBXSDK_CURVENODE_TRANSFORM_get", "Transform"}, {"FBXSDK_RENDERING_API_DIRECTX_get", "DirectX"},
        {"FBXSDK_RENDERING_API_OPENGL_get", "OpenGL"}, {"FBXSDK_RENDERING_API_MENTALRAY_get", "MentalRay"},
        {"FBXSDK_RENDERING_API_PREVIEW_get", "PreviewColorAPI"}, {"FBXSDK_SHADING_LANGUAGE_HLSL_get", "HLSL"},
        {"FBXSDK_SHADING_LANGUAGE_GLSL_get", "GLSL"}, {"FBXSDK_SHADING_LANGUAGE_CGFX_get", "CGFX"},
        {"FBXSDK_SHADING_LANGUAGE_SFX_get", "SFX"}, {"FBXSDK_SHADING_LANGUAGE_MRSL_get", "MentalRaySL"},
    };
    for (auto [name, text] : texts) {
        // Both strings are fetched before Text is called on either. If the first were given up
        // earlier, its address could come back for the second and the comparison would mean
        // nothing.
        void* first = Lib().Call<void*>(name);
        void* second = Lib().Call<void*>(name);
        EXPECT_NE(first, second) << name << ": a new host string each call";
        EXPECT_EQ(Text(first), text) << name;
        EXPECT_EQ(Text(second), text) << name;
    }
    const std::vector<std::pair<const char*, int32_t>> numbers = {
        {"FBXSDK_PROPERTY_ID_NULL_get", -1}, {"FBX_NO_SECTION_get", -1}, {"FBXSDK_PROPERTY_ID_ROOT_get", 0},
        {"FBX_MAIN_SECTION_get", 0}, {"FBX_EXTENSION_SECTION_0_get", 1},
    };
    for (auto [name, value] : numbers) EXPECT_EQ(Lib().Call<int32_t>(name), value) << name;
}

TEST_F(Foundation, IsValidColor) {
    // NaN compares false with everything, so a range check that only looks for values below 0 or
    // above 1 would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double rgba[4];
        int32_t valid;
    };
    // A colour is valid when all four components, alpha included, lie from 0 to 1 with both ends
    // allowed. 1.0000001 and -0.0000001 sit just outside.
    const Case cases[] = {
        {{1, 1, 1, 1}, 1},         {{0, 0, 0, 0}, 1},   {{0.5, 0.25, 0.75, 1}, 1}, {{1.0000001, 0, 0, 1}, 0},
        {{0, 0, 0, -0.0000001}, 0}, {{nan, 0, 0, 1}, 0}, {{0, 0, 0, nan}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lib().Call<int32_t>("IsValidColor", c.rgba), c.valid) << c.rgba[0] << "," << c.rgba[3];
    // An invalid colour is an ordinary answer. Only a null pointer is reported, as the argument
    // checks show.
    EXPECT_TRUE(host::Reports().empty());
}

// An upcast moves a pointer only if the base does not start at the same address. The test finds
// the casts by their suffix in the export list, so a newly listed one is covered without a change
// here.
TEST_F(Foundation, UpcastsAreIdentityButObjectMovesByEight) {
    auto names = host::ReadExportList(VANTREL_EXPORT_LIST);
    int upcasts = 0;
    // Stands in for an object. Sixteen bytes keep the address 8 further on inside the array.
    char block[16];
    for (const auto& name : names) {
        if (!name.ends_with("_SWIGUpcast___")) continue;
        auto cast = Lib().Function<void*(void*)>(name);
        // Null must stay null even for the cast that adds 8, which would otherwise turn it into
        // address 8.
        EXPECT_EQ(cast(nullptr), nullptr) << name;
        if (name == host::Vantrel::FullName("FbxObject_SWIGUpcast"))
            EXPECT_EQ(cast(block), block + 8) << name;
        else
            EXPECT_EQ(cast(block), block) << name;
        ++upcasts;
    }
    // Guards against a suffix that no longer matches any name, which would leave the loop with
    // nothing checked.
    EXPECT_GT(upcasts, 0);
}

TEST_F(Foundation, InitAllocatorsAnswersOneEachTime) {
    // Looked up through Function under its complete name, as names that start with CSharp_Globals_
    // are not expanded. Two calls show that the answer does not change after the first.
    EXPECT_EQ(Lib().Function<int32_t()>("CSharp_Globals_InitFbxAllocators")(), 1);
    EXPECT_EQ(Lib().Function<int32_t()>("CSharp_Globals_InitFbxAllocators")(), 1);
}

TEST_F(Foundation, ReleasingNullDoesNothing) {
    // There is no result to compare; the test passes when the call returns.
    Lib().Release(nullptr);
    SUCCEED();
}

}  // namespace

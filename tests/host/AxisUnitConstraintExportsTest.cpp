// Axis systems, units and constraints as the host calls them: signed axis
// directions, the hash codes, value equality, argument reports and the
// constraint members.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "HostFixture.h"

using host::Handle;
using host::Report;
using host::Text;

namespace {

using V4 = host::Vec4;
using Obj = void*;

// Ownership differs by export. Objects from new_ exports, and the unit and axis system read from a
// scene's settings, belong to the test and are deleted by it; predefined ones from getters such as
// FbxAxisSystem_Max_get are shared and must not be. Most tests run a table of cases and finish by
// checking that nothing was reported.
class AxisUnitConstraintExports : public host::ManagerTest {
protected:
    // An axis is a number from 1 to 3 whose sign gives the direction, as in -3 for an up vector
    // pointing down the third axis. The caller deletes the result.
    static Obj Axes(int32_t pUp, int32_t pFront, int32_t pCoord) {
        return Call<Obj>("new_FbxAxisSystem__SWIG_1", pUp, pFront, pCoord);
    }
};

TEST_F(AxisUnitConstraintExports, EveryNameOfTheFamiliesResolves) {
    std::ifstream reference(VANTREL_REFERENCE_EXPORTS);
    ASSERT_TRUE(reference.is_open()) << "missing reference list " VANTREL_REFERENCE_EXPORTS;
    int count = 0;
    for (std::string line; std::getline(reference, line);) {
        const size_t tab = line.find('\t');
        // Needed before the cut below, since npos + 1 would wrap to 0 and take the part from the
        // start of the name.
        if (tab == std::string::npos) continue;
        // Only the five characters after the tab are compared, so anything that follows the part
        // number is ignored.
        const std::string name = line.substr(0, tab), part = line.substr(tab + 1, 5);
        const bool axisOrUnit = name.find("AxisSystem") != std::string::npos || name.find("SystemUnit") != std::string::npos;
        // Part 1.117 counts whole; part 1.118 also has names of other families, so only those of
        // axis systems and units are taken.
        if (part == "1.117" || (part == "1.118" && axisOrUnit)) {
            EXPECT_NE(Lib().Symbol(host::Vantrel::FullName(name)), nullptr) << name;
            ++count;
        }
    }
    // The total of 115 catches a list that has lost lines, which the loop alone would let pass.
    EXPECT_EQ(count, 73 + 42);
}

TEST_F(AxisUnitConstraintExports, AxisSystemHashesAndDirections) {
    struct Case {
        int32_t mUp, mFront, mCoord;
        uint32_t mHash;
    };
    // The hash is a bit field under a set top bit: bit 0 is the coordinate system, bit 1 the front
    // number less one, bit 2 the front's sign, bits 3 and 4 the up number less one, bit 5 the up's
    // sign. For {-3, -2, 1} that is 0x20 + 0x10 + 4 + 2 + 1 = 0x37.
    const Case cases[] = {
        {2, 1, 0, 0x80000008u}, {2, 1, 1, 0x80000009u}, {1, 1, 0, 0x80000000u},  {-1, 1, 0, 0x80000020u},
        {3, 2, 0, 0x80000012u}, {-3, -2, 1, 0x80000037u}, {2, -1, 0, 0x8000000Cu}, {-2, 2, 1, 0x8000002Bu},
    };
    for (const Case& c : cases) {
        Obj axes = Axes(c.mUp, c.mFront, c.mCoord);
        // The export returns a signed number, negative because of the top bit, so it is cast
        // before comparing.
        EXPECT_EQ(static_cast<uint32_t>(Call<int32_t>("FbxAxisSystem_GetHashCode", axes)), c.mHash);
        EXPECT_EQ(Call<int32_t>("FbxAxisSystem_GetUpVector", axes), c.mUp);
        EXPECT_EQ(Call<int32_t>("FbxAxisSystem_GetFrontVector", axes), c.mFront);
        EXPECT_EQ(Call<int32_t>("FbxAxisSystem_GetCoorSystem", axes), c.mCoord);
        // The copy is a separate object, so equality here has to come from the values and not from
        // the address.
        Obj copy = Call<Obj>("new_FbxAxisSystem__SWIG_2", axes);
        EXPECT_TRUE(Call<bool>("FbxAxisSystem__equals", axes, copy));
        Call<void>("delete_FbxAxisSystem", copy);
        Call<void>("delete_FbxAxisSystem", axes);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(AxisUnitConstraintExports, PredefinedAxisSystems) {
    struct Case {
        const char* mGetter;
        int32_t mIndex, mUp, mFront, mCoord;
    };
    // mIndex is the number that the constructor below takes for the same system. The seven entries
    // come down to three distinct systems: (3, -2, 0), (2, 2, 0) and (2, 2, 1).
    const Case cases[] = {
        {"FbxAxisSystem_MayaZUp_get", 0, 3, -2, 0},      {"FbxAxisSystem_MayaYUp_get", 1, 2, 2, 0},
        {"FbxAxisSystem_Max_get", 2, 3, -2, 0},          {"FbxAxisSystem_Motionbuilder_get", 3, 2, 2, 0},
        {"FbxAxisSystem_OpenGL_get", 4, 2, 2, 0},        {"FbxAxisSystem_DirectX_get", 5, 2, 2, 1},
        {"FbxAxisSystem_Lightwave_get", 6, 2, 2, 1},
    };
    for (const Case& c : cases) {
        Obj fixed = Call<Obj>(c.mGetter);
        // Asking twice gives the same pointer: the object is shared, so only the one built from
        // the index is deleted.
        EXPECT_EQ(fixed, Call<Obj>(c.mGetter));
        EXPECT_EQ(Call<int32_t>("FbxAxisSystem_GetUpVector", fixed), c.mUp) << c.mGetter;
        EXPECT_EQ(Call<int32_t>("FbxAxisSystem_GetFrontVector", fixed), c.mFront) << c.mGetter;
        EXPECT_EQ(Call<int32_t>("FbxAxisSystem_GetCoorSystem", fixed), c.mCoord) << c.mGetter;
        Obj made = Call<Obj>("new_FbxAxisSystem__SWIG_3", c.mIndex);
        EXPECT_TRUE(Call<bool>("FbxAxisSystem__equals", made, fixed)) << c.mGetter;
        Call<void>("delete_FbxAxisSystem", made);
    }
    Obj standard = Call<Obj>("new_FbxAxisSystem__SWIG_0");
    EXPECT_FALSE(Call<bool>("FbxAxisSystem__equals", standard, Call<Obj>("FbxAxisSystem_DirectX_get")));
    Call<void>("delete_FbxAxisSystem", standard);
}

TEST_F(AxisUnitConstraintExports, UnitHashesFactorsAndTexts) {
    struct Case {
        double mScale, mMultiplier;
        uint32_t mHash;
    };
    // The hashes mix the leading bits of the two doubles. 100.0 begins with 0x4059 and 1.0 with
    // 0x3FF0; in 0xF040593F the scale's 4059 fills the middle sixteen bits and the multiplier's
    // 3FF0 is wrapped around it as F0 at the top and 3F at the bottom.
    const Case cases[] = {{1.0, 1.0, 0xF03FF03Fu}, {100.0, 1.0, 0xF040593Fu}};
    for (const Case& c : cases) {
        Obj unit = Call<Obj>("new_FbxSystemUnit__SWIG_0", c.mScale, c.mMultiplier);
        EXPECT_EQ(static_cast<uint32_t>(Call<int32_t>("FbxSystemUnit_GetHashCode", unit)), c.mHash);
        Call<void>("delete_FbxSystemUnit", unit);
    }
    // Leaving out the multiplier must equal passing 1.0, in comparison as well as in hash; equal
    // units with different hashes would break hashed lookups in the host.
    Obj inch = Call<Obj>("new_FbxSystemUnit__SWIG_1", 2.54);
    Obj inchToo = Call<Obj>("new_FbxSystemUnit__SWIG_0", 2.54, 1.0);
    EXPECT_TRUE(Call<bool>("FbxSystemUnit__equals", inch, inchToo));
    EXPECT_EQ(Call<int32_t>("FbxSystemUnit_GetHashCode", inch), Call<int32_t>("FbxSystemUnit_GetHashCode", inchToo));
    EXPECT_TRUE(Call<bool>("FbxSystemUnit__equals", inch, Call<Obj>("FbxSystemUnit_Inch_get")));
    // The short form is the default; passing false asks for the full word.
    EXPECT_EQ(Text(Call<void*>("FbxSystemUnit_GetScaleFactorAsString__SWIG_1", inch)), "in");
    EXPECT_EQ(Text(Call<void*>("FbxSystemUnit_GetScaleFactorAsString__SWIG_0", inch, false)), "inch");
    Obj metre = Call<Obj>("FbxSystemUnit_m_get");
    // Scale factors count centimetres, so "to" divides this unit by the other, 100 / 1 = 100, and
    // "from" divides the other by this one, 100000 / 100 = 1000.
    EXPECT_DOUBLE_EQ(Call<double>("FbxSystemUnit_GetConversionFactorTo", metre, Call<Obj>("FbxSystemUnit_cm_get")), 100.0);
    EXPECT_DOUBLE_EQ(Call<double>("FbxSystemUnit_GetConversionFactorFrom", metre, Call<Obj>("FbxSystemUnit_km_get")), 1000.0);
    EXPECT_DOUBLE_EQ(Call<double>("FbxSystemUnit_GetScaleFactor", Call<Obj>("FbxSystemUnit_Yard_get")), 91.44);
    EXPECT_DOUBLE_EQ(Call<double>("FbxSystemUnit_GetMultiplier", Call<Obj>("FbxSystemUnit_mm_get")), 1.0);
    Call<void>("delete_FbxSystemUnit", inch);
    Call<void>("delete_FbxSystemUnit", inchToo);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(AxisUnitConstraintExports, SceneConversionsThroughTheHost) {
    Handle* scene = Make("FbxScene", "scene");
    Handle* node = Call<Handle*>("FbxNode_Create__SWIG_1", scene, "n");
    // The node is attached under the root so that the conversions have something in the scene to
    // work on.
    Call<void>("FbxNode_AddChild", Call<Handle*>("FbxScene_GetRootNode", scene), node);
    Obj options = Call<Obj>("new_FbxSystemUnit_ConversionOptions");
    // Each conversion replaces the setting left by the one before, so the end state is that of the
    // last unit, millimetres at 0.1, and the last axis system, DirectX. The axis conversions must
    // leave the unit as it is.
    Call<void>("FbxSystemUnit_ConvertScene__SWIG_0", Call<Obj>("FbxSystemUnit_m_get"), scene, options);
    Call<void>("FbxSystemUnit_ConvertScene__SWIG_1", Call<Obj>("FbxSystemUnit_mm_get"), scene);
    Call<void>("FbxAxisSystem_ConvertScene", Call<Obj>("FbxAxisSystem_MayaZUp_get"), scene);
    Call<void>("FbxAxisSystem_DeepConvertScene", Call<Obj>("FbxAxisSystem_DirectX_get"), scene);
    Call<void>("delete_FbxSystemUnit_ConversionOptions", options);
    Handle* settings = Call<Handle*>("FbxScene_GetGlobalSettings", scene);
    Obj unit = Call<Obj>("FbxGlobalSettings_GetSystemUnit", settings);
    EXPECT_DOUBLE_EQ(Call<double>("FbxSystemUnit_GetScaleFactor", unit), 0.1);
    Obj axes = Call<Obj>("FbxGlobalSettings_GetAxisSystem", settings);
    EXPECT_TRUE(Call<bool>("FbxAxisSystem__equals", axes, Call<Obj>("FbxAxisSystem_DirectX_get")));
    // The settings gave out new objects, unlike the shared DirectX system compared above, so both
    // are freed.
    Call<void>("delete_FbxSystemUnit", unit);
    Call<void>("delete_FbxAxisSystem", axes);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(AxisUnitConstraintExports, ArgumentReports) {
    struct Case {
        std::function<void()> mCall;
        Report mReport;
    };
    Obj cm = Call<Obj>("FbxSystemUnit_cm_get");
    // The wording depends on what was null: a null object is "'this' is null" with the parameter
    // "this", a null reference names its type and has no parameter, and a null handle gives the
    // parameter's own name. Deleting a null ConversionOptions is reported too, although C++ itself
    // lets a null delete pass.
    const Case cases[] = {
        {[] { Call<int32_t>("FbxAxisSystem_GetUpVector", nullptr); }, {1, "'this' is null (FbxAxisSystem)", "this"}},
        {[] { Call<bool>("FbxAxisSystem__equals", Call<Obj>("FbxAxisSystem_Max_get"), nullptr); },
         {1, "FbxAxisSystem const & type is null", std::nullopt}},
        {[] { Call<void>("FbxAxisSystem_ConvertScene", Call<Obj>("FbxAxisSystem_Max_get"), nullptr); },
         {1, "FbxScene is null", "pScene"}},
        {[] { Call<double>("FbxSystemUnit_GetScaleFactor", nullptr); }, {1, "'this' is null (FbxSystemUnit)", "this"}},
        {[cm] { Call<double>("FbxSystemUnit_GetConversionFactorTo", cm, nullptr); },
         {1, "FbxSystemUnit const & type is null", std::nullopt}},
        {[] { Call<void>("delete_FbxSystemUnit_ConversionOptions", nullptr); },
         {1, "'this' is null (FbxSystemUnit::ConversionOptions)", "this"}},
        {[this, cm] { Call<void>("FbxSystemUnit_ConvertScene__SWIG_0", cm, Make("FbxScene"), nullptr); },
         {1, "FbxSystemUnit::ConversionOptions const & type is null", std::nullopt}},
    };
    for (const Case& c : cases) {
        // Clearing before each call lets the size check prove that one mistake gives exactly one
        // report. It is an ASSERT because the lines after it index the list.
        Reports().clear();
        c.mCall();
        ASSERT_EQ(Reports().size(), 1u) << c.mReport.message;
        EXPECT_EQ(Reports()[0].message, c.mReport.message);
        EXPECT_EQ(Reports()[0].param, c.mReport.param);
    }
}

TEST_F(AxisUnitConstraintExports, ConstraintMembers) {
    struct Case {
        const char* mClass;
        int32_t mType;
    };
    // The expected numbers are not consecutive: 5 does not occur and the aim constraint is 6.
    const Case cases[] = {{"FbxConstraint", 0},         {"FbxConstraintPosition", 1}, {"FbxConstraintRotation", 2},
                          {"FbxConstraintScale", 3},    {"FbxConstraintParent", 4},   {"FbxConstraintAim", 6}};
    Handle* source = Make("FbxNode", "source");
    Handle* driven = Make("FbxNode", "driven");
    for (const Case& c : cases) {
        Handle* constraint = Make(c.mClass, "c");
        EXPECT_EQ(Call<int32_t>("FbxConstraint_GetConstraintType", constraint), c.mType) << c.mClass;
        EXPECT_DOUBLE_EQ(Call<double>("FbxPropertyDouble_Get", Call<Obj>("FbxConstraint_Weight_get", constraint)), 100.0);
        // The plain FbxConstraint is checked only for its type and default weight; the exports
        // used below are built from the name of the concrete class.
        if (c.mType == 0) continue;
        const std::string cls = c.mClass;
        Call<void>(cls + "_AddConstraintSource__SWIG_1", constraint, source);
        // The same node is added as a source and then set as the constrained object. The two roles
        // are kept apart: the source count stays 2.
        Call<void>(cls + "_AddConstraintSource__SWIG_0", constraint, driven, 30.0);
        Call<void>(cls + "_SetConstrainedObject", constraint, driven);
        EXPECT_EQ(Call<int32_t>("FbxConstraint_GetConstraintSourceCount", constraint), 2);
        // The underlying objects are compared, not the handles that wrap them.
        EXPECT_EQ(Call<Handle*>("FbxConstraint_GetConstraintSource", constraint, 0)->mObject, source->mObject);
        // An index past the two sources gives null without a report.
        EXPECT_EQ(Call<Handle*>("FbxConstraint_GetConstraintSource", constraint, 5), nullptr);
        EXPECT_EQ(Call<Handle*>("FbxConstraint_GetConstrainedObject", constraint)->mObject, driven->mObject);
        // A source added without a weight gets 100; the other keeps the 30 it was given.
        EXPECT_DOUBLE_EQ(Call<double>("FbxConstraint_GetSourceWeight", constraint, source), 100.0);
        EXPECT_DOUBLE_EQ(Call<double>("FbxConstraint_GetSourceWeight", constraint, driven), 30.0);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(AxisUnitConstraintExports, ParentOffsetsAndFailedChecks) {
    Handle* parent = Make("FbxConstraintParent", "p");
    Handle* source = Make("FbxNode", "source");
    Call<void>("FbxConstraintParent_AddConstraintSource__SWIG_1", parent, source);
    const V4 offset{{1, 2, 3, 0}};
    Call<void>("FbxConstraintParent_SetTranslationOffset", parent, source, &offset);
    EXPECT_EQ(Call<V4>("FbxConstraintParent_GetTranslationOffset", parent, source), offset);
    // The offset is a property on the constraint itself, named after the source node: "source"
    // plus ".Offset R".
    Obj property = Call<Obj>("FbxConstraintParent_GetRotationOffsetProperty", parent, source);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(Text(Call<void*>("FbxProperty_GetName", property)), "source.Offset R");
    EXPECT_TRUE(Reports().empty());

    // The vector is returned by value, so a failed call cannot give null; it gives zeros, and only
    // the report tells that apart from a real zero offset.
    EXPECT_EQ(Call<V4>("FbxConstraintParent_GetTranslationOffset", parent, nullptr), (V4{{0, 0, 0, 0}}));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], (Report{1, "FbxObject is null", "pObject"}));

    // A null offset buffer is reported and leaves the stored offset as it was.
    Reports().clear();
    // Both setters report, hence two entries, and the translation read back below is still (1, 2,
    // 3, 0).
    Call<void>("FbxConstraintParent_SetTranslationOffset", parent, source, nullptr);
    Call<void>("FbxConstraintParent_SetRotationOffset", parent, source, nullptr);
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0], (Report{1, "FbxVector4 const & type is null", std::nullopt}));
    EXPECT_EQ(Call<V4>("FbxConstraintParent_GetTranslationOffset", parent, source), offset);

    Handle* aim = Make("FbxConstraintAim", "a");
    Call<void>("FbxObject_Destroy__SWIG_1", aim);
    // Cleared after the destruction so that the count covers the getter call alone.
    Reports().clear();
    EXPECT_EQ(Call<Obj>("FbxConstraintAim_AffectX_get", aim), nullptr);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].message, "Attempt to use destroyed FbxConstraintAim self");
}

}  // namespace

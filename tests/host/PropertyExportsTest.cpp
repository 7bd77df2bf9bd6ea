// Property, typed property, data type and status exports as the host calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "HostFixture.h"

using host::Handle;
using host::Report;
using host::Text;

namespace {

// Checks how properties, their typed views, data types and statuses behave through the exports,
// including conversions, clamping and refused input. Create and find calls return copies that name
// a property, so identity is judged with the equality export and not by pointer. A copy may
// outlive the property or its object, and then reads as invalid. Vector values cross the boundary
// as plain structs of doubles, by address when set and by value when read. Reports gather through
// each test and are compared in call order, which also proves that the calls in between were
// silent.
struct Double3 {
    double v[3];
};
// Its layout has to match what the exports read through the pointer and return by value. It also
// serves three-component colours, where the fourth value is left over.
struct Color {
    double v[4];
};
template <size_t N>
bool Equal(const double (&a)[N], std::initializer_list<double> b) {
    // The four-iterator form also compares lengths, so a list of three against an array of four is
    // unequal instead of reading past the end. The comparison is exact, which works because the
    // test values, such as 0.25 and 2.5, have exact binary forms.
    return std::equal(a, a + N, b.begin(), b.end());
}

class PropertyExports : public host::ManagerTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because manager is the argument that creates the
        // owner.
        ManagerTest::SetUp();
        object = Call<Handle*>("FbxObject_Create__SWIG_0", manager, "owner");
    }
    // Type("FbxIntDT") calls FbxIntDT_get. Repeated calls give the same address, and the tests
    // never delete these, unlike the data types they construct or get from a property.
    static void* Type(const char* pGlobal) { return Lib().Call<void*>(std::string(pGlobal) + "_get"); }
    // A new property of the owner (a host copy naming it).
    void* Make(const char* pTypeGlobal, const char* pName) {
        // This overload hangs the property on an object; the SWIG_3 overload used below hangs it
        // under another property.
        return Lib().Call<void*>("FbxProperty_Create__SWIG_7", object, Type(pTypeGlobal), pName);
    }
    static bool Valid(void* pProperty) { return Lib().Call<int32_t>("FbxProperty_IsValid", pProperty) != 0; }
    // Two copies at different addresses can name one property, so comparing the pointers would say
    // nothing.
    static bool Same(void* a, void* b) { return Lib().Call<int32_t>("FbxProperty__equals", a, b) != 0; }

    Handle* object = nullptr;
};

TEST_F(PropertyExports, CreationReportsWhatItFound) {
    void* existing = Make("FbxDoubleDT", "Weight");
    // Starts at a value that is neither answer, so the checks prove that the call wrote to it.
    int32_t wasFound = -1;
    // The name is taken, so the existing property comes back and the requested int type is
    // ignored: its type still reads Number, the name of the double type.
    void* again = Lib().Call<void*>("FbxProperty_Create__SWIG_4", object, Type("FbxIntDT"), "Weight", "", 1, &wasFound);
    EXPECT_EQ(wasFound, 1);
    EXPECT_TRUE(Same(again, existing));
    void* type = Lib().Call<void*>("FbxProperty_GetPropertyDataType", again);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxDataType_GetName", type)), "Number");
    // The property's data type was handed out as an object of the host's own, so the host deletes
    // it.
    Lib().Call<void>("delete_FbxDataType", type);

    wasFound = -1;
    void* fresh = Lib().Call<void*>("FbxProperty_Create__SWIG_4", object, Type("FbxIntDT"), "Count", "", 1, &wasFound);
    EXPECT_EQ(wasFound, 0);
    EXPECT_TRUE(Valid(fresh));
    EXPECT_FALSE(Same(fresh, existing));

    void* child = Lib().Call<void*>("FbxProperty_Create__SWIG_3", fresh, Type("FbxBoolDT"), "Child");
    // Nested names are joined with a bar, while the owner of the nested property is still the
    // object at the top, returned as the same handle.
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetHierarchicalName", child)), "Count|Child");
    Handle* owner = Lib().Call<Handle*>("FbxProperty_GetFbxObject", child);
    EXPECT_EQ(owner, object);
    Lib().Release(owner);

    // The miss yields an invalid property. Creating under it gives another non-null but invalid
    // one and no report, so Valid is the check to make, not a null test.
    void* invalidParent = Lib().Call<void*>("FbxObject_FindProperty__SWIG_1", object, "Nope");
    void* orphan = Lib().Call<void*>("FbxProperty_Create__SWIG_0", invalidParent, Type("FbxIntDT"), "x", "", 1, &wasFound);
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(Valid(orphan));
    EXPECT_TRUE(host::Reports().empty());

    EXPECT_EQ(Lib().Call<void*>("FbxProperty_Create__SWIG_7", object, nullptr, "x"), nullptr);
    // Both the parent and the type are null, yet one report appears, for the parent: the call
    // stops at the first bad argument.
    EXPECT_EQ(Lib().Call<void*>("FbxProperty_Create__SWIG_3", nullptr, nullptr, "x"), nullptr);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "FbxDataType const & type is null", std::nullopt},
                                                   {1, "FbxProperty const & type is null", std::nullopt}}));
}

TEST_F(PropertyExports, TypedReadsWithPresetsAndClamping) {
    void* color = Make("FbxColor4DT", "Color");
    // Colour components are clamped to the range 0 to 1: 2 becomes 1, -1 becomes 0, and 0.5 and 1
    // pass unchanged.
    Color value{{2, -1, 0.5, 1}};
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_Set__SWIG_1", color, &value), 1);
    Color read = Lib().Call<Color>("FbxProperty_GetFbxColor", color);
    EXPECT_TRUE(Equal(read.v, {1, 0, 0.5, 1}));

    // A three-double colour reads with the preset alpha of 1.
    void* rgb = Make("FbxColor3DT", "Rgb");
    // The trailing 0 is not taken as alpha, since the read below gives 1 there.
    Color three{{0.25, 0.5, 0.75, 0}};
    Lib().Call<int32_t>("FbxProperty_Set__SWIG_1", rgb, &three);
    read = Lib().Call<Color>("FbxProperty_GetFbxColor", rgb);
    EXPECT_TRUE(Equal(read.v, {0.25, 0.5, 0.75, 1}));

    // Refused reads give the presets.
    void* reference = Make("FbxReferenceObjectDT", "Link");
    // A reference property holds no number or text, so reads fall back to zeros and an empty
    // string, and the write returns 0. None of this is reported.
    Double3 none = Lib().Call<Double3>("FbxProperty_GetFbxDouble3", reference);
    EXPECT_TRUE(Equal(none.v, {0, 0, 0}));
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetString", reference)), "");
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_Set__SWIG_2", reference, 1.0f), 0);

    void* number = Make("FbxDoubleDT", "Number");
    // One stored 2.5 is read as each type: the int read drops the fraction and gives 2, the bool
    // read gives 1 for nonzero.
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_Set__SWIG_2", number, 2.5f), 1);
    EXPECT_EQ(Lib().Call<double>("FbxProperty_GetDouble", number), 2.5);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_GetInt", number), 2);
    EXPECT_EQ(Lib().Call<float>("FbxProperty_GetFloat", number), 2.5f);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_GetBool", number), 1);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetString", number)), "2.5");
    // A single number read as three doubles is copied across the components; the last one is
    // checked, as it would stay 0 if only the first were filled.
    Double3 filled = Lib().Call<Double3>("FbxProperty_GetFbxDouble3", number);
    EXPECT_EQ(filled.v[2], 2.5);

    void* text = Make("FbxStringDT", "Text");
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_Set__SWIG_3", text, "hello"), 1);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetString", text)), "hello");
    // A null string is refused with 0 and a report, and the text set before stays.
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_Set__SWIG_3", text, static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetString", text)), "hello");
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "null string", std::nullopt}}));
}

TEST_F(PropertyExports, LabelsFlagsAndDestruction) {
    void* p = Make("FbxIntDT", "Plain");
    // Without an argument the label falls back to the property's name; with 0 the bare label is
    // returned, which is empty until one is set.
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetLabel__SWIG_1", p)), "Plain");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetLabel__SWIG_0", p, 0)), "");
    Lib().Call<void>("FbxProperty_SetLabel", p, "Shown");
    Lib().Call<void>("FbxProperty_SetLabel", p, static_cast<const char*>(nullptr));
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetLabel__SWIG_0", p, 0)), "Shown");

    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_GetFlags", p), 0);
    // Sets two bits at once, 2 + 16 = 18. The query for 16 | 32 then gives 1 although 32 is not
    // set, so one shared bit is enough.
    Lib().Call<void>("FbxProperty_ModifyFlag", p, 2 | 16, 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_GetFlags", p), 18);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_GetFlag", p, 16 | 32), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_ModifiedFlag", p, 2), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_GetFlagInheritType", p, 2), 1);
    // Switching flag 2 from inherit type 1 to 2 drops the property's own setting of it, so the
    // flags go from 18 to 16.
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_SetFlagInheritType", p, 2, 2), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_GetFlags", p), 16);

    // A second copy of the same property: destroying it through p makes this one invalid too.
    void* copy = Lib().Call<void*>("FbxObject_FindProperty__SWIG_1", object, "Plain");
    Lib().Call<void>("FbxProperty_Destroy", p);
    EXPECT_FALSE(Valid(copy));

    // Copies kept after their object is gone read as invalid properties.
    Handle* doomed = Lib().Call<Handle*>("FbxObject_Create__SWIG_0", manager, "doomed");
    void* left = Lib().Call<void*>("FbxProperty_Create__SWIG_7", doomed, Type("FbxStringDT"), "Left");
    Lib().Call<void>("FbxObject_Destroy__SWIG_1", doomed);
    EXPECT_FALSE(Valid(left));
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetName", left)), "");
    // Reading and writing through the orphaned copy fails quietly, with an empty name and a 0. The
    // final comparison holds just the null label and the null Destroy.
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_Set__SWIG_3", left, "x"), 0);
    Lib().Release(doomed);
    Lib().Call<void>("FbxProperty_Destroy", nullptr);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "null string", std::nullopt}, {1, "'this' is null (FbxProperty)", "this"}}));
}

TEST_F(PropertyExports, ConnectionsWithObjects) {
    void* slot = Make("FbxReferenceObjectDT", "Target");
    Handle* a = Lib().Call<Handle*>("FbxObject_Create__SWIG_0", manager, "a");
    Handle* b = Lib().Call<Handle*>("FbxObject_Create__SWIG_0", manager, "b");
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_ConnectSrcObject__SWIG_1", slot, a), 1);
    // Connecting with an explicit last argument counts like the plain overload, so the slot has
    // two sources, a at index 0 and b at index 1. The searches below start at 1 and therefore find
    // b but not a.
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_ConnectSrcObject__SWIG_0", slot, b, 3), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_GetSrcObjectCount", slot), 2);
    Handle* found = Lib().Call<Handle*>("FbxProperty_FindSrcObjectInternal", slot, "b", 1);
    EXPECT_EQ(found, b);
    Lib().Release(found);
    EXPECT_EQ(Lib().Call<Handle*>("FbxProperty_FindSrcObjectInternal", slot, "a", 1), nullptr);
    EXPECT_EQ(Lib().Call<int32_t>("FbxObject_GetDstPropertyCount", a), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_DisconnectAllSrcObject", slot), 1);
    EXPECT_EQ(Lib().Call<Handle*>("FbxProperty_GetSrcObject__SWIG_1", slot), nullptr);

    // The direction is now reversed, with slot as the source and a as its destination, and the
    // link is visible from both ends.
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_ConnectDstObject__SWIG_1", slot, a), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_IsConnectedDstObject", slot, a), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxObject_IsConnectedSrcProperty", a, slot), 1);
    Lib().Call<void>("FbxObject_Destroy__SWIG_1", a);
    // Destroying a removes its link, so counting is silent. Passing the dead handle as an argument
    // is what brings the one report.
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_GetDstObjectCount", slot), 0);
    EXPECT_EQ(Lib().Call<int32_t>("FbxProperty_IsConnectedDstObject", slot, a), 0);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxObject pObject", std::nullopt}}));
    // The handle of a is released although its object is already destroyed.
    Lib().Release(a);
    Lib().Release(b);
}

TEST_F(PropertyExports, TypedPropertiesAtTheirAddress) {
    void* flag = Make("FbxBoolDT", "Flag");
    // A typed setter returns the address it was given, and the bool stores 2 as true, read back as
    // 1.
    EXPECT_EQ(Lib().Call<void*>("FbxPropertyBool_Set", flag, 2), flag);
    EXPECT_EQ(Lib().Call<int32_t>("FbxPropertyBool_Get", flag), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxPropertyBool_EvaluateValue__SWIG_2", flag), 1);

    void* reference = Make("FbxReferenceObjectDT", "Link");
    // The address comes back here as well, although a reference property takes no number, so the
    // return value does not tell whether the value was stored.
    EXPECT_EQ(Lib().Call<void*>("FbxPropertyDouble_Set", reference, 1.5), reference);

    void* vector = Make("FbxDouble3DT", "Offset");
    Double3 in{{1, 2, 3}};
    Lib().Call<void*>("FbxPropertyDouble3_Set", vector, &in);
    Double3 out = Lib().Call<Double3>("FbxPropertyDouble3_Get", vector);
    EXPECT_TRUE(Equal(out.v, {1, 2, 3}));
    out = Lib().Call<Double3>("FbxPropertyDouble3_Get", reference);
    EXPECT_TRUE(Equal(out.v, {0, 0, 0}));

    Handle* info = Lib().Call<Handle*>("FbxDocumentInfo_Create__SWIG_0", manager, "info");
    // This is the address of a member inside info and not a copy, so it is valid only while info
    // lives.
    void* url = Lib().Call<void*>("FbxDocumentInfo_Url_get", info);
    Lib().Call<void*>("FbxPropertyString_Set", url, "file.fbx");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxPropertyString_Get", url)), "file.fbx");
    // Exports of the base class expect a base pointer, so the typed address goes through the
    // upcast first. The property's name, DocumentUrl, differs from the Url in the export.
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetName", Lib().Call<void*>("FbxPropertyString_SWIGUpcast", url))),
              "DocumentUrl");
    // A null string makes this setter return null instead of the address, and the stored text
    // stays.
    EXPECT_EQ(Lib().Call<void*>("FbxPropertyString_Set", url, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxPropertyString_Get", url)), "file.fbx");

    void* light = Make("FbxEnumDT", "LightType");
    // The value is not checked against the enum's range: 99 comes back unchanged from both the
    // getter and the evaluation.
    Lib().Call<void*>("FbxPropertyELightType_Set", light, 99);
    EXPECT_EQ(Lib().Call<int32_t>("FbxPropertyELightType_Get", light), 99);
    // Times are passed by address as a 64-bit integer; a null address gives 0 and a report.
    int64_t time = 0;
    EXPECT_EQ(Lib().Call<int32_t>("FbxPropertyELightType_EvaluateValue__SWIG_0", light, &time, 1), 99);
    EXPECT_EQ(Lib().Call<int32_t>("FbxPropertyInt_EvaluateValue__SWIG_1", light, nullptr), 0);
    EXPECT_EQ(Lib().Call<int32_t>("FbxPropertyNullELook_Get", nullptr), 0);
    EXPECT_EQ(Lib().Call<void*>("FbxPropertyDouble3_Set", nullptr, &in), nullptr);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "null string", std::nullopt},
                                                   {1, "FbxTime const & type is null", std::nullopt},
                                                   {1, "'this' is null (FbxPropertyT< FbxNull::ELook >)", "this"},
                                                   {1, "'this' is null (FbxPropertyT< FbxDouble3 >)", "this"}}));
    Lib().Release(info);
}

TEST_F(PropertyExports, DataTypes) {
    void* boolType = Type("FbxBoolDT");
    EXPECT_EQ(Type("FbxBoolDT"), boolType);
    EXPECT_NE(Type("FbxIntDT"), boolType);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxDataType_GetName", boolType)), "Bool");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxDataType_GetNameForIO", boolType)), "bool");
    EXPECT_EQ(Lib().Call<int32_t>("FbxDataType_ToEnum", Type("FbxColor4DT")), 15);
    // The relation runs one way: a three-double colour counts as a three-double vector, but the
    // vector does not count as a colour.
    EXPECT_EQ(Lib().Call<int32_t>("FbxDataType_Is", Type("FbxColor3DT"), Type("FbxDouble3DT")), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxDataType_Is", Type("FbxDouble3DT"), Type("FbxColor3DT")), 0);

    void* invalid = Lib().Call<void*>("new_FbxDataType__SWIG_0");
    EXPECT_EQ(Lib().Call<int32_t>("FbxDataType_Valid", invalid), 0);
    // A type built from a name and a code equals the built-in one, so equality does not depend on
    // the address.
    void* made = Lib().Call<void*>("new_FbxDataType__SWIG_2", "Number", 12);
    EXPECT_EQ(Lib().Call<int32_t>("FbxDataType__equals", made, Type("FbxDoubleDT")), 1);
    // Derived from the colour type, it also passes as the vector type two steps up, so the whole
    // chain of bases is followed.
    void* derived = Lib().Call<void*>("new_FbxDataType__SWIG_3", "Mine", Type("FbxColor3DT"));
    EXPECT_EQ(Lib().Call<int32_t>("FbxDataType_Is", derived, Type("FbxDouble3DT")), 1);
    void* byCode = Lib().Call<void*>("new_FbxDataType__SWIG_4", 14);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxDataType_GetName", byCode)), "Vector");
    // Copied before its source is deleted; that the name still reads Mine afterwards shows the
    // copy stands by itself.
    void* copy = Lib().Call<void*>("new_FbxDataType__SWIG_1", derived);
    for (void* p : {invalid, made, derived, byCode}) Lib().Call<void>("delete_FbxDataType", p);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxDataType_GetName", copy)), "Mine");
    Lib().Call<void>("delete_FbxDataType", copy);
    // Deleting null is reported, unlike a C++ delete of null, which does nothing.
    Lib().Call<void>("delete_FbxDataType", nullptr);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "'this' is null (FbxDataType)", "this"}}));
}

TEST_F(PropertyExports, Status) {
    struct Case {
        int code;
        int expectCode;
        const char* text;
    };
    // The last case sets a code that is not accepted. It follows 8 on the same status object, so
    // reading 0 with no text shows that such a code resets the status instead of leaving the old
    // error.
    const Case cases[] = {{0, 0, ""}, {3, 3, "Invalid parameter"}, {8, 8, "Malformed scene"}, {9, 0, ""}};
    void* status = Lib().Call<void*>("new_FbxStatus__SWIG_0");
    for (const auto& c : cases) {
        Lib().Call<void>("FbxStatus_SetCode__SWIG_0", status, c.code);
        EXPECT_EQ(Lib().Call<int32_t>("FbxStatus_GetCode", status), c.expectCode) << c.code;
        EXPECT_EQ(Text(Lib().Call<void*>("FbxStatus_GetErrorString", status)), c.text) << c.code;
        EXPECT_EQ(Lib().Call<int32_t>("FbxStatus_Error", status), c.expectCode != 0) << c.code;
    }
    // The text is stored as given: percent sequences are not treated as a format, which would
    // otherwise read arguments nobody passed.
    Lib().Call<void>("FbxStatus_SetCode__SWIG_1", status, 2, "100%s done %d");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxStatus_GetErrorString", status)), "100%s done %d");
    void* other = Lib().Call<void*>("new_FbxStatus__SWIG_1", 2);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxStatus_GetErrorString", other)), "Insufficient memory");
    // Both hold code 2 but different texts, so equality goes by the code alone.
    EXPECT_EQ(Lib().Call<int32_t>("FbxStatus__equals", status, other), 1);
    void* copy = Lib().Call<void*>("new_FbxStatus__SWIG_2", status);
    // Clearing the original leaves the copy with its code and text, and the two are no longer
    // equal.
    Lib().Call<void>("FbxStatus_Clear", status);
    EXPECT_EQ(Lib().Call<int32_t>("FbxStatus__equals", status, copy), 0);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxStatus_GetErrorString", copy)), "100%s done %d");
    for (void* p : {status, other, copy}) Lib().Call<void>("delete_FbxStatus", p);
    EXPECT_EQ(Lib().Call<int32_t>("FbxStatus_GetCode", nullptr), 0);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "'this' is null (FbxStatus)", "this"}}));
}

}  // namespace

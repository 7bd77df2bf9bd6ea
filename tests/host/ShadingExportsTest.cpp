// Material, texture, implementation and binding-table exports as the host
// calls them.
#include <gtest/gtest.h>

#include <array>

#include "HostFixture.h"

using host::Handle;
using host::Report;
using host::Text;

namespace {

using Double3 = host::Vec3;

// Both helpers describe a property by text, its name and its data type, so tests can compare what
// a member export handed out with what files carry. They are static because Lib() needs no fixture
// object.
class ShadingExports : public host::ManagerTest {
protected:
    static std::string PropertyName(void* pProperty) { return Text(Lib().Call<void*>("FbxProperty_GetName", pProperty)); }
    // The data type is an object that the caller has to delete. Its name is copied into a
    // std::string first, because the type must still exist while it is read.
    static std::string TypeName(void* pProperty) {
        void* type = Lib().Call<void*>("FbxProperty_GetPropertyDataType", pProperty);
        std::string name = Text(Lib().Call<void*>("FbxDataType_GetName", type));
        Lib().Call<void>("delete_FbxDataType", type);
        return name;
    }
};

TEST_F(ShadingExports, MaterialMembersAreTheFileProperties) {
    Handle* phong = Make("FbxSurfacePhong", "shiny");
    // One row ties an export to the property name and the data type name it must lead to.
    struct Member {
        const char* exportName;
        const char* property;
        const char* type;
    };
    // Export and property names often differ: Shininess leads to "ShininessExponent" and Diffuse
    // to "DiffuseColor". A single phong object serves all rows, since it also answers the exports
    // of FbxSurfaceMaterial and FbxSurfaceLambert.
    const Member members[] = {
        {"FbxSurfaceMaterial_ShadingModel_get", "ShadingModel", "KString"},
        {"FbxSurfaceMaterial_MultiLayer_get", "MultiLayer", "Bool"},
        {"FbxSurfaceLambert_Emissive_get", "EmissiveColor", "Color"},
        {"FbxSurfaceLambert_Diffuse_get", "DiffuseColor", "Color"},
        {"FbxSurfaceLambert_DiffuseFactor_get", "DiffuseFactor", "Number"},
        {"FbxSurfaceLambert_NormalMap_get", "NormalMap", "Vector"},
        {"FbxSurfaceLambert_Bump_get", "Bump", "Vector"},
        {"FbxSurfaceLambert_TransparencyFactor_get", "TransparencyFactor", "Number"},
        {"FbxSurfaceLambert_VectorDisplacementColor_get", "VectorDisplacementColor", "Color"},
        {"FbxSurfacePhong_Specular_get", "SpecularColor", "Color"},
        {"FbxSurfacePhong_Shininess_get", "ShininessExponent", "Number"},
        {"FbxSurfacePhong_Reflection_get", "ReflectionColor", "Color"},
    };
    for (const Member& m : members) {
        void* property = Lib().Call<void*>(m.exportName, phong);
        // Stops the test before a null property reaches the name and type exports.
        ASSERT_NE(property, nullptr) << m.exportName;
        EXPECT_EQ(PropertyName(property), m.property) << m.exportName;
        EXPECT_EQ(TypeName(property), m.type) << m.exportName;
    }
    // The new object already carries its own model name, not the general default "Unknown" that
    // the static export answers.
    EXPECT_EQ(Text(Lib().Call<void*>("FbxPropertyString_Get", Lib().Call<void*>("FbxSurfaceMaterial_ShadingModel_get", phong))),
              "Phong");
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(ShadingExports, MaterialValuesRoundTripThroughTypedProperties) {
    Handle* lambert = Make("FbxSurfaceLambert", "matte");
    void* diffuse = Lib().Call<void*>("FbxSurfaceLambert_Diffuse_get", lambert);
    EXPECT_EQ(Lib().Call<Double3>("FbxPropertyDouble3_Get", diffuse), (Double3{{0.8, 0.8, 0.8}}));
    Double3 red{{1.0, 0.0, 0.0}};
    Lib().Call<void*>("FbxPropertyDouble3_Set", diffuse, &red);
    // The property is fetched again, so the value read must be the material's and not one held by
    // the first pointer.
    EXPECT_EQ(Lib().Call<Double3>("FbxPropertyDouble3_Get", Lib().Call<void*>("FbxSurfaceLambert_Diffuse_get", lambert)), red);

    void* transparency = Lib().Call<void*>("FbxSurfaceLambert_TransparencyFactor_get", lambert);
    EXPECT_EQ(Lib().Call<double>("FbxPropertyDouble_Get", transparency), 0.0);
    Lib().Call<void*>("FbxPropertyDouble_Set", transparency, 0.25);
    // The look-up by name has to reach the same value that was written through the member export.
    void* found = Lib().Call<void*>("FbxObject_FindProperty__SWIG_1", lambert, "TransparencyFactor");
    EXPECT_EQ(Lib().Call<double>("FbxPropertyDouble_Get", found), 0.25);
}

TEST_F(ShadingExports, StaticNamesNeedNoObject) {
    const std::pair<const char*, const char*> texts[] = {
        {"FbxSurfaceMaterial_sDiffuse_get", "DiffuseColor"},
        {"FbxSurfaceMaterial_sShininess_get", "ShininessExponent"},
        {"FbxSurfaceMaterial_sTransparencyFactor_get", "TransparencyFactor"},
        {"FbxSurfaceMaterial_sShadingModelDefault_get", "Unknown"},
        {"FbxTexture_sVectorEncodingFP_get", "Floating-point Absolute"},
        {"FbxTexture_sVectorSpaceTangent_get", "Tangent"},
    };
    // No object is made in this test: these exports take no argument at all.
    for (const auto& [name, text] : texts) EXPECT_EQ(Text(Lib().Call<void*>(name)), text) << name;
    EXPECT_EQ(Lib().Call<int32_t>("FbxSurfaceMaterial_sMultiLayerDefault_get"), 0);
}

TEST_F(ShadingExports, TextureSettingsRoundTrip) {
    Handle* texture = Make("FbxFileTexture", "checker");
    // Four different values, so that two swapped edges would show. The order is left, top, right,
    // bottom.
    Lib().Call<void>("FbxTexture_SetCropping", texture, 1, 2, 3, 4);
    EXPECT_EQ((std::array<int32_t, 4>{Lib().Call<int32_t>("FbxTexture_GetCroppingLeft", texture),
                                      Lib().Call<int32_t>("FbxTexture_GetCroppingTop", texture),
                                      Lib().Call<int32_t>("FbxTexture_GetCroppingRight", texture),
                                      Lib().Call<int32_t>("FbxTexture_GetCroppingBottom", texture)}),
              (std::array<int32_t, 4>{1, 2, 3, 4}));

    // Sets W to 3 first. The form with two angles must then put W back to 0, which could not be
    // seen if W had been 0 all along.
    Lib().Call<void>("FbxTexture_SetRotation__SWIG_0", texture, 1.0, 2.0, 3.0);
    Lib().Call<void>("FbxTexture_SetRotation__SWIG_1", texture, 10.0, 20.0);
    EXPECT_EQ(Lib().Call<double>("FbxTexture_GetRotationU", texture), 10.0);
    EXPECT_EQ(Lib().Call<double>("FbxTexture_GetRotationV", texture), 20.0);
    EXPECT_EQ(Lib().Call<double>("FbxTexture_GetRotationW", texture), 0.0);

    // Placement lives in the properties files carry.
    Lib().Call<void>("FbxTexture_SetTranslation", texture, 0.5, -0.5);
    // Two numbers are given but the property has three. The missing one becomes the neutral value:
    // 1 for scaling, 0 for translation.
    Lib().Call<void>("FbxTexture_SetScale", texture, 2.0, 4.0);
    EXPECT_EQ(Lib().Call<Double3>("FbxPropertyDouble3_Get", Lib().Call<void*>("FbxTexture_Translation_get", texture)),
              (Double3{{0.5, -0.5, 0.0}}));
    EXPECT_EQ(Lib().Call<Double3>("FbxPropertyDouble3_Get", Lib().Call<void*>("FbxTexture_Scaling_get", texture)),
              (Double3{{2.0, 4.0, 1.0}}));
    EXPECT_EQ(Lib().Call<double>("FbxTexture_GetScaleV", texture), 4.0);

    // U and V get different values, so mixing them up would fail. One is read through its property
    // and the other through the plain getter, which must agree with the setter.
    Lib().Call<void>("FbxTexture_SetWrapMode", texture, 1, 0);
    EXPECT_EQ(Lib().Call<int32_t>("FbxPropertyEWrapMode_Get", Lib().Call<void*>("FbxTexture_WrapModeU_get", texture)), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxTexture_GetWrapModeV", texture), 0);
    Lib().Call<void>("FbxTexture_SetBlendMode", texture, 2);
    EXPECT_EQ(Lib().Call<int32_t>("FbxPropertyEBlendMode_Get",
                                  Lib().Call<void*>("FbxTexture_CurrentTextureBlendMode_get", texture)),
              2);
    Lib().Call<void>("FbxTexture_SetSwapUV", texture, 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxPropertyBool_Get", Lib().Call<void*>("FbxTexture_UVSwap_get", texture)), 1);
    // 1.5 is above the range and is stored as 1.0.
    Lib().Call<void>("FbxTexture_SetDefaultAlpha", texture, 1.5);
    EXPECT_EQ(Lib().Call<double>("FbxTexture_GetDefaultAlpha", texture), 1.0);

    // Each pair is written and read at once, and the getter's name in the message tells which row
    // failed.
    for (auto [set, get, value] : {std::tuple{"FbxTexture_SetAlphaSource", "FbxTexture_GetAlphaSource", 2},
                                   std::tuple{"FbxTexture_SetMappingType", "FbxTexture_GetMappingType", 6},
                                   std::tuple{"FbxTexture_SetPlanarMappingNormal", "FbxTexture_GetPlanarMappingNormal", 2},
                                   std::tuple{"FbxTexture_SetTextureUse", "FbxTexture_GetTextureUse", 5},
                                   std::tuple{"FbxFileTexture_SetMaterialUse", "FbxFileTexture_GetMaterialUse", 1}}) {
        Lib().Call<void>(set, texture, value);
        EXPECT_EQ(Lib().Call<int32_t>(get, texture), value) << get;
    }

    EXPECT_EQ(Lib().Call<int32_t>("FbxFileTexture_SetFileName", texture, "C:/maps/checker.png"), 1);
    // The two file names are kept apart: setting the relative one must not change the absolute
    // one.
    EXPECT_EQ(Lib().Call<int32_t>("FbxFileTexture_SetRelativeFileName", texture, "maps/checker.png"), 1);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxFileTexture_GetFileName", texture)), "C:/maps/checker.png");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxFileTexture_GetRelativeFileName", texture)), "maps/checker.png");

    // Each value checked after this was moved before: right cropping from 3 back to 0, U scale
    // from 2 to 1, blend mode from 2 to 1.
    Lib().Call<void>("FbxTexture_Reset", texture);
    EXPECT_EQ(Lib().Call<int32_t>("FbxTexture_GetCroppingRight", texture), 0);
    EXPECT_EQ(Lib().Call<double>("FbxTexture_GetScaleU", texture), 1.0);
    EXPECT_EQ(Lib().Call<int32_t>("FbxTexture_GetBlendMode", texture), 1);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(ShadingExports, DestroyedTextureIsReportedAndAnswersNeutral) {
    Handle* texture = Make("FbxTexture", "gone");
    Lib().Call<void>("FbxObject_Destroy__SWIG_1", texture);
    // The neutral answer is 0.0, not the usual scale of 1.0, so a host can tell it from an
    // untouched texture.
    EXPECT_EQ(Lib().Call<double>("FbxTexture_GetScaleU", texture), 0.0);
    EXPECT_EQ(Lib().Call<void*>("FbxTexture_Scaling_get", texture), nullptr);
    Lib().Call<void>("FbxTexture_SetCropping", nullptr, 1, 2, 3, 4);
    // Each call on the destroyed texture adds its own report, even when the text is the same. A
    // null handle gets a different message and names the parameter.
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxTexture self", std::nullopt},
                                                   {1, "Attempt to use destroyed FbxTexture self", std::nullopt},
                                                   {1, "FbxTexture is null", "self"}}));
}

TEST_F(ShadingExports, RootTableIsTheTableNamedByTheImplementation) {
    Handle* implementation = Make("FbxImplementation", "shader");
    // An implementation without tables answers null.
    EXPECT_EQ(Lib().Call<Handle*>("FbxImplementation_GetRootTable", implementation), nullptr);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxProperty_GetName", Lib().Call<void*>("FbxImplementation_Language_get", implementation))),
              "ShaderLanguage");

    Lib().Call<void*>("FbxPropertyString_Set", Lib().Call<void*>("FbxImplementation_RootBindingName_get", implementation), "root");
    // The implementation now has a table, but its name is not "root". The null that follows shows
    // that the table is chosen by name and not for being the first.
    Handle* other = Lib().Call<Handle*>("FbxImplementation_AddNewTable", implementation, "other", "shader");
    EXPECT_EQ(Lib().Call<Handle*>("FbxImplementation_GetRootTable", implementation), nullptr);
    Handle* root = Lib().Call<Handle*>("FbxImplementation_AddNewTable", implementation, "root", "shader");
    Handle* found = Lib().Call<Handle*>("FbxImplementation_GetRootTable", implementation);
    EXPECT_EQ(found, root);
    // The second text given to AddNewTable ends up in the table's TargetType property.
    void* targetType = Lib().Call<void*>("FbxObject_FindProperty__SWIG_1", root, "TargetType");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxPropertyString_Get", targetType)), "shader");
    EXPECT_EQ(PropertyName(Lib().Call<void*>("FbxBindingTable_DescAbsoluteURL_get", root)), "DescAbsoluteURL");
    EXPECT_EQ(TypeName(Lib().Call<void*>("FbxBindingTable_DescAbsoluteURL_get", root)), "XRefUrl");
    // One release for each answer. root and found are the same handle and are released once each,
    // because both calls gave a reference.
    for (Handle* h : {other, root, found}) Lib().Release(h);
}

TEST_F(ShadingExports, EntryViewsReadAndWriteTheirSide) {
    Handle* table = Make("FbxBindingTable", "table");
    void* entry = Lib().Call<void*>("FbxBindingTableBase_AddNewEntry", table);
    ASSERT_NE(entry, nullptr);

    // This form does not create anything. The entry's source side is still empty, so the view is
    // not valid, and writing through it has no effect and gives no report.
    void* plain = Lib().Call<void*>("new_FbxPropertyEntryView__SWIG_1", entry, 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxEntryView_IsValid", plain), 0);
    Lib().Call<void>("FbxPropertyEntryView_SetProperty", plain, "DiffuseColor");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxPropertyEntryView_GetProperty", plain)), "");

    // The last argument makes the view set up its side of the entry. The older view then reads the
    // new value too, because both read the entry and keep no text themselves.
    void* created = Lib().Call<void*>("new_FbxPropertyEntryView__SWIG_0", entry, 1, 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxEntryView_IsValid", created), 1);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxEntryView_EntryType", created)), "FbxPropertyEntry");
    Lib().Call<void>("FbxPropertyEntryView_SetProperty", created, "DiffuseColor");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxPropertyEntryView_GetProperty", plain)), "DiffuseColor");

    // A later entry leaves the earlier one and its views usable.
    for (int i = 0; i < 100; ++i) Lib().Call<void*>("FbxBindingTableBase_AddNewEntry", table);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxPropertyEntryView_GetProperty", created)), "DiffuseColor");

    // The 0 picks the other side of the same entry, so this view and the property view do not
    // overwrite each other.
    void* semantic = Lib().Call<void*>("new_FbxSemanticEntryView__SWIG_0", entry, 0, 1);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxEntryView_EntryType", semantic)), "FbxSemanticEntry");
    struct Case {
        const char* stored;
        const char* withoutIndex;
        int32_t index;
    };
    // Trailing digits are the index, all of them: "COLOR42" gives "COLOR" and 42. They are split
    // off only when enough text precedes them: "A1" has one letter in front and "123" none, so
    // both stay whole with index 0.
    for (const Case& c : {Case{"TEXCOORD1", "TEXCOORD", 1}, Case{"NORMAL", "NORMAL", 0}, Case{"A1", "A1", 0},
                          Case{"123", "123", 0}, Case{"COLOR42", "COLOR", 42}}) {
        Lib().Call<void>("FbxSemanticEntryView_SetSemantic", semantic, c.stored);
        // The short form answers the stored text; the form with 0 leaves out the index.
        EXPECT_EQ(Text(Lib().Call<void*>("FbxSemanticEntryView_GetSemantic__SWIG_1", semantic)), c.stored);
        EXPECT_EQ(Text(Lib().Call<void*>("FbxSemanticEntryView_GetSemantic__SWIG_0", semantic, 0)), c.withoutIndex);
        EXPECT_EQ(Lib().Call<int32_t>("FbxSemanticEntryView_GetIndex", semantic), c.index) << c.stored;
    }
    // The destination side is the semantic view's; the source side keeps its property.
    EXPECT_EQ(Text(Lib().Call<void*>("FbxPropertyEntryView_GetProperty", created)), "DiffuseColor");

    // A view on no entry can be made. It is not valid and reads as empty text, and none of this is
    // reported.
    void* detached = Lib().Call<void*>("new_FbxSemanticEntryView__SWIG_1", nullptr, 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxEntryView_IsValid", detached), 0);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxSemanticEntryView_GetSemantic__SWIG_1", detached)), "");
    EXPECT_TRUE(host::Reports().empty());

    Lib().Call<void>("delete_FbxPropertyEntryView", nullptr);
    // The view itself is null here, which is reported, unlike a null entry. The report names the
    // class of the export that was called.
    EXPECT_EQ(Lib().Call<void*>("FbxEntryView_EntryType", nullptr), nullptr);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "'this' is null (FbxPropertyEntryView)", "this"},
                                                   {1, "'this' is null (FbxEntryView)", "this"}}));
    // Each view goes to the delete export of its own class. The entry was not made with a new_
    // export and is not deleted here.
    for (void* view : {plain, created}) Lib().Call<void>("delete_FbxPropertyEntryView", view);
    for (void* view : {semantic, detached}) Lib().Call<void>("delete_FbxSemanticEntryView", view);
}

}  // namespace

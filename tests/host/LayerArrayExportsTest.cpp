// Layer-element array exports as the host calls them: typed items, value
// types that arrays refuse, reads outside the array.
#include <gtest/gtest.h>

#include "HostFixture.h"

using host::Report;

namespace {

using host::Vec2;
using host::Vec4;

// Drives the layer-element array exports through raw pointers and checks what they answer for
// good, refused and out-of-range input. The inherited SetUp clears the shared reports before each
// test, so a check of Reports() at the end covers that test's calls alone. Arrays do not go
// through Keep, so TearDown does not free them and each test must call the delete export itself.
class LayerArrayExports : public host::HostTest {
protected:
    // Takes an array of any item type, since the count export belongs to the untyped base.
    static int32_t Count(void* pArray) { return Lib().Call<int32_t>("FbxLayerElementArray_GetCount", pArray); }
};

TEST_F(LayerArrayExports, IntegerArrayAddsSetsAndReads) {
    void* array = Lib().Call<void*>("new_FbxLayerElementArray", 10);
    // Add answers the index of the new item, so the first two adds give 0 and 1.
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArray_Add__SWIG_1", array, 7), 0);
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArray_Add__SWIG_1", array, 8), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArrayTemplateInt_GetAtUnchecked", array, 0), 7);
    // SetAt replaces existing items only: with two items, indexes 0 and 1 are valid, and a write
    // elsewhere neither grows the array nor changes it.
    Lib().Call<void>("FbxLayerElementArray_SetAt__SWIG_1", array, 1, 80);
    Lib().Call<void>("FbxLayerElementArray_SetAt__SWIG_1", array, 2, 99);  // the count: unchanged
    Lib().Call<void>("FbxLayerElementArray_SetAt__SWIG_1", array, -1, 99);
    EXPECT_EQ(Count(array), 2);
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArrayTemplateInt_GetAtUnchecked", array, 1), 80);
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArrayTemplateInt_GetAtUnchecked", array, 2), 0);

    // Growing from 2 to 5 fills the new items with zero; index 4 is the last of them.
    Lib().Call<void>("FbxLayerElementArray_SetCount", array, 5);
    EXPECT_EQ(Count(array), 5);
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArrayTemplateInt_GetAtUnchecked", array, 4), 0);
    // A negative count empties the array.
    Lib().Call<void>("FbxLayerElementArray_SetCount", array, -5);
    EXPECT_EQ(Count(array), 0);
    Lib().Call<void>("delete_FbxLayerElementArray", array);
    // Out-of-range indexes and negative counts are tolerated silently, with no report to the host.
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(LayerArrayExports, ArraysRefuseOtherValueTypes) {
    void* vectors = Lib().Call<void*>("new_FbxLayerElementArrayTemplateFbxVector4");
    Vec2 uv{{0.25, 0.75}};
    Vec4 point{{1, 2, 3, 1}};
    // The suffix picks the overload, and so the value type: 1 takes an integer, 2 a colour, 3 a
    // two-double vector and 4 a four-double one. Structures go in by address. A mismatch answers
    // -1 and adds nothing.
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArray_Add__SWIG_3", vectors, &uv), -1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArray_Add__SWIG_1", vectors, 3), -1);
    EXPECT_EQ(Count(vectors), 0);
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArray_Add__SWIG_4", vectors, &point), 0);
    // A refused SetAt must leave the whole item alone: a partial copy would show as (0.25, 0.75,
    // 3, 1).
    Lib().Call<void>("FbxLayerElementArray_SetAt__SWIG_3", vectors, 0, &uv);
    EXPECT_EQ(Lib().Call<Vec4>("FbxLayerElementArrayTemplateFbxVector4_GetAtUnchecked", vectors, 0), point);
    // Colours and four-component vectors share a layout.
    Vec4 colour{{0.5, 0.5, 0.5, 1}};
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArray_Add__SWIG_2", vectors, &colour), 1);
    Lib().Call<void>("delete_FbxLayerElementArrayTemplateFbxVector4", vectors);

    void* colours = Lib().Call<void*>("new_FbxLayerElementArrayTemplateFbxColor");
    // The shared layout works in the other direction too.
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArray_Add__SWIG_4", colours, &point), 0);
    Lib().Call<void>("delete_FbxLayerElementArrayTemplateFbxColor", colours);

    // A type that arrays cannot hold as plain items takes nothing.
    void* strings = Lib().Call<void*>("new_FbxLayerElementArray", 18);
    Lib().Call<void>("FbxLayerElementArray_SetCount", strings, 3);
    EXPECT_EQ(Count(strings), 0);
    Lib().Call<void>("delete_FbxLayerElementArray", strings);
}

TEST_F(LayerArrayExports, ReadsOutsideTheArrayGiveZeroItems) {
    void* vectors = Lib().Call<void*>("new_FbxLayerElementArrayTemplateFbxVector4");
    Vec4 point{{1, 2, 3, 1}};
    Lib().Call<int32_t>("FbxLayerElementArray_Add__SWIG_4", vectors, &point);
    // With one item, -1 lies before the array and 1 just past it. The large index catches offsets
    // computed in 32 bits: 2^30 times 32 bytes is 2^35, which wraps to 0 and would give back the
    // first item.
    for (int32_t index : {-1, 1, 1 << 30})
        EXPECT_EQ(Lib().Call<Vec4>("FbxLayerElementArrayTemplateFbxVector4_GetAtUnchecked", vectors, index), (Vec4{{0, 0, 0, 0}}));
    Lib().Call<void>("delete_FbxLayerElementArrayTemplateFbxVector4", vectors);

    void* uvs = Lib().Call<void*>("new_FbxLayerElementArrayTemplateFbxVector2");
    // In an empty array even index 0 is outside.
    EXPECT_EQ(Lib().Call<Vec2>("FbxLayerElementArrayTemplateFbxVector2_GetAtUnchecked", uvs, 0), (Vec2{{0, 0}}));
    Lib().Call<void>("delete_FbxLayerElementArrayTemplateFbxVector2", uvs);

    void* materials = Lib().Call<void*>("new_FbxLayerElementArrayTemplateFbxSurfaceMaterial");
    // For an array of pointers the zero item is null.
    EXPECT_EQ(Lib().Call<void*>("FbxLayerElementArrayTemplateFbxSurfaceMaterial_GetAtUnchecked", materials, 0), nullptr);
    Lib().Call<void>("delete_FbxLayerElementArrayTemplateFbxSurfaceMaterial", materials);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(LayerArrayExports, ColoursLeaveClampedAndStayStoredAsGiven) {
    void* colours = Lib().Call<void*>("new_FbxLayerElementArrayTemplateFbxColor");
    Vec4 bright{{1.5, -0.25, 0.5, 2.0}};
    Lib().Call<int32_t>("FbxLayerElementArray_Add__SWIG_2", colours, &bright);
    // The colour read limits each component to 0 through 1: 1.5 and 2.0 become 1, -0.25 becomes 0,
    // and 0.5 stays.
    EXPECT_EQ(Lib().Call<Vec4>("FbxLayerElementArrayTemplateFbxColor_GetAtUnchecked", colours, 0), (Vec4{{1.0, 0.0, 0.5, 1.0}}));
    // Read as a vector, the stored item shows its original values.
    EXPECT_EQ(Lib().Call<Vec4>("FbxLayerElementArrayTemplateFbxVector4_GetAtUnchecked", colours, 0), bright);
    Lib().Call<void>("delete_FbxLayerElementArrayTemplateFbxColor", colours);
}

TEST_F(LayerArrayExports, NullArraysAreReportedWithTheirKitTypes) {
    // A null array gives a zero or null result and one report per call, even from a delete export
    // that returns nothing.
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElementArray_GetCount", nullptr), 0);
    EXPECT_EQ(Lib().Call<Vec4>("FbxLayerElementArrayTemplateFbxColor_GetAtUnchecked", nullptr, 0), (Vec4{{0, 0, 0, 0}}));
    Lib().Call<void>("delete_FbxLayerElementArrayTemplateFbxSurfaceMaterial", nullptr);
    EXPECT_EQ(Lib().Call<void*>("FbxLayerElementTemplateFbxVector2_GetDirectArray", nullptr), nullptr);
    EXPECT_EQ(Lib().Call<int32_t>("FbxLayerElement_GetMappingMode", nullptr), 0);
    EXPECT_EQ(Lib().Call<void*>("FbxLayer_GetNormals", nullptr), nullptr);
    // The comparison covers order as well as content, so the expected entries must follow the
    // order of the calls above.
    EXPECT_EQ(host::Reports(),
              (std::vector<Report>{{1, "'this' is null (FbxLayerElementArray)", "this"},
                                   {1, "'this' is null (FbxLayerElementArrayTemplate< FbxColor >)", "this"},
                                   {1, "'this' is null (FbxLayerElementArrayTemplate< FbxSurfaceMaterial * >)", "this"},
                                   {1, "'this' is null (FbxLayerElementTemplate< FbxVector2 >)", "this"},
                                   {1, "'this' is null (FbxLayerElement)", "this"},
                                   {1, "'this' is null (FbxLayer)", "this"}}));
}

}  // namespace

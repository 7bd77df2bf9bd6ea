// Object, collection and document exports as the host calls them.
#include <gtest/gtest.h>

#include "HostFixture.h"

using host::Handle;
using host::Report;
using host::Text;

namespace {

// Drives the object, collection and document exports by name against a manager and checks both
// what a call returns and what it adds to host::Reports(). A getter that yields an object the test
// already holds gives back the same handle with its count raised, so such results are paired with
// Release. Destroying an object clears mObject but leaves the handle in place, which lets later
// calls on it be refused with a report. Reports pile up in call order, so a comparison covers
// everything since the test began or since the last clear().
class ObjectExports : public host::ManagerTest {
protected:
    Handle* MakeIn(const char* pClass, Handle* pContainer, const char* pName) {
        // The class name is spliced into the export name: MakeIn("FbxCollection", root, "child")
        // calls FbxCollection_Create__SWIG_1, the overload that takes a containing object.
        return Call<Handle*>(std::string(pClass) + "_Create__SWIG_1", pContainer, pName);
    }
    std::string Name(Handle* pObject) { return Text(Lib().Call<void*>("FbxObject_GetName", pObject)); }
    // Looks at the handle and calls no export, so this check adds nothing to the reports.
    bool Destroyed(Handle* pObject) { return pObject->mObject == nullptr; }
};

TEST_F(ObjectExports, DestroyTurnsTheRightHandlesDestroyed) {
    Handle* root = Make("FbxObject", "root");
    Handle* child = MakeIn("FbxCollection", root, "child");
    Handle* grandchild = MakeIn("FbxDocument", child, "grandchild");
    Handle* bystander = Make("FbxObject", "bystander");
    // Makes child a destination of bystander, so bystander becomes a source of child without
    // having been created in it.
    Lib().Call<int32_t>("FbxObject_ConnectDstObject__SWIG_1", bystander, child);

    // This overload takes no flag and destroys child alone; its sources grandchild and bystander
    // live on, and root no longer counts it.
    Lib().Call<void>("FbxObject_Destroy__SWIG_1", child);
    EXPECT_TRUE(Destroyed(child));
    EXPECT_FALSE(Destroyed(grandchild));
    EXPECT_FALSE(Destroyed(bystander));
    EXPECT_EQ(Lib().Call<int32_t>("FbxObject_GetSrcObjectCount", root), 0);

    // With child gone, grandchild is connected straight to root, so that the destroy with flag 1
    // has a path to it. Bystander has no such path and survives.
    Lib().Call<int32_t>("FbxObject_ConnectSrcObject__SWIG_0", root, grandchild, 0);
    Lib().Call<void>("FbxObject_Destroy__SWIG_0", root, 1);
    EXPECT_TRUE(Destroyed(root));
    EXPECT_TRUE(Destroyed(grandchild));
    EXPECT_FALSE(Destroyed(bystander));

    EXPECT_EQ(Lib().Call<void*>("FbxObject_GetName", root), nullptr);
    // The size is asserted first because indexing an empty vector on the next line would be
    // undefined.
    ASSERT_EQ(host::Reports().size(), 1u);
    EXPECT_EQ(host::Reports()[0], (Report{1, "Attempt to use destroyed FbxObject self", std::nullopt}));
}

TEST_F(ObjectExports, ReplacedDocumentInfoReadsDestroyed) {
    Handle* document = Make("FbxDocument", "doc");
    EXPECT_EQ(Lib().Call<Handle*>("FbxDocument_GetDocumentInfo", document), nullptr);
    Handle* first = Make("FbxDocumentInfo", "first");
    Handle* second = Make("FbxDocumentInfo", "second");
    Lib().Call<void>("FbxDocument_SetDocumentInfo", document, first);
    Handle* got = Lib().Call<Handle*>("FbxDocument_GetDocumentInfo", document);
    EXPECT_EQ(got, first);
    // One count comes from Make and one from the getter, both on the same handle.
    EXPECT_EQ(first->mRefCount, 2);
    Lib().Call<void>("FbxDocument_SetDocumentInfo", document, second);
    // Replacing the info destroys the old object although the host still holds two counts: counts
    // keep the handle, not the object behind it.
    EXPECT_TRUE(Destroyed(first));
    Lib().Call<void>("FbxDocumentInfo_Clear", first);
    ASSERT_EQ(host::Reports().size(), 1u);
    EXPECT_EQ(host::Reports()[0], (Report{1, "Attempt to use destroyed FbxDocumentInfo self", std::nullopt}));

    // Drops the report already checked, so the next comparison sees just the destroyed and the
    // null argument, in call order.
    host::Reports().clear();
    Lib().Call<void>("FbxDocument_SetDocumentInfo", document, first);
    Lib().Call<void>("FbxDocument_SetDocumentInfo", document, nullptr);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxDocumentInfo pSceneInfo", std::nullopt},
                                                   {1, "FbxDocumentInfo is null", "pSceneInfo"}}));
    // Gives back the count the getter took; this is still due after the object itself is gone.
    Lib().Release(got);
}

TEST_F(ObjectExports, DocumentInfoTexts) {
    Handle* info = Make("FbxDocumentInfo", "info");
    const char* members[] = {"mTitle", "mSubject", "mAuthor", "mKeywords", "mRevision", "mComment"};
    for (const char* member : members) {
        // For mTitle this builds FbxDocumentInfo_mTitle_get and FbxDocumentInfo_mTitle_set. The
        // member's own name is also the text stored, so two members sharing storage or swapped
        // exports would show up.
        const std::string get = std::string("FbxDocumentInfo_") + member + "_get", set = std::string("FbxDocumentInfo_") + member + "_set";
        EXPECT_EQ(Text(Lib().Call<void*>(get, info)), "") << member;
        Lib().Call<void>(set, info, member);
        host::Reports().clear();
        // The cast makes the argument a string pointer, since a bare nullptr has a type of its
        // own. The null is reported and the earlier text stays.
        Lib().Call<void>(set, info, static_cast<const char*>(nullptr));
        EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "null string", std::nullopt}})) << member;
        EXPECT_EQ(Text(Lib().Call<void*>(get, info)), member);
    }
    Lib().Call<void>("FbxDocumentInfo_Clear", info);
    EXPECT_EQ(Text(Lib().Call<void*>("FbxDocumentInfo_mAuthor_get", info)), "");
    // Members are addresses inside the object, stable across calls.
    void* url = Lib().Call<void*>("FbxDocumentInfo_Url_get", info);
    EXPECT_NE(url, nullptr);
    EXPECT_EQ(Lib().Call<void*>("FbxDocumentInfo_Url_get", info), url);
    EXPECT_NE(Lib().Call<void*>("FbxDocumentInfo_LastSaved_ApplicationName_get", info), url);
}

TEST_F(ObjectExports, NamesNameSpacesAndSelection) {
    Handle* object = Make("FbxObject", "ns:Cube");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxObject_GetNameSpaceOnly", object)), "ns");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxObject_GetNameWithoutNameSpacePrefix", object)), "Cube");
    // The whole prefix is replaced, and the new one may itself hold a colon: ns:Cube becomes
    // a:b:Cube.
    Lib().Call<void>("FbxObject_SetNameSpace", object, "a:b");
    EXPECT_EQ(Name(object), "a:b:Cube");
    Lib().Call<void>("FbxObject_SetNameSpace", object, static_cast<const char*>(nullptr));
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "null string", std::nullopt}}));
    EXPECT_EQ(Name(object), "a:b:Cube");
    EXPECT_EQ(Text(Lib().Call<void*>("FbxObject_StripPrefix", "Model::Cube")), "Cube");
    // A null initial name reads back as an empty string, while the null namespace above left the
    // name as it was.
    Lib().Call<void>("FbxObject_SetInitialName", object, static_cast<const char*>(nullptr));
    EXPECT_EQ(Text(Lib().Call<void*>("FbxObject_GetInitialName", object)), "");

    EXPECT_EQ(Lib().Call<int32_t>("FbxObject_GetSelected", object), 0);
    // A nonzero value is not kept as given: 7 reads back as 1.
    Lib().Call<void>("FbxObject_SetSelected", object, 7);
    EXPECT_EQ(Lib().Call<int32_t>("FbxObject_GetSelected", object), 1);
    Handle* owner = Lib().Call<Handle*>("FbxObject_GetFbxManager", object);
    EXPECT_EQ(owner, manager);
    Lib().Release(owner);
    EXPECT_EQ(Lib().Call<Handle*>("FbxObject_GetScene", object), nullptr);
}

TEST_F(ObjectExports, ConnectionsAndMembers) {
    Handle* collection = Make("FbxCollection", "c");
    Handle* a = Make("FbxObject", "a");
    Handle* b = Make("FbxObject", "b");
    EXPECT_EQ(Lib().Call<int32_t>("FbxCollection_AddMember", collection, a), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxCollection_AddMember", collection, b), 1);
    EXPECT_EQ(Lib().Call<int32_t>("FbxCollection_GetMemberCount", collection), 2);
    // Indexes start at 0, so 1 is b and 2 is past the end, which gives null without a report.
    Handle* second = Lib().Call<Handle*>("FbxCollection_GetMember__SWIG_0", collection, 1);
    EXPECT_EQ(second, b);
    Lib().Release(second);
    EXPECT_EQ(Lib().Call<Handle*>("FbxCollection_GetMember__SWIG_0", collection, 2), nullptr);
    EXPECT_EQ(Lib().Call<Handle*>("FbxCollection_GetAnimLayerMember__SWIG_1", collection), nullptr);
    // The last argument is the index where the search starts. b sits at 1 and is found; a sits at
    // 0 and is skipped below.
    Handle* found = Lib().Call<Handle*>("FbxObject_FindSrcObject__SWIG_0", collection, "b", 1);
    EXPECT_EQ(found, b);
    Lib().Release(found);
    EXPECT_EQ(Lib().Call<Handle*>("FbxObject_FindSrcObject__SWIG_0", collection, "a", 1), nullptr);
    Handle* dst = Lib().Call<Handle*>("FbxObject_GetDstObject__SWIG_1", a);
    EXPECT_EQ(dst, collection);
    Lib().Release(dst);
    EXPECT_TRUE(host::Reports().empty());

    Lib().Call<void>("FbxObject_Destroy__SWIG_1", b);
    // The destroyed member is refused with 0 and one report, and the membership of a is untouched.
    EXPECT_EQ(Lib().Call<int32_t>("FbxCollection_AddMember", collection, b), 0);
    EXPECT_EQ(Lib().Call<int32_t>("FbxCollection_IsMember", collection, a), 1);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxObject pMember", std::nullopt}}));
    Lib().Call<void>("FbxCollection_Clear", collection);
    EXPECT_EQ(Lib().Call<int32_t>("FbxCollection_GetMemberCount", collection), 0);
}

TEST_F(ObjectExports, PropertyResultsAreNewCopiesEvenOnAMiss) {
    Handle* info = Make("FbxDocumentInfo", "info");
    // A miss still returns a non-null property object, so a null check cannot tell a hit from a
    // miss.
    void* miss = Lib().Call<void*>("FbxObject_FindProperty__SWIG_1", info, "NoSuchProperty");
    EXPECT_NE(miss, nullptr);
    void* hit = Lib().Call<void*>("FbxObject_FindPropertyHierarchical__SWIG_1", info, "Original|ApplicationName");
    EXPECT_NE(hit, nullptr);
    // The first result is still held here, so a different pointer shows that the second lookup
    // made its own copy.
    EXPECT_NE(hit, Lib().Call<void*>("FbxObject_FindPropertyHierarchical__SWIG_1", info, "Original|ApplicationName"));
    EXPECT_TRUE(host::Reports().empty());
    EXPECT_EQ(Lib().Call<void*>("FbxObject_FindProperty__SWIG_1", nullptr, "x"), nullptr);
    EXPECT_EQ(Lib().Call<void*>("FbxObject_FindProperty__SWIG_3", info, "x", nullptr), nullptr);
    EXPECT_EQ(Lib().Call<int32_t>("FbxObject_ConnectSrcProperty", info, nullptr), 0);
    // A null object handle puts the parameter name in the third field; a null reference argument
    // names its type in the text and leaves that field empty.
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "FbxObject is null", "self"},
                                                   {1, "FbxDataType const & type is null", std::nullopt},
                                                   {1, "FbxProperty const & type is null", std::nullopt}}));
}

TEST_F(ObjectExports, Implementations) {
    Handle* object = Make("FbxObject", "material");
    EXPECT_EQ(Lib().Call<int32_t>("FbxObject_HasDefaultImplementation", object), 0);
    // A null implementation is refused with 0 and a report, and the object still has no default
    // afterwards.
    EXPECT_EQ(Lib().Call<int32_t>("FbxObject_SetDefaultImplementation", object, nullptr), 0);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "FbxImplementation is null", "pImplementation"}}));
    EXPECT_EQ(Lib().Call<Handle*>("FbxObject_GetDefaultImplementation", object), nullptr);
}

}  // namespace

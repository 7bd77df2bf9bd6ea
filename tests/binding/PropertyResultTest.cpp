// Property results of object exports: heap copies naming the kit's property.
#include <gtest/gtest.h>

#include "binding/Frame.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"

using vx::WeakPointerHandle;

extern "C" {
// The lookups return a new FbxProperty on the heap that the caller must delete, which is why the
// test puts them in unique_ptrs.
FbxProperty* CSharp_VantrelfFbx_FbxObject_FindProperty__SWIG_1___(WeakPointerHandle*, const char*);
FbxProperty* CSharp_VantrelfFbx_FbxObject_FindPropertyHierarchical__SWIG_0___(WeakPointerHandle*, const char*, int32_t);
FbxProperty* CSharp_VantrelfFbx_FbxObject_GetNextProperty___(WeakPointerHandle*, const FbxProperty*);
FbxProperty* CSharp_VantrelfFbx_FbxObject_GetClassRootProperty___(WeakPointerHandle*);
// Unlike the lookups, this returns the address of a member inside the object, so it must not be
// deleted.
FbxPropertyString* CSharp_VantrelfFbx_FbxDocumentInfo_Url_get___(WeakPointerHandle*);
void SWIGRegisterExceptionArgumentCallbacks_Globals(vx::ArgumentCallback, vx::ArgumentCallback, vx::ArgumentCallback);
}

namespace {

void Ignore(const char*, const char*) {}

TEST(PropertyResults, CopiesNameTheKitsProperty) {
    SWIGRegisterExceptionArgumentCallbacks_Globals(Ignore, Ignore, Ignore);
    FbxManager* manager = FbxManager::Create();
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "info");
    // Built by hand with a count of 1, outside the handle table, so it needs no release.
    WeakPointerHandle self{info, 1};

    std::unique_ptr<FbxProperty> miss(CSharp_VantrelfFbx_FbxObject_FindProperty__SWIG_1___(&self, "Nope"));
    ASSERT_NE(miss, nullptr);
    // A miss still yields a copy to delete, one that names no property; callers have to test
    // IsValid, not null.
    EXPECT_FALSE(miss->IsValid());

    // The path is in lower case and the last argument is 0, yet it finds Original_FileName.
    std::unique_ptr<FbxProperty> hit(CSharp_VantrelfFbx_FbxObject_FindPropertyHierarchical__SWIG_0___(&self, "original|filename", 0));
    ASSERT_NE(hit, nullptr);
    // Compares the properties named, not addresses, as hit is a separate copy.
    EXPECT_EQ(*hit, info->Original_FileName);

    // The member address is the typed property itself.
    EXPECT_EQ(CSharp_VantrelfFbx_FbxDocumentInfo_Url_get___(&self), &info->Url);
    std::unique_ptr<FbxProperty> next(CSharp_VantrelfFbx_FbxObject_GetNextProperty___(&self, &info->Url));
    EXPECT_EQ(*next, info->LastSavedUrl);

    std::unique_ptr<FbxProperty> root(CSharp_VantrelfFbx_FbxObject_GetClassRootProperty___(&self));
    EXPECT_TRUE(root->IsRoot());
    // The class's root is a different property from the object's own root.
    EXPECT_NE(*root, info->RootProperty);
    manager->Destroy();
}

}  // namespace

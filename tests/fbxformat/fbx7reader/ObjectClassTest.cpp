// The class of an object a file names by type and sub-class, and objects of
// types no reader knows read as objects of runtime classes.
#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "fbxformat/common/FbxObjectClassResolver.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

namespace {

TEST(ObjectClass, ResolutionOrder) {
    readertest::KitSession session;
    FbxManager& manager = *session.Manager();
    // Naming the classes here also links them into this program, where
    // they register themselves.
    ASSERT_TRUE(FbxMesh::ClassId.IsValid() && FbxCamera::ClassId.IsValid() && FbxNode::ClassId.IsValid());
    struct Case {
        const char* mType;
        const char* mSubClass;
        const char* mClass;
    };
    const Case cases[] = {
        {"Geometry", "Mesh", "FbxMesh"},            // file type and sub-type
        {"Whatever", "FbxNode", "FbxNode"},         // the sub-class text names a class
        {"FbxCamera", "Unheard of", "FbxCamera"},   // the type name names a class
        {"Widget", "Gadget", "Widget_Gadget"},      // nothing fits: a runtime class
    };
    for (const Case& c : cases) {
        const FbxClassId found = ResolveObjectClass(c.mType, c.mSubClass, manager);
        ASSERT_TRUE(found.IsValid()) << c.mType;
        EXPECT_STREQ(found.GetName(), c.mClass) << c.mType << " " << c.mSubClass;
    }
    const FbxClassId runtime = manager.FindClassTag("Widget_Gadget");
    EXPECT_TRUE(runtime.GetParent() == FbxObject::ClassId);
    EXPECT_TRUE(ResolveObjectClass("Widget", "Gadget", manager) == runtime) << "found again by its file type";
    EXPECT_FALSE(FindObjectClass("Sprocket", "Cog", manager).IsValid()) << "finding registers nothing";
    const FbxClassId attribute = ResolveObjectClass("NodeAttribute", "Sprocket", manager, FbxNodeAttribute::ClassId);
    EXPECT_STREQ(attribute.GetName(), "NodeAttribute_Sprocket");
    EXPECT_TRUE(attribute.Is(FbxNodeAttribute::ClassId));
}

TEST(ObjectClass, UnknownRecordsBecomeObjectsOfRuntimeClassesWithTheirProperties) {
    const auto path = readertest::TempDir() / "unknown.fbx";
    readertest::WriteFbx(path, {}, [](FbxFieldContainer& c) {
        readertest::StartBlockField(c, "Definitions");
        c.StartField("ObjectType");
        c.PutString("Widget");
        c.StartBlock();
        c.WriteIntField("Count", 2);
        c.FinishBlock();
        c.FinishField();
        readertest::EndBlockField(c);
        readertest::StartBlockField(c, "Objects");
        for (int i = 0; i < 2; ++i) {
            c.StartField("Widget");
            c.PutLong(100 + i);
            c.PutString(i == 0 ? "Widget::One" : "Widget::Two");
            c.PutString("Gadget");
            c.StartBlock();
            readertest::StartBlockField(c, "Properties70");
            readertest::StartP(c, "Size", "double", "Number", "U");
            c.PutDouble(1.5 + i);
            c.FinishField();
            readertest::EndBlockField(c);
            c.FinishBlock();
            c.FinishField();
        }
        // Not among the object types of the definitions: read all the same.
        c.StartField("Gizmo");
        c.PutLong(200);
        c.PutString("Gizmo::Three");
        c.PutString("");
        c.StartBlock();
        c.FinishBlock();
        c.FinishField();
        readertest::EndBlockField(c);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    FbxObject* one = scene->FindSrcObject("One");
    FbxObject* two = scene->FindSrcObject("Two");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(one->GetClassTag().GetName(), "Widget_Gadget");
    EXPECT_TRUE(one->GetClassTag() == two->GetClassTag());
    EXPECT_EQ(one->FindProperty("Size").Get<double>(), 1.5);
    EXPECT_EQ(two->FindProperty("Size").Get<double>(), 2.5);
    FbxObject* three = scene->FindSrcObject("Three");
    ASSERT_NE(three, nullptr);
    EXPECT_STREQ(three->GetClassTag().GetName(), "Gizmo_");
}

}  // namespace

// The manager's class registry: look-up by name and by file type, runtime
// classes and the type names objects give files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxPose.h"
#include "kit/fbxkit.h"
#include "kit/geometry/FbxGeometry.h"

namespace {

// Every test gets a new manager, and runtime classes are kept per manager, so a class registered
// in one test is not there in the next and the counts start from zero.
struct ClassRegistry : ::testing::Test {
    void SetUp() override { manager = FbxManager::Create(); }
    void TearDown() override { manager->Destroy(); }
    FbxManager* manager;
};

TEST_F(ClassRegistry, FileTypesFindTheirClass) {
    // A file type, a sub-type and the class they must lead to; a default-made tag is the invalid
    // one that a failed look-up returns.
    struct Row {
        const char* type;
        const char* subType;
        FbxClassTag expected;  // null: no class answers
    };
    // Both parts are compared exactly: "mesh" and "Mesh " with a space find nothing. "SubDeformer"
    // is the prefix in a cluster's object names, not its file type, so it finds nothing either. An
    // empty sub-type can still be a key, as the plain Constraint row shows.
    const Row rows[] = {
        {"Geometry", "Mesh", FbxMesh::ClassId},
        {"Deformer", "Cluster", FbxCluster::ClassId},
        {"Deformer", "BlendShapeChannel", FbxBlendShapeChannel::ClassId},
        {"Deformer", "Skin", FbxSkin::ClassId},
        {"NodeAttribute", "Camera", FbxCamera::ClassId},
        {"Constraint", "Aim", FbxConstraintAim::ClassId},
        {"Constraint", "", FbxConstraint::ClassId},
        {"SceneInfo", "UserData", FbxDocumentInfo::ClassId},
        // The sub-type is part of the key: a class without one is found by name only.
        {"Model", "", {}},
        {"Material", "", {}},
        {"SubDeformer", "Cluster", {}},
        {"Geometry", "mesh", {}},
        {"Geometry", "Mesh ", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(manager->FindClassTagByFbxType(row.type, row.subType), row.expected)
            << row.type << " / " << row.subType;
    // Null for either part gives an invalid tag, like an unknown pair.
    EXPECT_FALSE(manager->FindClassTagByFbxType(nullptr, "Mesh").IsValid());
    EXPECT_FALSE(manager->FindClassTagByFbxType("Geometry", nullptr).IsValid());
}

TEST_F(ClassRegistry, ClassesByNameAndTheirVocabulary) {
    EXPECT_EQ(manager->FindClassTag("FbxNode"), FbxNode::ClassId);
    EXPECT_EQ(manager->FindClassTag("FbxObject"), FbxObject::ClassId);
    EXPECT_FALSE(manager->FindClassTag("NoSuchClass").IsValid());
    EXPECT_FALSE(manager->FindClassTag(nullptr).IsValid());

    const FbxClassTag cluster = manager->FindClassTag("FbxCluster");
    EXPECT_STREQ(cluster.ClassName(), "FbxCluster");
    // The file type and the name prefix are separate texts: a cluster is filed under "Deformer"
    // but its name is prefixed with "SubDeformer::".
    EXPECT_STREQ(cluster.FileTypeName(), "Deformer");
    EXPECT_STREQ(cluster.GetObjectTypePrefix(), "SubDeformer::");
    EXPECT_TRUE(cluster.IsA(FbxSubDeformer::ClassId));
    EXPECT_FALSE(cluster.IsRuntime());
    // Abstract classes have no own file type; asking the parent gives one.
    EXPECT_STREQ(FbxAnimCurveBase::ClassId.FileTypeName(false), "");

    FbxObject* made = manager->CreateObjectByClassTag(cluster, "c");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassTag(), FbxCluster::ClassId);
    // An abstract class has a tag but cannot be made into an object, so callers must check for
    // null even when the tag is valid.
    EXPECT_EQ(FbxAnimCurveBase::ClassId.CreateObject(manager, "abstract"), nullptr);
    EXPECT_EQ(cluster.CreateObject(nullptr, "no manager"), nullptr);
}

TEST_F(ClassRegistry, RuntimeClassRoundTrip) {
    // An unknown (type, sub-type) as a reader meets it: nothing answers, so a
    // class is made for it and found again the next time.
    EXPECT_FALSE(manager->FindClassTagByFbxType("Gadget", "Widget").IsValid());
    // This overload takes the function that builds the objects. Here it builds plain FbxObjects,
    // the same class as the declared parent.
    const FbxClassTag gadget =
        manager->RegisterRuntimeClass("Gadget_Widget", FbxObject::ClassId, &FbxConstructObject<FbxObject>, "Gadget", "Widget");
    ASSERT_TRUE(gadget.IsValid());
    EXPECT_TRUE(gadget.IsRuntime());
    EXPECT_EQ(manager->FindClassTagByFbxType("Gadget", "Widget"), gadget);
    EXPECT_EQ(manager->FindClassTag("Gadget_Widget"), gadget);
    EXPECT_EQ(gadget.GetParent(), FbxObject::ClassId);
    // The compiled class is the C++ class behind a runtime class; here it is the same as the
    // parent, because the parent is itself compiled.
    EXPECT_EQ(gadget.GetCompiledClass(), FbxObject::ClassId);
    EXPECT_STREQ(gadget.FileTypeName(), "Gadget");
    EXPECT_STREQ(gadget.GetFbxFileSubTypeName(), "Widget");
    // No prefix was passed in; it is made from the file type and "::".
    EXPECT_STREQ(gadget.GetObjectTypePrefix(), "Gadget::");
    EXPECT_EQ(manager->GetRuntimeClassCount(), 1);

    FbxObject* object = gadget.CreateObject(manager, "one");
    ASSERT_NE(object, nullptr);
    // The object carries two tags: GetClassTag answers the runtime class, while GetTypeClassTag
    // answers the C++ class it was built as. HasOwnClassTag is false when they differ, and true
    // for the plain object made below.
    EXPECT_EQ(object->GetClassTag(), gadget);
    EXPECT_EQ(object->GetClassId(), gadget);
    EXPECT_EQ(object->GetTypeClassTag(), FbxObject::ClassId);
    EXPECT_FALSE(object->HasOwnClassTag());
    EXPECT_TRUE(object->Is(FbxObject::ClassId));
    EXPECT_TRUE(object->Is(gadget));
    EXPECT_EQ(object->TypeNameText(), FbxString("Widget"));
    EXPECT_EQ(object->GetTypePrefixedName(), FbxString("Gadget::one"));
    EXPECT_TRUE(FbxObject::Create(manager, "plain")->HasOwnClassTag());

    // Registering the same name again answers the class already there.
    EXPECT_EQ(manager->RegisterRuntimeClass("Gadget_Widget", FbxNode::ClassId, "X", "Y"), gadget);
    EXPECT_EQ(manager->GetRuntimeClassCount(), 1);
}

TEST_F(ClassRegistry, RuntimeClassHasItsOwnTemplate) {
    // Without a constructor argument the objects are built as the parent class, which is why the
    // cast to FbxNull below succeeds.
    const FbxClassTag special = manager->RegisterRuntimeClass("NodeAttribute_Special", FbxNull::ClassId,
                                                              "NodeAttribute", "Special");
    FbxNull* first = FbxCast<FbxNull>(manager->CreateObjectByClassTag(special, "first"));
    ASSERT_NE(first, nullptr);
    FbxNull* plain = FbxNull::Create(manager, "plain");
    FbxProperty specialRoot = first->GetClassRootProperty();
    ASSERT_TRUE(specialRoot.IsValid());
    // Both objects are FbxNull in C++, yet their templates differ: the template goes with the
    // class tag and not with the C++ type.
    EXPECT_NE(specialRoot, plain->GetClassRootProperty());

    // A template value of the runtime class reaches its objects, not its parent's.
    FbxProperty size = specialRoot.FindChild("Size");
    ASSERT_TRUE(size.IsValid());
    // Set on the template before the second object exists. That object never gets a size of its
    // own, so the 42 it reads below comes from the template.
    size.Set(42.0);
    FbxNull* second = FbxCast<FbxNull>(special.CreateObject(manager, "second"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetClassRootProperty(), specialRoot);
    EXPECT_EQ(manager->GetClassRootProperty(special), specialRoot);
    EXPECT_EQ(manager->GetClassRootProperty(FbxNull::ClassId), plain->GetClassRootProperty());
    // No object of this class has been made in this manager, and asking for its template does not
    // create one.
    EXPECT_FALSE(manager->GetClassRootProperty(FbxConstraintAim::ClassId).IsValid());
    EXPECT_DOUBLE_EQ(second->Size.Get(), 42.0);
    EXPECT_DOUBLE_EQ(FbxNull::Create(manager, "other")->Size.Get(), plain->Size.Get());
    // Makes sure that the usual size is not 42 by chance, in which case the checks above would
    // prove nothing.
    EXPECT_NE(plain->Size.Get(), 42.0);
}

TEST_F(ClassRegistry, RuntimeClassesRefuseWhatTheyCannotHonour) {
    // A class needs a name that is neither empty nor null, and a valid parent; otherwise the
    // returned tag is invalid and must not be used.
    EXPECT_FALSE(manager->RegisterRuntimeClass("", FbxObject::ClassId, "T", "S").IsValid());
    EXPECT_FALSE(manager->RegisterRuntimeClass(nullptr, FbxObject::ClassId, "T", "S").IsValid());
    EXPECT_FALSE(manager->RegisterRuntimeClass("NoParent", FbxClassTag(), "T", "S").IsValid());

    // A constructor that builds an object outside the declared parent would
    // make casts lie: creation fails and leaves nothing behind.
    const FbxClassTag liar =
        manager->RegisterRuntimeClass("Liar", FbxNode::ClassId, &FbxConstructObject<FbxObject>, "Model", "Liar");
    // Registering succeeds, because the mismatch only shows once the constructor has built
    // something; the check belongs to creation.
    ASSERT_TRUE(liar.IsValid());
    const int before = manager->GetObjectCount();
    EXPECT_EQ(liar.CreateObject(manager, "x"), nullptr);
    // The object of the wrong class must be gone from the manager as well, not merely withheld
    // from the caller.
    EXPECT_EQ(manager->GetObjectCount(), before);

    // A runtime class belongs to its manager.
    FbxManager* other = FbxManager::Create();
    const FbxClassTag mine = manager->RegisterRuntimeClass("Mine_Only", FbxObject::ClassId, "Mine", "Only");
    EXPECT_EQ(mine.CreateObject(other, "elsewhere"), nullptr);
    EXPECT_FALSE(other->FindClassTag("Mine_Only").IsValid());
    EXPECT_FALSE(other->FindClassTagByFbxType("Mine", "Only").IsValid());
    // The parent tag is valid but belongs to the first manager, so the second one cannot derive a
    // class from it.
    EXPECT_FALSE(other->RegisterRuntimeClass("Child", mine, "C", "D").IsValid());
    // The fixture only destroys its own manager; this one was made here and has to be destroyed
    // here.
    other->Destroy();
}

TEST_F(ClassRegistry, TypeNamesFollowTheObjectsState) {
    FbxSkeleton* skeleton = FbxSkeleton::Create(manager, "bone");
    FbxNode* node = FbxNode::Create(manager, "node");
    // A node without an attribute gives "Null" both as its text and as the single entry of its
    // list.
    EXPECT_EQ(node->TypeNameText(), FbxString("Null"));
    ASSERT_EQ(node->TypeNameList().GetCount(), 1);
    EXPECT_EQ(node->TypeNameList()[0], FbxString("Null"));
    // The skeleton is attached once, and only its type changes in the loop. The node's text must
    // follow each change, so it cannot be a copy taken at this point.
    node->SetNodeAttribute(skeleton);

    const std::pair<FbxSkeleton::EType, const char*> skeletons[] = {
        {FbxSkeleton::eRoot, "Root"},
        {FbxSkeleton::eLimb, "Limb"},
        {FbxSkeleton::eLimbNode, "LimbNode"},
        {FbxSkeleton::eEffector, "Effector"},
    };
    for (const auto& [type, text] : skeletons) {
        skeleton->SetSkeletonType(type);
        EXPECT_EQ(skeleton->TypeNameText(), FbxString(text));
        EXPECT_EQ(node->TypeNameText(), FbxString(text));
        ASSERT_EQ(node->TypeNameList().GetCount(), 1);
        // The list names the class of the attribute and stays "Skeleton", while the text names its
        // kind, such as "LimbNode".
        EXPECT_EQ(node->TypeNameList()[0], FbxString("Skeleton"));
    }

    FbxMarker* marker = FbxMarker::Create(manager, "marker");
    // These texts cannot be derived from the enumerator names: eStandard becomes "Marker", and
    // eEffectorFK becomes "FKEffector" with its parts swapped.
    const std::pair<FbxMarker::EType, const char*> markers[] = {
        {FbxMarker::eStandard, "Marker"},
        {FbxMarker::eOptical, "OpticalMarker"},
        {FbxMarker::eEffectorFK, "FKEffector"},
        {FbxMarker::eEffectorIK, "IKEffector"},
    };
    for (const auto& [type, text] : markers) {
        marker->SetMarkerType(type);
        EXPECT_EQ(marker->TypeNameText(), FbxString(text));
    }

    FbxPose* pose = FbxPose::Create(manager, "pose");
    // The flag is set both ways because a pose has two names and each one has to follow the
    // current state.
    pose->SetIsBindPose(true);
    EXPECT_EQ(pose->TypeNameText(), FbxString("BindPose"));
    pose->SetIsBindPose(false);
    EXPECT_EQ(pose->TypeNameText(), FbxString("RestPose"));

    EXPECT_EQ(FbxCluster::Create(manager, "c")->TypeNameText(), FbxString("Cluster"));
    EXPECT_EQ(FbxMesh::Create(manager, "m")->TypeNameText(), FbxString("Mesh"));
    EXPECT_EQ(FbxCamera::Create(manager, "cam")->TypeNameList()[0], FbxString("Camera"));
}

TEST_F(ClassRegistry, AnObjectTakenOutOfTheListKeepsItsManager) {
    FbxObject* kept = FbxNode::Create(manager, "template");
    const int before = manager->GetObjectCount();
    manager->UnregisterObject(kept);
    manager->UnregisterObject(kept);  // twice: no harm to the list
    EXPECT_EQ(manager->GetObjectCount(), before - 1);
    EXPECT_EQ(kept->GetFbxManager(), manager);
    // Walks the whole list as well, since a correct count alone would not show that the right
    // object was taken out.
    for (int i = 0; i < manager->GetObjectCount(); ++i) EXPECT_NE(manager->GetObject(i), kept);
    EXPECT_NE(FbxObject::Create(kept->GetFbxManager(), "made through it"), nullptr);
    kept->Destroy();
    // One object left the list and one was added through it, so the count is back at its first
    // value. Destroying the unlisted object must not lower it a second time.
    EXPECT_EQ(manager->GetObjectCount(), before);
}

}  // namespace

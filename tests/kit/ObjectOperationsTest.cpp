// What file readers and writers do with objects: clones and copies,
// instances, emptying a scene, repeated connections, documents, names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxPose.h"
#include "kit/fbxkit.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// Each test gets a new FbxManager from SetUp, and TearDown destroys it, so no object carries over
// from one test to the next. The tests create a few objects under the manager, a scene or a
// document, run an operation and compare the state afterwards, often from both ends of a link. The
// clone test is driven by CloneRows: a row's make fills a source, MakeClone copies it both ways,
// and the row's check reads each copy and then the source again. Other tests walk local Row
// tables, where the label or path names the failing row.
struct ObjectOperations : ::testing::Test {
    void SetUp() override { manager = FbxManager::Create(); }
    void TearDown() override { manager->Destroy(); }
    // Tests that list or count the manager's objects rely on it holding none when they start.
    FbxManager* manager;
};

// ---------------------------------------------------------------- clones and copies

// One row per class: a filled source and a check that a copy holds what it holds.
struct CloneRow {
    // Goes into SCOPED_TRACE, so a failure inside a shared check still says which class it was
    // for.
    const char* what;
    // Returns the source as its base class; the object is created under the given manager, which
    // tears it down with the rest.
    std::function<FbxObject*(FbxManager*)> make;
    // Casts the object down with static_cast, which verifies nothing at run time, so it must
    // expect exactly the class its own make creates. An ASSERT in here leaves just the check, not
    // the test that called it.
    std::function<void(const FbxObject&)> check;
};

// The lambdas capture nothing, so make and check of a row each spell out the same values and have
// to be changed together.
std::vector<CloneRow> CloneRows() {
    return {
        {"node",
         [](FbxManager* m) {
             FbxNode* node = FbxNode::Create(m, "node");
             node->LclTranslation.Set(FbxDouble3(1, 2, 3));
             // One value is set through a property and the other through a setter, so the copy is
             // tested for both.
             node->SetShadingMode(FbxNode::eWireFrame);
             return node;
         },
         [](const FbxObject& o) {
             const auto& node = static_cast<const FbxNode&>(o);
             EXPECT_EQ(node.LclTranslation.Get(), FbxDouble3(1, 2, 3));
             EXPECT_EQ(node.GetShadingMode(), FbxNode::eWireFrame);
         }},
        {"mesh",
         [](FbxManager* m) {
             FbxMesh* mesh = FbxMesh::Create(m, "mesh");
             mesh->InitControlPoints(3);
             // The point set is the middle one of three, so the check also shows that points keep
             // their index.
             mesh->SetControlPointAt(FbxVector4(0, 1, 2), 1);
             mesh->BeginPolygon();
             // One triangle with corners 0, 1 and 2; the check reads corner 2 of polygon 0 and
             // expects control point 2.
             for (int i : {0, 1, 2}) mesh->AddPolygon(i);
             mesh->EndPolygon();
             // Has to come before the crease: it leaves the mesh with layer 0, which the
             // GetLayer(0) call below dereferences.
             FbxLayerElementNormal* normals = mesh->CreateElementNormal();
             normals->SetMappingMode(FbxLayerElement::eByControlPoint);
             normals->GetDirectArray().Add(FbxVector4(0, 0, 1));
             // Created without the third argument it starts as an edge crease; placing it in the
             // vertex slot of the layer turns it into a vertex crease, and the check expects the
             // copy to report that kind.
             FbxLayerElementCrease* crease = FbxLayerElementCrease::Create(mesh, "crease");
             mesh->GetLayer(0)->SetVertexCrease(crease);
             crease->GetDirectArray().Add(0.5);
             return mesh;
         },
         [](const FbxObject& o) {
             const auto& mesh = static_cast<const FbxMesh&>(o);
             EXPECT_EQ(mesh.GetControlPointsCount(), 3);
             EXPECT_EQ(mesh.GetControlPointAt(1), FbxVector4(0, 1, 2));
             // Stops the check here on a wrong count, so the next line does not read a polygon
             // that is not there.
             ASSERT_EQ(mesh.GetPolygonCount(), 1);
             EXPECT_EQ(mesh.GetPolygonVertex(0, 2), 2);
             ASSERT_EQ(mesh.GetLayerCount(), 1);
             const FbxLayerElementNormal* normals = mesh.GetElementNormal(0);
             ASSERT_NE(normals, nullptr);
             // A copy that merely shared the source's layer elements would report the source mesh
             // as owner.
             EXPECT_EQ(normals->GetOwner(), &mesh);  // the copy's own element
             EXPECT_EQ(normals->GetMappingMode(), FbxLayerElement::eByControlPoint);
             EXPECT_EQ(normals->GetDirectArray().GetAt(0), FbxVector4(0, 0, 1));
             const FbxLayerElementCrease* crease = mesh.GetLayer(0)->GetVertexCrease();
             ASSERT_NE(crease, nullptr);
             EXPECT_EQ(crease->GetType(), FbxLayerElement::eVertexCrease);
             EXPECT_EQ(crease->GetDirectArray().GetAt(0), 0.5);
         }},
        {"skeleton",
         [](FbxManager* m) {
             FbxSkeleton* skeleton = FbxSkeleton::Create(m, "bone");
             skeleton->SetSkeletonType(FbxSkeleton::eEffector);
             return skeleton;
         },
         [](const FbxObject& o) {
             EXPECT_EQ(static_cast<const FbxSkeleton&>(o).GetSkeletonType(), FbxSkeleton::eEffector);
             // The text follows the skeleton type set by make, so it must come out right on the
             // copy as well.
             EXPECT_EQ(o.TypeNameText(), FbxString("Effector"));
         }},
        {"marker",
         [](FbxManager* m) {
             FbxMarker* marker = FbxMarker::Create(m, "marker");
             marker->SetMarkerType(FbxMarker::eOptical);
             return marker;
         },
         [](const FbxObject& o) { EXPECT_EQ(static_cast<const FbxMarker&>(o).GetMarkerType(), FbxMarker::eOptical); }},
        {"file texture",
         [](FbxManager* m) {
             FbxFileTexture* texture = FbxFileTexture::Create(m, "tex");
             texture->SetFileName("/maps/wood.png");
             // Four different numbers, so a mixed-up order would show; the check expects the
             // fourth one as the bottom.
             texture->SetCropping(1, 2, 3, 4);
             texture->SetBlendMode(FbxTexture::eOverlay);
             return texture;
         },
         [](const FbxObject& o) {
             const auto& texture = static_cast<const FbxFileTexture&>(o);
             EXPECT_STREQ(texture.GetFileName(), "/maps/wood.png");
             EXPECT_EQ(texture.GetCroppingBottom(), 4);
             EXPECT_EQ(texture.GetBlendMode(), FbxTexture::eOverlay);
         }},
        {"cluster",
         [](FbxManager* m) {
             FbxCluster* cluster = FbxCluster::Create(m, "cluster");
             cluster->SetLinkMode(FbxCluster::eTotalOne);
             // Index and weight land in two parallel arrays, which the check reads at the same
             // position 0.
             cluster->AddControlPointIndex(4, 0.25);
             return cluster;
         },
         [](const FbxObject& o) {
             const auto& cluster = static_cast<const FbxCluster&>(o);
             EXPECT_EQ(cluster.GetLinkMode(), FbxCluster::eTotalOne);
             // The two array reads below are unchecked, so the count has to be right first.
             ASSERT_EQ(cluster.GetControlPointIndicesCount(), 1);
             EXPECT_EQ(cluster.GetControlPointIndexArray()[0], 4);
             EXPECT_EQ(cluster.GetControlPointWeightArray()[0], 0.25);
         }},
        {"animation curve",
         [](FbxManager* m) {
             FbxAnimCurve* curve = FbxAnimCurve::Create(m, "curve");
             curve->KeyModifyBegin();
             // KeyAdd returns the index of the key, and KeySet needs that index to give the key
             // its value; both edits stay between KeyModifyBegin and KeyModifyEnd.
             const int at = curve->KeyAdd(FbxTime(0));
             curve->KeySet(at, FbxTime(0), 7.0f);
             curve->KeyModifyEnd();
             return curve;
         },
         [](const FbxObject& o) {
             const auto& curve = static_cast<const FbxAnimCurve&>(o);
             ASSERT_EQ(curve.KeyGetCount(), 1);
             EXPECT_EQ(curve.KeyGetValue(0), 7.0f);
         }},
        {"document info",
         [](FbxManager* m) {
             FbxDocumentInfo* info = FbxDocumentInfo::Create(m, "info");
             // The title is a plain member while the URL is a property, so a copy that carried
             // over properties alone would lose the title.
             info->mTitle = "a title";
             info->EmbeddedUrl.Set(FbxString("/tmp/media"));
             return info;
         },
         [](const FbxObject& o) {
             const auto& info = static_cast<const FbxDocumentInfo&>(o);
             EXPECT_EQ(info.mTitle, FbxString("a title"));
             // The property is looked up by its stored name, which differs from the name of the
             // member, EmbeddedUrl, that make sets.
             EXPECT_EQ(info.FindProperty("DocumentEmbeddedUrl").Get<FbxString>(), FbxString("/tmp/media"));
         }},
    };
}

// Runs each row through a deep clone and a reference clone of the same source, so the second clone
// also shows that the first left the source usable.
TEST_F(ObjectOperations, ClonesCopyWhatEachClassHolds) {
    for (const CloneRow& row : CloneRows()) {
        SCOPED_TRACE(row.what);
        FbxObject* source = row.make(manager);
        // This property belongs to the one object and not to its class, so it tests that clones
        // take along properties added at run time.
        FbxProperty extra = FbxProperty::Create(source, FbxIntDT, "Extra");
        extra.Set(5);
        for (FbxObject::ECloneType type : {FbxObject::eDeepClone, FbxObject::eReferenceClone}) {
            FbxObject* clone = source->MakeClone(type);
            // This ends the whole test, including the rows not yet reached, because the lines
            // below dereference the clone.
            ASSERT_NE(clone, nullptr);
            EXPECT_NE(clone, source);
            EXPECT_EQ(clone->GetClassTag(), source->GetClassTag());
            EXPECT_STREQ(clone->GetName(), source->GetName());
            EXPECT_EQ(clone->FindProperty("Extra").Get<int>(), 5);
            // The link back to the source is what sets the two kinds apart: a reference clone has
            // it, a deep clone reports null.
            EXPECT_EQ(clone->GetReferencedObject(), type == FbxObject::eReferenceClone ? source : nullptr);
            row.check(*clone);
        }
        row.check(*source);  // the source is left as it was
    }
}

// CopyFrom fills an object that already exists: its contents are replaced, while its name and its
// connections remain its own.
TEST_F(ObjectOperations, ACopyKeepsItsIdentityAndRefusesAnotherKind) {
    FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
    FbxMesh* other = FbxMesh::Create(manager, "other");
    FbxNode* holder = FbxNode::Create(manager, "holder");
    // Connects the target before the copy, so that the test can see whether the connection
    // survives it.
    holder->SetNodeAttribute(other);
    mesh->InitControlPoints(2);
    EXPECT_TRUE(other->CopyFrom(*mesh));
    EXPECT_STREQ(other->GetName(), "other");
    EXPECT_EQ(other->GetControlPointsCount(), 2);
    EXPECT_TRUE(holder->IsConnectedSrcObject(other));  // connections stay
    EXPECT_FALSE(other->CopyFrom(*holder));            // a node holds no geometry
    // Copying an object onto itself counts as success, unlike copying from another class.
    EXPECT_TRUE(other->CopyFrom(*other));

    // Inherited values stay inherited, own ones are copied.
    FbxNode* a = FbxNode::Create(manager, "a");
    FbxNode* b = FbxNode::Create(manager, "b");
    // Gives b a value of its own that a lacks. The copy has to drop it, so Visibility reads as
    // inherited afterwards and not as 0.25.
    b->Visibility.Set(0.25);
    a->LclScaling.Set(FbxDouble3(2, 2, 2));
    EXPECT_TRUE(b->CopyFrom(*a));
    EXPECT_TRUE(b->Visibility.IsValueInherited());
    EXPECT_FALSE(b->LclScaling.IsValueInherited());
    EXPECT_EQ(b->LclScaling.Get(), FbxDouble3(2, 2, 2));
}

TEST_F(ObjectOperations, ARuntimeClassObjectClonesIntoItsClass) {
    // The class is known by its tag alone, with no C++ type behind it, so the object is made
    // through the tag and MakeClone must find the class the same way.
    const FbxClassTag tag = manager->RegisterRuntimeClass("Gizmo_Thing", FbxObject::ClassId, "Gizmo", "Thing");
    FbxObject* object = tag.CreateObject(manager, "g");
    FbxObject* clone = object->MakeClone(FbxObject::eReferenceClone);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetClassTag(), tag);
    // Class-level properties hang on one root per class, so a clone must refer to the same root
    // and not bring a second one.
    EXPECT_EQ(clone->GetClassRootProperty(), object->GetClassRootProperty());
}

TEST_F(ObjectOperations, InstancesForgetWhatGoesAndRefuseCycles) {
    FbxObject* a = FbxObject::Create(manager, "a");
    FbxObject* b = a->MakeClone(FbxObject::eReferenceClone);
    // Cloning the clone builds a chain of references, c to b to a, which the cycle test below
    // needs.
    FbxObject* c = b->MakeClone(FbxObject::eReferenceClone);
    // A reference goes one step: c names b, not the object at the end of the chain.
    EXPECT_EQ(c->GetReferencedObject(), b);
    EXPECT_FALSE(a->SetReferencedObject(c));  // a -> c -> b -> a
    EXPECT_FALSE(a->SetReferencedObject(a));
    // A refused call changes nothing, so a still has no reference after both attempts.
    EXPECT_EQ(a->GetReferencedObject(), nullptr);

    // Removes the middle of the chain. c then refers to nothing; it is not passed on to a.
    b->Destroy();
    EXPECT_EQ(c->GetReferencedObject(), nullptr);
    EXPECT_TRUE(c->SetReferencedObject(a));
    c->Destroy();  // the instance goes first: the source must not call it back
    a->Destroy();
    // Every object made here was destroyed by hand, so an object left over would show in the
    // count.
    EXPECT_EQ(manager->GetObjectCount(), 0);
}

// The load and unload calls are accepted, but unloading does not take the content away.
TEST_F(ObjectOperations, ContentIsAlwaysLoaded) {
    FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
    EXPECT_TRUE(mesh->HasContentLoaded());
    EXPECT_NE(mesh->LoadContentOnDemand(), 0);
    mesh->UnloadContentOnDemand();
    EXPECT_TRUE(mesh->HasContentLoaded());
}

// ---------------------------------------------------------------- scenes and documents

TEST_F(ObjectOperations, ClearingASceneDestroysItsObjectsAndLeavesAFreshRoot) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    // Created under the manager rather than the scene, so it outlives Clear although the scene
    // refers to it.
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "info");
    scene->SetSceneInfo(info);
    // This pointer and oldSettings are good until Clear, which destroys both objects; nothing
    // below uses them after it.
    FbxNode* oldRoot = scene->GetRootNode();
    FbxGlobalSettings* oldSettings = &scene->GetGlobalSettings();
    // A colour set by hand makes it visible later whether Clear brought back the initial settings.
    oldSettings->SetAmbientColor(FbxColor(1, 0, 0));

    FbxNode* child = FbxNode::Create(scene, "child");
    oldRoot->AddChild(child);
    FbxMesh* mesh = FbxMesh::Create(scene, "mesh");
    child->SetNodeAttribute(mesh);
    FbxAnimStack* stack = FbxAnimStack::Create(scene, "stack");
    scene->SetCurrentAnimationStack(stack);
    // Made under the manager like "outside", but AddPose puts it into the scene, so Clear destroys
    // it while "outside" stays.
    FbxPose* pose = FbxPose::Create(manager, "pose");
    scene->AddPose(pose);
    FbxSurfaceMaterial::Create(scene, "material");
    FbxDocument* nested = FbxDocument::Create(scene, "nested");
    // Belongs to the nested document and not directly to the scene, so it tests that Clear reaches
    // down through nested documents.
    FbxObject* insideNested = FbxObject::Create(nested, "inside");
    FbxObject::Create(manager, "outside");
    (void)insideNested;

    scene->Clear();

    // Names, not addresses: the fresh root may take the old one's place.
    std::vector<std::string> living;
    for (int i = 0; i < manager->GetObjectCount(); ++i) living.push_back(manager->GetObject(i)->GetName());
    // The order counts as well: the root node and the settings stand after "outside", which shows
    // they were made anew by Clear, since the first pair was created together with the scene.
    EXPECT_EQ(living, (std::vector<std::string>{"scene", "info", "outside", "RootNode", "GlobalSettings"}));
    EXPECT_EQ(scene->GetSceneInfo(), info);
    ASSERT_NE(scene->GetRootNode(), nullptr);
    EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
    EXPECT_EQ(scene->GetRootNode()->GetScene(), scene);
    // The root node itself counts as a node, hence 1 and not 0.
    EXPECT_EQ(scene->GetNodeCount(), 1);
    EXPECT_EQ(scene->GetPoseCount(), 0);
    EXPECT_EQ(scene->GetMaterialCount(), 0);
    EXPECT_EQ(scene->GetCurrentAnimationStack(), nullptr);
    EXPECT_EQ(scene->GetMemberCount(), 2);  // root node and global settings
    // Compares with a newly made settings object instead of fixed numbers. That object is created
    // under the manager after the list of names was taken, so it does not disturb it.
    EXPECT_EQ(scene->GetGlobalSettings().GetAmbientColor(), FbxGlobalSettings::Create(manager, "fresh")->GetAmbientColor());

    // A cleared scene works as a new one and clears again.
    FbxNode::Create(scene, "again");
    scene->Clear();
    EXPECT_EQ(scene->GetMemberCount(), 2);
    scene->Destroy();
}

TEST_F(ObjectOperations, DocumentChainsPathsAndAttachment) {
    FbxDocument* outer = FbxDocument::Create(manager, "Outer");
    FbxDocument* inner = FbxDocument::Create(outer, "Inner");
    // The part before "::" is a prefix of the stored name; the document path and the bare name
    // both leave it out.
    FbxNode* node = FbxNode::Create(inner, "Model::Cube");
    FbxObject* loose = FbxObject::Create(manager, "loose");

    struct Row {
        const FbxObject* object;
        // Expected path, outermost document first, joined with "::"; it also labels the row in
        // failures.
        const char* path;
        // Expected documents from the outermost inwards. A document's chain ends with the document
        // itself, and an object in no document has an empty one.
        std::vector<const FbxDocument*> chain;
    };
    const Row rows[] = {
        {node, "Outer::Inner::Cube", {outer, inner}},
        {reinterpret_cast<FbxObject*>(inner), "Outer::Inner", {outer, inner}},
        {reinterpret_cast<FbxObject*>(outer), "Outer", {outer}},
        {loose, "loose", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.object->GetDocumentPath(), FbxString(row.path));
        const FbxArray<FbxDocument*> chain = row.object->GetDocumentChain();
        // Ends the test on a wrong length, so the loop below cannot index past the expected chain.
        ASSERT_EQ(chain.GetCount(), static_cast<int>(row.chain.size()));
        for (int i = 0; i < chain.GetCount(); ++i) EXPECT_EQ(chain[i], row.chain[i]);
    }
    EXPECT_EQ(node->GetBareName(), FbxString("Cube"));
    EXPECT_EQ(loose->GetBareName(), FbxString("loose"));

    // Attaching moves the object: it joins outer and at the same time stops being a member of
    // inner.
    EXPECT_TRUE(node->AttachToDocument(outer));
    EXPECT_EQ(node->OwningDocument(), outer);
    EXPECT_FALSE(inner->IsMember(node));
    // Null detaches the object from its document and counts as success.
    EXPECT_TRUE(node->AttachToDocument(nullptr));
    EXPECT_EQ(node->OwningDocument(), nullptr);
    // A document cannot become its own member.
    EXPECT_FALSE(reinterpret_cast<FbxObject*>(outer)->AttachToDocument(outer));
}

// ---------------------------------------------------------------- connections

TEST_F(ObjectOperations, RepeatedConnectionsOnlyWhenAsked) {
    FbxObject* layered = FbxObject::Create(manager, "layered");
    FbxObject* texture = FbxObject::Create(manager, "texture");
    struct Row {
        const char* what;
        bool repeat;
        // Links expected after connecting the same pair twice.
        int links;
    };
    // Both rows use the same two objects, so each pass has to end with no link between them.
    for (const Row& row : {Row{"plain", false, 1}, Row{"repeat", true, 2}}) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(layered->ConnectSrcObject(texture));
        // Succeeds in both rows. Without repeat the existing link is kept and the count stays at
        // 1; with it a second link is added and the count is 2.
        EXPECT_TRUE(layered->ConnectSrcObject(texture, 0, row.repeat));
        EXPECT_EQ(layered->GetSrcObjectCount(), row.links);
        EXPECT_EQ(texture->GetDstObjectCount(), row.links);
        for (int i = 0; i < row.links; ++i) EXPECT_EQ(layered->GetSrcObject(i), texture);
        // Each disconnection takes one link away, on both sides.
        EXPECT_TRUE(layered->DisconnectSrcObject(texture));
        // One call removes one link: 1 becomes 0 in the plain row and 2 becomes 1 in the repeat
        // row.
        EXPECT_EQ(layered->GetSrcObjectCount(), row.links - 1);
        EXPECT_EQ(texture->GetDstObjectCount(), row.links - 1);
        // Clears the link still left in the repeat row; in the plain row there is nothing left to
        // remove.
        layered->DisconnectAllSrcObject();
        EXPECT_EQ(texture->GetDstObjectCount(), 0);
    }

    // A repeated source going away takes all its links.
    FbxObject* material = FbxObject::Create(manager, "material");
    // The same pair can also be linked twice when the receiving end is a property instead of an
    // object.
    FbxProperty slot = FbxProperty::Create(layered, FbxReferenceDT, "Slot");
    EXPECT_TRUE(slot.ConnectSrcObject(material, 0, true));
    EXPECT_TRUE(slot.ConnectSrcObject(material, 0, true));
    EXPECT_EQ(slot.GetSrcObjectCount(), 2);
    material->Destroy();
    EXPECT_EQ(slot.GetSrcObjectCount(), 0);
}

// ---------------------------------------------------------------- small values

TEST_F(ObjectOperations, FullWeightsAreKeptByTargetIndex) {
    auto* channel = FbxBlendShapeChannel::Create(manager, "channel");
    // As a reader fills them: before any shape is connected.
    channel->SetFullWeightsCount(2);
    // The array has room for these writes because the count was set to 2 just before.
    channel->FullWeightsData()[0] = 40.0;
    channel->FullWeightsData()[1] = 80.0;
    EXPECT_EQ(channel->GetFullWeightsCount(), 2);
    auto* first = FbxShape::Create(manager, "first");
    auto* second = FbxShape::Create(manager, "second");
    channel->ConnectSrcObject(first);
    channel->ConnectSrcObject(second);
    // Targets take the weights in the order they were connected, so first gets entry 0 and second
    // gets entry 1.
    EXPECT_EQ(channel->GetTargetShapeFullWeight(0), 40.0);
    EXPECT_EQ(channel->GetTargetShapeFullWeight(1), 80.0);

    // A third target without an entry applies fully; the data covers every target.
    auto* third = FbxShape::Create(manager, "third");
    channel->ConnectSrcObject(third);
    EXPECT_EQ(channel->GetTargetShapeFullWeight(2), 100.0);
    EXPECT_EQ(channel->FullWeightsData()[2], 100.0);
    EXPECT_EQ(channel->RemoveTargetShape(first), first);
    // Removing a target also removes its weight: 40, 80, 100 becomes 80, 100, so second keeps its
    // 80 although its index drops from 1 to 0.
    EXPECT_EQ(channel->GetTargetShapeFullWeight(0), 80.0);
    // A negative count is taken as zero and empties the weights.
    channel->SetFullWeightsCount(-1);
    EXPECT_EQ(channel->GetFullWeightsCount(), 0);
}

TEST_F(ObjectOperations, CreasesKnowTheirKind) {
    FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
    // Without the third argument a crease is an edge crease; passing true makes a vertex crease.
    EXPECT_EQ(FbxLayerElementCrease::Create(mesh, "edge")->GetType(), FbxLayerElement::eEdgeCrease);
    FbxLayerElementCrease* vertex = FbxLayerElementCrease::Create(mesh, "vertex", true);
    EXPECT_EQ(vertex->GetType(), FbxLayerElement::eVertexCrease);
    // A new mesh has no layer here, and GetLayer(0) is dereferenced below.
    mesh->CreateLayer();
    // Deliberately made as the other kind: setting it as the edge crease changes its type, so the
    // slot in the layer decides and not the way it was created.
    FbxLayerElementCrease* edge = FbxLayerElementCrease::Create(mesh, "e", true);
    mesh->GetLayer(0)->SetEdgeCrease(edge);
    mesh->GetLayer(0)->SetVertexCrease(vertex);
    // The lookup by type has to find each crease in its own slot, with the type it was looked up
    // by.
    EXPECT_EQ(mesh->GetLayer(0)->GetLayerElementOfType(FbxLayerElement::eEdgeCrease)->GetType(), FbxLayerElement::eEdgeCrease);
    EXPECT_EQ(mesh->GetLayer(0)->GetLayerElementOfType(FbxLayerElement::eVertexCrease)->GetType(),
              FbxLayerElement::eVertexCrease);
}

TEST_F(ObjectOperations, BlendModeNamesAsFilesWriteThem) {
    // The table files use, written out by hand.
    const char* const names[] = {
        "Translucent", "Add", "Modulate", "Modulate2", "Over", "Normal", "Dissolve", "Darken",
        "Colorburn", "Linearburn", "Darkercolor", "Lighten", "Screen\t", "Colordodge", "Lineardodge", "Lightercolor",
        "Softlight", "Hardlight\t", "Vividlight", "Linearlight", "Pinlight", "Hardmix", "Difference", "Exclusion",
        "Subtract", "Divide", "Hue", "Saturation", "Color", "Luminosity", "Overlay", "MaxBlend",
    };
    // The bound is written out because eBlendModeCount is 31 and would leave out "MaxBlend", which
    // has code 31. Each code is turned into its name and back.
    for (int code = 0; code < 32; ++code) {
        EXPECT_STREQ(FbxTexture::BlendModeName(code), names[code]) << code;
        EXPECT_EQ(FbxTexture::BlendModeFromName(names[code]), code);
    }
    EXPECT_EQ(FbxTexture::eBlendModeCount, 31);
    // Codes run from 0 to 31, so these two lie just outside on either side and give null.
    EXPECT_EQ(FbxTexture::BlendModeName(32), nullptr);
    EXPECT_EQ(FbxTexture::BlendModeName(-1), nullptr);
    EXPECT_EQ(FbxTexture::BlendModeFromName("Screen"), -1);  // the tab belongs to the name
    EXPECT_EQ(FbxTexture::BlendModeFromName(nullptr), -1);
}

// CreateFrom takes over the description of a property: name, type, label, flags, limits and enum
// entries.
TEST_F(ObjectOperations, PropertiesMadeFromOthers) {
    FbxObject* from = FbxObject::Create(manager, "from");
    FbxObject* to = FbxObject::Create(manager, "to");
    FbxProperty limited = FbxProperty::Create(from, FbxDoubleDT, "Limited", "a label");
    limited.SetLowerLimit(-1.0);
    limited.SetUpperLimit(2.0);
    limited.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
    limited.Set(1.5);
    FbxProperty choice = FbxProperty::Create(from, FbxEnumDT, "Choice");
    choice.AddEnumValue("one");
    choice.AddEnumValue("two");

    FbxProperty made = FbxProperty::CreateFrom(to->RootProperty, limited);
    // The reads below mean something only on a valid property, so the test ends here otherwise.
    ASSERT_TRUE(made.IsValid());
    EXPECT_STREQ(made.GetName(), "Limited");
    EXPECT_EQ(made.GetPropertyDataType(), FbxDoubleDT);
    EXPECT_EQ(made.GetLabel(false), FbxString("a label"));
    EXPECT_TRUE(made.GetFlag(FbxPropertyFlags::eAnimatable));
    EXPECT_EQ(made.GetLowerLimit(), -1.0);
    EXPECT_EQ(made.GetUpperLimit(), 2.0);
    EXPECT_NE(made.Get<double>(), 1.5);  // the value is not copied

    FbxProperty items = FbxProperty::CreateFrom(to->RootProperty, choice);
    // The entries come along in their order, so index 1 is the second one added.
    ASSERT_EQ(items.GetEnumCount(), 2);
    EXPECT_STREQ(items.GetEnumValue(1), "two");

    bool found = false;
    // A property of that name already exists under the parent, so the call returns that one and
    // sets the flag instead of making a second.
    EXPECT_EQ(FbxProperty::CreateFrom(to->RootProperty, limited, &found), made);
    EXPECT_TRUE(found);
    // A root property cannot serve as the pattern, and in the next line an invalid property cannot
    // serve as the parent; both give an invalid result.
    EXPECT_FALSE(FbxProperty::CreateFrom(to->RootProperty, from->RootProperty).IsValid());
    EXPECT_FALSE(FbxProperty::CreateFrom(FbxProperty(), limited).IsValid());
}

// The optional second argument picks the separator to cut at: by default the first "::", with true
// the last.
TEST_F(ObjectOperations, PrefixesAreStrippedWhereTheCallerSays) {
    struct Row {
        const char* text;
        // With two separators the results differ: "Texture::Doc::wood" gives "Doc::wood" here and
        // "wood" in afterLast. Text without a separator comes back whole, and a name that is all
        // prefix comes back empty.
        const char* afterFirst;
        const char* afterLast;
    };
    const Row rows[] = {
        {"Model::Cube", "Cube", "Cube"},
        {"Texture::Doc::wood", "Doc::wood", "wood"},
        {"plain", "plain", "plain"},
        {"Model::", "", ""},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FbxObject::StripPrefix(row.text), FbxString(row.afterFirst)) << row.text;
        // StripPrefixCopy has to agree with the default form of StripPrefix, so both use the same
        // column.
        EXPECT_EQ(FbxObject::StripPrefixCopy(row.text), FbxString(row.afterFirst)) << row.text;
        EXPECT_EQ(FbxObject::StripPrefix(row.text, true), FbxString(row.afterLast)) << row.text;
    }
}

}  // namespace

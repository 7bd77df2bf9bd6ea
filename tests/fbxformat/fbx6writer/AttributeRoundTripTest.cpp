// Node attributes of every kind, written by our FBX 6 writer inside their
// nodes' "Model" blocks or as objects of their own, in every form and for
// both targets, come back through our reader with their kinds and values;
// so do selection nodes and sets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Fbx6Written.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraStereo.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLODGroup.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxOpticalReference.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSelectionNode.h"
#include "kit/scene/FbxSelectionSet.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

namespace fs = std::filesystem;

// A node to build, the node above it and the attribute it carries. BuildScene creates the nodes in
// table order, and the round trip looks each one up again by name.
struct AttributeRow {
    const char* mNode;
    const char* mParent;  // null: under the root
    // May return null, for a node without an attribute; otherwise it returns a new attribute of
    // the given scene, not yet named or attached.
    std::function<FbxNodeAttribute*(FbxScene*)> mMake;
};

// Gives every marker type the same values, so the marker rows differ only in their type and, for
// the IK effector, in the reach.
FbxMarker* Marker(FbxScene* pScene, FbxMarker::EType pType) {
    FbxMarker* marker = FbxMarker::Create(pScene, "");
    marker->SetMarkerType(pType);
    marker->Look.Set(FbxMarker::eSphere);
    marker->Size.Set(12.5);
    marker->FindProperty("Color").Set(FbxDouble3(0.25, 0.5, 0.75));
    marker->IKPivot.Set(FbxDouble3(1, 2, 3));
    marker->ShowLabel.Set(true);
    // The reach values are set on IK effectors alone; the other marker rows keep their defaults.
    if (pType == FbxMarker::eEffectorIK) {
        marker->SetDefaultIKReachTranslation(0.5);
        marker->SetDefaultIKReachRotation(0.75);
    }
    return marker;
}

// The type and the limb node colour are compared by the test itself, apart from the walk over the
// properties that covers the size and the limb length.
FbxSkeleton* Skeleton(FbxScene* pScene, FbxSkeleton::EType pType) {
    FbxSkeleton* skeleton = FbxSkeleton::Create(pScene, "");
    skeleton->SetSkeletonType(pType);
    skeleton->Size.Set(3.5);
    skeleton->LimbLength.Set(2.25);
    skeleton->SetLimbNodeColor(FbxColor(0.1, 0.2, 0.3));
    return skeleton;
}

// A row must come after the row of its parent, as "Spine" does after "Hips", because the parent is
// looked up while the scene is being built. Names have to be unique, since both scenes are
// searched by name.
const AttributeRow kRows[] = {
    {"Empty", nullptr, [](FbxScene*) -> FbxNodeAttribute* { return nullptr; }},
    {"Dot", nullptr,
     [](FbxScene* s) -> FbxNodeAttribute* {
         FbxNull* null = FbxNull::Create(s, "");
         null->Size.Set(250);
         null->Look.Set(FbxNull::eCross);
         return null;
     }},
    {"Marker", "Dot", [](FbxScene* s) -> FbxNodeAttribute* { return Marker(s, FbxMarker::eStandard); }},
    {"Optical", "Dot", [](FbxScene* s) -> FbxNodeAttribute* { return Marker(s, FbxMarker::eOptical); }},
    {"Reach", "Dot", [](FbxScene* s) -> FbxNodeAttribute* { return Marker(s, FbxMarker::eEffectorIK); }},
    {"Forward", "Dot", [](FbxScene* s) -> FbxNodeAttribute* { return Marker(s, FbxMarker::eEffectorFK); }},
    {"Hips", nullptr, [](FbxScene* s) -> FbxNodeAttribute* { return Skeleton(s, FbxSkeleton::eRoot); }},
    {"Spine", "Hips", [](FbxScene* s) -> FbxNodeAttribute* { return Skeleton(s, FbxSkeleton::eLimb); }},
    {"Neck", "Spine", [](FbxScene* s) -> FbxNodeAttribute* { return Skeleton(s, FbxSkeleton::eLimbNode); }},
    {"Tip", "Neck", [](FbxScene* s) -> FbxNodeAttribute* { return Skeleton(s, FbxSkeleton::eEffector); }},
    {"Sun", nullptr,
     [](FbxScene* s) -> FbxNodeAttribute* {
         FbxLight* light = FbxLight::Create(s, "");
         light->LightType.Set(FbxLight::eSpot);
         light->Color.Set(FbxDouble3(1, 0.5, 0.25));
         light->Intensity.Set(80);
         light->InnerAngle.Set(20);
         light->OuterAngle.Set(35);
         light->CastLight.Set(false);
         return light;
     }},
    {"Lens", nullptr,
     [](FbxScene* s) -> FbxNodeAttribute* {
         FbxCamera* camera = FbxCamera::Create(s, "");
         camera->Position.Set(FbxDouble3(1, 2, 3));
         camera->UpVector.Set(FbxDouble3(0, 0, 1));
         camera->InterestPosition.Set(FbxDouble3(4, 5, 6));
         camera->OrthoZoom.Set(2.5);
         camera->FindProperty("ShowAudio").Set(true);
         camera->FindProperty("AudioColor").Set(FbxDouble3(0.5, 0.25, 1));
         return camera;
     }},
    {"Rig", nullptr,
     [](FbxScene* s) -> FbxNodeAttribute* {
         FbxCameraStereo* stereo = FbxCameraStereo::Create(s, "");
         stereo->InteraxialSeparation.Set(6.5);
         stereo->ZeroParallax.Set(120);
         return stereo;
     }},
    {"Switch", nullptr,
     [](FbxScene* s) -> FbxNodeAttribute* {
         FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(s, "");
         // The index and the two names are not compared through properties: the test reads them
         // back from the switcher in the producer camera settings.
         switcher->SetCameraIndex(2);
         for (const char* name : {"Lens", "Rig"}) switcher->AppendCameraName(name);
         return switcher;
     }},
    {"Reference", nullptr, [](FbxScene* s) -> FbxNodeAttribute* { return FbxOpticalReference::Create(s, ""); }},
    {"Levels", nullptr, [](FbxScene* s) -> FbxNodeAttribute* { return FbxLODGroup::Create(s, ""); }},
};

// The numbers a property holds, or nothing for other kinds of value.
std::vector<double> Numbers(const FbxProperty& pProperty) {
    // Turns flags, integers, enums, reals and vectors into plain doubles, so that one loop can
    // compare them all.
    switch (pProperty.GetPropertyDataType().GetType()) {
        case eFbxBool: return {pProperty.Get<bool>() ? 1.0 : 0.0};
        case eFbxInt:
        case eFbxEnum: return {double(pProperty.Get<int>())};
        case eFbxFloat:
        case eFbxDouble: return {pProperty.Get<double>()};
        case eFbxDouble3: {
            const FbxDouble3 v = pProperty.Get<FbxDouble3>();
            return {v[0], v[1], v[2]};
        }
        case eFbxDouble4: {
            const FbxDouble4 v = pProperty.Get<FbxDouble4>();
            return {v[0], v[1], v[2], v[3]};
        }
        // Strings and other kinds give an empty list, which tells ExpectSameAttribute to pass over
        // the property.
        default: return {};
    }
}

// Walks the properties of the written attribute and looks for each in the one read. A property
// that only the read attribute has is therefore not noticed. A failed ASSERT ends this comparison
// but not the calling test.
void ExpectSameAttribute(const FbxNodeAttribute& pRead, const FbxNodeAttribute& pWritten, const std::string& pWhat) {
    EXPECT_EQ(pRead.GetAttributeType(), pWritten.GetAttributeType()) << pWhat;
    // Optical references go out without a name field.
    if (pWritten.GetAttributeType() != FbxNodeAttribute::eOpticalReference) {
        EXPECT_STREQ(pRead.GetName(), pWritten.GetName()) << pWhat;
    }
    for (FbxProperty p = pWritten.GetFirstProperty(); p.IsValid(); p = pWritten.GetNextProperty(p)) {
        const std::vector<double> wanted = Numbers(p);
        if (wanted.empty()) continue;
        // Found by its full path with "|" between the levels, so a nested property is not confused
        // with one of the same name elsewhere.
        const FbxProperty own = pRead.RootProperty.FindDescendantByPath(p.GetHierarchicalName().Buffer(), true, "|");
        ASSERT_TRUE(own.IsValid()) << pWhat << " lacks " << p.GetHierarchicalName().Buffer();
        const std::vector<double> got = Numbers(own);
        // The loop below indexes both lists by the size of one, so a value that came back as
        // another kind must stop here.
        ASSERT_EQ(got.size(), wanted.size()) << pWhat << " " << p.GetName();
        // The tolerance grows with the value but never drops below 1e-9: a size of 250 may be off
        // by 2.5e-7, a colour of 0.25 by 1e-9.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], wanted[i], 1e-9 * std::max(1.0, std::fabs(wanted[i])))
                << pWhat << " " << p.GetHierarchicalName().Buffer() << " " << i;
        // An animatable property must stay so, and one that is not must not become so, even when
        // the values agree.
        EXPECT_EQ(own.GetFlag(FbxPropertyFlags::eAnimatable), p.GetFlag(FbxPropertyFlags::eAnimatable))
            << pWhat << " " << p.GetName();
    }
}

// Builds the scene used by both the round trip and the field test: the nodes of the table, then a
// shared light, a camera without a node, and the selections.
void BuildScene(FbxScene* pScene) {
    for (const AttributeRow& row : kRows) {
        FbxNode* node = FbxNode::Create(pScene, row.mNode);
        // Searches all levels below the root, as a parent may itself be nested: "Neck" lies under
        // "Spine", which lies under "Hips".
        FbxNode* parent = row.mParent ? pScene->GetRootNode()->FindChild(row.mParent, true) : pScene->GetRootNode();
        parent->AddChild(node);
        if (FbxNodeAttribute* attribute = row.mMake(pScene)) {
            // Names the attribute after its node, for example "SunAttribute"; the field test
            // expects exactly that name in the file.
            attribute->SetName((std::string(row.mNode) + "Attribute").c_str());
            node->SetNodeAttribute(attribute);
        }
    }
    // A second node showing the light, and a camera no node holds.
    FbxNode* twin = FbxNode::Create(pScene, "Moon");
    pScene->GetRootNode()->AddChild(twin);
    // Sets the same light object on both nodes, not a copy, so that the reader can be asked for
    // one shared attribute.
    twin->SetNodeAttribute(pScene->GetRootNode()->FindChild("Sun", true)->GetNodeAttribute());
    FbxCamera* loose = FbxCamera::Create(pScene, "Loose");
    loose->FocalLength.Set(85);

    FbxSelectionNode* faces = FbxSelectionNode::Create(pScene, "Faces");
    faces->SetSelectionObject(pScene->GetRootNode()->FindChild("Dot", true));
    faces->mIsTheNodeInSet = true;
    // Deliberately out of order: a sorted list would come back as 1, 4, 7 and fail the check.
    for (int index : {4, 1, 7}) faces->mVertexIndexArray.Add(index);
    faces->mPolygonIndexArray.Add(2);
    // The counterpart of "Faces": it has only edge indices and leaves mIsTheNodeInSet alone, while
    // "Faces" has vertices and polygons but no edges. A list that landed in the wrong array would
    // show in one of the two.
    FbxSelectionNode* edges = FbxSelectionNode::Create(pScene, "Edges");
    edges->SetSelectionObject(pScene->GetRootNode()->FindChild("Hips", true));
    edges->mEdgeIndexArray.Add(9);
    FbxSelectionSet* set = FbxSelectionSet::Create(pScene, "Picked");
    // A plain node stands between two selection nodes, so the order of members is tested across
    // both kinds.
    set->AddMember(faces);
    set->AddMember(pScene->GetRootNode()->FindChild("Lens", true));
    set->AddMember(edges);
}

// Copies into a standard vector, which gtest can compare and print as a whole.
std::vector<int> Indices(const FbxArray<int>& pArray) {
    std::vector<int> values;
    for (int i = 0; i < pArray.GetCount(); ++i) values.push_back(pArray[i]);
    return values;
}

// Searches only the scene's objects of type T, so an object of another type with the same name is
// not returned. Null when there is no match.
template <class T>
T* Member(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->GetSrcObjectCount<T>(); ++i)
        if (std::string(pScene->GetSrcObject<T>(i)->GetName()) == pName) return pScene->GetSrcObject<T>(i);
    return nullptr;
}

// The parameter is one of the forms in written6::kForms; every TEST_P below runs once for each of
// them.
class AttributeRoundTrip : public ::testing::TestWithParam<written6::Form> {};

TEST_P(AttributeRoundTrip, EveryKindComesBackWithItsValues) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    BuildScene(scene);
    // The form's name is part of the file name, so the runs for different forms do not write over
    // each other's files.
    const fs::path path = readertest::TempDir() / (std::string("attributes_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    for (const AttributeRow& row : kRows) {
        SCOPED_TRACE(row.mNode);
        FbxNode* node = back->GetRootNode()->FindChild(row.mNode, true);
        ASSERT_NE(node, nullptr);
        // Expectations come from the scene that was written, not from constants, so a changed
        // value in the table needs no change here.
        FbxNode* original = scene->GetRootNode()->FindChild(row.mNode, true);
        EXPECT_STREQ(node->GetParent()->GetName(), original->GetParent()->GetName());
        // Within the loop this name means the original's attribute and hides the result of the
        // write above.
        FbxNodeAttribute* written = original->GetNodeAttribute();
        ASSERT_NE(node->GetNodeAttribute(), nullptr);
        if (!written) {
            // The format's plain node is a null.
            EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), FbxNodeAttribute::eNull);
            continue;
        }
        ExpectSameAttribute(*node->GetNodeAttribute(), *written, row.mNode);
        // The marker type is compared on its own, besides the properties. The cast gives null for
        // every other kind, and those rows skip the check.
        if (auto* marker = FbxCast<FbxMarker>(written)) {
            EXPECT_EQ(static_cast<FbxMarker*>(node->GetNodeAttribute())->GetMarkerType(), marker->GetMarkerType());
        }
        if (auto* skeleton = FbxCast<FbxSkeleton>(written)) {
            auto* readSkeleton = static_cast<FbxSkeleton*>(node->GetNodeAttribute());
            EXPECT_EQ(readSkeleton->GetSkeletonType(), skeleton->GetSkeletonType());
            EXPECT_EQ(readSkeleton->GetLimbNodeColor(), skeleton->GetLimbNodeColor());
        }
    }
    // The two nodes of the light share it.
    FbxNode* sun = back->GetRootNode()->FindChild("Sun", true);
    FbxNode* moon = back->GetRootNode()->FindChild("Moon", true);
    ASSERT_NE(moon, nullptr);
    // Compares the pointers: two equal copies of the light would fail.
    EXPECT_EQ(moon->GetNodeAttribute(), sun->GetNodeAttribute());
    FbxCamera* loose = Member<FbxCamera>(back, "Loose");
    ASSERT_NE(loose, nullptr);
    // The camera had no node when it was written, and reading must not attach it to one.
    EXPECT_EQ(loose->GetNode(), nullptr);
    EXPECT_EQ(loose->FocalLength.Get(), 85);

    // The switcher is asked for at the scene's producer camera settings and not at its node, so
    // this also checks that the reader registers it there.
    const FbxCameraSwitcher* switcher = back->GetProducerCameraSettings().CameraSwitcher();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->GetCameraIndex(), 2);
    ASSERT_EQ(switcher->CameraNameCount(), 2);
    EXPECT_STREQ(switcher->CameraNameAt(1), "Rig");

    FbxSelectionNode* faces = Member<FbxSelectionNode>(back, "Faces");
    ASSERT_NE(faces, nullptr);
    EXPECT_TRUE(faces->mIsTheNodeInSet);
    EXPECT_EQ(Indices(faces->mVertexIndexArray), (std::vector<int>{4, 1, 7}));
    // No edges were added to "Faces", so an empty list must stay empty and not take over the
    // indices of another list.
    EXPECT_TRUE(Indices(faces->mEdgeIndexArray).empty());
    EXPECT_EQ(Indices(faces->mPolygonIndexArray), (std::vector<int>{2}));
    ASSERT_NE(faces->GetSelectionObject(), nullptr);
    EXPECT_STREQ(faces->GetSelectionObject()->GetName(), "Dot");
    FbxSelectionNode* edges = Member<FbxSelectionNode>(back, "Edges");
    ASSERT_NE(edges, nullptr);
    EXPECT_FALSE(edges->mIsTheNodeInSet);
    EXPECT_EQ(Indices(edges->mEdgeIndexArray), (std::vector<int>{9}));
    FbxSelectionSet* set = Member<FbxSelectionSet>(back, "Picked");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetMemberCount(), 3);
    std::vector<std::string> members;
    for (int i = 0; i < set->GetMemberCount(); ++i) members.push_back(set->GetMember(i)->GetName());
    // All three members, in the order they were added, with the plain node "Lens" between the two
    // selection nodes.
    EXPECT_EQ(members, (std::vector<std::string>{"Faces", "Lens", "Edges"}));
}

// An attribute instancing another names the entry of "References" that
// supplies its base; it comes back as an instance of that base with its
// own values.
TEST_P(AttributeRoundTrip, InstancedAttributesReferToTheirBase) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    FbxCamera* lens = FbxCamera::Create(scene, "Lens");
    lens->FocalLength.Set(50);
    lens->Position.Set(FbxDouble3(1, 2, 3));
    // Makes an instance that refers to the lens instead of an independent camera. Only its name
    // and focal length are set below; its position is left to come from the base.
    auto* copy = static_cast<FbxCamera*>(lens->MakeClone(FbxObject::eReferenceClone, scene));
    ASSERT_NE(copy, nullptr);
    copy->SetName("LensCopy");
    copy->FocalLength.Set(85);
    for (auto [name, attribute] : {std::pair<const char*, FbxCamera*>{"A", lens}, {"B", copy}}) {
        FbxNode* node = FbxNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(attribute);
    }
    const fs::path path = readertest::TempDir() / (std::string("instanced_attribute_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    // Looks at the records in the file first. The import further down could restore the right
    // values without showing how the link was stored.
    const written::Record file = written6::ReadFile(path);
    const written::Record* b = written6::Object(file, "Model", "Model::B");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->Child("NodeAttributeRefTo"), nullptr);
    const written::Record* references = file.Child("References");
    ASSERT_NE(references, nullptr);
    // Two steps lead to the base: the model's "NodeAttributeRefTo" holds the name of an entry, and
    // the entry of that name in "References" holds the object.
    const written::Record* entry = references->Child("Reference", b->Child("NodeAttributeRefTo")->Value(0).c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Child("Object")->Value(0), "NodeAttribute::Lens");
    EXPECT_EQ(entry->Value(1), "Internal");

    // Read apart from the written scene, which would resolve the reference
    // as a document of the same manager.
    readertest::KitSession reading;
    FbxScene* back = FbxScene::Create(reading.Manager(), "Back");
    ASSERT_TRUE(reading.Import(path, back).mImported);
    FbxCamera* base = back->GetRootNode()->FindChild("A")->GetCamera();
    FbxCamera* instance = back->GetRootNode()->FindChild("B")->GetCamera();
    ASSERT_TRUE(base && instance);
    EXPECT_STREQ(instance->GetName(), "LensCopy");
    // The instance must point at the very camera of node "A", not at a second camera with the same
    // values.
    EXPECT_EQ(instance->GetReferencedObject(), base);
    EXPECT_EQ(instance->FocalLength.Get(), 85);
    // Never set on the copy, so these numbers can only have come from the base.
    EXPECT_EQ(instance->Position.Get(), FbxDouble3(1, 2, 3));
    // The 85 set on the instance must not have reached the base.
    EXPECT_EQ(base->FocalLength.Get(), 50);
}

// The fields written beside the property blocks: what each kind carries,
// the precomputed file of a stereo camera only in binary files with
// embedded media, and plain "Null" type flags for the kinds left out with
// the geometry.
// Attributes the host left unnamed are each their node's own after a round
// trip: their nodes share nothing that was not shared.
TEST_P(AttributeRoundTrip, UnnamedAttributesStayApart) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    // A different length for each camera, so that a swapped attribute is noticed as well as a
    // shared one.
    const double lengths[] = {20, 35, 50};
    const char* const names[] = {"Near", "Middle", "Far"};
    for (int i = 0; i < 3; ++i) {
        // All three cameras have the same empty name, so a reader that matched attributes by name
        // alone would take them for one.
        FbxCamera* camera = FbxCamera::Create(scene, "");
        camera->FocalLength.Set(lengths[i]);
        FbxNode* node = FbxNode::Create(scene, names[i]);
        node->SetNodeAttribute(camera);
        scene->GetRootNode()->AddChild(node);
    }
    const fs::path path = readertest::TempDir() / (std::string("unnamed_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    ASSERT_TRUE(session.Import(path, back).mImported);
    std::set<const FbxNodeAttribute*> seen;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        FbxNode* node = back->GetRootNode()->FindChild(names[i], true);
        ASSERT_NE(node, nullptr);
        FbxCamera* camera = node->GetCamera();
        ASSERT_NE(camera, nullptr);
        // Inserting a pointer the set already holds gives false, which means an earlier node has
        // the same camera.
        EXPECT_TRUE(seen.insert(camera).second) << "shares its camera with another node";
        EXPECT_EQ(camera->FocalLength.Get(), lengths[i]);
    }
}

TEST(AttributeFields, WrittenAsEachKindAndOptionAsks) {
    const fs::path precomputed = readertest::TempDir() / "rig_source.pre";
    {
        std::ofstream out(precomputed, std::ios::binary);
        out << "stereo pairs";
    }
    // One set of export options. mContent says whether the precomputed file's bytes are expected
    // in the written file.
    struct Case {
        const char* mName;
        int mMode;
        bool mEmbed;
        bool mModels;
        bool mContent;
    };
    // Only the first case is binary, embeds media and keeps the models. Each of the others changes
    // just one of these, and each time the content must be missing.
    const Case cases[] = {
        {"fields_binary_embedded", FbxWriterV6::eBinary, true, true, true},
        {"fields_ascii_embedded", FbxWriterV6::eASCII, true, true, false},
        {"fields_binary", FbxWriterV6::eBinary, false, true, false},
        {"fields_no_models", FbxWriterV6::eBinary, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new session for each case, so the export options set here do not carry over to the
        // next.
        readertest::KitSession session;
        session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|EMBEDDED", c.mEmbed);
        session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Model", c.mModels);
        FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
        BuildScene(scene);
        auto* rig = static_cast<FbxCameraStereo*>(scene->GetRootNode()->FindChild("Rig", true)->GetNodeAttribute());
        // Names the real file whose bytes are to be embedded; the relative name set next to it
        // does not have to exist on disk.
        rig->PrecompFileName.Set(FbxString(precomputed.string().c_str()));
        rig->RelativePrecompFileName.Set(FbxString("rig.pre"));
        const fs::path path = readertest::TempDir() / (std::string(c.mName) + ".fbx");
        // The end of the loop counts the files in this folder, so anything left by an earlier run
        // would spoil the count. Removing a folder that does not exist is no error.
        fs::remove_all(readertest::TempDir() / (std::string(c.mName) + ".fbm"));
        const written6::Result written = written6::Write(session, scene, path, c.mMode, "FBX201000");
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();

        const written::Record file = written6::ReadFile(path);
        const written::Record* sun = written6::Object(file, "Model", "Model::Sun");
        ASSERT_NE(sun, nullptr);
        ASSERT_NE(sun->Child("TypeFlags"), nullptr);
        // Checked in all four cases: the light keeps its kind even when the models are left out.
        EXPECT_EQ(sun->Child("TypeFlags")->mValues, (std::vector<std::string>{"Light"}));
        EXPECT_EQ(sun->Child("GeometryVersion")->Value(0), "124");
        // None of these may appear as a field directly in the model's record.
        for (const char* field : {"LightType", "Intensity", "Color", "LightTypeVersion"})
            EXPECT_EQ(sun->Child(field), nullptr) << field;
        EXPECT_EQ(sun->Child("NodeAttributeName")->Value(0), "NodeAttribute::SunAttribute");

        const written::Record* rigRecord = written6::Object(file, "Model", "Model::Rig");
        ASSERT_NE(rigRecord, nullptr);
        // Compares presence with expectation, so content that is written where it should not be
        // fails too.
        EXPECT_EQ(rigRecord->Child("PrecompFileContent") != nullptr, c.mContent);
        const written::Record* switcher = written6::Object(file, "Model", "Model::Switch");
        ASSERT_NE(switcher, nullptr);
        if (c.mModels) {
            // The model's "Version" comes first, the stereo camera's after it.
            const auto versions = rigRecord->Children("Version");
            ASSERT_EQ(versions.size(), 2u);
            EXPECT_EQ(versions[1]->Value(0), "100");
            EXPECT_EQ(switcher->Child("CameraName")->Value(0), "100");
            EXPECT_EQ(switcher->Child("CameraIndexName")->mValues, (std::vector<std::string>{"Lens", "Rig"}));
            EXPECT_EQ(switcher->Child("Name")->Value(0), "Model::Camera Switcher");
        } else {
            // Without the models, the stereo camera and the switcher still have their node
            // records, but only as plain nulls with no attribute named.
            for (const written::Record* record : {rigRecord, switcher}) {
                ASSERT_NE(record->Child("TypeFlags"), nullptr);
                EXPECT_EQ(record->Child("TypeFlags")->mValues, (std::vector<std::string>{"Null"}));
                EXPECT_EQ(record->Child("NodeAttributeName"), nullptr);
            }
        }

        // Reading back is only of interest where the file's bytes were embedded; the other cases
        // end with their record checks.
        if (!c.mContent) continue;
        FbxScene* back = FbxScene::Create(session.Manager(), "Back");
        ASSERT_TRUE(session.Import(path, back).mImported);
        int files = 0;
        std::string content;
        // Importing puts the embedded file into the ".fbm" folder beside the scene file. The
        // search covers subfolders, so the result does not depend on where in it the file lands.
        for (const auto& entry : fs::recursive_directory_iterator(readertest::TempDir() / (std::string(c.mName) + ".fbm"))) {
            if (!entry.is_regular_file()) continue;
            ++files;
            std::ifstream in(entry.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
        }
        // With exactly one file found, the content compared next is certain to be that file's;
        // with several it would be that of the last one visited.
        EXPECT_EQ(files, 1);
        EXPECT_EQ(content, "stereo pairs");
    }
}

// The form's name becomes the suffix of the test name. Gtest wants these suffixes to be unique and
// made of letters, digits and underscores only, which limits how a new form may be named.
INSTANTIATE_TEST_SUITE_P(Forms, AttributeRoundTrip, ::testing::ValuesIn(written6::kForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

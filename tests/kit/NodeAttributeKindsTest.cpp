// Camera switchers, stereo cameras, LOD groups, optical references, cached
// effects and subdivision surfaces: the names and property lists FBX files
// carry for them, and what the node does with culling, targets, legacy
// inherit types, limits and its animation interval.
#include <gtest/gtest.h>

#include "kit/fbxkit.h"

namespace {

// Each test gets its own manager, and its objects are created from that manager or from a scene
// that belongs to it. Destroying the manager in TearDown therefore cleans up everything, and the
// Destroy() calls inside tests are there because the effect of destroying an object is what is
// being checked.
struct NodeAttributeKinds : ::testing::Test {
    void SetUp() override { manager = FbxManager::Create(); }
    void TearDown() override { manager->Destroy(); }
    FbxManager* manager;
};

TEST_F(NodeAttributeKinds, EachClassHasTheTypeCodeAndRecordNamesOfFiles) {
    // Sub-type texts as "NodeAttribute" and "Geometry" records carry them.
    struct Case {
        // Held as the common base because each row creates a different class; the checks below
        // recover the class through its id.
        FbxObject* object;
        int code;
        const char* type;
        const char* subType;
    } cases[] = {
        {FbxCameraStereo::Create(manager, ""), 8, "NodeAttribute", "CameraStereo"},
        {FbxCameraSwitcher::Create(manager, ""), 9, "NodeAttribute", "CameraSwitcher"},
        {FbxOpticalReference::Create(manager, ""), 11, "NodeAttribute", "Optical"},
        {FbxLODGroup::Create(manager, ""), 18, "NodeAttribute", "LodGroup"},
        {FbxSubDiv::Create(manager, ""), 19, "Geometry", "Subdiv"},
        {FbxCachedEffect::Create(manager, ""), 20, "NodeAttribute", "CachedEffect"},
    };
    for (const Case& c : cases) {
        const FbxClassId id = c.object->GetClassId();
        SCOPED_TRACE(id.GetName());
        // The cast adjusts no address, so it relies on the FbxObject part lying at the start of
        // each attribute class. A class that listed another base first would break this line
        // whatever its type code is.
        EXPECT_EQ(reinterpret_cast<FbxNodeAttribute*>(c.object)->GetAttributeType(), c.code);
        // Also covers classes that derive indirectly, such as FbxSubDiv, whose records say
        // "Geometry" but which must still count as a node attribute.
        EXPECT_TRUE(id.Is(FbxNodeAttribute::ClassId));
        EXPECT_STREQ(id.GetFbxFileTypeName(), c.type);
        EXPECT_STREQ(id.GetFbxFileSubTypeName(), c.subType);
        // The way back from a file: the class name alone, or the pair of record texts, must lead
        // to the same id. The pair is needed because five of the six rows share the type
        // "NodeAttribute" and differ only in the sub-type.
        EXPECT_EQ(manager->FindClassTag(id.GetName()), id);
        EXPECT_EQ(manager->FindClassTagByFbxType(c.type, c.subType), id);
    }
    // Deriving from a class is separate from the type code: a stereo camera is an FbxCamera here,
    // yet FbxNode::GetCamera() gives null for it, as the node getter test shows.
    EXPECT_TRUE(FbxCameraStereo::ClassId.Is(FbxCamera::ClassId));
    EXPECT_TRUE(FbxSubDiv::ClassId.Is(FbxGeometry::ClassId));
}

TEST_F(NodeAttributeKinds, PropertiesAreTheOnesFilesCarry) {
    // From the records of files written by other programs: the "FbxLODGroup"
    // property template, a stereo camera's and a camera switcher's
    // Properties70 blocks. Animatable ones are written "A".
    struct Case {
        FbxObject* object;
        const char* name;
        // Points at the library's type object; the check compares the objects behind the pointers,
        // not their addresses.
        const FbxDataType* type;
        bool animatable;
        double number;  // the default, for numbers, flags and enumerations
    };
    FbxObject* lod = FbxLODGroup::Create(manager, "");
    FbxObject* stereo = FbxCameraStereo::Create(manager, "");
    FbxObject* switcher = FbxCameraSwitcher::Create(manager, "");
    const Case cases[] = {
        {lod, "ThresholdsUsedAsPercentage", &FbxBoolDT, false, 0},  // "bool", "", "", 0
        {lod, "MinMaxDistance", &FbxBoolDT, false, 0},              // "bool", "", "", 0
        {lod, "MinDistance", &FbxDoubleDT, false, -100},            // "double", "Number", "", -100.0
        {lod, "MaxDistance", &FbxDoubleDT, false, 100},             // "double", "Number", "", 100.0
        {lod, "WorldSpace", &FbxBoolDT, false, 0},                  // "bool", "", "", 0
        {stereo, "Stereo", &FbxEnumDT, false, 0},                   // "enum", "", ""
        {stereo, "InteraxialSeparation", &FbxDoubleDT, true, 6.35},  // "Number", "", "A"
        {stereo, "ZeroParallax", &FbxDoubleDT, true, 100},           // "Number", "", "A"
        {stereo, "ToeInAdjust", &FbxDoubleDT, true, 0},
        {stereo, "FilmOffsetRightCam", &FbxDoubleDT, true, 0},
        {stereo, "FilmOffsetLeftCam", &FbxDoubleDT, true, 0},
        {switcher, "Camera Index", &FbxIntDT, true, 1},  // "Integer", "", "A"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FbxProperty property = c.object->FindProperty(c.name);
        // An assertion rather than an expectation, so a missing property ends the test here
        // instead of having its type and flags read from an invalid handle.
        ASSERT_TRUE(property.IsValid());
        EXPECT_EQ(property.GetPropertyDataType(), *c.type);
        // Compared with the table in both directions, so a property that becomes animatable by
        // mistake fails just as one that loses the flag does.
        EXPECT_EQ(property.GetFlag(FbxPropertyFlags::eAnimatable), c.animatable);
        // Reading as double converts whatever the property holds, so one column serves for all
        // rows: the int 1 of "Camera Index" reads as 1.0 and a false flag as 0. The comparison is
        // exact, so 6.35 must be stored as a double and not pass through a float.
        EXPECT_EQ(property.Get<double>(), c.number);
    }
    // Object references and texts: "object", "", "" and "KString".
    for (const char* name : {"RightCamera", "LeftCamera"})
        EXPECT_EQ(stereo->FindProperty(name).GetPropertyDataType(), FbxReferenceObjectDT) << name;
    for (const char* name : {"PrecompFileName", "RelativePrecompFileName"})
        EXPECT_EQ(stereo->FindProperty(name).GetPropertyDataType(), FbxStringDT) << name;
    // "Thresholds" and "DisplayLevels" are compounds; the node attribute's
    // colour is there too ("Color", "ColorRGB", "Color", "", 0.8,0.8,0.8).
    for (const char* name : {"Thresholds", "DisplayLevels"})
        EXPECT_EQ(lod->FindProperty(name).GetPropertyDataType(), FbxCompoundDT) << name;
    EXPECT_EQ(lod->FindProperty("Color").Get<FbxDouble3>(), FbxDouble3(0.8, 0.8, 0.8));
    // A stereo camera is a camera with all of a camera's properties.
    EXPECT_TRUE(stereo->FindProperty("FocalLength").IsValid());
}

// Names are addressed by position, in the order they were appended. Reading outside the list gives
// an empty text instead of null, so only CameraNameCount() tells a missing entry from an empty
// one.
TEST_F(NodeAttributeKinds, SwitcherKeepsItsCameraNamesInOrder) {
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(manager, "switcher");
    EXPECT_EQ(switcher->CameraNameCount(), 0);
    for (const char* name : {"Front", "Side", "Top"}) switcher->AppendCameraName(name);
    // A null name still takes a slot, stored as an empty text. That is why the count becomes 4 and
    // not 3.
    switcher->AppendCameraName(nullptr);
    ASSERT_EQ(switcher->CameraNameCount(), 4);
    EXPECT_STREQ(switcher->CameraNameAt(0), "Front");
    EXPECT_STREQ(switcher->CameraNameAt(2), "Top");
    // Index 3 is the stored empty entry, while 4 and -1 lie outside the list; all three read
    // alike.
    EXPECT_STREQ(switcher->CameraNameAt(3), "");
    EXPECT_STREQ(switcher->CameraNameAt(4), "");
    EXPECT_STREQ(switcher->CameraNameAt(-1), "");
    switcher->RemoveAllCameraNames();
    EXPECT_EQ(switcher->CameraNameCount(), 0);
    // Numbering starts again at 0 after the list is cleared.
    switcher->AppendCameraName("Back");
    EXPECT_STREQ(switcher->CameraNameAt(0), "Back");

    // Two pairs of accessors work on one value. Writing through one and reading through the other,
    // in both directions, would expose a second copy that had fallen out of step with the "Camera
    // Index" property.
    switcher->SetCameraIndexProperty(3);
    EXPECT_EQ(switcher->GetCameraIndex(), 3);
    EXPECT_EQ(switcher->FindProperty("Camera Index").Get<int>(), 3);
    switcher->SetCameraIndex(2);
    EXPECT_EQ(switcher->GetCameraIndexProperty(), 2);
}

// Both lists follow the same rule: Add appends a level, while Get and Set accept only an index
// that already exists and report false otherwise.
TEST_F(NodeAttributeKinds, LodGroupThresholdsAndDisplayLevelsAreLevelChildren) {
    FbxLODGroup* lod = FbxLODGroup::Create(manager, "lod");
    EXPECT_EQ(lod->GetNumThresholds(), 0);
    FbxDistance distance;
    EXPECT_FALSE(lod->GetThreshold(0, distance));
    // Setting does not grow the list, so index 0 is refused until AddThreshold has created it.
    EXPECT_FALSE(lod->SetThreshold(0, FbxDistance(1.0f, "cm")));
    EXPECT_TRUE(lod->AddThreshold(FbxDistance(64.0f, "cm")));
    EXPECT_TRUE(lod->AddThreshold(FbxDistance(32.0f, "cm")));
    ASSERT_EQ(lod->GetNumThresholds(), 2);
    // Files name them "Thresholds|Level0", "Thresholds|Level1".
    const FbxProperty second = lod->FindPropertyHierarchical("Thresholds|Level1");
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(second.GetPropertyDataType(), FbxDistanceDT);
    EXPECT_EQ(second.Get<FbxDistance>(), FbxDistance(32.0f, "cm"));
    // The level was added in centimetres and is now given in metres: a level is not tied to the
    // unit it started with.
    EXPECT_TRUE(lod->SetThreshold(0, FbxDistance(4.5f, "m")));
    ASSERT_TRUE(lod->GetThreshold(0, distance));
    EXPECT_EQ(distance, FbxDistance(4.5f, "m"));
    // Two thresholds occupy indices 0 and 1, so 2 is the first one outside.
    EXPECT_FALSE(lod->GetThreshold(2, distance));

    // The order matters for the checks below: Level0 is eUseLOD, Level1 is eShow and Level2 is
    // eHide.
    for (FbxLODGroup::EDisplayLevel level : {FbxLODGroup::eUseLOD, FbxLODGroup::eShow, FbxLODGroup::eHide})
        EXPECT_TRUE(lod->AddDisplayLevel(level));
    ASSERT_EQ(lod->GetNumDisplayLevels(), 3);
    EXPECT_EQ(lod->FindPropertyHierarchical("DisplayLevels|Level2").GetPropertyDataType(), FbxEnumDT);
    // Starts at a value other than the expected eShow, so a getter that returned true without
    // writing its result would be noticed.
    FbxLODGroup::EDisplayLevel level = FbxLODGroup::eUseLOD;
    ASSERT_TRUE(lod->GetDisplayLevel(1, level));
    EXPECT_EQ(level, FbxLODGroup::eShow);
    EXPECT_TRUE(lod->SetDisplayLevel(1, FbxLODGroup::eHide));
    ASSERT_TRUE(lod->GetDisplayLevel(1, level));
    EXPECT_EQ(level, FbxLODGroup::eHide);
    // Index 3 equals the count, the usual off-by-one case. The call must fail and must not append
    // a level either.
    EXPECT_FALSE(lod->SetDisplayLevel(3, FbxLODGroup::eShow));
    EXPECT_EQ(lod->GetNumDisplayLevels(), 3);
}

// Each side holds at most one camera, kept as a connection to a reference property, so replacing
// or destroying a camera changes what the getters return.
TEST_F(NodeAttributeKinds, StereoCameraPointsAtItsLeftAndRightCameras) {
    FbxCameraStereo* rig = FbxCameraStereo::Create(manager, "rig");
    FbxCamera* left = FbxCamera::Create(manager, "left");
    FbxCamera* right = FbxCamera::Create(manager, "right");
    FbxCamera* other = FbxCamera::Create(manager, "other");
    EXPECT_EQ(rig->LeftCameraObject(), nullptr);
    EXPECT_TRUE(rig->SetLeftCamera(left));
    EXPECT_TRUE(rig->SetRightCamera(right));
    EXPECT_EQ(rig->LeftCameraObject(), left);
    EXPECT_EQ(rig->RightCameraObject(), right);
    EXPECT_TRUE(rig->SetLeftCamera(other));
    EXPECT_EQ(rig->LeftCameraObject(), other);
    // The getter alone could hide a leftover link to the first camera. The count of 1 proves that
    // setting a new camera disconnected the old one.
    EXPECT_EQ(rig->LeftCamera.GetSrcObjectCount(), 1);
    // A rig cannot be its own eye. The refused call is not without effect: the right side held a
    // camera before and is empty afterwards.
    EXPECT_FALSE(rig->SetRightCamera(rig));
    EXPECT_EQ(rig->RightCameraObject(), nullptr);
    // The left side was given to another camera above, so it is linked again here; otherwise
    // destroying it would say nothing about a live link.
    rig->SetLeftCamera(left);
    left->Destroy();
    EXPECT_EQ(rig->LeftCameraObject(), nullptr);
}

// Levels must be initialised before meshes can be placed. Level 0 is the base mesh and the last
// level the finest, and a slot does not keep its mesh alive.
TEST_F(NodeAttributeKinds, SubdivisionLevelsHoldMeshesWhileTheyLive) {
    FbxSubDiv* subdiv = FbxSubDiv::Create(manager, "subdiv");
    FbxMesh* base = FbxMesh::Create(manager, "base");
    FbxMesh* finest = FbxMesh::Create(manager, "finest");
    EXPECT_FALSE(subdiv->SetBaseMesh(base));  // no levels yet
    EXPECT_FALSE(subdiv->InitLevels(0));
    EXPECT_EQ(subdiv->LevelCount(), 0);
    // With three levels the base is index 0 and the finest index 2. Index 1 exists but is empty,
    // and index 3 is outside; GetMesh() gives null for both.
    ASSERT_TRUE(subdiv->InitLevels(3, FbxSubDiv::eCatmullClark, FbxSubDiv::ePower2));
    EXPECT_EQ(subdiv->LevelCount(), 3);
    EXPECT_EQ(subdiv->GetTessPattern(), FbxSubDiv::ePower2);
    EXPECT_TRUE(subdiv->SetBaseMesh(base));
    EXPECT_TRUE(subdiv->SetFinestMesh(finest));
    EXPECT_EQ(subdiv->GetMesh(0), base);
    EXPECT_EQ(subdiv->GetMesh(1), nullptr);
    EXPECT_EQ(subdiv->GetFinestMesh(), finest);
    EXPECT_EQ(subdiv->GetMesh(3), nullptr);
    // Destroying a mesh empties its own slot and leaves the base in place.
    finest->Destroy();
    EXPECT_EQ(subdiv->GetFinestMesh(), nullptr);
    EXPECT_EQ(subdiv->GetBaseMesh(), base);

    // The current level may be one without a mesh: level 1 is still empty at this point.
    subdiv->AssignCurrentLevel(1);
    subdiv->AssignDisplaySmoothness(FbxSubDiv::eFine);
    EXPECT_EQ(subdiv->CurrentLevel(), 1);
    EXPECT_EQ(subdiv->DisplaySmoothness(), FbxSubDiv::eFine);
    // Initialising again discards the earlier meshes. Level 0 exists afterwards but is empty, and
    // the connection to the old base has to go too, or the subdivision surface would stay linked
    // to a mesh it no longer uses.
    ASSERT_TRUE(subdiv->InitLevels(1));
    EXPECT_EQ(subdiv->GetBaseMesh(), nullptr);
    EXPECT_FALSE(subdiv->IsConnectedSrcObject(base));
}

TEST_F(NodeAttributeKinds, NodeGettersAnswerTheDefaultAttributeOfTheirKind) {
    FbxNode* node = FbxNode::Create(manager, "node");
    // The order is tied to the indices compared in the loop: 0 to 3 each have a getter of their
    // own, while the stereo camera at 4 must be answered by none of the getters tried.
    FbxNodeAttribute* attributes[] = {
        FbxNull::Create(manager, ""), FbxMarker::Create(manager, ""), FbxCameraSwitcher::Create(manager, ""),
        reinterpret_cast<FbxNodeAttribute*>(FbxSubDiv::Create(manager, "")), FbxCameraStereo::Create(manager, ""),
    };
    for (int i = 0; i < 5; ++i) {
        // Replaces the attribute of the previous round, which the count of 1 at the end confirms.
        // One node can therefore serve all five rounds.
        node->SetNodeAttribute(attributes[i]);
        SCOPED_TRACE(i);
        // The casts bring both sides to one pointer type, so addresses are compared. In round 2,
        // for example, only GetCameraSwitcher() may answer and the other getters must give null.
        EXPECT_EQ(reinterpret_cast<FbxNodeAttribute*>(node->GetNull()), i == 0 ? attributes[0] : nullptr);
        EXPECT_EQ(reinterpret_cast<FbxNodeAttribute*>(node->GetMarker()), i == 1 ? attributes[1] : nullptr);
        EXPECT_EQ(reinterpret_cast<FbxNodeAttribute*>(node->GetCameraSwitcher()), i == 2 ? attributes[2] : nullptr);
        EXPECT_EQ(reinterpret_cast<FbxNodeAttribute*>(node->GetSubdiv()), i == 3 ? attributes[3] : nullptr);
        EXPECT_EQ(node->GetCamera(), nullptr);  // a stereo rig answers only to its own code
        EXPECT_EQ(node->NodeAttributeCount(), 1);
    }
}

TEST_F(NodeAttributeKinds, CameraFormatsAndRatiosAreItsProperties) {
    FbxCamera* camera = FbxCamera::Create(manager, "camera");
    camera->SetFormat(FbxCamera::e128x128);
    EXPECT_EQ(camera->GetFormat(), FbxCamera::e128x128);
    // Reading the property as an int pins the number behind the enumerator, so inserting an
    // enumerator before it would show up here.
    EXPECT_EQ(camera->FindProperty("CameraFormat").Get<int>(), 9);
    // Set before the aperture format so that the later check can tell whether choosing a format
    // overwrote the width.
    camera->SetApertureWidth(1.0);
    camera->SetApertureFormat(FbxCamera::e35mmTVProjection);
    EXPECT_EQ(camera->GetApertureFormat(), FbxCamera::e35mmTVProjection);
    EXPECT_EQ(camera->FindProperty("FilmFormatIndex").Get<int>(), 4);
    EXPECT_EQ(camera->GetApertureWidth(), 1.0);  // the format code alone resizes nothing
    // The two ratios get different values so that setters writing to each other's property would
    // be caught.
    camera->SetPixelRatio(1.5);
    camera->SetSqueezeRatio(2.0);
    EXPECT_EQ(camera->FindProperty("PixelAspectRatio").Get<double>(), 1.5);
    EXPECT_EQ(camera->FindProperty("FilmSqueezeRatio").Get<double>(), 2.0);
    EXPECT_EQ(camera->GetPixelRatio(), 1.5);
    EXPECT_EQ(camera->GetSqueezeRatio(), 2.0);
    EXPECT_STREQ(camera->BackgroundFileName(), "");
    camera->SetBackgroundFileName("sky.png");
    camera->SetBackgroundMediaName("Video::sky");
    EXPECT_STREQ(camera->BackgroundFileName(), "sky.png");
    EXPECT_STREQ(camera->BackgroundMediaName(), "Video::sky");
    // Null clears the name, and the getter then gives an empty text, the same answer as before any
    // name was set.
    camera->SetBackgroundFileName(nullptr);
    EXPECT_STREQ(camera->BackgroundFileName(), "");
}

TEST_F(NodeAttributeKinds, NodeKeepsCullingAndTargetRotations) {
    FbxNode* node = FbxNode::Create(manager, "node");
    EXPECT_EQ(node->GetCullingType(), FbxNode::eCullingOff);
    node->SetCullingType(FbxNode::eCullingOnCW);
    EXPECT_EQ(node->GetCullingType(), FbxNode::eCullingOnCW);
    // Only x, y and z are checked; the fourth component of the vector is left out.
    for (const FbxVector4& rotation : {node->FetchPostTargetRotation(), node->FetchUpTargetRotation()})
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(rotation[axis], 0.0);
    // The two rotations use different axes, so if they shared storage the second call would wipe
    // out the 90 read back below.
    node->AssignPostTargetRotation(FbxVector4(0, 90, 0));
    node->AssignUpTargetRotation(FbxVector4(10, 0, 0));
    EXPECT_EQ(node->FetchPostTargetRotation()[1], 90.0);
    EXPECT_EQ(node->FetchUpTargetRotation()[0], 10.0);
}

// Targets are stored as source objects of the two reference properties, so the node's getters and
// the properties must agree, and the links follow the usual connection rules when a target is
// replaced or destroyed.
TEST_F(NodeAttributeKinds, TargetsAreTheObjectsOfTheReferenceProperties) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNode* aim = FbxNode::Create(manager, "aim");
    FbxNode* up = FbxNode::Create(manager, "up");
    EXPECT_EQ(node->FetchLookAtTarget(), nullptr);
    node->AssignLookAtTarget(aim);
    node->AssignUpVectorTarget(up);
    EXPECT_EQ(node->FetchLookAtTarget(), aim);
    EXPECT_EQ(node->FetchUpVectorTarget(), up);
    EXPECT_EQ(node->FindProperty("LookAtProperty").GetSrcObject(0), aim);
    EXPECT_EQ(node->FindProperty("UpVectorProperty").GetSrcObject(0), up);
    node->AssignLookAtTarget(up);  // replaces
    EXPECT_EQ(node->FetchLookAtTarget(), up);
    EXPECT_EQ(node->FindProperty("LookAtProperty").GetSrcObjectCount(), 1);
    node->AssignLookAtTarget(nullptr);
    EXPECT_EQ(node->FetchLookAtTarget(), nullptr);
    node->AssignLookAtTarget(node);  // a node aims at nothing by aiming at itself
    EXPECT_EQ(node->FetchLookAtTarget(), nullptr);
    // This node was dropped as look-at target but is still the up-vector target, so destroying it
    // tests a link that is in use.
    up->Destroy();
    EXPECT_EQ(node->FetchUpVectorTarget(), nullptr);
}

// A node changes from eInheritRrs to eInheritRSrs only if it is marked, has a skeleton, and its
// parent has none. Apart from the first and last rows, each row breaks one of these conditions and
// must keep its type.
TEST_F(NodeAttributeKinds, LegacyInheritTypeIsCorrectedOnlyForMarkedSkeletonsUnderNonSkeletons) {
    using T = FbxTransform;
    FbxNode* top = FbxNode::Create(manager, "top");
    struct Case {
        const char* name;
        const char* parent;  // null: under top
        bool skeleton, marked;
        T::EInheritType before, after;
    } cases[] = {
        {"hip", nullptr, true, true, T::eInheritRrs, T::eInheritRSrs},  // the one case
        {"knee", "hip", true, true, T::eInheritRrs, T::eInheritRrs},     // parent has a skeleton
        {"spine", nullptr, true, true, T::eInheritRrSs, T::eInheritRrSs},
        {"prop", nullptr, false, true, T::eInheritRrs, T::eInheritRrs},
        {"arm", nullptr, true, false, T::eInheritRrs, T::eInheritRrs},
        {"hand", "prop", true, true, T::eInheritRrs, T::eInheritRSrs},  // deeper, under a non-skeleton
    };
    for (const Case& c : cases) {
        FbxNode* node = FbxNode::Create(manager, c.name);
        // FindChild also finds deeper descendants, as the second loop needs for "knee" and "hand".
        // Names must therefore be unique in the table, and a parent's row must come before those
        // of its children.
        FbxNode* parent = c.parent ? top->FindChild(c.parent) : top;
        ASSERT_NE(parent, nullptr);
        parent->AddChild(node);
        if (c.skeleton) node->SetNodeAttribute(FbxSkeleton::Create(manager, ""));
        node->InheritType.Set(c.before);
        node->SetLegacyInheritTypeMark(c.marked);
    }
    // Runs once the whole tree is built, because the result for a node depends on its parent's
    // attribute.
    top->CorrectLegacyInheritType();
    for (const Case& c : cases) {
        FbxNode* node = top->FindChild(c.name);
        EXPECT_EQ(node->InheritType.Get(), c.after) << c.name;
        // The mark is cleared on every node of the table, including those whose type was left as
        // it was.
        EXPECT_FALSE(node->GetLegacyInheritTypeMark()) << c.name;
    }
    // Consumed: a second walk leaves a reset inherit type alone.
    top->FindChild("hip")->InheritType.Set(T::eInheritRrs);
    // The node "hip" again has the skeleton, parent and type that were corrected before; only the
    // missing mark keeps it unchanged.
    top->CorrectLegacyInheritType();
    EXPECT_EQ(top->FindChild("hip")->InheritType.Get(), T::eInheritRrs);
}

// Marks are set, cleared, destroyed and consumed in uneven numbers. If a tally of marks decides
// whether a walk is needed, a double clear or a destroyed node must not throw it off, or a later
// mark could be passed over.
TEST_F(NodeAttributeKinds, LegacyInheritTypeMarksThatComeAndGoLeaveLaterMarksCorrected) {
    using T = FbxTransform;
    FbxNode* top = FbxNode::Create(manager, "top");
    // Builds the case that does get corrected: a marked skeleton of type eInheritRrs directly
    // under a parent without a skeleton.
    const auto markedSkeleton = [&](const char* pName) {
        FbxNode* node = FbxNode::Create(manager, pName);
        top->AddChild(node);
        node->SetNodeAttribute(FbxSkeleton::Create(manager, ""));
        node->InheritType.Set(T::eInheritRrs);
        node->SetLegacyInheritTypeMark(true);
        return node;
    };
    // Marked twice and cleared, marked and destroyed, marked and consumed:
    // none of them stays counted.
    FbxNode* twice = markedSkeleton("twice");
    twice->SetLegacyInheritTypeMark(true);
    twice->SetLegacyInheritTypeMark(false);
    twice->SetLegacyInheritTypeMark(false);
    // Destroyed while still marked, unlike the node after it, whose mark was cleared first.
    markedSkeleton("gone")->Destroy();
    twice->Destroy();
    FbxNode* consumed = markedSkeleton("consumed");
    top->CorrectLegacyInheritType();
    EXPECT_EQ(consumed->InheritType.Get(), T::eInheritRSrs);
    // A walk without marks changes nothing; a mark made later is still corrected.
    consumed->InheritType.Set(T::eInheritRrs);
    top->CorrectLegacyInheritType();
    EXPECT_EQ(consumed->InheritType.Get(), T::eInheritRrs);
    FbxNode* later = markedSkeleton("later");
    top->CorrectLegacyInheritType();
    EXPECT_EQ(later->InheritType.Get(), T::eInheritRSrs);
    EXPECT_FALSE(later->GetLegacyInheritTypeMark());
    // An unmarked neighbour in the same tree keeps its type while the new node is corrected, so
    // the walk goes by each node's own mark.
    EXPECT_EQ(consumed->InheritType.Get(), T::eInheritRrs);
}

// The translation minimum exists twice, in the limits object and in a property. If only one was
// edited, that edit survives a sync in either direction; if both were, the source named by the
// direction wins. Copying blindly would fail the third row, where the untouched property would
// overwrite (1, 2, 3) with zeros.
TEST_F(NodeAttributeKinds, LimitSyncKeepsALoneEditAndTheDirectionSettlesConflicts) {
    // Three distinct values, so the result shows which side it came from. The zeros are what a new
    // node holds, as the rows without edits confirm.
    const FbxDouble3 original(0, 0, 0), fromLimits(1, 2, 3), fromProperties(4, 5, 6);
    enum Direction { eFromProperties, eToProperties };
    struct Case {
        Direction direction;
        bool editLimits, editProperties;
        FbxDouble3 expected;
    } cases[] = {
        {eFromProperties, true, true, fromProperties}, {eToProperties, true, true, fromLimits},
        {eFromProperties, true, false, fromLimits},    {eToProperties, true, false, fromLimits},
        {eFromProperties, false, true, fromProperties}, {eToProperties, false, true, fromProperties},
        {eFromProperties, false, false, original},      {eToProperties, false, false, original},
    };
    for (const Case& c : cases) {
        // Prints the row as three digits: 110 means syncing to the properties with only the limits
        // edited.
        SCOPED_TRACE(testing::Message() << c.direction << c.editLimits << c.editProperties);
        // A new node for each row, so that edits and sync state from earlier rows cannot influence
        // the result.
        FbxNode* node = FbxNode::Create(manager, "node");
        if (c.editLimits) node->GetTranslationLimits().SetMin(fromLimits);
        if (c.editProperties) node->TranslationMin.Set(fromProperties);
        if (c.direction == eFromProperties)
            node->SyncPivotsAndLimitsFromProperties();
        else
            node->SyncPropertiesFromPivotsAndLimits();
        EXPECT_EQ(node->TranslationMin.Get(), c.expected);
        // Both copies are checked, since a sync must leave them equal whichever side supplied the
        // value.
        EXPECT_EQ(node->GetTranslationLimits().GetMin(), c.expected);
    }
}

// The interval runs from the earliest to the latest key found on the node's own properties and
// those of its attributes.
TEST_F(NodeAttributeKinds, AnimationIntervalCoversTheNodeAndItsAttributes) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* node = FbxNode::Create(scene, "node");
    scene->GetRootNode()->AddChild(node);
    FbxCamera* camera = FbxCamera::Create(scene, "camera");
    node->SetNodeAttribute(camera);
    FbxAnimStack* stack = FbxAnimStack::Create(scene, "take");
    FbxAnimLayer* layer = FbxAnimLayer::Create(stack, "base");
    const auto seconds = [](double pSeconds) {
        FbxTime time;
        time.SetSecondDouble(pSeconds);
        return time;
    };
    FbxTimeSpan interval(seconds(2), seconds(2));
    // A stack with a layer but no curves yields no interval, which is reported as false.
    EXPECT_FALSE(node->GetAnimationInterval(interval, stack));

    const auto key = [&](FbxAnimCurve* pCurve, double pSeconds) {
        // KeyAdd() returns the index of the new key, which KeySet() then fills in. The value 1.0
        // does not matter here, only the times do.
        pCurve->KeySet(pCurve->KeyAdd(seconds(pSeconds)), seconds(pSeconds), 1.0f);
    };
    // The last argument asks for the curve to be created, as none exists yet.
    FbxAnimCurve* x = node->LclTranslation.GetCurve(layer, "X", true);
    key(x, 1.0);
    key(x, 3.0);
    // This key sits on the camera, not on the node. The node's own keys end at 3 seconds, so a
    // stop of 5 is possible only if attributes are searched too.
    key(camera->FocalLength.GetCurve(layer, true), 5.0);
    ASSERT_TRUE(node->GetAnimationInterval(interval, stack));
    EXPECT_EQ(interval.GetStart().GetSecondDouble(), 1.0);
    EXPECT_EQ(interval.GetStop().GetSecondDouble(), 5.0);

    // Without a stack: the scene's current one.
    scene->SetCurrentAnimationStack(stack);
    FbxTimeSpan current(seconds(2), seconds(2));
    // With the stack left out, the result must equal the interval found above with the same stack
    // passed explicitly.
    EXPECT_TRUE(node->GetAnimationInterval(current));
    EXPECT_EQ(current, interval);
    EXPECT_FALSE(node->GetAnimationInterval(current, stack, 1));  // no second layer
}

}  // namespace

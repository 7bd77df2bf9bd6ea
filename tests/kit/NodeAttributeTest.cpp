// Nulls, markers, cameras, lights and skeletons: types, defaults, the
// properties files carry, and their own computations.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/fbxkit.h"

namespace {

// Exercises node attributes (nulls, markers, cameras, lights, skeletons) through their public
// members: type codes, defaults, properties that come and go with a type, and computed values.
// GoogleTest builds this fixture anew for each test, so each one gets its own manager from SetUp.
// The tests create their objects from that manager and leave them to TearDown, which destroys it,
// so no pointer made in a test may be used after it. Where several cases share one attribute, the
// state left by one case is the starting point of the next.
struct NodeAttributes : ::testing::Test {
    void SetUp() override { manager = FbxManager::Create(); }
    void TearDown() override { manager->Destroy(); }
    FbxManager* manager;
};

TEST_F(NodeAttributes, EachClassAnswersItsTypeCode) {
    struct Case {
        FbxNodeAttribute* attribute;
        int code;
    } cases[] = {
        {FbxNodeAttribute::Create(manager, ""), 0}, {FbxNull::Create(manager, ""), 1},
        {FbxMarker::Create(manager, ""), 2},        {FbxSkeleton::Create(manager, ""), 3},
        {FbxCamera::Create(manager, ""), 7},        {FbxLight::Create(manager, ""), 10},
    };
    // The class name is streamed into the message because the code alone would not tell which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(c.attribute->GetAttributeType(), c.code) << c.attribute->GetClassId().GetName();
}

TEST_F(NodeAttributes, NodeGettersAnswerOnlyTheirKind) {
    FbxNode* node = FbxNode::Create(manager, "n");
    FbxCamera* camera = FbxCamera::Create(manager, "c");
    node->SetNodeAttribute(camera);
    EXPECT_EQ(node->GetCamera(), camera);
    EXPECT_EQ(node->GetLight(), nullptr);
    EXPECT_EQ(node->GetSkeleton(), nullptr);
    EXPECT_EQ(node->GetMesh(), nullptr);
    FbxLight* light = FbxLight::Create(manager, "l");
    // SetNodeAttribute returns the attribute it displaces, here the camera, and a node has one
    // current attribute: once the light is in, GetCamera answers null again.
    EXPECT_EQ(node->SetNodeAttribute(light), camera);
    EXPECT_EQ(node->GetLight(), light);
    EXPECT_EQ(node->GetCamera(), nullptr);
}

TEST_F(NodeAttributes, NullResetRestoresSizeAndLook) {
    FbxNull* null = FbxNull::Create(manager, "n");
    EXPECT_EQ(null->Size.Get(), 100.0);
    EXPECT_EQ(null->Look.Get(), FbxNull::eCross);
    null->Size.Set(5.0);
    null->Look.Set(FbxNull::eNone);
    // The default is asked for while the size is 5.0, which proves that the getter reads the
    // default and not the current value.
    EXPECT_EQ(null->GetSizeDefaultValue(), 100.0);
    null->Reset();
    EXPECT_EQ(null->Size.Get(), 100.0);
    EXPECT_EQ(null->Look.Get(), FbxNull::eCross);
}

TEST_F(NodeAttributes, MarkerTypeAddsAndRemovesItsProperties) {
    FbxMarker* marker = FbxMarker::Create(manager, "m");
    struct Case {
        FbxMarker::EType type;
        bool occlusion, ik;
    } cases[] = {
        {FbxMarker::eOptical, true, false},
        {FbxMarker::eEffectorIK, false, true},
        {FbxMarker::eEffectorFK, false, false},
        {FbxMarker::eStandard, false, false},
    };
    // One marker passes through the types in turn, so the order matters: going from optical to IK
    // must drop the occlusion property, and going from IK to FK must drop the four IK ones.
    for (const Case& c : cases) {
        marker->SetMarkerType(c.type);
        EXPECT_EQ(marker->GetMarkerType(), c.type);
        EXPECT_EQ(marker->GetOcclusion().IsValid(), c.occlusion) << c.type;
        EXPECT_EQ(marker->GetIKReachTranslation().IsValid(), c.ik) << c.type;
        EXPECT_EQ(marker->GetIKReachRotation().IsValid(), c.ik) << c.type;
        EXPECT_EQ(marker->GetIKPull().IsValid(), c.ik) << c.type;
        EXPECT_EQ(marker->GetIKPullHips().IsValid(), c.ik) << c.type;
    }
}

TEST_F(NodeAttributes, MarkerDefaultsGoToThePropertiesTheTypeCarries) {
    FbxMarker* marker = FbxMarker::Create(manager, "m");
    marker->SetDefaultIKPull(0.5);  // standard marker: no such property
    // Without the property the setter is ignored and the getter falls back to 0.0, so 0.5 must not
    // show up here.
    EXPECT_EQ(marker->GetDefaultIKPull(), 0.0);
    marker->SetMarkerType(FbxMarker::eEffectorIK);
    marker->SetDefaultIKPull(0.5);
    marker->SetDefaultIKReachRotation(0.25);
    EXPECT_EQ(marker->GetDefaultIKPull(), 0.5);
    EXPECT_EQ(marker->GetIKReachRotation().Get<double>(), 0.25);
    EXPECT_STREQ(marker->GetIKReachTranslation().GetName(), "IK Reach Translation");
    // Reset also takes the type back to standard, and the IK properties leave with it.
    marker->Reset();
    EXPECT_EQ(marker->GetMarkerType(), FbxMarker::eStandard);
    EXPECT_FALSE(marker->GetIKPull().IsValid());
}

TEST_F(NodeAttributes, CameraFocalLengthFollowsTheKeptAperture) {
    FbxCamera* camera = FbxCamera::Create(manager, "c");
    // The default camera: vertical aperture mode, 0.612 inch film height.
    EXPECT_NEAR(camera->ComputeFocalLength(camera->FieldOfView.Get()), camera->FocalLength.Get(), 1e-6);

    // The mode picks the side used: vertical and eHorizAndVert take the height, horizontal and
    // eFocalLength the width. At 90 degrees tan(45) is 1, so a height of 0.5 inch gives 12.7 / 2 =
    // 6.35 mm. Angles of 0, 180 and -30 form no usable triangle and give 0.
    struct Case {
        FbxCamera::EApertureMode mode;
        double width, height, angle, expected;
    } cases[] = {
        // aperture (mm) / (2 tan(angle / 2))
        {FbxCamera::eVertical, 1.0, 0.5, 90.0, 0.5 * 25.4 / 2.0},
        {FbxCamera::eHorizontal, 1.0, 0.5, 90.0, 25.4 / 2.0},
        {FbxCamera::eFocalLength, 1.417, 0.945, 60.0, 1.417 * 25.4 / (2.0 * std::tan(M_PI / 6))},
        {FbxCamera::eHorizAndVert, 1.417, 0.945, 60.0, 0.945 * 25.4 / (2.0 * std::tan(M_PI / 6))},
        {FbxCamera::eHorizontal, 1.0, 1.0, 0.0, 0.0},
        {FbxCamera::eHorizontal, 1.0, 1.0, 180.0, 0.0},
        {FbxCamera::eHorizontal, 1.0, 1.0, -30.0, 0.0},
    };
    for (const Case& c : cases) {
        camera->SetApertureMode(c.mode);
        camera->SetApertureWidth(c.width);
        camera->SetApertureHeight(c.height);
        // Read after the setters, so that the comparison below sees changes made by
        // ComputeFocalLength alone.
        const double focal = camera->FocalLength.Get();
        EXPECT_NEAR(camera->ComputeFocalLength(c.angle), c.expected, 1e-9) << c.mode << " " << c.angle;
        EXPECT_EQ(camera->FocalLength.Get(), focal);  // the camera is not changed
        // The way back from focal length to angle is tried where there is a positive length; a
        // length of 0 stands for a refused angle and could not return -30 or 180.
        if (c.expected > 0) {
            EXPECT_NEAR(camera->ComputeFieldOfView(c.expected), c.angle, 1e-9);
        }
    }
    // The last case left width and height at 1.0, so the ratio is 1.0 although no line here sets
    // it: it follows the aperture setters.
    EXPECT_NEAR(camera->FilmAspectRatio.Get(), 1.0, 1e-12);
}

TEST_F(NodeAttributes, CameraMembersAreTheFileProperties) {
    FbxCamera* camera = FbxCamera::Create(manager, "c");
    EXPECT_STREQ(camera->ProjectionType.GetName(), "CameraProjectionType");
    EXPECT_EQ(camera->FieldOfView.GetPropertyDataType(), FbxFieldOfViewDT);
    EXPECT_TRUE(camera->FieldOfView.GetFlag(FbxPropertyFlags::eAnimatable));
    EXPECT_FALSE(camera->NearPlane.GetFlag(FbxPropertyFlags::eAnimatable));
    camera->SetAspect(FbxCamera::eFixedResolution, 640, 480);
    EXPECT_EQ(camera->GetAspectRatioMode(), FbxCamera::eFixedResolution);
    EXPECT_EQ(camera->AspectWidth.Get(), 640.0);
    camera->SetNearPlane(0.5);
    camera->SetFarPlane(9000);
    // Looking the property up by name and reading 0.5 shows that the setter and the named property
    // share one value.
    EXPECT_EQ(camera->FindProperty("NearPlane").Get<double>(), 0.5);
    EXPECT_EQ(camera->GetFarPlane(), 9000.0);
}

TEST_F(NodeAttributes, LightMembersAreTheFileProperties) {
    FbxLight* light = FbxLight::Create(manager, "l");
    EXPECT_STREQ(light->CastLight.GetName(), "CastLightOnObject");
    // White at intensity 100 is what a light has before anything is set.
    EXPECT_EQ(light->Color.Get(), FbxDouble3(1, 1, 1));
    EXPECT_TRUE(light->Color.GetFlag(FbxPropertyFlags::eAnimatable));
    EXPECT_EQ(light->Color.GetPropertyDataType(), FbxColor3DT);
    EXPECT_EQ(light->Intensity.Get(), 100.0);
    EXPECT_EQ(light->LeftBarnDoor.Get(), 20.0f);
    EXPECT_EQ(light->GetShadowTexture(), nullptr);
    // The base class's colour property and the light's are one.
    EXPECT_EQ(static_cast<FbxNodeAttribute*>(light)->Color, light->Color);
}

TEST_F(NodeAttributes, SkeletonColourOnlyForLimbsAndLimbNodes) {
    FbxSkeleton* skeleton = FbxSkeleton::Create(manager, "s");
    EXPECT_FALSE(skeleton->GetSkeletonTypeIsSet());
    EXPECT_EQ(skeleton->LimbLength.Get(), 1.0);
    EXPECT_EQ(skeleton->Size.Get(), 100.0);
    const FbxColor red(1, 0, 0, 0.25);
    struct Case {
        FbxSkeleton::EType type;
        bool accepted;
    } cases[] = {{FbxSkeleton::eRoot, false}, {FbxSkeleton::eLimb, true}, {FbxSkeleton::eLimbNode, true},
                 {FbxSkeleton::eEffector, false}};
    for (const Case& c : cases) {
        // Without this reset the red accepted for eLimbNode would still be there when eEffector is
        // tried, and its refusal could not be told from success.
        skeleton->Reset();
        skeleton->SetSkeletonType(c.type);
        EXPECT_TRUE(skeleton->GetSkeletonTypeIsSet());
        EXPECT_EQ(skeleton->SetLimbNodeColor(red), c.accepted) << c.type;
        EXPECT_EQ(skeleton->GetLimbNodeColorIsSet(), c.accepted);
        // An accepted colour comes back with alpha 1 although 0.25 was passed; after a refusal the
        // grey default of 0.8 is read.
        EXPECT_EQ(skeleton->GetLimbNodeColor(), c.accepted ? FbxColor(1, 0, 0, 1) : FbxColor(0.8, 0.8, 0.8, 1));
    }
}

TEST_F(NodeAttributes, SkeletonRootIsTheTopOfAChain) {
    FbxNode* top = FbxNode::Create(manager, "top");
    FbxNode* below = FbxNode::Create(manager, "below");
    top->AddChild(below);
    FbxSkeleton* upper = FbxSkeleton::Create(manager, "upper");
    FbxSkeleton* lower = FbxSkeleton::Create(manager, "lower");
    upper->SetSkeletonType(FbxSkeleton::eLimbNode);
    lower->SetSkeletonType(FbxSkeleton::eLimbNode);
    EXPECT_FALSE(lower->IsSkeletonRoot());  // on no node
    top->SetNodeAttribute(upper);
    below->SetNodeAttribute(lower);
    // The upper skeleton's node has no parent, so it heads the chain. The lower one is a limb node
    // under another skeleton's node and does not.
    EXPECT_TRUE(upper->IsSkeletonRoot());
    EXPECT_FALSE(lower->IsSkeletonRoot());
    // The type eRoot makes a skeleton a root wherever its node hangs, even below another skeleton.
    lower->SetSkeletonType(FbxSkeleton::eRoot);
    EXPECT_TRUE(lower->IsSkeletonRoot());
}

}  // namespace

// The fields of FBX 6 models and their node attributes, one rule per case,
// in small files written through the container.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxSkeleton.h"

namespace {

using fixture6::Body;
using fixture6::Object;
using fixture6::Properties;
using fixture6::StartProperty;

// Depth-first search by name with an explicit stack, starting from the scene root. It returns null
// when no node matches. Callers pass the bare name, such as "Wire" for the object written as
// "Model::Wire". With duplicate names the node popped first wins, so the cases in one file should
// have distinct names.
FbxNode* Node(FbxScene* pScene, const char* pName) {
    FbxNode* root = pScene->GetRootNode();
    std::vector<FbxNode*> work = {root};
    while (!work.empty()) {
        FbxNode* node = work.back();
        work.pop_back();
        // The root is passed over even if its name matches, so a lookup can only succeed on a node
        // below it.
        if (node != root && std::string(node->GetName()) == pName) return node;
        // The last child is pushed last and so visited first; the order does not matter as long as
        // names are unique.
        for (int i = 0; i < node->GetChildCount(); ++i) work.push_back(node->GetChild(i));
    }
    return nullptr;
}

// One model to write. mName goes without the "Model::" prefix, which ReadModels adds, and mSubType
// is stored as given, even when empty. An empty mFields marks a model without fields of its own.
struct ModelCase {
    const char* mName;
    const char* mSubType;
    Body mFields;  // the model's own fields besides its property block
};

// Models under the scene root (or under pParents' second entry for the
// first), read from a file of the form given.
FbxScene* ReadModels(readertest::KitSession& pSession, const std::vector<ModelCase>& pModels,
                     const readertest::FileForm& pForm = fixture6::kAscii,
                     const std::vector<std::vector<std::string>>& pLinks = {}, const char* pFile = "models6.fbx",
                     const Body& pBefore = {}) {
    // Calls that keep the default file name write to the same path, so each one imports its file
    // before it returns.
    const auto path = readertest::TempDir() / pFile;
    readertest::WriteFbx(path, pForm, [&](FbxFieldContainer& c) {
        fixture6::Definitions(c, {"NodeAttribute", "Model", "SelectionNode", "Collection"});
        readertest::StartBlockField(c, "Objects");
        // These objects come ahead of the models, so a model can name an attribute that has
        // already been read by then.
        if (pBefore) pBefore(c);
        for (const ModelCase& model : pModels)
            Object(c, "Model", (std::string("Model::") + model.mName).c_str(), model.mSubType, model.mFields);
        readertest::EndBlockField(c);
        std::vector<std::vector<std::string>> links = pLinks;
        // A model that is not the child in any of pLinks is put under the scene. For example, with
        // a link from "Model::V231" to "Model::Holder", V231 gets no second parent, while Holder
        // itself is linked to "Model::Scene". The child's name is the second entry of a link, so
        // every link needs at least two entries.
        for (const ModelCase& model : pModels) {
            bool linked = false;
            for (const auto& link : pLinks) linked = linked || link[1] == std::string("Model::") + model.mName;
            if (!linked) links.push_back({"OO", std::string("Model::") + model.mName, "Model::Scene"});
        }
        fixture6::Connections(c, links);
    });
    // The scene is created with the session's manager, so callers keep the session alive for as
    // long as they use the returned pointer.
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    // A failed import is recorded with EXPECT because the ASSERT macros need a function that
    // returns void. The scene is returned either way, and the callers' own checks then run on
    // whatever was read.
    const auto result = pSession.Import(path, scene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    return scene;
}

// Writes a single field that holds all the values in order, so a vector or a color is one field of
// three doubles rather than three fields.
void Doubles(FbxFieldContainer& c, const char* pField, std::initializer_list<double> pValues) {
    c.StartField(pField);
    for (double value : pValues) c.PutDouble(value);
    c.FinishField();
}

TEST(Fbx6ModelFields, ShadingCullingAndTargetRotations) {
    // A row pairs what is written with what the node must report after reading. A null string
    // leaves the field out altogether, which is a different case from writing an unknown value.
    struct Case {
        const char* mName;
        const char* mShading;  // null: no field
        const char* mCulling;
        FbxNode::EShadingMode mMode;
        FbxNode::ECullingType mCullingType;
    };
    // The five known shading letters each give their own mode. The unknown "Q" and a missing field
    // both end as eHardShading. For culling, the unknown "Sideways" and a missing field both end
    // as eCullingOff.
    const Case cases[] = {
        {"Wire", "W", "CullingOff", FbxNode::eWireFrame, FbxNode::eCullingOff},
        {"Flat", "F", "CullingOnCCW", FbxNode::eFlatShading, FbxNode::eCullingOnCCW},
        {"Light", "Y", "CullingOnCW", FbxNode::eLightShading, FbxNode::eCullingOnCW},
        {"Texture", "T", "Sideways", FbxNode::eTextureShading, FbxNode::eCullingOff},
        {"Full", "U", nullptr, FbxNode::eFullShading, FbxNode::eCullingOff},
        {"Other", "Q", "CullingOnCW", FbxNode::eHardShading, FbxNode::eCullingOnCW},
        {"None", nullptr, nullptr, FbxNode::eHardShading, FbxNode::eCullingOff},
    };
    std::vector<ModelCase> models;
    // Each callback takes its own copy of the case, since it runs later, when ReadModels writes
    // the file.
    for (const Case& c : cases)
        models.push_back({c.mName, "Null", [c](FbxFieldContainer& b) {
                              b.WriteIntField("Version", 232);
                              if (c.mShading) {
                                  b.StartField("Shading");
                                  // Shading is stored as a single character, not as a string, so
                                  // just the first letter of mShading is written.
                                  b.PutChar(c.mShading[0]);
                                  b.FinishField();
                              }
                              if (c.mCulling) b.WriteStringField("Culling", c.mCulling);
                              // One model carries the target rotations. "None" leaves them out and
                              // so shows the value a node has without the fields.
                              if (std::string(c.mName) == "Wire") {
                                  Doubles(b, "PostTargetRotation", {10, 20, 30});
                                  Doubles(b, "UpTargetRotation", {-1, -2, -3});
                              }
                          }});
    // The same models go through the text and the binary form, since characters and numbers are
    // stored differently in each. Every pass has its own session, so nothing read in the first can
    // satisfy the checks of the second.
    for (const auto& form : {fixture6::kAscii, fixture6::kBinary}) {
        readertest::KitSession session;
        FbxScene* scene = ReadModels(session, models, form);
        for (const Case& c : cases) {
            FbxNode* node = Node(scene, c.mName);
            ASSERT_NE(node, nullptr) << c.mName;
            EXPECT_EQ(node->GetShadingMode(), c.mMode) << c.mName;
            EXPECT_EQ(node->GetCullingType(), c.mCullingType) << c.mName;
        }
        EXPECT_EQ(Node(scene, "Wire")->FetchPostTargetRotation(), FbxVector4(10, 20, 30));
        EXPECT_EQ(Node(scene, "Wire")->FetchUpTargetRotation(), FbxVector4(-1, -2, -3));
        EXPECT_EQ(Node(scene, "None")->FetchPostTargetRotation(), FbxVector4(0, 0, 0));
    }
}

// Older model versions stored a joint under a plain node with the inherit
// type the current one calls "Rrs"; reading turns it into "RSrs".
TEST(Fbx6ModelFields, OlderVersionsCorrectTheInheritTypeOfJoints) {
    // The three cases store the same inherit type and differ only in the version, so a difference
    // in the result can come from nothing else.
    struct Case {
        const char* mName;
        int mVersion;  // 0: no field
        FbxTransform::EInheritType mInheritType;
    };
    const Case cases[] = {
        {"V231", 231, FbxTransform::eInheritRSrs},
        {"V232", 232, FbxTransform::eInheritRrs},
        {"NoVersion", 0, FbxTransform::eInheritRSrs},
    };
    // "Holder" is the plain parent node that the correction depends on. It has no entry in the
    // links, so ReadModels puts it under the scene, and the joints hang below it.
    std::vector<ModelCase> models = {{"Holder", "Null", {}}};
    std::vector<std::vector<std::string>> links;
    for (const Case& c : cases) {
        models.push_back({c.mName, "LimbNode", [c](FbxFieldContainer& b) {
                              // A model without the field counts as an older one: NoVersion
                              // expects eInheritRSrs just as 231 does, while 232 keeps the stored
                              // eInheritRrs.
                              if (c.mVersion) b.WriteIntField("Version", c.mVersion);
                              Properties(b, [](FbxFieldContainer& p) {
                                  StartProperty(p, "InheritType", "enum", "");
                                  p.PutInt(FbxTransform::eInheritRrs);
                                  p.FinishField();
                              });
                          }});
        links.push_back({"OO", std::string("Model::") + c.mName, "Model::Holder"});
    }
    readertest::KitSession session;
    FbxScene* scene = ReadModels(session, models, fixture6::kAscii, links);
    for (const Case& c : cases) {
        FbxNode* node = Node(scene, c.mName);
        ASSERT_NE(node, nullptr) << c.mName;
        // The correction concerns joints, so the node must really have received a skeleton before
        // its inherit type says anything.
        ASSERT_NE(node->GetSkeleton(), nullptr) << c.mName;
        EXPECT_EQ(node->InheritType.Get(), c.mInheritType) << c.mName;
    }
}

TEST(Fbx6NodeAttributes, SubTypesMakeTheirKinds) {
    // mKindType is a plain int so that one column can hold values of either the marker or the
    // skeleton enum; mType tells which of the two applies.
    struct Case {
        const char* mSubType;
        FbxNodeAttribute::EType mType;  // eUnknown: no attribute
        int mKindType;                  // marker or skeleton type, -1 for none
    };
    // The last three sub-types produce no attribute, but their nodes must still exist. "Sprocket"
    // stands for a sub-type the reader does not know.
    const Case cases[] = {
        {"LodGroup", FbxNodeAttribute::eLODGroup, -1},
        {"Null", FbxNodeAttribute::eNull, -1},
        {"Marker", FbxNodeAttribute::eMarker, FbxMarker::eStandard},
        {"OpticalMarker", FbxNodeAttribute::eMarker, FbxMarker::eOptical},
        {"IKEffector", FbxNodeAttribute::eMarker, FbxMarker::eEffectorIK},
        {"FKEffector", FbxNodeAttribute::eMarker, FbxMarker::eEffectorFK},
        {"Root", FbxNodeAttribute::eSkeleton, FbxSkeleton::eRoot},
        {"Limb", FbxNodeAttribute::eSkeleton, FbxSkeleton::eLimb},
        {"LimbNode", FbxNodeAttribute::eSkeleton, FbxSkeleton::eLimbNode},
        {"Effector", FbxNodeAttribute::eSkeleton, FbxSkeleton::eEffector},
        {"Light", FbxNodeAttribute::eLight, -1},
        {"Camera", FbxNodeAttribute::eCamera, -1},
        {"CameraStereo", FbxNodeAttribute::eCameraStereo, -1},
        {"CameraSwitcher", FbxNodeAttribute::eCameraSwitcher, -1},
        {"Optical", FbxNodeAttribute::eOpticalReference, -1},
        {"Mesh", FbxNodeAttribute::eMesh, -1},
        {"NurbsSurface", FbxNodeAttribute::eUnknown, -1},
        {"Subdiv", FbxNodeAttribute::eUnknown, -1},
        {"Sprocket", FbxNodeAttribute::eUnknown, -1},
    };
    std::vector<ModelCase> models;
    // The sub-type doubles as the model's name, so the loop below can look up each node with the
    // same string.
    for (const Case& c : cases) models.push_back({c.mSubType, c.mSubType, {}});
    // Models written without a sub-type.
    models.push_back({"Camera Switcher", "", {}});
    // A model with neither a sub-type nor a special name is expected to get a mesh, as the last
    // check shows.
    models.push_back({"Blank", "", {}});
    readertest::KitSession session;
    FbxScene* scene = ReadModels(session, models);
    for (const Case& c : cases) {
        FbxNode* node = Node(scene, c.mSubType);
        ASSERT_NE(node, nullptr) << c.mSubType;
        FbxNodeAttribute* attribute = node->GetNodeAttribute();
        // The node was found, so the absence of an attribute is the result wanted here, and the
        // remaining checks would need one.
        if (c.mType == FbxNodeAttribute::eUnknown) {
            EXPECT_EQ(attribute, nullptr) << c.mSubType;
            continue;
        }
        ASSERT_NE(attribute, nullptr) << c.mSubType;
        EXPECT_EQ(attribute->GetAttributeType(), c.mType) << c.mSubType;
        // FbxCast gives null for an attribute of another class, so the kind is compared for
        // markers here and for skeletons below. The rows with -1 reach neither comparison as long
        // as their attribute type is right.
        if (auto* marker = FbxCast<FbxMarker>(attribute)) { EXPECT_EQ(marker->GetMarkerType(), c.mKindType) << c.mSubType; }
        if (auto* skeleton = FbxCast<FbxSkeleton>(attribute)) {
            EXPECT_EQ(skeleton->GetSkeletonType(), c.mKindType) << c.mSubType;
        }
    }
    // The switcher's node goes to the producer settings.
    ASSERT_NE(scene->GetProducerCameraSettings().CameraSwitcher(), nullptr);
    ASSERT_NE(Node(scene, "Blank"), nullptr);
    ASSERT_NE(Node(scene, "Blank")->GetNodeAttribute(), nullptr);
    EXPECT_EQ(Node(scene, "Blank")->GetNodeAttribute()->GetAttributeType(), FbxNodeAttribute::eMesh);
}

TEST(Fbx6NodeAttributes, FieldsOfEachKind) {
    // Builds a callback that writes the nested block form of the size, with a fixed color on
    // request. The inner lambda captures by value because it is called after this one has
    // returned, when pSize and pColor no longer exist.
    const auto size = [](double pSize, bool pColor) {
        return [=](FbxFieldContainer& b) {
            readertest::StartBlockField(b, "Properties");
            b.WriteDoubleField("Size", pSize);
            if (pColor) Doubles(b, "Color", {1, 0.5, 0.25});
            readertest::EndBlockField(b);
        };
    };
    std::vector<ModelCase> models = {
        {"Null", "Null", size(7, false)},
        {"Root", "Root", size(3, false)},
        {"Limb", "Limb",
         [&](FbxFieldContainer& b) {
             // The limb's length is a field of the model itself, while its size and color sit in
             // the nested block. Both places have to be read for the same skeleton.
             b.WriteDoubleField("LimbLength", 2.5);
             // Makes the size callback and runs it at once on the same container, so its block
             // follows the length field.
             size(4, true)(b);
         }},
        {"OldJoint", "LimbNode", [](FbxFieldContainer& b) { b.WriteDoubleField("Size", 0.33); }},
        {"Joint", "LimbNode", size(0.33, true)},
        {"Light201", "Light",
         [](FbxFieldContainer& b) {
             // The intensity and the red color are here to be ignored: at version 201 the light
             // must keep the values of a new one. The type is still read, and 2 gives eSpot.
             b.WriteIntField("LightTypeVersion", 201);
             b.WriteDoubleField("Intensity", 50);
             Doubles(b, "Color", {1, 0, 0});
             b.WriteIntField("LightType", 2);
         }},
        {"Light202", "Light",
         [](FbxFieldContainer& b) {
             // From version 202 on the other fields count. ConeAngle arrives as OuterAngle, 40 in
             // both. The fields left out have fixed results too: no intensity reads as 0, and no
             // light type reads as ePoint.
             b.WriteIntField("LightTypeVersion", 202);
             Doubles(b, "Color", {0, 1, 0});
             b.WriteDoubleField("ConeAngle", 40);
             b.WriteDoubleField("Fog", 12);
             b.WriteBoolField("CastLight", false);
         }},
        {"Lens", "Camera",
         [](FbxFieldContainer& b) {
             // Up and LookAt are read into UpVector and InterestPosition. This camera omits the
             // audio color and the zoom, which "Zoomed" supplies, so the two together show both
             // the read values and the fallbacks.
             Doubles(b, "Position", {1, 2, 3});
             Doubles(b, "Up", {0, 0, 1});
             Doubles(b, "LookAt", {4, 5, 6});
             b.WriteBoolField("ShowInfoOnMoving", false);
             b.WriteBoolField("ShowAudio", true);
         }},
        {"Zoomed", "Camera",
         [](FbxFieldContainer& b) {
             Doubles(b, "AudioColor", {0.5, 0.5, 0.5});
             b.WriteDoubleField("CameraOrthoZoom", 3);
         }},
        {"Switcher", "CameraSwitcher",
         [](FbxFieldContainer& b) {
             b.WriteIntField("CameraId", 2);
             // The names are three strings of one field. Only a leading "Model::" is removed:
             // "Model::Front" becomes "Front", "Side" stays as it is, and "Model::Top::Left"
             // becomes "Top::Left".
             b.StartField("CameraIndexName");
             for (const char* name : {"Model::Front", "Side", "Model::Top::Left"}) b.PutString(name);
             b.FinishField();
         }},
    };
    readertest::KitSession session;
    FbxScene* scene = ReadModels(session, models);
    // The callers cast the result with static_cast, which checks nothing, so the class they name
    // has to be the one the model's sub-type makes.
    const auto attribute = [&](const char* pName) { return Node(scene, pName)->GetNodeAttribute(); };
    EXPECT_EQ(static_cast<FbxNull*>(attribute("Null"))->Size.Get(), 7);
    EXPECT_EQ(static_cast<FbxSkeleton*>(attribute("Root"))->Size.Get(), 3);
    auto* limb = static_cast<FbxSkeleton*>(attribute("Limb"));
    EXPECT_EQ(limb->LimbLength.Get(), 2.5);
    EXPECT_EQ(limb->Size.Get(), 4);
    EXPECT_EQ(limb->GetLimbNodeColor(), FbxColor(1, 0.5, 0.25));
    // A top-level size is in hundredths; the block's is not.
    EXPECT_DOUBLE_EQ(static_cast<FbxSkeleton*>(attribute("OldJoint"))->Size.Get(), 33.0);
    // The same 0.33 was written for both joints. Here it came from the block and stays 0.33,
    // whereas the field at the top level was multiplied by 100 to give 33.
    EXPECT_EQ(static_cast<FbxSkeleton*>(attribute("Joint"))->Size.Get(), 0.33);
    EXPECT_EQ(static_cast<FbxSkeleton*>(attribute("Joint"))->GetLimbNodeColor(), FbxColor(1, 0.5, 0.25));

    // Lights up to version 201 keep only their type and cast flag.
    FbxLight* fresh = FbxLight::Create(session.Manager(), "");
    auto* light201 = static_cast<FbxLight*>(attribute("Light201"));
    EXPECT_EQ(light201->Intensity.Get(), fresh->Intensity.Get());
    EXPECT_EQ(light201->Color.Get(), fresh->Color.Get());
    EXPECT_EQ(light201->LightType.Get(), FbxLight::eSpot);
    EXPECT_TRUE(light201->CastLight.Get());
    auto* light202 = static_cast<FbxLight*>(attribute("Light202"));
    EXPECT_EQ(light202->Intensity.Get(), 0.0);
    EXPECT_EQ(light202->Color.Get(), FbxDouble3(0, 1, 0));
    EXPECT_EQ(light202->OuterAngle.Get(), 40);
    EXPECT_EQ(light202->Fog.Get(), 12);
    EXPECT_EQ(light202->LightType.Get(), FbxLight::ePoint);
    EXPECT_FALSE(light202->CastLight.Get());

    auto* lens = static_cast<FbxCamera*>(attribute("Lens"));
    EXPECT_EQ(lens->Position.Get(), FbxDouble3(1, 2, 3));
    EXPECT_EQ(lens->UpVector.Get(), FbxDouble3(0, 0, 1));
    EXPECT_EQ(lens->InterestPosition.Get(), FbxDouble3(4, 5, 6));
    EXPECT_FALSE(lens->FindProperty("ShowInfoOnMoving").Get<bool>());
    EXPECT_TRUE(lens->FindProperty("ShowAudio").Get<bool>());
    EXPECT_EQ(lens->FindProperty("AudioColor").Get<FbxDouble3>(), FbxDouble3(0, 1, 0));
    // Lens has no CameraOrthoZoom field, and a zoom of 1 is the result for that.
    EXPECT_EQ(lens->OrthoZoom.Get(), 1.0);
    auto* zoomed = static_cast<FbxCamera*>(attribute("Zoomed"));
    EXPECT_EQ(zoomed->FindProperty("AudioColor").Get<FbxDouble3>(), FbxDouble3(0.5, 0.5, 0.5));
    EXPECT_EQ(zoomed->OrthoZoom.Get(), 3.0);
    EXPECT_TRUE(zoomed->FindProperty("ShowInfoOnMoving").Get<bool>());

    // The switcher is fetched from the producer settings rather than from the node, which also
    // shows that the scene registered it there.
    const FbxCameraSwitcher* switcher = scene->GetProducerCameraSettings().CameraSwitcher();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->GetCameraIndex(), 2);
    ASSERT_EQ(switcher->CameraNameCount(), 3);
    EXPECT_STREQ(switcher->CameraNameAt(0), "Front");
    EXPECT_STREQ(switcher->CameraNameAt(1), "Side");
    EXPECT_STREQ(switcher->CameraNameAt(2), "Top::Left");
}

TEST(Fbx6NodeAttributes, MarkersInBothForms) {
    // Writes one entry of the older channel form: a "Channel" field with the name as its value and
    // a block inside. Calls nest, so a color channel holds X, Y and Z channels. The block is
    // written even when pInside is empty, which gives a channel without a default.
    const auto channel = [](FbxFieldContainer& b, const char* pName, const Body& pInside) {
        b.StartField("Channel");
        b.PutString(pName);
        b.StartBlock();
        if (pInside) pInside(b);
        b.FinishBlock();
        b.FinishField();
    };
    std::vector<ModelCase> models = {
        {"New", "Marker",
         [](FbxFieldContainer& b) {
             readertest::StartBlockField(b, "Properties");
             b.WriteIntField("Look", FbxMarker::eSphere);
             b.WriteDoubleField("Size", 3);
             Doubles(b, "Color", {0.1, 0.2, 0.3});
             Doubles(b, "IKPivot", {1, 2, 3});
             // ShowLabel is a number in the file and a flag on the marker; the 5 must read as
             // true.
             b.WriteIntField("ShowLabel", 5);
             readertest::EndBlockField(b);
         }},
        {"Old", "OpticalMarker",
         [&](FbxFieldContainer& b) {
             // This X channel belongs to another parent, so its 9 must not turn up in the marker's
             // color or size. The red part is expected to be 0.25, from the X below the color
             // channel.
             channel(b, "Transform", [&](FbxFieldContainer& t) {
                 channel(t, "X", [](FbxFieldContainer& x) { x.WriteDoubleField("Default", 9); });
             });
             // Names are accepted with or without the "Channel::" prefix, at both levels. X, Y and
             // Z are the red, green and blue parts.
             channel(b, "Channel::Color", [&](FbxFieldContainer& t) {
                 channel(t, "X", [](FbxFieldContainer& x) { x.WriteDoubleField("Default", 0.25); });
                 channel(t, "Y", {});
                 channel(t, "Channel::Z", [](FbxFieldContainer& x) { x.WriteDoubleField("Default", 0.75); });
             });
         }},
        {"Reach", "IKEffector",
         [](FbxFieldContainer& b) {
             b.WriteDoubleField("IKReachTranslation", 0.5);
             b.WriteDoubleField("IKReachRotation", 0.25);
         }},
        {"Bare", "IKEffector", {}},
    };
    readertest::KitSession session;
    FbxScene* scene = ReadModels(session, models);
    const auto marker = [&](const char* pName) { return static_cast<FbxMarker*>(Node(scene, pName)->GetNodeAttribute()); };
    // An untouched marker provides the expected values for whatever the older form leaves unset:
    // the green part and the size.
    FbxMarker* fresh = FbxMarker::Create(session.Manager(), "");
    const FbxDouble3 freshColor = fresh->FindProperty("Color").Get<FbxDouble3>();

    FbxMarker* recent = marker("New");
    EXPECT_EQ(recent->Look.Get(), FbxMarker::eSphere);
    EXPECT_EQ(recent->Size.Get(), 3);
    EXPECT_EQ(recent->FindProperty("Color").Get<FbxDouble3>(), FbxDouble3(0.1, 0.2, 0.3));
    EXPECT_EQ(recent->IKPivot.Get(), FbxDouble3(1, 2, 3));
    EXPECT_TRUE(recent->ShowLabel.Get());
    // The green channel holds no default: its part stays.
    EXPECT_EQ(marker("Old")->FindProperty("Color").Get<FbxDouble3>(), FbxDouble3(0.25, freshColor[1], 0.75));
    EXPECT_EQ(marker("Old")->Size.Get(), fresh->Size.Get());

    FbxMarker* reach = marker("Reach");
    EXPECT_EQ(reach->GetDefaultIKReachTranslation(), 0.5);
    EXPECT_EQ(reach->GetDefaultIKReachRotation(), 0.25);
    // The reach properties must exist on an effector even if the file has no reach fields, since
    // "Bare" writes none. They are then animatable and hold 0.
    for (const char* name : {"IK Reach Translation", "IK Reach Rotation"}) {
        const FbxProperty property = marker("Bare")->FindProperty(name);
        ASSERT_TRUE(property.IsValid()) << name;
        EXPECT_TRUE(property.GetFlag(FbxPropertyFlags::eAnimatable)) << name;
        EXPECT_EQ(property.Get<double>(), 0.0) << name;
    }
}

// "N" entries of a model's property block belong to the attribute read from
// the block; an attribute read before keeps its own values.
TEST(Fbx6NodeAttributes, NamedAttributesAndTheirProperties) {
    // Returns a callback that writes a property block with a single "Size" entry carrying the "N"
    // flag. The distinct numbers used below, 11, 12, 21 and 22, reveal which block a value came
    // from.
    const auto sizeEntry = [](double pSize) {
        return [=](FbxFieldContainer& b) {
            Properties(b, [&](FbxFieldContainer& p) {
                StartProperty(p, "Size", "double", "N");
                p.PutDouble(pSize);
                p.FinishField();
            });
        };
    };
    // "Shared" exists before any model is read. "Unknown" has a sub-type that makes no attribute,
    // so nothing of that name may appear in the scene.
    const Body before = [&](FbxFieldContainer& c) {
        Object(c, "NodeAttribute", "NodeAttribute::Shared", "Null", sizeEntry(11));
        Object(c, "NodeAttribute", "NodeAttribute::Unknown", "Sprocket", sizeEntry(12));
    };
    std::vector<ModelCase> models = {
        {"Inline", "Null",
         [&](FbxFieldContainer& b) {
             // No attribute of this name has been read yet, so the model's own block creates it
             // and its 21 applies.
             b.WriteStringField("NodeAttributeName", "NodeAttribute::Inline");
             sizeEntry(21)(b);
         }},
        {"Named", "Null",
         [&](FbxFieldContainer& b) {
             // This name refers to the attribute read earlier with size 11, so the 22 in the
             // model's block must leave it unchanged.
             b.WriteStringField("NodeAttributeName", "NodeAttribute::Shared");
             sizeEntry(22)(b);
         }},
        {"Again", "Null", [&](FbxFieldContainer& b) { b.WriteStringField("NodeAttributeName", "NodeAttribute::Inline"); }},
        {"NotAnAttribute", "Null",
         [&](FbxFieldContainer& b) { b.WriteStringField("NodeAttributeName", "Model::Inline"); }},
    };
    readertest::KitSession session;
    FbxScene* scene = ReadModels(session, models, fixture6::kBinary, {}, "named6.fbx", before);
    auto* inlined = FbxCast<FbxNull>(Node(scene, "Inline")->GetNodeAttribute());
    ASSERT_NE(inlined, nullptr);
    EXPECT_STREQ(inlined->GetName(), "Inline");
    EXPECT_EQ(inlined->Size.Get(), 21);
    auto* shared = FbxCast<FbxNull>(Node(scene, "Named")->GetNodeAttribute());
    ASSERT_NE(shared, nullptr);
    EXPECT_STREQ(shared->GetName(), "Shared");
    EXPECT_EQ(shared->Size.Get(), 11);
    // A second model that uses the same attribute name shares the first one's object rather than
    // getting an equal copy, so the pointers are compared.
    EXPECT_EQ(Node(scene, "Again")->GetNodeAttribute(), inlined);
    // The name has the prefix of a model instead of an attribute, and the node is left without
    // one, although its sub-type is "Null".
    EXPECT_EQ(Node(scene, "NotAnAttribute")->GetNodeAttribute(), nullptr);
    // Attributes read from a model join the scene as the objects do.
    EXPECT_EQ(inlined->GetScene(), scene);
    EXPECT_EQ(fixture6::Member(scene, "Unknown"), nullptr);
}

// A producer camera whose property block moved it takes back the vectors of
// its camera fields; a move within 1e-6 stays with the block's values.
TEST(Fbx6NodeAttributes, ProducerCamerasKeepTheirCameraFields) {
    // Writes a camera twice over, once as fields and once as a property block with different
    // vectors. pMove is added to each coordinate of the block's position: 0.5 gives (1.5, 2.5,
    // 3.5) against the field's (1, 2, 3).
    const auto camera = [](double pMove) {
        return [=](FbxFieldContainer& b) {
            Doubles(b, "Position", {1, 2, 3});
            Doubles(b, "Up", {0, 0, -1});
            Doubles(b, "LookAt", {4, 5, 6});
            Properties(b, [&](FbxFieldContainer& p) {
                StartProperty(p, "Position", "Vector", "N");
                p.PutDouble(1 + pMove), p.PutDouble(2 + pMove), p.PutDouble(3 + pMove);
                p.FinishField();
                StartProperty(p, "UpVector", "Vector", "N");
                p.PutDouble(0), p.PutDouble(1), p.PutDouble(0);
                p.FinishField();
                StartProperty(p, "InterestPosition", "Vector", "N");
                p.PutDouble(7), p.PutDouble(8), p.PutDouble(9);
                p.FinishField();
            });
        };
    };
    // The first two names make producer cameras. With 0.5 the position has moved beyond the
    // tolerance, and with 1e-7 it has not. "Plain" has the large move but no producer name.
    std::vector<ModelCase> models = {{"Producer Top", "Camera", camera(0.5)},
                                     {"Producer Front", "Camera", camera(1e-7)},
                                     {"Plain", "Camera", camera(0.5)}};
    readertest::KitSession session;
    FbxScene* scene = ReadModels(session, models);
    const FbxProducerCameraSettings& producers = scene->GetProducerCameraSettings();
    ASSERT_NE(producers.ProducerTop(), nullptr);
    EXPECT_EQ(producers.ProducerTop()->Position.Get(), FbxDouble3(1, 2, 3));
    EXPECT_EQ(producers.ProducerTop()->UpVector.Get(), FbxDouble3(0, 0, -1));
    EXPECT_EQ(producers.ProducerTop()->InterestPosition.Get(), FbxDouble3(4, 5, 6));
    ASSERT_NE(producers.ProducerFront(), nullptr);
    EXPECT_EQ(producers.ProducerFront()->Position.Get(), FbxDouble3(1 + 1e-7, 2 + 1e-7, 3 + 1e-7));
    // The up and interest vectors differ between fields and block by far more than 1e-6, yet the
    // block's values stay. The position alone decides, and the three vectors are taken back
    // together or not at all.
    EXPECT_EQ(producers.ProducerFront()->UpVector.Get(), FbxDouble3(0, 1, 0));
    EXPECT_EQ(producers.ProducerFront()->InterestPosition.Get(), FbxDouble3(7, 8, 9));
    // Other cameras keep their property blocks.
    EXPECT_EQ(Node(scene, "Plain")->GetCamera()->Position.Get(), FbxDouble3(1.5, 2.5, 3.5));
}

// "NodeAttributeRefTo" names an entry of "References": the model's attribute
// is a reference clone of the object the entry names, under its own name.
TEST(Fbx6NodeAttributes, ReferencedAttributesAreClonedUnderTheirOwnName) {
    const auto path = readertest::TempDir() / "referenced6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        // The references are written ahead of the objects, so the entry is known by the time the
        // model asks for it.
        readertest::StartBlockField(c, "References");
        c.StartField("Reference");
        // The first string is the key that NodeAttributeRefTo repeats. The block then names the
        // object the key leads to.
        c.PutString("Reference_1");
        c.PutString("Internal");
        c.StartBlock();
        c.WriteStringField("Object", "NodeAttribute::Lens");
        // Closes the "Reference" entry, both its block and its field; the next call closes
        // "References".
        readertest::EndBlockField(c);
        readertest::EndBlockField(c);
        fixture6::Definitions(c, {"NodeAttribute", "Model"});
        readertest::StartBlockField(c, "Objects");
        Object(c, "NodeAttribute", "NodeAttribute::Lens", "Camera", [](FbxFieldContainer& b) {
            Doubles(b, "Position", {1, 2, 3});
        });
        // The model gives the clone its own name and one field of its own. The result mixes both
        // sources: the position (1, 2, 3) comes from "Lens" and the interest position (7, 8, 9)
        // from the model.
        Object(c, "Model", "Model::Copy", "Camera", [](FbxFieldContainer& b) {
            b.WriteStringField("NodeAttributeRefTo", "Reference_1");
            b.WriteStringField("NodeAttributeName", "NodeAttribute::CopyLens");
            Doubles(b, "LookAt", {7, 8, 9});
        });
        readertest::EndBlockField(c);
        // "Lens" has no connection and hangs on no node, which is why it is looked up among the
        // scene's members below.
        fixture6::Connections(c, {{"OO", "Model::Copy", "Model::Scene"}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    FbxCamera* lens = FbxCast<FbxCamera>(fixture6::Member(scene, "Lens"));
    ASSERT_NE(lens, nullptr);
    FbxCamera* copy = Node(scene, "Copy")->GetCamera();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, lens);
    EXPECT_STREQ(copy->GetName(), "CopyLens");
    // This is what sets a reference clone apart from an independent copy with the same values: it
    // still knows its original.
    EXPECT_EQ(copy->GetReferencedObject(), lens);
    EXPECT_EQ(copy->Position.Get(), FbxDouble3(1, 2, 3));
    EXPECT_EQ(copy->InterestPosition.Get(), FbxDouble3(7, 8, 9));
}

// A stereo camera's precomputed file goes into the media folder only from
// binary files, with both its names and with extraction on.
TEST(Fbx6NodeAttributes, StereoPrecomputedFilesAreExtractedOnlyFromBinaryFiles) {
    const auto source = readertest::TempDir() / "stereo_source.pre";
    {
        // The inner scope ends with the file closed, so its bytes are on disk before
        // WriteEmbeddedFile reads them. Binary mode keeps the text exactly as the final comparison
        // expects it.
        FILE* out = std::fopen(source.string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("precomputed stereo", out);
        std::fclose(out);
    }
    struct Case {
        const char* mName;
        readertest::FileForm mForm;
        const char* mRelativeName;
        bool mExtract;
        bool mExtracted;
    };
    // The first row meets all the conditions. Each later row changes one of them, the file form,
    // the relative name or the setting, and that alone must prevent the extraction.
    const Case cases[] = {
        {"stereo_binary", fixture6::kBinary, "stereo.pre", true, true},
        {"stereo_ascii", fixture6::kAscii, "stereo.pre", true, false},
        {"stereo_unnamed", fixture6::kBinary, "", true, false},
        {"stereo_off", fixture6::kBinary, "stereo.pre", false, false},
    };
    for (const Case& c : cases) {
        const auto path = readertest::TempDir() / (std::string(c.mName) + ".fbx");
        const auto media = readertest::TempDir() / (std::string(c.mName) + ".fbm");
        // The media folder shares the stem of the FBX file. One left by an earlier run would be
        // counted as extracted, so it is removed first.
        std::filesystem::remove_all(media);
        readertest::WriteFbx(path, c.mForm, [&](FbxFieldContainer& w) {
            fixture6::Definitions(w, {"Model"});
            readertest::StartBlockField(w, "Objects");
            Object(w, "Model", "Model::Rig", "CameraStereo", [&](FbxFieldContainer& b) {
                Properties(b, [&](FbxFieldContainer& p) {
                    StartProperty(p, "PrecompFileName", "KString", "N");
                    p.PutString(source.string().c_str());
                    p.FinishField();
                    StartProperty(p, "RelativePrecompFileName", "KString", "N");
                    p.PutString(c.mRelativeName);
                    p.FinishField();
                });
                // The content is a field of the model itself, outside the property block that
                // holds the two names.
                b.StartField("PrecompFileContent");
                b.WriteEmbeddedFile(source.string().c_str(), nullptr);
                b.FinishField();
            });
            readertest::EndBlockField(w);
            fixture6::Connections(w, {{"OO", "Model::Rig", "Model::Scene"}});
        });
        readertest::KitSession session;
        // The setting has to be in place before the import, which is where the extraction takes
        // place.
        session.Settings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", c.mExtract);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, scene).mImported) << c.mName;
        ASSERT_NE(Node(scene, "Rig"), nullptr) << c.mName;
        // The camera is expected in all four cases; leaving the file unextracted must not cost the
        // model its attribute.
        ASSERT_NE(Node(scene, "Rig")->GetNodeAttribute(), nullptr) << c.mName;
        EXPECT_EQ(Node(scene, "Rig")->GetNodeAttribute()->GetAttributeType(), FbxNodeAttribute::eCameraStereo);
        int files = 0;
        std::string content;
        // Three of the cases should leave no folder at all, and the directory iterator throws on a
        // path that does not exist.
        if (std::filesystem::is_directory(media)) {
            // The search covers subfolders and ignores file names, so the test fixes only how many
            // files appear and what they hold. With several files, content would be that of the
            // last one visited, but the count check fails then anyway.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(media)) {
                if (!entry.is_regular_file()) continue;
                ++files;
                std::ifstream in(entry.path(), std::ios::binary);
                content.assign(std::istreambuf_iterator<char>(in), {});
            }
        }
        EXPECT_EQ(files, c.mExtracted ? 1 : 0) << c.mName;
        if (c.mExtracted) { EXPECT_EQ(content, "precomputed stereo") << c.mName; }
    }
}

}  // namespace

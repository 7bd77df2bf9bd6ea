// Curves on every kind of object the takes carry (node attributes,
// materials, textures, generic nodes, constraints and the camera switcher)
// come back with their keys through our FBX 6 writer and reader in every
// file form, and writing leaves the document's curves as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Fbx6Written.h"
#include "TakesAndSettingsChecks.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

namespace fs = std::filesystem;
using takecheck::NodeNamed;
using takecheck::StackNamed;

// One key cut down to what these tests compare: raw time units, value and interpolation type as an
// int. The defaulted equality is exact, with no tolerance on the float, and lets EXPECT_EQ compare
// whole lists of keys. Anything else a key carries, such as the tangents of a cubic key, goes
// unchecked.
struct Key {
    FbxLongLong mTime;
    float mValue;
    int mInterpolation;
    bool operator==(const Key&) const = default;
};
using Keys = std::vector<Key>;

// One second in raw integer time units, so key times compare exactly. It has to stay above kMixed,
// whose times are computed from it as the file's constants are initialised in order.
const FbxLongLong kSecond = FbxTime::FromSecondDouble(1.0).Get();

// A null curve gives an empty list instead of a crash, so a curve lost on the way shows up as a
// key mismatch in the final comparison.
Keys KeysOf(const FbxAnimCurve* pCurve) {
    Keys keys;
    if (!pCurve) return keys;
    for (int k = 0; k < pCurve->KeyGetCount(); ++k)
        keys.push_back({pCurve->KeyGetTime(k).Get(), pCurve->KeyGetValue(k),
                        static_cast<int>(pCurve->KeyGetInterpolation(k))});
    return keys;
}

// The curve node is created in the layer if the property has none yet. The assertions here end
// only this helper and not the test calling it, which is why the test checks HasFatalFailure after
// building.
void Animate(FbxProperty pProperty, FbxAnimLayer* pLayer, int pChannel, const Keys& pKeys) {
    FbxAnimCurveNode* curveNode = pProperty.GetCurveNode(pLayer, true);
    ASSERT_NE(curveNode, nullptr) << pProperty.GetName();
    FbxAnimCurve* curve = curveNode->GetCurve(pChannel);
    // A curve that already sits on the channel is reused, and its new keys join those it has.
    if (!curve) curve = curveNode->CreateCurve(nullptr, pChannel);
    ASSERT_NE(curve, nullptr);
    for (const Key& key : pKeys) {
        // The index from KeyAdd is used at once, before another key is added, so KeySet fills in
        // the very key just made.
        const int index = curve->KeyAdd(FbxTime(key.mTime));
        curve->KeySet(index, FbxTime(key.mTime), key.mValue,
                      static_cast<FbxAnimCurveDef::EInterpolationType>(key.mInterpolation));
    }
}

// Every curve in the document with its keys, in the document's order.
std::vector<Keys> AllCurves(const FbxScene& pScene) {
    std::vector<Keys> all;
    // A curve without keys still adds an empty entry, so a curve added, dropped or moved during
    // the write changes the result even when no key is involved.
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxAnimCurve>(); ++i)
        all.push_back(KeysOf(pScene.GetSrcObject<FbxAnimCurve>(i)));
    return all;
}

// Hangs the node directly under the root. The attribute is optional because material holders and
// constraint ends need only a bare node.
FbxNode* AddNode(FbxScene* pScene, const char* pName, FbxNodeAttribute* pAttribute = nullptr) {
    FbxNode* node = FbxNode::Create(pScene, pName);
    pScene->GetRootNode()->AddChild(node);
    if (pAttribute) node->SetNodeAttribute(pAttribute);
    return node;
}

// Returns the first object of the type with that name, or null. T may be a base class: a lambert
// is looked up as FbxSurfaceMaterial and a file texture as FbxTexture, and the property is then
// found by name on the FbxObject.
template <class T>
FbxObject* ObjectNamed(const FbxScene& pScene, const char* pName) {
    for (int i = 0; i < pScene.GetSrcObjectCount<T>(); ++i)
        if (std::string(pScene.GetSrcObject<T>(i)->GetName()) == pName) return pScene.GetSrcObject<T>(i);
    return nullptr;
}

// Cameras and lights are created with an empty name here, so they are reached through their named
// node. A missing node or attribute yields an invalid property, which the test's IsValid check
// reports.
FbxProperty AttributeProperty(const FbxScene& pScene, const char* pNode, const char* pProperty) {
    const FbxNode* node = NodeNamed(pScene, pNode);
    if (!node || !node->GetNodeAttribute()) return FbxProperty();
    return node->GetNodeAttribute()->FindProperty(pProperty);
}

const int kLinear = FbxAnimCurveDef::eInterpolationLinear;
const int kConstant = FbxAnimCurveDef::eInterpolationConstant;
const int kCubic = FbxAnimCurveDef::eInterpolationCubic;

// Covers the three interpolation types over four keys, one second apart, with a different value
// each, so a swapped, dropped or shifted key can't go unnoticed.
const Keys kMixed = {{0, 35.0f, kLinear}, {kSecond, 50.0f, kConstant}, {2 * kSecond, 20.0f, kCubic},
                     {3 * kSecond, 28.0f, kLinear}};

// One row of the test. mFind runs on the source scene before the write and again on the scene read
// back, so it has to look objects up by name and can't rely on pointers kept from mBuild.
struct Case {
    const char* mName;
    // Must be the channel that mBuild animates, as the test reads this one on both sides.
    // MaterialDiffuse uses 1, the second colour component, and so also checks a channel other than
    // the first.
    int mChannel;
    // Builds the objects into the scene, animates them in the layer.
    std::function<void(FbxScene*, FbxAnimLayer*)> mBuild;
    // The animated property in the scene read back.
    std::function<FbxProperty(const FbxScene&)> mFind;
    // The keys expected back in that scene (the ones written when empty).
    std::function<Keys(const FbxScene&)> mExpected;
};

// The position (from 1) of the camera of that node among the scene's cameras:
// the numbering the document's switcher keys use.
float CameraPosition(const FbxScene& pScene, const char* pNode) {
    // A missing node stops the loop before its first pass and gives -1, as does a camera that
    // isn't in the scene's list. Neither can be mistaken for a real position, since those start at
    // 1.
    const FbxNode* node = NodeNamed(pScene, pNode);
    for (int i = 0; node && i < pScene.GetSrcObjectCount<FbxCamera>(); ++i)
        if (pScene.GetSrcObject<FbxCamera>(i) == node->GetCamera()) return static_cast<float>(i + 1);
    return -1.0f;
}

const Case kCases[] = {
    {"CameraFocalLength", 0,
     [](FbxScene* s, FbxAnimLayer* l) {
         FbxCamera* camera = FbxCamera::Create(s, "");
         AddNode(s, "Lens", camera);
         Animate(camera->FocalLength, l, 0, kMixed);
     },
     [](const FbxScene& s) { return AttributeProperty(s, "Lens", "FocalLength"); }, nullptr},
    {"LightIntensity", 0,
     [](FbxScene* s, FbxAnimLayer* l) {
         FbxLight* light = FbxLight::Create(s, "");
         AddNode(s, "Lamp", light);
         Animate(light->Intensity, l, 0, kMixed);
     },
     [](const FbxScene& s) { return AttributeProperty(s, "Lamp", "Intensity"); }, nullptr},
    {"MaterialDiffuse", 1,
     [](FbxScene* s, FbxAnimLayer* l) {
         FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(s, "matte");
         AddNode(s, "Holder")->AddMaterial(lambert);
         Animate(lambert->Diffuse, l, 1, kMixed);
     },
     [](const FbxScene& s) {
         FbxObject* material = ObjectNamed<FbxSurfaceMaterial>(s, "matte");
         return material ? material->FindProperty(FbxSurfaceMaterial::sDiffuse) : FbxProperty();
     },
     nullptr},
    {"TextureTranslation", 0,
     [](FbxScene* s, FbxAnimLayer* l) {
         FbxFileTexture* texture = FbxFileTexture::Create(s, "brick");
         texture->SetFileName("brick.png");
         FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(s, "walls");
         // The texture feeds the material's diffuse colour and the material sits on a node, so the
         // animated texture is part of a used shading chain.
         lambert->Diffuse.ConnectSrcObject(texture);
         AddNode(s, "Wall")->AddMaterial(lambert);
         Animate(texture->Translation, l, 0, kMixed);
     },
     [](const FbxScene& s) {
         FbxObject* texture = ObjectNamed<FbxTexture>(s, "brick");
         return texture ? texture->FindProperty("Translation") : FbxProperty();
     },
     nullptr},
    {"GenericNodeProperty", 0,
     [](FbxScene* s, FbxAnimLayer* l) {
         // No node is made for this object. It lives directly in the scene, and mFind searches for
         // it by type and name.
         FbxGenericNode* generic = FbxGenericNode::Create(s, "Knob");
         FbxProperty turn = FbxProperty::Create(generic, FbxDoubleDT, "Turn");
         // The property is made by hand, so it is marked animatable before Animate asks it for a
         // curve node.
         turn.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
         turn.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
         Animate(turn, l, 0, kMixed);
     },
     [](const FbxScene& s) {
         FbxObject* knob = ObjectNamed<FbxGenericNode>(s, "Knob");
         return knob ? knob->FindProperty("Turn") : FbxProperty();
     },
     nullptr},
    {"ConstraintWeight", 0,
     [](FbxScene* s, FbxAnimLayer* l) {
         FbxNode* cube = AddNode(s, "Cube");
         FbxNode* target = AddNode(s, "Target");
         auto* position = FbxConstraintPosition::Create(s, "Follow");
         position->SetConstrainedObject(cube);
         // The 25 is the weight of this one source. It is separate from the constraint's overall
         // Weight, whose keys run 100, 40, 0.
         position->AddConstraintSource(target, 25);
         Animate(position->Weight, l, 0, {{0, 100.0f, kLinear}, {kSecond, 40.0f, kCubic}, {2 * kSecond, 0.0f, kConstant}});
     },
     [](const FbxScene& s) {
         FbxObject* constraint = ObjectNamed<FbxConstraint>(s, "Follow");
         return constraint ? constraint->FindProperty("Weight") : FbxProperty();
     },
     nullptr},
    {"CameraSwitcherIndex", 0,
     [](FbxScene* s, FbxAnimLayer* l) {
         // "Rig" is never given to the switcher, so the scene's camera numbering and the
         // switcher's own differ in length as well as in order.
         for (const char* name : {"Lens", "Rig", "Wide"}) AddNode(s, name, FbxCamera::Create(s, ""));
         FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(s, "");
         // The switcher numbers its cameras in its own order: "Wide" first.
         for (const char* name : {"Wide", "Lens"}) switcher->AppendCameraName(name);
         AddNode(s, "Switch", switcher);
         s->GetProducerCameraSettings().AssignCameraSwitcher(switcher);
         // The cameras must exist by now, or CameraPosition returns -1. With the scene listing
         // them in creation order, the keys are 3, 1, 3, whereas the switcher's own order would
         // number the same cameras 1, 2, 1. A mix-up of the two numberings therefore changes the
         // keys.
         Animate(switcher->CameraIndex, l, 0,
                 {{0, CameraPosition(*s, "Wide"), kConstant}, {kSecond, CameraPosition(*s, "Lens"), kConstant},
                  {2 * kSecond, CameraPosition(*s, "Wide"), kConstant}});
     },
     [](const FbxScene& s) {
         const FbxNode* node = NodeNamed(s, "Switch");
         const FbxCameraSwitcher* switcher = node ? node->GetCameraSwitcher() : nullptr;
         return switcher ? FbxProperty(switcher->CameraIndex) : FbxProperty();
     },
     [](const FbxScene& s) {
         // Positions are worked out again in the scene read back, because its cameras may be
         // listed in another order than in the source. What must survive is the camera each key
         // selects, not the number.
         return Keys{{0, CameraPosition(s, "Wide"), kConstant},
                     {kSecond, CameraPosition(s, "Lens"), kConstant},
                     {2 * kSecond, CameraPosition(s, "Wide"), kConstant}};
     }},
};

// The second parameter is an index into kCases, which keeps the std::function members out of the
// test parameters.
class TakeObjectsRoundTrip : public ::testing::TestWithParam<std::tuple<written6::Form, int>> {};

TEST_P(TakeObjectsRoundTrip, KeysComeBackAndTheDocumentStays) {
    const written6::Form& form = std::get<0>(GetParam());
    const Case& row = kCases[std::get<1>(GetParam())];
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Written");
    FbxAnimStack* stack = FbxAnimStack::Create(scene, "Move");
    FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Base");
    stack->AddMember(layer);
    row.mBuild(scene, layer);
    // A failed assertion inside Animate has only ended Animate. Without this check the test would
    // go on with a half-built scene.
    if (HasFatalFailure()) return;
    // Taken after the build and before the write, so the later comparison sees only what the
    // writer does to the curves.
    const std::vector<Keys> before = AllCurves(*scene);
    const FbxAnimCurveNode* writtenNode = row.mFind(*scene).GetCurveNode(layer);
    ASSERT_NE(writtenNode, nullptr);
    const Keys writtenKeys = KeysOf(writtenNode->GetCurve(row.mChannel));
    // Guards against an empty pass: with no keys on the source side, a curve missing after the
    // read would compare equal.
    ASSERT_FALSE(writtenKeys.empty());

    // Case and form are both in the file name, so no two parameter sets share a file.
    const fs::path path = readertest::TempDir() / (std::string("take_") + row.mName + "_" + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
    EXPECT_EQ(AllCurves(*scene), before) << "writing leaves the document's curves as they were";

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    // Checked apart from mImported, so an import that goes through but leaves an error in its
    // status fails too.
    EXPECT_FALSE(read.mStatus.Error()) << read.mStatus.GetErrorString();
    const FbxAnimStack* backStack = StackNamed(*back, "Move");
    ASSERT_NE(backStack, nullptr);
    ASSERT_GE(backStack->GetLayerCount(), 1);
    const FbxProperty property = row.mFind(*back);
    ASSERT_TRUE(property.IsValid()) << "the animated object comes back";
    const FbxAnimCurveNode* curveNode = property.GetCurveNode(backStack->GetLayer(0));
    ASSERT_NE(curveNode, nullptr) << "the property keeps its curve node";
    // Rows that pass nullptr for mExpected hold an empty function, which tests false and selects
    // the written keys. Only the switcher row computes its own.
    const Keys expected = row.mExpected ? row.mExpected(*back) : writtenKeys;
    EXPECT_EQ(KeysOf(curveNode->GetCurve(row.mChannel)), expected);
}

// Runs every form against every row of kCases. The range follows the array's size, so a new row is
// picked up by itself; its mName becomes part of the test name and must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Forms, TakeObjectsRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(written6::kForms),
                                            ::testing::Range(0, static_cast<int>(std::size(kCases)))),
                         [](const auto& pInfo) {
                             return std::string(kCases[std::get<1>(pInfo.param)].mName) + "_" +
                                    std::get<0>(pInfo.param).mName;
                         });

}  // namespace

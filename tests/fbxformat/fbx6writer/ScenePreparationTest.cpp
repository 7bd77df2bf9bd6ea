// What an FBX 6 export changes in the scene for the time of the write, per
// target: the file holds the older forms (hidden properties absent, area
// lights as point lights with "HotSpot" and "Cone angle", names made
// unique) and the scene after the export is the one handed over, names,
// flags, properties, curves and links included, also when the write fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Fbx6Written.h"
#include "ReaderTestSupport.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerContainer.h"
#include "kit/math/FbxTime.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

using Flags = FbxPropertyFlags;

// Checks that an FBX 6 export puts the older forms into the file and yet leaves the caller's scene
// as it was. BuildScene makes one scene holding a case for each conversion under test, and
// Snapshot turns a scene into text that can be compared before and after a write. The tests then
// look at the written file in two ways: as raw records, which show the older form, and through an
// import, which shows the forms turned back. Two further tests make the write fail, early and
// midway, and expect the same snapshot. The numbers and names in BuildScene are repeated in the
// checks, so both must change together.
struct Built {
    FbxScene* mScene;
    FbxLight* mArea;
};

// The node becomes a direct child of the root, which the read-back relies on when it counts names
// among the root's children.
FbxNode* AddNode(FbxScene* pScene, const char* pName, FbxNodeAttribute* pAttribute = nullptr) {
    FbxNode* node = FbxNode::Create(pScene, pName);
    pScene->GetRootNode()->AddChild(node);
    if (pAttribute) node->SetNodeAttribute(pAttribute);
    return node;
}

Built BuildScene(readertest::KitSession& pSession) {
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    // Repeated names across kinds, an unnamed attribute, a node named Scene.
    FbxNode* box = AddNode(scene, "Box", FbxNull::Create(scene, ""));
    // Box and Scene are the names that clash. The file is expected to hold this second node as
    // "Box_ncl1_1" and the next one as "Scene_ncl1_1", while the scene itself keeps the plain
    // names.
    AddNode(scene, "Box");
    AddNode(scene, "Scene");
    box->AddMaterial(FbxSurfaceMaterial::Create(scene, "Box"));
    // User properties of value types the older targets lack.
    FbxProperty::Create(box, FbxShortDT, "UserShort").Set<short>(7);
    FbxProperty::Create(box, FbxDouble2DT, "UserPair").Set(FbxDouble2(1, 2));
    // A plain double is the counterpart to the two properties above: it must be in the file for
    // every target, so hiding too much is noticed as well.
    FbxProperty::Create(box, FbxDoubleDT, "UserDouble").Set(3.5);
    FbxProperty kept = FbxProperty::Create(box, FbxIntDT, "KeptHidden");
    // This flag is set by the caller, not by the export. The property must stay out of the file,
    // and the flag must still be set afterwards, which the snapshot shows through the printed
    // flags.
    kept.ModifyFlag(Flags::eNotSavable, true);

    // An area light, animated; a spot light with a "HotSpot" of its own.
    FbxLight* area = FbxLight::Create(scene, "AreaLight");
    area->LightType.Set(FbxLight::eArea);
    // The two angles differ so that a swap shows: the inner one is expected as "HotSpot" 20 and
    // the outer one as "Cone angle" 40.
    area->InnerAngle.Set(20.0);
    area->OuterAngle.Set(40.0);
    AddNode(scene, "Lamp", area);
    FbxLight* spot = FbxLight::Create(scene, "Spot");
    // The export uses this same name for area lights, so a cleanup that removed properties by name
    // alone would take this one with it, and the snapshot would differ.
    FbxProperty::Create(spot, FbxDoubleDT, "HotSpot").Set(7.0);
    AddNode(scene, "Spot", spot);

    FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take 001");
    FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Layer0");
    stack->AddMember(layer);
    // The layer made here also carries the blend shape and roll mode curves further down, so it
    // has to exist before them. KeySetValue takes the index of a key, which is why KeyAdd comes
    // first.
    FbxAnimCurve* outer = area->OuterAngle.GetCurve(layer, true);
    outer->KeyAdd(FbxTime(0));
    outer->KeySetValue(0, 40.0f);

    // A blend shape whose channel is animated.
    FbxMesh* mesh = FbxMesh::Create(scene, "Body");
    mesh->InitControlPoints(3);
    FbxNode* body = AddNode(scene, "Body", mesh);
    // A textured material: it travels in the mesh's layers for the write.
    FbxSurfacePhong* skin = FbxSurfacePhong::Create(scene, "Skin");
    body->AddMaterial(skin);
    skin->Diffuse.ConnectSrcObject(FbxFileTexture::Create(scene, "SkinTexture"));
    FbxBlendShape* blendShape = FbxBlendShape::Create(scene, "");
    mesh->AddDeformer(blendShape);
    // The channel and its shape share the name "Smile", and the check looks up the percentage
    // under that name on the body's record.
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, "Smile");
    blendShape->AddBlendShapeChannel(channel);
    FbxShape* shape = FbxShape::Create(scene, "Smile");
    shape->InitControlPoints(3);
    channel->AddTargetShape(shape, 100);
    // The static value, 40, differs from the key value, 25, set below. The check on the object's
    // record expects 40, so a key value written in its place would be caught.
    channel->DeformPercent.Set(40.0);
    FbxAnimCurve* percent = channel->DeformPercent.GetCurve(layer, true);
    percent->KeyAdd(FbxTime(0));
    percent->KeySetValue(0, 25.0f);

    // A second take whose layer moves the box on all three axes.
    FbxAnimStack* second = FbxAnimStack::Create(scene, "Take 002");
    FbxAnimLayer* secondLayer = FbxAnimLayer::Create(scene, "Moves");
    second->AddMember(secondLayer);
    // The curve node is created before the curves for the single axes are asked for.
    box->LclTranslation.GetCurveNode(secondLayer, true);
    for (const char* axis : {"X", "Y", "Z"}) {
        FbxAnimCurve* move = box->LclTranslation.GetCurve(secondLayer, axis, true);
        for (int k = 0; k < 2; ++k) {
            // 46186158000 time units are one second, so the keys lie at 0 and 1 second. The values
            // differ per axis: X goes from 0 to 10, Y from 1 to 11 and Z from 2 to 12, which makes
            // mixed-up axes visible.
            move->KeyAdd(FbxTime(k * 46186158000LL));
            move->KeySetValue(k, float(k * 10 + axis[0] - 'X'));
        }
    }

    // Every constraint kind whose links older files turn round.
    FbxNode* hip = AddNode(scene, "Hip");
    FbxNode* knee = AddNode(scene, "Knee");
    FbxConstraintPosition* constraint = FbxConstraintPosition::Create(scene, "Follow");
    // Here the link is made through the property by its name, while the constraints below use
    // SetConstrainedObject; both ways must survive the write.
    constraint->FindProperty("Constrained Object").ConnectSrcObject(box);
    constraint->AddConstraintSource(hip);
    FbxConstraintRotation::Create(scene, "Turn")->SetConstrainedObject(knee);
    FbxConstraintScale::Create(scene, "Grow")->SetConstrainedObject(hip);
    FbxConstraintAim* aim = FbxConstraintAim::Create(scene, "Look");
    aim->SetConstrainedObject(body);
    aim->AddConstraintSource(box);
    FbxConstraintParent* parent = FbxConstraintParent::Create(scene, "Carry");
    parent->SetConstrainedObject(knee);
    parent->AddConstraintSource(hip);
    FbxConstraintSingleChainIK* ik = FbxConstraintSingleChainIK::Create(scene, "Leg");
    // For this constraint the first joint is what the read-back expects from GetConstrainedObject,
    // so the table there pairs "Leg" with "Hip". The end joint is checked separately.
    ik->SetFirstJointObject(hip);
    ik->SetEndJointObject(knee);
    ik->SetEffectorObject(box);

    // A character whose roll mode is animated, and a control-set plug.
    FbxCharacter* character = FbxCharacter::Create(scene, "Hero");
    FbxProperty rollMode = FbxProperty::Create(character, FbxDoubleDT, "LeftUpLegRollMode");
    rollMode.ModifyFlag(Flags::eAnimatable, true);
    // The file counts roll from the other end, as 100 minus the value: 30.5 is expected as 69.5,
    // and the first key, 12, as 88. A value of 50 would be its own mirror image and prove nothing.
    rollMode.Set(30.5);
    FbxAnimCurve* roll = rollMode.GetCurve(layer, true);
    roll->KeyAdd(FbxTime(0));
    roll->KeySetValue(0, 12.0f);
    roll->KeyAdd(FbxTime(46186158000LL));
    roll->KeySetValue(1, 80.0f);
    FbxProperty::Create(character, FbxDoubleDT, "SnSReachHead").Set(1.0);
    // Snapshot prints this number, so a version changed for the write and not put back makes the
    // comparison fail.
    character->SetVersionNumber(201300);
    // Time markers: the older targets find them in the settings' older block.
    FbxGlobalSettings& settings = scene->GetGlobalSettings();
    settings.AddTimeMarker({"Start", FbxTime(0), false});
    settings.AddTimeMarker({"Loop", FbxTime(46186158000LL), true});
    // The index counts from 0, so 1 selects "Loop". It is not the first marker, so a lost index
    // does not pass as a correct one.
    settings.SetCurrentTimeMarker(1);
    FbxControlSetPlug* plug = FbxControlSetPlug::Create(scene, "Rig");
    FbxProperty::Create(plug, FbxDoubleDT, "LeafLeftUpLegRoll1").Set(0.25);
    return {scene, area};
}

// Names, flags, properties (values, flags, limits, links), curves and
// character versions of every object of the scene, in scene order.
std::string Snapshot(FbxScene* pScene) {
    // Objects and properties are printed in the order the scene gives them, so a changed order
    // counts as a difference just like a changed value.
    std::ostringstream out;
    for (int i = 0; i < pScene->GetSrcObjectCount(); ++i) {
        FbxObject* object = pScene->GetSrcObject(i);
        out << object->GetClassId().GetName() << " '" << object->GetName() << "' " << object->GetObjectFlags() << "\n";
        if (auto* character = FbxCast<FbxCharacter>(object)) out << " version " << character->GetVersionNumber() << "\n";
        if (auto* settings = FbxCast<FbxGlobalSettings>(object))
            for (int m = 0; m < settings->GetTimeMarkerCount(); ++m)
                out << " marker " << settings->TimeMarkerAt(m)->mName.Buffer() << " " << settings->TimeMarkerAt(m)->mTime.Get()
                    << " " << settings->TimeMarkerAt(m)->mLoop << "\n";
        // Layers are not reached by the property walk below, so their content gets lines of its
        // own. Materials and textures placed there for the write and left behind would turn a 0
        // into a 1.
        if (auto* geometry = FbxCast<FbxLayerContainer>(object))
            for (int l = 0; l < geometry->GetLayerCount(); ++l)
                out << " layer " << l << " materials " << (geometry->GetLayer(l)->GetMaterials() != nullptr)
                    << " diffuse " << (geometry->GetLayer(l)->GetTextures(FbxLayerElement::eTextureDiffuse) != nullptr)
                    << "\n";
        if (auto* curve = FbxCast<FbxAnimCurve>(object))
            for (int k = 0; k < curve->KeyGetCount(); ++k)
                out << " key " << curve->KeyGetTime(k).Get() << " " << curve->KeyGetValue(k) << " "
                    << curve->KeyGetInterpolation(k) << "\n";
        for (FbxProperty p = object->RootProperty.FirstInTree(); p.IsValid(); p = p.NextInTree()) {
            out << " " << p.GetHierarchicalName().Buffer() << " " << p.GetPropertyDataType().GetName() << " flags "
                << p.GetFlags() << " own " << p.HasOwnValue();
            // The value is printed by kind: strings as text, types made of doubles number by
            // number, other numbers and enums converted to double. A property of another type
            // still gets its name, type, flags and links.
            const EFbxType type = p.GetPropertyDataType().ToEnum();
            const int doubles = FbxDoubleCountOf(type);
            if (type == eFbxString) {
                out << " '" << p.Get<FbxString>().Buffer() << "'";
            } else if (doubles > 0) {
                // Sixteen doubles hold the largest case, a 4 by 4 matrix.
                double values[16] = {};
                if (p.Get(values, type)) for (int v = 0; v < doubles; ++v) out << " " << values[v];
            } else if ((type >= eFbxChar && type <= eFbxDouble) || type == eFbxEnum) {
                double value = 0;
                if (p.Get(&value, eFbxDouble)) out << " " << value;
            }
            if (p.HasLowerLimit()) out << " min " << p.GetLowerLimit();
            if (p.HasUpperLimit()) out << " max " << p.GetUpperLimit();
            // Links are printed as object addresses, so a link moved to another object of the same
            // name is noticed. It also means that snapshots can be compared only for the same
            // scene within one run.
            for (int s = 0; s < p.GetSrcObjectCount(); ++s) out << " <" << p.GetSrcObject(s);
            for (int d = 0; d < p.GetDstObjectCount(); ++d) out << " >" << p.GetDstObject(d);
            out << "\n";
        }
    }
    return out.str();
}

struct TargetRow {
    const char* mTarget;
    bool mShortHidden;  // value types 1 to 8
    bool mPairHidden;   // two doubles
};
// The last two rows expect nothing hidden, the same as FBX201000. The test also requires their
// writes to succeed, so a target string such as "NotATarget" must not make the export fail.
const TargetRow kTargets[] = {
    {"FBX201000", false, false}, {"FBX200900", true, false},   {"FBX200611", true, true},
    {"FBX200900v7", false, false}, {"NotATarget", false, false},
};

// The comparison is by exact name, case included.
bool Has(const std::vector<std::string>& pNames, const char* pName) {
    return std::find(pNames.begin(), pNames.end(), pName) != pNames.end();
}

// The last value of an object's property entry as a number; NaN when the
// block has no entry of that name.
double WrittenNumber(const written::Record& pObject, const char* pName) {
    // Both block names and both entry names are tried, so the caller need not know which layout
    // the target uses. NaN is unequal to every number, itself included, so an EXPECT_EQ on a
    // missing entry fails and does not crash.
    for (const char* block : {"Properties60", "Properties70"})
        if (const written::Record* properties = pObject.Child(block))
            for (const char* entry : {"Property", "P"})
                if (const written::Record* property = properties->Child(entry, pName))
                    return std::stod(property->mValues.back());
    return std::nan("");
}

// Five targets times two modes make ten rounds. Each has its own session and a newly built scene,
// so one round's leftovers cannot hide or cause a failure in the next. The text in "what" names
// the round in a failure message.
TEST(Fbx6ScenePreparation, EveryTargetWritesTheOlderFormAndGivesTheSceneBack) {
    for (const TargetRow& row : kTargets) {
        for (const int mode : {FbxWriterV6::eBinary, FbxWriterV6::eASCII}) {
            const std::string what = std::string(row.mTarget) + " mode " + std::to_string(mode);
            readertest::KitSession session;
            const Built built = BuildScene(session);
            // Taken before the write and compared right after it, before the import adds another
            // scene to the session.
            const std::string before = Snapshot(built.mScene);
            const auto path = readertest::TempDir() / (std::string("prepare_") + row.mTarget + std::to_string(mode) + ".fbx");
            ASSERT_TRUE(written6::Write(session, built.mScene, path, mode, row.mTarget).mOk) << what;
            EXPECT_EQ(Snapshot(built.mScene), before) << what;

            // The record pointers used below point into this object, so it has to outlive them.
            const written::Record file = written6::ReadFile(path);
            const written::Record* box = written6::Object(file, "Model", "Model::Box");
            ASSERT_NE(box, nullptr) << what;
            const auto names = written6::PropertyNames(*box);
            // Has is negated because the row states what is hidden: for FBX200900 "UserShort" must
            // be absent while "UserPair" must be present.
            EXPECT_EQ(!Has(names, "UserShort"), row.mShortHidden) << what;
            EXPECT_EQ(!Has(names, "UserPair"), row.mPairHidden) << what;
            EXPECT_TRUE(Has(names, "UserDouble")) << what;
            EXPECT_FALSE(Has(names, "KeptHidden")) << what;
            // The second box and the node named Scene carry clash suffixes.
            EXPECT_NE(written6::Object(file, "Model", "Model::Box_ncl1_1"), nullptr) << what;
            const written::Record* lamp = written6::Object(file, "Model", "Model::Lamp");
            ASSERT_NE(lamp, nullptr) << what;
            const auto lampNames = written6::PropertyNames(*lamp);
            // 0 is the number of the point light type; the light was built as an area light.
            EXPECT_EQ(WrittenNumber(*lamp, "LightType"), 0.0) << what;
            EXPECT_EQ(WrittenNumber(*lamp, "HotSpot"), 20.0) << what;
            EXPECT_EQ(WrittenNumber(*lamp, "Cone angle"), 40.0) << what;
            // The channel's percentage on its geometry, under the shape's name.
            const written::Record* body = written6::Object(file, "Model", "Model::Body");
            ASSERT_NE(body, nullptr) << what;
            EXPECT_EQ(WrittenNumber(*body, "Smile"), 40.0) << what;
            // Roll modes counted from the other end; newer properties left out.
            const written::Record* hero = nullptr;
            for (const written::Record& object : file.Child("Objects")->mChildren)
                if (object.Value(0) == "Character::Hero") hero = &object;
            ASSERT_NE(hero, nullptr) << what;
            EXPECT_EQ(WrittenNumber(*hero, "LeftUpLegRollMode"), 69.5) << what;
            EXPECT_FALSE(Has(written6::PropertyNames(*hero), "SnSReachHead")) << what;
            // Its keys too, in the take: the first key's time, then its value.
            const written::Record* takes = file.Child("Takes");
            const written::Record* take = takes ? takes->Child("Take", "Take 001") : nullptr;
            ASSERT_NE(take, nullptr) << what;
            const written::Record* rollKeys = nullptr;
            for (const written::Record& object : take->mChildren)
                if (object.Value(0).ends_with("::Hero"))
                    if (const written::Record* channel = object.Child("Channel", "LeftUpLegRollMode"))
                        rollKeys = channel->Child("Key");
            ASSERT_NE(rollKeys, nullptr) << what;
            // Value 0 of the key record is the time and value 1 the first key's value: 100 minus
            // 12 is 88.
            EXPECT_EQ(std::stod(rollKeys->Value(1)), 88.0) << what;
            const written::Record* rig = nullptr;
            for (const written::Record& object : file.Child("Objects")->mChildren)
                if (object.Value(0) == "ControlSetPlug::Rig") rig = &object;
            ASSERT_NE(rig, nullptr) << what;
            EXPECT_FALSE(Has(written6::PropertyNames(*rig), "LeafLeftUpLegRoll1")) << what;

            // Read back: the original names, the light's angles and type.
            FbxScene* read = FbxScene::Create(session.Manager(), "");
            ASSERT_TRUE(session.Import(path, read).mImported) << what;
            std::vector<std::string> nodeNames;
            for (int i = 0; i < read->GetRootNode()->GetChildCount(); ++i)
                nodeNames.push_back(read->GetRootNode()->GetChild(i)->GetName());
            // Both boxes must have lost their suffix again. Had one kept "Box_ncl1_1", the count
            // would be 1.
            EXPECT_EQ(std::count(nodeNames.begin(), nodeNames.end(), "Box"), 2) << what;
            EXPECT_EQ(std::count(nodeNames.begin(), nodeNames.end(), "Scene"), 1) << what;
            FbxNode* readLamp = read->GetRootNode()->FindChild("Lamp");
            ASSERT_TRUE(readLamp && readLamp->GetLight()) << what;
            // The area type itself does not come back: the file holds a point light, and the
            // reader is expected to take it as one. The two angles do survive.
            EXPECT_EQ(readLamp->GetLight()->LightType.Get(), FbxLight::ePoint) << what;
            EXPECT_DOUBLE_EQ(readLamp->GetLight()->InnerAngle.Get(), 20.0) << what;
            EXPECT_DOUBLE_EQ(readLamp->GetLight()->OuterAngle.Get(), 40.0) << what;
            // The time markers.
            const FbxGlobalSettings& readSettings = read->GetGlobalSettings();
            ASSERT_EQ(readSettings.GetTimeMarkerCount(), 2) << what;
            EXPECT_STREQ(readSettings.TimeMarkerAt(1)->mName.Buffer(), "Loop") << what;
            EXPECT_TRUE(readSettings.TimeMarkerAt(1)->mLoop) << what;
            EXPECT_EQ(readSettings.GetCurrentTimeMarker(), 1) << what;
            // The roll mode counted as the host counts it.
            FbxCharacter* heroRead = read->GetSrcObjectCount<FbxCharacter>() == 1 ? read->GetSrcObject<FbxCharacter>(0) : nullptr;
            // The lookup above gives null unless exactly one character was read, so a doubled
            // character fails here too.
            ASSERT_NE(heroRead, nullptr) << what;
            // Reading mirrors the value once more: 100 minus 69.5 is 30.5. A conversion missing on
            // the reading side would leave 69.5.
            EXPECT_DOUBLE_EQ(heroRead->FindProperty("LeftUpLegRollMode").Get<FbxDouble>(), 30.5) << what;
            // Constraint links point from the constrained object again.
            const struct {
                const char* mConstraint;
                const char* mConstrained;
            } links[] = {{"Follow", "Box"}, {"Turn", "Knee"}, {"Grow", "Hip"},
                         {"Look", "Body"},  {"Carry", "Knee"}, {"Leg", "Hip"}};
            for (const auto& link : links) {
                FbxConstraint* constraint = nullptr;
                // The constraint is looked up by name, so the check does not depend on the order
                // in which the reader creates the objects.
                for (int i = 0; i < read->GetSrcObjectCount<FbxConstraint>(); ++i)
                    if (std::string(read->GetSrcObject<FbxConstraint>(i)->GetName()) == link.mConstraint)
                        constraint = read->GetSrcObject<FbxConstraint>(i);
                ASSERT_NE(constraint, nullptr) << what << " " << link.mConstraint;
                FbxObject* constrained = constraint->GetConstrainedObject();
                // A constraint without a constrained object compares as an empty string, which
                // gives a readable mismatch where a null pointer would crash.
                EXPECT_STREQ(constrained ? constrained->GetName() : "", link.mConstrained) << what;
                if (auto* ik = FbxCast<FbxConstraintSingleChainIK>(constraint)) {
                    FbxObject* end = ik->GetEndJointObject();
                    EXPECT_STREQ(end ? end->GetName() : "", "Knee") << what;
                }
            }
            std::filesystem::remove(path);
        }
    }
}

TEST(Fbx6ScenePreparation, AFailedWriteGivesTheSceneBackToo) {
    readertest::KitSession session;
    const Built built = BuildScene(session);
    const std::string before = Snapshot(built.mScene);
    // The folder does not exist, so the file cannot be created there. The target is the one that
    // hides the most value types, which leaves the most flags to put back.
    const auto path = readertest::TempDir() / "no_such_folder" / "prepare.fbx";
    EXPECT_FALSE(written6::Write(session, built.mScene, path, FbxWriterV6::eBinary, "FBX200611").mOk);
    EXPECT_EQ(Snapshot(built.mScene), before);
}

#ifndef _WIN32
// The disk fills up halfway through the file: the scene comes back just as
// after a good write and the user's file stays as it was.
TEST(Fbx6ScenePreparation, AWriteFailingMidwayGivesTheSceneBackAndKeepsTheOldFile) {
    for (const int mode : {FbxWriterV6::eBinary, FbxWriterV6::eASCII, FbxWriterV6::eEncrypted}) {
        SCOPED_TRACE(mode);
        readertest::KitSession session;
        const Built built = BuildScene(session);
        // One snapshot serves both writes below, so the final comparison also covers the good
        // write that comes first.
        const std::string before = Snapshot(built.mScene);
        const auto path = readertest::TempDir() / ("prepare_midway" + std::to_string(mode) + ".fbx");
        ASSERT_TRUE(written6::Write(session, built.mScene, path, mode, "FBX200611").mOk);
        // The good write supplies the full size, and half of it is the limit further down. That
        // way the failure comes while content is being written and not at the opening of the file.
        const auto size = std::filesystem::file_size(path);
        {
            // Replaces the good file with a short text that stands for the user's older file. The
            // inner scope closes the stream, so the text is on disk before the next write begins.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << "the user's file";
        }
        written6::Result failed;
        {
            // The limit lasts for this block alone, so the checks and the later rounds run without
            // it. The result is declared outside in order to outlive the block.
            written6::FileSizeLimit limit(size / 2);
            failed = written6::Write(session, built.mScene, path, mode, "FBX200611");
        }
        EXPECT_FALSE(failed.mOk);
        EXPECT_EQ(std::string(failed.mStatus.GetErrorString()), "Out of disk space while writing " + path.string());
        EXPECT_EQ(Snapshot(built.mScene), before);
        std::ifstream in(path, std::ios::binary);
        // The failed write aimed at this same path, so the old text proves that the target was not
        // truncated or partly overwritten.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's file");
        std::filesystem::remove(path);
    }
}
#endif

// Each write numbers the names reading "Scene" from the start.
TEST(Fbx6ScenePreparation, TwoWritesGiveTheSceneTheSameSuffix) {
    // Both writes share one session and one scene on purpose: a counter kept in either of them
    // would carry over and give the second file "Scene_ncl1_2".
    readertest::KitSession session;
    const Built built = BuildScene(session);
    std::vector<std::string> sceneNames;
    for (int write = 0; write < 2; ++write) {
        const auto path = readertest::TempDir() / ("prepare_twice" + std::to_string(write) + ".fbx");
        ASSERT_TRUE(written6::Write(session, built.mScene, path, FbxWriterV6::eASCII, "FBX201000").mOk);
        const written::Record file = written6::ReadFile(path);
        for (const written::Record* model : file.Child("Objects")->Children("Model"))
            if (model->Value(0).rfind("Model::Scene_ncl1_", 0) == 0) sceneNames.push_back(model->Value(0));
        std::filesystem::remove(path);
    }
    // One node is named "Scene", so two writes must give exactly two matches. The assertion also
    // protects the indexing below.
    ASSERT_EQ(sceneNames.size(), 2u);
    EXPECT_EQ(sceneNames[0], "Model::Scene_ncl1_1");
    EXPECT_EQ(sceneNames[1], sceneNames[0]);
}

}  // namespace

// A scene adapted to older targets while it is written and given back as it
// was: every object, flag, property value and link is the same after an
// export, for every target and for a write that fails; the files of older
// targets carry the older forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "fbxformat/fbx7/FbxWriterV7.h"
#include "StatedFbx.h"
#include "WrittenRecords.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxNode.h"

namespace {

namespace fs = std::filesystem;
using Flags = FbxPropertyFlags;

// Serves objects and properties, sources and destinations alike, with the callback supplying the
// item at an index. Names are listed in link order, so a link put back in another place changes
// the text as much as a lost one.
void Names(std::ostream& pOut, const char* pWhat, int pCount, const std::function<FbxObject*(int)>& pAt) {
    pOut << ' ' << pWhat << '[';
    for (int i = 0; i < pCount; ++i) pOut << pAt(i)->GetName() << ';';
    pOut << ']';
}

// Everything a host can see of the scene's objects, one line per object and
// per property.
std::string Snapshot(FbxScene* pScene) {
    // Two snapshots are compared as plain text, so whatever the preparation might alter has to be
    // printed here; a change to something left out would go unnoticed.
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so a value restored only
    // approximately still shows.
    out.precision(17);
    for (int i = 0; i < pScene->GetSrcObjectCount(); ++i) {
        FbxObject* object = pScene->GetSrcObject(i);
        out << object->GetClassId().GetName() << ' ' << object->GetName() << " flags " << object->GetObjectFlags();
        Names(out, "src", object->GetSrcObjectCount(), [&](int j) { return object->GetSrcObject(j); });
        Names(out, "dst", object->GetDstObjectCount(), [&](int j) { return object->GetDstObject(j); });
        // The version number is not among the properties printed below, so it needs its own entry.
        if (auto* character = FbxCast<FbxCharacter>(object)) out << " version " << character->GetVersionNumber();
        // Key times and values are printed because roll modes and camera indices are converted in
        // their curves too, not just in their static values.
        if (auto* curve = FbxCast<FbxAnimCurve>(object))
            for (int k = 0; k < curve->KeyGetCount(); ++k)
                out << " key " << curve->KeyGetTime(k).Get() << ' ' << curve->KeyGetValue(k);
        out << '\n';
        for (FbxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
            // Flags and the own-value mark are included since a property can hold the right value
            // again and still differ in these.
            out << "  " << p.GetHierarchicalName().Buffer() << ' ' << p.GetPropertyDataType().GetName() << " flags "
                << static_cast<unsigned>(p.GetFlags()) << " own " << p.HasOwnValue() << " =";
            // The value is read according to its type: text as it is, types made of doubles as a
            // list, and the remaining simple types up to eFbxEnum converted to one double. Other
            // types show only name, flags and links.
            const EFbxType type = p.GetPropertyDataType().GetType();
            if (type == eFbxString) {
                FbxString text;
                p.Get(&text, eFbxString);
                out << text.Buffer();
            } else if (const int count = FbxDoubleCountOf(type); count > 0) {
                std::vector<double> values(static_cast<size_t>(count));
                p.Get(values.data(), type);
                for (double value : values) out << ' ' << value;
            } else if (type != eFbxUndefined && type <= eFbxEnum) {
                double value = 0;
                p.Get(&value, eFbxDouble);
                out << ' ' << value;
            }
            // Links on properties are listed apart from those of the object; a constraint's
            // targets and the curve nodes hang here.
            Names(out, "src", p.GetSrcObjectCount(), [&](int j) { return p.GetSrcObject(j); });
            Names(out, "dst", p.GetDstObjectCount(), [&](int j) { return p.GetDstObject(j); });
            out << '\n';
        }
    }
    return out.str();
}

const FbxTime kSecond = FbxTime(46186158000LL);

// A camera's 1-based place among the scene's cameras; 0 when absent.
int CameraPosition(const FbxScene& pScene, const char* pName) {
    // Adding one to the index leaves 0 free to mean that no camera has the name.
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxCamera>(); ++i)
        if (std::string(pScene.GetSrcObject<FbxCamera>(i)->GetName()) == pName) return i + 1;
    return 0;
}

// The keys of a property's curve in the first layer of the scene's stack
// of that name.
std::vector<float> Keys(FbxScene& pScene, const FbxProperty& pProperty, const char* pStack) {
    // A missing stack, layer or curve gives an empty list, so the caller's comparison fails
    // instead of the helper crashing. Passing false to GetCurve keeps the lookup from creating a
    // curve.
    std::vector<float> keys;
    auto* stack = FbxCast<FbxAnimStack>(pScene.FindSrcObject(pStack));
    FbxAnimLayer* layer = stack && stack->GetMemberCount<FbxAnimLayer>() > 0 ? stack->GetMember<FbxAnimLayer>(0) : nullptr;
    FbxAnimCurve* curve = layer ? pProperty.GetCurve(layer, false) : nullptr;
    for (int k = 0; curve && k < curve->KeyGetCount(); ++k) keys.push_back(curve->KeyGetValue(k));
    return keys;
}

// Lights of two kinds, a constraint, a character, a camera switcher, and
// stacks with and without a written first layer.
void BuildScene(FbxScene* pScene) {
    // Every node made through this helper hangs under the root; the switcher's node further down
    // is created without it, as it must have no parent.
    auto node = [&](const char* pName) {
        FbxNode* n = FbxNode::Create(pScene, pName);
        pScene->GetRootNode()->AddChild(n);
        return n;
    };
    // The area light shows two conversions at once: its type becomes a point light for 2011, and
    // its angles of 10 and 50 go out as "HotSpot" and "Cone angle" up to 2012.
    FbxLight* area = FbxLight::Create(pScene, "Area");
    area->LightType.Set(FbxLight::eArea);
    area->InnerAngle.Set(10.0);
    area->OuterAngle.Set(50.0);
    node("Lamp")->SetNodeAttribute(area);
    FbxLight* spot = FbxLight::Create(pScene, "Spot");
    spot->LightType.Set(FbxLight::eSpot);
    node("Spotlight")->SetNodeAttribute(spot);
    FbxNode* target = node("Target");
    FbxNode* follower = node("Follower");
    FbxConstraintPosition* follow = FbxConstraintPosition::Create(pScene, "Follow");
    // Constrained object and source are different nodes, so a reader that mixed up the two roles
    // after turning the links round would be caught by name.
    follow->SetConstrainedObject(follower);
    follow->AddConstraintSource(target);

    // A character with settings that files up to 2012 do not know, and
    // limb roll modes those files count from the other end: a switch and
    // an animated number.
    FbxCharacter* character = FbxCharacter::Create(pScene, "Walker");
    for (const char* name : {"RealisticShoulder", "LeftArmRollExLink"}) {
        FbxProperty property = FbxProperty::Create(character, FbxDoubleDT, name);
        property.Set(0.5);
    }
    // A boolean roll mode is written unchanged for every target, while the number below is counted
    // from the other end for older ones: 30 becomes 100 - 30 = 70.
    FbxProperty::Create(character, FbxBoolDT, "LeftUpLegRollMode").Set(true);
    FbxProperty armRoll = FbxProperty::Create(character, FbxDoubleDT, "LeftArmRollMode");
    // Made animatable because it receives a curve on the first layer below.
    armRoll.ModifyFlag(Flags::eAnimatable, true);
    armRoll.Set(30.0);

    // An animated blend-shape channel, on the first stack's first layer.
    FbxMesh* mesh = FbxMesh::Create(pScene, "FaceMesh");
    node("Face")->SetNodeAttribute(mesh);
    mesh->InitControlPoints(3);
    FbxBlendShape* blendShape = FbxBlendShape::Create(pScene, "Expressions");
    blendShape->SetGeometry(mesh);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(pScene, "SmileChannel");
    blendShape->AddBlendShapeChannel(channel);
    FbxShape* smile = FbxShape::Create(pScene, "Smile");
    // The shape has as many control points as the mesh it deforms.
    smile->InitControlPoints(3);
    channel->AddTargetShape(smile);
    FbxAnimStack* take = FbxAnimStack::Create(pScene, "Take");
    FbxAnimLayer* base = FbxAnimLayer::Create(pScene, "TakeBase");
    take->AddMember(base);
    // Passing true creates the curve on the layer if there is none. KeyAdd returns the index of
    // the new key, which KeySet then fills.
    if (FbxAnimCurve* curve = channel->DeformPercent.GetCurve(base, true))
        curve->KeySet(curve->KeyAdd(FbxTime()), FbxTime(), 40.0f);
    if (FbxAnimCurve* curve = armRoll.GetCurve(base, true)) {
        // The keys 20 and 90 are not mirror images of each other around 50, so a curve left
        // inverted after the export or the import cannot look right.
        curve->KeySet(curve->KeyAdd(FbxTime()), FbxTime(), 20.0f);
        curve->KeySet(curve->KeyAdd(kSecond), kSecond, 90.0f);
    }

    // The scene's camera switcher (a node without parent) lists its cameras
    // in another order than the scene holds them, and cuts from one to the
    // other.
    for (const char* name : {"Near", "Far"}) node(name)->SetNodeAttribute(FbxCamera::Create(pScene, name));
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(pScene, "Cuts");
    // The names are appended as Far, Near although the cameras were created as Near, Far. An index
    // counted in the switcher's list therefore means another camera than one counted in the scene.
    for (const char* name : {"Far", "Near"}) switcher->AppendCameraName(name);
    FbxNode::Create(pScene, "Switcher")->SetNodeAttribute(switcher);
    // The scene reaches its switcher through the producer camera settings, and the test asks for
    // it there again after reading.
    pScene->GetProducerCameraSettings().AssignCameraSwitcher(switcher);
    if (FbxAnimCurve* curve = switcher->CameraIndex.GetCurve(base, true)) {
        // Keys hold positions among the scene's cameras, so they are looked up by name instead of
        // being written as constants.
        curve->KeySet(curve->KeyAdd(FbxTime()), FbxTime(), float(CameraPosition(*pScene, "Near")));
        curve->KeySet(curve->KeyAdd(kSecond), kSecond, float(CameraPosition(*pScene, "Far")));
    }

    // The two stacks cover both ways of lacking a written first layer: "Bare" has no layer at all,
    // and "HiddenFirst" begins with one that is not savable.
    FbxAnimStack::Create(pScene, "Bare");
    FbxAnimStack* hidden = FbxAnimStack::Create(pScene, "HiddenFirst");
    FbxAnimLayer* kept = FbxAnimLayer::Create(pScene, "Kept out");
    kept->SetObjectFlags(FbxObject::eSavable, false);
    // The unsavable layer is added before "Second", so the stack does have a layer that gets
    // written, just not in first place.
    hidden->AddMember(kept);
    hidden->AddMember(FbxAnimLayer::Create(pScene, "Second"));
}

// Reports failure only through its result, without an expectation of its own, because one test
// below needs the export to fail.
bool Export(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, const char* pVersion,
            bool pBinary) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    bool ok = exporter->Initialize(pPath.string().c_str(), pBinary ? 0 : 1, pSession.Settings());
    if (ok) ok = exporter->SetFileExportVersion(pVersion);
    if (ok) ok = exporter->Export(pScene);
    exporter->Destroy();
    return ok;
}

// The "P" records of each object record of the file: object name -> name
// -> first number.
using StatedProperties = std::map<std::string, std::map<std::string, double>>;

// Walks the file through the field container, where each block entered is left and each field
// found is closed again before the next search. Values are taken in the order they are stored, so
// a skipped value still has to be read.
StatedProperties ReadStatedProperties(const fs::path& pPath) {
    StatedProperties stated;
    stated::WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        for (int f = 0; f < c.GetFieldCount(); ++f) {
            const std::string type = c.GetFieldName(f);
            for (int o = 0; o < c.CountFieldOccurrences(type.c_str()); ++o) {
                if (!c.FindFieldOccurrence(type.c_str(), o)) continue;
                // The object's id comes before its name and is read only to get past it.
                c.NextLong();
                std::string name = c.NextString();
                // Drops the type prefix: in "Geometry::FaceMesh" the separator is at 8, so the
                // name starts at 10. A name without a separator is kept whole.
                name = name.substr(name.find("::") == std::string::npos ? 0 : name.find("::") + 2);
                // The entry is made even if the object states no properties. Objects sharing a
                // name also share an entry, as the nodes and cameras called "Near" do, so checks
                // are best made on names used once.
                auto& properties = stated[name];
                if (c.EnterBlock()) {
                    if (c.FindField("Properties70") && c.EnterBlock()) {
                        while (c.FindField("P")) {
                            const std::string property = c.NextString();
                            const std::string kind = c.NextString();
                            // Passes over subtype and flags, which stand between the type and the
                            // value.
                            c.NextString(), c.NextString();
                            // The read call has to match the stored type. Types without a number
                            // here are entered as 0.0, so a caller can still count them as
                            // present.
                            if (kind == "enum" || kind == "int" || kind == "Integer" || kind == "bool")
                                properties[property] = static_cast<double>(c.NextLong());
                            else if (kind == "Number" || kind == "double" || kind == "float")
                                properties[property] = c.NextDouble();
                            else
                                properties[property] = 0.0;
                            c.CloseField();
                        }
                        c.ExitBlock();
                        c.CloseField();
                    }
                    c.ExitBlock();
                }
                c.CloseField();
            }
        }
        c.ExitBlock();
        c.CloseField();
    });
    return stated;
}

// The kinds of the file's links that name a property of that name: "PO"
// when the property is the source, "OP" when it is the destination.
std::vector<std::string> LinkKindsNaming(const fs::path& pPath, const std::string& pProperty) {
    // Returns one entry for each matching link, so comparing with a one-element list also proves
    // that the link was not written twice or in both directions.
    std::vector<std::string> kinds;
    stated::WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Connections") || !c.EnterBlock()) return;
        while (c.FindField("C")) {
            const std::string kind = c.NextString();
            if (kind == "PO") {
                // A "PO" link states source id, source property and destination id, so one number
                // comes before the name.
                c.NextLong();
                if (c.NextString() == pProperty) kinds.push_back(kind);
            } else if (kind == "OP") {
                // An "OP" link states both ids before the destination property, so two numbers are
                // passed over.
                c.NextLong(), c.NextLong();
                if (c.NextString() == pProperty) kinds.push_back(kind);
            }
            c.CloseField();
        }
        c.ExitBlock();
        c.CloseField();
    });
    return kinds;
}

struct TargetCase {
    const char* mVersion;
    bool mAreaAsPoint;  // 2011: area lights go out as point lights
    bool mOlderAngles;  // up to 2012: "HotSpot" and "Cone angle"
    bool mReversedLinks;  // up to 2014: a constrained object is a destination
};

// The older forms fall away step by step: 2011 has all three, 2012 keeps the angles and the
// reversed links, 2013 and 2014 keep only the links, and from 2016 on none is left.
const TargetCase kTargets[] = {
    {"FBX201100", true, true, true},    {"FBX201200", false, true, true},   {"FBX201300", false, false, true},
    {"FBX201400", false, false, true},  {"FBX201600", false, false, false}, {"FBX201800", false, false, false},
    {"FBX202000", false, false, false},
};

TEST(ScenePreparation, EveryTargetGetsItsFormAndTheSceneComesBackUnchanged) {
    for (const TargetCase& target : kTargets) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::string(target.mVersion) + (binary ? " binary" : " ASCII"));
            readertest::KitSession session;
            FbxScene* scene = FbxScene::Create(session.Manager(), "");
            BuildScene(scene);
            const std::string before = Snapshot(scene);
            const fs::path path = readertest::TempDir() / "prepared.fbx";
            ASSERT_TRUE(Export(session, scene, path, target.mVersion, binary));
            // Compared straight after the export, before the import below adds a second scene to
            // the same session.
            EXPECT_EQ(Snapshot(scene), before);

            const StatedProperties stated = ReadStatedProperties(path);
            const auto area = stated.find("Area");
            ASSERT_NE(area, stated.end());
            // An absent type is the template's: a point light.
            const auto type = area->second.find("LightType");
            // 0 is the point light and 3 the area light. A missing record counts as 0, so for 2011
            // the writer may state the type or leave it out.
            EXPECT_EQ(type == area->second.end() ? 0.0 : type->second, target.mAreaAsPoint ? 0.0 : 3.0);
            // Old and new names exclude each other: exactly one of "InnerAngle" and "HotSpot" may
            // be in the file.
            EXPECT_EQ(area->second.count("InnerAngle"), target.mOlderAngles ? 0u : 1u);
            EXPECT_EQ(area->second.count("HotSpot"), target.mOlderAngles ? 1u : 0u);
            if (target.mOlderAngles) {
                // The angles are only renamed; their numbers stay the same.
                EXPECT_EQ(area->second.at("HotSpot"), 10.0);
                EXPECT_EQ(area->second.at("Cone angle"), 50.0);
            }

            const auto walker = stated.find("Walker");
            ASSERT_NE(walker, stated.end());
            for (const char* name : {"RealisticShoulder", "LeftArmRollExLink"})
                EXPECT_EQ(walker->second.count(name), target.mOlderAngles ? 0u : 1u) << name;
            EXPECT_EQ(walker->second.at("LeftUpLegRollMode"), 1.0) << "a switch is stored alike";
            // Older files count the roll from the other end, so 30 is stated as 100 - 30 = 70.
            EXPECT_EQ(walker->second.at("LeftArmRollMode"), target.mOlderAngles ? 70.0 : 30.0);
            // The file must hold exactly one link naming this property, in the direction its
            // target uses.
            EXPECT_EQ(LinkKindsNaming(path, "Constrained Object"),
                      std::vector<std::string>{target.mReversedLinks ? "PO" : "OP"});

            // Read back, the older forms become the current one again.
            FbxScene* back = FbxScene::Create(session.Manager(), "");
            const auto result = session.Import(path, back);
            ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
            auto* light = FbxCast<FbxLight>(back->FindSrcObject("Area"));
            ASSERT_NE(light, nullptr);
            EXPECT_EQ(light->InnerAngle.Get(), 10.0);
            EXPECT_EQ(light->OuterAngle.Get(), 50.0);
            // This conversion loses information: a 2011 file states a point light, so the area
            // light cannot come back. The angles above do.
            EXPECT_EQ(light->LightType.Get(), target.mAreaAsPoint ? FbxLight::ePoint : FbxLight::eArea);
            // Constraint links written the older way read back the current way.
            auto* follow = FbxCast<FbxConstraint>(back->FindSrcObject("Follow"));
            ASSERT_NE(follow, nullptr);
            ASSERT_NE(follow->GetConstrainedObject(), nullptr);
            EXPECT_STREQ(follow->GetConstrainedObject()->GetName(), "Follower");
            ASSERT_EQ(follow->GetConstraintSourceCount(), 1);
            EXPECT_STREQ(follow->GetConstraintSource(0)->GetName(), "Target");
            // Stacks go out with a first layer the file carries.
            auto* hidden = FbxCast<FbxAnimStack>(back->FindSrcObject("HiddenFirst"));
            ASSERT_NE(hidden, nullptr);
            // While prepared, the stack holds the new "Base Layer", then "Kept out" and "Second".
            // The unsavable one is not written, which leaves two.
            ASSERT_EQ(hidden->GetMemberCount<FbxAnimLayer>(), 2);
            EXPECT_STREQ(hidden->GetMember<FbxAnimLayer>(0)->GetName(), "Base Layer");
            EXPECT_STREQ(hidden->GetMember<FbxAnimLayer>(1)->GetName(), "Second");
            // The character's roll modes and keys as they were.
            auto* walkerBack = FbxCast<FbxCharacter>(back->FindSrcObject("Walker"));
            ASSERT_NE(walkerBack, nullptr);
            EXPECT_TRUE(walkerBack->FindProperty("LeftUpLegRollMode").Get<FbxBool>());
            const FbxProperty armRoll = walkerBack->FindProperty("LeftArmRollMode");
            // For targets up to 2012 the file states 70, so getting 30 shows that the reader turns
            // the value back; for later ones nothing is converted.
            EXPECT_EQ(armRoll.Get<FbxDouble>(), 30.0);
            EXPECT_EQ(Keys(*back, armRoll, "Take"), (std::vector<float>{20.0f, 90.0f}));
            // The switcher cuts between the same cameras, counted among the
            // cameras of the scene read.
            FbxCameraSwitcher* switcher = back->GetProducerCameraSettings().CameraSwitcher();
            ASSERT_NE(switcher, nullptr);
            // The expected numbers are counted afresh in the scene read, since its cameras may
            // stand in another order. What has to survive is which camera each key selects.
            EXPECT_EQ(Keys(*back, switcher->CameraIndex, "Take"),
                      (std::vector<float>{float(CameraPosition(*back, "Near")), float(CameraPosition(*back, "Far"))}));
        }
    }
}

TEST(ScenePreparation, AFailedWriteGivesTheSceneBackToo) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    BuildScene(scene);
    const std::string before = Snapshot(scene);
    // The folder is never created, so the exporter cannot open its file there.
    const fs::path nowhere = readertest::TempDir() / "no such folder" / "x.fbx";
    // 2011 is the target with the most conversions, which gives the largest number of changes that
    // could be left behind.
    EXPECT_FALSE(Export(session, scene, nowhere, "FBX201100", true));
    EXPECT_EQ(Snapshot(scene), before);
}

// What the writer sees between preparation and restoration.
TEST(ScenePreparation, ConstraintLinksStacksAndOptionsWhileTheSceneIsPrepared) {
    struct Case {
        const char* mVersion;
        bool mAnimation;
        bool mReversed;
    };
    // Covers reversed links with animation, current links with animation, and current links with
    // animation switched off.
    for (const Case& form : {Case{"FBX201400", true, true}, Case{"FBX201600", true, false},
                             Case{"FBX202000", false, false}}) {
        SCOPED_TRACE(form.mVersion);
        readertest::KitSession session;
        // Has to be set before the settings are handed to the writer below.
        session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Animation", form.mAnimation);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        BuildScene(scene);
        const std::string before = Snapshot(scene);
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        FbxStatus status;
        // The writer is driven directly instead of through Export, because an export restores the
        // scene before it returns and its prepared state could not be looked at.
        FbxWriterV7 writer(*session.Manager(), *exporter, FbxWriterV7::eBinary, 0, status);
        writer.SetOptionSettings(session.Settings());
        writer.SetTargetVersion(form.mVersion);
        // Options and target version come first, since the preparation depends on both: the
        // version decides the link direction and the animation option decides about the stacks.
        writer.PrepareSceneForWrite(scene);

        auto* follow = FbxCast<FbxConstraint>(scene->FindSrcObject("Follow"));
        FbxObject* follower = scene->GetRootNode()->FindChild("Follower");
        const FbxProperty constrained = follow->FindProperty("Constrained Object");
        // In the reversed form the property is the source and the follower its destination; in the
        // current form it is the other way round. Checking both sides shows that the link was
        // moved, not doubled.
        EXPECT_EQ(constrained.GetDstObject(0), form.mReversed ? follower : nullptr);
        EXPECT_EQ(constrained.GetSrcObject(0), form.mReversed ? nullptr : follower);

        auto* bare = FbxCast<FbxAnimStack>(scene->FindSrcObject("Bare"));
        auto* hidden = FbxCast<FbxAnimStack>(scene->FindSrcObject("HiddenFirst"));
        // With animation switched off the stacks stay in the scene but lose their savable flag,
        // which keeps them out of the file.
        EXPECT_EQ(bare->GetObjectFlags(FbxObject::eSavable), form.mAnimation);
        EXPECT_EQ(hidden->GetObjectFlags(FbxObject::eSavable), form.mAnimation);
        if (form.mAnimation) {
            // Each stack written starts with a layer written too.
            ASSERT_EQ(bare->GetMemberCount<FbxAnimLayer>(), 1);
            EXPECT_STREQ(bare->GetMember<FbxAnimLayer>(0)->GetName(), "Base Layer");
            // "Kept out" is still a member and merely moves to second place; it is its flag, not
            // its removal, that keeps it from being written.
            ASSERT_EQ(hidden->GetMemberCount<FbxAnimLayer>(), 3);
            EXPECT_STREQ(hidden->GetMember<FbxAnimLayer>(0)->GetName(), "Base Layer");
            EXPECT_STREQ(hidden->GetMember<FbxAnimLayer>(1)->GetName(), "Kept out");
            EXPECT_STREQ(hidden->GetMember<FbxAnimLayer>(2)->GetName(), "Second");
        } else {
            // No "Base Layer" is put in front when animation is off, so index 1 is "Second", a
            // layer that was savable before the preparation.
            EXPECT_FALSE(hidden->GetMember<FbxAnimLayer>(1)->GetObjectFlags(FbxObject::eSavable));
        }

        writer.RestoreSceneAfterWrite(scene);
        // Restoring has to undo the links, flags and added layers even though nothing was written
        // in between.
        EXPECT_EQ(Snapshot(scene), before);
        exporter->Destroy();
    }
}

// Numbers of a record and of the records of its block, in file order: an
// array reads the same whatever the form puts around it.
void Numbers(const written::Record& pRecord, std::vector<double>& pOut) {
    // A value counts only if it is a number to its last character. An array length such as "*2"
    // stops at its first character and is skipped; an empty text is ruled out separately, because
    // there the end is reached at once.
    for (const std::string& value : pRecord.mValues) {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        if (end && *end == '\0' && !value.empty()) pOut.push_back(number);
    }
    // Descends after the record's own values, which keeps file order when the array lies in a
    // nested block.
    for (const written::Record& child : pRecord.mChildren) Numbers(child, pOut);
}

// The 2011 form carries a blend-shape channel's weight and animation on its
// geometry, in a property named after the channel's first target.
TEST(ScenePreparation, BlendShapeWeightsMoveToTheGeometryFor2011AndBack) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* face = FbxNode::Create(scene, "Face");
    scene->GetRootNode()->AddChild(face);
    FbxMesh* mesh = FbxMesh::Create(scene, "FaceMesh");
    face->SetNodeAttribute(mesh);
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    for (int v : {0, 1, 2}) mesh->AddPolygon(v);
    mesh->EndPolygon();
    FbxBlendShape* blendShape = FbxBlendShape::Create(scene, "Expressions");
    blendShape->SetGeometry(mesh);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, "SmileChannel");
    // The static weight of 25 differs from both key values, so the file shows whether value and
    // animation were each carried over.
    channel->DeformPercent.Set(25.0);
    blendShape->AddBlendShapeChannel(channel);
    FbxShape* smile = FbxShape::Create(scene, "Smile");
    smile->InitControlPoints(3);
    // The target's name, "Smile", and not the channel's, "SmileChannel", becomes the name of the
    // property on the geometry.
    channel->AddTargetShape(smile);

    FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take");
    FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Base");
    stack->AddMember(layer);
    FbxAnimCurve* curve = channel->DeformPercent.GetCurve(layer, true);
    ASSERT_NE(curve, nullptr);
    FbxTime second;
    second.SetSecondDouble(1.0);
    // The key changes are enclosed in a begin and end pair, which has to be closed before the
    // curve is used.
    curve->KeyModifyBegin();
    curve->KeySet(curve->KeyAdd(FbxTime()), FbxTime(), 10.0f, FbxAnimCurveDef::eInterpolationLinear);
    curve->KeySet(curve->KeyAdd(second), second, 80.0f, FbxAnimCurveDef::eInterpolationLinear);
    curve->KeyModifyEnd();

    const std::string before = Snapshot(scene);
    const fs::path path = readertest::TempDir() / "weights2011.fbx";
    ASSERT_TRUE(Export(session, scene, path, "FBX201100", false));
    EXPECT_EQ(Snapshot(scene), before);
    // The very same curve object must be attached to the channel again; a copy with equal keys
    // would pass the snapshot but leave the host's pointer without its link.
    ASSERT_EQ(channel->DeformPercent.GetCurve(layer, false), curve);
    ASSERT_EQ(curve->KeyGetCount(), 2);
    EXPECT_EQ(curve->KeyGetValue(1), 80.0f);

    const written::Record file = written::ReadFile(path);
    const written::Record* geometry = written::Object(file, "Geometry", "Geometry::FaceMesh");
    ASSERT_NE(geometry, nullptr);
    const written::Record* weight = nullptr;
    // Looks for the "P" record whose first value is the target's name; without a property block
    // the pointer stays null and the assertion reports it.
    if (const written::Record* block = geometry->Child("Properties70")) weight = block->Child("P", "Smile");
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(std::stod(weight->Value(4)), 25.0);
    // Index 3 holds the flags, in which "A" marks the property as animatable.
    EXPECT_NE(weight->Value(3).find('A'), std::string::npos) << "animatable";

    // The curve node animating the weight, and its curve's values.
    const written::Record* links = file.Child("Connections");
    ASSERT_NE(links, nullptr);
    std::string nodeId;
    // The first pass finds the curve node: the source of the link whose destination is the
    // geometry's id and whose property is "Smile".
    for (const written::Record* c : links->Children("C"))
        if (c->Value(0) == "OP" && c->Value(2) == geometry->Value(0) && c->Value(3) == "Smile") nodeId = c->Value(1);
    ASSERT_FALSE(nodeId.empty());
    std::vector<double> values;
    for (const written::Record* c : links->Children("C")) {
        // The second pass goes one step further down, from the curve node to the curves linked to
        // it, and collects the key values of each.
        if (c->Value(0) != "OP" || c->Value(2) != nodeId) continue;
        for (const written::Record* record : file.Child("Objects")->Children("AnimationCurve"))
            if (record->Value(0) == c->Value(1))
                if (const written::Record* keys = record->Child("KeyValueFloat")) Numbers(*keys, values);
    }
    // Both the order and the number of values count, so a second curve on the node or a repeated
    // link would fail here.
    EXPECT_EQ(values, (std::vector<double>{10.0, 80.0}));
}

}  // namespace

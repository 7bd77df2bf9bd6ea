// Finishing a scene after a read: stacks get a layer, producer camera nodes
// become the scene's producer cameras, switcher nodes its switcher with
// indices counted through the scene's cameras, and older files' lights and
// constraints take the current form.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "StatedFbx.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using readertest::StartP;

// Searches the scene's nodes in index order and returns the first whose name matches exactly, or
// null when there is none. The tests use both answers: a null result is how they show that a node
// has left the scene.
FbxNode* FindNode(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->GetNodeCount(); ++i)
        if (std::string(pScene->GetNode(i)->GetName()) == pName) return pScene->GetNode(i);
    return nullptr;
}

// ---- a corpus file against its own records

// What a file states about its models: name, sub-class, attribute, parent,
// and the attributes' positions and switcher camera names.
struct StatedModels {
    // The attribute stays -1 until a connection names one, and the parent flag is also set by a
    // connection to id 0, the root, so a false flag means that the node hangs nowhere.
    struct Model {
        std::string mName, mSubClass;
        int64_t mAttribute = -1;
        bool mHasParent = false;
    };
    // Models are keyed by their own id, but positions and switcher names by the id of the
    // attribute that states them. Getting from a model to its position therefore goes through its
    // mAttribute.
    std::map<int64_t, Model> mModels;
    std::map<int64_t, std::vector<double>> mPositions;
    std::map<int64_t, std::vector<std::string>> mSwitcherNames;
};

// Cuts at the first "::", so "Model::CamA" gives "CamA" (found at 5, text taken from 7). Text
// without a separator comes back whole.
std::string AfterPrefix(const std::string& pText) {
    const size_t at = pText.find("::");
    return at == std::string::npos ? pText : pText.substr(at + 2);
}

// Builds the expected state directly from the file's records, without the reader under test.
// Objects must be read before Connections, because a connection is classified by whether its ends
// are already in mModels.
StatedModels ReadStatedModels(const std::filesystem::path& pPath) {
    StatedModels stated;
    stated::WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (c.FindField("Objects") && c.EnterBlock()) {
            while (c.FindField("Model")) {
                const int64_t id = c.NextLong();
                StatedModels::Model& model = stated.mModels[id];
                model.mName = AfterPrefix(c.NextString());
                model.mSubClass = c.NextString();
                // The record is closed without entering its block, since id, name and sub-class
                // are all values of the field itself.
                c.CloseField();
            }
            while (c.FindField("NodeAttribute")) {
                const int64_t id = c.NextLong();
                if (c.EnterBlock()) {
                    if (c.FindField("CameraIndexName")) {
                        // Taking the reference creates the entry, so an attribute with an empty
                        // name field is still listed, with no names. The names are stored without
                        // their prefix, as the test compares them with what the switcher holds.
                        auto& names = stated.mSwitcherNames[id];
                        while (c.GetRemainingValueCount() > 0) names.push_back(AfterPrefix(c.NextString()));
                        c.CloseField();
                    }
                    if (c.FindField("Properties70") && c.EnterBlock()) {
                        while (c.FindField("P")) {
                            if (std::string(c.NextString()) == "Position") {
                                // Three strings stand between a property's name and its values in
                                // a P record. They have to be consumed in order before the doubles
                                // can be read.
                                c.NextString(), c.NextString(), c.NextString();
                                auto& position = stated.mPositions[id];
                                for (int i = 0; i < 3; ++i) position.push_back(c.NextDouble());
                            }
                            c.CloseField();
                        }
                        c.ExitBlock();
                        c.CloseField();
                    }
                    c.ExitBlock();
                }
                c.CloseField();
            }
            // Blocks and fields are left in the reverse order of entering, which puts the
            // container back at the top level for the search for Connections.
            c.ExitBlock();
            c.CloseField();
        }
        if (c.FindField("Connections") && c.EnterBlock()) {
            while (c.FindField("C")) {
                // Only object-to-object records matter here. Those of another kind are closed
                // unread, as the values after their first string may be laid out differently.
                if (std::string(c.NextString()) == "OO") {
                    // The two declarators are evaluated left to right, so the first id read is the
                    // source and the second the destination.
                    const int64_t source = c.NextLong(), destination = c.NextLong();
                    const auto model = stated.mModels.find(destination);
                    const auto sourceModel = stated.mModels.find(source);
                    // A source that is no model, connected to a model, is taken as that model's
                    // attribute, and a later such record replaces an earlier one. A source that is
                    // a model gains a parent when the destination is the root (0) or another
                    // model. Pairs that fit neither case are ignored.
                    if (model != stated.mModels.end() && sourceModel == stated.mModels.end())
                        model->second.mAttribute = source;
                    else if (sourceModel != stated.mModels.end() && (destination == 0 || model != stated.mModels.end()))
                        sourceModel->second.mHasParent = true;
                }
                c.CloseField();
            }
            c.ExitBlock();
            c.CloseField();
        }
    });
    return stated;
}

// Walks the models that each file states and checks the imported scene against them, so the
// expectations come from the file and not from a fixed list. The same checks run on an ascii and a
// binary file.
TEST(Finish, ProducerCamerasAndTheSwitcherOfCorpusFilesFollowTheirRecords) {
    for (const char* file : {"c_thumbnail_7700_ascii.fbx", "c_thumbnail_7700_binary.fbx"}) {
        SCOPED_TRACE(file);
        const auto path = std::filesystem::path(VANTREL_CORPUS_DIR) / file;
        const StatedModels stated = ReadStatedModels(path);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        const FbxProducerCameraSettings& producers = scene->GetProducerCameraSettings();
        int producerCount = 0, switcherCount = 0;
        for (const auto& [id, model] : stated.mModels) {
            SCOPED_TRACE(model.mName);
            // A negative result means that the name belongs to no producer camera. The name alone
            // does not decide: the branch below also needs sub-class "Camera" and no parent.
            const int producer = FbxProducerCameraSettings::FindProducer(model.mName.c_str());
            if (!model.mHasParent && model.mSubClass == "Camera" && producer >= 0) {
                ++producerCount;
                EXPECT_EQ(FindNode(scene, model.mName.c_str()), nullptr) << "the node is consumed";
                // The camera is reached through the scene's settings, because its node can no
                // longer be found among the scene's nodes.
                FbxCamera* camera = producers.ProducerCamera(producer);
                ASSERT_NE(camera, nullptr);
                const auto position = stated.mPositions.find(model.mAttribute);
                ASSERT_NE(position, stated.mPositions.end());
                const FbxDouble3 cameraPosition = camera->Position.Get();
                const FbxDouble3 nodePosition = camera->GetNode()->LclTranslation.Get();
                // The stated position must show up twice, as the camera's own Position and as the
                // translation of the node that carries it.
                for (int i = 0; i < 3; ++i) {
                    EXPECT_DOUBLE_EQ(cameraPosition[i], position->second[static_cast<size_t>(i)]);
                    EXPECT_DOUBLE_EQ(nodePosition[i], position->second[static_cast<size_t>(i)]);
                }
            } else if (!model.mHasParent && model.mSubClass == "CameraSwitcher") {
                ++switcherCount;
                FbxCameraSwitcher* switcher = producers.CameraSwitcher();
                ASSERT_NE(switcher, nullptr);
                ASSERT_NE(switcher->GetNode(), nullptr);
                EXPECT_EQ(switcher->GetNode()->GetName(), model.mName);
                const auto names = stated.mSwitcherNames.find(model.mAttribute);
                // A switcher whose attribute has no name field counts as having zero names, so the
                // comparison also holds for a file that states none.
                const size_t nameCount = names == stated.mSwitcherNames.end() ? 0 : names->second.size();
                ASSERT_EQ(static_cast<size_t>(switcher->CameraNameCount()), nameCount);
                for (size_t i = 0; i < nameCount; ++i)
                    EXPECT_EQ(switcher->CameraNameAt(static_cast<int>(i)), names->second[i]);
            } else {
                EXPECT_NE(FindNode(scene, model.mName.c_str()), nullptr) << "every other node stays";
            }
        }
        // These totals keep the loop from passing on nothing: a file without producer cameras or a
        // switcher would otherwise meet every check above.
        EXPECT_EQ(producerCount, FbxProducerCameraSettings::eProducerCount);
        EXPECT_EQ(switcherCount, 1);
    }
}

// ---- hand-built files

void WriteObjectHeader(FbxFieldContainer& c, const char* pType, int64_t pId, const char* pName, const char* pSubClass) {
    // Opens a field with id, name and sub-class as its values and leaves its block open for the
    // caller to fill. Each call needs a matching EndObject.
    c.StartField(pType);
    c.PutLong(pId);
    c.PutString(pName);
    c.PutString(pSubClass);
    c.StartBlock();
}

// Closes what WriteObjectHeader opened, the inner block first and then the field around it.
void EndObject(FbxFieldContainer& c) {
    c.FinishBlock();
    c.FinishField();
}

// The source is the child or attribute and the destination its owner, the same order in which
// ReadStatedModels takes them.
void WriteOO(FbxFieldContainer& c, int64_t pSource, int64_t pDestination) {
    c.StartField("C");
    c.PutString("OO");
    c.PutLong(pSource);
    c.PutLong(pDestination);
    c.FinishField();
}

void WriteDoubleP(FbxFieldContainer& c, const char* pName, double pValue) {
    // StartP leaves the field open after its four strings, so the value is appended here before
    // the field is finished.
    StartP(c, pName, "Number", "", "A");
    c.PutDouble(pValue);
    c.FinishField();
}

// A model with its attribute; pParent 0 hangs it under the root, -1 nowhere.
void WriteModel(FbxFieldContainer& c, std::vector<std::pair<int64_t, int64_t>>& pLinks, int64_t pId, const char* pName,
                const char* pSubClass, int64_t pParent) {
    WriteObjectHeader(c, "Model", pId, (std::string("Model::") + pName).c_str(), pSubClass);
    c.WriteIntField("Version", 232);
    EndObject(c);
    // The link is only collected, because connections go into a block of their own that is written
    // after Objects is closed. The attribute's link is not added here; the caller adds it by id.
    if (pParent >= 0) pLinks.emplace_back(pId, pParent);
}

// Writes the same objects and connections whatever the version, so any difference between the
// imported scenes comes from how the reader treats the version number.
void WriteFinishingFile(const std::filesystem::path& pPath, int pVersion) {
    readertest::WriteFbx(pPath, {false, false, pVersion}, [&](FbxFieldContainer& c) {
        StartBlockField(c, "Definitions");
        for (const char* type :
             {"Model", "NodeAttribute", "AnimationStack", "AnimationLayer", "Constraint"}) {
            c.StartField("ObjectType");
            c.PutString(type);
            c.StartBlock();
            c.WriteIntField("Count", 1);
            c.FinishBlock();
            c.FinishField();
        }
        EndBlockField(c);
        std::vector<std::pair<int64_t, int64_t>> links;
        StartBlockField(c, "Objects");
        // Cameras, named after their nodes; a light per kind of cone.
        for (int64_t id : {11, 12, 13, 14, 15}) {
            WriteObjectHeader(c, "NodeAttribute", id, "NodeAttribute::", "Camera");
            c.WriteStringField("TypeFlags", "Camera");
            StartBlockField(c, "Properties70");
            StartP(c, "Position", "Vector", "", "A");
            // The attribute's id doubles as the x position, which lets the test tell which camera
            // it has got: 11.0 can only come from attribute 11.
            c.PutDouble(static_cast<double>(id));
            c.PutDouble(2.0);
            c.PutDouble(3.0);
            c.FinishField();
            EndBlockField(c);
            EndObject(c);
        }
        // The two switchers differ in both index and name count (3 with two names, 1 with three),
        // so the values left after the import show which one was kept.
        WriteObjectHeader(c, "NodeAttribute", 16, "NodeAttribute::", "CameraSwitcher");
        c.WriteIntField("CameraId", 3);
        c.StartField("CameraIndexName");
        c.PutString("Model::CamA");
        c.PutString("Model::CamB");
        c.FinishField();
        EndObject(c);
        WriteObjectHeader(c, "NodeAttribute", 17, "NodeAttribute::", "CameraSwitcher");
        c.WriteIntField("CameraId", 1);
        c.StartField("CameraIndexName");
        c.PutString("Model::CamB");
        c.PutString("Model::CamA");
        c.PutString("Model::Missing");
        c.FinishField();
        EndObject(c);
        // This light has only the two older cone properties, so its angles can change only through
        // the conversion.
        WriteObjectHeader(c, "NodeAttribute", 18, "NodeAttribute::Spot", "Light");
        StartBlockField(c, "Properties70");
        WriteDoubleP(c, "HotSpot", 20.0);
        WriteDoubleP(c, "Cone angle", 40.0);
        EndBlockField(c);
        EndObject(c);
        // This light states an InnerAngle of 5 beside a HotSpot of 20. A conversion that overwrote
        // stated angles would turn the 5 into 20.
        WriteObjectHeader(c, "NodeAttribute", 19, "NodeAttribute::Set", "Light");
        StartBlockField(c, "Properties70");
        WriteDoubleP(c, "HotSpot", 20.0);
        WriteDoubleP(c, "InnerAngle", 5.0);
        EndBlockField(c);
        EndObject(c);

        // The models cover the ways to qualify or fail: a producer name without a parent, a
        // producer name under "Rig", and a parentless camera whose name is not a producer's.
        WriteModel(c, links, 21, "Producer Top", "Camera", -1);
        WriteModel(c, links, 30, "Rig", "Null", 0);
        WriteModel(c, links, 22, "Producer Front", "Camera", 30);
        WriteModel(c, links, 23, "Producer Odd", "Camera", -1);
        WriteModel(c, links, 24, "CamB", "Camera", 0);
        WriteModel(c, links, 25, "CamA", "Camera", 0);
        WriteModel(c, links, 26, "SwitchA", "CameraSwitcher", -1);
        WriteModel(c, links, 27, "SwitchB", "CameraSwitcher", -1);
        // Pairs attributes 11 to 17 with models 21 to 27 by position, so 11 goes to "Producer Top"
        // and 17 to "SwitchB". Changing an id on either side breaks the pairing.
        for (int64_t i = 0; i < 7; ++i) links.emplace_back(11 + i, 21 + i);
        links.emplace_back(18, 30);
        links.emplace_back(19, 30);

        // Sub-classes naming the classes: the stacks read even through the
        // generic object path.
        WriteObjectHeader(c, "AnimationStack", 40, "AnimStack::Bare", "FbxAnimStack");
        EndObject(c);
        WriteObjectHeader(c, "AnimationStack", 41, "AnimStack::Layered", "FbxAnimStack");
        EndObject(c);
        WriteObjectHeader(c, "AnimationLayer", 42, "AnimLayer::Own", "FbxAnimLayer");
        EndObject(c);
        // Only "Layered" gets a layer. "Bare" stays without one, so that the import has to supply
        // it.
        links.emplace_back(42, 41);

        WriteObjectHeader(c, "Constraint", 50, "Constraint::Follow", "Position From Positions");
        EndObject(c);
        EndBlockField(c);

        StartBlockField(c, "Connections");
        for (const auto& [source, destination] : links) WriteOO(c, source, destination);
        // Files up to 7.4 make the constrained object a destination of the
        // constraint's property.
        c.StartField("C");
        // A property-to-object record: the owner's id, the property's name, then the destination's
        // id. Here the property of constraint 50 points at model 24, "CamB". It is written for
        // each version, including 7500, where the test expects it to stay as it is.
        c.PutString("PO");
        c.PutLong(50);
        c.PutString("Constrained Object");
        c.PutLong(24);
        c.FinishField();
        EndBlockField(c);
    });
}

// What the import should do for one file version. The two flags are separate because the light and
// constraint conversions stop at different versions.
struct VersionCase {
    int mVersion;
    bool mLightsConverted;
    bool mConstraintRewired;
};

TEST(Finish, HandBuiltScenesOfEachVersion) {
    // The versions sit on both sides of each limit: lights change between 7200 and 7300,
    // constraints between 7400 and 7500.
    for (const VersionCase& form : {VersionCase{7200, true, true}, VersionCase{7300, false, true},
                                    VersionCase{7400, false, true}, VersionCase{7500, false, false}}) {
        SCOPED_TRACE(form.mVersion);
        const auto path = readertest::TempDir() / "finishing.fbx";
        WriteFinishingFile(path, form.mVersion);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();

        // Stacks: one layer each.
        FbxAnimStack* bare = FbxCast<FbxAnimStack>(scene->FindSrcObject("Bare"));
        FbxAnimStack* layered = FbxCast<FbxAnimStack>(scene->FindSrcObject("Layered"));
        ASSERT_NE(bare, nullptr);
        ASSERT_NE(layered, nullptr);
        // The stack written without a layer gains one called "Base Layer". The other must still
        // have exactly one, its own, so the step may not add a layer where one exists.
        ASSERT_EQ(bare->GetMemberCount<FbxAnimLayer>(), 1);
        EXPECT_STREQ(bare->GetMember<FbxAnimLayer>(0)->GetName(), "Base Layer");
        ASSERT_EQ(layered->GetMemberCount<FbxAnimLayer>(), 1);
        EXPECT_STREQ(layered->GetMember<FbxAnimLayer>(0)->GetName(), "Own");

        // Producer cameras: only a parentless node of a producer's name.
        const FbxProducerCameraSettings& producers = scene->GetProducerCameraSettings();
        EXPECT_EQ(FindNode(scene, "Producer Top"), nullptr);
        ASSERT_NE(producers.ProducerTop(), nullptr);
        EXPECT_DOUBLE_EQ(producers.ProducerTop()->Position.Get()[0], 11.0);
        EXPECT_DOUBLE_EQ(producers.ProducerTop()->GetNode()->LclTranslation.Get()[0], 11.0);
        EXPECT_NE(FindNode(scene, "Producer Front"), nullptr) << "a node with a parent is never a producer camera";
        // The slot stays empty as well, so the camera under "Rig" is neither taken out of the
        // scene nor shared with the settings.
        EXPECT_EQ(producers.ProducerFront(), nullptr);
        EXPECT_NE(FindNode(scene, "Producer Odd"), nullptr);

        // Switchers: the last in name order wins, the other node goes.
        EXPECT_EQ(FindNode(scene, "SwitchA"), nullptr);
        FbxCameraSwitcher* switcher = producers.CameraSwitcher();
        ASSERT_NE(switcher, nullptr);
        ASSERT_NE(switcher->GetNode(), nullptr);
        EXPECT_STREQ(switcher->GetNode()->GetName(), "SwitchB");
        // Only the animated index is counted through the scene's cameras;
        // this one is not animated.
        EXPECT_EQ(switcher->GetCameraIndex(), 1);
        // All three names are kept, even "Model::Missing", for which the file has no model.
        EXPECT_EQ(switcher->CameraNameCount(), 3);

        // Lights up to 7.2 take their cone from "HotSpot" and "Cone angle",
        // but keep an angle of their own.
        FbxLight* spot = FbxCast<FbxLight>(scene->FindSrcObject("Spot"));
        FbxLight* set = FbxCast<FbxLight>(scene->FindSrcObject("Set"));
        ASSERT_NE(spot, nullptr);
        ASSERT_NE(set, nullptr);
        // A fresh light supplies the expected angles for versions without conversion, so the test
        // does not depend on what the defaults are.
        const FbxLight* defaults = FbxLight::Create(session.Manager(), "defaults");
        EXPECT_DOUBLE_EQ(spot->InnerAngle.Get(), form.mLightsConverted ? 20.0 : defaults->InnerAngle.Get());
        EXPECT_DOUBLE_EQ(spot->OuterAngle.Get(), form.mLightsConverted ? 40.0 : defaults->OuterAngle.Get());
        // Holds for each version: above 7200 nothing is converted, and at 7200 the stated angle
        // takes precedence over HotSpot.
        EXPECT_DOUBLE_EQ(set->InnerAngle.Get(), 5.0);

        // Constraints up to 7.4: the constrained object becomes the source
        // of "Constrained Object".
        auto* constraint = FbxCast<FbxConstraint>(scene->FindSrcObject("Follow"));
        ASSERT_NE(constraint, nullptr);
        FbxNode* camB = FindNode(scene, "CamB");
        const FbxProperty constrained = constraint->FindProperty("Constrained Object");
        ASSERT_TRUE(constrained.IsValid());
        EXPECT_EQ(constraint->GetConstrainedObject(), form.mConstraintRewired ? camB : nullptr);
        // Checks the other end of the connection. After rewiring, the old destination must be gone
        // and not left beside the new source; at 7500 "CamB" is still the destination and no
        // constrained object is reported.
        EXPECT_EQ(constrained.GetDstObject(0), form.mConstraintRewired ? nullptr : camB);
    }
}

// ---- switcher indices through the engine

TEST(Finish, SwitcherIndicesAndKeysCountThroughTheScenesCameras) {
    // Calls the engine's remapping step directly on a scene built in memory, with no file
    // imported, so each index can be chosen freely.
    readertest::KitSession session;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    FbxStatus status;
    FbxReaderV7 reader(*session.Manager(), *importer, 0, status);
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    // Cameras in scene order: A (named by itself), an unnamed one on node B.
    FbxCamera* a = FbxCamera::Create(scene, "A");
    FbxCamera* b = FbxCamera::Create(scene, "");
    FbxNode* nodeB = FbxNode::Create(scene, "B");
    // The camera itself has an empty name, so the switcher's "B" can match it only through this
    // node. Camera "A" is the opposite case, with a name but no node.
    nodeB->SetNodeAttribute(b);
    (void)a;
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(scene, "");
    FbxNode* switcherNode = FbxNode::Create(scene, "Switcher");
    switcherNode->SetNodeAttribute(switcher);
    // Positions in this list count from 1, and the order differs from that of the scene's cameras,
    // so a position and the camera's number in the scene are not the same.
    for (const char* name : {"B", "Nowhere", "A"}) switcher->AppendCameraName(name);
    scene->GetProducerCameraSettings().AssignCameraSwitcher(switcher);
    // Position 3 names A, so remapping this value as well would turn it into 1. That makes the
    // later check for an unchanged 3 meaningful.
    switcher->SetCameraIndex(3);

    FbxAnimStack* stack = FbxAnimStack::Create(scene, "Stack");
    FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Layer");
    stack->AddMember(layer);
    FbxAnimCurveNode* curveNode = switcher->CameraIndex.GetCurveNode(layer, true);
    ASSERT_NE(curveNode, nullptr);
    // The channel's own value is set apart from the keys, since it has to be remapped too: 1 names
    // B, the second camera, and becomes 2.
    curveNode->SetChannelValue<int>(0, 1);
    FbxAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    // Switcher positions and what each becomes: 1 names B, the scene's
    // second camera; 2 names no camera; 3 names A, the first; 0 and 4 lie
    // outside the names.
    const std::vector<std::pair<float, float>> keys = {{1, 2}, {2, 2}, {3, 1}, {0, 0}, {4, 4}};
    for (size_t i = 0; i < keys.size(); ++i) {
        FbxTime time;
        // Keys are one second apart in table order, so key i on the curve is entry i of the table,
        // which the final loop relies on.
        time.SetSecondDouble(static_cast<double>(i));
        const int at = curve->KeyAdd(time);
        curve->KeySetValue(at, keys[i].first);
    }

    reader.GetEngine().RemapCameraSwitcherIndices(*scene);
    EXPECT_EQ(switcher->GetCameraIndex(), 3) << "the property's own value is not the curve node's";
    EXPECT_EQ(curveNode->GetChannelValue<int>(0, 0), 2);
    // The remapping changes values only. The count must match before the keys are read by index.
    ASSERT_EQ(curve->KeyGetCount(), static_cast<int>(keys.size()));
    // The key going from 3 to 1 also shows that a value is mapped just once, as a second pass
    // would take that 1 on to 2.
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_FLOAT_EQ(curve->KeyGetValue(static_cast<int>(i)), keys[i].second);
    importer->Destroy();
}

}  // namespace

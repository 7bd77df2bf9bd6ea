// "Model" and "NodeAttribute" records on read: the legacy fields beside the
// property block, each attribute sub-class with its older fields, the order
// in which object types are read, and a cancel from the progress callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxSkeleton.h"
#include "kit/shading/FbxBindingTable.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using readertest::StartP;

// Each listed type gets a Count of 1, however many records of it follow. The tests here write
// several records of one type under such a header and still expect them to be read, so the count
// is no limit on what the body may hold.
void WriteDefinitions(FbxFieldContainer& c, const std::vector<const char*>& pTypes) {
    StartBlockField(c, "Definitions");
    for (const char* type : pTypes) {
        c.StartField("ObjectType");
        c.PutString(type);
        c.StartBlock();
        c.WriteIntField("Count", 1);
        c.FinishBlock();
        c.FinishField();
    }
    EndBlockField(c);
}

// An object record whose block the body fills.
void WriteObject(FbxFieldContainer& c, const char* pType, int64_t pId, const char* pName, const char* pSubClass,
                 const std::function<void(FbxFieldContainer&)>& pBody) {
    // The values go out in a fixed order of id, name and sub-class, then the block. The name is
    // stored with its type in front, so a "Model" called "n10" is written as "Model::n10", while
    // the tests look it up as plain "n10".
    c.StartField(pType);
    c.PutLong(pId);
    c.PutString((std::string(pType) + "::" + pName).c_str());
    c.PutString(pSubClass);
    c.StartBlock();
    // Callers pass nullptr for a record without fields. Calling an empty std::function would
    // throw, so the body is skipped, and the record still gets its empty block.
    if (pBody) pBody(c);
    c.FinishBlock();
    c.FinishField();
}

// Each pair is source first, destination second, so {2, 1} puts object 2 under object 1.
// Destination 0 stands for the root of the scene, which has no record of its own.
void WriteLinks(FbxFieldContainer& c, const std::vector<std::pair<int64_t, int64_t>>& pLinks) {
    StartBlockField(c, "Connections");
    for (const auto& [source, destination] : pLinks) {
        c.StartField("C");
        c.PutString("OO");
        c.PutLong(source);
        c.PutLong(destination);
        c.FinishField();
    }
    EndBlockField(c);
}

// StartP opens the field and writes its heading, so the three numbers follow directly as the
// value, and the FinishField at the end closes what StartP opened.
void PutDouble3P(FbxFieldContainer& c, const char* pName, double pX, double pY, double pZ) {
    StartP(c, pName, "Vector3D", "Vector", "");
    c.PutDouble(pX);
    c.PutDouble(pY);
    c.PutDouble(pZ);
    c.FinishField();
}

// Writes a file through the given body and imports it at once, keeping session, scene and result
// together for the checks. The scene is created from the session's manager and held as a plain
// pointer, so use it and the nodes found through it only while this object lives.
struct Read {
    readertest::KitSession mSession;
    FbxScene* mScene = nullptr;
    readertest::KitSession::Result mResult;

    // A failed import is not reported here. The constructor just stores the result, so a test must
    // assert mImported before it looks at nodes. The file name should differ between tests, as the
    // path is built from the shared temporary directory and this name alone.
    Read(const char* pFileName, bool pBinary, const std::function<void(FbxFieldContainer&)>& pBody) {
        const auto path = readertest::TempDir() / pFileName;
        readertest::FileForm form;
        form.mBinary = pBinary;
        readertest::WriteFbx(path, form, pBody);
        mScene = FbxScene::Create(mSession.Manager(), "");
        mResult = mSession.Import(path, mScene);
    }
    // The true asks for a search through the whole tree, which finds nested nodes such as a joint
    // below another joint, not just direct children of the root.
    FbxNode* Node(const char* pName) const { return mScene->GetRootNode()->FindChild(pName, true); }
    template <class T>
    T* Attribute(const char* pName) const {
        // Null comes back both for a missing node and for an attribute of another class, because
        // FbxCast yields null on a mismatch. One ASSERT_NE on the result therefore checks presence
        // and class together.
        FbxNode* node = Node(pName);
        return node ? FbxCast<T>(node->GetNodeAttribute()) : nullptr;
    }
};

// Shading is a single character and Culling a string, both beside the property block. Unknown
// values fall back to hard shading and culling off, and so do absent fields. The match on culling
// is exact: "cullingoncw" in lower case ends as eCullingOff, while "CullingOnCW" is recognised.
TEST(ModelRecords, LegacyFieldsShadingCullingAndPivots) {
    struct Case {
        const char* mShading;
        const char* mCulling;
        FbxNode::EShadingMode mMode;
        FbxNode::ECullingType mCullingType;
    };
    // A null pointer means the field is left out of the record, which differs from the empty
    // string in the "U" row, where Culling is written but holds nothing.
    const Case cases[] = {
        {"W", "CullingOff", FbxNode::eWireFrame, FbxNode::eCullingOff},
        {"F", "CullingOnCCW", FbxNode::eFlatShading, FbxNode::eCullingOnCCW},
        {"Y", "CullingOnCW", FbxNode::eLightShading, FbxNode::eCullingOnCW},
        {"T", "cullingoncw", FbxNode::eTextureShading, FbxNode::eCullingOff},
        {"U", "", FbxNode::eFullShading, FbxNode::eCullingOff},
        {"X", "Other", FbxNode::eHardShading, FbxNode::eCullingOff},
        {nullptr, nullptr, FbxNode::eHardShading, FbxNode::eCullingOff},
    };
    // The same records go through the binary and the text form, since a field such as the
    // one-character Shading is encoded differently in each. The second pass reuses the file name
    // and writes its own file before importing.
    for (const bool binary : {true, false}) {
        Read read("model-fields.fbx", binary, [&](FbxFieldContainer& c) {
            WriteDefinitions(c, {"Model"});
            StartBlockField(c, "Objects");
            // Ids run from 10 in the order of the cases and also make the names, giving n10 to
            // n16. The links below and the checks after the import count from 10 again, so the
            // three places must change together.
            int id = 10;
            for (const Case& at : cases) {
                const std::string name = "n" + std::to_string(id);
                WriteObject(c, "Model", id++, name.c_str(), "Null", [&](FbxFieldContainer& b) {
                    b.WriteIntField("Version", 232);
                    if (at.mShading) {
                        b.StartField("Shading");
                        b.PutChar(at.mShading[0]);
                        b.FinishField();
                    }
                    if (at.mCulling) b.WriteStringField("Culling", at.mCulling);
                    StartBlockField(b, "Properties70");
                    // The pivots are the same for every case and come from the property block.
                    // They show that the legacy fields and the properties of one record are both
                    // applied, with the values landing in the source pivot set.
                    PutDouble3P(b, "RotationPivot", 1, 2, 3);
                    PutDouble3P(b, "ScalingOffset", -1, 0, 4);
                    PutDouble3P(b, "PreRotation", 0, 90, 0);
                    EndBlockField(b);
                });
            }
            EndBlockField(c);
            std::vector<std::pair<int64_t, int64_t>> links;
            for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) links.emplace_back(10 + i, 0);
            WriteLinks(c, links);
        });
        ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
        int id = 10;
        for (const Case& at : cases) {
            const std::string name = "n" + std::to_string(id++);
            SCOPED_TRACE(name + (binary ? " binary" : " text"));
            FbxNode* node = read.Node(name.c_str());
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetShadingMode(), at.mMode);
            EXPECT_EQ(node->GetCullingType(), at.mCullingType);
            EXPECT_EQ(node->GetRotationPivot(FbxNode::eSourcePivot), FbxVector4(1, 2, 3));
            EXPECT_EQ(node->GetScalingOffset(FbxNode::eSourcePivot), FbxVector4(-1, 0, 4));
            EXPECT_EQ(node->GetPreRotation(FbxNode::eSourcePivot), FbxVector4(0, 90, 0));
        }
    }
}

// Skeleton nodes of older models under a node that is no skeleton had
// their inherit type stored the legacy way.
TEST(ModelRecords, OlderSkeletonModelsUnderOtherNodesGetTheirInheritTypeCorrected) {
    // Four models store the same eInheritRrs, and just one may change. The value becomes
    // eInheritRSrs for oldJoint, which has no Version field, carries a skeleton attribute and sits
    // under a node without one. Each of the others misses one of these conditions: group has no
    // skeleton, oldChildJoint has a skeleton parent, and newJoint has version 232.
    Read read("legacy-inherit.fbx", true, [](FbxFieldContainer& c) {
        WriteDefinitions(c, {"Model", "NodeAttribute"});
        StartBlockField(c, "Objects");
        auto model = [&](int64_t pId, const char* pName, int pVersion) {
            WriteObject(c, "Model", pId, pName, "LimbNode", [&](FbxFieldContainer& b) {
                // Version 0 is a signal to this helper and is never written. The older models are
                // those whose record has no Version field.
                if (pVersion) b.WriteIntField("Version", pVersion);
                StartBlockField(b, "Properties70");
                StartP(b, "InheritType", "enum", "", "");
                b.PutInt(FbxTransform::eInheritRrs);
                b.FinishField();
                EndBlockField(b);
            });
        };
        model(1, "group", 0);
        model(2, "oldJoint", 0);
        model(3, "oldChildJoint", 0);
        model(4, "newJoint", 232);
        // No attribute is made for group, although its model record has the sub-class "LimbNode"
        // like the others. What counts as a skeleton is thus the connected attribute and not the
        // sub-class of the model, both for group itself and for group as the parent of oldJoint.
        for (int64_t id : {12, 13, 14}) WriteObject(c, "NodeAttribute", id, "", "LimbNode", nullptr);
        EndBlockField(c);
        // The links between nodes stand before the links of the attributes. The expected values
        // therefore must not depend on a node having its attribute by the time it gets its parent.
        WriteLinks(c, {{1, 0}, {2, 1}, {3, 2}, {4, 1}, {12, 2}, {13, 3}, {14, 4}});
    });
    ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
    EXPECT_EQ(read.Node("group")->InheritType.Get(), FbxTransform::eInheritRrs);  // no skeleton
    EXPECT_EQ(read.Node("oldJoint")->InheritType.Get(), FbxTransform::eInheritRSrs);
    EXPECT_EQ(read.Node("oldChildJoint")->InheritType.Get(), FbxTransform::eInheritRrs);  // parent is a skeleton
    EXPECT_EQ(read.Node("newJoint")->InheritType.Get(), FbxTransform::eInheritRrs);
}

// The stored index is kept when it lies from 0 up to one less than the number of attributes, and
// is otherwise read as 0. With two attributes, 1 stays 1, while 5 and -3 both give 0.
TEST(ModelRecords, TheStoredDefaultAttributeCountsWhenItNamesOneOfTheAttributes) {
    struct Case {
        const char* name;
        int stored, attributes, expected;
    } cases[] = {
        {"secondOfTwo", 1, 2, 1},
        {"pastTwo", 5, 2, 0},
        {"negative", -3, 2, 0},
        {"pastOne", 3, 1, 0},
        {"firstOfOne", 0, 1, 0},
    };
    Read read("default-attribute.fbx", true, [&](FbxFieldContainer& c) {
        WriteDefinitions(c, {"Model", "NodeAttribute"});
        StartBlockField(c, "Objects");
        // One counter numbers the models and then goes on to the attributes. The five cases give
        // models 1 to 5 and attributes 6 to 13, and the link loop below relies on this layout.
        int64_t id = 1;
        for (const Case& each : cases) {
            WriteObject(c, "Model", id++, each.name, "Null", [&](FbxFieldContainer& b) {
                StartBlockField(b, "Properties70");
                StartP(b, "DefaultAttributeIndex", "int", "Integer", "");
                b.PutInt(each.stored);
                b.FinishField();
                EndBlockField(b);
            });
        }
        for (const Case& each : cases)
            for (int a = 0; a < each.attributes; ++a) WriteObject(c, "NodeAttribute", id++, each.name, "Null", nullptr);
        EndBlockField(c);
        std::vector<std::pair<int64_t, int64_t>> links;
        // The first attribute id is the number of cases plus one, here 6. Walking the cases in the
        // same order links 6 and 7 to model 1, 8 and 9 to model 2, and so on down to 13 for model
        // 5. The order of these links also decides which attribute has which index.
        int64_t model = 1, attribute = static_cast<int64_t>(std::size(cases)) + 1;
        for (const Case& each : cases) {
            links.push_back({model, 0});
            for (int a = 0; a < each.attributes; ++a) links.push_back({attribute++, model});
            ++model;
        }
        WriteLinks(c, links);
    });
    ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
    for (const Case& each : cases) {
        FbxNode* node = read.Node(each.name);
        ASSERT_NE(node, nullptr) << each.name;
        EXPECT_EQ(node->GetNodeAttributeCount(), each.attributes) << each.name;
        EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), each.expected) << each.name;
    }
}

// Every sub-class gets a model and an attribute with consecutive ids, 100 and 101 for the first,
// and both carry the sub-class as their name so the checks can find them. The older fields lie
// directly in the record or in a legacy block instead of "Properties70", and must end up in the
// properties or members of the right class.
TEST(ModelRecords, EachAttributeSubClassWithItsOlderFields) {
    Read read("attributes.fbx", false, [](FbxFieldContainer& c) {
        WriteDefinitions(c, {"NodeAttribute", "Model"});
        StartBlockField(c, "Objects");
        const char* subClasses[] = {"Null", "Camera", "CameraSwitcher", "Light", "IKEffector",
                                    "Marker", "Limb", "LimbNode", "Sprocket", "Root"};
        int64_t id = 100;
        for (const char* subClass : subClasses) {
            // The model's own sub-class is left empty, so the kind of attribute can come only from
            // the NodeAttribute record.
            WriteObject(c, "Model", id, subClass, "", nullptr);
            WriteObject(c, "NodeAttribute", id + 1, subClass, subClass, [&](FbxFieldContainer& b) {
                const std::string kind = subClass;
                // Position and ShowAudio are the only camera settings in the file. The further
                // values checked below, such as AudioColor and OrthoZoom, are what a camera record
                // of this version has when it doesn't mention them.
                if (kind == "Camera") {
                    b.WriteIntField("Version", 101);
                    b.StartField("Position");
                    b.PutDouble(1), b.PutDouble(2), b.PutDouble(3);
                    b.FinishField();
                    b.WriteBoolField("ShowAudio", true);
                } else if (kind == "CameraSwitcher") {
                    b.WriteIntField("CameraId", 2);
                    b.StartField("CameraIndexName");
                    // The list mixes names with and without the "Model::" prefix. Reading removes
                    // the prefix where it is present, so "Model::front" becomes "front" and "top"
                    // stays as it is.
                    for (const char* name : {"Model::front", "Model::side", "top"}) b.PutString(name);
                    b.FinishField();
                } else if (kind == "IKEffector") {
                    b.WriteDoubleField("IKPull", 0.25);
                } else if (kind == "Marker") {
                    // The colour is stored as a channel with one nested block per axis. Y holds
                    // 0.5 and the others 0.25, so the expected colour is (0.25, 0.5, 0.25). The
                    // EndBlockField after the loop closes both the block and the "Channel" field
                    // opened here by hand.
                    b.StartField("Channel");
                    b.PutString("Color");
                    b.StartBlock();
                    for (const char* axis : {"X", "Y", "Z"}) {
                        StartBlockField(b, axis);
                        b.WriteDoubleField("Default", axis[0] == 'Y' ? 0.5 : 0.25);
                        EndBlockField(b);
                    }
                    EndBlockField(b);
                } else if (kind == "Limb") {
                    b.WriteDoubleField("LimbLength", 3.5);
                    b.WriteDoubleField("Size", 7);  // no legacy block: ignored for limbs
                } else if (kind == "LimbNode") {
                    b.WriteDoubleField("Size", 0.5);  // stored in hundredths
                } else if (kind == "Null" || kind == "Root") {
                    // Here Size sits inside a legacy "Properties" block and is taken unscaled, so
                    // 42 stays 42 for the null and for the root. The LimbNode case above writes
                    // its Size straight into the record, where it is scaled.
                    StartBlockField(b, "Properties");
                    b.WriteDoubleField("Size", 42);
                    EndBlockField(b);
                } else if (kind == "Sprocket") {
                    StartBlockField(b, "Properties70");
                    StartP(b, "Teeth", "int", "Integer", "U");
                    b.PutInt(12);
                    b.FinishField();
                    EndBlockField(b);
                }
            });
            id += 2;
        }
        // File id 0 is the root: no attribute is made for it.
        WriteObject(c, "NodeAttribute", 0, "zero", "Null", nullptr);
        EndBlockField(c);
        std::vector<std::pair<int64_t, int64_t>> links;
        // Ids advance in steps of two, with the model at the even id and its attribute right after
        // it. The record with id 0 lies outside this range and gets no link.
        for (int64_t at = 100; at < id; at += 2) {
            links.emplace_back(at, 0);
            links.emplace_back(at + 1, at);
        }
        WriteLinks(c, links);
    });
    ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();

    ASSERT_NE(read.Attribute<FbxNull>("Null"), nullptr);
    EXPECT_EQ(read.Attribute<FbxNull>("Null")->Size.Get(), 42);

    FbxCamera* camera = read.Attribute<FbxCamera>("Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->Position.Get(), FbxDouble3(1, 2, 3));
    EXPECT_EQ(camera->FindProperty("ShowAudio").Get<bool>(), true);
    // This value and the audio colour are not in the file, so the properties must exist with these
    // defaults even though just ShowAudio was stored.
    EXPECT_EQ(camera->FindProperty("ShowInfoOnMoving").Get<bool>(), true);
    EXPECT_EQ(camera->FindProperty("AudioColor").Get<FbxDouble3>(), FbxDouble3(0, 1, 0));
    EXPECT_EQ(camera->OrthoZoom.Get(), 1.0);

    FbxCameraSwitcher* switcher = read.Attribute<FbxCameraSwitcher>("CameraSwitcher");
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->CameraIndex.Get(), 2);
    ASSERT_EQ(switcher->CameraNameCount(), 3);
    EXPECT_STREQ(switcher->CameraNameAt(0), "front");
    EXPECT_STREQ(switcher->CameraNameAt(2), "top");

    EXPECT_NE(read.Attribute<FbxLight>("Light"), nullptr);

    FbxMarker* effector = read.Attribute<FbxMarker>("IKEffector");
    ASSERT_NE(effector, nullptr);
    EXPECT_EQ(effector->GetMarkerType(), FbxMarker::eEffectorIK);
    EXPECT_EQ(effector->GetDefaultIKPull(), 0.25);
    // None of these properties is written in the record. An IK effector has to receive them on
    // read, whatever the file holds.
    for (const char* name : {"IK Reach Translation", "IK Reach Rotation", "IK Pull", "IK Pull Hips"})
        EXPECT_TRUE(effector->FindProperty(name).IsValid()) << name;

    FbxMarker* marker = read.Attribute<FbxMarker>("Marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetMarkerType(), FbxMarker::eStandard);
    EXPECT_EQ(marker->Color.Get(), FbxDouble3(0.25, 0.5, 0.25));

    FbxSkeleton* limb = read.Attribute<FbxSkeleton>("Limb");
    ASSERT_NE(limb, nullptr);
    EXPECT_EQ(limb->GetSkeletonType(), FbxSkeleton::eLimb);
    EXPECT_EQ(limb->LimbLength.Get(), 3.5);
    EXPECT_EQ(limb->Size.Get(), limb->GetLimbNodeSizeDefaultValue());
    FbxSkeleton* limbNode = read.Attribute<FbxSkeleton>("LimbNode");
    ASSERT_NE(limbNode, nullptr);
    EXPECT_EQ(limbNode->GetSkeletonType(), FbxSkeleton::eLimbNode);
    // The stored 0.5 is multiplied by 100, which gives 50.
    EXPECT_EQ(limbNode->Size.Get(), 50);
    FbxSkeleton* root = read.Attribute<FbxSkeleton>("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetSkeletonType(), FbxSkeleton::eRoot);
    EXPECT_EQ(root->Size.Get(), 42);

    // A sub-class no reader knows: an attribute of a class made for it.
    FbxNode* sprocketNode = read.Node("Sprocket");
    ASSERT_NE(sprocketNode, nullptr);
    FbxNodeAttribute* sprocket = sprocketNode->GetNodeAttribute();
    ASSERT_NE(sprocket, nullptr);
    // The class made for an unknown sub-class is named after the record type and the sub-class,
    // joined by an underscore. Its user property is read from the block like that of a known
    // class.
    EXPECT_STREQ(sprocket->GetClassTag().GetName(), "NodeAttribute_Sprocket");
    EXPECT_EQ(sprocket->FindProperty("Teeth").Get<int>(), 12);

    EXPECT_EQ(read.mScene->FindSrcObject("zero"), nullptr);
}

// Returning false asks the import to stop. The status is recorded before the size is tested, so
// the size is already 1 on the first call and the answer is false from the start. A null status is
// stored as an empty string, because a std::string must not be built from a null pointer.
bool CancelAfterFirstObject(void* pArgs, float, const char* pStatus) {
    auto* seen = static_cast<std::vector<std::string>*>(pArgs);
    seen->push_back(pStatus ? pStatus : "");
    return seen->size() < 1;
}

// A cancel is not an error: the import reports that it did not succeed, yet its status stays
// clear. The object being read when the callback answers is kept in the scene, and the ones after
// it are never created.
TEST(ModelRecords, ACancelFromTheProgressStopsAfterTheCurrentObject) {
    const auto path = readertest::TempDir() / "cancel.fbx";
    readertest::WriteFbx(path, {}, [](FbxFieldContainer& c) {
        WriteDefinitions(c, {"Model"});
        StartBlockField(c, "Objects");
        for (int64_t id : {1, 2, 3}) WriteObject(c, "Model", id, ("m" + std::to_string(id)).c_str(), "Null", nullptr);
        EndBlockField(c);
        WriteLinks(c, {{1, 0}, {2, 0}, {3, 0}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    std::vector<std::string> seen;
    // The callback is set on the importer through this hook, and it writes into seen through a
    // plain pointer, so seen must outlive the import.
    const auto result = session.Import(path, scene, [&](FbxImporter& pImporter) {
        pImporter.SetProgressCallback(&CancelAfterFirstObject, &seen);
    });
    EXPECT_FALSE(result.mImported);
    EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString();
    // Comparing the whole list also checks that the callback was not called again after it had
    // asked to stop.
    EXPECT_EQ(seen, std::vector<std::string>{"m1"});
    EXPECT_NE(scene->FindSrcObject("m1"), nullptr);
    EXPECT_EQ(scene->FindSrcObject("m2"), nullptr);
    EXPECT_EQ(scene->FindSrcObject("m3"), nullptr);
}

}  // namespace

namespace {

// Records read from their property block alone become objects of their
// kit classes, binding tables with their entries.
TEST(ObjectRows, PropertyOnlyRecordsBecomeObjectsOfTheirClasses) {
    struct Row {
        const char* mType;
        const char* mSubClass;
        const char* mClass;
    };
    // The two "Collection" rows share a type and differ in sub-class: "SelectionSet" selects the
    // more specific class, and an empty sub-class gives the plain FbxCollection.
    const Row rows[] = {
        {"GenericNode", "", "FbxGenericNode"},       {"Implementation", "", "FbxImplementation"},
        {"BindingTable", "", "FbxBindingTable"},     {"BindingOperator", "", "FbxBindingOperator"},
        {"Collection", "SelectionSet", "FbxSelectionSet"}, {"Collection", "", "FbxCollection"},
        {"ObjectMetaData", "", "FbxObjectMetaData"}, {"AudioLayer", "", "FbxAudioLayer"},
    };
    Read read("rows.fbx", true, [&](FbxFieldContainer& c) {
        std::vector<const char*> types;
        // A type that appears in two rows is listed once in the definitions, so the eight rows
        // yield seven types. The names are compared as strings, since comparing the pointers would
        // not reliably find equal text.
        for (const Row& row : rows)
            if (std::find_if(types.begin(), types.end(), [&](const char* t) { return std::string(t) == row.mType; }) ==
                types.end())
                types.push_back(row.mType);
        WriteDefinitions(c, types);
        StartBlockField(c, "Objects");
        int64_t id = 50;
        for (const Row& row : rows) {
            const std::string name = std::string("o") + std::to_string(id);
            WriteObject(c, row.mType, id++, name.c_str(), row.mSubClass, [&](FbxFieldContainer& b) {
                StartBlockField(b, "Properties70");
                StartP(b, "Note", "KString", "", "U");
                b.PutString(name.c_str());
                b.FinishField();
                EndBlockField(b);
                // rfind with start position 0 can match only at the very beginning, so this is a
                // prefix test that picks "BindingTable" and "BindingOperator". The four strings of
                // an entry are the source, its type, the destination and its type, in that order.
                if (std::string(row.mType).rfind("Binding", 0) == 0) {
                    b.StartField("Entry");
                    for (const char* text : {"Diffuse", "FbxPropertyEntry", "diffuseColor", "FbxSemanticEntry"})
                        b.PutString(text);
                    b.FinishField();
                }
            });
        }
        EndBlockField(c);
    });
    ASSERT_TRUE(read.mResult.mImported) << read.mResult.mStatus.GetErrorString();
    int64_t id = 50;
    for (const Row& row : rows) {
        const std::string name = std::string("o") + std::to_string(id++);
        SCOPED_TRACE(name + " " + row.mType);
        FbxObject* object = read.mScene->FindSrcObject(name.c_str());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetClassTag().GetName(), row.mClass);
        EXPECT_EQ(object->FindProperty("Note").Get<FbxString>(), FbxString(name.c_str()));
        // The cast gives null for rows of other classes, which have no entries to check. The class
        // name compared above makes sure that a binding row cannot slip past this block as some
        // other class.
        if (auto* table = FbxCast<FbxBindingTableBase>(object)) {
            ASSERT_EQ(table->GetEntryCount(), 1u);
            FbxBindingTableEntry& entry = table->GetEntry(0);
            EXPECT_STREQ(entry.GetSource(), "Diffuse");
            EXPECT_STREQ(entry.GetEntryType(true), "FbxPropertyEntry");
            EXPECT_STREQ(entry.GetDestination(), "diffuseColor");
            EXPECT_STREQ(entry.GetEntryType(false), "FbxSemanticEntry");
        }
    }
}

}  // namespace

namespace {

// Keeps one number per call, so a test can check both the value and how often the plug-in was
// called. A missing property is recorded as -1, which cannot be confused with the stored 31.
struct ParameterPlugin : FbxPlugin {
    ParameterPlugin() : FbxPlugin("Ripple", "2.0") {}
    void TakeParameters(FbxObject& pParameters) override {
        FbxProperty setting = pParameters.FindProperty("Setting");
        taken.push_back(setting.IsValid() ? setting.Get<int>() : -1);
    }
    std::vector<int> taken;
};

// A plug-in's record reaches the plug-in with its properties and then
// stays in the scene as a plain object.
TEST(ObjectRows, PluginParameterRecordsReachTheirPlugin) {
    // Declared before the session, so it is destroyed after it. The session's manager is given the
    // address of this local object.
    ParameterPlugin plugin;
    const auto path = readertest::TempDir() / "plugin-parameters.fbx";
    readertest::WriteFbx(path, {}, [](FbxFieldContainer& c) {
        WriteDefinitions(c, {"PluginParameters"});
        StartBlockField(c, "Objects");
        // Written by hand because the name is stored here without a type prefix, which WriteObject
        // would add. The two strings are the plug-in's name and version and match those given to
        // the ParameterPlugin constructor.
        c.StartField("PluginParameters");
        c.PutLong(7);
        c.PutString("Ripple");
        c.PutString("2.0");
        c.StartBlock();
        StartBlockField(c, "Properties70");
        StartP(c, "Setting", "int", "Integer", "U");
        c.PutInt(31);
        c.FinishField();
        EndBlockField(c);
        c.FinishBlock();
        c.FinishField();
        EndBlockField(c);
    });
    readertest::KitSession session;
    // Loading must come before the import, as the plug-in has to be known when its record is read.
    // The unload follows right after the import and ahead of the assertions, so a failed ASSERT
    // that leaves the test early cannot skip it.
    FbxManagerPlugins::Load(*session.Manager(), &plugin);
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    FbxManagerPlugins::UnloadAll(*session.Manager());
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_EQ(plugin.taken, std::vector<int>{31});
    FbxObject* plain = scene->FindSrcObject("Ripple");
    ASSERT_NE(plain, nullptr);
    // The remaining object's class is named after the record type and the version string, joined
    // by an underscore, while the object itself bears the plug-in's name.
    EXPECT_STREQ(plain->GetClassTag().GetName(), "PluginParameters_2.0");
}

}  // namespace

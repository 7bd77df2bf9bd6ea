// What the FBX 7 writer states in the sections of a file, read back through
// the field container: definitions and templates, instances and their
// references, documents and links across them, takes, scene information,
// the password lock, and what a failed or cancelled write leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WrittenRecords.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxObjectMetaData.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"

namespace {

namespace fs = std::filesystem;
using written::Record;
using Flags = FbxPropertyFlags;

struct Written {
    bool mOk = false;
    FbxStatus mStatus;
};

// pVersion "FBX201400" and so on; pFormat 0 binary, 1 ASCII.
Written Export(readertest::KitSession& pSession, FbxDocument* pDocument, const fs::path& pPath,
               const char* pVersion = "FBX201400", int pFormat = 0, FbxProgressCallback pProgress = nullptr) {
    Written result;
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    result.mOk = exporter->Initialize(pPath.string().c_str(), pFormat, pSession.Settings()) &&
                 exporter->SetFileExportVersion(pVersion);
    if (pProgress) exporter->SetProgressCallback(pProgress, nullptr);
    if (result.mOk) result.mOk = exporter->Export(pDocument);
    result.mStatus = exporter->GetStatus();
    exporter->Destroy();
    return result;
}

fs::path PathOf(const char* pName) { return readertest::TempDir() / pName; }

std::string ReadAll(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(WrittenDefinitions, CountWrittenObjectsAndCarryTheTemplatesObjectsLeaveOut) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* moved = FbxNode::Create(scene, "Moved");
    FbxNode* still = FbxNode::Create(scene, "Still");
    FbxNode* same = FbxNode::Create(scene, "Set to its default");
    for (FbxNode* node : {moved, still, same}) scene->GetRootNode()->AddChild(node);
    moved->LclTranslation.Set(FbxDouble3(1, 2, 3));
    same->LclScaling.Set(FbxDouble3(1, 1, 1));  // its own value, equal to the template's
    moved->SetNodeAttribute(FbxCamera::Create(scene, "Lens"));
    const fs::path path = PathOf("definitions.fbx");
    const Written result = Export(session, scene, path);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();

    const Record file = written::ReadFile(path);
    const Record* definitions = file.Child("Definitions");
    ASSERT_NE(definitions, nullptr);
    EXPECT_EQ(definitions->Child("Count")->Value(0), "4");
    const Record* models = definitions->Child("ObjectType", "Model");
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->Child("Count")->Value(0), "3");
    const Record* nodeTemplate = models->Child("PropertyTemplate", "FbxNode");
    ASSERT_NE(nodeTemplate, nullptr);
    const std::vector<std::string> templated = nodeTemplate->PropertyNames();
    EXPECT_NE(std::find(templated.begin(), templated.end(), "Lcl Translation"), templated.end());
    const Record* attributes = definitions->Child("ObjectType", "NodeAttribute");
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->Child("Count")->Value(0), "1");
    EXPECT_NE(attributes->Child("PropertyTemplate", "FbxCamera"), nullptr);
    // Settings and documents are no object types of their own.
    EXPECT_EQ(definitions->Child("ObjectType", "GlobalSettings"), nullptr);
    EXPECT_EQ(definitions->Child("ObjectType", "Document"), nullptr);

    // Objects carry only what differs from their template.
    EXPECT_EQ(written::Object(file, "Model", "Model::Moved")->PropertyNames(),
              std::vector<std::string>{"Lcl Translation"});
    for (const char* name : {"Model::Still", "Model::Set to its default"}) {
        const Record* record = written::Object(file, "Model", name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->Child("Properties70"), nullptr) << name;
    }
    // The root node is 0 wherever it is named.
    EXPECT_EQ(file.Child("Documents")->Child("Document")->Child("RootNode")->Value(0), "0");
    const Record* links = file.Child("Connections");
    const std::string movedId = written::Object(file, "Model", "Model::Moved")->Value(0);
    bool underRoot = false;
    for (const Record* link : links->Children("C")) underRoot = underRoot || (link->Value(1) == movedId && link->Value(2) == "0");
    EXPECT_TRUE(underRoot);
}

TEST(WrittenInstances, ReferToTheirBaseByNameAndWriteWhatDiffers) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* base = FbxNode::Create(scene, "Base");
    scene->GetRootNode()->AddChild(base);
    base->LclTranslation.Set(FbxDouble3(1, 2, 3));
    // A compound of the base holds a "Weight" deeper in its tree.
    FbxProperty outer = FbxProperty::Create(base, FbxCompoundDT, "Outer");
    FbxProperty inner = FbxProperty::Create(outer, FbxDoubleDT, "Weight");
    inner.Set(0.5);
    auto* instance = static_cast<FbxNode*>(base->MakeClone(FbxObject::eReferenceClone, scene));
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->GetReferencedObject(), base);
    instance->SetName("Instance");
    scene->GetRootNode()->AddChild(instance);
    instance->LclRotation.Set(FbxDouble3(0, 90, 0));
    // Its own top-level "Weight" of the same value is another property.
    FbxProperty own = FbxProperty::Create(instance, FbxDoubleDT, "Weight");
    own.ModifyFlag(Flags::eUserDefined, true);
    own.Set(0.5);

    // An instance of a node kept out of the file has no base there.
    FbxNode* hidden = FbxNode::Create(scene, "Hidden");
    scene->GetRootNode()->AddChild(hidden);
    hidden->LclTranslation.Set(FbxDouble3(7, 8, 9));
    hidden->SetObjectFlags(FbxObject::eSavable, false);
    auto* orphan = static_cast<FbxNode*>(hidden->MakeClone(FbxObject::eReferenceClone, scene));
    orphan->SetName("Orphan");
    scene->GetRootNode()->AddChild(orphan);

    const fs::path path = PathOf("instances.fbx");
    const Written result = Export(session, scene, path);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    const Record file = written::ReadFile(path);

    const Record* baseRecord = written::Object(file, "Model", "Model::Base");
    const Record* instanceRecord = written::Object(file, "Model", "Model::Instance");
    ASSERT_NE(baseRecord, nullptr);
    ASSERT_NE(instanceRecord, nullptr);
    const Record* references = file.Child("References");
    ASSERT_NE(references, nullptr);
    const std::vector<const Record*> listed = references->Children("Reference");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->mValues, (std::vector<std::string>{"Reference_1", "Internal"}));
    EXPECT_EQ(listed[0]->Child("Object")->mValues, (std::vector<std::string>{baseRecord->Value(0), "Model::Base"}));
    EXPECT_EQ(instanceRecord->Value(3), "ReferenceTo");
    EXPECT_EQ(instanceRecord->Value(4), "Reference_1");
    std::vector<std::string> names = instanceRecord->PropertyNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Lcl Rotation", "Weight"}));

    const Record* orphanRecord = written::Object(file, "Model", "Model::Orphan");
    ASSERT_NE(orphanRecord, nullptr);
    EXPECT_EQ(orphanRecord->mValues.size(), 3u) << "no reference to a base the file does not hold";
    names = orphanRecord->PropertyNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Lcl Translation"), names.end());
    EXPECT_EQ(written::Object(file, "Model", "Model::Hidden"), nullptr);
}

TEST(WrittenDocuments, NestedDocumentsAndLinksAcrossThemAreWritten) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Scene");
    FbxNode* node = FbxNode::Create(scene, "Holder");
    scene->GetRootNode()->AddChild(node);
    FbxDocument* library = FbxDocument::Create(scene, "Library");
    FbxObjectMetaData* data = FbxObjectMetaData::Create(library, "Notes");
    node->ConnectSrcObject(data);
    const fs::path path = PathOf("documents.fbx");
    const Written result = Export(session, scene, path);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    const Record file = written::ReadFile(path);

    const Record* documents = file.Child("Documents");
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->Child("Count")->Value(0), "2");
    const std::vector<const Record*> listed = documents->Children("Document");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1]->Value(1), "Library");
    const std::string libraryId = listed[1]->Value(0);
    const std::string sceneId = listed[0]->Value(0);
    EXPECT_EQ(listed[1]->Child("RootNode"), nullptr);

    const Record* notes = written::Object(file, "ObjectMetaData", "ObjectMetaData::Notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->Value(3), "Doc");
    EXPECT_EQ(notes->Value(4), libraryId);
    const std::string holderId = written::Object(file, "Model", "Model::Holder")->Value(0);
    std::vector<std::vector<std::string>> links;
    for (const Record* link : file.Child("Connections")->Children("C")) links.push_back(link->mValues);
    EXPECT_NE(std::find(links.begin(), links.end(), (std::vector<std::string>{"OO", libraryId, sceneId})), links.end());
    EXPECT_NE(std::find(links.begin(), links.end(), (std::vector<std::string>{"OO", notes->Value(0), holderId})),
              links.end())
        << "a link between objects of two documents";
}

TEST(WrittenDocuments, SceneInformationLeadsTheFileAndReadsBack) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxDocumentInfo* info = FbxDocumentInfo::Create(session.Manager(), "Info");
    info->mTitle = "A title";
    info->mAuthor = "An author";
    info->mComment = "Two\nlines";
    scene->SetDocumentInfo(info);
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const fs::path path = PathOf(format ? "info_ascii.fbx" : "info_binary.fbx");
        const Written result = Export(session, scene, path, "FBX202000", format);
        ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        ASSERT_NE(back->GetDocumentInfo(), nullptr);
        EXPECT_STREQ(back->GetDocumentInfo()->mTitle.Buffer(), "A title");
        EXPECT_STREQ(back->GetDocumentInfo()->mAuthor.Buffer(), "An author");
        EXPECT_STREQ(back->GetDocumentInfo()->mComment.Buffer(), "Two\nlines");
    }
}

// Keys at the two times on one curve of a new stack's layer.
FbxAnimStack* AnimatedStack(FbxScene* pScene, const char* pName, double pFrom, double pTo) {
    FbxAnimStack* stack = FbxAnimStack::Create(pScene, pName);
    FbxAnimLayer* layer = FbxAnimLayer::Create(pScene, "Layer");
    stack->AddMember(layer);
    if (pFrom > pTo) return stack;
    FbxAnimCurveNode* curveNode = FbxAnimCurveNode::Create(pScene, "T");
    curveNode->AddChannel("X", 0.0);
    layer->AddMember(curveNode);
    FbxAnimCurve* curve = FbxAnimCurve::Create(pScene, "X");
    for (double seconds : {pFrom, pTo}) {
        FbxTime time;
        time.SetSecondDouble(seconds);
        curve->KeySet(curve->KeyAdd(time), time, 1.0f);
    }
    curveNode->ConnectToChannel(curve, 0);
    return stack;
}

TEST(WrittenTakes, EachTakeSpansItsOwnCurves) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    AnimatedStack(scene, "Walk cycle", 0, 10);
    AnimatedStack(scene, "Run\tfast", 20, 30);
    AnimatedStack(scene, "Default", 0, 50);
    AnimatedStack(scene, "Still", 1, 0);  // no curves: the timeline's span
    FbxTime five;
    five.SetSecondDouble(5);
    scene->GetGlobalSettings().SetTimelineDefaultTimeSpan(FbxTimeSpan(FbxTime(0), five));
    const fs::path path = PathOf("takes.fbx");
    const Written result = Export(session, scene, path);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    const Record file = written::ReadFile(path);
    const Record* takes = file.Child("Takes");
    ASSERT_NE(takes, nullptr);

    struct Expected {
        const char* mName;
        const char* mFileName;
        double mFrom, mTo;
    };
    const Expected expected[] = {
        {"Walk cycle", "Walk_cycle.tak", 0, 10}, {"Run\tfast", "Run_fast.tak", 20, 30}, {"Still", "Still.tak", 0, 5}};
    const std::vector<const Record*> listed = takes->Children("Take");
    ASSERT_EQ(listed.size(), std::size(expected));
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(expected[i].mName);
        EXPECT_EQ(listed[i]->Value(0), expected[i].mName);
        EXPECT_EQ(listed[i]->Child("FileName")->Value(0), expected[i].mFileName);
        // Files count 46,186,158,000 ticks a second.
        const std::vector<std::string> span{std::to_string(int64_t(expected[i].mFrom) * 46186158000),
                                            std::to_string(int64_t(expected[i].mTo) * 46186158000)};
        EXPECT_EQ(listed[i]->Child("LocalTime")->mValues, span);
        EXPECT_EQ(listed[i]->Child("ReferenceTime")->mValues, span);
    }
}

TEST(WrittenLock, APasswordHoldsTheFileUntilItIsGiven) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    scene->GetRootNode()->AddChild(FbxNode::Create(scene, "Kept"));
    FillFbxExportOptions(*session.Settings());
    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Password_Enable", true);
    session.Settings()->SetStringProp("Export|AdvOptGrp|Fbx|Password", "open sesame");
    const fs::path path = PathOf("locked.fbx");
    const Written result = Export(session, scene, path);
    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Password_Enable", false);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();

    struct Case {
        const char* mGiven;
        bool mOpens;
    };
    for (const Case& c : {Case{"wrong", false}, Case{"open sesame", true}}) {
        SCOPED_TRACE(c.mGiven);
        session.Settings()->SetStringProp("Import|AdvOptGrp|FileFormat|Fbx|Password", c.mGiven);
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        EXPECT_EQ(read.mImported, c.mOpens) << read.mStatus.GetErrorString();
        if (c.mOpens)
            EXPECT_NE(back->GetRootNode()->FindChild("Kept"), nullptr);
        else
            EXPECT_STREQ(read.mStatus.GetErrorString(), "Wrong password");
    }
}

bool CancelAtOnce(void*, float, const char*) { return false; }

TEST(WrittenFailure, ACancelledWriteLeavesNoFileAndKeepsAnOldOne) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    for (const char* name : {"a", "b", "c"}) scene->GetRootNode()->AddChild(FbxNode::Create(scene, name));
    const fs::path folder = readertest::TempDir() / "cancel";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path kept = folder / "kept.fbx";
    const fs::path fresh = folder / "fresh.fbx";
    {
        std::ofstream out(kept, std::ios::binary);
        out << "the user's file";
    }
    for (const fs::path& path : {kept, fresh}) {
        SCOPED_TRACE(path.filename().string());
        const Written result = Export(session, scene, path, "FBX202000", 0, &CancelAtOnce);
        EXPECT_FALSE(result.mOk);
        EXPECT_TRUE(result.mStatus.Error());
        EXPECT_NE(std::string(result.mStatus.GetErrorString()).find("cancel"), std::string::npos)
            << result.mStatus.GetErrorString();
    }
    EXPECT_EQ(ReadAll(kept), "the user's file");
    EXPECT_FALSE(fs::exists(fresh));
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) entries += entry.path() != kept;
    EXPECT_EQ(entries, 0) << "nothing written beside the target stays";

    // The same write, not cancelled, replaces the file.
    const Written result = Export(session, scene, kept, "FBX202000", 0);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    EXPECT_NE(ReadAll(kept), "the user's file");
}

}  // namespace

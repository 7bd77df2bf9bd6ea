// What the FBX 7 writer states in the sections of a file, read back through
// the field container: definitions and templates, instances and their
// references, documents and links across them, takes, scene information,
// the password lock, and what a failed or cancelled write leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WrittenRecords.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxObjectMetaData.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxImplementation.h"

namespace {

namespace fs = std::filesystem;
using written::Record;
using Flags = FbxPropertyFlags;

// Exports small scenes and documents, for the most part through the FBX 7 writer, and checks them
// as a tree of records that shows what the file states, by importing them again, or both. Export
// carries one write from start to end and hands back success together with a copy of the status,
// because the exporter is gone by the time the caller looks. Sessions are local to a test or to
// one pass of its loop, so settings do not carry over; the list of progress steps is global and is
// cleared by the test that uses it.
struct Written {
    bool mOk = false;
    FbxStatus mStatus;
};

// pVersion "FBX201400" and so on; pFormat 0 binary, 1 ASCII.
Written Export(readertest::KitSession& pSession, FbxDocument* pDocument, const fs::path& pPath,
               const char* pVersion = "FBX201400", int pFormat = 0, FbxProgressCallback pProgress = nullptr) {
    Written result;
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    // The chain stops at the first refusal: when Initialize or the version name is turned down,
    // mOk stays false and nothing is exported, and the status read below is the one that step
    // left.
    result.mOk = exporter->Initialize(pPath.string().c_str(), pFormat, pSession.Settings()) &&
                 exporter->SetFileExportVersion(pVersion);
    if (pProgress) exporter->SetProgressCallback(pProgress, nullptr);
    if (result.mOk) result.mOk = exporter->Export(pDocument);
    // Copied before Destroy, since the status belongs to the exporter.
    result.mStatus = exporter->GetStatus();
    exporter->Destroy();
    return result;
}

// Files are told apart by name alone, so a test or a loop pass that uses a name again writes over
// the earlier file.
fs::path PathOf(const char* pName) { return readertest::TempDir() / pName; }

// Gives the bytes without line-end translation, and an empty string when the file cannot be
// opened.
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
    // Three nodes and one camera make 4; the scene, its root node and its settings are not
    // counted.
    EXPECT_EQ(definitions->Child("Count")->Value(0), "4");
    const Record* models = definitions->Child("ObjectType", "Model");
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->Child("Count")->Value(0), "3");
    const Record* nodeTemplate = models->Child("PropertyTemplate", "FbxNode");
    ASSERT_NE(nodeTemplate, nullptr);
    // The template has to list a property for objects to be able to leave it out, so this is the
    // other half of the check on the objects below.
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
    // One node was never touched and the other was set to the scaling its template already holds.
    // Neither may have a property block at all, not even an empty one.
    for (const char* name : {"Model::Still", "Model::Set to its default"}) {
        const Record* record = written::Object(file, "Model", name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->Child("Properties70"), nullptr) << name;
    }
    // The root node is 0 wherever it is named.
    EXPECT_EQ(file.Child("Documents")->Child("Document")->Child("RootNode")->Value(0), "0");
    const Record* links = file.Child("Connections");
    const std::string movedId = written::Object(file, "Model", "Model::Moved")->Value(0);
    // A link states its kind, then the source id, then the destination id; the one looked for has
    // Moved as its source and 0 as its destination.
    bool underRoot = false;
    for (const Record* link : links->Children("C"))
        underRoot = underRoot || (link->Value(1) == movedId && link->Value(2) == "0");
    EXPECT_TRUE(underRoot);
}

TEST(WrittenDefinitions, WithoutModelsTheAttributesStayOutAndTheNodesGo) {
    readertest::KitSession session;
    FillFbxExportOptions(*session.Settings());
    // With this option off the node is still written, but its camera leaves no trace: no object,
    // no entry in the definitions and no link.
    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Model", false);
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* node = FbxNode::Create(scene, "Viewer");
    scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(FbxCamera::Create(scene, "Lens"));
    const fs::path path = PathOf("no_models.fbx");
    const Written result = Export(session, scene, path);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    const Record file = written::ReadFile(path);
    const Record* viewer = written::Object(file, "Model", "Model::Viewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(file.Child("Objects")->Children("NodeAttribute").empty());
    EXPECT_EQ(file.Child("Definitions")->Child("ObjectType", "NodeAttribute"), nullptr);
    // The camera would be the source of a link that ends at the node. Viewer has no children here,
    // so a link with its id as destination could only be a leftover of that kind.
    for (const Record* link : file.Child("Connections")->Children("C"))
        EXPECT_NE(link->Value(2), viewer->Value(0)) << "nothing links to the node but its children";
}

// Keeps one number in its parameters.
class LevelPlugin : public FbxPlugin {
public:
    // The name and the version given here are expected back as the second and third values of the
    // PluginParameters record.
    explicit LevelPlugin(const char* pName = "Leveller") : FbxPlugin(pName, "2.1") {}
    // Puts the number on the object handed in as an ordinary property, so it travels through the
    // file like the properties of other objects.
    void FillParameters(FbxObject& pParameters) override {
        FbxProperty level = FbxProperty::Create(&pParameters, FbxIntDT, "Level");
        level.ModifyFlag(Flags::eUserDefined, true);
        level.Set(mLevel);
    }
    // Changes mTaken only when the property is found, so -1 afterwards means that nothing was
    // given back.
    void TakeParameters(FbxObject& pParameters) override {
        const FbxProperty level = pParameters.FindProperty("Level");
        if (level.IsValid()) mTaken = level.Get<int>();
    }
    int mLevel = 7;
    int mTaken = -1;
};

// The plug-ins stay loaded in the manager for the object's life.
class LoadedPlugins {
public:
    // The plug-ins are passed by pointer and stay the caller's. They must be declared before this
    // object, so that they are still alive when its destructor unloads them.
    LoadedPlugins(FbxManager& pManager, std::initializer_list<FbxPlugin*> pPlugins) : mManager(pManager) {
        for (FbxPlugin* plugin : pPlugins) FbxManagerPlugins::Load(pManager, plugin);
    }
    ~LoadedPlugins() { FbxManagerPlugins::UnloadAll(mManager); }
    // A copy would unload the same manager a second time.
    LoadedPlugins(const LoadedPlugins&) = delete;
    LoadedPlugins& operator=(const LoadedPlugins&) = delete;

private:
    FbxManager& mManager;
};

// The writer of the version's generation: FBX 6 targets have a writer of
// their own.
int WriterFor(readertest::KitSession& pSession, const char* pVersion) {
    // Comparing the names as text follows the order of the versions because they are FBX and six
    // digits: "FBX201400" is not below "FBX201100" and gives 0, the FBX 7 binary writer, while
    // "FBX201000" is below it and needs the lookup by description.
    if (std::string(pVersion) >= "FBX201100") return 0;
    return pSession.Manager()->GetIOPluginRegistry()->FindWriterIDByDescription("FBX 6.0 binary (*.fbx)");
}

FbxScene* SceneWithOneNode(readertest::KitSession& pSession) {
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    scene->GetRootNode()->AddChild(FbxNode::Create(scene, "Node"));
    return scene;
}

TEST(WrittenDefinitions, APlugInsParametersAreCountedWrittenAndGivenBack) {
    readertest::KitSession session;
    LevelPlugin plugin;
    const LoadedPlugins loaded(*session.Manager(), {&plugin});
    FbxScene* scene = SceneWithOneNode(session);
    const fs::path path = PathOf("plugin.fbx");
    const Written result = Export(session, scene, path);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    const Record file = written::ReadFile(path);
    const Record* definitions = file.Child("Definitions");
    ASSERT_NE(definitions, nullptr);
    // One for the node and one for the plug-in's parameters.
    EXPECT_EQ(definitions->Child("Count")->Value(0), "2");
    const Record* type = definitions->Child("ObjectType", "PluginParameters");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Child("Count")->Value(0), "1");
    const Record* record = file.Child("Objects")->Child("PluginParameters");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Value(1), "Leveller");
    EXPECT_EQ(record->Value(2), "2.1");

    // Changed after the write, so that the 7 expected below can have come only from the file.
    plugin.mLevel = 0;
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto read = session.Import(path, back);
    EXPECT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    EXPECT_EQ(plugin.mTaken, 7);
}

// However many plug-ins there are, their parameter objects add one to the
// total of "Definitions" in both generations; their own type counts each.
TEST(WrittenDefinitions, PlugInsAddOneToTheTotalInEitherGeneration) {
    for (const char* version : {"FBX201400", "FBX201000"}) {
        SCOPED_TRACE(version);
        readertest::KitSession session;
        LevelPlugin first, second("Grader");
        const LoadedPlugins loaded(*session.Manager(), {&first, &second});
        FbxScene* scene = SceneWithOneNode(session);
        const fs::path path = PathOf("plugins.fbx");
        const Written result = Export(session, scene, path, version, WriterFor(session, version));
        ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
        const Record file = written::ReadFile(path);
        const Record* definitions = file.Child("Definitions");
        ASSERT_NE(definitions, nullptr);
        // Summed from the file instead of fixed, so the check does not depend on which other types
        // a generation lists. PluginParameters is left out because its own count is 2 while it
        // adds just 1 to the total.
        int objects = 0;
        for (const Record* type : definitions->Children("ObjectType"))
            if (type->Value(0) != "PluginParameters") objects += std::stoi(type->Child("Count")->Value(0));
        EXPECT_EQ(definitions->Child("Count")->Value(0), std::to_string(objects + 1));
        const Record* plugins = definitions->Child("ObjectType", "PluginParameters");
        ASSERT_NE(plugins, nullptr);
        EXPECT_EQ(plugins->Child("Count")->Value(0), "2");
    }
}

// The same user properties written as FBX 6 "Property" entries and FBX 7
// "P" records: FBX 6 gives every animatable user property of a kind with
// limits a pair of them (its value as both when it has none, 64-bit values
// included, bool and float never) and knows no member letters; FBX 7 gives
// limits only to a user property that has them, and writes locked members.
TEST(WrittenPropertyRecords, LimitsAndLettersByGeneration) {
    // Tells how to find a property in a file of one generation. The index of the flags also gives
    // the number of values after them: all values, less that index, less one for the flags
    // themselves.
    struct Form {
        const char* mVersion;
        const char* mBlock;
        const char* mRecord;
        size_t mFlagsAt;  // values before it: name, type (and label)
    };
    struct Row {
        const char* mName;
        const FbxDataType* mType;
        bool mAnimatable, mUser, mLocked;
        bool mLimits;
        const char* mFlags6;
        size_t mValues6;  // values after the flags
        const char* mFlags7;
        size_t mValues7;
    };
    // Level has no limits, yet it gives three values in FBX 6 and one in FBX 7. Switch, a bool
    // with limits, is the reverse: one and then three. Held is locked, which adds the letter L in
    // FBX 7 and changes nothing in FBX 6.
    const Row rows[] = {
        {"Level", &FbxIntDT, true, true, false, false, "AU", 3, "AU", 1},
        {"Wide", &FbxLongLongDT, true, true, false, true, "AU", 3, "AU", 1},
        {"Switch", &FbxBoolDT, false, true, false, true, "U", 1, "U", 3},
        {"Held", &FbxDoubleDT, true, false, true, false, "A", 1, "AL", 1},
    };
    for (const Form& form : {Form{"FBX201000", "Properties60", "Property", 2}, Form{"FBX201400", "Properties70", "P", 3}}) {
        SCOPED_TRACE(form.mVersion);
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FbxNode* node = FbxNode::Create(scene, "Holder");
        scene->GetRootNode()->AddChild(node);
        for (const Row& row : rows) {
            FbxProperty property = FbxProperty::Create(node, *row.mType, row.mName);
            property.ModifyFlag(Flags::eAnimatable, row.mAnimatable);
            property.ModifyFlag(Flags::eUserDefined, row.mUser);
            // Sets flag bits 7 to 10 one after another for a locked row; for the other rows the
            // condition is false at once and no bit is touched.
            for (int bit = 7; row.mLocked && bit <= 10; ++bit)
                property.ModifyFlag(static_cast<Flags::EFlags>(1u << bit), true);
            if (row.mLimits) {
                property.SetLowerLimit(1);
                property.SetUpperLimit(9);
            }
        }
        const fs::path path = PathOf("limits.fbx");
        const Written result = Export(session, scene, path, form.mVersion, WriterFor(session, form.mVersion));
        ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
        const Record file = written::ReadFile(path);
        const Record* model = nullptr;
        // Compares every value with the name, not just the second as written::Object does, so the
        // node is found in the record layout of either generation.
        for (const Record* record : file.Child("Objects")->Children("Model"))
            for (const std::string& value : record->mValues)
                if (value == "Model::Holder") model = record;
        ASSERT_NE(model, nullptr);
        const Record* block = model->Child(form.mBlock);
        ASSERT_NE(block, nullptr);
        const bool v6 = std::string(form.mRecord) == "Property";
        for (const Row& row : rows) {
            SCOPED_TRACE(row.mName);
            const Record* record = block->Child(form.mRecord, row.mName);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->Value(form.mFlagsAt), v6 ? row.mFlags6 : row.mFlags7);
            // For Switch in FBX 7 the flags stand at index 3, so seven values in all leave 7 - 3 -
            // 1 = 3: the value and its two limits.
            EXPECT_EQ(record->mValues.size() - form.mFlagsAt - 1, v6 ? row.mValues6 : row.mValues7);
        }
        // Without limits, FBX 6 states the value as both.
        const Record* level = block->Child(form.mRecord, "Level");
        // After name, type and flags, index 3 is the value itself and index 4 the first of the two
        // limits.
        if (v6 && level) {
            EXPECT_EQ(level->Value(4), level->Value(3));
        }
    }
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
    // A reference clone takes its values from its base until it is given its own, so what is set
    // on it from here on is what its record has to state.
    auto* instance = static_cast<FbxNode*>(base->MakeClone(FbxObject::eReferenceClone, scene));
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->GetReferencedObject(), base);
    instance->SetName("Instance");
    scene->GetRootNode()->AddChild(instance);
    instance->LclRotation.Set(FbxDouble3(0, 90, 0));
    // Its own top-level "Weight" of the same value is another property.
    FbxProperty own = FbxProperty::Create(instance, FbxDoubleDT, "Weight");
    // If properties were matched by their plain name anywhere in the base's tree, this one would
    // look equal to the nested 0.5 and be dropped from the file.
    own.ModifyFlag(Flags::eUserDefined, true);
    own.Set(0.5);

    // An instance of a node kept out of the file has no base there.
    FbxNode* hidden = FbxNode::Create(scene, "Hidden");
    scene->GetRootNode()->AddChild(hidden);
    hidden->LclTranslation.Set(FbxDouble3(7, 8, 9));
    // Without this flag Hidden is not written, so its clone has to state for itself the
    // translation (7, 8, 9) that it would otherwise leave to its base.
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
    // Two clones but one entry, because the base of Orphan is not in the file.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->mValues, (std::vector<std::string>{"Reference_1", "Internal"}));
    EXPECT_EQ(listed[0]->Child("Object")->mValues, (std::vector<std::string>{baseRecord->Value(0), "Model::Base"}));
    // An instance adds two values after the usual id, name and type: the word ReferenceTo and the
    // name of its entry in the references.
    EXPECT_EQ(instanceRecord->Value(3), "ReferenceTo");
    EXPECT_EQ(instanceRecord->Value(4), "Reference_1");
    std::vector<std::string> names = instanceRecord->PropertyNames();
    // Sorted so that the order of writing does not matter. The translation is absent because it
    // equals the base's.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Lcl Rotation", "Weight"}));

    // Read back (where no document of the same name stands), the instance
    // is one again, with its base's values and its own.
    readertest::KitSession reading;
    FbxScene* back = FbxScene::Create(reading.Manager(), "");
    const auto read = reading.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    FbxNode* baseBack = back->GetRootNode()->FindChild("Base");
    FbxNode* instanceBack = back->GetRootNode()->FindChild("Instance");
    ASSERT_NE(baseBack, nullptr);
    ASSERT_NE(instanceBack, nullptr);
    EXPECT_EQ(instanceBack->GetReferencedObject(), baseBack);
    // The instance's record does not state this value, so it can have arrived only through the
    // link to the base.
    EXPECT_EQ(instanceBack->LclTranslation.Get(), FbxDouble3(1, 2, 3));
    EXPECT_EQ(instanceBack->LclRotation.Get(), FbxDouble3(0, 90, 0));
    EXPECT_EQ(instanceBack->FindProperty("Weight").Get<double>(), 0.5);

    const Record* orphanRecord = written::Object(file, "Model", "Model::Orphan");
    ASSERT_NE(orphanRecord, nullptr);
    EXPECT_EQ(orphanRecord->mValues.size(), 3u) << "no reference to a base the file does not hold";
    names = orphanRecord->PropertyNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Lcl Translation"), names.end());
    EXPECT_EQ(written::Object(file, "Model", "Model::Hidden"), nullptr);
}

// A base in another document: with the collapse on (the default) the file
// holds it in a mirror of its document under "Externals" and refers to it
// inside the file; with it off the file names it as external. Either way
// every document is as it was after the export.
TEST(WrittenInstances, ABaseInAnotherDocumentIsCollapsedIntoTheFileOrListedAsExternal) {
    for (const bool collapse : {true, false}) {
        SCOPED_TRACE(collapse ? "collapsed" : "external");
        readertest::KitSession session;
        session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|COLLAPSE EXTERNALS", collapse);
        // The base's document lies inside another outside document.
        FbxDocument* shelf = FbxDocument::Create(session.Manager(), "Shelf");
        FbxDocument* library = FbxDocument::Create(shelf, "Library");
        FbxDocumentInfo* info = FbxDocumentInfo::Create(session.Manager(), "Info");
        // The form that names the base as external needs a file to point to, and this is where the
        // expected library.fbx comes from.
        info->LastSavedUrl.Set(FbxString("/assets/library.fbx"));
        library->SetDocumentInfo(info);
        // Belongs to the same library, but nothing the instance needs refers to it, so the
        // collapsed file must not hold it.
        FbxObjectMetaData* other = FbxObjectMetaData::Create(library, "Other");
        FbxObjectMetaData* base = FbxObjectMetaData::Create(library, "Shared");
        // What the base depends on goes with it, once, links in a loop too.
        FbxObjectMetaData* note = FbxObjectMetaData::Create(library, "Note");
        base->ConnectSrcObject(note);
        note->ConnectSrcObject(base);
        FbxScene* scene = FbxScene::Create(session.Manager(), "Here");
        FbxObject* instance = base->MakeClone(FbxObject::eReferenceClone, scene);
        ASSERT_NE(instance, nullptr);
        instance->SetName("Local");
        // Taken before the export, so that a mirror left behind in the scene shows as a higher
        // count.
        const int sceneSources = scene->GetSrcObjectCount();

        const fs::path path = PathOf("external.fbx");
        const Written result = Export(session, scene, path);
        ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();

        // Everything is back where it was.
        EXPECT_EQ(scene->GetSrcObjectCount(), sceneSources);
        EXPECT_EQ(scene->FindSrcObject("Externals"), nullptr);
        // Covers what goes into the file with the base as well as the member that stays out: each
        // has to be owned by the library again and be listed as its member.
        for (FbxObject* member : {static_cast<FbxObject*>(other), static_cast<FbxObject*>(base),
                                  static_cast<FbxObject*>(note)}) {
            EXPECT_EQ(member->OwningDocument(), library) << member->GetName();
            EXPECT_TRUE(library->IsMember(member)) << member->GetName();
        }
        EXPECT_TRUE(base->IsConnectedSrcObject(note));
        EXPECT_EQ(library->OwningDocument(), shelf);
        EXPECT_EQ(instance->GetReferencedObject(), base);

        const Record file = written::ReadFile(path);
        const Record* references = file.Child("References");
        ASSERT_NE(references, nullptr);
        const Record* listed = references->Child("Reference");
        ASSERT_NE(listed, nullptr);
        const Record* local = written::Object(file, "ObjectMetaData", "ObjectMetaData::Local");
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(local->Value(3), "ReferenceTo");
        EXPECT_EQ(local->Value(4), "Reference_1");
        const Record* shared = written::Object(file, "ObjectMetaData", "ObjectMetaData::Shared");
        if (collapse) {
            ASSERT_NE(shared, nullptr);
            EXPECT_NE(written::Object(file, "ObjectMetaData", "ObjectMetaData::Note"), nullptr);
            EXPECT_EQ(written::Object(file, "ObjectMetaData", "ObjectMetaData::Other"), nullptr);
            EXPECT_EQ(listed->mValues, (std::vector<std::string>{"Reference_1", "Internal"}));
            EXPECT_EQ(listed->Child("Object")->mValues,
                      (std::vector<std::string>{shared->Value(0), "ObjectMetaData::Shared"}));
            // The path begins at the exported scene and goes inwards, through Externals to the
            // mirrored shelf and the library inside it.
            EXPECT_EQ(listed->Child("DocumentPath")->mValues,
                      (std::vector<std::string>{"Here", "Externals", "Shelf", "Library"}));
            // The mirror is a document of the file, inside "Externals".
            std::vector<std::string> documents;
            if (const Record* section = file.Child("Documents"))
                for (const Record* document : section->Children("Document")) documents.push_back(document->Value(1));
            EXPECT_NE(std::find(documents.begin(), documents.end(), "Externals"), documents.end());
            EXPECT_NE(std::find(documents.begin(), documents.end(), "Library"), documents.end());
            EXPECT_NE(std::find(documents.begin(), documents.end(), "Shelf"), documents.end());
        } else {
            EXPECT_EQ(shared, nullptr);
            const Record* url = references->Child("FilePathUrl");
            ASSERT_NE(url, nullptr);
            EXPECT_NE(url->Value(0).find("library.fbx"), std::string::npos) << url->Value(0);
            EXPECT_EQ(url->Child("ObjectType")->Value(0), "Document");
            // Here the path starts at the outermost document of the other file, so neither the
            // scene nor Externals is part of it.
            EXPECT_EQ(url->Child("DocumentPath")->mValues, (std::vector<std::string>{"Shelf", "Library"}));
            EXPECT_EQ(listed->mValues, (std::vector<std::string>{"Reference_1", "External"}));
            // Listed by name alone, where the internal form gives an id and a name, because this
            // file holds no such object and so has no id for it.
            EXPECT_EQ(listed->Child("Object")->mValues, std::vector<std::string>{"ObjectMetaData::Shared"});
        }
        // The shelf was made on the manager and not in the scene; passing true takes the library
        // and its members along with it.
        shelf->Destroy(true);
    }
}

// A base that belongs to no document cannot be carried: the write fails and
// the scene is left as it was.
TEST(WrittenInstances, ABaseOfNoDocumentFailsTheCollapsedWrite) {
    readertest::KitSession session;
    // Created on the manager itself, so there is no owning document that could be mirrored.
    FbxObjectMetaData* base = FbxObjectMetaData::Create(session.Manager(), "Loose");
    FbxScene* scene = FbxScene::Create(session.Manager(), "Here");
    FbxObject* instance = base->MakeClone(FbxObject::eReferenceClone, scene);
    ASSERT_NE(instance, nullptr);
    const int sceneSources = scene->GetSrcObjectCount();
    const Written result = Export(session, scene, PathOf("loose.fbx"));
    EXPECT_FALSE(result.mOk);
    EXPECT_EQ(scene->GetSrcObjectCount(), sceneSources);
    EXPECT_EQ(scene->FindSrcObject("Externals"), nullptr);
    EXPECT_EQ(base->OwningDocument(), nullptr);
    base->Destroy();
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
    // The scene and the library nested in it.
    EXPECT_EQ(documents->Child("Count")->Value(0), "2");
    const std::vector<const Record*> listed = documents->Children("Document");
    ASSERT_EQ(listed.size(), 2u);
    // The exported document comes first and the nested one after it, an order the two ids taken
    // below depend on.
    EXPECT_EQ(listed[1]->Value(1), "Library");
    const std::string libraryId = listed[1]->Value(0);
    const std::string sceneId = listed[0]->Value(0);
    EXPECT_EQ(listed[1]->Child("RootNode"), nullptr);

    const Record* notes = written::Object(file, "ObjectMetaData", "ObjectMetaData::Notes");
    ASSERT_NE(notes, nullptr);
    // An object of a nested document says so after its usual three values: the word Doc and then
    // the id of that document.
    EXPECT_EQ(notes->Value(3), "Doc");
    EXPECT_EQ(notes->Value(4), libraryId);
    const std::string holderId = written::Object(file, "Model", "Model::Holder")->Value(0);
    std::vector<std::vector<std::string>> links;
    for (const Record* link : file.Child("Connections")->Children("C")) links.push_back(link->mValues);
    // The library is itself an object of the scene, so its link to the scene is written like that
    // of other objects.
    EXPECT_NE(std::find(links.begin(), links.end(), (std::vector<std::string>{"OO", libraryId, sceneId})), links.end());
    EXPECT_NE(std::find(links.begin(), links.end(), (std::vector<std::string>{"OO", notes->Value(0), holderId})),
              links.end())
        << "a link between objects of two documents";
}

TEST(WrittenDocuments, ADocumentThatIsNoSceneHasNoSettingsRootOrZeroId) {
    readertest::KitSession session;
    FbxDocument* document = FbxDocument::Create(session.Manager(), "Shelf");
    FbxObjectMetaData::Create(document, "Label");
    const fs::path path = PathOf("document.fbx");
    const Written result = Export(session, document, path);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    const Record file = written::ReadFile(path);
    EXPECT_EQ(file.Child("GlobalSettings"), nullptr);
    const Record* listed = file.Child("Documents") ? file.Child("Documents")->Child("Document") : nullptr;
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->Child("RootNode"), nullptr);
    // Zero stands for a scene's root node. A plain document has none, so neither it nor its
    // members may get that id.
    EXPECT_NE(listed->Value(0), "0");
    const Record* label = written::Object(file, "ObjectMetaData", "ObjectMetaData::Label");
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->Value(0), "0");
}

TEST(WrittenObjects, AnObjectOfAClassWithoutAWriterOfItsOwnReadsBackWithItsProperties) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxObjectMetaData* facts = FbxObjectMetaData::Create(scene, "Facts");
    FbxProperty count = FbxProperty::Create(facts, FbxIntDT, "Count");
    count.ModifyFlag(Flags::eUserDefined, true);
    count.Set(12);
    // Needed for its link to the root node, whose comment line is looked for in the text file.
    scene->GetRootNode()->AddChild(FbxNode::Create(scene, "Holder"));
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const fs::path path = PathOf(format ? "plain_ascii.fbx" : "plain_binary.fbx");
        const Written result = Export(session, scene, path, "FBX202000", format);
        ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
        if (format == 1) {
            // Text files name the two ends of each link before it.
            EXPECT_NE(ReadAll(path).find(";Model::Holder, Model::RootNode\n"), std::string::npos);
        }
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        FbxObjectMetaData* found = nullptr;
        for (int i = 0; i < back->GetMemberCount<FbxObjectMetaData>(); ++i)
            if (std::string(back->GetMember<FbxObjectMetaData>(i)->GetName()) == "Facts")
                found = back->GetMember<FbxObjectMetaData>(i);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->FindProperty("Count").Get<int>(), 12);
    }
}

TEST(WrittenObjects, SmallRecordsReadBackWithWhatTheyHold) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxGenericNode* generic = FbxGenericNode::Create(scene, "Rig data");
    FbxProperty tag = FbxProperty::Create(generic, FbxStringDT, "Tag");
    tag.ModifyFlag(Flags::eUserDefined, true);
    tag.Set(FbxString("spine"));
    FbxImplementation::Create(scene, "Shader code");
    FbxBindingTable* table = FbxBindingTable::Create(scene, "Bindings");
    struct Side {
        const char* mText;
        const char* mKind;
    };
    // Each pair is a source and a destination, entered in this order; the read-back entries are
    // compared with it index by index.
    const std::pair<Side, Side> entries[] = {{{"Diffuse", "FbxPropertyEntry"}, {"diffuse", "FbxSemanticEntry"}},
                                             {{"Bump", "FbxPropertyEntry"}, {"normal", "FbxSemanticEntry"}}};
    for (const auto& [source, destination] : entries) {
        FbxBindingTableEntry& entry = table->AddNewEntry();
        entry.SetSource(source.mText);
        // The second argument picks the side: true sets the kind of the source, false that of the
        // destination.
        entry.SetEntryType(source.mKind, true);
        entry.SetDestination(destination.mText);
        entry.SetEntryType(destination.mKind, false);
    }
    FbxCollection* group = FbxCollection::Create(scene, "Group");
    const fs::path path = PathOf("small_records.fbx");
    const Written result = Export(session, scene, path);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    FbxScene* back = FbxScene::Create(session.Manager(), "");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();

    // Finds a member of the imported scene by class and name, or gives null. Going by name keeps
    // the checks independent of the order of members.
    auto member = [&](const FbxClassId& pClass, const char* pName) -> FbxObject* {
        for (int i = 0; i < back->GetMemberCount(pClass); ++i)
            if (std::string(back->GetMember(pClass, i)->GetName()) == pName) return back->GetMember(pClass, i);
        return nullptr;
    };
    FbxObject* genericBack = member(FbxGenericNode::ClassId, "Rig data");
    ASSERT_NE(genericBack, nullptr);
    EXPECT_STREQ(genericBack->FindProperty("Tag").Get<FbxString>().Buffer(), "spine");
    EXPECT_NE(member(FbxImplementation::ClassId, "Shader code"), nullptr);
    auto* tableBack = static_cast<FbxBindingTable*>(member(FbxBindingTable::ClassId, "Bindings"));
    ASSERT_NE(tableBack, nullptr);
    ASSERT_EQ(tableBack->GetEntryCount(), std::size(entries));
    for (size_t i = 0; i < std::size(entries); ++i) {
        const FbxBindingTableEntry& entry = tableBack->GetEntry(i);
        EXPECT_STREQ(entry.GetSource(), entries[i].first.mText);
        EXPECT_STREQ(entry.GetEntryType(true), entries[i].first.mKind);
        EXPECT_STREQ(entry.GetDestination(), entries[i].second.mText);
        EXPECT_STREQ(entry.GetEntryType(false), entries[i].second.mKind);
    }
    FbxObject* groupBack = member(FbxCollection::ClassId, "Group");
    ASSERT_NE(groupBack, nullptr);
    // Finding it under the collection class could also turn up a derived class, so the tag is
    // compared with the original's.
    EXPECT_EQ(groupBack->GetClassTag(), group->GetClassTag());
}

TEST(WrittenLinks, PropertyLinksNameTheirProperties) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* node = FbxNode::Create(scene, "Holder");
    FbxNode* other = FbxNode::Create(scene, "Other");
    scene->GetRootNode()->AddChild(node);
    scene->GetRootNode()->AddChild(other);
    FbxObjectMetaData* notes = FbxObjectMetaData::Create(scene, "Notes");
    FbxProperty target = FbxProperty::Create(node, FbxCompoundDT, "Extra");
    // Lies inside the compound, so the link has to name it by its whole path, Extra|Slot.
    FbxProperty slot = FbxProperty::Create(target, FbxReferenceObjectDT, "Slot");
    slot.ConnectSrcObject(notes);
    FbxProperty source = FbxProperty::Create(other, FbxDoubleDT, "Drive");
    FbxProperty driven = FbxProperty::Create(node, FbxDoubleDT, "Driven");
    // The loop works on copies of the two handles. A copy still refers to the same property, so
    // the flag reaches the originals.
    for (FbxProperty p : {source, driven}) p.ModifyFlag(Flags::eUserDefined, true);
    driven.ConnectSrcProperty(source);
    node->ConnectSrcProperty(other->LclTranslation);
    const fs::path path = PathOf("property_links.fbx");
    const Written result = Export(session, scene, path);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    const Record file = written::ReadFile(path);
    const std::string nodeId = written::Object(file, "Model", "Model::Holder")->Value(0);
    const std::string otherId = written::Object(file, "Model", "Model::Other")->Value(0);
    const std::string notesId = written::Object(file, "ObjectMetaData", "ObjectMetaData::Notes")->Value(0);
    std::vector<std::vector<std::string>> links;
    for (const Record* link : file.Child("Connections")->Children("C")) links.push_back(link->mValues);
    // The two letters give the source end and then the destination end, O for an object and P for
    // a property. An object end takes one value, its id, and a property end two, the id and the
    // name, so PP has five values in all and the mixed kinds have four.
    const std::vector<std::vector<std::string>> expected = {
        {"OP", notesId, nodeId, "Extra|Slot"},
        {"PP", otherId, "Drive", nodeId, "Driven"},
        {"PO", otherId, "Lcl Translation", nodeId},
    };
    for (const auto& link : expected)
        EXPECT_NE(std::find(links.begin(), links.end(), link), links.end()) << link[0] << " " << link.back();
}

TEST(WrittenDocuments, SceneInformationLeadsTheFileAndReadsBack) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxDocumentInfo* info = FbxDocumentInfo::Create(session.Manager(), "Info");
    info->mTitle = "A title";
    info->mAuthor = "An author";
    // The line break is there on purpose: the text form is itself made of lines and has to carry
    // the value through unchanged.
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
    // A start later than the end asks for a stack that has a layer but no curve, as the Still take
    // does with 1 and 0.
    if (pFrom > pTo) return stack;
    FbxAnimCurveNode* curveNode = FbxAnimCurveNode::Create(pScene, "T");
    curveNode->AddChannel("X", 0.0);
    layer->AddMember(curveNode);
    FbxAnimCurve* curve = FbxAnimCurve::Create(pScene, "X");
    for (double seconds : {pFrom, pTo}) {
        FbxTime time;
        time.SetSecondDouble(seconds);
        // KeyAdd returns the index that KeySet then fills. Both keys hold 1, since only their
        // times matter to the span of a take.
        curve->KeySet(curve->KeyAdd(time), time, 1.0f);
    }
    // Channel 0 is the X added above. Until this link is made, nothing ties the curve to the layer
    // of the stack.
    curveNode->ConnectToChannel(curve, 0);
    return stack;
}

TEST(WrittenTakes, EachTakeSpansItsOwnCurves) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    AnimatedStack(scene, "Walk cycle", 0, 10);
    AnimatedStack(scene, "Run\tfast", 20, 30);
    // No take is expected for a stack of this name, which is why four stacks give three entries
    // below.
    AnimatedStack(scene, "Default", 0, 50);
    AnimatedStack(scene, "Still", 1, 0);  // no curves: the timeline's span
    FbxTime five;
    five.SetSecondDouble(5);
    // Five seconds is the expected end of the Still take alone; the takes with curves must not
    // pick it up.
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
    // The file name has an underscore where the take's name has a space or a tab, while the take's
    // own name keeps them.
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
        // Both spans follow the curves: for the first take they run from 0 to 10 * 46186158000 =
        // 461861580000 ticks, well beyond 32 bits.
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
    // The imports below use the same settings object. The switch goes off once the file is
    // written, so that a refusal there comes from the file and not from this option.
    session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Password_Enable", false);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();

    struct Case {
        const char* mGiven;
        bool mOpens;
    };
    // The wrong password goes first, which also shows that a refused import does not stop the next
    // one in the same session.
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

// Global because Export registers the callback with a null user pointer, which leaves no other way
// to hand over a list.
std::vector<std::string> gSteps;
// Returns true so that the export goes on, and keeps a null text as an empty step. From here on
// the plain name Record means this function; the record type needs its written:: prefix.
bool Record(void*, float, const char* pStatus) {
    gSteps.push_back(pStatus ? pStatus : "");
    return true;
}

TEST(WrittenProgress, EachObjectIsAStepNamedAfterIt) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    for (const char* name : {"First", "Second"}) scene->GetRootNode()->AddChild(FbxNode::Create(scene, name));
    gSteps.clear();
    const Written result = Export(session, scene, PathOf("progress.fbx"), "FBX202000", 0, &Record);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    // Asks only that the node names are among the steps, so further steps of other names do no
    // harm.
    for (const char* name : {"First", "Second"})
        EXPECT_NE(std::find(gSteps.begin(), gSteps.end(), name), gSteps.end()) << name;
}

TEST(WrittenArrays, CompressionFollowsTheExportOptions) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* node = FbxNode::Create(scene, "Plane");
    scene->GetRootNode()->AddChild(node);
    FbxMesh* mesh = FbxMesh::Create(scene, "Plane");
    // Long arrays whose x values repeat from 0 to 9 compress well. As 3000 is a multiple of three,
    // each point also ends up in a triangle.
    const int points = 3000;
    mesh->InitControlPoints(points);
    for (int i = 0; i < points; ++i) mesh->SetControlPointAt(FbxVector4(i % 10, 0, 0), i);
    // The bound keeps the last triangle in range: i stops at 2997, which uses points 2997 to 2999
    // and makes 1000 triangles.
    for (int i = 0; i + 2 < points; i += 3) {
        mesh->BeginPolygon();
        for (int k = 0; k < 3; ++k) mesh->AddPolygon(i + k);
        mesh->EndPolygon();
    }
    node->SetNodeAttribute(mesh);
    FillFbxExportOptions(*session.Settings());
    std::vector<uintmax_t> sizes;
    // The order matters to the comparison after the loop: sizes[0] is the plain file and sizes[1]
    // the compressed one.
    for (bool compress : {false, true}) {
        session.Settings()->SetBoolProp("Export|AdvOptGrp|Fbx|Compress_Arrays", compress);
        const fs::path path = PathOf(compress ? "compressed.fbx" : "plain.fbx");
        const Written result = Export(session, scene, path, "FBX202000", 0);
        ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
        sizes.push_back(fs::file_size(path));
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, back);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        auto* backMesh = FbxCast<FbxMesh>(back->GetRootNode()->FindChild("Plane")->GetNodeAttribute());
        ASSERT_NE(backMesh, nullptr);
        EXPECT_EQ(backMesh->GetControlPointsCount(), points);
        // The last point shows that the array came back to its end; its x is 2999 % 10 = 9.
        EXPECT_EQ(backMesh->GetControlPointAt(points - 1)[0], (points - 1) % 10);
    }
    EXPECT_LT(sizes[1] * 2, sizes[0]) << "compressed arrays take far less room";
}

// Returning false asks the export to stop, and this does so from the first call on.
bool CancelAtOnce(void*, float, const char*) { return false; }

TEST(WrittenFailure, ACancelledWriteLeavesNoFileAndKeepsAnOldOne) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    for (const char* name : {"a", "b", "c"}) scene->GetRootNode()->AddChild(FbxNode::Create(scene, name));
    const fs::path folder = readertest::TempDir() / "cancel";
    // Emptied first, because a file left from an earlier run would upset the count of entries
    // below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path kept = folder / "kept.fbx";
    const fs::path fresh = folder / "fresh.fbx";
    {
        // The stream lives in a block of its own, so it is closed and the text is on disk before
        // an export starts.
        std::ofstream out(kept, std::ios::binary);
        out << "the user's file";
    }
    // Covers a target that already exists, which must keep its content, and one that does not,
    // which must not appear.
    for (const fs::path& path : {kept, fresh}) {
        SCOPED_TRACE(path.filename().string());
        const Written result = Export(session, scene, path, "FBX202000", 0, &CancelAtOnce);
        EXPECT_FALSE(result.mOk);
        EXPECT_TRUE(result.mStatus.Error());
        // Looks for part of the word only, so the message may be reworded around it.
        EXPECT_NE(std::string(result.mStatus.GetErrorString()).find("cancel"), std::string::npos)
            << result.mStatus.GetErrorString();
    }
    EXPECT_EQ(ReadAll(kept), "the user's file");
    EXPECT_FALSE(fs::exists(fresh));
    int entries = 0;
    // Adds one for each entry other than the kept file, so a temporary file is noticed whatever
    // its name.
    for (const auto& entry : fs::directory_iterator(folder)) entries += entry.path() != kept;
    EXPECT_EQ(entries, 0) << "nothing written beside the target stays";

    // The same write, not cancelled, replaces the file.
    const Written result = Export(session, scene, kept, "FBX202000", 0);
    ASSERT_TRUE(result.mOk) << result.mStatus.GetErrorString();
    EXPECT_NE(ReadAll(kept), "the user's file");
}

}  // namespace

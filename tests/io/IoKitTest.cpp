// The kit's IO pieces on their own: the option tree, the plug-in registry,
// progress tracking, header records and the FBX version vocabulary.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VxtPlugin.h"
#include "fbxformat/container/FbxVersionNames.h"
#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxIOSettingsPath.h"
#include "kit/io/FbxImporter.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxProgress.h"

namespace {

// Calls the kit's C++ classes directly, with no host handles in between. Tests on this fixture get
// a new manager, whose registry supplies readers and writers and from which option trees and
// importers are created. A format enters the registry as a pair of functions, one that answers
// questions about extensions and descriptions and one that creates the reader, and the tests
// register fakes of such pairs. The registry hook test makes its own managers, because its
// registrar must be installed before a manager is created. Progress, header records and version
// names are tested on plain values without a manager.
struct WithManager : ::testing::Test {
    void SetUp() override { manager = FbxManager::Create(); }
    void TearDown() override { manager->Destroy(); }
    FbxIOPluginRegistry& Registry() { return *manager->GetIOPluginRegistry(); }
    FbxManager* manager = nullptr;
};

// ---------------------------------------------------------------- settings

using Settings = WithManager;

TEST_F(Settings, BaseGroupsAndRegisteredOptionsAreInTheTree) {
    FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
    EXPECT_STREQ(settings->GetRoot()->GetName(), "IOSRoot");
    for (const char* path : {"Import", "Import|AdvOptGrp|FileFormat", "Export|AdvOptGrp", IMP_EXTRACT_FOLDER, vxt::kImportObjects,
                             vxt::kExportObjects})
        EXPECT_NE(settings->FindOption(path), nullptr) << path;
    // The fallback of -1 differs from the expected 8, so the value must come from the option in
    // the tree.
    EXPECT_EQ(settings->GetIntProp(IMP_CACHE_SIZE, -1), 8);
    // A path is followed group by group, and a missing group in the middle gives null just as a
    // missing last part does.
    EXPECT_EQ(settings->FindOption("Import|NoSuchGroup|Option"), nullptr);
    EXPECT_EQ(settings->FindOption(""), settings->GetRoot());
    // Path lookup ignores letter case, so both spellings reach the same option object.
    EXPECT_EQ(settings->FindOption("export|advoptgrp|VXT|objects"), settings->FindOption(vxt::kExportObjects));
    // GetPath gives the path in its registered spelling and leaves out the root's own name, so its
    // result can be used for a lookup again.
    EXPECT_EQ(settings->FindOption(vxt::kExportObjects)->GetPath(), FbxString(vxt::kExportObjects));
}

TEST_F(Settings, AFillerCalledForEveryWriterEntryAddsItsOptionsOnce) {
    // The counter keeps running across tests in the program, so just the difference is meaningful.
    const int callsBefore = vxt::Seen().mExportFillerCalls;
    FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
    EXPECT_EQ(vxt::Seen().mExportFillerCalls - callsBefore, 2);  // two writer entries
    FbxIOOption* group = settings->FindOption("Export|AdvOptGrp");
    int vxtGroups = 0;
    // Counts the groups by walking the children, since FindOption would return one match and hide
    // a duplicate.
    for (int i = 0; i < group->GetChildCount(); ++i) vxtGroups += FbxString(group->GetChild(i)->GetName()) == "Vxt";
    EXPECT_EQ(vxtGroups, 1);
    FbxIOOption* versions = settings->FindOption("Export|AdvOptGrp|Vxt|ExportFileVersion");
    ASSERT_NE(versions, nullptr);
    EXPECT_EQ(versions->GetEnumCount(), 2);  // VXT2, VXT1: the second list's VXT1 is not repeated
}

TEST_F(Settings, FlagsFollowTheThreeAddFlags) {
    struct Case {
        bool visible, savable, enabled;
        unsigned expected;
    };
    // A flag is set for each argument that is false, so three times true expects 0, and an option
    // neither visible nor savable expects two flags combined.
    const Case cases[] = {
        {true, true, true, 0},
        {false, true, true, eFbxOptionUIHidden},
        {true, false, true, eFbxOptionNotSavable},
        {true, true, false, eFbxOptionUIDisabled},
        {false, false, true, eFbxOptionUIHidden | eFbxOptionNotSavable},
    };
    FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
    FbxIOOption* parent = settings->FindOption("Import");
    int n = 0;
    for (const Case& c : cases) {
        // Gives Flagged0 to Flagged4. The names must differ because a second child of the same
        // name is refused with null, and the next line would then read flags through a null
        // pointer.
        std::string name = "Flagged" + std::to_string(n++);
        FbxIOOption* option = settings->AddBoolOption(parent, name.c_str(), "", true, c.visible, c.savable, c.enabled);
        EXPECT_EQ(option->GetFlags(), c.expected) << name;
        FbxIOOption* group = settings->AddOptionGroup(parent, (name + "Group").c_str(), FbxIOOptionType::eString, "", c.visible,
                                                      c.savable, c.enabled);
        // A group gets the same flags as an option plus eFbxOptionUIGroup, so even an entirely
        // ordinary group has a nonzero value.
        EXPECT_EQ(group->GetFlags(), c.expected | eFbxOptionUIGroup) << name;
    }
    EXPECT_EQ(settings->AddBoolOption(parent, "Flagged0", "", false), nullptr) << "a second child of the same name";
    // Without a parent the option is refused; it is not placed under the root instead.
    EXPECT_EQ(settings->AddBoolOption(nullptr, "Orphan", "", false), nullptr);
}

TEST_F(Settings, TypedValuesAreReadAndWrittenByPath) {
    FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
    FbxIOOption* group = settings->AddOptionGroup(settings->FindOption("Import"), "Test");
    settings->AddIntOption(group, "Count", "", 3);
    settings->AddDoubleOption(group, "Scale", "", 0.5);
    settings->AddStringOption(group, "Name", "", "first");
    // An enum option starts without items. AppendEnumItem returns the new item's index, which is
    // what SetEnumProp takes.
    FbxIOOption* choice = settings->AddOption(group, "Choice", FbxIOOptionType::eEnum);
    EXPECT_EQ(choice->AppendEnumItem("Binary"), 0);
    EXPECT_EQ(choice->AppendEnumItem("ASCII"), 1);

    settings->SetIntProp("Import|Test|Count", 9);
    settings->SetDoubleProp("Import|Test|Scale", 2.25);
    settings->SetStringProp("Import|Test|Name", "second");
    settings->SetEnumProp("Import|Test|Choice", 1);
    EXPECT_EQ(settings->GetIntProp("Import|Test|Count", 0), 9);
    EXPECT_EQ(settings->GetDoubleProp("Import|Test|Scale", 0.0), 2.25);
    EXPECT_EQ(settings->GetStringProp("Import|Test|Name", ""), FbxString("second"));
    EXPECT_EQ(settings->GetEnumProp("Import|Test|Choice", -1), 1);
    // The stored value is the index 1, and this getter turns it into the text of that item.
    EXPECT_EQ(settings->GetEnumItemProp("Import|Test|Choice", ""), FbxString("ASCII"));
    // Items are matched without regard to letter case.
    EXPECT_TRUE(FbxIOSettings::EnumHasItem(choice, "ascii"));
    EXPECT_FALSE(FbxIOSettings::EnumHasItem(choice, "Text"));

    // Missing paths, and values of another type, read as the default and change nothing.
    settings->SetIntProp("Import|Test|Name", 4);
    EXPECT_EQ(settings->GetStringProp("Import|Test|Name", ""), FbxString("second"));
    // The option exists but holds a string, so the integer getter hands back the caller's -7.
    EXPECT_EQ(settings->GetIntProp("Import|Test|Name", -7), -7);
    EXPECT_EQ(settings->GetBoolProp("Import|Test|Missing", true), true);
    // With two items the valid indexes are 0 and 1. A 5 is dropped, not clamped, and the earlier
    // choice stays.
    settings->SetEnumProp("Import|Test|Choice", 5);
    EXPECT_EQ(settings->GetEnumProp("Import|Test|Choice", -1), 1);
}

TEST_F(Settings, SetBoolPropOnAMissingPathChangesNothing) {
    FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
    // Setting does not create options: the lookup below still finds nothing at this path.
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Vxt|NoSuchOption", false);
    // A null path is ignored at this level. The report a host gets for it is made by the exported
    // function.
    settings->SetBoolProp(nullptr, false);
    EXPECT_EQ(settings->FindOption("Import|AdvOptGrp|FileFormat|Vxt|NoSuchOption"), nullptr);
    settings->SetBoolProp(vxt::kImportObjects, false);
    EXPECT_FALSE(settings->GetBoolProp(vxt::kImportObjects, true));
}

TEST_F(Settings, TheManagerForgetsItsSettingsWhenTheyAreDestroyed) {
    FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
    manager->SetIOSettings(settings);
    // Destroyed on its own while the manager lives on, so the manager has to drop its pointer or
    // it would hand out a dead object.
    settings->Destroy();
    EXPECT_EQ(manager->GetIOSettings(), nullptr);
}

TEST_F(Settings, AnImporterLetsGoOfDestroyedSettings) {
    FbxIOSettings* settings = FbxIOSettings::Create(manager, IOSROOT);
    FbxImporter* importer = FbxImporter::Create(manager, "");
    importer->SetIOSettings(settings);
    EXPECT_EQ(importer->GetIOSettings(), settings);
    settings->Destroy();
    // With its own settings gone, the importer supplies another settings object instead of null.
    FbxIOSettings* fallback = importer->GetIOSettings();
    ASSERT_NE(fallback, nullptr);
    // The fallback passed in is false, so true proves that the option is in the new tree with its
    // default value.
    EXPECT_TRUE(fallback->GetBoolProp(vxt::kImportObjects, false));
    importer->Destroy();
}

// ---------------------------------------------------------------- registry

using PluginRegistry = WithManager;

TEST_F(PluginRegistry, EachExtensionOfAPluginIsOneEntry) {
    FbxIOPluginRegistry& registry = Registry();
    const int reader = registry.FindReaderIDByDescription(vxt::kReaderDescription);
    const int text = registry.FindWriterIDByDescription(vxt::kTextWriterDescription);
    const int compact = registry.FindWriterIDByDescription(vxt::kCompactWriterDescription);
    ASSERT_GE(reader, 0);
    ASSERT_GE(text, 0);
    // The two writers of the plug-in get consecutive IDs, in the order in which the plug-in lists
    // them.
    EXPECT_EQ(compact, text + 1);
    EXPECT_STREQ(registry.GetReaderFormatExtension(reader), "vxt");
    EXPECT_STREQ(registry.GetWriterFormatDescription(compact), vxt::kCompactWriterDescription);
    EXPECT_FALSE(registry.ReaderEntryIsFbx(reader));
    EXPECT_FALSE(registry.WriterEntryIsFbx(text));
    // IDs start at 0, so the count is the first invalid one. It gives null, as the -1 does for the
    // version list below.
    EXPECT_EQ(registry.GetReaderFormatExtension(registry.GetReaderFormatCount()), nullptr);

    // The list ends with a null pointer and carries no length, so a reader of it must stop there.
    const char* const* versions = registry.GetWritableVersions(compact);
    ASSERT_NE(versions, nullptr);
    EXPECT_STREQ(versions[0], "VXT1");
    EXPECT_EQ(versions[1], nullptr);
    EXPECT_EQ(registry.GetWritableVersions(-1), nullptr);
}

TEST_F(PluginRegistry, LookUpsIgnoreLetterCase) {
    FbxIOPluginRegistry& registry = Registry();
    const int text = registry.FindWriterIDByDescription(vxt::kTextWriterDescription);
    ASSERT_GE(text, 0);
    EXPECT_EQ(registry.FindWriterIDByDescription("vXt TEXT (*.VXT)"), text);
    // The start of a description is not enough; the whole text has to match.
    EXPECT_EQ(registry.FindWriterIDByDescription("VXT text"), -1);
    EXPECT_EQ(registry.FindWriterIDByDescription(nullptr), -1);
    EXPECT_EQ(registry.FindWriterIDByExtension("VXT"), text) << "the first entry of the extension";
}

TEST_F(PluginRegistry, TheReaderForAFileGoesByItsExtension) {
    FbxIOPluginRegistry& registry = Registry();
    const int reader = registry.FindReaderIDByDescription(vxt::kReaderDescription);
    ASSERT_GE(reader, 0);
    struct Case {
        const char* fileName;
        int expected;
    };
    // The extension is what follows the last dot of the last path part, with both slash and
    // backslash ending a part. So "scene.vxt.bak" has the extension bak, and in "folder.vxt/scene"
    // the dot belongs to the folder. The lookup goes by the name alone, and the test creates none
    // of these files.
    const Case cases[] = {
        {"scene.vxt", reader},   {"/data/Scene.VXT", reader}, {"scene.vxt.bak", -1},
        {"folder.vxt/scene", -1}, {"scene", -1},               {"C:\\a.vxt\\b", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(registry.FindReaderIDForFile(c.fileName), c.expected) << c.fileName;
}

// Starts at -2, which is neither a valid ID nor the -1 used for "not found", so a create function
// that was never called stands out.
int gFirstCreatedSubID = -2;
int gFirstCreatedPluginID = -2;
// Notes the IDs it was called with and makes no reader. MakeReader passes the null on to its
// caller.
FbxFormatReader* RecordCreate(FbxManager&, FbxImporter&, int pSubID, int pPluginID) {
    gFirstCreatedSubID = pSubID;
    gFirstCreatedPluginID = pPluginID;
    return nullptr;
}
// Answers one request at a time through an untyped pointer, so the type behind it depends on the
// request: null-terminated string lists for extensions and descriptions, one number for the FBX
// flag. The data is static because the pointers are used after the function returns. Requests it
// doesn't know give null.
const void* FirstInfo(int pRequest, int) {
    static const char* const extensions[] = {"one", "two", nullptr};
    static const char* const descriptions[] = {"First one", "First two", nullptr};
    static const unsigned long long isFbx = 1;
    switch (pRequest) {
        case eFbxInfoExtensions: return extensions;
        case eFbxInfoDescriptions: return descriptions;
        case eFbxInfoIsFbx: return &isFbx;
        default: return nullptr;
    }
}
void RegisterFirst(FbxIOPluginRegistry& pRegistry) { pRegistry.AddReaderEntries(&RecordCreate, &FirstInfo); }

TEST(RegistryHook, AFirstRegistrarTakesTheFirstIds) {
    // The hook belongs to the class, not to one manager, and takes effect for managers created
    // afterwards. The true puts these entries ahead of the others.
    FbxIOPluginRegistry::InstallBuiltInRegistrar(&RegisterFirst, true);
    FbxManager* manager = FbxManager::Create();
    FbxIOPluginRegistry& registry = *manager->GetIOPluginRegistry();
    EXPECT_EQ(registry.GetNativeReaderFormat(), 0);
    EXPECT_STREQ(registry.GetReaderFormatDescription(0), "First one");
    // Entry 1 is the plug-in's second extension; the flag is given once for the plug-in and holds
    // for both.
    EXPECT_TRUE(registry.ReaderEntryIsFbx(1));
    EXPECT_GT(registry.FindReaderIDByDescription(vxt::kReaderDescription), 1);

    FbxImporter* importer = FbxImporter::Create(manager, "");
    // The registry ID 1 is turned into the position within the plug-in, also 1. The two agree here
    // because this plug-in's entries begin at ID 0.
    EXPECT_EQ(registry.MakeReader(*manager, *importer, 1), nullptr);
    EXPECT_EQ(gFirstCreatedSubID, 1);
    EXPECT_EQ(gFirstCreatedPluginID, 1);
    manager->Destroy();
    // Without this, managers created by later tests would also get the two entries and their IDs
    // would shift.
    FbxIOPluginRegistry::UninstallBuiltInRegistrar(&RegisterFirst);

    FbxManager* later = FbxManager::Create();
    EXPECT_EQ(later->GetIOPluginRegistry()->FindReaderIDByDescription("First one"), -1);
    later->Destroy();
}

// An FBX-flagged reader that opens any file and reports a chosen version.
int gFakeFbxVersion = 7500;
// Keeps just an open flag and reads nothing from the file, so a test controls the outcome through
// gFakeFbxVersion. It passes the importer's own status to the base class, so both write to the
// same one.
class FakeFbxReader : public FbxFormatReader {
public:
    FakeFbxReader(FbxManager& pManager, FbxImporter& pImporter, int pPluginID)
        : FbxFormatReader(pManager, pPluginID, pImporter.GetStatus()) {}
    bool OpenByName(const char*) override {
        // Stored while opening, so the importer can give out the resolution before any document is
        // read.
        StoreDefaultRenderResolution("Producer Perspective", "Fixed Resolution", 640, 480);
        return mOpen = true;
    }
    // Clears the flag and returns the opposite of the new value, which is true even if nothing was
    // open.
    bool CloseFile() override { return !(mOpen = false); }
    bool HasOpenFile() const override { return mOpen; }
    // Splits the number by place: 7500 gives 7, 5 and 0, and 8000 gives 8, 0 and 0. The last part
    // keeps two digits, so 7099 would end in 99.
    void QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) override {
        pMajor = gFakeFbxVersion / 1000;
        pMinor = gFakeFbxVersion % 1000 / 100;
        pRevision = gFakeFbxVersion % 100;
    }
    bool ReadDocument(FbxDocument*) override { return mOpen; }

private:
    bool mOpen = false;
};
// The position within the plug-in is left unnamed because there is just one extension to create
// for. The new reader passes to the caller, which has to delete it.
FbxFormatReader* CreateFakeFbx(FbxManager& pManager, FbxImporter& pImporter, int, int pPluginID) {
    return new FakeFbxReader(pManager, pImporter, pPluginID);
}
const void* FakeFbxInfo(int pRequest, int) {
    static const char* const extensions[] = {"fakefbx", nullptr};
    static const char* const descriptions[] = {"Fake FBX (*.fakefbx)", nullptr};
    static const unsigned long long isFbx = 1;
    switch (pRequest) {
        case eFbxInfoExtensions: return extensions;
        case eFbxInfoDescriptions: return descriptions;
        case eFbxInfoIsFbx: return &isFbx;
        default: return nullptr;
    }
}

TEST_F(PluginRegistry, FbxReadersAboveMajorVersionSevenAreRefused) {
    Registry().AddReaderEntries(&CreateFakeFbx, &FakeFbxInfo);
    const std::string file = ::testing::TempDir() + "vantrel-io-test.fakefbx";
    // The file stays empty because the fake reader never looks inside, but it has to exist, since
    // an importer refuses a missing file before a reader could open it.
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    FbxImporter* importer = FbxImporter::Create(manager, "");

    // Set here and not left to the initial value, since the variable is shared by the whole
    // program.
    gFakeFbxVersion = 7500;
    ASSERT_TRUE(importer->Initialize(file.c_str()));
    EXPECT_TRUE(importer->IsFBX());
    FbxString camera, mode;
    double width = 0, height = 0;
    ASSERT_TRUE(importer->GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_EQ(camera, FbxString("Producer Perspective"));
    EXPECT_EQ(width, 640.0);
    EXPECT_NE(importer->GetReader(), nullptr);

    // Changes what the next reader reports, on the same importer. 8000 / 1000 is 8, one above the
    // highest major version accepted.
    gFakeFbxVersion = 8000;
    EXPECT_FALSE(importer->Initialize(file.c_str()));
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "FBX File version 8000 is not supported in this product");
    // The refused reader is let go even though it had opened the file, and the reader from the
    // first Initialize is gone too.
    EXPECT_EQ(importer->GetReader(), nullptr);
    std::remove(file.c_str());
}

// ---------------------------------------------------------------- progress

struct ProgressLog {
    std::vector<std::pair<float, std::string>> reports;
    // Counted from 1. The default of -1 matches no size, so the log then never asks to stop.
    int stopAt = -1;  // answer false to this report
};
// Gets its log through the untyped argument given to SetCallback, which therefore has to be a
// ProgressLog. The entry is added before the comparison, so the report that is refused is still in
// the list.
bool Record(void* pArgs, float pPercentage, const char* pStatus) {
    auto* log = static_cast<ProgressLog*>(pArgs);
    log->reports.emplace_back(pPercentage, pStatus);
    return static_cast<int>(log->reports.size()) != log->stopAt;
}

TEST(ProgressTracker, ReportsPercentagesUntilTheCallerSaysStop) {
    ProgressLog log;
    log.stopAt = 3;
    FbxProgressTracker tracker;
    tracker.SetCallback(&Record, &log);
    // With a total of 4, steps of 1 give 25, 50 and 75 percent.
    tracker.SetTotal(4.0f);
    for (const char* step : {"a", "b", "c", "d"}) tracker.Advance(1.0f, step);
    // The third report was answered with false, so neither step d nor this completion reaches the
    // callback and the list stays at three.
    tracker.Complete("done");
    ASSERT_EQ(log.reports.size(), 3u);
    EXPECT_EQ(log.reports[0], std::make_pair(25.0f, std::string("a")));
    EXPECT_EQ(log.reports[2], std::make_pair(75.0f, std::string("c")));
    EXPECT_TRUE(tracker.IsCanceled());

    // Clears the cancelled state and the total but keeps the callback, so the next reports still
    // arrive in the same log.
    tracker.Reset();
    EXPECT_FALSE(tracker.IsCanceled());
    tracker.Advance(1.0f, "no total");
    tracker.Complete("done");
    // Without a total there is nothing to divide by, and the step is reported as 0 percent.
    // Completion still reports 100.
    EXPECT_EQ(log.reports[3].first, 0.0f);
    EXPECT_EQ(log.reports[4], std::make_pair(100.0f, std::string("done")));
}

// ------------------------------------------------------------ header record

TEST(FileHeaderInfo, ClearResetsEveryField) {
    FbxIOFileHeaderInfo info;
    info.mFileVersion = 7400;
    info.mCreator = "someone";
    // Sets three flags at once so that the check after Clear would catch any one of them being
    // left behind.
    info.mFlagIOPlugin = info.mFlagPLE = info.mCreationTimeStampPresent = true;
    info.mCreationTimeStamp.mYear = 2020;
    // The camera resolution is a record within the record, and Clear has to reach its fields as
    // well.
    info.mCurrentCameraResolution.mIsSet = true;
    info.mCurrentCameraResolution.mCameraName = "Producer Perspective";
    info.mCurrentCameraResolution.mCameraResolutionW = 640;
    info.Clear();
    EXPECT_EQ(info.mFileVersion, 0);
    EXPECT_TRUE(info.mCreator.IsEmpty());
    EXPECT_FALSE(info.mFlagIOPlugin || info.mFlagPLE || info.mCreationTimeStampPresent);
    EXPECT_EQ(info.mCreationTimeStamp.mYear, 0);
    EXPECT_FALSE(info.mCurrentCameraResolution.mIsSet);
    EXPECT_TRUE(info.mCurrentCameraResolution.mCameraName.IsEmpty());
    EXPECT_EQ(info.mCurrentCameraResolution.mCameraResolutionW, 0.0);
    // Extra header fields are accepted even when there is no object to read them from.
    EXPECT_TRUE(info.AcceptExtraHeaderFields(nullptr));
}

// ---------------------------------------------------------- version names

TEST(VersionNames, EveryNameHasItsNumber) {
    struct Case {
        const char* name;
        int number;
    };
    // The number is not always made of the digits in the name: FBX60_MB60 gives 6000 and
    // FBX200508_MB70 gives 2005. Names match exactly, so lower case, a trailing space or an added
    // suffix gives -1.
    const Case cases[] = {
        {"FBX202000", 202000}, {"FBX201900", 201900},     {"FBX201800", 201800},     {"FBX201600", 201600},
        {"FBX201400", 201400}, {"FBX201300", 201300},     {"FBX201200", 201200},     {"FBX201100", 201100},
        {"FBX201000", 201000}, {"FBX200900", 200900},     {"FBX200611", 200611},     {"FBX200608", 200608},
        {"FBX200602_MB75", 200602}, {"FBX60_MB60", 6000}, {"FBX200508_MB70", 2005},
        {"fbx201400", -1},     {"FBX201400 ", -1},        {"", -1},                  {"FBX200900v7", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FbxVersionFromString(c.name), c.number) << c.name;
    EXPECT_EQ(FbxVersionFromString(nullptr), -1);
}

TEST(VersionNames, FileVersionsNormaliseToWritableOnes) {
    struct Case {
        int requested, normalised;
    };
    // Listed versions stay as they are, and 7000 and 7099 move up to 7100. Anything else becomes
    // 7700, so 7450 is not rounded to its neighbour 7400, and zero, negative and too large values
    // end there too.
    const Case cases[] = {
        {5800, 5800}, {6100, 6100}, {7000, 7100}, {7099, 7100}, {7100, 7100}, {7200, 7200}, {7300, 7300},
        {7400, 7400}, {7500, 7500}, {7600, 7600}, {7700, 7700}, {0, 7700},    {6000, 7700}, {7450, 7700},
        {-1, 7700},   {8000, 7700},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeFileVersion(c.requested), c.normalised) << c.requested;
}

}  // namespace

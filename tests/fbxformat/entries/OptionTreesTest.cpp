// The FBX import and export option trees: every path with its label, type,
// default and flags, added once however often the fillers run.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "fbxformat/entries/FbxOptionTrees.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/core/FbxManager.h"

namespace {

using Default = std::variant<bool, int, std::string>;

// One expected option. The alternative held by value fixes the expected type as well as the
// default. Empty texts are written as std::string() in the tables, because under older
// std::variant rules a string literal would select the bool alternative.
struct Expected {
    // The last segment of the option's path only; ExpectOptions puts the group and a "|" before
    // it.
    const char* name;
    const char* label;
    Default value;
};

// Options of the format's tables are hidden and not saved, but enabled.
constexpr unsigned kOptionFlags = eFbxOptionUIHidden | eFbxOptionNotSavable;

// Checks that each listed option is present with the right name, label, flags, type and default.
// It does not notice extra options, so the callers compare the group's child count as well. A
// fatal failure leaves only this helper; the calling test goes on.
void ExpectOptions(FbxIOSettings& pSettings, const std::string& pGroup, const std::vector<Expected>& pOptions) {
    const FbxIOOption* group = pSettings.FindOption(pGroup.c_str());
    ASSERT_NE(group, nullptr) << pGroup;
    for (const Expected& e : pOptions) {
        // For example, the group "Export|AdvOptGrp|Fbx" and the name "EMBEDDED" give
        // "Export|AdvOptGrp|Fbx|EMBEDDED".
        const std::string path = pGroup + "|" + e.name;
        const FbxIOOption* option = pSettings.FindOption(path.c_str());
        ASSERT_NE(option, nullptr) << path;
        EXPECT_STREQ(option->GetName(), e.name) << path;
        EXPECT_STREQ(option->GetLabel(), e.label) << path;
        EXPECT_EQ(option->GetFlags(), kOptionFlags) << path;
        // get_if gives null unless the variant holds that very type, so exactly one of the three
        // branches runs for a row, and the last can take the string without a further test.
        if (const bool* b = std::get_if<bool>(&e.value)) {
            EXPECT_EQ(option->GetType(), FbxIOOptionType::eBool) << path;
            EXPECT_EQ(option->GetBool(), *b) << path;
        } else if (const int* i = std::get_if<int>(&e.value)) {
            EXPECT_EQ(option->GetType(), FbxIOOptionType::eInt) << path;
            EXPECT_EQ(option->GetInt(), *i) << path;
        } else {
            EXPECT_EQ(option->GetType(), FbxIOOptionType::eString) << path;
            // One side is a std::string, so this compares the characters and not the two pointers.
            EXPECT_EQ(option->GetString().Buffer(), std::get<std::string>(e.value)) << path;
        }
    }
}

// Collects the enumeration texts in index order. A null option gives an empty list, which then
// shows up as a mismatch rather than a crash.
std::vector<std::string> Items(const FbxIOOption* pOption) {
    std::vector<std::string> items;
    for (int i = 0; pOption && i < pOption->GetEnumCount(); ++i) items.push_back(pOption->GetEnumItem(i));
    return items;
}

// The tests look at the trees as creating the settings leaves them. Each test has its own manager
// and settings, so the ones that change or destroy options do not affect the others.
class OptionTrees : public ::testing::Test {
protected:
    // The entries must be installed before SetUp creates the manager and settings, as the option
    // trees come from the fillers registered with them.
    static void SetUpTestSuite() { InstallFbxPluginEntries(); }
    void SetUp() override {
        mManager = FbxManager::Create();
        // Made through the registry's fillers: the FBX reader's once, the
        // export filler once per FBX writer entry.
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
    }
    void TearDown() override { mManager->Destroy(); }

    FbxManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
};

TEST_F(OptionTrees, ImportOptionsHoldTheirDefaults) {
    const FbxIOOption* group = mSettings->FindOption("Import|AdvOptGrp|FileFormat|Fbx");
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetLabel(), "Fbx");
    // The flags are compared as a whole: the group carries the group flag alone, without the
    // hidden and not-savable flags expected of the options inside it.
    EXPECT_EQ(group->GetFlags(), unsigned(eFbxOptionUIGroup));
    ExpectOptions(*mSettings, "Import|AdvOptGrp|FileFormat|Fbx",
                  {{"Current_Take_Name", "Current Take Name", std::string()},
                   {"Model", "Model", true},
                   {"Texture", "Texture", true},
                   {"Material", "Material", true},
                   {"Link", "Link", true},
                   {"Shape", "Shape", true},
                   {"Gobo", "Gobo", true},
                   {"Audio", "Audio", true},
                   {"Animation", "Animation", true},
                   {"Character", "Character", true},
                   {"Global_Settings", "Global Settings", true},
                   {"Pivot", "Pivot", true},
                   {"Merge_Layer_and_Timewarp", "Merge Layer and Timewarp", false},
                   {"Template", "Template", false},
                   {"Constraint", "Constraint", true},
                   {"ExtractEmbeddedData", "ExtractEmbeddedData", true},
                   {"Password_Enable", "Password Enable", false},
                   {"Password", "Password", std::string()},
                   {"Model_Count", "Model Count", 0},
                   {"Device_Count", "Device Count", 0},
                   {"Character_Count", "Character Count", 0},
                   {"Actor_Count", "Actor Count", 0},
                   {"Constraint_Count", "Constraint Count", 0},
                   {"Media_Count", "Media Count", 0},
                   {"RelaxedFbxCheck", "RelaxedFbxCheck", false},
                   {"KeepProducerCamSrcObj", "KeepProducerCamSrcObj", false}});
    // Equals the number of rows above, so an option added to the import tree without a row here
    // fails the test.
    EXPECT_EQ(group->GetChildCount(), 26);
}

TEST_F(OptionTrees, ExportOptionsHoldTheirDefaults) {
    const FbxIOOption* group = mSettings->FindOption("Export|AdvOptGrp|Fbx");
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetLabel(), "FBX File Format");
    // Labels are compared exactly, and the two trees differ in places: this one has "Global
    // settings" where the import tree has "Global Settings".
    ExpectOptions(*mSettings, "Export|AdvOptGrp|Fbx",
                  {{"Model", "Model", true},
                   {"Texture", "Texture", true},
                   {"Material", "Material", true},
                   {"Shape", "Shape", true},
                   {"Gobo", "Gobo", true},
                   {"Audio", "Audio", true},
                   {"Animation", "Animation", true},
                   {"Character", "Character", true},
                   {"Global_Settings", "Global settings", true},
                   {"Pivot", "Pivot", true},
                   {"Template", "Template", false},
                   {"Constraint", "Constraint", true},
                   {"EMBEDDED", "Embedded", false},
                   {"Password_Enable", "Password Enable", false},
                   {"Password", "Password", std::string()},
                   {"COLLAPSE EXTERNALS", "Collapse Externals", true},
                   {"Compress_Arrays", "Compress Arrays", true},
                   {"Compress_Level", "Compress Level", 1},
                   {"Compress_Minsize", "Compress MinSize", 1024},
                   {"Embedded_Skipped_Properties", "Skipped Properties", std::string()}});
    // The 20 rows above plus the four enumerations checked in
    // ExportEnumerationsListTheWritersTexts. A new export option needs a row in one of the two
    // tests and a new count here.
    EXPECT_EQ(group->GetChildCount(), 24);
    // The count already leaves no room for these, but checking them by name tells which import
    // option has slipped into the export tree.
    for (const char* importOnly : {"Link", "Current_Take_Name", "Merge_Layer_and_Timewarp", "ExtractEmbeddedData",
                                   "Model_Count", "RelaxedFbxCheck"})
        EXPECT_EQ(group->FindChild(importOnly), nullptr) << importOnly;
}

TEST_F(OptionTrees, ExportEnumerationsListTheWritersTexts) {
    // Flags are given per row because they differ: the first two options are expected with no
    // flags, the two holding display texts with the same flags as the plain options.
    struct Case {
        const char* path;
        const char* label;
        FbxIOOptionType type;
        unsigned flags;
        std::vector<std::string> items;
    };
    // The three version lists run in parallel, 11 items each, newest first. Index 3, for instance,
    // is "FBX201600", labelled "FBX 2016/2017" and described as compatible with 2016/2017, so an
    // item added to one list needs its partner at the same place in the others.
    const Case cases[] = {
        {"Export|AdvOptGrp|Fbx|AsciiFbx", "Type", FbxIOOptionType::eEnum, 0, {"Binary", "ASCII"}},
        {"Export|AdvOptGrp|Fbx|ExportFileVersion", "Version", FbxIOOptionType::eAlias, 0,
         {"FBX202000", "FBX201900", "FBX201800", "FBX201600", "FBX201400", "FBX201300", "FBX201200", "FBX201100",
          "FBX201000", "FBX200900", "FBX200611"}},
        {"Export|AdvOptGrp|Fbx|VersionsUIAlias", "Labels", FbxIOOptionType::eEnum, kOptionFlags,
         {"FBX 2020", "FBX 2019", "FBX 2018", "FBX 2016/2017", "FBX 2014/2015", "FBX 2013", "FBX 2012", "FBX 2011",
          "FBX 2010", "FBX 2009", "FBX 2006"}},
        {"Export|AdvOptGrp|Fbx|VersionsCompDescriptions", "Desc", FbxIOOptionType::eEnum, kOptionFlags,
         {"Compatible with 2020 applications/FBX plug-ins", "Compatible with 2019 applications/FBX plug-ins",
          "Compatible with 2018 applications/FBX plug-ins", "Compatible with 2016/2017 applications/FBX plug-ins",
          "Compatible with 2014/2015 applications/FBX plug-ins", "Compatible with 2013 applications/FBX plug-ins",
          "Compatible with 2012 applications/FBX plug-ins", "Compatible with 2011 applications/FBX plug-ins",
          "Compatible with 2010 applications/FBX plug-ins", "Compatible with 2009 applications/FBX plug-ins",
          "Compatible with 2006 FBX plug-ins"}},
    };
    for (const Case& c : cases) {
        const FbxIOOption* option = mSettings->FindOption(c.path);
        ASSERT_NE(option, nullptr) << c.path;
        EXPECT_STREQ(option->GetLabel(), c.label) << c.path;
        EXPECT_EQ(option->GetType(), c.type) << c.path;
        EXPECT_EQ(option->GetFlags(), c.flags) << c.path;
        // The first item is the one selected by default, which makes the defaults binary and the
        // newest version.
        EXPECT_EQ(option->GetEnumIndex(), 0) << c.path;
        EXPECT_EQ(Items(option), c.items) << c.path;
    }
    EXPECT_EQ(mSettings->GetEnumItemProp("Export|AdvOptGrp|Fbx|ExportFileVersion", "").Buffer(), std::string("FBX202000"));
}

TEST_F(OptionTrees, FillingAgainChangesNothing) {
    // The default is false, so a filler that wrote its defaults over existing options would show
    // up in the check below.
    mSettings->SetBoolProp("Export|AdvOptGrp|Fbx|EMBEDDED", true);
    FillFbxExportOptions(*mSettings);
    FillFbxImportOptions(*mSettings);
    EXPECT_EQ(mSettings->FindOption("Export|AdvOptGrp")->GetChildCount(), 2) << "Cache and Fbx";
    // Still 11 and not 22: filling again must not append the items to an enumeration that is
    // already there.
    EXPECT_EQ(mSettings->FindOption("Export|AdvOptGrp|Fbx|ExportFileVersion")->GetEnumCount(), 11);
    // False is passed as the fallback, so the check cannot pass through the fallback value.
    EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|Fbx|EMBEDDED", false));
    EXPECT_EQ(mSettings->FindOption("Import|AdvOptGrp|FileFormat|Fbx")->GetChildCount(), 26);
}

TEST_F(OptionTrees, AMissingParentGetsNoOptions) {
    // Both pointers are taken before anything is removed. They stay usable because only the
    // children of these two options are destroyed, not the options themselves.
    FbxIOOption* importAdvanced = mSettings->FindOption("Import|AdvOptGrp");
    FbxIOOption* exportGroup = mSettings->FindOption("Export");
    // The trees are cut at different depths: the import side loses the FileFormat group under
    // AdvOptGrp, the export side loses AdvOptGrp itself.
    importAdvanced->DestroyChildren();
    exportGroup->DestroyChildren();
    FillFbxImportOptions(*mSettings);
    FillFbxExportOptions(*mSettings);
    // Zero children shows that a filler leaves a missing parent missing and does not build the
    // path down to its own group.
    EXPECT_EQ(importAdvanced->GetChildCount(), 0);
    EXPECT_EQ(exportGroup->GetChildCount(), 0);
}

}  // namespace

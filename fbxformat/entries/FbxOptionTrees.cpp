/*
 * Builds the FBX branches of the import and export settings trees. Each filler first looks for its
 * group, creates it under the parent branch, then adds the options with their defaults from a
 * constant table. The export side also adds choice lists, whose texts it asks of the two FBX
 * writer entries, so the lists follow what those writers offer. All results live in the settings
 * object passed in; nothing is kept here.
 */
#include "fbxformat/entries/FbxOptionTrees.h"

#include <initializer_list>

#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/io/FbxIOSettings.h"

namespace {

// One option of a table: name, label, type and default (the number for
// booleans and integers, the text for strings).
struct OptionRow {
    const char* mName;
    const char* mLabel;
    FbxIOOptionType mType;
    int mNumber;
    // Read only for string rows; the boolean and integer rows leave it null.
    const char* mText;
};

constexpr FbxIOOptionType kBool = FbxIOOptionType::eBool;
constexpr FbxIOOptionType kInt = FbxIOOptionType::eInt;
constexpr FbxIOOptionType kString = FbxIOOptionType::eString;

// Import and export keep separate tables because their options and defaults differ: "Link" and the
// count options are found only here, the compression options only in the export table.
constexpr OptionRow kImportOptions[] = {
    {"Current_Take_Name", "Current Take Name", kString, 0, ""},
    {"Model", "Model", kBool, 1, nullptr},
    {"Texture", "Texture", kBool, 1, nullptr},
    {"Material", "Material", kBool, 1, nullptr},
    {"Link", "Link", kBool, 1, nullptr},
    {"Shape", "Shape", kBool, 1, nullptr},
    {"Gobo", "Gobo", kBool, 1, nullptr},
    {"Audio", "Audio", kBool, 1, nullptr},
    {"Animation", "Animation", kBool, 1, nullptr},
    {"Character", "Character", kBool, 1, nullptr},
    {"Global_Settings", "Global Settings", kBool, 1, nullptr},
    {"Pivot", "Pivot", kBool, 1, nullptr},
    {"Merge_Layer_and_Timewarp", "Merge Layer and Timewarp", kBool, 0, nullptr},
    {"Template", "Template", kBool, 0, nullptr},
    {"Constraint", "Constraint", kBool, 1, nullptr},
    {"ExtractEmbeddedData", "ExtractEmbeddedData", kBool, 1, nullptr},
    {"Password_Enable", "Password Enable", kBool, 0, nullptr},
    {"Password", "Password", kString, 0, ""},
    {"Model_Count", "Model Count", kInt, 0, nullptr},
    {"Device_Count", "Device Count", kInt, 0, nullptr},
    {"Character_Count", "Character Count", kInt, 0, nullptr},
    {"Actor_Count", "Actor Count", kInt, 0, nullptr},
    {"Constraint_Count", "Constraint Count", kInt, 0, nullptr},
    {"Media_Count", "Media Count", kInt, 0, nullptr},
    {"RelaxedFbxCheck", "RelaxedFbxCheck", kBool, 0, nullptr},
    {"KeepProducerCamSrcObj", "KeepProducerCamSrcObj", kBool, 0, nullptr},
};

// The first column is the key an option is added under, so its spelling matters, capitals and
// spaces included ("COLLAPSE EXTERNALS"); the second is only the label.
constexpr OptionRow kExportOptions[] = {
    {"Model", "Model", kBool, 1, nullptr},
    {"Texture", "Texture", kBool, 1, nullptr},
    {"Material", "Material", kBool, 1, nullptr},
    {"Shape", "Shape", kBool, 1, nullptr},
    {"Gobo", "Gobo", kBool, 1, nullptr},
    {"Audio", "Audio", kBool, 1, nullptr},
    {"Animation", "Animation", kBool, 1, nullptr},
    {"Character", "Character", kBool, 1, nullptr},
    {"Global_Settings", "Global settings", kBool, 1, nullptr},
    {"Pivot", "Pivot", kBool, 1, nullptr},
    {"Template", "Template", kBool, 0, nullptr},
    {"Constraint", "Constraint", kBool, 1, nullptr},
    {"EMBEDDED", "Embedded", kBool, 0, nullptr},
    {"Password_Enable", "Password Enable", kBool, 0, nullptr},
    {"Password", "Password", kString, 0, ""},
    {"COLLAPSE EXTERNALS", "Collapse Externals", kBool, 1, nullptr},
    {"Compress_Arrays", "Compress Arrays", kBool, 1, nullptr},
    {"Compress_Level", "Compress Level", kInt, 1, nullptr},
    {"Compress_Minsize", "Compress MinSize", kInt, 1024, nullptr},
    {"Embedded_Skipped_Properties", "Skipped Properties", kString, 0, ""},
};

// The format's own options are neither shown nor saved by default.
template <size_t N>
void AddOptions(FbxIOSettings& pSettings, FbxIOOption* pGroup, const OptionRow (&pRows)[N]) {
    for (const OptionRow& row : pRows) {
        FbxIOOption* option = pSettings.AddOption(pGroup, row.mName, row.mType, row.mLabel, false, false, true);
        // An option that could not be added is skipped, and the remaining rows are still tried.
        if (!option) continue;
        if (row.mType == kBool) option->SetBool(row.mNumber != 0);
        if (row.mType == kInt) option->SetInt(row.mNumber);
        if (row.mType == kString) option->SetString(row.mText);
    }
}

// An enumeration whose items are the texts of the writers' tables, each
// once, in the order the writers list them.
FbxIOOption* AddWriterTextEnum(FbxIOSettings& pSettings, FbxIOOption* pGroup, const char* pName, FbxIOOptionType pType,
                               const char* pLabel, bool pShown, int pRequest) {
    // The one pShown flag sets both whether the option is shown and whether it is saved.
    FbxIOOption* option = pSettings.AddOption(pGroup, pName, pType, pLabel, pShown, pShown, true);
    if (!option) return nullptr;
    // Sub-format 0 stands for all of them here, since the writers give the same version lists for
    // each. The FBX 7 writer is asked first, so its newer versions lead the list.
    for (auto info : {&GetFbxWriterInfo, &GetFbx6WriterInfo}) {
        // The cast holds only for requests answered with a null-terminated table of texts;
        // eFbxInfoIsFbx, for one, returns a pointer to a number.
        const auto* texts = static_cast<const char* const*>(info(pRequest, 0));
        for (int i = 0; texts && texts[i]; ++i)
            if (*texts[i] && !FbxIOSettings::EnumHasItem(option, texts[i])) option->AppendEnumItem(texts[i]);
    }
    // The default is the first text listed; for the versions that is "FBX202000".
    option->SetEnumIndex(0);
    return option;
}

}  // namespace

void FillFbxImportOptions(FbxIOSettings& pIOSettings) {
    if (pIOSettings.FindOption("Import|AdvOptGrp|FileFormat|Fbx")) return;
    // The parent branch must already exist; without it nothing is added.
    FbxIOOption* fileFormats = pIOSettings.FindOption("Import|AdvOptGrp|FileFormat");
    if (!fileFormats) return;
    FbxIOOption* group = pIOSettings.AddOptionGroup(fileFormats, "Fbx", FbxIOOptionType::eString, "Fbx", true, true, true);
    if (!group) return;
    AddOptions(pIOSettings, group, kImportOptions);
}

void FillFbxExportOptions(FbxIOSettings& pIOSettings) {
    // Every FBX writer entry calls this; the first call adds the group.
    if (pIOSettings.FindOption("Export|AdvOptGrp|Fbx")) return;
    FbxIOOption* group = pIOSettings.AddOptionGroup(pIOSettings.FindOption("Export|AdvOptGrp"), "Fbx",
                                                    FbxIOOptionType::eString, "FBX File Format", true, true, true);
    if (!group) return;

    if (FbxIOOption* type = pIOSettings.AddOption(group, "AsciiFbx", FbxIOOptionType::eEnum, "Type", true, true, true)) {
        // The order fixes the indices: 0 is binary, the default, and 1 is ASCII.
        type->AppendEnumItem("Binary");
        type->AppendEnumItem("ASCII");
        type->SetEnumIndex(0);
    }
    // This list and the next two run in parallel: 8 texts from the first writer and 3 from the
    // second give 11 items each, so index 8 means "FBX201000", "FBX 2010" and the 2010
    // compatibility text. A version added to one writer table needs an entry at the same place in
    // the others, and a repeated text would be dropped and shift the items after it.
    AddWriterTextEnum(pIOSettings, group, "ExportFileVersion", FbxIOOptionType::eAlias, "Version", true, eFbxInfoVersions);
    AddWriterTextEnum(pIOSettings, group, "VersionsUIAlias", FbxIOOptionType::eEnum, "Labels", false, eFbxInfoUIAliases);
    AddWriterTextEnum(pIOSettings, group, "VersionsCompDescriptions", FbxIOOptionType::eEnum, "Desc", false,
                      eFbxInfoCompatibility);
    AddOptions(pIOSettings, group, kExportOptions);
}

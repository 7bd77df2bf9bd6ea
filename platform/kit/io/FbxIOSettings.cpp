/*
 * Builds and serves a tree of named options. A settings object creates the root and the base
 * groups, then lets the plug-in registry's fillers hang format options from them, those of readers
 * before those of writers. Access by path walks the tree one name at a time and then checks the
 * option's type, so a wrong path or type yields the caller's default on reading and changes
 * nothing on writing. Parents own their children, so deleting the root frees the whole tree.
 */
#include "kit/io/FbxIOSettings.h"

#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/io/FbxIOSettingsPath.h"
#include "kit/core/FbxManager.h"

// ------------------------------------------------------------------ options

FbxIOOption::FbxIOOption(FbxIOOption* pParent, const char* pName, FbxIOOptionType pType, const char* pLabel)
    : mParent(pParent), mName(pName), mLabel(pLabel), mType(pType) {}

// Frees the subtree but does not take this option off its parent's list, so deleting a single
// child from outside would leave a dangling pointer there.
FbxIOOption::~FbxIOOption() { DestroyChildren(); }

FbxString FbxIOOption::GetPath() const {
    // The root contributes nothing, which makes the result usable in FindOption: CacheSize under
    // Cache, AdvOptGrp and Import gives "Import|AdvOptGrp|Cache|CacheSize", without "IOSRoot".
    if (!mParent) return FbxString();
    FbxString above = mParent->GetPath();
    return above.IsEmpty() ? mName : above + "|" + mName;
}

FbxIOOption* FbxIOOption::FindChild(const char* pName) const {
    for (FbxIOOption* child : mChildren)
        if (child->mName.CompareNoCase(pName) == 0) return child;
    return nullptr;
}

// Each child leaves the list before it is deleted, the last added first, and its own destructor
// does the same one level down.
void FbxIOOption::DestroyChildren() {
    while (!mChildren.IsEmpty()) delete mChildren.RemoveLast();
}

void FbxIOOption::SetBool(bool pValue) {
    if (mType == FbxIOOptionType::eBool) mBool = pValue;
}
void FbxIOOption::SetInt(int pValue) {
    // Enumerations keep their index in the same field but are refused here, so that an index can
    // only be set through the range check of SetEnumIndex.
    if (mType == FbxIOOptionType::eInt) mInt = pValue;
}
void FbxIOOption::SetDouble(double pValue) {
    if (mType == FbxIOOptionType::eDouble) mDouble = pValue;
}
void FbxIOOption::SetString(const char* pValue) {
    // A group may carry a text too, but only through the option itself: the settings' string
    // access by path accepts eString alone.
    if (mType == FbxIOOptionType::eString || mType == FbxIOOptionType::eGroup) mString = pValue;
}

bool FbxIOOption::SetEnumIndex(int pIndex) {
    // Items are only ever appended, so an index accepted once stays valid. An enumeration without
    // items accepts none and keeps its initial 0.
    if (!IsEnum() || !mEnumItems.IsValidIndex(pIndex)) return false;
    mInt = pIndex;
    return true;
}

int FbxIOOption::AppendEnumItem(const char* pText) {
    if (!IsEnum() || !pText) return -1;
    // Equal texts are not refused; FindEnumItem then returns the first of them.
    return mEnumItems.Add(FbxString(pText));
}

int FbxIOOption::FindEnumItem(const char* pText) const {
    if (!pText) return -1;
    for (int i = 0; i < mEnumItems.GetCount(); ++i)
        if (mEnumItems[i].CompareNoCase(pText) == 0) return i;
    return -1;
}

// ----------------------------------------------------------------- settings

FBXKIT_OBJECT_IMPLEMENT(FbxIOSettings, nullptr, nullptr, nullptr)

FbxIOSettings::FbxIOSettings(FbxManager& pManager, const char* pName)
    : FbxObject(pManager, pName), mRoot(new FbxIOOption(nullptr, IOSROOT, FbxIOOptionType::eGroup, "")) {
    // Must come before the fillers: a filler that looks up a base group such as
    // "Import|AdvOptGrp|FileFormat" would otherwise get null, and adding under a null parent adds
    // nothing.
    AddBaseGroups();
    if (FbxIOPluginRegistry* registry = pManager.GetIOPluginRegistry()) {
        // Where a reader's and a writer's filler add the same name under the same parent, the
        // reader's option stays, since the later addition is refused.
        registry->FillReaderOptions(*this);
        registry->FillWriterOptions(*this);
    }
}

FbxIOSettings::~FbxIOSettings() {
    // Sent while the tree still exists, so a listener can still read options during the call.
    Emit(eEventDestroying, this);
    // Clears the manager's pointer only if it is this object; otherwise the manager would keep a
    // dangling pointer, or lose settings that are still in use.
    if (FbxManager* manager = GetFbxManager(); manager && manager->GetIOSettings() == this) manager->SetIOSettings(nullptr);
    delete mRoot;
}

void FbxIOSettings::AddBaseGroups() {
    // The groups every format's options hang from, and the options the kit
    // itself offers to all readers and writers.
    FbxIOOption* import = AddOptionGroup(mRoot, "Import", FbxIOOptionType::eGroup, "Import");
    FbxIOOption* importInclude = AddOptionGroup(import, "IncludeGrp", FbxIOOptionType::eGroup, "Include");
    AddBoolOption(importInclude, "Animation", "Animation", true);
    FbxIOOption* embedTexture = AddOptionGroup(importInclude, "EmbedTexture", FbxIOOptionType::eGroup, "Embed Media");
    AddStringOption(embedTexture, "ExtractFolder", "Extract Folder", "");
    FbxIOOption* importAdvanced = AddOptionGroup(import, "AdvOptGrp", FbxIOOptionType::eGroup, "Advanced Options");
    // Left empty here as a place for format options. The export side gets no such group, so a
    // filler that needs one there must add it.
    AddOptionGroup(importAdvanced, "FileFormat", FbxIOOptionType::eGroup, "File Format");
    FbxIOOption* importCache = AddOptionGroup(importAdvanced, "Cache", FbxIOOptionType::eGroup, "Cache");
    AddIntOption(importCache, "CacheSize", "Cache Size", 8);

    FbxIOOption* exportGroup = AddOptionGroup(mRoot, "Export", FbxIOOptionType::eGroup, "Export");
    // Names need to be unique only among siblings, so Export can repeat the group names of Import.
    FbxIOOption* exportInclude = AddOptionGroup(exportGroup, "IncludeGrp", FbxIOOptionType::eGroup, "Include");
    AddBoolOption(exportInclude, "Animation", "Animation", true);
    FbxIOOption* exportAdvanced = AddOptionGroup(exportGroup, "AdvOptGrp", FbxIOOptionType::eGroup, "Advanced Options");
    FbxIOOption* exportCache = AddOptionGroup(exportAdvanced, "Cache", FbxIOOptionType::eGroup, "Cache");
    AddIntOption(exportCache, "CacheSize", "Cache Size", 8);
}

FbxIOOption* FbxIOSettings::FindOption(const char* pPath) const {
    if (!pPath) return nullptr;
    FbxIOOption* at = mRoot;
    const char* part = pPath;
    while (at && *part) {
        const char* end = part;
        while (*end && *end != '|') ++end;
        // For "Import|IncludeGrp" the first round looks up "Import" under the root, the second
        // "IncludeGrp" under that. A leading or doubled bar asks for an empty name, which
        // AddOption does not admit, so the result is null.
        at = at->FindChild(FbxString(part, static_cast<size_t>(end - part)));
        // Stepping past the bar only when there is one keeps the pointer within the text. A
        // trailing bar is therefore ignored: "Import|" finds Import.
        part = *end ? end + 1 : end;
    }
    return at;
}

FbxIOOption* FbxIOSettings::AddOptionGroup(FbxIOOption* pParent, const char* pName, FbxIOOptionType pType, const char* pLabel,
                                           bool pVisible, bool pSavable, bool pEnabled) {
    FbxIOOption* group = AddOption(pParent, pName, pType, pLabel, pVisible, pSavable, pEnabled);
    // The flag is independent of the type, so a group created as eBool, for example, holds a value
    // as well as children.
    if (group) group->SetFlag(eFbxOptionUIGroup, true);
    return group;
}

FbxIOOption* FbxIOSettings::AddOption(FbxIOOption* pParent, const char* pName, FbxIOOptionType pType, const char* pLabel,
                                      bool pVisible, bool pSavable, bool pEnabled) {
    // Accepting a null parent lets calls be chained: if a group could not be added, the options
    // meant for it are quietly skipped.
    if (!pParent || !pName || !*pName || pParent->FindChild(pName)) return nullptr;
    auto* option = new FbxIOOption(pParent, pName, pType, pLabel ? pLabel : "");
    // The parameters say what is allowed while the flags say what is not, hence the negations;
    // with the default arguments all three flags stay off.
    option->SetFlag(eFbxOptionUIHidden, !pVisible);
    option->SetFlag(eFbxOptionNotSavable, !pSavable);
    option->SetFlag(eFbxOptionUIDisabled, !pEnabled);
    pParent->mChildren.Add(option);
    return option;
}

FbxIOOption* FbxIOSettings::AddBoolOption(FbxIOOption* pParent, const char* pName, const char* pLabel, bool pDefault,
                                          bool pVisible, bool pSavable, bool pEnabled) {
    FbxIOOption* option = AddOption(pParent, pName, FbxIOOptionType::eBool, pLabel, pVisible, pSavable, pEnabled);
    // The default reaches a newly made option only; when the name is taken, the existing option
    // keeps its value.
    if (option) option->SetBool(pDefault);
    return option;
}

FbxIOOption* FbxIOSettings::AddIntOption(FbxIOOption* pParent, const char* pName, const char* pLabel, int pDefault,
                                         bool pVisible, bool pSavable, bool pEnabled) {
    FbxIOOption* option = AddOption(pParent, pName, FbxIOOptionType::eInt, pLabel, pVisible, pSavable, pEnabled);
    if (option) option->SetInt(pDefault);
    return option;
}

FbxIOOption* FbxIOSettings::AddDoubleOption(FbxIOOption* pParent, const char* pName, const char* pLabel, double pDefault,
                                            bool pVisible, bool pSavable, bool pEnabled) {
    FbxIOOption* option = AddOption(pParent, pName, FbxIOOptionType::eDouble, pLabel, pVisible, pSavable, pEnabled);
    if (option) option->SetDouble(pDefault);
    return option;
}

FbxIOOption* FbxIOSettings::AddStringOption(FbxIOOption* pParent, const char* pName, const char* pLabel, const char* pDefault,
                                            bool pVisible, bool pSavable, bool pEnabled) {
    FbxIOOption* option = AddOption(pParent, pName, FbxIOOptionType::eString, pLabel, pVisible, pSavable, pEnabled);
    if (option) option->SetString(pDefault);
    return option;
}

bool FbxIOSettings::EnumHasItem(const FbxIOOption* pOption, const char* pText) {
    return pOption && pOption->FindEnumItem(pText) >= 0;
}

FbxIOOption* FbxIOSettings::Option(const char* pPath, FbxIOOptionType pType) const {
    FbxIOOption* option = FindOption(pPath);
    // The type must match exactly, so integer access does not reach an enumeration although both
    // store an int.
    return option && option->GetType() == pType ? option : nullptr;
}

bool FbxIOSettings::GetBoolProp(const char* pPath, bool pDefault) const {
    const FbxIOOption* option = Option(pPath, FbxIOOptionType::eBool);
    return option ? option->GetBool() : pDefault;
}
void FbxIOSettings::SetBoolProp(const char* pPath, bool pValue) {
    if (FbxIOOption* option = Option(pPath, FbxIOOptionType::eBool)) option->SetBool(pValue);
}

int FbxIOSettings::GetIntProp(const char* pPath, int pDefault) const {
    const FbxIOOption* option = Option(pPath, FbxIOOptionType::eInt);
    return option ? option->GetInt() : pDefault;
}
void FbxIOSettings::SetIntProp(const char* pPath, int pValue) {
    if (FbxIOOption* option = Option(pPath, FbxIOOptionType::eInt)) option->SetInt(pValue);
}

double FbxIOSettings::GetDoubleProp(const char* pPath, double pDefault) const {
    const FbxIOOption* option = Option(pPath, FbxIOOptionType::eDouble);
    return option ? option->GetDouble() : pDefault;
}
void FbxIOSettings::SetDoubleProp(const char* pPath, double pValue) {
    if (FbxIOOption* option = Option(pPath, FbxIOOptionType::eDouble)) option->SetDouble(pValue);
}

FbxString FbxIOSettings::GetStringProp(const char* pPath, const char* pDefault) const {
    const FbxIOOption* option = Option(pPath, FbxIOOptionType::eString);
    return option ? option->GetString() : FbxString(pDefault);
}
void FbxIOSettings::SetStringProp(const char* pPath, const char* pValue) {
    if (FbxIOOption* option = Option(pPath, FbxIOOptionType::eString)) option->SetString(pValue);
}

int FbxIOSettings::GetEnumProp(const char* pPath, int pDefault) const {
    const FbxIOOption* option = FindOption(pPath);
    // An enumeration without items answers 0 here, not pDefault; the default is for a missing
    // option or another type.
    return option && option->IsEnum() ? option->GetEnumIndex() : pDefault;
}
void FbxIOSettings::SetEnumProp(const char* pPath, int pIndex) {
    // No type check is needed, as SetEnumIndex itself refuses other types and indexes out of
    // range, leaving the old choice.
    if (FbxIOOption* option = FindOption(pPath)) option->SetEnumIndex(pIndex);
}
FbxString FbxIOSettings::GetEnumItemProp(const char* pPath, const char* pDefault) const {
    const FbxIOOption* option = FindOption(pPath);
    // With no items, index 0 names nothing and the text is null, so the caller gets pDefault,
    // unlike in GetEnumProp.
    const char* item = option && option->IsEnum() ? option->GetEnumItem(option->GetEnumIndex()) : nullptr;
    return FbxString(item ? item : pDefault);
}

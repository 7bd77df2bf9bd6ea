/*
 * Keeps the thresholds and display levels of a level-of-detail group as numbered child properties
 * of two compounds. The constructor declares the compounds and binds the members to them; after
 * that both lists work alike, with one helper to find a level and one to append it, and the typed
 * methods only convert the value. Levels are found by name, not by their place among the children.
 */
#include "kit/scene/FbxLODGroup.h"

#include <cstdio>

#include "kit/core/FbxPropertyDeclaration.h"

FBXKIT_OBJECT_IMPLEMENT(FbxLODGroup, "NodeAttribute", "LodGroup", "NodeAttribute::")

FbxLODGroup::FbxLODGroup(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {
    const bool N = false;
    FbxDeclareProperties(this, {
        {"ThresholdsUsedAsPercentage", &FbxBoolDT, N},
        {"MinMaxDistance", &FbxBoolDT, N},
        {"MinDistance", &FbxDoubleDT, N, {-100}},
        {"MaxDistance", &FbxDoubleDT, N, {100}},
        {"WorldSpace", &FbxBoolDT, N},
        {"Thresholds", &FbxCompoundDT, N},
        {"DisplayLevels", &FbxCompoundDT, N},
    });
    struct Binding {
        FbxProperty* mMember;
        const char* mName;
    };
    const Binding members[] = {
        {&ThresholdsUsedAsPercentage, "ThresholdsUsedAsPercentage"},
        {&MinMaxDistance, "MinMaxDistance"},
        {&MinDistance, "MinDistance"},
        {&MaxDistance, "MaxDistance"},
        {&WorldSpace, "WorldSpace"},
        {&Thresholds, "Thresholds"},
        {&DisplayLevels, "DisplayLevels"},
    };
    // Both compounds have to be bound here before a level can be added under them.
    for (const Binding& binding : members) *binding.mMember = FindProperty(binding.mName);
}

namespace {
FbxString LevelName(int pIndex) {
    char name[32];
    // The longest result is 5 letters, 11 characters of a negative int and the terminator, 17 of
    // the 32 bytes.
    std::snprintf(name, sizeof name, "Level%d", pIndex);
    return FbxString(name);
}

FbxProperty Level(const FbxProperty& pCompound, int pIndex) {
    // A negative index gives an invalid property without a search, and the callers turn that into
    // false.
    return pIndex >= 0 ? pCompound.FindChild(LevelName(pIndex).Buffer()) : FbxProperty();
}

FbxProperty AddLevel(const FbxProperty& pCompound, const FbxDataType& pType) {
    bool found = false;
    FbxProperty level =
        FbxProperty::Create(pCompound, pType, LevelName(pCompound.GetChildCount()).Buffer(), "", true, &found);
    // A file may name its levels out of order; the next free name is kept.
    return found ? FbxProperty() : level;
}
}  // namespace

bool FbxLODGroup::AddThreshold(const FbxDistance& pThreshold) {
    FbxProperty level = AddLevel(Thresholds, FbxDistanceDT);
    return level.IsValid() && level.Set(pThreshold);
}

bool FbxLODGroup::SetThreshold(int pIndex, const FbxDistance& pThreshold) {
    FbxProperty level = Level(Thresholds, pIndex);
    return level.IsValid() && level.Set(pThreshold);
}

bool FbxLODGroup::GetThreshold(int pIndex, FbxDistance& pThreshold) const {
    const FbxProperty level = Level(Thresholds, pIndex);
    if (!level.IsValid()) return false;
    // The caller's variable is written only once the level is found, so it keeps its value on
    // false.
    pThreshold = level.Get<FbxDistance>();
    return true;
}

bool FbxLODGroup::AddDisplayLevel(EDisplayLevel pLevel) {
    FbxProperty level = AddLevel(DisplayLevels, FbxEnumDT);
    // The level is stored as an int, the type GetDisplayLevel reads before casting back.
    return level.IsValid() && level.Set(static_cast<int>(pLevel));
}

bool FbxLODGroup::SetDisplayLevel(int pIndex, EDisplayLevel pLevel) {
    FbxProperty level = Level(DisplayLevels, pIndex);
    return level.IsValid() && level.Set(static_cast<int>(pLevel));
}

bool FbxLODGroup::GetDisplayLevel(int pIndex, EDisplayLevel& pLevel) const {
    const FbxProperty level = Level(DisplayLevels, pIndex);
    if (!level.IsValid()) return false;
    pLevel = static_cast<EDisplayLevel>(level.Get<int>());
    return true;
}

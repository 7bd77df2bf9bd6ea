// The character's filter parameters: the properties that tune how a
// character follows its input, and the table through which older files
// name them. The table's order is the files' order.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/constraints/FbxCharacter.h"

namespace {

// eUndeclared: the character has no such property of its own; files or
// hosts that give one decide its type.
enum class Kind { eInt, eBool, eDouble, eEnum, eDouble3, eUndeclared };

// A property for DeclareParamProperties to make. These are not one to one with the table's rows: a
// mode adds a property without a row, and a vector has three rows for one property.
struct PropertySpec {
    std::string mName;
    Kind mKind;
};

// A table row as built, owning its text. FbxCharacterParam holds bare pointers into these strings.
struct ParamSpec {
    std::string mName;
    std::string mMode;   // empty for none
    std::string mValue;  // empty for none
    // Axis within a three-part value: 0 for X, 1 for Y, 2 for Z, and 0 for a plain value too.
    int mComponent = 0;
    // Handed on to the public entry as it is; it has no effect on which properties are declared.
    bool mOurs = true;
};

// Builds two lists side by side, the named rows and the properties behind them, then turns the
// rows into public entries and indexes them by name. Nothing changes after the constructor.
class ParamTable {
public:
    // The order of these calls sets the index that ParamAt takes: PullIterationCount is 0,
    // ScaleCompensation 3, ReachActorHips 11 and HipsTOffsetX 36. A row put in the middle shifts
    // all those after it.
    ParamTable() {
        // The first entries, in the order files have them.
        Add("PullIterationCount", Kind::eInt, "", false);
        Add("Posture", Kind::eEnum, "", false);
        Add("ForceActorSpace", Kind::eBool, "", false);
        Add("ScaleCompensation", Kind::eDouble, "ScaleCompensationMode", false);
        for (const char* part : {"HipsHeight", "AnkleHeight", "AnkleProximity"})
            Add(std::string(part) + "Compensation", Kind::eDouble, std::string(part) + "CompensationMode");
        Add("MassCenterCompensation", Kind::eDouble);
        Add("ApplyLimits", Kind::eBool);
        Add("ChestReduction", Kind::eDouble);
        Add("CollarReduction", Kind::eDouble);
        for (const char* effector : {"Hips", "Chest", "LeftKnee", "RightKnee", "LeftAnkle", "RightAnkle", "LeftFoot",
                                     "RightFoot", "LeftElbow", "RightElbow", "LeftWrist", "RightWrist", "LeftHand",
                                     "RightHand"})
            Add(std::string("ReachActor") + effector, Kind::eDouble);
        for (const char* effector : {"LeftAnkle", "RightAnkle", "LeftWrist", "RightWrist", "Chest", "LeftKnee",
                                     "RightKnee", "LeftElbow", "RightElbow", "Hips", "Head"})
            Add(std::string("ReachActorRotation") + effector, Kind::eDouble);
        AddDouble3("HipsTOffset", false);
        AddDouble3("ChestTOffset");
        // Here the row's name differs from the property it stands for, which Add cannot express,
        // so both lists are filled by hand. A search for FootContactStiffness finds no row; one
        // for ParamFootContactStiffness does.
        mParams.push_back({"ParamFootContactStiffness", "", "FootContactStiffness", 0, false});
        mProperties.push_back({"FootContactStiffness", Kind::eDouble});
        for (const char* limb : {"Foot", "Hand"}) {
            const std::string l = limb;
            // Feet measure to the ankle and hands to the wrist, so the loop over sides gives
            // FootBottomToAnkle but HandBottomToWrist.
            const std::string joint = l == "Foot" ? "Ankle" : "Wrist";
            Add(l + "FloorContact", Kind::eBool);
            Add(l + (l == "Foot" ? "AutomaticToes" : "AutomaticFingers"), Kind::eBool);
            Add(l + "FloorPivot", Kind::eEnum);
            for (const char* side : {"Bottom", "Back", "Middle", "In", "Out"}) Add(l + side + "To" + joint, Kind::eDouble);
            Add(l + "FrontToMiddle", Kind::eDouble);
            Add(l + "ContactSize", Kind::eDouble);
            Add(l + "FingerContact", Kind::eBool);
            Add(l + "ContactType", Kind::eEnum);
            Add(l + "FingerContactMode", Kind::eEnum);
            // The foot's stiffness already has its row and property above; adding it here would
            // declare the property twice.
            if (l == "Hand") Add("HandContactStiffness", Kind::eDouble);
        }
        for (const char* part : {"Hips", "Chest", "Spine", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftArm",
                                 "RightArm", "LeftElbow", "RightElbow", "LeftKnee", "RightKnee", "LeftHip", "RightHip", "LeftFoot", "RightFoot",
                                 "LeftHand", "RightHand"})
            Add(std::string(part) + "Stiffness", Kind::eDouble);
        for (const char* part : {"Hips", "Chest", "LeftElbow", "RightElbow", "LeftHand", "RightHand", "LeftKnee",
                                 "RightKnee", "LeftFoot", "RightFoot", "Head", "LeftShoulder", "RightShoulder",
                                 "LeftHip", "RightHip"})
            Add(std::string(part) + "Pull", Kind::eDouble);

        for (const char* limb : FbxCharacter::kRollLimbs) {
            const std::string roll = std::string(limb) + "Roll";
            // The row carries the mode's name, but eUndeclared keeps the mode out of the property
            // list, so only the roll itself is declared. The same holds for the RollEx and Leaf
            // rolls.
            Add(roll, Kind::eDouble, roll + "Mode", roll != "LeftUpLegRoll", Kind::eUndeclared);
        }
        // The extra rolls name the fore arm before the arm.
        for (const char* limb : FbxCharacter::kRollLimbs) {
            const std::string roll = std::string(limb) + "RollEx";
            Add(roll, Kind::eDouble, roll + "Mode", true, Kind::eUndeclared);
        }
        Add("RealisticShoulder", Kind::eBool);
        for (const char* axis : {"X", "Y", "Z"}) Add(std::string("CollarStiffness") + axis, Kind::eDouble);
        Add("ExtraCollarRatio", Kind::eDouble);
        for (const char* limb : {"LeftLeg", "RightLeg", "LeftArm", "RightArm"})
            Add(std::string(limb) + "MaxExtensionAngle", Kind::eDouble);
        Add("StretchStartArmsAndLegs", Kind::eDouble);
        Add("StretchStopArmsAndLegs", Kind::eDouble);
        for (const char* name : {"SnSScaleArmsAndLegs", "SnSReachLeftWrist", "SnSReachRightWrist", "SnSReachLeftAnkle",
                                 "SnSReachRightAnkle", "SnSScaleSpine", "SnSScaleSpineChildren", "SnSSpineFreedom",
                                 "SnSReachChestEnd", "SnSScaleNeck", "SnSNeckFreedom", "SnSReachHead"})
            Add(name, Kind::eDouble);
        // Level is the outer loop: all limbs at level 1 come before those at level 2. The number
        // follows Roll, and Mode follows the number, so names end in Roll1 and Roll1Mode.
        for (int level = 1; level <= 5; ++level)
            for (const char* limb : FbxCharacter::kRollLimbs) {
                const std::string roll = "Leaf" + std::string(limb) + "Roll" + std::to_string(level);
                Add(roll, Kind::eDouble, roll + "Mode", true, Kind::eUndeclared);
            }
        // Gives 24 rows, with each side's hand before its foot: LeftHandThumbTip, then
        // LeftFootThumbTip six rows later and RightHandThumbTip twelve rows after the first.
        for (const char* side : {"Left", "Right"})
            for (const char* limb : {"Hand", "Foot"})
                for (const char* digit : {"Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"})
                    Add(std::string(side) + limb + digit + "Tip", Kind::eDouble);
        for (const char* limb : FbxCharacter::kRollLimbs) Add(std::string(limb) + "MaxStretch", Kind::eDouble);
        AddDouble3("HipsROffset");
        AddDouble3("ChestROffset");
        AddDouble3("LeftHandTOffset");
        AddDouble3("RightHandTOffset");
        AddDouble3("HeadTOffset");
        AddDouble3("HeadROffset");
        for (const char* name : {"FingerSolving", "ToeSolving", "HipsFloorContact", "RealisticKnees"})
            Add(name, Kind::eBool);
        Add("LeftKneeLockPitch", Kind::eBool);
        Add("RightKneeLockPitch", Kind::eBool);
        // The table ends with the full roll extractions.
        for (const char* limb : {"LeftLeg", "RightLeg", "LeftArm", "RightArm"})
            Add(std::string(limb) + "FullRollExtraction", Kind::eDouble, "", std::string(limb) != "RightArm");

        // The entries point into the strings of mParams, so they are made only once the last row
        // is in. A later push_back could move the rows and leave the pointers dangling, and a copy
        // of the table would have entries pointing into the original.
        mEntries.reserve(mParams.size());
        for (const ParamSpec& spec : mParams)
            mEntries.push_back({spec.mName.c_str(), spec.mMode.empty() ? nullptr : spec.mMode.c_str(),
                                spec.mValue.empty() ? nullptr : spec.mValue.c_str(), spec.mComponent, spec.mOurs});
        for (size_t i = 0; i < mEntries.size(); ++i) mByName.emplace(mEntries[i].mName, static_cast<int>(i));
    }

    const std::vector<FbxCharacterParam>& Entries() const { return mEntries; }
    const std::vector<PropertySpec>& Properties() const { return mProperties; }
    // Gives the row's index, or -1 for an unknown name. pName must not be null, as it is turned
    // into a std::string for the lookup.
    int Find(const char* pName) const {
        const auto at = mByName.find(pName);
        return at == mByName.end() ? -1 : at->second;
    }

private:
    // Adds a value whose row and property share one name. A mode becomes a property of its own, an
    // enum by default; with eUndeclared the row still names it but no property is listed.
    void Add(const std::string& pValue, Kind pKind, const std::string& pMode = "", bool pOurs = true,
             Kind pModeKind = Kind::eEnum) {
        mParams.push_back({pValue, pMode, pValue, 0, pOurs});
        mProperties.push_back({pValue, pKind});
        if (!pMode.empty() && pModeKind != Kind::eUndeclared) mProperties.push_back({pMode, pModeKind});
    }
    // Three rows lead to one property: HipsTOffsetY has the value name HipsTOffset and component
    // 1.
    void AddDouble3(const std::string& pValue, bool pOurs = true) {
        const char* const axes[] = {"X", "Y", "Z"};
        for (int component = 0; component < 3; ++component)
            mParams.push_back({pValue + axes[component], "", pValue, component, pOurs});
        mProperties.push_back({pValue, Kind::eDouble3});
    }

    std::vector<ParamSpec> mParams;
    std::vector<PropertySpec> mProperties;
    std::vector<FbxCharacterParam> mEntries;
    std::unordered_map<std::string, int> mByName;
};

// Built on the first call and kept to the end of the program, so the pointers ParamAt hands out
// stay valid.
const ParamTable& TheParamTable() {
    static const ParamTable table;
    return table;
}

}  // namespace

int FbxCharacter::ParamCount() { return static_cast<int>(TheParamTable().Entries().size()); }

const FbxCharacterParam* FbxCharacter::ParamAt(int pIndex) {
    if (pIndex < 0 || pIndex >= ParamCount()) return nullptr;
    return &TheParamTable().Entries()[static_cast<size_t>(pIndex)];
}

// An unknown name gives -1 from Find, which ParamAt turns into null.
const FbxCharacterParam* FbxCharacter::FindParamByName(const char* pName) {
    return pName ? ParamAt(TheParamTable().Find(pName)) : nullptr;
}

// Makes each listed property on this character with a zero or false default. The local handle can
// go out of scope because the property belongs to the object. Only the double and vector kinds are
// made animatable.
void FbxCharacter::DeclareParamProperties() {
    for (const PropertySpec& spec : TheParamTable().Properties()) {
        FbxProperty property;
        switch (spec.mKind) {
            case Kind::eInt:
                property.StaticInit(this, spec.mName.c_str(), FbxIntDT);
                property.SetDeclaredDefault(0);
                break;
            case Kind::eBool:
                property.StaticInit(this, spec.mName.c_str(), FbxBoolDT);
                property.SetDeclaredDefault(false);
                break;
            case Kind::eDouble:
                property.StaticInit(this, spec.mName.c_str(), FbxDoubleDT, FbxPropertyFlags::eAnimatable);
                property.SetDeclaredDefault(0.0);
                break;
            case Kind::eEnum:
                property.StaticInit(this, spec.mName.c_str(), FbxEnumDT);
                {
                    const int first = 0;
                    property.SetDeclaredDefault(&first, eFbxEnum);
                }
                break;
            case Kind::eDouble3:
                property.StaticInit(this, spec.mName.c_str(), FbxDouble3DT, FbxPropertyFlags::eAnimatable);
                property.SetDeclaredDefault(FbxDouble3(0, 0, 0));
                break;
            case Kind::eUndeclared: break;
        }
    }
}

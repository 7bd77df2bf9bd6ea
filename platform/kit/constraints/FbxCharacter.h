// Characters: a constraint that maps a skeleton's nodes onto named links
// (hips, legs, hands, fingers...). Links stand in groups; each link has an
// identifier, a name in its group's table, the offsets and rotation space
// that retarget through it, and the node bound to it through the object
// property "<name>Link" of the character.
#pragma once

#include <utility>
#include <vector>

#include "kit/constraints/FbxCharacterControlSet.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/core/FbxArray.h"
#include "kit/math/FbxTransform.h"
#include "kit/math/FbxVector4.h"

class FbxAnimCurve;
class FbxNode;

struct FbxCharacterLink {
    FbxString mTemplateName;
    FbxVector4 mOffsetT{0, 0, 0};
    FbxVector4 mOffsetR{0, 0, 0};
    FbxVector4 mOffsetS{1, 1, 1};
    FbxVector4 mParentROffset{0, 0, 0};
    bool mHasRotSpace = false;
    FbxVector4 mPreRotation{0, 0, 0};
    FbxVector4 mPostRotation{0, 0, 0};
    double mAxisLen = 0;
    int mRotOrder = 0;
    FbxLimits mRLimits;

    bool operator==(const FbxCharacterLink&) const = default;
};

// One filter parameter of the older files' parameter table: the name files
// give it, the character properties holding its mode and its value (null
// for none), and which of three doubles it is for three-double values.
struct FbxCharacterParam {
    const char* mName;
    const char* mModeProperty;
    const char* mValueProperty;
    int mComponent;
    // Entries of our own: their file name is the value property's name
    // (with X, Y or Z after it for a component of three doubles).
    bool mOurs;
};

class FbxCharacter : public FbxConstraint {
    FBXKIT_OBJECT_DECLARE(FbxCharacter, FbxConstraint)
public:
    EType GetConstraintType() const override { return eCharacter; }

    // The single links, which stand in no group.
    enum ESingleLink {
        eReference = 67,
        eLeftFloor = 68,
        eRightFloor = 69,
        eLeftHandFloor = 96,
        eRightHandFloor = 97,
    };
    // Link groups as files number them.
    enum EGroup {
        eGroupBase = 0,
        eGroupAuxiliary = 1,
        eGroupSpine = 2,
        eGroupRoll = 3,
        eGroupSpecial = 4,
        eGroupLeftHand = 5,
        eGroupRightHand = 6,
        eGroupProps = 7,
        eGroupGameModeParent = 8,
        eGroupNeck = 9,
        eGroupLeftFoot = 10,
        eGroupRightFoot = 11,
        // The floor contacts: the single links 68, 69, 96 and 97.
        eGroupFloorContact = 12,
        eGroupCount = 13,
    };
    // The version of the leaf roll links, the newest links there are.
    static constexpr int kLeafRollVersion = 2016500;

    // The link of an identifier; null for an identifier no link has.
    FbxCharacterLink* LinkAt(int pId);
    const FbxCharacterLink* LinkAt(int pId) const;
    // Copies the link; false when there is none of that identifier.
    bool CopyLink(int pId, FbxCharacterLink& pLink) const;
    static int LinkCount();
    // The link's table name ("Hips", "Reference"); null for no link.
    static const char* LinkName(int pId);

    // The tables: how many links a group holds, the identifier and name
    // at a position (-1 and null outside the group).
    static int GroupSize(int pGroup);
    static int GroupMemberAt(int pGroup, int pPosition);
    static const char* GroupMemberName(int pGroup, int pPosition);
    // The layout version that brought the link in; 0 outside the group.
    static int GroupMemberVersion(int pGroup, int pPosition);
    // Searches groups 0 to pLimitGroup, lowest first, each in order (exact
    // case); false when the name is in none of them.
    static bool FindLinkByName(const char* pName, int& pGroup, int& pPosition, int pLimitGroup = eGroupCount - 1);

    // The node bound to a link, and binding one (null unbinds).
    FbxNode* GetLinkNode(int pId) const;
    bool SetLinkNode(int pId, FbxNode* pNode);

    // Properties of the character that mirror a link's template name and
    // its four offsets ("<link name>TemplateName", "<link name>OffsetT",
    // "...OffsetR", "...OffsetS", "...ParentOffsetR"). A link has them once
    // MirrorLink made them (or a file's property block brought them);
    // invalid otherwise.
    enum ELinkProperty { eLinkTemplateName, eLinkOffsetT, eLinkOffsetR, eLinkOffsetS, eLinkParentOffsetR };
    FbxProperty LinkProperty(int pId, ELinkProperty pWhich) const;
    // Makes the five properties of a link from its record (once); false
    // for an identifier no link has.
    bool MirrorLink(int pId);

    int GetVersionNumber() const { return mVersion; }
    void SetVersionNumber(int pVersion) { mVersion = pVersion; }
    // Older characters count the four limb roll modes ("LeftUpLegRollMode",
    // "RightUpLegRollMode", "LeftArmRollMode", "RightArmRollMode") from the
    // other end: sets the version and turns each value and key x into
    // 100 - x (a mode held as a switch stays as it is).
    void SetVersionAndFlipRollModes(int pVersion);
    // From an older version (below 460) the roll modes turn back; the
    // version becomes the newest, 201650.
    void RestoreCurrentVersion();
    // The same two conversions under the names the FBX 7 passes use: the
    // character in the older layout for a write, and brought to the current
    // one after it or after reading an older file.
    void DowngradeToLegacyCharacter(int pVersion) { SetVersionAndFlipRollModes(pVersion); }
    void UpgradeLegacyCharacter() { RestoreCurrentVersion(); }
    // The version and the roll modes' values and keys as they are, to be
    // put back exactly after a conversion for a write (turning a mode over
    // twice need not give the same number back, and the version returns
    // as it was, not as the newest).
    struct LegacyState {
        struct Mode {
            FbxString mName;
            double mValue = 0.0;
            bool mOwn = false;
            std::vector<std::pair<FbxAnimCurve*, std::vector<float>>> mKeys;
        };
        int mVersion = 0;
        std::vector<Mode> mModes;
    };
    LegacyState SaveLegacyState() const;
    void RestoreLegacyState(const LegacyState& pState);
    static constexpr const char* kFlippedRollModes[] = {"LeftUpLegRollMode", "RightUpLegRollMode", "LeftArmRollMode",
                                                        "RightArmRollMode"};
    // The eight limbs that carry roll extractions ("<limb>RollEx") and leaf
    // rolls ("Leaf<limb>Roll<k>").
    static constexpr const char* kRollLimbs[] = {"LeftUpLeg", "LeftLeg",     "RightUpLeg", "RightLeg",
                                                 "LeftArm",   "LeftForeArm", "RightArm",   "RightForeArm"};
    // Properties that characters of files up to 2012 do not know.
    static constexpr const char* kPropertiesAfter2012[] = {
        "RealisticShoulder",         "CollarStiffnessX",         "CollarStiffnessY",          "CollarStiffnessZ",
        "ExtraCollarRatio",          "LeftLegMaxExtensionAngle", "RightLegMaxExtensionAngle", "LeftArmMaxExtensionAngle",
        "RightArmMaxExtensionAngle", "StretchStartArmsAndLegs",  "StretchStopArmsAndLegs",    "SnSScaleArmsAndLegs",
        "SnSReachLeftWrist",         "SnSReachRightWrist",       "SnSReachLeftAnkle",         "SnSReachRightAnkle",
        "SnSScaleSpine",             "SnSScaleSpineChildren",    "SnSSpineFreedom",           "SnSReachChestEnd",
        "SnSScaleNeck",              "SnSNeckFreedom",           "SnSReachHead"};

    // The parameter table (243 entries, in file order); ParamAt answers null
    // outside it, FindParamByName null for a name it does not hold (exact
    // case).
    static int ParamCount();
    static const FbxCharacterParam* ParamAt(int pIndex);
    static const FbxCharacterParam* FindParamByName(const char* pName);

    // What drives the character: an actor (0), another character (1), a
    // control set plug (2), or nothing (4).
    enum EInputType { eInputActor = 0, eInputCharacter = 1, eInputControlSetPlug = 2, eInputNone = 4 };
    int GetInputType() const;
    // The driving character or plug; null for none (or once it is gone).
    FbxObject* GetInputObject() const;
    // A null object, or one not of the type's class, leaves no input.
    bool SetInput(FbxObject* pObject, int pInputType);

    FbxCharacterControlSet& ControlSetOf() { return mControlSet; }
    const FbxCharacterControlSet& ControlSetOf() const { return mControlSet; }

    FbxPropertyT<FbxBool> LockXForm;
    FbxPropertyT<FbxBool> LockPick;
    FbxPropertyT<FbxBool> Characterize;

    bool CopyFrom(const FbxObject& pSource) override;

private:
    void DeclareParamProperties();

    FbxArray<FbxCharacterLink> mLinks;  // by identifier
    int mVersion = 0;
    int mInputType = eInputNone;
    FbxProperty mInput;
    FbxCharacterControlSet mControlSet{*this};
};

// A character's control rig: the nodes an animator moves in place of the
// skeleton. It binds a node (and a template name) to each character link,
// and a node with its show and pinning flags to each of the 44 effectors,
// which may have auxiliary nodes too. The set belongs to its character and
// keeps its nodes through connections on the character, so a node that goes
// away leaves the set without dangling.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/core/FbxString.h"

class FbxCharacter;
class FbxControlSetPlug;
class FbxNode;
class FbxProperty;

struct FbxControlSetLink {
    FbxNode* mNode = nullptr;
    FbxString mTemplateName;
};

struct FbxEffector {
    FbxNode* mNode = nullptr;
    bool mShow = true;
    bool mTActive = false;
    bool mRActive = false;
    bool mCandidateTActive = false;
    bool mCandidateRActive = false;
};

class FbxCharacterControlSet {
public:
    enum EType { eNone = 0, eFkIk = 1, eIkOnly = 2 };
    static constexpr int kEffectorCount = 44;
    // Auxiliary nodes an effector can have, at positions 1 up to this.
    static constexpr int kAuxEffectorPositions = 14;

    explicit FbxCharacterControlSet(FbxCharacter& pOwner) : mOwner(pOwner) {}
    FbxCharacterControlSet(const FbxCharacterControlSet&) = delete;
    // Takes the other set's content; the owner stays.
    FbxCharacterControlSet& operator=(const FbxCharacterControlSet& pOther);

    // Back to a set of type none with nothing bound.
    void Reset();

    int Type() const { return mType; }
    void SetType(int pType) { mType = pType; }
    bool GetLockTransform() const { return mLockTransform; }
    void SetLockTransform(bool pLock) { mLockTransform = pLock; }
    bool GetLockPick() const { return mLockPick; }
    void SetLockPick(bool pLock) { mLockPick = pLock; }

    // Links share the character's link identifiers. Copying fails for an
    // identifier no link has; setting replaces the link's node and name.
    bool CopyLink(int pId, FbxControlSetLink& pLink) const;
    bool SetLink(int pId, const FbxControlSetLink& pLink);

    // Effectors 0 to 43 by identifier and name ("HipsEffector"...). The
    // name of an unknown identifier is null; an unknown name gives -1.
    static const char* EffectorName(int pId);
    static int EffectorIdFromName(const char* pName);
    // An effector without a node copies as the empty record.
    bool CopyEffector(int pId, FbxEffector& pEffector) const;
    bool SetEffector(int pId, const FbxEffector& pEffector);
    FbxNode* AuxEffectorAt(int pId, int pPosition) const;
    bool SetAuxEffector(int pId, FbxNode* pNode, int pPosition);

    // Writes the set into a plug's properties: its type and locks, and
    // each bound link and effector as a connection of a property named
    // after it. False for a null plug.
    bool ToPlug(FbxControlSetPlug* pPlug) const;

private:
    // The character's property that holds a bound node; made on first
    // binding when pCreate.
    FbxProperty NodeSlot(const FbxString& pName, bool pCreate) const;
    FbxNode* SlotNode(const FbxString& pName) const;
    bool SetSlotNode(const FbxString& pName, FbxNode* pNode);

    FbxCharacter& mOwner;
    int mType = eNone;
    bool mLockTransform = false;
    bool mLockPick = false;
    // Template names by link identifier; flags by effector identifier.
    FbxArray<FbxString> mTemplateNames;
    FbxEffector mEffectorFlags[kEffectorCount];
};

// Trees of legacy curve nodes in FBX fields, the form in which FBX 5 files
// and FBX 6 takes store animation: a node per animated quantity with one
// nested "Channel" per component, each with its key curve, plus layer ids,
// layer types and an optional layer channel.
#pragma once

#include <memory>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxString.h"
#include "kit/animation/KFCurve.h"

// What a node animates, for the short names "T", "R" and "S".
enum class KeyCurveNodeType { eOther, eLocalTranslation, eLocalRotation, eLocalScaling };

// Layer types as stored: 1 translation, 2 rotation with three channels,
// 3 scaling, 4 rotation with a fourth channel "W".
enum KeyCurveNodeLayerType { eLayerNone = 0, eLayerTranslation = 1, eLayerRotation = 2, eLayerScaling = 3,
                             eLayerQuaternion = 4 };

class KeyCurveNode {
public:
    explicit KeyCurveNode(const char* pName, KeyCurveNodeType pType = KeyCurveNodeType::eOther);
    ~KeyCurveNode();
    KeyCurveNode(const KeyCurveNode&) = delete;
    KeyCurveNode& operator=(const KeyCurveNode&) = delete;
    static KeyCurveNode* Create(const char* pName) { return new KeyCurveNode(pName); }
    // Releases the node with its children.
    void Destroy() { delete this; }

    const char* GetName() const { return mName.Buffer(); }
    void SetName(const char* pName) { mName = pName; }
    const char* GetUserName() const { return mUserName.Buffer(); }
    void SetUserName(const char* pName) { mUserName = pName; }
    KeyCurveNodeType GetType() const { return mType; }
    void SetType(KeyCurveNodeType pType) { mType = pType; }

    // The node's own curve (owned); nodes with children usually have none.
    KFCurve* GetKeyCurve() const { return mCurve; }
    void SetKeyCurve(KFCurve* pCurve);
    // Lets go of the curve without destroying it; the caller owns it.
    KFCurve* ReleaseKeyCurve() {
        KFCurve* curve = mCurve;
        mCurve = nullptr;
        return curve;
    }

    int GetChildCount() const { return static_cast<int>(mChildren.size()); }
    KeyCurveNode* GetChild(int pIndex) const { return mChildren[pIndex].get(); }
    KeyCurveNode* FindChild(const char* pName) const;
    KeyCurveNode* FindChildOfType(KeyCurveNodeType pType) const;
    // Takes ownership.
    KeyCurveNode* AddChild(KeyCurveNode* pChild);
    KeyCurveNode* GetParent() const { return mParent; }

    int GetLayerId() const { return mLayerId; }
    void SetLayerId(int pId) { mLayerId = pId; }
    int GetLayerType() const { return mLayerType; }
    // The stored number as it is, without the channel the rotation type adds.
    void SetLayerTypeNumber(int pType) { mLayerType = pType; }
    // A quaternion rotation gets its fourth channel "W".
    void SetLayerType(int pType);
    KeyCurveNode* GetLayerChannel() const { return mLayerChannel.get(); }
    void SetLayerChannel(KeyCurveNode* pChannel);  // takes ownership
    KeyCurveNode* GetLayerNode() const { return mLayerNode; }
    void SetLayerNode(KeyCurveNode* pNode) { mLayerNode = pNode; }

    // Time warps are nodes registered by id (process-wide, as the kit's
    // time-warp list is); a node refers to one by pointer.
    KeyCurveNode* GetTimeWarp() const { return mTimeWarp; }
    void SetTimeWarp(KeyCurveNode* pWarp) { mTimeWarp = pWarp; }
    static void RegisterTimeWarp(int pId, KeyCurveNode* pWarp);
    static void ClearTimeWarps();
    static int TimeWarpId(const KeyCurveNode* pWarp);  // 0 when unknown
    static KeyCurveNode* TimeWarpById(int pId);

private:
    FbxString mName, mUserName;
    KeyCurveNodeType mType;
    KFCurve* mCurve = nullptr;
    std::vector<std::unique_ptr<KeyCurveNode>> mChildren;
    KeyCurveNode* mParent = nullptr;
    int mLayerId = 0;
    int mLayerType = 0;
    std::unique_ptr<KeyCurveNode> mLayerChannel;
    KeyCurveNode* mLayerNode = nullptr;
    KeyCurveNode* mTimeWarp = nullptr;
};

// The name the FBX 6 and FBX 5 readers and writers give the legacy curve node.
using FbxLegacyCurveNode = KeyCurveNode;

// Channels nested deeper than this are refused: real files nest two or
// three levels, and a hostile file must not exhaust anything.
constexpr int kMaxCurveNodeDepth = 32;

bool CurveNodeStore(const KeyCurveNode& pNode, FbxFieldContainer& pContainer, bool pDefaultOnly, bool pShortNames,
                    bool pNoUserName, const char* pFieldName, bool pColor, int pKeyVersion);
// The container is positioned on the node's field. False when its block
// cannot be entered or nests too deep ("Corrupted animation data.").
bool CurveNodeRetrieve(KeyCurveNode& pNode, FbxFieldContainer& pContainer, bool pDefaultOnly, bool pCreateChannels,
                       bool pColor);
// A new node read from the next "Channel", or null when none is left.
KeyCurveNode* CurveNodeCreateFromChannel(FbxFieldContainer& pContainer, bool pDefaultOnly, bool pColor);
bool CurveNodeRetrieveUserName(KeyCurveNode& pNode, FbxFieldContainer& pContainer);

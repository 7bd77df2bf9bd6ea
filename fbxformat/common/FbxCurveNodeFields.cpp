/*
 * Keeps a tree of animation nodes in memory and moves it to and from nested container fields.
 * Storing recurses: a node writes its own block, with its children and its layer channel as fields
 * inside it. Retrieving walks the same shape with a stack of frames and reads each block in two
 * halves, one before the channels and one after them, since the layer type repairs depend on the
 * child count. Time warps are looked up in one process-wide map, so they have to be registered
 * before a tree that refers to them is stored or retrieved.
 */
#include "fbxformat/common/FbxCurveNodeFields.h"

#include <map>
#include <string>

#include "fbxformat/common/FbxKeyCurveFields.h"
#include "fbxformat/container/FbxFieldScopes.h"

// ---- the legacy node

KeyCurveNode::KeyCurveNode(const char* pName, KeyCurveNodeType pType) : mName(pName ? pName : ""), mType(pType) {}

KeyCurveNode::~KeyCurveNode() {
    // Children and the layer channel go with their unique_ptr members; the curve is a raw pointer
    // and needs this call.
    if (mCurve) mCurve->Destroy();
}

void KeyCurveNode::SetKeyCurve(KFCurve* pCurve) {
    // Setting the curve already held must not destroy it, or the node would keep a dangling
    // pointer.
    if (mCurve && mCurve != pCurve) mCurve->Destroy();
    mCurve = pCurve;
}

// Looks at direct children only, and the first match wins. pName must not be null, as it is
// compared with a std::string.
KeyCurveNode* KeyCurveNode::FindChild(const char* pName) const {
    for (const auto& child : mChildren)
        if (std::string(child->GetName()) == pName) return child.get();
    return nullptr;
}

KeyCurveNode* KeyCurveNode::FindChildOfType(KeyCurveNodeType pType) const {
    for (const auto& child : mChildren)
        if (child->GetType() == pType) return child.get();
    return nullptr;
}

// pChild must not be null or belong to another node, because its former owner is not told.
// Duplicate names are accepted.
KeyCurveNode* KeyCurveNode::AddChild(KeyCurveNode* pChild) {
    pChild->mParent = this;
    mChildren.emplace_back(pChild);
    return pChild;
}

void KeyCurveNode::SetLayerType(int pType) {
    mLayerType = pType;
    // "W" is added only when absent, so setting the type twice leaves one fourth channel.
    if (pType == eLayerQuaternion && !FindChild("W")) AddChild(new KeyCurveNode("W"));
}

// The layer channel knows this node as its parent but is not among mChildren, so child counts and
// searches pass it by. A previous layer channel is destroyed.
void KeyCurveNode::SetLayerChannel(KeyCurveNode* pChannel) {
    if (pChannel) pChannel->mParent = this;
    mLayerChannel.reset(pChannel);
}

namespace {
// The map does not own its warps: clearing it destroys none, and a registered node must outlive
// its entry.
std::map<int, KeyCurveNode*>& TimeWarps() {
    static std::map<int, KeyCurveNode*> warps;
    return warps;
}
}  // namespace

void KeyCurveNode::RegisterTimeWarp(int pId, KeyCurveNode* pWarp) { TimeWarps()[pId] = pWarp; }
void KeyCurveNode::ClearTimeWarps() { TimeWarps().clear(); }
// Searches in id order, so a warp registered twice answers its lowest id. Storing and retrieving
// both take 0 as no warp.
int KeyCurveNode::TimeWarpId(const KeyCurveNode* pWarp) {
    for (const auto& [id, warp] : TimeWarps())
        if (warp == pWarp) return id;
    return 0;
}
KeyCurveNode* KeyCurveNode::TimeWarpById(int pId) {
    const auto found = TimeWarps().find(pId);
    return found == TimeWarps().end() ? nullptr : found->second;
}

// ---- storing

namespace {

// The type decides, whatever the name: an eLocalRotation node goes out as "R". FindChannelChild
// turns this back into a search by type.
const char* StoredName(const KeyCurveNode& pNode, bool pShortNames) {
    if (pShortNames) {
        switch (pNode.GetType()) {
            case KeyCurveNodeType::eLocalTranslation: return "T";
            case KeyCurveNodeType::eLocalRotation: return "R";
            case KeyCurveNodeType::eLocalScaling: return "S";
            default: break;
        }
    }
    return pNode.GetName();
}

}  // namespace

bool CurveNodeStore(const KeyCurveNode& pNode, FbxFieldContainer& pContainer, bool pDefaultOnly, bool pShortNames,
                    bool pNoUserName, const char* pFieldName, bool pColor, int pKeyVersion) {
    FbxFieldWriteScope field(pContainer, pFieldName);
    pContainer.PutString(StoredName(pNode, pShortNames));
    FbxBlockWriteScope block(pContainer);
    // A user name equal to the name is left out. An empty one differs from a non-empty name and is
    // written, but retrieving ignores it.
    if (!pNoUserName && std::string(pNode.GetUserName()) != pNode.GetName())
        pContainer.WriteStringField("UserName", pNode.GetUserName());
    if (pNode.GetTimeWarp())
        if (const int id = KeyCurveNode::TimeWarpId(pNode.GetTimeWarp())) pContainer.WriteIntField("TimeWarpID", id);
    if (pNode.GetKeyCurve()) KeyCurveStore(*pNode.GetKeyCurve(), pContainer, pDefaultOnly, pColor, pKeyVersion);
    for (int i = 0; i < pNode.GetChildCount(); ++i)
        CurveNodeStore(*pNode.GetChild(i), pContainer, pDefaultOnly, pShortNames, pNoUserName, "Channel", pColor,
                       pKeyVersion);
    if (pNode.GetLayerId() != 0) pContainer.WriteIntField("LayerID", pNode.GetLayerId());
    if (pNode.GetLayerType() != 0) pContainer.WriteIntField("LayerType", pNode.GetLayerType());
    // A layer channel is skipped when only defaults are stored, and its subtree is written without
    // the color flag.
    if (pNode.GetLayerChannel() && !pDefaultOnly)
        CurveNodeStore(*pNode.GetLayerChannel(), pContainer, false, pShortNames, pNoUserName, "LayerChannel", false,
                       pKeyVersion);
    return true;
}

// ---- retrieving

namespace {

void ReportIncomplete(FbxFieldContainer& pContainer) {
    FbxStatus& status = pContainer.GetStatus();
    // An error already set is kept, so the first cause is the one reported.
    if (!status.Error()) status.SetCode(FbxStatus::eFailure, "Incomplete Animation data.");
}

bool NameIs(const KeyCurveNode& pNode, const char* pName) { return std::string(pNode.GetName()) == pName; }
bool NameHas(const KeyCurveNode& pNode, const char* pPart) {
    return std::string(pNode.GetName()).find(pPart) != std::string::npos;
}

// Steps inside the node's block before its channels: user name, key curve,
// layer id and type.
void ReadNodeHead(KeyCurveNode& pNode, FbxFieldContainer& pContainer, bool pDefaultOnly, bool pColor) {
    CurveNodeRetrieveUserName(pNode, pContainer);
    // An existing curve is filled in place, so pointers to it stay valid; otherwise the field
    // makes a new one.
    if (KFCurve* own = pNode.GetKeyCurve()) {
        CreateKeyCurveFromField(pContainer, own, pDefaultOnly, pColor);
    } else if (KFCurve* curve = CreateKeyCurveFromField(pContainer, pDefaultOnly, pColor)) {
        // A node with channels animates through them, not through a curve of its own.
        if (pNode.GetChildCount() > 0)
            curve->Destroy();
        else
            pNode.SetKeyCurve(curve);
    }
    pNode.SetLayerId(pContainer.ReadIntField("LayerID", 0));
    // Must come before the channels: type 4 adds "W" here, and a "W" channel in the file then
    // finds that child instead of adding a second.
    pNode.SetLayerType(pContainer.ReadIntField("LayerType", 0));
}

// After the channels: the time warp, leaving the block, and the repairs of
// layer types that older writers got wrong.
void ReadNodeTail(KeyCurveNode& pNode, FbxFieldContainer& pContainer) {
    if (const int id = pContainer.ReadIntField("TimeWarpID", 0))
        if (KeyCurveNode* warp = KeyCurveNode::TimeWarpById(id)) {
            const bool component = NameIs(pNode, "X") || NameIs(pNode, "Y") || NameIs(pNode, "Z");
            // A warp on a component in layer 0 moves to the parent: "X" under "T" with LayerID 0
            // sets it on "T", with LayerID 1 on "X" itself.
            KeyCurveNode* target = pNode.GetParent() && pNode.GetLayerId() == 0 && component ? pNode.GetParent() : &pNode;
            target->SetTimeWarp(warp);
        }
    pContainer.ExitBlock();

    const KeyCurveNodeType type = pNode.GetType();
    // Exactly three children make type 2. A stored 2 with any other count becomes 0, while a
    // stored 4 with four children stays.
    if (type == KeyCurveNodeType::eLocalRotation || NameIs(pNode, "R")) {
        if (pNode.GetChildCount() == 3)
            pNode.SetLayerTypeNumber(eLayerRotation);
        else if (pNode.GetLayerType() == eLayerRotation)
            pNode.SetLayerTypeNumber(eLayerNone);
    }
    if ((type == KeyCurveNodeType::eLocalTranslation || NameIs(pNode, "T") || NameHas(pNode, "Translation")) &&
        pNode.GetLayerType() != eLayerTranslation)
        pNode.SetLayerTypeNumber(eLayerTranslation);
    if ((type == KeyCurveNodeType::eLocalScaling || NameIs(pNode, "S") || NameHas(pNode, "Scaling")) &&
        pNode.GetLayerType() != eLayerScaling)
        pNode.SetLayerTypeNumber(eLayerScaling);
    // Runs last, so it overrides the repairs above: in a 4000 section an eLocalRotation node named
    // "Rotation" ends with type 0, one named "R" keeps its type.
    if (pContainer.GetSectionVersion() == 4000 && pNode.GetLayerType() != 0) {
        const bool misnamed = (type == KeyCurveNodeType::eLocalRotation && NameHas(pNode, "R") && !NameIs(pNode, "R")) ||
                              (type == KeyCurveNodeType::eLocalTranslation && NameHas(pNode, "T") && !NameIs(pNode, "T")) ||
                              (type == KeyCurveNodeType::eLocalScaling && NameHas(pNode, "S") && !NameIs(pNode, "S"));
        if (misnamed) pNode.SetLayerTypeNumber(eLayerNone);
    }
}

KeyCurveNode* FindChannelChild(const KeyCurveNode& pParent, const std::string& pName) {
    struct ShortName {
        const char* name;
        KeyCurveNodeType type;
    };
    // The type is tried before the name, so "R" finds a rotation child under its long name.
    for (const ShortName& s : {ShortName{"R", KeyCurveNodeType::eLocalRotation},
                               ShortName{"S", KeyCurveNodeType::eLocalScaling},
                               ShortName{"T", KeyCurveNodeType::eLocalTranslation}})
        if (pName == s.name)
            if (KeyCurveNode* child = pParent.FindChildOfType(s.type)) return child;
    if (KeyCurveNode* child = pParent.FindChild(pName.c_str())) return child;
    // "Name (suffix)" finds "Name".
    const size_t paren = pName.find('(');
    if (paren == std::string::npos) return nullptr;
    size_t end = paren;
    // At most two blanks before the parenthesis are dropped: "Scale (a)" has it at index 6, end
    // becomes 5 and "Scale" is searched.
    for (int blanks = 0; blanks < 2 && end > 0 && pName[end - 1] == ' '; ++blanks) --end;
    return pParent.FindChild(pName.substr(0, end).c_str());
}

// One open block on the reading stack. channelsDone is set once no "Channel" is left and the layer
// channel has had its turn.
struct Frame {
    KeyCurveNode* node;
    bool createChannels;
    bool color;
    enum Kind { eTop, eChannel, eLayer } kind;
    bool channelsDone;
};

// Positions the container on the next "Channel" that has a node to read
// into and answers that node; null when none is left.
KeyCurveNode* NextChannel(FbxFieldContainer& pContainer, Frame& pFrame) {
    while (pContainer.FindField("Channel")) {
        const std::string name = pContainer.NextString();
        if (name.empty()) ReportIncomplete(pContainer);
        if (KeyCurveNode* child = FindChannelChild(*pFrame.node, name)) return child;
        // A node with its own curve gets no new channels. Skipping one also clears the frame's
        // color flag for the channels after it.
        if (pFrame.node->GetKeyCurve() || !pFrame.createChannels) {
            pContainer.CloseField();
            pFrame.color = false;
            continue;
        }
        return pFrame.node->AddChild(KeyCurveNode::Create(name.c_str()));
    }
    return nullptr;
}

KeyCurveNode* StartLayerChannel(FbxFieldContainer& pContainer, KeyCurveNode& pNode) {
    if (!pContainer.FindField("LayerChannel")) return nullptr;
    // The layer starts with its node's name, type and layer node; ReadNodeHead then replaces the
    // layer type with the one in the layer's own block.
    auto* layer = new KeyCurveNode(pNode.GetName(), pNode.GetType());
    layer->SetLayerTypeNumber(pNode.GetLayerType());
    layer->SetLayerNode(pNode.GetLayerNode());
    pNode.SetLayerChannel(layer);
    return layer;
}

// A channel of a layer takes the channel of the same name in its parent's
// layer node as its own layer node.
void LinkLayerNode(const KeyCurveNode& pParent, KeyCurveNode& pChild) {
    if (pChild.GetLayerId() <= 0 || !pParent.GetLayerNode()) return;
    if (KeyCurveNode* match = pParent.GetLayerNode()->FindChild(pChild.GetName())) {
        pChild.SetLayerNode(match);
        // The child also takes the match's name, whose spelling may differ only if FindChild's
        // comparison ever becomes looser.
        pChild.SetName(match->GetName());
    }
}

}  // namespace

bool CurveNodeRetrieveUserName(KeyCurveNode& pNode, FbxFieldContainer& pContainer) {
    const std::string userName = pContainer.ReadStringField("UserName", "");
    if (!userName.empty()) pNode.SetUserName(userName.c_str());
    return true;
}

// Nested channels are read with an explicit stack rather than recursion, so
// the depth a file can reach is a checked number, not the thread's stack.
// The fields and blocks of the frames stay open across turns of the loop:
// they are closed and left by hand as the frames come off.
bool CurveNodeRetrieve(KeyCurveNode& pNode, FbxFieldContainer& pContainer, bool pDefaultOnly, bool pCreateChannels,
                       bool pColor) {
    if (!pContainer.EnterBlock()) return false;
    ReadNodeHead(pNode, pContainer, pDefaultOnly, pColor);
    std::vector<Frame> stack{{&pNode, pCreateChannels, pColor, Frame::eTop, false}};
    bool tooDeep = false;
    // Each turn either opens one nested block or closes the top one, so fields and blocks stay
    // balanced.
    while (!stack.empty()) {
        if (!tooDeep && !stack.back().channelsDone) {
            Frame& top = stack.back();
            // Braces evaluate left to right, so top.color is read after NextChannel may have
            // cleared it.
            Frame next{NextChannel(pContainer, top), top.createChannels, top.color, Frame::eChannel, false};
            if (!next.node) {
                top.channelsDone = true;
                next = {StartLayerChannel(pContainer, *top.node), true, false, Frame::eLayer, false};
            }
            if (next.node) {
                // The top node counts too: with 32 frames open, the next channel is refused before
                // its block is entered.
                if (static_cast<int>(stack.size()) >= kMaxCurveNodeDepth) {
                    ReportCorruptAnimation(pContainer);
                    tooDeep = true;
                    pContainer.CloseField();
                    continue;
                }
                // A channel without a block stays in the tree with the values it already had.
                if (!pContainer.EnterBlock()) {
                    pContainer.CloseField();
                    continue;
                }
                ReadNodeHead(*next.node, pContainer, pDefaultOnly, next.color);
                // This may move the frames, so the reference top must not be used afterwards.
                stack.push_back(next);
                continue;
            }
        }
        const Frame done = stack.back();
        stack.pop_back();
        // After a refusal the open blocks are only left, without repairs, to bring the container
        // back to where it started.
        if (tooDeep)
            pContainer.ExitBlock();
        else
            ReadNodeTail(*done.node, pContainer);
        // The top node's field was opened by the caller, who also closes it.
        if (done.kind == Frame::eTop) break;
        pContainer.CloseField();
        // The frame is already popped, so the back of the stack is the parent.
        if (!tooDeep && done.kind == Frame::eChannel) LinkLayerNode(*stack.back().node, *done.node);
    }
    return !tooDeep;
}

KeyCurveNode* CurveNodeCreateFromChannel(FbxFieldContainer& pContainer, bool pDefaultOnly, bool pColor) {
    FbxFieldReadScope channelField(pContainer, "Channel");
    if (!channelField) return nullptr;
    const std::string name = pContainer.NextString();
    if (name.empty()) ReportIncomplete(pContainer);
    auto node = std::make_unique<KeyCurveNode>(name.c_str());
    // The result is not passed on: the caller gets and owns the node even when its block could not
    // be read in full.
    CurveNodeRetrieve(*node, pContainer, pDefaultOnly, true, pColor);
    return node.release();
}

/*
 * Carries takes between field containers and the scene's animation stacks. On reading,
 * ReadTakesSection hands the selected takes to a callback, and other helpers prepare a stack,
 * switch to a separate take file and load time warps. On writing, TakeToWrite decides whether a
 * stack goes out, FillUnsetTakeSpans completes its spans from the keys, and WriteObjectChannels
 * turns an object's properties into channels. Time warp nodes are held by a map and registered by
 * FbxTakeTimeWarpScope; ReleaseTakeTimeWarps destroys them, so it belongs after the end of that
 * scope.
 */
#include "fbxformat/common/FbxTakeFields.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "fbxformat/common/FbxCurveNodeFields.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxLegacyCurveAdapters.h"
#include "fbxformat/common/FbxTakeSummaryReader.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveFilters.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/animation/FbxTakeTimeWarpSet.h"
#include "kit/core/FbxStatus.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"

namespace {

// "Unable to open file <name>.tak" and nothing after it: the message of a
// take file that is not there.
bool IsMissingTakeFile(const FbxStatus& pStatus) {
    if (pStatus.GetCode() != FbxStatus::eFailure) return false;
    const std::string message = pStatus.GetErrorString();
    if (message.find("Unable to open file") == std::string::npos) return false;
    // The message must end with the extension: "Unable to open file walk.tak" counts, while the
    // same text followed by a reason is a different failure.
    const size_t tak = message.find(".tak");
    return tak != std::string::npos && tak + 4 == message.size();
}

// The span of the keys of the node and every node below it (their
// attributes included) in the stack's first layer.
bool WidenByTree(FbxNode* pRoot, FbxAnimStack& pStack, FbxTimeSpan& pSpan, bool pFound) {
    std::vector<FbxNode*> pending;
    if (pRoot) pending.push_back(pRoot);
    // Each node once: a scene read with the cycle check off may hold loops.
    std::unordered_set<FbxNode*> seen;
    // Without a layer no curve node is found, and pSpan and pFound come out unchanged.
    FbxAnimLayer* layer = pStack.GetLayer(0);
    while (!pending.empty()) {
        FbxNode* node = pending.back();
        pending.pop_back();
        if (!seen.insert(node).second) continue;
        FbxTimeSpan keys;
        bool any = false;
        auto widen = [&](const FbxObject& pObject) {
            for (FbxProperty p = pObject.GetFirstProperty(); p.IsValid(); p = pObject.GetNextProperty(p)) {
                const FbxAnimCurveNode* curveNode = layer ? p.GetCurveNode(layer) : nullptr;
                if (!curveNode) continue;
                for (int channel = 0; channel < int(curveNode->GetChannelsCount()); ++channel)
                    for (int i = 0; i < curveNode->GetCurveCount(channel); ++i) {
                        FbxTimeSpan curveKeys;
                        if (!curveNode->GetCurve(channel, i)->GetTimeInterval(curveKeys)) continue;
                        // Starting from the first curve's interval keeps the ends of a default
                        // span out of the union. Curves over 2 to 5 and 4 to 9 seconds give 2 to
                        // 9.
                        if (!any) keys = curveKeys;
                        keys.UnionAssignment(curveKeys);
                        any = true;
                    }
            }
        };
        widen(*node);
        for (int a = 0; a < node->GetNodeAttributeCount(); ++a) widen(*node->GetNodeAttributeByIndex(a));
        if (any) {
            // pFound tells whether pSpan already holds keys, possibly from an earlier call. If so
            // it is only widened; if not, its old content is replaced first.
            if (!pFound) pSpan = keys;
            pSpan.UnionAssignment(keys);
            pFound = true;
        }
        for (int i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
    }
    return pFound;
}

}  // namespace

bool ReadTakesSection(FbxFieldContainer& c, FbxScene& pScene, const FbxArray<FbxTakeDescriptor*>& pTakes,
                      const char* pCurrent, const std::function<bool(FbxTakeDescriptor&)>& pReadTake) {
    bool failed = false;
    if (FbxFieldReadScope takesField{c, "Takes"}) {
        if (FbxBlockReadScope block{c}) {
            while (FbxFieldReadScope takeField{c, "Take"}) {
                const FbxString name = c.NextString();
                FbxTakeDescriptor* take = nullptr;
                // An empty name matches no descriptor. Of two descriptors with the same name the
                // first is used.
                if (!name.IsEmpty()) {
                    for (int i = 0; i < pTakes.GetCount() && !take; ++i)
                        if (pTakes[i]->mName == name) take = pTakes[i];
                }
                if (take && take->mSelect && c.FieldHasBlock()) {
                    if (FbxBlockReadScope block{c}) {
                        // A take that fails is not stored, but the loop goes on with the next one;
                        // the failure shows in the return value.
                        if (pReadTake(*take))
                            pScene.StoreTakeDescriptor(*take);
                        else
                            failed = true;
                    }
                }
            }
        }
    }
    const FbxString current = pCurrent ? pCurrent : "";
    // Has to come after the loop, which may only just have stored the descriptor looked up here. A
    // name without a descriptor leaves the current stack as it is.
    if (!current.IsEmpty() && pScene.GetTakeDescriptor(current)) {
        pScene.GetGlobalSettings().ActiveAnimStackName.Set(current);
        for (int i = 0; i < pScene.GetSrcObjectCount<FbxAnimStack>(); ++i)
            if (current == pScene.GetSrcObject<FbxAnimStack>(i)->GetName())
                pScene.SetCurrentAnimationStack(pScene.GetSrcObject<FbxAnimStack>(i));
    }
    return !failed;
}

// Takes the first stack with the take's name and creates one only when there is none, so a take
// read again does not add a second stack. The stack is reset from the descriptor in both cases.
// Null means that the stack or its layer could not be created.
FbxAnimStack* PrepareTakeStack(FbxScene& pScene, const FbxTakeDescriptor& pTake) {
    FbxAnimStack* stack = nullptr;
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxAnimStack>() && !stack; ++i)
        if (pTake.mName == pScene.GetSrcObject<FbxAnimStack>(i)->GetName()) stack = pScene.GetSrcObject<FbxAnimStack>(i);
    if (!stack) stack = FbxCreateObjectIn<FbxAnimStack>(&pScene, pTake.mName.Buffer());
    if (!stack) return nullptr;
    stack->ResetFromTakeDescriptor(pTake);
    // Layer 0 is the one TakeKeySpan reads, and TakeToWrite leaves out a stack that lacks it.
    if (!stack->GetLayer(0)) {
        FbxAnimLayer* layer = FbxCreateObjectIn<FbxAnimLayer>(&pScene, "Layer0");
        if (!layer) return nullptr;
        stack->AddMember(layer);
    }
    return stack;
}

bool ReadTakeContentFrom(FbxFieldContainer& c, FbxStatus& pStatus,
                         const std::function<bool(FbxFieldContainer&)>& pRead) {
    FbxFieldReadScope fileNameField(c, "FileName");
    if (!fileNameField) return pRead(c);
    const FbxString fileName = c.NextString();
    // Closed before any content is read, so that falling back to pRead(c) starts in the take's
    // block and not inside this field.
    fileNameField.Close();
    // Only a bare name beside the FBX file is opened: a file must not make
    // the reader open files elsewhere, on this machine or another. The take
    // file reports in a status of its own, so that a missing take file
    // cannot replace an earlier report of the read.
    FbxStatus takeStatus;
    bool opened = false;
    bool read = false;
    // A pipe or a device under the take file's name is refused before a
    // byte of it is read, and the take read as if no file were there.
    bool notRegularFile = false;
    const FbxString path = c.MakeAbsolutePath(fileName);
    if (IsBareTakeFileName(fileName)) {
        FbxFieldContainer takeFile(&takeStatus, false);
        if (takeFile.OpenFile(path, nullptr, false, true)) {
            opened = true;
            read = pRead(takeFile);
            takeFile.CloseFile();
        }
        notRegularFile = takeFile.RefusedNotRegularFile();
    } else {
        // The wording is the one IsMissingTakeFile looks for, so a refused "../walk.tak" is
        // handled below like a missing file, while a refused name with another ending keeps its
        // error.
        takeStatus.SetCode(FbxStatus::eFailure, "Unable to open file %s", path.Buffer());
    }
    // A text file without its banner line counts as version 1000 until its
    // header states the version; the stated one decides.
    if (!opened && (c.IsVersionAtLeast2000() || c.GetFileVersion() >= 2000)) {
        // Only these two cases are cleared. Another error is still reported, although the content
        // is then read from c. Below version 2000 this branch is not entered, so a missing take
        // file is reported and nothing is read in its place.
        if (IsMissingTakeFile(takeStatus) || notRegularFile) takeStatus.Clear();
        read = pRead(c);
    }
    if (takeStatus.Error() && !pStatus.Error()) pStatus = takeStatus;
    if (notRegularFile && !pStatus.Error())
        pStatus.SetCode(FbxStatus::eInvalidParameter, "Take file %s is not a regular file: read as missing",
                        path.Buffer());
    return read;
}

void ReadTakeTimeWarps(FbxFieldContainer& c, FbxScene& pScene, FbxTakeTimeWarpSet* pSet, FbxTakeTimeWarpMap& pWarps) {
    FbxFieldReadScope timeWarpsField(c, "TimeWarps");
    if (!timeWarpsField) return;
    if (FbxBlockReadScope block{c}) {
        c.ReadIntField("Version", 0);
        while (FbxFieldReadScope twField{c, "TW"}) {
            const int id = c.NextInt();
            if (FbxBlockReadScope block{c}) {
                if (KeyCurveNode* warp = CurveNodeCreateFromChannel(c, false, false)) {
                    // When the id is taken, emplace leaves the old entry in place and returns it,
                    // so the replacement is done by hand. The old node is destroyed first, because
                    // after the assignment the map no longer leads to it.
                    auto [slot, added] = pWarps.emplace(id, warp);
                    if (!added) {
                        // A later warp of the same id is the one that counts.
                        slot->second->Destroy();
                        slot->second = warp;
                    }
                    // The animation curve goes into pSet under the same id as the node in pWarps.
                    // FindTakeTimeWarpCurve relies on this to get from one to the other.
                    if (FbxAnimCurve* curve = FbxAnimCurve::Create(&pScene, warp->GetName())) {
                        if (pSet) pSet->Add(id, curve);
                        curve->AdoptLegacyCurve(warp->ReleaseKeyCurve());
                    }
                }
            }
        }
    }
}

// Clearing the map afterwards leaves no pointers to destroyed nodes behind, so a second call does
// nothing.
void ReleaseTakeTimeWarps(FbxTakeTimeWarpMap& pWarps) {
    for (auto& [id, warp] : pWarps) warp->Destroy();
    pWarps.clear();
}

// The map leads from id to node, so the way back compares addresses: pWarp must be the very node
// held in the map, and a copy of it is not found.
FbxAnimCurve* FindTakeTimeWarpCurve(const KeyCurveNode& pWarp, const FbxTakeTimeWarpMap& pWarps,
                                    const FbxTakeTimeWarpSet* pSet) {
    if (!pSet) return nullptr;
    for (const auto& [id, warp] : pWarps)
        if (warp == &pWarp) return pSet->Find(id);
    return nullptr;
}

// The registrations are shared through static calls, and clearing them first keeps the warps of
// another take out. Two scopes must not overlap, since the end of one also clears the entries of
// the other.
FbxTakeTimeWarpScope::FbxTakeTimeWarpScope(const FbxTakeTimeWarpMap& pWarps) {
    KeyCurveNode::ClearTimeWarps();
    for (const auto& [id, warp] : pWarps) KeyCurveNode::RegisterTimeWarp(id, warp);
}

FbxTakeTimeWarpScope::~FbxTakeTimeWarpScope() { KeyCurveNode::ClearTimeWarps(); }

// With pKind 1 pOffset is the shift itself; otherwise the earliest key is brought to pOffset. For
// an earliest key at 3 seconds and an offset of 1 second, the shift is +1 second in the first case
// and -2 in the second. The shift applied is returned, zero when nothing moved.
FbxTime ShiftTakeKeys(FbxScene& pScene, FbxAnimStack& pStack, int pKind, FbxTime pOffset) {
    // The curve nodes of the nodes and their attributes in every layer.
    std::vector<FbxAnimCurveNode*> curveNodes;
    auto collect = [&](const FbxObject& pObject) {
        for (FbxProperty p = pObject.GetFirstProperty(); p.IsValid(); p = pObject.GetNextProperty(p))
            for (int l = 0; l < pStack.GetLayerCount(); ++l)
                if (FbxAnimCurveNode* curveNode = p.GetCurveNode(pStack.GetLayer(l))) curveNodes.push_back(curveNode);
    };
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxNode>(); ++i) {
        const FbxNode* node = pScene.GetSrcObject<FbxNode>(i);
        collect(*node);
        for (int a = 0; a < node->GetNodeAttributeCount(); ++a) collect(*node->GetNodeAttributeByIndex(a));
    }
    FbxTime shift = pOffset;
    if (pKind != 1) {
        bool anyKey = false;
        FbxTime earliest;
        for (const FbxAnimCurveNode* curveNode : curveNodes)
            for (int channel = 0; channel < static_cast<int>(curveNode->GetChannelsCount()); ++channel)
                for (int i = 0; i < curveNode->GetCurveCount(channel); ++i) {
                    const FbxAnimCurve* curve = curveNode->GetCurve(channel, i);
                    if (!curve || curve->KeyGetCount() == 0) continue;
                    // Only key 0 is looked at, which relies on a curve's keys being in time order.
                    // Empty curves are passed over above because they have no key 0.
                    if (!anyKey || curve->KeyGetTime(0) < earliest) earliest = curve->KeyGetTime(0);
                    anyKey = true;
                }
        // Without keys there is no earliest key to bring to the offset.
        if (!anyKey) return FbxTime();
        shift = pOffset - earliest;
    }
    if (shift == FbxTime()) return shift;
    FbxTimeShiftAndScaleFilter filter;
    filter.SetShift(shift);
    filter.ApplyToAll(curveNodes.data(), static_cast<int>(curveNodes.size()));
    return shift;
}

// "walk cycle" becomes "walk_cycle.tak", and null gives ".tak".
FbxString TakeFileName(const char* pName) {
    std::string name = pName ? pName : "";
    for (char& ch : name)
        if (ch == ' ' || ch == '\t') ch = '_';
    return FbxString((name + ".tak").c_str());
}

// Null and the empty text count as blank; a line break does not.
bool IsBlankText(const char* pText) {
    for (; pText && *pText; ++pText)
        if (*pText != ' ' && *pText != '\t') return false;
    return true;
}

FbxTimeSpan TakeKeySpan(FbxScene& pScene, FbxAnimStack& pStack) {
    FbxTimeSpan keys;
    bool found = WidenByTree(pScene.GetRootNode(), pStack, keys, false);
    const FbxCameraSwitcher* switcher = pScene.GetProducerCameraSettings().CameraSwitcher();
    // The switcher's node is walked on its own. Passing found along makes its keys widen the first
    // result instead of replacing it.
    if (switcher && switcher->GetNode()) found = WidenByTree(switcher->GetNode(), pStack, keys, found);
    // Without any keys the span becomes the first second, so FillUnsetTakeSpans does not put back
    // the default span it treats as unset.
    if (!found) keys.Set(FbxTime(0), FbxTime::FromSecondDouble(1.0));
    return keys;
}

// A stack without a stored descriptor is written with a new one of its name; one whose descriptor
// is not selected is left out. The result is a copy, so filling in its spans later does not change
// the scene's descriptor.
std::optional<FbxTakeDescriptor> TakeToWrite(FbxScene& pScene, FbxAnimStack& pStack) {
    const FbxString name = pStack.GetName();
    if (name == "Default" || !pStack.GetLayer(0)) return std::nullopt;
    const FbxTakeDescriptor* stored = pScene.GetTakeDescriptor(name);
    if (stored && !stored->mSelect) return std::nullopt;
    return stored ? *stored : FbxTakeDescriptor(name);
}

void FillUnsetTakeSpans(FbxTakeDescriptor& pTake, FbxScene& pScene, FbxAnimStack& pStack) {
    const FbxTimeSpan none;
    // Checked first because TakeKeySpan walks the node tree. A span equal to a default one counts
    // as unset, and the two are filled independently.
    if (pTake.mLocalTimeSpan != none && pTake.mReferenceTimeSpan != none) return;
    const FbxTimeSpan keys = TakeKeySpan(pScene, pStack);
    if (pTake.mLocalTimeSpan == none) pTake.mLocalTimeSpan = keys;
    if (pTake.mReferenceTimeSpan == none) pTake.mReferenceTimeSpan = keys;
}

// Nodes returned by pLegacyOf are destroyed here after pStore has run, so pLegacyOf must hand them
// over and pStore must not keep them. Null from pLegacyOf means there is nothing to write for that
// property.
void WriteObjectChannels(FbxFieldContainer& c, FbxObject& pObject,
                         const std::function<KeyCurveNode*(const FbxProperty&)>& pLegacyOf,
                         const std::function<void(KeyCurveNode&, const FbxProperty&)>& pStore, bool pWholeTransform) {
    static constexpr const char* kTransformProperties[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    static constexpr KeyCurveNodeType kTransformTypes[] = {
        KeyCurveNodeType::eLocalTranslation, KeyCurveNodeType::eLocalRotation, KeyCurveNodeType::eLocalScaling};
    static constexpr int kTransformLayerTypes[] = {eLayerTranslation, eLayerRotation, eLayerScaling};
    KeyCurveNode* transform[3] = {};
    FbxProperty transformProperty[3];
    for (int i = 0; i < 3; ++i) {
        transformProperty[i] = pObject.FindProperty(kTransformProperties[i]);
        if (transformProperty[i].IsValid()) transform[i] = pLegacyOf(transformProperty[i]);
    }
    // The transform's nodes are the local translation, rotation and scaling
    // whatever their curve nodes are called, so that they go out as "T", "R"
    // and "S", the names readers look for.
    for (int i = 0; i < 3; ++i)
        for (KeyCurveNode* layer = transform[i]; layer; layer = layer->GetLayerChannel()) {
            layer->SetType(kTransformTypes[i]);
            if (layer->GetLayerType() == eLayerNone) layer->SetLayerTypeNumber(kTransformLayerTypes[i]);
        }
    // A whole transform names all three, those without curves by their values.
    if (pWholeTransform && (transform[0] || transform[1] || transform[2]))
        for (int i = 0; i < 3; ++i) {
            if (transform[i] || !transformProperty[i].IsValid()) continue;
            const FbxDouble3 value = transformProperty[i].Get<FbxDouble3>();
            // Takes the place of a missing node: channels X, Y and Z, each with a curve that is
            // given the property's value but no keys. With only the rotation animated and a
            // translation of (0, 5, 0), the translation's Y channel holds 5.
            auto* node = new KeyCurveNode(kTransformProperties[i]);
            node->SetUserName(kTransformProperties[i]);
            node->SetType(kTransformTypes[i]);
            node->SetLayerTypeNumber(kTransformLayerTypes[i]);
            for (int a = 0; a < 3; ++a) {
                KeyCurveNode* channel = node->AddChild(new KeyCurveNode(a == 0 ? "X" : a == 1 ? "Y" : "Z"));
                channel->SetUserName(channel->GetName());
                auto* curve = KFCurve::Create();
                curve->SetValue(static_cast<float>(value[a]));
                channel->SetKeyCurve(curve);
            }
            transform[i] = node;
        }
    if (transform[0] || transform[1] || transform[2]) {
        FbxFieldWriteScope channelField(c, "Channel");
        c.PutString("Transform");
        FbxBlockWriteScope channelBlock(c);
        for (int i = 0; i < 3; ++i)
            if (transform[i]) pStore(*transform[i], transformProperty[i]);
    }
    for (KeyCurveNode* node : transform) DestroyWithLegacyCurveNode(node);

    const FbxProperty root = pObject.RootProperty;
    std::vector<FbxProperty> others;
    root.BeginPropertyBatch();
    for (FbxProperty p = root.FirstInTree(); p.IsValid(); p = p.NextInTree()) {
        bool isTransform = false;
        // The three transform properties have been dealt with above; without this test they would
        // go out a second time.
        for (const char* name : kTransformProperties) isTransform = isTransform || std::strcmp(p.GetName(), name) == 0;
        if (!isTransform) others.push_back(p);
    }
    root.EndPropertyBatch();
    // Works from the collected list once the batch has ended, so that neither callback runs in the
    // middle of the property walk.
    for (const FbxProperty& property : others) {
        KeyCurveNode* node = pLegacyOf(property);
        if (!node) continue;
        pStore(*node, property);
        DestroyWithLegacyCurveNode(node);
    }
}

// Scales the curve's own value and its keys, for the node and its direct children but not for
// deeper levels. With a factor of 100 a key value of 1.5 becomes 150. Nodes without a curve are
// skipped.
void ScaleLegacyCurveValues(KeyCurveNode& pNode, double pFactor) {
    auto scale = [&](KFCurve* pCurve) {
        if (!pCurve) return;
        pCurve->SetValue(static_cast<float>(pCurve->GetValue() * pFactor));
        for (int k = 0; k < pCurve->KeyGetCount(); ++k)
            pCurve->KeySetValue(k, static_cast<float>(pCurve->KeyGetValue(k) * pFactor));
    };
    scale(pNode.GetKeyCurve());
    for (int i = 0; i < pNode.GetChildCount(); ++i) scale(pNode.GetChild(i)->GetKeyCurve());
}

// Takes of an FBX 6 file: one animation stack per take, its channels read
// from the legacy curve-node blocks of the take (in a take file beside the
// FBX file, or in the main file's own "Take" block) into curve nodes of the
// stack's layers.

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fbxformat/common/FbxCurveNodeFields.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxLegacyCurveAdapters.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/common/FbxTakeFields.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveFilters.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxAnimUtilities.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/animation/FbxTakeTimeWarpSet.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/scene/FbxScene.h"

namespace {

constexpr const char* kCurrentTakeOption = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";
constexpr const char* kMergeLayersOption = "Import|AdvOptGrp|FileFormat|Fbx|Merge_Layer_and_Timewarp";

// Object kinds of channel blocks, before the type names of the registry.
constexpr const char* kChannelKinds[] = {"Model",      "Shader", "Renderer",   "Texture",      "Material",
                                         "Constraint", "Video",  "Device",     "Instrument",   "Set",
                                         "Story Take", "GenericObject"};

// Fields of a take block that hold no object's channels.
bool IsTakeField(const char* pName) {
    // The match is exact and case-sensitive. ParseTakeContent uses it to keep a registered type
    // that shares one of these names from being taken for a kind of channel block.
    for (const char* field : {"FileName", "LocalTime", "ReferenceTime", "Comments", "LayerNames", "TimeWarps",
                              "Thumbnail", "Version"})
        if (std::strcmp(pName, field) == 0) return true;
    return false;
}

// The property of that name anywhere in the object's property tree.
FbxProperty FindInTree(const FbxObject& pObject, const char* pName) {
    // The direct lookup comes first; the walk is for properties nested deeper. When several nested
    // properties share the name, the first in tree order wins.
    FbxProperty found = pObject.FindProperty(pName);
    if (found.IsValid()) return found;
    const FbxProperty root = pObject.RootProperty;
    root.BeginPropertyBatch();
    for (FbxProperty p = root.FirstInTree(); p.IsValid(); p = p.NextInTree())
        if (std::strcmp(p.GetName(), pName) == 0) {
            found = p;
            // Leaves the loop rather than the function, so that the property batch opened above is
            // always ended.
            break;
        }
    root.EndPropertyBatch();
    return found;
}

}  // namespace

// A document that is not a scene has no takes to fill, which counts as success. For a scene, the
// shared reader gets ParseTakeFile as the callback that loads a take's content.
bool FbxReaderV6::ParseTakesSection(FbxDocument* pDocument) {
    auto* scene = FbxCast<FbxScene>(pDocument);
    if (!scene) return true;
    const FbxString current = ReadStringOption(kCurrentTakeOption, "");
    return ReadTakesSection(*Active(), *scene, mTakeList, current,
                            [&](FbxTakeDescriptor& pTake) { return ParseTakeFile(*scene, pTake); });
}

bool FbxReaderV6::ParseTakeFile(FbxScene& pScene, FbxTakeDescriptor& pTake) {
    FbxAnimStack* stack = PrepareTakeStack(pScene, pTake);
    if (!stack) return false;
    // Held only while this take is read: ParseTakeContent merges layers into it. It is reset below
    // so that no pointer to this stack's layer outlives the call.
    mTakeLayer = stack->GetLayer(0);
    // Copied before the read, because the read reports into the same status object and could
    // overwrite what stood there.
    const FbxStatus kept = GetStatus();
    const bool read = ReadTakeContentFrom(*Active(), GetStatus(), [&](FbxFieldContainer& pContainer) {
        return ParseTakeContent(pContainer, pScene, *stack, pTake);
    });
    // The shift moves keys, so it has to follow the read that creates them; after a failed read
    // nothing is shifted.
    if (read) ApplyTakeTimeShift(pScene, *stack, pTake.mImportOffsetType, pTake.mImportOffset);
    // A take never hides an earlier report of a corrupted file.
    if (kept.GetCode() == FbxStatus::eInvalidFile) GetStatus() = kept;
    mTakeLayer = nullptr;
    return read;
}

bool FbxReaderV6::ParseTakeContent(FbxFieldContainer& c, FbxScene& pScene, FbxAnimStack& pStack,
                                   FbxTakeDescriptor& pTake) {
    ParseLayerNames(c, pTake);
    // The set must exist before ParseTimeWarps, which hands it on together with the map. Clearing
    // the map first keeps warps of an earlier take out of this one.
    mTakeTimeWarps = pScene.AddTakeTimeWarpSet(pTake.mName);
    ReleaseTimeWarpMap();
    ParseTimeWarps(c, pScene);
    {
        // The inner braces end this scope before the map it was given is released below; releasing
        // the map inside them would pull it away from a live scope.
        const FbxTakeTimeWarpScope warps(mTimeWarpMap);

        // Only a document without a thumbnail takes one, so the first take that supplies an image
        // wins and later ones leave it alone.
        if (FbxDocumentInfo* info = pScene.GetDocumentInfo(); info && !info->GetSceneThumbnail()) {
            FbxFieldContainer* main = mActive;
            // ParseThumbnail reads from Active(), while the take may sit in another container. The
            // active container is switched for this one call and must be put back before anything
            // else reads.
            mActive = &c;
            if (FbxThumbnail* thumbnail = ParseThumbnail()) info->AttachThumbnail(thumbnail);
            mActive = main;
        }

        // The kinds in their fixed order, then the type names of the
        // registry in its order, each name once.
        std::vector<std::string> kinds(std::begin(kChannelKinds), std::end(kChannelKinds));
        std::set<std::string> listed(kinds.begin(), kinds.end());
        for (FbxClassId id = FbxClassId::FirstRegistered(); id.IsValid(); id = id.NextRegistered()) {
            const char* type = id.FileTypeName();
            // insert().second is false for a name already listed: a registered "Model" is skipped
            // because the fixed kinds hold it, while a new name is appended once.
            if (type && *type && !IsTakeField(type) && listed.insert(type).second) kinds.emplace_back(type);
        }
        const bool merge = ReadOption(kMergeLayersOption, false);
        for (const std::string& kind : kinds) {
            // Each turn opens the next field of this kind and closes it at the end of the turn,
            // even when its object is unknown; the loop ends when no such field is left.
            while (FbxFieldReadScope field{c, kind.c_str()}) {
                const std::string name = c.NextString();
                FbxObject* target = nullptr;
                const auto found = mObjectMap.find(name);
                if (found != mObjectMap.end()) {
                    // Objects under these prefixes may be of any class; under other names only
                    // nodes are accepted. "Texture::Wood" may map to a texture, but "Model::Cube"
                    // mapped to something other than a node has its channels skipped.
                    const bool anyClass = name.find("Constraint::") != std::string::npos ||
                                          name.find("GenericNode::") != std::string::npos ||
                                          name.find("Texture::") != std::string::npos ||
                                          name.find("Material::") != std::string::npos;
                    if (anyClass || FbxCast<FbxNode>(found->second)) target = found->second;
                }
                if (target) {
                    if (FbxBlockReadScope block{c}) {
                        // Merging comes before this block's channels are read, so it works on what
                        // the layer held until then.
                        if (merge) FbxAnimUtilities::MergeLayerAndTimeWarp(target, mTakeLayer);
                        ParseModelChannels(c, *target, pStack, false);
                    }
                }
            }
        }
    }
    ReleaseTimeWarpMap();
    mTakeTimeWarps = nullptr;
    return true;
}

void FbxReaderV6::ParseLayerNames(FbxFieldContainer& c, FbxTakeDescriptor& pTake) {
    FbxFieldReadScope layerNamesField(c, "LayerNames");
    if (!layerNamesField) return;
    if (FbxBlockReadScope block{c}) {
        c.ReadIntField("Version", 0);
        // Entries are appended in file order. The id must be taken before the name, since both
        // come from the same field one after the other.
        while (FbxFieldReadScope lnField{c, "LN"}) {
            FbxTakeDescriptor::LayerEntry entry;
            entry.mId = c.NextInt();
            entry.mName = c.NextString();
            pTake.mLayerInfoList.push_back(entry);
        }
        pTake.mCurrentLayer = c.ReadIntField("CurrentLayer", -1);
    }
}

void FbxReaderV6::ParseTimeWarps(FbxFieldContainer& c, FbxScene& pScene) {
    ReadTakeTimeWarps(c, pScene, mTakeTimeWarps, mTimeWarpMap);
}

void FbxReaderV6::ReleaseTimeWarpMap() { ReleaseTakeTimeWarps(mTimeWarpMap); }

void FbxReaderV6::ParseModelChannels(FbxFieldContainer& c, FbxObject& pObject, FbxAnimStack& pStack,
                                     bool pInsideTransform) {
    // Nested "Transform" channels are walked with a count of open blocks,
    // not recursion, so that a file's nesting cannot exhaust the stack.
    int openTransforms = 0;
    // Example: a "Transform" channel holding "T" and "R" raises the count to 1, and both are read
    // inside it. The next search fails, so the count drops to 0 and the block and its field are
    // closed. The search then goes on one level up and returns once it fails there with the count
    // at 0.
    for (;;) {
        if (!c.FindField("Channel")) {
            if (openTransforms == 0) return;
            --openTransforms;
            c.ExitBlock();
            c.CloseField();
            continue;
        }
        const std::string name = c.NextString();
        if (name == "Transform") {
            // Without a block the field is closed at once and the count stays as it was; counting
            // it would later exit a block that was never entered.
            if (c.EnterBlock())
                ++openTransforms;
            else
                c.CloseField();
            continue;
        }
        std::string propertyName = name;
        // The short names stand for the node's transform only inside a "Transform" channel;
        // elsewhere "T" is looked up as a property of that very name.
        if (pInsideTransform || openTransforms > 0) {
            if (name == "T") propertyName = "Lcl Translation";
            if (name == "R") propertyName = "Lcl Rotation";
            if (name == "S") propertyName = "Lcl Scaling";
        }
        FbxProperty property = FindInTree(pObject, propertyName.c_str());
        if (!property.IsValid())
            if (auto* node = FbxCast<FbxNode>(&pObject))
                if (FbxNodeAttribute* attribute = node->GetNodeAttribute())
                    property = FindInTree(*attribute, propertyName.c_str());
        // A property found on neither the object nor its node attribute is still passed on; the
        // call returns at once and closing the field skips its curves.
        ParseChannelCurves(c, property, pStack);
        c.CloseField();
    }
}

void FbxReaderV6::ParseChannelCurves(FbxFieldContainer& c, FbxProperty& pProperty, FbxAnimStack& pStack) {
    if (!pProperty.IsValid()) return;
    FbxAnimLayer* first = pStack.GetLayer(0);
    FbxAnimCurveNode* curveNode = first ? pProperty.GetCurveNode(first, true) : nullptr;
    if (!curveNode || curveNode->GetChannelsCount() == 0) return;
    // The legacy node is a go-between: the file's channels are read into it and then copied to the
    // curve nodes. From here on each path must reach the destroy call at the end.
    KeyCurveNode* legacy = GetLegacyCurveNode(*curveNode);
    CurveNodeRetrieve(*legacy, c, false, true, false);
    const int channels = static_cast<int>(curveNode->GetChannelsCount());
    CopyLegacyChannels(*legacy, channels, *curveNode);
    // Each "LayerChannel" of the chain fills the stack's layer of its depth.
    int depth = 1;
    // Layer 0 was filled above, so the chain starts at depth 1: two chained nodes go to layers 1
    // and 2, and missing ones are created as "Layer1" and "Layer2".
    for (KeyCurveNode* layerNode = legacy->GetLayerChannel(); layerNode;
         layerNode = layerNode->GetLayerChannel(), ++depth) {
        FbxAnimLayer* layer = pStack.GetLayer(depth);
        if (!layer) {
            FbxScene* scene = pProperty.GetFbxObject() ? pProperty.GetFbxObject()->GetScene() : nullptr;
            const FbxString layerName = FbxString("Layer") + FbxString(depth);
            layer = scene ? FbxCreateObjectIn<FbxAnimLayer>(scene, layerName.Buffer())
                          : FbxAnimLayer::Create(&GetManager(), layerName.Buffer());
            if (!layer) break;
            // Depth rises by one per turn, so layers are added without gaps and the next channel
            // finds this one at the same depth instead of creating another.
            pStack.AddMember(layer);
        }
        if (FbxAnimCurveNode* layerCurveNode = pProperty.GetCurveNode(layer, true))
            CopyLegacyChannels(*layerNode, channels, *layerCurveNode);
    }
    DestroyWithLegacyCurveNode(legacy);
}

// Adds to the free function a lookup of time warps in this reader's map and set, so it must run
// between ParseTimeWarps and the release of the map.
void FbxReaderV6::CopyLegacyChannels(KeyCurveNode& pLegacy, int pChannels, FbxAnimCurveNode& pCurveNode) {
    ::CopyLegacyChannels(pLegacy, pChannels, pCurveNode, [this](const KeyCurveNode& pWarp) {
        return FindTakeTimeWarpCurve(pWarp, mTimeWarpMap, mTakeTimeWarps);
    });
}

bool FbxReaderV6::ApplyTakeTimeShift(FbxScene& pScene, FbxAnimStack& pStack, int pKind, FbxTime pOffset) {
    const FbxTime shift = ShiftTakeKeys(pScene, pStack, pKind, pOffset);
    // With no shift the stack's span stays untouched. Otherwise both ends move with the keys: a
    // span of 0 to 5 s shifted by 2 s becomes 2 to 7 s.
    if (shift == FbxTime()) return true;
    const FbxTimeSpan local = pStack.GetLocalTimeSpan();
    pStack.SetLocalTimeSpan(FbxTimeSpan(local.GetStart() + shift, local.GetStop() + shift));
    return true;
}

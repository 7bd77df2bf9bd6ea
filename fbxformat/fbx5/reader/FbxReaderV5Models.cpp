// "Model" blocks of FBX 5 files: a node's display settings, limits and
// pivots, targets and children by name, and the default values of its
// channels. The tree is built from the children's names afterwards.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "fbxformat/common/FbxCurveNodeFields.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxLegacyCurveAdapters.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/common/FbxModelFields.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxLimitsAccessor.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

bool EqualsIgnoringCase(const char* pA, const char* pB) {
    for (; *pA && *pB; ++pA, ++pB)
        if (std::tolower(static_cast<unsigned char>(*pA)) != std::tolower(static_cast<unsigned char>(*pB))) return false;
    return *pA == *pB;
}

using Kind = FbxLimitsAccessor::EKind;
constexpr Kind kKinds[] = {FbxLimitsAccessor::eTranslation, FbxLimitsAccessor::eRotation, FbxLimitsAccessor::eScaling};
constexpr char kKindLetters[] = {'T', 'R', 'S'};

std::string LimitField(char pKind, int pAxis, const char* pSuffix) {
    return std::string(1, pKind) + "XYZ"[pAxis] + pSuffix;
}

// The three fields pKind X/Y/Z + suffix; an absent one keeps pCurrent's component.
FbxVector4 ReadLimitTriple(FbxFieldContainer& c, char pKind, const char* pSuffix, const FbxVector4& pCurrent) {
    FbxVector4 value = pCurrent;
    for (int axis = 0; axis < 3; ++axis)
        value[axis] = c.ReadDoubleField(LimitField(pKind, axis, pSuffix).c_str(), pCurrent[axis]);
    return value;
}

bool ReadTriple(FbxFieldContainer& c, const char* pName, FbxVector4& pValue) {
    FbxFieldReadScope field(c, pName);
    if (!field) return false;
    for (int i = 0; i < 3; ++i) pValue[i] = c.NextDouble();
    return true;
}

// The channel of a property in a model's or a take's channel tree: directly
// under the root, or under its "Transform" channel (the local transform).
KeyCurveNode* FindChannel(const KeyCurveNode& pTree, const char* pName) {
    if (KeyCurveNode* found = pTree.FindChild(pName)) return found;
    const KeyCurveNode* transform = pTree.FindChild("Transform");
    return transform ? transform->FindChild(pName) : nullptr;
}

const char* LegacyChannelName(const char* pPropertyName) {
    if (std::string(pPropertyName) == "Lcl Translation") return "T";
    if (std::string(pPropertyName) == "Lcl Rotation") return "R";
    if (std::string(pPropertyName) == "Lcl Scaling") return "S";
    return pPropertyName;
}

double DefaultOf(const KeyCurveNode* pChannel) {
    return pChannel && pChannel->GetKeyCurve() ? static_cast<double>(pChannel->GetKeyCurve()->GetValue()) : 0.0;
}

bool HasKeys(const KeyCurveNode* pChannel) {
    return pChannel && pChannel->GetKeyCurve() && pChannel->GetKeyCurve()->KeyGetCount() > 0;
}

// Depth first below pRoot, children in order, without recursion: a tree
// read from a file may be as deep as the file likes.
FbxNode* FindBelow(const FbxNode& pRoot, const char* pName) {
    std::vector<const FbxNode*> pending{&pRoot};
    while (!pending.empty()) {
        const FbxNode* node = pending.back();
        pending.pop_back();
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
        if (node != &pRoot && std::strcmp(node->GetName(), pName) == 0) return const_cast<FbxNode*>(node);
    }
    return nullptr;
}

template <class List>
void SortByName(List& pList) {
    std::stable_sort(pList.begin(), pList.end(),
                     [](const auto& pA, const auto& pB) { return std::strcmp(pA.first.Buffer(), pB.first.Buffer()) < 0; });
}

// Every connection that ends at pOld (objects and properties that hold it
// as a source) comes to hold pNew in its place, at the same position among
// that end's sources.
void MoveReferences(FbxObject& pOld, FbxObject& pNew) {
    std::vector<FbxProperty> ends;
    for (int i = 0; i < pOld.GetDstObjectCount(); ++i) ends.push_back(pOld.GetDstObject(i)->RootProperty);
    for (int i = 0; i < pOld.GetDstPropertyCount(); ++i) ends.push_back(pOld.GetDstProperty(i));
    for (const FbxProperty& end : ends) {
        if (end.IsConnectedSrcObject(&pNew)) {
            end.DisconnectSrcObject(&pOld);
            continue;
        }
        // Sources after pOld are connected again after pNew, keeping the order.
        std::vector<FbxObject*> after;
        bool found = false;
        for (int i = 0; i < end.GetSrcObjectCount(); ++i) {
            FbxObject* source = end.GetSrcObject(i);
            if (source == &pOld) found = true;
            else if (found) after.push_back(source);
        }
        end.DisconnectSrcObject(&pOld);
        for (FbxObject* source : after) end.DisconnectSrcObject(source);
        end.ConnectSrcObject(&pNew);
        for (FbxObject* source : after) end.ConnectSrcObject(source);
    }
}

// Entries of a direct array that hold pOld hold pNew.
template <class Element, class Object>
void Repoint(Element* pElement, Object* pOld, Object* pNew) {
    if (!pElement) return;
    auto& direct = pElement->GetDirectArray();
    for (int k = 0; k < direct.GetCount(); ++k)
        if (direct.GetAt(k) == pOld) direct.SetAt(k, pNew);
}

// Older files repeat a shared texture or material once per model that uses
// it: equal ones fold into the first, and everything that referred to a
// removed one refers to the kept one instead: layer elements, connections
// (a camera's background among them) and the name map through which later
// connections are resolved.
template <class Count, class At, class RepointLayer>
void MergeEqualObjects(FbxScene& pScene, std::map<std::string, FbxObject*>& pObjectMap, Count&& pCount, At&& pAt,
                       RepointLayer&& pRepointLayer) {
    for (int j = 0; j < pCount(); ++j) {
        FbxObject* kept = pAt(j);
        if (!kept) continue;
        for (int i = pCount() - 1; i > j; --i) {
            FbxObject* removed = pAt(i);
            if (!removed || !removed->IsEqualForMerge(*kept)) continue;
            for (auto& entry : pObjectMap)
                if (entry.second == removed) entry.second = kept;
            for (int g = 0; g < pScene.GetSrcObjectCount<FbxGeometry>(); ++g) {
                FbxGeometry* geometry = pScene.GetSrcObject<FbxGeometry>(g);
                for (int l = 0; l < geometry->GetLayerCount(); ++l) pRepointLayer(*geometry->GetLayer(l), removed, kept);
            }
            MoveReferences(*removed, *kept);
            removed->Destroy();
        }
    }
}

}  // namespace

bool FbxReaderV5::ParseModel(FbxNode& pNode) {
    FbxFieldContainer& c = *Active();
    pNode.SetVisibility(true);
    pNode.Show.Set(true);
    if (FbxFieldReadScope hiddenField{c, "Hidden"}) {
        if (EqualsIgnoringCase(c.NextString(), "True")) {
            pNode.SetVisibility(false);
            pNode.Show.Set(false);
        }
    }
    // Version (the legacy inherit-type mark), shading, culling and the
    // target rotations read as in the later versions.
    ReadModelFields(c, pNode);
    for (auto [field, list] : {std::pair{"LookAtModel", &mLookAtTargetList}, std::pair{"UpVectorModel", &mUpVectorTargetList}}) {
        const FbxFieldReadScope targetField(c, field);
        if (!targetField) continue;
        list->emplace_back(FbxObject::StripPrefixCopy(c.NextString()), &pNode);
    }
    if (FbxFieldReadScope childrenField{c, "Children"}) {
        for (FbxString child = c.NextString(); !child.IsEmpty(); child = c.NextString())
            pNode.AddPendingChildName(FbxObject::StripPrefixCopy(child));
    }
    // The attribute step reads the older layout's user properties too, once
    // the node has its attribute.
    ParseNodeAttribute(pNode);
    if (c.IsOldLayout()) {
        ParseModelLimits(pNode);
        if (ReadOption("Import|AdvOptGrp|FileFormat|Fbx|Pivot", true)) ParseModelPivots(pNode);
    } else {
        ParseProperties(pNode);
        pNode.ApplyPivotsAndLimitsFromProperties();
    }

    KeyCurveNode channels("temp");
    while (KeyCurveNode* channel = CurveNodeCreateFromChannel(c, true, false)) channels.AddChild(channel);
    pNode.RootProperty.BeginPropertyBatch();
    for (FbxProperty property = pNode.RootProperty.FirstInTree(); property.IsValid(); property = property.NextInTree())
        ApplyChannelToProperty(channels, property, true);
    pNode.RootProperty.EndPropertyBatch();
    return true;
}

bool FbxReaderV5::ParseModelLimits(FbxNode& pNode) {
    FbxFieldContainer& c = *Active();
    FbxFieldReadScope limitsField(c, "Limits");
    if (!limitsField) return true;
    FbxBlockReadScope limitsBlock(c);
    if (!limitsBlock) return true;
    FbxLimitsAccessor limits(pNode, 1.0);
    bool automatic[3];
    for (int k = 0; k < 3; ++k) {
        automatic[k] = c.ReadIntField((std::string(1, kKindLetters[k]) + "Auto").c_str(), 1) != 0;
        limits.SetAuto(kKinds[k], automatic[k]);
    }
    for (int k = 0; k < 3; ++k)
        limits.SetEnable(kKinds[k], c.ReadIntField((std::string(1, kKindLetters[k]) + "Enable").c_str(), 0) != 0);
    for (int k = 0; k < 3; ++k) {
        const double fallback = kKinds[k] == FbxLimitsAccessor::eScaling ? 1.0 : 0.0;
        const FbxVector4 value = ReadLimitTriple(c, kKindLetters[k], "Default", FbxVector4(fallback, fallback, fallback));
        limits.SetDefault(kKinds[k], value);
        if (kKinds[k] == FbxLimitsAccessor::eScaling) limits.SetMax(kKinds[k], value);
    }
    // The bounds themselves: without them every limit would come back with
    // its maximum equal to its minimum. An absent component keeps the value
    // the default gave it.
    for (int k = 0; k < 3; ++k) {
        limits.SetMin(kKinds[k], ReadLimitTriple(c, kKindLetters[k], "Min", limits.GetMin(kKinds[k])));
        limits.SetMax(kKinds[k], ReadLimitTriple(c, kKindLetters[k], "Max", limits.GetMax(kKinds[k])));
    }
    limits.SetRotationType(c.ReadIntField("RType", 1));
    c.ReadIntField("RClampType", 0);
    limits.SetRotationAxis(ReadLimitTriple(c, 'R', "Axis", FbxVector4(0, 0, 0)));
    limits.SetAxisLength(c.ReadDoubleField("AxisLen", 1.0));
    return true;
}

bool FbxReaderV5::ParseModelPivots(FbxNode& pNode) {
    FbxFieldContainer& c = *Active();
    FbxFieldReadScope pivotsField(c, "Pivots");
    if (!pivotsField) return true;
    FbxBlockReadScope pivotsBlock(c);
    if (!pivotsBlock) return true;
    if (FbxFieldReadScope versionField{c, "Version"}) {
        c.NextInt();
    }
    for (auto [block, set] : {std::pair{"Package", FbxNode::eSourcePivot}, std::pair{"File", FbxNode::eDestinationPivot}}) {
        FbxFieldReadScope pivotField(c, block);
        if (!pivotField) continue;
        if (FbxBlockReadScope pivotBlock{c}) {
            if (FbxFieldReadScope pivotEnabledField{c, "PivotEnabled"}) {
                pNode.SetPivotState(set, c.NextInt() != 0 ? FbxNode::ePivotActive : FbxNode::ePivotReference);
            }
            struct Vector {
                const char* mField;
                FbxNode::EPivotVector mWhich;
            };
            for (const Vector& v : {Vector{"TranslationOffset", FbxNode::eRotationOffset},
                                    Vector{"RotationPivot", FbxNode::eRotationPivot},
                                    Vector{"PreRotation", FbxNode::ePreRotation},
                                    Vector{"PostRotation", FbxNode::ePostRotation},
                                    Vector{"ScalingPivot", FbxNode::eScalingPivot}})
            {
                FbxVector4 value(0, 0, 0);
                if (ReadTriple(c, v.mField, value)) pNode.SetPivotVector(set, v.mWhich, value);
            }
        }
    }
    return true;
}

void FbxReaderV5::ApplyChannelToProperty(KeyCurveNode& pChannels, FbxProperty& pProperty, bool pDefaultsOnly) {
    KeyCurveNode* channel = FindChannel(pChannels, LegacyChannelName(pProperty.GetName()));
    if (!channel) return;
    const std::pair<const FbxObject*, std::string> key(pProperty.GetFbxObject(), pProperty.GetName() ? pProperty.GetName() : "");
    if (mTakeSetsUnstatedOnly && mModelChannelProperties.count(key)) return;
    if (pDefaultsOnly && !mTakeSetsUnstatedOnly) mModelChannelProperties.insert(key);
    const int children = channel->GetChildCount();
    FbxAnimCurveNode* curveNode =
        pDefaultsOnly || !mCurrentAnimLayer ? nullptr : pProperty.GetCurveNode(mCurrentAnimLayer, true);
    const int count = curveNode ? static_cast<int>(curveNode->GetChannelsCount()) : children;
    double values[16] = {};
    bool keyed = false;
    if (children == 0) {
        values[0] = DefaultOf(channel);
        keyed = HasKeys(channel);
        pProperty.Set(&values[0], eFbxDouble);
    } else {
        for (int i = 0; i < count && i < 16; ++i) {
            const KeyCurveNode* component = i < children ? channel->GetChild(i) : nullptr;
            values[i] = DefaultOf(component);
            keyed = keyed || HasKeys(component);
        }
        switch (count) {
            case 1: pProperty.Set(&values[0], eFbxDouble); break;
            case 2: pProperty.Set(static_cast<const void*>(values), eFbxDouble2); break;
            case 3: pProperty.Set(static_cast<const void*>(values), eFbxDouble3); break;
            case 4: pProperty.Set(static_cast<const void*>(values), eFbxDouble4); break;
            case 16: pProperty.Set(static_cast<const void*>(values), eFbxDouble4x4); break;
            default: break;
        }
    }
    // Curves take over the keys (and the channel values the defaults).
    if (curveNode && keyed) CopyLegacyChannels(*channel, children == 0 ? 1 : count, *curveNode, nullptr);
    // The curve node holds the channel's own values where no curve speaks:
    // readers that honour curve-node values must find the node where the
    // take puts it.
    if (curveNode)
        for (int i = 0; i < count && i < 16 && i < int(curveNode->GetChannelsCount()); ++i)
            curveNode->SetChannelValue<double>(i, values[i]);
}

bool FbxReaderV5::CheckSceneGraph(FbxNode& pRootNode) {
    if (!Active() || !Active()->IsOldLayout()) return true;
    // Children are named, and names may repeat (a hand under each arm).
    // Models come each before its descendants, so walked from the last
    // parent back, a parent's child is the first model of that name after
    // it that no later parent took; a model placed nowhere else, or the
    // first of the name, stands in for files written in another order.
    const std::vector<std::pair<FbxString, FbxNode*>> inFileOrder = mNodeList;
    SortByName(mNodeList);
    std::unordered_map<std::string, std::vector<size_t>> byName;
    for (size_t i = 0; i < inFileOrder.size(); ++i) byName[inFileOrder[i].first.Buffer()].push_back(i);
    std::vector<char> placed(inFileOrder.size(), 0);
    std::vector<std::vector<FbxNode*>> children(inFileOrder.size());
    for (size_t p = inFileOrder.size(); p-- > 0;) {
        FbxNode* node = inFileOrder[p].second;
        for (int i = 0; i < node->PendingChildNameCount(); ++i) {
            const auto found = byName.find(node->PendingChildNameAt(i).Buffer());
            if (found == byName.end()) continue;
            const std::vector<size_t>& positions = found->second;
            size_t pick = positions.front();
            const auto after = std::find_if(positions.begin(), positions.end(), [&](size_t q) { return q > p && !placed[q]; });
            const auto anywhere = std::find_if(positions.begin(), positions.end(), [&](size_t q) { return q != p && !placed[q]; });
            if (after != positions.end()) pick = *after;
            else if (anywhere != positions.end()) pick = *anywhere;
            if (inFileOrder[pick].second == node) {
                GetStatus().SetCode(FbxStatus::eInvalidFile, "Malformed scene graph");
                return false;
            }
            placed[pick] = 1;
            children[p].push_back(inFileOrder[pick].second);
        }
    }
    // Attached in the order of the parents' names, as before.
    std::unordered_map<const FbxNode*, size_t> positionOf;
    for (size_t i = 0; i < inFileOrder.size(); ++i) positionOf.emplace(inFileOrder[i].second, i);
    for (const auto& [name, node] : mNodeList) {
        // A child naming one of its ancestors is refused by the tree.
        for (FbxNode* child : children[positionOf[node]]) node->AddChild(child);
    }
    for (const auto& [name, node] : mNodeList)
        if (!node->GetParent()) pRootNode.AddChild(node);
    if (pRootNode.GetChildCount() == 0) {
        GetStatus().SetCode(FbxStatus::eInvalidFile, "Malformed scene graph");
        return false;
    }
    if (ReadOption("Import|AdvOptGrp|FileFormat|Fbx|Link", true)) ResolveClusterLinks(pRootNode, pRootNode);
    SortByName(mLookAtTargetList);
    for (const auto& [name, node] : mLookAtTargetList) node->AssignLookAtTarget(FindBelow(pRootNode, name));
    SortByName(mUpVectorTargetList);
    for (const auto& [name, node] : mUpVectorTargetList) node->AssignUpVectorTarget(FindBelow(pRootNode, name));
    return true;
}

void FbxReaderV5::ResolveClusterLinks(FbxNode& pRootNode, FbxNode& pStartNode) {
    std::vector<FbxNode*> pending{&pStartNode};
    while (!pending.empty()) {
        FbxNode* node = pending.back();
        pending.pop_back();
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
        FbxGeometry* geometry = node->GetGeometry();
        if (!geometry || geometry->GetDeformerCount(FbxDeformer::eSkin) == 0) continue;
        auto* skin = static_cast<FbxSkin*>(geometry->GetDeformer(0, FbxDeformer::eSkin));
        for (int i = 0; i < skin->GetClusterCount(); ++i) {
            FbxCluster* cluster = skin->GetCluster(i);
            if (FbxNode* link = FindBelow(pRootNode, cluster->GetLegacyLinkName())) cluster->SetLink(link);
            const FbxString& associate = cluster->GetLegacyAssociateModelName();
            if (!associate.IsEmpty())
                if (FbxNode* model = FindBelow(pRootNode, associate)) cluster->SetAssociateModel(model);
        }
    }
}

void FbxReaderV5::MergeDuplicateTextures(FbxScene& pScene) {
    MergeEqualObjects(
        pScene, mObjectMap, [&] { return pScene.GetSrcObjectCount<FbxTexture>(); },
        [&](int pIndex) -> FbxObject* { return FbxCast<FbxFileTexture>(pScene.GetSrcObject<FbxTexture>(pIndex)); },
        [](FbxLayer& pLayer, FbxObject* pRemoved, FbxObject* pKept) {
            for (int c = FbxLayerElement::sTypeTextureStartIndex; c <= FbxLayerElement::sTypeTextureEndIndex; ++c)
                Repoint(pLayer.GetTextures(c), static_cast<FbxTexture*>(static_cast<FbxFileTexture*>(pRemoved)),
                        static_cast<FbxTexture*>(static_cast<FbxFileTexture*>(pKept)));
        });
}

void FbxReaderV5::MergeDuplicateMaterials(FbxScene& pScene) {
    MergeEqualObjects(
        pScene, mObjectMap, [&] { return pScene.GetMaterialCount(); },
        [&](int pIndex) -> FbxObject* { return pScene.GetMaterial(pIndex); },
        [](FbxLayer& pLayer, FbxObject* pRemoved, FbxObject* pKept) {
            Repoint(pLayer.GetMaterials(), static_cast<FbxSurfaceMaterial*>(pRemoved),
                    static_cast<FbxSurfaceMaterial*>(pKept));
        });
}

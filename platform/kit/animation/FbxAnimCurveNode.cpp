/*
 * Connects properties to animation curves and computes their values at a given time. A curve node
 * keeps one child property per animated component, and curves are connected to those channels as
 * sources; the node itself is a source of the animated property and a member of one animation
 * layer. Lookups follow these two links from property and layer to node, channel and curve, and
 * can create what is absent on the way. Evaluation starts from the property's static value, then
 * blends in the nodes of the current stack's layers from the first layer upwards. Constructing a
 * curve node also registers the evaluator that properties use.
 */
#include "kit/animation/FbxAnimCurveNode.h"

#include <algorithm>
#include <cstring>

#include "kit/animation/FbxAnimStack.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxPropertyValue.h"
#include "kit/math/FbxEuler.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

FBXKIT_OBJECT_IMPLEMENT(FbxAnimCurveNode, "AnimationCurveNode", nullptr, "AnimCurveNode::")

FbxAnimCurveNode::FbxAnimCurveNode(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    // Channels are the children of this compound property, and a channel id is simply a child's
    // position in it.
    mChannels.StaticInit(this, "d", FbxCompoundDT);
    // Runs for each node constructed, which does no harm because the same function is registered
    // every time.
    FbxInstallAnimEvaluator();
}

namespace {

// Four names cover the largest vector type that VectorSize accepts.
const char* const kVectorChannels[] = {"X", "Y", "Z", "W"};

// The range test relies on the order of EFbxType: a code placed between eFbxChar and eFbxDouble
// counts as a number here.
bool IsNumber(EFbxType pType) {
    return (pType >= eFbxChar && pType <= eFbxDouble) || pType == eFbxEnum || pType == eFbxEnumM;
}

// Vector codes (two to four doubles) and their component counts; 0 for the rest.
int VectorSize(EFbxType pType) { return pType >= eFbxDouble2 && pType <= eFbxDouble4 ? FbxDoubleCountOf(pType) : 0; }

}  // namespace

// Builds a node whose channels match the property's type and start from its current value. The
// node is not yet connected to the property or to a layer; GetCurveNode does that. Without a
// scene, the manager of the property's owner creates it, and without either the result is null. A
// type that is neither vector nor number gives a node with no channels.
FbxAnimCurveNode* FbxAnimCurveNode::CreateTypedCurveNode(FbxProperty& pProperty, FbxScene* pScene) {
    if (!pProperty.IsValid()) return nullptr;
    FbxAnimCurveNode* node = nullptr;
    if (pScene)
        node = FbxCreateObjectIn<FbxAnimCurveNode>(pScene, pProperty.GetName());
    else if (FbxObject* owner = pProperty.GetFbxObject())
        node = Create(owner->GetFbxManager(), pProperty.GetName());
    if (!node) return nullptr;

    const EFbxType type = pProperty.GetPropertyDataType().ToEnum();
    if (const int size = VectorSize(type)) {
        // Four doubles hold the largest vector, so reading in the property's own type fits. A
        // three-component value (1, 2, 3) yields channels X = 1, Y = 2 and Z = 3.
        double components[4] = {};
        pProperty.Get(components, type);
        for (int i = 0; i < size; ++i) node->AddChannel(kVectorChannels[i], FbxDoubleDT, &components[i], eFbxDouble);
    } else if (IsNumber(type)) {
        // A scalar is read as a double whatever its numeric type, and its only channel takes the
        // property's name.
        double value = 0.0;
        pProperty.Get(&value, eFbxDouble);
        node->AddChannel(pProperty.GetName(), FbxDoubleDT, &value, eFbxDouble);
    }
    return node;
}

unsigned int FbxAnimCurveNode::GetChannelsCount() const { return static_cast<unsigned int>(mChannels.GetChildCount()); }

// A null or empty name means the first channel and returns 0 even when the node has no channels,
// so callers still have to check the index. An unknown name gives -1.
int FbxAnimCurveNode::GetChannelIndex(const char* pChannelName) const {
    if (!pChannelName || !*pChannelName) return 0;
    const int count = mChannels.GetChildCount();
    for (int i = 0; i < count; ++i)
        if (std::strcmp(mChannels.GetChildAt(i).GetName(), pChannelName) == 0) return i;
    return -1;
}

FbxString FbxAnimCurveNode::GetChannelName(int pChannelId) const {
    if (pChannelId < 0 || pChannelId >= mChannels.GetChildCount()) return FbxString();
    return FbxString(mChannels.GetChildAt(pChannelId).GetName());
}

// Null selects the first channel, while an empty string selects none. This differs from
// GetChannelIndex, which maps both to 0.
FbxProperty FbxAnimCurveNode::GetChannel(const char* pChannelName) const {
    if (!pChannelName) return GetChannel(0);
    if (!*pChannelName) return FbxProperty();
    return mChannels.FindChild(pChannelName);
}

FbxProperty FbxAnimCurveNode::GetChannel(int pChannelId) const {
    // Negative ids fall back to the first channel here, unlike in ChannelAt.
    const int index = std::max(pChannelId, 0);
    if (index >= mChannels.GetChildCount()) return FbxProperty();
    return mChannels.GetChildAt(index);
}

bool FbxAnimCurveNode::AddChannel(const char* pChannelName, const FbxDataType& pDataType, const void* pValue,
                                  EFbxType pValueType) {
    // Channel names must be unique, since lookup by name stops at the first match.
    if (!pChannelName || !*pChannelName || mChannels.FindChild(pChannelName).IsValid()) return false;
    // The batch has to be closed by EndPropertyBatch below, so no return may be placed between the
    // two calls.
    mChannels.BeginPropertyBatch();
    FbxProperty channel = FbxProperty::Create(mChannels, pDataType, pChannelName, "", true);
    channel.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
    channel.Set(pValue, pValueType, true);
    mChannels.EndPropertyBatch();
    return channel.IsValid();
}

// Existing channel ids and handles become useless after this; channels added later are numbered
// from 0 again.
void FbxAnimCurveNode::ResetChannels() { mChannels.DestroyChildren(); }

void FbxAnimCurveNode::BindToPropertyType(const FbxProperty& pProperty) {
    // Cleared first, so binding to an invalid property or to another type does not keep the
    // earlier kind.
    mTransformKind = eNotTransform;
    if (!pProperty.IsValid()) return;
    const FbxDataType type = pProperty.GetPropertyDataType();
    if (type.Is(FbxLocalTranslationDT) || type.Is(FbxTranslationDT))
        mTransformKind = eTranslation;
    else if (type.Is(FbxLocalRotationDT) || type.Is(FbxRotationDT))
        mTransformKind = eRotation;
    else if (type.Is(FbxLocalScalingDT) || type.Is(FbxScalingDT))
        mTransformKind = eScaling;
}

namespace {
// Curve connections name channels strictly: no fallback to the first one.
FbxProperty ChannelAt(const FbxProperty& pChannels, int pChannelId) {
    // An invalid property tells callers that there is no such channel, which they turn into null,
    // false or 0.
    if (pChannelId < 0 || pChannelId >= pChannels.GetChildCount()) return FbxProperty();
    return pChannels.GetChildAt(pChannelId);
}
}  // namespace

bool FbxAnimCurveNode::ConnectToChannel(FbxAnimCurve* pCurve, const char* pChannel, bool pInFront) {
    // An absent name becomes -1 and the connection is refused. Passing it to GetChannelIndex would
    // silently choose channel 0.
    const int index = pChannel && *pChannel ? GetChannelIndex(pChannel) : -1;
    return ConnectToChannel(pCurve, index, pInFront);
}

// A curve put in front becomes the channel's first curve, the one evaluation uses.
bool FbxAnimCurveNode::ConnectToChannel(FbxAnimCurve* pCurve, int pChannelId, bool pInFront) {
    FbxProperty channel = ChannelAt(mChannels, pChannelId);
    if (!pCurve || !channel.IsValid()) return false;
    // A curve that is already connected counts as success and keeps its position.
    if (!pInFront) return channel.IsConnectedSrcObject(pCurve) || channel.ConnectSrcObject(pCurve);
    // The other sources must be collected before the disconnect empties the list. With sources A,
    // B and C, putting C in front collects A and B, then reconnects in the order C, A, B. Leaving
    // pCurve out of the list prevents it from being connected twice.
    FbxArray<FbxObject*> others;
    for (int i = 0; i < channel.GetSrcObjectCount(); ++i)
        if (channel.GetSrcObject(i) != pCurve) others.Add(channel.GetSrcObject(i));
    channel.DisconnectAllSrcObject();
    channel.ConnectSrcObject(pCurve);
    for (FbxObject* other : others) channel.ConnectSrcObject(other);
    return true;
}

bool FbxAnimCurveNode::DisconnectFromChannel(FbxAnimCurve* pCurve, int pChannelId) {
    FbxProperty channel = ChannelAt(mChannels, pChannelId);
    return pCurve && channel.IsValid() && channel.DisconnectSrcObject(pCurve);
}

const FbxAnimCurveNode* FbxAnimCurveNode::Target(const char* pCurveNodeName) const {
    // The name matters only for composite nodes, and an unknown name falls back to this node. That
    // lets FbxProperty::GetCurve pass the property's own name for a plain node as well.
    if (pCurveNodeName && *pCurveNodeName && IsComposite())
        if (const FbxAnimCurveNode* child = Find(pCurveNodeName)) return child;
    return this;
}

FbxAnimCurveNode* FbxAnimCurveNode::Find(const char* pName) const {
    if (!pName) return nullptr;
    // Looks at direct children only, and the first match wins when names repeat.
    for (int i = 0; i < GetSrcObjectCount<FbxAnimCurveNode>(); ++i) {
        FbxAnimCurveNode* child = GetSrcObject<FbxAnimCurveNode>(i);
        if (std::strcmp(child->GetName(), pName) == 0) return child;
    }
    return nullptr;
}

int FbxAnimCurveNode::GetCurveCount(int pChannelId, const char* pCurveNodeName) const {
    FbxProperty channel = ChannelAt(Target(pCurveNodeName)->mChannels, pChannelId);
    return channel.IsValid() ? channel.GetSrcObjectCount<FbxAnimCurve>() : 0;
}

FbxAnimCurve* FbxAnimCurveNode::GetCurve(int pChannelId, int pId, const char* pCurveNodeName) const {
    FbxProperty channel = ChannelAt(Target(pCurveNodeName)->mChannels, pChannelId);
    // Curve id 0 is the one evaluation uses; higher ids reach further curves on the same channel.
    if (!channel.IsValid() || pId < 0 || pId >= channel.GetSrcObjectCount<FbxAnimCurve>()) return nullptr;
    return channel.GetSrcObject<FbxAnimCurve>(pId);
}

FbxAnimCurve* FbxAnimCurveNode::CreateCurve(const char* pCurveNodeName, const char* pChannel) {
    const FbxAnimCurveNode* target = Target(pCurveNodeName);
    // The channel name is resolved on the target, because a child node can number its channels
    // differently from this one. The overload called below finds the same target again from the
    // same name.
    const int index = pChannel && *pChannel ? target->GetChannelIndex(pChannel) : 0;
    return index < 0 ? nullptr : CreateCurve(pCurveNodeName, index);
}

FbxAnimCurve* FbxAnimCurveNode::CreateCurve(const char* pCurveNodeName, int pChannelId) {
    FbxAnimCurveNode* target = const_cast<FbxAnimCurveNode*>(Target(pCurveNodeName));
    // Checked before the curve is created, so a wrong channel id leaves no unconnected curve
    // behind.
    if (!ChannelAt(target->mChannels, pChannelId).IsValid()) return nullptr;
    FbxScene* scene = target->GetScene();
    FbxAnimCurve* curve = scene ? FbxAnimCurve::Create(scene, "") : FbxAnimCurve::Create(target->GetFbxManager(), "");
    if (curve) target->ConnectToChannel(curve, pChannelId);
    return curve;
}

// Extends the span passed in instead of replacing it, which is what lets the recursion gather
// child nodes into one result. A span of 2 to 5 seconds merged with keys from 0 to 3 becomes 0 to
// 5. The return value tells whether a curve contributed an interval.
bool FbxAnimCurveNode::GetAnimationInterval(FbxTimeSpan& pTimeInterval) const {
    bool found = false;
    for (int channel = 0; channel < mChannels.GetChildCount(); ++channel) {
        for (int i = 0; i < GetCurveCount(channel); ++i) {
            FbxTimeSpan keys;
            if (!GetCurve(channel, i)->GetTimeInterval(keys)) continue;
            pTimeInterval.UnionAssignment(keys);
            found = true;
        }
    }
    // The recursive call stands left of the || so that it runs for every child. With found first,
    // short-circuiting would skip the remaining children once one interval had been found.
    for (int i = 0; i < GetSrcObjectCount<FbxAnimCurveNode>(); ++i)
        found = GetSrcObject<FbxAnimCurveNode>(i)->GetAnimationInterval(pTimeInterval) || found;
    return found;
}

// Looks at all curves of a channel, not just the first, and a single key is enough. Child nodes
// count only when pRecursive is set.
bool FbxAnimCurveNode::IsAnimated(bool pRecursive) const {
    for (int channel = 0; channel < mChannels.GetChildCount(); ++channel)
        for (int i = 0; i < GetCurveCount(channel); ++i)
            if (GetCurve(channel, i)->KeyGetCount() > 0) return true;
    if (pRecursive)
        for (int i = 0; i < GetSrcObjectCount<FbxAnimCurveNode>(); ++i)
            if (GetSrcObject<FbxAnimCurveNode>(i)->IsAnimated(true)) return true;
    return false;
}

// A curve without keys leaves the channel's own value in force.
double FbxAnimCurveNode::EvaluateChannel(int pChannelId, const FbxTime& pTime) const {
    FbxAnimCurve* curve = GetCurve(pChannelId);
    if (curve && curve->KeyGetCount() > 0) return curve->Evaluate(pTime);
    double value = 0.0;
    ChannelAt(mChannels, pChannelId).Get(&value, eFbxDouble);
    return value;
}

// ------------------------------------------------------ animated properties

FbxAnimCurveNode* FbxProperty::GetCurveNode(FbxAnimLayer* pAnimLayer, bool pCreate) const {
    if (!IsValid() || !pAnimLayer) return nullptr;
    // The property can have a node for each layer; the one wanted is both a source of the property
    // and a member of the layer.
    for (int i = 0; i < GetSrcObjectCount<FbxAnimCurveNode>(); ++i) {
        FbxAnimCurveNode* node = GetSrcObject<FbxAnimCurveNode>(i);
        if (pAnimLayer->IsMember(node)) return node;
    }
    if (!pCreate) return nullptr;
    // This method is const but connecting is not, so the changes go through a second handle to the
    // same property.
    FbxProperty property(*this);
    FbxObject* owner = GetFbxObject();
    FbxAnimCurveNode* node = FbxAnimCurveNode::CreateTypedCurveNode(property, owner ? owner->GetScene() : nullptr);
    if (!node) return nullptr;
    // Both links are needed. The search above requires layer membership as well as the connection,
    // so without either one the next creating call would add a second node.
    pAnimLayer->AddMember(node);
    property.ConnectSrcObject(node);
    property.ModifyFlag(FbxPropertyFlags::eAnimated, true);
    return node;
}

FbxAnimCurveNode* FbxProperty::GetCurveNode(FbxAnimStack* pAnimStack, bool pCreate) const {
    if (!IsValid() || !pAnimStack || !GetFbxObject() || !GetFbxObject()->GetScene()) return nullptr;
    // A stack stands for its first layer here; nodes in higher layers need the overload that takes
    // a layer.
    return GetCurveNode(pAnimStack->GetLayer(0), pCreate);
}

FbxAnimCurveNode* FbxProperty::GetCurveNode(bool pCreate) const {
    if (!IsValid() || !GetFbxObject()) return nullptr;
    // Uses the stack that is current in the owner's scene. With no current stack, the overload
    // returns null and creates nothing.
    return GetCurveNode(FbxGetCurrentAnimStack(GetFbxObject()->GetScene()), pCreate);
}

FbxAnimCurve* FbxProperty::GetCurve(FbxAnimLayer* pAnimLayer, bool pCreate) const {
    // The null channel selects the node's first channel, through GetChannelIndex.
    return GetCurve(pAnimLayer, GetName(), nullptr, pCreate);
}

FbxAnimCurve* FbxProperty::GetCurve(FbxAnimLayer* pAnimLayer, const char* pChannel, bool pCreate) const {
    return GetCurve(pAnimLayer, GetName(), pChannel, pCreate);
}

FbxAnimCurve* FbxProperty::GetCurve(FbxAnimLayer* pAnimLayer, const char* pName, const char* pChannel, bool pCreate) const {
    if (!pAnimLayer || !pName || !*pName || !IsValid()) return nullptr;
    FbxAnimCurveNode* node = GetCurveNode(pAnimLayer, pCreate);
    if (!node) return nullptr;
    const int channel = node->GetChannelIndex(pChannel);
    if (channel < 0) return nullptr;
    // Takes the first curve of the channel, the same one EvaluateChannel reads, so a caller edits
    // the keys that take effect.
    FbxAnimCurve* curve = node->GetCurve(channel, 0, pName);
    if (!curve && pCreate) curve = node->CreateCurve(pName, channel);
    return curve;
}

// Connects the same nodes to this property, without copying, so later key edits show in both.
// Nodes already connected are skipped. The result is true for two valid properties even when there
// was nothing to share.
bool FbxProperty::ShareAnimationFrom(const FbxProperty& pOther) {
    if (!IsValid() || !pOther.IsValid()) return false;
    for (int i = 0; i < pOther.GetSrcObjectCount<FbxAnimCurveNode>(); ++i) {
        FbxAnimCurveNode* node = pOther.GetSrcObject<FbxAnimCurveNode>(i);
        if (IsConnectedSrcObject(node)) continue;
        ConnectSrcObject(node);
        ModifyFlag(FbxPropertyFlags::eAnimated, true);
    }
    return true;
}

// ---------------------------------------------------------------- evaluator

FbxAnimCurveNode* FbxFindActiveCurveNode(const FbxProperty& pProperty) {
    const int count = pProperty.GetSrcObjectCount<FbxAnimCurveNode>();
    if (count == 0) return nullptr;
    const FbxObject* owner = pProperty.GetFbxObject();
    const FbxScene* scene = owner ? owner->GetScene() : nullptr;
    const FbxAnimStack* stack = FbxGetCurrentAnimStack(scene);
    // With no current stack there is no layer order to follow, so the first connected node is
    // used.
    if (!stack) return pProperty.GetSrcObject<FbxAnimCurveNode>(0);
    // Layers form the outer loop, so the lowest layer wins regardless of the order in which nodes
    // were connected. If none of the nodes belongs to this stack, the result is null although the
    // property has nodes.
    for (int layer = 0; layer < stack->GetLayerCount(); ++layer)
        for (int i = 0; i < count; ++i) {
            FbxAnimCurveNode* node = pProperty.GetSrcObject<FbxAnimCurveNode>(i);
            if (stack->GetLayer(layer)->IsMember(node)) return node;
        }
    return nullptr;
}

namespace {

// Scalings blend around 1, the value that leaves a scale as it is.
bool IsScaling(const FbxProperty& pProperty) {
    const FbxDataType type = pProperty.GetPropertyDataType();
    return type.Is(FbxLocalScalingDT) || type.Is(FbxScalingDT);
}

// Accepts only the local rotation type, which is narrower than BindToPropertyType; other rotation
// types blend channel by channel.
bool IsRotation(const FbxProperty& pProperty) { return pProperty.GetPropertyDataType().Is(FbxLocalRotationDT); }

// Rotations that accumulate by layer compose as rotations, in the owner's
// rotation order: the layer's rotation (by its weight) turns the object
// within the rotation below it. The angles stay the nearest to adding by
// channel, so an animation does not jump between equal rotations.
void ComposeRotation(const FbxProperty& pProperty, double* pBelow, const double* pLayer, double pWeight) {
    FbxEuler::EOrder order = FbxEuler::eOrderXYZ;
    if (const auto* node = FbxCast<FbxNode>(pProperty.GetFbxObject())) {
        const EFbxRotationOrder nodeOrder = node->RotationOrder.Get();
        // The spheric order has no Euler counterpart, so XYZ stays in use for it. The cast relies
        // on the remaining values having the same numbers in both enumerations.
        if (nodeOrder != eSphericXYZ) order = static_cast<FbxEuler::EOrder>(nodeOrder);
    }
    const FbxRotationOrder rotation(order);
    FbxAMatrix below, added;
    rotation.V2M(below, FbxVector4(pBelow[0], pBelow[1], pBelow[2]));
    // The weight scales the angles before they become a matrix: half of (0, 90, 0) is a turn of 45
    // degrees about Y.
    rotation.V2M(added, FbxVector4(pWeight * pLayer[0], pWeight * pLayer[1], pWeight * pLayer[2]));
    FbxVector4 angles, nearest;
    // The order of the product matters: with the factors swapped, the layer would turn the object
    // about the outer axes instead of those already rotated.
    rotation.M2V(angles, below * added);
    // The plain sum serves as the reference for choosing among equal angles. With 170 below and 20
    // added about X, the matrix gives back -170; the reference 190 brings the result to 190, so
    // the curve continues without a jump.
    const FbxVector4 byChannel(pBelow[0] + pWeight * pLayer[0], pBelow[1] + pWeight * pLayer[1],
                               pBelow[2] + pWeight * pLayer[2]);
    rotation.V2VRef(nearest, angles, byChannel);
    for (int c = 0; c < 3; ++c) pBelow[c] = nearest[c];
}

// The values of the node's channels at the time, one per component; the
// components the node has no channel for keep what they hold.
void ChannelValues(const FbxAnimCurveNode& pNode, const FbxTime& pTime, int pSize, double* pValues) {
    // The smaller count is used so that a node with more channels than the property has components
    // cannot write past pValues.
    const int animated = std::min(pSize, static_cast<int>(pNode.GetChannelsCount()));
    for (int i = 0; i < animated; ++i) pValues[i] = pNode.EvaluateChannel(i, pTime);
}

}  // namespace

// On entry pValues holds the static value, and each participating layer then works on the result
// of the one before. Returns false, with pValues unchanged, when no layer takes part. pSize must
// not exceed 4, the size of the local buffer.
bool FbxBlendAnimLayers(const FbxProperty& pProperty, const FbxAnimStack& pStack, const FbxTime& pTime, int pSize,
                        double* pValues) {
    const int layerCount = pStack.GetLayerCount();
    // Solo is settled in a pass of its own because a solo layer higher up also silences those
    // before it. A muted solo layer does not count: if it were the only solo one, the other layers
    // would still play.
    bool solo = false;
    for (int i = 0; i < layerCount; ++i) {
        const FbxAnimLayer* layer = pStack.GetLayer(i);
        solo = solo || (layer->Solo.Get() && !layer->Mute.Get());
    }
    const bool scaling = IsScaling(pProperty);
    bool animated = false;
    for (int i = 0; i < layerCount; ++i) {
        FbxAnimLayer* layer = pStack.GetLayer(i);
        if (layer->Mute.Get() || (solo && !layer->Solo.Get())) continue;
        const FbxAnimCurveNode* node = pProperty.GetCurveNode(layer, false);
        if (!node || node->GetChannelsCount() == 0) continue;
        animated = true;
        double value[4];
        // Starting from the values below gives a component without a channel a neutral value for
        // the passthrough blend: below + weight * (below - below) is below.
        std::copy(pValues, pValues + pSize, value);
        ChannelValues(*node, pTime, pSize, value);
        // The weight is a percentage and may itself be animated. Its evaluation does not come back
        // into this function, because EvaluateAnimated handles properties owned by a layer
        // separately.
        const double weight = layer->Weight.EvaluateValue(pTime) / 100.0;
        // The first layer of the stack holds the animation the others
        // change: it replaces the property's own value.
        const FbxAnimLayer::EBlendMode mode =
            i == 0 ? FbxAnimLayer::eBlendOverridePassthrough : layer->BlendMode.Get();
        // The scale accumulation setting applies to scaling properties only; other types add in
        // the default branch.
        const bool multiply = scaling && layer->ScaleAccumulationMode.Get() == FbxAnimLayer::eScaleMultiply;
        if (mode == FbxAnimLayer::eBlendAdditive && pSize == 3 && IsRotation(pProperty) &&
            layer->RotationAccumulationMode.Get() == FbxAnimLayer::eRotationByLayer) {
            ComposeRotation(pProperty, pValues, value, weight);
            // The rotation is already fully combined in pValues, so the channel loop below would
            // apply the layer a second time.
            continue;
        }
        for (int c = 0; c < pSize; ++c) {
            const double below = pValues[c];
            switch (mode) {
            // With weight 0.5, a layer value of 10 gives 5 whatever lies below.
            case FbxAnimLayer::eBlendOverride:
                // Nothing of the layers below shows through.
                pValues[c] = weight * value[c];
                break;
            case FbxAnimLayer::eBlendOverridePassthrough:
                // Moves from the value below towards the layer's value: from 4 towards 10 at
                // weight 0.5 gives 7. Weight 0 keeps the value below, and weight 1 takes the
                // layer's.
                pValues[c] = below + weight * (value[c] - below);
                break;
            default:
                // For a scale of 2 below, a layer value of 3 and weight 0.5, multiplying gives 2 *
                // (1 + 0.5 * 2) = 4 and adding gives 2 + 0.5 * 2 = 3. A property that is not a
                // scaling adds the weighted value itself: 2 + 0.5 * 3 = 3.5.
                if (multiply)
                    pValues[c] = below * (1.0 + weight * (value[c] - 1.0));
                else
                    pValues[c] = below + weight * (scaling ? value[c] - 1.0 : value[c]);
                break;
            }
        }
    }
    return animated;
}

namespace {

// The property's value at the time: every layer of the current stack that
// animates it blends in, in stack order. The infinite time stands for no
// time at all: the static value.
bool EvaluateAnimated(const FbxProperty& pProperty, const FbxTime& pTime, bool, void* pValue, EFbxType pValueType) {
    // Returning false means that no animated value was written to pValue.
    if (pTime == FBXKIT_TIME_INFINITE) return false;
    if (pProperty.GetSrcObjectCount<FbxAnimCurveNode>() == 0) return false;
    const EFbxType type = pProperty.GetPropertyDataType().ToEnum();
    // Only numbers and vectors of two to four doubles can be animated; other types get size 0 and
    // are left to their static value.
    const int size = VectorSize(type) ? VectorSize(type) : IsNumber(type) ? 1 : 0;
    if (size == 0) return false;
    // Filled with the static value first, since the blend builds on it and components without a
    // channel keep it.
    double components[4] = {};
    if (size > 1) pProperty.Get(components, type);
    else pProperty.Get(components, eFbxDouble);
    const FbxObject* owner = pProperty.GetFbxObject();
    const FbxAnimStack* stack = FbxGetCurrentAnimStack(owner ? owner->GetScene() : nullptr);
    // A layer's own settings (its weight) follow their curves alone: they
    // take part in no blending.
    if (stack && !FbxCast<FbxAnimLayer>(owner)) {
        if (!FbxBlendAnimLayers(pProperty, *stack, pTime, size, components)) return false;
    } else {
        // Also the path taken when there is no current stack; one node then supplies the values
        // directly, with no weight or mute applied.
        const FbxAnimCurveNode* node = FbxFindActiveCurveNode(pProperty);
        if (!node || node->GetChannelsCount() == 0) return false;
        ChannelValues(*node, pTime, size, components);
    }
    // Vectors are handed over in the property's own type. Scalars were computed as double, so an
    // integer property is converted from double to the requested type at this point.
    if (size > 1) return FbxTypeCopy(pValue, pValueType, components, type);
    return FbxTypeCopy(pValue, pValueType, components, eFbxDouble);
}

}  // namespace

// The evaluator is set on the FbxProperty class, not on one property, so it serves all properties
// and decides for each whether animation applies.
void FbxInstallAnimEvaluator() { FbxProperty::SetEvaluator(&EvaluateAnimated); }

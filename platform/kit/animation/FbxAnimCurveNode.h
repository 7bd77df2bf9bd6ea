// Animation curve nodes: what animates one property in one layer. The node's
// channels (one per component of the property: "X", "Y", "Z" for vectors,
// the property's own name for a single value) are the children of its
// compound property "d"; each channel holds the value used where no curve
// animates it and the curves connected to it as sources. A node is a source
// of the property it animates and a member of its layer; a composite node
// has other curve nodes as sources.
#pragma once

#include "kit/animation/FbxAnimCurve.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxProperty.h"
#include "kit/math/FbxTime.h"

class FbxScene;
class FbxAnimLayer;

class FbxAnimCurveNode : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxAnimCurveNode, FbxObject)
public:
    // A node with one channel per component of the property's value, each
    // starting at the property's value, made in the scene (or, without one,
    // in the property's manager). Not yet connected to the property.
    static FbxAnimCurveNode* CreateTypedCurveNode(FbxProperty& pProperty, FbxScene* pScene);

    // The compound property whose children are the channels.
    FbxProperty GetChannels() const { return mChannels; }
    unsigned int GetChannelsCount() const;
    // -1 for a name that is no channel; 0 for a null or empty name.
    int GetChannelIndex(const char* pChannelName) const;
    // The empty text for an index outside the channels.
    FbxString GetChannelName(int pChannelId) const;
    // Look-ups as the host interface uses them: a null name gives the first
    // channel and an empty one none; a negative index gives the first
    // channel and one past the last none (an invalid property).
    FbxProperty GetChannel(const char* pChannelName) const;
    FbxProperty GetChannel(int pChannelId) const;

    // A new channel of the value's type; false for a null or empty name or
    // one already used.
    bool AddChannel(const char* pChannelName, const FbxDataType& pDataType, const void* pValue, EFbxType pValueType);
    template <class T>
    bool AddChannel(const char* pChannelName, const T& pValue) {
        return AddChannel(pChannelName, FbxDataTypeFromEnum(FbxTypeOf<T>::value), &pValue, FbxTypeOf<T>::value);
    }
    template <class T>
    T GetChannelValue(const char* pChannelName, T pInitVal) const {
        FbxProperty channel = GetChannel(pChannelName);
        if (channel.IsValid()) channel.Get(&pInitVal, FbxTypeOf<T>::value);
        return pInitVal;
    }
    template <class T>
    T GetChannelValue(int pChannelId, T pInitVal) const {
        FbxProperty channel = GetChannel(pChannelId);
        if (channel.IsValid()) channel.Get(&pInitVal, FbxTypeOf<T>::value);
        return pInitVal;
    }
    template <class T>
    bool SetChannelValue(const char* pChannelName, T pValue) {
        FbxProperty channel = GetChannel(pChannelName);
        return channel.IsValid() && channel.Set(&pValue, FbxTypeOf<T>::value, true);
    }
    template <class T>
    bool SetChannelValue(int pChannelId, T pValue) {
        FbxProperty channel = GetChannel(pChannelId);
        return channel.IsValid() && channel.Set(&pValue, FbxTypeOf<T>::value, true);
    }
    // Removes every channel and its curve connections.
    void ResetChannels();

    // Curves of a channel. With a curve-node name, a composite node looks in
    // its child node of that name.
    bool ConnectToChannel(FbxAnimCurve* pCurve, const char* pChannel, bool pInFront = false);
    bool ConnectToChannel(FbxAnimCurve* pCurve, int pChannelId, bool pInFront = false);
    bool DisconnectFromChannel(FbxAnimCurve* pCurve, int pChannelId);
    int GetCurveCount(int pChannelId, const char* pCurveNodeName = nullptr) const;
    FbxAnimCurve* GetCurve(int pChannelId, int pId = 0, const char* pCurveNodeName = nullptr) const;
    // A new curve in the node's scene (or manager), connected to the channel;
    // null when there is no such channel.
    FbxAnimCurve* CreateCurve(const char* pCurveNodeName, const char* pChannel);
    FbxAnimCurve* CreateCurve(const char* pCurveNodeName, int pChannelId = 0);

    // Widens the span to cover the keys of every curve of the node (and of
    // its child nodes); true when there was a key.
    bool GetAnimationInterval(FbxTimeSpan& pTimeInterval) const;
    // True when a curve of a channel has keys; recursively, also the child
    // nodes' curves.
    bool IsAnimated(bool pRecursive = false) const;
    bool IsComposite() const { return GetSrcObjectCount<FbxAnimCurveNode>() > 0; }
    FbxAnimCurveNode* Find(const char* pName) const;

    // The channel's value at a time: its first curve's, else its own value.
    double EvaluateChannel(int pChannelId, const FbxTime& pTime) const;

    // Which part of a transform the node animates, by the data type of the
    // property it drives; readers record it once the node is connected.
    enum ETransformKind { eNotTransform = 0, eTranslation = 1, eRotation = 2, eScaling = 3 };
    void BindToPropertyType(const FbxProperty& pProperty);
    ETransformKind GetTransformKind() const { return mTransformKind; }

private:
    // The node whose channels a curve-node name designates.
    const FbxAnimCurveNode* Target(const char* pCurveNodeName) const;

    FbxProperty mChannels;
    ETransformKind mTransformKind = eNotTransform;
};

// Evaluation of properties at a time through their curve nodes: installed
// into FbxProperty::EvaluateValue by the first curve node made.
void FbxInstallAnimEvaluator();
// The curve node that animates a property now: the one in the first layer
// (of the current stack of the owner's scene) that holds one; without a
// scene or stack, the first one connected.
FbxAnimCurveNode* FbxFindActiveCurveNode(const FbxProperty& pProperty);
class FbxAnimStack;
// Blends into pValues (pSize components, holding the property's own value)
// the property's curve nodes in the stack's layers, in stack order: muted
// layers never count, and while a layer is solo only solo layers do. The
// first layer replaces the value (by its weight); the others blend by their
// mode: additive adds weight * value (scalings: weight * (value - 1), or
// multiply by 1 + weight * (value - 1)), override sets weight * value,
// override-passthrough mixes value into what is below by the weight.
// Weights are percentages. Additive rotations of layers that accumulate
// rotations by layer compose as rotations in the owner's rotation order;
// by channel they add. False when no layer animates the property.
bool FbxBlendAnimLayers(const FbxProperty& pProperty, const FbxAnimStack& pStack, const FbxTime& pTime, int pSize,
                        double* pValues);

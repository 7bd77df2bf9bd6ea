// Between the scene's curve nodes and the legacy curve-node trees in which
// FBX 6 takes and FBX 5 files store animation: a legacy tree shaped like a
// curve node, and the copy of a legacy tree's curves into a curve node.
#pragma once

#include <functional>

#include "fbxformat/common/FbxCurveNodeFields.h"

class FbxAnimCurve;
class FbxAnimCurveNode;

// A new legacy tree for the curve node: named like it, one child per channel
// when it has several (named like the channels), each channel's key curve a
// copy of its first curve, or a curve holding only the channel's value.
// Translation, rotation and scaling nodes carry their type and layer type.
// The caller owns it (DestroyWithLegacyCurveNode).
KeyCurveNode* GetLegacyCurveNode(const FbxAnimCurveNode& pCurveNode);
void DestroyWithLegacyCurveNode(KeyCurveNode* pLegacy);

// Copies pChannels channels of the legacy tree into the curve node: one
// channel uses the tree's own key curve, several the key curves of its
// children in order (no more than it has). Each channel takes its legacy
// curve's default value; a curve of the channel, made when the legacy curve
// has keys, takes over the legacy curve (keys and extrapolation), which the
// tree then no longer holds. pTimeWarpCurve, when given, answers the curve
// of the tree's time warp, which becomes a source of the curve node.
void CopyLegacyChannels(KeyCurveNode& pLegacy, int pChannels, FbxAnimCurveNode& pCurveNode,
                        const std::function<FbxAnimCurve*(const KeyCurveNode& pWarp)>& pTimeWarpCurve);

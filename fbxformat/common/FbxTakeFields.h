// What the FBX 6 and FBX 5 readers and writers share about takes: where a
// take's content is read from, its time warps, the time shift an import
// asks for, the take file name written and the span of a take's keys.
#pragma once

#include <functional>
#include <map>
#include <optional>

#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxString.h"
#include "kit/math/FbxTime.h"

class FbxAnimCurve;
class FbxAnimStack;
class FbxObject;
class FbxProperty;
class FbxTakeDescriptor;
template <class T>
class FbxArray;
class FbxFieldContainer;
class FbxScene;
class FbxStatus;
class FbxTakeTimeWarpSet;
class KeyCurveNode;

// Legacy time-warp nodes of the take being read, by id (owned).
using FbxTakeTimeWarpMap = std::map<int, KeyCurveNode*>;

// Walks "Takes" of the current block: each "Take" that a selected take of
// pTakes names and that holds a block is read by pReadTake inside it and,
// when read, its take stored in the scene. Then the take named pCurrent,
// when the scene has it, becomes the active one. False when a take failed.
bool ReadTakesSection(FbxFieldContainer& pContainer, FbxScene& pScene, const FbxArray<FbxTakeDescriptor*>& pTakes,
                      const char* pCurrent, const std::function<bool(FbxTakeDescriptor&)>& pReadTake);
// The scene's stack of the take's name, made when missing, reset from the
// take, with its first layer made ("Layer0") when it has none. Null when
// either cannot be made.
FbxAnimStack* PrepareTakeStack(FbxScene& pScene, const FbxTakeDescriptor& pTake);

// Reads a take's content through pRead: from the take file its "FileName"
// names, when that is a bare name beside the FBX file that opens, or else
// from the main container's current "Take" block when the file's version is
// 2000 or more (a file of an older version fails the take). Without
// "FileName" the "Take" block serves. A take file that is missing or refused
// reports in pStatus only when nothing has been reported there yet and the
// main block did not stand in for it.
bool ReadTakeContentFrom(FbxFieldContainer& pMain, FbxStatus& pStatus,
                         const std::function<bool(FbxFieldContainer&)>& pRead);

// Reads "TimeWarps" of the current block: each "TW" becomes a legacy node in
// pWarps (a later one of the same id replaces the earlier) and an animation
// curve of the scene, taking the node's keys, in pSet.
void ReadTakeTimeWarps(FbxFieldContainer& pContainer, FbxScene& pScene, FbxTakeTimeWarpSet* pSet,
                       FbxTakeTimeWarpMap& pWarps);
void ReleaseTakeTimeWarps(FbxTakeTimeWarpMap& pWarps);
// The take's curve of the time warp a legacy node refers to, or null.
FbxAnimCurve* FindTakeTimeWarpCurve(const KeyCurveNode& pWarp, const FbxTakeTimeWarpMap& pWarps,
                                    const FbxTakeTimeWarpSet* pSet);

// While a take's channels are read, its time warps are the ones "TimeWarpID"
// resolves to; afterwards none are, however the reading ends.
class FbxTakeTimeWarpScope {
public:
    explicit FbxTakeTimeWarpScope(const FbxTakeTimeWarpMap& pWarps);
    ~FbxTakeTimeWarpScope();
    FbxTakeTimeWarpScope(const FbxTakeTimeWarpScope&) = delete;
    FbxTakeTimeWarpScope& operator=(const FbxTakeTimeWarpScope&) = delete;
};

// Moves the keys of every node of the scene (and of its attributes) in
// every layer of the stack: by pOffset with kind 1 (relative), else so that
// the earliest key lands on pOffset. Answers the shift made; a take without
// keys is not moved.
FbxTime ShiftTakeKeys(FbxScene& pScene, FbxAnimStack& pStack, int pKind, FbxTime pOffset);

// The take's file name as writers state it: its name with blanks and tabs
// as "_", and ".tak".
FbxString TakeFileName(const char* pName);
// Whether the text holds nothing but blanks and tabs.
bool IsBlankText(const char* pText);
// The span of the keys under the scene's root node and the camera
// switcher's node in the stack's first layer; 0 to 1 second without keys.
FbxTimeSpan TakeKeySpan(FbxScene& pScene, FbxAnimStack& pStack);
// The take the writers write for a stack: the document's descriptor of it,
// or a new one under its name; nothing for a stack they leave out ("Default",
// a stack without a layer, which has no channels and is left out whole so
// that the blocks around it stay balanced, and a take the document has
// deselected).
std::optional<FbxTakeDescriptor> TakeToWrite(FbxScene& pScene, FbxAnimStack& pStack);
// A take's local and reference spans as writers state them: those the take
// leaves unset become the span of its stack's keys (TakeKeySpan).
void FillUnsetTakeSpans(FbxTakeDescriptor& pTake, FbxScene& pScene, FbxAnimStack& pStack);

// Writes the object's channels into the current block: a "Transform"
// channel holding its local translation, rotation and scaling nodes, then
// one channel per other property of its tree. pLegacyOf makes the legacy
// node of a property (null: nothing to write) and pStore writes one; each
// node is destroyed once written. The transform's nodes carry the local
// translation, rotation and scaling types, so that short names give "T", "R"
// and "S"; with pWholeTransform a transform holds all three, those without
// curves by their property values.
void WriteObjectChannels(FbxFieldContainer& pContainer, FbxObject& pObject,
                         const std::function<KeyCurveNode*(const FbxProperty&)>& pLegacyOf,
                         const std::function<void(KeyCurveNode&, const FbxProperty&)>& pStore,
                         bool pWholeTransform = false);

// Multiplies the default value and every key value of the legacy node and
// of its channels by pFactor.
void ScaleLegacyCurveValues(KeyCurveNode& pNode, double pFactor);

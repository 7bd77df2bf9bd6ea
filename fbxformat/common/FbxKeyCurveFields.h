// Key curves in FBX fields: the default value, the keys in one of the key
// versions ("KeyVer"), the extrapolation and, on request, the colour.
//
// Versions 4007 and later store keys as five arrays (times, values, and the
// flags, data words and lengths of each run of keys that share settings);
// older versions list every key as a run of letters and numbers. Readers
// accept every version; a malformed key or array leaves "Corrupted animation
// data." in the container's status (unless it already holds an error), the
// bad keys are dropped and the rest of the curve is kept.
#pragma once

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/animation/KFCurve.h"

class FbxAnimCurve;

namespace FbxKeyCurveFields {
constexpr int kArrayVersion = 4007;     // first version that stores arrays
constexpr int kLatestVersion = 4009;    // relative repetition, integer data words in text
constexpr int kPerKeyVersion = 4005;    // what the FBX 6 writer lists
constexpr int kOldPerKeyVersion = 4004; // the FBX 5 writer's old layout
}  // namespace FbxKeyCurveFields

// The curve of an animation curve object, in the array form: version 4007
// when p4007 is set, else 4009. False when there is no curve.
bool AnimCurveStore(FbxAnimCurve* pCurve, FbxFieldContainer& pContainer, bool p4007);
// Reads the curve from the block at the cursor (its "Default" field first).
bool AnimCurveRetrieve(FbxAnimCurve* pCurve, FbxFieldContainer& pContainer);

bool KeyCurveStore(const KFCurve& pCurve, FbxFieldContainer& pContainer, bool pDefaultOnly, bool pColor,
                   int pKeyVersion);
void KeyCurveStoreArrays(const KFCurve& pCurve, FbxFieldContainer& pContainer, int pKeyVersion);

// Finds "Default", then reads the curve; false, curve untouched, without it.
bool KeyCurveRetrieveDefault(KFCurve& pCurve, FbxFieldContainer& pContainer, bool pDefaultOnly, bool pColor);
// pDefault has found "Default": its value is read and the field closed
// before the keys.
bool KeyCurveRetrieve(KFCurve& pCurve, FbxFieldReadScope& pDefault, FbxFieldContainer& pContainer, bool pDefaultOnly,
                      bool pColor);
void ExtrapolationRetrieve(KFCurve& pCurve, FbxFieldContainer& pContainer);

// A new curve read from the current block, or null without "Default".
KFCurve* CreateKeyCurveFromField(FbxFieldContainer& pContainer, bool pDefaultOnly, bool pColor);
// Reads into pCurve (its keys cleared first), or into a new curve when
// pCurve is null; null without "Default" (a new curve is then not made).
KFCurve* CreateKeyCurveFromField(FbxFieldContainer& pContainer, KFCurve* pCurve, bool pDefaultOnly, bool pColor);

// Sets "Corrupted animation data." unless the status already holds an
// error, so the first failure of a file stays visible.
void ReportCorruptAnimation(FbxFieldContainer& pContainer);

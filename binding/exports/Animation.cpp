// Animation exports: stacks, layers, curve nodes and their channels, curves
// and their keys, detached key copies, the key constants and the unroll
// filter; and the property exports that reach a property's animation.
#include "binding/Frame.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveFilters.h"
#include "kit/animation/FbxAnimCurveKey.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/scene/FbxScene.h"
#include "kit/core/FbxStatus.h"

using namespace vx;

using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;
using I32 = In<int32_t>;
using F32 = In<float>;
using Time = ByVal<FbxTime>;
using Stack = Self<FbxAnimStack>;
using Node = Self<FbxAnimCurveNode>;
using CurveBase = Self<FbxAnimCurveBase>;
using Curve = Self<FbxAnimCurve>;
using Key = This<FbxAnimCurveKey>;
using Unroll = This<FbxAnimCurveFilterUnroll>;
using pCurveNode = Handle<FbxAnimCurveNode>::As<"pCurveNode">;
using Status = Addr<FbxStatus>;
using Def = FbxAnimCurveDef;

// Key constants
VX_EXPORT(FbxAnimCurveDef_sDEFAULT_VELOCITY_get, R<float>, Def::sDEFAULT_VELOCITY);
// The KeySet helper further down takes its default weights and velocities from sDEFAULT_WEIGHT and
// sDEFAULT_VELOCITY as well. A host that reads these values here and passes them explicitly
// therefore sets the same key as one that calls a shorter KeySet overload.
VX_EXPORT(FbxAnimCurveDef_sDEFAULT_WEIGHT_get, R<float>, Def::sDEFAULT_WEIGHT);
VX_EXPORT(FbxAnimCurveDef_sMAX_WEIGHT_get, R<float>, Def::sMAX_WEIGHT);
VX_EXPORT(FbxAnimCurveDef_sMIN_WEIGHT_get, R<float>, Def::sMIN_WEIGHT);

// Stacks and layers
VX_EXPORT(FbxAnimStack_Create__SWIG_0, RHandle, FbxAnimStack::Create(a0, a1), pManager, Text);
// Same expression as SWIG_0; only the type of a0 differs, and that type makes the compiler pick
// the Create that takes a containing object instead of the manager.
VX_EXPORT(FbxAnimStack_Create__SWIG_1, RHandle, FbxAnimStack::Create(a0, a1), pContainer, Text);
// The result is the address of a member inside the stack, so it is valid only as long as the stack
// itself lives.
VX_EXPORT(FbxAnimStack_Description_get, RAddr<FbxProperty>, &a0->Description, Stack);
VX_EXPORT(FbxAnimStack_GetLocalTimeSpan, RCopy<FbxTimeSpan>, a0->GetLocalTimeSpan(), Stack);
VX_EXPORT(FbxAnimStack_SetLocalTimeSpan, RVoid, a0->SetLocalTimeSpan(a1), Stack, MRef<FbxTimeSpan>);
VX_EXPORT(FbxAnimLayer_Create__SWIG_0, RHandle, FbxAnimLayer::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxAnimLayer_Create__SWIG_1, RHandle, FbxAnimLayer::Create(a0, a1), pContainer, Text);

// Curve nodes; the host sees every channel as a float.
VX_EXPORT(FbxAnimCurveNode_Create__SWIG_0, RHandle, FbxAnimCurveNode::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxAnimCurveNode_Create__SWIG_1, RHandle, FbxAnimCurveNode::Create(a0, a1), pContainer, Text);
VX_EXPORT(FbxAnimCurveNode_CreateTypedCurveNode, RHandle, FbxAnimCurveNode::CreateTypedCurveNode(a0, a1),
          MRef<FbxProperty>, Handle<FbxScene>::As<"pScene">);
// The channel type is fixed to float, and the value exports below must ask for the same type. The
// template keyword is what lets the compiler read the angle bracket as the start of a template
// argument where the type of a0 depends on a template parameter.
VX_EXPORT(FbxAnimCurveNode_AddChannel, RBool, a0->template AddChannel<float>(a1, a2), Node, Text, F32);
VX_EXPORT(FbxAnimCurveNode_GetChannelValue__SWIG_2, R<float>, a0->template GetChannelValue<float>(a1, a2), Node, Text, F32);
// Channels can be addressed by name (SWIG_2) or by index (SWIG_3). The cast hands the kit a plain
// int, so the call resolves to the index overload and not to the one that takes a name.
VX_EXPORT(FbxAnimCurveNode_GetChannelValue__SWIG_3, R<float>, a0->template GetChannelValue<float>(static_cast<int>(a1), a2), Node, I32, F32);
VX_EXPORT(FbxAnimCurveNode_SetChannelValue__SWIG_2, RVoid, a0->template SetChannelValue<float>(a1, a2), Node, Text, F32);
VX_EXPORT(FbxAnimCurveNode_SetChannelValue__SWIG_3, RVoid, a0->template SetChannelValue<float>(static_cast<int>(a1), a2), Node, I32, F32);
// The kit's count is converted to a signed 32-bit integer, the same type in which channel indices
// travel in this section.
VX_EXPORT(FbxAnimCurveNode_GetChannelsCount, R<int32_t>, static_cast<int32_t>(a0->GetChannelsCount()), Node);
VX_EXPORT(FbxAnimCurveNode_GetChannelIndex, R<int32_t>, a0->GetChannelIndex(a1), Node, Text);
VX_EXPORT(FbxAnimCurveNode_GetChannelName, RText, a0->GetChannelName(a1), Node, I32);
VX_EXPORT(FbxAnimCurveNode_GetCurveCount__SWIG_0, R<int32_t>, a0->GetCurveCount(a1, a2), Node, I32, Text);
// The shorter overloads spell out the trailing arguments they lack. GetCurveCount gets a null node
// name here, and GetCurve__SWIG_2 with channel 2 becomes GetCurve(2, 0, nullptr), the first curve
// of that channel.
VX_EXPORT(FbxAnimCurveNode_GetCurveCount__SWIG_1, R<int32_t>, a0->GetCurveCount(a1, nullptr), Node, I32);
VX_EXPORT(FbxAnimCurveNode_GetCurve__SWIG_0, RHandle, a0->GetCurve(a1, a2, a3), Node, I32, I32, Text);
VX_EXPORT(FbxAnimCurveNode_GetCurve__SWIG_1, RHandle, a0->GetCurve(a1, a2, nullptr), Node, I32, I32);
VX_EXPORT(FbxAnimCurveNode_GetCurve__SWIG_2, RHandle, a0->GetCurve(a1, 0, nullptr), Node, I32);
VX_EXPORT(FbxAnimCurveNode_CreateCurve__SWIG_0, RHandle, a0->CreateCurve(a1, a2), Node, Text, Text);
// Here the second argument is a channel index, while SWIG_0 takes a channel name; the cast to int
// settles which kit overload is meant.
VX_EXPORT(FbxAnimCurveNode_CreateCurve__SWIG_1, RHandle, a0->CreateCurve(a1, static_cast<int>(a2)), Node, Text, I32);
// A literal 0 could also convert to a null channel name, but int is the better match, so the short
// form means channel 0. Writing nullptr instead would select the name overload.
VX_EXPORT(FbxAnimCurveNode_CreateCurve__SWIG_2, RHandle, a0->CreateCurve(a1, 0), Node, Text);
// The interval comes back through the host's own time span a1; the return value is only a flag.
VX_EXPORT(FbxAnimCurveNode_GetAnimationInterval, RBool, a0->GetAnimationInterval(a1), Node, MRef<FbxTimeSpan>);
VX_EXPORT(FbxAnimCurveNode_IsAnimated__SWIG_0, RBool, a0->IsAnimated(a1), Node, Bool);
VX_EXPORT(FbxAnimCurveNode_IsAnimated__SWIG_1, RBool, a0->IsAnimated(false), Node);
VX_EXPORT(FbxAnimCurveNode_IsComposite, RBool, a0->IsComposite(), Node);

// Keys of any curve
VX_EXPORT(FbxAnimCurveBase_KeyClear, RVoid, a0->KeyClear(), CurveBase);
// This group works on the base class and deals with key count, times and removal. Key values,
// interpolation and tangents need an FbxAnimCurve and are in the group below.
VX_EXPORT(FbxAnimCurveBase_KeyGetCount, R<int32_t>, a0->KeyGetCount(), CurveBase);
VX_EXPORT(FbxAnimCurveBase_KeyGetTime, RCopy<FbxTime>, a0->KeyGetTime(a1), CurveBase, I32);
VX_EXPORT(FbxAnimCurveBase_KeySetTime, RVoid, a0->KeySetTime(a1, a2), CurveBase, I32, Time);
VX_EXPORT(FbxAnimCurveBase_KeyRemove__SWIG_0, RBool, a0->KeyRemove(a1), CurveBase, I32);
VX_EXPORT(FbxAnimCurveBase_KeyRemove__SWIG_1, RBool, a0->KeyRemove(a1, a2), CurveBase, I32, I32);

namespace {
// The kit's key set with the defaults that the shorter overloads pass.
void KeySet(FbxAnimCurve* pCurve, int pIndex, FbxTime pTime, float pValue, int pInterpolation = Def::eInterpolationCubic,
            int pTangentMode = Def::eTangentAuto, float pData0 = 0.0f, float pData1 = 0.0f, int pWeightedMode = Def::eWeightedNone,
            float pWeight0 = Def::sDEFAULT_WEIGHT, float pWeight1 = Def::sDEFAULT_WEIGHT,
            float pVelocity0 = Def::sDEFAULT_VELOCITY, float pVelocity1 = Def::sDEFAULT_VELOCITY) {
    // The integers from the host become kit enumerations here, without a range test, so that the
    // ten KeySet exports can pass their arguments straight through. A call with only curve, index
    // 3, time and value 1.5 reaches the kit as a cubic key with automatic tangents, both data
    // values 0.0, no weighting, and default weights and velocities. Each export fills a leading
    // part of this parameter list, so a new parameter belongs at the end and needs a default.
    pCurve->KeySet(pIndex, pTime, pValue, static_cast<Def::EInterpolationType>(pInterpolation),
                   static_cast<Def::ETangentMode>(pTangentMode), pData0, pData1, static_cast<Def::EWeightedMode>(pWeightedMode),
                   pWeight0, pWeight1, pVelocity0, pVelocity1);
}
}  // namespace

// Curves
VX_EXPORT(FbxAnimCurve_Create, RHandle, FbxAnimCurve::Create(a0, a1), Handle<FbxScene>::As<"pContainer">, Text);
// None of the key exports in this file opens or closes an edit by itself. The host brackets a
// batch of key changes with this call and KeyModifyEnd, and has to keep the two paired.
VX_EXPORT(FbxAnimCurve_KeyModifyBegin, RVoid, a0->KeyModifyBegin(), Curve);
VX_EXPORT(FbxAnimCurve_KeyModifyEnd, RVoid, a0->KeyModifyEnd(), Curve);
// The returned integer is the index of the key, which the host then passes to KeySet to fill in
// value and tangents. a2 is the address of a host integer that the kit can use as a search hint
// from one call to the next, which helps when keys are added in time order; SWIG_1 works without a
// hint.
VX_EXPORT(FbxAnimCurve_KeyAdd__SWIG_0, R<int32_t>, a0->KeyAdd(a1, a2), Curve, Time, Addr<int32_t>);
VX_EXPORT(FbxAnimCurve_KeyAdd__SWIG_1, R<int32_t>, a0->KeyAdd(a1, nullptr), Curve, Time);
// Ten overloads form a ladder: SWIG_0 passes all 13 arguments, the curve included, and each
// following one drops the last, down to 4 in SWIG_9, so SWIG_n passes 13 - n. The number of
// placeholders must equal the number of listed types. Neighbouring floats, such as the two
// weights, can be swapped without a compile error, so their order needs care.
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_0, RVoid, KeySet(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12), Curve, I32, Time, F32,
          I32, I32, F32, F32, I32, F32, F32, F32, F32);
// Drops the second velocity, which falls back to sDEFAULT_VELOCITY while the first is still the
// host's.
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_1, RVoid, KeySet(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11), Curve, I32, Time, F32, I32,
          I32, F32, F32, I32, F32, F32, F32);
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_2, RVoid, KeySet(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10), Curve, I32, Time, F32, I32, I32,
          F32, F32, I32, F32, F32);
// Ends with the first weight; the second one is sDEFAULT_WEIGHT, whatever the first is.
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_3, RVoid, KeySet(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9), Curve, I32, Time, F32, I32, I32, F32,
          F32, I32, F32);
// The last argument is the weighted mode, so a key made weighted through this overload gets
// sDEFAULT_WEIGHT for both weights.
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_4, RVoid, KeySet(a0, a1, a2, a3, a4, a5, a6, a7, a8), Curve, I32, Time, F32, I32, I32, F32, F32,
          I32);
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_5, RVoid, KeySet(a0, a1, a2, a3, a4, a5, a6, a7), Curve, I32, Time, F32, I32, I32, F32, F32);
// Only the first of the two data values is given; the second is 0.0 and does not follow the first.
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_6, RVoid, KeySet(a0, a1, a2, a3, a4, a5, a6), Curve, I32, Time, F32, I32, I32, F32);
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_7, RVoid, KeySet(a0, a1, a2, a3, a4, a5), Curve, I32, Time, F32, I32, I32);
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_8, RVoid, KeySet(a0, a1, a2, a3, a4), Curve, I32, Time, F32, I32);
VX_EXPORT(FbxAnimCurve_KeySet__SWIG_9, RVoid, KeySet(a0, a1, a2, a3), Curve, I32, Time, F32);
// The host receives a detached copy of the key. Changing it with the FbxAnimCurveKey exports below
// leaves the curve as it is; to change the curve, the host uses KeySet or the single-value setters
// with the key's index.
VX_EXPORT(FbxAnimCurve_KeyGet, RCopy<FbxAnimCurveKey>, a0->KeyGet(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeyRemove__SWIG_0, RBool, a0->KeyRemove(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeyRemove__SWIG_1, RBool, a0->KeyRemove(a1, a2), Curve, I32, I32);
VX_EXPORT(FbxAnimCurve_KeyGetValue, R<float>, a0->KeyGetValue(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeySetValue, RVoid, a0->KeySetValue(a1, a2), Curve, I32, F32);
// This export and KeyMultValue change the stored value relative to what it is, where KeySetValue
// replaces it. For a key at 2.0, KeyIncValue with 0.5 gives 2.5, and KeyMultValue with 2.0 then
// gives 5.0.
VX_EXPORT(FbxAnimCurve_KeyIncValue, RVoid, a0->KeyIncValue(a1, a2), Curve, I32, F32);
VX_EXPORT(FbxAnimCurve_KeyMultValue, RVoid, a0->KeyMultValue(a1, a2), Curve, I32, F32);
VX_EXPORT(FbxAnimCurve_KeyGetInterpolation, R<int32_t>, static_cast<int32_t>(a0->KeyGetInterpolation(a1)), Curve, I32);
// Enumerations cross the border as 32-bit integers in both directions. The cast does not test the
// number, so the host must pass a value of the kit's enumeration.
VX_EXPORT(FbxAnimCurve_KeySetInterpolation, RVoid, a0->KeySetInterpolation(a1, static_cast<Def::EInterpolationType>(a2)), Curve, I32,
          I32);
VX_EXPORT(FbxAnimCurve_KeyGetTangentMode__SWIG_0, R<int32_t>, static_cast<int32_t>(a0->KeyGetTangentMode(a1, a2)), Curve, I32, Bool);
// The short form supplies false for the flag it lacks, and so do the other short overloads from
// here down to the tangent weights. A host that wants true has to call SWIG_0.
VX_EXPORT(FbxAnimCurve_KeyGetTangentMode__SWIG_1, R<int32_t>, static_cast<int32_t>(a0->KeyGetTangentMode(a1, false)), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeySetTangentMode, RVoid, a0->KeySetTangentMode(a1, static_cast<Def::ETangentMode>(a2)), Curve, I32, I32);
VX_EXPORT(FbxAnimCurve_KeyGetBreak, RBool, a0->KeyGetBreak(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeySetBreak, RVoid, a0->KeySetBreak(a1, a2), Curve, I32, Bool);
VX_EXPORT(FbxAnimCurve_KeyGetLeftDerivative, R<float>, a0->KeyGetLeftDerivative(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeySetLeftDerivative, RVoid, a0->KeySetLeftDerivative(a1, a2), Curve, I32, F32);
VX_EXPORT(FbxAnimCurve_KeyGetRightDerivative, R<float>, a0->KeyGetRightDerivative(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeySetRightDerivative, RVoid, a0->KeySetRightDerivative(a1, a2), Curve, I32, F32);
VX_EXPORT(FbxAnimCurve_KeyGetLeftAuto__SWIG_0, R<float>, a0->KeyGetLeftAuto(a1, a2), Curve, I32, Bool);
VX_EXPORT(FbxAnimCurve_KeyGetLeftAuto__SWIG_1, R<float>, a0->KeyGetLeftAuto(a1, false), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeyGetRightAuto__SWIG_0, R<float>, a0->KeyGetRightAuto(a1, a2), Curve, I32, Bool);
VX_EXPORT(FbxAnimCurve_KeyGetRightAuto__SWIG_1, R<float>, a0->KeyGetRightAuto(a1, false), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeyIsLeftTangentWeighted, RBool, a0->KeyIsLeftTangentWeighted(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeyIsRightTangentWeighted, RBool, a0->KeyIsRightTangentWeighted(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeyGetLeftTangentWeight, R<float>, a0->KeyGetLeftTangentWeight(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeyGetRightTangentWeight, R<float>, a0->KeyGetRightTangentWeight(a1), Curve, I32);
// Left and right weights have separate exports, so giving both tangents the same weight takes two
// calls with the same key index.
VX_EXPORT(FbxAnimCurve_KeySetLeftTangentWeight__SWIG_0, RVoid, a0->KeySetLeftTangentWeight(a1, a2, a3), Curve, I32, F32, Bool);
VX_EXPORT(FbxAnimCurve_KeySetLeftTangentWeight__SWIG_1, RVoid, a0->KeySetLeftTangentWeight(a1, a2, false), Curve, I32, F32);
VX_EXPORT(FbxAnimCurve_KeySetRightTangentWeight__SWIG_0, RVoid, a0->KeySetRightTangentWeight(a1, a2, a3), Curve, I32, F32, Bool);
VX_EXPORT(FbxAnimCurve_KeySetRightTangentWeight__SWIG_1, RVoid, a0->KeySetRightTangentWeight(a1, a2, false), Curve, I32, F32);
// These two only read. For a key on a curve, the host supplies velocities through the last
// arguments of KeySet: SWIG_0 takes both, SWIG_1 only the first.
VX_EXPORT(FbxAnimCurve_KeyGetLeftTangentVelocity, R<float>, a0->KeyGetLeftTangentVelocity(a1), Curve, I32);
VX_EXPORT(FbxAnimCurve_KeyGetRightTangentVelocity, R<float>, a0->KeyGetRightTangentVelocity(a1), Curve, I32);

// Detached keys
VX_EXPORT(FbxAnimCurveKey_GetBreak, RBool, a0->GetBreak(), Key);
// From here on a0 is a key object and not a curve with an index, so no key index is passed and the
// setters change only that object.
VX_EXPORT(FbxAnimCurveKey_SetBreak, RVoid, a0->SetBreak(a1), Key, Bool);
// A single pair of exports reaches all float slots of the key; a1 selects the slot and is cast to
// EDataIndex without a range test.
VX_EXPORT(FbxAnimCurveKey_GetDataFloat, R<float>, a0->GetDataFloat(static_cast<Def::EDataIndex>(a1)), Key, I32);
VX_EXPORT(FbxAnimCurveKey_SetDataFloat, RVoid, a0->SetDataFloat(static_cast<Def::EDataIndex>(a1), a2), Key, I32, F32);
VX_EXPORT(FbxAnimCurveKey_GetTangentMode__SWIG_0, R<int32_t>, static_cast<int32_t>(a0->GetTangentMode(a1)), Key, Bool);
VX_EXPORT(FbxAnimCurveKey_GetTangentMode__SWIG_1, R<int32_t>, static_cast<int32_t>(a0->GetTangentMode(false)), Key);
VX_EXPORT(FbxAnimCurveKey_SetTangentMode, RVoid, a0->SetTangentMode(static_cast<Def::ETangentMode>(a1)), Key, I32);
VX_EXPORT(FbxAnimCurveKey_GetTangentVelocityMode, R<int32_t>, static_cast<int32_t>(a0->GetTangentVelocityMode()), Key);
// Both integers belong to the same enumeration but do different jobs: a1 is the mode to set, and
// a2 is a mask that says which tangents take it.
VX_EXPORT(FbxAnimCurveKey_SetTangentVelocityMode__SWIG_0, RVoid,
          a0->SetTangentVelocityMode(static_cast<Def::EVelocityMode>(a1), static_cast<Def::EVelocityMode>(a2)), Key, I32, I32);
// The full mask applies the mode to both tangents, which is what a host without a mask argument
// gets.
VX_EXPORT(FbxAnimCurveKey_SetTangentVelocityMode__SWIG_1, RVoid,
          a0->SetTangentVelocityMode(static_cast<Def::EVelocityMode>(a1), Def::eVelocityAll), Key, I32);
VX_EXPORT(FbxAnimCurveKey_GetTangentVisibility, R<int32_t>, static_cast<int32_t>(a0->GetTangentVisibility()), Key);
VX_EXPORT(FbxAnimCurveKey_SetTangentVisibility, RVoid, a0->SetTangentVisibility(static_cast<Def::ETangentVisibility>(a1)), Key, I32);
VX_EXPORT(FbxAnimCurveKey_GetTangentWeightMode, R<int32_t>, static_cast<int32_t>(a0->GetTangentWeightMode()), Key);
VX_EXPORT(FbxAnimCurveKey_SetTangentWeightMode__SWIG_0, RVoid,
          a0->SetTangentWeightMode(static_cast<Def::EWeightedMode>(a1), static_cast<Def::EWeightedMode>(a2)), Key, I32, I32);
// As with the velocity mode, the short form passes the full mask, so both tangents take the
// weighted mode.
VX_EXPORT(FbxAnimCurveKey_SetTangentWeightMode__SWIG_1, RVoid,
          a0->SetTangentWeightMode(static_cast<Def::EWeightedMode>(a1), Def::eWeightedAll), Key, I32);
// The weight is a double here, while the weight setters on the curve take a float. The host's
// declaration must use the same width, or the argument would be misread.
VX_EXPORT(FbxAnimCurveKey_SetTangentWeightAndAdjustTangent, RVoid,
          a0->SetTangentWeightAndAdjustTangent(static_cast<Def::EDataIndex>(a1), a2), Key, I32, In<double>);

// The unroll filter
VX_EXPORT(new_FbxAnimCurveFilterUnroll, RAddr<FbxAnimCurveFilterUnroll>, new FbxAnimCurveFilterUnroll());
// Ends the life of a filter that new_FbxAnimCurveFilterUnroll allocated. The host owns that
// object, must release it exactly once and must not use its pointer afterwards.
VX_EXPORT(delete_FbxAnimCurveFilterUnroll, RVoid, delete a0, Unroll);
// The kit takes the curve node by reference, so the handle is dereferenced in the call. The status
// is optional: SWIG_1 passes null for it, and the host then learns the outcome only from the
// returned bool.
VX_EXPORT(FbxAnimCurveFilterUnroll_NeedApply__SWIG_0, RBool, a0->NeedApply(*a1, a2), Unroll, pCurveNode, Status);
VX_EXPORT(FbxAnimCurveFilterUnroll_NeedApply__SWIG_1, RBool, a0->NeedApply(*a1, nullptr), Unroll, pCurveNode);
VX_EXPORT(FbxAnimCurveFilterUnroll_Apply__SWIG_0, RBool, a0->Apply(*a1, a2), Unroll, pCurveNode, Status);
VX_EXPORT(FbxAnimCurveFilterUnroll_Apply__SWIG_1, RBool, a0->Apply(*a1, nullptr), Unroll, pCurveNode);
VX_EXPORT(FbxAnimCurveFilterUnroll_Reset, RVoid, a0->Reset(), Unroll);

// A property's animation
using Prop = This<FbxProperty>;
using pAnimStack = Handle<FbxAnimStack>::As<"pAnimStack">;
using pAnimLayer = Handle<FbxAnimLayer>::As<"pAnimLayer">;
// The flag asks the kit to create the curve node if the property has none. The short forms pass
// false and are therefore plain lookups that do not add animation to the scene.
VX_EXPORT(FbxProperty_GetCurveNode__SWIG_0, RHandle, a0->GetCurveNode(a1), Prop, Bool);
VX_EXPORT(FbxProperty_GetCurveNode__SWIG_1, RHandle, a0->GetCurveNode(false), Prop);
// The type of a1 separates the next four exports: SWIG_2 and SWIG_3 search by animation stack,
// SWIG_4 and SWIG_5 by animation layer. Apart from that type, the expressions of each pair are the
// same.
VX_EXPORT(FbxProperty_GetCurveNode__SWIG_2, RHandle, a0->GetCurveNode(a1, a2), Prop, pAnimStack, Bool);
VX_EXPORT(FbxProperty_GetCurveNode__SWIG_3, RHandle, a0->GetCurveNode(a1, false), Prop, pAnimStack);
VX_EXPORT(FbxProperty_GetCurveNode__SWIG_4, RHandle, a0->GetCurveNode(a1, a2), Prop, pAnimLayer, Bool);
VX_EXPORT(FbxProperty_GetCurveNode__SWIG_5, RHandle, a0->GetCurveNode(a1, false), Prop, pAnimLayer);
// This is the full form, with layer, curve node name, channel name and create flag; the exports
// below fill in whatever they do not take from the host.
VX_EXPORT(FbxProperty_GetCurve__SWIG_4, RHandle, a0->GetCurve(a1, a2, a3, a4), Prop, pAnimLayer, Text, Text, Bool);
// Without a node name from the host, the property's own name is used. For a property named "Lcl
// Translation", the arguments (layer, "X", false) become GetCurve(layer, "Lcl Translation", "X",
// false).
VX_EXPORT(FbxProperty_GetCurve__SWIG_2, RHandle, a0->GetCurve(a1, a0->GetName(), a2, a3), Prop, pAnimLayer, Text, Bool);
VX_EXPORT(FbxProperty_GetCurve__SWIG_3, RHandle, a0->GetCurve(a1, a0->GetName(), a2, false), Prop, pAnimLayer, Text);
// Here a2 is the create flag and not the channel as in SWIG_2; the channel is passed as null.
VX_EXPORT(FbxProperty_GetCurve__SWIG_0, RHandle, a0->GetCurve(a1, a0->GetName(), nullptr, a2), Prop, pAnimLayer, Bool);
VX_EXPORT(FbxProperty_GetCurve__SWIG_1, RHandle, a0->GetCurve(a1, a0->GetName(), nullptr, false), Prop, pAnimLayer);

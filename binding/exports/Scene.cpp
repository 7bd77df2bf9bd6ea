// Scene, node, global settings and transform limits exports.
#include "binding/Frame.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"

using namespace vx;

namespace {
// Kit classes this family names only in argument messages; the objects
// behind them are found by class tag in the kit.
struct PoseObject;
}  // namespace
// Attaches the text "FbxPose" to the tag type. PoseObject is declared but never defined, so it can
// serve as a pointer type and nothing more; AddPose casts it to the kit's class before use.
VX_NAMES(PoseObject, "FbxPose", "FbxPose")

namespace {
using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;
using pNode = Handle<FbxNode>::As<"pNode">;
using Scene = Self<FbxScene>;
using Node = Self<FbxNode>;
using Settings = Self<FbxGlobalSettings>;
using Limits = This<FbxLimits>;
using Int = In<int32_t>;
using PivotSet = In<FbxNode::EPivotSet>;
using Vec = Pod<FbxVector4>;
using RVec = RPod<FbxVector4>;
using Time = ByVal<FbxTime>;

// Single inheritance: an object of a class known here only by name is its
// FbxObject part, at the same address.
template <class T>
FbxObject* AsObject(T* pObject) {
    // A static_cast would need the full class definition to see the inheritance, which is not
    // available for classes known by name. The cast applies no offset, so it is right only while
    // FbxObject sits at the start of T. Null stays null.
    return reinterpret_cast<FbxObject*>(pObject);
}
// The opposite direction. The parameter is void*, so T cannot be deduced and the caller must name
// it, as in AsKit<FbxPose>(a1). Nothing verifies that the address really holds a T.
template <class T>
T* AsKit(void* pObject) {
    return reinterpret_cast<T*>(pObject);
}

// The kit stores the order at the host's address; a null address stores nothing.
void StoreRotationOrder(const FbxNode& pNode, FbxNode::EPivotSet pPivotSet, int32_t* pOrder) {
    // Leaves before the kit is asked, so a null address costs nothing and changes nothing.
    if (!pOrder) return;
    // The kit fills a reference to its own enum type while the host has an int32, so the value
    // passes through this local. The initial value gives the store below something defined even if
    // the kit leaves the reference alone.
    EFbxRotationOrder order = eEulerXYZ;
    pNode.GetRotationOrder(pPivotSet, order);
    *pOrder = order;
}
}  // namespace

// ---------------------------------------------------------------- scene

VX_EXPORT(FbxScene_Create__SWIG_0, RHandle, FbxScene::Create(a0, a1), pManager, Text);
// As with the generic objects, the kind of a0 chooses between the manager overload and the object
// overload of Create.
VX_EXPORT(FbxScene_Create__SWIG_1, RHandle, FbxScene::Create(a0, a1), pContainer, Text);
VX_EXPORT(FbxScene_GetRootNode, RHandle, a0->GetRootNode(), Scene);
VX_EXPORT(FbxScene_GetNodeCount, R<int32_t>, a0->GetNodeCount(), Scene);
VX_EXPORT(FbxScene_GetMaterialCount, R<int32_t>, a0->GetMaterialCount(), Scene);
// The two GetMaterial exports run the same expression; the second argument's kind decides whether
// the kit looks up by index or by name.
VX_EXPORT(FbxScene_GetMaterial__SWIG_0, RHandle, a0->GetMaterial(a1), Scene, Int);
VX_EXPORT(FbxScene_GetMaterial__SWIG_1, RHandle, a0->GetMaterial(a1), Scene, NamedText<"pName">);
// The argument is checked and named as a PoseObject handle, then cast to FbxPose, the type that
// the kit's method takes.
VX_EXPORT(FbxScene_AddPose, RBool, a0->AddPose(AsKit<FbxPose>(a1)), Scene, Handle<PoseObject>::As<"pPose">);
// FbxPose is known here by name alone, so the result is turned into its FbxObject part before it
// leaves as a handle.
VX_EXPORT(FbxScene_GetPose, RHandle, AsObject(a0->GetPose(a1)), Scene, Int);
VX_EXPORT(FbxScene_GetCurrentAnimationStack, RHandle, a0->GetCurrentAnimationStack(), Scene);
VX_EXPORT(FbxScene_SetCurrentAnimationStack, RVoid, a0->SetCurrentAnimationStack(a1), Scene,
          Handle<FbxAnimStack>::As<"pAnimStack">);
// The kit returns a reference, and its address becomes the handle. The host therefore works on the
// scene's own settings and not on a copy: changes take effect in the scene, and the handle is of
// no use once the scene is gone.
VX_EXPORT(FbxScene_GetGlobalSettings, RHandle, &a0->GetGlobalSettings(), Scene);
VX_EXPORT(FbxScene_GetSceneInfo, RHandle, a0->GetSceneInfo(), Scene);
VX_EXPORT(FbxScene_SetSceneInfo, RVoid, a0->SetSceneInfo(a1), Scene, Handle<FbxDocumentInfo>::As<"pSceneInfo">);

// ---------------------------------------------------------------- node graph and attributes

VX_EXPORT(FbxNode_Create__SWIG_0, RHandle, FbxNode::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxNode_Create__SWIG_1, RHandle, FbxNode::Create(a0, a1), pContainer, Text);
VX_EXPORT(FbxNode_GetParent, RHandle, a0->GetParent(), Node);
VX_EXPORT(FbxNode_AddChild, RBool, a0->AddChild(a1), Node, pNode);
// Unlike AddChild, which answers with a flag, this returns a handle, so the host must test for
// null and not for false.
VX_EXPORT(FbxNode_RemoveChild, RHandle, a0->RemoveChild(a1), Node, pNode);
// The flag asks for the whole subtree. A node with 2 children that have 3 children apiece gives 8
// with true and 2 with false.
VX_EXPORT(FbxNode_GetChildCount__SWIG_0, R<int32_t>, a0->GetChildCount(a1), Node, Bool);
VX_EXPORT(FbxNode_GetChildCount__SWIG_1, R<int32_t>, a0->GetChildCount(false), Node);
// The index counts direct children, so bound it with the non-recursive count. In the example of 2
// and 8, index 5 is out of range although the recursive count would suggest otherwise.
VX_EXPORT(FbxNode_GetChild, RHandle, a0->GetChild(a1), Node, Int);
VX_EXPORT(FbxNode_FindChild__SWIG_0, RHandle, a0->FindChild(a1, a2, a3), Node, Text, Bool, Bool);
// The last flag selects matching on the initial name instead of the current one; the shorter forms
// fix it at false.
VX_EXPORT(FbxNode_FindChild__SWIG_1, RHandle, a0->FindChild(a1, a2, false), Node, Text, Bool);
// The search is recursive by default, the opposite of GetChildCount, whose short form stays with
// direct children. Pass false in a longer form to look one level down.
VX_EXPORT(FbxNode_FindChild__SWIG_2, RHandle, a0->FindChild(a1, true, false), Node, Text);
VX_EXPORT(FbxNode_GetNodeAttribute, RHandle, a0->GetNodeAttribute(), Node);
VX_EXPORT(FbxNode_SetNodeAttribute, RHandle, a0->SetNodeAttribute(a1), Node,
          Handle<FbxNodeAttribute>::As<"pNodeAttribute">);
// This and the five getters below cast to the FbxObject part because the attribute classes are
// known here by name. A node without the requested kind of attribute gives null, and the cast
// keeps it null.
VX_EXPORT(FbxNode_GetCamera, RHandle, AsObject(a0->GetCamera()), Node);
VX_EXPORT(FbxNode_GetLight, RHandle, AsObject(a0->GetLight()), Node);
VX_EXPORT(FbxNode_GetMesh, RHandle, AsObject(a0->GetMesh()), Node);
VX_EXPORT(FbxNode_GetSkeleton, RHandle, AsObject(a0->GetSkeleton()), Node);
VX_EXPORT(FbxNode_GetNurbsCurve, RHandle, AsObject(a0->GetNurbsCurve()), Node);
VX_EXPORT(FbxNode_GetGeometry, RHandle, AsObject(a0->GetGeometry()), Node);
// Returns the material's index on this node, which suits FbxNode_GetMaterial on the same node. It
// is not an index into the scene's list read by FbxScene_GetMaterial.
VX_EXPORT(FbxNode_AddMaterial, R<int32_t>, a0->AddMaterial(a1), Node, Handle<FbxSurfaceMaterial>::As<"pMaterial">);
VX_EXPORT(FbxNode_GetMaterialCount, R<int32_t>, a0->GetMaterialCount(), Node);
VX_EXPORT(FbxNode_GetMaterial, RHandle, a0->GetMaterial(a1), Node, Int);
// Turns a name into the index that GetMaterial takes. A missing name gives a negative result, so
// test it before using it as an index.
VX_EXPORT(FbxNode_GetMaterialIndex, R<int32_t>, a0->GetMaterialIndex(a1), Node, Text);
VX_EXPORT(FbxNode_GetVisibility, RBool, a0->GetVisibility(), Node);
VX_EXPORT(FbxNode_SetVisibility, RVoid, a0->SetVisibility(a1), Node, Bool);
VX_EXPORT(FbxNode_GetShadingMode, R<FbxNode::EShadingMode>, a0->GetShadingMode(), Node);
VX_EXPORT(FbxNode_SetShadingMode, RVoid, a0->SetShadingMode(a1), Node, In<FbxNode::EShadingMode>);

// ---------------------------------------------------------------- transform members and evaluation

#define VX_NODE_MEMBER(Member) \
    VX_EXPORT(FbxNode_##Member##_get, RAddr<FbxProperty>, static_cast<FbxProperty*>(&a0->Member), Node);
// This expands to FbxNode_LclTranslation_get. It returns the address of the member inside the
// node, so a write through it changes the node itself, and the address dies with the node. The
// static_cast moves from the typed property to its FbxProperty base, the type the property exports
// work on.
VX_NODE_MEMBER(LclTranslation)
VX_NODE_MEMBER(LclRotation)
VX_NODE_MEMBER(LclScaling)
VX_NODE_MEMBER(VisibilityInheritance)
VX_NODE_MEMBER(InheritType)
#undef VX_NODE_MEMBER
VX_EXPORT(FbxNode_SetTransformationInheritType, RVoid, a0->SetTransformationInheritType(a1), Node,
          In<FbxTransform::EInheritType>);

// Makes five overloads per kind, each dropping one more trailing argument. The values filled in
// are an infinite time, the source pivot, then false for applying the target and false for forcing
// evaluation. The & works because the kit returns a reference: the host receives the address of
// the kit's matrix, not one of its own, and must neither delete it nor count on it after a later
// evaluation.
#define VX_NODE_EVALUATION(Kind)                                                                                      \
    VX_EXPORT(FbxNode_Evaluate##Kind##Transform__SWIG_0, RAddr<FbxAMatrix>, &a0->Evaluate##Kind##Transform(a1, a2, a3, a4), \
              Node, Time, PivotSet, Bool, Bool);                                                                       \
    VX_EXPORT(FbxNode_Evaluate##Kind##Transform__SWIG_1, RAddr<FbxAMatrix>, &a0->Evaluate##Kind##Transform(a1, a2, a3, false), \
              Node, Time, PivotSet, Bool);                                                                             \
    VX_EXPORT(FbxNode_Evaluate##Kind##Transform__SWIG_2, RAddr<FbxAMatrix>,                                           \
              &a0->Evaluate##Kind##Transform(a1, a2, false, false), Node, Time, PivotSet);                             \
    VX_EXPORT(FbxNode_Evaluate##Kind##Transform__SWIG_3, RAddr<FbxAMatrix>,                                           \
              &a0->Evaluate##Kind##Transform(a1, FbxNode::eSourcePivot, false, false), Node, Time);                    \
    VX_EXPORT(FbxNode_Evaluate##Kind##Transform__SWIG_4, RAddr<FbxAMatrix>,                                           \
              &a0->Evaluate##Kind##Transform(FBXKIT_TIME_INFINITE, FbxNode::eSourcePivot, false, false), Node);
// Global gives the transform relative to the scene, Local the one relative to the parent. With
// five overloads apiece the two lines make ten exports.
VX_NODE_EVALUATION(Global)
VX_NODE_EVALUATION(Local)
#undef VX_NODE_EVALUATION

#define VX_PIVOT_VECTOR(Name)                                                                              \
    VX_EXPORT(FbxNode_Get##Name, RVec, a0->Get##Name(a1), Node, PivotSet);                                \
    VX_EXPORT(FbxNode_Set##Name, RVoid, a0->Set##Name(a1, a2), Node, PivotSet, Vec);
VX_PIVOT_VECTOR(GeometricTranslation)
VX_PIVOT_VECTOR(GeometricRotation)
VX_PIVOT_VECTOR(GeometricScaling)
VX_PIVOT_VECTOR(PreRotation)
VX_PIVOT_VECTOR(PostRotation)
VX_PIVOT_VECTOR(RotationOffset)
VX_PIVOT_VECTOR(RotationPivot)
VX_PIVOT_VECTOR(ScalingOffset)
VX_PIVOT_VECTOR(ScalingPivot)
#undef VX_PIVOT_VECTOR

VX_EXPORT(FbxNode_SetPivotState, RVoid, a0->SetPivotState(a1, a2), Node, PivotSet, In<FbxNode::EPivotState>);
// The result travels through the address in a2, so the export itself returns nothing. The setter
// below takes the order as an enum value instead.
VX_EXPORT(FbxNode_GetRotationOrder, RVoid, StoreRotationOrder(*a0, a1, a2), Node, PivotSet, Addr<int32_t>);
VX_EXPORT(FbxNode_SetRotationOrder, RVoid, a0->SetRotationOrder(a1, a2), Node, PivotSet, In<EFbxRotationOrder>);
VX_EXPORT(FbxNode_GetRotationActive, RBool, a0->GetRotationActive(), Node);
VX_EXPORT(FbxNode_SetRotationActive, RVoid, a0->SetRotationActive(a1), Node, Bool);
// The three limits getters return addresses of limits that belong to the node, so edits apply at
// once. Never pass such an address to delete_FbxLimits, since it was not allocated for the host.
VX_EXPORT(FbxNode_GetTranslationLimits, RAddr<FbxLimits>, &a0->GetTranslationLimits(), Node);
VX_EXPORT(FbxNode_GetRotationLimits, RAddr<FbxLimits>, &a0->GetRotationLimits(), Node);
VX_EXPORT(FbxNode_GetScalingLimits, RAddr<FbxLimits>, &a0->GetScalingLimits(), Node);

// ---------------------------------------------------------------- global settings

VX_EXPORT(FbxGlobalSettings_Create__SWIG_0, RHandle, FbxGlobalSettings::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxGlobalSettings_Create__SWIG_1, RHandle, FbxGlobalSettings::Create(a0, a1), pContainer, Text);
// The host gets a copy, so altering it leaves the settings as they were until it is passed to
// SetAxisSystem. The system unit below works the same way.
VX_EXPORT(FbxGlobalSettings_GetAxisSystem, RCopy<FbxAxisSystem>, a0->GetAxisSystem(), Settings);
VX_EXPORT(FbxGlobalSettings_SetAxisSystem, RVoid, a0->SetAxisSystem(a1), Settings, CRef<FbxAxisSystem>);
VX_EXPORT(FbxGlobalSettings_GetSystemUnit, RCopy<FbxSystemUnit>, a0->GetSystemUnit(), Settings);
VX_EXPORT(FbxGlobalSettings_SetSystemUnit, RVoid, a0->SetSystemUnit(a1), Settings, CRef<FbxSystemUnit>);
VX_EXPORT(FbxGlobalSettings_GetTimeMode, R<FbxTime::EMode>, a0->GetTimeMode(), Settings);
VX_EXPORT(FbxGlobalSettings_SetTimeMode, RVoid, a0->SetTimeMode(a1), Settings, In<FbxTime::EMode>);
VX_EXPORT(FbxGlobalSettings_GetAmbientColor, RPod<FbxColor>, a0->GetAmbientColor(), Settings);
VX_EXPORT(FbxGlobalSettings_SetAmbientColor, RVoid, a0->SetAmbientColor(a1), Settings, Pod<FbxColor>);
VX_EXPORT(FbxGlobalSettings_GetDefaultCamera, RText, a0->GetDefaultCamera(), Settings);
VX_EXPORT(FbxGlobalSettings_SetDefaultCamera, RBool, a0->SetDefaultCamera(a1), Settings, Text);

// ---------------------------------------------------------------- limits

VX_EXPORT(new_FbxLimits, RCopy<FbxLimits>, FbxLimits());
// Meant for limits made by new_FbxLimits, which the host owns. Limits obtained from a node are
// part of that node, and deleting them here would corrupt it.
VX_EXPORT(delete_FbxLimits, RVoid, delete a0, Limits);
// The overall switch is separate from the six per-axis flags below, so a host normally has to set
// both for a bound to count.
VX_EXPORT(FbxLimits_GetActive, RBool, a0->GetActive(), Limits);
VX_EXPORT(FbxLimits_SetActive, RVoid, a0->SetActive(a1), Limits, Bool);
// Pastes the flag into two names, so MinX yields FbxLimits_GetMinXActive and
// FbxLimits_SetMinXActive. Six flags give twelve exports. The pasted names must match the kit's
// methods exactly, or the expression does not compile.
#define VX_LIMIT_FLAG(Flag)                                                        \
    VX_EXPORT(FbxLimits_Get##Flag##Active, RBool, a0->Get##Flag##Active(), Limits); \
    VX_EXPORT(FbxLimits_Set##Flag##Active, RVoid, a0->Set##Flag##Active(a1), Limits, Bool);
VX_LIMIT_FLAG(MinX)
VX_LIMIT_FLAG(MinY)
VX_LIMIT_FLAG(MinZ)
VX_LIMIT_FLAG(MaxX)
VX_LIMIT_FLAG(MaxY)
VX_LIMIT_FLAG(MaxZ)
#undef VX_LIMIT_FLAG
VX_EXPORT(FbxLimits_SetMinActive, RVoid, a0->SetMinActive(a1, a2, a3), Limits, Bool, Bool, Bool);
// Sets the flags of three axes in one call, in the order X, Y, Z; an axis meant to stay as it is
// must be passed its present value.
VX_EXPORT(FbxLimits_SetMaxActive, RVoid, a0->SetMaxActive(a1, a2, a3), Limits, Bool, Bool, Bool);
VX_EXPORT(FbxLimits_GetAnyMinMaxActive, RBool, a0->GetAnyMinMaxActive(), Limits);
VX_EXPORT(FbxLimits_GetMin, RPod<FbxDouble3>, a0->GetMin(), Limits);
// Passes three bounds and no flags. Whether a bound is in use is governed by the active flags,
// which have exports of their own.
VX_EXPORT(FbxLimits_SetMin, RVoid, a0->SetMin(a1), Limits, Pod<FbxDouble3>);
VX_EXPORT(FbxLimits_GetMax, RPod<FbxDouble3>, a0->GetMax(), Limits);
VX_EXPORT(FbxLimits_SetMax, RVoid, a0->SetMax(a1), Limits, Pod<FbxDouble3>);
// The vector is passed by value and the limited one comes back as the result, so the host must
// take the result; its own input is not rewritten.
VX_EXPORT(FbxLimits_Apply, RPod<FbxDouble3>, a0->Apply(a1), Limits, Pod<FbxDouble3>);

// A node of the scene graph: a place in the hierarchy with its transform,
// the attributes it carries (camera, light, mesh, ...) and its materials.
// Children, attributes and materials are the node's source objects; the
// parent is its destination node.
#pragma once

#include <functional>

#include "kit/math/FbxAMatrix.h"
#include "kit/core/FbxObject.h"
#include "kit/math/FbxTime.h"
#include "kit/math/FbxTransform.h"
#include "kit/core/FbxTypes.h"
#include "kit/math/FbxVector4.h"

class FbxNodeAttribute;
class FbxSurfaceMaterial;
class FbxCamera;
class FbxLight;
class FbxMesh;
class FbxSkeleton;
class FbxNurbsCurve;
class FbxGeometry;
class FbxNull;
class FbxMarker;
class FbxCameraSwitcher;
class FbxSubDiv;
class FbxAnimStack;

// Euler rotation orders, as files store "RotationOrder" (the values of
// FbxEuler::EOrder).
enum EFbxRotationOrder { eEulerXYZ, eEulerXZY, eEulerYZX, eEulerYXZ, eEulerZXY, eEulerZYX, eSphericXYZ };

class FbxNode : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxNode, FbxObject)
public:
    // A node is stored under its attribute's type names; "Null" without one.
    FbxString TypeNameText() const override;
    FbxArray<FbxString> TypeNameList() const override;
    // Properties, pivots and shading mode; parent, children and attributes
    // are connections and stay.
    bool CopyFrom(const FbxObject& pSource) override;
    enum EShadingMode { eHardShading, eWireFrame, eFlatShading, eLightShading, eTextureShading, eFullShading };
    // Which polygon faces are not drawn: none, counter-clockwise or clockwise ones.
    enum ECullingType { eCullingOff = 0, eCullingOnCCW = 1, eCullingOnCW = 2 };
    // The source set is what files carry (the node's properties); the
    // destination set is a second, internal set of the same values.
    enum EPivotSet { eSourcePivot = 0, eDestinationPivot = 1 };
    // A pivot set in reference state keeps its offsets and pivots without
    // applying them.
    enum EPivotState { ePivotActive = 0, ePivotReference = 1 };
    // The vectors each pivot set holds.
    enum EPivotVector {
        eRotationOffset,
        eRotationPivot,
        eScalingOffset,
        eScalingPivot,
        ePreRotation,
        ePostRotation,
        eGeometricTranslation,
        eGeometricRotation,
        eGeometricScaling,
        ePivotVectorCount
    };

    // ------------------------------------------------------------ hierarchy
    FbxNode* GetParent() const;
    // Makes pNode a child of this node, taking it from its former parent.
    // Refuses null, this node and any of its ancestors.
    bool AddChild(FbxNode* pNode);
    // Detaches a child; answers pNode (null when it was not a child).
    FbxNode* RemoveChild(FbxNode* pNode);
    // With pRecursive, every node under this one, each counted once.
    int GetChildCount(bool pRecursive = false) const;
    FbxNode* GetChild(int pIndex) const;
    // Calls pVisit for every node under this one, each before its children
    // and in child order; pVisit answering false ends the walk. Hosts can
    // link a node under two parents or into a loop through plain
    // connections: no node is visited twice, and the walk keeps its own
    // list rather than the call stack, however deep the tree.
    void ForEachDescendant(const std::function<bool(FbxNode&)>& pVisit) const;
    // Tells a walk up the parents that it came round a loop: a second
    // cursor climbs at half the pace and meets the first inside any loop.
    class ParentLoopGuard {
    public:
        explicit ParentLoopGuard(const FbxNode* pStart) : mSlow(pStart) {}
        // pAt is the walk's next node; true when the walk should stop there.
        bool CameRound(const FbxNode* pAt) {
            if (mClimb) mSlow = mSlow->GetParent();
            mClimb = !mClimb;
            return pAt && pAt == mSlow;
        }

    private:
        const FbxNode* mSlow;
        bool mClimb = false;
    };
    // Depth-first search of the children (then their subtrees with
    // pRecursive) by current or, with pInitial, initial name.
    FbxNode* FindChild(const char* pName, bool pRecursive = true, bool pInitial = false) const;
    // Names of children a reader met before the children themselves: files
    // of the older layout list a model's children by name, and the tree is
    // built once every model is read.
    void AddPendingChildName(const char* pName) { mPendingChildNames.Add(FbxString(pName ? pName : "")); }
    int PendingChildNameCount() const { return mPendingChildNames.GetCount(); }
    // Empty outside the list.
    FbxString PendingChildNameAt(int pIndex) const {
        return mPendingChildNames.IsValidIndex(pIndex) ? mPendingChildNames[pIndex] : FbxString();
    }
    void ClearPendingChildNames() { mPendingChildNames.Clear(); }

    // ----------------------------------------------------------- attributes
    // Makes pNodeAttribute the node's only attribute. When the node already
    // holds it, it only becomes the default and the answer is null.
    // Otherwise every held attribute is detached; the former default is
    // answered and the others are destroyed unless another node still uses them.
    FbxNodeAttribute* SetNodeAttribute(FbxNodeAttribute* pNodeAttribute);
    // The default attribute, or null.
    FbxNodeAttribute* GetNodeAttribute() const;
    int GetNodeAttributeCount() const;
    FbxNodeAttribute* GetNodeAttributeByIndex(int pIndex) const;
    int GetNodeAttributeIndex(const FbxNodeAttribute* pNodeAttribute) const;
    // Adds an attribute beside those held; the first becomes the default.
    bool AddNodeAttribute(FbxNodeAttribute* pNodeAttribute);
    FbxNodeAttribute* RemoveNodeAttribute(FbxNodeAttribute* pNodeAttribute);
    bool SetDefaultNodeAttributeIndex(int pIndex);
    int GetDefaultNodeAttributeIndex() const;

    // The default attribute when it is of that kind, else null.
    FbxCamera* GetCamera() const;
    FbxLight* GetLight() const;
    FbxMesh* GetMesh() const;
    FbxSkeleton* GetSkeleton() const;
    FbxNurbsCurve* GetNurbsCurve() const;
    FbxGeometry* GetGeometry() const;
    FbxNull* GetNull() const;
    FbxMarker* GetMarker() const;
    FbxCameraSwitcher* GetCameraSwitcher() const;
    FbxSubDiv* GetSubdiv() const;
    int NodeAttributeCount() const { return GetNodeAttributeCount(); }

    // ------------------------------------------------------------ materials
    // Connects the material (once) and answers the material count less one.
    int AddMaterial(FbxSurfaceMaterial* pMaterial);
    bool RemoveMaterial(FbxSurfaceMaterial* pMaterial);
    int GetMaterialCount() const;
    FbxSurfaceMaterial* GetMaterial(int pIndex) const;
    // The first material of that name, or -1.
    int GetMaterialIndex(const char* pName) const;

    // ------------------------------------------------- display
    bool GetVisibility() const;
    void SetVisibility(bool pIsVisible);
    EShadingMode GetShadingMode() const { return mShadingMode; }
    void SetShadingMode(EShadingMode pShadingMode) { mShadingMode = pShadingMode; }
    // Kept as given: files of other programs may carry codes we do not know.
    ECullingType GetCullingType() const { return mCullingType; }
    void SetCullingType(ECullingType pCullingType) { mCullingType = pCullingType; }

    // ------------------------------------------------------------ targets
    // The node the look-at and up-vector constraints of the node aim at:
    // the object connected to "LookAtProperty" / "UpVectorProperty". Null
    // clears the target.
    void AssignLookAtTarget(FbxNode* pTarget);
    FbxNode* FetchLookAtTarget() const;
    void AssignUpVectorTarget(FbxNode* pTarget);
    FbxNode* FetchUpVectorTarget() const;
    // Rotations applied after aiming at the look-at target and at the up
    // target; files of older programs carry them beside the node.
    void AssignPostTargetRotation(const FbxVector4& pRotation) { EditRare().mPostTargetRotation = pRotation; }
    FbxVector4 FetchPostTargetRotation() const { return RareOrDefault().mPostTargetRotation; }
    void AssignUpTargetRotation(const FbxVector4& pRotation) { EditRare().mUpTargetRotation = pRotation; }
    FbxVector4 FetchUpTargetRotation() const { return RareOrDefault().mUpTargetRotation; }

    // ------------------------------------------------- legacy inherit type
    // Nodes read from files written before skeleton segments kept their own
    // scaling are marked; CorrectLegacyInheritType then walks the subtree
    // from this node and gives every marked node that carries a skeleton,
    // inherits Rrs and hangs under a node without a skeleton the inherit
    // type RSrs. The walk consumes the marks.
    void SetLegacyInheritTypeMark(bool pMarked);
    bool GetLegacyInheritTypeMark() const { return mLegacyInheritTypeMark; }
    void CorrectLegacyInheritType();

    // ------------------------------------------------------------ animation
    // Widens pInterval to cover the keys of every curve animating the
    // node's properties and its attributes' properties in a layer of the
    // stack (the scene's current stack when null); true when a key was found.
    bool GetAnimationInterval(FbxTimeSpan& pInterval, FbxAnimStack* pAnimStack = nullptr, int pAnimLayerId = 0) const;

    // ------------------------------------------------------------ transform
    FbxVector4 GetPivotVector(EPivotSet pPivotSet, EPivotVector pWhich) const;
    void SetPivotVector(EPivotSet pPivotSet, EPivotVector pWhich, const FbxVector4& pVector);
    // The property that holds a source-set vector.
    FbxProperty GetPivotVectorProperty(EPivotVector pWhich) const;

    FbxVector4 GetRotationOffset(EPivotSet pPivotSet) const { return GetPivotVector(pPivotSet, eRotationOffset); }
    FbxVector4 GetRotationPivot(EPivotSet pPivotSet) const { return GetPivotVector(pPivotSet, eRotationPivot); }
    FbxVector4 GetScalingOffset(EPivotSet pPivotSet) const { return GetPivotVector(pPivotSet, eScalingOffset); }
    FbxVector4 GetScalingPivot(EPivotSet pPivotSet) const { return GetPivotVector(pPivotSet, eScalingPivot); }
    FbxVector4 GetPreRotation(EPivotSet pPivotSet) const { return GetPivotVector(pPivotSet, ePreRotation); }
    FbxVector4 GetPostRotation(EPivotSet pPivotSet) const { return GetPivotVector(pPivotSet, ePostRotation); }
    FbxVector4 GetGeometricTranslation(EPivotSet pPivotSet) const { return GetPivotVector(pPivotSet, eGeometricTranslation); }
    FbxVector4 GetGeometricRotation(EPivotSet pPivotSet) const { return GetPivotVector(pPivotSet, eGeometricRotation); }
    FbxVector4 GetGeometricScaling(EPivotSet pPivotSet) const { return GetPivotVector(pPivotSet, eGeometricScaling); }
    void SetRotationOffset(EPivotSet pPivotSet, FbxVector4 pVector) { SetPivotVector(pPivotSet, eRotationOffset, pVector); }
    void SetRotationPivot(EPivotSet pPivotSet, FbxVector4 pVector) { SetPivotVector(pPivotSet, eRotationPivot, pVector); }
    void SetScalingOffset(EPivotSet pPivotSet, FbxVector4 pVector) { SetPivotVector(pPivotSet, eScalingOffset, pVector); }
    void SetScalingPivot(EPivotSet pPivotSet, FbxVector4 pVector) { SetPivotVector(pPivotSet, eScalingPivot, pVector); }
    void SetPreRotation(EPivotSet pPivotSet, FbxVector4 pVector) { SetPivotVector(pPivotSet, ePreRotation, pVector); }
    void SetPostRotation(EPivotSet pPivotSet, FbxVector4 pVector) { SetPivotVector(pPivotSet, ePostRotation, pVector); }
    void SetGeometricTranslation(EPivotSet pPivotSet, FbxVector4 pVector) {
        SetPivotVector(pPivotSet, eGeometricTranslation, pVector);
    }
    void SetGeometricRotation(EPivotSet pPivotSet, FbxVector4 pVector) { SetPivotVector(pPivotSet, eGeometricRotation, pVector); }
    void SetGeometricScaling(EPivotSet pPivotSet, FbxVector4 pVector) { SetPivotVector(pPivotSet, eGeometricScaling, pVector); }

    // Bakes the pivots of the node's subtree into its local transforms, so
    // that a target without pivots shows the same pose: every node whose
    // source set has offsets, pivots, pre or post rotation or another
    // rotation order than XYZ, and whose transform carries no animation
    // curve, gets the local translation, rotation and scaling of its
    // current local matrix and a plain source set (the pivot set named by
    // pConversionTarget gets the same plain values). Animated nodes keep
    // their pivots. Frame rate and key reduction are for animated bakes,
    // which this kit leaves alone.
    void BakePivotAnimation(FbxAnimStack* pAnimStack, EPivotSet pConversionTarget, double pFrameRate = 0.0,
                            bool pKeyReduce = true);
    void SetPivotState(EPivotSet pPivotSet, EPivotState pPivotState);
    void GetPivotState(EPivotSet pPivotSet, EPivotState& pPivotState) const;
    void SetRotationOrder(EPivotSet pPivotSet, EFbxRotationOrder pRotationOrder);
    void GetRotationOrder(EPivotSet pPivotSet, EFbxRotationOrder& pRotationOrder) const;
    // Whether the rotation space (pre and post rotation, rotation order)
    // serves the rotation limits only; the source set keeps it in the
    // "RotationSpaceForLimitOnly" property.
    void SetRotationSpaceForLimitOnly(EPivotSet pPivotSet, bool pLimitOnly);
    bool GetRotationSpaceForLimitOnly(EPivotSet pPivotSet) const;

    // Pre and post rotation and the rotation limits count only while the
    // rotation is active.
    void SetRotationActive(bool pVal) { RotationActive.Set(pVal); }
    bool GetRotationActive() const { return RotationActive.Get(); }

    void SetTransformationInheritType(FbxTransform::EInheritType pInheritType) { InheritType.Set(pInheritType); }
    void GetTransformationInheritType(FbxTransform::EInheritType& pInheritType) const { pInheritType = InheritType.Get(); }

    // The limits held in the node's transform; kept in step with the limit
    // properties files carry ("TranslationActive", "TranslationMin", ...).
    FbxLimits& GetTranslationLimits();
    FbxLimits& GetRotationLimits();
    FbxLimits& GetScalingLimits();
    // Brings limits and limit properties in step: whichever changed since
    // they last were wins; when both did, the properties. Evaluation calls it.
    void SyncLimits() const;
    // As SyncLimits, skipped when neither side can have changed since.
    void SyncLimitsIfChanged() const;
    // The limits evaluation applies (after SyncLimitsIfChanged); 0
    // translation, 1 rotation, 2 scaling.
    const FbxLimits& HeldLimits(int pKind) const;
    // Brings in step the limits of every node whose limits were handed out
    // for writing (they may have changed since without the kit seeing it).
    static void SyncHandedOutLimits();
    // The source pivot set lives in the properties themselves, so only the
    // limits need copying. After properties were filled (a reader), they win
    // where both sides changed; before properties are read out (a writer),
    // the limits do. A side that changed alone always wins.
    void SyncPivotsAndLimitsFromProperties() { SyncLimitsFrom(ePropertiesWinConflicts, true); }
    void ApplyPivotsAndLimitsFromProperties() { SyncLimitsFrom(ePropertiesWinConflicts, true); }
    void SyncPropertiesFromPivotsAndLimits() { SyncLimitsFrom(eLimitsWinConflicts, true); }
    void StorePivotsAndLimitsInProperties() { SyncLimitsFrom(eLimitsWinConflicts, true); }

    // The evaluator's matrices (of the node's scene, else the manager's
    // default evaluator); see FbxAnimEvaluator.
    FbxAMatrix& EvaluateGlobalTransform(FbxTime pTime = FBXKIT_TIME_INFINITE, EPivotSet pPivotSet = eSourcePivot,
                                        bool pApplyTarget = false, bool pForceEval = false);
    FbxAMatrix& EvaluateLocalTransform(FbxTime pTime = FBXKIT_TIME_INFINITE, EPivotSet pPivotSet = eSourcePivot,
                                       bool pApplyTarget = false, bool pForceEval = false);
    FbxVector4 EvaluateLocalTranslation(FbxTime pTime = FBXKIT_TIME_INFINITE, EPivotSet pPivotSet = eSourcePivot);
    FbxVector4 EvaluateLocalRotation(FbxTime pTime = FBXKIT_TIME_INFINITE, EPivotSet pPivotSet = eSourcePivot);
    FbxVector4 EvaluateLocalScaling(FbxTime pTime = FBXKIT_TIME_INFINITE, EPivotSet pPivotSet = eSourcePivot);

    FbxPropertyT<FbxDouble3> LclTranslation;
    FbxPropertyT<FbxDouble3> LclRotation;
    FbxPropertyT<FbxDouble3> LclScaling;
    FbxPropertyT<FbxDouble> Visibility;
    FbxPropertyT<FbxBool> VisibilityInheritance;
    FbxPropertyT<FbxTransform::EInheritType> InheritType;
    FbxPropertyT<EFbxRotationOrder> RotationOrder;
    FbxPropertyT<FbxBool> RotationActive;
    FbxPropertyT<FbxDouble3> RotationOffset, RotationPivot, ScalingOffset, ScalingPivot;
    FbxPropertyT<FbxDouble3> PreRotation, PostRotation;
    FbxPropertyT<FbxDouble3> GeometricTranslation, GeometricRotation, GeometricScaling;
    FbxPropertyT<FbxBool> TranslationActive, ScalingActive;
    FbxPropertyT<FbxDouble3> TranslationMin, TranslationMax, RotationMin, RotationMax, ScalingMin, ScalingMax;
    FbxPropertyT<FbxBool> TranslationMinX, TranslationMinY, TranslationMinZ, TranslationMaxX, TranslationMaxY, TranslationMaxZ;
    FbxPropertyT<FbxBool> RotationMinX, RotationMinY, RotationMinZ, RotationMaxX, RotationMaxY, RotationMaxZ;
    FbxPropertyT<FbxBool> ScalingMinX, ScalingMinY, ScalingMinZ, ScalingMaxX, ScalingMaxY, ScalingMaxZ;
    FbxPropertyT<FbxBool> Show;
    FbxPropertyT<FbxInt> DefaultAttributeIndex;

protected:
    ~FbxNode() override;

private:
    // Limits handed out for writing: the node syncs them before each evaluation.
    FbxLimits& HandOutLimits(int pKind);
    int mHandedOutSlot = -1;
    mutable uint64_t mLimitsSyncedAt = 0;  // change count at the last sync
    enum ELimitSyncRule { ePropertiesWinConflicts, eLimitsWinConflicts };
    // pDeferUnheld: limits never held stay unmade (the properties are then
    // already what they would be set to), and are taken from the properties
    // by the next sync that does not defer.
    void SyncLimitsFrom(ELimitSyncRule pRule, bool pDeferUnheld = false) const;

    // The scene this node belongs to takes pObject (and a child's subtree) in.
    void JoinScene(FbxObject* pObject) const;
    bool IsAncestorOrSelf(const FbxNode* pNode) const;

    struct LimitProperties;
    LimitProperties LimitPropertiesOf(int pKind) const;

    struct PivotSetValues {
        FbxVector4 mVectors[ePivotVectorCount];
        EFbxRotationOrder mRotationOrder = eEulerXYZ;
        EPivotState mState = ePivotActive;
        bool mRotationSpaceForLimitOnly = false;
    };
    // What few nodes use, kept apart (made when first changed) so that a
    // node stays small: the destination pivots, the limits and the target
    // rotations.
    struct Rare {
        FBXKIT_ALLOCATED_CLASS
        Rare();
        PivotSetValues mDestination;
        FbxTransform mTransform;
        FbxLimits mSyncedLimits[3];  // limits as they stood at the last sync
        FbxVector4 mPostTargetRotation, mUpTargetRotation;
    };
    mutable Rare* mRare = nullptr;
    const Rare& RareOrDefault() const;
    Rare& EditRare() const;
    EPivotState mSourceState = ePivotActive;

    EShadingMode mShadingMode = eHardShading;
    ECullingType mCullingType = eCullingOff;
    bool mLegacyInheritTypeMark = false;
    int mDefaultAttributeIndex = -1;
    FbxArray<FbxString> mPendingChildNames;
    // The results evaluators keep for the node, one per evaluator that asked
    // for it, chained (see FbxAnimEvaluator): found without a look-up.
    friend class FbxAnimEvaluator;
    mutable void* mEvaluatorResult = nullptr;
};

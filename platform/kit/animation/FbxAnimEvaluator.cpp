#include "kit/animation/FbxAnimEvaluator.h"

#include "kit/scene/FbxNode.h"
#include "kit/core/FbxProperty.h"

struct FbxAnimEvaluator::NodeResult {
    FBXKIT_ALLOCATED_CLASS
    NodeResult() = default;
    NodeResult(const NodeResult&) = delete;
    NodeResult& operator=(const NodeResult&) = delete;
    ~NodeResult() { delete mLocal; }
    FbxAnimEvaluator* mEvaluator = nullptr;
    FbxNode* mNode = nullptr;
    int mSlot = -1;                     // in the evaluator's results
    NodeResult* mNextOfNode = nullptr;  // the node's result for another evaluator
    FbxAMatrix mGlobal;
    // Made when the node's local transform is first asked for.
    struct Local {
        FBXKIT_ALLOCATED_CLASS
        FbxAMatrix mMatrix;
    };
    Local* mLocal = nullptr;
    // The global transform kept for the node's children, with the local
    // scaling the node applied, good while nothing changed since mAt.
    FbxAMatrix mKeptGlobal;
    FbxVector4 mKeptScaling;
    uint64_t mAt = 0;
    FbxTime mTime;
    int mPivotSet = -1;
    bool Holds(uint64_t pAt, const FbxTime& pTime, int pPivotSet) const {
        return mAt == pAt && mPivotSet == pPivotSet && mTime == pTime;
    }
};

FbxAnimEvaluator::NodeResult* FbxAnimEvaluator::FirstResultOf(const FbxNode& pNode) {
    return static_cast<NodeResult*>(pNode.mEvaluatorResult);
}

void FbxAnimEvaluator::SetFirstResultOf(const FbxNode& pNode, NodeResult* pResult) { pNode.mEvaluatorResult = pResult; }

FbxAnimEvaluator::~FbxAnimEvaluator() {
    for (NodeResult* result : mResults) {
        result->mNode->RemoveListener(FbxObject::eDestroyingEvent, &FbxAnimEvaluator::OnNodeDestroying, result);
        // Out of its node's chain.
        NodeResult* first = FirstResultOf(*result->mNode);
        if (first == result) {
            SetFirstResultOf(*result->mNode, result->mNextOfNode);
        } else {
            NodeResult* before = first;
            while (before && before->mNextOfNode != result) before = before->mNextOfNode;
            if (before) before->mNextOfNode = result->mNextOfNode;
        }
        delete result;
    }
}

FbxAnimEvaluator::NodeResult& FbxAnimEvaluator::ResultOf(FbxNode* pNode) {
    // Found through the node, without a look-up: a node has a result for
    // each evaluator that asked for it, nearly always one.
    NodeResult* const first = FirstResultOf(*pNode);
    for (NodeResult* result = first; result; result = result->mNextOfNode)
        if (result->mEvaluator == this) return *result;
    auto* result = new NodeResult();
    result->mEvaluator = this;
    result->mNode = pNode;
    try {
        result->mSlot = mResults.Add(result);
        pNode->AddListener(FbxObject::eDestroyingEvent, &FbxAnimEvaluator::OnNodeDestroying, result);
    } catch (...) {
        if (result->mSlot >= 0) mResults.RemoveLast();
        delete result;
        throw;
    }
    result->mNextOfNode = first;
    SetFirstResultOf(*pNode, result);
    return *result;
}

void FbxAnimEvaluator::OnNodeDestroying(void* pResult, int, const void*) {
    // The node is going with its results: this one leaves its evaluator.
    auto* result = static_cast<NodeResult*>(pResult);
    FbxArray<NodeResult*>& results = result->mEvaluator->mResults;
    NodeResult* last = results.GetLast();
    results[result->mSlot] = last;
    last->mSlot = result->mSlot;
    results.RemoveLast();
    delete result;
}

FbxAMatrix& FbxAnimEvaluator::GetNodeGlobalTransform(FbxNode* pNode, const FbxTime& pTime, int pPivotSet, bool, bool) {
    NodeResult& result = ResultOf(pNode);
    result.mGlobal = CachedGlobal(pNode, pTime, pPivotSet);
    return result.mGlobal;
}

FbxAMatrix& FbxAnimEvaluator::GetNodeLocalTransform(FbxNode* pNode, const FbxTime& pTime, int pPivotSet, bool, bool) {
    NodeResult& result = ResultOf(pNode);
    const FbxAMatrix local = ComputeLocalTransform(*pNode, pTime, pPivotSet);
    if (!result.mLocal) result.mLocal = new NodeResult::Local();
    result.mLocal->mMatrix = local;
    return result.mLocal->mMatrix;
}

bool FbxAnimEvaluator::EvaluatePropertyValue(const FbxProperty& pProperty, const FbxTime& pTime, void* pValue,
                                             EFbxType pValueType, bool pForceEval) const {
    return pProperty.EvaluateValue(pTime, pValue, pValueType, pForceEval);
}

// ---------------------------------------------------------------- arithmetic

namespace {

FbxAMatrix Translation(const FbxVector4& pT) {
    FbxAMatrix m;
    m.SetT(FbxVector4(pT[0], pT[1], pT[2]));
    return m;
}

FbxAMatrix Rotation(const FbxVector4& pR, EFbxRotationOrder pOrder) {
    // Spheric XYZ evaluates as XYZ.
    const auto order = pOrder == eSphericXYZ ? FbxEuler::eOrderXYZ : static_cast<FbxEuler::EOrder>(pOrder);
    FbxAMatrix m;
    FbxRotationOrder(order).V2M(m, FbxVector4(pR[0], pR[1], pR[2], 0));
    return m;
}

FbxAMatrix Scaling(const FbxVector4& pS) {
    FbxAMatrix m;
    m.SetS(FbxVector4(pS[0], pS[1], pS[2]));
    return m;
}

FbxAMatrix WithoutTranslation(FbxAMatrix pMatrix) {
    pMatrix.SetT(FbxVector4(0, 0, 0));
    return pMatrix;
}

// Everything the local transform of a node is made of, at one time.
struct LocalParts {
    FbxVector4 mT, mR, mS;
    FbxVector4 mRotationOffset, mRotationPivot, mScalingOffset, mScalingPivot;
    FbxVector4 mPreRotation, mPostRotation;
    EFbxRotationOrder mOrder = eEulerXYZ;

    FbxAMatrix RotationPart() const {
        return Rotation(mPreRotation, eEulerXYZ) * Rotation(mR, mOrder) * Rotation(mPostRotation, eEulerXYZ).Inverse();
    }
    FbxAMatrix ScalingPart() const { return Scaling(mS); }
    // T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1
    FbxAMatrix Compose() const { return Compose(RotationPart()); }
    // The same with the rotation part already made.
    FbxAMatrix Compose(const FbxAMatrix& pRotationPart) const {
        return Translation(mT) * Translation(mRotationOffset) * Translation(mRotationPivot) * pRotationPart *
               Translation(-mRotationPivot) * Translation(mScalingOffset) * Translation(mScalingPivot) * ScalingPart() *
               Translation(-mScalingPivot);
    }
};

}  // namespace

namespace {
// Reads node values at a time through the evaluator's one read function.
class NodeReader {
public:
    NodeReader(const FbxAnimEvaluator& pEvaluator, const FbxNode& pNode, const FbxTime& pTime)
        : mEvaluator(pEvaluator), mNode(pNode), mTime(pTime) {}

    template <class T>
    T Read(const FbxPropertyT<T>& pProperty) const {
        // Evaluation falls back on the property's own value.
        T value{};
        mEvaluator.EvaluatePropertyValue(pProperty, mTime, &value, FbxTypeOf<T>::value);
        return value;
    }
    FbxVector4 ReadVector(const FbxPropertyT<FbxDouble3>& pProperty) const { return FbxVector4(Read(pProperty)); }

    LocalParts Parts(int pPivotSet) const {
        const auto set = pPivotSet == FbxNode::eDestinationPivot ? FbxNode::eDestinationPivot : FbxNode::eSourcePivot;
        mNode.SyncLimitsIfChanged();
        LocalParts parts;
        const bool rotationActive = Read(mNode.RotationActive);
        parts.mT = Limited(mNode.HeldLimits(0), Read(mNode.LclTranslation), true);
        parts.mR = Limited(mNode.HeldLimits(1), Read(mNode.LclRotation), rotationActive);
        parts.mS = Limited(mNode.HeldLimits(2), Read(mNode.LclScaling), true);
        FbxNode::EPivotState state = FbxNode::ePivotActive;
        mNode.GetPivotState(set, state);
        if (state == FbxNode::ePivotActive) {
            parts.mRotationOffset = Vector(set, FbxNode::eRotationOffset);
            parts.mRotationPivot = Vector(set, FbxNode::eRotationPivot);
            parts.mScalingOffset = Vector(set, FbxNode::eScalingOffset);
            parts.mScalingPivot = Vector(set, FbxNode::eScalingPivot);
        }
        // The rotation space (Euler order, pre- and post-rotation) places the
        // node only while rotation is active and the space is not kept for
        // the limits alone, as the writing tools' own exports of such nodes
        // show; otherwise the node rotates in XYZ order without them.
        const bool rotationSpace = rotationActive && !mNode.GetRotationSpaceForLimitOnly(set);
        if (rotationSpace) {
            parts.mPreRotation = Vector(set, FbxNode::ePreRotation);
            parts.mPostRotation = Vector(set, FbxNode::ePostRotation);
            if (set == FbxNode::eSourcePivot)
                parts.mOrder = Read(mNode.RotationOrder);
            else
                mNode.GetRotationOrder(set, parts.mOrder);
        }
        if (parts.mOrder < eEulerXYZ || parts.mOrder > eSphericXYZ) parts.mOrder = eEulerXYZ;
        return parts;
    }

    FbxTransform::EInheritType InheritType() const {
        const FbxTransform::EInheritType type = Read(mNode.InheritType);
        return type >= FbxTransform::eInheritRrSs && type <= FbxTransform::eInheritRrs ? type : FbxTransform::eInheritRrSs;
    }

private:
    FbxVector4 Vector(FbxNode::EPivotSet pSet, FbxNode::EPivotVector pWhich) const {
        if (pSet == FbxNode::eDestinationPivot) return mNode.GetPivotVector(pSet, pWhich);
        return ReadVector(FbxPropertyT<FbxDouble3>(mNode.GetPivotVectorProperty(pWhich)));
    }
    static FbxVector4 Limited(const FbxLimits& pLimits, const FbxDouble3& pValue, bool pAllowed) {
        return FbxVector4(pAllowed && pLimits.GetActive() ? pLimits.Apply(pValue) : pValue);
    }

    const FbxAnimEvaluator& mEvaluator;
    const FbxNode& mNode;
    FbxTime mTime;
};
}  // namespace

FbxAMatrix FbxAnimEvaluator::ComputeLocalTransform(const FbxNode& pNode, const FbxTime& pTime, int pPivotSet) const {
    return NodeReader(*this, pNode, pTime).Parts(pPivotSet).Compose();
}

namespace {
// A node's global transform from its parent's (null for a top node) and the
// local scaling the parent applied; with the node's own local scaling.
struct GlobalStep {
    FbxAMatrix mGlobal;
    FbxVector4 mScaling;
};

GlobalStep StepDown(const FbxAnimEvaluator& pEvaluator, const FbxNode& pNode, const FbxTime& pTime, int pPivotSet,
                    const FbxAMatrix* pParentGlobal, const FbxVector4& pParentScaling) {
    const NodeReader reader(pEvaluator, pNode, pTime);
    const LocalParts parts = reader.Parts(pPivotSet);
    // Made once: the local transform and the inheritance below both use it.
    const FbxAMatrix rotationPart = parts.RotationPart();
    const FbxAMatrix local = parts.Compose(rotationPart);
    if (!pParentGlobal) return {local, parts.mS};
    const FbxAMatrix& global = *pParentGlobal;
    const FbxTransform::EInheritType inherit = reader.InheritType();
    if (inherit == FbxTransform::eInheritRSrs) return {global * local, parts.mS};
    // The parent's rotation and its scaling (with shear) apart.
    FbxAMatrix parentRotation;
    parentRotation.SetQ(global.GetQ());
    FbxAMatrix parentScaling = parentRotation.Inverse() * WithoutTranslation(global);
    if (inherit == FbxTransform::eInheritRrs) parentScaling = parentScaling * Scaling(pParentScaling).Inverse();
    FbxAMatrix next = parentRotation * rotationPart * parentScaling * parts.ScalingPart();
    next.SetT(global.MultT(local.GetT()));
    return {next, parts.mS};
}
}  // namespace

FbxAMatrix FbxAnimEvaluator::ComputeGlobalTransform(const FbxNode& pNode, const FbxTime& pTime, int pPivotSet) const {
    // From the top ancestor down, without recursion: hierarchies from files
    // may be arbitrarily deep.
    // Parents linked into a loop by a host end the chain where it comes round.
    FbxArray<const FbxNode*> chain;
    FbxNode::ParentLoopGuard guard(&pNode);
    chain.Add(&pNode);
    for (const FbxNode* at = pNode.GetParent(); at && !guard.CameRound(at); at = at->GetParent()) chain.Add(at);
    GlobalStep step{FbxAMatrix(), FbxVector4(1, 1, 1)};
    for (int i = chain.GetCount() - 1; i >= 0; --i)
        step = StepDown(*this, *chain[i], pTime, pPivotSet, i == chain.GetCount() - 1 ? nullptr : &step.mGlobal, step.mScaling);
    return step.mGlobal;
}

const FbxAMatrix& FbxAnimEvaluator::CachedGlobal(FbxNode* pNode, const FbxTime& pTime, int pPivotSet) {
    FbxNode::SyncHandedOutLimits();
    const uint64_t at = FbxKitChangeCount();
    NodeResult& result = ResultOf(pNode);
    if (result.Holds(at, pTime, pPivotSet)) return result.mKeptGlobal;
    // Nodes evaluated in hierarchy order find their parent's result held
    // (or have no parent): one step, nothing else.
    FbxNode* parent = pNode->GetParent();
    const NodeResult* parentResult = parent ? &ResultOf(parent) : nullptr;
    if (!parentResult || parentResult->Holds(at, pTime, pPivotSet)) {
        const GlobalStep step = StepDown(*this, *pNode, pTime, pPivotSet, parentResult ? &parentResult->mKeptGlobal : nullptr,
                                         parentResult ? parentResult->mKeptScaling : FbxVector4(1, 1, 1));
        result.mKeptGlobal = step.mGlobal;
        result.mKeptScaling = step.mScaling;
        result.mTime = pTime;
        result.mPivotSet = pPivotSet;
        result.mAt = FbxKitChangeCount() == at ? at : 0;
        return result.mKeptGlobal;
    }
    // Up to the nearest ancestor whose result holds (or the top), then down,
    // keeping every result on the way: evaluated parents first, each node
    // costs its own local transform only.
    FbxArray<NodeResult*> results;
    FbxArray<FbxNode*> chain;
    chain.Add(pNode);
    results.Add(&result);
    const NodeResult* holder = nullptr;
    FbxNode::ParentLoopGuard guard(pNode);
    for (FbxNode* parent = pNode->GetParent(); parent && !guard.CameRound(parent); parent = parent->GetParent()) {
        NodeResult& parentResult = ResultOf(parent);
        if (parentResult.Holds(at, pTime, pPivotSet)) {
            holder = &parentResult;
            break;
        }
        chain.Add(parent);
        results.Add(&parentResult);
    }
    // Reading values may sync a node's limits, which counts as a change:
    // the results made here are stamped with the count the walk ends at.
    const FbxAMatrix* parentGlobal = holder ? &holder->mKeptGlobal : nullptr;
    FbxVector4 parentScaling = holder ? holder->mKeptScaling : FbxVector4(1, 1, 1);
    for (int i = chain.GetCount() - 1; i >= 0; --i) {
        NodeResult& kept = *results[i];
        const GlobalStep step = StepDown(*this, *chain[i], pTime, pPivotSet, parentGlobal, parentScaling);
        kept.mKeptGlobal = step.mGlobal;
        kept.mKeptScaling = step.mScaling;
        kept.mTime = pTime;
        kept.mPivotSet = pPivotSet;
        parentGlobal = &kept.mKeptGlobal;
        parentScaling = step.mScaling;
    }
    const uint64_t after = FbxKitChangeCount();
    for (NodeResult* kept : results) kept->mAt = after == at ? at : 0;
    return result.mKeptGlobal;
}

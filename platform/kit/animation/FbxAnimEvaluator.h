// Evaluates node transforms and property values at a time. The matrices it
// answers are its own, one global and one local per node, at addresses that
// stay put for as long as the evaluator and the node live; each evaluation
// overwrites them.
#pragma once

#include "kit/math/FbxAMatrix.h"
#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxDataType.h"
#include "kit/math/FbxTime.h"

class FbxNode;
class FbxObject;
class FbxProperty;

class FbxAnimEvaluator {
    FBXKIT_ALLOCATED_CLASS
public:
    // pOwner: the scene (or null for a manager's default evaluator).
    explicit FbxAnimEvaluator(FbxObject* pOwner = nullptr) : mOwner(pOwner) {}
    FbxAnimEvaluator(const FbxAnimEvaluator&) = delete;
    FbxAnimEvaluator& operator=(const FbxAnimEvaluator&) = delete;
    virtual ~FbxAnimEvaluator();

    FbxObject* GetOwner() const { return mOwner; }

    // Global: the node's placement in the scene; local: relative to its
    // parent. pPivotSet picks the pivot set (FbxNode::EPivotSet). The look-at
    // target is not applied.
    FbxAMatrix& GetNodeGlobalTransform(FbxNode* pNode, const FbxTime& pTime = FBXKIT_TIME_INFINITE, int pPivotSet = 0,
                                       bool pApplyTarget = false, bool pForceEval = false);
    FbxAMatrix& GetNodeLocalTransform(FbxNode* pNode, const FbxTime& pTime = FBXKIT_TIME_INFINITE, int pPivotSet = 0,
                                      bool pApplyTarget = false, bool pForceEval = false);

    // The single point where evaluation reads a property's value at a time:
    // through FbxProperty::EvaluateValue, which follows the animation once
    // an animation evaluator is installed there.
    virtual bool EvaluatePropertyValue(const FbxProperty& pProperty, const FbxTime& pTime, void* pValue,
                                       EFbxType pValueType, bool pForceEval = false) const;

    // Transform arithmetic, free of any cache.
    FbxAMatrix ComputeLocalTransform(const FbxNode& pNode, const FbxTime& pTime, int pPivotSet) const;
    FbxAMatrix ComputeGlobalTransform(const FbxNode& pNode, const FbxTime& pTime, int pPivotSet) const;

private:
    struct NodeResult;
    // The first of a node's results (one per evaluator that asked for the node).
    static NodeResult* FirstResultOf(const FbxNode& pNode);
    static void SetFirstResultOf(const FbxNode& pNode, NodeResult* pResult);
    NodeResult& ResultOf(FbxNode* pNode);
    // The node's global transform from the results kept for its ancestors:
    // a node whose parent's result still holds costs one local transform.
    const FbxAMatrix& CachedGlobal(FbxNode* pNode, const FbxTime& pTime, int pPivotSet);
    static void OnNodeDestroying(void* pResult, int pEventId, const void* pNode);

    FbxObject* mOwner;
    // The results kept, one per node asked for, each knowing its slot here;
    // a node reaches its own through the results it holds.
    FbxArray<NodeResult*> mResults;
};

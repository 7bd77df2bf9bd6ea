// An IK solver over one joint chain: the chain from its first to its end
// joint reaches for an effector, its plane turned by a pole vector (or the
// pole objects) and a twist.
#pragma once

#include "kit/constraints/FbxConstraint.h"

class FbxConstraintSingleChainIK : public FbxConstraint {
    FBXKIT_OBJECT_DECLARE(FbxConstraintSingleChainIK, FbxConstraint)
public:
    enum ESolverType { eRotatePlane = 0, eSingleChain = 1 };
    enum EPoleVectorType { eVector = 0, eSingleTarget = 1, eMultiTarget = 2 };
    enum EEvaluateTSAnim { eNeverTS = 0, eAutoDetect = 1, eAlwaysTS = 2 };

    EType GetConstraintType() const override { return eSingleChainIK; }

    // The chain's first joint is the constrained object, the effector its
    // source.
    void SetFirstJointObject(FbxObject* pObject) { SetConstrained(pObject); }
    FbxObject* GetFirstJointObject() const { return GetConstrainedObject(); }
    void SetEffectorObject(FbxObject* pObject);
    FbxObject* GetEffectorObject() const { return GetConstraintSource(0); }
    void SetEndJointObject(FbxObject* pObject);
    FbxObject* GetEndJointObject() const;
    // Pole objects are sources of their own property, each with a weight.
    void AddConstraintSource(FbxObject* pObject, double pWeight = sDefaultSourceWeight);

    FbxPropertyT<FbxInt> PoleVectorType;
    FbxPropertyT<FbxInt> SolverType;
    FbxPropertyT<FbxInt> EvaluateTSAnim;
    FbxPropertyT<FbxDouble3> PoleVector;
    FbxPropertyT<FbxDouble> Twist;

private:
    FbxProperty EndJoint;
    FbxProperty PoleVectorObjects;
};
